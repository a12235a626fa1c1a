#pragma once
// Symbols of the data-access engine. The engine is one shared library linked by both the
// host and the plug-in, so its handle table and sessions are process-wide.
// Every target builds with hidden visibility (CMAKE_CXX_VISIBILITY_PRESET), so a library's
// interface is exactly what carries this macro: exported while the library is built
// (VORNE_DB_BUILD is defined then), imported by its users. On ELF both sides declare the
// symbols with default visibility, so that a class thrown or cast across the library's
// boundary has one type identity in the process.
#if defined(_WIN32)
#  if defined(VORNE_DB_BUILD)
#    define VORNE_DB_EXPORT __declspec(dllexport)
#  else
#    define VORNE_DB_EXPORT __declspec(dllimport)
#  endif
#elif defined(VORNE_DB_BUILD)
#  define VORNE_DB_EXPORT __attribute__((visibility("default")))
#else
#  define VORNE_DB_EXPORT __attribute__((visibility("default")))
#endif
