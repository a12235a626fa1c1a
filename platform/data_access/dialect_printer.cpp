// The last phases: parameters numbered in the order they are printed, then the text.
// Printing changes nothing; every rewrite is done before. The PostgreSQL text writes names
// as the server keeps them: unquoted names fold to lower case there (Oracle folds them to
// upper case), so an unquoted name prints in lower case and a quoted upper-case name, which
// means the unquoted one on Oracle, prints as its lower-case form; any other quoted name
// keeps its case and stays case-sensitive, as on Oracle.

#include "platform/data_access/connection_p.h"
#include "platform/data_access/dialect_p.h"

namespace vorne::db::dialect {
namespace {

void space(QString &out, bool tight)
{
    if (out.isEmpty() || tight)
        return;
    const QChar last = out.back();
    if (last == QLatin1Char('(') || last == QLatin1Char('.') || last == QLatin1Char(' '))
        return;
    out += QLatin1Char(' ');
}

void printList(const Nodes &v, QString &out, bool pg);

// A quoted name Oracle would also accept unquoted: upper-case letters, digits, _ $ #.
bool plainUpperName(const QString &t)
{
    if (t.isEmpty() || !(t[0].isLetter() && t[0].isUpper()))
        return false;
    for (QChar c : t)
        if (!((c.isLetter() && c.isUpper()) || c.isDigit() || c == QLatin1Char('_') || c == QLatin1Char('$')
                || c == QLatin1Char('#')))
            return false;
    return true;
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

void printNode(const Node &n, QString &out, bool pg)
{
    switch (n.kind) {
    case Node::Group:
        out += QLatin1Char('(');
        printList(n.kids, out, pg);
        out += QLatin1Char(')');
        return;
    case Node::Case:
        space(out, false);
        out += QLatin1String("CASE");
        printList(n.kids, out, pg);
        space(out, false);
        out += QLatin1String("END");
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
        out += pg ? n.up.toLower() : n.up;
        break;
    case TK::QIdent:
        space(out, false);
        // quoted even in lower case: a name such as "USER" or "ORDER" is a word of PostgreSQL
        out += quoted(pg && plainUpperName(n.text) ? n.text.toLower() : n.text);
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
        syntaxError(QStringLiteral("parameter :%1 left unnumbered").arg(n.text));
    case TK::Op:
        space(out, n.text == QLatin1String(",") || n.text == QLatin1String("."));
        out += n.text;
        break;
    }
}

void printList(const Nodes &v, QString &out, bool pg)
{
    for (const Node &n : v)
        printNode(n, out, pg);
}

} // namespace

int parameterIndex(QStringList &params, const QString &name)
{
    const QString u = name.toUpper();
    int i = int(params.indexOf(u));
    if (i < 0) {
        params.append(u);
        i = int(params.size()) - 1;
    }
    return i;
}

void numberParameters(Nodes &v, QStringList &params, SqlTarget target, QStringList *local)
{
    const QChar mark = target == SqlTarget::PostgreSQL ? QLatin1Char('$') : QLatin1Char('?');
    for (Node &n : v) {
        if (n.kind == Node::Token && n.tk == TK::Param) {
            const int global = parameterIndex(params, n.text);
            n = raw(mark + QString::number((local ? parameterIndex(*local, n.text) : global) + 1));
        } else if (!n.kids.empty()) {
            numberParameters(n.kids, params, target, local);
        }
    }
}

QString print(const Nodes &v, SqlTarget target)
{
    QString out;
    out.reserve(1024);
    printList(v, out, target == SqlTarget::PostgreSQL);
    return out;
}

} // namespace vorne::db::dialect
