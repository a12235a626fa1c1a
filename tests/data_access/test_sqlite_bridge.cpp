// The SQLite bridge the driver and the routine module share: binding rules, the error
// mapping with the Oracle code carried as data, the statement cache, and the savepoint that
// undoes unless released.

#include "platform/core/exception.h"
#include "platform/core/value.h"
#include "platform/data_access/sqlite_bridge.h"

#include <gtest/gtest.h>

namespace sq = vorne::db::sqlite;
using vorne::db::DatabaseError;

namespace {

struct Db {
    sq::Connection db{QStringLiteral(":memory:")};
    qint64 count(const char *table)
    {
        sq::Statement st(db, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table));
        st.step();
        return st.int64(0);
    }
};

// Registered functions that fail in the ways the driver's built-ins and routines do.
void failWithCode(sqlite3_context *ctx, int, sqlite3_value **)
{
    // A wording without any "ORA-" in it: the code can only come as data.
    sq::resultError(ctx, DatabaseError(QStringLiteral("número inválido"), 1722));
}

void failWithAbort(sqlite3_context *ctx, int, sqlite3_value **)
{
    try {
        vorne::abortSilently();
    } catch (...) {
        sq::resultException(ctx);
    }
}

} // namespace

TEST(SqliteBridge, BindsByOracleRules)
{
    Db d;
    const struct {
        const char *name;
        QVariant value;
        const char *type;
        const char *text;
    } cases[] = {
        {"null", QVariant(), "null", ""},
        {"empty text is NULL", QVariant(QString("")), "null", ""},
        {"text", QVariant(QStringLiteral("Peça")), "text", "Peça"},
        {"bool as integer", QVariant(true), "integer", "1"},
        {"integer", QVariant(qlonglong(42)), "integer", "42"},
        {"double", QVariant(2.5), "real", "2.5"},
        // Dates as the database's date text, also on a day without a local midnight.
        {"date", QVariant(QDate(2018, 11, 4)), "text", "2018-11-04 00:00:00"},
        {"date and time", QVariant(vorne::calendarDateTime(QDate(2024, 1, 15), QTime(10, 20, 30))), "text",
         "2024-01-15 10:20:30"},
        {"blob", QVariant(QByteArray("\x01\x02", 2)), "blob", "\x01\x02"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sq::Statement st(d.db, QStringLiteral("SELECT typeof(?1), CAST(?1 AS TEXT)"));
        st.bind(1, c.value);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.text(0), QString::fromUtf8(c.type));
        EXPECT_EQ(st.text(1), QString::fromUtf8(c.text));
    }
    // Reading gives what SQLite stored.
    sq::Statement st(d.db, QStringLiteral("SELECT 7, 1.5, 'x', NULL"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.value(0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(st.value(1).typeId(), QMetaType::Double);
    EXPECT_EQ(st.value(2), QVariant(QStringLiteral("x")));
    EXPECT_FALSE(st.value(3).isValid());
}

TEST(SqliteBridge, ErrorsCarryTheirOracleCode)
{
    Db d;
    sqlite3_create_function_v2(d.db, "FAIL_CODE", 0, SQLITE_UTF8, nullptr, failWithCode, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(d.db, "FAIL_ABORT", 0, SQLITE_UTF8, nullptr, failWithAbort, nullptr, nullptr, nullptr);

    try {
        sq::Statement st(d.db, QStringLiteral("SELECT FAIL_CODE()"));
        st.step();
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 1722);
        EXPECT_EQ(e.message(), QStringLiteral("número inválido"));
    }
    // Any exception type comes back as itself.
    {
        sq::Statement st(d.db, QStringLiteral("SELECT FAIL_ABORT()"));
        EXPECT_THROW(st.step(), vorne::Abort);
    }
    // SQLite's own failures map to the nearest Oracle error.
    try {
        sq::Statement st(d.db, QStringLiteral("SELECT * FROM NOWHERE"));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 942);
        EXPECT_EQ(e.message(), QStringLiteral("ORA-00942: table or view does not exist: NOWHERE"));
    }
    sq::exec(d.db, QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY)"));
    sq::exec(d.db, QStringLiteral("INSERT INTO T VALUES (1)"));
    try {
        sq::exec(d.db, QStringLiteral("INSERT INTO T VALUES (1)"));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 1);
    }
    // A text that merely looks like an Oracle error is not read for a code.
    EXPECT_EQ(sq::error(SQLITE_ERROR, QStringLiteral("ORA-20001: wording")).code(), 0);
}

TEST(SqliteBridge, SavepointUndoesUnlessCommitted)
{
    Db d;
    sq::exec(d.db, QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    try {
        sq::Savepoint sp(d.db);
        sq::exec(d.db, QStringLiteral("INSERT INTO T VALUES (1)"));
        sq::exec(d.db, QStringLiteral("INSERT INTO NOWHERE VALUES (2)"));
        sp.release();
    } catch (const DatabaseError &) {
    }
    EXPECT_EQ(d.count("T"), 0);
    {
        sq::Savepoint sp(d.db);
        sq::exec(d.db, QStringLiteral("INSERT INTO T VALUES (1)"));
        sp.release();
    }
    EXPECT_EQ(d.count("T"), 1);
    // Nested: the inner one undone, the outer kept.
    {
        sq::Savepoint outer(d.db, "outer_sp");
        sq::exec(d.db, QStringLiteral("INSERT INTO T VALUES (2)"));
        {
            sq::Savepoint inner(d.db, "inner_sp");
            sq::exec(d.db, QStringLiteral("INSERT INTO T VALUES (3)"));
        }
        outer.release();
    }
    EXPECT_EQ(d.count("T"), 2);
    EXPECT_TRUE(sqlite3_get_autocommit(d.db)); // nothing left open
}

// A RELEASE that fails (here the commit of a deferred foreign key that does not hold) rolls
// the work back and closes the savepoint: no transaction stays open behind the error.
TEST(SqliteBridge, FailingReleaseRollsBackAndCloses)
{
    Db d;
    sq::exec(d.db, QStringLiteral("PRAGMA foreign_keys = ON; CREATE TABLE P (ID INTEGER PRIMARY KEY);"
                                  "CREATE TABLE C (PID INTEGER REFERENCES P (ID) DEFERRABLE INITIALLY DEFERRED)"));
    {
        sq::Savepoint sp(d.db, "block");
        sq::exec(d.db, QStringLiteral("INSERT INTO C VALUES (7)"));
        try {
            sp.release();
            ADD_FAILURE() << "the release did not fail";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.code(), 2291);
        }
        EXPECT_TRUE(sqlite3_get_autocommit(d.db)) << "the transaction stayed open";
        EXPECT_EQ(d.count("C"), 0);
    }
    // The connection takes new work at once.
    sq::Savepoint sp(d.db, "block");
    sq::exec(d.db, QStringLiteral("INSERT INTO P VALUES (7); INSERT INTO C VALUES (7)"));
    sp.release();
    EXPECT_EQ(d.count("C"), 1);
}

// The connection's cache prepares a text once; a text in use (a routine running the text of
// the statement that calls it) gets a statement of its own; a statement goes back reset and
// unbound; text after the statement is refused, never dropped.
TEST(SqliteBridge, StatementCache)
{
    Db d;
    sq::exec(d.db, QStringLiteral("CREATE TABLE T (ID INTEGER); INSERT INTO T VALUES (1), (2)"));
    const QByteArray sql = "SELECT ID FROM T WHERE ID >= ?1 ORDER BY ID";
    sqlite3_stmt *first = nullptr;
    {
        sq::Statement st(d.db.statements(), sql);
        first = st.handle();
        st.bind(1, 1);
        ASSERT_TRUE(st.step());
        sq::Statement nested(d.db.statements(), sql);
        EXPECT_NE(nested.handle(), first);
        nested.bind(1, 2);
        ASSERT_TRUE(nested.step());
        EXPECT_EQ(nested.int64(0), 2);
        EXPECT_EQ(st.int64(0), 1); // the outer one kept its row
    }
    {
        sq::Statement again(d.db.statements(), sql);
        EXPECT_EQ(again.handle(), first);
        EXPECT_FALSE(again.step()) << "the binding of the last use was kept"; // NULL matches nothing
    }
    // Another writer is not blocked by a statement resting in the cache.
    EXPECT_EQ(sqlite3_stmt_busy(first), 0);
    for (const char *text : {"SELECT 1; DELETE FROM T", "SELECT 1; garbage"}) {
        try {
            sq::Statement st(d.db.statements(), QByteArray(text));
            ADD_FAILURE() << text;
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.code(), 933) << text;
        }
        EXPECT_THROW(sq::Statement(d.db, QString::fromLatin1(text)), DatabaseError) << text;
    }
    EXPECT_EQ(d.count("T"), 2);
}
