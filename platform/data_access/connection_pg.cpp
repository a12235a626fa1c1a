// The "ORACLE" driver on a PostgreSQL server: logon, the session's settings, running
// translated statements, SET ROLE ... IDENTIFIED BY through the server's check, and the
// report's cursor. Everything reaches libpq through pg_bridge.h.

#include <QRegularExpression>
#include <QTimeZone>
#include <optional>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/settings.h"
#include "platform/data_access/statement_watcher.h"

namespace vorne::db {

namespace {

// Rows fetched per round trip of a report's cursor: a small first batch, so that the first
// page shows early, then larger ones.
constexpr int kFirstBatch = 100;
constexpr int kBatch = 1000;

// The values of a step's $1..$N: the printer numbers each step's parameters from $1, and
// the server wants exactly those a step uses.
QVariantList valuesFor(const TranslatedStep &step, const QVariantList &values)
{
    QVariantList out;
    out.reserve(qsizetype(step.paramIndexes.size()));
    for (const int index : step.paramIndexes)
        out.append(index >= 0 && index < values.size() ? values[index] : QVariant());
    return out;
}

} // namespace

QStringList oracleNames(const pg::Result &result, const QStringList &quotedNames)
{
    QStringList names;
    for (int c = 0; c < result.columns(); ++c) {
        const QString name = result.name(c);
        names.append(quotedNames.contains(name) ? name : name.toUpper());
    }
    return names;
}

std::shared_ptr<const TranslatedStatement> Connection::translate(const QString &oracleSql) const
{
    return SqlTranslator::translateCached(oracleSql, m_pg ? SqlTarget::PostgreSQL : SqlTarget::SQLite);
}

void Connection::openServer(const QString &uri, const QString &user, const QString &password)
{
    // Login roles are created unquoted, so their names are lower case (ANA logs on as ana).
    m_pg = std::make_unique<pg::Connection>(uri, user.toLower(), password);
    // The translated statements name orafce's functions and DUAL unqualified.
    m_pg->execScript(QStringLiteral("SET search_path = \"$user\", public, oracle"));
    // SYSDATE and CURRENT_DATE read the clock of this machine's zone, as on SQLite.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) {
        try {
            m_pg->exec(QStringLiteral("SELECT set_config('TimeZone', $1, false)"), {QString::fromUtf8(zone)});
        } catch (const DatabaseError &) {
            // a zone the server does not know: its own stays
        }
    }
    // A writer that meets another's lock waits this long, then fails with ORA-00054.
    const int busy = limitSeconds(QStringLiteral("BusyTimeout"), 30);
    m_pg->exec(QStringLiteral("SELECT set_config('lock_timeout', $1, false)"), {QString::number(busy * 1000)});
    m_user = m_pg->exec(QStringLiteral("SELECT session_user")).value(0, 0).toString().toUpper();
    // The printer's date arithmetic and text sort keys follow the columns' types; routine
    // names written without parentheses are known from the routine module's catalog (the
    // routines themselves are the server's functions).
    {
        const pg::Result columns = m_pg->exec(QStringLiteral(
            "SELECT column_name::text, data_type::text FROM information_schema.columns "
            "WHERE table_schema IN ('vorne', 'vorne_mat', 'vorne_fis')"));
        QList<QPair<QString, QString>> types;
        types.reserve(columns.rows());
        for (int r = 0; r < columns.rows(); ++r)
            types.append({columns.value(r, 0).toString(), columns.value(r, 1).toString()});
        SqlTranslator::learnColumnTypes(types);
    }
    loadRoutineModule();
    readUsableTables();
    // The time limits (the account's own first), as on SQLite; checked while the statement
    // waits for the server, where a watcher may also stop it.
    const int own = limitSeconds(QStringLiteral("StatementTimeLimit.") + m_user, -1);
    m_timeLimitMs = (own >= 0 ? own : limitSeconds(QStringLiteral("StatementTimeLimit"), 0)) * 1000;
    m_pg->setRollbackHook([this] { restoreServerRole(); });
    // The hook asks once: after it stopped the statement, the cancel is on its way.
    m_pg->setWaitHook([this](int) { return !m_cancelled.load() && !m_timedOut && onProgress(this) != 0; });
}

