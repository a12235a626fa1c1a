// Oracle's built-in functions as SQLite functions, and the bridge from SQL to the routine
// catalog. Values are read and written through platform/core/value.h, format models through
// platform/core/oracle_format.h.

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sqlite3.h>

#include "platform/core/oracle_format.h"
#include "platform/core/value.h"
#include "platform/data_access/connection_p.h"
#include "platform/data_access/functions.h"

namespace vorne::db {

namespace {
qint64 g_clockOffset = 0;
}

void setServerClockOffset(qint64 seconds) { g_clockOffset = seconds; }
qint64 serverClockOffset() { return g_clockOffset; }

// ---- Values --------------------------------------------------------------------------------

namespace {

void resultText(sqlite3_context *ctx, const QString &s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray t = s.toUtf8();
    sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

// Fails the call with an Oracle error; the code travels with it to the statement.
void resultError(sqlite3_context *ctx, int code, const QString &message)
{
    sqlite::resultError(ctx, DatabaseError(message, code));
}

// An argument as the database's text (numbers as numberText, NULL as a null text).
QString text(sqlite3_value *v)
{
    return databaseText(sqlite::value(v));
}

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// A number from an argument: numbers as they are, texts read as the database writes
// numbers; false for NULL, blobs and texts that are no number.
bool number(sqlite3_value *v, double *out)
{
    const Reading<double> r = numberFrom(sqlite::value(v));
    *out = r.value;
    return r.ok();
}

// Whole numbers below this are results as integers (numberValue's rule).
constexpr sqlite3_int64 kWholeLimit = 9000000000000000;

void resultNumber(sqlite3_context *ctx, double d)
{
    if (d == std::floor(d) && std::fabs(d) < double(kWholeLimit))
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

// Oracle's limit of a text in SQL; longer results are an error, as there.
constexpr qsizetype kMaxText = 4000;

void checkLength(qint64 length, const char *function)
{
    if (length > kMaxText)
        throw DatabaseError(QStringLiteral("ORA-01489: result of string concatenation is too long (%1 would give %2 "
                                           "characters; at most %3)")
                                .arg(QLatin1String(function))
                                .arg(length)
                                .arg(kMaxText),
            1489);
}

// A whole number for a position, length or count: truncated as Oracle does, and kept within a
// range any text or date fits in, so no conversion to an integer ever overflows.
qint64 wholeNumber(sqlite3_value *v)
{
    const double d = sqlite3_value_double(v);
    if (std::isnan(d))
        return 0;
    return qint64(std::clamp(std::trunc(d), -1e15, 1e15));
}

// date + days, to the second as Oracle's DATE.
QDateTime plusDays(const QDateTime &dt, double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3700000.0) // more than the 10,000 years a date spans
        oracle::yearOutOfRange();
    return oracle::checkedDate(calendarDateTime(dt).addSecs(std::llround(days * 86400.0)));
}

// A date from an argument: a text that reads as the database's date text.
bool dateOf(sqlite3_value *v, QDateTime *out)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    const Reading<QDateTime> r = dateFrom(sqlite::value(v));
    *out = r.value;
    return r.ok();
}

#define ORA_FN(name) void name(sqlite3_context *ctx, int argc, sqlite3_value **argv)

// No C++ exception may unwind through SQLite's C frames: every registered built-in runs
// inside this, and a failure becomes the statement's error.
template <void (*F)(sqlite3_context *, int, sqlite3_value **)>
void guarded(sqlite3_context *ctx, int argc, sqlite3_value **argv) noexcept
{
    try {
        F(ctx, argc, argv);
    } catch (const oracle::FormatError &e) {
        sqlite::resultError(ctx, DatabaseError(e.message(), e.code()));
    } catch (...) {
        sqlite::resultException(ctx);
    }
}

ORA_FN(oraSysdate)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    const QByteArray &now = static_cast<Connection *>(sqlite3_user_data(ctx))->sysdate();
    sqlite3_result_text(ctx, now.constData(), int(now.size()), SQLITE_TRANSIENT);
}

ORA_FN(oraUser)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    auto *c = static_cast<Connection *>(sqlite3_user_data(ctx));
    resultText(ctx, c->user());
}

