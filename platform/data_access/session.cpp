// Sessions and the process-wide handle table.

#include <QHash>
#include <map>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/session.h"

namespace vorne::db {

// The table behind the Session methods and connectionOf(). Closing a connection empties its entry
// but leaves it in place, which lets entry() tell a closed handle from one that was never given
// out.
class SessionRegistry {
public:
    // Never destroyed: Database objects that live in static storage of a program or plug-in
    // may still be closed after static destruction has begun.
    static SessionRegistry &instance()
    {
        static SessionRegistry *r = new SessionRegistry;
        return *r;
    }

    struct Entry {
        QString session; // upper case
        std::unique_ptr<Connection> connection; // null once closed
    };

    // Held by pointer so that a Session keeps its address when the vector grows: find(), create()
    // and defaultSession() hand that address out. The constructor puts "Default" in front, where
    // defaultSession() expects it.
    std::vector<std::unique_ptr<Session>> sessions;
    std::map<DbHandle, Entry> handles;
    // Handles are never reused, so a stale one is always recognised as closed.
    DbHandle next = 0x5A000001;

    SessionRegistry() { sessions.push_back(std::unique_ptr<Session>(new Session(QStringLiteral("Default")))); }

    Session *find(const QString &name)
    {
        for (auto &s : sessions)
            if (s->name().compare(name, Qt::CaseInsensitive) == 0)
                return s.get();
        return nullptr;
    }

    // The name is trimmed only for the emptiness test and is stored as given. Duplicates are
    // compared without case, so "DEFAULT" is refused from the start.
    Session &create(const QString &name)
    {
        if (name.trimmed().isEmpty())
            throw DatabaseError(QStringLiteral("A session needs a name"));
        if (find(name))
            throw DatabaseError(QStringLiteral("Duplicate session name '%1'").arg(name));
        sessions.push_back(std::unique_ptr<Session>(new Session(name)));
        return *sessions.back();
    }

    // The order of the tests decides the message: a handle of another session is reported as
    // foreign even when it is also closed. On return the entry has a connection, so callers
    // dereference it without a test.
    Entry &entry(DbHandle handle, const QString &sessionName)
    {
        auto it = handles.find(handle);
        if (handle == 0 || it == handles.end())
            throw DatabaseError(QStringLiteral("Invalid database handle"));
        if (it->second.session.compare(sessionName, Qt::CaseInsensitive) != 0)
            throw DatabaseError(QStringLiteral("Database handle owned by a different session"));
        if (!it->second.connection)
            throw DatabaseError(QStringLiteral("Database handle is closed"));
        return it->second;
    }
};

Session &Session::defaultSession() { return *SessionRegistry::instance().sessions.front(); }

Session *Session::find(const QString &name) { return SessionRegistry::instance().find(name); }

Session &Session::create(const QString &name) { return SessionRegistry::instance().create(name); }

QStringList Session::names()
{
    QStringList out;
    for (auto &s : SessionRegistry::instance().sessions)
        out.append(s->name());
    return out;
}

DbHandle Session::openConnection(const QString &driverName, const QStringList &params)
{
    if (driverName.compare(QLatin1String("ORACLE"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(QStringLiteral("Unknown database driver '%1' (this engine has the driver ORACLE)").arg(driverName));
    // Opened before a number is taken: if this throws, the table is unchanged.
    auto connection = Connection::open(params);
    auto &r = SessionRegistry::instance();
    const DbHandle h = r.next++;
    r.handles.emplace(h, SessionRegistry::Entry{m_name.toUpper(), std::move(connection)});
    return h;
}

void Session::closeConnection(DbHandle handle)
{
    auto &e = SessionRegistry::instance().entry(handle, m_name);
    // Taken out of the table before close(), so that the handle already counts as closed while
    // close() runs and stays so if it throws. The local then frees the connection.
    std::unique_ptr<Connection> c = std::move(e.connection);
    c->close();
}

bool Session::owns(DbHandle handle) const
{
    try {
        checkHandle(handle);
        return true;
    } catch (const DatabaseError &) {
        return false;
    }
}

void Session::checkHandle(DbHandle handle) const { SessionRegistry::instance().entry(handle, m_name); }

// In ascending order, as the map is sorted by handle; entries of closed connections are skipped.
QList<DbHandle> Session::handles() const
{
    QList<DbHandle> out;
    for (const auto &[h, e] : SessionRegistry::instance().handles)
        if (e.connection && e.session.compare(m_name, Qt::CaseInsensitive) == 0)
            out.append(h);
    return out;
}

// The reference ends with closeConnection(), so keep the handle and session name and look the
// connection up again instead of storing it.
Connection &connectionOf(DbHandle handle, const QString &sessionName)
{
    return *SessionRegistry::instance().entry(handle, sessionName).connection;
}

} // namespace vorne::db
