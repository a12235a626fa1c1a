#include "format.h"

#include "exception.h"

#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorne {

// ---------------------------------------------------------------------------------------
// Settings

FormatSettings FormatSettings::brazil()
{
    FormatSettings fs;
    fs.locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    return fs;
}

FormatSettings FormatSettings::c()
{
    FormatSettings fs;
    fs.decimalSeparator = QLatin1Char('.');
    fs.thousandSeparator = QLatin1Char(',');
    fs.dateSeparator = QLatin1Char('/');
    fs.timeSeparator = QLatin1Char(':');
    fs.shortDateFormat = QStringLiteral("mm/dd/yyyy");
    fs.locale = QLocale::c();
    return fs;
}

FormatSettings FormatSettings::fromLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return c();
    FormatSettings fs;
    fs.locale = locale;
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    fs.decimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
    fs.thousandSeparator = grp.isEmpty() ? QLatin1Char(',') : grp.at(0);
    // Qt's short date pattern, in the classic tokens: M becomes m, the first separator found
    // becomes the date separator.
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QString converted;
    for (QChar ch : pattern) {
        if (ch == QLatin1Char('M'))
            converted += QLatin1Char('m');
        else if (ch.isLetter())
            converted += ch.toLower();
        else {
            if (converted.indexOf(QLatin1Char('/')) < 0)
                fs.dateSeparator = ch;
            converted += QLatin1Char('/');
        }
    }
    // Two-digit years are ambiguous in reports; always show four.
    if (!converted.contains(QLatin1String("yyyy")))
        converted.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    fs.shortDateFormat = converted;
    return fs;
}

FormatSettings &formatSettings()
{
    static FormatSettings settings = FormatSettings::fromLocale(QLocale::system());
    return settings;
}

// ---------------------------------------------------------------------------------------
// Numbers

namespace {

// A non-negative number as decimal digits: digits[0] is the first significant digit and
// the decimal point stands after `exponent` digits (exponent may be <= 0 or > size).
struct Decimal {
    QString digits; // no leading zeros; empty means zero
    int exponent = 0;
};

// Fifteen significant digits, as the classic runtime did before applying a mask, so that
// 2.675 formats as 2,68 and not as the binary neighbour 2,67.
Decimal toDecimal(double value)
{
    Decimal d;
    value = std::fabs(value);
    if (value == 0.0)
        return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value); // d.dddddddddddddde[+-]xx
    QString s = QString::fromLatin1(buf);
    const int e = s.indexOf(QLatin1Char('e'));
    QString mant = s.left(e);
    mant.remove(QLatin1Char('.'));
    d.exponent = s.mid(e + 1).toInt() + 1;
    while (mant.endsWith(QLatin1Char('0')))
        mant.chop(1);
    d.digits = mant;
    return d;
}

