#include "value.h"

#include <cmath>
#include <cstdio>

namespace vorne {

// ---- Dates ------------------------------------------------------------------------------------

namespace {

const qint64 kDayZeroJulian = QDate(1899, 12, 30).toJulianDay();
constexpr qint64 kMsecsPerDay = 86400000;

// Unsigned decimal digits at [from, from + count), or -1 when one is no digit.
int digitsAt(QStringView s, qsizetype from, int count)
{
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
    QDateTime result;
    // Fixed positions: yyyy-MM-dd[ hh:mm[:ss[.fff]]]
    bool good = (n == 10 || n == 16 || n >= 19) && s[4] == u'-' && s[7] == u'-';
    QDate date;
    int h = 0, mi = 0, se = 0, ms = 0;
    if (good) {
        date = QDate(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2));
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
    return double(value.date().toJulianDay() - kDayZeroJulian)
           + value.time().msecsSinceStartOfDay() / double(kMsecsPerDay);
}

QDateTime fromDays(double days)
{
    if (!std::isfinite(days))
        return QDateTime();
    double whole = std::floor(days);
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
    const int pointAfter = s.mid(e + 1).toInt() + 1; // digits before the decimal point
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    if (pointAfter <= 0) {
        out = QStringLiteral("0.") + QString(-pointAfter, QLatin1Char('0')) + digits;
    } else if (pointAfter >= digits.size()) {
        out = digits + QString(pointAfter - digits.size(), QLatin1Char('0'));
    } else {
        out = digits.left(pointAfter) + QLatin1Char('.') + digits.mid(pointAfter);
    }
    if (value < 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

double parseNumber(QStringView text, bool *ok)
{
    bool good = false;
    const QStringView t = text.trimmed();
    // C locale without group separators: "1,5" is no number here.
    double v = t.isEmpty() ? 0.0 : t.toDouble(&good);
    if (!good)
        v = 0.0;
    if (ok)
        *ok = good;
    return v;
}

// ---- Any value --------------------------------------------------------------------------------

namespace {

bool isInteger(int typeId)
{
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

} // namespace

bool isNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    const int type = value.typeId();
    return isInteger(type) || type == QMetaType::Double || type == QMetaType::Float;
}

QString databaseText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const int type = value.typeId();
    if (isInteger(type))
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
    if (!value.isValid() || value.isNull())
        return QString();
    const int type = value.typeId();
    if (isInteger(type))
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
        return mask.isEmpty() ? dateToStr(value.toDate(), fs)
                              : formatDateTime(mask, calendarDateTime(value.toDate()), fs);
    default:
        break;
    }
    const QString text = value.toString();
    // A number delivered as text still takes a number mask.
    if (!mask.isEmpty()) {
        bool ok = false;
        const double d = parseNumber(text, &ok);
        if (ok)
            return formatFloat(mask, d, fs);
    }
    return text;
}

} // namespace vorne
