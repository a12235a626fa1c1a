// Oracle's built-in functions as SQLite functions, the bridge from SQL to the routine
// catalog, and the value conversions both use.

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

#include "platform/core/value.h"
#include "platform/data_access/connection_p.h"
#include "platform/data_access/session.h"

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

QString text(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return QString();
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberText(sqlite3_value_double(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// A number from a value: numbers as they are, texts parsed ("." decimals).
bool number(sqlite3_value *v, double *out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: *out = sqlite3_value_double(v); return true;
    case SQLITE_TEXT: {
        bool ok = false;
        *out = text(v).trimmed().toDouble(&ok);
        return ok;
    }
    default: return false;
    }
}

void resultNumber(sqlite3_context *ctx, double d)
{
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, qint64(d));
    else
        sqlite3_result_double(ctx, d);
}

bool dateOf(sqlite3_value *v, QDateTime *out)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return false;
    bool ok = false;
    *out = parseDateTime(text(v), &ok);
    return ok;
}

// Consumes the format element `e` at position i of the upper-cased format, if it stands there.
bool takeElement(const QString &f, int &i, const char *e)
{
    const QLatin1String el(e);
    if (f.mid(i, el.size()) == el) {
        i += int(el.size());
        return true;
    }
    return false;
}

// Oracle date format elements: YYYY RRRR YY RR MM MON DD HH24 HH12 HH MI SS "literal".
QString formatDate(const QDateTime &dt, const QString &fmt)
{
    static const char *const mon[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    QString out;
    const QString f = fmt.toUpper();
    int i = 0;
    auto take = [&](const char *e) { return takeElement(f, i, e); };
    while (i < f.size()) {
        if (fmt[i] == QLatin1Char('"')) {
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
            const int h = dt.time().hour() % 12;
            out += QString::number(h == 0 ? 12 : h).rightJustified(2, QLatin1Char('0'));
        } else if (take("MI")) {
            out += QString::number(dt.time().minute()).rightJustified(2, QLatin1Char('0'));
        } else if (take("SS")) {
            out += QString::number(dt.time().second()).rightJustified(2, QLatin1Char('0'));
        } else if (f[i].isLetter()) {
            throw DatabaseError(QStringLiteral("ORA-01821: date format not recognized: %1").arg(fmt), 1821);
        } else {
            out += fmt[i++];
        }
    }
    return out;
}

QDateTime parseDate(const QString &value, const QString &fmt)
{
    const QString f = fmt.toUpper();
    int y = 1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    int i = 0, j = 0;
    auto digits = [&](int maxLen) {
        int k = j;
        while (k < value.size() && k - j < maxLen && value[k].isDigit())
            ++k;
        if (k == j)
            throw DatabaseError(QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected"), 1858);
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
            throw DatabaseError(QStringLiteral("ORA-01821: date format not recognized: %1").arg(fmt), 1821);
        else {
            ++i;
            if (j < value.size() && !value[j].isDigit())
                ++j;
        }
    }
    const QDateTime dt(QDate(y, mo, d), QTime(h, mi, s));
    if (!dt.isValid() || j < value.trimmed().size())
        throw DatabaseError(QStringLiteral("ORA-01861: literal does not match format string: %1").arg(value), 1861);
    return dt;
}

QString formatNumber(double v, const QString &fmt)
{
    QString f = fmt.toUpper();
    if (f.startsWith(QLatin1String("FM")))
        f = f.mid(2);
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
    if (ip == QLatin1String("0") && minIntDigits == 0 && decimals > 0)
        ip.clear();
    ip = ip.rightJustified(minIntDigits, QLatin1Char('0'));
    if (grouping)
        for (int k = int(ip.size()) - 3; k > 0; k -= 3)
            ip.insert(k, QLatin1Char(','));
    QString out = ip;
    if (decimals > 0)
        out += QLatin1Char('.') + fp;
    if (v < 0 && std::any_of(out.cbegin(), out.cend(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); }))
        out.prepend(QLatin1Char('-'));
    return out.isEmpty() ? QStringLiteral("0") : out;
}

#define ORA_FN(name) void name(sqlite3_context *ctx, int argc, sqlite3_value **argv)

template <typename F>
void guarded(sqlite3_context *ctx, F f)
{
    try {
        f();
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

ORA_FN(oraConcat)
{
    QString out;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_BLOB) {
            resultError(ctx, 932, QStringLiteral("ORA-00932: inconsistent datatypes: BLOB in ||"));
            return;
        }
        out += text(argv[i]);
    }
    resultText(ctx, out);
}

ORA_FN(oraToChar)
{
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        if (argc == 1 || isNull(argv[1])) {
            resultText(ctx, text(argv[0]));
            return;
        }
        const QString fmt = text(argv[1]);
        QDateTime dt;
        if (dateOf(argv[0], &dt)) {
            resultText(ctx, formatDate(dt, fmt));
            return;
        }
        double d = 0;
        if (!number(argv[0], &d))
            throw DatabaseError(QStringLiteral("ORA-01722: invalid number"), 1722);
        resultText(ctx, formatNumber(d, fmt));
    });
}

