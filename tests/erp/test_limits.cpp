// What a session meets when others share the database, through the "ORACLE" driver on the
// handmade fixture: writers that wait and then say so, readers that keep their snapshot,
// transactions kept to one schema file, statements stopped (by the user, another thread or
// the session's time limit), schema files checked at logon, the settings file's encoding,
// and role passwords that cannot be guessed quickly.

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <sqlite3.h>
#include <thread>

#include "platform/data_access/error.h"
#include "platform/data_access/settings.h"
#include "platform/data_access/sqlite_bridge.h"
#include "platform/data_access/statement_watcher.h"
#include "tests/support/erp_fixture.h"

namespace {

using erptest::DriverFixture;
using erptest::errorOf;
using erptest::scalar;
using vorne::db::DatabaseError;

// The ERP's wording of an error text, as the error dialog asks for it.
QString wording(const QString &db, const QString &text)
{
    vorne::db::Query q(db);
    q.setText(QStringLiteral("select vorne.pkg_erro.mensagem_erro(:1) mensagem from dual"));
    q.setParamText(QStringLiteral("1"), text);
    q.open();
    return q.field(0).asString();
}

QString rawScalar(const QString &folder, const QString &sql)
{
    vorne::erp::ErpDatabase db(folder);
    vorne::db::sqlite::Statement st(db.handle(), sql);
    return st.step() ? st.text(0) : QString();
}

// A deployment settings file with the given [Limits], used while the object lives.
class Limits {
public:
    explicit Limits(const QByteArray &limits)
    {
        QFile f(m_dir.filePath(QStringLiteral("vorne.ini")));
        f.open(QIODevice::WriteOnly);
        f.write("[Limits]\n" + limits);
        f.close();
        m_previous = qgetenv("VORNE_SETTINGS");
        qputenv("VORNE_SETTINGS", f.fileName().toLocal8Bit());
    }
    ~Limits() { qputenv("VORNE_SETTINGS", m_previous); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

// Runs for minutes unless stopped: every combination of nine material lists.
const QString kEndless = QStringLiteral(
    "SELECT COUNT(*) FROM VORNE_MAT.MATERIAL A, VORNE_MAT.MATERIAL B, VORNE_MAT.MATERIAL C, VORNE_MAT.MATERIAL D, "
    "VORNE_MAT.MATERIAL E, VORNE_MAT.MATERIAL F, VORNE_MAT.MATERIAL G, VORNE_MAT.MATERIAL H, VORNE_MAT.MATERIAL I");

TEST(Limits, WriterWaitsThenFailsInPortugueseAndReadersKeepTheirSnapshot)
{
    const Limits limits("BusyTimeout=1\n");
    DriverFixture fx(QStringLiteral("Lim_Admin"), erptest::kAdmin, erptest::kAdminPassword, QString(), QString());
    const QString db = QStringLiteral("Lim_Admin");
    const QString nome = QStringLiteral("SELECT NOME FROM VORNE_MAT.FAMILIA WHERE CODIGO_FAMILIA = 1");
    const QString before = scalar(db, nome);

    // Another program writes VORNE_MAT and has not committed yet.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fx.folder + QStringLiteral("/VORNE_MAT.sqlite")).constData(), &other), SQLITE_OK);
    vorne::db::sqlite::exec(other, QStringLiteral("BEGIN IMMEDIATE; UPDATE FAMILIA SET NOME = 'pendente' WHERE CODIGO_FAMILIA = 1"));

    // The reader is not blocked and sees the committed state.
    EXPECT_EQ(scalar(db, nome), before);
    // The writer waits its second, then fails with a Portuguese message, and wrote nothing.
    const DatabaseError busy = errorOf(db, QStringLiteral("UPDATE VORNE_MAT.FAMILIA SET NOME = 'nosso' WHERE CODIGO_FAMILIA = 2"));
    EXPECT_EQ(busy.code(), 54) << busy.what();
    EXPECT_TRUE(busy.message().contains(QStringLiteral("Recurso ocupado: outra sessão está gravando"))) << busy.what();
    EXPECT_EQ(wording(db, busy.message()),
              QStringLiteral("Recurso ocupado: outra sessão está gravando no banco de dados. Nada foi gravado; tente "
                             "novamente em instantes."));
    vorne::db::sqlite::exec(other, QStringLiteral("COMMIT"));
    sqlite3_close(other);

    EXPECT_EQ(scalar(db, nome), QStringLiteral("pendente"));
    EXPECT_NE(scalar(db, QStringLiteral("SELECT NOME FROM VORNE_MAT.FAMILIA WHERE CODIGO_FAMILIA = 2")), QStringLiteral("nosso"));
    // Once the other writer is done, the same write goes through.
    EXPECT_EQ(errorOf(db, QStringLiteral("UPDATE VORNE_MAT.FAMILIA SET NOME = 'nosso' WHERE CODIGO_FAMILIA = 2")).code(), 0);
    EXPECT_EQ(rawScalar(fx.folder, QStringLiteral("PRAGMA VORNE_MAT.journal_mode")), QStringLiteral("wal"));
}

TEST(Limits, ATransactionWritesOneSchemaFileOrNothing)
{
    DriverFixture fx(QStringLiteral("Lim_Dois"), erptest::kAdmin, erptest::kAdminPassword, QString(), QString());
    const QString db = QStringLiteral("Lim_Dois");
    const DatabaseError e = errorOf(db, QStringLiteral(
        "BEGIN UPDATE VORNE_MAT.FAMILIA SET NOME = 'A' WHERE CODIGO_FAMILIA = 1; "
        "UPDATE VORNE_FIS.EMPRESA SET RAZAO_SOCIAL = 'B' WHERE CODIGO_EMPRESA = 1; END;"));
    EXPECT_EQ(e.code(), 2055) << e.what();
    EXPECT_NE(rawScalar(fx.folder, QStringLiteral("SELECT NOME FROM VORNE_MAT.FAMILIA WHERE CODIGO_FAMILIA = 1")), QStringLiteral("A"));
    EXPECT_NE(rawScalar(fx.folder, QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNE_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1")),
              QStringLiteral("B"));
    // One file, or one file and the session's own tables, commits.
    EXPECT_EQ(errorOf(db, QStringLiteral("BEGIN UPDATE VORNE_MAT.FAMILIA SET NOME = 'A' WHERE CODIGO_FAMILIA = 1; "
                                         "DELETE VORNE.VORNE_SESSION; END;"))
                  .code(),
              0);
    EXPECT_EQ(rawScalar(fx.folder, QStringLiteral("SELECT NOME FROM VORNE_MAT.FAMILIA WHERE CODIGO_FAMILIA = 1")), QStringLiteral("A"));
}

// Stops the first statement it sees, as the cancel window's button does.
struct CancelAtOnce : vorne::db::StatementWatcher {
    int finishedCount = 0;
    bool running(int) override { return true; }
    void finished() override { ++finishedCount; }
};

TEST(Limits, StatementsStopAndTheConnectionGoesOn)
{
    DriverFixture fx(QStringLiteral("Lim_Para"));
    const QString db = QStringLiteral("Lim_Para");

    // The user's cancel.
    CancelAtOnce watcher;
    vorne::db::setStatementWatcher(&watcher);
    const DatabaseError cancelled = errorOf(db, kEndless);
    vorne::db::setStatementWatcher(nullptr);
    EXPECT_EQ(cancelled.code(), 1013) << cancelled.what();
    EXPECT_EQ(watcher.finishedCount, 1);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.FAMILIA")), QStringLiteral("3"));

    // Another thread (vorne-db's Ctrl+C): it keeps asking until the statement has started.
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        while (!done.load() && !fx.db->interrupt())
            std::this_thread::yield();
    });
    const DatabaseError interrupted = errorOf(db, kEndless);
    done.store(true);
    stopper.join();
    EXPECT_EQ(interrupted.code(), 1013) << interrupted.what();
    EXPECT_EQ(wording(db, interrupted.message()),
              QStringLiteral("Operação cancelada pelo usuário."));
    EXPECT_FALSE(fx.db->interrupt()); // nothing running
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.FAMILIA")), QStringLiteral("3"));
}

TEST(Limits, TheSessionsTimeLimitStopsALongStatement)
{
    // For every session, or for one account's (the other accounts have none here).
    for (const QByteArray &settings : {QByteArray("StatementTimeLimit=1\n"),
                                       QByteArray("StatementTimeLimit=0\nStatementTimeLimit.ANA=1\n")}) {
        SCOPED_TRACE(settings.toStdString());
        const Limits limits(settings);
        DriverFixture fx(QStringLiteral("Lim_Tempo"));
        const QString db = QStringLiteral("Lim_Tempo");
        const DatabaseError e = errorOf(db, kEndless);
        EXPECT_EQ(e.code(), 2393) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("tempo limite de 1 s"))) << e.what();
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.FAMILIA")), QStringLiteral("3"));
    }
}

