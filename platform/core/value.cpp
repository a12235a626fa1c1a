/*
 * Converts between QVariant values, database text and text for people. Dates read or built here go
 * through calendarDateTime, which keeps day and clock time and drops the zone. The parsers report
 * failure through ok or an empty optional; numberFrom, integerFrom and dateFrom turn it into a
 * Reading, whose status tells callers whether its value may be used. These readers test for null
 * first and then branch on the type id, and databaseText and displayText follow the same order but
 * end in text.
 */
#include "value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vorne {

// ---- Dates ------------------------------------------------------------------------------------

namespace {

// Julian days are consecutive integers, so subtracting this one gives the day number: 1900-01-01
// is 2.
const qint64 kDayZeroJulian = QDate(1899, 12, 30).toJulianDay();
constexpr qint64 kMsecsPerDay = 86400000;

// Unsigned decimal digits at [from, from + count), or -1 when one is no digit.
int digitsAt(QStringView s, qsizetype from, int count)
{
    // The caller must have checked the length, as positions are not tested here. A sign is no
    // digit either, so -1 cannot be confused with a number that was read.
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

} // namespace

QDateTime calendarDateTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime calendarDateTime(const QDateTime &value)
{
    // Rebuilt from its parts, not converted: 10:00 local time stays 10:00, where a conversion to
    // UTC would shift it by the zone's offset.
    return QDateTime(value.date(), value.time(), Qt::UTC);
}

QString dateTimeText(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const QDate d = value.date();
    const QTime t = value.time();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                  t.hour(), t.minute(), t.second());
    return QString::fromLatin1(buf);
}

QString dateTimeText(const QDate &date)
{
    return date.isValid() ? dateTimeText(calendarDateTime(date)) : QString();
}

QDateTime parseDateTime(QStringView text, bool *ok)
{
    const QStringView s = text.trimmed();
    const qsizetype n = s.size();
    // Stays invalid unless every check below passes. Each check runs only when those before it
    // held, which also keeps the index reads inside the text: a length of 17 or 18 fits no form
    // and stops at once.
    QDateTime result;
    // Fixed positions: yyyy-MM-dd[ hh:mm[:ss[.fff]]]
    bool good = (n == 10 || n == 16 || n >= 19) && s[4] == u'-' && s[7] == u'-';
    QDate date;
    int h = 0, mi = 0, se = 0, ms = 0;
    if (good) {
        date = QDate(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2));
        // A month or day of -1 already makes the date invalid, but QDate accepts -1 as a year, so
        // a year with a non-digit in it needs its own test.
        good = date.isValid() && digitsAt(s, 0, 4) >= 0;
    }
    if (good && n > 10) {
        h = digitsAt(s, 11, 2);
        mi = digitsAt(s, 14, 2);
        good = (s[10] == u' ' || s[10] == u'T') && s[13] == u':' && h >= 0 && h < 24 && mi >= 0
               && mi < 60;
        if (good && n >= 19) {
            se = digitsAt(s, 17, 2);
            good = s[16] == u':' && se >= 0 && se < 60;
            if (good && n > 19) {
                // Fractional seconds: ".f" to any number of digits, read to the millisecond.
                good = s[19] == u'.' && n > 20;
                // The weights run 100, 10, 1 and then 0, so later digits are checked but add
                // nothing: ".1234" gives 123 ms, cut off rather than rounded.
                int scale = 100;
                for (qsizetype i = 20; good && i < n; ++i) {
                    const char16_t c = s[i].unicode();
                    good = c >= u'0' && c <= u'9';
                    ms += (c - u'0') * scale;
                    scale /= 10;
                }
            }
        }
    }
    if (good)
        result = calendarDateTime(date, QTime(h, mi, se, ms));
    if (ok)
        *ok = good;
    return result;
}

double toDays(const QDateTime &value)
{
    // Whole days and the fraction are added separately: 1899-12-31 06:00 is 1 + 0.25.
    return double(value.date().toJulianDay() - kDayZeroJulian)
           + value.time().msecsSinceStartOfDay() / double(kMsecsPerDay);
}

