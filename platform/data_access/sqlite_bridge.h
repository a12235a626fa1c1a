#pragma once
// The bridge between our values and SQLite's C API, shared by the "ORACLE" driver, the ERP's
// routine module and its schema and demo tools, so that a value binds, reads and fails the
// same way whoever runs the statement.
//
//   - Binding follows Oracle: null and the empty text bind as NULL, booleans and integers
//     as integers, dates as the database's date text ("yyyy-MM-dd hh:mm:ss"), blobs as blobs.
//   - Reading gives what SQLite stored: qlonglong, double, QString, QByteArray or null.
//   - Errors: SQLite's result codes become DatabaseError in one function (error()), with the
//     Oracle error number as data. A registered function fails through resultError() or
//     resultException(): the exception is kept beside the connection and the statement that
//     called the function raises that same exception, code and type unchanged, instead of
//     anything read back from SQLite's message.
//   - Connection: a scope that owns an open connection and its statement cache, closed by
//     its destructor also when setting the connection up failed half-way.
//   - StatementCache: statements prepared once per connection and text, then only reset
//     and re-bound (the driver's statements, the routines run once per report row).
//   - Savepoint: a scope that undoes what ran in it unless release() was reached.
//   - Session tables: Oracle's global temporary tables (see createSessionTables).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <memory>
#include <sqlite3.h>

#include "platform/data_access/error.h"
#include "platform/data_access/export.h"

