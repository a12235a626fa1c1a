#pragma once
// Sessions and database handles.
//
// A session is a named owner of database connections; the session "Default" always exists.
// Every open connection is reached through a 32-bit handle, an id checked against one
// process-wide table (never a pointer), so a handle handed across the plug-in boundary in a
// 32-bit argument can be verified: an unknown handle, a closed one, or one owned by another
// session is refused with a DatabaseError.
//
// The host opens its own connection in "Default" with Session::openConnection and passes the
// handle to the plug-in, whose Database attaches it (borrowing: the plug-in never closes it).
// The host closes it with Session::closeConnection when it is done.
//
// Everything here runs on one thread (the host's GUI thread); nothing is locked.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "platform/data_access/export.h"

namespace vorne::db {

using DbHandle = quint32; // 0 is never a valid handle

class VORNE_DB_EXPORT Session {
public:
    // The session named "Default"; it always exists.
    static Session &defaultSession();
    // The session of that name (compared without case), or nullptr.
    static Session *find(const QString &name);
    // Creates a new session; a name already in use is a DatabaseError.
    static Session &create(const QString &name);
    // Names of all sessions, "Default" first.
    static QStringList names();

    QString name() const { return m_name; }

    // Opens a connection with the named driver ("ORACLE") and the connection parameters given
    // as "KEY=VALUE" lines ("SERVER NAME", "USER NAME", "PASSWORD"...). The connection belongs
    // to this session. Throws DatabaseError (bad folder, wrong logon...); nothing stays open
    // then.
    DbHandle openConnection(const QString &driverName, const QStringList &params);
    // Closes a connection of this session. Refuses unknown and closed handles and handles of
    // other sessions.
    void closeConnection(DbHandle handle);
    // True when the handle is open and belongs to this session.
    bool owns(DbHandle handle) const;
    // Throws the DatabaseError that using this handle in this session would raise
    // ("Invalid database handle", "Database handle is closed",
    // "Database handle owned by a different session"); returns normally when it is usable.
    void checkHandle(DbHandle handle) const;
    // Open handles of this session.
    QList<DbHandle> handles() const;

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

private:
    explicit Session(QString name) : m_name(std::move(name)) {}
    friend class SessionRegistry;
    QString m_name;
};

} // namespace vorne::db
