#pragma once
// Values and their texts: the one place where every layer (driver, routines, grid, report,
// edits, the command-line tool) turns a value into text or reads one back.
//
// Values are the QVariants the data layer delivers: null (invalid or null QVariant),
// integers (qlonglong and the other integer types), double, QString, dates (QDateTime or
// QDate) and QByteArray.
//
// Dates are calendar values, as the database stores them: a day and a clock time without a
// time zone. They are held in QDateTime as UTC (Qt::UTC) so that no local-time rule can
// move or void them (America/Sao_Paulo started its summer time at midnight: 2018-11-04
// 00:00 does not exist in local time). Only date() and time() of a date value mean
// anything; compare date values with date values, or through toDays().

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <optional>

#include "platform/core/core_export.h"
#include "format.h"

namespace vorne {

// ---- Dates ------------------------------------------------------------------------------------

// A calendar value: the given day and clock time, no time zone.
VORNE_CORE_EXPORT QDateTime calendarDateTime(const QDate &date, const QTime &time = QTime(0, 0));
// The same day and clock time as `value` shows, as a calendar value (the current time:
// calendarDateTime(QDateTime::currentDateTime())).
VORNE_CORE_EXPORT QDateTime calendarDateTime(const QDateTime &value);

// The database's date text "yyyy-MM-dd hh:mm:ss" (whole seconds; milliseconds are dropped).
VORNE_CORE_EXPORT QString dateTimeText(const QDateTime &value);
VORNE_CORE_EXPORT QString dateTimeText(const QDate &date); // midnight of the day
// Reads "yyyy-MM-dd", "yyyy-MM-dd hh:mm" or "yyyy-MM-dd hh:mm:ss" (a 'T' may stand for the
// space; fractional seconds after the seconds are read to the millisecond), blanks around
// it ignored. Gives a calendar value, or an invalid QDateTime with *ok false when the text
// is not such a date.
VORNE_CORE_EXPORT QDateTime parseDateTime(QStringView text, bool *ok = nullptr);

// Day numbers count days since 1899-12-30 with the time as the fraction of the day ("three
// hours" is 0.125), the representation in which clocks are compared. They count calendar
// days: the day number of a date is the same in every time zone, and fromDays gives a
// calendar value, to the millisecond (an invalid one for NaN and infinities).
VORNE_CORE_EXPORT double toDays(const QDateTime &value);
VORNE_CORE_EXPORT QDateTime fromDays(double days);

// ---- Numbers ----------------------------------------------------------------------------------

// A number as the database reads it: '.' for decimals, no grouping, no exponent, fifteen
// significant digits then the shortest of those ("10", "2.5", "0.3", "0.0000001",
// "100000000000000000000"); "nan", "inf", "-inf" for those.
VORNE_CORE_EXPORT QString numberText(double value);
// Reads a number in the database's form ('.' decimals, optional exponent, blanks around it
// ignored); *ok false (and 0) when the text is not a number.
VORNE_CORE_EXPORT double parseNumber(QStringView text, bool *ok);
// A whole number written by a person in an option or a settings file ("30", " 2 ", "-1"):
// an optional sign and digits, blanks around them ignored. nullopt for anything else ("1.5",
// "1e3", "", "12abc") and for a number outside [min, max], which the caller reports in its
// own words or replaces by its default.
VORNE_CORE_EXPORT std::optional<qint64> wholeNumber(QStringView text, qint64 min, qint64 max);

// A person's number text under the settings, read as leniently as a numeric edit reads what
// was typed or pasted: its digits and the first decimal separator, everything else (thousands
// separators, a currency sign, stray letters) skipped; a minus in front makes it negative
// unless it reads as zero. "1.234,5" and "R$ 1234,5" are 1234.5 in pt-BR. *ok is false (and
// the result 0) when the text has no digit.
VORNE_CORE_EXPORT double typedNumber(QStringView text, const FormatSettings &fs = formatSettings(),
                                     bool *ok = nullptr);

// ---- Any value --------------------------------------------------------------------------------

// Whether the value holds an integer type (int, long, long long, short and their unsigned
// kinds; not bool), a number (an integer or a floating-point number, not a text), a date
// (QDateTime or QDate). Null values are none of them.
VORNE_CORE_EXPORT bool isInteger(const QVariant &value);
VORNE_CORE_EXPORT bool isNumber(const QVariant &value);
VORNE_CORE_EXPORT bool isDate(const QVariant &value);

// What reading a value gave: the value, or why there is none. Callers turn the failures
// into their own errors (ORA-01722, ConvertError naming a field...).
enum class ReadStatus {
    Ok,
    Null,       // a null value
    BadText,    // a text that does not read as the value asked for
    WrongType,  // a value of a type that is never one (a blob; a number asked as a date)
    OutOfRange, // a number the type cannot hold
};

template <typename T>
struct Reading {
    T value{};
    ReadStatus status = ReadStatus::Null;
    bool ok() const { return status == ReadStatus::Ok; }
};

// A number from a value: integers, floating-point numbers and booleans (1 and 0) as they
// are, dates as their day numbers (toDays), texts read as the database writes numbers
// (parseNumber). Blobs are no number.
VORNE_CORE_EXPORT Reading<double> numberFrom(const QVariant &value);
// An integer from a value: integers as they are (OutOfRange above the range of qint64),
// booleans as 1 and 0, numbers and texts of numbers rounded half away from zero (a text of
// digits exactly, beyond 2^53 too); OutOfRange for a number outside qint64, infinities and
// NaN. Dates and blobs are no integer.
VORNE_CORE_EXPORT Reading<qint64> integerFrom(const QVariant &value);
// A date from a value, as a calendar value: dates as they are, texts read by
// parseDateTime. Numbers are not dates here (a day number is read with fromDays).
VORNE_CORE_EXPORT Reading<QDateTime> dateFrom(const QVariant &value);

// A number as the database returns it: a whole value below 9e15 in magnitude as an integer
// (qlonglong), anything else (fractions, larger values, infinities, NaN) as a double.
VORNE_CORE_EXPORT QVariant numberValue(double value);

// The value as database text, as bound to a parameter or printed by the tools: null as a
// null QString, integers and numbers as numberText, booleans as 1 and 0, dates as
// dateTimeText, blobs as their bytes read as Latin-1, texts as they are.
VORNE_CORE_EXPORT QString databaseText(const QVariant &value);

// The value as a person reads it under the settings: numbers through formatFloat with the
// mask (the shortest form, floatToStr, without one; integers as their digits), dates
// through formatDateTime with the mask (the short date, and the time when it is not
// midnight, without one), a text holding a number takes a number mask, other texts as
// they are; null is empty.
VORNE_CORE_EXPORT QString displayText(const QVariant &value, const QString &mask = QString(),
                                      const FormatSettings &fs = formatSettings());

} // namespace vorne
