// The libpq bridge on the private cluster: what each value binds as and reads back as, the
// one mapping from SQLSTATE to the Oracle errors the forms expect, logon failures, cancel and
// savepoints.

#include <QDateTime>
#include <atomic>
#include <thread>

#include "fixture.h"
#include "platform/core/value.h"
#include "platform/data_access/pg_bridge.h"
#include "tests/support/postgres_database.h"

namespace vorne::db::test {
namespace {

using vorne::test::PostgresDatabase;

// Sends statements through one pg::Connection and compares typed results, error codes and
// transaction state with the expected ones. SetUp makes the database and takes its admin
// connection, which the test bodies share as m_db. Failures go through codeOf, which turns a
// DatabaseError into its number and leaves the text in m_message, so a check on the text has to
// follow the call it is about. GoogleTest builds a new fixture for each test, so tables and hooks
// do not carry over, but roles belong to the whole cluster and the logon test drops its own.
class PgBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        VORNE_NEED_POSTGRES();
        m_database = std::make_unique<PostgresDatabase>(false);
        m_db = m_database->admin();
    }

    // Gives -1 and clears m_message when nothing is thrown, so the text of an earlier failure
    // cannot satisfy a later check. Exceptions of other types pass through and fail the test.
    int codeOf(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const DatabaseError &e) {
            m_message = e.message();
            return e.code();
        }
        m_message.clear();
        return -1;
    }

    // Members are destroyed in reverse order, so m_db, declared after m_database, goes before the
    // database it is connected to.
    std::unique_ptr<PostgresDatabase> m_database;
    std::unique_ptr<pg::Connection> m_db;
    QString m_message;
};

