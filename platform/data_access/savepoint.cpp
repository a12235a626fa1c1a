/*
 * Sets a savepoint on the connection behind a named Database and leaves the release or rollback to
 * one of two inner scope objects, chosen in the constructor by whether the connection has a
 * server. The connection is remembered as handle plus session name and looked up again before
 * release or teardown, because it may have been closed in between. An inner object whose
 * connection is gone is abandoned; otherwise the destructor leaves it to its own.
 */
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
    Connection &c = connectionOf(m_handle, m_sessionName);
    // Raised before use: the first name is vorne_sp_1, a scope nested in it gets vorne_sp_2.
    const QByteArray name = "vorne_sp_" + QByteArray::number(++s_counter);
    if (c.server())
        m_serverSavepoint = std::make_unique<pg::Savepoint>(*c.server(), name);
    else
        m_savepoint = std::make_unique<sqlite::Savepoint>(c.sqlite(), name);
}

Savepoint::~Savepoint()
{
    // A connection closed meanwhile took the uncommitted work with it: nothing to undo.
    if ((m_savepoint || m_serverSavepoint) && !connectionAlive()) {
        if (m_savepoint)
            m_savepoint->abandon();
        if (m_serverSavepoint)
            m_serverSavepoint->abandon();
    }
}

void Savepoint::release()
{
    if (!m_savepoint && !m_serverSavepoint)
        return;
    if (!connectionAlive()) {
        if (m_savepoint)
            m_savepoint->abandon();
        if (m_serverSavepoint)
            m_serverSavepoint->abandon();
        m_savepoint.reset();
        m_serverSavepoint.reset();
        connectionOf(m_handle, m_sessionName); // raises the error of the closed connection
        return;
    }
    if (m_serverSavepoint) {
        // Moved to a local first, so that after a throwing release() the member is already empty
        // and a second call returns at the top.
        auto savepoint = std::move(m_serverSavepoint);
        savepoint->release();
        return;
    }
    auto savepoint = std::move(m_savepoint);
    savepoint->release();
}

bool Savepoint::connectionAlive() const
{
    try {
        return connectionOf(m_handle, m_sessionName).isOpen();
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace vorne::db
