#pragma once
// What one input of the report-archive fuzz target does, shared with the test that replays the
// kept inputs. A finding (an exception other than the system's own, a sanitizer report) ends
// the process.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace fuzzharness {

// Opens the bytes as a report archive (from memory), reads every page and paints it on a small
// image. True when the archive was read; false when it was refused with the system's own error.
bool readArchiveOne(const uint8_t *data, size_t size);

// A small valid archive of `pages` pages with every kind of drawing command: plain texts in two
// fonts and a colour, page number, page count and "Página N de M", lines and the same picture on
// every page (an indexed one when `indexedPicture`), compressed at zlib's `compressionLevel`
// (0 stores the records as they are: mutations of such a seed reach the decoders directly).
// Seeds for the corpus.
QByteArray sampleArchive(int pages, bool indexedPicture = false, int compressionLevel = -1);

} // namespace fuzzharness
