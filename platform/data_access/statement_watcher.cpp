/*
 * Shares one watcher pointer between threads through an atomic, without a lock.
 */
#include "platform/data_access/statement_watcher.h"

#include <atomic>

namespace vorne::db {

namespace {
std::atomic<StatementWatcher *> g_watcher{nullptr};
}

StatementWatcher::~StatementWatcher() = default;

// The watcher replaced here is neither deleted nor notified.
void setStatementWatcher(StatementWatcher *watcher) { g_watcher.store(watcher); }

StatementWatcher *statementWatcher() { return g_watcher.load(std::memory_order_relaxed); }

} // namespace vorne::db
