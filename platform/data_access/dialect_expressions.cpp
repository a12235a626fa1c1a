// Expression rewrites, and the tables of the Oracle functions SQLite runs as they are or
// through our registered implementations (functions.cpp).
//
//   - DECODE becomes CASE with IS comparisons (NULL matches NULL), converted to the type of its
//     first search value; NVL becomes COALESCE;
//   - "||" chains become ORA_CONCAT (NULL as empty; an empty result is NULL);
//   - sums become ORA_DATE_ARITH (dates count days), divisions real and checked;
//   - comparisons of numbers and texts convert as Oracle does;
//   - SYSDATE, USER and the other built-ins become our registered functions; dotted routine
//     names (with or without parentheses) become their registered names;
//   - '' becomes NULL; SQLite's own operators, tables and table functions are refused.
//
// The PostgreSQL text takes from orafce what it gives with Oracle's meaning (oracle.to_date,
// oracle.substr, oracle.instr, oracle.add_months, the date forms of TRUNC and ROUND...), and
// writes the rest in PostgreSQL's own terms: "||" as concat() (NULL as empty), dates plus or
// minus days with intervals, the difference of two dates in days, DECODE with IS NOT DISTINCT
// FROM. Where pg_catalog has a function of the same name and arguments (substr, to_date,
// mod...), orafce's is named with its schema, since pg_catalog comes first in any search_path.

#include "platform/data_access/connection_p.h"
#include "platform/data_access/dialect_p.h"

