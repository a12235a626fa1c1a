// Who may do what, through the "ORACLE" driver on the handmade fixture: the grants of the
// role VORNE_USER, the role gated by its password, and the security tables written only by
// the administrator. The first two on a database folder and on a PostgreSQL server built from
// it (skipped without a cluster), with the same code.

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

#include "platform/data_access/savepoint.h"
#include "platform/data_access/sqlite_bridge.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/postgres.h"
#include "tests/support/server_erp.h"

namespace {

using erptest::DriverFixture;
using erptest::scalar;

// The message of the DatabaseError the statement raises, "" when it runs.
QString errorMessage(const QString &databaseName, const QString &sql)
{
    return erptest::errorOf(databaseName, sql).message();
}

// The count a statement gives on the files themselves, past every check.
qint64 rawCount(const QString &folder, const QString &sql)
{
    vorne::erp::ErpDatabase db(folder);
    vorne::db::sqlite::Statement st(db.handle(), sql);
    return st.step() ? st.int64(0) : -1;
}

struct Case {
    const char *name;
    const char *sql;
    const char *error; // the start of the error; "" when the statement runs
};

// ANA with the role VORNE_USER enabled, as the host leaves the session for the plug-in.
const Case kRoleUser[] = {
    // The plug-in's path: report tables, hand-over rows, routines.
    {"reads_report_tables", "SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.MATERIAL M, VORNE_FIS.EMPRESA F "
                            "WHERE M.CODIGO_MATERIAL = E.CODIGO_MATERIAL AND F.CODIGO_EMPRESA = 1", ""},
    {"reads_hand_over", "select * from vorne.vorne_session where name like '*BDE*%' order by n_value", ""},
    {"deletes_hand_over", "delete vorne.vorne_session where name like '*BDE*%'", ""},
    {"writes_hand_over", "insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*X', 'y', 9)", ""},
    {"executes_functions", "SELECT VORNE_MAT.ESTOQUE_ATUAL(100, '2024-04-15 00:00:00', 1), VORNE.PERMISSAO_EMPRESA(1), "
                           "VORNE.PKG_VORNE.GET_EMPRESA FROM DUAL", ""},
    {"executes_procedures", "BEGIN VORNE.SET_NLS_PARAMETERS; VORNE.PKG_VORNE.SET_EMPRESA(1); END;", ""},
    {"empties_inconsistencies", "BEGIN VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                                "DELETE VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO;END;", ""},
    // Routines read with their owner's rights what the session may not read itself.
    {"movements_only_through_routines", "SELECT COUNT(*) FROM VORNE_MAT.MOVIMENTO_ESTOQUE", "ORA-00942"},
    {"wordings_only_through_routines", "SELECT MENSAGEM FROM VORNE.MENSAGEM_ERRO", "ORA-00942"},
    // Visible tables are read-only where nothing more was granted.
    {"no_update_of_stock", "UPDATE VORNE_MAT.ESTOQUE SET SALDO = 0", "ORA-01031"},
    {"no_delete_of_materials", "DELETE VORNE_MAT.MATERIAL WHERE CODIGO_MATERIAL = 100", "ORA-01031"},
    {"no_update_of_hand_over", "update vorne.vorne_session set c_value = 'x'", "ORA-01031"},
    // The security tables are hidden altogether.
    {"grant_itself_a_company", "INSERT INTO VORNE.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('ANA', 2)",
     "ORA-00942"},
    {"copy_a_password_hash", "UPDATE VORNE.USUARIO SET (SENHA_HASH, SENHA_SALT, ITERACOES) = (SELECT SENHA_HASH, "
                             "SENHA_SALT, ITERACOES FROM VORNE.USUARIO WHERE USUARIO = 'ANA') WHERE USUARIO = 'BETO'",
     "ORA-00942"},
    {"read_password_hashes", "SELECT SENHA_HASH FROM VORNE.USUARIO", "ORA-00942"},
    {"grant_itself_dba", "INSERT INTO VORNE.PRIVILEGIO (GRANTEE, PRIVILEGIO) VALUES ('ANA', 'DBA')", "ORA-00942"},
    {"grant_itself_a_role", "INSERT INTO VORNE.PAPEL_USUARIO VALUES ('ANA', 'VORNE_ADMIN')", "ORA-00942"},
    // Nor can the files' own dictionary be read around the checks (refused by the grants, or
    // already by the dialect, which knows no SQLite tables).
    {"no_dictionary", "SELECT SQL FROM VORNE.SQLITE_MASTER", "ORA-"},
};

class PrivilegesOnBoth : public erptest::OnBothBackends {};

TEST_P(PrivilegesOnBoth, RoleVorneUserGivesThePluginsPathAndNothingMore)
{
    erptest::BackendFixture fx(GetParam());
    const auto session = fx.logon(QStringLiteral("Priv_Role"));
    const qint64 companies = fx.rawCount(QStringLiteral("SELECT COUNT(*) FROM VORNE.USUARIO_EMPRESA"));
    for (const Case &c : kRoleUser) {
        const QString error = errorMessage(QStringLiteral("Priv_Role"), QString::fromUtf8(c.sql));
        if (*c.error)
            EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << c.name << ": " << error.toStdString();
        else
            EXPECT_EQ(error, QString()) << c.name << ": " << error.toStdString();
    }
    // Nothing of the refused writes reached the database.
    EXPECT_EQ(fx.rawCount(QStringLiteral("SELECT COUNT(*) FROM VORNE.USUARIO_EMPRESA")), companies);
    EXPECT_EQ(fx.rawCount(QStringLiteral("SELECT COUNT(DISTINCT SENHA_HASH) FROM VORNE.USUARIO")), 3);
    EXPECT_EQ(fx.rawCount(QStringLiteral("SELECT COUNT(*) FROM VORNE.PRIVILEGIO WHERE GRANTEE = 'ANA'")), 0);
    EXPECT_EQ(scalar(QStringLiteral("Priv_Role"), QStringLiteral("SELECT VORNE.PERMISSAO_EMPRESA(2) FROM DUAL")),
              QStringLiteral("0"));
}

TEST_P(PrivilegesOnBoth, RoleGrantsNeedTheRolesPassword)
{
    erptest::BackendFixture fx(GetParam());
    const auto session = fx.logon(QStringLiteral("Priv_Gate"), erptest::kAna, erptest::kAnaPassword, QString());
    const QString db = QStringLiteral("Priv_Gate");
    const QString material = QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MATERIAL");
    // Without the role the objects do not even show.
    EXPECT_TRUE(errorMessage(db, material).startsWith(QLatin1String("ORA-00942"))) << errorMessage(db, material).toStdString();
    EXPECT_TRUE(errorMessage(db, QStringLiteral("SELECT VORNE.PKG_VORNE.GET_EMPRESA FROM DUAL")).startsWith(QLatin1String("ORA-00904")))
        << errorMessage(db, QStringLiteral("SELECT VORNE.PKG_VORNE.GET_EMPRESA FROM DUAL")).toStdString();
    EXPECT_TRUE(errorMessage(db, QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(1); END;")).startsWith(QLatin1String("PLS-00201")))
        << errorMessage(db, QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(1); END;")).toStdString();
    // A wrong password enables nothing; its error can still be worded for the user.
    EXPECT_TRUE(errorMessage(db, QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY errada")).startsWith(QLatin1String("ORA-01979")));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT vorne.pkg_erro.mensagem_erro('ORA-01979: x') FROM DUAL")),
              QStringLiteral("Senha do papel de acesso inválida."));
    EXPECT_TRUE(errorMessage(db, material).startsWith(QLatin1String("ORA-00942")));
    // The right one adds the role's grants to the session.
    EXPECT_EQ(errorMessage(db, QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY %1").arg(erptest::kRolePassword)), QString());
    EXPECT_EQ(scalar(db, material), QStringLiteral("9"));
}

// As on Oracle, an enabled role outlives the rollback of the transaction it was enabled in
// (on the server SET ROLE is undone with it, and the driver takes the role back).
TEST_P(PrivilegesOnBoth, RoleEnabledInATransactionOutlivesItsRollback)
{
    erptest::BackendFixture fx(GetParam());
    const QString db = QStringLiteral("Priv_Roll");
    const auto session = fx.logon(db, erptest::kAna, erptest::kAnaPassword, QString());
    const QString material = QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MATERIAL");
    const QString handOver = QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*R', 'r', 1)");
    {
        vorne::db::Savepoint outer(db);
        {
            vorne::db::Savepoint inner(db);
            EXPECT_EQ(errorMessage(db, QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY %1").arg(erptest::kRolePassword)),
                      QString());
            EXPECT_EQ(errorMessage(db, handOver), QString());
        } // rolled back to its savepoint
        EXPECT_EQ(scalar(db, material), QStringLiteral("9"));
    } // the whole transaction rolled back
    EXPECT_EQ(scalar(db, material), QStringLiteral("9"));
    // What was written in it is gone all the same.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM vorne.vorne_session WHERE name = '*BDE*R'")),
              QStringLiteral("0"));
}

// An inactive account (ATIVO = 0) is refused as locked, but only to one who knows its
// password: a wrong one reads as any failed logon.
TEST_P(PrivilegesOnBoth, InactiveAccountIsLockedOnlyForItsRightPassword)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("erp"));
    erptest::createFixture(folder);
    {
        vorne::erp::ErpDatabase raw(folder);
        raw.exec(QStringLiteral("UPDATE VORNE.USUARIO SET ATIVO = 0 WHERE USUARIO = 'BETO'"));
    }
    std::unique_ptr<erptest::ServerErp> server;
    if (GetParam() == erptest::Backend::PostgreSQL)
        server = std::make_unique<erptest::ServerErp>(folder, erptest::fixturePasswords());
    const QString target = server ? server->uri() : folder;
    const struct {
        const char *user, *password;
        int code;
    } cases[] = {
        {"beto", "S3nha do Beto", 28000},
        {"beto", "chute", 1017},
        {"ninguem", "S3nha do Beto", 1017},
        {"ANA", "senha-da-ana", 0},
    };
    for (const auto &c : cases) {
        vorne::db::Database db(QStringLiteral("Priv_Inactive"));
        db.setParamLines({QStringLiteral("SERVER NAME=") + target, QStringLiteral("USER NAME=") + QLatin1String(c.user),
                          QStringLiteral("PASSWORD=") + QString::fromUtf8(c.password)});
        int code = 0;
        try {
            db.open();
        } catch (const vorne::db::DatabaseError &e) {
            code = e.code();
        }
        EXPECT_EQ(code, c.code) << c.user << " / " << c.password;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PrivilegesOnBoth, erptest::bothBackends(), erptest::backendName);

// On a folder only: a role added to VORNE.PAPEL after the database was made. On a server the
// roles and their GRANTs are made when the ERP is built from the folder, so a row added
// later is no role there.
TEST(Privileges, AnotherRoleReplacesTheFirst)
{
    DriverFixture fx(QStringLiteral("Priv_Gate"));
    const QString db = QStringLiteral("Priv_Gate");
    const QString material = QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MATERIAL");
    EXPECT_EQ(scalar(db, material), QStringLiteral("9"));

    // Another role replaces it: a statement prepared under the old grants is checked again.
    {
        vorne::erp::ErpDatabase raw(fx.folder);
        vorne::erp::setRolePassword(raw.handle(), QStringLiteral("CONSULTA"), QStringLiteral("SoEmpresas5"), 1000);
        vorne::erp::grantRole(raw.handle(), erptest::kAna, QStringLiteral("CONSULTA"));
        vorne::erp::grantPrivilege(raw.handle(), QStringLiteral("CONSULTA"), QStringLiteral("SELECT"),
                                   QStringLiteral("VORNE_FIS.EMPRESA"));
    }
    EXPECT_EQ(errorMessage(db, QStringLiteral("SET ROLE CONSULTA IDENTIFIED BY SoEmpresas5")), QString());
    EXPECT_TRUE(errorMessage(db, material).startsWith(QLatin1String("ORA-00942"))) << errorMessage(db, material).toStdString();
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_FIS.EMPRESA")), QStringLiteral("2"));
}

// On a folder only: the grants written to VORNE.PRIVILEGIO count at once there; a server
// turns them into GRANTs when the ERP is built, so a row written later changes nothing.
TEST(Privileges, OnlyTheAdministratorWritesTheSecurityTables)
{
    DriverFixture admin(QStringLiteral("Priv_Admin"), erptest::kAdmin, erptest::kAdminPassword, QString(), QString());
    const QString db = QStringLiteral("Priv_Admin");
    EXPECT_EQ(errorMessage(db, QStringLiteral("INSERT INTO VORNE.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('ANA', 2)")),
              QString());
    // Even a grant on a security table does not let anyone else write it.
    EXPECT_EQ(errorMessage(db, QStringLiteral("INSERT INTO VORNE.PRIVILEGIO (GRANTEE, PRIVILEGIO, OBJETO) "
                                         "SELECT 'ANA', 'UPDATE', 'VORNE.USUARIO' FROM DUAL UNION ALL "
                                         "SELECT 'ANA', 'SELECT', 'VORNE.USUARIO' FROM DUAL")),
              QString());
    // Files stay out of reach even for the administrator.
    EXPECT_TRUE(errorMessage(db, QStringLiteral("ATTACH DATABASE '/tmp/x.sqlite' AS X")).startsWith(QLatin1String("ORA-")));

    vorne::db::Database ana(QStringLiteral("Priv_Ana"));
    ana.setParamLines({QStringLiteral("SERVER NAME=") + admin.folder, QStringLiteral("USER NAME=ANA"),
                       QStringLiteral("PASSWORD=") + erptest::kAnaPassword});
    ana.open();
    EXPECT_EQ(scalar(QStringLiteral("Priv_Ana"), QStringLiteral("SELECT COUNT(*) FROM VORNE.USUARIO")), QStringLiteral("3"));
    const QString copy = errorMessage(QStringLiteral("Priv_Ana"),
        QStringLiteral("UPDATE VORNE.USUARIO SET SENHA_HASH = (SELECT SENHA_HASH FROM VORNE.USUARIO WHERE USUARIO = 'ANA') "
                       "WHERE USUARIO = 'ADMIN'"));
    EXPECT_TRUE(copy.startsWith(QLatin1String("ORA-01031"))) << copy.toStdString();
    EXPECT_EQ(rawCount(admin.folder, QStringLiteral("SELECT COUNT(DISTINCT SENHA_HASH) FROM VORNE.USUARIO")), 3);
    // What the administrator granted counts: ANA may now work with company 2.
    EXPECT_EQ(errorMessage(QStringLiteral("Priv_Ana"), QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY %1").arg(erptest::kRolePassword)),
              QString());
    EXPECT_EQ(scalar(QStringLiteral("Priv_Ana"), QStringLiteral("SELECT VORNE.PERMISSAO_EMPRESA(2) FROM DUAL")),
              QStringLiteral("1"));
}

} // namespace
