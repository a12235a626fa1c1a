// Values and their texts. The same cases run twice: in the zone the tests run in, and in
// America/Sao_Paulo (tests_core_sao_paulo), the product's own zone, whose local time once
// skipped midnight and whose 1899 offset (-3:06:28) is not a whole number of minutes: a day
// number or a date text that passed through local time shows there.

#include "platform/core/value.h"

#include <QTimeZone>
#include <cmath>
#include <cstdlib>
#include <limits>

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

TEST(Value, WholeNumbersWrittenInOptionsAndSettings)
{
    struct Case {
        const char16_t *text;
        qint64 min, max;
        std::optional<qint64> expected;
    };
    const qint64 big = std::numeric_limits<qint64>::max();
    const Case cases[] = {
        {u"30", 0, 86400, 30},
        {u" 7 ", 0, 10, 7},
        {u"-1", -5, 5, -1},
        {u"+3", 0, 5, 3},
        {u"0", 1, 3, std::nullopt},      // below the range
        {u"4", 1, 3, std::nullopt},      // above it
        {u"1.5", 0, 10, std::nullopt},   // a fraction is no whole number
        {u"1e3", 0, 5000, std::nullopt}, // nor is an exponent
        {u"12abc", 0, 100, std::nullopt},
        {u"", 0, 10, std::nullopt},
        {u"-", 0, 10, std::nullopt},
        {u"1 2", 0, 100, std::nullopt},
        {u"99999999999999999999", 0, big, std::nullopt}, // beyond qint64, not wrapped
        {u"9223372036854775807", 0, big, big},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(vorne::wholeNumber(QStringView(c.text), c.min, c.max), c.expected);
    }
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

using vorne::ReadStatus;

struct NumberCase {
    const char *name;
    QVariant value;
    ReadStatus status;
    double number; // when read
};

TEST(Value, NumbersFromValues)
{
    const NumberCase cases[] = {
        {"integer", QVariant(qlonglong(42)), ReadStatus::Ok, 42},
        {"unsigned integer", QVariant(uint(7)), ReadStatus::Ok, 7},
        {"float", QVariant(2.5f), ReadStatus::Ok, 2.5},
        {"double", QVariant(-0.125), ReadStatus::Ok, -0.125},
        {"boolean", QVariant(true), ReadStatus::Ok, 1},
        {"plain text, blanks around", QVariant(QStringLiteral(" 1234.5 ")), ReadStatus::Ok, 1234.5},
        {"text with exponent", QVariant(QStringLiteral("1e3")), ReadStatus::Ok, 1000},
        // The database's texts use '.': a Brazilian text is no number here (typedNumber reads it).
        {"Brazilian text", QVariant(QStringLiteral("1.234,5")), ReadStatus::BadText, 0},
        {"decimal comma", QVariant(QStringLiteral("1,5")), ReadStatus::BadText, 0},
        {"empty text", QVariant(QStringLiteral("")), ReadStatus::BadText, 0},
        {"word", QVariant(QStringLiteral("abc")), ReadStatus::BadText, 0},
        {"date as day number", QVariant(at(2024, 1, 15, 3)), ReadStatus::Ok, 45306.125},
        {"day as day number", QVariant(QDate(2018, 11, 4)), ReadStatus::Ok, 43408},
        {"blob", QVariant(QByteArray("12")), ReadStatus::WrongType, 0},
        {"invalid", QVariant(), ReadStatus::Null, 0},
        {"typed null", QVariant(QMetaType::fromType<double>()), ReadStatus::Null, 0},
    };
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.name);
        const vorne::Reading<double> r = vorne::numberFrom(c.value);
        EXPECT_EQ(r.status, c.status);
        if (r.ok()) {
            EXPECT_DOUBLE_EQ(r.value, c.number);
        }
    }
}

struct IntegerCase {
    const char *name;
    QVariant value;
    ReadStatus status;
    qint64 integer;
};

