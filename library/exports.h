#pragma once
// The plug-in's three entry points, as the host calls them.
//
// Every argument is one 32-bit word. The host's loader passes the three words of a call in
// registers and the callee cleans nothing up: on 32-bit x86 that is GCC's regparm(3); on
// every other target the native convention already passes the first words in registers.
// The host includes this header for the function types only; it reaches the plug-in
// through dlopen/dlsym and never links its code.

#include <cstdint>

#if defined(__i386__)
#define VORNE_PLUGIN_CALL __attribute__((regparm(3)))
#else
#define VORNE_PLUGIN_CALL
#endif

#define VORNE_PLUGIN_EXPORT __attribute__((visibility("default")))

extern "C" {

// Adopts the host's open database handle (a handle of the data-access layer's session
// "Default") and the hand-over parameters the host left in vorne.vorne_session. The first
// and third words are not read.
VORNE_PLUGIN_EXPORT void VORNE_PLUGIN_CALL DBSync(uint32_t, uint32_t DatabaseHandle, uint32_t);

// Opens the stock minimum/maximum report window; Modal is a Boolean in the low byte. The
// first word is not read.
VORNE_PLUGIN_EXPORT void VORNE_PLUGIN_CALL ex_consulta_estoque_minimo_maximo(uint32_t, uint32_t Modal);

// Frees everything created at load; must be the last call before the host unloads.
VORNE_PLUGIN_EXPORT void VORNE_PLUGIN_CALL LibExit();

} // extern "C"

using DBSync_fn = void(VORNE_PLUGIN_CALL *)(uint32_t, uint32_t, uint32_t);
using ex_consulta_estoque_minimo_maximo_fn = void(VORNE_PLUGIN_CALL *)(uint32_t, uint32_t);
using LibExit_fn = void(VORNE_PLUGIN_CALL *)();