TEST_F(PgBridge, BindsEachValueAsOracleMeansIt)
{
    const QDateTime when = calendarDateTime(QDate(2024, 2, 29), QTime(23, 59, 58));
    // The length is given because the second byte is zero: without it the array would end after
    // "a".
    const QByteArray bytes("a\0b\xff\x01", 5);
    // The type read back can differ from the one bound: 3.0 and true return as integers, a QDate
    // as midnight of that day. The integer case is -(2^53 + 1), which a double cannot hold, so a
    // detour through double would show as a wrong last digit.
    struct Case {
        const char *what;
        QVariant bound;
        QVariant read;
    } cases[] = {
        {"integer", QVariant(qlonglong(-9007199254740993)), QVariant(qlonglong(-9007199254740993))},
        {"fraction", QVariant(2.5), QVariant(2.5)},
        {"whole double", QVariant(3.0), QVariant(qlonglong(3))},
        {"boolean", QVariant(true), QVariant(qlonglong(1))},
        {"text", QVariant(QStringLiteral("ação 'x'")), QVariant(QStringLiteral("ação 'x'"))},
        {"empty text is null", QVariant(QString()), QVariant()},
        {"date", QVariant(when), QVariant(when)},
        {"calendar day", QVariant(QDate(2020, 3, 15)), QVariant(calendarDateTime(QDate(2020, 3, 15)))},
        {"blob", QVariant(bytes), QVariant(bytes)},
        {"null", QVariant(), QVariant()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing in the statement gives $1 a type, so the type that comes back shows what the
        // binding chose.
        const pg::Result r = m_db->exec(QStringLiteral("SELECT $1"), {c.bound});
        ASSERT_EQ(r.rows(), 1);
        const QVariant v = r.value(0, 0);
        // QVariant compares numbers across types, so 3 equals 3.0; only the type check tells an
        // integer from a double.
        EXPECT_EQ(v.typeId(), c.read.typeId());
        EXPECT_EQ(v, c.read);
    }
    // Numbers keep NUMBER's decimal arithmetic; a text takes the type its place needs.
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT $1 + $2 = 0.3"), {0.1, 0.2}).value(0, 0), QVariant(qlonglong(1)));
    // The text must become a number beside 20.0: PostgreSQL has no operator between numeric and
    // text, so a parameter declared as text would be refused here.
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT 20.0 = $1"), {QStringLiteral("20")}).value(0, 0), QVariant(qlonglong(1)));
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT $1 || 'b'"), {QStringLiteral("a")}).value(0, 0), QVariant(QStringLiteral("ab")));
}

TEST_F(PgBridge, ReadsEachColumnType)
{
    // The time zone is set because a timestamptz is shown in the session's zone. '07:08:09-03'
    // reads back as 07:08:09 only at that offset; under UTC it would be 10:08:09.
    m_db->execScript(QStringLiteral(R"(
        CREATE TABLE t (n numeric, s numeric(10,2), i integer, b bigint, f double precision, v varchar(10), x text,
                        d timestamp(0), dd date, tz timestamptz, blob bytea, ok boolean);
        SET TimeZone = 'America/Sao_Paulo';
        INSERT INTO t VALUES (12345678901234567, 5.00, -7, 9000000000, 0.25, 'Obra', 'ç', '2018-11-04 00:30:00',
                              '2020-01-31', '2024-05-06 07:08:09-03', '\x00ff', true),
                             (0.125, 2.50, NULL, NULL, 3, '', NULL, NULL, NULL, NULL, NULL, false);
    )"));
    const pg::Result r = m_db->exec(QStringLiteral("SELECT * FROM t ORDER BY i NULLS LAST"));
    ASSERT_EQ(r.rows(), 2);
    EXPECT_EQ(r.name(0), QStringLiteral("n"));
    const QVariantList first = r.row(0);
    // For numeric columns the value decides the type, not the declared scale: 5.00 in s reads as
    // integer 5, while 2.50 in the same column reads as a double in the second row. The first
    // value is odd and above 2^53, so it too would be damaged by a double.
    const QVariantList expected{QVariant(qlonglong(12345678901234567)),
                                QVariant(qlonglong(5)),
                                QVariant(qlonglong(-7)),
                                QVariant(qlonglong(9000000000)),
                                QVariant(0.25),
                                QVariant(QStringLiteral("Obra")),
                                QVariant(QStringLiteral("ç")),
                                // a clock time that local time skips (summer time began) stays as stored
                                QVariant(calendarDateTime(QDate(2018, 11, 4), QTime(0, 30))),
                                QVariant(calendarDateTime(QDate(2020, 1, 31))),
                                QVariant(calendarDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))),
                                QVariant(QByteArray("\x00\xff", 2)),
                                QVariant(qlonglong(1))};
    // Stops the test on a mismatch, since the loop indexes both lists by the same column number.
    ASSERT_EQ(first.size(), expected.size());
    for (int c = 0; c < expected.size(); ++c) {
        SCOPED_TRACE(r.name(c).toStdString());
        EXPECT_EQ(first[c].typeId(), expected[c].typeId());
        EXPECT_EQ(first[c], expected[c]);
    }
    const QVariantList second = r.row(1);
    EXPECT_EQ(second[0], QVariant(0.125));
    EXPECT_EQ(second[1], QVariant(2.5));
    EXPECT_EQ(second[4], QVariant(qlonglong(3)).toDouble()); // a float column stays a double
    EXPECT_EQ(second[4].typeId(), QMetaType::Double);
    // An invalid QVariant does not equal one holding an empty string, so this also proves that ''
    // was not turned into NULL on reading.
    EXPECT_EQ(second[5], QVariant(QString())); // stored as '' by SQL text, read as it is
    for (int c : {2, 3, 6, 7, 8, 9, 10})
        EXPECT_FALSE(second[c].isValid()) << c;
    EXPECT_EQ(second[11], QVariant(qlonglong(0)));
}

