// The "ORACLE" driver: the Oracle dialect on SQLite.
//
// Connection parameters it reads: "SERVER NAME" (a database folder path, or an alias from
// the [Aliases] group of the deployment settings file), "USER NAME", "PASSWORD". It opens an
// in-memory main database, attaches VORNE.sqlite, VORNE_MAT.sqlite and VORNE_FIS.sqlite of
// the folder under their schema names, loads the routine module (once per process), and
// checks the logon through the module's LogonCheck. Statements are translated once per text
// (see SqlTranslator) and run on that connection.
//
// This file: opening a database folder, the settings of a new SQLite connection, running
// translated statements, and the mapping of SQLite failures.

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/functions.h"
#include "platform/data_access/privileges_p.h"
#include "platform/data_access/settings.h"
#include "platform/data_access/statement_watcher.h"

namespace vorne::db {

namespace {

QString paramValue(const QStringList &params, const QString &key)
{
    for (const QString &line : params) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        const QString k = (eq < 0 ? line : line.left(eq)).trimmed();
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return QString();
}

QString valueNoCase(const QMap<QString, QString> &map, const QString &key)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    return QString();
}

bool isServerUri(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// What "SERVER NAME" names: a database folder or a PostgreSQL server's URI.
struct Server {
    QString folder;
    QString uri;
};

// "SERVER NAME": a folder, a postgresql:// URI, or an alias of the deployment settings
// naming either.
Server resolveServer(const QString &server)
{
    if (server.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("ORA-12162: TNS:net service name is incorrectly specified (the parameter "
                                           "SERVER NAME is empty)"),
            12162);
    if (isServerUri(server))
        return Server{QString(), server.trimmed()};
    if (QFileInfo(server).isDir())
        return Server{QFileInfo(server).absoluteFilePath(), QString()};
    QString folder = valueNoCase(deploymentSettingsGroup(QStringLiteral("Aliases")), server.trimmed());
    if (!folder.isEmpty()) {
        if (isServerUri(folder))
            return Server{QString(), folder.trimmed()};
        if (QDir::isRelativePath(folder))
            folder = QFileInfo(deploymentSettingsPath()).absoluteDir().absoluteFilePath(folder);
        if (QFileInfo(folder).isDir())
            return Server{folder, QString()};
        throw DatabaseError(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified: alias %1 "
                                           "names the folder %2, which does not exist")
                                .arg(server, folder),
            12154);
    }
    throw DatabaseError(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified: %1 is neither "
                                       "a database folder, a postgresql:// address nor an alias in the [Aliases] group of "
                                       "the deployment settings")
                            .arg(server),
        12154);
}

// A commit that would write more than one schema file is refused: SQLite commits each file
// of a write-ahead log on its own, so a failure between them would keep part of the
// transaction. Nothing the system does writes two files at once (the session tables live in
// the connection's TEMP database); a statement that tries is rolled back whole.
int refuseMultiFileCommit(void *context)
{
    auto *db = static_cast<sqlite3 *>(context);
    QStringList writing;
    for (const QString &schema : sqlite::schemaNames())
        if (sqlite3_txn_state(db, schema.toUtf8().constData()) == SQLITE_TXN_WRITE)
            writing << schema;
    if (writing.size() < 2)
        return 0;
    sqlite::keepError(db, std::make_exception_ptr(DatabaseError(
        QStringLiteral("ORA-02055: uma transação não pode gravar mais de um esquema ao mesmo tempo (%1); nada foi "
                       "gravado")
            .arg(writing.join(QStringLiteral(", "))),
        2055)));
    return 1; // SQLite rolls the transaction back
}

} // namespace

// A whole number of seconds from the [Limits] group of the deployment settings, at most a
// day; `fallback` when the key is missing, empty or not a number of 0 or more.
int limitSeconds(const QString &key, int fallback)
{
    const QString text = valueNoCase(deploymentSettingsGroup(QStringLiteral("Limits")), key);
    // Anything longer than a day is a day.
    const std::optional<qint64> n = wholeNumber(text, 0, std::numeric_limits<qint64>::max());
    return n ? int(std::min<qint64>(*n, 86400)) : fallback;
}

