#include "platform/data_access/savepoint.h"

#include <sqlite3.h>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/database.h"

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
    Connection &c = connectionOf(m_handle, m_sessionName);
    const QByteArray text = sql.toUtf8();
    char *message = nullptr;
    const int rc = sqlite3_exec(c.sqlite(), text.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString detail = message ? QString::fromUtf8(message) : QString();
        sqlite3_free(message);
        throwSqliteError(rc, detail);
    }
}

} // namespace vorne::db
