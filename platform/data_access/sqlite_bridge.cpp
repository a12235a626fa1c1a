/*
 * Moves values, statements and failures between Qt types and SQLite's C API. Failing calls on an
 * open connection go to throwError, which prefers an exception that a callback stored for that
 * connection and otherwise has error() map SQLite's code and message. A Statement either owns its
 * prepared statement or borrows it from a StatementCache, so the cache must outlive the statements
 * taken from it. Two process-wide tables, each behind its own mutex, are shared by the
 * connections: the kept exceptions, by connection handle, and the session table names, by TEMP
 * table name.
 */
#include "platform/data_access/sqlite_bridge.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "platform/core/value.h"
#include "platform/data_access/translator.h"

namespace vorne::db {

DatabaseError::~DatabaseError() = default;

} // namespace vorne::db

namespace vorne::db::sqlite {

// The list is built on the first call, and C++ guarantees a single initialization even when
// threads race here. Callers share the one list through the reference.
const QStringList &schemaNames()
{
    static const QStringList names{QStringLiteral("VORNE"), QStringLiteral("VORNE_MAT"), QStringLiteral("VORNE_FIS")};
    return names;
}

// ---- Errors -----------------------------------------------------------------------------------

namespace {

// What a registered function failed with, by connection, until the statement raises it.
// The message is what SQLite was told, so a kept exception is raised only for the failure
// it caused and never for a later, unrelated one.
struct Pending {
    std::exception_ptr error;
    // The same UTF-8 bytes that went to sqlite3_result_error; throwError compares them byte for
    // byte with sqlite3_errmsg.
    QByteArray message;
    bool anyFailure = false; // raised for the next failure, whatever its message
};

// Connections may work on different threads, so every access to g_pending takes this lock. It is
// held for the map operation alone, never while an exception is raised.
std::mutex g_pendingMutex;
// Keyed by the handle's address, which SQLite may give to a later connection. An entry must
// therefore go before its handle is closed, as Connection::close does.
std::unordered_map<sqlite3 *, Pending> g_pending;

// A newer failure replaces the one already kept for the connection, so at most one exception waits
// per handle. SQLite copies the message, so the local byte array may die on return.
void keep(sqlite3_context *ctx, std::exception_ptr error, const QString &message)
{
    const QByteArray m = message.toUtf8();
    {
        std::lock_guard lock(g_pendingMutex);
        g_pending[sqlite3_context_db_handle(ctx)] = Pending{std::move(error), m};
    }
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

// Turns a registered function's SQLite name back into the name the SQL author wrote:
// "ORAP_PKG__RUN" becomes "PKG.RUN" and "ora_nvl" becomes "NVL". A name without one of the
// prefixes is only put in upper case.
QString demangle(QString name)
{
    if (name.startsWith(QLatin1String("ORAF_"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("ORAP_"), Qt::CaseInsensitive))
        name = name.mid(5).replace(QLatin1String("__"), QLatin1String("."));
    else if (name.startsWith(QLatin1String("ORA_"), Qt::CaseInsensitive))
        name = name.mid(4);
    return name.toUpper();
}

} // namespace

// The message is examined before the code because SQLite reports a missing table, a missing column
// and a syntax error alike as plain SQLITE_ERROR; only the wording tells them apart.
DatabaseError error(int rc, const QString &detail)
{
    // Cuts by the prefix's length without looking at the text, so it must get the same prefix that
    // the condition has just tested. "no such table: vorne.item" leaves "vorne.item".
    auto after = [&](const char *prefix) { return detail.mid(int(qstrlen(prefix))).trimmed(); };
    if (detail.startsWith(QLatin1String("no such table: ")))
        return DatabaseError(QStringLiteral("ORA-00942: table or view does not exist: %1").arg(after("no such table: ").toUpper()), 942);
    if (detail.startsWith(QLatin1String("no such column: ")))
        return DatabaseError(QStringLiteral("ORA-00904: %1: invalid identifier").arg(after("no such column: ").toUpper()), 904);
    if (detail.startsWith(QLatin1String("no such function: ")))
        return DatabaseError(QStringLiteral("ORA-00904: %1: invalid identifier").arg(demangle(after("no such function: "))), 904);
    if (detail.startsWith(QLatin1String("wrong number of arguments to function ")))
        return DatabaseError(QStringLiteral("ORA-00909: invalid number of arguments: %1")
                                 .arg(demangle(after("wrong number of arguments to function ").remove(QLatin1String("()")))),
                             909);
    if (detail.startsWith(QLatin1String("ambiguous column name: ")))
        return DatabaseError(QStringLiteral("ORA-00918: column ambiguously defined: %1").arg(after("ambiguous column name: ").toUpper()), 918);
    // Searched anywhere in the text, since SQLite puts the offending token first, as in: near
    // "FORM": syntax error.
    if (detail.contains(QLatin1String("syntax error")) || detail.contains(QLatin1String("incomplete input"))
        || detail.contains(QLatin1String("unrecognized token")))
        return DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement (%1)").arg(detail), 900);
    if (detail.startsWith(QLatin1String("misuse of aggregate")))
        return DatabaseError(QStringLiteral("ORA-00934: group function is not allowed here (%1)").arg(detail), 934);
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        // This needs the whole extended code. A plain 19 would end in the default branch as
        // ORA-02290 even for a duplicate key, which is why Connection::open turns extended codes
        // on.
        switch (rc) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return DatabaseError(QStringLiteral("ORA-00001: unique constraint violated (%1)").arg(detail), 1);
        case SQLITE_CONSTRAINT_NOTNULL:
            return DatabaseError(QStringLiteral("ORA-01400: cannot insert NULL (%1)").arg(detail), 1400);
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return DatabaseError(QStringLiteral("ORA-02291: integrity constraint violated (%1)").arg(detail), 2291);
        default:
            return DatabaseError(QStringLiteral("ORA-02290: check constraint violated (%1)").arg(detail), 2290);
        }
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // The busy handler has waited the session's limit already: the write was not done.
        return DatabaseError(QStringLiteral("ORA-00054: Recurso ocupado: outra sessão está gravando no banco de dados e o "
                                            "tempo de espera acabou; nada foi gravado (%1)")
                                 .arg(detail),
                             54);
    case SQLITE_INTERRUPT:
        return DatabaseError(QStringLiteral("ORA-01013: o usuário pediu o cancelamento da operação em andamento"), 1013);
    case SQLITE_READONLY:
        return DatabaseError(QStringLiteral("ORA-16000: database open for read-only access; check the permissions of the "
                                            "database folder (%1)")
                                 .arg(detail),
                             16000);
    case SQLITE_CANTOPEN:
        return DatabaseError(QStringLiteral("ORA-01157: cannot open a database file; check that the database folder exists "
                                            "and can be read (%1)")
                                 .arg(detail),
                             1157);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return DatabaseError(QStringLiteral("ORA-01578: a database file is damaged or is not a database (%1)").arg(detail), 1578);
    case SQLITE_FULL:
        return DatabaseError(QStringLiteral("ORA-01653: no space left for the database (%1)").arg(detail), 1653);
    case SQLITE_NOMEM:
        return DatabaseError(QStringLiteral("ORA-04030: out of memory (%1)").arg(detail), 4030);
    case SQLITE_AUTH:
        return DatabaseError(QStringLiteral("ORA-01031: insufficient privileges (%1)").arg(detail), 1031);
    case SQLITE_RANGE:
        return DatabaseError(QStringLiteral("ORA-01006: bind variable does not exist (%1)").arg(detail), 1006);
    default:
        return DatabaseError(QStringLiteral("Database error: %1").arg(detail), 0);
    }
}

void throwError(sqlite3 *db, int rc)
{
    // Copied at once, because the next SQLite call on the connection may overwrite the text.
    // Without a connection only the general text of the code is available.
    const QByteArray message = db ? QByteArray(sqlite3_errmsg(db)) : QByteArray(sqlite3_errstr(rc));
    if (db) {
        Pending pending;
        {
            // The entry is taken out whether or not it matches below, so a kept exception has one
            // chance to be raised. The lock ends with this block, before anything is thrown.
            std::lock_guard lock(g_pendingMutex);
            auto it = g_pending.find(db);
            if (it != g_pending.end()) {
                pending = std::move(it->second);
                g_pending.erase(it);
            }
        }
        // If a function kept "bad date" but the statement failed with "UNIQUE constraint failed:
        // T.ID", the texts differ, the kept exception is dropped and the code is mapped instead.
        if (pending.error && (pending.anyFailure || pending.message == message))
            std::rethrow_exception(pending.error);
    }
    throw error(rc, QString::fromUtf8(message));
}

// The message stays empty because anyFailure makes throwError skip the comparison. Like keep(),
// this replaces whatever was waiting for the connection.
void keepError(sqlite3 *db, std::exception_ptr e)
{
    std::lock_guard lock(g_pendingMutex);
    g_pending[db] = Pending{std::move(e), QByteArray(), true};
}

void clearPendingError(sqlite3 *db)
{
    std::lock_guard lock(g_pendingMutex);
    g_pending.erase(db);
}

// make_exception_ptr copies `e` as a DatabaseError, so an object of a derived class would lose its
// own part here; resultException keeps the thrown object's full type.
void resultError(sqlite3_context *ctx, const DatabaseError &e)
{
    keep(ctx, std::make_exception_ptr(e), e.message());
}

// The exception is rethrown locally only to read its text, and the original pointer is what gets
// kept. Nothing may leave this function by throwing, since its caller returns into SQLite's C
// code. Outside a catch block the pointer would be null, and rethrowing null is undefined
// behaviour.
void resultException(sqlite3_context *ctx)
{
    const std::exception_ptr current = std::current_exception();
    QString message = QStringLiteral("unknown error");
    try {
        std::rethrow_exception(current);
    } catch (const vorne::Exception &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    keep(ctx, current, message);
}

// ---- Values -----------------------------------------------------------------------------------

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes, which die with the local array on return. An empty
// text binds as '' here, not as NULL; callers that want NULL must test for it first.
int bindString(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray t = text.toUtf8();
    return sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

} // namespace

// The null test comes first so that a typed but null variant does not bind as 0 or as a text.
// Booleans go in as 0 or 1.
int bind(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, index);
    if (isInteger(v) || v.typeId() == QMetaType::Bool)
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime: return bindString(stmt, index, databaseText(v));
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString s = v.toString();
        if (s.isEmpty()) // '' is NULL on Oracle
            return sqlite3_bind_null(stmt, index);
        return bindString(stmt, index, s);
    }
    }
}