// The concatenation of texts, whole numbers and NULLs as UTF-8, as the database keeps them;
// false (and nothing to trust in `out`) when another kind of value needs the general path or
// the text could be longer than Oracle allows.
bool concatPlain(int argc, sqlite3_value **argv, QByteArray &out)
{
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL:
            break;
        case SQLITE_TEXT:
            out.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])), sqlite3_value_bytes(argv[i]));
            break;
        case SQLITE_INTEGER: {
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(argv[i]));
            out.append(digits, r.ptr - digits);
            break;
        }
        default:
            return false;
        }
    }
    return out.size() <= kMaxText;  // never more characters than bytes
}

ORA_FN(oraConcat)
{
    // Row by row in report queries ("CODIGO || ' - ' || NOME"): the usual values skip QString.
    QByteArray plain;
    if (concatPlain(argc, argv, plain)) {
        if (plain.isEmpty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_text(ctx, plain.constData(), int(plain.size()), SQLITE_TRANSIENT);
        return;
    }
    QString out;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_BLOB) {
            resultError(ctx, 932, QStringLiteral("ORA-00932: inconsistent datatypes: BLOB in ||"));
            return;
        }
        out += text(argv[i]);
        checkLength(out.size(), "||");
    }
    resultText(ctx, out);
}

ORA_FN(oraToChar)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc == 1 || isNull(argv[1])) {
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {  // a text is its own text ('' is NULL)
            if (sqlite3_value_bytes(argv[0]) == 0)
                sqlite3_result_null(ctx);
            else
                sqlite3_result_value(ctx, argv[0]);
            return;
        }
        resultText(ctx, text(argv[0]));
        return;
    }
    const QString fmt = text(argv[1]);
    QDateTime dt;
    if (dateOf(argv[0], &dt)) {
        resultText(ctx, oracle::formatDate(dt, fmt));
        return;
    }
    double d = 0;
    if (!number(argv[0], &d))
        throw DatabaseError(QStringLiteral("ORA-01722: invalid number"), 1722);
    resultText(ctx, oracle::formatNumber(d, fmt));
}

ORA_FN(oraSubstr)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = text(argv[0]);
    qint64 start = wholeNumber(argv[1]);
    if (start == 0)
        start = 1;
    if (start < 0)
        start = s.size() + start + 1;
    if (start < 1 || start > s.size()) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 len = s.size() - start + 1;
    if (argc > 2) {
        len = wholeNumber(argv[2]);
        if (len < 1) {
            sqlite3_result_null(ctx);
            return;
        }
    }
    resultText(ctx, s.mid(start - 1, len));
}

ORA_FN(oraToNumber)
{
    Q_UNUSED(argc);
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0;
    if (!number(argv[0], &d)) {
        resultError(ctx, 1722, QStringLiteral("ORA-01722: invalid number"));
        return;
    }
    resultNumber(ctx, d);
}

ORA_FN(oraToDate)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString value = text(argv[0]);
    if (argc < 2) {
        bool ok = false;
        const QDateTime dt = parseDateTime(value, &ok);
        if (!ok)
            throw DatabaseError(QStringLiteral("ORA-01861: literal does not match format string: %1").arg(value), 1861);
        resultText(ctx, dateTimeText(dt));
        return;
    }
    resultText(ctx, dateTimeText(oracle::checkedDate(oracle::parseDate(value, text(argv[1])))));
}

