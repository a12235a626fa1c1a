// Values and their texts. The same cases run twice: in the zone the tests run in, and in
// America/Sao_Paulo (tests_core_sao_paulo), the product's own zone, whose local time once
// skipped midnight and whose 1899 offset (-3:06:28) is not a whole number of minutes: a day
// number or a date text that passed through local time shows there.

#include "platform/core/value.h"

#include <QTimeZone>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using vorne::calendarDateTime;

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return calendarDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

struct DayCase {
    const char *name;
    QDateTime value;
    double days;
};

TEST(Value, DayNumbersCountCalendarDays)
{
    const DayCase cases[] = {
        {"day zero", at(1899, 12, 30), 0.0},
        {"six in the morning is a quarter", at(1899, 12, 30, 6), 0.25},
        {"two days after day zero", at(1900, 1, 1), 2.0},
        // The value the Sao Paulo probe read as 45305.995509 (local midnight of 1899 lies
        // 6 min 28 s off a whole hour there).
        {"2024-01-15", at(2024, 1, 15), 45306.0},
        {"three hours", at(2024, 1, 15, 3), 45306.125},
        // Sao Paulo's summer time began at midnight: no local 00:00 existed that day.
        {"midnight skipped by summer time", at(2018, 11, 4), 43408.0},
        {"before day zero", at(1899, 12, 29, 12), -0.5},
    };
    for (const DayCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(vorne::toDays(c.value), c.days);
        const QDateTime back = vorne::fromDays(c.days);
        EXPECT_EQ(back.date(), c.value.date());
        EXPECT_EQ(back.time(), c.value.time());
    }
    // A fraction a hair below the next midnight rounds to it, not to 24:00 of the same day.
    EXPECT_EQ(vorne::dateTimeText(vorne::fromDays(45306.9999999999)), QStringLiteral("2024-01-16 00:00:00"));
    EXPECT_FALSE(vorne::fromDays(std::nan("")).isValid());
}

struct TextCase {
    const char *text;
    const char *printed; // null: not a date
};

TEST(Value, DateTextsReadAndPrintExactly)
{
    const TextCase cases[] = {
        {"2024-01-15 10:20:30", "2024-01-15 10:20:30"},
        {"2024-01-15", "2024-01-15 00:00:00"},
        {"2018-11-04", "2018-11-04 00:00:00"}, // no local midnight in Sao Paulo that day
        {"2018-11-04 00:30:00", "2018-11-04 00:30:00"},
        {"2019-02-16 23:30:00", "2019-02-16 23:30:00"}, // the hour summer time repeated
        {"  2024-01-15 10:20  ", "2024-01-15 10:20:00"},
        {"2024-01-15T10:20:30", "2024-01-15 10:20:30"},
        {"2024-01-15 10:20:30.250", "2024-01-15 10:20:30"},
        {"2024-02-30", nullptr},
        {"2024-01-15 24:00:00", nullptr},
        {"2024-01-15 10:20:3x", nullptr},
        {"2024-01-15 10:20:30.", nullptr},
        {"2024-1-15", nullptr},
        {"15/01/2024", nullptr},
        {"", nullptr},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = true;
        const QDateTime v = vorne::parseDateTime(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.printed != nullptr);
        EXPECT_EQ(v.isValid(), ok);
        if (c.printed) {
            EXPECT_EQ(vorne::dateTimeText(v), QString::fromUtf8(c.printed));
        }
    }
    EXPECT_EQ(vorne::parseDateTime(QStringLiteral("2024-01-15 10:20:30.250")).time().msec(), 250);
    // Day numbers of parsed texts: the two mechanisms agree.
    EXPECT_DOUBLE_EQ(vorne::toDays(vorne::parseDateTime(QStringLiteral("2024-01-15"))), 45306.0);
    EXPECT_EQ(vorne::dateTimeText(QDate(2018, 11, 4)), QStringLiteral("2018-11-04 00:00:00"));
    EXPECT_EQ(vorne::dateTimeText(QDateTime()), QString());
}

