// The ERP on a PostgreSQL server (erp/pg_erp.h): the role VORNE_USER reaches a session only
// with its password, checked on the server; the grant matrix as real GRANTs; the session
// tables; the simulated failures and the accounting that outlive a rolled-back statement;
// the same rows as the folder the server was built from.

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "erp/demo.h"
#include "erp/pg_erp.h"
#include "erp/schema.h"
#include "platform/data_access/pg_bridge.h"
#include "platform/data_access/sqlite_bridge.h"
#include "tests/support/fingerprint.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/postgres.h"
#include "tests/support/server_erp.h"

using vorne::db::DatabaseError;
using Link = vorne::db::pg::Connection;

namespace {

// The Oracle code and message a statement fails with (0 and "" when it runs).
struct Failure {
    int code = 0;
    QString message;
};
// Goes through execScript, so sql may hold several statements, and a result set is dropped.
// Outside a transaction a statement that succeeds keeps its effects. Just DatabaseError is turned
// into a Failure; another exception type goes on to the test. The code is the Oracle number
// without its prefix, so ORA-01031 arrives as 1031.
Failure failureOf(Link &link, const QString &sql)
{
    try {
        link.execScript(sql);
    } catch (const DatabaseError &e) {
        return {e.code(), e.message()};
    }
    return {};
}

// Reads the first column of the first row as text, which is why callers compare counts with
// strings such as "1" or convert them. A DatabaseError is not caught here: use failureOf where the
// statement is expected to fail.
QString scalar(Link &link, const QString &sql)
{
    const vorne::db::pg::Result r = link.exec(sql);
    return r.value(0, 0).toString();
}

// Throws DatabaseError when the password is refused. On return the session already runs as
// vorne_user, so the caller sends no SET ROLE of its own.
void enableRole(Link &link, const QString &password)
{
    erptest::enableServerRole(link, password);
}

// One server serves the whole suite, because building it for each test would repeat the same work.
// The tests therefore share its rows: one that changes common data through the admin connection
// has to put it back before it ends.
class ServerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // With no server configured both statics stay null. The test bodies use s_server without
        // checking it, so they depend on the check in SetUp coming first.
        if (vorne::test::postgresUri().isEmpty())
            return;
        s_fixture = std::make_unique<erptest::BackendFixture>(erptest::Backend::PostgreSQL);
        // Borrowed from s_fixture, which keeps ownership.
        s_server = &s_fixture->serverErp();
    }
    static void TearDownTestSuite()
    {
        // Cleared before the fixture is destroyed, so the borrowed pointer does not outlive what
        // it points to.
        s_server = nullptr;
        s_fixture.reset();
    }
    void SetUp() override { VORNE_NEED_POSTGRES(); }

    // Opens a new session at each call, so two calls for ANA give two independent sessions of one
    // account. The accounts are lower-case roles on the server, while the ERP's own tables hold
    // the same names in upper case; hence the toLower.
    static std::unique_ptr<Link> logon(const QString &user, const QString &password)
    {
        return std::make_unique<Link>(s_server->uri(), user.toLower(), password);
    }
    // Counts the login accounts that are members of vorne_user at this moment; member roles that
    // cannot log in are left out. It asks through the admin connection, so a membership granted in
    // another session's open transaction is not visible yet: call it after that transaction has
    // ended.
    static qint64 membersOfRole()
    {
        return scalar(*s_server->admin(), QStringLiteral("SELECT count(*) FROM pg_auth_members WHERE roleid = 'vorne_user'::regrole"
                                          " AND member IN (SELECT oid FROM pg_roles WHERE rolcanlogin)"))
            .toLongLong();
    }

    static std::unique_ptr<erptest::BackendFixture> s_fixture;
    static erptest::ServerErp *s_server;
};
std::unique_ptr<erptest::BackendFixture> ServerFixture::s_fixture;
erptest::ServerErp *ServerFixture::s_server = nullptr;

