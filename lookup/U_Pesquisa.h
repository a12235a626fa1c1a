#pragma once
// What the lookup dialogs share: the style that shows or hides the search panel, and the
// statement protocol of the word-search dialogs.
//
// The caller's statement is never parsed. It is wrapped as a derived table and followed by
// two marker entries; the search condition stands in the region that starts at the WHERE
// marker, the sort order in the region that starts at the ORDER BY marker:
//
//   SELECT * FROM (
//   <the caller's statement>
//   )
//   /* Clausula WHERE */
//   WHERE Upper("NOME") LIKE '%PARAFUSO%'      <- search line (at most one)
//   /* Clausula ORDER BY */
//   ORDER BY "Código"                          <- sort line (at most one)
//
// Searching and sorting each replace only their own region, so each survives the other.
// A search text reaches the statement only as the body of a string literal with every
// single quote doubled; column names only as quoted identifiers.

#include <QString>
#include <QStringList>

enum pgStyle { pgSingle, pgWordSearch };

namespace U_Pesquisa {

inline const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");

// Case handling of a search: "&Maiúsculas", "Mi&núsculas", "&Idêntico".
enum class ModoCaixa { Maiusculas, Minusculas, Identico };

// The operator lists, in each dialog's own order.
QStringList OperadoresPesquisa2();   // TF_PesquisaGlobal2: "Contendo", "Iniciado", ...
QStringList OperadoresPesquisa5();   // TF_PesquisaGlobal5 and 5Report: "Iniciado", ...

// The name as a quoted identifier, a double quote inside it doubled.
QString Identificador(const QString &nome);
// The text as the body of an SQL string literal: every single quote doubled.
QString CorpoLiteral(const QString &texto);
// Only the ASCII letters change case; accented letters stay as they are.
QString MaiusculasAscii(const QString &texto);
QString MinusculasAscii(const QString &texto);

// The predicate grammar: "LIKE '%v%' ", "LIKE 'v%' ", "LIKE '%v' ", or "op 'v' ", where v
// is valor trimmed with its single quotes doubled.
QString Predicado(const QString &operador, const QString &valor);
// "WHERE " + column expression + " " + Predicado(operador, value of the case mode).
QString LinhaPesquisa(const QString &coluna, ModoCaixa modo, const QString &operador,
                      const QString &texto);
// "ORDER BY " + the column as a quoted identifier.
QString LinhaOrdenacao(const QString &coluna);

// The wrapped statement as entries: head, the caller's statement, tail, the two markers.
QStringList EnvolverSql(const QString &cabeca, const QString &sql, const QString &cauda);

// Index of the last entry that contains the marker text, or -1.
int PosicaoMarcador(const QStringList &entradas, const QString &marcador);
// The search region (WHERE marker up to the ORDER BY marker) replaced by the WHERE marker
// and the line.
void TrocarRegiaoPesquisa(QStringList &entradas, const QString &linha);
// The sort region (ORDER BY marker to the end) replaced by the ORDER BY marker and the line.
void TrocarRegiaoOrdenacao(QStringList &entradas, const QString &linha);

// The simple dialog's title sort: the statement S cut into base, condition and order at
// the first "where" and the first "order by" (found without regard to case), joined again
// as base + " where " + condition + " order by " + quoted column + direction, where the
// direction alternates between " ASC /* ORDER ASC */" and " DESC /* ORDER DESC */" when
// the same column is clicked again. S is the statement's lines each followed by a line break.
QString SqlOrdenadoPorColuna(const QString &S, const QString &coluna);

} // namespace U_Pesquisa
