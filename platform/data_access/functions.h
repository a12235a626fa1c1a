#pragma once
// Settings of the driver's built-in functions (functions.cpp).

#include <QtGlobal>

#include "platform/data_access/export.h"

namespace vorne::db {

// SYSDATE is the local clock plus this offset (seconds, process-wide, default 0), so that
// the clock check of the report call can be tested against a "server" whose clock differs.
VORNE_DB_EXPORT void setServerClockOffset(qint64 seconds);
VORNE_DB_EXPORT qint64 serverClockOffset();

} // namespace vorne::db