TEST_F(ServerFixture, RoleReachesASessionOnlyWithItsPasswordAndOnlyThatSession)
{
    const QString read = QStringLiteral("SELECT count(*) FROM vorne_mat.material");
    // Two sessions of the same account, opened before the role is enabled, tell a right held by
    // the session apart from one held by the account.
    auto first = logon(erptest::kAna, erptest::kAnaPassword);
    auto second = logon(erptest::kAna, erptest::kAnaPassword);
    EXPECT_EQ(failureOf(*first, read).code, 1031);

    // A wrong password: the ERP's message under invalid_password, and nothing gained.
    try {
        enableRole(*first, QStringLiteral("senha errada"));
        FAIL() << "a wrong role password was accepted";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 1979);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01979:"))) << e.message().toStdString();
    }
    EXPECT_EQ(failureOf(*first, read).code, 1031);
    // Without the check, SET ROLE alone is refused: no account is a member.
    EXPECT_EQ(failureOf(*first, QStringLiteral("SET ROLE vorne_user")).code, 1031);

    enableRole(*first, erptest::kRolePassword);
    // SET ROLE changes current_user and leaves the login account as session_user, so this shows
    // under which role later statements are checked.
    EXPECT_EQ(scalar(*first, QStringLiteral("SELECT current_user")), QStringLiteral("vorne_user"));
    EXPECT_GT(scalar(*first, read).toLongLong(), 0);
    // The other session of the same account has not gained the role, and no membership
    // stays behind for a later one.
    EXPECT_EQ(failureOf(*second, read).code, 1031);
    // Membership in PostgreSQL belongs to the account, not to a session. Had the first session
    // left it committed, this SET ROLE would succeed without a password.
    EXPECT_EQ(failureOf(*second, QStringLiteral("SET ROLE vorne_user")).code, 1031);
    EXPECT_EQ(membersOfRole(), 0);
    auto later = logon(erptest::kAna, erptest::kAnaPassword);
    EXPECT_EQ(failureOf(*later, QStringLiteral("SET ROLE vorne_user")).code, 1031);
}

TEST_F(ServerFixture, MembershipNeverOutlivesTheTransactionThatCheckedThePassword)
{
    // A client that commits without taking the membership back: the commit does.
    auto session = logon(erptest::kBeto, erptest::kBetoPassword);
    // The explicit transaction keeps the membership alive between the next two statements. Sent
    // one by one without it, enable_role would commit by itself and the membership would be gone
    // before SET ROLE could use it.
    session->exec(QStringLiteral("BEGIN"));
    session->exec(QStringLiteral("SELECT vorne.enable_role('vorne_user', $1)"), {erptest::kRolePassword});
    session->exec(QStringLiteral("SET ROLE vorne_user"));
    session->exec(QStringLiteral("COMMIT"));
    // A role set in a committed transaction stays in force for the session, although the
    // membership that allowed it has gone. Both halves are checked: the session keeps the role,
    // and no account is left as a member.
    EXPECT_EQ(scalar(*session, QStringLiteral("SELECT current_user")), QStringLiteral("vorne_user"));
    EXPECT_EQ(membersOfRole(), 0);
    // Giving the role up is final for this session: taking it again needs a new membership, and
    // therefore the password or a proof.
    session->exec(QStringLiteral("RESET ROLE"));
    EXPECT_EQ(failureOf(*session, QStringLiteral("SET ROLE vorne_user")).code, 1031);
}

