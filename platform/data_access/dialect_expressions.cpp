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
void emitTerm(Nodes &v, int a, int b, Nodes &out)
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
        emitTerm(v, terms[a].first, terms[a].second, out);
        return out;
    }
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
    out.push_back(group(std::move(args)));
    return out;
}

// ORA_CONCAT of operands [a, b) of v (a Raw and its Group). "||" is associative, so a chain
// longer than SQLite allows arguments (127) concatenates parts of at most kConcatOperands.
constexpr size_t kConcatOperands = 100;

Nodes concatOf(Nodes &v, const std::vector<std::pair<int, int>> &operands, size_t a, size_t b)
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
            Nodes part = concatOf(v, operands, k, std::min(b, k + per));
            args.insert(args.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        }
    }
    Nodes call;
    call.push_back(raw(QStringLiteral("ORA_CONCAT")));
    call.push_back(group(std::move(args)));
    return call;
}

} // namespace

// The text literal at i compared with a number: a number literal, or a call that raises.
void textAsNumber(Nodes &v, int i)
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
    v[i] = raw(QStringLiteral("ORA_TO_NUMBER"));
    v.insert(v.begin() + i + 1, group(std::move(args)));
}

// "x IN (a, b)" is "x = a OR x = b" on Oracle, each pair converted as a comparison is: a text
// literal in the list becomes a number after a number or a column of numbers (ORA-01722 when
// it is none), and a text literal before a list of numbers becomes a number.
void inList(Nodes &v, int in)
{
    int ls = 0;
    const Operand left = operandEndingAt(v, in > 1 && v[in - 1].isWord("NOT") ? in - 1 : in, &ls);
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
            textAsNumber(items, it->first);
        } else if (left == Operand::Name) {
            Nodes args(v.begin() + ls, v.begin() + (v[in - 1].isWord("NOT") ? in - 1 : in));
            args.push_back(op(","));
            args.push_back(std::move(items[it->first]));
            items[it->first] = raw(QStringLiteral("ORA_COMPARED_TEXT"));
            items.insert(items.begin() + it->first + 1, group(std::move(args)));
        }
    }
    if (left == Operand::Text && numbers)
        textAsNumber(v, ls);
}