namespace vorne::db::dialect {
namespace {

// Functions SQLite runs with Oracle's meaning as they are.
const QSet<QString> &sameFunctions()
{
    static const QSet<QString> f = {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
        QStringLiteral("MAX"), QStringLiteral("MIN"), QStringLiteral("ABS"), QStringLiteral("COALESCE"),
        QStringLiteral("NULLIF"), QStringLiteral("LENGTH"), QStringLiteral("SIGN")};
    return f;
}

// Oracle functions run by our own registered implementations (or renamed).
const QHash<QString, QString> &renamedFunctions()
{
    static const QHash<QString, QString> f = {{QStringLiteral("NVL"), QStringLiteral("COALESCE")},
        {QStringLiteral("GREATEST"), QStringLiteral("ORA_GREATEST")}, {QStringLiteral("LEAST"), QStringLiteral("ORA_LEAST")},
        {QStringLiteral("TO_CHAR"), QStringLiteral("ORA_TO_CHAR")},
        {QStringLiteral("SUBSTR"), QStringLiteral("ORA_SUBSTR")},
        {QStringLiteral("TO_NUMBER"), QStringLiteral("ORA_TO_NUMBER")},
        {QStringLiteral("TO_DATE"), QStringLiteral("ORA_TO_DATE")},
        {QStringLiteral("TRUNC"), QStringLiteral("ORA_TRUNC")}, {QStringLiteral("LPAD"), QStringLiteral("ORA_LPAD")},
        {QStringLiteral("RPAD"), QStringLiteral("ORA_RPAD")}, {QStringLiteral("MOD"), QStringLiteral("ORA_MOD")},
        {QStringLiteral("ADD_MONTHS"), QStringLiteral("ORA_ADD_MONTHS")},
        {QStringLiteral("LAST_DAY"), QStringLiteral("ORA_LAST_DAY")},
        {QStringLiteral("CONCAT"), QStringLiteral("ORA_CONCAT")}, {QStringLiteral("TRIM"), QStringLiteral("ORA_TRIM")},
        {QStringLiteral("LTRIM"), QStringLiteral("ORA_LTRIM")}, {QStringLiteral("RTRIM"), QStringLiteral("ORA_RTRIM")},
        {QStringLiteral("INSTR"), QStringLiteral("ORA_INSTR")}, {QStringLiteral("FLOOR"), QStringLiteral("ORA_FLOOR")},
        {QStringLiteral("CEIL"), QStringLiteral("ORA_CEIL")}, {QStringLiteral("UPPER"), QStringLiteral("ORA_UPPER")},
        {QStringLiteral("LOWER"), QStringLiteral("ORA_LOWER")}, {QStringLiteral("INITCAP"), QStringLiteral("ORA_INITCAP")}, {QStringLiteral("POWER"), QStringLiteral("ORA_POWER")},
        {QStringLiteral("REPLACE"), QStringLiteral("ORA_REPLACE")}, {QStringLiteral("ROUND"), QStringLiteral("ORA_ROUND")}};
    return f;
}


bool isArithmetic(const Node &n)
{
    return n.isOp("+") || n.isOp("-") || n.isOp("*") || n.isOp("/") || n.isOp("%");
}

// The operand of "||" that ends just before `end` (exclusive); returns its start.
int operandBefore(const Nodes &v, int end)
{
    int k = end - 1;
    if (k < 0)
        syntaxError(QStringLiteral("\"||\" without a left operand"));
    const Node &n = v[k];
    int s = k;
    if (n.kind == Node::Group) {
        if (k > 0 && (v[k - 1].kind == Node::Raw || (v[k - 1].isIdent() && !isKeyword(v[k - 1]))))
            s = k - 1; // a call
    } else if (n.kind == Node::Token && n.isName()) {
        while (s >= 2 && v[s - 1].isOp(".") && v[s - 2].isName())
            s -= 2;
    } else if (n.kind == Node::Token && (n.tk == TK::Op)) {
        syntaxError(QStringLiteral("\"||\" without a left operand"));
    }
    if (s > 0 && (v[s - 1].isOp("-") || v[s - 1].isOp("+"))
        && (s == 1 || (v[s - 2].kind == Node::Token && (v[s - 2].tk == TK::Op || isKeyword(v[s - 2])))))
        --s;
    return s;
}

// The operand of an operator ("||", "/") that starts at `start`; returns the index after it.
int operandAfter(const Nodes &v, int start, const char *op = "||")
{
    int k = start;
    if (k >= int(v.size()))
        syntaxError(QStringLiteral("\"%1\" without a right operand").arg(QLatin1String(op)));
    if (v[k].isOp("-") || v[k].isOp("+"))
        ++k;
    if (k >= int(v.size()))
        syntaxError(QStringLiteral("\"%1\" without a right operand").arg(QLatin1String(op)));
    const Node &n = v[k];
    if (n.kind == Node::Raw || (n.isIdent() && !isKeyword(n))) {
        int e = n.kind == Node::Raw ? k + 1 : nameEnd(v, k, nullptr);
        if (e < int(v.size()) && v[e].kind == Node::Group)
            ++e;
        return e;
    }
    if (n.kind == Node::Token && n.tk == TK::QIdent)
        return nameEnd(v, k, nullptr);
    if (n.kind == Node::Token && n.tk == TK::Op)
        syntaxError(QStringLiteral("\"%1\" without a right operand").arg(QLatin1String(op)));
    if (n.isIdent() && isKeyword(n) && !n.isWord("NULL"))
        unsupported(QStringLiteral("%1 as an operand of \"%2\" without parentheses").arg(n.text.toUpper(), QLatin1String(op)));
    return k + 1;
}

// Oracle compares a number with a text by turning the text into a number (1 = '1' is true),
// so a text that is no number is ORA-01722; SQLite would compare a number and a text as
// different values and quietly find nothing. For a comparison of two simple operands:
//   - a number literal with a text literal: the text becomes a number here, or
//     ORA_TO_NUMBER raises ORA-01722 when the statement runs;
//   - a column with a text literal ("Código" = 'ABC' of a lookup; a derived table's
//     computed column has no type that would convert '1'), and a bound parameter with a
//     column, a number literal or a text literal: the literal or
//     parameter goes through ORA_COMPARED_TEXT(other side, value), which turns a text into
//     a number where the other side holds a number (ORA-01722 when it is none), a number
//     into its text where the other side holds a text, and otherwise gives the value back.
// Assignments of UPDATE ... SET are not comparisons and stay as written.
enum class Operand { None, Number, Text, Param, Name };

// The simple operand that ends just before `end`; *start gets its first index.
Operand operandEndingAt(const Nodes &v, int end, int *start)
{
    const int k = end - 1;
    if (k < 0 || v[k].kind != Node::Token)
        return Operand::None;
    const Node &x = v[k];
    Operand kind = Operand::None;
    int s = k;
    if (x.tk == TK::Number) {
        kind = Operand::Number;
        if (s > 0 && v[s - 1].isOp("-") && (s == 1 || (v[s - 2].kind == Node::Token && (v[s - 2].tk == TK::Op || isKeyword(v[s - 2])))))
            --s;
    } else if (x.tk == TK::String) {
        kind = Operand::Text;
    } else if (x.tk == TK::Param) {
        kind = Operand::Param;
    } else if (x.isName() && !(x.isIdent() && isKeyword(x))) {
        kind = Operand::Name;
        while (s >= 2 && v[s - 1].isOp(".") && v[s - 2].isName())
            s -= 2;
    }
    if (kind == Operand::None || (s > 0 && (isArithmetic(v[s - 1]) || v[s - 1].isOp("||"))))
        return Operand::None;
    *start = s;
    return kind;
}

// The simple operand that starts at `start`; *end gets the index after it.
Operand operandStartingAt(const Nodes &v, int start, int *end)
{
    const int n = int(v.size());
    if (start >= n || v[start].kind != Node::Token)
        return Operand::None;
    const Node &x = v[start];
    Operand kind = Operand::None;
    int e = start + 1;
    if (x.isOp("-") && start + 1 < n && v[start + 1].kind == Node::Token && v[start + 1].tk == TK::Number) {
        kind = Operand::Number;
        e = start + 2;
    } else if (x.tk == TK::Number) {
        kind = Operand::Number;
    } else if (x.tk == TK::String) {
        kind = Operand::Text;
    } else if (x.tk == TK::Param) {
        kind = Operand::Param;
    } else if (x.isName() && !(x.isIdent() && isKeyword(x))) {
        kind = Operand::Name;
        e = nameEnd(v, start, nullptr);
        if (e < n && v[e].isNested())
            return Operand::None;
    }
    if (kind == Operand::None || (e < n && (isArithmetic(v[e]) || v[e].isOp("||"))))
        return Operand::None;
    *end = e;
    return kind;
}

// A computed operand (a call, a parenthesised expression, a CASE) that ends just before `end`
// or starts at `start`, when it gives a number: a text literal compared with it becomes a
// number as with a number literal. Around it only other number operators can stand (sums
// are calls by now), so the whole side is a number too.
bool numberEndingAt(const Nodes &v, int end)
{
    int s = end - 1;
    if (s < 0 || !(v[s].kind == Node::Group || v[s].kind == Node::Case) || v[s].isSubquery())
        return false;
    if (v[s].kind == Node::Group && s > 0
        && (v[s - 1].kind == Node::Raw || (v[s - 1].isName() && !isKeyword(v[s - 1]) && !(s > 1 && v[s - 2].isOp(".")))))
        --s;
    return typeOf(v, s, end) == ValueKind::Number;
}

bool numberStartingAt(const Nodes &v, int start)
{
    const int n = int(v.size());
    if (start >= n)
        return false;
    int e = start + 1;
    const Node &x = v[start];
    if ((x.kind == Node::Raw || (x.isName() && !isKeyword(x))) && e < n && v[e].kind == Node::Group)
        ++e;
    else if (!((x.kind == Node::Group && !x.isSubquery()) || x.kind == Node::Case))
        return false;
    return typeOf(v, start, e) == ValueKind::Number;
}

bool isComparison(const Node &n)
{
    return n.isOp("=") || n.isOp("<>") || n.isOp("!=") || n.isOp("<") || n.isOp("<=") || n.isOp(">") || n.isOp(">=");
}

// On Oracle "+" and "-" count days when one side is a date, whatever the expressions on
// either side ("SYSDATE - 1/24", "TRUNC(SYSDATE) - 7*4", "CASE ... END + 1"); SQLite would
// read the date text as a number. Every sum of two or more terms becomes one flat call
// ORA_DATE_ARITH(t1, '+', t2, '-', t3, ...) that adds numbers as numbers and counts days on
// dates, left to right. Terms are found by precedence (signs, then * and /, then + and -)
// in one pass that builds the new list, so a long sum translates in linear time (sumOf
// keeps the calls of a very long sum shallow). "a / b" becomes "a * 1.0 / ORA_DIVISOR(b)":
// same precedence and associativity, real division, and a zero divisor raises ORA-01476
// as on Oracle.

constexpr int kSumTerms = 60;

// The end of the operand that starts at j (a name, literal, call, parenthesised group or
// CASE), or -1 when none starts there.
int primaryEnd(const Nodes &v, int j)
{
    const int n = int(v.size());
    if (j >= n)
        return -1;
    const Node &x = v[j];
    switch (x.kind) {
    case Node::Group:
    case Node::Case: return j + 1;
    case Node::Raw: return j + 1 < n && v[j + 1].kind == Node::Group ? j + 2 : j + 1;
    case Node::Outer: return -1;
    case Node::Token: break;
    }
    switch (x.tk) {
    case TK::Number:
    case TK::String:
    case TK::Param: return j + 1;
    case TK::Op: return -1;
    case TK::Ident:
        if (isKeyword(x))
            return x.isWord("NULL") ? j + 1 : -1;
        [[fallthrough]];
    case TK::QIdent: {
        int e = nameEnd(v, j, nullptr);
        if (e < n && v[e].kind == Node::Group)
            ++e;
        if (e < n && v[e].kind == Node::Outer)
            ++e;
        return e;
    }
    }
    return -1;
}

bool isSign(const Node &n) { return n.isOp("+") || n.isOp("-"); }

// The end of the operand after signs that starts at j; throws when there is none.
int signedPrimaryEnd(const Nodes &v, int j, const char *afterOp)
{
    int k = j;
    while (k < int(v.size()) && isSign(v[k]))
        ++k;
    const int e = primaryEnd(v, k);
    if (e < 0)
        syntaxError(QStringLiteral("\"%1\" without a right operand").arg(QLatin1String(afterOp)));
    return e;
}

// The end of the term (signed operands joined by * and /) starting at j, or -1.
int termEnd(const Nodes &v, int j)
{
    int k = j;
    while (k < int(v.size()) && isSign(v[k]))
        ++k;
    int e = primaryEnd(v, k);
    if (e < 0)
        return -1;
    while (e < int(v.size()) && (v[e].isOp("*") || v[e].isOp("/")))
        e = signedPrimaryEnd(v, e + 1, v[e].isOp("*") ? "*" : "/");
    return e;
}

// Moves the term [a, b) to out, divisions rewritten.
void emitTerm(Nodes &v, int a, int b, Nodes &out, SqlTarget target)
{
    for (int k = a; k < b;) {
        if (!v[k].isOp("/")) {
            out.push_back(std::move(v[k++]));
            continue;
        }
        const int e = signedPrimaryEnd(v, k + 1, "/");
        out.push_back(op("*"));
        out.push_back(raw(QStringLiteral("1.0")));
        out.push_back(op("/"));
        // PostgreSQL raises division_by_zero itself
        if (target == SqlTarget::SQLite)
            out.push_back(raw(QStringLiteral("ORA_DIVISOR")));
        Nodes divisor(std::make_move_iterator(v.begin() + k + 1), std::make_move_iterator(v.begin() + e));
        out.push_back(group(std::move(divisor)));
        k = e;
    }
}

// The sum of terms [a, b) (each term's sign is the operator before it in v). Up to
// kSumTerms terms make one call; more are split into at most kSumTerms parts, each part
// its own sum, so the calls nest only as deep as the logarithm of the length (SQLite's
// parser refuses deep nesting). `flip` turns the signs of the range's terms after its
// first: "x - a - b" is "x - (a + b)".
Nodes sumOf(Nodes &v, const std::vector<std::pair<int, int>> &terms, size_t a, size_t b, bool flip)
{
    Nodes out;
    if (b - a == 1) {
        emitTerm(v, terms[a].first, terms[a].second, out, SqlTarget::SQLite);
        return out;
    }
    // a sum of numbers is a number (one with a date may be either)
    bool numbers = true;
    for (size_t t = a; t < b && numbers; ++t)
        numbers = typeOf(v, terms[t].first, terms[t].second) == ValueKind::Number;
    const size_t per = (b - a + kSumTerms - 1) / kSumTerms;
    Nodes args;
    for (size_t s = a; s < b; s += per) {
        const size_t e = std::min(b, s + per);
        // A part after the first is added or subtracted as its first term is in the
        // range; inside it, the other terms then keep the signs they have in the statement.
        bool inner = flip;
        if (s > a) {
            inner = v[terms[s].first - 1].isOp("-");
            args.push_back(op(","));
            args.push_back(raw(inner != flip ? QStringLiteral("'-'") : QStringLiteral("'+'")));
            args.push_back(op(","));
        }
        Nodes part = sumOf(v, terms, s, e, inner);
        args.insert(args.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    out.push_back(raw(QStringLiteral("ORA_DATE_ARITH")));
    out.back().type = numbers ? ValueKind::Number : ValueKind::Unknown;
    out.push_back(group(std::move(args)));
    return out;
}

// ORA_CONCAT of operands [a, b) of v (a Raw and its Group). "||" is associative, so a chain
// longer than SQLite allows arguments (127) concatenates parts of at most kConcatOperands.
constexpr size_t kConcatOperands = 100;

Nodes concatOf(Nodes &v, const std::vector<std::pair<int, int>> &operands, size_t a, size_t b, SqlTarget target,
    bool outermost)
{
    const size_t per = b - a <= kConcatOperands ? 1 : (b - a + kConcatOperands - 1) / kConcatOperands;
    Nodes args;
    for (size_t k = a; k < b; k += per) {
        if (k > a)
            args.push_back(op(","));
        if (per == 1) {
            args.insert(args.end(), std::make_move_iterator(v.begin() + operands[k].first),
                std::make_move_iterator(v.begin() + operands[k].second));
        } else {
            Nodes part = concatOf(v, operands, k, std::min(b, k + per), target, false);
            args.insert(args.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        }
    }
    Nodes call;
    if (target == SqlTarget::SQLite) {
        call.push_back(raw(QStringLiteral("ORA_CONCAT")));
        call.push_back(group(std::move(args)));
        return call;
    }
    // concat() takes NULL as empty; an empty result is NULL, as '' is on Oracle
    call.push_back(raw(QStringLiteral("concat")));
    call.push_back(group(std::move(args)));
    if (!outermost)
        return call;
    call.push_back(op(","));
    call.push_back(raw(QStringLiteral("''")));
    Nodes nullif{raw(QStringLiteral("NULLIF")), group(std::move(call))};
    nullif[0].type = ValueKind::Text;
    return nullif;
}

// ---- PostgreSQL sums ---------------------------------------------------------------------

Nodes grouped(Nodes kids, ValueKind type)
{
    Nodes out{group(std::move(kids))};
    out[0].type = type;
    return out;
}

// CAST(x AS type) of the nodes x.
Nodes castAs(Nodes x, const char *type)
{
    return {raw(QStringLiteral("CAST")), group({group(std::move(x)), raw(QLatin1String("AS ") + QLatin1String(type))})};
}

void append(Nodes &to, Nodes from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// A sum of numbers, in parts of at most kSumTerms terms so that a long one nests shallowly
// (PostgreSQL's parser recurses once per operator). `flip` as in sumOf.
Nodes pgPlainSum(std::vector<Nodes> &terms, const std::vector<bool> &minus, size_t a, size_t b, bool flip)
{
    if (b - a == 1)
        return std::move(terms[a]);
    const size_t per = (b - a + kSumTerms - 1) / kSumTerms;
    Nodes out;
    for (size_t s = a; s < b; s += per) {
        const size_t e = std::min(b, s + per);
        bool inner = flip;
        if (s > a) {
            inner = minus[s];
            out.push_back(op(inner != flip ? "-" : "+"));
        }
        Nodes part = pgPlainSum(terms, minus, s, e, inner);
        if (e - s > 1)
            part = grouped(std::move(part), ValueKind::Unknown);
        append(out, std::move(part));
    }
    return out;
}

// The terms of a sum on PostgreSQL. Oracle counts days where a date meets a number: date ± n
// is a date n days later or earlier (fractions are hours), n + date too, date − date the days
// between. PostgreSQL has no such operators for timestamps, so those steps are written with
// intervals, left to right; a sum of numbers stays as written.
Nodes pgSum(Nodes &v, const std::vector<std::pair<int, int>> &ranges)
{
    std::vector<Nodes> terms;
    std::vector<ValueKind> kinds;
    std::vector<bool> minus;
    bool dates = false;
    for (auto [a, b] : ranges) {
        minus.push_back(!terms.empty() && v[a - 1].isOp("-")); // the first term's sign is its own
        Nodes t;
        emitTerm(v, a, b, t, SqlTarget::PostgreSQL);
        kinds.push_back(typeOf(t));
        dates = dates || kinds.back() == ValueKind::Date;
        terms.push_back(std::move(t));
    }
    if (!dates) {
        bool numbers = true;
        for (ValueKind k : kinds)
            numbers = numbers && k == ValueKind::Number;
        return grouped(pgPlainSum(terms, minus, 0, terms.size(), false),
            numbers ? ValueKind::Number : ValueKind::Unknown);
    }
    const auto days = [](Nodes n) {
        Nodes out{group(std::move(n)), op("*"), raw(QStringLiteral("INTERVAL '1 day'"))};
        return out;
    };
    Nodes acc = std::move(terms[0]);
    ValueKind kind = kinds[0];
    for (size_t k = 1; k < terms.size(); ++k) {
        Nodes term = std::move(terms[k]);
        const bool sub = minus[k];
        if (kind == ValueKind::Date && kinds[k] == ValueKind::Date && sub) {
            Nodes e{raw(QStringLiteral("EPOCH FROM"))};
            append(e, castAs(std::move(acc), "timestamp"));
            e.push_back(op("-"));
            append(e, castAs(std::move(term), "timestamp"));
            acc = grouped({raw(QStringLiteral("EXTRACT")), group(std::move(e)), op("/"), raw(QStringLiteral("86400"))},
                ValueKind::Number);
            kind = ValueKind::Number;
        } else if (kind == ValueKind::Date || (kinds[k] == ValueKind::Date && !sub)) {
            Nodes date = kind == ValueKind::Date ? std::move(acc) : std::move(term);
            Nodes number = kind == ValueKind::Date ? std::move(term) : std::move(acc);
            Nodes e = castAs(std::move(date), "timestamp");
            e.push_back(op(sub ? "-" : "+"));
            append(e, days(std::move(number)));
            acc = grouped(castAs(std::move(e), "timestamp(0)"), ValueKind::Date);
            kind = ValueKind::Date;
        } else {
            Nodes e = std::move(acc);
            e.push_back(op(sub ? "-" : "+"));
            append(e, std::move(term));
            const bool numbers = kind == ValueKind::Number && kinds[k] == ValueKind::Number;
            kind = numbers ? ValueKind::Number : ValueKind::Unknown;
            acc = grouped(std::move(e), kind);
        }
    }
    return acc;
}


// The kind of value an Oracle function gives; `first` is the kind of its first argument.
ValueKind oracleFunctionKind(const QString &name, ValueKind first)
{
    static const QSet<QString> dates = {QStringLiteral("TO_DATE"), QStringLiteral("ADD_MONTHS"),
        QStringLiteral("LAST_DAY"), QStringLiteral("SYSDATE")};
    static const QSet<QString> texts = {QStringLiteral("TO_CHAR"), QStringLiteral("SUBSTR"), QStringLiteral("UPPER"),
        QStringLiteral("LOWER"), QStringLiteral("INITCAP"), QStringLiteral("LPAD"), QStringLiteral("RPAD"),
        QStringLiteral("TRIM"), QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("REPLACE"),
        QStringLiteral("CONCAT")};
    static const QSet<QString> numbers = {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
        QStringLiteral("LENGTH"), QStringLiteral("INSTR"), QStringLiteral("MOD"), QStringLiteral("POWER"),
        QStringLiteral("ABS"), QStringLiteral("SIGN"), QStringLiteral("FLOOR"), QStringLiteral("CEIL"),
        QStringLiteral("TO_NUMBER")};
    static const QSet<QString> likeFirst = {QStringLiteral("NVL"), QStringLiteral("COALESCE"),
        QStringLiteral("GREATEST"), QStringLiteral("LEAST"), QStringLiteral("MAX"), QStringLiteral("MIN"),
        QStringLiteral("NULLIF")};
    if (dates.contains(name))
        return ValueKind::Date;
    if (texts.contains(name))
        return ValueKind::Text;
    if (numbers.contains(name))
        return ValueKind::Number;
    if (likeFirst.contains(name))
        return first;
    if (name == QLatin1String("TRUNC") || name == QLatin1String("ROUND"))
        return first == ValueKind::Date ? ValueKind::Date : first == ValueKind::Unknown ? first : ValueKind::Number;
    return ValueKind::Unknown;
}

ValueKind firstArgumentKind(const Node &args)
{
    if (args.kids.empty())
        return ValueKind::Unknown;
    const auto r = splitCommas(args.kids, 0, int(args.kids.size())).front();
    return typeOf(args.kids, r.first, r.second);
}

// The kind of the value of a CASE: that of its first THEN or ELSE value of a known kind.
ValueKind caseKind(const Nodes &kids)
{
    for (int i = 0; i < int(kids.size()); ++i) {
        if (!kids[i].isWord("THEN") && !kids[i].isWord("ELSE"))
            continue;
        int e = i + 1;
        while (e < int(kids.size()) && !kids[e].isWord("WHEN") && !kids[e].isWord("ELSE"))
            ++e;
        const ValueKind k = typeOf(kids, i + 1, e);
        if (k != ValueKind::Unknown)
            return k;
        i = e - 1;
    }
    return ValueKind::Unknown;
}

} // namespace

ValueKind typeOf(const Nodes &v, int a, int b)
{
    while (a < b && isSign(v[a]))
        ++a;
    if (a >= b)
        return ValueKind::Unknown;
    for (int i = a + 1; i < b; ++i) {
        if (v[i].isOp("*") || v[i].isOp("/"))
            return ValueKind::Number;
        if (v[i].isOp("||"))
            return ValueKind::Text;
    }
    const Node &n = v[a];
    switch (n.kind) {
    case Node::Raw: return n.type;
    case Node::Case: return caseKind(n.kids);
    case Node::Group:
        if (n.type != ValueKind::Unknown || n.isSubquery())
            return n.type;
        return typeOf(n.kids);
    case Node::Outer: return ValueKind::Unknown;
    case Node::Token: break;
    }
    switch (n.tk) {
    case TK::Number: return ValueKind::Number;
    case TK::String: return n.text.isEmpty() ? ValueKind::Unknown : ValueKind::Text;
    case TK::Ident:
    case TK::QIdent: {
        if (n.isIdent() && isKeyword(n))
            return ValueKind::Unknown;
        QStringList parts;
        const int e = nameEnd(v, a, &parts);
        const QString dotted = parts.join(QLatin1Char('.'));
        if (e < b && v[e].kind == Node::Group)
            return parts.size() == 1 && n.isIdent() ? oracleFunctionKind(dotted, firstArgumentKind(v[e])) : ValueKind::Unknown;
        if (parts.size() == 1 && n.isIdent() && dotted == QLatin1String("SYSDATE"))
            return ValueKind::Date;
        if (parts.size() == 1 && n.isIdent() && dotted == QLatin1String("USER"))
            return ValueKind::Text;
        return columnKind(parts.last());
    }
    default: return ValueKind::Unknown;
    }
}

namespace {
} // namespace

// The text literal at i compared with a number: a number literal, or a call that raises.
void textAsNumber(Nodes &v, int i, SqlTarget target)
{
    bool ok = false;
    const QString t = v[i].text.trimmed();
    t.toDouble(&ok);
    if (ok && !t.contains(QLatin1Char(' '))) {
        v[i].tk = TK::Number;
        v[i].text = t;
        return;
    }
    Node literal = std::move(v[i]);
    Nodes args;
    args.push_back(std::move(literal));
    v[i] = raw(target == SqlTarget::SQLite ? QStringLiteral("ORA_TO_NUMBER") : QStringLiteral("to_number"));
    v[i].type = ValueKind::Number;
    v.insert(v.begin() + i + 1, group(std::move(args)));
}

// "x IN (a, b)" is "x = a OR x = b" on Oracle, each pair converted as a comparison is: a text
// literal in the list becomes a number after a number or a column of numbers (ORA-01722 when
// it is none), and a text literal before a list of numbers becomes a number.
void inList(Nodes &v, int in, SqlTarget target)
{
    int ls = 0;
    const int leftEnd = in > 1 && v[in - 1].isWord("NOT") ? in - 1 : in;
    Operand left = operandEndingAt(v, leftEnd, &ls);
    if (left == Operand::None && numberEndingAt(v, leftEnd))
        left = Operand::Number;
    if (left != Operand::Number && left != Operand::Name && left != Operand::Text)
        return;
    Nodes &items = v[in + 1].kids;
    const auto ranges = splitCommas(items, 0, int(items.size()));
    bool numbers = false;
    // From the last item, so that growing one leaves the ranges before it valid.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        int end = 0;
        const Operand item = operandStartingAt(items, it->first, &end);
        if (end != it->second)
            continue;
        numbers = numbers || item == Operand::Number;
        if (item != Operand::Text)
            continue;
        if (left == Operand::Number) {
            textAsNumber(items, it->first, target);
        } else if (left == Operand::Name && target == SqlTarget::SQLite) {
            // PostgreSQL reads a quoted literal as a value of the column's own type
            Nodes args(v.begin() + ls, v.begin() + (v[in - 1].isWord("NOT") ? in - 1 : in));
            args.push_back(op(","));
            args.push_back(std::move(items[it->first]));
            items[it->first] = raw(QStringLiteral("ORA_COMPARED_TEXT"));
            items.insert(items.begin() + it->first + 1, group(std::move(args)));
        }
    }
    if (left == Operand::Text && numbers)
        textAsNumber(v, ls, target);
}

void comparisons(Nodes &v, SqlTarget target)
{
    bool assignments = false;
    for (int i = 1; i + 1 < int(v.size()); ++i) {
        if (v[i].isWord("SET"))
            assignments = true;
        else if (v[i].isWord("WHERE"))
            assignments = false;
        if (!assignments && v[i].isWord("IN") && v[i + 1].kind == Node::Group && !v[i + 1].isSubquery()) {
            const int before = int(v.size());
            inList(v, i, target);
            i += int(v.size()) - before; // a text literal on the left may have become a call
            continue;
        }
        if (assignments || !isComparison(v[i]))
            continue;
        int ls = 0, re = 0;
        const Operand l = operandEndingAt(v, i, &ls);
        const Operand r = operandStartingAt(v, i + 1, &re);
        // SQLite would compare a computed number with a text as different values, PostgreSQL
        // read '2.0' as the integer of 1 + 1
        if (l == Operand::None && r == Operand::Text && numberEndingAt(v, i)) {
            textAsNumber(v, i + 1, target);
            continue;
        }
        if (l == Operand::Text && r == Operand::None && numberStartingAt(v, i + 1)) {
            textAsNumber(v, ls, target);
            continue;
        }
        if (l == Operand::None || r == Operand::None)
            continue;
        if ((l == Operand::Number && r == Operand::Text) || (l == Operand::Text && r == Operand::Number)) {
            textAsNumber(v, l == Operand::Text ? ls : i + 1, target);
            continue;
        }
        // PostgreSQL gives a literal or an untyped parameter the type of the column it is
        // compared with, as Oracle converts it. A number bound for a text column compares
        // as its text, as on Oracle (PostgreSQL has no numeric = text).
        if (target == SqlTarget::PostgreSQL) {
            const bool paramLeft = l == Operand::Param && r == Operand::Name;
            if (!paramLeft && !(r == Operand::Param && l == Operand::Name))
                continue;
            QStringList parts;
            nameEnd(v, paramLeft ? i + 1 : ls, &parts);
            if (columnKind(parts.last()) != ValueKind::Text)
                continue;
            const int p = paramLeft ? ls : i + 1;
            Node param = std::move(v[p]);
            v[p] = raw(QStringLiteral("CAST"));
            v.insert(v.begin() + p + 1, group({std::move(param), raw(QStringLiteral("AS text"))}));
            if (paramLeft)
                ++i;
            continue;
        }
        // Which side is the value to convert, and which the side it is compared with.
        const auto converted = [](Operand value, Operand other) {
            if (value == Operand::Text)
                return other == Operand::Name || other == Operand::Param;
            if (value == Operand::Param)
                return other == Operand::Name || other == Operand::Number;
            return false;
        };
        const bool rightValue = converted(r, l);
        const bool leftValue = !rightValue && converted(l, r);
        if (!rightValue && !leftValue)
            continue;
        const int va = rightValue ? i + 1 : ls, vb = rightValue ? re : i;
        const int oa = rightValue ? ls : i + 1, ob = rightValue ? i : re;
        Nodes args(v.begin() + oa, v.begin() + ob);
        args.push_back(op(","));
        args.insert(args.end(), std::make_move_iterator(v.begin() + va), std::make_move_iterator(v.begin() + vb));
        v.erase(v.begin() + va, v.begin() + vb);
        v.insert(v.begin() + va, {raw(QStringLiteral("ORA_COMPARED_TEXT")), group(std::move(args))});
        i = rightValue ? i + 2 : i - (vb - va) + 2;
    }
}

void concatenations(Nodes &v, SqlTarget target)
{
    for (int i = 0; i < int(v.size()); ++i) {
        if (!v[i].isOp("||"))
            continue;
        const int s = operandBefore(v, i);
        std::vector<std::pair<int, int>> operands{{s, i}};
        int j = i;
        while (j < int(v.size()) && v[j].isOp("||")) {
            const int e = operandAfter(v, j + 1);
            operands.emplace_back(j + 1, e);
            j = e;
        }
        // On Oracle "||" shares its precedence with + and -; SQLite binds it tighter. Refuse
        // the mix rather than compute something else.
        if ((s > 0 && isArithmetic(v[s - 1])) || (j < int(v.size()) && isArithmetic(v[j])))
            unsupported(QStringLiteral("\"||\" mixed with arithmetic without parentheses"));
        Nodes call = concatOf(v, operands, 0, operands.size(), target, true);
        v.erase(v.begin() + s + 2, v.begin() + j);
        v[s] = std::move(call[0]);
        v[s + 1] = std::move(call[1]);
        i = s + 1;
    }
}

void arithmetic(Nodes &v, SqlTarget target)
{
    const int n = int(v.size());
    bool any = false;
    for (const Node &x : v)
        any = any || x.isOp("+") || x.isOp("-") || x.isOp("/");
    if (!any)
        return;
    Nodes out;
    out.reserve(v.size());
    for (int i = 0; i < n;) {
        const int first = isSign(v[i]) || primaryEnd(v, i) >= 0 ? termEnd(v, i) : -1;
        if (first < 0) {
            out.push_back(std::move(v[i++]));
            continue;
        }
        std::vector<std::pair<int, int>> terms{{i, first}};
        int e = first;
        while (e < n && isSign(v[e])) {
            const int next = termEnd(v, e + 1);
            if (next < 0)
                syntaxError(QStringLiteral("\"%1\" without a right operand").arg(v[e].text));
            terms.emplace_back(e + 1, next);
            e = next;
        }
        if (terms.size() == 1) {
            emitTerm(v, i, e, out, target);
            i = e;
            continue;
        }
        Nodes sum = target == SqlTarget::SQLite ? sumOf(v, terms, 0, terms.size(), false) : pgSum(v, terms);
        out.insert(out.end(), std::make_move_iterator(sum.begin()), std::make_move_iterator(sum.end()));
        i = e;
        continue;
    }
    v = std::move(out);
}

void Translator::expressions(Nodes &v)
{
    for (int i = 0; i < int(v.size()); ++i) {
        Node &n = v[i];
        if (n.kind == Node::Outer)
            unsupported(QStringLiteral("(+) outside a WHERE condition joined by AND"));
        if (n.isNested()) {
            list(n.kids);
            continue;
        }
        if (n.kind != Node::Token)
            continue;
        if (n.tk == TK::String && n.text.isEmpty()) {
            v[i] = raw(QStringLiteral("NULL")); // '' is NULL on Oracle
            continue;
        }
        if (n.tk == TK::Op && n.text == QLatin1String("^="))
            n.text = QStringLiteral("<>");
        if (n.tk == TK::Op && (n.text == QLatin1String("::") || n.text == QLatin1String(":=")
                                  || n.text == QLatin1String("=>") || n.text == QLatin1String(";")))
            syntaxError(QStringLiteral("unexpected \"%1\"").arg(n.text));
        if (n.tk == TK::Op && n.text == QLatin1String("%"))
            unsupported(QStringLiteral("\"%\" as an operator (Oracle has MOD)"));
        if (n.isIdent() && sqliteOperators().contains(n.up))
            unsupported(QStringLiteral("SQLite's operator %1").arg(n.up));
        if (n.isWord("IS") && !(i + 1 < int(v.size()) && (v[i + 1].isWord("NULL") || v[i + 1].isWord("NOT"))))
            syntaxError(QStringLiteral("IS must be followed by NULL or NOT NULL"));
        if (!n.isName() || (i > 0 && v[i - 1].isOp(".")))
            continue;
        i = name(v, i) - 1;
    }
    concatenations(v, m_target);
    arithmetic(v, m_target);
    comparisons(v, m_target);
}

// A name at i (possibly dotted, possibly called). Returns the index after what it handled.
int Translator::name(Nodes &v, int i)
{
    QStringList parts;
    const int e = nameEnd(v, i, &parts);
    const bool call = e < int(v.size()) && v[e].kind == Node::Group;
    const QString dotted = parts.join(QLatin1Char('.'));
    const Node *prev = i > 0 ? &v[i - 1] : nullptr;
    const bool afterInto = prev && (prev->isWord("INTO") || prev->isWord("AS") || prev->isWord("UPDATE")
                                       || prev->isWord("FROM") || prev->isWord("JOIN"));
    for (const QString &part : std::as_const(parts))
        if (part.startsWith(QLatin1String("SQLITE_")) || part.startsWith(QLatin1String("PRAGMA_")))
            unsupported(QStringLiteral("SQLite's own table or function %1").arg(dotted));
    if (parts.size() == 1 && v[i].isIdent() && isKeyword(v[i])) {
        const QString kw = dotted;
        if (kw == QLatin1String("MINUS"))
            v[i].setIdent(QStringLiteral("EXCEPT"));
        return i + 1;
    }
    if (const RoutineEntry *f = afterInto ? nullptr : Catalog::instance().function(dotted)) {
        Node args = call ? std::move(v[e]) : group({});
        list(args.kids);
        const int end = call ? e + 1 : e;
        v.erase(v.begin() + i, v.begin() + end);
        v.insert(v.begin() + i, {raw(postgres() ? serverRoutineName(dotted) : f->mangled), std::move(args)});
        return i + 2;
    }
    // The server knows its routines: a dotted call the catalog does not name goes to it as
    // written (it raises when there is none). One without parentheses needs the catalog.
    if (postgres() && call && !afterInto && parts.size() >= 2) {
        list(v[e].kids);
        v.erase(v.begin() + i, v.begin() + e);
        v.insert(v.begin() + i, raw(serverRoutineName(dotted)));
        return i + 2;
    }
    if (!afterInto && !call && parts.size() >= 2
        && (parts.last() == QLatin1String("NEXTVAL") || parts.last() == QLatin1String("CURRVAL"))) {
        if (!postgres())
            unsupported(QStringLiteral("sequences (%1)").arg(parts.last()));
        Node sequence;
        sequence.tk = TK::String;
        sequence.text = parts.mid(0, parts.size() - 1).join(QLatin1Char('.')).toLower();
        v.erase(v.begin() + i, v.begin() + e);
        Node fn = raw(parts.last().toLower());
        fn.type = ValueKind::Number;
        v.insert(v.begin() + i, {std::move(fn), group({std::move(sequence)})});
        return i + 2;
    }
    if (!afterInto && Catalog::instance().procedure(dotted))
        throw DatabaseError(QStringLiteral("ORA-06550: %1 is a procedure; call it from BEGIN ... END;").arg(dotted), 6550);
    if (parts.size() == 1 && v[i].isIdent() && !afterInto) {
        if (dotted == QLatin1String("ROWNUM"))
            unsupported(QStringLiteral("ROWNUM"));
        if (!call && (dotted == QLatin1String("SYSDATE") || dotted == QLatin1String("USER"))) {
            const bool user = dotted == QLatin1String("USER");
            if (postgres()) // the server's local time, as Oracle's SYSDATE; the login role, in upper case
                v[i] = raw(user ? QStringLiteral("upper(session_user)") : QStringLiteral("LOCALTIMESTAMP(0)"));
            else
                v[i] = raw(user ? QStringLiteral("ORA_USER()") : QStringLiteral("ORA_SYSDATE()"));
            v[i].type = user ? ValueKind::Text : ValueKind::Date;
            return i + 1;
        }
        if (call) {
            if (dotted == QLatin1String("DECODE"))
                return decode(v, i);
            if (dotted == QLatin1String("NVL2"))
                return nvl2(v, i);
            const ValueKind kind = typeOf(v, i, e + 1);
            list(v[e].kids);
            const int argc = v[e].kids.empty() ? 0 : int(splitCommas(v[e].kids, 0, int(v[e].kids.size())).size());
            if (dotted == QLatin1String("NVL") && argc != 2)
                throw DatabaseError(QStringLiteral("ORA-00909: invalid number of arguments: NVL"), 909);
            if ((dotted == QLatin1String("GREATEST") || dotted == QLatin1String("LEAST")) && argc < 2)
                throw DatabaseError(QStringLiteral("ORA-00938: not enough arguments for function: %1").arg(dotted), 938);
            if (postgres() && (renamedFunctions().contains(dotted) || sameFunctions().contains(dotted)))
                return pgFunction(v, i, e, dotted, kind);
            const auto renamed = renamedFunctions().constFind(dotted);
            if (renamed != renamedFunctions().constEnd()) {
                v[i] = raw(*renamed);
                v[i].type = kind;
                return e + 1;
            }
            if (sameFunctions().contains(dotted)) {
                v[i] = raw(dotted);
                v[i].type = kind;
                return e + 1;
            }
            unsupported(QStringLiteral("function %1").arg(dotted));
        }
    }
    if (call && !afterInto)
        throw DatabaseError(QStringLiteral("ORA-00904: %1: invalid identifier").arg(dotted), 904);
    return e;
}

Nodes Translator::argument(Nodes &kids, std::pair<int, int> r)
{
    if (r.first >= r.second)
        syntaxError(QStringLiteral("missing expression"));
    Nodes a(std::make_move_iterator(kids.begin() + r.first), std::make_move_iterator(kids.begin() + r.second));
    list(a);
    return a;
}

int Translator::decode(Nodes &v, int i)
{
    Nodes kids = std::move(v[i + 1].kids);
    const auto ranges = splitCommas(kids, 0, int(kids.size()));
    if (kids.empty() || ranges.size() < 3)
        throw DatabaseError(QStringLiteral("ORA-00938: not enough arguments for function: DECODE"), 938);
    std::vector<Nodes> args;
    for (auto r : ranges)
        args.push_back(argument(kids, r));
    // Oracle converts the expression and every search value to the type of the first search
    // value before comparing: DECODE(1, '1', ...) compares texts, DECODE('1', 1, ...) numbers.
    const auto literal = [](const Nodes &a, TK tk) {
        return (a.size() == 1 && a[0].kind == Node::Token && a[0].tk == tk)
            || (tk == TK::Number && a.size() == 2 && a[0].isOp("-") && a[1].kind == Node::Token && a[1].tk == TK::Number);
    };
    const auto call = [](const char *fn, Nodes a) -> Nodes {
        Nodes c;
        c.push_back(raw(QLatin1String(fn)));
        c.push_back(group(std::move(a)));
        return c;
    };
    const bool pg = postgres();
    const auto asText = [&](Nodes a) { return pg ? castAs(std::move(a), "text") : call("ORA_TO_CHAR", std::move(a)); };
    if (literal(args[1], TK::String)) {
        args[0] = asText(std::move(args[0]));
        for (size_t k = 3; k + 1 < args.size(); k += 2)
            if (literal(args[k], TK::Number))
                args[k] = asText(std::move(args[k]));
    } else if (literal(args[1], TK::Number)) {
        // a parameter cast to numeric takes that type, so the CASE's values can be it too
        args[0] = pg ? castAs(std::move(args[0]), "numeric") : call("ORA_TO_NUMBER", std::move(args[0]));
        for (size_t k = 3; k + 1 < args.size(); k += 2)
            if (literal(args[k], TK::String))
                textAsNumber(args[k], 0, m_target);
    }
    const ValueKind kind = args.size() > 2 ? typeOf(args[2]) : ValueKind::Unknown;
    Nodes out;
    out.push_back(raw(QStringLiteral("CASE")));
    size_t k = 1;
    for (; k + 1 < args.size(); k += 2) {
        out.push_back(raw(QStringLiteral("WHEN")));
        out.push_back(group(args[0]));
        out.push_back(raw(pg ? QStringLiteral("IS NOT DISTINCT FROM") : QStringLiteral("IS")));
        out.push_back(group(args[k]));
        out.push_back(raw(QStringLiteral("THEN")));
        out.push_back(group(args[k + 1]));
    }
    if (k < args.size()) {
        out.push_back(raw(QStringLiteral("ELSE")));
        out.push_back(group(args[k]));
    }
    out.push_back(raw(QStringLiteral("END")));
    v.erase(v.begin() + i, v.begin() + i + 2);
    v.insert(v.begin() + i, group(std::move(out)));
    v[i].type = kind;
    return i + 1;
}

int Translator::nvl2(Nodes &v, int i)
{
    Nodes kids = std::move(v[i + 1].kids);
    const auto ranges = splitCommas(kids, 0, int(kids.size()));
    if (ranges.size() != 3)
        throw DatabaseError(QStringLiteral("ORA-00909: invalid number of arguments: NVL2"), 909);
    Nodes a = argument(kids, ranges[0]), b = argument(kids, ranges[1]), c = argument(kids, ranges[2]);
    const ValueKind kind = typeOf(b);
    Nodes out{raw(QStringLiteral("CASE WHEN")), group(std::move(a)), raw(QStringLiteral("IS NOT NULL THEN")),
        group(std::move(b)), raw(QStringLiteral("ELSE")), group(std::move(c)), raw(QStringLiteral("END"))};
    v.erase(v.begin() + i, v.begin() + i + 2);
    v.insert(v.begin() + i, group(std::move(out)));
    v[i].type = kind;
    return i + 1;
}


QString serverRoutineName(const QString &dottedUpper)
{
    QStringList parts = dottedUpper.toLower().split(QLatin1Char('.'));
    if (parts.size() == 3)
        parts = {parts[0], parts[1] + QLatin1String("__") + parts[2]};
    return parts.join(QLatin1Char('.'));
}

// A built-in function on PostgreSQL; [i, e] is the call, its arguments already rewritten.
int Translator::pgFunction(Nodes &v, int i, int e, const QString &name, ValueKind kind)
{
    // Same meaning under the same name (pg_catalog first, then orafce for what pg_catalog lacks:
    // TRUNC and ROUND of a date resolve to orafce's by their argument's type).
    static const QHash<QString, QString> names = {{QStringLiteral("NVL"), QStringLiteral("coalesce")},
        {QStringLiteral("TO_NUMBER"), QStringLiteral("to_number")},
        {QStringLiteral("TO_DATE"), QStringLiteral("oracle.to_date")},
        {QStringLiteral("LPAD"), QStringLiteral("oracle.lpad")}, {QStringLiteral("RPAD"), QStringLiteral("oracle.rpad")},
        {QStringLiteral("MOD"), QStringLiteral("oracle.mod")},
        {QStringLiteral("ADD_MONTHS"), QStringLiteral("oracle.add_months")},
        {QStringLiteral("LAST_DAY"), QStringLiteral("oracle.last_day")},
        {QStringLiteral("INSTR"), QStringLiteral("oracle.instr")}};
    Nodes args = std::move(v[e].kids);
    std::vector<Nodes> a; // the arguments, one by one, for the forms that take them apart
    if (!args.empty())
        for (auto [x, y] : splitCommas(args, 0, int(args.size())))
            a.emplace_back(args.begin() + x, args.begin() + y);
    const auto joined = [](std::vector<Nodes> list) {
        Nodes out;
        for (size_t k = 0; k < list.size(); ++k) {
            if (k)
                out.push_back(op(","));
            append(out, std::move(list[k]));
        }
        return out;
    };
    const auto callOf = [](const QString &fn, Nodes inner) { return Nodes{raw(fn), group(std::move(inner))}; };
    // Oracle has no empty text: an empty result is NULL.
    const auto emptyAsNull = [&](Nodes x) {
        x.push_back(op(","));
        x.push_back(raw(QStringLiteral("''")));
        return callOf(QStringLiteral("NULLIF"), std::move(x));
    };
    // A position or length as orafce's integer, within its range (Oracle accepts any number).
    const auto position = [&](Nodes x) {
        Nodes least = callOf(QStringLiteral("LEAST"), [&] {
            Nodes in{group(std::move(x)), op(","), raw(QStringLiteral("2147483647"))};
            return in;
        }());
        least.push_back(op(","));
        least.push_back(raw(QStringLiteral("-2147483647")));
        return castAs(callOf(QStringLiteral("trunc"), callOf(QStringLiteral("GREATEST"), std::move(least))), "integer");
    };
    Nodes call;
    if (name == QLatin1String("SUBSTR") && (a.size() == 2 || a.size() == 3)) {
        for (size_t k = 1; k < a.size(); ++k)
            a[k] = position(std::move(a[k]));
        call = emptyAsNull(callOf(QStringLiteral("oracle.substr"), joined(std::move(a))));
    } else if (name == QLatin1String("REPLACE") && (a.size() == 2 || a.size() == 3)) {
        // a NULL search or replacement removes nothing or everything searched, as on Oracle
        Nodes with = a.size() == 3 ? std::move(a[2]) : Nodes{raw(QStringLiteral("NULL"))};
        Nodes subject = a[0];
        Nodes replaced = callOf(QStringLiteral("replace"),
            joined({std::move(a[0]), std::move(a[1]),
                callOf(QStringLiteral("COALESCE"), joined({std::move(with), {raw(QStringLiteral("''"))}}))}));
        call = emptyAsNull(callOf(QStringLiteral("COALESCE"), joined({std::move(replaced), std::move(subject)})));
    } else if (name == QLatin1String("TRIM") || name == QLatin1String("LTRIM") || name == QLatin1String("RTRIM")) {
        call = emptyAsNull(callOf(name.toLower(), joined(std::move(a))));
    } else if (name == QLatin1String("CONCAT")) {
        call = emptyAsNull(callOf(QStringLiteral("concat"), joined(std::move(a))));
    } else if (name == QLatin1String("TO_CHAR") && a.size() == 1 && typeOf(a[0]) == ValueKind::Text) {
        call = grouped(std::move(a[0]), ValueKind::Text);
    } else if ((name == QLatin1String("GREATEST") || name == QLatin1String("LEAST")) && !a.empty()) {
        // the first argument's type decides how the others compare: after a number they are
        // read as numeric (the server would read '1.5' as the integer of a literal 1), a text
        // that is none is ORA-01722; any NULL gives NULL (PostgreSQL's GREATEST skips NULLs)
        const ValueKind first = typeOf(a[0]);
        Nodes test{raw(QStringLiteral("CASE WHEN"))};
        for (size_t k = 0; k < a.size(); ++k) {
            if (k)
                test.push_back(raw(QStringLiteral("OR")));
            test.push_back(group(a[k]));
            test.push_back(raw(QStringLiteral("IS NULL")));
            if (k && first == ValueKind::Text)
                a[k] = castAs(std::move(a[k]), "text");
            else if (k && first == ValueKind::Number)
                a[k] = castAs(std::move(a[k]), "numeric");
        }
        test.push_back(raw(QStringLiteral("THEN NULL ELSE")));
        append(test, callOf(name, joined(std::move(a))));
        test.push_back(raw(QStringLiteral("END")));
        call = grouped(std::move(test), kind);
    } else {
        call = callOf(names.value(name, name.toLower()), std::move(args));
    }
    call.front().type = kind;
    v.erase(v.begin() + i, v.begin() + e + 1);
    const int n = int(call.size());
    v.insert(v.begin() + i, std::make_move_iterator(call.begin()), std::make_move_iterator(call.end()));
    return i + n;
}

} // namespace vorne::db::dialect
