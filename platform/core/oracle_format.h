#pragma once
// Oracle's format models: the masks of TO_CHAR and TO_DATE, and the units of ROUND and TRUNC
// of a date. This is the database's own formatting, independent of the user's settings (the
// display masks are in format.h): months are English abbreviations, the decimal point is '.'
// and the group separator ','.
//
// Date elements: YYYY RRRR YY RR MM MON DD HH24 HH12 HH MI SS, "quoted text"; any other
// character is copied (formatting) or skips one non-digit of the text (reading). Number
// elements: 9 and 0 digits (a 0 before the point shows the integer digits from there on),
// '.' or D the point, ',' or G grouping, FM in front accepted.
//
// Dates are calendar values (see value.h). Failures are FormatError with Oracle's error
// number, which the data-access engine raises as its own error.

#include <QDateTime>
#include <QString>

#include "platform/core/core_export.h"
#include "exception.h"

namespace vorne::oracle {

// A format model or a text the model cannot take: ORA-01821 (format not recognized),
// ORA-01858 (a non-digit where digits belong), ORA-01861 (text does not match the format),
// ORA-01841 (a year outside 1..9999).
class VORNE_CORE_EXPORT FormatError : public ConvertError {
public:
    FormatError(QString message, int code) : ConvertError(std::move(message)), m_code(code) {}
    ~FormatError() override;
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// TO_CHAR(date, format).
VORNE_CORE_EXPORT QString formatDate(const QDateTime &value, const QString &format);
// TO_DATE(text, format): a calendar value; elements the format lacks default to 1 January of
// year 1 at midnight.
VORNE_CORE_EXPORT QDateTime parseDate(const QString &text, const QString &format);
// TO_CHAR(number, format): rounded half away from zero to the format's decimals.
VORNE_CORE_EXPORT QString formatNumber(double value, const QString &format);
// ROUND(date, unit) and TRUNC(date, unit): the start of the unit (CC, YYYY, Q, MM, WW, IW, W,
// DAY, DD, HH, MI and their synonyms) that holds the date, or for ROUND from the unit's middle
// on (1 July, the 16th, noon...) the start of the next one. Weeks of DAY start on Sunday.
VORNE_CORE_EXPORT QDateTime dateToUnit(const QDateTime &value, const QString &unit, bool round);
// The value when Oracle's DATE holds it (a valid date of the years 1 to 9999), else
// FormatError ORA-01841.
VORNE_CORE_EXPORT QDateTime checkedDate(const QDateTime &value);
// Throws that ORA-01841 (date arithmetic that leaves those years).
[[noreturn]] VORNE_CORE_EXPORT void yearOutOfRange();

} // namespace vorne::oracle