// ---- Connection ----------------------------------------------------------------------------

std::unique_ptr<Connection> Connection::open(const QStringList &params)
{
    const Server server = resolveServer(paramValue(params, QStringLiteral("SERVER NAME")));
    if (!server.uri.isEmpty()) {
        // The server checks the account itself; its routines are its own functions.
        std::unique_ptr<Connection> c(new Connection);
        c->openServer(server.uri, paramValue(params, QStringLiteral("USER NAME")).trimmed(),
                      paramValue(params, QStringLiteral("PASSWORD")));
        return c;
    }
    const QString folder = server.folder;
    loadRoutineModule();
    std::unique_ptr<Connection> c(new Connection);
    // One connection is used by one thread at a time (the GUI thread): no SQLite mutexes.
    c->m_db.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    c->configure(folder);
    const QString user = paramValue(params, QStringLiteral("USER NAME")).trimmed();
    const QString password = paramValue(params, QStringLiteral("PASSWORD"));
    const DatabaseError denied(QStringLiteral("ORA-01017: invalid username/password; logon denied"), 1017);
    const LogonCheck &check = Catalog::instance().logonCheck();
    // Without the database's routine module nobody can check a password: refuse rather than
    // let anyone in.
    if (!check)
        throw DatabaseError(denied.message() + QStringLiteral(" (no routine module with a logon check is installed; "
                                                              "see [Modules] Folder in the deployment settings)"),
            1017);
    {
        try {
            check(*c, user, password);
        } catch (const DatabaseError &e) {
            // The check's own wording, unless it would show the password.
            if (!password.isEmpty() && e.message().contains(password))
                throw denied;
            throw;
        } catch (const std::exception &) {
            throw denied;
        }
    }
    c->m_user = user.toUpper();
    // The account's own limit, as an Oracle profile gives one, before the deployment's.
    if (const int own = limitSeconds(QStringLiteral("StatementTimeLimit.") + c->m_user, -1); own >= 0)
        c->m_timeLimitMs = own * 1000;
    c->m_privileges = Privileges::install(*c);
    return c;
}

Connection::~Connection() { close(); }

void Connection::close()
{
    m_pg.reset();
    m_db.close();
    m_moduleState.reset();
}

