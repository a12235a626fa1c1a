#pragma once
// Symbols of the report engine.
// Every target builds with hidden visibility (CMAKE_CXX_VISIBILITY_PRESET), so a library's
// interface is exactly what carries this macro: exported while the library is built
// (VORNE_REPORT_BUILD is defined then), imported by its users. On ELF both sides declare the
// symbols with default visibility, so that a class thrown or cast across the library's
// boundary has one type identity in the process.
#if defined(_WIN32)
#  if defined(VORNE_REPORT_BUILD)
#    define VORNE_REPORT_EXPORT __declspec(dllexport)
#  else
#    define VORNE_REPORT_EXPORT __declspec(dllimport)
#  endif
#elif defined(VORNE_REPORT_BUILD)
#  define VORNE_REPORT_EXPORT __attribute__((visibility("default")))
#else
#  define VORNE_REPORT_EXPORT __attribute__((visibility("default")))
#endif
