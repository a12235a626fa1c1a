// Translation of the stock report's material-level statement (the largest statement the
// system runs), first time and from the cache. Target: well under 1 ms uncached.
// VORNE_BENCH_DUMP=1 prints the translated statement once.

#include <benchmark/benchmark.h>
#include <cstdio>

#include "platform/data_access/oracle.h"

namespace {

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

QString materialQuery()
{
    const QStringList lines = {
        QStringLiteral("SELECT  T.*,"),
        QStringLiteral("DECODE(T.MEDIA_CONSUMO_MAXIMO,0,0,DECODE(:DURACAO,'M',ROUND((T.ESTOQUE / T.MEDIA_CONSUMO_MAXIMO),3),"
                       "ROUND(((T.ESTOQUE * 30) / T.MEDIA_CONSUMO_MAXIMO),3))) DURACAO,"),
        QStringLiteral("NVL(ESTOQUE, 0) - NVL(ESTOQUE_MINIMO, 0) AS QTDE_P_ESTOQUE_MINIMO"),
        QStringLiteral("FROM ("),
        QStringLiteral("SELECT USER USUARIO,"),
        QStringLiteral("ALMOXARIFADO.CODIGO_EMPRESA,"),
        QStringLiteral("ALMOXARIFADO.CODIGO_ALMOXARIFADO,"),
        QStringLiteral("ALMOXARIFADO.NOME NOME_ALMOXARIFADO,"),
        QStringLiteral("TO_CHAR(ALMOXARIFADO.CODIGO_ALMOXARIFADO || ' - ' || ALMOXARIFADO.NOME) DESCRICAO_ALMOXARIFADO,"),
        QStringLiteral("FAMILIA.CODIGO_FAMILIA,"),
        QStringLiteral("FAMILIA.NOME NOME_FAMILIA,"),
        QStringLiteral("TO_CHAR(FAMILIA.CODIGO_FAMILIA || ' - ' || FAMILIA.NOME) DESCRICAO_FAMILIA,"),
        QStringLiteral("GRUPO.CODIGO_GRUPO,"),
        QStringLiteral("GRUPO.NOME NOME_GRUPO,"),
        QStringLiteral("TO_CHAR(GRUPO.CODIGO_GRUPO || ' - ' || GRUPO.NOME) DESCRICAO_GRUPO,"),
        QStringLiteral("TO_CHAR(FAMILIA.NOME || ' - ' || GRUPO.NOME) FAMILIA_GRUPO,"),
        QStringLiteral("MATERIAL.CODIGO_MATERIAL,"),
        QStringLiteral("MATERIAL.NOME,"),
        QStringLiteral("ROUND(ESTOQUE.ESTOQUE_MINIMO,3) ESTOQUE_MINIMO,"),
        QStringLiteral("ROUND(ESTOQUE.ESTOQUE_MAXIMO,3) ESTOQUE_MAXIMO,"),
        QStringLiteral("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(MATERIAL.CODIGO_MATERIAL, ALMOXARIFADO.CODIGO_ALMOXARIFADO,SYSDATE) ESTOQUE,"),
        QStringLiteral("MATERIAL.CODIGO_UNIDADE_MEDIDA UND,"),
        QStringLiteral("MATERIAL.XYZ,"),
        QStringLiteral("MATERIAL.CODIGO_IDENTIFICACAO,"),
        QStringLiteral("ROUND(VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES(MATERIAL.CODIGO_MATERIAL,:DATA_INICIAL,:DATA_FINAL,:MESES,"
                       "ALMOXARIFADO.CODIGO_ALMOXARIFADO),3) MEDIA_CONSUMO_MAXIMO,"),
        QStringLiteral("VORNE_MAT.F_QUANTIDADE_PENDENTE(MATERIAL.CODIGO_MATERIAL,ALMOXARIFADO.CODIGO_ALMOXARIFADO,"
                       "ALMOXARIFADO.CODIGO_EMPRESA,:DATA_BASE) QUANTIDADE_PENDENTE,"),
        QStringLiteral("VORNE_MAT.F_QUANTIDADE_SOLICITADA(MATERIAL.CODIGO_MATERIAL,ALMOXARIFADO.CODIGO_ALMOXARIFADO,"
                       "ALMOXARIFADO.CODIGO_EMPRESA,:DATA_BASE) QUANTIDADE_SOLICITADA,"),
        QStringLiteral("E.DESCRICAO"),
        QStringLiteral("FROM VORNE_MAT.MATERIAL, VORNE_MAT.ALMOXARIFADO, VORNE_MAT.GRUPO, VORNE_MAT.FAMILIA, "
                       "VORNE_MAT.ESTOQUE, VORNE_MAT.ENDERECO_ALMOXARIFADO E"),
        QStringLiteral("WHERE MATERIAL.CODIGO_MATERIAL = ESTOQUE.CODIGO_MATERIAL"),
        QStringLiteral("AND ESTOQUE.CODIGO_ALMOXARIFADO = ALMOXARIFADO.CODIGO_ALMOXARIFADO"),
        QStringLiteral("AND MATERIAL.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA"),
        QStringLiteral("AND MATERIAL.CODIGO_GRUPO = GRUPO.CODIGO_GRUPO"),
        QStringLiteral("AND GRUPO.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA"),
        QStringLiteral("AND E.ID_ENDERECO_ALMOXARIFADO(+) = ESTOQUE.ID_ENDERECO_ALMOXARIFADO"),
        QStringLiteral("AND ALMOXARIFADO.CODIGO_EMPRESA = DECODE(:EMPRESA, 0, ALMOXARIFADO.CODIGO_EMPRESA, :EMPRESA)"),
        QStringLiteral("AND ALMOXARIFADO.CODIGO_ALMOXARIFADO = DECODE(:CODIGO_ALMOXARIFADO, 0, ALMOXARIFADO.CODIGO_ALMOXARIFADO, "
                       ":CODIGO_ALMOXARIFADO)"),
        QStringLiteral("AND FAMILIA.CODIGO_FAMILIA = DECODE(:CODIGO_FAMILIA, 0, FAMILIA.CODIGO_FAMILIA, :CODIGO_FAMILIA)"),
        QStringLiteral("AND GRUPO.CODIGO_GRUPO = DECODE(:CODIGO_GRUPO, 0, GRUPO.CODIGO_GRUPO, :CODIGO_GRUPO)"),
        QStringLiteral("AND MATERIAL.CODIGO_MATERIAL = DECODE(:CODIGO_MATERIAL, 0, MATERIAL.CODIGO_MATERIAL, :CODIGO_MATERIAL)"),
        QStringLiteral("AND MATERIAL.CODIGO_IDENTIFICACAO = DECODE(:IDENTIFICACAO, 0, MATERIAL.CODIGO_IDENTIFICACAO, :IDENTIFICACAO)"),
        QStringLiteral("AND MATERIAL.XYZ IN (:X, :Y, :Z)"),
        QStringLiteral("AND NVL(ESTOQUE.ID_ENDERECO_ALMOXARIFADO,0) = DECODE(:ID_ENDERECO_ALMOXARIFADO, 0  ,"
                       "NVL( ESTOQUE.ID_ENDERECO_ALMOXARIFADO ,0) ,:ID_ENDERECO_ALMOXARIFADO)"),
        QStringLiteral("AND :tipo = NVL((select max(h.tipo) from vorne_mat.historico_bloqueio_material h"),
        QStringLiteral("  where h.codigo_material = MATERIAL.codigo_material"),
        QStringLiteral("    and h.data = (select max(data) from vorne_mat.historico_bloqueio_material"),
        QStringLiteral("                  where codigo_material = MATERIAL.codigo_material)),'D')"),
        QStringLiteral(" AND DECODE(:IGNORA_ZERO, 1, ESTOQUE.ESTOQUE_MINIMO, 1) > 0  AND DECODE(:IGNORA_ZERO, 1, "
                       "ESTOQUE.ESTOQUE_MAXIMO, 1) > 0 "),
        QStringLiteral(") T"),
        QStringLiteral("WHERE (((T.ESTOQUE <= T.ESTOQUE_MINIMO) AND (:FLAG = 'MI'))"),
        QStringLiteral("OR ((T.ESTOQUE >= T.ESTOQUE_MAXIMO) AND (:FLAG = 'MA'))"),
        QStringLiteral("OR ((T.ESTOQUE = T.ESTOQUE) AND (:FLAG = 'T')))"),
        QStringLiteral("ORDER BY CODIGO_ALMOXARIFADO, CODIGO_FAMILIA, CODIGO_GRUPO, NOME"),
    };
    return lines.join(QLatin1Char('\n'));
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

} // namespace

BENCHMARK_MAIN();