QDateTime fromDays(double days)
{
    if (!std::isfinite(days))
        return QDateTime();
    // Rounding down, not toward zero, keeps the time of day positive before the day zero as well:
    // -0.25 becomes day -1 plus 0.75, which is 1899-12-29 18:00.
    double whole = std::floor(days);
    // A fraction such as a third of a day is inexact in a double; rounding to the nearest
    // millisecond recovers the clock time that toDays was given.
    qint64 msecs = std::llround((days - whole) * double(kMsecsPerDay));
    if (msecs >= kMsecsPerDay) { // a fraction that rounds up to the next midnight
        whole += 1;
        msecs -= kMsecsPerDay;
    }
    const QDate date = QDate::fromJulianDay(kDayZeroJulian + qint64(whole));
    return calendarDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

// ---- Numbers ----------------------------------------------------------------------------------

QString numberText(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return QString::number(value);
    // Whole numbers of up to fifteen digits print exactly as integers. Zero leaves here too,
    // negative zero as "0", so the digits below never consist of zeros alone.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Fifteen significant digits (0.1 + 0.2 reads as 0.3, as it was stored), written out
    // without an exponent whatever the magnitude.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value)); // d.dddddddddddddde[+-]xx
    const QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    QString digits = s.left(e);
    digits.remove(QLatin1Char('.'));
    // For 0.00025 the exponent is -4, so pointAfter is -3 and digits is "25": three zeros follow
    // "0." and the result is "0.00025".
    const int pointAfter = s.mid(e + 1).toInt() + 1; // digits before the decimal point
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    if (pointAfter <= 0) {
        out = QStringLiteral("0.") + QString(-pointAfter, QLatin1Char('0')) + digits;
    } else if (pointAfter >= digits.size()) {
        // Also reached when rounding leaves no fraction: 1234.999999999999 has the digits "1235"
        // and pointAfter 4, and gets no point. 1e20 has one digit and pointAfter 21, so twenty
        // zeros follow.
        out = digits + QString(pointAfter - digits.size(), QLatin1Char('0'));
    } else {
        out = digits.left(pointAfter) + QLatin1Char('.') + digits.mid(pointAfter);
    }
    if (value < 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

double typedNumber(QStringView text, const FormatSettings &fs, bool *ok)
{
    // The digits gathered in C form ("0" first, so that a lone separator still reads).
    QString digits = QStringLiteral("0");
    bool separatorSeen = false, digitSeen = false;
    // With ',' as decimal separator, "1.234,5" gathers "01234.5", and in "1,2,3" the second comma
    // is skipped, giving 1.23. Only the digits 0 to 9 count; those of other scripts are skipped
    // like letters. A minus inside the text is dropped here, as the sign is taken from the first
    // character alone.
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
            digitSeen = true;
        } else if (c == fs.decimalSeparator && !separatorSeen) {
            digits += QLatin1Char('.');
            separatorSeen = true;
        }
    }
    if (ok)
        *ok = digitSeen;
    const bool zero = digits == QLatin1String("0");
    if (digits.endsWith(QLatin1Char('.')))
        digits += QLatin1Char('0');
    // Past the range of a double the conversion gives infinity, as the digits say.
    double result = digits.toDouble();
    if (!zero && text.startsWith(QLatin1Char('-')))
        result = -result;
    return result;
}

double parseNumber(QStringView text, bool *ok)
{
    bool good = false;
    const QStringView t = text.trimmed();
    // C locale without group separators: "1,5" is no number here.
    double v = t.isEmpty() ? 0.0 : t.toDouble(&good);
    // A failed conversion can still return something other than 0, such as infinity on overflow,
    // so the result is cleared.
    if (!good)
        v = 0.0;
    if (ok)
        *ok = good;
    return v;
}

std::optional<qint64> wholeNumber(QStringView text, qint64 min, qint64 max)
{
    const QStringView t = text.trimmed();
    // At most one sign is taken off, so "+-5" leaves "-5" and fails the digit test, and a lone "-"
    // leaves nothing.
    const QStringView digits = t.startsWith(u'-') || t.startsWith(u'+') ? t.mid(1) : t;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // Converted with its sign rather than negated afterwards, so that the lowest qint64, whose
    // magnitude has no positive counterpart, still reads.
    const qint64 v = t.toLongLong(&ok); // false beyond qint64
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// ---- Any value --------------------------------------------------------------------------------

namespace {

bool isNull(const QVariant &value)
{
    // A QVariant can have a type and still be null, so the functions below ask this before they
    // trust typeId().
    return !value.isValid() || value.isNull();
}

// The one list of Qt's integer types.
bool isIntegerType(int typeId)
{
    // Bool is not listed; numberFrom and integerFrom test for it themselves, and isInteger and
    // isNumber refuse it.
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloatType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

template <typename T>
Reading<T> failed(ReadStatus status)
{
    // value keeps its default, so a failed reading must be told from a real 0 by its status.
    Reading<T> r;
    r.status = status;
    return r;
}

template <typename T>
Reading<T> read(T value)
{
    return Reading<T>{std::move(value), ReadStatus::Ok};
}

// A double rounded half away from zero to an integer, when qint64 holds it.
Reading<qint64> rounded(double value)
{
    // Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double r = std::round(value);
    // -2^63 is exact as a double; 2^63 is the first value past the range.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return failed<qint64>(ReadStatus::OutOfRange);
    // The cast is undefined outside the range of qint64, so it must stay behind the test. That
    // test is written as a negation because NaN fails both comparisons and is caught that way,
    // together with the infinities.
    return read(qint64(r));
}

} // namespace

bool isInteger(const QVariant &value)
{
    return !isNull(value) && isIntegerType(value.typeId());
}

bool isNumber(const QVariant &value)
{
    return !isNull(value) && (isIntegerType(value.typeId()) || isFloatType(value.typeId()));
}

bool isDate(const QVariant &value)
{
    return !isNull(value)
           && (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate);
}

Reading<double> numberFrom(const QVariant &value)
{
    if (isNull(value))
        return failed<double>(ReadStatus::Null);
    const int type = value.typeId();
    if (isIntegerType(type) || isFloatType(type) || type == QMetaType::Bool)
        return read(value.toDouble());
    switch (type) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        // The status needs no check: for these two types dateFrom always succeeds once null is
        // ruled out.
        return read(toDays(dateFrom(value).value));
    case QMetaType::QString: {
        bool ok = false;
        const double d = parseNumber(value.toString(), &ok);
        return ok ? read(d) : failed<double>(ReadStatus::BadText);
    }
    default:
        return failed<double>(ReadStatus::WrongType);
    }
}

Reading<qint64> integerFrom(const QVariant &value)
{
    if (isNull(value))
        return failed<qint64>(ReadStatus::Null);
    const int type = value.typeId();
    // Unsigned 64-bit values are compared before the signed conversion, which would turn 2^63 into
    // a negative number.
    if (type == QMetaType::ULongLong || type == QMetaType::ULong) {
        const qulonglong u = value.toULongLong();
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? failed<qint64>(ReadStatus::OutOfRange)
                                                                  : read(qint64(u));
    }
    if (isIntegerType(type) || type == QMetaType::Bool)
        return read(qint64(value.toLongLong()));
    if (isFloatType(type))
        return rounded(value.toDouble());
    if (type != QMetaType::QString)
        return failed<qint64>(ReadStatus::WrongType);
    const QString text = value.toString().trimmed();
    bool ok = false;
    // Tried as an integer first, because a double would turn "9007199254740993" into
    // 9007199254740992. Texts such as "2.5" or "1e3" fail here and are read as doubles, giving 3
    // and 1000; so do digits beyond qint64, which end as OutOfRange.
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return read(whole);
    const double d = parseNumber(text, &ok);
    return ok ? rounded(d) : failed<qint64>(ReadStatus::BadText);
}

Reading<QDateTime> dateFrom(const QVariant &value)
{
    if (isNull(value))
        return failed<QDateTime>(ReadStatus::Null);
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return read(calendarDateTime(value.toDateTime()));
    case QMetaType::QDate:
        return read(calendarDateTime(value.toDate()));
    case QMetaType::QString: {
        bool ok = false;
        QDateTime dt = parseDateTime(value.toString(), &ok);
        return ok ? read(std::move(dt)) : failed<QDateTime>(ReadStatus::BadText);
    }
    default:
        return failed<QDateTime>(ReadStatus::WrongType);
    }
}

QVariant numberValue(double value)
{
    // 9e15 lies just below 2^53, up to which a double holds every whole number exactly. NaN fails
    // the first comparison and infinities the second, so both stay doubles.
    if (value == std::floor(value) && std::fabs(value) < 9e15)
        return QVariant(qlonglong(value));
    return QVariant(value);
}

QString databaseText(const QVariant &value)
{
    if (isNull(value))
        return QString();
    const int type = value.typeId();
    if (isIntegerType(type))
        return value.toString();
    switch (type) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::QDateTime:
        return dateTimeText(value.toDateTime());
    case QMetaType::QDate:
        return dateTimeText(value.toDate());
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

QString displayText(const QVariant &value, const QString &mask, const FormatSettings &fs)
{
    if (isNull(value))
        return QString();
    const int type = value.typeId();
    // Without a mask the digits stay exact; with one the integer passes through a double, which is
    // exact up to 2^53.
    if (isIntegerType(type))
        return mask.isEmpty() ? value.toString() : formatFloat(mask, value.toDouble(), fs);
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
        return mask.isEmpty() ? floatToStr(value.toDouble(), fs)
                              : formatFloat(mask, value.toDouble(), fs);
    case QMetaType::QDateTime:
        return mask.isEmpty() ? dateTimeToStr(value.toDateTime(), fs)
                              : formatDateTime(mask, value.toDateTime(), fs);
    case QMetaType::QDate:
        // formatDateTime is given a date with a time, so a plain day is passed as its midnight.
        return mask.isEmpty() ? dateToStr(value.toDate(), fs)
                              : formatDateTime(mask, calendarDateTime(value.toDate()), fs);
    default:
        break;
    }
    const QString text = value.toString();
    // A number delivered as text still takes a number mask.
    if (!mask.isEmpty()) {
        // Text that is no number, such as "abc" or an empty one, ignores the mask and is returned
        // unchanged.
        bool ok = false;
        const double d = parseNumber(text, &ok);
        if (ok)
            return formatFloat(mask, d, fs);
    }
    return text;
}

} // namespace vorne
