/*
 * Turns numbers and dates into text by mask and reads them back, with separators and names taken
 * from a FormatSettings. A masked number is held as decimal digits by toDecimal, and applySection
 * rounds those digits and lays them out as the cached parse of the mask asks, so rounding never
 * works on the binary double. Dates are written in one pass over the format text, with compound
 * tokens handled by recursion. Readers throw ConvertError on bad text, while the Def variants
 * return the caller's default. The shared state is the process-wide settings and a mask cache per
 * thread.
 */
#include "format.h"

#include "exception.h"

#include <QHash>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>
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
            // Only the first separator sets dateSeparator, because later ones find a '/' already
            // in converted. A non-letter becomes '/', the token formatDateTime replaces:
            // "dd.MM.yy" gives "dd/mm/yy" with '.' as the separator.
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
    // Built from the system locale on the first call and shared from then on. The reference is
    // writable and serves as the default argument of the conversions, so a change reaches later
    // calls that pass no settings. Nothing locks it: change it while no other thread formats.
    static FormatSettings settings = FormatSettings::fromLocale(QLocale::system());
    return settings;
}

// ---------------------------------------------------------------------------------------
// Numbers

namespace {

// A non-negative number as decimal digits: digits[0] is the first significant digit and
// the decimal point stands after `exponent` digits (exponent may be <= 0 or > size).
// Reports format several numbers per row: the digits live on the stack, never in a string.
struct Decimal {
    std::array<char, 20> digits{};  // no leading or trailing zeros; none means zero
    int size = 0;
    int exponent = 0;

    bool isZero() const { return size == 0; }
    // Restores the rule that the digits never end in zero. The exponent keeps the magnitude, so
    // 1200 is "12" with exponent 4; zero gets exponent 0 and so has a single form.
    void chopZeros()
    {
        while (size > 0 && digits[size - 1] == '0')
            --size;
        if (size == 0)
            exponent = 0;
    }
};

// Fifteen significant digits, as the classic runtime did before applying a mask, so that
// 2.675 formats as 2,68 and not as the binary neighbour 2,67.
Decimal toDecimal(double value)
{
    // The sign is dropped here and formatFloat puts it back. value must be finite, since NaN and
    // infinity have no exponent to parse. 1234.5 becomes 12345 with exponent 4, and 0.05 becomes 5
    // with exponent -1.
    Decimal d;
    value = std::fabs(value);
    if (value == 0.0)
        return d;
    char buf[40];
    // d.dddddddddddddde[+-]x..., rounded exactly as printf's %.14e
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const char *e = std::find(buf, r.ptr, 'e');
    for (const char *p = buf; p < e; ++p)
        if (*p != '.')
            d.digits[d.size++] = *p;
    int exp = 0;
    // from_chars accepts a minus but not a plus, so a '+' has to be stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exp);
    d.exponent = exp + 1;
    d.chopZeros();
    return d;
}

// Rounds half away from zero so that `decimals` digits remain after the point.
Decimal roundDecimal(Decimal d, int decimals)
{
    // keep is how many leading digits survive. 2.675 is 2675 with exponent 1, so two decimals keep
    // 3; the next digit, 5, rounds 267 up to 268.
    const int keep = d.exponent + decimals;
    if (d.isZero() || keep >= d.size)
        return d;
    if (keep < 0)
        return {};
    const bool up = d.digits[keep] >= '5';
    d.size = keep;
    if (up) {
        // keep may be 0: 0.006 at two decimals has no digit left to raise, so i starts at -1 and
        // the carry branch below makes it 0.01.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        // The carry ran past the first digit, so a 1 goes in front and the point moves along:
        // 9.996 at two decimals turns 999 into 000, then 1000 with exponent 2, which is 10.
        if (i < 0) {
            std::copy_backward(d.digits.begin(), d.digits.begin() + d.size, d.digits.begin() + d.size + 1);
            d.digits[0] = '1';
            ++d.size;
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    d.chopZeros();
    return d;
}

// One mask section taken apart. "#,##0.00%" gives intPlaces 4, intZeros 1, decPlaces and decZeros
// 2, thousands on and the suffix "%".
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

// Cuts the mask at semicolons outside quotes. The quotes stay in the pieces, since parseSection
// needs them to tell literals from placeholders. The result has at least one entry, even for an
// empty mask.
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

// Walks the text once, from prefix to number to suffix. The first placeholder or point starts the
// number and the first character that is not part of it ends it; after that '0' and '#' are plain
// text.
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
            // i stands on the E, so two steps pass the sign as well. The zeros that follow set the
            // minimum exponent width, 2 for "0.00E+00". Stepping back one lets the loop's own
            // increment land on the next character.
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
            // The number is closed before the literal is filed, so the "%" of "0.00%" goes to the
            // suffix and not to the prefix.
            if (inNumber)
                afterNumber = true;
            literal(QString(ch));
        }
    }
    // "#" alone still needs somewhere to put digits; "0" is the usual minimum.
    return s;
}