// Columns count from 0, while bind positions count from 1. The type is asked before any value is
// read, because SQLite leaves it undefined after a conversion. Texts and blobs are copied, since
// SQLite's pointers last only until the next step, reset or finalize.
QVariant column(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                                          sqlite3_column_bytes(stmt, col)));
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt, col));
        return QVariant(QByteArray(p, sqlite3_column_bytes(stmt, col)));
    }
    default: return QVariant();
    }
}

// The counterpart of column() for a registered function's arguments. SQLite owns the argument's
// memory, so texts and blobs are copied out and the result may outlive the call.
QVariant value(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_value_int64(value)));
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                          sqlite3_value_bytes(value)));
    case SQLITE_BLOB: {
        const int n = sqlite3_value_bytes(value);
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), n));
    }
    default: return QVariant();
    }
}

// Follows the order of bind(), except that texts and dates both pass through databaseText in the
// default branch. SQLite copies the bytes, so the local arrays may go.
void setResult(sqlite3_context *ctx, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (isInteger(v) || v.typeId() == QMetaType::Bool) {
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_result_double(ctx, v.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        // Dates as the database's date text; '' is NULL on Oracle.
        const QString s = databaseText(v);
        if (s.isEmpty()) {
            sqlite3_result_null(ctx);
            return;
        }
        const QByteArray t = s.toUtf8();
        sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

// SQLite stops at the first statement that fails, and what ran before it stays done. A caller that
// needs all or nothing must put a Savepoint around the call.
void exec(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err); // sqlite3_errmsg still holds it
    if (rc != SQLITE_OK)
        throwError(db, rc);
}

// ---- Statement --------------------------------------------------------------------------------

namespace {

[[noreturn]] void throwEmpty()
{
    throw DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement (empty)"), 900);
}

// SQLite prepares the first statement of a text and leaves the rest: refuse a rest, never
// drop it (several statements run through exec()).
void checkTail(sqlite3_stmt *stmt, const char *tail, const char *end)
{
    // Blanks may follow the statement: "SELECT 1;  " passes, while "SELECT 1; SELECT 2" is refused
    // at the second SELECT. A comment after the semicolon counts as text and is refused too.
    for (; tail && tail < end; ++tail)
        if (!std::isspace(static_cast<unsigned char>(*tail))) {
            // The statement must be finalized here: the Statement constructor that called this has
            // not finished, so its destructor will not run, and the cache has not stored the
            // statement yet.
            sqlite3_finalize(stmt);
            throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended (text after the statement: %1)")
                                    .arg(QString::fromUtf8(tail, qsizetype(std::min<ptrdiff_t>(end - tail, 40)))),
                933);
        }
}

} // namespace

Statement::Statement(sqlite3 *db, const QString &sql, bool persistent) : m_db(db)
{
    // Must live until checkTail returns, because `tail` points into these bytes.
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, text.constData(), int(text.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, &tail);
    if (rc != SQLITE_OK)
        throwError(db, rc);
    // Preparing a text of only blanks or comments succeeds with SQLITE_OK and a null statement, so
    // the code alone does not reveal it.
    if (!m_stmt)
        throwEmpty();
    checkTail(m_stmt, tail, text.constData() + text.size());
}

// If acquire throws, the destructor does not run, so nothing is handed back that was never taken.
Statement::Statement(StatementCache &cache, const QByteArray &sql) : m_db(cache.m_db), m_cache(&cache)
{
    m_stmt = cache.acquire(sql, &m_cached);
}

Statement::~Statement()
{
    // Also the way for a statement that the cache prepared but did not keep: with m_cached false,
    // giveBack finalizes it.
    if (m_cache)
        m_cache->giveBack(m_stmt, m_cached);
    else
        sqlite3_finalize(m_stmt);
}

// sqlite3_reset leaves the bound values in place; without clearing them, a parameter not bound
// next time would silently reuse the previous value. The code from sqlite3_reset is ignored
// because it only repeats the failure of the last step.
void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Statement::bind(int i, const QString &v)
{
    check(v.isNull() ? sqlite3_bind_null(m_stmt, i) : bindString(m_stmt, i, v));
}

// A null QByteArray binds as NULL, while an empty one that is not null binds as a zero-length
// blob.
void Statement::bindBlob(int i, const QByteArray &v)
{
    check(v.isNull() ? sqlite3_bind_null(m_stmt, i)
                     : sqlite3_bind_blob(m_stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT));
}

// A failure throws without resetting the statement; the destructor, or a call of reset(), does
// that.
bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throwError(m_db, rc);
}