namespace vorne::db::sqlite {

// The schemas of an ERP database: each one file (NAME.sqlite) in the database folder,
// attached under its name.
VORNE_DB_EXPORT const QStringList &schemaNames();

// ---- Errors -----------------------------------------------------------------------------------

// The one mapping from a SQLite result code (extended codes welcome) and SQLite's message to
// the Oracle error a caller can act on ("no such table: X" is ORA-00942, a busy file
// ORA-00054, ...); codes without an Oracle counterpart keep SQLite's text with code 0.
VORNE_DB_EXPORT DatabaseError error(int rc, const QString &detail);
// Raises the failure of the last call on `db`: the exception a registered function kept
// for it (see resultError), else error(rc, SQLite's message). `db` may be null.
[[noreturn]] VORNE_DB_EXPORT void throwError(sqlite3 *db, int rc);
// Keeps `e` for the next failure on `db`, whatever SQLite calls it: a callback that cannot
// throw (the authorizer, whose denials SQLite words and codes in several ways) has its own
// error raised by throwError. clearPendingError at the start of each statement keeps it
// from outliving the statement whose preparation it refused.
VORNE_DB_EXPORT void keepError(sqlite3 *db, std::exception_ptr e);
// Drops what a registered function kept on `db` and nobody raised (a statement starts).
VORNE_DB_EXPORT void clearPendingError(sqlite3 *db);

// Fails the registered function's call with `e`: SQLite stops the statement with its
// message, and throwError on the statement's connection raises `e` again.
VORNE_DB_EXPORT void resultError(sqlite3_context *ctx, const DatabaseError &e);
// The same with the exception being handled (call it inside a catch block): a DatabaseError
// keeps its code, anything else is kept as it is.
VORNE_DB_EXPORT void resultException(sqlite3_context *ctx);

// ---- Values -----------------------------------------------------------------------------------

// SQLite's result code: a value it cannot take (out of memory, too big) must fail the
// statement, never leave the parameter NULL.
VORNE_DB_EXPORT int bind(sqlite3_stmt *stmt, int index, const QVariant &value);
VORNE_DB_EXPORT QVariant column(sqlite3_stmt *stmt, int col);
VORNE_DB_EXPORT QVariant value(sqlite3_value *value);
// A registered function's result, with the binding rules.
VORNE_DB_EXPORT void setResult(sqlite3_context *ctx, const QVariant &value);

// Runs statements without results (one or more, separated by ';'); throws on failure.
VORNE_DB_EXPORT void exec(sqlite3 *db, const QString &sql);

// ---- Statement --------------------------------------------------------------------------------

class StatementCache;

// A prepared statement; binds are 1-based like SQLite's. Either prepared here and finalized
// on destruction, or taken from a connection's StatementCache and handed back reset and
// unbound on destruction, so it holds no read lock between uses. A text of only blanks or
// comments is ORA-00900.
class VORNE_DB_EXPORT Statement {
public:
    Statement(sqlite3 *db, const QString &sql, bool persistent = false);
    // UTF-8 text; the cache keeps the statement under this text.
    Statement(StatementCache &cache, const QByteArray &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void reset();
    // A value SQLite cannot take fails here, never runs as NULL.
    void bind(int i, const QVariant &v) { check(sqlite::bind(m_stmt, i, v)); }
    void bind(int i, qint64 v) { check(sqlite3_bind_int64(m_stmt, i, v)); }
    void bind(int i, int v) { check(sqlite3_bind_int64(m_stmt, i, v)); }
    void bind(int i, double v) { check(sqlite3_bind_double(m_stmt, i, v)); }
    // A text as it is: only a null QString binds as NULL (schema and demo data write '').
    void bind(int i, const QString &v);
    void bind(int i, const char *v) { bind(i, QString::fromUtf8(v)); }
    // Text already in UTF-8: no conversion per bind.
    void bindText(int i, const QByteArray &utf8)
    {
        check(sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }
    void bindBlob(int i, const QByteArray &v);
    void bindNull(int i) { check(sqlite3_bind_null(m_stmt, i)); }

    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows, then resets it for the next use.
    void run()
    {
        step();
        reset();
    }

    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    qint64 int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    double real(int col) const { return sqlite3_column_double(m_stmt, col); }
    QString text(int col) const;
    QByteArray blob(int col) const;
    // The column as SQLite stored it: integer, double, text, blob or null.
    QVariant value(int col) const { return column(m_stmt, col); }
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            throwError(m_db, rc);
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    StatementCache *m_cache = nullptr; // the statement goes back there
    bool m_cached = false;             // kept by the cache (else finalized after this use)
};

// The prepared statements of one connection, by text (see Statement). A text whose statement
// is in use (a routine that runs, inside a statement, the same text) is prepared afresh for
// that use; at most `limit` texts are kept, the rest are prepared for each use.
class VORNE_DB_EXPORT StatementCache {
public:
    explicit StatementCache(sqlite3 *db, int limit = 128) : m_db(db), m_limit(limit) {}
    ~StatementCache() { clear(); }
    // Finalizes every statement kept (none may be in use).
    void clear();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

private:
    friend class Statement;
    struct Entry {
        sqlite3_stmt *stmt = nullptr;
        bool busy = false;
    };
    sqlite3_stmt *acquire(const QByteArray &sql, bool *cached);
    void giveBack(sqlite3_stmt *stmt, bool cached);

    sqlite3 *m_db;
    int m_limit;
    QHash<QByteArray, Entry> m_entries;
};

// ---- Connection -------------------------------------------------------------------------------

// An open SQLite connection with its statement cache, closed by the destructor: an owner
// whose set-up throws after the open leaves nothing open behind.
class VORNE_DB_EXPORT Connection {
public:
    Connection() = default;
    // Opens `file` (":memory:" for a connection that only attaches files). Throws
    // DatabaseError; nothing stays open then.
    explicit Connection(const QString &file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) { open(file, flags); }
    ~Connection() { close(); }
    // The same for a connection made closed; closes what was open first.
    void open(const QString &file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Finalizes the cached statements, drops errors kept for the connection and closes it.
    void close();
    // Attaches a database file under `schema` (a plain name: it cannot be bound).
    void attach(const QString &file, const QString &schema);

    sqlite3 *handle() const { return m_db; }
    operator sqlite3 *() const { return m_db; }
    StatementCache &statements() { return *m_statements; }

private:
    sqlite3 *m_db = nullptr;
    std::unique_ptr<StatementCache> m_statements;
};

// ---- Session tables ---------------------------------------------------------------------------
//
// A table that the dictionary VORNE.TABELA_TEMPORARIA (OBJETO 'SCHEMA.TABLE') lists is a
// global temporary table, as on Oracle: its definition stays in its schema file, its rows
// belong to one connection. Every connection gets a TEMP table of the same name, columns and
// declared types; statements keep naming it SCHEMA.TABLE, the driver reads that as
// temp.TABLE, and grants are checked against SCHEMA.TABLE. The rows are seen and deleted by
// that connection alone (and by whoever borrows it) and go when it closes, also when the
// process dies. The file's own table is never written. A database without the dictionary
// has no session tables.

// Makes the connection's session tables (once, after the schema files are attached) and
// adds their names to the process's list. Throws when the dictionary names a table that the
// file does not define.
VORNE_DB_EXPORT void createSessionTables(sqlite3 *db);
// The qualified name ("VORNE.VORNE_SESSION") of the session table whose TEMP table has this
// name, or an empty text; and whether a qualified name is one (both upper case).
VORNE_DB_EXPORT QString sessionTableOf(const QString &tempTable);
VORNE_DB_EXPORT bool isSessionTable(const QString &qualified);

// ---- Savepoint --------------------------------------------------------------------------------

// SAVEPOINT on construction; unless release() ran, the destructor rolls back to it and
// releases it, so what ran in the scope is undone however the scope is left. A RELEASE that
// fails (a commit refused or busy) rolls back and closes the savepoint before it throws, so
// no transaction stays open behind the error.
class VORNE_DB_EXPORT Savepoint {
public:
    explicit Savepoint(sqlite3 *db, const QByteArray &name = "vorne_savepoint");
    ~Savepoint();
    void release();
    // Forgets the savepoint without touching the connection (it has gone).
    void abandon() { m_done = true; }
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

private:
    void rollback() noexcept;

    sqlite3 *m_db;
    QByteArray m_name;
    bool m_done = false;
};

} // namespace vorne::db::sqlite