// The server's proof of a checked password takes the role back after a rollback, in that
// session only: not in another session of the same account, not forged, not after the
// account lost the role.
TEST_F(ServerFixture, RoleProofServesOnlyTheSessionThatGaveThePassword)
{
    const QString reenable = QStringLiteral("SELECT vorne.reenable_role('vorne_user', $1)");
    auto first = logon(erptest::kAna, erptest::kAnaPassword);
    auto second = logon(erptest::kAna, erptest::kAnaPassword);
    first->exec(QStringLiteral("BEGIN"));
    // enable_role returns the proof as its one value. The client has to keep it, because the
    // rollback below undoes what the transaction did on the server.
    const QString proof = first->exec(QStringLiteral("SELECT vorne.enable_role('vorne_user', $1)"), {erptest::kRolePassword})
                              .value(0, 0)
                              .toString();
    first->exec(QStringLiteral("SET ROLE vorne_user"));
    // SET ROLE is transactional in PostgreSQL: the rollback returns the session to its login
    // account, which the current_user check below confirms.
    first->exec(QStringLiteral("ROLLBACK"));
    // An ASSERT rather than an EXPECT, since the forging below writes to the first character and
    // needs a string that is not empty.
    ASSERT_EQ(proof.size(), 64);
    EXPECT_EQ(scalar(*first, QStringLiteral("SELECT current_user")), erptest::kAna.toLower());

    // True just for code 1979, the answer a wrong password gets. An accepted proof and a failure
    // with another code both give false, so a broken call cannot pass for a refusal.
    auto refused = [&](Link &link, const QString &p) {
        try {
            link.exec(reenable, {p});
        } catch (const DatabaseError &e) {
            return e.code() == 1979;
        }
        return false;
    };
    EXPECT_TRUE(refused(*second, proof)) << "a proof served another session";
    QString forged = proof;
    // Changes one character and keeps the length. A proof starting with 0 gets a 1 there and one
    // starting with another character gets a 0, so the result differs from the real proof whatever
    // was drawn.
    forged[0] = forged[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_TRUE(refused(*first, forged));
    EXPECT_TRUE(refused(*first, QString()));

    first->exec(QStringLiteral("BEGIN"));
    // The same proof still works after the refused attempts above. The order matters: SET ROLE
    // needs the membership this call brings, so it comes after it and before enable_role_done,
    // inside one transaction.
    first->exec(reenable, {proof});
    first->exec(QStringLiteral("SET ROLE vorne_user"));
    first->exec(QStringLiteral("SELECT vorne.enable_role_done('vorne_user')"));
    first->exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(scalar(*first, QStringLiteral("SELECT current_user")), QStringLiteral("vorne_user"));
    EXPECT_EQ(membersOfRole(), 0);
    first->exec(QStringLiteral("RESET ROLE"));

    // Once the account no longer holds the role, the proof is worth nothing.
    s_server->admin()->exec(QStringLiteral("DELETE FROM vorne.papel_usuario WHERE usuario = $1"), {erptest::kAna.toUpper()});
    // Kept in a variable so that the grant is put back before the result is judged.
    const bool refusedAfterRevoke = refused(*first, proof);
    // The server is shared by the suite, and later tests enable the role for ANA again; without
    // this row they would be refused.
    s_server->admin()->exec(QStringLiteral("INSERT INTO vorne.papel_usuario (usuario, nome_papel) VALUES ($1, 'VORNE_USER')"),
                            {erptest::kAna.toUpper()});
    EXPECT_TRUE(refusedAfterRevoke);
}

TEST_F(ServerFixture, RoleChecksAnswerAsTheErp)
{
    struct Case {
        // The code is the prefix expected in the message, or null when the role must be enabled.
        const char *user, *password, *role, *code;
    };
    // ADMIN has no role of the ERP granted; the role must exist.
    const Case cases[] = {
        {"ADMIN", "Chave do DBA 7", "VORNE_USER", "ORA-01924:"},
        {"ANA", "senha-da-ana", "NAO_EXISTE", "ORA-01919:"},
        {"ANA", "senha-da-ana", "VORNE_USER", nullptr},
    };
    for (const Case &c : cases) {
        auto session = logon(QString::fromLatin1(c.user), QString::fromUtf8(c.password));
        session->exec(QStringLiteral("BEGIN"));
        try {
            // The right role password is sent in each case, so a refusal can come just from the
            // account or the role name. The last case also shows that the name is accepted in
            // upper case, where the other tests write it in lower case.
            session->exec(QStringLiteral("SELECT vorne.enable_role($1, $2)"),
                          {QString::fromLatin1(c.role), erptest::kRolePassword});
            EXPECT_EQ(c.code, nullptr) << c.user << " " << c.role;
        } catch (const DatabaseError &e) {
            // Stops the test when a case that should succeed fails, before the null code could be
            // used as a prefix.
            ASSERT_NE(c.code, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QLatin1String(c.code))) << e.message().toStdString();
        }
        // Needed after both outcomes: it drops the role enabled by the successful case, and after
        // an error PostgreSQL refuses further statements until the transaction is ended.
        session->exec(QStringLiteral("ROLLBACK"));
    }
}

