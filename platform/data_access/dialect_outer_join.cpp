// The "(+)" outer joins of a comma-joined FROM list become LEFT JOINs placed after the tables
// they depend on, their conditions moved to ON; every other condition keeps filtering in
// WHERE. Conditions are split on the tree (parentheses and CASE are single nodes), so an AND
// inside either never splits one.

#include "platform/data_access/connection_p.h"
#include "platform/data_access/dialect_p.h"

namespace vorne::db::dialect {
namespace {

struct FromItem {
    int a = 0, b = 0; // range in the list
    QString name;     // alias, or the table's own name
};

bool containsOuter(const Nodes &v, int a, int b, bool intoGroups)
{
    for (int i = a; i < b; ++i) {
        if (v[i].kind == Node::Outer)
            return true;
        if (intoGroups && v[i].isNested() && !v[i].isSubquery()
            && containsOuter(v[i].kids, 0, int(v[i].kids.size()), true))
            return true;
    }
    return false;
}

// Qualifiers used in [a, b): "X" of X.col, "T" of S.T.col. `marked` gets those followed by (+).
void qualifiers(const Nodes &v, int a, int b, QSet<QString> &all, QSet<QString> &marked, bool &unqualifiedMark)
{
    for (int i = a; i < b; ++i) {
        const Node &n = v[i];
        if (n.isNested()) {
            if (n.isSubquery()) {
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

void removeOuter(Nodes &v)
{
    for (auto it = v.begin(); it != v.end();) {
        if (it->kind == Node::Outer) {
            it = v.erase(it);
            continue;
        }
        // a sub-query's own (+) belongs to that sub-query
        if (it->isNested() && !it->isSubquery())
            removeOuter(it->kids);
        ++it;
    }
}

// The AND-joined conditions of [a, b). BETWEEN's own AND stays inside its condition; CASE
// and parentheses are single nodes here, so nothing inside them can split a condition.
std::vector<std::pair<int, int>> conjuncts(const Nodes &v, int a, int b, bool *hasOr)
{
    std::vector<std::pair<int, int>> out;
    int start = a;
    bool between = false;
    for (int i = a; i < b; ++i) {
        if (v[i].isWord("BETWEEN")) {
            between = true;
        } else if (v[i].isWord("OR")) {
            *hasOr = true;
        } else if (v[i].isWord("AND")) {
            if (between) {
                between = false;
            } else {
                out.emplace_back(start, i);
                start = i + 1;
            }
        }
    }
    out.emplace_back(start, b);
    return out;
}

// Oracle refuses (+) in an operand of OR or IN (ORA-01719) and the meaning of a LEFT JOIN
// condition under NOT would not be the same: refuse those wherever they are nested.
void checkOuterOperands(const Nodes &v, int a, int b)
{
    if (!containsOuter(v, a, b, true))
        return;
    for (int i = a; i < b; ++i) {
        const Node &n = v[i];
        if (n.isWord("OR") || n.isWord("IN"))
            throw DatabaseError(QStringLiteral("ORA-01719: outer join operator (+) not allowed in operand of OR or IN"),
                1719);
        if (n.isWord("NOT")) {
            const bool logical = !(i > a && v[i - 1].isWord("IS"))
                && !(i + 1 < b && (v[i + 1].isWord("LIKE") || v[i + 1].isWord("BETWEEN") || v[i + 1].isWord("EXISTS")));
            if (logical)
                throw DatabaseError(QStringLiteral("ORA-01719: outer join operator (+) not allowed in operand of NOT"),
                    1719);
        }
        if (n.isNested() && !n.isSubquery())
            checkOuterOperands(n.kids, 0, int(n.kids.size()));
    }
}

} // namespace

void planOuterJoins(Nodes &v, int from, int where, int tail)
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
    bool hasOr = false;
    const auto conj = conjuncts(v, where + 1, tail, &hasOr);
    if (hasOr)
        throw DatabaseError(QStringLiteral("ORA-01719: outer join operator (+) not allowed in operand of OR or IN "
                                           "(a WHERE clause with (+) and a top-level OR)"), 1719);
    for (auto [a, b] : conj)
        checkOuterOperands(v, a, b);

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
            throw DatabaseError(QStringLiteral("ORA-01468: a predicate may reference only one outer-joined table"), 1468);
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

} // namespace vorne::db::dialect