// A NULL column gives a null QString, and an empty text gives an empty one that is not null.
// SQLite converts numbers, so an integer 12 reads as "12".
QString Statement::text(int col) const
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
}

// SQLite returns a null pointer and length 0 both for NULL and for a zero-length blob, so both
// come out as a null QByteArray; isNull() tells them apart.
QByteArray Statement::blob(int col) const
{
    const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, col));
    return QByteArray(p, sqlite3_column_bytes(m_stmt, col));
}

// ---- Statement cache --------------------------------------------------------------------------

sqlite3_stmt *StatementCache::acquire(const QByteArray &sql, bool *cached)
{
    if (!m_db)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to the database"), 3114);
    // A kept and idle statement is reused. If the same text is busy, or the cache is full, a
    // statement is prepared for this use alone and `*cached` is false. Nothing is evicted: with
    // the default limit of 128, a 129th text is prepared anew on each use until clear().
    auto it = m_entries.find(sql);
    if (it != m_entries.end() && !it->busy) {
        it->busy = true;
        *cached = true;
        return it->stmt;
    }
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK)
        throwError(m_db, rc);
    if (!stmt)
        throwEmpty();
    // Checked before the insertion below, so a refused text never enters the cache.
    checkTail(stmt, tail, sql.constData() + sql.size());
    *cached = it == m_entries.end() && m_entries.size() < m_limit;
    if (*cached) // a deep copy: the text may be raw data of the caller's
        m_entries.insert(QByteArray(sql.constData(), sql.size()), Entry{stmt, true});
    return stmt;
}

