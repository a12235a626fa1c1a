// Translation of the Oracle dialect into SQLite, or into PostgreSQL (with orafce; see
// dialect_expressions.cpp for what each target is given).
//
// The statement is tokenized (comments dropped, quoted texts and names kept whole), grouped
// into a tree (parentheses and CASE ... END are nodes), rewritten on that tree, its
// parameters numbered, and printed again. The phases live in their own files (see
// dialect_p.h); this one holds the statement kinds and the SELECT structure. What is
// rewritten:
//   - "(+)" outer joins of a comma-joined FROM list become LEFT JOINs placed after the
//     tables they depend on, their conditions moved to ON;
//   - DECODE becomes CASE with IS comparisons (NULL matches NULL) in the type of its first
//     search value; NVL becomes COALESCE;
//   - "||" chains become ORA_CONCAT (NULL as empty; an empty result is NULL);
//   - "a / b" becomes "a * 1.0 / ORA_DIVISOR(b)" (never integer division; zero raises);
//   - every sum "a + b - c" becomes ORA_DATE_ARITH (dates count days);
//   - numbers compared with texts convert as on Oracle (ORA_COMPARED_TEXT, ORA-01722);
//   - ORDER BY sorts NULL last ascending and first descending, as on Oracle, and sorts texts
//     as a Brazilian session does (the linguistic collation of collation.cpp);
//   - a derived table that calls routines gets "LIMIT -1", so SQLite does not merge it into
//     the outer query and each routine runs once per row; a sort by its columns over it
//     alone moves into it, where an index can give the rows in order without sorting;
//   - SYSDATE, USER and the other built-ins become our registered functions;
//   - dotted routine names (with or without parentheses) become their registered names;
//   - '' becomes NULL; unquoted names become upper case; an unaliased result expression gets
//     the name Oracle gives it;
//   - DELETE t WHERE gains FROM; blocks split into steps; SET ROLE becomes a role step;
//   - SCHEMA.TABLE of a session table (a global temporary table) names the connection's own
//     TEMP table (see createSessionTables in sqlite_bridge.h).
// Anything else that Oracle and SQLite would read differently is refused by name.

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/dialect_p.h"
#include "platform/data_access/translator.h"