// A number rounded or truncated to `places` decimals (negative: tens, hundreds...). Works on
// the value's 15 significant decimal digits, as Oracle's decimal NUMBER would hold it: 2.675
// rounds to 2.68 although the binary double is a little below it. Halves round away from zero.
double decimalRound(double v, qint64 places, bool truncate)
{
    if (!std::isfinite(v) || v == 0 || places > 40)
        return v;
    if (places < -400)
        return 0;
    char buf[48];
    // d.dddddddddddddde+X..., rounded exactly as printf's %.14e (the report rounds several
    // numbers per row: no printf and strtod here)
    const auto printed = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const char digits[15] = {buf[0], buf[2], buf[3], buf[4], buf[5], buf[6], buf[7], buf[8], buf[9], buf[10],
        buf[11], buf[12], buf[13], buf[14], buf[15]};
    int exponent = 0;
    std::from_chars(buf + (buf[17] == '+' ? 18 : 17), printed.ptr, exponent);
    const qint64 keep = exponent + 1 + places;
    if (keep >= 15)
        return v;
    if (keep < 0)
        return 0;
    qint64 m = 0;
    for (qint64 k = 0; k < keep; ++k)
        m = m * 10 + (digits[k] - '0');
    if (!truncate && digits[keep] >= '5')
        ++m;
    // m * 10^-places, read back from its decimal text: correctly rounded, as strtod did.
    char *end = std::to_chars(buf, buf + 24, m).ptr;  // m < 10^15
    *end = 'e';
    end = std::to_chars(end + 1, buf + sizeof buf, -places).ptr;
    double r = 0;
    if (std::from_chars(buf, end, r).ec == std::errc::result_out_of_range)
        r = HUGE_VAL;  // rounded up past the largest double
    return v < 0 ? -r : r;
}

// TRUNC and ROUND of a number or a date.
void roundOrTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool round)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 places = argc > 1 ? wholeNumber(argv[1]) : 0;
    // Numbers as the database holds them, without a trip through QVariant: a whole number
    // keeps its value to any number of places.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        if (const sqlite3_int64 i = sqlite3_value_int64(argv[0]); places >= 0 && i > -kWholeLimit && i < kWholeLimit) {
            sqlite3_result_int64(ctx, i);
            return;
        }
        break;
    case SQLITE_FLOAT:
        resultNumber(ctx, decimalRound(sqlite3_value_double(argv[0]), places, !round));
        return;
    default:
        break;
    }
    QDateTime dt;
    if (dateOf(argv[0], &dt)) {
        resultText(ctx, dateTimeText(oracle::dateToUnit(dt, argc > 1 ? text(argv[1]) : QStringLiteral("DD"), round)));
        return;
    }
    double v = 0;
    if (!number(argv[0], &v))
        throw DatabaseError(QStringLiteral("ORA-01722: invalid number"), 1722);
    resultNumber(ctx, decimalRound(v, places, !round));
}

ORA_FN(oraTrunc) { roundOrTrunc(ctx, argc, argv, false); }
ORA_FN(oraRound) { roundOrTrunc(ctx, argc, argv, true); }

// REPLACE as Oracle: a NULL (or '') search leaves the text as it is, a NULL or missing
// replacement removes what is searched.
ORA_FN(oraReplace)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = text(argv[0]);
    const QString from = text(argv[1]);
    if (!from.isEmpty()) {
        const QString to = argc > 2 ? text(argv[2]) : QString();
        if (to.size() > from.size())
            checkLength(s.size() + s.count(from) * (to.size() - from.size()), "REPLACE");
        s.replace(from, to);
    }
    resultText(ctx, s);
}

void pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = text(argv[0]);
    const qint64 n = wholeNumber(argv[1]);
    const QString fill = argc > 2 ? text(argv[2]) : QStringLiteral(" ");
    if (n <= 0 || fill.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    checkLength(n, left ? "LPAD" : "RPAD");
    if (s.size() >= n) {
        resultText(ctx, s.left(n));
        return;
    }
    QString p;
    p.reserve(n - s.size() + fill.size());
    while (p.size() < n - s.size())
        p += fill;
    p.truncate(n - s.size());
    resultText(ctx, left ? p + s : s + p);
}

ORA_FN(oraLpad) { pad(ctx, argc, argv, true); }
ORA_FN(oraRpad) { pad(ctx, argc, argv, false); }

ORA_FN(oraMod)
{
    Q_UNUSED(argc);
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    double a = 0, b = 0;
    if (!number(argv[0], &a) || !number(argv[1], &b)) {
        resultError(ctx, 1722, QStringLiteral("ORA-01722: invalid number"));
        return;
    }
    resultNumber(ctx, b == 0 ? a : a - b * std::trunc(a / b));
}