TEST_F(PgBridge, MapsServerErrorsToOracleCodes)
{
    m_db->execScript(QStringLiteral(R"(
        CREATE TABLE pai (id numeric PRIMARY KEY);
        CREATE TABLE filho (id numeric PRIMARY KEY, pai numeric REFERENCES pai, nome varchar(5) NOT NULL,
                            qtd numeric CHECK (qtd >= 0));
        INSERT INTO pai VALUES (1);
        INSERT INTO filho VALUES (1, 1, 'a', 0);
        CREATE FUNCTION falha() RETURNS numeric LANGUAGE plpgsql AS
          $$ BEGIN RAISE EXCEPTION 'ORA-20123: estoque negativo no almoxarifado 10'; END $$;
    )"));
    // Each statement breaks one rule only, so new rows use id 2 to stay clear of the primary key.
    // PostgreSQL reports a missing parent and a remaining child under the same SQLSTATE, 23503,
    // yet they must give 2291 and 2292. The routine raises a general error, so its 20123 can only
    // come from the message text.
    struct Case {
        const char *what;
        QString sql;
        QVariantList params;
        int code;
    } cases[] = {
        {"unique", QStringLiteral("INSERT INTO filho VALUES (1, 1, 'b', 0)"), {}, 1},
        {"missing table", QStringLiteral("SELECT * FROM nao_existe"), {}, 942},
        {"division by zero", QStringLiteral("SELECT 1 / $1"), {QVariant(qlonglong(0))}, 1476},
        {"not a number", QStringLiteral("SELECT * FROM pai WHERE id = $1"), {QStringLiteral("abc")}, 1722},
        {"not null", QStringLiteral("INSERT INTO filho VALUES (2, 1, NULL, 0)"), {}, 1400},
        {"check", QStringLiteral("INSERT INTO filho VALUES (2, 1, 'c', -1)"), {}, 2290},
        {"parent missing", QStringLiteral("INSERT INTO filho VALUES (2, 9, 'c', 0)"), {}, 2291},
        {"child found", QStringLiteral("DELETE FROM pai"), {}, 2292},
        {"too long", QStringLiteral("INSERT INTO filho VALUES (2, 1, $1, 0)"), {QStringLiteral("abcdefg")}, 12899},
        {"missing column", QStringLiteral("SELECT nada FROM pai"), {}, 904},
        {"syntax", QStringLiteral("SELEC 1"), {}, 900},
        {"routine's own error", QStringLiteral("SELECT falha()"), {}, 20123},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codeOf([&] { m_db->exec(c.sql, c.params); }), c.code);
        // The number is padded to five digits: code 1 needs "ORA-00001: " and 942 needs
        // "ORA-00942: ".
        EXPECT_TRUE(m_message.startsWith(QStringLiteral("ORA-%1: ").arg(c.code, 5, 10, QLatin1Char('0'))))
            << m_message.toStdString();
    }
    // Looks at the message of the last case, so the routine's own error must stay at the end of
    // the table. The exact match shows that the prefix is not doubled and no server context is
    // appended.
    EXPECT_EQ(m_message, QStringLiteral("ORA-20123: estoque negativo no almoxarifado 10"));

    // A role without grants on the table (a built-in one, so the test creates none).
    EXPECT_EQ(codeOf([&] { m_db->execScript(QStringLiteral("SET ROLE pg_monitor; SELECT * FROM pai")); }), 1031);
    // Whatever role the failed script left behind, the count below needs one with rights on filho.
    // It expects the single row of the setup, so none of the failed statements may have stored
    // anything.
    m_db->execScript(QStringLiteral("RESET ROLE"));
    // The connection is usable after each failure.
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT count(*) FROM filho")).value(0, 0), QVariant(qlonglong(1)));
}

