/*
 * Keeps named connection objects in a process-wide list, so that other code can look one up by
 * name and run queries through it. A Database holds at most one handle, either opened by itself
 * through its session or borrowed from someone else, and a handle of 0 means closed. Names and
 * parameters can change only in that closed state. Asking for the connection opens it on demand,
 * while closing or detaching first closes the registered queries and then lets go of the handle. A
 * separate global pointer under a mutex names the database that an interrupt request should reach.
 */
#include "platform/data_access/database.h"

#include "platform/data_access/connection_p.h"
#include "platform/data_access/query.h"

#include <mutex>

namespace vorne::db {

namespace {

QList<Database *> &registry()
{
    static QList<Database *> *r = new QList<Database *>; // never destroyed, as the session table
    return *r;
}

// A line without "=" is all key, and spaces around the key are dropped: "HOST = x" gives "HOST".
QString keyOf(const QString &line)
{
    const int eq = int(line.indexOf(QLatin1Char('=')));
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

} // namespace

Database::Database(const QString &databaseName)
{
    // Runs before the object joins the registry, so a duplicate name throws without leaving a
    // pointer to a half-built object there.
    if (!databaseName.isEmpty())
        setDatabaseName(databaseName);
    registry().append(this);
}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // closing a connection cannot fail in a way worth surfacing from a destructor
    }
    // Queries may outlive this object, so none may keep a pointer to it.
    for (Query *q : m_queries)
        q->m_registeredOn = nullptr;
    registry().removeAll(this);
}

Database *Database::find(const QString &databaseName)
{
    // Unnamed objects are never found, so several can exist without counting as duplicates.
    if (databaseName.isEmpty())
        return nullptr;
    for (Database *d : registry())
        if (d->m_databaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

void Database::checkClosed() const
{
    if (m_handle != 0)
        throw DatabaseError(QStringLiteral("Cannot perform this operation on an open database"));
}

void Database::setDatabaseName(const QString &name)
{
    checkClosed();
    Database *other = find(name);
    // A change of case only, such as "Data_Base" to "data_base", finds this same object and is
    // allowed.
    if (other && other != this)
        throw DatabaseError(QStringLiteral("Duplicate database name '%1'").arg(name));
    m_databaseName = name;
}

void Database::setDriverName(const QString &name)
{
    checkClosed();
    m_driverName = name;
}

void Database::setSessionName(const QString &name)
{
    checkClosed();
    m_sessionName = name;
}

void Database::setLoginPrompt(bool on)
{
    if (on)
        throw DatabaseError(QStringLiteral("This engine never asks for a password: the login prompt stays off"));
}

QString Database::params() const
{
    QString out;
    for (const QString &line : m_params)
        out += line + QStringLiteral("\r\n");
    return out;
}

void Database::setParams(const QString &text)
{
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    setParamLines(lines);
}

void Database::setParamLines(const QStringList &lines)
{
    checkClosed();
    m_params = lines;
}

QString Database::value(const QString &key) const
{
    for (const QString &line : m_params) {
        if (keyOf(line).compare(key, Qt::CaseInsensitive) == 0) {
            const int eq = int(line.indexOf(QLatin1Char('=')));
            // Cuts at the first "=" and keeps the rest untouched: "A=b=c" gives "b=c".
            return eq < 0 ? QString() : line.mid(eq + 1);
        }
    }
    return QString();
}

// Tells a key with an empty value from a missing key, which value() cannot.
bool Database::hasValue(const QString &key) const
{
    for (const QString &line : m_params)
        if (keyOf(line).compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Database::open()
{
    if (m_handle)
        return;
    Session *session = Session::find(m_sessionName);
    if (!session)
        throw DatabaseError(QStringLiteral("Unknown session '%1'").arg(m_sessionName));
    if (m_beforeConnect)
        m_beforeConnect(*this);
    // Set before the after-connect handler runs, so a handler that asks for the connection gets
    // this one instead of opening again.
    m_handle = session->openConnection(m_driverName, m_params);
    m_borrowed = false;
    // The connection stays open even when the handler fails; the failure goes on to whatever
    // asked for the connection.
    if (m_afterConnect)
        m_afterConnect(*this);
}

void Database::close()
{
    closeQueries();
    if (!m_handle)
        return;
    const DbHandle h = m_handle;
    const bool borrowed = m_borrowed;
    // Cleared before the session closes the handle, so the object already reads as closed if that
    // throws.
    m_handle = 0;
    m_borrowed = false;
    if (!borrowed) {
        Session *session = Session::find(m_sessionName);
        if (session && session->owns(h))
            session->closeConnection(h);
    }
}

void Database::attach(DbHandle handle)
{
    checkClosed();
    Session *session = Session::find(m_sessionName);
    if (!session)
        throw DatabaseError(QStringLiteral("Unknown session '%1'").arg(m_sessionName));
    session->checkHandle(handle);
    m_handle = handle;
    m_borrowed = true;
}

void Database::detach()
{
    if (!m_borrowed || !m_handle)
        return;
    closeQueries();
    m_handle = 0;
    m_borrowed = false;
}

void Database::closeQueries()
{
    // Iterates over a copy, because a query that unregisters while closing would change m_queries
    // under the loop.
    const QList<Query *> open = m_queries;
    for (Query *q : open)
        q->close();
}

Connection &Database::connection()
{
    if (!m_handle)
        open();
    return connectionOf(m_handle, m_sessionName);
}

bool Database::interrupt()
{
    // Reads the handle directly, since connection() would open a closed database just to find
    // nothing to stop.
    const DbHandle h = m_handle;
    return h && connectionOf(h, m_sessionName).interrupt();
}

void Database::registerQuery(Query *q)
{
    if (!m_queries.contains(q))
        m_queries.append(q);
}

void Database::unregisterQuery(Query *q) { m_queries.removeAll(q); }

namespace {
std::mutex g_signalTargetLock;
Database *g_signalTarget = nullptr; // under g_signalTargetLock
} // namespace

SignalTarget::SignalTarget(Database &db)
{
    const std::lock_guard<std::mutex> lock(g_signalTargetLock);
    g_signalTarget = &db;
}

SignalTarget::~SignalTarget()
{
    const std::lock_guard<std::mutex> lock(g_signalTargetLock);
    g_signalTarget = nullptr;
}

bool interruptSignalTarget()
{
    // Held through the interrupt itself, so the SignalTarget destructor waits for it to finish.
    // The target must therefore be destroyed before its Database.
    const std::lock_guard<std::mutex> lock(g_signalTargetLock);
    return g_signalTarget && g_signalTarget->interrupt();
}

} // namespace vorne::db
