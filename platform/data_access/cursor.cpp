// Forward-only reading of a statement: see Cursor in connection_p.h.

#include <sqlite3.h>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/statement_watcher.h"

namespace vorne::db {

std::unique_ptr<Cursor> Connection::openCursor(const TranslatedStatement &statement, const QVariantList &values)
{
    if (!statement.returnsRows || statement.steps.size() != 1 || statement.steps.front().kind != TranslatedStep::Sql)
        throw DatabaseError(QStringLiteral("Only a single SELECT can be read forward row by row"));
    if (m_pg)
        return openServerCursor(statement, values);
    if (m_running.load())
        throw DatabaseError(QStringLiteral("ORA-00054: Recurso ocupado: esta conexão está executando outro comando"), 54);
    sqlite::clearPendingError(m_db);
    const QString &sql = statement.steps.front().sql;
    std::unique_ptr<Cursor> cursor(new Cursor);
    cursor->m_connection = this;
    cursor->m_sql = sql;
    cursor->m_statement = std::make_unique<sqlite::Statement>(m_db.statements(), sql.toUtf8());
    cursor->m_stmt = cursor->m_statement->handle();
    const int count = sqlite3_bind_parameter_count(cursor->m_stmt);
    for (int i = 1; i <= count; ++i)
        cursor->m_statement->bind(i, i - 1 < values.size() ? values[i - 1] : QVariant());
    cursor->m_reader = std::make_unique<RowReader>(cursor->m_stmt, statement.quotedNames);
    cursor->m_names = cursor->m_reader->names();
    // A cached statement's counters go on from its earlier runs.
    cursor->m_sortsBefore = sqlite3_stmt_status(cursor->m_stmt, SQLITE_STMTSTATUS_SORT, 0);
    return cursor;
}

Cursor::~Cursor() { release(); }

void Cursor::release()
{
    m_statement.reset();  // back to the connection's cache, reset
    m_stmt = nullptr;
    if (!m_cursorName.isEmpty()) {
        releaseServer();
        m_cursorName.clear();
    }
}

bool Cursor::next(QVariantList &row)
{
    const bool server = !m_cursorName.isEmpty();
    if (!m_stmt && !server)
        return false;
    Connection &c = *m_connection;
    if (c.m_running.load())
        throw DatabaseError(QStringLiteral("ORA-00054: Recurso ocupado: esta conexão está executando outro comando"), 54);
    // Each step is a statement running, as run() counts one: it can be interrupted, timed and
    // watched. SYSDATE keeps the value the first row read, whatever ran in between.
    c.m_running.store(true);
    c.m_cancelled.store(false);
    c.m_timedOut = false;
    c.m_started = std::chrono::steady_clock::now();
    c.m_nextWatch = c.m_started + std::chrono::milliseconds(50);
    struct End {
        Connection &c;
        ~End()
        {
            c.m_running.store(false);
            if (c.m_watched) {
                c.m_watched = false;
                if (StatementWatcher *w = statementWatcher())
                    w->finished();
            }
        }
    } end{c};
    if (server) {
        bool hasRow = false;
        try {
            hasRow = nextFromServer(row);
        } catch (...) {
            release();
            if (c.m_cancelled.load() || c.m_timedOut)
                c.failStopped();
            throw;
        }
        if (!hasRow)
            release(); // the snapshot ends with the last row
        return hasRow;
    }
    sqlite::clearPendingError(c.m_db);
    c.m_sysdate = m_sysdate;
    bool hasRow = false;
    try {
        hasRow = m_statement->step();
    } catch (...) {
        release();
        // A stopped statement reads as stopped, also when a routine inside it failed first.
        if (c.m_cancelled.load() || c.m_timedOut)
            c.failStopped();
        throw;
    }
    m_sysdate = c.m_sysdate;
    if (!m_stepped) {
        m_stepped = true;
        m_sortedFirst = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_SORT, 0) > m_sortsBefore;
    }
    if (hasRow) {
        row = m_reader->read();
        return true;
    }
    release();
    return false;
}

} // namespace vorne::db