ORA_FN(oraAddMonths)
{
    Q_UNUSED(argc);
    QDateTime dt;
    if (isNull(argv[0]) || isNull(argv[1]) || !dateOf(argv[0], &dt)) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 months = wholeNumber(argv[1]);
    if (months > 12 * 10000 || months < -12 * 10000)
        oracle::yearOutOfRange();
    const QDate d = dt.date();
    QDate r = d.addMonths(int(months));
    if (r.isValid() && d.day() == d.daysInMonth()) // the last day stays the last day
        r = QDate(r.year(), r.month(), r.daysInMonth());
    resultText(ctx, dateTimeText(oracle::checkedDate(calendarDateTime(r, dt.time()))));
}

ORA_FN(oraLastDay)
{
    Q_UNUSED(argc);
    QDateTime dt;
    if (isNull(argv[0]) || !dateOf(argv[0], &dt)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDate d = dt.date();
    resultText(ctx, dateTimeText(calendarDateTime(QDate(d.year(), d.month(), d.daysInMonth()), dt.time())));
}

void trim(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left, bool right)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = text(argv[0]);
    const QString set = argc > 1 ? text(argv[1]) : QStringLiteral(" ");
    int a = 0, b = int(s.size());
    if (left)
        while (a < b && set.contains(s[a]))
            ++a;
    if (right)
        while (b > a && set.contains(s[b - 1]))
            --b;
    resultText(ctx, s.mid(a, b - a));
}

ORA_FN(oraTrim) { trim(ctx, argc, argv, true, true); }
ORA_FN(oraLtrim) { trim(ctx, argc, argv, true, false); }
ORA_FN(oraRtrim) { trim(ctx, argc, argv, false, true); }

// INSTR(s, sub, position, occurrence): a negative position counts from the end and searches
// backwards, the occurrences counted backwards too, as Oracle does.
ORA_FN(oraInstr)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    const QString s = text(argv[0]), sub = text(argv[1]);
    const qint64 pos = argc > 2 ? wholeNumber(argv[2]) : 1;
    qint64 occurrence = argc > 3 ? wholeNumber(argv[3]) : 1;
    if (occurrence < 1)
        throw DatabaseError(QStringLiteral("ORA-01428: argument '%1' is out of range").arg(occurrence), 1428);
    const qint64 n = s.size();
    qint64 found = -1;
    if (pos > 0) {
        for (qint64 from = pos - 1; occurrence > 0 && from <= n; --occurrence) {
            found = s.indexOf(sub, from);
            if (found < 0)
                break;
            from = found + 1;
        }
    } else if (pos < 0) {
        for (qint64 from = n + pos; occurrence > 0; --occurrence) {
            found = from >= 0 ? s.lastIndexOf(sub, from) : -1;
            if (found < 0)
                break;
            from = found - 1;
        }
    }
    sqlite3_result_int64(ctx, occurrence > 0 ? 0 : found + 1);
}

// Oracle changes the case of every letter, accented ones too (SQLite only of a to z).
void changeCase(sqlite3_context *ctx, sqlite3_value *v, int mode)
{
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = text(v);
    if (mode == 0) {
        resultText(ctx, s.toUpper());
    } else if (mode == 1) {
        resultText(ctx, s.toLower());
    } else {
        QString out = s.toLower();
        bool start = true;
        for (QChar &c : out) {
            if (c.isLetterOrNumber()) {
                if (start)
                    c = c.toUpper();
                start = false;
            } else {
                start = true;
            }
        }
        resultText(ctx, out);
    }
}

