#pragma once
// Internals of the Oracle dialect translator, shared by its phases:
//   dialect_tree.cpp         tokens and the tree (parentheses and CASE as nodes)
//   dialect_outer_join.cpp   "(+)" joins planned as LEFT JOINs
//   dialect_expressions.cpp  expression rewrites and their function tables
//   dialect_printer.cpp      parameter numbering and the text (SQLite or PostgreSQL)
//   translator.cpp           statement kinds, SELECT structure, the cache
//
// Both targets share the phases; where PostgreSQL needs another form (its operators depend
// on types: date arithmetic, text sort keys), the rewrites ask typeOf for the kind of value an
// expression gives, from literals, the functions called and the columns' declared types.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/translator.h"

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
    ValueKind type = ValueKind::Unknown; // Raw or Group made by a rewrite: the kind it gives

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

void concatenations(Nodes &v, SqlTarget target);
void arithmetic(Nodes &v, SqlTarget target);
void comparisons(Nodes &v, SqlTarget target);
// The text literal at i compared with a number: a number literal, or a call that raises.
void textAsNumber(Nodes &v, int i, SqlTarget target);
// The kind of value the expression [a, b) gives, Unknown when it cannot be told from the
// text (a parameter, a column of no known type, a routine).
ValueKind typeOf(const Nodes &v, int a, int b);
inline ValueKind typeOf(const Nodes &v) { return typeOf(v, 0, int(v.size())); }

// The server's name of a routine: SCHEMA.NAME is schema.name, SCHEMA.PACKAGE.NAME is
// schema.package__name (PostgreSQL has no packages).
QString serverRoutineName(const QString &dottedUpper);

// ---- Printing (dialect_printer.cpp) --------------------------------------------------------

// The index of a parameter name in `params`, added when new.
int parameterIndex(QStringList &params, const QString &name);
// Numbers the parameters of a finished statement "?1", "?2"... in the order they will be
// printed; `params` gets the names in that order. PostgreSQL numbers "$1", "$2"... by `local`,
// the names of this one step (the server wants every parameter it is given used there).
void numberParameters(Nodes &v, QStringList &params, SqlTarget target, QStringList *local = nullptr);
// The text of a finished, numbered statement.
QString print(const Nodes &v, SqlTarget target);
// The PostgreSQL collation of text sort keys (ICU's Brazilian Portuguese).
inline constexpr char kPgNlsCollation[] = "COLLATE \"pt-BR-x-icu\"";

// ---- Statements (translator.cpp, expression methods in dialect_expressions.cpp) -----------

class Translator {
public:
    explicit Translator(SqlTarget target = SqlTarget::SQLite) : m_target(target) {}
    TranslatedStatement run(const QString &sql);
    bool postgres() const { return m_target == SqlTarget::PostgreSQL; }

    // A list that may be a query, or any other expression list.
    void list(Nodes &v);

private:
    SqlTarget m_target;
    TranslatedStatement m_out;
    // PostgreSQL: positions of the select list whose column carries the text collation
    // itself (a sort by position or by a computed column's alias), set by orderTerms.
    std::vector<int> m_collatedItems;
    QStringList m_params;
    bool m_compound = false;  // the SELECT being read is a part of UNION, INTERSECT, MINUS

    void statement(Nodes &v, bool topLevel);
    void block(Nodes &v);
    void blockStatement(Nodes &s);
    void setRole(Nodes &v);
    int paramIndex(const QString &name);
    void selectStructure(Nodes &v);
    void selectPart(Nodes &v);
    void selectClauses(Nodes &v);
    void orderTerms(Nodes &v);
    void collateItems(Nodes &v, const std::vector<int> &items);
    void aliasResults(Nodes &v, int selectEnd);
    void finish(Nodes &v, TranslatedStep &step);

    void expressions(Nodes &v);
    int name(Nodes &v, int i);
    Nodes argument(Nodes &kids, std::pair<int, int> r);
    int decode(Nodes &v, int i);
    int nvl2(Nodes &v, int i);
    int pgFunction(Nodes &v, int i, int e, const QString &name, ValueKind kind);
};

} // namespace vorne::db::dialect