void Connection::runServerSteps(const TranslatedStatement &statement, const QVariantList &values, ResultSet *out)
{
    // A block is one statement: when a part of it fails, what the earlier parts did is
    // undone. Inside a transaction (a Savepoint scope, a report's snapshot) a failing
    // statement undoes only itself, as on Oracle, and the transaction goes on.
    std::optional<pg::Savepoint> scope;
    if (statement.steps.size() > 1 || m_pg->inTransaction())
        scope.emplace(*m_pg, statement.steps.size() > 1 ? "vorne_block" : "vorne_statement");
    for (const TranslatedStep &step : statement.steps) {
        if (step.kind == TranslatedStep::Nothing)
            continue;
        if (step.kind == TranslatedStep::SetRole) {
            const QString password = step.rolePasswordParam >= 0
                ? (step.rolePasswordParam < values.size() ? values[step.rolePasswordParam].toString() : QString())
                : step.rolePassword;
            setServerRole(step.role, password);
            continue;
        }
        pg::Result result;
        try {
            result = m_pg->exec(step.sql, valuesFor(step, values));
        } catch (const DatabaseError &e) {
            if (const std::optional<DatabaseError> hidden = hiddenObject(e))
                throw *hidden;
            // The server's words blame the database; what stops the write is the report
            // being read on this connection.
            if (e.code() == 16000 && m_readingSnapshot)
                throw DatabaseError(QStringLiteral("ORA-16000: nothing was written: a report is being read on this "
                                                   "connection, in one read-only snapshot, until its last row (%1)")
                                        .arg(e.message()),
                                    16000);
            throw;
        }
        if (out && statement.returnsRows) {
            out->names = oracleNames(result, statement.quotedNames);
            out->rows.clear();
            out->rows.reserve(size_t(result.rows()));
            for (int r = 0; r < result.rows(); ++r)
                out->rows.push_back(result.row(r));
        }
    }
    if (scope)
        scope->release();
}

// PostgreSQL has no role passwords: the server's vorne.enable_role checks the password and
// grants the role to this session's user inside the transaction, SET ROLE takes it, and
// vorne.enable_role_done revokes the grant before the commit, so no other session ever sees
// the membership while this one keeps the role.
// Runs the server's check of a role (`check`, a SELECT of vorne.enable_role or
// vorne.reenable_role with its parameters), SET ROLE and vorne.enable_role_done in one
// transaction: the caller's when it has one open, else one of its own, rolled back on a
// failure. Returns the check's answer as text (enable_role's proof).
QString Connection::takeServerRole(const QString &name, const QString &check, const QVariantList &params)
{
    const bool own = !m_pg->inTransaction();
    try {
        if (own)
            m_pg->execScript(QStringLiteral("BEGIN"));
        const pg::Result checked = m_pg->exec(check, params);
        m_pg->execScript(QStringLiteral("SET ROLE ") + m_pg->quoteIdentifier(name));
        m_pg->exec(QStringLiteral("SELECT vorne.enable_role_done($1::text)"), {name});
        if (own)
            m_pg->execScript(QStringLiteral("COMMIT"));
        return checked.rows() > 0 ? checked.value(0, 0).toString() : QString();
    } catch (const DatabaseError &) {
        if (own && m_pg->inTransaction()) {
            try {
                m_pg->execScript(QStringLiteral("ROLLBACK"));
            } catch (const DatabaseError &) {
            }
        }
        throw;
    }
}