// Rounds half away from zero so that `decimals` digits remain after the point.
Decimal roundDecimal(Decimal d, int decimals)
{
    const int keep = d.exponent + decimals;
    if (d.digits.isEmpty() || keep >= d.digits.size())
        return d;
    if (keep < 0)
        return {};
    const bool up = d.digits.at(keep) >= QLatin1Char('5');
    QString kept = d.digits.left(keep);
    if (up) {
        int i = kept.size() - 1;
        while (i >= 0 && kept.at(i) == QLatin1Char('9')) {
            kept[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0) {
            kept.prepend(QLatin1Char('1'));
            ++d.exponent;
        } else {
            kept[i] = QChar(kept.at(i).unicode() + 1);
        }
    }
    while (kept.endsWith(QLatin1Char('0')))
        kept.chop(1);
    d.digits = kept;
    if (d.digits.isEmpty())
        d.exponent = 0;
    return d;
}

struct Section {
    QString prefix, suffix;
    int intZeros = 0;      // '0' placeholders before the point: minimum integer digits
    int intPlaces = 0;     // all placeholders before the point
    int decZeros = 0;      // '0' placeholders after the point: decimals always shown
    int decPlaces = 0;     // all placeholders after the point
    bool hasPoint = false;
    bool thousands = false;
    bool scientific = false;
    bool expSignAlways = false; // E+ shows '+', E- only '-'
    QChar expChar;
    int expDigits = 0;
    bool hasPlaceholders = false;
};

QStringList splitSections(const QString &mask)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar ch : mask) {
        if (!quote.isNull()) {
            current += ch;
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            quote = ch;
            current += ch;
        } else if (ch == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    sections << current;
    return sections;
}

Section parseSection(const QString &text)
{
    Section s;
    bool inNumber = false, afterNumber = false, afterPoint = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        auto literal = [&](const QString &lit) {
            if (!inNumber && !afterNumber)
                s.prefix += lit;
            else if (afterNumber)
                s.suffix += lit;
            else if (afterPoint)
                s.suffix += lit; // a literal inside the decimals goes after them
            else
                s.prefix += lit;
        };
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const int end = text.indexOf(ch, i + 1);
            const QString lit = end < 0 ? text.mid(i + 1) : text.mid(i + 1, end - i - 1);
            literal(lit);
            i = end < 0 ? text.size() : end;
            if (inNumber)
                afterNumber = true;
            continue;
        }
        if (afterNumber) {
            s.suffix += ch;
            continue;
        }
        if (ch == QLatin1Char('0') || ch == QLatin1Char('#')) {
            inNumber = true;
            s.hasPlaceholders = true;
            if (afterPoint) {
                ++s.decPlaces;
                if (ch == QLatin1Char('0'))
                    s.decZeros = s.decPlaces; // zeros after a '#' still force the digits before
            } else {
                ++s.intPlaces;
                if (ch == QLatin1Char('0'))
                    ++s.intZeros;
            }
        } else if (ch == QLatin1Char('.') && !afterPoint) {
            inNumber = true;
            afterPoint = true;
            s.hasPoint = true;
        } else if (ch == QLatin1Char(',') && !afterPoint) {
            if (inNumber)
                s.thousands = true;
            else
                s.prefix += ch;
        } else if ((ch == QLatin1Char('E') || ch == QLatin1Char('e')) && inNumber
                   && i + 1 < text.size()
                   && (text.at(i + 1) == QLatin1Char('+') || text.at(i + 1) == QLatin1Char('-'))) {
            s.scientific = true;
            s.expChar = ch;
            s.expSignAlways = text.at(i + 1) == QLatin1Char('+');
            i += 2;
            while (i < text.size() && text.at(i) == QLatin1Char('0')) {
                ++s.expDigits;
                ++i;
            }
            --i;
            afterNumber = true;
        } else {
            if (inNumber)
                afterNumber = true;
            literal(QString(ch));
        }
    }
    // "#" alone still needs somewhere to put digits; "0" is the usual minimum.
    return s;
}

QString groupDigits(const QString &digits, QChar separator)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

QString applySection(const Section &s, double value, const FormatSettings &fs)
{
    if (!s.hasPlaceholders)
        return s.prefix + s.suffix;

    QString body;
    if (s.scientific) {
        const int mantInt = std::max(1, s.intPlaces);
        Decimal d = toDecimal(value);
        int exp10 = 0;
        if (!d.digits.isEmpty()) {
            exp10 = d.exponent - mantInt;
            d.exponent = mantInt;
        }
        d = roundDecimal(d, s.decPlaces);
        if (!d.digits.isEmpty() && d.exponent > mantInt) { // 9.99 rounded up to 10.0
            d.exponent = mantInt;
            ++exp10;
        }
        QString all = d.digits;
        const int total = d.exponent + s.decPlaces;
        while (all.size() < total)
            all += QLatin1Char('0');
        QString intPart = all.left(std::max(0, d.exponent));
        if (intPart.isEmpty())
            intPart = QStringLiteral("0");
        QString decPart = all.mid(std::max(0, d.exponent), s.decPlaces);
        while (decPart.size() > s.decZeros && decPart.endsWith(QLatin1Char('0')))
            decPart.chop(1);
        body = intPart;
        if (!decPart.isEmpty())
            body += fs.decimalSeparator + decPart;
        QString expText = QString::number(std::abs(exp10)).rightJustified(s.expDigits, QLatin1Char('0'));
        body += s.expChar;
        if (exp10 < 0)
            body += QLatin1Char('-');
        else if (s.expSignAlways)
            body += QLatin1Char('+');
        body += expText;
        return s.prefix + body + s.suffix;
    }

    const Decimal d = roundDecimal(toDecimal(value), s.decPlaces);
    QString intDigits, decDigits;
    if (!d.digits.isEmpty()) {
        if (d.exponent > 0) {
            intDigits = d.digits.left(d.exponent);
            while (intDigits.size() < d.exponent)
                intDigits += QLatin1Char('0');
            decDigits = d.digits.mid(d.exponent);
        } else {
            decDigits = QString(-d.exponent, QLatin1Char('0')) + d.digits;
        }
    }
    while (intDigits.size() < s.intZeros)
        intDigits.prepend(QLatin1Char('0'));
    while (decDigits.size() < s.decZeros)
        decDigits += QLatin1Char('0');
    decDigits = decDigits.left(s.decPlaces);
    while (decDigits.size() > s.decZeros && decDigits.endsWith(QLatin1Char('0')))
        decDigits.chop(1);

    body = s.thousands ? groupDigits(intDigits, fs.thousandSeparator) : intDigits;
    if (!decDigits.isEmpty())
        body += fs.decimalSeparator + decDigits;
    return s.prefix + body + s.suffix;
}

