// Translation of the stock report's material-level statement (the largest statement the
// system runs), first time and from the cache. Target: well under 1 ms uncached.
// Translation of a 20,000-term sum. Target: under 100 ms.
// VORNE_BENCH_DUMP=1 prints the translated statement once.

#include <benchmark/benchmark.h>
#include <cstdio>

#include "platform/data_access/routines.h"
#include "platform/data_access/translator.h"
#include "report/U_Rel_Estoque_Novo_SQL.h"

namespace {

// Every occurrence replaced in every line by itself, as SubstituirNoSQL does in the run.
QStringList substituir(QStringList lines, const QString &antigo, const QString &novo)
{
    for (QString &line : lines)
        line.replace(antigo, novo);
    return lines;
}

using namespace vorne::db;

// The routine names the statement calls; only their names matter to the translator.
extern "C" void benchRoutines(RoutineCatalog &c)
{
    const auto none = [](RoutineContext &, const QVariantList &) { return QVariant(); };
    c.addFunction(QStringLiteral("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO"), 3, 3, none);
    c.addFunction(QStringLiteral("VORNE_MAT.ESTOQUE_ATUAL"), 3, 3, none);
    c.addFunction(QStringLiteral("VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES"), 5, 5, none);
    c.addFunction(QStringLiteral("VORNE_MAT.F_QUANTIDADE_PENDENTE"), 4, 4, none);
    c.addFunction(QStringLiteral("VORNE_MAT.F_QUANTIDADE_SOLICITADA"), 4, 4, none);
}

// The material-level statement exactly as a run completes it (both breaks, sort by name,
// kind "Ambos"), from the same text the driver tests check.
QString materialQuery()
{
    QStringList sql = substituir(U_Rel_Estoque_Novo_SQL::Q_Relatorio, QStringLiteral(":ORDEM"),
                                 U_Rel_Estoque_Novo_SQL::Ordem(true, QStringLiteral("NOME")));
    sql = substituir(sql, QStringLiteral("/*FILTRO*/"), U_Rel_Estoque_Novo_SQL::FiltroAmbos);
    return sql.join(QLatin1Char('\n'));
}

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerRoutines(benchRoutines);
    if (qEnvironmentVariableIsSet("VORNE_BENCH_DUMP"))
        std::printf("%s\n", qPrintable(SqlTranslator::translate(materialQuery()).steps.front().sql));
}

void BM_TranslateMaterialQuery(benchmark::State &state)
{
    setUp();
    const QString sql = materialQuery();
    for (auto _ : state) {
        TranslatedStatement t = SqlTranslator::translate(sql);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_TranslateMaterialQuery)->Unit(benchmark::kMicrosecond);

void BM_TranslateMaterialQueryCached(benchmark::State &state)
{
    setUp();
    const QString sql = materialQuery();
    SqlTranslator::translateCached(sql);
    for (auto _ : state) {
        auto t = SqlTranslator::translateCached(sql);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_TranslateMaterialQueryCached)->Unit(benchmark::kMicrosecond);

// A sum of 20,000 terms: translation is linear in the length of the statement. Target:
// under 100 ms.
void BM_TranslateLongSum(benchmark::State &state)
{
    QString sql = QStringLiteral("SELECT 1");
    for (int i = 1; i < state.range(0); ++i)
        sql += QStringLiteral(" + 1");
    sql += QStringLiteral(" FROM DUAL");
    for (auto _ : state) {
        TranslatedStatement t = SqlTranslator::translate(sql);
        benchmark::DoNotOptimize(t);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TranslateLongSum)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
