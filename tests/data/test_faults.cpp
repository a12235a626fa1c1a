// Every SQLite call of two whole paths made to fail in turn: the stock report's query (with
// the logon that opens its connection and the stored routines it calls per row) and the
// adoption of the host's session with its hand-over rows. Whatever call fails, the path must
// end with a clear error and never crash or return a wrong result as if nothing happened; the
// connection must serve the next statement; and no row of the database may change.
#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>
#include <cstdio>

#include "data/U_DataModule_Library.h"
#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/query.h"
#include "platform/widgets/language.h"
#include "tests/support/erp_fixture.h"
#include "tests/data/sqlite_faults.h"
#include "tests/support/fingerprint.h"
#include "report/ParametrosRelatorio.h"

namespace {

using erptest::sqliteOf;

// A failure reads as the database's: an Oracle-style error, or SQLite's own words for what
// went wrong (the injected call's message), never an empty or unrelated text.
void expectClearError(const QString &message)
{
    EXPECT_TRUE(message.startsWith(QLatin1String("ORA-")) || message.contains(QLatin1String("injected fault")))
        << message.toStdString();
}

// The material path of the report, every filter open, bound as the report run binds it; one
// text per row.
QStringList runReport(const QString &database)
{
    ParametrosRelatorio p;
    p.tipo = ParametrosRelatorio::Tipo::Ambos;
    p.dataFinal = QDate(2024, 4, 15);
    p.dataBase = QDate(2024, 4, 15);
    vorne::db::Query q(database);
    q.setText(p.textoSql());
    p.bind(q);
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next()) {
        QStringList row;
        for (int c = 0; c < q.fieldCount(); ++c)
            row << q.field(c).asString();
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

QString count(const QString &database, const QString &sql)
{
    vorne::db::Query q(database);
    q.setText(sql);
    q.open();
    return q.field(0).asString();
}

TEST(FaultInjection, ReportQueryFromLogonToLastRow)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("erp"));
    erptest::createFixture(folder);
    erptest::installSqliteProbe();
    const QString name = QStringLiteral("Falhas_Base");
    vorne::db::Database db(name);
    db.setParamLines({QStringLiteral("SERVER NAME=") + folder, QStringLiteral("USER NAME=") + erptest::kAna,
                      QStringLiteral("PASSWORD=") + erptest::kAnaPassword});
    // The role the report's objects are granted to, enabled as the host enables it after the
    // logon; enabling it again is harmless.
    const auto enableRole = [&name] {
        vorne::db::Query q(name);
        q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY :SENHA"));
        q.setParamText(QStringLiteral("SENHA"), erptest::kRolePassword);
        q.execute();
    };
    // The routine module is loaded once per process, before any fault is armed.
    db.open();
    enableRole();
    const QStringList expected = runReport(name);
    ASSERT_GE(expected.size(), 5); // the fixture's stock records that the report lists
    const QString materials = count(name, QStringLiteral("select count(*) from vorne_mat.material"));
    const std::string before = erptest::databaseFingerprint(sqliteOf(name));
    db.close();

    // Each round opens a new connection, so that every statement is prepared again (cold
    // caches of the engine and the routines) and the logon's calls are failed as well.
    long points = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        QString error;
        QStringList rows;
        sqlitefaults::arm(n);
        try {
            db.open();
            enableRole();
            rows = runReport(name);
        } catch (const vorne::Exception &e) {
            error = e.message();
        }
        const bool injected = sqlitefaults::injected();
        sqlitefaults::disarm();
        if (!injected) { // n is past the last call: every call has been failed once
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(rows, expected);
            break;
        }
        ++points;
        if (error.isEmpty())
            EXPECT_EQ(rows, expected) << "a failed call gave a different result without an error";
        else
            expectClearError(error);
        // The same connection (or, when the logon failed, a new one) serves the next statements.
        try {
            enableRole(); // a failed SET ROLE leaves the session without it, as on Oracle
            EXPECT_EQ(count(name, QStringLiteral("select count(*) from vorne_mat.material")), materials);
            EXPECT_EQ(runReport(name), expected);
            EXPECT_EQ(erptest::databaseFingerprint(sqliteOf(name)), before);
        } catch (const vorne::Exception &e) {
            ADD_FAILURE() << "after the failure: " << e.message().toStdString();
        }
        db.close();
    }
    std::printf("report query: %ld SQLite calls failed in turn\n", points);
    EXPECT_GT(points, 100); // logon, prepares, binds, steps and the routines' statements
}

TEST(FaultInjection, HandOverOfTheHostSession)
{
    fixture::application();
    erptest::installSqliteProbe();
    fixture::ErpFolder erp;
    long points = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        const vorne::db::DbHandle handle = erp.openHostConnection();
        for (const char *row : {"('*BDE*LANGUAGE', '2', 1)", "('*BDE*USER NAME', 'FULANO', 2)"})
            fixture::ErpFolder::execute(handle, QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values ")
                                                    + QLatin1String(row));
        const std::string before = erptest::databaseFingerprint(sqliteOf(handle));
        auto dm = std::make_unique<TDataModule_Library>();
        QString error;
        sqlitefaults::arm(n);
        try {
            dm->AdotarSessaoHost(handle);
        } catch (const vorne::Exception &e) {
            error = e.message();
        }
        const bool injected = sqlitefaults::injected();
        sqlitefaults::disarm();
        if (injected)
            ++points;
        if (error.isEmpty()) {
            // Adopted as without a fault: parameters read, rows gone, language chosen.
            EXPECT_EQ(dm->Database1.params(), QStringLiteral("LANGUAGE=2\r\nUSER NAME=FULANO\r\n"));
            EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 2);
            EXPECT_EQ(fixture::ErpFolder::column(handle, QStringLiteral("select count(*) from vorne.vorne_session")),
                      QStringList{QStringLiteral("0")});
        } else {
            expectClearError(error);
            EXPECT_EQ(erptest::databaseFingerprint(sqliteOf(handle)), before) << "a failed hand-over changed rows";
            // The host's connection is still there for its next statement.
            EXPECT_EQ(fixture::ErpFolder::column(handle, QStringLiteral("select count(*) from vorne.vorne_session")),
                      QStringList{QStringLiteral("2")});
        }
        dm.reset();
        fixture::ErpFolder::execute(handle, QStringLiteral("delete vorne.vorne_session"));
        vorne::db::Session::defaultSession().closeConnection(handle);
        if (!injected)
            break;
    }
    std::printf("hand-over: %ld SQLite calls failed in turn\n", points);
    EXPECT_GE(points, 6); // prepare, binds and steps of the read and of the delete
}

} // namespace
