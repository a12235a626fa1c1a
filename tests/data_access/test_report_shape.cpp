// A miniature of the stock report's statements: comma-joined FROM list with a (+) outer
// join, DECODE filters with repeated parameters, a correlated NVL((select max ...)) blocking
// check, routine calls with SYSDATE, an outer select over the inner select T, GROUP BY and
// ORDER BY. Figures worked out by hand from the fixture (see fixture.cpp): the test routine
// TESTE.ESTOQUE gives material * 10 + warehouse, TESTE.SOMA(material, :MESES) the average.

#include <functional>
#include <tuple>

#include "fixture.h"
#include "report/ParametrosRelatorio.h"

namespace vorne::db::test {
namespace {

const QStringList kInner = {
    QStringLiteral("SELECT USER USUARIO,"),
    QStringLiteral("  ALMOXARIFADO.CODIGO_EMPRESA,"),
    QStringLiteral("  ALMOXARIFADO.CODIGO_ALMOXARIFADO,"),
    QStringLiteral("  TO_CHAR(ALMOXARIFADO.CODIGO_ALMOXARIFADO || ' - ' || ALMOXARIFADO.NOME) DESCRICAO_ALMOXARIFADO,"),
    QStringLiteral("  FAMILIA.CODIGO_FAMILIA,"),
    QStringLiteral("  TO_CHAR(FAMILIA.NOME || ' - ' || GRUPO.NOME) FAMILIA_GRUPO,"),
    QStringLiteral("  MATERIAL.CODIGO_MATERIAL,"),
    QStringLiteral("  MATERIAL.NOME,"),
    QStringLiteral("  ROUND(ESTOQUE.ESTOQUE_MINIMO,3) ESTOQUE_MINIMO,"),
    QStringLiteral("  ROUND(ESTOQUE.ESTOQUE_MAXIMO,3) ESTOQUE_MAXIMO,"),
    QStringLiteral("  TESTE.ESTOQUE(MATERIAL.CODIGO_MATERIAL, ALMOXARIFADO.CODIGO_ALMOXARIFADO,SYSDATE) ESTOQUE,"),
    QStringLiteral("  ROUND(TESTE.SOMA(MATERIAL.CODIGO_MATERIAL,:MESES),3) MEDIA_CONSUMO_MAXIMO,"),
    QStringLiteral("  E.DESCRICAO"),
    QStringLiteral("FROM VORNE_MAT.MATERIAL, VORNE_MAT.ALMOXARIFADO, VORNE_MAT.GRUPO, VORNE_MAT.FAMILIA,"),
    QStringLiteral("     VORNE_MAT.ESTOQUE, VORNE_MAT.ENDERECO_ALMOXARIFADO E"),
    QStringLiteral("WHERE MATERIAL.CODIGO_MATERIAL = ESTOQUE.CODIGO_MATERIAL"),
    QStringLiteral("AND ESTOQUE.CODIGO_ALMOXARIFADO = ALMOXARIFADO.CODIGO_ALMOXARIFADO"),
    QStringLiteral("AND MATERIAL.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA"),
    QStringLiteral("AND MATERIAL.CODIGO_GRUPO = GRUPO.CODIGO_GRUPO"),
    QStringLiteral("AND GRUPO.CODIGO_FAMILIA = FAMILIA.CODIGO_FAMILIA"),
    QStringLiteral("AND E.ID_ENDERECO_ALMOXARIFADO(+) = ESTOQUE.ID_ENDERECO_ALMOXARIFADO"),
    QStringLiteral("AND ALMOXARIFADO.CODIGO_EMPRESA = DECODE(:EMPRESA, 0, ALMOXARIFADO.CODIGO_EMPRESA, :EMPRESA)"),
    QStringLiteral("AND ALMOXARIFADO.CODIGO_ALMOXARIFADO = DECODE(:CODIGO_ALMOXARIFADO, 0, "
                   "ALMOXARIFADO.CODIGO_ALMOXARIFADO, :CODIGO_ALMOXARIFADO)"),
    QStringLiteral("AND MATERIAL.XYZ IN (:X, :Y, :Z)"),
    QStringLiteral("AND NVL(ESTOQUE.ID_ENDERECO_ALMOXARIFADO,0) = DECODE(:ID_ENDERECO_ALMOXARIFADO, 0  ,"
                   "NVL( ESTOQUE.ID_ENDERECO_ALMOXARIFADO ,0) ,:ID_ENDERECO_ALMOXARIFADO)"),
    QStringLiteral("AND :tipo = NVL((select max(h.tipo) from vorne_mat.historico_bloqueio_material h"),
    QStringLiteral("   where h.codigo_material = MATERIAL.codigo_material and h.data = (select max(data)"),
    QStringLiteral("   from vorne_mat.historico_bloqueio_material where codigo_material = MATERIAL.codigo_material)),'D')"),
    QStringLiteral(" AND DECODE(:IGNORA_ZERO, 1, ESTOQUE.ESTOQUE_MINIMO, 1) > 0 "),
};

QStringList materialQuery()
{
    QStringList q = {
        QStringLiteral("SELECT  T.*,"),
        QStringLiteral("DECODE(T.MEDIA_CONSUMO_MAXIMO,0,0,DECODE(:DURACAO,'M',ROUND((T.ESTOQUE / T.MEDIA_CONSUMO_MAXIMO),3),"
                       "ROUND(((T.ESTOQUE * 30) / T.MEDIA_CONSUMO_MAXIMO),3))) DURACAO,"),
        QStringLiteral("NVL(ESTOQUE, 0) - NVL(ESTOQUE_MINIMO, 0) AS QTDE_P_ESTOQUE_MINIMO"),
        QStringLiteral("FROM ("),
    };
    q += kInner;
    q += {QStringLiteral(") T"),
        QStringLiteral("WHERE (((T.ESTOQUE <= T.ESTOQUE_MINIMO) AND (:FLAG = 'MI'))"),
        QStringLiteral("OR ((T.ESTOQUE >= T.ESTOQUE_MAXIMO) AND (:FLAG = 'MA'))"),
        QStringLiteral("OR ((T.ESTOQUE = T.ESTOQUE) AND (:FLAG = 'T')))"),
        QStringLiteral("ORDER BY CODIGO_ALMOXARIFADO, CODIGO_MATERIAL")};
    return q;
}

QStringList familyQuery()
{
    QStringList q = {QStringLiteral("SELECT USUARIO, CODIGO_FAMILIA, FAMILIA_GRUPO, CODIGO_MATERIAL, NOME, MEDIA_CONSUMO_MAXIMO,"),
        QStringLiteral("NVL(MEDIA_CONSUMO_MAXIMO, 0) - 1 AS QTDE"), QStringLiteral("FROM (")};
    q += kInner;
    q += {QStringLiteral(") T"), QStringLiteral("WHERE ((T.ESTOQUE = T.ESTOQUE) AND (:FLAG = 'T'))"),
        QStringLiteral("GROUP BY USUARIO, CODIGO_FAMILIA, FAMILIA_GRUPO, CODIGO_MATERIAL, NOME, MEDIA_CONSUMO_MAXIMO"),
        QStringLiteral("ORDER BY  CODIGO_FAMILIA, CODIGO_MATERIAL")};
    return q;
}

using P = ParametrosRelatorio;

struct ShapeCase {
    const char *name;
    std::function<void(P &)> change; // over the defaults below
    QStringList rows;                // "warehouse/material/stock/duration/difference/address"
};

// Each case on a database folder and on a server.
class ReportShape : public DbFixture, public ::testing::WithParamInterface<std::tuple<ShapeCase, Backend>> {
protected:
    Backend backend() const override { return std::get<1>(GetParam()); }
    const ShapeCase &shape() const { return std::get<0>(GetParam()); }

