#include "data/U_VORNE.h"

#include <QMetaType>
#include <cmath>

#include "platform/core/value.h"
#include "platform/data_access/query.h"

using vorne::db::Query;

namespace U_VORNE {

namespace {

// The connection every routine runs on (names compare without case).
const QString Conexao = QStringLiteral("Data_Base");

} // namespace

bool VerificarPermissao(const QString &Acao, const QString &NomeTela)
{
    Q_UNUSED(Acao);
    Q_UNUSED(NomeTela);
    return true;
}

QVariant EmpresaAtual()
{
    Query q(Conexao);
    q.setText(QStringLiteral("select VORNE.PKG_VORNE.Get_Empresa EMPRESA from dual"));
    q.open();
    const vorne::db::Field empresa = q.field(QStringLiteral("EMPRESA"));
    return QVariant(empresa.isNull() ? 0 : int(empresa.asInteger()));
}

QString NomeEmpresa(double Codigo)
{
    if (Codigo <= 0)
        return QStringLiteral("<Todas>");
    Query q(Conexao);
    q.setText(QStringLiteral("select RAZAO_SOCIAL NOME from VORNE_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.setParamFloat(QStringLiteral("empresa"), Codigo);
    q.open();
    QString nome = q.isEmpty() ? QString() : q.field(QStringLiteral("NOME")).asString();
    // Only a to z change: accented letters stay as stored.
    for (QChar &c : nome) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
    return nome;
}

std::optional<QImage> LogotipoEmpresa()
{
    // A report prints without a logo rather than failing for one.
    try {
        Query q(Conexao);
        q.setText(QStringList{QStringLiteral("SELECT LOGOTIPO FROM VORNE_FIS.EMPRESA"),
                              QStringLiteral(" WHERE CODIGO_EMPRESA = VORNE.PKG_VORNE.GET_EMPRESA")});
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        const vorne::db::Field logotipo = q.field(QStringLiteral("LOGOTIPO"));
        if (logotipo.isNull())
            return std::nullopt;
        // The column holds a bitmap; other image formats are not a logo of this system.
        QImage imagem;
        if (!imagem.loadFromData(logotipo.asBytes(), "BMP"))
            return std::nullopt;
        return imagem;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QVariant BuscarValor(const QString &Tabela, const QString &Campo, const QString &Chave,
                     const QString &Condicao, const QVariant &Valor)
{
    Query q(Conexao);
    QStringList linhas{QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM ") + Tabela
                       + QStringLiteral(" WHERE ") + Chave + QStringLiteral(" = :1")};
    if (!Condicao.isEmpty())
        linhas << QStringLiteral("AND (") + Condicao + QLatin1Char(')');
    q.setText(linhas);
    // The typed value as the database reads it, whatever the user's locale; null binds as NULL.
    q.setParamText(QStringLiteral("1"), vorne::databaseText(Valor));
    q.open();
    if (q.isEmpty())
        return QVariant();
    return q.field(0).asVariant();
}

QString SubstituirTexto(const QString &Texto, const QString &Antigo, const QString &Novo)
{
    if (Antigo.isEmpty())
        return Texto;
    QString resultado;
    resultado.reserve(Texto.size());
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype pos = Texto.indexOf(Antigo, inicio, Qt::CaseSensitive);
        if (pos < 0) {
            resultado += QStringView(Texto).mid(inicio);
            return resultado;
        }
        resultado += QStringView(Texto).mid(inicio, pos - inicio);
        resultado += Novo;
        inicio = pos + Antigo.size();
    }
}

void SubstituirNoSQL(Query &Query, const QString &Antigo, const QString &Novo)
{
    QStringList linhas = Query.text();
    for (QString &linha : linhas)
        linha = SubstituirTexto(linha, Antigo, Novo);
    // Setting the text closes the query and re-reads its parameters, keeping the values of
    // the names that remain.
    Query.setText(linhas);
}

QDateTime DataHoraServidor()
{
    Query q(Conexao);
    q.setText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    return q.field(QStringLiteral("Data")).asDateTime();
}

QString LerParametrosSessao()
{
    Query q(Conexao);
    q.setText(QStringLiteral("select * from vorne.vorne_session where name like '*BDE*%' order by n_value"));
    q.open();
    QString texto;
    for (; !q.eof(); q.next()) {
        // Every occurrence of the prefix goes, not only the leading one.
        const QString nome = SubstituirTexto(q.field(QStringLiteral("name")).asString(),
                                             QStringLiteral("*BDE*"), QString());
        texto += nome + QLatin1Char('=') + q.field(QStringLiteral("c_value")).asString()
                 + QStringLiteral("\r\n");
    }
    q.close();
    // Runs whether or not rows were read; the borrowed session's transaction mode decides
    // when it takes effect.
    q.setText(QStringLiteral("delete vorne.vorne_session where name like '*BDE*%'"));
    q.execute();
    return texto;
}

} // namespace U_VORNE
