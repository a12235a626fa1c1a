#pragma once
// Number and date/time formatting with the format masks the reports and edits use, and the
// library-wide format settings (separators and the default short date format).
//
// Masks follow the classic FormatFloat rules: '0' a digit always shown, '#' a digit shown
// when significant, '.' the place of the decimal separator, ',' anywhere before it turns on
// thousands grouping, 'E+'/'E-' scientific, quoted text copied; up to three sections
// separated by ';' for positive, negative and zero values ("#,0.00;-#,0.00;-" prints a lone
// "-" for zero). In the output '.' and ',' become the settings' separators.
//
// Date/time formats use the classic tokens: d dd ddd dddd, m mm mmm mmmm (minutes right
// after h or before s), yy yyyy, h hh, n nn, s ss, z zzz, am/pm, '/' for the date separator
// and ':' for the time separator, quoted text copied.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "platform/core/core_export.h"

namespace vorne {

struct VORNE_CORE_EXPORT FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QLocale locale = QLocale(QLocale::Portuguese, QLocale::Brazil); // month and day names

    static FormatSettings brazil();        // pt-BR: 1.234,56 and dd/mm/yyyy
    static FormatSettings c();             // C: 1,234.56 and mm/dd/yyyy
    static FormatSettings fromLocale(const QLocale &locale);
};

// The library-wide settings every conversion uses unless it is given its own. They start
// from the process's locale; the library sets the short date format at load.
VORNE_CORE_EXPORT FormatSettings &formatSettings();

VORNE_CORE_EXPORT QString formatFloat(const QString &mask, double value,
                                      const FormatSettings &fs = formatSettings());
// Shortest decimal form that reads back to the same double ("0,5", "1234", "1E20").
VORNE_CORE_EXPORT QString floatToStr(double value, const FormatSettings &fs = formatSettings());
// Whole number or decimal text with the settings' decimal separator; throws ConvertError
// naming the text when it is not a number.
VORNE_CORE_EXPORT double strToFloat(const QString &text, const FormatSettings &fs = formatSettings());
VORNE_CORE_EXPORT int strToInt(const QString &text);
// The same without throwing: the default when the text is not a number.
VORNE_CORE_EXPORT int strToIntDef(const QString &text, int def);
VORNE_CORE_EXPORT double strToFloatDef(const QString &text, double def,
                                       const FormatSettings &fs = formatSettings());

VORNE_CORE_EXPORT QString formatDateTime(const QString &format, const QDateTime &value,
                                         const FormatSettings &fs = formatSettings());
VORNE_CORE_EXPORT QString dateToStr(const QDate &date, const FormatSettings &fs = formatSettings());
// Short date and, when the time is not midnight, the long time.
VORNE_CORE_EXPORT QString dateTimeToStr(const QDateTime &value,
                                        const FormatSettings &fs = formatSettings());
// Parses a date in the short date format; throws ConvertError when it is not one.
VORNE_CORE_EXPORT QDate strToDate(const QString &text, const FormatSettings &fs = formatSettings());

// Moves a date by whole months, keeping the day or taking the last day of a shorter month.
VORNE_CORE_EXPORT QDateTime incMonth(const QDateTime &value, int months);

} // namespace vorne
