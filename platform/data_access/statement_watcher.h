#pragma once
// Statements that run long, seen from outside the engine.

#include "platform/data_access/export.h"

namespace vorne::db {

// Watches statements that run long, for a window that offers to cancel them. running() is
// called from inside the statement, on its thread, about every 50 ms with the time it has
// run; returning true stops it with ORA-01013. It must not use the database (a statement
// started from inside fails with ORA-00054); processing the events of a modal window is
// what it is for. finished() follows the last running() of a statement.
class VORNE_DB_EXPORT StatementWatcher {
public:
    virtual ~StatementWatcher();
    virtual bool running(int elapsedMs) = 0;
    virtual void finished() = 0;
};
// The process's watcher (not owned; nullptr removes it).
VORNE_DB_EXPORT void setStatementWatcher(StatementWatcher *watcher);
VORNE_DB_EXPORT StatementWatcher *statementWatcher();

} // namespace vorne::db