TEST_F(PgBridge, LogonFailsAsTheSqliteDriverSays)
{
    const QString role = m_database->name() + QStringLiteral("_u");
    m_db->execScript(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'certa-1'").arg(role));
    // Drops the role on every way out of the test, including a thrown exception. Errors are
    // swallowed because an exception leaving a destructor ends the program.
    struct Drop {
        pg::Connection &db;
        QString role;
        ~Drop()
        {
            try {
                db.execScript(QStringLiteral("DROP ROLE %1").arg(role));
            } catch (...) {
            }
        }
    } drop{*m_db, role};

    pg::Connection right(m_database->uri(), role, QStringLiteral("certa-1"));
    EXPECT_EQ(right.exec(QStringLiteral("SELECT session_user")).value(0, 0), QVariant(role));
    right.close();

    // A known role with a wrong password and an unknown role must give the same code and text.
    for (const QString &user : {role, QStringLiteral("ninguem_aqui")}) {
        SCOPED_TRACE(user.toStdString());
        EXPECT_EQ(codeOf([&] { pg::Connection(m_database->uri(), user, QStringLiteral("errada-9")); }), 1017);
        EXPECT_EQ(m_message, QStringLiteral("ORA-01017: invalid username/password; logon denied"));
    }
    // A password written into the address is refused, and the message does not repeat it.
    QString withPassword = m_database->uri();
    withPassword.replace(QStringLiteral("://"), QStringLiteral("://%1:certa-1@").arg(role));
    // The password in the address is the right one and the separate arguments are empty, so 12154
    // comes from refusing the address; a failed logon would give 1017.
    EXPECT_EQ(codeOf([&] { pg::Connection(withPassword, QString(), QString()); }), 12154);
    EXPECT_FALSE(m_message.contains(QStringLiteral("certa-1")));
}

TEST_F(PgBridge, CancelStopsTheRunningStatement)
{
    // From the wait hook, on the statement's own thread.
    m_db->setWaitHook([](int) { return true; });
    // The hook answers true, which asks for the cancel; if that were ignored, the statement would
    // sleep for a minute and return normally.
    EXPECT_EQ(codeOf([&] { m_db->exec(QStringLiteral("SELECT pg_sleep(60)")); }), 1013);

    // From another thread, once the statement runs.
    std::atomic<bool> running{false};
    // Answers false, so the statement goes on; the hook only signals that the wait has begun.
    m_db->setWaitHook([&](int) {
        running = true;
        return false;
    });
    // Waits for the hook's first call, since a cancel sent earlier could find no statement to
    // stop. If the hook were never called, this loop and the join below would not end.
    std::thread canceller([&] {
        while (!running)
            std::this_thread::yield();
        m_db->cancel();
    });
    EXPECT_EQ(codeOf([&] { m_db->exec(QStringLiteral("SELECT pg_sleep(60)")); }), 1013);
    canceller.join();
    // The hook refers to a local variable while m_db outlives this function, so it is removed
    // before the test returns.
    m_db->setWaitHook(nullptr);
    EXPECT_EQ(m_db->exec(QStringLiteral("SELECT 1")).value(0, 0), QVariant(qlonglong(1)));
}

TEST_F(PgBridge, SavepointUndoesUnlessReleased)
{
    m_db->execScript(QStringLiteral("CREATE TABLE log (texto text)"));
    auto texts = [&] {
        QStringList out;
        const pg::Result r = m_db->exec(QStringLiteral("SELECT texto FROM log ORDER BY texto"));
        for (int i = 0; i < r.rows(); ++i)
            out << r.value(i, 0).toString();
        return out;
    };
    {
        // Leaves scope without release, so the insert is undone. Being the outermost scope, it
        // must also end the transaction it opened.
        pg::Savepoint sp(*m_db);
        m_db->exec(QStringLiteral("INSERT INTO log VALUES ('desfeito')"));
    }
    EXPECT_FALSE(m_db->inTransaction());
    {
        pg::Savepoint outer(*m_db, "fora");
        m_db->exec(QStringLiteral("INSERT INTO log VALUES ('a')"));
        try {
            // The insert into the missing table throws before release, so unwinding destroys inner
            // and undoes 'b' before the handler runs. Without that rollback PostgreSQL would
            // refuse 'c', because an error blocks further statements in the transaction.
            pg::Savepoint inner(*m_db, "dentro");
            m_db->exec(QStringLiteral("INSERT INTO log VALUES ('b')"));
            m_db->exec(QStringLiteral("INSERT INTO nao_existe VALUES (1)"));
            inner.release();
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.code(), 942);
        }
        // The failure inside spoiled only the inner scope.
        m_db->exec(QStringLiteral("INSERT INTO log VALUES ('c')"));
        outer.release();
    }
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));

    // A failure caught inside the outermost scope leaves nothing to commit: release says so.
    pg::Savepoint spoiled(*m_db);
    m_db->exec(QStringLiteral("INSERT INTO log VALUES ('d')"));
    EXPECT_EQ(codeOf([&] { m_db->exec(QStringLiteral("SELECT 1 / 0")); }), 1476);
    // PostgreSQL answers a COMMIT of a failed transaction with a rollback and no error, so release
    // itself has to report 2091. The row 'd' is lost, leaving 'a' and 'c'.
    EXPECT_EQ(codeOf([&] { spoiled.release(); }), 2091);
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(texts().size(), 2);
}

} // namespace
} // namespace vorne::db::test