void comparisons(Nodes &v)
{
    bool assignments = false;
    for (int i = 1; i + 1 < int(v.size()); ++i) {
        if (v[i].isWord("SET"))
            assignments = true;
        else if (v[i].isWord("WHERE"))
            assignments = false;
        if (!assignments && v[i].isWord("IN") && v[i + 1].kind == Node::Group && !v[i + 1].isSubquery()) {
            const int before = int(v.size());
            inList(v, i);
            i += int(v.size()) - before; // a text literal on the left may have become a call
            continue;
        }
        if (assignments || !isComparison(v[i]))
            continue;
        int ls = 0, re = 0;
        const Operand l = operandEndingAt(v, i, &ls);
        if (l == Operand::None)
            continue;
        const Operand r = operandStartingAt(v, i + 1, &re);
        if (r == Operand::None)
            continue;
        if ((l == Operand::Number && r == Operand::Text) || (l == Operand::Text && r == Operand::Number)) {
            textAsNumber(v, l == Operand::Text ? ls : i + 1);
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

void concatenations(Nodes &v)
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
        Nodes call = concatOf(v, operands, 0, operands.size());
        v.erase(v.begin() + s + 2, v.begin() + j);
        v[s] = std::move(call[0]);
        v[s + 1] = std::move(call[1]);
        i = s + 1;
    }
}

void arithmetic(Nodes &v)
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
            emitTerm(v, i, e, out);
            i = e;
            continue;
        }
        Nodes sum = sumOf(v, terms, 0, terms.size(), false);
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
    concatenations(v);
    arithmetic(v);
    comparisons(v);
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
        v.insert(v.begin() + i, {raw(f->mangled), std::move(args)});
        return i + 2;
    }
    if (!afterInto && Catalog::instance().procedure(dotted))
        throw DatabaseError(QStringLiteral("ORA-06550: %1 is a procedure; call it from BEGIN ... END;").arg(dotted), 6550);
    if (parts.size() == 1 && v[i].isIdent() && !afterInto) {
        if (dotted == QLatin1String("ROWNUM"))
            unsupported(QStringLiteral("ROWNUM"));
        if (!call && (dotted == QLatin1String("SYSDATE") || dotted == QLatin1String("USER"))) {
            v[i] = raw(dotted == QLatin1String("USER") ? QStringLiteral("ORA_USER()") : QStringLiteral("ORA_SYSDATE()"));
            return i + 1;
        }
        if (call) {
            if (dotted == QLatin1String("DECODE"))
                return decode(v, i);
            if (dotted == QLatin1String("NVL2"))
                return nvl2(v, i);
            list(v[e].kids);
            const int argc = v[e].kids.empty() ? 0 : int(splitCommas(v[e].kids, 0, int(v[e].kids.size())).size());
            if (dotted == QLatin1String("NVL") && argc != 2)
                throw DatabaseError(QStringLiteral("ORA-00909: invalid number of arguments: NVL"), 909);
            if ((dotted == QLatin1String("GREATEST") || dotted == QLatin1String("LEAST")) && argc < 2)
                throw DatabaseError(QStringLiteral("ORA-00938: not enough arguments for function: %1").arg(dotted), 938);
            const auto renamed = renamedFunctions().constFind(dotted);
            if (renamed != renamedFunctions().constEnd()) {
                v[i] = raw(*renamed);
                return e + 1;
            }
            if (sameFunctions().contains(dotted)) {
                v[i] = raw(dotted);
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
    const auto call = [](const char *fn, Nodes a) {
        Nodes c;
        c.push_back(raw(QLatin1String(fn)));
        c.push_back(group(std::move(a)));
        return c;
    };
    if (literal(args[1], TK::String)) {
        args[0] = call("ORA_TO_CHAR", std::move(args[0]));
        for (size_t k = 3; k + 1 < args.size(); k += 2)
            if (literal(args[k], TK::Number))
                args[k] = call("ORA_TO_CHAR", std::move(args[k]));
    } else if (literal(args[1], TK::Number)) {
        args[0] = call("ORA_TO_NUMBER", std::move(args[0]));
        for (size_t k = 3; k + 1 < args.size(); k += 2)
            if (literal(args[k], TK::String))
                textAsNumber(args[k], 0);
    }
    Nodes out;
    out.push_back(raw(QStringLiteral("CASE")));
    size_t k = 1;
    for (; k + 1 < args.size(); k += 2) {
        out.push_back(raw(QStringLiteral("WHEN")));
        out.push_back(group(args[0]));
        out.push_back(raw(QStringLiteral("IS")));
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
    return i + 1;
}

int Translator::nvl2(Nodes &v, int i)
{
    Nodes kids = std::move(v[i + 1].kids);
    const auto ranges = splitCommas(kids, 0, int(kids.size()));
    if (ranges.size() != 3)
        throw DatabaseError(QStringLiteral("ORA-00909: invalid number of arguments: NVL2"), 909);
    Nodes a = argument(kids, ranges[0]), b = argument(kids, ranges[1]), c = argument(kids, ranges[2]);
    Nodes out{raw(QStringLiteral("CASE WHEN")), group(std::move(a)), raw(QStringLiteral("IS NOT NULL THEN")),
        group(std::move(b)), raw(QStringLiteral("ELSE")), group(std::move(c)), raw(QStringLiteral("END"))};
    v.erase(v.begin() + i, v.begin() + i + 2);
    v.insert(v.begin() + i, group(std::move(out)));
    return i + 1;
}

} // namespace vorne::db::dialect
