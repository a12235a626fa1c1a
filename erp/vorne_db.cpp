// vorne-db: creates demo ERP databases and runs Oracle-dialect statements on them through
// the "ORACLE" driver, printing rows as tab-separated text.
//
//   vorne-db create DIR [--materials N] [--warehouses N] [--companies N] [--months N]
//                       [--seed N] [--date YYYY-MM-DD] [--settings FILE | --no-settings]
//                       [--alias NAME] [--force]
//   vorne-db sql DIR --user U [--password P] [--company N] STATEMENT
//   vorne-db script DIR --user U [--password P] [--company N] FILE
//
// create also builds the ERP on an empty PostgreSQL database (postgresql://host:port/dbname),
// connected as the administrator libpq's own conventions give (see erp/pg_erp.h).
// DIR is a database folder or an alias of the deployment settings file. The password may
// come from the environment variable VORNE_PASSWORD instead of the command line, where other
// users of the machine could read it; without --user, the account of the settings file's
// [Connection] group is used (the one vorne-db create wrote). The role VORNE_USER is enabled
// when its password is known (VORNE_ROLE_PASSWORD, else RolePassword of [Connection]).
// Errors go to standard error with exit status 1 (2 for a wrong command line).

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <cstring>
#include <QTemporaryDir>
#include <csignal>
#include <iostream>
#include <optional>

#include "erp/demo.h"
#include "erp/pg_erp.h"
#include "platform/data_access/pg_bridge.h"
#include "platform/core/exception.h"
#include "platform/core/signals.h"
#include "platform/core/value.h"
#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/query.h"
#include "platform/data_access/settings.h"
#include "platform/data_access/translator.h"

namespace {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const char *const kUsage =
    "usage:\n"
    "  vorne-db create DIR [--materials N] [--warehouses N] [--companies N] [--months N]\n"
    "                      [--seed N] [--date YYYY-MM-DD] [--settings FILE | --no-settings]\n"
    "                      [--alias NAME] [--force]\n"
    "  vorne-db sql DIR [--user U] [--company N] STATEMENT\n"
    "  vorne-db script DIR [--user U] [--company N] FILE\n"
    "create also takes postgresql://host:port/dbname: it builds the ERP on that empty database\n"
    "as the administrator libpq finds (PGUSER, PGPASSWORD or the password file, peer\n"
    "authentication); the demo accounts become login roles of the cluster.\n"
    "DIR may be an alias of the settings file. Without --user, the [Connection] account of\n"
    "the settings file (VORNE_SETTINGS, else vorne.ini beside the program) is used. Give a\n"
    "password in the environment variable VORNE_PASSWORD rather than with --password, which\n"
    "other users see in the process list; the role VORNE_USER is enabled with\n"
    "VORNE_ROLE_PASSWORD, else the settings file's RolePassword. create refuses to replace\n"
    "settings of another database unless --force is given (a backup is kept).\n";

// Command line: positional arguments and "--name value" options.
struct Args {
    QStringList positional;
    QHash<QString, QString> options;
    QSet<QString> flags;

    Args(const QStringList &argv, const QSet<QString> &valued, const QSet<QString> &boolean)
    {
        for (int i = 0; i < argv.size(); ++i) {
            const QString &a = argv[i];
            if (a.startsWith(QLatin1String("--"))) {
                const QString name = a.mid(2);
                if (boolean.contains(name)) {
                    flags.insert(name);
                } else if (valued.contains(name)) {
                    if (i + 1 >= argv.size())
                        throw UsageError("option --" + name.toStdString() + " needs a value");
                    options.insert(name, argv[++i]);
                } else {
                    throw UsageError("unknown option " + a.toStdString());
                }
            } else {
                positional << a;
            }
        }
    }
    int integer(const QString &name, int fallback) const
    {
        if (!options.contains(name))
            return fallback;
        const std::optional<qint64> v = vorne::wholeNumber(options.value(name), 0, std::numeric_limits<int>::max());
        if (!v)
            throw UsageError("--" + name.toStdString() + " needs a whole number");
        return int(*v);
    }
};

// ---- Output ---------------------------------------------------------------------------------

QString tsvValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("\\N");
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return QStringLiteral("[BLOB %1 bytes]").arg(v.toByteArray().size());
    default: {
        // The database's own text; one row per line: escape what would break the layout.
        QString s = vorne::databaseText(v);
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
        s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
        return s;
    }
    }
}

