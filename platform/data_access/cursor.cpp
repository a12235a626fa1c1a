// Forward-only reading of a statement: see Cursor in connection_p.h.

#include <sqlite3.h>

#include "platform/data_access/connection_p.h"

namespace vorne::db {

std::unique_ptr<Cursor> Connection::openCursor(const TranslatedStatement &statement, const QVariantList &values)
{
    if (!statement.returnsRows || statement.steps.size() != 1 || statement.steps.front().kind != TranslatedStep::Sql)
        throw DatabaseError(QStringLiteral("Only a single SELECT can be read forward row by row"));
    if (m_running.load())
        throw DatabaseError(QStringLiteral("ORA-00054: Recurso ocupado: esta conexão está executando outro comando"), 54);
    sqlite::clearPendingError(m_db);
    const QString &sql = statement.steps.front().sql;
    std::unique_ptr<Cursor> cursor(new Cursor);
    cursor->m_connection = this;
    cursor->m_sql = sql;
    cursor->m_stmt = prepare(sql, &cursor->m_cached);
    const int count = sqlite3_bind_parameter_count(cursor->m_stmt);
    for (int i = 1; i <= count; ++i)
        if (const int rc = sqlite::bind(cursor->m_stmt, i, i - 1 < values.size() ? values[i - 1] : QVariant());
            rc != SQLITE_OK)
            fail(rc, sql); // the cursor's destructor releases the statement
    cursor->m_reader = std::make_unique<RowReader>(cursor->m_stmt, statement.quotedNames);
    // A cached statement's counters go on from its earlier runs.
    cursor->m_sortsBefore = sqlite3_stmt_status(cursor->m_stmt, SQLITE_STMTSTATUS_SORT, 0);
    return cursor;
}

Cursor::~Cursor() { release(); }

void Cursor::release()
{
    if (m_stmt)
        m_connection->release(m_stmt, m_cached);
    m_stmt = nullptr;
}

bool Cursor::next(QVariantList &row)
{
    if (!m_stmt)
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
    sqlite::clearPendingError(c.m_db);
    c.m_sysdate = m_sysdate;
    const int rc = sqlite3_step(m_stmt);
    m_sysdate = c.m_sysdate;
    if (!m_stepped) {
        m_stepped = true;
        m_sortedFirst = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_SORT, 0) > m_sortsBefore;
    }
    if (rc == SQLITE_ROW) {
        row = m_reader->read();
        return true;
    }
    if (rc != SQLITE_DONE) {
        // The error is read from the connection before the statement is reset.
        struct Release {
            Cursor &cursor;
            ~Release() { cursor.release(); }
        } releaseAfter{*this};
        c.fail(rc, m_sql);
    }
    release();
    return false;
}

} // namespace vorne::db
