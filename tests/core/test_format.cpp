/*
 * Pins down how numbers and dates are written and read under Brazilian and C settings. Each mask
 * in the table runs under both, which shows that ',' and '.' in a mask stand for grouping and
 * decimals while the settings choose the characters printed. Texts that cannot be read are
 * expected to raise ConvertError, not to yield a partial value.
 */
#include "platform/core/exception.h"
#include "platform/core/format.h"

#include <gtest/gtest.h>

using vorne::FormatSettings;

namespace {

struct MaskCase {
    const char *name;
    // Up to three sections split by ';' serve positive, negative and zero values. The zero section
    // is picked by the rounded value: 0.004 at two decimals is 0.00 and prints as a dash, while
    // -0.5 keeps the negative section.
    const char *mask;
    // The nearest double to 2.675 lies slightly below it, yet the mask 0.00 must give 2.68, so
    // rounding the exact binary value would fail that case.
    double value;
    const char *brazil; // expected with 1.234,5
    const char *c;      // expected with 1,234.5
};

// Expected values follow the classic FormatFloat rules the report masks were written for.
const MaskCase kMasks[] = {
    {"quantity", "###,##0.000", 1234567.8915, "1.234.567,892", "1,234,567.892"},
    {"quantity_small", "###,##0.000", 0.5, "0,500", "0.500"},
    {"quantity_negative", "###,##0.000", -1234.5, "-1.234,500", "-1,234.500"},
    {"money_positive", "#,0.00;-#,0.00;-", 1234.567, "1.234,57", "1,234.57"},
    {"money_negative_section", "#,0.00;-#,0.00;-", -0.5, "-0,50", "-0.50"},
    {"money_zero_section_lone_dash", "#,0.00;-#,0.00;-", 0.0, "-", "-"},
    {"money_rounds_to_zero_uses_zero_section", "#,0.00;-#,0.00;-", 0.004, "-", "-"},
    {"display_zero_rounds", "0", 12.6, "13", "13"},
    {"display_zero_of_zero", "0", 0.0, "0", "0"},
    {"half_away_from_zero_in_decimal", "0.00", 2.675, "2,68", "2.68"},
    {"carry_through_nines", "0.00", 9.999, "10,00", "10.00"},
    {"optional_decimals_dropped", "#.##", 0.5, ",5", ".5"},
    {"hash_only_zero_is_empty", "#.##", 0.0, "", ""},
    {"literal_suffix", "0.0 'kg'", 3.25, "3,3 kg", "3.3 kg"},
    {"negative_without_section_gets_minus", "0.0", -3.0, "-3,0", "-3.0"},
    {"scientific", "0.00E+00", 12345.0, "1,23E+04", "1.23E+04"},
    {"large_group", "#,##0", 1234567890.0, "1.234.567.890", "1,234,567,890"},
};

} // namespace

TEST(FormatFloat, MasksUnderBothLocales)
{
    for (const MaskCase &m : kMasks) {
        // All cases share the same two checks, so the name is what tells which one failed.
        SCOPED_TRACE(m.name);
        EXPECT_EQ(vorne::formatFloat(QString::fromUtf8(m.mask), m.value, FormatSettings::brazil()),
                  QString::fromUtf8(m.brazil));
        EXPECT_EQ(vorne::formatFloat(QString::fromUtf8(m.mask), m.value, FormatSettings::c()),
                  QString::fromUtf8(m.c));
    }
}