TEST_F(ServerFixture, GrantMatrixHoldsOnTheServer)
{
    auto user = logon(erptest::kAna, erptest::kAnaPassword);
    auto admin = logon(erptest::kAdmin, erptest::kAdminPassword);
    auto withoutRole = logon(erptest::kBeto, erptest::kBetoPassword);
    // Of the three sessions just this one takes the role. BETO's keeps what PUBLIC may do, and the
    // administrator's works with the rights of its own account.
    enableRole(*user, erptest::kRolePassword);
    struct Case {
        // Borrowed from the sessions above, which live until the end of the test.
        Link *session;
        const char *sql;
        bool allowed;
    };
    // The allowed statements really run and commit, so they are chosen to leave the shared data as
    // it was: the UPDATE sets ativo to itself, and the DELETE reaches the session's own rows. Keep
    // to this when adding a case.
    const Case cases[] = {
        {user.get(), "SELECT count(*) FROM vorne_mat.estoque", true},
        {user.get(), "SELECT count(*) FROM vorne_fis.empresa", true},
        {user.get(), "SELECT vorne_mat.estoque_atual(100, '2030-01-01', 1)", true},
        {user.get(), "CALL vorne.pkg_vorne__set_empresa(1)", true},
        {user.get(), "DELETE FROM vorne.vorne_session", true},
        // Read only through the routines, which run with their owner's rights.
        {user.get(), "SELECT count(*) FROM vorne_mat.movimento_estoque", false},
        {user.get(), "SELECT count(*) FROM vorne_mat.pedido_compra", false},
        {user.get(), "SELECT count(*) FROM vorne_fis.falha_contabilizacao", false},
        {user.get(), "SELECT count(*) FROM vorne.mensagem_erro", false},
        {user.get(), "SELECT count(*) FROM vorne.papel", false},
        {user.get(), "SELECT vorne.pbkdf2_sha256('a', 'b', 1)", false},
        {user.get(), "DELETE FROM vorne_mat.material", false},
        {user.get(), "UPDATE vorne_mat.estoque SET saldo = 0", false},
        {user.get(), "INSERT INTO vorne.usuario_empresa VALUES ('ANA', 2)", false},
        // PUBLIC: wording an error and enabling a role, nothing more.
        {withoutRole.get(), "SELECT vorne.pkg_erro__mensagem_erro('ORA-00942')", true},
        {withoutRole.get(), "SELECT vorne.permissao_empresa(1)", false},
        {withoutRole.get(), "SELECT count(*) FROM vorne_fis.empresa", false},
        // The administrator: everything, the security tables included.
        {admin.get(), "SELECT count(*) FROM vorne.papel", true},
        {admin.get(), "UPDATE vorne.usuario SET ativo = ativo", true},
    };
    for (const Case &c : cases) {
        const Failure f = failureOf(*c.session, QString::fromLatin1(c.sql));
        // A refused case must fail with 1031 exactly. A misspelt table or a syntax error gives
        // another code and so does not count as a missing grant.
        if (c.allowed)
            EXPECT_EQ(f.code, 0) << c.sql << ": " << f.message.toStdString();
        else
            EXPECT_EQ(f.code, 1031) << c.sql << ": " << f.message.toStdString();
    }
}