void printRows(vorne::db::Query &q, QTextStream &out)
{
    out << q.fieldNames().join(QLatin1Char('\t')) << '\n';
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int c = 0; c < q.fieldCount(); ++c)
            cells << tsvValue(q.field(c).asVariant());
        out << cells.join(QLatin1Char('\t')) << '\n';
    }
    out.flush();
}

// ---- Settings file ---------------------------------------------------------------------------

QString iniQuote(const QString &v)
{
    QString s = v;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Writes the settings file with owner-only permissions, keeping the groups and keys it
// already holds and replacing ours. The new text goes to a private temporary file that is
// renamed over the old one, so the password is never readable by others, not even briefly.
void writeSettings(const QString &path, const QString &alias, const QString &folder,
                   const vorne::erp::DemoResult &demo)
{
    QMap<QString, QMap<QString, QString>> groups;
    if (QFileInfo::exists(path)) {
        QSettings old(path, QSettings::IniFormat);
        for (const QString &key : old.allKeys()) {
            const QVariant v = old.value(key);
            const QString text = v.typeId() == QMetaType::QStringList
                                     ? v.toStringList().join(QLatin1String(", "))
                                     : v.toString();
            const QString group = key.contains(QLatin1Char('/')) ? key.section(QLatin1Char('/'), 0, 0)
                                                                  : QStringLiteral("General");
            groups[group][key.section(QLatin1Char('/'), -1)] = text;
        }
    }
    groups[QStringLiteral("Aliases")][alias] = vorne::erp::pg::isPostgresUri(folder) ? folder : QDir(folder).absolutePath();
    QMap<QString, QString> &conn = groups[QStringLiteral("Connection")];
    conn[QStringLiteral("ServerName")] = alias;
    conn[QStringLiteral("UserName")] = demo.users.first().user;
    conn[QStringLiteral("Password")] = demo.users.first().password;
    conn[QStringLiteral("RolePassword")] = demo.rolePassword;
    // The driver's limits, at their defaults unless the file sets them already: seconds a
    // writer waits for another, seconds a statement may run (0: no limit).
    QMap<QString, QString> &limits = groups[QStringLiteral("Limits")];
    if (!limits.contains(QStringLiteral("BusyTimeout")))
        limits[QStringLiteral("BusyTimeout")] = QStringLiteral("30");
    if (!limits.contains(QStringLiteral("StatementTimeLimit")))
        limits[QStringLiteral("StatementTimeLimit")] = QStringLiteral("0");

    const QFileInfo target(path);
    QDir().mkpath(target.absolutePath());
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.vorne-settings-XXXXXX"));
    if (!tmp.open())
        throw vorne::Exception(QStringLiteral("cannot write %1: %2").arg(path, tmp.errorString()));
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream out(&tmp);
    out << "; Deployment settings of the stock report. Holds passwords: keep it mode 0600.\n";
    for (auto g = groups.cbegin(); g != groups.cend(); ++g) {
        out << '[' << g.key() << "]\n";
        for (auto k = g->cbegin(); k != g->cend(); ++k)
            out << k.key() << '=' << iniQuote(k.value()) << '\n';
        out << '\n';
    }
    out.flush();
    if (out.status() != QTextStream::Ok || !tmp.flush())
        throw vorne::Exception(QStringLiteral("cannot write %1").arg(path));
    tmp.setAutoRemove(false);
    tmp.close();
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        QFile::remove(tmp.fileName());
        throw vorne::Exception(QStringLiteral("cannot replace %1").arg(path));
    }
}

QString defaultSettingsPath()
{
    const QString env = qEnvironmentVariable("VORNE_SETTINGS");
    if (!env.isEmpty())
        return env;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorne.ini"));
}

