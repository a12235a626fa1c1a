// The last phases: parameters numbered in the order they are printed, then the SQLite text.
// Printing changes nothing; every rewrite is done before.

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

void printList(const Nodes &v, QString &out);

void printNode(const Node &n, QString &out)
{
    switch (n.kind) {
    case Node::Group:
        out += QLatin1Char('(');
        printList(n.kids, out);
        out += QLatin1Char(')');
        return;
    case Node::Case:
        space(out, false);
        out += QLatin1String("CASE");
        printList(n.kids, out);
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
        syntaxError(QStringLiteral("parameter :%1 left unnumbered").arg(n.text));
    case TK::Op:
        space(out, n.text == QLatin1String(",") || n.text == QLatin1String("."));
        out += n.text;
        break;
    }
}

void printList(const Nodes &v, QString &out)
{
    for (const Node &n : v)
        printNode(n, out);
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

void numberParameters(Nodes &v, QStringList &params)
{
    for (Node &n : v) {
        if (n.kind == Node::Token && n.tk == TK::Param)
            n = raw(QLatin1Char('?') + QString::number(parameterIndex(params, n.text) + 1));
        else if (!n.kids.empty())
            numberParameters(n.kids, params);
    }
}

QString print(const Nodes &v)
{
    QString out;
    out.reserve(1024);
    printList(v, out);
    return out;
}

} // namespace vorne::db::dialect
