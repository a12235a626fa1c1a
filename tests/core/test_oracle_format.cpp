// The database's format models. Their behaviour in statements is tested through SQL in
// tests/data_access; here what SQL cannot show: the error numbers they raise, and reading a
// date whose local midnight does not exist (this file also runs in America/Sao_Paulo).

#include "platform/core/oracle_format.h"
#include "platform/core/value.h"

#include <gtest/gtest.h>

namespace {

namespace oracle = vorne::oracle;

TEST(OracleFormat, ReadsDatesAsCalendarValues)
{
    // Sao Paulo's summer time began at midnight of 2018-11-04: read through local time,
    // the day would not exist.
    const QDateTime d = oracle::parseDate(QStringLiteral("04/11/2018"), QStringLiteral("DD/MM/YYYY"));
    ASSERT_TRUE(d.isValid());
    EXPECT_EQ(vorne::dateTimeText(d), QStringLiteral("2018-11-04 00:00:00"));
    EXPECT_EQ(oracle::formatDate(d, QStringLiteral("YYYY-MON-DD HH24:MI")), QStringLiteral("2018-NOV-04 00:00"));
    EXPECT_EQ(vorne::dateTimeText(oracle::dateToUnit(d, QStringLiteral("MM"), true)),
              QStringLiteral("2018-11-01 00:00:00"));
}

TEST(OracleFormat, FailuresCarryTheOracleErrorNumber)
{
    const auto code = [](auto &&call) {
        try {
            call();
        } catch (const oracle::FormatError &e) {
            return e.code();
        }
        return 0;
    };
    const QDateTime day = vorne::calendarDateTime(QDate(2024, 1, 15));
    EXPECT_EQ(code([&] { oracle::formatDate(day, QStringLiteral("DD/XX")); }), 1821);
    EXPECT_EQ(code([] { oracle::parseDate(QStringLiteral("15/ab/2024"), QStringLiteral("DD/MM/YYYY")); }), 1858);
    EXPECT_EQ(code([] { oracle::parseDate(QStringLiteral("31/02/2024"), QStringLiteral("DD/MM/YYYY")); }), 1861);
    EXPECT_EQ(code([] { oracle::parseDate(QStringLiteral("15/01/2024 x"), QStringLiteral("DD/MM/YYYY")); }), 1861);
    EXPECT_EQ(code([&] { oracle::dateToUnit(day, QStringLiteral("FORTNIGHT"), false); }), 1821);
    EXPECT_EQ(code([] { oracle::checkedDate(vorne::calendarDateTime(QDate(10000, 1, 1))); }), 1841);
    EXPECT_EQ(code([&] { oracle::checkedDate(day); }), 0);
    // A format error is a conversion error to code that knows nothing of Oracle.
    EXPECT_THROW(oracle::parseDate(QStringLiteral("x"), QStringLiteral("DD")), vorne::ConvertError);
}

} // namespace