void StatementCache::giveBack(sqlite3_stmt *stmt, bool cached)
{
    if (!cached) {
        sqlite3_finalize(stmt);
        return;
    }
    // Rewinding and unbinding happen before the entry is marked idle, so the next acquire of this
    // text starts with no row and no old values.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // Few entries, and only after a use: a linear search costs less than a second index.
    for (Entry &e : m_entries)
        if (e.stmt == stmt) {
            e.busy = false;
            return;
        }
}

// A Statement still holding one of these would later reset freed memory, so they must all have
// been handed back. The cache stays usable and prepares texts again.
void StatementCache::clear()
{
    for (const Entry &e : std::as_const(m_entries))
        sqlite3_finalize(e.stmt);
    m_entries.clear();
}

// ---- Connection -------------------------------------------------------------------------------

void Connection::open(const QString &file, int flags)
{
    // Without this, a second open would overwrite m_db and leak the first handle.
    close();
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed. The handle is null only when SQLite could not allocate it. The text is copied
        // before close() destroys its source.
        const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        close();
        throw error(rc, detail);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Made only after a successful open. statements() dereferences this pointer without a test, so
    // it may be called only while the connection is open.
    m_statements = std::make_unique<StatementCache>(m_db);
}

void Connection::close()
{
    // The cached statements are finalized while their connection still exists. A second close()
    // finds both members empty and does nothing.
    m_statements.reset();
    if (!m_db)
        return;
    clearPendingError(m_db);
    // If a Statement outside the cache is still alive, the v2 call postpones the real close until
    // that is finalized, where sqlite3_close would refuse with SQLITE_BUSY.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Connection::attach(const QString &file, const QString &schema)
{
    // The path is bound, so quotes in it do no harm. The schema name is pasted between double
    // quotes and must not contain one.
    Statement attach(m_db, QStringLiteral("ATTACH DATABASE ?1 AS \"%1\"").arg(schema));
    attach.bind(1, file);
    attach.step();
}

// ---- Session tables ---------------------------------------------------------------------------

namespace {

std::mutex g_sessionTablesMutex;
// TEMP table name -> qualified name, for every session table any connection of the process made.
QHash<QString, QString> g_sessionTables;

} // namespace

void createSessionTables(sqlite3 *db)
{
    QStringList qualified;
    // SQLite returns a null pointer when no schema of this name is attached, and the connection
    // then gets no session tables.
    if (!sqlite3_db_filename(db, "VORNE"))
        return;
    {
        Statement dictionary(db, QStringLiteral("SELECT name FROM VORNE.sqlite_schema WHERE type = 'table' AND name = "
                                                "'TABELA_TEMPORARIA'"));
        if (!dictionary.step())
            return;
    }
    {
        // All names are read into the list first, and the block finalizes the query before any
        // table is created.
        Statement st(db, QStringLiteral("SELECT UPPER(TRIM(OBJETO)) FROM VORNE.TABELA_TEMPORARIA ORDER BY 1"));
        while (st.step())
            qualified << st.text(0);
    }
    for (const QString &name : qualified) {
        // Splits at the first dot: "VORNE.ITEM" gives "VORNE" and "ITEM". "ITEM" alone leaves the
        // table empty and "A.B.C" leaves "B.C", so both are refused below. A double quote is
        // refused because both names are pasted into quoted identifiers.
        const QString schema = name.section(QLatin1Char('.'), 0, 0);
        const QString table = name.section(QLatin1Char('.'), 1);
        if (schema.isEmpty() || table.isEmpty() || table.contains(QLatin1Char('.')) || table.contains(QLatin1Char('"'))
            || schema.contains(QLatin1Char('"')))
            throw DatabaseError(QStringLiteral("ORA-00903: invalid table name in VORNE.TABELA_TEMPORARIA: %1").arg(name), 903);
        QString definition;
        {
            // The schema name cannot be bound; it was checked above and is quoted.
            Statement st(db, QStringLiteral("SELECT sql FROM \"%1\".sqlite_schema WHERE type = 'table' AND UPPER(name) = ?1")
                                 .arg(schema));
            st.bind(1, table);
            if (st.step())
                definition = st.text(0);
        }
        // Everything from the first parenthesis on is reused: in "CREATE TABLE X (ID INTEGER, D
        // DATE)" it is at 15, and the TEMP table takes "(ID INTEGER, D DATE)" with any constraints
        // written there. Separate indexes are not copied. A table that was not found leaves the
        // definition empty and gives -1.
        const int columns = int(definition.indexOf(QLatin1Char('(')));
        if (columns < 0)
            throw DatabaseError(QStringLiteral("ORA-00942: table or view does not exist: %1 (named in "
                                               "VORNE.TABELA_TEMPORARIA)")
                                    .arg(name),
                942);
        // Same columns and declared types (a DATE column reads as a date), rows of this
        // connection only.
        exec(db, QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS \"%1\" ").arg(table) + definition.mid(columns));
        bool added = false;
        {
            std::lock_guard lock(g_sessionTablesMutex);
            const auto known = g_sessionTables.constFind(table);
            // TEMP tables have no schema of their own, so VORNE.T and VORNE_MAT.T would share one
            // table named T.
            if (known != g_sessionTables.constEnd() && *known != name)
                throw DatabaseError(QStringLiteral("ORA-00955: name is already used by an existing object: %1 and %2 "
                                                   "cannot both be session tables")
                                        .arg(*known, name),
                    955);
            // Worked out before the insertion, which would make the answer false and may
            // invalidate the iterator. For a later connection with the same dictionary it is
            // false, and the translation cache is kept.
            added = known == g_sessionTables.constEnd();
            g_sessionTables.insert(table, name);
        }
        // Texts translated before the name was known still name the file's table.
        if (added)
            SqlTranslator::clearCache();
    }
}