TEST(Value, IntegersFromValues)
{
    const IntegerCase cases[] = {
        {"integer", QVariant(qlonglong(-42)), ReadStatus::Ok, -42},
        {"int", QVariant(int(7)), ReadStatus::Ok, 7},
        {"short", QVariant::fromValue<short>(-3), ReadStatus::Ok, -3},
        {"largest", QVariant(std::numeric_limits<qlonglong>::max()), ReadStatus::Ok,
         std::numeric_limits<qint64>::max()},
        {"unsigned past the range", QVariant(qulonglong(1) << 63), ReadStatus::OutOfRange, 0},
        {"boolean", QVariant(false), ReadStatus::Ok, 0},
        {"half rounds away from zero", QVariant(2.5), ReadStatus::Ok, 3},
        {"negative half too", QVariant(-2.5), ReadStatus::Ok, -3},
        {"just below a half", QVariant(0.49999999999999994), ReadStatus::Ok, 0},
        {"double past the range", QVariant(1e19), ReadStatus::OutOfRange, 0},
        {"lowest double in range", QVariant(-9223372036854775808.0), ReadStatus::Ok,
         std::numeric_limits<qint64>::min()},
        {"infinity", QVariant(std::numeric_limits<double>::infinity()), ReadStatus::OutOfRange, 0},
        {"NaN", QVariant(std::nan("")), ReadStatus::OutOfRange, 0},
        // Digits are read exactly, beyond what a double holds.
        {"text of digits past 2^53", QVariant(QStringLiteral("9007199254740993")), ReadStatus::Ok, 9007199254740993LL},
        {"text with decimals", QVariant(QStringLiteral(" 12.5 ")), ReadStatus::Ok, 13},
        {"text past the range", QVariant(QStringLiteral("99999999999999999999")), ReadStatus::OutOfRange, 0},
        {"Brazilian text", QVariant(QStringLiteral("12,5")), ReadStatus::BadText, 0},
        {"date", QVariant(at(2024, 1, 15)), ReadStatus::WrongType, 0},
        {"null", QVariant(), ReadStatus::Null, 0},
    };
    for (const IntegerCase &c : cases) {
        SCOPED_TRACE(c.name);
        const vorne::Reading<qint64> r = vorne::integerFrom(c.value);
        EXPECT_EQ(r.status, c.status);
        if (r.ok()) {
            EXPECT_EQ(r.value, c.integer);
        }
    }
    EXPECT_TRUE(vorne::isInteger(QVariant(qulonglong(1))));
    EXPECT_FALSE(vorne::isInteger(QVariant(true)));
    EXPECT_FALSE(vorne::isInteger(QVariant(1.0)));
    EXPECT_FALSE(vorne::isInteger(QVariant(QMetaType::fromType<int>())));
}

TEST(Value, DatesFromValues)
{
    const struct {
        const char *name;
        QVariant value;
        ReadStatus status;
        const char *text; // dateTimeText of the reading
    } cases[] = {
        {"date and time", QVariant(at(2024, 1, 15, 10, 20, 30)), ReadStatus::Ok, "2024-01-15 10:20:30"},
        // A local value keeps its day and clock time.
        {"local date and time", QVariant(QDateTime(QDate(2024, 1, 15), QTime(10, 20))), ReadStatus::Ok,
         "2024-01-15 10:20:00"},
        {"day whose local midnight was skipped", QVariant(QDate(2018, 11, 4)), ReadStatus::Ok, "2018-11-04 00:00:00"},
        {"database text", QVariant(QStringLiteral("2018-11-04")), ReadStatus::Ok, "2018-11-04 00:00:00"},
        {"Brazilian text", QVariant(QStringLiteral("04/11/2018")), ReadStatus::BadText, nullptr},
        {"impossible day", QVariant(QStringLiteral("2018-11-31")), ReadStatus::BadText, nullptr},
        {"number", QVariant(45306.0), ReadStatus::WrongType, nullptr},
        {"null", QVariant(), ReadStatus::Null, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const vorne::Reading<QDateTime> r = vorne::dateFrom(c.value);
        EXPECT_EQ(r.status, c.status);
        if (c.text) {
            EXPECT_EQ(vorne::dateTimeText(r.value), QString::fromLatin1(c.text));
            EXPECT_EQ(r.value.timeSpec(), Qt::UTC);
        }
    }
    EXPECT_TRUE(vorne::isDate(QVariant(QDate(2024, 1, 15))));
    EXPECT_FALSE(vorne::isDate(QVariant(QStringLiteral("2024-01-15"))));
}

TEST(Value, TypedNumbersReadWhatAPersonWrote)
{
    const vorne::FormatSettings br = vorne::FormatSettings::brazil();
    const struct {
        const char *text;
        double number;
        bool ok;
    } cases[] = {
        {"12,34", 12.34, true},
        {"1.234,5", 1234.5, true},   // thousands separators skipped
        {"R$ 7,5x", 7.5, true},      // so is anything else that is no digit
        {"1,2,3", 1.23, true},       // later separators skipped
        {"-0,50", -0.5, true},
        {"a-5", 5, true},            // a minus counts only in front
        {"12,", 12, true},
        {"-", 0, false},
        {"", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(vorne::typedNumber(QString::fromUtf8(c.text), br, &ok), c.number);
        EXPECT_EQ(ok, c.ok);
    }
    // Under C settings the same text has a decimal point.
    EXPECT_DOUBLE_EQ(vorne::typedNumber(u"1,234.5", vorne::FormatSettings::c()), 1234.5);
    // More digits than a double holds: infinity, not a wrapped or clipped value.
    EXPECT_EQ(vorne::typedNumber(QString(400, QLatin1Char('9')), br), std::numeric_limits<double>::infinity());
}

TEST(Value, NumbersAsTheDatabaseReturnsThem)
{
    EXPECT_EQ(vorne::numberValue(12.0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(vorne::numberValue(-8999999999999999.0).typeId(), QMetaType::LongLong);
    EXPECT_EQ(vorne::numberValue(9e15).typeId(), QMetaType::Double);
    EXPECT_EQ(vorne::numberValue(2.5).typeId(), QMetaType::Double);
    EXPECT_EQ(vorne::numberValue(std::numeric_limits<double>::infinity()).typeId(), QMetaType::Double);
    EXPECT_EQ(vorne::numberValue(std::nan("")).typeId(), QMetaType::Double);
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
