// Translation of the Oracle dialect into SQLite.
//
// The statement is tokenized (comments dropped, quoted texts and names kept whole), grouped
// into a tree of parenthesised groups, rewritten on that tree, and printed again. Nothing
// here ever looks at raw text with patterns: every decision is made on tokens, so quoted
// texts, quoted names and comments can never be changed by accident.
//
// What is rewritten:
//   - "(+)" outer joins of a comma-joined FROM list become LEFT JOINs placed after the
//     tables they depend on, their conditions moved to ON;
//   - DECODE becomes CASE with IS comparisons (NULL matches NULL); NVL becomes COALESCE;
//   - "||" chains become ORA_CONCAT (NULL as empty; an empty result is NULL);
//   - "a / b" becomes "a * 1.0 / ORA_DIVISOR(b)" (never integer division; zero raises);
//   - standalone "a + b" and "a - b" become ORA_DATE_ARITH (dates count days);
//   - a column compared with a text literal that is no number takes the literal through
//     ORA_COMPARED_TEXT (a number column raises ORA-01722);
//   - a derived table that calls routines gets "LIMIT -1", so SQLite does not merge it into
//     the outer query and each routine runs once per row;
//   - SYSDATE, USER and the other built-ins become our registered functions;
//   - dotted routine names (with or without parentheses) become their registered names;
//   - '' becomes NULL; unquoted names become upper case; an unaliased result expression gets
//     the name Oracle gives it;
//   - DELETE t WHERE gains FROM; blocks split into steps; SET ROLE becomes a role step.
// Anything else that Oracle and SQLite would read differently is refused by name.

#include <QHash>
#include <QSet>
#include <mutex>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/oracle.h"

namespace vorne::db {
namespace {

[[noreturn]] void unsupported(const QString &what)
{
    throw DatabaseError(QStringLiteral("ORA-00900: not supported by the Oracle dialect layer: %1").arg(what), 900);
}

[[noreturn]] void syntaxError(const QString &what)
{
    throw DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement: %1").arg(what), 900);
}

enum class TK { Ident, QIdent, String, Number, Param, Op };

struct Node {
    enum Kind { Token, Group, Outer, Raw };
    Kind kind = Token;
    TK tk = TK::Op;
    QString text; // Ident as written; QIdent/String contents; Param name; Op; Raw text
    QString up;   // Ident: upper case (made once; names are compared often)
    std::vector<Node> kids;

    bool isOp(const char *op) const { return kind == Token && tk == TK::Op && text == QLatin1String(op); }
    bool isIdent() const { return kind == Token && tk == TK::Ident; }
    bool isWord(const char *w) const { return isIdent() && up == QLatin1String(w); }
    bool isName() const { return kind == Token && (tk == TK::Ident || tk == TK::QIdent); }
    QString upper() const { return tk == TK::QIdent ? text : up; }
    void setIdent(const QString &t)
    {
        kind = Token;
        tk = TK::Ident;
        text = t;
        up = t.toUpper();
    }
};

Node raw(const QString &t)
{
    Node n;
    n.kind = Node::Raw;
    n.text = t;
    return n;
}

Node op(const char *t)
{
    Node n;
    n.tk = TK::Op;
    n.text = QLatin1String(t);
    return n;
}

Node group(std::vector<Node> kids)
{
    Node n;
    n.kind = Node::Group;
    n.kids = std::move(kids);
    return n;
}

using Nodes = std::vector<Node>;

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// Tokens of a statement, comments dropped. `lenient` never throws (for reading parameter
// names of a text that may still be incomplete).
std::vector<Node> tokenize(const QString &s, bool lenient)
{
    std::vector<Node> out;
    const int n = int(s.size());
    int i = 0;
    out.reserve(size_t(n / 4));
    auto push = [&](TK tk, QString text) {
        Node node;
        node.tk = tk;
        if (tk == TK::Ident)
            node.up = text.toUpper();
        node.text = std::move(text);
        out.push_back(std::move(node));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                if (lenient)
                    break;
                syntaxError(QStringLiteral("comment not closed"));
            }
            i = end + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                text += s[j++];
            }
            if (!closed) {
                if (lenient)
                    break;
                throw DatabaseError(c == QLatin1Char('\'')
                        ? QStringLiteral("ORA-01756: quoted string not properly terminated")
                        : QStringLiteral("ORA-01740: missing double quote in identifier"),
                    c == QLatin1Char('\'') ? 1756 : 1740);
            }
            if (c == QLatin1Char('"') && text.isEmpty() && !lenient)
                throw DatabaseError(QStringLiteral("ORA-01741: illegal zero-length identifier"), 1741);
            push(c == QLatin1Char('\'') ? TK::String : TK::QIdent, text);
            i = j + 1;
            continue;
        }
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            push(TK::Ident, s.mid(i, j - i));
            i = j;
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            if (j < n && s[j] == QLatin1Char('.') && !(j + 1 < n && s[j + 1] == QLatin1Char('.'))) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            push(TK::Number, s.mid(i, j - i));
            i = j;
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && s[i + 1] == QLatin1Char(':')) {
                push(TK::Op, QStringLiteral("::"));
                i += 2;
                continue;
            }
            if (i + 1 < n && s[i + 1] == QLatin1Char('=')) {
                push(TK::Op, QStringLiteral(":="));
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            if (j > i + 1) {
                push(TK::Param, s.mid(i + 1, j - i - 1));
                i = j;
                continue;
            }
            if (lenient) {
                ++i;
                continue;
            }
            syntaxError(QStringLiteral("a colon without a parameter name"));
        }
        static const char *const twoChar[] = {"||", "<=", ">=", "<>", "!=", "^=", "=>"};
        bool matched = false;
        for (const char *t : twoChar) {
            if (i + 1 < n && s[i] == QLatin1Char(t[0]) && s[i + 1] == QLatin1Char(t[1])) {
                push(TK::Op, QLatin1String(t));
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (QStringLiteral("(),.;+-*/=<>%").contains(c)) {
            push(TK::Op, QString(c));
            ++i;
            continue;
        }
        if (lenient) {
            ++i;
            continue;
        }
        syntaxError(QStringLiteral("unexpected character '%1'").arg(c));
    }
    return out;
}