// ORA_DATE_ARITH(t1, '+', t2, '-', t3, ...), left to right: date + days, days + date and
// date - days count days; date - date gives the days between; numbers add as numbers (whole
// numbers exactly while they fit).
ORA_FN(oraDateArith)
{
    if (argc < 3 || argc % 2 == 0)
        throw DatabaseError(QStringLiteral("ORA-00909: invalid number of arguments: ORA_DATE_ARITH"), 909);
    for (int i = 0; i < argc; i += 2)
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    bool isDate = false, isInt = false;
    QDateTime date;
    double num = 0;
    qint64 whole = 0;
    const auto operand = [&](sqlite3_value *v, QDateTime *d, double *x, qint64 *w, bool *wholeOut) {
        if (dateOf(v, d))
            return true;
        *wholeOut = sqlite3_value_type(v) == SQLITE_INTEGER;
        *w = *wholeOut ? sqlite3_value_int64(v) : 0;
        if (!number(v, x))
            throw DatabaseError(QStringLiteral("ORA-01722: invalid number"), 1722);
        return false;
    };
    isDate = operand(argv[0], &date, &num, &whole, &isInt);
    for (int k = 1; k < argc; k += 2) {
        const bool minus = sqlite3_value_bytes(argv[k]) == 1 && sqlite3_value_text(argv[k])[0] == '-';
        QDateTime rd;
        double r = 0;
        qint64 rw = 0;
        bool rInt = false;
        const bool rightDate = operand(argv[k + 1], &rd, &r, &rw, &rInt);
        if (isDate && rightDate) {
            if (!minus)
                throw DatabaseError(QStringLiteral("ORA-00975: date + date not allowed"), 975);
            num = double(calendarDateTime(rd).secsTo(calendarDateTime(date))) / 86400.0;
            isDate = isInt = false;
        } else if (isDate) {
            date = plusDays(date, minus ? -r : r);
        } else if (rightDate) {
            if (minus)
                throw DatabaseError(QStringLiteral("ORA-00932: inconsistent datatypes: expected NUMBER got DATE"), 932);
            date = plusDays(rd, num);
            isDate = true;
        } else {
            qint64 w = 0;
            if (isInt && rInt && !(minus ? __builtin_sub_overflow(whole, rw, &w) : __builtin_add_overflow(whole, rw, &w))) {
                whole = w;
                num = double(w);
            } else {
                num = minus ? num - r : num + r;
                isInt = false;
            }
        }
    }
    if (isDate)
        resultText(ctx, dateTimeText(date));
    else if (isInt)
        sqlite3_result_int64(ctx, whole);
    else
        resultNumber(ctx, num);
}

// ORA_COMPARED_TEXT(other, value): the value of a comparison as Oracle would compare it with
// the other side: a text compared with a number becomes a number (ORA-01722 when it is
// none), a number compared with a text becomes its text; anything else stays as it is.
ORA_FN(oraComparedText)
{
    Q_UNUSED(argc);
    const int type = sqlite3_value_type(argv[0]);
    const int valueType = sqlite3_value_type(argv[1]);
    if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && valueType == SQLITE_TEXT) {
        double d = 0;
        if (!number(argv[1], &d))
            throw DatabaseError(QStringLiteral("ORA-01722: invalid number"), 1722);
        resultNumber(ctx, d);
        return;
    }
    if (type == SQLITE_TEXT && (valueType == SQLITE_INTEGER || valueType == SQLITE_FLOAT)) {
        resultText(ctx, text(argv[1]));
        return;
    }
    sqlite3_result_value(ctx, argv[1]);
}

