// Tokens and the tree of a statement. Nothing later ever looks at raw text with patterns:
// every decision is made on tokens, so quoted texts, quoted names and comments can never be
// changed by accident.

#include "platform/data_access/connection_p.h"
#include "platform/data_access/dialect_p.h"

namespace vorne::db::dialect {

// Throws a DatabaseError numbered 900, the same number syntaxError uses, so a caller that must
// tell the two apart has just the message text to go by. Because neither function returns, a
// switch case such as Outer in printNode can end with the call and needs no break after it.
[[noreturn]] void unsupported(const QString &what)
{
    throw DatabaseError(QStringLiteral("ORA-00900: not supported by the Oracle dialect layer: %1").arg(what), 900);
}

[[noreturn]] void syntaxError(const QString &what)
{
    throw DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement: %1").arg(what), 900);
}

namespace {

// isLetter follows Unicode, so an accented letter can start a name. The characters $ and # are
// accepted from the second position on.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

} // namespace

// Tokens of a statement, comments dropped. `lenient` never throws (for reading parameter
// names of a text that may still be incomplete).
std::vector<Node> tokenize(const QString &s, bool lenient)
{
    std::vector<Node> out;
    const int n = int(s.size());
    int i = 0;
    // A rough guess of one token per four characters, which saves reallocations; the vector still
    // grows when a statement is denser than that.
    out.reserve(size_t(n / 4));
    auto push = [&](TK tk, QString text) {
        Node node;
        node.tk = tk;
        // Quoted names get no upper-case form. isWord compares against it for unquoted names
        // alone, so "SELECT" in double quotes stays a name and is not read as the keyword.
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
        // Comments are tested before the operators, otherwise the two dashes would come out as two
        // minus tokens. The loop stops on the line break itself, which the blank test then skips;
        // a comment ending with the text needs no line break.
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = s.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                // In lenient mode an unclosed comment ends the scan, and the tokens read so far
                // are still returned.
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
                    // A doubled quote stands for one quote character in the contents: 'it''s' is
                    // stored as it's, and printNode doubles the quote again when it writes the
                    // text. Only the quote that opened the token counts, so a double quote inside
                    // single quotes is plain text.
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
                // The partial text is dropped rather than pushed, so a colon inside an unfinished
                // quote does not show up as a parameter.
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
        // A leading dot belongs to a number only when a digit follows, which keeps the dot of
        // T.COL an operator. The sign is not part of the token either: -5 gives the operator - and
        // the number 5.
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
                // The exponent is tried with a second index and accepted only once a digit is
                // found. 12e+3 is a single number, while 12e+x gives the number 12 and then e, +
                // and x as separate tokens.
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
            // Both two-character forms must be tried before the parameter name, since they also
            // begin with a colon.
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
                // The name is stored without its colon and in the case it was written;
                // parameterIndex folds it to upper case, so :id and :ID share one index. A name
                // may start with a digit here, as in :1.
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
        // Pairs are matched before single characters, otherwise <= would split into < and =. The
        // characters |, ! and ^ are known only as part of a pair; alone they reach the error at
        // the end of the loop, or are skipped in lenient mode.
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

// Deeper nesting than this is refused: every later phase walks the tree recursively, and a
// statement of thousands of nested parentheses must end in an error, not in a stack overflow.
constexpr int kMaxNesting = 200;

// Parenthesised groups become Group nodes, CASE ... END a Case node, "(+)" an Outer node. With
// CASE a node of its own, no AND, BETWEEN or operator inside it is ever seen by the phases that
// split conditions or pick operands at the level around it.
Nodes buildTree(std::vector<Node> &&tokens)
{
    // One list still being filled: what has been read since its opening parenthesis or CASE.
    struct Frame {
        Node::Kind kind;
        Nodes kids;
    };
    std::vector<Frame> stack;
    // The bottom frame collects the top level of the statement. It has no node of its own; its
    // children are the result.
    stack.push_back({Node::Group, {}});
    auto open = [&](Node::Kind kind) {
        // The stack also counts the bottom frame, so with 200 levels open its size is 201 and
        // opening one more is refused. Parentheses and CASE count towards the same limit.
        if (int(stack.size()) > kMaxNesting)
            throw DatabaseError(QStringLiteral("ORA-00900: not supported by the Oracle dialect layer: "
                                               "parentheses or CASE nested deeper than %1 levels").arg(kMaxNesting), 900);
        stack.push_back({kind, {}});
    };
    for (auto &t : tokens) {
        if (t.isOp("(")) {
            open(Node::Group);
        } else if (t.isWord("CASE")) {
            // The words CASE and END are not kept as children; the node's kind stands for them,
            // and printNode and oracleText write them back.
            open(Node::Case);
        } else if (t.isOp(")")) {
            // With just the bottom frame left there is no parenthesis to close, and popping it
            // would leave the stack empty for the next token.
            if (stack.size() < 2)
                throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended (unbalanced \")\")"), 933);
            if (stack.back().kind == Node::Case)
                throw DatabaseError(QStringLiteral("ORA-00905: missing keyword (CASE without END)"), 905);
            // The children are moved out before the pop, which destroys the frame holding them.
            Nodes kids = std::move(stack.back().kids);
            stack.pop_back();
            Node g;
            // The test is on tokens, so ( + ) with blanks is an Outer node as well, while (+ 1)
            // has two children and stays a Group.
            if (kids.size() == 1 && kids[0].isOp("+"))
                g.kind = Node::Outer;
            else
                g = group(std::move(kids));
            stack.back().kids.push_back(std::move(g));
        } else if (t.isWord("END") && stack.back().kind == Node::Case) {
            // An END reaches this branch only when the innermost open frame is a CASE. Elsewhere,
            // as at the end of a BEGIN block, it stays an ordinary word in the list.
            Node c;
            c.kind = Node::Case;
            c.kids = std::move(stack.back().kids);
            stack.pop_back();
            stack.back().kids.push_back(std::move(c));
        } else {
            stack.back().kids.push_back(std::move(t));
        }
    }
    if (stack.size() != 1) {
        // The innermost open frame picks the message: "(CASE x" reports the missing END, "CASE (x"
        // the missing parenthesis.
        if (stack.back().kind == Node::Case)
            throw DatabaseError(QStringLiteral("ORA-00905: missing keyword (CASE without END)"), 905);
        throw DatabaseError(QStringLiteral("ORA-00907: missing right parenthesis"), 907);
    }
    return std::move(stack[0].kids);
}

const QSet<QString> &keywords()
{
    // Built on the first call and shared afterwards. Entries must be in upper case, because
    // isKeyword looks them up by the node's upper-case form.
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

// Words SQLite reads as operators and Oracle does not know: refused rather than run.
const QSet<QString> &sqliteOperators()
{
    static const QSet<QString> w = {QStringLiteral("GLOB"), QStringLiteral("REGEXP"), QStringLiteral("MATCH"),
        QStringLiteral("ISNULL"), QStringLiteral("NOTNULL")};
    return w;
}

// A quoted name is not an Ident, so "ORDER" in double quotes is not a keyword.
bool isKeyword(const Node &n) { return n.isIdent() && keywords().contains(n.up); }

// Splits [a, b) of a list at top-level commas.
std::vector<std::pair<int, int>> splitCommas(const Nodes &v, int a, int b)
{
    // Ranges are half-open and leave the commas out: for a , b c at 0 to 3 the result is (0,1) and
    // (2,4). Commas inside parentheses sit in a child list and do not split.
    std::vector<std::pair<int, int>> parts;
    int start = a;
    for (int i = a; i < b; ++i) {
        if (v[i].isOp(",")) {
            parts.emplace_back(start, i);
            start = i + 1;
        }
    }
    // The last range is added even when empty, so the result has at least one entry, and a stray
    // comma shows as a range with equal ends. planOuterJoins relies on this to report a missing
    // table.
    parts.emplace_back(start, b);
    return parts;
}

// The name Oracle gives an unaliased result expression: its text without blanks, upper case
// outside quotes.
void oracleText(const Node &n, QString &out)
{
    // Text is appended to what the caller already has in out, so a longer expression is named by
    // calling this for one node after another. For example, nvl( a, 'x y' ) gives NVL(A,'x y'):
    // blanks between tokens vanish and those inside quotes stay.
    switch (n.kind) {
    case Node::Group:
        out += QLatin1Char('(');
        for (const auto &k : n.kids)
            oracleText(k, out);
        out += QLatin1Char(')');
        return;
    case Node::Case:
        out += QLatin1String("CASE");
        for (const auto &k : n.kids)
            oracleText(k, out);
        out += QLatin1String("END");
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
    // When no name starts here the index comes back unchanged and parts is untouched, so a caller
    // that loops on the result must check isName first, as qualifiers does.
    if (i >= int(v.size()) || !v[i].isName())
        return i;
    // Unquoted parts are added in upper case and quoted ones as written, so the parts can be
    // compared as names.
    if (parts)
        parts->append(v[i].upper());
    int j = i + 1;
    // A dot is consumed only together with a name after it. S.T.COL moves j from 1 to 3 to 5 and
    // gives three parts; T.* stops at 1, leaving the dot and the star to the caller.
    while (j + 1 < int(v.size()) && v[j].isOp(".") && v[j + 1].isName()) {
        if (parts)
            parts->append(v[j + 1].upper());
        j += 2;
    }
    return j;
}

} // namespace vorne::db::dialect
