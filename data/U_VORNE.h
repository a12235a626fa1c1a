#pragma once
// Shared database routines of the plug-in's windows. Every routine that reads the database
// runs one statement on a transient query on the connection "Data_Base" and keeps no state.
// Failures are exceptions (database errors leave the routine as they are), except for
// LogotipoEmpresa, which answers "no logo" on any failure.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <optional>

namespace vorne::db { class Query; }

namespace U_VORNE {

// The one place where a window asks whether the user may perform Acao in it. This
// installation grants every request and does not touch the database.
bool VerificarPermissao(const QString &Acao, const QString &NomeTela);

// The session's current company (0 when the database answers null).
QVariant EmpresaAtual();

// The company's legal name in upper case (ASCII letters only); "<Todas>" for a code <= 0
// without touching the database; empty text when the company does not exist.
QString NomeEmpresa(double Codigo);

// The current company's logo, or nothing when there is none or it cannot be read.
std::optional<QImage> LogotipoEmpresa();

// One value: SELECT Campo FROM Tabela WHERE Chave = :1 [AND (Condicao)], with Valor always
// bound as text. Tabela, Campo, Chave and Condicao are statement text fixed by the caller's
// code, never user input. Null when there is no row.
QVariant BuscarValor(const QString &Tabela, const QString &Campo, const QString &Chave,
                     const QString &Condicao, const QVariant &Valor);

// Every occurrence of Antigo replaced by Novo, left to right, without searching replaced
// text again. An empty Antigo leaves Texto unchanged.
QString SubstituirTexto(const QString &Texto, const QString &Antigo, const QString &Novo);

// SubstituirTexto applied to each line of the query's statement by itself.
void SubstituirNoSQL(vorne::db::Query &Query, const QString &Antigo, const QString &Novo);

// The database server's date and time.
QDateTime DataHoraServidor();

// Reads the host's hand-over rows ("*BDE*" names in vorne.vorne_session, by n_value),
// deletes them and returns them as "NAME=value" lines, each ended by CR LF.
QString LerParametrosSessao();

} // namespace U_VORNE