// Deeper nesting is refused: the phases below recurse once per level, and a few thousand
// levels overflowed the stack (Oracle itself stops nesting at 255 levels).
constexpr size_t kMaxNesting = 255;

// Parenthesised groups become Group nodes; "(+)" becomes an Outer node.
Nodes buildTree(std::vector<Node> &&tokens)
{
    std::vector<Nodes> stack(1);
    for (auto &t : tokens) {
        if (t.isOp("(")) {
            if (stack.size() > kMaxNesting)
                syntaxError(QStringLiteral("parentheses nested more than %1 levels deep").arg(kMaxNesting));
            stack.emplace_back();
        } else if (t.isOp(")")) {
            if (stack.size() < 2)
                throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended (unbalanced \")\")"), 933);
            Nodes kids = std::move(stack.back());
            stack.pop_back();
            Node g;
            if (kids.size() == 1 && kids[0].isOp("+"))
                g.kind = Node::Outer;
            else
                g = group(std::move(kids));
            stack.back().push_back(std::move(g));
        } else {
            stack.back().push_back(std::move(t));
        }
    }
    if (stack.size() != 1)
        throw DatabaseError(QStringLiteral("ORA-00907: missing right parenthesis"), 907);
    return std::move(stack[0]);
}

const QSet<QString> &keywords()
{
    static const QSet<QString> k = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("IN"), QStringLiteral("EXISTS"),
        QStringLiteral("IS"), QStringLiteral("NULL"), QStringLiteral("LIKE"), QStringLiteral("BETWEEN"),
        QStringLiteral("CASE"), QStringLiteral("WHEN"), QStringLiteral("THEN"), QStringLiteral("ELSE"),
        QStringLiteral("END"), QStringLiteral("AS"), QStringLiteral("ON"), QStringLiteral("JOIN"),
        QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("INNER"), QStringLiteral("OUTER"),
        QStringLiteral("FULL"), QStringLiteral("CROSS"), QStringLiteral("GROUP"), QStringLiteral("BY"),
        QStringLiteral("ORDER"), QStringLiteral("HAVING"), QStringLiteral("UNION"), QStringLiteral("ALL"),
        QStringLiteral("INTERSECT"), QStringLiteral("MINUS"), QStringLiteral("EXCEPT"), QStringLiteral("DISTINCT"),
        QStringLiteral("ASC"), QStringLiteral("DESC"), QStringLiteral("INTO"), QStringLiteral("VALUES"),
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("SET"),
        QStringLiteral("ESCAPE"), QStringLiteral("NULLS"), QStringLiteral("USING"), QStringLiteral("WITH"),
        QStringLiteral("ANY"), QStringLiteral("SOME"), QStringLiteral("OVER"), QStringLiteral("PARTITION"),
        QStringLiteral("UNIQUE"), QStringLiteral("PRIOR"), QStringLiteral("CONNECT"), QStringLiteral("START"),
        QStringLiteral("FOR"), QStringLiteral("BEGIN"), QStringLiteral("DECLARE")};
    return k;
}

bool isKeyword(const Node &n) { return n.isIdent() && keywords().contains(n.up); }

// Functions SQLite runs with Oracle's meaning as they are.
const QSet<QString> &sameFunctions()
{
    static const QSet<QString> f = {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
        QStringLiteral("MAX"), QStringLiteral("MIN"), QStringLiteral("ABS"), QStringLiteral("REPLACE"), QStringLiteral("ROUND"), QStringLiteral("COALESCE"),
        QStringLiteral("NULLIF"), QStringLiteral("LENGTH"), QStringLiteral("SIGN")};
    return f;
}

// Oracle functions run by our own registered implementations (or renamed).
const QHash<QString, QString> &renamedFunctions()
{
    static const QHash<QString, QString> f = {{QStringLiteral("NVL"), QStringLiteral("COALESCE")},
        {QStringLiteral("GREATEST"), QStringLiteral("MAX")}, {QStringLiteral("LEAST"), QStringLiteral("MIN")},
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
        {QStringLiteral("LOWER"), QStringLiteral("ORA_LOWER")}, {QStringLiteral("INITCAP"), QStringLiteral("ORA_INITCAP")}, {QStringLiteral("POWER"), QStringLiteral("ORA_POWER")}};
    return f;
}

// Splits [a, b) of a list at top-level commas.
std::vector<std::pair<int, int>> splitCommas(const Nodes &v, int a, int b)
{
    std::vector<std::pair<int, int>> parts;
    int start = a;
    for (int i = a; i < b; ++i) {
        if (v[i].isOp(",")) {
            parts.emplace_back(start, i);
            start = i + 1;
        }
    }
    parts.emplace_back(start, b);
    return parts;
}

// The name Oracle gives an unaliased result expression: its text without blanks, upper case
// outside quotes.
void oracleText(const Node &n, QString &out)
{
    switch (n.kind) {
    case Node::Group:
        out += QLatin1Char('(');
        for (const auto &k : n.kids)
            oracleText(k, out);
        out += QLatin1Char(')');
        return;
    case Node::Outer:
        out += QLatin1String("(+)");
        return;
    case Node::Raw:
        out += n.text;
        return;
    case Node::Token:
        break;
    }
    switch (n.tk) {
    case TK::Ident: out += n.up; break;
    case TK::QIdent: out += QLatin1Char('"') + n.text + QLatin1Char('"'); break;
    case TK::String: out += QLatin1Char('\'') + n.text + QLatin1Char('\''); break;
    case TK::Param: out += QLatin1Char(':') + n.text.toUpper(); break;
    default: out += n.text; break;
    }
}

