#pragma once
// Symbols of the data-access engine. The engine is one shared library linked by both the
// host and the plug-in, so its handle table and sessions are process-wide.
#define VORNE_DB_EXPORT __attribute__((visibility("default")))
