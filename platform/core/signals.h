#pragma once
// Signals for command-line programs that must do more on Ctrl+C than a signal handler may
// (stop the statement running on the database, leave no half-written file): the signals are
// blocked in every thread and taken by one thread of their own, which calls the handler there.

#include <functional>
#include <initializer_list>

#include "platform/core/core_export.h"

namespace vorne {

// Call before any other thread starts: threads inherit the blocked signals, and one that did
// not would still get the default action. The handler runs on the signals' thread, once for
// each signal delivered.
VORNE_CORE_EXPORT void takeSignals(std::initializer_list<int> which, std::function<void(int)> handler);

} // namespace vorne
