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

#include "core_export.h"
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

// Day numbers (toDays, fromDays in format.h, defined here) count days since 1899-12-30
// with the time as the fraction of the day, in calendar days: the day number of a date is
// the same in every time zone, and fromDays gives a calendar value, to the millisecond.

// ---- Numbers ----------------------------------------------------------------------------------

// A number as the database reads it: '.' for decimals, no grouping, no exponent, fifteen
// significant digits then the shortest of those ("10", "2.5", "0.3", "0.0000001",
// "100000000000000000000"); "nan", "inf", "-inf" for those.
VORNE_CORE_EXPORT QString numberText(double value);
// Reads a number in the database's form ('.' decimals, optional exponent, blanks around it
// ignored); *ok false (and 0) when the text is not a number.
VORNE_CORE_EXPORT double parseNumber(QStringView text, bool *ok);

// ---- Any value --------------------------------------------------------------------------------

// Whether the value holds a number (an integer or a floating-point number, not a text).
VORNE_CORE_EXPORT bool isNumber(const QVariant &value);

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