// A dotted name starting at i: Ident/QIdent ("." Ident/QIdent)*. Returns the index after it.
int nameEnd(const Nodes &v, int i, QStringList *parts)
{
    if (i >= int(v.size()) || !v[i].isName())
        return i;
    if (parts)
        parts->append(v[i].upper());
    int j = i + 1;
    while (j + 1 < int(v.size()) && v[j].isOp(".") && v[j + 1].isName()) {
        if (parts)
            parts->append(v[j + 1].upper());
        j += 2;
    }
    return j;
}

class Translator {
public:
    TranslatedStatement run(const QString &sql)
    {
        Nodes top = buildTree(tokenize(sql, false));
        while (!top.empty() && top.back().isOp(";"))
            top.pop_back();
        if (top.empty())
            syntaxError(QStringLiteral("empty statement"));
        const Node &first = top.front();
        if (first.isWord("BEGIN")) {
            block(top);
        } else if (first.isWord("DECLARE")) {
            unsupported(QStringLiteral("DECLARE blocks"));
        } else if (first.isWord("SET") && top.size() > 1 && top[1].isWord("ROLE")) {
            setRole(top);
        } else if (first.isWord("COMMIT") || first.isWord("ROLLBACK")) {
            // Each statement commits on its own (the session runs in autocommit).
            TranslatedStep s;
            s.kind = TranslatedStep::Nothing;
            m_out.steps.push_back(s);
        } else {
            statement(top, true);
        }
        m_out.paramNames = m_params;
        return std::move(m_out);
    }

private:
    TranslatedStatement m_out;
    QStringList m_params;

    // One SQL statement (top level or inside a block).
    void statement(Nodes &v, bool topLevel)
    {
        const Node &first = v.front();
        const QString kw = first.isIdent() ? first.text.toUpper() : QString();
        if (kw == QLatin1String("SELECT") || kw == QLatin1String("WITH") || first.kind == Node::Group) {
            if (!topLevel)
                unsupported(QStringLiteral("SELECT inside a block"));
            if (kw == QLatin1String("WITH"))
                unsupported(QStringLiteral("WITH"));
            m_out.returnsRows = true;
            list(v);
        } else if (kw == QLatin1String("DELETE")) {
            if (v.size() < 2 || !v[1].isWord("FROM")) {
                Node from;
                from.setIdent(QStringLiteral("FROM"));
                v.insert(v.begin() + 1, from);
            }
            expressions(v);
        } else if (kw == QLatin1String("UPDATE")) {
            expressions(v);
        } else if (kw == QLatin1String("INSERT")) {
            int sel = -1;
            for (int i = 0; i < int(v.size()); ++i)
                if (v[i].isWord("SELECT")) {
                    sel = i;
                    break;
                }
            if (sel >= 0) {
                Nodes tail(v.begin() + sel, v.end());
                v.erase(v.begin() + sel, v.end());
                selectStructure(tail);
                v.insert(v.end(), tail.begin(), tail.end());
            }
            expressions(v);
        } else {
            unsupported(QStringLiteral("statement %1").arg(kw.isEmpty() ? QStringLiteral("of this form") : kw));
        }
        TranslatedStep step;
        step.sql = print(v);
        m_out.steps.push_back(step);
    }

    void block(Nodes &v)
    {
        int end = int(v.size()) - 1;
        if (!v[end].isWord("END")) {
            // "END name" is allowed by Oracle for named blocks only.
            syntaxError(QStringLiteral("a block must end with END;"));
        }
        int start = 1;
        for (int i = start; i <= end; ++i) {
            if (i == end || v[i].isOp(";")) {
                Nodes stmt(v.begin() + start, v.begin() + i);
                start = i + 1;
                if (stmt.empty())
                    continue;
                blockStatement(stmt);
            }
        }
    }