// The folder an alias or a folder name of the settings file stands for ("" when unknown).
QString settingsFolder(const QSettings &ini, const QString &serverName, const QString &settingsPath)
{
    if (serverName.isEmpty())
        return QString();
    QString folder = serverName;
    const QString aliased = ini.value(QStringLiteral("Aliases/") + serverName).toString();
    if (!aliased.isEmpty())
        folder = aliased;
    if (vorne::erp::pg::isPostgresUri(folder))
        return folder;
    if (QDir::isRelativePath(folder))
        folder = QFileInfo(settingsPath).absoluteDir().absoluteFilePath(folder);
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The entries of an existing settings file that a new demo in `folder` would replace while
// they belong to another database: its credentials would be lost.
QStringList settingsConflicts(const QString &path, const QString &alias, const QString &folder)
{
    QStringList out;
    if (!QFileInfo::exists(path))
        return out;
    const QSettings ini(path, QSettings::IniFormat);
    const QString mine = vorne::erp::pg::isPostgresUri(folder) ? folder : QDir::cleanPath(folder);
    const QString aliased = ini.value(QStringLiteral("Aliases/") + alias).toString();
    if (!aliased.isEmpty() && settingsFolder(ini, alias, path) != mine)
        out << QStringLiteral("[Aliases] %1 (%2)").arg(alias, aliased);
    const QString server = ini.value(QStringLiteral("Connection/ServerName")).toString();
    const bool account = !ini.value(QStringLiteral("Connection/UserName")).toString().isEmpty()
                         || !ini.value(QStringLiteral("Connection/Password")).toString().isEmpty();
    if ((account || !server.isEmpty()) && settingsFolder(ini, server, path) != mine)
        out << QStringLiteral("[Connection] of %1").arg(server.isEmpty() ? QStringLiteral("an unnamed database") : server);
    return out;
}

// A private copy of the settings file beside it, before it is replaced.
QString backupSettings(const QString &path)
{
    QString backup = path + QStringLiteral(".bak");
    if (QFileInfo::exists(backup))
        backup += QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss"));
    QFile source(path);
    QFile target(backup);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || target.write(source.readAll()) < 0 || !target.flush())
        throw vorne::Exception(QStringLiteral("cannot keep a backup of %1 in %2").arg(path, backup));
    return backup;
}

// ---- Commands --------------------------------------------------------------------------------