bool roundsToZero(const Section &s, double value)
{
    if (value == 0.0)
        return true;
    if (s.scientific || !s.hasPlaceholders)
        return false;
    return roundDecimal(toDecimal(value), s.decPlaces).digits.isEmpty();
}

} // namespace

QString formatFloat(const QString &mask, double value, const FormatSettings &fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (mask.isEmpty())
        return floatToStr(value, fs);

    const QStringList texts = splitSections(mask);
    QList<Section> sections;
    for (const QString &t : texts)
        sections << parseSection(t);

    // Negative values use the second section when there is one (which then carries its own
    // sign); a value that the chosen section shows as zero uses the third section if present.
    const bool negative = value < 0;
    int index = 0;
    if (negative && sections.size() >= 2 && !texts.at(1).isEmpty())
        index = 1;
    if (sections.size() >= 3 && !texts.at(2).isEmpty() && roundsToZero(sections.at(index), value))
        return applySection(sections.at(2), 0.0, fs);

    QString text = applySection(sections.at(index), value, fs);
    if (negative && index == 0 && !roundsToZero(sections.at(0), value))
        text.prepend(QLatin1Char('-'));
    return text;
}

QString floatToStr(double value, const FormatSettings &fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0.0)
        return QStringLiteral("0");
    // Fifteen significant digits, the way the values were stored and shown all along, then
    // the shortest of those.
    QString s = QString::number(value, 'g', 15);
    QString mantissa = s, exponent;
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        mantissa = s.left(e);
        const int exp = s.mid(e + 1).toInt();
        exponent = QStringLiteral("E") + QString::number(exp);
    }
    mantissa.replace(QLatin1Char('.'), fs.decimalSeparator);
    return mantissa + exponent;
}