    void blockStatement(Nodes &s)
    {
        for (const auto &n : s) {
            if (n.isWord("BEGIN") || n.isWord("IF") || n.isWord("LOOP") || n.isWord("DECLARE") || n.isWord("EXCEPTION")
                || n.isWord("FOR") || n.isWord("WHILE") || n.isOp(":="))
                unsupported(QStringLiteral("PL/SQL construct %1").arg(n.kind == Node::Token ? n.text.toUpper() : QString()));
        }
        const Node &first = s.front();
        if (s.size() == 1 && first.isWord("NULL"))
            return;
        if (first.isWord("COMMIT") || first.isWord("ROLLBACK"))
            return;
        if (first.isWord("DELETE") || first.isWord("INSERT") || first.isWord("UPDATE") || first.isWord("SELECT")) {
            statement(s, false);
            return;
        }
        QStringList parts;
        const int end = nameEnd(s, 0, &parts);
        if (end == 0)
            syntaxError(QStringLiteral("unexpected %1 in a block").arg(first.text));
        const QString name = parts.join(QLatin1Char('.'));
        const bool hasArgs = end < int(s.size()) && s[end].kind == Node::Group;
        if (end + (hasArgs ? 1 : 0) != int(s.size()))
            syntaxError(QStringLiteral("unexpected text after the call of %1").arg(name));
        const RoutineEntry *proc = Catalog::instance().procedure(name);
        if (!proc) {
            if (Catalog::instance().function(name))
                throw DatabaseError(QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(name), 6550);
            throw DatabaseError(QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name), 6550);
        }
        Nodes call;
        Node sel;
        sel.setIdent(QStringLiteral("SELECT"));
        call.push_back(sel);
        call.push_back(raw(proc->mangled));
        Node args = hasArgs ? std::move(s[end]) : group({});
        list(args.kids);
        call.push_back(std::move(args));
        TranslatedStep step;
        step.sql = print(call);
        m_out.steps.push_back(step);
    }

    void setRole(Nodes &v)
    {
        // SET ROLE name [IDENTIFIED BY password]
        if (v.size() < 3 || !v[2].isName())
            syntaxError(QStringLiteral("SET ROLE needs a role name"));
        TranslatedStep step;
        step.kind = TranslatedStep::SetRole;
        step.role = v[2].upper();
        if (step.role == QLatin1String("NONE") || step.role == QLatin1String("ALL"))
            unsupported(QStringLiteral("SET ROLE %1").arg(step.role));
        size_t next = 3;
        if (v.size() > 3) {
            if (!(v.size() >= 5 && v[3].isWord("IDENTIFIED") && v[4].isWord("BY")))
                unsupported(QStringLiteral("SET ROLE with more than one role or options"));
            // Never repeat the password in a message.
            if (v.size() != 6)
                syntaxError(QStringLiteral("SET ROLE %1 IDENTIFIED BY: the password must be one word, or be enclosed "
                                           "in double quotes")
                                .arg(step.role));
            const Node &pw = v[5];
            if (pw.kind == Node::Token && pw.tk == TK::Param)
                step.rolePasswordParam = paramIndex(pw.text);
            else if (pw.kind == Node::Token && (pw.tk == TK::Ident || pw.tk == TK::QIdent || pw.tk == TK::Number))
                step.rolePassword = pw.text;
            else
                syntaxError(QStringLiteral("SET ROLE password"));
            next = 6;
        }
        if (next != v.size())
            syntaxError(QStringLiteral("SET ROLE"));
        m_out.steps.push_back(step);
    }

    int paramIndex(const QString &name)
    {
        const QString u = name.toUpper();
        int i = int(m_params.indexOf(u));
        if (i < 0) {
            m_params.append(u);
            i = int(m_params.size()) - 1;
        }
        return i;
    }

    // A list that may be a query (a SELECT, or SELECTs joined by UNION...), or any other
    // expression list.
    void list(Nodes &v)
    {
        if (!v.empty() && v.front().isWord("SELECT"))
            selectStructure(v);
        expressions(v);
    }

    // ---- SELECT structure ------------------------------------------------------------------

    void selectStructure(Nodes &v)
    {
        // Compound queries: each part by itself.
        int start = 0;
        for (int i = 0; i <= int(v.size()); ++i) {
            const bool boundary = i == int(v.size()) || v[i].isWord("UNION") || v[i].isWord("INTERSECT")
                || v[i].isWord("MINUS") || v[i].isWord("EXCEPT");
            if (!boundary)
                continue;
            if (i < int(v.size()) && v[i].isWord("MINUS"))
                v[i].setIdent(QStringLiteral("EXCEPT"));
            if (start < i && v[start].isWord("SELECT")) {
                Nodes part(std::make_move_iterator(v.begin() + start), std::make_move_iterator(v.begin() + i));
                const int before = int(part.size());
                selectPart(part);
                const int grown = int(part.size()) - before;
                v.erase(v.begin() + start, v.begin() + i);
                v.insert(v.begin() + start, std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
                i += grown;
            }
            start = i + 1;
            if (i < int(v.size()) && start < int(v.size()) && v[start].isWord("ALL"))
                ++start;
        }
    }

    struct FromItem {
        int a = 0, b = 0; // range in the list
        QString name;     // alias, or the table's own name
    };

    void selectPart(Nodes &v)
    {
        for (int i = 1; i < int(v.size()); ++i) {
            const Node &n = v[i];
            if (n.isWord("CONNECT") || n.isWord("START") || n.isWord("PRIOR"))
                unsupported(QStringLiteral("hierarchical queries (%1)").arg(n.text.toUpper()));
            if (n.isWord("ROWNUM"))
                unsupported(QStringLiteral("ROWNUM"));
            if (n.isWord("FOR") && i + 1 < int(v.size()) && v[i + 1].isWord("UPDATE"))
                unsupported(QStringLiteral("SELECT ... FOR UPDATE"));
        }
        int from = -1, where = -1, tail = int(v.size());
        const auto findClauses = [&] {
            from = where = -1;
            tail = int(v.size());
            for (int i = 1; i < int(v.size()); ++i) {
                const Node &n = v[i];
                if (from < 0 && n.isWord("FROM"))
                    from = i;
                else if (from >= 0 && where < 0 && n.isWord("WHERE"))
                    where = i;
                else if (from >= 0 && (n.isWord("GROUP") || n.isWord("HAVING") || n.isWord("ORDER")) && tail == int(v.size()))
                    tail = i;
            }
        };
        findClauses();
        aliasResults(v, from >= 0 ? from : tail);
        // aliasing may have grown the list; find the clauses again
        findClauses();
        if (from < 0)
            return;
        fenceDerivedTables(v, from, where >= 0 ? where : tail);
        if (where < 0)
            return;
        outerJoins(v, from, where, tail);
    }

    static bool callsRoutines(const Nodes &v)
    {
        for (int i = 0; i < int(v.size()); ++i) {
            const Node &n = v[i];
            if (n.kind == Node::Group) {
                if (callsRoutines(n.kids))
                    return true;
                continue;
            }
            if (!n.isName() || (i > 0 && v[i - 1].isOp(".")))
                continue;
            QStringList parts;
            const int e = nameEnd(v, i, &parts);
            const QString dotted = parts.join(QLatin1Char('.'));
            if (dotted == QLatin1String("SYSDATE") || Catalog::instance().function(dotted))
                return true;
            i = e - 1;
        }
        return false;
    }

    // SQLite merges a derived table into the query around it and then computes a column of it
    // wherever the outer query names it: the report's "T.ESTOQUE" would call the stock routine
    // eight times per row. A derived table that calls routines is kept whole, so each routine
    // runs once per row, as on Oracle ("LIMIT -1" limits nothing; it only stops the merge).
    static void fenceDerivedTables(Nodes &v, int from, int end)
    {
        for (auto [a, b] : splitCommas(v, from + 1, end)) {
            if (a >= b || v[a].kind != Node::Group || v[a].kids.empty() || !v[a].kids.front().isWord("SELECT"))
                continue;
            Nodes &kids = v[a].kids;
            bool hasLimit = false;
            for (const Node &k : kids)
                hasLimit = hasLimit || k.isWord("LIMIT");
            if (!hasLimit && callsRoutines(kids))
                kids.push_back(raw(QStringLiteral("LIMIT -1")));
        }
    }

    // Gives every unaliased result expression the name Oracle gives it, so result column names
    // read as on Oracle (upper case, quoted names as written).
    void aliasResults(Nodes &v, int selectEnd)
    {
        int a = 1;
        if (a < selectEnd && (v[a].isWord("DISTINCT") || v[a].isWord("ALL") || v[a].isWord("UNIQUE"))) {
            if (v[a].isWord("UNIQUE"))
                v[a].setIdent(QStringLiteral("DISTINCT"));
            ++a;
        }
        auto items = splitCommas(v, a, selectEnd);
        // The names to add, by the end of their item; then one pass builds the new list.
        std::vector<std::pair<int, QString>> added;
        for (const auto &item : items) {
            const int s = item.first, e = item.second;
            if (s >= e)
                syntaxError(QStringLiteral("missing expression in the select list"));
            const Node &last = v[e - 1];
            if (last.isOp("*"))
                continue; // * or T.*
            const int len = e - s;
            if (len >= 2 && ((last.isIdent() && !isKeyword(last)) || (last.kind == Node::Token && last.tk == TK::QIdent))) {
                const Node &prev = v[e - 2];
                const bool prevIsOperator = prev.kind == Node::Token && prev.tk == TK::Op;
                if (!prevIsOperator) {
                    if (last.tk == TK::QIdent)
                        m_out.quotedNames.append(last.text);
                    continue; // has an alias
                }
            }
            QString name;
            QStringList parts;
            if (nameEnd(v, s, &parts) == e && parts.size() >= 1) {
                const QString dotted = parts.join(QLatin1Char('.'));
                const bool builtin = parts.size() == 1 && (dotted == QLatin1String("SYSDATE") || dotted == QLatin1String("USER"));
                if (builtin || Catalog::instance().function(dotted))
                    name = dotted;
                else
                    name = parts.last();
            } else {
                for (int k = s; k < e; ++k)
                    oracleText(v[k], name);
            }
            if (name.size() > 128)
                name.truncate(128);
            m_out.quotedNames.append(name);
            added.emplace_back(e, name);
        }
        if (added.empty())
            return;
        Nodes out;
        out.reserve(v.size() + 2 * added.size());
        size_t next = 0;
        for (int i = 0; i <= int(v.size()); ++i) {
            while (next < added.size() && added[next].first == i) {
                Node as;
                as.setIdent(QStringLiteral("AS"));
                Node alias;
                alias.tk = TK::QIdent;
                alias.text = added[next].second;
                out.push_back(std::move(as));
                out.push_back(std::move(alias));
                ++next;
            }
            if (i < int(v.size()))
                out.push_back(std::move(v[i]));
        }
        v = std::move(out);
    }

    static bool containsOuter(const Nodes &v, int a, int b, bool intoGroups)
    {
        for (int i = a; i < b; ++i) {
            if (v[i].kind == Node::Outer)
                return true;
            if (intoGroups && v[i].kind == Node::Group && !(v[i].kids.size() && v[i].kids.front().isWord("SELECT"))
                && containsOuter(v[i].kids, 0, int(v[i].kids.size()), true))
                return true;
        }
        return false;
    }

    // Qualifiers used in [a, b): "X" of X.col, "T" of S.T.col. `marked` gets those followed by (+).
    static void qualifiers(const Nodes &v, int a, int b, QSet<QString> &all, QSet<QString> &marked, bool &unqualifiedMark)
    {
        for (int i = a; i < b; ++i) {
            const Node &n = v[i];
            if (n.kind == Node::Group) {
                if (n.kids.size() && n.kids.front().isWord("SELECT")) {
                    QSet<QString> ignored;
                    bool ignoredMark = false;
                    qualifiers(n.kids, 0, int(n.kids.size()), all, ignored, ignoredMark);
                } else {
                    qualifiers(n.kids, 0, int(n.kids.size()), all, marked, unqualifiedMark);
                }
                continue;
            }
            if (!n.isName() || (i > a && v[i - 1].isOp(".")))
                continue;
            QStringList parts;
            const int e = nameEnd(v, i, &parts);
            const bool mark = e < b && v[e].kind == Node::Outer;
            if (parts.size() >= 2) {
                const QString q = parts[parts.size() - 2];
                all.insert(q);
                if (mark)
                    marked.insert(q);
            } else if (mark) {
                unqualifiedMark = true;
            }
            i = e - 1;
        }
    }

    static void removeOuter(Nodes &v)
    {
        for (auto it = v.begin(); it != v.end();) {
            if (it->kind == Node::Outer) {
                it = v.erase(it);
                continue;
            }
            // a sub-query's own (+) belongs to that sub-query
            if (it->kind == Node::Group && !(it->kids.size() && it->kids.front().isWord("SELECT")))
                removeOuter(it->kids);
            ++it;
        }
    }

    void outerJoins(Nodes &v, int from, int where, int tail)
    {
        if (!containsOuter(v, where + 1, tail, true))
            return;
        // "(a AND b)" holding a (+) is two conditions: only the join condition may move to ON,
        // the other keeps filtering after the join as on Oracle.
        for (bool again = true; again;) {
            again = false;
            for (int i = where + 1; i < tail; ++i) {
                Node &g = v[i];
                const bool alone = (i == where + 1 || v[i - 1].isWord("AND")) && (i + 1 == tail || v[i + 1].isWord("AND"));
                if (g.kind != Node::Group || !alone || g.kids.empty() || g.kids.front().isWord("SELECT")
                    || !containsOuter(g.kids, 0, int(g.kids.size()), true))
                    continue;
                Nodes inner = std::move(g.kids);
                v.erase(v.begin() + i);
                const int n = int(inner.size());
                v.insert(v.begin() + i, std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
                tail += n - 1;
                again = true;
                break;
            }
        }
        // Conjuncts of WHERE at this level.
        std::vector<std::pair<int, int>> conj;
        int start = where + 1, between = 0, caseDepth = 0;
        for (int i = where + 1; i < tail; ++i) {
            const Node &n = v[i];
            if (n.isWord("CASE"))
                ++caseDepth;
            else if (n.isWord("END") && caseDepth > 0)
                --caseDepth;
            else if (n.isWord("BETWEEN"))
                ++between;
            else if (n.isWord("OR") && caseDepth == 0)
                unsupported(QStringLiteral("(+) in a WHERE clause that has a top-level OR"));
            else if (n.isWord("AND") && caseDepth == 0) {
                if (between > 0) {
                    --between;
                } else {
                    conj.emplace_back(start, i);
                    start = i + 1;
                }
            }
        }
        conj.emplace_back(start, tail);

        // FROM items.
        std::vector<FromItem> items;
        for (auto [a, b] : splitCommas(v, from + 1, where)) {
            if (a >= b)
                syntaxError(QStringLiteral("missing table in FROM"));
            for (int i = a; i < b; ++i)
                if (v[i].isWord("JOIN"))
                    unsupported(QStringLiteral("(+) together with JOIN in one FROM clause"));
            FromItem item{a, b, QString()};
            const Node &last = v[b - 1];
            if (b - a >= 2 && last.isName())
                item.name = last.upper();
            else if (v[a].isName()) {
                QStringList parts;
                nameEnd(v, a, &parts);
                item.name = parts.last();
            }
            items.push_back(item);
        }
        auto itemOf = [&](const QString &name) -> int {
            for (int k = 0; k < int(items.size()); ++k)
                if (!items[k].name.isEmpty() && items[k].name.compare(name, Qt::CaseInsensitive) == 0)
                    return k;
            return -1;
        };

        std::vector<std::vector<int>> onConds(items.size());
        std::vector<QSet<int>> deps(items.size());
        std::vector<bool> optional(items.size(), false);
        std::vector<int> whereConds;
        for (int c = 0; c < int(conj.size()); ++c) {
            auto [a, b] = conj[c];
            if (!containsOuter(v, a, b, true)) {
                whereConds.push_back(c);
                continue;
            }
            QSet<QString> all, marked;
            bool unqualified = false;
            qualifiers(v, a, b, all, marked, unqualified);
            if (unqualified)
                unsupported(QStringLiteral("(+) on a column not qualified by its table"));
            if (marked.size() != 1)
                unsupported(QStringLiteral("(+) on columns of more than one table in one condition"));
            const QString outerName = *marked.begin();
            const int t = itemOf(outerName);
            if (t < 0)
                syntaxError(QStringLiteral("(+) on %1, which is not a table of the FROM clause").arg(outerName));
            optional[t] = true;
            onConds[t].push_back(c);
            for (const QString &q : all) {
                const int k = itemOf(q);
                if (k >= 0 && k != t)
                    deps[t].insert(k);
            }
        }
        // Order: every plain table first (as written), then each outer-joined table once all
        // the tables its conditions use are placed.
        std::vector<int> order;
        std::vector<bool> placed(items.size(), false);
        for (int k = 0; k < int(items.size()); ++k)
            if (!optional[k]) {
                order.push_back(k);
                placed[k] = true;
            }
        if (order.empty())
            unsupported(QStringLiteral("(+) where every table of the FROM clause is outer-joined"));
        bool progress = true;
        while (progress) {
            progress = false;
            for (int k = 0; k < int(items.size()); ++k) {
                if (placed[k])
                    continue;
                bool ready = true;
                for (int d : deps[k])
                    ready = ready && placed[d];
                if (ready) {
                    order.push_back(k);
                    placed[k] = true;
                    progress = true;
                }
            }
        }
        if (order.size() != items.size())
            unsupported(QStringLiteral("circular (+) outer joins"));

        auto word = [](const char *w) {
            Node n;
            n.setIdent(QLatin1String(w));
            return n;
        };
        auto mv = [&](Nodes &dst, int a, int b) {
            dst.insert(dst.end(), std::make_move_iterator(v.begin() + a), std::make_move_iterator(v.begin() + b));
        };
        Nodes out;
        mv(out, 0, from + 1);
        bool firstPlain = true;
        for (int k : order) {
            const FromItem &it = items[k];
            if (!optional[k]) {
                if (!firstPlain)
                    out.push_back(op(","));
                firstPlain = false;
                mv(out, it.a, it.b);
                continue;
            }
            out.push_back(word("LEFT"));
            out.push_back(word("JOIN"));
            mv(out, it.a, it.b);
            out.push_back(word("ON"));
            bool firstCond = true;
            for (int c : onConds[k]) {
                if (!firstCond)
                    out.push_back(word("AND"));
                firstCond = false;
                Nodes cond;
                mv(cond, conj[c].first, conj[c].second);
                removeOuter(cond);
                out.push_back(group(std::move(cond)));
            }
        }
        if (!whereConds.empty()) {
            out.push_back(word("WHERE"));
            bool firstCond = true;
            for (int c : whereConds) {
                if (!firstCond)
                    out.push_back(word("AND"));
                firstCond = false;
                mv(out, conj[c].first, conj[c].second);
            }
        }
        mv(out, tail, int(v.size()));
        v = std::move(out);
    }

    // ---- Expressions ------------------------------------------------------------------------

    void expressions(Nodes &v)
    {
        for (int i = 0; i < int(v.size()); ++i) {
            Node &n = v[i];
            if (n.kind == Node::Outer)
                unsupported(QStringLiteral("(+) outside a WHERE condition joined by AND"));
            if (n.kind == Node::Group) {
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
            if (!n.isName() || (i > 0 && v[i - 1].isOp(".")))
                continue;
            i = name(v, i) - 1;
        }
        concatenations(v);
        dateArithmetic(v);
        divisions(v);
        textComparisons(v);
    }

    // Oracle compares a number with a text by turning the text into a number, so a text that
    // is no number is ORA-01722; SQLite would compare it as a text and quietly find nothing.
    // A column compared with such a literal (a lookup search "Código" = 'ABC') passes the
    // literal through ORA_COMPARED_TEXT, which raises on a row whose column holds a number
    // and otherwise gives the literal back, so text columns compare as before. Assignments
    // of UPDATE ... SET are not comparisons and stay as written.
    void textComparisons(Nodes &v)
    {
        bool assignments = false;
        for (int i = 1; i + 1 < int(v.size()); ++i) {
            if (v[i].isWord("SET"))
                assignments = true;
            else if (v[i].isWord("WHERE"))
                assignments = false;
            const bool comparison = v[i].isOp("=") || v[i].isOp("<>") || v[i].isOp("!=") || v[i].isOp("<")
                || v[i].isOp("<=") || v[i].isOp(">") || v[i].isOp(">=");
            const Node &literal = v[i + 1];
            if (assignments || !comparison || !(literal.kind == Node::Token && literal.tk == TK::String)
                || isNumberText(literal.text))
                continue;
            if (i + 2 < int(v.size()) && isArithmetic(v[i + 2]))
                continue;
            int s = i - 1;
            if (!v[s].isName() || (v[s].isIdent() && isKeyword(v[s])))
                continue;
            while (s >= 2 && v[s - 1].isOp(".") && v[s - 2].isName())
                s -= 2;
            if (s > 0 && isArithmetic(v[s - 1]))
                continue;
            Nodes args(v.begin() + s, v.begin() + i);
            args.push_back(op(","));
            args.push_back(literal);
            v[i + 1] = raw(QStringLiteral("ORA_COMPARED_TEXT"));
            v.insert(v.begin() + i + 2, group(std::move(args)));
            i += 2;
        }
    }

    static bool isNumberText(const QString &t)
    {
        bool ok = false;
        t.trimmed().toDouble(&ok);
        return ok;
    }

    // SQLite would read a date text as a number in "SYSDATE - 1" or "DATA + 30". A "+" or "-"
    // whose operands stand alone (no "*", "/" or "%" binding tighter beside them) runs through
    // ORA_DATE_ARITH: numbers add as numbers; a date and a number count days; date - date gives
    // the days between, as on Oracle. Beside a tighter operator the expression is left to
    // SQLite: there it is plain arithmetic (a date multiplied is no valid Oracle either).
    void dateArithmetic(Nodes &v)
    {
        for (int i = 1; i < int(v.size()); ++i) {
            if (!(v[i].isOp("+") || v[i].isOp("-")))
                continue;
            const Node &prev = v[i - 1];
            const bool binary = prev.kind == Node::Group || prev.kind == Node::Raw
                || (prev.kind == Node::Token && prev.tk != TK::Op && !(prev.isIdent() && isKeyword(prev)));
            if (!binary || (prev.kind == Node::Raw && prev.text == QLatin1String("NULL")))
                continue;
            const int s = operandBefore(v, i);
            if (s > 0 && isArithmetic(v[s - 1]))
                continue;
            const char *sign = v[i].isOp("+") ? "+" : "-";
            const int e = operandAfter(v, i + 1, sign);
            if (e < int(v.size()) && (v[e].isOp("*") || v[e].isOp("/") || v[e].isOp("%")))
                continue;
            Nodes args(std::make_move_iterator(v.begin() + s), std::make_move_iterator(v.begin() + i));
            args.push_back(op(","));
            args.push_back(raw(QLatin1Char('\'') + QLatin1String(sign) + QLatin1Char('\'')));
            args.push_back(op(","));
            args.insert(args.end(), std::make_move_iterator(v.begin() + i + 1), std::make_move_iterator(v.begin() + e));
            v.erase(v.begin() + s, v.begin() + e);
            v.insert(v.begin() + s, {raw(QStringLiteral("ORA_DATE_ARITH")), group(std::move(args))});
            i = s + 1; // "a - b - c": the next operator takes this result as its left operand
        }
    }

    // A name at i (possibly dotted, possibly called). Returns the index after what it handled.
    int name(Nodes &v, int i)
    {
        QStringList parts;
        const int e = nameEnd(v, i, &parts);
        const bool call = e < int(v.size()) && v[e].kind == Node::Group;
        const QString dotted = parts.join(QLatin1Char('.'));
        const Node *prev = i > 0 ? &v[i - 1] : nullptr;
        const bool afterInto = prev && (prev->isWord("INTO") || prev->isWord("AS") || prev->isWord("UPDATE")
                                           || prev->isWord("FROM") || prev->isWord("JOIN"));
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

    Nodes argument(Nodes &kids, std::pair<int, int> r)
    {
        if (r.first >= r.second)
            syntaxError(QStringLiteral("missing expression"));
        Nodes a(std::make_move_iterator(kids.begin() + r.first), std::make_move_iterator(kids.begin() + r.second));
        list(a);
        return a;
    }

    int decode(Nodes &v, int i)
    {
        Nodes kids = std::move(v[i + 1].kids);
        const auto ranges = splitCommas(kids, 0, int(kids.size()));
        if (kids.empty() || ranges.size() < 3)
            throw DatabaseError(QStringLiteral("ORA-00938: not enough arguments for function: DECODE"), 938);
        std::vector<Nodes> args;
        for (auto r : ranges)
            args.push_back(argument(kids, r));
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

    int nvl2(Nodes &v, int i)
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

    static bool isArithmetic(const Node &n)
    {
        return n.isOp("+") || n.isOp("-") || n.isOp("*") || n.isOp("/") || n.isOp("%");
    }

    // The operand of "||" that ends just before `end` (exclusive); returns its start.
    static int operandBefore(const Nodes &v, int end)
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
    static int operandAfter(const Nodes &v, int start, const char *op = "||")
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
            Nodes args;
            for (size_t k = 0; k < operands.size(); ++k) {
                if (k)
                    args.push_back(op(","));
                args.insert(args.end(), std::make_move_iterator(v.begin() + operands[k].first),
                    std::make_move_iterator(v.begin() + operands[k].second));
            }
            v.erase(v.begin() + s, v.begin() + j);
            v.insert(v.begin() + s, {raw(QStringLiteral("ORA_CONCAT")), group(std::move(args))});
            i = s + 1;
        }
    }

    static void divisions(Nodes &v)
    {
        for (int i = 0; i < int(v.size()); ++i) {
            if (!v[i].isOp("/"))
                continue;
            // "a / b" as "a * 1.0 / ORA_DIVISOR(b)": same precedence and associativity, real
            // division, and a zero divisor raises ORA-01476 as on Oracle instead of giving NULL.
            const int e = operandAfter(v, i + 1, "/");
            Nodes divisor(std::make_move_iterator(v.begin() + i + 1), std::make_move_iterator(v.begin() + e));
            v.erase(v.begin() + i + 1, v.begin() + e);
            v.insert(v.begin() + i + 1, {raw(QStringLiteral("ORA_DIVISOR")), group(std::move(divisor))});
            v.insert(v.begin() + i, {op("*"), raw(QStringLiteral("1.0"))});
            i += 4;
        }
    }

    // ---- Printing ---------------------------------------------------------------------------

    QString print(const Nodes &v)
    {
        QString out;
        out.reserve(1024);
        printList(v, out);
        return out;
    }

    void printList(const Nodes &v, QString &out)
    {
        for (const Node &n : v)
            printNode(n, out);
    }

    static void space(QString &out, bool tight)
    {
        if (out.isEmpty() || tight)
            return;
        const QChar last = out.back();
        if (last == QLatin1Char('(') || last == QLatin1Char('.') || last == QLatin1Char(' '))
            return;
        out += QLatin1Char(' ');
    }

    void printNode(const Node &n, QString &out)
    {
        switch (n.kind) {
        case Node::Group:
            out += QLatin1Char('(');
            printList(n.kids, out);
            out += QLatin1Char(')');
            return;
        case Node::Outer:
            unsupported(QStringLiteral("(+) outside a WHERE condition joined by AND"));
        case Node::Raw:
            space(out, false);
            out += n.text;
            return;
        case Node::Token:
            break;
        }
        switch (n.tk) {
        case TK::Ident:
            space(out, false);
            out += n.up;
            break;
        case TK::QIdent:
            space(out, false);
            out += QLatin1Char('"') + QString(n.text).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            break;
        case TK::String:
            space(out, false);
            out += QLatin1Char('\'') + QString(n.text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
            break;
        case TK::Number:
            space(out, false);
            out += n.text;
            break;
        case TK::Param:
            space(out, false);
            out += QLatin1Char('?') + QString::number(paramIndex(n.text) + 1);
            break;
        case TK::Op:
            space(out, n.text == QLatin1String(",") || n.text == QLatin1String("."));
            out += n.text;
            break;
        }
    }
};

struct Cache {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const TranslatedStatement>> entries;
};

Cache &cache()
{
    static Cache *c = new Cache; // never destroyed, as the session table
    return *c;
}

} // namespace

TranslatedStatement SqlTranslator::translate(const QString &oracleSql)
{
    Translator t;
    return t.run(oracleSql);
}

std::shared_ptr<const TranslatedStatement> SqlTranslator::translateCached(const QString &oracleSql)
{
    Cache &c = cache();
    {
        std::lock_guard lock(c.mutex);
        auto it = c.entries.constFind(oracleSql);
        if (it != c.entries.constEnd())
            return *it;
    }
    auto result = std::make_shared<const TranslatedStatement>(translate(oracleSql));
    std::lock_guard lock(c.mutex);
    // Lookup dialogs make a new text per search; keep the cache bounded.
    if (c.entries.size() > 1000)
        c.entries.clear();
    c.entries.insert(oracleSql, result);
    return result;
}

void SqlTranslator::clearCache()
{
    std::lock_guard lock(cache().mutex);
    cache().entries.clear();
}

QStringList SqlTranslator::parameterNames(const QString &oracleSql)
{
    QStringList names;
    QSet<QString> seen;
    for (const Node &t : tokenize(oracleSql, true)) {
        if (t.tk != TK::Param)
            continue;
        const QString u = t.text.toUpper();
        if (!seen.contains(u)) {
            seen.insert(u);
            names.append(t.text);
        }
    }
    return names;
}

} // namespace vorne::db
