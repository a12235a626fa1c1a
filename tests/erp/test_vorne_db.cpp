// vorne-db end to end: the built program creates a demo database, writes the settings file,
// and runs statements and scripts through the driver.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/erp_fixture.h"

namespace {

// Runs the built vorne-db as a child process and judges it from outside, by exit status, the two
// output streams and the files it leaves on disk. Tests that only need data share one fixture
// database, made once before the first test and reached through a static folder; tests that create
// databases or change file modes work in temporary folders of their own. Most runs go through one
// helper that takes passwords and returns a Result, while a few tests start the process themselves
// to control its environment or its limits. Within a test the steps often build on each other, so
// a later check can depend on files and rows left by an earlier one.
struct Result {
    int exitCode;
    QString out;
    QString err;
};

// Runs vorne-db; a non-null password or role password goes in the environment, where
// vorne-db reads it.
Result vorneDb(const QStringList &args, const QString &password = QString(), const QString &rolePassword = QString(),
               const QString &program = QStringLiteral(VORNE_DB_PROGRAM))
{
    // The child starts from a copy of this process's environment, so variables such as
    // VORNE_SETTINGS reach it if they are set where the tests run.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test is for null, not empty: the default QString() leaves an inherited variable as it
    // is, while an empty but non-null string would set it to empty.
    if (!password.isNull())
        env.insert(QStringLiteral("VORNE_PASSWORD"), password);
    if (!rolePassword.isNull())
        env.insert(QStringLiteral("VORNE_ROLE_PASSWORD"), rolePassword);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(120000);
    // After a crash the exit code means nothing, so it becomes -1, which matches none of the 0, 1
    // and 2 the tests expect. QProcess buffers both streams, so they can be read in full after the
    // process ends.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Shares one fixture database among the tests of the suite, because building it for each test
// would repeat the work. A change that a test commits there can be seen by the tests after it.
class VorneDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before createFixture, since fixture() dereferences s_dir to build the path.
        s_dir = new QTemporaryDir;
        erptest::createFixture(fixture());
    }
    // Deleting the QTemporaryDir also removes the folder on disk, with the fixture in it.
    static void TearDownTestSuite() { delete s_dir; }
    static QString fixture() { return s_dir->filePath(QStringLiteral("fixture")); }
    // Puts the extra options before the statement, which stays last: sql("S", {"--company", "2"})
    // runs "sql <fixture> --user ana --company 2 S". The account is in lower case here and in
    // upper case in other tests with the same password, so both spellings have to log on.
    static Result sql(const QString &statement, const QStringList &extra = {})
    {
        return vorneDb(QStringList{QStringLiteral("sql"), fixture(), QStringLiteral("--user"), QStringLiteral("ana")} + extra
                           + QStringList{statement},
                       erptest::kAnaPassword, erptest::kRolePassword);
    }
    static QTemporaryDir *s_dir;
};
// The class only declares the pointer; this is its definition, null until SetUpTestSuite runs.
QTemporaryDir *VorneDb::s_dir = nullptr;

