// Sessions, handles, the named connection object, logon and deployment settings.

#include <QDir>
#include <QFile>

#include "fixture.h"
#include "platform/data_access/settings.h"

namespace vorne::db::test {
namespace {

using ::testing::HasSubstr;

// Exercises handles, named connections, logon and the settings file through their public calls,
// judging each by an error text, an error code or a follow-up query. The Handles and Logon cases
// run once per backend, and the NamedConnection ones on the plain fixture. They share m_host, an
// open handle of the default session, and m_db, which is attached to it; several cases therefore
// end by proving that this connection still answers. attachError turns a refused attach into its
// message, and success into an empty string. Cases that change VORNE_SETTINGS set it again at the
// end, because the variable belongs to the whole process.
QString attachError(Database &db, DbHandle h)
{
    try {
        db.attach(h);
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return QString();
}

using Handles = BothBackends;

TEST_P(Handles, RefusesUnknownClosedAndForeignHandles)
{
    Database other(QStringLiteral("Outro"));
    EXPECT_EQ(attachError(other, 0), QStringLiteral("Invalid database handle"));
    // Counts on no session having given out 12345; an unknown number is refused with the same text
    // as 0.
    EXPECT_EQ(attachError(other, 12345), QStringLiteral("Invalid database handle"));

    // Looked up before it is created, because the case runs once per backend in one process and
    // the session may remain from the earlier run.
    Session *s = Session::find(QStringLiteral("Relatorios"));
    Session &reports = s ? *s : Session::create(QStringLiteral("Relatorios"));
    // Open and valid, so its owner is the only reason left to refuse it.
    const DbHandle foreign = reports.openConnection(QStringLiteral("ORACLE"), logonParams(server()));
    EXPECT_EQ(attachError(other, foreign), QStringLiteral("Database handle owned by a different session"));
    EXPECT_FALSE(other.isConnected());
    // nor can the default session close it
    EXPECT_THROW(Session::defaultSession().closeConnection(foreign), DatabaseError);
    // Closed only after both refusals, which need a handle that is still open.
    reports.closeConnection(foreign);

    // Opened by the default session itself, so ownership cannot be the reason here. The expected
    // text also differs from the one for 12345: a closed handle is told apart from an unknown one.
    const DbHandle closed = Session::defaultSession().openConnection(QStringLiteral("ORACLE"), logonParams(server()));
    Session::defaultSession().closeConnection(closed);
    EXPECT_EQ(attachError(other, closed), QStringLiteral("Database handle is closed"));
    // the refused attempts left the fixture's connection alone
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1 FROM DUAL")), QStringLiteral("1"));
}

TEST_P(Handles, BorrowedConnectionIsNeverClosed)
{
    // Each call borrows m_host through a new Database, which frees the name "Sonda" again when the
    // lambda ends. A failing ASSERT_TRUE leaves only the lambda, not the test.
    auto hostStillWorks = [&] {
        ASSERT_TRUE(Session::defaultSession().owns(m_host));
        Database probe(QStringLiteral("Sonda"));
        probe.attach(m_host);
        Query q(QStringLiteral("sonda"));
        q.setText(QStringLiteral("SELECT COUNT(*) N FROM VORNE_FIS.EMPRESA"));
        q.open();
        EXPECT_EQ(q.field(QStringLiteral("N")).asInteger(), 2);
    };
    // A borrower can let go in three ways, each followed by a probe: detach, close, and
    // destruction while attached.
    m_db->detach();
    hostStillWorks();
    m_db->attach(m_host);
    m_db->close();
    hostStillWorks();
    {
        Database borrower(QStringLiteral("Emprestado"));
        borrower.attach(m_host);
    }
    hostStillWorks();
}

TEST_P(Handles, SessionStateIsSharedByBorrowers)
{
    // Writes 3 through m_db and reads it through another Database on the same handle, so the value
    // must live with the connection and not with the object that set it.
    Query set;
    set.setText(QStringLiteral("BEGIN TESTE.PKG.SET_EMPRESA(:e); END;"));
    set.setParamInteger(QStringLiteral("e"), 3);
    set.execute();
    Database second(QStringLiteral("Segundo"));
    second.attach(m_host);
    // Queries find their database by name without regard to case: "SEGUNDO" reaches "Segundo".
    Query get(QStringLiteral("SEGUNDO"));
    get.setText(QStringLiteral("select TESTE.PKG.GET_EMPRESA E from dual"));
    get.open();
    EXPECT_EQ(get.field(QStringLiteral("E")).asInteger(), 3);
}

TEST_P(Handles, ClosingTheDatabaseClosesItsQueries)
{
    Query q;
    q.setText(QStringLiteral("SELECT NOME FROM VORNE_MAT.MATERIAL"));
    q.open();
    ASSERT_TRUE(q.isOpen());
    // The connection is borrowed and survives this close, yet the open query must not outlive its
    // database's attachment.
    m_db->close();
    EXPECT_FALSE(q.isOpen());
    // closed and without parameters, the database cannot connect on demand: a clear error
    EXPECT_THROW(q.open(), DatabaseError);
}

using NamedConnection = DbFixture;

TEST_F(NamedConnection, ParametersAreOrderedKeyValueLines)
{
    Database db(QStringLiteral("Parametros"));
    // Mixes both line endings, a blank line, a repeated name and an empty value.
    db.setParams(QStringLiteral("LANGUAGE=2\r\nuser name=ANA\nlanguage=3\r\n\r\nEMPTY=\r\n"));
    EXPECT_EQ(db.value(QStringLiteral("Language")), QStringLiteral("2")); // first occurrence wins
    EXPECT_EQ(db.value(QStringLiteral("USER NAME")), QStringLiteral("ANA"));
    // An empty value still counts as present, which value() alone would not show.
    EXPECT_TRUE(db.hasValue(QStringLiteral("EMPTY")));
    EXPECT_FALSE(db.hasValue(QStringLiteral("MISSING")));
    // Written back with \r\n after each line and without the blank one; the repeated language=3
    // stays, although lookups give 2.
    EXPECT_EQ(db.params(), QStringLiteral("LANGUAGE=2\r\nuser name=ANA\r\nlanguage=3\r\nEMPTY=\r\n"));
    EXPECT_FALSE(db.loginPrompt());
    EXPECT_EQ(Database::find(QStringLiteral("parametros")), &db);
    EXPECT_EQ(Database::find(QStringLiteral("data_base")), m_db.get());
    EXPECT_THROW(Database(QStringLiteral("DATA_BASE")), DatabaseError);
}

TEST_F(NamedConnection, ParametersChangeOnlyWhileClosed)
{
    // A borrowed connection counts as open too, so the parameters are locked until detach.
    try {
        m_db->setParams(QStringLiteral("A=1"));
        FAIL() << "parameters changed on an attached database";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot perform this operation on an open database"));
    }
    m_db->detach();
    m_db->setParams(QStringLiteral("A=1"));
    EXPECT_EQ(m_db->value(QStringLiteral("a")), QStringLiteral("1"));
}

// Handles and Logon are two names for one fixture class, and each needs its own instantiation for
// its cases to run on the backends.
INSTANTIATE_TEST_SUITE_P(Backends, Handles, bothBackends(), backendName);

using Logon = BothBackends;

TEST_P(Logon, OpensItsOwnConnectionOnDemandAndRunsTheHandlerOnce)
{
    Database own(QStringLiteral("Propria"));
    own.setParamLines(logonParams(server()));
    int calls = 0;
    own.setAfterConnect([&](Database &db) {
        ++calls;
        EXPECT_FALSE(db.isBorrowed());
        // Uses the database that is still inside its connect step. It must already count as
        // connected here, or this query would start another logon and calls would pass 1.
        Query role(QStringLiteral("Propria"));
        role.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY \"errada\""));
        role.execute(); // fails: the failure leaves the query that made the connection
    });
    Query q(QStringLiteral("propria"));
    q.setText(QStringLiteral("SELECT 1 UM FROM DUAL"));
    // The error comes from the handler's SET ROLE, not from this SELECT; the logon itself
    // succeeded, so the connection stays.
    EXPECT_THROW(q.open(), DatabaseError);
    EXPECT_TRUE(own.isConnected());
    EXPECT_FALSE(own.isBorrowed());
    q.open(); // same connection, handler not run again
    EXPECT_EQ(q.field(QStringLiteral("UM")).asInteger(), 1);
    EXPECT_EQ(calls, 1);
    // Read before close, to ask the session about it afterwards.
    const DbHandle h = own.handle();
    own.close(); // its own connection is closed
    EXPECT_FALSE(Session::defaultSession().owns(h));
    // attaching never runs the handler
    own.attach(m_host);
    EXPECT_EQ(calls, 1);
}

TEST_P(Logon, ServerNameMayBeAnAlias)
{
    // On a server the alias names its URI, in a settings file of the test's own.
    const QByteArray original = qgetenv("VORNE_SETTINGS");
    // Declared before restore and own, so it is destroyed after them: the file exists as long as
    // the variable names it.
    QTemporaryDir settingsDir;
    if (backend() == Backend::PostgreSQL) {
        const QString path = settingsDir.filePath(QStringLiteral("vorne.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Aliases]\nERP_TESTE=" + server().toUtf8() + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("VORNE_SETTINGS", path.toLocal8Bit());
    }
    // A destructor puts the variable back even when an ASSERT or FAIL returns early.
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("VORNE_SETTINGS", value); }
    } restore{original};
    Database own(QStringLiteral("Alias"));
    QStringList params = logonParams(QStringLiteral("ERP_TESTE"));
    // The server knows the account kServerUser, not ana, so the user line is swapped.
    if (backend() == Backend::PostgreSQL)
        params.replaceInStrings(QStringLiteral("USER NAME=ana"), QStringLiteral("USER NAME=") + QLatin1String(kServerUser));
    own.setParamLines(params);
    own.open();
    Query q(QStringLiteral("Alias"));
    q.setText(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MATERIAL"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 4);
    own.close();
    // Parameters change only on a closed database, hence the close just before.
    own.setParamLines(logonParams(QStringLiteral("NAO_EXISTE")));
    try {
        own.open();
        FAIL() << "an unknown alias opened";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 12154);
    }
    EXPECT_FALSE(own.isConnected());
}

TEST_P(Logon, WrongPasswordIsRefusedWithoutShowingIt)
{
    // A refused logon must leave no handle behind, so the count is compared afterwards.
    const auto before = Session::defaultSession().handles().size();
    try {
        Session::defaultSession().openConnection(QStringLiteral("ORACLE"), logonParams(server(), QStringLiteral("chute-99")));
        FAIL() << "a wrong password logged on";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 1017);
        EXPECT_FALSE(e.message().contains(QLatin1String("chute-99")));
    }
    EXPECT_EQ(Session::defaultSession().handles().size(), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1 FROM DUAL")), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, Logon, bothBackends(), backendName);

// A settings file that holds any password (the account's or only the role's) is refused
// while anyone but its owner may read it; one without a password may be read by all.
TEST(DeploymentSettings, FileWithPasswordReadableByOthersIsRefused)
{
    const QString original = ensureSettings() + QStringLiteral("/vorne.ini");
    const auto dono = QFile::ReadOwner | QFile::WriteOwner;
    // Group or other read access is enough for a refusal on its own: with a password, 0640 and
    // 0604 both fail and 0600 passes.
    const struct {
        const char *name;
        const char *text;
        QFile::Permissions mode;
        bool accepted;
    } cases[] = {
        {"password_readable_by_all", "[Connection]\nServerName=ERP\nPassword=segredo\n",
         dono | QFile::ReadGroup | QFile::ReadOther, false},
        {"password_readable_by_group", "[Connection]\nServerName=ERP\nPassword=segredo\n", dono | QFile::ReadGroup, false},
        {"password_readable_by_others", "[Connection]\nServerName=ERP\nPassword=segredo\n", dono | QFile::ReadOther, false},
        {"only_role_password_readable_by_group", "[Connection]\nServerName=ERP\nRolePassword=segredo\n",
         dono | QFile::ReadGroup, false},
        {"password_private", "[Connection]\nServerName=ERP\nPassword=segredo\nRolePassword=segredo\n", dono, true},
        {"no_password_readable_by_all", "[Connection]\nServerName=ERP\n", dono | QFile::ReadGroup | QFile::ReadOther,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vorne.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        // Asserted, because a case proves nothing if the file system ignores the mode.
        ASSERT_TRUE(f.setPermissions(c.mode));
        qputenv("VORNE_SETTINGS", path.toLocal8Bit());
        try {
            EXPECT_EQ(deploymentSettingsGroup(QStringLiteral("connection")).value(QStringLiteral("ServerName")),
                      QStringLiteral("ERP"));
            // Reached only when nothing was thrown, so a case that should be refused fails here.
            EXPECT_TRUE(c.accepted) << "a readable password file was accepted";
        } catch (const DatabaseError &e) {
            EXPECT_FALSE(c.accepted) << e.message().toStdString();
            EXPECT_THAT(e.message().toStdString(), HasSubstr("chmod 600"));
            EXPECT_FALSE(e.message().contains(QLatin1String("segredo")));
        }
    }
    // The last case's directory is already deleted, so the variable must not go on naming it.
    qputenv("VORNE_SETTINGS", original.toLocal8Bit());
}

} // namespace
} // namespace vorne::db::test
