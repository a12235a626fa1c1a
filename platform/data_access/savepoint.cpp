#include "platform/data_access/savepoint.h"

#include "platform/data_access/connection_p.h"
#include "platform/data_access/database.h"
#include "platform/data_access/sqlite_bridge.h"

namespace vorne::db {

namespace {

// Unique per process, so nested scopes never release each other's savepoints.
int s_counter = 0;

} // namespace

Savepoint::Savepoint(const QString &databaseName)
{
    Database *db = Database::find(databaseName);
    if (!db)
        throw DatabaseError(QStringLiteral("Database '%1' not found").arg(databaseName));
    db->connection(); // opens on demand
    m_handle = db->handle();
    m_sessionName = db->sessionName();
    m_name = QStringLiteral("vorne_sp_%1").arg(++s_counter);
    run(QStringLiteral("SAVEPOINT ") + m_name);
    m_active = true;
}

Savepoint::~Savepoint()
{
    if (!m_active)
        return;
    // A destructor may run while an exception unwinds: a failing rollback (the connection
    // is gone, and with it the uncommitted work) has nothing more to undo.
    try {
        rollback();
    } catch (const std::exception &) {
    }
}

void Savepoint::release()
{
    if (!m_active)
        return;
    run(QStringLiteral("RELEASE ") + m_name);
    m_active = false;
}

void Savepoint::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    run(QStringLiteral("ROLLBACK TO ") + m_name + QStringLiteral("; RELEASE ") + m_name);
}

void Savepoint::run(const QString &sql)
{
    // The connection is looked up each time: it may have gone since the scope began.
    sqlite::exec(connectionOf(m_handle, m_sessionName).sqlite(), sql);
}

} // namespace vorne::db
