#pragma once
// Oracle-dialect statements translated for the engine that runs them.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/data_access/export.h"

namespace vorne::db {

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
