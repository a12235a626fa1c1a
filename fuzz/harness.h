#pragma once
// What one fuzz input does, shared by the libFuzzer targets and by the regular test that
// replays the corpus and every input that ever made a target fail. A finding (anything other
// than the system's own exception escaping, a sanitizer report, a statement that leaves the
// rolled-back transaction) ends the process, which is how libFuzzer and CTest both see it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzharness {

// Translates the input (UTF-8 text) from the Oracle dialect and reads its parameter names.
void translateOne(const uint8_t *data, size_t size);

// Runs the input as a statement through the "ORACLE" driver on a tiny ERP database built once
// per process, every parameter bound to 1, inside a transaction that is rolled back. True when
// the statement ran; false when it failed with the system's own error.
bool runOne(const uint8_t *data, size_t size);

// Types and pastes the input into the preview's numeric page box (first byte: its decimals;
// control bytes: minus, backspace, caret keys, select all, pastes; see harness_input.cpp).
// A finding: a text the filter should never let through, or a value that is not finite.
void editOne(const uint8_t *data, size_t size);

// Reads the input as the deployment settings file (every group the system reads). A finding:
// anything but the system's own refusal escaping, or an accepted file read as other text.
void settingsOne(const uint8_t *data, size_t size);

// The digest of every row of that database (unchanged by any number of runOne calls).
std::string demoFingerprint();

} // namespace fuzzharness
