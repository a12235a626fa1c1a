// A field's conversions between dates, day numbers and texts. Also run in America/Sao_Paulo
// (tests_data_access_sao_paulo), where counting through local time is off by the zone's
// 1899 offset and local midnight of 2018-11-04 does not exist.

#include "platform/core/exception.h"
#include "platform/core/value.h"
#include "platform/data_access/query.h"

#include <gtest/gtest.h>

using vorne::db::Field;

TEST(Field, DatesAndDayNumbersAreCalendarValues)
{
    const Field date(QStringLiteral("D"), QVariant(vorne::parseDateTime(u"2024-01-15")));
    EXPECT_DOUBLE_EQ(date.asFloat(), 45306.0); // not 45305.995509
    EXPECT_EQ(date.asString(), QStringLiteral("2024-01-15 00:00:00"));

    const Field number(QStringLiteral("N"), QVariant(43408.25));
    EXPECT_EQ(vorne::dateTimeText(number.asDateTime()), QStringLiteral("2018-11-04 06:00:00"));

    // A text holding a date whose local midnight was skipped by summer time.
    const Field text(QStringLiteral("T"), QVariant(QStringLiteral("2018-11-04")));
    const QDateTime read = text.asDateTime();
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(vorne::dateTimeText(read), QStringLiteral("2018-11-04 00:00:00"));
    EXPECT_DOUBLE_EQ(Field(QStringLiteral("D"), QVariant(read)).asFloat(), 43408.0);

    EXPECT_THROW(Field(QStringLiteral("T"), QVariant(QStringLiteral("2018-11-31"))).asDateTime(), vorne::ConvertError);
    EXPECT_EQ(Field(QStringLiteral("N"), QVariant(0.1 + 0.2)).asString(), QStringLiteral("0.3"));
}