void Connection::setServerRole(const QString &role, const QString &password)
{
    // Unquoted role names are upper case in the statement and lower case on the server.
    const QString name = role == role.toUpper() ? role.toLower() : role;
    const DatabaseError invalid(QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role), 1979);
    QString proof;
    try {
        proof = takeServerRole(name, QStringLiteral("SELECT vorne.enable_role($1::text, $2::text)"), {name, password});
    } catch (const DatabaseError &e) {
        if (e.code() == 1979)
            slowDownRoleGuessing();
        if (!password.isEmpty() && e.message().contains(password))
            throw invalid;
        throw;
    }
    m_failedRoleAttempts = 0;
    m_serverRole = name;
    m_serverRoleProof = proof;
    m_session.insert(QStringLiteral("ROLES"), role.toUpper());
    readUsableTables();
}

// On Oracle an enabled role outlives a rollback; on PostgreSQL SET ROLE is undone with the
// transaction or savepoint it ran in. The server gave a proof when it checked the password
// (bound to this server session, of no use in another), and takes the role back on it.
void Connection::restoreServerRole() noexcept
{
    if (m_serverRoleProof.isEmpty() || !m_pg)
        return;
    try {
        if (m_pg->exec(QStringLiteral("SELECT current_user::text")).value(0, 0).toString() == m_serverRole)
            return;
        takeServerRole(m_serverRole, QStringLiteral("SELECT vorne.reenable_role($1::text, $2::text)"),
                       {m_serverRole, m_serverRoleProof});
        readUsableTables();
    } catch (const DatabaseError &e) {
        // The session goes on without the role, as if it had never been enabled: what it
        // then reads or writes fails as for a session that did not give the password.
        qWarning("vorne: the role %s could not be taken back after a rollback: %s", qPrintable(m_serverRole),
                 qPrintable(e.message()));
        m_serverRoleProof.clear();
        m_session.remove(QStringLiteral("ROLES"));
        try {
            readUsableTables();
        } catch (const DatabaseError &) {
        }
    }
}

void Connection::readUsableTables()
{
    const pg::Result r = m_pg->exec(QStringLiteral(
        "SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname IN ('vorne', 'vorne_mat', 'vorne_fis') AND c.relkind IN ('r', 'v', 'p') "
        "AND has_schema_privilege(n.oid, 'USAGE') AND has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE')"));
    m_usableTables.clear();
    for (int i = 0; i < r.rows(); ++i)
        m_usableTables.insert(r.value(i, 0).toString());
}

std::optional<DatabaseError> Connection::hiddenObject(const DatabaseError &e) const
{
    // As on Oracle, what a session may not use at all does not show: a schema it has no
    // access to, a routine it may not execute, a table it has no privilege of any kind on.
    static const QRegularExpression denied(
        QStringLiteral("\\(permission denied for (schema|table|function|procedure) (\\w+)\\)$"));
    if (e.code() != 1031)
        return std::nullopt;
    const QRegularExpressionMatch m = denied.match(e.message());
    if (!m.hasMatch())
        return std::nullopt;
    const QString kind = m.captured(1);
    // A packaged routine's function is schema.package__name; the server names it without
    // its schema.
    const QString name = m.captured(2).replace(QLatin1String("__"), QLatin1String(".")).toUpper();
    if (kind == QLatin1String("schema"))
        return DatabaseError(QStringLiteral("ORA-00942: table or view does not exist (schema %1)").arg(name), 942);
    if (kind == QLatin1String("function"))
        return DatabaseError(QStringLiteral("ORA-00904: %1: invalid identifier").arg(name), 904);
    if (kind == QLatin1String("procedure"))
        return DatabaseError(QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name), 6550);
    if (m_usableTables.contains(m.captured(2)))
        return std::nullopt;
    return DatabaseError(QStringLiteral("ORA-00942: table or view does not exist: %1").arg(name), 942);
}

