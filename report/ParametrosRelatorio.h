#pragma once
// ParametrosRelatorio: the choices of one stock report run as plain values, and the one place
// that turns them into the report query's statement text and parameters.
//
// The window fills one from its filters at every run (U_Rel_Estoque_Novo_Executar.cpp);
// whatever runs the report without the window (a command-line report, the tests, the
// benchmarks) fills the fields itself:
//
//   ParametrosRelatorio p;
//   p.tipo = ParametrosRelatorio::Tipo::Ambos;
//   p.almoxarifado = 10;
//   p.dataFinal = QDate::currentDate();   // the local clock: end of the period
//   p.dataBase = ...;                     // the database server's date
//   vorne::db::Query q("Data_Base");
//   q.setText(p.textoSql());
//   p.bind(q);
//   q.open();
//
// Header only, so that data-access tests and benchmarks use it without the window's code.

#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/data_access/query.h"
#include "report/U_Rel_Estoque_Novo_SQL.h"

struct ParametrosRelatorio {
    enum class Tipo { Minimo, Maximo, Ambos };
    enum class Duracao { Dias, Meses };
    enum class Ordem { Codigo, Nome };

    Tipo tipo = Tipo::Minimo;
    // Codes; 0 lifts the filter. The company edit takes decimals, hence doubles throughout.
    double empresa = 0;
    double almoxarifado = 0;
    double endereco = 0;
    double familia = 0;
    double grupo = 0;
    double identificacao = 0;
    double material = 0;
    // Months of consumption analysed, back from dataFinal.
    int meses = 3;
    // XYZ classes listed.
    bool x = true;
    bool y = true;
    bool z = true;
    // Blocked materials instead of active ones.
    bool bloqueados = false;
    // Leaves out records whose minimum (Mínimo), maximum (Máximo) or either (Ambos) is not
    // above zero.
    bool ignoraZero = false;
    Duracao duracao = Duracao::Dias;
    // Order of the material rows (material path only; the family path has a fixed order).
    Ordem ordem = Ordem::Codigo;
    // Breaks; at least one is on. Without the warehouse break the family query runs.
    bool quebraAlmoxarifado = true;
    bool quebraFamiliaGrupo = true;
    // End of the consumption period (the local clock's day) and the base date of the
    // ordered and requested quantities (the server's day).
    QDate dataFinal;
    QDate dataBase;

    bool porFamilia() const { return !quebraAlmoxarifado && quebraFamiliaGrupo; }

    // Same day of the month, or the last day of a shorter month (as incMonth moves a date).
    QDate dataInicial() const { return dataFinal.addMonths(-meses); }

    QString flag() const
    {
        switch (tipo) {
        case Tipo::Minimo:
            return QStringLiteral("MI");
        case Tipo::Maximo:
            return QStringLiteral("MA");
        case Tipo::Ambos:
            break;
        }
        return QStringLiteral("T");
    }

    // Replacement of "/*FILTRO*/".
    const QString &filtro() const
    {
        switch (tipo) {
        case Tipo::Minimo:
            return U_Rel_Estoque_Novo_SQL::FiltroMinimo;
        case Tipo::Maximo:
            return U_Rel_Estoque_Novo_SQL::FiltroMaximo;
        case Tipo::Ambos:
            break;
        }
        return U_Rel_Estoque_Novo_SQL::FiltroAmbos;
    }

    // Replacement of ":ORDEM" (material query only).
    QString substituicaoOrdem() const
    {
        return U_Rel_Estoque_Novo_SQL::Ordem(quebraFamiliaGrupo, ordem == Ordem::Codigo
                                                                     ? QStringLiteral("CODIGO_MATERIAL")
                                                                     : QStringLiteral("NOME"));
    }

    // The statement of this run: the design-time text of the query of its path with both
    // markers replaced (every occurrence, in every line, as SubstituirNoSQL does).
    QStringList textoSql() const
    {
        QStringList linhas = porFamilia() ? U_Rel_Estoque_Novo_SQL::Q_Relatorio_Familia
                                          : U_Rel_Estoque_Novo_SQL::Q_Relatorio;
        const QString ordemSql = substituicaoOrdem();
        for (QString &linha : linhas) {
            if (!porFamilia())
                linha.replace(QStringLiteral(":ORDEM"), ordemSql);
            linha.replace(QStringLiteral("/*FILTRO*/"), filtro());
        }
        return linhas;
    }

    // Binds every parameter of the report queries, in the order the run has always bound
    // them. A name the statement does not take is left out (shortened statements of tests
    // take some); one it takes and this leaves unbound fails when the query opens.
    void bind(vorne::db::Query &q) const
    {
        const auto numero = [&q](const char *nome, double valor) {
            const QString n = QLatin1String(nome);
            if (q.hasParam(n))
                q.setParamFloat(n, valor);
        };
        const auto data = [&q](const char *nome, const QDate &valor) {
            const QString n = QLatin1String(nome);
            if (q.hasParam(n))
                q.setParamDate(n, valor);
        };
        const auto texto = [&q](const char *nome, const QString &valor) {
            const QString n = QLatin1String(nome);
            if (q.hasParam(n))
                q.setParamText(n, valor);
        };
        numero("IGNORA_ZERO", ignoraZero ? 1 : 0);
        numero("CODIGO_ALMOXARIFADO", almoxarifado);
        numero("CODIGO_FAMILIA", familia);
        numero("CODIGO_GRUPO", grupo);
        numero("CODIGO_MATERIAL", material);
        numero("EMPRESA", empresa);
        numero("IDENTIFICACAO", identificacao);
        data("DATA_INICIAL", dataInicial());
        data("DATA_FINAL", dataFinal);
        data("DATA_BASE", dataBase);
        texto("FLAG", flag());
        numero("MESES", meses);
        numero("ID_ENDERECO_ALMOXARIFADO", endereco);
        texto("DURACAO", duracao == Duracao::Meses ? QStringLiteral("M") : QStringLiteral("D"));
        // An unticked class binds the empty text, which is NULL and matches no class.
        texto("X", x ? QStringLiteral("X") : QString());
        texto("Y", y ? QStringLiteral("Y") : QString());
        texto("Z", z ? QStringLiteral("Z") : QString());
        // "D" is the state of an unblocked material, "B" of a blocked one.
        texto("tipo", bloqueados ? QStringLiteral("B") : QStringLiteral("D"));
    }
};