// Every setting, function and schema of a new connection, in one place.
void Connection::configure(const QString &folder)
{
    // A double-quoted name that matches nothing must be an error, never a text.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A writer that meets another waits this long, then fails with ORA-00054.
    sqlite3_busy_timeout(m_db, limitSeconds(QStringLiteral("BusyTimeout"), 30) * 1000);
    // Oracle's resource limit per call: a statement that runs longer is stopped.
    m_timeLimitMs = limitSeconds(QStringLiteral("StatementTimeLimit"), 0) * 1000;
    sqlite3_progress_handler(m_db, 1000, &Connection::onProgress, this);
    exec("PRAGMA case_sensitive_like = ON"); // LIKE compares case as Oracle does
    exec("PRAGMA temp_store = MEMORY");
    // A SQLite built without that pragma would silently compare LIKE without case.
    sqlite::Statement probe(m_db, QStringLiteral("SELECT 'a' LIKE 'A'"));
    if (probe.step() && probe.int64(0) == 1)
        throw DatabaseError(QStringLiteral("This SQLite library cannot make LIKE case-sensitive (PRAGMA case_sensitive_like)"));
    registerBuiltins(m_db, this);
    registerCollation(m_db);
    exec("CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY");

    // The schemas: one file each, attached under its name, so SCHEMA.TABLE resolves natively.
    int attached = 0;
    QStringList missing;
    for (const QString &schema : sqlite::schemaNames()) {
        const QString file = QDir(folder).absoluteFilePath(schema + QStringLiteral(".sqlite"));
        if (!QFileInfo(file).isFile()) {
            missing << file;
            continue;
        }
        // SQLite would open a zero-length file as an empty schema, and every query would
        // then say ORA-00942: name the file instead.
        if (QFileInfo(file).size() == 0)
            throw DatabaseError(QStringLiteral("ORA-01157: o arquivo de esquema %1 está vazio; restaure-o de uma cópia de "
                                               "segurança")
                                    .arg(file),
                1157);
        // A damaged file (or one that is no database) fails when attached or on its first
        // read: at logon, naming the file.
        QString mode;
        try {
            m_db.attach(file, schema);
            sqlite::Statement tables(m_db, QStringLiteral("SELECT COUNT(*) FROM %1.sqlite_schema WHERE type = 'table'")
                                               .arg(schema));
            if (tables.step() && tables.int64(0) == 0)
                throw DatabaseError(QStringLiteral("ORA-01157: o arquivo de esquema %1 está vazio (não tem tabelas); "
                                                   "restaure-o de uma cópia de segurança")
                                        .arg(file),
                    1157);
            sqlite::Statement journal(m_db, QStringLiteral("PRAGMA %1.journal_mode").arg(schema));
            if (journal.step())
                mode = journal.text(0);
        } catch (const DatabaseError &e) {
            if (e.code() != 1578)
                throw;
            throw DatabaseError(QStringLiteral("ORA-01578: o arquivo de esquema %1 está danificado ou não é um banco de "
                                               "dados; restaure-o de uma cópia de segurança (%2)")
                                    .arg(file, e.message()),
                1578);
        }
        // Readers keep their snapshot while a writer commits, and never block it. A file
        // that cannot change its mode (read-only folder) stays as it is.
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
            try {
                sqlite::Statement(m_db, QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(schema)).step();
            } catch (const DatabaseError &) {
            }
        }
        // The stored routines read many pages per report row: a cache of 64 MiB per schema
        // keeps the pages they come back to. No memory map: a report of a million stock
        // records touches most of a file of gigabytes, and every mapped page it touched stayed
        // in the process's resident memory (1.1 GiB at a million records); read through the
        // cache, memory stays near 130 MiB at any size for a few tenths of a second of system
        // time per 100,000 records.
        exec(QStringLiteral("PRAGMA %1.cache_size = -65536").arg(schema).toUtf8().constData());
        exec(QStringLiteral("PRAGMA %1.mmap_size = 0").arg(schema).toUtf8().constData());
        ++attached;
    }
    if (attached == 0)
        throw DatabaseError(QStringLiteral("ORA-01034: no database in %1 (it holds none of VORNE.sqlite, VORNE_MAT.sqlite, "
                                           "VORNE_FIS.sqlite)")
                                .arg(folder),
            1034);
    if (!missing.isEmpty())
        throw DatabaseError(QStringLiteral("ORA-01157: falta o arquivo de esquema %1 em %2").arg(missing.join(QStringLiteral(", ")), folder),
            1157);
    sqlite::createSessionTables(m_db);
    learnColumnTypes(m_db);
    sqlite3_commit_hook(m_db, refuseMultiFileCommit, m_db);
}

QVariant Connection::sessionValue(const QString &key) const { return m_session.value(key.toUpper()); }

void Connection::setSessionValue(const QString &key, const QVariant &value)
{
    m_session.insert(key.toUpper(), value);
    // The server's routines read the session's values as its custom settings (vorne.key).
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (m_pg && plain.match(key).hasMatch())
        m_pg->exec(QStringLiteral("SELECT set_config($1::text, coalesce($2::text, ''), false)"),
                   {QStringLiteral("vorne.") + key.toLower(), value.isValid() ? QVariant(databaseText(value)) : QVariant()});
}

void Connection::failStopped()
{
    if (m_db)
        sqlite::clearPendingError(m_db);
    if (m_timedOut)
        throw DatabaseError(QStringLiteral("ORA-02393: o comando excedeu o tempo limite de %1 s por comando da sessão e "
                                           "foi cancelado")
                                .arg(m_timeLimitMs / 1000),
            2393);
    throw sqlite::error(SQLITE_INTERRUPT, QString());
}

