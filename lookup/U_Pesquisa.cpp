/*
 * Composes and edits the SQL text behind the lookup dialogs, without touching a database or
 * keeping state between calls. EnvolverSql lays a statement out as a list of entries ending in two
 * markers, one for the WHERE region and one for the ORDER BY region. LinhaPesquisa and
 * LinhaOrdenacao build the line for a region, and the two Trocar functions put it in place while
 * leaving the other region alone. SqlOrdenadoPorColuna stands apart: it sorts a plain statement
 * string that has no markers.
 */
#include "lookup/U_Pesquisa.h"

#include "platform/core/exception.h"

namespace U_Pesquisa {

QStringList OperadoresPesquisa2()
{
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

// The order matters, because a default operator is chosen by its position: item 3 is Contendo here
// but Finalizado in OperadoresPesquisa2. Predicado compares the three words literally, so their
// spelling must match there.
QStringList OperadoresPesquisa5()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

// Doubles inner quotes so that the name stays one quoted identifier: a"b becomes "a""b".
QString Identificador(const QString &nome)
{
    QString q = nome;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Returns only the inside of a literal, D'Avila as D''Avila; the caller adds the outer quotes and
// any % signs.
QString CorpoLiteral(const QString &texto)
{
    QString v = texto;
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    return v;
}

// Only a to z change, so accented letters stay as typed: ação becomes AçãO.
QString MaiusculasAscii(const QString &texto)
{
    QString r = texto;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

QString MinusculasAscii(const QString &texto)
{
    QString r = texto;
    for (QChar &c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    return r;
}

// The text is trimmed and its quotes doubled before any pattern is built. An operator other than
// the three words is copied as it stands, and the value is quoted even when numeric: < with 10
// gives < '10'. Empty text with Contendo gives LIKE '%%'.
QString Predicado(const QString &operador, const QString &valor)
{
    const QString v = CorpoLiteral(valor.trimmed());
    if (operador == QLatin1String("Contendo"))
        return QStringLiteral("LIKE '%") + v + QStringLiteral("%' ");
    if (operador == QLatin1String("Iniciado"))
        return QStringLiteral("LIKE '") + v + QStringLiteral("%' ");
    if (operador == QLatin1String("Finalizado"))
        return QStringLiteral("LIKE '%") + v + QStringLiteral("' ");
    return operador + QStringLiteral(" '") + v + QStringLiteral("' ");
}

// The case change is applied to both the column and the text; changing only one side would make
// mixed-case values miss. Identico leaves both untouched.
QString LinhaPesquisa(const QString &coluna, ModoCaixa modo, const QString &operador,
                      const QString &texto)
{
    QString expressao;
    QString valor;
    switch (modo) {
    case ModoCaixa::Maiusculas:
        expressao = QStringLiteral("Upper(") + Identificador(coluna) + QLatin1Char(')');
        valor = MaiusculasAscii(texto);
        break;
    case ModoCaixa::Minusculas:
        expressao = QStringLiteral("Lower(") + Identificador(coluna) + QLatin1Char(')');
        valor = MinusculasAscii(texto);
        break;
    case ModoCaixa::Identico:
        expressao = Identificador(coluna);
        valor = texto;
        break;
    }
    return QStringLiteral("WHERE ") + expressao + QLatin1Char(' ') + Predicado(operador, valor);
}

QString LinhaOrdenacao(const QString &coluna)
{
    return QStringLiteral("ORDER BY ") + Identificador(coluna);
}

// The markers start as entries 3 and 4 with nothing between or after them, meaning no condition
// and no sorting yet.
QStringList EnvolverSql(const QString &cabeca, const QString &sql, const QString &cauda)
{
    return {cabeca, sql, cauda, MarcadorWhere, MarcadorOrderBy};
}

// Searches from the end because the markers follow the caller's SQL, so the same text inside that
// SQL does not win.
int PosicaoMarcador(const QStringList &entradas, const QString &marcador)
{
    for (int i = int(entradas.size()) - 1; i >= 0; --i)
        if (entradas.at(i).contains(marcador))
            return i;
    return -1;
}

namespace {

// Checked before any entry is changed, so a rejected list stays intact. With o before w, the
// removal count o - w would be negative.
void exigirMarcadores(int w, int o)
{
    // Open writes both markers; a statement without them was not wrapped by a dialog.
    if (w < 0 || o < 0 || o < w)
        throw vorne::Exception(QStringLiteral(
            "A instrução da pesquisa não tem os marcadores das cláusulas WHERE e ORDER BY."));
}

} // namespace

void TrocarRegiaoPesquisa(QStringList &entradas, const QString &linha)
{
    const int w = PosicaoMarcador(entradas, MarcadorWhere);
    const int o = PosicaoMarcador(entradas, MarcadorOrderBy);
    exigirMarcadores(w, o);
    // Removes the WHERE marker together with the old line, then puts both back. With w = 3 and o =
    // 5, entries 3 and 4 go, and the ORDER BY marker ends up at 5 again. A repeated search
    // therefore replaces the condition instead of adding a second one.
    entradas.remove(w, o - w);
    entradas.insert(w, MarcadorWhere);
    entradas.insert(w + 1, linha);
}

void TrocarRegiaoOrdenacao(QStringList &entradas, const QString &linha)
{
    const int w = PosicaoMarcador(entradas, MarcadorWhere);
    const int k = PosicaoMarcador(entradas, MarcadorOrderBy);
    exigirMarcadores(w, k);
    // The sort region runs to the end of the list, so everything from its marker on is dropped and
    // rebuilt.
    entradas.remove(k, entradas.size() - k);
    entradas.append(MarcadorOrderBy);
    entradas.append(linha);
}

// Splits S at the first "where" and the first "order by" in any letter case, then reassembles it
// with the new sort. For "select * from t where x = 1 order by y", a is 16 and b is 28, so the
// condition is taken from 22 to 28 and trimmed to "x = 1".
QString SqlOrdenadoPorColuna(const QString &S, const QString &coluna)
{
    static const QString palavraWhere = QStringLiteral("where");
    static const QString palavraOrderBy = QStringLiteral("order by");
    const QString minusculas = S.toLower();
    const qsizetype a = minusculas.indexOf(palavraWhere);
    const qsizetype b = minusculas.indexOf(palavraOrderBy);
    // The text up to the end of S less its final line break.
    const qsizetype fim = S.endsWith(QLatin1Char('\n')) ? S.size() - 1 : S.size();
    // An empty or reversed range gives an empty string, for example when "where" is the last word
    // of S.
    auto trecho = [&](qsizetype de, qsizetype ate) {
        return ate > de ? S.mid(de, ate - de) : QString();
    };

    QString base = S;
    QString condicao;
    if (a >= 0 && b >= 0) {
        base = S.left(a);
        // The one character after "where" is skipped.
        condicao = trecho(a + palavraWhere.size() + 1, b);
    } else if (a >= 0) {
        base = S.left(a);
        condicao = trecho(a + palavraWhere.size() + 1, fim);
    } else if (b >= 0) {
        base = S.left(b);
    }

    QString N = base;
    if (!condicao.trimmed().isEmpty())
        N += QStringLiteral(" where ") + condicao.trimmed();
    const QString Q = Identificador(coluna);
    const QString asc = QStringLiteral(" ASC /* ORDER ASC */");
    const QString desc = QStringLiteral(" DESC /* ORDER DESC */");
    // The direction is read from the old text: sorting by "a" first adds ASC, the next call finds
    // that exact text and switches to DESC, and a third returns to ASC. Another column starts at
    // ASC. The comment after the direction is part of the match, so both strings must keep their
    // form.
    const QString direcao = S.contains(QStringLiteral(" order by ") + Q + asc) ? desc : asc;
    return N + QStringLiteral(" order by ") + Q + direcao;
}

} // namespace U_Pesquisa