ORA_FN(oraDivisor)
{
    Q_UNUSED(argc);
    double d = 0;
    if (!isNull(argv[0]) && number(argv[0], &d) && d == 0) {
        resultError(ctx, 1476, QStringLiteral("ORA-01476: divisor is equal to zero"));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

ORA_FN(oraUpper)
{
    Q_UNUSED(argc);
    changeCase(ctx, argv[0], 0);
}
ORA_FN(oraLower)
{
    Q_UNUSED(argc);
    changeCase(ctx, argv[0], 1);
}
ORA_FN(oraInitcap)
{
    Q_UNUSED(argc);
    changeCase(ctx, argv[0], 2);
}

void math(sqlite3_context *ctx, sqlite3_value **argv, double (*f)(double))
{
    double v = 0;
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!number(argv[0], &v)) {
        resultError(ctx, 1722, QStringLiteral("ORA-01722: invalid number"));
        return;
    }
    resultNumber(ctx, f(v));
}

ORA_FN(oraFloor)
{
    Q_UNUSED(argc);
    math(ctx, argv, [](double v) { return std::floor(v); });
}
ORA_FN(oraCeil)
{
    Q_UNUSED(argc);
    math(ctx, argv, [](double v) { return std::ceil(v); });
}
// POWER gives a NUMBER: a text that is no number is ORA-01722, a result beyond the numbers
// ORA-01426, a root of a negative number ORA-01428.
ORA_FN(oraPower)
{
    Q_UNUSED(argc);
    double a = 0, b = 0;
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!number(argv[0], &a) || !number(argv[1], &b))
        throw DatabaseError(QStringLiteral("ORA-01722: invalid number"), 1722);
    if (a < 0 && b != std::floor(b))
        throw DatabaseError(QStringLiteral("ORA-01428: argument '%1' is out of range").arg(numberText(a)), 1428);
    const double r = std::pow(a, b);
    if (!std::isfinite(r))
        throw DatabaseError(QStringLiteral("ORA-01426: numeric overflow"), 1426);
    resultNumber(ctx, r);
}

// GREATEST and LEAST take the type of their first argument: after a number every argument
// is read as a number (a text that is none is ORA-01722), after a text every argument as its
// text, compared by code point as NLS_COMP=BINARY does; a NULL argument gives NULL.
void extreme(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool greatest)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        int best = 0;
        double bestValue = sqlite3_value_double(argv[0]);
        for (int i = 1; i < argc; ++i) {
            double d = 0;
            if (!number(argv[i], &d))
                throw DatabaseError(QStringLiteral("ORA-01722: invalid number"), 1722);
            if (greatest ? d > bestValue : d < bestValue) {
                best = i;
                bestValue = d;
            }
        }
        if (sqlite3_value_type(argv[best]) == SQLITE_TEXT)
            resultNumber(ctx, bestValue);
        else
            sqlite3_result_value(ctx, argv[best]);
        return;
    }
    QByteArray best = text(argv[0]).toUtf8();
    for (int i = 1; i < argc; ++i) {
        const QByteArray t = text(argv[i]).toUtf8(); // UTF-8 bytes order as code points do
        if (greatest ? t > best : t < best)
            best = t;
    }
    sqlite3_result_text(ctx, best.constData(), int(best.size()), SQLITE_TRANSIENT);
}

ORA_FN(oraGreatest)
{
    extreme(ctx, argc, argv, true);
}
ORA_FN(oraLeast)
{
    extreme(ctx, argc, argv, false);
}

} // namespace

// Calls a catalog routine from SQL. Exceptions never cross SQLite's C frames: a failure is
// kept on the connection and raised again, unchanged, by the statement that called it.
void FunctionBinding::call(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    try {
        auto *b = static_cast<FunctionBinding *>(sqlite3_user_data(ctx));
        const RoutineEntry &e = *b->entry;
        if (argc < e.minArgs || (e.maxArgs >= 0 && argc > e.maxArgs)) {
            resultError(ctx, 306, QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(e.name));
            return;
        }
        QVariantList args;
        args.reserve(argc);
        for (int i = 0; i < argc; ++i)
            args.append(sqlite::value(argv[i]));
        try {
            if (e.function) {
                sqlite::setResult(ctx, e.function(*b->connection, args));
            } else {
                e.procedure(*b->connection, args);
                sqlite3_result_null(ctx);
            }
        } catch (const DatabaseError &) {
            sqlite::resultException(ctx);
        } catch (const std::exception &err) {
            sqlite::resultError(ctx, DatabaseError(QStringLiteral("%1: %2").arg(e.name, vorne::messageOf(err))));
        } catch (...) {
            sqlite::resultException(ctx);
        }
    } catch (...) { // arguments that could not be read (out of memory)
        sqlite3_result_error(ctx, "ORA-00600: internal error in a routine", -1);
    }
}