TEST(FormatFloat, ShortestFormAndParsing)
{
    const FormatSettings br = FormatSettings::brazil();
    EXPECT_EQ(vorne::floatToStr(0.5, br), QStringLiteral("0,5"));
    // Without a mask there is no grouping, only the decimal separator of the settings.
    EXPECT_EQ(vorne::floatToStr(1234.0, br), QStringLiteral("1234"));
    EXPECT_EQ(vorne::floatToStr(0.1 + 0.2, br), QStringLiteral("0,3")); // 15 digits hide the binary tail
    EXPECT_EQ(vorne::floatToStr(1e20, br), QStringLiteral("1E20"));
    EXPECT_EQ(vorne::floatToStr(-2.5, FormatSettings::c()), QStringLiteral("-2.5"));

    EXPECT_DOUBLE_EQ(vorne::strToFloat(QStringLiteral("12,34"), br), 12.34);
    EXPECT_THROW(vorne::strToFloat(QStringLiteral("12.34.5"), br), vorne::ConvertError);
    EXPECT_EQ(vorne::strToInt(QStringLiteral(" 3 ")), 3);
    EXPECT_THROW(vorne::strToInt(QStringLiteral("abc")), vorne::ConvertError);
    // The same text that makes strToInt throw gives the fallback here.
    EXPECT_EQ(vorne::strToIntDef(QStringLiteral("abc"), 1), 1);
}

TEST(FormatDateTime, TokensSeparatorsAndMinutes)
{
    // Day 7, month 3, hour 14, minute 5 and second 9 all differ, so a token that picks the wrong
    // part shows in the result. The afternoon hour also tells the 12-hour clock from the 24-hour
    // one.
    const QDateTime t(QDate(2026, 3, 7), QTime(14, 5, 9));
    const FormatSettings br = FormatSettings::brazil();
    // Only the date separator differs from br, so a changed result can come from nothing else.
    FormatSettings dotted = br;
    dotted.dateSeparator = QLatin1Char('.');

    struct Case { const char *format; const FormatSettings *fs; const char *expected; };
    const Case cases[] = {
        {"dd/mm/yyyy", &br, "07/03/2026"},
        {"dd/mm/yyyy", &dotted, "07.03.2026"},       // '/' is the locale's separator
        {"dd/mm/yyyy hh:mm", &br, "07/03/2026 14:05"}, // mm after hh is minutes
        {"hh:nn:ss", &br, "14:05:09"},
        {"d/m/yy", &br, "7/3/26"},
        {"mmmm", &br, "março"},
        {"h:nn am/pm", &br, "2:05 pm"},
        {"'Data:' dd", &br, "Data: 07"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(vorne::formatDateTime(QString::fromUtf8(c.format), t, *c.fs), QString::fromUtf8(c.expected));
    }
    // A time of exactly midnight is left out of the text.
    EXPECT_EQ(vorne::dateTimeToStr(QDateTime(QDate(2026, 3, 7), QTime(0, 0)), br), QStringLiteral("07/03/2026"));
    // The C settings put the month first, so 1 December reads 12/01.
    EXPECT_EQ(vorne::dateToStr(QDate(2026, 12, 1), FormatSettings::c()), QStringLiteral("12/01/2026"));
}

TEST(FormatDateTime, ParsingDaysAndMonthArithmetic)
{
    const FormatSettings br = FormatSettings::brazil();
    EXPECT_EQ(vorne::strToDate(QStringLiteral("31/03/2026"), br), QDate(2026, 3, 31));
    // A day the month does not have is refused, not carried over into March.
    EXPECT_THROW(vorne::strToDate(QStringLiteral("31/02/2026"), br), vorne::ConvertError);

    // Going back from 31 March lands on the last day of February, as there is no 31st, and the
    // time of day is kept. The 2024 case below gives 29 because that is a leap year.
    EXPECT_EQ(vorne::incMonth(QDateTime(QDate(2026, 3, 31), QTime(10, 0)), -1),
              QDateTime(QDate(2026, 2, 28), QTime(10, 0)));
    EXPECT_EQ(vorne::incMonth(QDateTime(QDate(2024, 3, 31), QTime()), -1).date(), QDate(2024, 2, 29));
}

TEST(FormatSettingsTest, FromLocale)
{
    const FormatSettings br = FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(br.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(br.thousandSeparator, QLatin1Char('.'));
    // Qt writes months as MM in its own date patterns, so the lower-case mm expected here is the
    // form that formatDateTime's masks use.
    EXPECT_EQ(br.shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    const FormatSettings c = FormatSettings::fromLocale(QLocale::c());
    EXPECT_EQ(c.decimalSeparator, QLatin1Char('.'));
}
