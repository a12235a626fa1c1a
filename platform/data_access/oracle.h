#pragma once
// The "ORACLE" driver: the Oracle dialect on SQLite.
//
// Connection parameters it reads: "SERVER NAME" (a database folder path, or an alias from
// the [Aliases] group of the deployment settings file), "USER NAME", "PASSWORD". It opens an
// in-memory main database, attaches VORNE.sqlite, VORNE_MAT.sqlite and VORNE_FIS.sqlite of
// the folder under their schema names, loads the routine module (once per process), and
// checks the logon through the module's LogonCheck. Statements are translated once per text
// (see SqlTranslator) and run on that connection.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/data_access/export.h"
#include "platform/data_access/routines.h"

namespace vorne::db {

// ---- Deployment settings -------------------------------------------------------------------
// The INI file named by the environment variable VORNE_SETTINGS, else "vorne.ini" beside the
// host program. Empty path when neither exists.
VORNE_DB_EXPORT QString deploymentSettingsPath();
// The keys and values of one group ("Aliases", "Modules", "Connection") of that file; empty
// when there is no file; a file that is not UTF-8 text is refused (checkSettingsText). A
// file that holds a password (a key named Password or
// RolePassword) while group or others may read it (mode & 077) is refused with a
// DatabaseError that names the file and says how to fix it.
VORNE_DB_EXPORT QMap<QString, QString> deploymentSettingsGroup(const QString &group);
// Refuses (DatabaseError naming `path` and the line) a settings text that is not UTF-8: a
// UTF-16 file, a Latin-1 byte, a NUL. A UTF-8 byte-order mark is allowed.
VORNE_DB_EXPORT void checkSettingsText(const QByteArray &bytes, const QString &path);

// ---- Limits ---------------------------------------------------------------------------------
// Read from the [Limits] group of the deployment settings when a connection opens:
//   BusyTimeout=30         seconds a writer waits for another writer before ORA-00054;
//   StatementTimeLimit=0   seconds a statement may run before ORA-02393 (0: no limit);
//   StatementTimeLimit.USER=N  the same for the sessions of one account (its profile).

// Watches statements that run long, for a window that offers to cancel them. running() is
// called from inside the statement, on its thread, about every 50 ms with the time it has
// run; returning true stops it with ORA-01013. It must not use the database (a statement
// started from inside fails with ORA-00054); processing the events of a modal window is
// what it is for. finished() follows the last running() of a statement.
class VORNE_DB_EXPORT StatementWatcher {
public:
    virtual ~StatementWatcher();
    virtual bool running(int elapsedMs) = 0;
    virtual void finished() = 0;
};
// The process's watcher (not owned; nullptr removes it).
VORNE_DB_EXPORT void setStatementWatcher(StatementWatcher *watcher);
VORNE_DB_EXPORT StatementWatcher *statementWatcher();

// ---- Routine modules -----------------------------------------------------------------------
// Loads the routine module once per process: from the folder named by [Modules] Folder of
// the deployment settings, else from "vorne-modules" beside the data-access library. The
// driver calls it when it first opens a database folder. Without a module that sets a logon
// check, every logon is refused (nobody could check the password).
VORNE_DB_EXPORT void loadRoutineModule();
// Registers routines directly (tests and tools that link their routines); same effect as a
// module's vorne_register_routines. Clears the translation cache.
VORNE_DB_EXPORT void registerRoutines(vorne_register_routines_fn registration);
// Whether a routine of that dotted name exists (without case).
VORNE_DB_EXPORT bool hasRoutineFunction(const QString &dottedName);
VORNE_DB_EXPORT bool hasRoutineProcedure(const QString &dottedName);

// ---- Translation ---------------------------------------------------------------------------
// The engine a translated text is for. PostgreSQL text relies on the session's search_path
// being "$user", public, oracle (orafce's functions) and numbers parameters $1..$N.
enum class SqlTarget { SQLite, PostgreSQL };

// One step of a translated statement. A query or DML becomes one SQL step; a block
// "BEGIN a; b; END;" one step per statement; "SET ROLE r IDENTIFIED BY p" a role step.
struct TranslatedStep {
    enum Kind { Sql, SetRole, Nothing };
    Kind kind = Sql;
    QString sql;          // SQLite text with parameters ?1..?N, N indexing paramNames; or
                          // PostgreSQL text with $1..$N, numbered per step (see paramIndexes)
    // PostgreSQL: the index into paramNames of each $k of this step ($1 first). The server
    // wants exactly the parameters a step uses; for a statement of one step $k is paramNames[k-1].
    std::vector<int> paramIndexes;
    QString role;         // SetRole: role name, upper case unless quoted
    QString rolePassword; // SetRole: as written (a literal of the statement text)
    int rolePasswordParam = -1; // SetRole: index into paramNames when bound instead
};

struct TranslatedStatement {
    QStringList paramNames;           // upper case, in order of first occurrence
    std::vector<TranslatedStep> steps;
    bool returnsRows = false;         // a SELECT
    QStringList quotedNames;          // quoted identifiers of the text (they keep their case)
};

class VORNE_DB_EXPORT SqlTranslator {
public:
    // Translates an Oracle-dialect statement. Throws DatabaseError naming a construct it does
    // not handle (never returns a query of different meaning).
    static TranslatedStatement translate(const QString &oracleSql, SqlTarget target = SqlTarget::SQLite);
    // Cached by statement text and target (process-wide).
    static std::shared_ptr<const TranslatedStatement> translateCached(const QString &oracleSql,
        SqlTarget target = SqlTarget::SQLite);
    static void clearCache();
    // The declared types (column name, SQL type name) of the columns of a database's tables.
    // The PostgreSQL text depends on them where the server's operators depend on types (date
    // arithmetic, which sort keys are texts): a connection to a server passes its columns.
    static void learnColumnTypes(const QList<QPair<QString, QString>> &columns);
    // The parameter names of a statement, as written, in order of first occurrence, without
    // duplicates (compared without case). Skips quoted texts, quoted names, comments and "::".
    static QStringList parameterNames(const QString &oracleSql);
};

} // namespace vorne::db