TEST(Limits, ABrokenSchemaFileIsNamedAtLogon)
{
    struct Case {
        const char *name;
        std::function<void(const QString &file)> breakIt;
        int code;
    };
    const Case cases[] = {
        {"missing", [](const QString &f) { QFile::remove(f); }, 1157},
        {"empty", [](const QString &f) { QFile(f).resize(0); }, 1157},
        {"not_a_database",
         [](const QString &f) {
             QFile file(f);
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray(8192, 'x'));
         },
         1578},
    };
    DriverFixture model(QStringLiteral("Lim_Modelo"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        for (const QString &schema : vorne::erp::schemaNames())
            QFile::copy(model.folder + QLatin1Char('/') + schema + QStringLiteral(".sqlite"),
                        dir.filePath(schema + QStringLiteral(".sqlite")));
        const QString file = dir.filePath(QStringLiteral("VORNE_MAT.sqlite"));
        c.breakIt(file);
        vorne::db::Database db(QStringLiteral("Lim_Quebrado"));
        db.setParamLines({QStringLiteral("SERVER NAME=") + dir.path(), QStringLiteral("USER NAME=ANA"),
                          QStringLiteral("PASSWORD=") + erptest::kAnaPassword});
        try {
            db.open();
            ADD_FAILURE() << "logged on";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            EXPECT_TRUE(e.message().contains(file)) << e.what();
        }
    }
}