TEST_F(ServerFixture, SessionTablesShowEachSessionItsOwnRows)
{
    // The same account twice, so the rows can be told apart by session and not by user.
    auto first = logon(erptest::kAna, erptest::kAnaPassword);
    auto second = logon(erptest::kAna, erptest::kAnaPassword);
    enableRole(*first, erptest::kRolePassword);
    enableRole(*second, erptest::kRolePassword);
    // Both sessions use the name FILTRO without naming sessao, the column that holds the session's
    // key. The two rows do not collide, and their different values show whose row is read back.
    first->exec(QStringLiteral("INSERT INTO vorne.vorne_session (name, c_value) VALUES ('FILTRO', 'primeira')"));
    second->exec(QStringLiteral("INSERT INTO vorne.vorne_session (name, c_value) VALUES ('FILTRO', 'segunda')"));
    const vorne::db::pg::Result mine = first->exec(QStringLiteral("SELECT c_value FROM vorne.vorne_session"));
    ASSERT_EQ(mine.rows(), 1);
    EXPECT_EQ(mine.value(0, 0).toString(), QStringLiteral("primeira"));
    // Has no WHERE, yet it must remove just the second session's row: the first still counts 1
    // afterwards.
    second->exec(QStringLiteral("DELETE FROM vorne.vorne_session"));
    EXPECT_EQ(scalar(*first, QStringLiteral("SELECT count(*) FROM vorne.vorne_session")), QStringLiteral("1"));
    // A row under another session's key is refused.
    EXPECT_EQ(failureOf(*first, QStringLiteral("INSERT INTO vorne.vorne_session (name, sessao) VALUES ('X', 'outra')")).code,
              1031);
}

TEST_F(ServerFixture, SimulatedFailuresAndAccountingOutliveTheFailedStatement)
{
    auto session = logon(erptest::kBeto, erptest::kBetoPassword);
    enableRole(*session, erptest::kRolePassword);
    const QString call = QStringLiteral("SELECT vorne.permissao_empresa(1)");
    const QString listed = QStringLiteral("SELECT count(*) FROM vorne_fis.inconsistencia_contabilizacao");
    // Entries the accounting refuses: two of BETO's companies, one of a company he may not
    // work with.
    const auto admin = s_server->admin();
    admin->exec(QStringLiteral(
        "INSERT INTO vorne_fis.falha_contabilizacao (id_falha, codigo_empresa, data, chave, especie, documento,"
        " descricao_erro) VALUES (1, 1, '2024-04-10', 5001, 'NF Entrada', 'NF-1', 'Conta não parametrizada.'),"
        " (2, 2, '2024-04-11', 5002, 'Ajuste', 'INV-2', 'Período fechado.'),"
        " (3, 9, '2024-04-12', 5003, 'Ajuste', 'INV-3', 'Outra empresa.')"));
    // Of the three entries, those of companies 1 and 2 are BETO's and the one of company 9 is not,
    // which leaves 2.
    const QString expected = QStringLiteral("2");

    // Arms one failure for the next call. That call fails and is rolled back, yet the failure must
    // count as used: if the rollback armed it again, the second call would fail too instead of
    // returning 1.
    session->exec(QStringLiteral("CALL vorne.pkg_simulacao__falhar_proxima('BANCO')"));
    EXPECT_TRUE(failureOf(*session, call).message.startsWith(QStringLiteral("ORA-01031:")));
    EXPECT_EQ(scalar(*session, call), QStringLiteral("1")); // once only

    // The name is given in lower case here and still matches; the message shows it in upper case.
    session->exec(QStringLiteral("CALL vorne.pkg_simulacao__falhar_proxima('ctb_online')"));
    const Failure ctb = failureOf(*session, call);
    EXPECT_TRUE(ctb.message.startsWith(QStringLiteral("ORA-20500: CTB_ONLINE"))) << ctb.message.toStdString();
    EXPECT_EQ(scalar(*session, call), QStringLiteral("1"));
    // Recording twice must not double the rows: the count below stays at 2, not 4.
    for (int i = 0; i < 2; ++i)
        session->exec(QStringLiteral("CALL vorne_fis.pkg_inconsistencia_contabil__grava_inconsistencia()"));
    EXPECT_EQ(scalar(*session, listed), expected);
    // Forgotten: recording again writes nothing more.
    session->execScript(QStringLiteral("DELETE FROM vorne_fis.inconsistencia_contabilizacao;"
                                 "CALL vorne_fis.pkg_inconsistencia_contabil__zera_inconsistencia();"
                                 "CALL vorne_fis.pkg_inconsistencia_contabil__grava_inconsistencia()"));
    // The source entries are still in falha_contabilizacao at this point, so the 0 comes from
    // zera_inconsistencia having forgotten them and not from a lack of data.
    EXPECT_EQ(scalar(*session, listed), QStringLiteral("0"));
    // Compares the whole message, since an unknown name must be reported back to the caller.
    EXPECT_EQ(failureOf(*session, QStringLiteral("CALL vorne.pkg_simulacao__falhar_proxima('OUTRA')")).message,
              QStringLiteral("ORA-20001: Falha simulada desconhecida: OUTRA"));
    // Empties the whole table, so that the entries do not reach other tests on the shared server.
    admin->exec(QStringLiteral("DELETE FROM vorne_fis.falha_contabilizacao"));
}

