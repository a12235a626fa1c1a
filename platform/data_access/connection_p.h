#pragma once
// Internals of the engine: one open connection of the "ORACLE" driver, on SQLite (a database
// folder) or on a PostgreSQL server (a postgresql:// URI), and the routine catalog. SQLite
// failures become DatabaseError in sqlite_bridge.h, the server's in pg_bridge.h.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "platform/data_access/error.h"
#include "platform/data_access/pg_bridge.h"
#include "platform/data_access/routines.h"
#include "platform/data_access/session.h"
#include "platform/data_access/sqlite_bridge.h"
#include "platform/data_access/translator.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vorne::db {

// Rows read by a query, all at once.
struct ResultSet {
    QStringList names;
    std::vector<QVariantList> rows;
};

class Connection;
class Privileges;
struct RoutineEntry;

// Turns the current row of a statement into values: column names read in upper case unless
// quoted, DATE columns as date-times, and a text that repeats the previous row's shared
// instead of copied (report rows repeat user, warehouse, family and group names).
class RowReader {
public:
    RowReader(sqlite3_stmt *stmt, const QStringList &quotedNames);
    const QStringList &names() const { return m_names; }
    QVariantList read();

private:
    sqlite3_stmt *m_stmt;
    int m_columns;
    QStringList m_names;
    std::vector<bool> m_dateColumn;
    std::vector<std::string> m_lastBytes;
    std::vector<QString> m_lastText;
    std::vector<bool> m_lastValid;
};

// A statement read forward one row at a time: only the current row exists, so a report of a
// million rows holds one. Between rows the connection runs other statements (lookups, the
// report's handlers); each step counts as a running statement, so it can be interrupted and
// is refused while another statement runs. The cursor must not outlive its connection.
//
// On PostgreSQL the statement is a server-side cursor (DECLARE ... NO SCROLL CURSOR) read in
// batches of FETCH; it runs inside a REPEATABLE READ READ ONLY transaction that the cursor
// opens when none is open and ends with its last row, so the report and the lookups between
// its rows read one snapshot.
class Cursor {
public:
    ~Cursor();
    const QStringList &names() const { return m_names; }
    // The next row into `row`; false at the end, where the statement is released at once
    // (its read snapshot with it).
    bool next(QVariantList &row);
    // Whether SQLite sorted (ORDER BY or GROUP BY without an index in that order) before the
    // first row came out: then that row cost the whole result.
    bool sortedFirst() const { return m_sortedFirst; }

    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

private:
    friend class Connection;
    Cursor() = default;
    void release();

    bool nextFromServer(QVariantList &row);
    void releaseServer() noexcept;

    Connection *m_connection = nullptr;
    QStringList m_names;
    std::unique_ptr<sqlite::Statement> m_statement;
    sqlite3_stmt *m_stmt = nullptr;  // its handle, while it lasts
    QString m_sql;
    QByteArray m_sysdate;
    int m_sortsBefore = 0;
    bool m_stepped = false;
    bool m_sortedFirst = false;
    std::unique_ptr<RowReader> m_reader;
    // PostgreSQL: the cursor's name, the batch being read, whether the server has no more.
    QString m_cursorName;
    pg::Result m_batch;
    int m_batchRow = 0;
    bool m_serverDone = false;
    bool m_ownsTransaction = false;
};

// What a registered routine function needs to run: its connection and its catalog entry.
struct FunctionBinding {
    Connection *connection;
    const RoutineEntry *entry;
    static void call(struct sqlite3_context *ctx, int argc, struct sqlite3_value **argv);
};

class Connection : public RoutineContext {
public:
    enum class Backend { SQLite, PostgreSQL };

    // Opens the database named by the parameters ("SERVER NAME": a folder, a postgresql://
    // URI, or an alias of either) and checks the logon. Throws DatabaseError; nothing stays
    // open then.
    static std::unique_ptr<Connection> open(const QStringList &params);
    ~Connection() override;

    void close();
    bool isOpen() const { return m_db.handle() != nullptr || (m_pg && m_pg->isOpen()); }
    Backend backend() const { return m_pg ? Backend::PostgreSQL : Backend::SQLite; }
    // The server connection (PostgreSQL only, else null).
    pg::Connection *server() const { return m_pg.get(); }

    // The statement in this backend's dialect (translated once per text and backend).
    std::shared_ptr<const TranslatedStatement> translate(const QString &oracleSql) const;

    // Runs a translated statement with the values of its parameters (in the order of
    // statement.paramNames). Fills `out` when the statement returns rows.
    void run(const TranslatedStatement &statement, const QVariantList &values, ResultSet *out);
    // Starts a one-step SELECT for reading forward (see Cursor); nothing is read yet.
    std::unique_ptr<Cursor> openCursor(const TranslatedStatement &statement, const QVariantList &values);

    // RoutineContext
    sqlite3 *sqlite() override { return m_db; }
    sqlite::StatementCache &statements() override { return m_db.statements(); }
    std::shared_ptr<void> &moduleState() override { return m_moduleState; }
    QString user() const override { return m_user; }
    QVariant sessionValue(const QString &key) const override;
    void setSessionValue(const QString &key, const QVariant &value) override;

    // SYSDATE of the statement running now ("yyyy-MM-dd hh:mm:ss", UTF-8): read once per
    // statement, as Oracle does, and not once per row (reading the clock is costly).
    const QByteArray &sysdate();

    // Stops the running statement (ORA-01013); safe from another thread. False when none
    // was running.
    bool interrupt();