// One long chain over a single demo database: create it, read the settings, log on with them, try
// forbidden changes, then create again over the same settings. The order matters, as each part
// uses the files and accounts left by the one before.
TEST_F(VorneDb, CreatePrintsUsersAndWritesPrivateSettings)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    // The conf folder does not exist yet, so create has to make it as well as the file.
    const QString settings = dir.filePath(QStringLiteral("conf/vorne.ini"));
    const Result r = vorneDb({QStringLiteral("create"), folder, QStringLiteral("--materials"), QStringLiteral("40"),
                              QStringLiteral("--warehouses"), QStringLiteral("2"), QStringLiteral("--companies"),
                              QStringLiteral("2"), QStringLiteral("--months"), QStringLiteral("3"), QStringLiteral("--seed"),
                              QStringLiteral("5"), QStringLiteral("--settings"), settings});
    // Stops the test on failure, because everything below needs the database and its settings.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("DEMO"))) << r.out.toStdString();
    // 40 materials in 2 warehouses give 40 x 2 = 80 stock records.
    EXPECT_TRUE(r.out.contains(QStringLiteral("80 stock records"))) << r.out.toStdString();
    // It never teaches a password on the command line, where the process list shows it.
    EXPECT_FALSE(r.out.contains(QStringLiteral("--password"))) << r.out.toStdString();
    // The database is its owner's alone.
    EXPECT_EQ(QFile::permissions(folder) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // On Unix, Qt reports the current user's own rights in the User flags besides the Owner ones.
    // They are masked out so that the exact comparison sees only owner, group and others. Unlike
    // the folder, the files must have no execute bit.
    for (const char *file : {"VORNE.sqlite", "VORNE_MAT.sqlite", "VORNE_FIS.sqlite"})
        EXPECT_EQ(QFile::permissions(folder + QLatin1Char('/') + QLatin1String(file))
                      & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            << file;

    const QFileInfo info(settings);
    ASSERT_TRUE(info.exists());
    // An empty Permissions value means that none of the four group and other bits is set.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                    | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    QSettings ini(settings, QSettings::IniFormat);
    // The connection is stored in two steps: ServerName holds the alias, and the Aliases group
    // maps that alias to the folder.
    EXPECT_EQ(ini.value(QStringLiteral("Aliases/VORNE_DEMO")).toString(), folder);
    EXPECT_EQ(ini.value(QStringLiteral("Connection/ServerName")).toString(), QStringLiteral("VORNE_DEMO"));
    const QString user = ini.value(QStringLiteral("Connection/UserName")).toString();
    const QString password = ini.value(QStringLiteral("Connection/Password")).toString();
    EXPECT_EQ(user, QStringLiteral("DEMO"));
    // The file and the printout must agree, since the logons below take DEMO's password from the
    // file at first and from the printout later.
    EXPECT_TRUE(r.out.contains(password));
    EXPECT_FALSE(ini.value(QStringLiteral("Connection/RolePassword")).toString().isEmpty());
    EXPECT_EQ(ini.value(QStringLiteral("Limits/BusyTimeout")).toString(), QStringLiteral("30"));
    EXPECT_EQ(ini.value(QStringLiteral("Limits/StatementTimeLimit")).toString(), QStringLiteral("0"));

    // The printed credentials work, and the demo rows are there.
    const Result rows = vorneDb({QStringLiteral("sql"), folder, QStringLiteral("--user"), user, QStringLiteral("--password"),
                                 password, QStringLiteral("--company"), QStringLiteral("1"),
                                 QStringLiteral("SELECT CODIGO_MATERIAL, VORNE.PKG_VORNE.GET_EMPRESA EMPRESA FROM VORNE_MAT.MATERIAL "
                                                "WHERE CODIGO_MATERIAL <= 2 ORDER BY CODIGO_MATERIAL")},
                                QString(), ini.value(QStringLiteral("Connection/RolePassword")).toString());
    ASSERT_EQ(rows.exitCode, 0) << rows.err.toStdString();
    // A header line, then one line per row, with tabs between columns. The filter keeps materials
    // 1 and 2, and EMPRESA is 1 in both rows because of --company 1.
    EXPECT_EQ(rows.out, QStringLiteral("CODIGO_MATERIAL\tEMPRESA\n1\t1\n2\t1\n"));

    // Without --user, the settings file's account; the alias names the folder.
    {
        // Started directly because vorneDb() can neither set VORNE_SETTINGS nor remove a variable.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORNE_SETTINGS"), settings);
        // Removed so that an inherited password cannot stand in for the one in the settings file.
        env.remove(QStringLiteral("VORNE_PASSWORD"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VORNE_DB_PROGRAM),
                {QStringLiteral("sql"), QStringLiteral("VORNE_DEMO"), QStringLiteral("SELECT COUNT(*) N FROM VORNE_FIS.EMPRESA")});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The count is 2 because the demo was created with --companies 2.
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("N\n2\n"));
    }

    // The probe's attack on the demo: ALMOXARIFE, with its role, can neither grant itself
    // company 2 nor copy its password hash onto DEMO; the administrator can change accounts.
    auto printedPassword = [&](const QString &account) {
        // simplified() trims the line and reduces runs of blanks to one, so column alignment does
        // not matter: "  DEMO    abc  x" splits into DEMO, abc and x, and gives abc. The first
        // word must equal the account exactly. With no such line the result is a null string,
        // which vorneDb() does not put in the environment.
        for (const QString &line : r.out.split(QLatin1Char('\n'))) {
            const QStringList words = line.simplified().split(QLatin1Char(' '));
            if (words.size() > 1 && words.first() == account)
                return words.at(1);
        }
        return QString();
    };
    const QString rolePassword = ini.value(QStringLiteral("Connection/RolePassword")).toString();
    // Passes the role password for every account, so a refusal below cannot come from a role
    // password left out.
    auto as = [&](const QString &account, const QString &statement) {
        return vorneDb({QStringLiteral("sql"), folder, QStringLiteral("--user"), account, statement}, printedPassword(account),
                       rolePassword);
    };
    const Result company = as(QStringLiteral("ALMOXARIFE"),
                              QStringLiteral("INSERT INTO VORNE.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('ALMOXARIFE', 2)"));
    EXPECT_EQ(company.exitCode, 1);
    // ORA-00942 is Oracle's "table or view does not exist": the account is told the table is not
    // there rather than that it lacks a right.
    EXPECT_TRUE(company.err.contains(QStringLiteral("ORA-00942"))) << company.err.toStdString();
    const Result hash = as(QStringLiteral("ALMOXARIFE"),
                           QStringLiteral("UPDATE VORNE.USUARIO SET SENHA_HASH = (SELECT SENHA_HASH FROM VORNE.USUARIO WHERE "
                                          "USUARIO = 'ALMOXARIFE') WHERE USUARIO = 'DEMO'"));
    EXPECT_EQ(hash.exitCode, 1);
    EXPECT_TRUE(hash.err.contains(QStringLiteral("ORA-00942"))) << hash.err.toStdString();
    // DEMO still logs on with its printed password, which would fail if its hash had been
    // replaced.
    const Result stillDemo = as(QStringLiteral("DEMO"), QStringLiteral("SELECT COUNT(*) N FROM VORNE_FIS.EMPRESA"));
    EXPECT_EQ(stillDemo.out, QStringLiteral("N\n2\n")) << stillDemo.err.toStdString();
    // The same INSERT that ALMOXARIFE was refused, so the account alone makes the difference.
    const Result admin = as(QStringLiteral("ADMINISTRADOR"),
                            QStringLiteral("INSERT INTO VORNE.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('ALMOXARIFE', 2)"));
    EXPECT_EQ(admin.exitCode, 0) << admin.err.toStdString();

    // A second run keeps other settings and refuses the existing database.
    {
        // The block ends the QSettings object, whose destructor writes the change to disk before
        // the next run reads the file.
        QSettings edit(settings, QSettings::IniFormat);
        edit.setValue(QStringLiteral("Modules/Folder"), QStringLiteral("/opt/vorne/modules"));
    }
    // Set after the rewrite, so the file is private whatever mode saving left it with; vorne-db
    // refuses settings that the group or others can write.
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const Result again = vorneDb({QStringLiteral("create"), folder, QStringLiteral("--settings"), settings});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_FALSE(again.err.isEmpty());
    // Another database's demo would replace this one's account: refused before anything is
    // made, unless forced, and then the old settings are kept in a backup.
    QFile before(settings);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Taken after the Modules/Folder edit, so the byte comparisons below cover that key too.
    const QByteArray original = before.readAll();
    before.close();
    // A new folder and a new alias, but the same settings file. The list is used twice, so --force
    // is the only difference between the refused run and the accepted one.
    const QStringList other2 = {QStringLiteral("create"), dir.filePath(QStringLiteral("demo2")), QStringLiteral("--materials"),
                                QStringLiteral("5"), QStringLiteral("--alias"), QStringLiteral("OUTRO"),
                                QStringLiteral("--settings"), settings};
    const Result refused = vorneDb(other2);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--force"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("demo2"))));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), original);
    before.close();

    const Result other = vorneDb(other2 + QStringList{QStringLiteral("--force")});
    ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();
    QFile backup(settings + QStringLiteral(".bak"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), original);
    // The backup holds the old account's passwords, so it needs the same privacy as the settings
    // file.
    EXPECT_EQ(backup.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QSettings merged(settings, QSettings::IniFormat);
    // A forced create merges: the unrelated key and the old alias stay, and only the current
    // connection moves to OUTRO.
    EXPECT_EQ(merged.value(QStringLiteral("Modules/Folder")).toString(), QStringLiteral("/opt/vorne/modules"));
    EXPECT_EQ(merged.value(QStringLiteral("Aliases/VORNE_DEMO")).toString(), folder);
    EXPECT_EQ(merged.value(QStringLiteral("Connection/ServerName")).toString(), QStringLiteral("OUTRO"));
}

TEST_F(VorneDb, PrintsValuesAsTsv)
{
    // NULL as \N, numbers with "." and no grouping, dates as text, quoted names keep case.
    const Result r = sql(QStringLiteral("SELECT ESTOQUE_MINIMO, ID_ENDERECO_ALMOXARIFADO, 2500.5 \"Valor\", 1/4 Q "
                                        "FROM VORNE_MAT.ESTOQUE WHERE CODIGO_MATERIAL = 101 AND CODIGO_ALMOXARIFADO = 20"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 1/4 gives 0.25 as in Oracle, where SQLite's own integer division would give 0. Both nullable
    // columns print as \N, which keeps them distinct from empty text.
    EXPECT_EQ(r.out, QStringLiteral("ESTOQUE_MINIMO\tID_ENDERECO_ALMOXARIFADO\tValor\tQ\n\\N\t\\N\t2500.5\t0.25\n"));

    const Result d = sql(QStringLiteral("SELECT DATA, TIPO FROM VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL WHERE CODIGO_MATERIAL = 105"));
    ASSERT_EQ(d.exitCode, 0) << d.err.toStdString();
    // A date at midnight keeps its time part, 00:00:00.
    EXPECT_EQ(d.out, QStringLiteral("DATA\tTIPO\n2024-02-01 00:00:00\tB\n"));

    // The function is written in mixed case here and in upper case in the create test; both must
    // resolve. The 2 it returns comes from --company.
    const Result c = sql(QStringLiteral("select VORNE.PKG_VORNE.Get_Empresa EMPRESA from dual"),
                         {QStringLiteral("--company"), QStringLiteral("2")});
    ASSERT_EQ(c.exitCode, 0) << c.err.toStdString();
    EXPECT_EQ(c.out, QStringLiteral("EMPRESA\n2\n"));
}

// Separates two kinds of failure: status 1 when the database refuses a statement or a logon,
// status 2 when the command line itself is incomplete.
TEST_F(VorneDb, ErrorsGoToStandardErrorWithStatus1)
{
    const Result missing = sql(QStringLiteral("SELECT * FROM VORNE_MAT.NAO_EXISTE"));
    EXPECT_EQ(missing.exitCode, 1);
    // Standard output stays empty, so a reader of the TSV never takes an error for data.
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_FALSE(missing.err.isEmpty());

    const Result logon = vorneDb({QStringLiteral("sql"), fixture(), QStringLiteral("--user"), QStringLiteral("ANA"),
                                  QStringLiteral("--password"), QStringLiteral("errada"), QStringLiteral("SELECT 1 FROM DUAL")});
    EXPECT_EQ(logon.exitCode, 1);
    EXPECT_TRUE(logon.err.contains(QStringLiteral("ORA-01017"))) << logon.err.toStdString();
    // The message must not repeat the password that was tried.
    EXPECT_FALSE(logon.err.contains(QStringLiteral("errada")));

    // Neither an account nor a statement is given.
    EXPECT_EQ(vorneDb({QStringLiteral("sql"), fixture()}).exitCode, 2);
}

TEST_F(VorneDb, ScriptRunsStatementsInOrder)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("s.sql")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Exercises the splitting into statements: the semicolon inside BEGIN ... END must not cut the
    // block, those in comments and quotes do not count, and the last statement has no semicolon
    // but must still run. The asterisks are plain characters to LIKE, so 'X*BDE*OTHER', which
    // starts with X, does not match '*BDE*%'.
    f.write("-- hand-over rows, as a host writes them on its own session\n"
            "insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*USER NAME', 'ANA', 2);\n"
            "insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1);\n"
            "insert into vorne.vorne_session (name, c_value, n_value) values ('X*BDE*OTHER', 'keep', 3);\n"
            "select name, n_value from vorne.vorne_session where name like '*BDE*%' order by n_value;\n"
            "delete vorne.vorne_session where name like '*BDE*%';\n"
            "BEGIN\n"
            "  VORNE.PKG_VORNE.SET_EMPRESA(2);\n"
            "END;\n"
            "/* the company and what is left; a ; inside a comment or 'a;text' does not split */\n"
            "select VORNE.PKG_VORNE.Get_Empresa EMPRESA, 'a;b' T from dual;\n"
            "select count(*) N from vorne.vorne_session\n");
    // Closing flushes the text to disk before vorne-db opens the file.
    f.close();
    const Result r = vorneDb({QStringLiteral("script"), fixture(), QStringLiteral("--user"), QStringLiteral("BETO"),
                              f.fileName()},
                             erptest::kBetoPassword, erptest::kRolePassword);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only the queries print, with a blank line between results. The first finds n_value 1 and 2
    // of the three rows; the delete removes those two, so the final count is 1. EMPRESA is 2
    // because SET_EMPRESA in the block holds for the later statements, which therefore share one
    // session.
    EXPECT_EQ(r.out, QStringLiteral("NAME\tN_VALUE\n*BDE*LANGUAGE\t1\n*BDE*USER NAME\t2\n\n"
                                    "EMPRESA\tT\n2\ta;b\n\nN\n1\n"));
}

TEST_F(VorneDb, AFailedCreateLeavesNothingAndShowsNoPassword)
{
    // A full disk, as far as the process can tell: writes past 400 KiB fail with EFBIG.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    QProcess p;
    // Bash counts ulimit -f in units of 1024 bytes. Ignoring XFSZ survives exec, so an oversized
    // write returns an error instead of killing the process. The program becomes $0 and the rest
    // "$@", and exec replaces the shell, so the exit code is vorne-db's own. The default size is
    // kept because a database too small to reach 400 KiB would not fail.
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 400; exec \"$0\" \"$@\""),
                                     QStringLiteral(VORNE_DB_PROGRAM), QStringLiteral("create"), folder,
                                     QStringLiteral("--no-settings")});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 1);
    // Passwords are shown only after a success.
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_FALSE(p.readAllStandardError().isEmpty());
    // Nothing half-made is left: neither the folder nor its temporary twin.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // Settings that cannot be written after the database was made: the database goes too.
    const QString settingsDir = dir.filePath(QStringLiteral("vorne.ini"));
    // A folder in the file's place blocks the write even for root, which file modes would not
    // stop.
    QDir().mkpath(settingsDir); // a folder where the file should be
    const Result noSettings = vorneDb({QStringLiteral("create"), folder, QStringLiteral("--materials"), QStringLiteral("5"),
                                       QStringLiteral("--settings"), settingsDir});
    EXPECT_EQ(noSettings.exitCode, 1);
    EXPECT_TRUE(noSettings.out.isEmpty()) << noSettings.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));

    // A second attempt runs.
    const Result again = vorneDb({QStringLiteral("create"), folder, QStringLiteral("--materials"), QStringLiteral("5"),
                                  QStringLiteral("--no-settings")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/VORNE.sqlite")));
}

// Files whose content decides who logs on or what code runs are refused when others may
// change them, and the error says which file and why.
TEST_F(VorneDb, RefusesSettingsAndModulesOthersCanWrite)
{
    QTemporaryDir dir;
    const QString modules = dir.filePath(QStringLiteral("modules"));
    QDir().mkpath(modules);
    // A copy, so that changing its mode does not touch the built module.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORNE_ROUTINE_MODULE), modules + QStringLiteral("/routines.so")));
    const QString settings = dir.filePath(QStringLiteral("vorne.ini"));
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Modules]\nFolder=%1\n").arg(modules).toUtf8()); // no password in it
    }
    // In octal, owner is 0600 and ownerDir is 0705: others may read and enter the module folder,
    // since only writing is refused. Adding WriteOther turns these into 0602 and 0707, and
    // WriteGroup makes 0620.
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto ownerDir = owner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // Each case loosens one path and names the text the error must contain. The module file's own
    // case matters because a private folder does not make up for a writable file in it.
    const struct {
        const char *name;
        QString file;
        QFileDevice::Permissions mode;
        const char *says;
    } cases[] = {
        {"settings_writable_by_others", settings, owner | QFileDevice::WriteOther, "other users can change it"},
        {"settings_writable_by_group", settings, owner | QFileDevice::WriteGroup, "its group can change it"},
        {"module_folder_writable_by_others", modules, ownerDir | QFileDevice::WriteOther, "other users can change it"},
        {"module_writable_by_others", modules + QStringLiteral("/routines.so"),
         owner | QFileDevice::ExeOwner | QFileDevice::WriteOther, "other users can change it"},
    };
    // Starts the process itself because VORNE_SETTINGS must point at this test's file.
    auto run = [&]() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VORNE_SETTINGS"), settings);
        env.insert(QStringLiteral("VORNE_PASSWORD"), erptest::kAnaPassword);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VORNE_DB_PROGRAM), {QStringLiteral("sql"), fixture(), QStringLiteral("--user"),
                                                   QStringLiteral("ANA"), QStringLiteral("SELECT 1 X FROM DUAL")});
        p.waitForFinished(60000);
        return Result{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    // Resets all three paths, not just the last one changed. Otherwise a file left open by the
    // previous case could be the one refused, and the error would name the wrong path.
    auto makePrivate = [&]() {
        QFile::setPermissions(settings, owner);
        QFile::setPermissions(modules, ownerDir);
        QFile::setPermissions(modules + QStringLiteral("/routines.so"), owner | QFileDevice::ExeOwner);
    };
    for (const auto &c : cases) {
        makePrivate();
        ASSERT_TRUE(QFile::setPermissions(c.file, c.mode));
        const Result r = run();
        EXPECT_EQ(r.exitCode, 1) << c.name;
        EXPECT_TRUE(r.err.contains(c.file)) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << c.name << ": " << r.err.toStdString();
    }
    // Private again, the same files are accepted.
    makePrivate();
    // The control run: it shows that the refusals above came from the modes, not from a bad
    // settings file or a module that cannot load.
    const Result ok = run();
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out, QStringLiteral("X\n1\n"));
}

} // namespace