namespace vorne::db {
namespace dialect {
namespace {

// The fence that keeps a derived table from being merged into the query around it (see
// fenceDerivedTables): "LIMIT -1" on SQLite, "OFFSET 0" on PostgreSQL.
bool isFence(const Node &n)
{
    return n.kind == Node::Raw && (n.text == QLatin1String("LIMIT -1") || n.text == QLatin1String("OFFSET 0"));
}

// ---- Sort keys of text on PostgreSQL --------------------------------------------------------

struct SelectItem {
    int a = 0, e = 0;  // the expression
    QString name;      // its alias, or the column it names (upper case); empty for "*"
};

// The select list of a SELECT (v[0] is SELECT) up to its FROM, or the whole list.
std::vector<SelectItem> selectItems(const Nodes &v)
{
    int start = 1;
    if (start < int(v.size()) && (v[start].isWord("DISTINCT") || v[start].isWord("ALL") || v[start].isWord("UNIQUE")))
        ++start;
    int end = start;
    while (end < int(v.size()) && !v[end].isWord("FROM") && !v[end].isWord("UNION") && !v[end].isWord("INTERSECT")
           && !v[end].isWord("MINUS") && !v[end].isWord("EXCEPT") && !v[end].isWord("ORDER"))
        ++end;
    std::vector<SelectItem> items;
    for (auto [a, b] : splitCommas(v, start, end)) {
        SelectItem item{a, b, QString()};
        if (a < b && v[b - 1].isName() && !(v[b - 1].isIdent() && isKeyword(v[b - 1]))) {
            QStringList parts;
            if (nameEnd(v, a, &parts) == b) {
                item.name = parts.last();
            } else if (b - a >= 2 && v[b - 2].isWord("AS")) {
                item.name = v[b - 1].upper();
                item.e = b - 2;
            } else if (b - a >= 2 && !(v[b - 2].kind == Node::Token && v[b - 2].tk == TK::Op)) {
                item.name = v[b - 1].upper();
                item.e = b - 1;
            }
        }
        items.push_back(item);
    }
    return items;
}

// The kind of the column `name` of the derived tables in the FROM clause of a SELECT.
ValueKind derivedColumnKind(const Nodes &v, const QString &name, int depth)
{
    if (depth > 8)
        return ValueKind::Unknown;
    int from = 1;
    while (from < int(v.size()) && !v[from].isWord("FROM"))
        ++from;
    for (int i = from + 1; i < int(v.size()) && !v[i].isWord("WHERE"); ++i) {
        if (!v[i].isSubquery())
            continue;
        // every part of a compound derived table: the first that tells the kind
        const Nodes &q = v[i].kids;
        for (int p = 0; p < int(q.size()); ++p) {
            if (!q[p].isWord("SELECT"))
                continue;
            Nodes part(q.begin() + p, q.end());
            for (const SelectItem &item : selectItems(part)) {
                if (item.name != name)
                    continue;
                ValueKind k = typeOf(part, item.a, item.e);
                QStringList parts;
                if (k == ValueKind::Unknown && nameEnd(part, item.a, &parts) == item.e)
                    k = derivedColumnKind(part, parts.last(), depth + 1);
                if (k != ValueKind::Unknown)
                    return k;
            }
        }
    }
    return ValueKind::Unknown;
}

ValueKind itemKind(const Nodes &v, const SelectItem &item)
{
    const ValueKind k = typeOf(v, item.a, item.e);
    QStringList parts;
    if (k == ValueKind::Unknown && nameEnd(v, item.a, &parts) == item.e)
        return derivedColumnKind(v, parts.last(), 0);
    return k;
}

} // namespace

// Oracle sorts NULL above every value: last ascending, first descending. SQLite sorts it
// below, so each sort key without its own NULLS FIRST/LAST gets Oracle's order written out
// (PostgreSQL's own order is Oracle's; written out all the same).
// Texts sort linguistically (NLS_SORT), so every key that may be a text gets the collation;
// on SQLite a column that holds numbers or dates in every table keeps SQLite's own order, and
// with it an index that serves the ORDER BY. PostgreSQL refuses a collation on a value that is
// no text, so there only keys known to be texts get it: a key naming a column of the select
// list by position, or by the alias of a computed column, puts the collation on that column
// (PostgreSQL reads a position or an output name only alone, never inside an expression).
void Translator::orderTerms(Nodes &v)
{    int o = -1;
    for (int i = 1; i + 1 < int(v.size()); ++i)
        if (v[i].isWord("ORDER") && v[i + 1].isWord("BY"))
            o = i;
    if (o < 0)
        return;
    const auto word = [](const char *w) {
        Node n;
        n.setIdent(QLatin1String(w));
        return n;
    };
    // A fence (added by the driver) may follow the keys.
    int end = o + 2;
    while (end < int(v.size()) && !isFence(v[end]))
        ++end;
    const std::vector<SelectItem> selected = postgres() ? selectItems(v) : std::vector<SelectItem>();
    const auto items = splitCommas(v, o + 2, end);
    // copied, not moved: the keys are told by the select list and FROM clause still in v
    Nodes out(v.begin(), v.begin() + o + 2);
    for (auto [a, b] : items) {
        if (a >= b)
            syntaxError(QStringLiteral("missing expression in ORDER BY"));
        if (a > o + 2)
            out.push_back(op(","));
        const bool written = b - a >= 2 && v[b - 2].isWord("NULLS");
        const int direction = written ? b - 2 : b;
        const bool desc = direction - 1 > a && v[direction - 1].isWord("DESC");
        const int expressionEnd = direction - 1 > a && (desc || v[direction - 1].isWord("ASC")) ? direction - 1 : direction;
        bool collate = true;
        for (int k = a; k < expressionEnd; ++k)
            collate = collate && !v[k].isWord("COLLATE");
        QStringList parts;
        const bool plainName = nameEnd(v, a, &parts) == expressionEnd;
        if (collate && !postgres() && plainName && !sortsAsText(parts.last()))
            collate = false;
        if (collate && postgres()) {
            // the select list's column the key names, by position or alias
            int item = -1;
            if (expressionEnd == a + 1 && v[a].kind == Node::Token && v[a].tk == TK::Number)
                item = v[a].text.toInt() - 1;
            else if (plainName && parts.size() == 1)
                for (int k = 0; k < int(selected.size()) && item < 0; ++k)
                    if (selected[k].name == parts.last())
                        item = k;
            if (item >= int(selected.size()))
                item = -1;
            ValueKind kind = item >= 0 ? itemKind(v, selected[item]) : typeOf(v, a, expressionEnd);
            if (kind == ValueKind::Unknown && item < 0 && plainName)
                kind = derivedColumnKind(v, parts.last(), 0);
            collate = kind == ValueKind::Text;
            QStringList itemParts;
            const bool computed = item >= 0
                && !(nameEnd(v, selected[item].a, &itemParts) == selected[item].e && itemParts.last() == selected[item].name);
            if (collate && item >= 0 && (m_compound || computed || v[a].tk == TK::Number)) {
                m_collatedItems.push_back(item);
                collate = false;
            }
        }
        out.insert(out.end(), std::make_move_iterator(v.begin() + a), std::make_move_iterator(v.begin() + expressionEnd));
        if (collate && postgres()) {
            out.push_back(raw(QLatin1String(kPgNlsCollation)));
        } else if (collate) {
            out.push_back(word("COLLATE"));
            out.push_back(raw(QLatin1String(kNlsCollation)));
        }
        out.insert(out.end(), std::make_move_iterator(v.begin() + expressionEnd), std::make_move_iterator(v.begin() + b));
        if (!written) {
            out.push_back(word("NULLS"));
            out.push_back(word(desc ? "FIRST" : "LAST"));
        }
    }
    out.insert(out.end(), std::make_move_iterator(v.begin() + end), std::make_move_iterator(v.end()));
    v = std::move(out);
}

namespace {

bool callsRoutines(const Nodes &v)
{
    for (int i = 0; i < int(v.size()); ++i) {
        const Node &n = v[i];
        if (n.isNested()) {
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
void fenceDerivedTables(Nodes &v, int from, int end, SqlTarget target)
{
    for (auto [a, b] : splitCommas(v, from + 1, end)) {
        if (a >= b || v[a].kind != Node::Group || v[a].kids.empty() || !v[a].kids.front().isWord("SELECT"))
            continue;
        Nodes &kids = v[a].kids;
        bool hasLimit = false;
        for (const Node &k : kids)
            hasLimit = hasLimit || k.isWord("LIMIT") || k.isWord("ROWNUM"); // ROWNUM becomes a LIMIT
        if (!hasLimit && callsRoutines(kids))
            kids.push_back(raw(target == SqlTarget::SQLite ? QStringLiteral("LIMIT -1") : QStringLiteral("OFFSET 0")));
    }
}

// PostgreSQL (before 16) wants a name for every derived table; Oracle does not.
void nameDerivedTables(Nodes &v, int from, int end)
{
    const auto items = splitCommas(v, from + 1, end);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto [a, b] = *it;
        if (b - a == 1 && v[a].isSubquery()) {
            Node alias;
            alias.tk = TK::QIdent;
            alias.text = QStringLiteral("vorne_derived_%1").arg(a);
            v.insert(v.begin() + b, std::move(alias));
        }
    }
}

// The name a select-list item gives its column: its alias, or the column it names; empty for
// an expression without an alias, or "*".
QString outputName(const Nodes &v, int a, int b)
{
    if (a >= b || !v[b - 1].isName() || (v[b - 1].isIdent() && isKeyword(v[b - 1])))
        return {};
    if (b - a == 1 || v[b - 2].isWord("AS") || v[b - 2].isOp(".") || !(v[b - 2].kind == Node::Token && v[b - 2].tk == TK::Op))
        return v[b - 1].upper();
    return {};
}

// A fenced derived table is computed row by row (a co-routine), so its rows reach the outer
// query in its own order; a sort above it would read every row before the first comes out.
// When the outer query only filters and computes columns over that one table (no DISTINCT,
// grouping or compound) and sorts by plain columns of it, the sort moves into the derived
// table, where an index can give the order. The order of the result is the same.
void sortInsideFence(Nodes &v, int from, int fromEnd, int tail)
{
    if (tail >= int(v.size()) || !v[tail].isWord("ORDER") || v.size() < 2 || v[1].isWord("DISTINCT"))
        return;
    const auto items = splitCommas(v, from + 1, fromEnd);
    if (items.size() != 1)
        return;
    const auto [a, b] = items.front();
    if (a >= b || !v[a].isSubquery() || v[a].kids.empty() || !isFence(v[a].kids.back()))
        return;
    if (b - a > 2 || (b - a == 2 && !v[a + 1].isName()))
        return;
    const QString alias = b - a == 2 ? v[a + 1].upper() : QString();
    Nodes &inner = v[a].kids;
    int innerFrom = -1;
    for (int i = 1; i < int(inner.size()); ++i) {
        if (inner[i].isWord("ORDER") || inner[i].isWord("GROUP") || (inner[i].isWord("DISTINCT") && i == 1))
            return;
        if (innerFrom < 0 && inner[i].isWord("FROM"))
            innerFrom = i;
    }
    if (innerFrom < 0)
        return;
    QStringList innerNames;
    for (auto [ia, ib] : splitCommas(inner, 1, innerFrom))
        innerNames << outputName(inner, ia, ib);
    QStringList outerNames;
    for (auto [oa, ob] : splitCommas(v, 1, from))
        outerNames << outputName(v, oa, ob);

    // Each sort key: [alias .] column [ASC | DESC] [NULLS FIRST | LAST], the column one of the
    // derived table's and no other column of the outer query.
    Nodes keys;
    for (auto [k, e] : splitCommas(v, tail + 2, int(v.size()))) {
        if (!keys.empty())
            keys.push_back(op(","));
        if (e - k >= 3 && v[k + 1].isOp(".") && v[k].isName() && v[k].upper() == alias)
            k += 2;
        if (k >= e || !v[k].isName())
            return;
        const QString name = v[k].upper();
        if (innerNames.count(name) != 1 || outerNames.contains(name))
            return;
        for (int i = k + 1; i < e; ++i) {
            if (v[i].isWord("COLLATE") && i + 1 < e) {
                ++i;  // a text key's collation goes with it
                continue;
            }
            if (!(v[i].isWord("ASC") || v[i].isWord("DESC") || v[i].isWord("NULLS") || v[i].isWord("FIRST")
                  || v[i].isWord("LAST")))
                return;
        }
        keys.insert(keys.end(), v.begin() + k, v.begin() + e);
    }
    Nodes order(v.begin() + tail, v.begin() + tail + 2);
    order.insert(order.end(), keys.begin(), keys.end());
    inner.insert(inner.end() - 1, order.begin(), order.end());
    v.erase(v.begin() + tail, v.end());
}

// A session table's rows live in the connection's TEMP table of the same name.
void sessionTables(Nodes &v)
{
    for (int i = 0; i < int(v.size()); ++i) {
        Node &n = v[i];
        if (n.isNested()) {
            sessionTables(n.kids);
            continue;
        }
        if (!n.isName() || (i > 0 && v[i - 1].isOp(".")) || i + 2 >= int(v.size()) || !v[i + 1].isOp(".")
            || !v[i + 2].isName())
            continue;
        const QString qualified = n.upper() + QLatin1Char('.') + v[i + 2].upper();
        if (!sqlite::isSessionTable(qualified))
            continue;
        Node temp;
        temp.setIdent(QStringLiteral("temp"));
        n = std::move(temp);
        Node table;
        table.tk = TK::QIdent;
        table.text = v[i + 2].upper();
        v[i + 2] = std::move(table);
        i += 2;
    }
}

// The quoted names that the statement defines as aliases (of results, tables or derived
// tables): a quoted name right after an operand, or after AS.
void quotedAliases(const Nodes &v, QSet<QString> &out)
{
    for (int i = 0; i < int(v.size()); ++i) {
        const Node &n = v[i];
        if (n.isNested()) {
            quotedAliases(n.kids, out);
            continue;
        }
        if (n.kind != Node::Token || n.tk != TK::QIdent || i == 0)
            continue;
        const Node &prev = v[i - 1];
        const bool afterOperand = prev.isNested() || prev.kind == Node::Raw
            || (prev.kind == Node::Token && prev.tk != TK::Op && !(prev.isIdent() && isKeyword(prev)));
        if (afterOperand || prev.isWord("AS"))
            out.insert(n.text);
    }
}

// A quoted name keeps its case, as on Oracle: the ERP's tables and columns were made with
// unquoted (upper-case) names, so a quoted name with a lower-case letter names only an alias
// the statement itself defines in that same case. SQLite would match any case.
void checkQuotedNames(const Nodes &v, const QSet<QString> &aliases)
{
    for (const Node &n : v) {
        if (n.isNested()) {
            checkQuotedNames(n.kids, aliases);
            continue;
        }
        if (n.kind == Node::Token && n.tk == TK::QIdent && n.text != n.text.toUpper() && !aliases.contains(n.text))
            throw DatabaseError(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(n.text), 904);
    }
}

} // namespace

TranslatedStatement Translator::run(const QString &sql)
{
    Nodes top = buildTree(tokenize(sql, false));
    while (!top.empty() && top.back().isOp(";"))
        top.pop_back();
    if (top.empty())
        syntaxError(QStringLiteral("empty statement"));
    const Node &first = top.front();
    // One statement per text: SQLite would run the first and silently drop the rest.
    if (!first.isWord("BEGIN") && !first.isWord("DECLARE"))
        for (const Node &n : top)
            if (n.isOp(";"))
                throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended (text after \";\")"), 933);
    if (!(first.isWord("SET") && top.size() > 1 && top[1].isWord("ROLE"))) { // a role password is no name
        QSet<QString> aliases;
        quotedAliases(top, aliases);
        checkQuotedNames(top, aliases);
    }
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

// One SQL statement (top level or inside a block).
void Translator::statement(Nodes &v, bool topLevel)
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
    finish(v, step);
    m_out.steps.push_back(step);
}

void Translator::block(Nodes &v)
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

void Translator::blockStatement(Nodes &s)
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
    if (postgres() && (proc || !Catalog::instance().function(name))) {
        // a procedure of the server, called as such (the server raises when there is none)
        Nodes call{raw(QStringLiteral("CALL")), raw(serverRoutineName(name))};
        Node args = hasArgs ? std::move(s[end]) : group({});
        list(args.kids);
        call.push_back(std::move(args));
        TranslatedStep step;
        finish(call, step);
        m_out.steps.push_back(step);
        return;
    }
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
    finish(call, step);
    m_out.steps.push_back(step);
}

void Translator::setRole(Nodes &v)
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

int Translator::paramIndex(const QString &name) { return parameterIndex(m_params, name); }

// Parameter numbering, then the text.
void Translator::finish(Nodes &v, TranslatedStep &step)
{
    if (!postgres())
        sessionTables(v);
    QStringList local;
    numberParameters(v, m_params, m_target, postgres() ? &local : nullptr);
    for (const QString &name : std::as_const(local))
        step.paramIndexes.push_back(int(m_params.indexOf(name)));
    step.sql = print(v, m_target);
}

// A list that may be a query (a SELECT, or SELECTs joined by UNION...), or any other
// expression list.
void Translator::list(Nodes &v)
{
    if (v.empty() || !v.front().isWord("SELECT")) {
        expressions(v);
        return;
    }
    m_collatedItems.clear();
    selectStructure(v);
    const std::vector<int> collated = std::move(m_collatedItems);
    m_collatedItems.clear();
    expressions(v);
    if (!collated.empty())
        collateItems(v, collated);
}

// PostgreSQL: the columns `items` of the first SELECT of v (rewritten) carry the text
// collation, so a sort by their position or output name sorts them as texts of Brazilian
// Portuguese; in a compound query the first SELECT's columns name the result's.
void Translator::collateItems(Nodes &v, const std::vector<int> &items)
{
    const std::vector<SelectItem> selected = selectItems(v);
    // from the last, so that the ranges before stay valid
    for (int k = int(selected.size()) - 1; k >= 0; --k) {
        if (std::find(items.begin(), items.end(), k) == items.end())
            continue;
        const SelectItem &item = selected[k];
        Nodes expression(std::make_move_iterator(v.begin() + item.a), std::make_move_iterator(v.begin() + item.e));
        Nodes cast{raw(QStringLiteral("CAST")), group({group(std::move(expression)), raw(QStringLiteral("AS text"))}),
            raw(QLatin1String(kPgNlsCollation))};
        v.erase(v.begin() + item.a, v.begin() + item.e);
        v.insert(v.begin() + item.a, std::make_move_iterator(cast.begin()), std::make_move_iterator(cast.end()));
    }
}


void Translator::selectStructure(Nodes &v)
{
    // Compound queries: each part by itself.
    m_compound = false;
    for (const Node &n : v)
        m_compound = m_compound || n.isWord("UNION") || n.isWord("INTERSECT") || n.isWord("MINUS") || n.isWord("EXCEPT");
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

namespace {

bool isAggregate(const Node &n)
{
    return n.isWord("COUNT") || n.isWord("SUM") || n.isWord("AVG") || n.isWord("MIN") || n.isWord("MAX");
}

// "WHERE ... AND ROWNUM <= n" (or "< n", "= 1", written either way round) keeps the first n
// rows the query finds, which LIMIT n does where nothing happens after the filter: no sort,
// grouping, DISTINCT or aggregate (Oracle numbers the rows before those). The condition is
// taken out and the limit returned (-1: none; any other ROWNUM is refused later).
int firstRows(Nodes &v, bool compound)
{
    int where = -1, end = int(v.size());
    for (int i = 1; i < int(v.size()); ++i) {
        const Node &n = v[i];
        if (n.isWord("GROUP") || n.isWord("HAVING") || n.isWord("ORDER") || (i == 1 && (n.isWord("DISTINCT") || n.isWord("UNIQUE"))))
            return -1;
        if (isAggregate(n) && i + 1 < int(v.size()) && v[i + 1].kind == Node::Group && where < 0)
            return -1;
        if (n.isWord("WHERE") && where < 0)
            where = i;
        if (isFence(n))
            end = i;
    }
    if (where < 0 || compound)
        return -1;
    int start = where + 1;
    bool between = false;
    for (int i = where + 1; i <= end; ++i) {
        if (i < end && v[i].isWord("OR"))
            return -1;
        if (i < end && v[i].isWord("BETWEEN"))
            between = true;
        const bool boundary = i == end || (v[i].isWord("AND") && !std::exchange(between, false));
        if (!boundary)
            continue;
        if (i - start == 3) {
            const bool left = v[start].isWord("ROWNUM");
            const Node &number = left ? v[start + 2] : v[start];
            const Node &cmp = v[start + 1];
            if ((left || v[start + 2].isWord("ROWNUM")) && number.kind == Node::Token && number.tk == TK::Number) {
                bool ok = false;
                const double n = number.text.toDouble(&ok);
                int limit = -1;
                if (ok && (left ? cmp.isOp("<=") : cmp.isOp(">=")))
                    limit = int(std::clamp(std::floor(n), 0.0, 2147483647.0));
                else if (ok && (left ? cmp.isOp("<") : cmp.isOp(">")))
                    limit = int(std::clamp(std::ceil(n) - 1, 0.0, 2147483647.0));
                else if (ok && cmp.isOp("="))
                    limit = n == 1 ? 1 : 0;
                if (limit >= 0) {
                    // the condition and the AND that joins it; WHERE itself when it was alone
                    int a = start, b = i;
                    if (i < end)
                        ++b;
                    else if (a > where + 1)
                        --a;
                    else
                        a = where;
                    v.erase(v.begin() + a, v.begin() + b);
                    return limit;
                }
            }
        }
        start = i + 1;
    }
    return -1;
}

} // namespace

void Translator::selectPart(Nodes &v)
{
    const int limit = firstRows(v, m_compound);
    selectClauses(v);
    if (limit < 0)
        return;
    v.push_back(raw(QStringLiteral("LIMIT %1").arg(limit)));
}

void Translator::selectClauses(Nodes &v)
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
    orderTerms(v);
    // aliasing may have grown the list; find the clauses again
    findClauses();
    if (from < 0)
        return;
    fenceDerivedTables(v, from, where >= 0 ? where : tail, m_target);
    if (postgres()) {
        nameDerivedTables(v, from, where >= 0 ? where : tail);
        findClauses();
    }
    if (!m_compound)
        sortInsideFence(v, from, where >= 0 ? where : tail, tail);
    findClauses();
    if (where < 0)
        return;
    planOuterJoins(v, from, where, tail);
}

// Gives every unaliased result expression the name Oracle gives it, so result column names
// read as on Oracle (upper case, quoted names as written).
void Translator::aliasResults(Nodes &v, int selectEnd)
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

} // namespace dialect

namespace {

struct Cache {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const TranslatedStatement>> entries[2]; // by target
};

Cache &cache()
{
    static Cache *c = new Cache; // never destroyed, as the session table
    return *c;
}

} // namespace

TranslatedStatement SqlTranslator::translate(const QString &oracleSql, SqlTarget target)
{
    dialect::Translator t(target);
    return t.run(oracleSql);
}

std::shared_ptr<const TranslatedStatement> SqlTranslator::translateCached(const QString &oracleSql, SqlTarget target)
{
    Cache &c = cache();
    auto &entries = c.entries[target == SqlTarget::SQLite ? 0 : 1];
    {
        std::lock_guard lock(c.mutex);
        auto it = entries.constFind(oracleSql);
        if (it != entries.constEnd())
            return *it;
    }
    auto result = std::make_shared<const TranslatedStatement>(translate(oracleSql, target));
    std::lock_guard lock(c.mutex);
    // Lookup dialogs make a new text per search; keep the cache bounded.
    if (entries.size() > 1000)
        entries.clear();
    entries.insert(oracleSql, result);
    return result;
}

void SqlTranslator::learnColumnTypes(const QList<QPair<QString, QString>> &columns)
{
    vorne::db::learnColumnTypes(columns);
}

void SqlTranslator::clearCache()
{
    std::lock_guard lock(cache().mutex);
    for (auto &entries : cache().entries)
        entries.clear();
}

QStringList SqlTranslator::parameterNames(const QString &oracleSql)
{
    QStringList names;
    QSet<QString> seen;
    for (const dialect::Node &t : dialect::tokenize(oracleSql, true)) {
        if (t.tk != dialect::TK::Param)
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