TEST(Limits, ASettingsFileThatIsNotUtf8IsRefusedNamingItsLine)
{
    struct Case {
        const char *name;
        QByteArray text;
        int line; // 0: accepted
    };
    const Case cases[] = {
        {"utf8", "[Connection]\nUserName=JOÃO\n", 0},
        {"utf8_bom", "\xEF\xBB\xBF[Connection]\nUserName=ANA\n", 0},
        {"latin1_user", "[Connection]\r\nUserName=JO\xC3O\r\n", 2},
        {"utf16", QByteArray("\xFF\xFE[\0C\0", 6), 1},
        {"utf16_without_mark", QByteArray("[\0C\0]\0\n\0", 8), 1},
        {"truncated_sequence", "[Aliases]\nA=b\nB=\xE2\x82\n", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            vorne::db::checkSettingsText(c.text, QStringLiteral("/etc/vorne.ini"));
            EXPECT_EQ(c.line, 0);
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("/etc/vorne.ini"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("(linha %1)").arg(c.line))) << e.what();
        }
    }
    // The reader of the settings applies it.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("vorne.ini")));
    f.open(QIODevice::WriteOnly);
    f.write("[Limits]\nBusyTimeout=5\n[Connection]\nUserName=JO\xC3O\n");
    f.close();
    const QByteArray previous = qgetenv("VORNE_SETTINGS");
    qputenv("VORNE_SETTINGS", f.fileName().toLocal8Bit());
    EXPECT_THROW(vorne::db::deploymentSettingsGroup(QStringLiteral("Limits")), DatabaseError);
    qputenv("VORNE_SETTINGS", previous);
}

TEST(Limits, WrongRolePasswordsAreAnsweredMoreAndMoreSlowly)
{
    DriverFixture fx(QStringLiteral("Lim_Papel"), erptest::kAna, erptest::kAnaPassword, QString(), QString());
    const QString db = QStringLiteral("Lim_Papel");
    const QString wrong = QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY Errada1");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(errorOf(db, wrong).code(), 1979);
    EXPECT_EQ(errorOf(db, wrong).code(), 1979);
    const qint64 two = clock.elapsed();
    EXPECT_EQ(errorOf(db, wrong).code(), 1979);
    // A deliberate wait, so only lower bounds: 0.25 s, 0.5 s, then 1 s.
    EXPECT_GE(two, 750);
    EXPECT_GE(clock.elapsed() - two, 1000);
    // The right password still works.
    EXPECT_EQ(errorOf(db, QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY \"%1\"").arg(erptest::kRolePassword)).code(), 0);
}

} // namespace
