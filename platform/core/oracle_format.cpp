/*
 * Turns dates and numbers into text by a mask, reads dates back, and moves a date to the start of
 * a calendar unit. Each mask is upper-cased once without changing its length; formatDate and
 * parseDate then walk it left to right with takeElement, while formatNumber works from the
 * positions of its point and zeros. In date masks, a letter that fits no element raises
 * FormatError. dateToUnit works out the start of the unit and of the next one, picks between them,
 * and lets checkedDate refuse a result outside the years 1 to 9999.
 */
#include "oracle_format.h"

#include <algorithm>

#include "value.h"

namespace vorne::oracle {

// Defined here rather than in the header, so that the class's virtual table and type information
// are emitted in this one object file.
FormatError::~FormatError() = default;

void yearOutOfRange()
{
    throw FormatError(QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0"), 1841);
}

namespace {

// Upper case of a format, letter by letter, so that positions in it are positions in the
// format as written ("ß" would otherwise become "SS" and shift every later position).
QString formatUpper(const QString &fmt)
{
    QString f = fmt;
    for (QChar &c : f)
        c = c.toUpper();
    return f;
}

// Consumes the format element `e` at position i of the upper-cased format, if it stands there.
bool takeElement(const QString &f, int &i, const char *e)
{
    const QLatin1String el(e);
    // mid() clips at the end of the string, so a mask that stops inside an element compares
    // unequal. i moves only on a match, which lets callers chain attempts with ||.
    if (f.mid(i, el.size()) == el) {
        i += int(el.size());
        return true;
    }
    return false;
}

} // namespace

QDateTime checkedDate(const QDateTime &value)
{
    if (!value.isValid() || value.date().year() < 1 || value.date().year() > 9999)
        yearOutOfRange();
    return value;
}

// Oracle date format elements: YYYY RRRR YY RR MM MON DD HH24 HH12 HH MI SS "literal".
QString formatDate(const QDateTime &dt, const QString &fmt)
{
    static const char *const mon[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    QString out;
    const QString f = formatUpper(fmt);
    int i = 0;
    auto take = [&](const char *e) { return takeElement(f, i, e); };
    // Elements that begin alike are tried longest first: with YY ahead of YYYY, a four-letter year
    // would come out as two two-digit ones. For 5 March 2024, "DD/MM/YYYY" gives "05/03/2024"; the
    // slashes reach the last branch and are copied.
    while (i < f.size()) {
        if (fmt[i] == QLatin1Char('"')) {
            // The literal is cut from fmt, not f, to keep its case. Without a closing quote the
            // rest of the mask is the literal.
            const int end = fmt.indexOf(QLatin1Char('"'), i + 1);
            out += fmt.mid(i + 1, (end < 0 ? fmt.size() : end) - i - 1);
            i = end < 0 ? int(fmt.size()) : end + 1;
        } else if (take("YYYY") || take("RRRR")) {
            out += QString::number(dt.date().year()).rightJustified(4, QLatin1Char('0'));
        } else if (take("YY") || take("RR")) {
            out += QString::number(dt.date().year() % 100).rightJustified(2, QLatin1Char('0'));
        } else if (take("MON")) {
            out += QLatin1String(mon[dt.date().month() - 1]);
        } else if (take("MM")) {
            out += QString::number(dt.date().month()).rightJustified(2, QLatin1Char('0'));
        } else if (take("DD")) {
            out += QString::number(dt.date().day()).rightJustified(2, QLatin1Char('0'));
        } else if (take("HH24")) {
            out += QString::number(dt.time().hour()).rightJustified(2, QLatin1Char('0'));
        } else if (take("HH12") || take("HH")) {
            // Hours 0 and 12 both leave 0 and show as 12; hour 15 shows as 03.
            const int h = dt.time().hour() % 12;
            out += QString::number(h == 0 ? 12 : h).rightJustified(2, QLatin1Char('0'));
        } else if (take("MI")) {
            out += QString::number(dt.time().minute()).rightJustified(2, QLatin1Char('0'));
        } else if (take("SS")) {
            out += QString::number(dt.time().second()).rightJustified(2, QLatin1Char('0'));
        } else if (f[i].isLetter()) {
            throw FormatError(QStringLiteral("ORA-01821: date format not recognized: %1").arg(fmt), 1821);
        } else {
            out += fmt[i++];
        }
    }
    return out;
}

QDateTime parseDate(const QString &value, const QString &fmt)
{
    const QString f = formatUpper(fmt);
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    int i = 0, j = 0;
    // Reads one to maxLen digits at j and moves j past them. Fewer digits are accepted, but none
    // at all is an error, also when the text has ended: "2024-01" against "YYYY-MM-DD" fails at
    // DD.
    auto digits = [&](int maxLen) {
        int k = j;
        while (k < value.size() && k - j < maxLen && value[k].isDigit())
            ++k;
        if (k == j)
            throw FormatError(QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"), 1858);
        const int v = value.mid(j, k - j).toInt();
        j = k;
        return v;
    };
    auto take = [&](const char *e) { return takeElement(f, i, e); };
    while (i < f.size()) {
        if (take("YYYY") || take("RRRR")) y = digits(4);
        else if (take("YY") || take("RR")) y = 2000 + digits(2);
        else if (take("MM")) mo = digits(2);
        else if (take("DD")) d = digits(2);
        else if (take("HH24") || take("HH12") || take("HH")) h = digits(2);
        else if (take("MI")) mi = digits(2);
        else if (take("SS")) s = digits(2);
        else if (f[i].isLetter())
            throw FormatError(QStringLiteral("ORA-01821: date format not recognized: %1").arg(fmt), 1821);
        else {
            ++i;
            // The text may lack the separator or use another one: "20240105" and "2024/01/05" both
            // read with "YYYY-MM-DD". A digit is left in place for the next element.
            if (j < value.size() && !value[j].isDigit())
                ++j;
        }
    }
    // A calendar value: read as local time, a day whose midnight the zone skipped would fail.
    const QDateTime dt = calendarDateTime(QDate(y, mo, d), QTime(h, mi, s));
    // Catches days that do not exist, such as 30 February, and text left over once the mask is
    // used up; trailing blanks do not count as left over.
    if (!dt.isValid() || j < value.trimmed().size())
        throw FormatError(QStringLiteral("ORA-01861: literal does not match format string: %1").arg(value), 1861);
    return dt;
}

QString formatNumber(double v, const QString &fmt)
{
    QString f = formatUpper(fmt);
    if (f.startsWith(QLatin1String("FM")))
        f = f.mid(2);
    // indexOf gives -1 for a missing mark, so the larger index is the one present, and -1 means no
    // decimals. "FM990.00" loses its FM, so the point is at 3, decimals is 2 and, counting from
    // the zero at 2, minIntDigits is 1.
    const int dot = std::max(f.indexOf(QLatin1Char('.')), f.indexOf(QLatin1Char('D')));
    int decimals = 0;
    if (dot >= 0)
        for (int k = dot + 1; k < f.size(); ++k)
            if (f[k] == QLatin1Char('9') || f[k] == QLatin1Char('0'))
                ++decimals;
    const bool grouping = f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('G'));
    const QString intPart = dot >= 0 ? f.left(dot) : f;
    const int zeroPos = intPart.indexOf(QLatin1Char('0'));
    int minIntDigits = 0;
    if (zeroPos >= 0)
        for (int k = zeroPos; k < intPart.size(); ++k)
            if (intPart[k] == QLatin1Char('9') || intPart[k] == QLatin1Char('0'))
                ++minIntDigits;
    QString s = QString::number(std::fabs(v), 'f', decimals);
    QString ip = s.section(QLatin1Char('.'), 0, 0);
    const QString fp = decimals > 0 ? s.section(QLatin1Char('.'), 1, 1) : QString();
    // A lone zero before the point stays only if the mask asks for it: 0.5 gives ".50" with
    // "999.99" but "0.50" with "990.99".
    if (ip == QLatin1String("0") && minIntDigits == 0 && decimals > 0)
        ip.clear();
    ip = ip.rightJustified(minIntDigits, QLatin1Char('0'));
    // Working from the right keeps the positions still to come valid: 1234567 takes a comma at 4,
    // then at 1. The padding is done before this so that its zeros are grouped too.
    if (grouping)
        for (int k = int(ip.size()) - 3; k > 0; k -= 3)
            ip.insert(k, QLatin1Char(','));
    QString out = ip;
    if (decimals > 0)
        out += QLatin1Char('.') + fp;
    // The sign depends on the rounded digits, not on v alone: -0.001 with "990.00" reads "0.00".
    if (v < 0 && std::any_of(out.cbegin(), out.cend(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); }))
        out.prepend(QLatin1Char('-'));
    return out.isEmpty() ? QStringLiteral("0") : out;
}

QDateTime dateToUnit(const QDateTime &value, const QString &format, bool round)
{
    const QString fmt = formatUpper(format).trimmed();
    const QDateTime dt = calendarDateTime(value);
    const QDate d = dt.date();
    const auto at = [](QDate day) { return calendarDateTime(day); };
    // Each branch that does not throw sets all three. next is worked out for truncation too, and
    // may pass year 9999 as long as it is not returned.
    QDateTime start, next;
    bool up = false;
    const auto week = [&](QDate first) {
        start = at(first);
        next = start.addDays(7);
        // Half a week is 302400 seconds, so the turn is at noon on the fourth day: Thursday for a
        // week that starts on Monday.
        up = start.secsTo(dt) >= 7 * 86400 / 2;
    };
    if (fmt == QLatin1String("CC") || fmt == QLatin1String("SCC")) {
        // Centuries start in years ending in 01: 2000 belongs to 1901, while 2001 starts its own.
        const int y = ((d.year() - 1) / 100) * 100 + 1;
        start = at(QDate(y, 1, 1));
        next = at(QDate(y + 100, 1, 1));
        up = d.year() - y >= 50; // from the year ending in 51 on
    } else if (fmt == QLatin1String("SYYYY") || fmt == QLatin1String("YYYY") || fmt == QLatin1String("YEAR")
        || fmt == QLatin1String("SYEAR") || fmt == QLatin1String("YYY") || fmt == QLatin1String("YY")
        || fmt == QLatin1String("Y")) {
        start = at(QDate(d.year(), 1, 1));
        next = at(QDate(d.year() + 1, 1, 1));
        up = d.month() >= 7;
    } else if (fmt == QLatin1String("Q")) {
        const int m = ((d.month() - 1) / 3) * 3 + 1;
        start = at(QDate(d.year(), m, 1));
        next = start.addMonths(3);
        // The turn is the 16th of the quarter's second month: 15 May goes back to 1 April, 16 May
        // on to 1 July.
        up = d.month() - m == 2 || (d.month() - m == 1 && d.day() >= 16);
    } else if (fmt == QLatin1String("MONTH") || fmt == QLatin1String("MON") || fmt == QLatin1String("MM")
        || fmt == QLatin1String("RM")) {
        start = at(QDate(d.year(), d.month(), 1));
        next = start.addMonths(1);
        up = d.day() >= 16;
    } else if (fmt == QLatin1String("WW")) {
        // Weeks counted from 1 January, whatever its weekday: day 10 of the year goes back (10 -
        // 1) % 7 = 2 days, to day 8.
        week(d.addDays(-((d.dayOfYear() - 1) % 7)));
    } else if (fmt == QLatin1String("IW")) {
        // Qt numbers Monday 1 to Sunday 7, so this lands on a Monday; the % 7 in the DAY branch
        // makes Sunday 0 and lands there instead.
        week(d.addDays(1 - d.dayOfWeek()));
    } else if (fmt == QLatin1String("W")) {
        week(d.addDays(-((d.day() - 1) % 7)));
    } else if (fmt == QLatin1String("DAY") || fmt == QLatin1String("DY") || fmt == QLatin1String("D")) {
        week(d.addDays(-(d.dayOfWeek() % 7)));
    } else if (fmt == QLatin1String("DDD") || fmt == QLatin1String("DD") || fmt == QLatin1String("J")) {
        start = at(d);
        next = start.addDays(1);
        up = dt.time().hour() >= 12;
    } else if (fmt == QLatin1String("HH") || fmt == QLatin1String("HH12") || fmt == QLatin1String("HH24")) {
        start = calendarDateTime(d, QTime(dt.time().hour(), 0));
        next = start.addSecs(3600);
        up = dt.time().minute() >= 30;
    } else if (fmt == QLatin1String("MI")) {
        start = calendarDateTime(d, QTime(dt.time().hour(), dt.time().minute()));
        next = start.addSecs(60);
        up = dt.time().second() >= 30;
    } else {
        throw FormatError(QStringLiteral("ORA-01821: date format not recognized: %1").arg(format), 1821);
    }
    // Only the chosen date is checked: 31 December 9999 truncates by YYYY, but rounds into year
    // 10000 and throws.
    return checkedDate(round && up ? next : start);
}

} // namespace vorne::oracle