// A mask taken apart: its sections, and which of them the mask wrote out.
struct ParsedMask {
    std::vector<Section> sections;
    std::vector<bool> given;  // the section's text is not empty
};

// A report formats every row's numbers with the same few masks: each is taken apart once.
const ParsedMask &parsedMask(const QString &mask)
{
    // One cache per thread, so no lock is needed. The returned reference points into the hash:
    // finish with it before asking for another mask on the same thread, because the clear or an
    // insertion may invalidate it.
    thread_local QHash<QString, ParsedMask> masks;
    auto it = masks.constFind(mask);
    if (it != masks.cend())
        return *it;
    if (masks.size() >= 256)  // masks typed by users could come without end
        masks.clear();
    ParsedMask parsed;
    for (const QString &t : splitSections(mask)) {
        parsed.sections.push_back(parseSection(t));
        parsed.given.push_back(!t.isEmpty());
    }
    return *masks.insert(mask, std::move(parsed));
}

// Text put together in a stack buffer and made a QString once.
using Chars = QVarLengthArray<QChar, 64>;

void append(Chars &out, const QString &s)
{
    out.append(s.constData(), s.size());
}

void appendDigits(Chars &out, const char *digits, int n)
{
    for (int i = 0; i < n; ++i)
        out.append(QLatin1Char(digits[i]));
}