namespace {

// A statement running on the connection: it can be interrupted, timed and watched, and no
// other may start meanwhile (as Connection::run counts one).
class Running {
public:
    Running(std::atomic<bool> &running, std::atomic<bool> &cancelled, bool &timedOut,
                     std::chrono::steady_clock::time_point &started, std::chrono::steady_clock::time_point &nextWatch,
                     bool &watched)
        : m_running(running), m_watched(watched)
    {
        if (running.load())
            throw DatabaseError(QStringLiteral("ORA-00054: Recurso ocupado: esta conexão está executando outro comando"), 54);
        running.store(true);
        cancelled.store(false);
        timedOut = false;
        started = std::chrono::steady_clock::now();
        nextWatch = started + std::chrono::milliseconds(50);
    }
    ~Running()
    {
        m_running.store(false);
        if (m_watched) {
            m_watched = false;
            if (StatementWatcher *w = statementWatcher())
                w->finished();
        }
    }

private:
    std::atomic<bool> &m_running;
    bool &m_watched;
};

} // namespace

std::unique_ptr<Cursor> Connection::openServerCursor(const TranslatedStatement &statement, const QVariantList &values)
{
    const QString &sql = statement.steps.front().sql;
    std::unique_ptr<Cursor> cursor(new Cursor);
    cursor->m_connection = this;
    cursor->m_sql = sql;
    cursor->m_cursorName = QStringLiteral("vorne_cursor_%1").arg(++m_cursorCount);
    {
        Running running(m_running, m_cancelled, m_timedOut, m_started, m_nextWatch, m_watched);
        try {
            // One snapshot for the whole report and the lookups between its rows.
            if (!m_pg->inTransaction()) {
                m_pg->execScript(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
                cursor->m_ownsTransaction = true;
                m_readingSnapshot = true;
            }
            m_pg->exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(cursor->m_cursorName) + sql,
                       valuesFor(statement.steps.front(), values));
            cursor->m_batch = m_pg->exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kFirstBatch).arg(cursor->m_cursorName));
        } catch (...) {
            cursor->releaseServer();
            cursor->m_cursorName.clear();
            if (m_cancelled.load() || m_timedOut)
                failStopped();
            try {
                throw;
            } catch (const DatabaseError &e) {
                if (const std::optional<DatabaseError> hidden = hiddenObject(e))
                    throw *hidden;
                throw;
            }
        }
    }
    cursor->m_serverDone = cursor->m_batch.rows() < kFirstBatch;
    cursor->m_names = oracleNames(cursor->m_batch, statement.quotedNames);
    return cursor;
}

bool Cursor::nextFromServer(QVariantList &row)
{
    if (m_batchRow >= m_batch.rows()) {
        if (m_serverDone)
            return false;
        m_batch = m_connection->m_pg->exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kBatch).arg(m_cursorName));
        m_batchRow = 0;
        m_serverDone = m_batch.rows() < kBatch;
        if (m_batch.rows() == 0)
            return false;
    }
    row = m_batch.row(m_batchRow++);
    return true;
}

void Cursor::releaseServer() noexcept
{
    pg::Connection *server = m_connection ? m_connection->m_pg.get() : nullptr;
    m_batch = pg::Result();
    if (m_ownsTransaction && m_connection)
        m_connection->m_readingSnapshot = false;
    if (!server || !server->isOpen())
        return;
    try {
        if (m_ownsTransaction) {
            // Read only: nothing to keep but what statements between the rows wrote to
            // session tables, which a rollback would lose.
            if (server->inTransaction())
                server->execScript(QStringLiteral("COMMIT"));
        } else if (!m_cursorName.isEmpty()) {
            server->execScript(QStringLiteral("CLOSE ") + m_cursorName);
        }
    } catch (const DatabaseError &) {
        // a transaction a failure spoiled: COMMIT there is a rollback, and CLOSE fails harmlessly
    }
    m_ownsTransaction = false;
}

} // namespace vorne::db