    // Every record of every kind, 9 months, durations in months, class Z unticked; the
    // miniature takes only some of the report's parameters.
    static P defaults()
    {
        P p;
        p.tipo = P::Tipo::Ambos;
        p.meses = 9;
        p.duracao = P::Duracao::Meses;
        p.z = false; // unticked: matches no class
        return p;
    }
};

TEST_P(ReportShape, MaterialQueryGivesHandWorkedRows)
{
    Query q;
    q.setText(materialQuery());
    P p = defaults();
    if (shape().change)
        shape().change(p);
    p.bind(q);
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << QStringLiteral("%1/%2/%3/%4/%5/%6")
                    .arg(q.field(QStringLiteral("CODIGO_ALMOXARIFADO")).asString(),
                        q.field(QStringLiteral("CODIGO_MATERIAL")).asString(), q.field(QStringLiteral("ESTOQUE")).asString(),
                        q.field(QStringLiteral("DURACAO")).asString(),
                        q.field(QStringLiteral("QTDE_P_ESTOQUE_MINIMO")).asString(),
                        q.field(QStringLiteral("DESCRICAO")).isNull() ? QStringLiteral("-")
                                                                      : q.field(QStringLiteral("DESCRICAO")).asString());
    EXPECT_EQ(rows, shape().rows);
}

const ShapeCase kShapeCases[] = {
    // Material 4 has no XYZ class and material 3 is blocked: never listed with "D".
    // Records without an address stay, with an empty description (the outer join).
    // Durations in months: 20/10, 30/11, 30/10.
    {"all_active", {}, {"10/1/20/2/15/Rua A", "10/2/30/2.727/0/-", "20/1/30/3/19/-"}},
    {"days", [](P &p) { p.duracao = P::Duracao::Dias; },
        {"10/1/20/60/15/Rua A", "10/2/30/81.818/0/-", "20/1/30/90/19/-"}},
    // stock equal to the minimum is listed under Minimo
    {"minimum", [](P &p) { p.tipo = P::Tipo::Minimo; }, {"10/2/30/2.727/0/-"}},
    {"maximum", [](P &p) { p.tipo = P::Tipo::Maximo; }, {"20/1/30/3/19/-"}},
    // material 3: latest history row "B"
    {"blocked", [](P &p) { p.bloqueados = true; }, {"20/3/50/4.167/50/Rua B"}},
    // its minimum is 0, so ignoring zeros leaves nothing
    {"blocked_ignoring_zero", [](P &p) { p.bloqueados = true; p.ignoraZero = true; }, {}},
    {"warehouse_filter", [](P &p) { p.almoxarifado = 20; }, {"20/1/30/3/19/-"}},
    {"address_filter", [](P &p) { p.endereco = 100; }, {"10/1/20/2/15/Rua A"}},
    {"company_without_rows", [](P &p) { p.empresa = 2; }, {}},
    {"only_class_y", [](P &p) { p.x = false; }, {"10/2/30/2.727/0/-"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportShape,
    ::testing::Combine(::testing::ValuesIn(kShapeCases), bothBackends()),
    [](const ::testing::TestParamInfo<std::tuple<ShapeCase, Backend>> &i) {
        return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) == Backend::SQLite ? "_SQLite" : "_PostgreSQL");
    });

using ReportShapeFamily = BothBackends;

TEST_P(ReportShapeFamily, GroupByMergesWarehousesOfOneMaterial)
{
    Query q;
    q.setText(familyQuery());
    P p;
    p.tipo = P::Tipo::Ambos;
    p.meses = 9;
    p.bind(q);
    q.open();
    // material 1 has stock in two warehouses: one row
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldNames().first(), QStringLiteral("USUARIO"));
    EXPECT_EQ(q.field(QStringLiteral("USUARIO")).asString(),
              backend() == Backend::SQLite ? QStringLiteral("ANA") : QString::fromLatin1(kServerUser).toUpper());
    EXPECT_EQ(q.field(QStringLiteral("FAMILIA_GRUPO")).asString(), QStringLiteral("Fixacao - Parafusos"));
    EXPECT_EQ(q.field(QStringLiteral("CODIGO_MATERIAL")).asInteger(), 1);
    EXPECT_EQ(q.field(QStringLiteral("QTDE")).asFloat(), 9.0);
    q.next();
    EXPECT_EQ(q.field(QStringLiteral("CODIGO_MATERIAL")).asInteger(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportShapeFamily, bothBackends(), backendName);

} // namespace
} // namespace vorne::db::test