QString applySection(const Section &s, const Decimal &value, const FormatSettings &fs)
{
    // A section of plain text shows no number, like the lone "-" for zero in "#,0.00;-#,0.00;-".
    if (!s.hasPlaceholders)
        return s.prefix + s.suffix;

    Chars out;
    append(out, s.prefix);
    if (s.scientific) {
        // The mantissa takes as many integer digits as the mask has places, at least one. With
        // "0.00E+00", 1234.5 has exponent 4, so exp10 is 3 and the point moves behind the first
        // digit: 1,23E+03.
        const int mantInt = std::max(1, s.intPlaces);
        Decimal d = value;
        int exp10 = 0;
        if (!d.isZero()) {
            exp10 = d.exponent - mantInt;
            d.exponent = mantInt;
        }
        d = roundDecimal(d, s.decPlaces);
        if (!d.isZero() && d.exponent > mantInt) { // 9.99 rounded up to 10.0
            d.exponent = mantInt;
            ++exp10;
        }
        // The digits the integer and decimal places take, padded with zeros.
        const int total = std::max(0, d.exponent) + s.decPlaces;
        // chopZeros removed trailing zeros that the mask may still want, so they are put back
        // here: 2 with "0.00E+00" needs 200.
        std::string all(d.digits.data(), size_t(d.size));
        if (int(all.size()) < total)
            all.append(size_t(total - int(all.size())), '0');
        const int intLength = std::max(0, d.exponent);
        if (intLength == 0)
            out.append(QLatin1Char('0'));
        else
            appendDigits(out, all.data(), std::min(intLength, int(all.size())));
        int decLength = std::clamp(int(all.size()) - intLength, 0, s.decPlaces);
        const char *dec = all.data() + std::min(intLength, int(all.size()));
        while (decLength > s.decZeros && dec[decLength - 1] == '0')
            --decLength;
        if (decLength > 0) {
            out.append(fs.decimalSeparator);
            appendDigits(out, dec, decLength);
        }
        out.append(s.expChar);
        if (exp10 < 0)
            out.append(QLatin1Char('-'));
        else if (s.expSignAlways)
            out.append(QLatin1Char('+'));
        char expText[16];
        const auto r = std::to_chars(expText, expText + sizeof expText, std::abs(exp10));
        for (int i = int(r.ptr - expText); i < s.expDigits; ++i)
            out.append(QLatin1Char('0'));
        appendDigits(out, expText, int(r.ptr - expText));
        append(out, s.suffix);
        return QString(out.constData(), out.size());
    }

    const Decimal d = roundDecimal(value, s.decPlaces);
    // Integer digits: those before the point, zeros up to the point, at least intZeros.
    const int significantInt = d.isZero() ? 0 : std::clamp(d.exponent, 0, d.size);
    // A value below 1 has no integer digits of its own, so the mask's zeros decide: 0.5 shows as
    // 0,5 with "0.0" and as ,5 with "#.0".
    const int intLength = d.isZero() ? 0 : std::max(0, d.exponent);
    const int leadingZeros = std::max(0, s.intZeros - intLength);
    const int intDigits = leadingZeros + intLength;
    for (int i = 0; i < intDigits; ++i) {
        // Groups are counted from the right end, so four digits get the separator before index 1.
        // Padding zeros count too: "0,000" shows 5 as 0.005 when the thousand separator is a
        // point.
        if (s.thousands && i > 0 && (intDigits - i) % 3 == 0)
            out.append(fs.thousandSeparator);
        const int k = i - leadingZeros;  // index into the integer part
        out.append(k >= 0 && k < significantInt ? QLatin1Char(d.digits[size_t(k)]) : QLatin1Char('0'));
    }
    // Decimal digits: zeros up to the first significant one, the digits after the point,
    // zeros up to decZeros, at most decPlaces, trailing zeros dropped beyond decZeros.
    QVarLengthArray<char, 32> dec;
    if (!d.isZero()) {
        // 0.05 has exponent -1, which gives one zero before the 5. d is already rounded to
        // decPlaces, so the size limits cut off nothing significant.
        for (int i = d.exponent; i < 0 && dec.size() < s.decPlaces; ++i)
            dec.append('0');
        for (int i = std::max(0, d.exponent); i < d.size && dec.size() < s.decPlaces; ++i)
            dec.append(d.digits[size_t(i)]);
    }
    while (dec.size() < s.decZeros)
        dec.append('0');
    qsizetype decLength = std::min<qsizetype>(dec.size(), s.decPlaces);
    while (decLength > s.decZeros && dec[decLength - 1] == '0')
        --decLength;
    if (decLength > 0) {
        out.append(fs.decimalSeparator);
        appendDigits(out, dec.constData(), int(decLength));
    }
    append(out, s.suffix);
    return QString(out.constData(), out.size());
}

// Tells whether the section would show the value as zero, which decides both the third section and
// the minus sign. 0.004 is zero for "0.00" but not for "0.000". Scientific and plain text sections
// count only an exact zero.
bool roundsToZero(const Section &s, const Decimal &value)
{
    if (value.isZero())
        return true;
    if (s.scientific || !s.hasPlaceholders)
        return false;
    return roundDecimal(value, s.decPlaces).isZero();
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

    const ParsedMask &m = parsedMask(mask);
    const Decimal digits = toDecimal(value);

    // Negative values use the second section when there is one (which then carries its own
    // sign); a value that the chosen section shows as zero uses the third section if present.
    const bool negative = value < 0;
    size_t index = 0;
    // An empty second section counts as absent: with "0.00;;", -5 stays with the first section and
    // gets its minus below.
    if (negative && m.sections.size() >= 2 && m.given[1])
        index = 1;
    // The test uses the section already chosen, with its own decimals: -0.004 with
    // "#,0.00;-#,0.00;-" rounds to zero in the second section and prints the third.
    if (m.sections.size() >= 3 && m.given[2] && roundsToZero(m.sections[index], digits))
        return applySection(m.sections[2], Decimal(), fs);

    QString text = applySection(m.sections[index], digits, fs);
    // The sign goes before the prefix, so -5 with "R$ 0.00" gives "-R$ 5,00". A value that rounds
    // to zero gets none, which keeps "-0,00" from appearing.
    if (negative && index == 0 && !roundsToZero(m.sections[0], digits))
        text.prepend(QLatin1Char('-'));
    return text;
}