    // The session's grants, checked on every statement; null until the logon succeeded.
    Privileges *privileges() const { return m_privileges.get(); }

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

private:
    Connection() = default;
    void configure(const QString &folder);
    // PostgreSQL (connection_pg.cpp): logon and session set-up, statements, SET ROLE.
    void openServer(const QString &uri, const QString &user, const QString &password);
    void runServerSteps(const TranslatedStatement &statement, const QVariantList &values, ResultSet *out);
    void setServerRole(const QString &role, const QString &password);
    QString takeServerRole(const QString &name, const QString &check, const QVariantList &params);
    // After a rollback undid the SET ROLE of an enabled role, takes it again with the
    // server's proof of this session's earlier check (never the password).
    void restoreServerRole() noexcept;
    std::unique_ptr<Cursor> openServerCursor(const TranslatedStatement &statement, const QVariantList &values);
    // The ERP's tables the session may use in any way (lower case), read at logon and after
    // each role change, and the Oracle error for a server's refusal of an object the session
    // may not use at all (it does not show: ORA-00942, ORA-00904, PLS-00201); none otherwise.
    void readUsableTables();
    std::optional<DatabaseError> hiddenObject(const DatabaseError &e) const;
    void exec(const char *sql);
    void runSteps(const TranslatedStatement &statement, const QVariantList &values, ResultSet *out);
    void setRole(const TranslatedStep &step, const TranslatedStatement &st, const QVariantList &values);

    static int onProgress(void *self);
    void slowDownRoleGuessing();
    [[noreturn]] void failStopped();

    sqlite::Connection m_db;
    std::unique_ptr<pg::Connection> m_pg;
    QSet<QString> m_usableTables;
    // A report's cursor holds this connection's read-only snapshot (its own transaction).
    bool m_readingSnapshot = false;
    int m_cursorCount = 0;
    // Stopping statements: the per-statement time limit (0: none), when the running one
    // started, whether it was cancelled or ran out of time, and the watcher's state.
    int m_timeLimitMs = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_nextWatch;
    std::atomic<bool> m_cancelled{false};
    bool m_timedOut = false;
    std::atomic<bool> m_running{false};
    bool m_inWatcher = false;
    bool m_watched = false;
    int m_failedRoleAttempts = 0;
    // The role this server session enabled last (server spelling) and the server's proof
    // that the session gave its password, valid for this session only.
    QString m_serverRole;
    QString m_serverRoleProof;
    QString m_user;
    QVariantMap m_session;
    QByteArray m_sysdate;
    std::shared_ptr<void> m_moduleState;
    std::vector<std::unique_ptr<FunctionBinding>> m_bindings;
    std::unique_ptr<Privileges> m_privileges;
    friend struct FunctionBinding;
    friend class Cursor;
    friend void registerBuiltins(sqlite3 *db, Connection *connection);
};

// The routine catalog of the process (filled by the routine module).
struct RoutineEntry {
    QString name;    // upper case dotted
    QString mangled; // the SQLite function name
    int minArgs = 0;
    int maxArgs = 0;
    FunctionBody function;
    ProcedureBody procedure;
};

class Catalog : public RoutineCatalog {
public:
    static Catalog &instance();
    void addFunction(const QString &name, int minArgs, int maxArgs, FunctionBody body) override;
    void addProcedure(const QString &name, int minArgs, int maxArgs, ProcedureBody body) override;
    // Routines and checks run with their definer's rights (see privileges_p.h).
    void setLogonCheck(LogonCheck check) override;
    void setRoleCheck(RoleCheck check) override;

    const RoutineEntry *function(const QString &dottedName) const;
    const RoutineEntry *procedure(const QString &dottedName) const;
    const std::vector<std::unique_ptr<RoutineEntry>> &entries() const { return m_entries; }
    const LogonCheck &logonCheck() const { return m_logon; }
    const RoleCheck &roleCheck() const { return m_role; }

private:
    std::vector<std::unique_ptr<RoutineEntry>> m_entries;
    QHash<QString, RoutineEntry *> m_functions;
    QHash<QString, RoutineEntry *> m_procedures;
    LogonCheck m_logon;
    RoleCheck m_role;
};

QString mangleFunction(const QString &dottedUpper);
QString mangleProcedure(const QString &dottedUpper);

// Registers the Oracle built-ins (ORA_SYSDATE, ORA_CONCAT, ORA_TO_CHAR...) on a connection.
void registerBuiltins(sqlite3 *db, Connection *connection);

// The collation of text ORDER BY terms (collation.cpp), by the name the translator writes.
inline constexpr char kNlsCollation[] = "ORA_NLS_SORT";
void registerCollation(sqlite3 *db);
// Learns the declared types of the columns of the attached schemas. A column name sorts as a
// text unless every table that has it declares numbers or dates (or it is unknown).
void learnColumnTypes(sqlite3 *db);
bool sortsAsText(const QString &column);
// The kind of value a column name holds in every table that has it, from the declared types
// of the tables a connection opened (SQLite's declared types, or a server's type names).
enum class ValueKind : unsigned char { Unknown, Number, Text, Date };
void learnColumnTypes(const QList<QPair<QString, QString>> &nameAndDeclaredType);
ValueKind columnKind(const QString &column);


// Refuses a file or folder whose mode lets others change it (bits of `forbidden`, e.g. 022
// for group and others): what it holds could have been planted. `what` names it in the error.
void requireNotWritableByOthers(const QString &path, const QString &what, unsigned forbidden);

// Column names as Oracle reads them: upper case unless the statement quoted them.
QStringList oracleNames(const pg::Result &result, const QStringList &quotedNames);

// A whole number of seconds from the [Limits] group of the deployment settings (keys without
// case), at most a day; `fallback` when the key is missing, empty or not a number of 0 or
// more. Both backends read their limits through it.
int limitSeconds(const QString &key, int fallback);

// The handle table's way to a connection (session.cpp).
Connection &connectionOf(DbHandle handle, const QString &sessionName);

} // namespace vorne::db
