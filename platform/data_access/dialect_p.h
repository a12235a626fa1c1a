#pragma once
// Internals of the Oracle dialect translator, shared by its phases:
//   dialect_tree.cpp         tokens and the tree (parentheses and CASE as nodes)
//   dialect_outer_join.cpp   "(+)" joins planned as LEFT JOINs
//   dialect_expressions.cpp  expression rewrites and their function tables
//   dialect_printer.cpp      parameter numbering and the SQLite text
//   translator.cpp           statement kinds, SELECT structure, the cache

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "platform/data_access/oracle.h"

namespace vorne::db::dialect {

[[noreturn]] void unsupported(const QString &what);
[[noreturn]] void syntaxError(const QString &what);

enum class TK { Ident, QIdent, String, Number, Param, Op };

struct Node {
    enum Kind { Token, Group, Case, Outer, Raw }; // Case: the words between CASE and its END
    Kind kind = Token;
    TK tk = TK::Op;
    QString text; // Ident as written; QIdent/String contents; Param name; Op; Raw text
    QString up;   // Ident: upper case (made once; names are compared often)
    std::vector<Node> kids;

    bool isOp(const char *op) const { return kind == Token && tk == TK::Op && text == QLatin1String(op); }
    bool isIdent() const { return kind == Token && tk == TK::Ident; }
    bool isWord(const char *w) const { return isIdent() && up == QLatin1String(w); }
    bool isName() const { return kind == Token && (tk == TK::Ident || tk == TK::QIdent); }
    bool isNested() const { return kind == Group || kind == Case; }
    bool isSubquery() const { return kind == Group && !kids.empty() && kids.front().isWord("SELECT"); }
    QString upper() const { return tk == TK::QIdent ? text : up; }
    void setIdent(const QString &t)
    {
        kind = Token;
        tk = TK::Ident;
        text = t;
        up = t.toUpper();
    }
};

inline Node raw(const QString &t)
{
    Node n;
    n.kind = Node::Raw;
    n.text = t;
    return n;
}

inline Node op(const char *t)
{
    Node n;
    n.tk = TK::Op;
    n.text = QLatin1String(t);
    return n;
}

inline Node group(std::vector<Node> kids)
{
    Node n;
    n.kind = Node::Group;
    n.kids = std::move(kids);
    return n;
}

using Nodes = std::vector<Node>;

inline Node word(const char *w)
{
    Node n;
    n.setIdent(QLatin1String(w));
    return n;
}

// ---- Tokens and tree (dialect_tree.cpp) ----------------------------------------------------

// Tokens of a statement, comments dropped. `lenient` never throws (for reading parameter
// names of a text that may still be incomplete).
std::vector<Node> tokenize(const QString &s, bool lenient);
// Parenthesised groups become Group nodes, CASE ... END a Case node, "(+)" an Outer node.
Nodes buildTree(std::vector<Node> &&tokens);
bool isKeyword(const Node &n);
// Words SQLite reads as operators and Oracle does not know.
const QSet<QString> &sqliteOperators();
// Splits [a, b) of a list at top-level commas.
std::vector<std::pair<int, int>> splitCommas(const Nodes &v, int a, int b);
// The name Oracle gives an unaliased result expression.
void oracleText(const Node &n, QString &out);
// A dotted name starting at i: Ident/QIdent ("." Ident/QIdent)*. Returns the index after it.
int nameEnd(const Nodes &v, int i, QStringList *parts);

// ---- Outer joins (dialect_outer_join.cpp) --------------------------------------------------

// Turns the "(+)" conditions of WHERE [where, tail) into LEFT JOINs of the FROM list
// [from, where).
void planOuterJoins(Nodes &v, int from, int where, int tail);

// ---- Expression rewrites (dialect_expressions.cpp) -------------------------------------------

void concatenations(Nodes &v);
void arithmetic(Nodes &v);
void comparisons(Nodes &v);
// The text literal at i compared with a number: a number literal, or a call that raises.
void textAsNumber(Nodes &v, int i);

// ---- Printing (dialect_printer.cpp) --------------------------------------------------------

// The index of a parameter name in `params`, added when new.
int parameterIndex(QStringList &params, const QString &name);
// Numbers the parameters of a finished statement "?1", "?2"... in the order they will be
// printed; `params` gets the names in that order.
void numberParameters(Nodes &v, QStringList &params);
// The SQLite text of a finished, numbered statement.
QString print(const Nodes &v);

// ---- Statements (translator.cpp, expression methods in dialect_expressions.cpp) -----------

class Translator {
public:
    TranslatedStatement run(const QString &sql);

    // A list that may be a query, or any other expression list.
    void list(Nodes &v);

private:
    TranslatedStatement m_out;
    QStringList m_params;
    bool m_compound = false;  // the SELECT being read is a part of UNION, INTERSECT, MINUS

    void statement(Nodes &v, bool topLevel);
    void block(Nodes &v);
    void blockStatement(Nodes &s);
    void setRole(Nodes &v);
    int paramIndex(const QString &name);
    void selectStructure(Nodes &v);
    void selectPart(Nodes &v);
    void aliasResults(Nodes &v, int selectEnd);
    QString finish(Nodes &v);

    void expressions(Nodes &v);
    int name(Nodes &v, int i);
    Nodes argument(Nodes &kids, std::pair<int, int> r);
    int decode(Nodes &v, int i);
    int nvl2(Nodes &v, int i);
};

} // namespace vorne::db::dialect