QString sessionTableOf(const QString &tempTable)
{
    std::lock_guard lock(g_sessionTablesMutex);
    return g_sessionTables.value(tempTable.toUpper());
}

bool isSessionTable(const QString &qualified)
{
    const QString table = qualified.section(QLatin1Char('.'), 1).toUpper();
    std::lock_guard lock(g_sessionTablesMutex);
    const auto it = g_sessionTables.constFind(table);
    return it != g_sessionTables.constEnd() && *it == qualified.toUpper();
}

// ---- Savepoint --------------------------------------------------------------------------------

Savepoint::Savepoint(sqlite3 *db, const QByteArray &name) : m_db(db), m_name(name)
{
    // The name goes into the SQL unquoted, so it must be a plain identifier. Outside a transaction
    // SQLite starts one here, and the matching RELEASE then commits it.
    exec(m_db, QStringLiteral("SAVEPOINT ") + QString::fromLatin1(m_name));
}

Savepoint::~Savepoint()
{
    if (!m_done)
        rollback();
}

// m_done is set only once the RELEASE has succeeded; on failure rollback() sets it, so the
// destructor does not undo a second time. Calling this again does nothing.
void Savepoint::release()
{
    if (m_done)
        return;
    try {
        exec(m_db, QStringLiteral("RELEASE ") + QString::fromLatin1(m_name));
    } catch (...) {
        rollback();
        throw;
    }
    m_done = true;
}

// ROLLBACK TO undoes the work but leaves the savepoint open, so a RELEASE must follow to close it.
void Savepoint::rollback() noexcept
{
    m_done = true;
    // Nothing may escape a destructor. When the failed RELEASE was a commit that SQLite
    // already rolled back (the commit hook refused it), the savepoint is gone and this fails
    // harmlessly.
    const QByteArray sql = "ROLLBACK TO " + m_name + "; RELEASE " + m_name;
    sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
}

} // namespace vorne::db::sqlite
