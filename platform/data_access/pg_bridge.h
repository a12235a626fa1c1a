#pragma once
// The bridge between our values and libpq, the one place where the data layer, the ERP's
// schema tools and the tests talk to a PostgreSQL server, so that a value binds, reads and
// fails the same way whoever runs the statement (sqlite_bridge.h is its SQLite twin).
//
//   - Binding follows Oracle: null and the empty text bind as NULL; integers and booleans
//     as int8, other numbers as numeric (their decimal text), so that arithmetic on them
//     keeps NUMBER's meaning; texts as parameters of no declared type, which the server
//     reads as the type the statement needs there (a code typed as text compares with a
//     numeric column, as on Oracle); dates as timestamp; blobs as bytea.
//   - Reading: integer and numeric columns give qlonglong when the value is whole, else
//     double; float columns double; timestamp and date QDateTime (a calendar value, see
//     platform/core/value.h); bytea QByteArray; booleans 1 or 0; anything else its text.
//   - Errors: the server's SQLSTATE becomes DatabaseError with the Oracle error number the
//     forms act on, in one function (error()); a routine that raises "ORA-nnnnn: text"
//     keeps that code and text. A failure to connect reads as Oracle's logon errors.
//   - Connection: a scope owning one PGconn, opened from a URI plus the user and password
//     as separate parameters (never written into the URI); libpq's own conventions
//     (PGPASSFILE, PGUSER, sslmode in the URI...) fill what is not given.
//   - Statements wait for the server in a loop that lets a hook (a window that offers to
//     cancel) run every 50 ms; cancel() stops the running statement from any thread.
//   - Savepoint: a scope that undoes what ran in it unless release() was reached.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/data_access/error.h"
#include "platform/data_access/export.h"

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace vorne::db::pg {

// ---- Errors -----------------------------------------------------------------------------------

// The one mapping from a SQLSTATE and the server's message (and its detail) to the Oracle
// error a caller can act on ("42P01" is ORA-00942, "23505" ORA-00001, ...); a message that
// starts with "ORA-nnnnn:" keeps its code and text; states without an Oracle counterpart
// keep the server's text with code 0.
VORNE_DB_EXPORT DatabaseError error(const QByteArray &sqlstate, const QString &message, const QString &detail = QString());
// The error of a failed result.
VORNE_DB_EXPORT DatabaseError error(const pg_result *result);

// ---- Values -----------------------------------------------------------------------------------

// PostgreSQL's type ids that the bridge binds and reads (pg_type.oid).
namespace oid {
inline constexpr unsigned Unknown = 0, Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, Int4 = 23, Text = 25,
                          Oid = 26, Float4 = 700, Float8 = 701, Bpchar = 1042, Varchar = 1043, Date = 1082,
                          Timestamp = 1114, TimestampTz = 1184, Numeric = 1700;
}

// A value bound as a parameter: its type, its text (or bytes for bytea), null or not.
struct Param {
    unsigned type = oid::Unknown;
    QByteArray data;
    bool null = true;
    bool binary = false; // bytea goes as its bytes
};
VORNE_DB_EXPORT Param bindValue(const QVariant &value);
// A column's text as the server sent it, read by its type.
VORNE_DB_EXPORT QVariant readValue(unsigned type, const char *text, int length);

// ---- Result -----------------------------------------------------------------------------------

// The rows of one statement, owned (PQclear on destruction).
class VORNE_DB_EXPORT Result {
public:
    Result() = default;
    explicit Result(pg_result *result) : m_result(result) {}
    ~Result();
    Result(Result &&other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Result &operator=(Result &&other) noexcept;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    int rows() const;
    int columns() const;
    QString name(int column) const; // as the server names it (lower case unless quoted)
    unsigned type(int column) const;
    bool isNull(int row, int column) const;
    QVariant value(int row, int column) const;
    QVariantList row(int row) const;
    // The rows a command touched (INSERT, UPDATE, DELETE...); 0 when it says none.
    qint64 affected() const;
    pg_result *handle() const { return m_result; }

private:
    pg_result *m_result = nullptr;
};

// ---- Connection -------------------------------------------------------------------------------

// An open libpq connection, closed by the destructor. One thread uses it at a time; only
// cancel() may come from another.
class VORNE_DB_EXPORT Connection {
public:
    Connection() = default;
    // Opens the connection; throws DatabaseError (ORA-01017 for a wrong account, ORA-12541
    // when no server answers...), leaving nothing open. An empty user or password leaves it
    // to libpq (PGUSER, PGPASSWORD, PGPASSFILE).
    Connection(const QString &uri, const QString &user, const QString &password) { open(uri, user, password); }
    ~Connection() { close(); }
    void open(const QString &uri, const QString &user, const QString &password);
    void close();
    bool isOpen() const { return m_conn != nullptr; }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs one statement with its parameters ($1..$N) and returns its rows (an empty result
    // for a command). Throws DatabaseError.
    Result exec(const QString &sql, const QVariantList &params = {});
    // Runs statements without parameters (one or more, separated by ';'); throws on the
    // first failure.
    void execScript(const QString &sql);

    // Stops the statement running on this connection, from any thread: it fails with
    // SQLSTATE 57014. False when the request could not be sent.
    bool cancel();
    // Called about every 50 ms while a statement runs, with the time it has run; returning
    // true cancels it. It must not use this connection.
    void setWaitHook(std::function<bool(int elapsedMs)> hook) { m_waitHook = std::move(hook); }
    // Called after a Savepoint scope rolled back (to its savepoint or the whole transaction):
    // session settings made inside it (SET ROLE) are gone then. It may use this connection
    // and must not throw.
    void setRollbackHook(std::function<void()> hook) { m_rollbackHook = std::move(hook); }
    void rolledBack()
    {
        if (m_rollbackHook)
            m_rollbackHook();
    }

    // COPY ... FROM STDIN with the rows in COPY's text format: loading many rows at once.
    void copyIn(const QString &copySql, const QByteArray &data);
    // The SCRAM-SHA-256 verifier of a role's password, for CREATE or ALTER ROLE ... PASSWORD:
    // computed here, so the clear password never reaches the server nor its statement log.
    QString scramVerifier(const QString &role, const QString &password) const;

    // Whether a transaction is open (also a failed one), i.e. a savepoint may be set.
    bool inTransaction() const;
    // A name written into a statement, quoted as an identifier ("vorne_user" -> "vorne_user",
    // a"b -> "a""b").
    QString quoteIdentifier(const QString &name) const;

    pg_conn *handle() const { return m_conn; }

private:
    Result wait(const QByteArray &what);

    pg_conn *m_conn = nullptr;
    std::mutex m_cancelMutex; // guards m_cancel against close() while another thread cancels
    pg_cancel *m_cancel = nullptr;
    std::function<bool(int)> m_waitHook;
    std::function<void()> m_rollbackHook;
};

// ---- Savepoint --------------------------------------------------------------------------------

// SAVEPOINT on construction (opening a transaction first when none is open, which release()
// then commits); unless release() ran, the destructor rolls back to it, so what ran in the
// scope is undone however the scope is left. A release that fails rolls back before it
// throws, so no transaction stays open behind the error.
class VORNE_DB_EXPORT Savepoint {
public:
    explicit Savepoint(Connection &connection, const QByteArray &name = "vorne_savepoint");
    ~Savepoint();
    void release();
    // Forgets the savepoint without touching the connection (it has gone).
    void abandon() { m_done = true; }
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

private:
    void rollback() noexcept;

    Connection &m_connection;
    QByteArray m_name;
    bool m_ownsTransaction = false;
    bool m_done = false;
};

} // namespace vorne::db::pg