int create(const QStringList &argv)
{
    const Args args(argv,
                    {QStringLiteral("materials"), QStringLiteral("warehouses"), QStringLiteral("companies"),
                     QStringLiteral("months"), QStringLiteral("seed"), QStringLiteral("date"),
                     QStringLiteral("settings"), QStringLiteral("alias")},
                    {QStringLiteral("no-settings"), QStringLiteral("force")});
    if (args.positional.size() != 1)
        throw UsageError("create needs exactly one folder or postgresql:// address");
    const bool onServer = vorne::erp::pg::isPostgresUri(args.positional.first());
    const QString folder = onServer ? args.positional.first() : QDir(args.positional.first()).absolutePath();
    vorne::erp::DemoOptions o;
    o.materials = args.integer(QStringLiteral("materials"), o.materials);
    o.warehouses = args.integer(QStringLiteral("warehouses"), o.warehouses);
    o.companies = args.integer(QStringLiteral("companies"), o.companies);
    o.months = args.integer(QStringLiteral("months"), o.months);
    o.seed = quint64(args.integer(QStringLiteral("seed"), int(o.seed)));
    if (args.options.contains(QStringLiteral("date"))) {
        o.today = QDate::fromString(args.options.value(QStringLiteral("date")), Qt::ISODate);
        if (!o.today.isValid())
            throw UsageError("--date needs YYYY-MM-DD");
    }
    const QString alias = args.options.value(QStringLiteral("alias"), QStringLiteral("VORNE_DEMO"));
    const bool withSettings = !args.flags.contains(QStringLiteral("no-settings"));
    const QString settings = QFileInfo(args.options.value(QStringLiteral("settings"), defaultSettingsPath())).absoluteFilePath();

    // Everything that could refuse is checked before any password is made.
    // (A server database is checked where it is reached: it must hold no ERP schema.)
    if (!onServer && QFileInfo::exists(QDir(folder).filePath(QStringLiteral("VORNE.sqlite"))))
        throw vorne::Exception(QStringLiteral("%1 already holds a database").arg(folder));
    if (!onServer && QFileInfo::exists(folder) && !(QFileInfo(folder).isDir() && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
        throw vorne::Exception(QStringLiteral("%1 exists and is not an empty folder").arg(folder));
    QStringList conflicts;
    if (withSettings) {
        conflicts = settingsConflicts(settings, alias, folder);
        if (!conflicts.isEmpty() && !args.flags.contains(QStringLiteral("force")))
            throw vorne::Exception(QStringLiteral("%1 already holds settings of another database: %2. Nothing was created; "
                                                  "give --force to replace them (a backup is kept), or choose another "
                                                  "file with --settings or --alias")
                                       .arg(settings, conflicts.join(QLatin1String(", "))));
    }

    QString backup;
    QTextStream out(stdout);
    vorne::erp::DemoResult r;
    if (onServer) {
        // The demo is made in a private folder, then copied onto the server with COPY in one
        // transaction, so the same options give the same rows on both; the settings are
        // written before it commits, and a failure of either leaves nothing on the server.
        QTemporaryDir building;
        if (!building.isValid())
            throw vorne::Exception(QStringLiteral("cannot create a temporary folder: %1").arg(building.errorString()));
        const QString demoFolder = building.filePath(QStringLiteral("demo"));
        r = vorne::erp::createDemoDatabase(demoFolder, o);
        QHash<QString, QString> passwords;
        for (const auto &u : r.users)
            passwords.insert(u.user, u.password);
        // The administrator's account comes from libpq's conventions (PGUSER, PGPASSWORD,
        // the password file, peer authentication), never from this command line.
        vorne::db::pg::Connection admin(folder, QString(), QString());
        vorne::erp::pg::buildFromFolder(admin, demoFolder, passwords, [&] {
            if (withSettings) {
                if (!conflicts.isEmpty())
                    backup = backupSettings(settings);
                writeSettings(settings, alias, folder, r);
            }
        });
        out << "Demo database created in " << folder << " (accounts are login roles of the cluster)\n";
    } else {
        // Built in a private folder beside the target and renamed into place at the end: a
        // failure (a full disk, settings that cannot be written) removes it, so nothing
        // half-made blocks the next attempt, and no database stays whose passwords nobody knows.
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(parent))
            throw vorne::Exception(QStringLiteral("cannot create folder %1").arg(parent));
        QTemporaryDir building(parent + QLatin1Char('/') + QLatin1Char('.') + QFileInfo(folder).fileName() + QStringLiteral("-XXXXXX"));
        if (!building.isValid())
            throw vorne::Exception(QStringLiteral("cannot create a folder in %1: %2").arg(parent, building.errorString()));
        r = vorne::erp::createDemoDatabase(building.path(), o);
        if (withSettings) {
            if (!conflicts.isEmpty())
                backup = backupSettings(settings);
            writeSettings(settings, alias, folder, r);
        }
        if (std::rename(QFile::encodeName(building.path()).constData(), QFile::encodeName(folder).constData()) != 0)
            throw vorne::Exception(QStringLiteral("cannot move the new database to %1: %2")
                                       .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
        building.setAutoRemove(false);
        out << "Demo database created in " << folder << " (readable by its owner only)\n";
    }

    // The passwords are shown only once everything has succeeded.
    out << "  " << o.companies << " companies, " << o.warehouses << " warehouses, " << o.materials
        << " materials, " << r.stockRecords << " stock records, " << r.movements << " movements\n\n"
        << "Demo users (passwords generated now; only salted hashes are stored):\n";
    for (const auto &u : r.users) {
        QStringList companies;
        for (int c : u.companies)
            companies << QString::number(c);
        out << "  " << u.user.leftJustified(14) << u.password.leftJustified(16)
            << u.fullName << " (companies " << companies.join(QLatin1String(", ")) << ")\n";
    }
    out << "Role " << r.role << " password: " << r.rolePassword << "\n\n";
    if (withSettings) {
        out << "Settings written to " << settings << " (mode 0600): alias " << alias << ", connection as "
            << r.users.first().user << '\n';
        if (!backup.isEmpty())
            out << "The settings they replaced are kept in " << backup << '\n';
        out << "\nTo look at the data with the account of the settings file:\n"
            << "  vorne-db sql " << alias << " --company 1 \"SELECT CODIGO_MATERIAL, NOME, XYZ FROM VORNE_MAT.MATERIAL WHERE CODIGO_MATERIAL <= 5\"\n";
    } else {
        out << "To look at the data, keep the passwords out of the command line (other users see it\n"
            << "in the process list): put them in a settings file ([Connection] UserName, Password,\n"
            << "RolePassword; mode 0600) named by VORNE_SETTINGS, or in the environment variables\n"
            << "VORNE_PASSWORD and VORNE_ROLE_PASSWORD, then:\n"
            << "  vorne-db sql " << folder << " --user " << r.users.first().user
            << " --company 1 \"SELECT CODIGO_MATERIAL, NOME, XYZ FROM VORNE_MAT.MATERIAL WHERE CODIGO_MATERIAL <= 5\"\n";
    }
    out.flush();
    return 0;
}

// The tool's connection while it runs statements: Ctrl+C stops the running statement
// (ORA-01013: nothing half-written stays) instead of killing the process in the middle of
// it; outside a statement it ends the program as usual.
struct ToolConnection {
    std::unique_ptr<vorne::db::Database> db;
    vorne::db::SignalTarget interruptible;
    explicit ToolConnection(std::unique_ptr<vorne::db::Database> d) : db(std::move(d)), interruptible(*db) {}
};

// SIGINT is blocked in every thread (before any starts) and taken here, where it may call
// into the engine, which a signal handler may not.
void watchCtrlC()
{
    vorne::takeSignals({SIGINT}, [](int) {
        if (!vorne::db::interruptSignalTarget())
            std::_Exit(128 + SIGINT);
    });
}

// Opens a connection as the user, on a Database of its own, and sets the company.
std::unique_ptr<vorne::db::Database> connect(const Args &args)
{
    if (args.positional.size() != 2)
        throw UsageError("needs a folder and a statement or file");
    QString user = args.options.value(QStringLiteral("user"));
    QString password = args.options.value(QStringLiteral("password"));
    if (!args.options.contains(QStringLiteral("password")))
        password = qEnvironmentVariable("VORNE_PASSWORD");
    if (user.isEmpty()) {
        // The account of the deployment settings ([Connection], as vorne-db create wrote it).
        const auto conn = vorne::db::deploymentSettingsGroup(QStringLiteral("Connection"));
        user = conn.value(QStringLiteral("UserName"));
        if (password.isEmpty())
            password = conn.value(QStringLiteral("Password"));
    }
    if (user.isEmpty())
        throw UsageError("--user is required (or a [Connection] UserName in the settings file)");
    // A folder, or an alias of the settings file's [Aliases] group.
    const QString server = args.positional.first();
    auto db = std::make_unique<vorne::db::Database>(QStringLiteral("VORNE_DB_TOOL"));
    db->setParamLines({QStringLiteral("SERVER NAME=")
                           + (QFileInfo(server).isDir() ? QDir(server).absolutePath() : server),
                       QStringLiteral("USER NAME=") + user, QStringLiteral("PASSWORD=") + password});
    db->open();
    // The account's grants come mostly through the role, as in the ERP's own programs.
    QString rolePassword = qEnvironmentVariable("VORNE_ROLE_PASSWORD");
    if (rolePassword.isEmpty())
        rolePassword = vorne::db::deploymentSettingsGroup(QStringLiteral("Connection")).value(QStringLiteral("RolePassword"));
    if (!rolePassword.isEmpty()) {
        vorne::db::Query q(QStringLiteral("VORNE_DB_TOOL"));
        q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY :SENHA"));
        q.setParamText(QStringLiteral("SENHA"), rolePassword);
        q.execute();
    }
    if (args.options.contains(QStringLiteral("company"))) {
        bool ok = false;
        const double company = args.options.value(QStringLiteral("company")).toDouble(&ok);
        if (!ok)
            throw UsageError("--company needs a number");
        vorne::db::Query q(QStringLiteral("VORNE_DB_TOOL"));
        q.setText(QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(:empresa); END;"));
        q.setParamFloat(QStringLiteral("empresa"), company);
        q.execute();
    }
    return db;
}

// Runs one statement; prints its rows when it returns any (after a blank line when
// `separate`). Returns whether it printed.
bool runStatement(const QString &sql, QTextStream &out, bool separate = false)
{
    vorne::db::Query q(QStringLiteral("VORNE_DB_TOOL"));
    q.setText(sql);
    if (!vorne::db::SqlTranslator::translateCached(sql)->returnsRows) {
        q.execute();
        return false;
    }
    q.open();
    if (separate)
        out << '\n';
    printRows(q, out);
    return true;
}

const QSet<QString> kConnectOptions = {QStringLiteral("user"), QStringLiteral("password"),
                                       QStringLiteral("company")};

int sql(const QStringList &argv)
{
    const Args args(argv, kConnectOptions, {});
    const ToolConnection tool(connect(args));
    QTextStream out(stdout);
    runStatement(args.positional.at(1), out);
    return 0;
}

// The statements of a script: ";" ends a statement outside quotes and comments; a block
// (BEGIN or DECLARE ...) ends at a line holding only "/" or at a line ending in "END;".
QStringList splitScript(const QString &text)
{
    QStringList statements;
    QString current;
    auto flush = [&]() {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            statements << s;
        current.clear();
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool inQuote = false, inComment = false;
    for (const QString &rawLine : lines) {
        const QString line = QString(rawLine).remove(QLatin1Char('\r'));
        const QString trimmed = line.trimmed();
        if (!inQuote && !inComment && trimmed == QLatin1String("/")) {
            flush();
            continue;
        }
        const QString head = (current + line).trimmed().toUpper();
        const bool block = head.startsWith(QLatin1String("BEGIN")) || head.startsWith(QLatin1String("DECLARE"));
        if (block) {
            current += line + QLatin1Char('\n');
            if (trimmed.toUpper().endsWith(QLatin1String("END;")))
                flush();
            continue;
        }
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            const QChar n = i + 1 < line.size() ? line[i + 1] : QChar();
            if (inComment) {
                if (c == QLatin1Char('*') && n == QLatin1Char('/')) {
                    inComment = false;
                    current += QLatin1String("*/");
                    ++i;
                    continue;
                }
            } else if (inQuote) {
                if (c == QLatin1Char('\''))
                    inQuote = false;
            } else if (c == QLatin1Char('\'')) {
                inQuote = true;
            } else if (c == QLatin1Char('-') && n == QLatin1Char('-')) {
                break; // line comment: the rest of the line is dropped
            } else if (c == QLatin1Char('/') && n == QLatin1Char('*')) {
                inComment = true;
            } else if (c == QLatin1Char(';')) {
                flush();
                continue;
            }
            current += c;
        }
        current += QLatin1Char('\n');
    }
    flush();
    return statements;
}

int script(const QStringList &argv)
{
    const Args args(argv, kConnectOptions, {});
    QFile file(args.positional.value(1));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw vorne::Exception(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    const QStringList statements = splitScript(QString::fromUtf8(file.readAll()));
    const ToolConnection tool(connect(args));
    QTextStream out(stdout);
    bool printed = false;
    for (int i = 0; i < statements.size(); ++i) {
        try {
            printed = runStatement(statements[i], out, printed) || printed;
        } catch (const vorne::Exception &e) {
            throw vorne::Exception(QStringLiteral("statement %1: %2").arg(i + 1).arg(e.message()));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    watchCtrlC();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        if (args.isEmpty())
            throw UsageError("no command");
        const QString command = args.takeFirst();
        if (command == QLatin1String("create"))
            return create(args);
        if (command == QLatin1String("sql"))
            return sql(args);
        if (command == QLatin1String("script"))
            return script(args);
        if (command == QLatin1String("--help") || command == QLatin1String("help")) {
            std::cout << kUsage;
            return 0;
        }
        throw UsageError("unknown command " + command.toStdString());
    } catch (const UsageError &e) {
        std::cerr << "vorne-db: " << e.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception &e) {
        std::cerr << "vorne-db: " << vorne::messageOf(e).toStdString() << '\n';
        return 1;
    }
}