bool Connection::interrupt()
{
    if (!m_running.load())
        return false;
    m_cancelled.store(true);
    if (m_db)
        sqlite3_interrupt(m_db);
    if (m_pg)
        m_pg->cancel();
    return true;
}

int Connection::onProgress(void *self)
{
    auto *c = static_cast<Connection *>(self);
    if (!c->m_running.load(std::memory_order_relaxed)) // the connection's own set-up
        return 0;
    if (c->m_cancelled.load(std::memory_order_relaxed))
        return 1;
    StatementWatcher *watcher = statementWatcher();
    if (!c->m_timeLimitMs && !watcher)
        return 0;
    const auto now = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - c->m_started);
    if (c->m_timeLimitMs && elapsed.count() >= c->m_timeLimitMs) {
        c->m_timedOut = true;
        return 1;
    }
    if (!watcher || c->m_inWatcher || now < c->m_nextWatch)
        return 0;
    c->m_nextWatch = now + std::chrono::milliseconds(50);
    c->m_inWatcher = true;
    c->m_watched = true;
    bool stop = false;
    try {
        stop = watcher->running(int(elapsed.count()));
    } catch (...) { // never through SQLite's C frames
        stop = true;
    }
    c->m_inWatcher = false;
    if (stop)
        c->m_cancelled.store(true);
    return stop ? 1 : 0;
}

namespace {

bool isDateType(const char *decl)
{
    if (!decl)
        return false;
    return qstrnicmp(decl, "DATE", 4) == 0 || qstrnicmp(decl, "TIMESTAMP", 9) == 0;
}

} // namespace

const QByteArray &Connection::sysdate()
{
    if (m_sysdate.isEmpty())
        m_sysdate = dateTimeText(QDateTime::currentDateTime().addSecs(serverClockOffset())).toUtf8();
    return m_sysdate;
}

void Connection::run(const TranslatedStatement &statement, const QVariantList &values, ResultSet *out)
{
    // A statement started while another runs on this connection (from a window's events
    // processed inside the running one) would corrupt it.
    if (m_running.load())
        throw DatabaseError(QStringLiteral("ORA-00054: Recurso ocupado: esta conexão está executando outro comando"), 54);
    m_running.store(true);
    m_cancelled.store(false);
    m_timedOut = false;
    m_started = std::chrono::steady_clock::now();
    m_nextWatch = m_started + std::chrono::milliseconds(50);
    struct End {
        Connection *c;
        ~End()
        {
            c->m_running.store(false);
            if (c->m_watched) {
                c->m_watched = false;
                if (StatementWatcher *w = statementWatcher())
                    w->finished();
            }
        }
    } end{this};
    if (m_db)
        sqlite::clearPendingError(m_db);
    m_sysdate.clear(); // read again, once, by the first SYSDATE of this statement
    try {
        if (m_pg) {
            runServerSteps(statement, values, out);
            return;
        }
        if (statement.steps.size() < 2) {
            runSteps(statement, values, out);
            return;
        }
        // A block is one statement: when a part of it fails, what the earlier parts did is
        // undone.
        sqlite::Savepoint block(m_db, "vorne_block");
        runSteps(statement, values, out);
        block.release();
    } catch (...) {
        // A stopped statement reads as stopped, also when a routine inside it failed first
        // because its own statement was interrupted.
        if (m_cancelled.load() || m_timedOut)
            failStopped();
        throw;
    }
}

void Connection::exec(const char *sql)
{
    sqlite::exec(m_db, QString::fromUtf8(sql));
}