// vorne-db create postgresql://... builds the demo on an empty database: the rows the same
// options give in a folder, and accounts that log on with the passwords it prints.
TEST(ServerDemo, VorneDbCreatesTheSameDemoAsInAFolder)
{
    VORNE_NEED_POSTGRES();
    struct DemoAccounts {
        ~DemoAccounts()
        {
            // Roles belong to the cluster and outlive the database. PostgreSQL refuses to drop a
            // role while objects in a database still depend on it, so this runs last: locals are
            // destroyed in reverse order of declaration.
            erptest::ServerErp::dropRoles({QStringLiteral("demo"), QStringLiteral("almoxarife"),
                                           QStringLiteral("comprador"), QStringLiteral("administrador")});
        }
    } dropAccounts; // after the database, which goes first
    // Declared before the links opened below, so those are closed by the time the database goes.
    vorne::test::PostgresDatabase database(false);
    const QString uri = database.uri();
    // These must say the same as the DemoOptions filled in below: seed 7, 2024-04-15, 40
    // materials, 3 warehouses, 4 months. Change both together, or the two fingerprints will
    // differ.
    const QStringList options = {QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--date"),
                                 QStringLiteral("2024-04-15"), QStringLiteral("--materials"), QStringLiteral("40"),
                                 QStringLiteral("--warehouses"), QStringLiteral("3"), QStringLiteral("--months"),
                                 QStringLiteral("4")};

    QProcess tool;
    tool.start(QStringLiteral(VORNE_DB_PROGRAM),
               QStringList{QStringLiteral("create"), uri} + options + QStringList{QStringLiteral("--no-settings")});
    // -1 waits without a time limit, since building the demo has no fixed duration.
    ASSERT_TRUE(tool.waitForFinished(-1));
    const QString printed = QString::fromUtf8(tool.readAllStandardOutput());
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    QTemporaryDir dir;
    vorne::erp::DemoOptions o;
    o.seed = 7;
    o.today = QDate(2024, 4, 15);
    o.materials = 40;
    o.warehouses = 3;
    o.months = 4;
    vorne::erp::createDemoDatabase(dir.filePath(QStringLiteral("db")), o);
    vorne::erp::ErpDatabase folder(dir.filePath(QStringLiteral("db")));
    // The list is taken from the folder and used for both sides, so a table missing on the server
    // makes its query fail instead of being passed over.
    const auto tables = erptest::erpTables(folder.handle());
    // Passwords are drawn anew at every run.
    const QStringList skip = {QStringLiteral("VORNE.USUARIO.SENHA_HASH"), QStringLiteral("VORNE.USUARIO.SENHA_SALT"),
                              QStringLiteral("VORNE.PAPEL.SENHA_HASH"), QStringLiteral("VORNE.PAPEL.SENHA_SALT")};
    Link server(uri, QString(), QString());
    // Both calls get the same tables and skipped columns and differ just in how the rows are read,
    // so a difference in the result comes from the data.
    EXPECT_EQ(erptest::portableFingerprint(tables, skip,
                                           [&](const QString &table, const QStringList &columns) {
                                               return erptest::sqliteRows(folder.handle(), table, columns);
                                           }),
              erptest::portableFingerprint(tables, skip, [&](const QString &table, const QStringList &columns) {
                  // The names are put in unquoted, so PostgreSQL folds the folder's upper-case
                  // names to the lower-case ones it holds.
                  const vorne::db::pg::Result r = server.exec(
                      QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1String(", ")), table));
                  QList<QVariantList> rows;
                  for (int i = 0; i < r.rows(); ++i)
                      rows << r.row(i);
                  return rows;
              }));

    // The printed lines: each account with its password, then the role's.
    const QRegularExpressionMatch demo = QRegularExpression(QStringLiteral("^  DEMO +(\\S+) "),
                                                            QRegularExpression::MultilineOption).match(printed);
    // MultilineOption lets ^ and $ match at each line of the output instead of at its two ends.
    // The ASSERT below comes before captured(1) is used as a password.
    const QRegularExpressionMatch role = QRegularExpression(QStringLiteral("^Role VORNE_USER password: (\\S+)$"),
                                                            QRegularExpression::MultilineOption).match(printed);
    ASSERT_TRUE(demo.hasMatch() && role.hasMatch()) << printed.toStdString();
    for (const char *account : {"ALMOXARIFE", "COMPRADOR", "ADMINISTRADOR"})
        EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("^  %1 +\\S+ ").arg(QLatin1String(account)),
                                                        QRegularExpression::MultilineOption)))
            << account;
    // Logging on with the printed text shows that the password on the screen is the one stored;
    // the role's is tried the same way on the next line.
    Link session(uri, QStringLiteral("demo"), demo.captured(1));
    erptest::enableServerRole(session, role.captured(1));
    // 40 is the number of materials asked for in the options.
    EXPECT_EQ(session.exec(QStringLiteral("SELECT count(*) FROM vorne_mat.material")).value(0, 0).toInt(), 40);
}