ORA_FN(oraSubstr)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = text(argv[0]);
    qint64 start = qint64(std::trunc(sqlite3_value_double(argv[1])));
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
        len = qint64(std::trunc(sqlite3_value_double(argv[2])));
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
    guarded(ctx, [&] {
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
        resultText(ctx, dateTimeText(parseDate(value, text(argv[1]))));
    });
}

ORA_FN(oraTrunc)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QDateTime dt;
    if (dateOf(argv[0], &dt)) {
        const QString fmt = argc > 1 ? text(argv[1]).toUpper() : QStringLiteral("DD");
        QDate d = dt.date();
        if (fmt == QLatin1String("MM") || fmt == QLatin1String("MONTH") || fmt == QLatin1String("MON"))
            d = QDate(d.year(), d.month(), 1);
        else if (fmt == QLatin1String("YYYY") || fmt == QLatin1String("YEAR") || fmt == QLatin1String("YY"))
            d = QDate(d.year(), 1, 1);
        resultText(ctx, dateTimeText(d));
        return;
    }
    double v = 0;
    if (!number(argv[0], &v)) {
        resultError(ctx, 1722, QStringLiteral("ORA-01722: invalid number"));
        return;
    }
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    const double scale = std::pow(10.0, places);
    resultNumber(ctx, std::trunc(v * scale) / scale);
}