TEST(Value, NumberTextIsWhatTheDatabaseReads)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {10, "10"},
        {-3, "-3"},
        {2.5, "2.5"},
        {0.1 + 0.2, "0.3"}, // fifteen digits, as stored
        {-0.000123, "-0.000123"},
        {1e-7, "0.0000001"},   // never an exponent
        {1e-20, "0.00000000000000000001"},
        {1e20, "100000000000000000000"},
        {123456789012.345, "123456789012.345"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vorne::numberText(c.value), QString::fromLatin1(c.text));
        bool ok = false;
        EXPECT_DOUBLE_EQ(vorne::parseNumber(vorne::numberText(c.value), &ok), c.value);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    vorne::parseNumber(u"1,5", &ok); // the database's decimals are dots
    EXPECT_FALSE(ok);
    vorne::parseNumber(u"", &ok);
    EXPECT_FALSE(ok);
}

TEST(Value, DatabaseAndDisplayTexts)
{
    EXPECT_TRUE(vorne::databaseText(QVariant()).isNull());
    EXPECT_EQ(vorne::databaseText(QVariant(qlonglong(42))), QStringLiteral("42"));
    EXPECT_EQ(vorne::databaseText(QVariant(1234.5)), QStringLiteral("1234.5"));
    EXPECT_EQ(vorne::databaseText(QVariant(true)), QStringLiteral("1"));
    EXPECT_EQ(vorne::databaseText(QVariant(at(2018, 11, 4, 0, 30))), QStringLiteral("2018-11-04 00:30:00"));
    EXPECT_EQ(vorne::databaseText(QVariant(QDate(2024, 1, 15))), QStringLiteral("2024-01-15 00:00:00"));

    const vorne::FormatSettings br = vorne::FormatSettings::brazil();
    EXPECT_EQ(vorne::displayText(QVariant(), QStringLiteral("0.00"), br), QString());
    EXPECT_EQ(vorne::displayText(QVariant(qlonglong(1234)), QString(), br), QStringLiteral("1234"));
    EXPECT_EQ(vorne::displayText(QVariant(qlonglong(1234)), QStringLiteral("#,0.00"), br), QStringLiteral("1.234,00"));
    EXPECT_EQ(vorne::displayText(QVariant(1234.5), QString(), br), QStringLiteral("1234,5"));
    EXPECT_EQ(vorne::displayText(QVariant(2.675), QStringLiteral("0.00"), br), QStringLiteral("2,68"));
    // A number delivered as text takes a number mask; a text that is no number stays.
    EXPECT_EQ(vorne::displayText(QVariant(QStringLiteral("1234.5")), QStringLiteral("#,0.00"), br),
              QStringLiteral("1.234,50"));
    EXPECT_EQ(vorne::displayText(QVariant(QStringLiteral("abc")), QStringLiteral("#,0.00"), br), QStringLiteral("abc"));
    EXPECT_EQ(vorne::displayText(QVariant(at(2018, 11, 4)), QString(), br), QStringLiteral("04/11/2018"));
    EXPECT_EQ(vorne::displayText(QVariant(QDate(2018, 11, 4)), QString(), br), QStringLiteral("04/11/2018"));
    EXPECT_EQ(vorne::displayText(QVariant(at(2018, 11, 4, 0, 30)), QString(), br), QStringLiteral("04/11/2018 00:30:00"));
    EXPECT_EQ(vorne::displayText(QVariant(QDate(2018, 11, 4)), QStringLiteral("dd/mm/yyyy hh:nn"), br),
              QStringLiteral("04/11/2018 00:00"));
}

// In the Sao Paulo run, makes sure the zone is really in effect, so that the cases above
// cannot pass for want of it.
TEST(Value, RunsInTheZoneItWasGiven)
{
    const char *tz = std::getenv("TZ");
    if (!tz || QByteArray(tz) != "America/Sao_Paulo")
        GTEST_SKIP() << "runs in the local zone; tests_core_sao_paulo runs in America/Sao_Paulo";
    const QDateTime local(QDate(2024, 1, 15), QTime(12, 0));
    EXPECT_EQ(local.offsetFromUtc(), -3 * 3600);
    // The trap the conversions avoid: local midnight of that day does not exist.
    EXPECT_FALSE(QDateTime(QDate(2018, 11, 4), QTime(0, 0)).isValid());
}

} // namespace