// A role of the ERP may not be a role that logs in or administers the cluster: the fixture's
// second role VORNE_ADMIN is the test cluster's superuser, and granting it would hand out
// the cluster. The build refuses, and its one transaction leaves nothing behind.
TEST(ServerBuild, RefusesToTakeOverALoginRoleAndLeavesNothing)
{
    VORNE_NEED_POSTGRES();
    QTemporaryDir dir;
    erptest::createFixture(dir.filePath(QStringLiteral("db")));
    vorne::test::PostgresDatabase database(false);
    const auto admin = database.admin();
    // The precondition of the test: unless vorne_admin exists as a superuser, the build would have
    // nothing to refuse.
    ASSERT_EQ(scalar(*admin, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'vorne_admin' AND rolsuper")),
              QStringLiteral("1"));
    try {
        vorne::erp::pg::buildFromFolder(*admin, dir.filePath(QStringLiteral("db")), erptest::fixturePasswords());
        FAIL() << "built over the cluster's administrator";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("vorne_admin"))) << e.message().toStdString();
    }
    // Asked on the connection the build failed on: PostgreSQL would reject this query if the
    // failed transaction were still open. Roles are shared by the whole cluster, so accounts of
    // these names left by another suite would be counted too.
    EXPECT_EQ(scalar(*admin, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname IN ('ana', 'beto', 'admin')")),
              QStringLiteral("0"));
    // Schemas belong to one database, so this looks just at the one the build was given.
    EXPECT_EQ(scalar(*admin, QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'vorne%'")),
              QStringLiteral("0"));
    // Shows that no account was made a member of the superuser role before the build gave up.
    EXPECT_EQ(scalar(*admin, QStringLiteral("SELECT count(*) FROM pg_auth_members WHERE roleid = 'vorne_admin'::regrole")),
              QStringLiteral("0"));
}

} // namespace