void Connection::runSteps(const TranslatedStatement &statement, const QVariantList &values, ResultSet *out)
{
    for (const TranslatedStep &step : statement.steps) {
        if (step.kind == TranslatedStep::Nothing)
            continue;
        if (step.kind == TranslatedStep::SetRole) {
            setRole(step, statement, values);
            continue;
        }
        sqlite::Statement st(m_db.statements(), step.sql.toUtf8());
        sqlite3_stmt *stmt = st.handle();
        const int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count; ++i)
            st.bind(i, i - 1 < values.size() ? values[i - 1] : QVariant());
        const bool collect = out && statement.returnsRows;
        std::optional<RowReader> reader;
        if (collect) {
            reader.emplace(stmt, statement.quotedNames);
            out->names = reader->names();
            out->rows.clear();
        }
        while (st.step()) {
            if (collect)
                out->rows.push_back(reader->read());
        }
    }
}

RowReader::RowReader(sqlite3_stmt *stmt, const QStringList &quotedNames)
    : m_stmt(stmt), m_columns(sqlite3_column_count(stmt))
{
    for (int c = 0; c < m_columns; ++c) {
        QString name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        if (!quotedNames.contains(name))
            name = name.toUpper(); // unquoted names read in upper case, as on Oracle
        m_names.append(name);
        m_dateColumn.push_back(isDateType(sqlite3_column_decltype(stmt, c)));
    }
    m_lastBytes.resize(size_t(m_columns));
    m_lastText.resize(size_t(m_columns));
    m_lastValid.assign(size_t(m_columns), false);
}

QVariantList RowReader::read()
{
    QVariantList row;
    row.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c) {
        switch (sqlite3_column_type(m_stmt, c)) {
        case SQLITE_TEXT: {
            // Sharing the previous row's string avoids a copy per cell, which is most of the
            // memory and time of a large result.
            const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c));
            const int size = sqlite3_column_bytes(m_stmt, c);
            std::string &prevBytes = m_lastBytes[c];
            if (!m_lastValid[c] || prevBytes.size() != size_t(size)
                || std::memcmp(prevBytes.data(), bytes, size_t(size)) != 0) {
                prevBytes.assign(bytes, size_t(size));
                m_lastText[c] = QString::fromUtf8(bytes, size);
                m_lastValid[c] = true;
            }
            const QString &t = m_lastText[c];
            bool ok = false;
            if (m_dateColumn[c]) {
                const QDateTime dt = parseDateTime(t, &ok);
                if (ok) {
                    row.append(QVariant(dt));
                    break;
                }
            }
            row.append(QVariant(t));
            break;
        }
        default: row.append(sqlite::column(m_stmt, c)); break;
        }
    }
    return row;
}

// Each wrong role password of the session makes SET ROLE wait longer before it answers
// (0.25 s, doubling up to 8 s), as servers do against password guessing; a success starts
// again. Only a wrong password counts, not a failure of the check itself.
void Connection::slowDownRoleGuessing()
{
    ++m_failedRoleAttempts;
    std::this_thread::sleep_for(std::chrono::milliseconds(250 << std::min(m_failedRoleAttempts - 1, 5)));
}

void Connection::setRole(const TranslatedStep &step, const TranslatedStatement &st, const QVariantList &values)
{
    Q_UNUSED(st);
    const QString password = step.rolePasswordParam >= 0
        ? (step.rolePasswordParam < values.size() ? values[step.rolePasswordParam].toString() : QString())
        : step.rolePassword;
    const RoleCheck &check = Catalog::instance().roleCheck();
    if (!check)
        throw DatabaseError(QStringLiteral("ORA-01924: role '%1' not granted or does not exist").arg(step.role), 1924);
    try {
        check(*this, step.role, password);
    } catch (const DatabaseError &e) {
        if (e.code() == 1979)
            slowDownRoleGuessing();
        if (!password.isEmpty() && e.message().contains(password))
            throw DatabaseError(QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(step.role), 1979);
        throw;
    } catch (const std::exception &) {
        throw DatabaseError(QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(step.role), 1979);
    }
    m_failedRoleAttempts = 0;
    if (m_privileges)
        m_privileges->reload(); // the enabled role's grants, in place of the previous role's
}

} // namespace vorne::db
