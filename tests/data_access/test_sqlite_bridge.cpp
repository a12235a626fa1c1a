// The SQLite bridge the driver and the routine module share: binding rules, the error
// mapping with the Oracle code carried as data, and the savepoint that undoes unless
// committed.

#include "platform/core/exception.h"
#include "platform/core/value.h"
#include "platform/data_access/sqlite_bridge.h"

#include <gtest/gtest.h>

namespace sq = vorne::db::sqlite;
using vorne::db::DatabaseError;

namespace {

struct Db {
    sqlite3 *db = nullptr;
    Db()
    {
        sqlite3_open(":memory:", &db);
        sqlite3_extended_result_codes(db, 1);
    }
    ~Db() { sqlite3_close(db); }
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
        sp.commit();
    } catch (const DatabaseError &) {
    }
    EXPECT_EQ(d.count("T"), 0);
    {
        sq::Savepoint sp(d.db);
        sq::exec(d.db, QStringLiteral("INSERT INTO T VALUES (1)"));
        sp.commit();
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
        outer.commit();
    }
    EXPECT_EQ(d.count("T"), 2);
    EXPECT_TRUE(sqlite3_get_autocommit(d.db)); // nothing left open
}