double strToFloat(const QString &text, const FormatSettings &fs)
{
    QString t = text.trimmed();
    t.replace(fs.decimalSeparator, QLatin1Char('.'));
    bool ok = false;
    const double v = t.isEmpty() ? 0.0 : QLocale::c().toDouble(t, &ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

int strToInt(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int strToIntDef(const QString &text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

double strToFloatDef(const QString &text, double def, const FormatSettings &fs)
{
    try {
        if (text.trimmed().isEmpty())
            return def;
        return strToFloat(text, fs);
    } catch (const ConvertError &) {
        return def;
    }
}

// ---------------------------------------------------------------------------------------
// Dates

namespace {

QString pad(int v, int width)
{
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

} // namespace

QString formatDateTime(const QString &format, const QDateTime &value, const FormatSettings &fs)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const QString fmt = format.isEmpty() ? QStringLiteral("c") : format;
    const bool twelveHour = fmt.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
        || fmt.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
        || fmt.contains(QLatin1String("ampm"), Qt::CaseInsensitive);

    // Index of the next letter token from i on, to tell minutes ("hh:mm", "mm:ss") from months.
    auto nextLetter = [&](int i) -> QChar {
        for (; i < fmt.size(); ++i) {
            const QChar c = fmt.at(i).toLower();
            if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                return QChar();
            if (c.isLetter())
                return c;
        }
        return QChar();
    };

    QString out;
    QChar lastLetter;
    int i = 0;
    while (i < fmt.size()) {
        const QChar ch = fmt.at(i);
        const QChar lower = ch.toLower();
        int n = 1;
        while (i + n < fmt.size() && fmt.at(i + n).toLower() == lower)
            ++n;
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            const int end = fmt.indexOf(ch, i + 1);
            out += end < 0 ? fmt.mid(i + 1) : fmt.mid(i + 1, end - i - 1);
            i = end < 0 ? fmt.size() : end + 1;
            continue;
        }
        if (lower == QLatin1Char('a') && fmt.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            const bool pm = time.hour() >= 12;
            QString t = pm ? QStringLiteral("pm") : QStringLiteral("am");
            out += fmt.at(i).isUpper() ? t.toUpper() : t;
            i += 5;
            continue;
        }
        if (lower == QLatin1Char('a') && fmt.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            const bool pm = time.hour() >= 12;
            QString t = pm ? QStringLiteral("p") : QStringLiteral("a");
            out += fmt.at(i).isUpper() ? t.toUpper() : t;
            i += 3;
            continue;
        }
        if (lower == QLatin1Char('a') && fmt.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
            i += 4;
            continue;
        }
        switch (lower.unicode()) {
        case 'c':
            out += formatDateTime(fs.shortDateFormat, value, fs);
            if (time != QTime(0, 0))
                out += QLatin1Char(' ') + formatDateTime(fs.longTimeFormat, value, fs);
            n = 1;
            break;
        case 'd':
            if (n == 1 || n == 2)
                out += pad(date.day(), n);
            else if (n == 3)
                out += fs.locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4)
                out += fs.locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 5)
                out += formatDateTime(fs.shortDateFormat, value, fs);
            else
                out += fs.locale.toString(date, QLocale::LongFormat);
            break;
        case 'm': {
            const bool minutes = n <= 2
                && (lastLetter == QLatin1Char('h') || nextLetter(i + n) == QLatin1Char('s'));
            if (minutes)
                out += pad(time.minute(), n);
            else if (n <= 2)
                out += pad(date.month(), n);
            else if (n == 3)
                out += fs.locale.monthName(date.month(), QLocale::ShortFormat);
            else
                out += fs.locale.monthName(date.month(), QLocale::LongFormat);
            break;
        }
        case 'y':
            out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            break;
        case 'h': {
            int h = time.hour();
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += pad(h, std::min(n, 2));
            break;
        }
        case 'n':
            out += pad(time.minute(), std::min(n, 2));
            break;
        case 's':
            out += pad(time.second(), std::min(n, 2));
            break;
        case 'z':
            out += pad(time.msec(), n >= 3 ? 3 : 1);
            break;
        case 't':
            out += formatDateTime(n == 1 ? QStringLiteral("hh:nn") : fs.longTimeFormat, value, fs);
            break;
        case '/':
            out += QString(n, fs.dateSeparator);
            break;
        case ':':
            out += QString(n, fs.timeSeparator);
            break;
        default:
            out += fmt.mid(i, n);
            break;
        }
        if (lower.isLetter())
            lastLetter = lower;
        i += n;
    }
    return out;
}

QString dateToStr(const QDate &date, const FormatSettings &fs)
{
    return formatDateTime(fs.shortDateFormat, QDateTime(date, QTime(0, 0)), fs);
}

QString dateTimeToStr(const QDateTime &value, const FormatSettings &fs)
{
    return formatDateTime(QStringLiteral("c"), value, fs);
}

QDate strToDate(const QString &text, const FormatSettings &fs)
{
    // The order of day, month and year comes from the short date format.
    QList<QChar> order;
    for (QChar ch : fs.shortDateFormat) {
        const QChar l = ch.toLower();
        if ((l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) && !order.contains(l))
            order << l;
    }
    const QStringList parts = text.trimmed().split(fs.dateSeparator);
    int d = 0, m = 0, y = 0;
    bool ok = parts.size() == 3 && order.size() == 3;
    for (int k = 0; ok && k < 3; ++k) {
        bool partOk = false;
        const int v = parts.at(k).toInt(&partOk);
        ok = partOk;
        if (order.at(k) == QLatin1Char('d'))
            d = v;
        else if (order.at(k) == QLatin1Char('m'))
            m = v;
        else
            y = parts.at(k).size() <= 2 ? 2000 + v : v;
    }
    const QDate date(y, m, d);
    if (!ok || !date.isValid())
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

QDateTime incMonth(const QDateTime &value, int months)
{
    // QDate::addMonths already clamps to the last day of a shorter month.
    return QDateTime(value.date().addMonths(months), value.time(), value.timeSpec());
}

} // namespace vorne