void registerBuiltins(sqlite3 *db, Connection *connection)
{
    struct Builtin {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
        bool deterministic;
    };
    static const Builtin builtins[] = {
        {"ORA_SYSDATE", 0, guarded<oraSysdate>, false},
        {"ORA_USER", 0, guarded<oraUser>, false},
        {"ORA_CONCAT", -1, guarded<oraConcat>, true},
        {"ORA_COMPARED_TEXT", 2, guarded<oraComparedText>, true},
        {"ORA_TO_CHAR", 1, guarded<oraToChar>, true},
        {"ORA_TO_CHAR", 2, guarded<oraToChar>, true},
        {"ORA_SUBSTR", 2, guarded<oraSubstr>, true},
        {"ORA_SUBSTR", 3, guarded<oraSubstr>, true},
        {"ORA_TO_NUMBER", 1, guarded<oraToNumber>, true},
        {"ORA_TO_DATE", 1, guarded<oraToDate>, true},
        {"ORA_TO_DATE", 2, guarded<oraToDate>, true},
        {"ORA_TRUNC", 1, guarded<oraTrunc>, true},
        {"ORA_TRUNC", 2, guarded<oraTrunc>, true},
        {"ORA_ROUND", 1, guarded<oraRound>, true},
        {"ORA_ROUND", 2, guarded<oraRound>, true},
        {"ORA_REPLACE", 2, guarded<oraReplace>, true},
        {"ORA_REPLACE", 3, guarded<oraReplace>, true},
        {"ORA_LPAD", 2, guarded<oraLpad>, true},
        {"ORA_LPAD", 3, guarded<oraLpad>, true},
        {"ORA_RPAD", 2, guarded<oraRpad>, true},
        {"ORA_RPAD", 3, guarded<oraRpad>, true},
        {"ORA_MOD", 2, guarded<oraMod>, true},
        {"ORA_ADD_MONTHS", 2, guarded<oraAddMonths>, true},
        {"ORA_LAST_DAY", 1, guarded<oraLastDay>, true},
        {"ORA_TRIM", 1, guarded<oraTrim>, true},
        {"ORA_LTRIM", 1, guarded<oraLtrim>, true},
        {"ORA_LTRIM", 2, guarded<oraLtrim>, true},
        {"ORA_RTRIM", 1, guarded<oraRtrim>, true},
        {"ORA_RTRIM", 2, guarded<oraRtrim>, true},
        {"ORA_INSTR", 2, guarded<oraInstr>, true},
        {"ORA_INSTR", 3, guarded<oraInstr>, true},
        {"ORA_INSTR", 4, guarded<oraInstr>, true},
        {"ORA_FLOOR", 1, guarded<oraFloor>, true},
        {"ORA_CEIL", 1, guarded<oraCeil>, true},
        {"ORA_POWER", 2, guarded<oraPower>, true},
        {"ORA_GREATEST", -1, guarded<oraGreatest>, true},
        {"ORA_LEAST", -1, guarded<oraLeast>, true},
        {"ORA_DIVISOR", 1, guarded<oraDivisor>, true},
        {"ORA_DATE_ARITH", -1, guarded<oraDateArith>, true},
        {"ORA_UPPER", 1, guarded<oraUpper>, true},
        {"ORA_LOWER", 1, guarded<oraLower>, true},
        {"ORA_INITCAP", 1, guarded<oraInitcap>, true},
    };
    for (const Builtin &b : builtins) {
        const int flags = SQLITE_UTF8 | (b.deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc = sqlite3_create_function_v2(db, b.name, b.args, flags, connection, b.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            sqlite::throwError(db, rc);
    }
    for (const auto &entry : Catalog::instance().entries()) {
        auto binding = std::make_unique<FunctionBinding>(FunctionBinding{connection, entry.get()});
        const QByteArray name = entry->mangled.toUtf8();
        const int rc = sqlite3_create_function_v2(db, name.constData(), -1, SQLITE_UTF8, binding.get(),
            FunctionBinding::call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            sqlite::throwError(db, rc);
        connection->m_bindings.push_back(std::move(binding));
    }
}

} // namespace vorne::db
