// Session tables (the hand-over rows and the accounting inconsistencies) behave as Oracle's
// global temporary tables: two sessions of different users and companies on one database,
// through the "ORACLE" driver, each seeing and deleting only its own rows. On a database folder
// and on a PostgreSQL server built from it (skipped without a cluster), with the same code.

#include <QStringList>
#include <gtest/gtest.h>

#include "platform/data_access/error.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/postgres.h"
#include "tests/support/server_erp.h"

namespace {


void run(const QString &db, const QString &sql)
{
    vorne::db::Query q(db);
    q.setText(sql);
    q.execute();
}

// Rows of a query as "A|B|C" lines, in its order.
QStringList lines(const QString &db, const QString &sql)
{
    vorne::db::Query q(db);
    q.setText(sql);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << q.field(i).asString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The accounting fails; its inconsistencies are recorded twice, as a retrying error dialog
// would. Returns the session's list.
QStringList failAndRecord(const QString &db)
{
    EXPECT_THROW(run(db, QStringLiteral("BEGIN VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE; END;")),
                 vorne::db::DatabaseError);
    run(db, QStringLiteral("BEGIN  VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
    run(db, QStringLiteral("BEGIN  VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
    return lines(db, QStringLiteral("select codigo_empresa, chave from vorne_fis.inconsistencia_contabilizacao "
                                    "order by chave"));
}

std::unique_ptr<vorne::db::Database> logOn(const QString &name, const QString &folder, const QString &user,
                                           const QString &password, int empresa)
{
    auto db = std::make_unique<vorne::db::Database>(name);
    db->setParamLines({QStringLiteral("SERVER NAME=") + folder, QStringLiteral("USER NAME=") + user,
                       QStringLiteral("PASSWORD=") + password});
    db->open();
    run(name, QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY %1").arg(erptest::kRolePassword));
    if (empresa > 0)
        run(name, QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(%1); END;").arg(empresa));
    return db;
}

class SessionTables : public erptest::OnBothBackends {};

TEST_P(SessionTables, EachSessionSeesAndDeletesOnlyItsOwnRows)
{
    // ANA may work with company 1 only and works in it; BETO works in company 2.
    erptest::BackendFixture fx(GetParam());
    const auto anaSession = logOn(QStringLiteral("Sessao_Ana"), fx.server(), erptest::kAna, erptest::kAnaPassword, 1);
    {
        fx.rawExec(QStringLiteral(
            "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO VALUES (1, 1, '2024-04-15 00:00:00', 77, 'NF Entrada', 'NF-1', 'a');"
            "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO VALUES (2, 2, '2024-04-15 00:00:00', 88, 'Requisição', 'REQ-2', 'b');"
            "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO VALUES (3, 1, '2024-04-16 00:00:00', 79, 'Ajuste', 'INV-3', 'c');"));
    }
    const auto beto = logOn(QStringLiteral("Sessao_Beto"), fx.server(), erptest::kBeto, erptest::kBetoPassword, 2);
    const QString ana = QStringLiteral("Sessao_Ana"), b = QStringLiteral("Sessao_Beto");

    // Recording twice lists each inconsistency once, and only the session's own company's.
    EXPECT_EQ(failAndRecord(ana), (QStringList{QStringLiteral("1|77"), QStringLiteral("1|79")}));
    EXPECT_EQ(failAndRecord(b), QStringList{QStringLiteral("2|88")});
    // ANA without a current company still gets only what her user may see.
    {
        const auto semEmpresa = logOn(QStringLiteral("Sessao_Ana2"), fx.server(), erptest::kAna, erptest::kAnaPassword, 0);
        EXPECT_EQ(failAndRecord(QStringLiteral("Sessao_Ana2")), (QStringList{QStringLiteral("1|77"), QStringLiteral("1|79")}));
    }

    // Hand-over rows: each host's own.
    run(ana, QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)"));
    run(b, QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)"));
    run(b, QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*USER NAME', 'BETO', 2)"));
    const QString handOver = QStringLiteral("select name, c_value from vorne.vorne_session where name like '*BDE*%' "
                                            "order by n_value");
    EXPECT_EQ(lines(ana, handOver), QStringList{QStringLiteral("*BDE*LANGUAGE|1")});
    EXPECT_EQ(lines(b, handOver).size(), 2);

    // The plain deletes of the plug-in and the error dialog empty ANA's rows, not BETO's.
    run(ana, QStringLiteral("delete vorne.vorne_session where name like '*BDE*%'"));
    run(ana, QStringLiteral("BEGIN  VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                            "VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    EXPECT_TRUE(lines(ana, handOver).isEmpty());
    EXPECT_TRUE(lines(ana, QStringLiteral("select chave from vorne_fis.inconsistencia_contabilizacao")).isEmpty());
    EXPECT_EQ(lines(b, handOver), (QStringList{QStringLiteral("*BDE*LANGUAGE|3"), QStringLiteral("*BDE*USER NAME|BETO")}));
    EXPECT_EQ(lines(b, QStringLiteral("select chave from vorne_fis.inconsistencia_contabilizacao")),
              QStringList{QStringLiteral("88")});

    // The grants still count: the role may not change hand-over rows in place.
    EXPECT_THROW(run(b, QStringLiteral("update vorne.vorne_session set c_value = 'x'")), vorne::db::DatabaseError);

    // The rows go with their session; the files never held any.
    beto->close();
    const QString b2 = QStringLiteral("Sessao_Beto2");
    const auto again = logOn(b2, fx.server(), erptest::kBeto, erptest::kBetoPassword, 2);
    EXPECT_TRUE(lines(b2, handOver).isEmpty());
    EXPECT_TRUE(lines(b2, QStringLiteral("select chave from vorne_fis.inconsistencia_contabilizacao")).isEmpty());
    // On a folder the files never held any; on the server the rows of ended sessions went at
    // the next logon.
    EXPECT_EQ(fx.rawCount(QStringLiteral("SELECT (SELECT COUNT(*) FROM VORNE.VORNE_SESSION) + "
                                         "(SELECT COUNT(*) FROM VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO)")),
              0);
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionTables, erptest::bothBackends(), erptest::backendName);

} // namespace