void pad(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = text(argv[0]);
    const int n = sqlite3_value_int(argv[1]);
    const QString fill = argc > 2 ? text(argv[2]) : QStringLiteral(" ");
    if (n <= 0 || fill.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s.size() >= n) {
        resultText(ctx, s.left(n));
        return;
    }
    QString p;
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
    const QDate d = dt.date();
    QDate r = d.addMonths(sqlite3_value_int(argv[1]));
    if (d.day() == d.daysInMonth()) // the last day stays the last day
        r = QDate(r.year(), r.month(), r.daysInMonth());
    resultText(ctx, dateTimeText(calendarDateTime(r, dt.time())));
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

ORA_FN(oraInstr)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    const QString s = text(argv[0]), sub = text(argv[1]);
    int pos = argc > 2 ? sqlite3_value_int(argv[2]) : 1;
    int occurrence = argc > 3 ? sqlite3_value_int(argv[3]) : 1;
    if (pos == 0 || occurrence < 1) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    int found = -1;
    if (pos > 0) {
        int from = pos - 1;
        while (occurrence-- > 0) {
            found = int(s.indexOf(sub, from));
            if (found < 0)
                break;
            from = found + 1;
        }
    } else {
        int from = int(s.size()) + pos;
        while (occurrence-- > 0) {
            found = int(s.lastIndexOf(sub, from));
            if (found < 0)
                break;
            from = found - 1;
        }
    }
    sqlite3_result_int(ctx, found + 1);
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

// date + days, date - days, date - date (days between); numbers as numbers.
ORA_FN(oraDateArith)
{
    Q_UNUSED(argc);
    if (isNull(argv[0]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const bool minus = text(argv[1]) == QLatin1String("-");
    QDateTime left, right;
    const bool leftDate = dateOf(argv[0], &left);
    const bool rightDate = dateOf(argv[2], &right);
    double l = 0, r = 0;
    if (leftDate && rightDate && minus) {
        sqlite3_result_double(ctx, double(right.msecsTo(left)) / 86400000.0);
        return;
    }
    if (leftDate && !rightDate && number(argv[2], &r)) {
        resultText(ctx, dateTimeText(left.addMSecs(qint64(std::llround((minus ? -r : r) * 86400000.0)))));
        return;
    }
    if (!leftDate && !rightDate && number(argv[0], &l) && number(argv[2], &r)) {
        resultNumber(ctx, minus ? l - r : l + r);
        return;
    }
    if (!leftDate && !rightDate)
        resultError(ctx, 1722, QStringLiteral("ORA-01722: invalid number"));
    else
        resultError(ctx, 932, QStringLiteral("ORA-00932: inconsistent datatypes in date arithmetic"));
}

// The text literal of a comparison with a column: on a row whose column holds a number, the
// literal would have to be a number (the translator passes only literals that are none).
ORA_FN(oraComparedText)
{
    Q_UNUSED(argc);
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        resultError(ctx, 1722, QStringLiteral("ORA-01722: invalid number"));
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
ORA_FN(oraPower)
{
    Q_UNUSED(argc);
    double a = 0, b = 0;
    if (isNull(argv[0]) || isNull(argv[1]) || !number(argv[0], &a) || !number(argv[1], &b)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultNumber(ctx, std::pow(a, b));
}

} // namespace

// Calls a catalog routine from SQL. Exceptions never cross SQLite's C frames: a failure is
// kept on the connection and raised again, unchanged, by the statement that called it.
void FunctionBinding::call(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    {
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
        {"ORA_SYSDATE", 0, oraSysdate, false},
        {"ORA_USER", 0, oraUser, false},
        {"ORA_CONCAT", -1, oraConcat, true},
        {"ORA_COMPARED_TEXT", 2, oraComparedText, true},
        {"ORA_TO_CHAR", 1, oraToChar, true},
        {"ORA_TO_CHAR", 2, oraToChar, true},
        {"ORA_SUBSTR", 2, oraSubstr, true},
        {"ORA_SUBSTR", 3, oraSubstr, true},
        {"ORA_TO_NUMBER", 1, oraToNumber, true},
        {"ORA_TO_DATE", 1, oraToDate, true},
        {"ORA_TO_DATE", 2, oraToDate, true},
        {"ORA_TRUNC", 1, oraTrunc, true},
        {"ORA_TRUNC", 2, oraTrunc, true},
        {"ORA_LPAD", 2, oraLpad, true},
        {"ORA_LPAD", 3, oraLpad, true},
        {"ORA_RPAD", 2, oraRpad, true},
        {"ORA_RPAD", 3, oraRpad, true},
        {"ORA_MOD", 2, oraMod, true},
        {"ORA_ADD_MONTHS", 2, oraAddMonths, true},
        {"ORA_LAST_DAY", 1, oraLastDay, true},
        {"ORA_TRIM", 1, oraTrim, true},
        {"ORA_LTRIM", 1, oraLtrim, true},
        {"ORA_LTRIM", 2, oraLtrim, true},
        {"ORA_RTRIM", 1, oraRtrim, true},
        {"ORA_RTRIM", 2, oraRtrim, true},
        {"ORA_INSTR", 2, oraInstr, true},
        {"ORA_INSTR", 3, oraInstr, true},
        {"ORA_INSTR", 4, oraInstr, true},
        {"ORA_FLOOR", 1, oraFloor, true},
        {"ORA_CEIL", 1, oraCeil, true},
        {"ORA_POWER", 2, oraPower, true},
        {"ORA_DIVISOR", 1, oraDivisor, true},
        {"ORA_DATE_ARITH", 3, oraDateArith, true},
        {"ORA_UPPER", 1, oraUpper, true},
        {"ORA_LOWER", 1, oraLower, true},
        {"ORA_INITCAP", 1, oraInitcap, true},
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