QString floatToStr(double value, const FormatSettings &fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal too, so it also shows as plain 0.
    if (value == 0.0)
        return QStringLiteral("0");
    // Fifteen significant digits, the way the values were stored and shown all along, then
    // the shortest of those.
    QString s = QString::number(value, 'g', 15);
    QString mantissa = s, exponent;
    const int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        mantissa = s.left(e);
        // toInt drops the plus and the leading zeros, so 1e+20 becomes 1E20 and 1e-05 becomes
        // 1E-5.
        const int exp = s.mid(e + 1).toInt();
        exponent = QStringLiteral("E") + QString::number(exp);
    }
    mantissa.replace(QLatin1Char('.'), fs.decimalSeparator);
    return mantissa + exponent;
}

double strToFloat(const QString &text, const FormatSettings &fs)
{
    QString t = text.trimmed();
    // Only the decimal separator is translated. With pt-BR settings "12,5" reads as 12.5, while
    // "1.234,56" ends up with two points and throws.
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
    // toInt also clears ok when the number does not fit an int, so an overflow throws instead of
    // wrapping.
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
        // Blank text is settled here without the cost of a throw; strToFloat would reject it and
        // lead to the same result.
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

// width is a minimum: pad(5, 2) gives "05" and pad(12, 1) gives "12", so a one-letter token never
// loses a digit.
QString pad(int v, int width)
{
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

} // namespace

// Reads the format as runs of one repeated character, ignoring case, and lets the run length
// choose the form. The tokens c, ddddd and t call this function again with another format, so
// shortDateFormat must not contain c or ddddd, nor longTimeFormat c or tt, or the recursion would
// not end.
QString formatDateTime(const QString &format, const QDateTime &value, const FormatSettings &fs)
{
    const QDate date = value.date();
    const QTime time = value.time();
    const QString fmt = format.isEmpty() ? QStringLiteral("c") : format;
    // Searched for in the whole format first, because the hour usually stands before the mark: at
    // 15:05 "hh:nn am/pm" must already write 03.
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
            // Runs of three or more are month names. For shorter ones, "hh:mm" has an h behind and
            // "mm:ss" an s ahead, so both mean minutes; in "dd/mm/yyyy" the neighbours are d and
            // y, so it is the month.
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
                // Midnight and noon both leave 0 here, and a 12-hour clock shows that as 12.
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
            // zzz pads to three digits, while z and zz write the bare number: 7 ms gives 007 or 7.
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
        // Separators leave lastLetter alone, which is how the m in "hh:mm" still sees the h.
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
    // Exactly three parts are needed, split at the settings' separator, so with '/' the text
    // "01-02-2024" is refused.
    bool ok = parts.size() == 3 && order.size() == 3;
    for (int k = 0; ok && k < 3; ++k) {
        bool partOk = false;
        const int v = parts.at(k).toInt(&partOk);
        ok = partOk;
        // A year typed with one or two characters counts from 2000: "24" becomes 2024 and "99"
        // becomes 2099, while "0024" stays year 24.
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

// The original day is not remembered: 31 January plus one month is 28 or 29 February, and a month
// back from there is 28 or 29 January. months may be negative.
QDateTime incMonth(const QDateTime &value, int months)
{
    // QDate::addMonths already clamps to the last day of a shorter month.
    return QDateTime(value.date().addMonths(months), value.time(), value.timeSpec());
}

} // namespace vorne
