#pragma once
// The named connection object, as the system's data module knows it (its `Database1`).
//
// A Database has a database name ("Data_Base"), unique among live Database objects and
// compared without case, by which queries find it; a driver name ("ORACLE"); a session name
// ("Default"); and a parameter list of "KEY=VALUE" lines.
//
// It is in one of three states:
//   - closed;
//   - own connection: open() (or a query needing it) opened a connection from the
//     parameters; close() closes it;
//   - borrowed: attach(handle) took a connection of its session opened by someone else
//     (the host); detach(), close() and the destructor never close that connection.
// Parameters, names, driver and session change only while closed; otherwise
// "Cannot perform this operation on an open database".

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/data_access/export.h"
#include "platform/data_access/session.h"

namespace vorne::db {

class Query;
class Connection;

class VORNE_DB_EXPORT Database {
public:
    explicit Database(const QString &databaseName = QString());
    // Closes its own connection, detaches a borrowed one (never closing it), closes its
    // queries, and leaves the registry.
    ~Database();

    // The live Database of that name, compared without case ("data_base" finds
    // "Data_Base"), or nullptr.
    static Database *find(const QString &databaseName);

    QString databaseName() const { return m_databaseName; }
    // A name used by another live Database is refused with a DatabaseError.
    void setDatabaseName(const QString &name);
    QString driverName() const { return m_driverName; } // default "ORACLE"
    void setDriverName(const QString &name);
    QString sessionName() const { return m_sessionName; } // default "Default"
    void setSessionName(const QString &name);
    // The engine never asks the user for a password; always false. Setting true is refused.
    bool loginPrompt() const { return false; }
    void setLoginPrompt(bool on);

    // Parameters as one text: each line "KEY=VALUE" followed by CR LF (empty when there are
    // none). setParams accepts LF or CR LF separated lines and drops empty lines.
    QString params() const;
    void setParams(const QString &text);
    QStringList paramLines() const { return m_params; }
    void setParamLines(const QStringList &lines);
    // The value of the first line whose key equals `key` without case; empty when missing.
    QString value(const QString &key) const;
    bool hasValue(const QString &key) const;

    // Called after this object opened its own connection (never after attach). When it
    // throws, the exception leaves whatever triggered the connection while the connection
    // stays open; it does not run again for that connection.
    void setAfterConnect(std::function<void(Database &)> handler) { m_afterConnect = std::move(handler); }
    // Called just before this object opens its own connection (never before attach), while
    // it is still closed, so it may change the parameters (for example to read deployment
    // settings only when they are needed). When it throws, nothing is opened.
    void setBeforeConnect(std::function<void(Database &)> handler) { m_beforeConnect = std::move(handler); }

    // Opens its own connection from the parameters (no-op when already connected).
    void open();
    // Closes every open query on this database, then closes its own connection or detaches
    // the borrowed one.
    void close();
    // Borrows an open connection of this Database's session. Refuses a handle that is
    // unknown, closed, or owned by another session ("Database handle owned by a different
    // session"); refuses when already connected. Does not run the after-connect handler.
    void attach(DbHandle handle);
    // Lets go of a borrowed connection without closing it (closing its queries first).
    // No-op when nothing is attached.
    void detach();

    bool isConnected() const { return m_handle != 0; }
    bool isBorrowed() const { return m_handle != 0 && m_borrowed; }
    // Stops the statement running on this Database's connection (own or borrowed): it fails
    // with ORA-01013 and the connection stays usable. Safe from another thread. False (and
    // nothing done) while closed or idle.
    bool interrupt();
    // The handle in use (own or borrowed), 0 when closed.
    DbHandle handle() const { return m_handle; }

    // Closes every open query on this database (the data module's "close every dataset").
    void closeQueries();
    // The connection to run on, opening one on demand when closed. Internal to the engine.
    Connection &connection();

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

private:
    friend class Query;
    void checkClosed() const;
    void registerQuery(Query *q);
    void unregisterQuery(Query *q);

    QString m_databaseName;
    QString m_driverName = QStringLiteral("ORACLE");
    QString m_sessionName = QStringLiteral("Default");
    QStringList m_params;
    std::function<void(Database &)> m_afterConnect;
    std::function<void(Database &)> m_beforeConnect;
    DbHandle m_handle = 0;
    bool m_borrowed = false;
    QList<Query *> m_queries;
};

// The database a command-line program's signal thread stops (see vorne::takeSignals): while
// a SignalTarget lives, interruptSignalTarget() interrupts the statement running on its
// database. One at a time; the registration and the interrupt are under one lock, so a
// signal never reaches a database that has gone.
class VORNE_DB_EXPORT SignalTarget {
public:
    explicit SignalTarget(Database &db);
    ~SignalTarget();
    SignalTarget(const SignalTarget &) = delete;
    SignalTarget &operator=(const SignalTarget &) = delete;
};
// Interrupts the statement running on the current target; false when there is no target or
// it runs nothing.
VORNE_DB_EXPORT bool interruptSignalTarget();

} // namespace vorne::db
