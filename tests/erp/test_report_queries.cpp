// Both report queries, assembled from the report window's design-time texts with each marker replacement,
// run through the "ORACLE" driver on the handmade fixture. Expected rows and figures are
// worked out by hand from tests/support/erp_fixture.cpp (period 2024-01-15 to 2024-04-15, 3 months, base
// date 2024-04-15). Every case on a database folder and on a PostgreSQL server built from it
// (skipped without a cluster), with the same code.

#include <QDate>
#include <gtest/gtest.h>
#include <tuple>

#include "erp/schema.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/postgres.h"
#include "tests/support/server_erp.h"
#include "report/ParametrosRelatorio.h"

using namespace erptest;

namespace {

using P = ParametrosRelatorio;

// The filters the tests start from: every record of every kind of the fixture's day.
struct Filters : P {
    Filters()
    {
        tipo = Tipo::Ambos;
        dataFinal = QDate(2024, 4, 15);
        dataBase = QDate(2024, 4, 15); // the run binds calendar dates
    }
};

using erptest::Backend;

// The fixture on each backend, built once per test suite, and a session logged on to it.
class ReportFixtures : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        for (int b = 0; b < 2; ++b) {
            s_sessions[b].reset();
            s_fixtures[b].reset();
        }
    }
    virtual Backend backend() const = 0;
    void SetUp() override
    {
        if (backend() == Backend::PostgreSQL)
            VORNE_NEED_POSTGRES();
        const int b = int(backend());
        if (!s_fixtures[b]) {
            s_fixtures[b] = std::make_unique<erptest::BackendFixture>(backend());
            s_sessions[b] = s_fixtures[b]->logon(database());
        }
    }
    // The session's Database name on this backend.
    QString database() const
    {
        return backend() == Backend::SQLite ? QStringLiteral("Report_Test") : QStringLiteral("Report_Test_PG");
    }

    // Assembles and binds the query as the report run does, and returns its rows.
    std::vector<QVariantMap> run(const P &f) const { return run(f, database()); }
    static std::vector<QVariantMap> run(const P &f, const QString &database)
    {
        vorne::db::Query q(database);
        q.setText(f.textoSql());
        f.bind(q);
        q.open();
        return allRows(q);
    }
    // "warehouse/material" on the material path, "material" on the family path.
    static QStringList keys(const std::vector<QVariantMap> &rows)
    {
        QStringList out;
        for (const QVariantMap &r : rows) {
            const QString m = QString::number(r.value(QStringLiteral("CODIGO_MATERIAL")).toLongLong());
            out << (r.contains(QStringLiteral("CODIGO_ALMOXARIFADO"))
                        ? QString::number(r.value(QStringLiteral("CODIGO_ALMOXARIFADO")).toLongLong()) + QLatin1Char('/') + m
                        : m);
        }
        return out;
    }
    static std::unique_ptr<erptest::BackendFixture> s_fixtures[2];
    static std::unique_ptr<vorne::db::Database> s_sessions[2];
};
std::unique_ptr<erptest::BackendFixture> ReportFixtures::s_fixtures[2];
std::unique_ptr<vorne::db::Database> ReportFixtures::s_sessions[2];

class ReportQueries : public ReportFixtures, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
};

struct RowCase {
    const char *name;
    Filters filters;
    QStringList expected; // keys, in the order the query must return them
};

void PrintTo(const RowCase &c, std::ostream *os) { *os << c.name; }

Filters with(std::function<void(P &)> change)
{
    Filters f;
    change(f);
    return f;
}

class ReportRows : public ReportFixtures, public ::testing::WithParamInterface<std::tuple<Backend, RowCase>> {
protected:
    Backend backend() const override { return std::get<0>(GetParam()); }
};

const QStringList L(std::initializer_list<const char *> keys)
{
    QStringList out;
    for (const char *k : keys)
        out << QString::fromLatin1(k);
    return out;
}

// clang-format off
const RowCase kRowCases[] = {
    // Every record with a known stock; none without XYZ (103), identification (104), blocked
    // (105, 107) or stock (102 in 10). 106 is active: "D" beside "B" on its latest date.
    {"ambos_by_warehouse_family_group", Filters{},
     L({"10/100", "10/101", "10/108", "20/100", "20/101", "20/106", "20/108", "30/102"})},
    // Stock equal to the minimum (10/100) is listed.
    {"minimo", with([](P &f) { f.tipo = P::Tipo::Minimo; }), L({"10/100", "10/108", "20/106", "30/102"})},
    {"maximo", with([](P &f) { f.tipo = P::Tipo::Maximo; }), L({"20/100"})},
    // 20/101 has no minimum.
    {"ambos_ignoring_zero", with([](P &f) { f.ignoraZero = true; }),
     L({"10/100", "10/101", "10/108", "20/100", "20/106", "20/108", "30/102"})},
    {"minimo_ignoring_zero", with([](P &f) { f.tipo = P::Tipo::Minimo; f.ignoraZero = true; }),
     L({"10/100", "10/108", "20/106", "30/102"})},
    {"minimo_blocked", with([](P &f) { f.tipo = P::Tipo::Minimo; f.bloqueados = true; }),
     L({"10/107", "10/105"})}, // by family: 107 is a fastener, 105 a glove
    // Warehouse break only, by name: Fita < Parafuso < Porca borboleta < Porca sextavada.
    {"warehouse_break_by_name", with([](P &f) { f.quebraFamiliaGrupo = false; f.ordem = P::Ordem::Nome; }),
     L({"10/108", "10/100", "10/101", "20/108", "20/100", "20/106", "20/101", "30/102"})},
    {"company_2", with([](P &f) { f.empresa = 2; }), L({"30/102"})},
    {"warehouse_20", with([](P &f) { f.almoxarifado = 20; }), L({"20/100", "20/101", "20/106", "20/108"})},
    {"address_101", with([](P &f) { f.endereco = 101; }), L({"10/100", "10/101"})},
    {"family_1_group_2", with([](P &f) { f.familia = 1; f.grupo = 2; }), L({"10/101", "20/101", "20/106"})},
    {"identification_2", with([](P &f) { f.identificacao = 2; }), L({"30/102"})},
    {"material_106", with([](P &f) { f.material = 106; }), L({"20/106"})},
    // An empty class text is NULL and matches nothing.
    {"class_x_only", with([](P &f) { f.y = false; f.z = false; }), L({"10/100", "10/108", "20/100", "20/108"})},
    {"no_class", with([](P &f) { f.x = f.y = f.z = false; }), L({})},
    // Family path: 108 in warehouses 10 and 20 agrees in every column and gives one row.
    {"family_ambos", with([](P &f) { f.quebraAlmoxarifado = false; }), L({"100", "100", "101", "101", "106", "102", "108"})},
    {"family_minimo", with([](P &f) { f.quebraAlmoxarifado = false; f.tipo = P::Tipo::Minimo; }), L({"106", "102"})},
    {"family_maximo", with([](P &f) { f.quebraAlmoxarifado = false; f.tipo = P::Tipo::Maximo; }), L({"100", "101", "108"})},
    {"family_warehouse_10", with([](P &f) { f.quebraAlmoxarifado = false; f.almoxarifado = 10; }), L({"100", "101", "108"})},
};
// clang-format on

TEST_P(ReportRows, ListsTheWorkedOutRecords)
{
    const RowCase &c = std::get<1>(GetParam());
    EXPECT_EQ(keys(run(c.filters)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Fixture, ReportRows, ::testing::Combine(erptest::bothBackends(), ::testing::ValuesIn(kRowCases)),
                         [](const auto &info) {
                             return std::string(std::get<1>(info.param).name)
                                 + (std::get<0>(info.param) == Backend::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

struct Figures {
    const char *key;
    QVariant estoque, minimo, media, pendente, solicitada, descricao, duracao, qtde;
};

void expectFigures(const std::vector<QVariantMap> &rows, const QStringList &keys, const Figures &f)
{
    const int i = int(keys.indexOf(QString::fromLatin1(f.key)));
    ASSERT_GE(i, 0) << f.key;
    const QVariantMap &r = rows[size_t(i)];
    const std::pair<const char *, QVariant> cols[] = {
        {"ESTOQUE", f.estoque}, {"ESTOQUE_MINIMO", f.minimo}, {"MEDIA_CONSUMO_MAXIMO", f.media},
        {"QUANTIDADE_PENDENTE", f.pendente}, {"QUANTIDADE_SOLICITADA", f.solicitada},
        {"DESCRICAO", f.descricao}, {"DURACAO", f.duracao}, {"QTDE_P_ESTOQUE_MINIMO", f.qtde}};
    for (const auto &[col, want] : cols) {
        const QVariant got = r.value(QString::fromLatin1(col));
        if (!want.isValid()) {
            EXPECT_TRUE(isNullValue(got)) << f.key << ' ' << col << " = " << got.toString().toStdString();
        } else if (want.typeId() == QMetaType::QString) {
            EXPECT_EQ(got.toString(), want.toString()) << f.key << ' ' << col;
        } else {
            ASSERT_FALSE(isNullValue(got)) << f.key << ' ' << col;
            EXPECT_NEAR(got.toDouble(), want.toDouble(), 1e-9) << f.key << ' ' << col;
        }
    }
}

const QVariant N; // NULL
const QString kCorredorA = QStringLiteral("Corredor A - Estante 01");
const QString kRua1 = QStringLiteral("Rua 1 - Prateleira 1");

TEST_P(ReportQueries, MaterialFiguresInDays)
{
    const auto rows = run(Filters{});
    const QStringList k = keys(rows);
    // Consumption 10/100: (30 + 60 + 30) / 3 = 40; duration 50 * 30 / 40 = 37.5 days.
    expectFigures(rows, k, {"10/100", 50, 50, 40, 100, 30, kCorredorA, 37.5, 0});
    expectFigures(rows, k, {"10/101", 45, 30, 3, 0, 5, kCorredorA, 450, 15});
    // Average consumption 0 gives duration 0; no address gives a NULL description.
    expectFigures(rows, k, {"10/108", 4, 5, 0, 0, 0, N, 0, -1});
    expectFigures(rows, k, {"20/100", 120, 10, 15, 0, 0, N, 240, 110});
    // No minimum: the difference takes 0 in its place.
    expectFigures(rows, k, {"20/101", 0, N, 0, 0, 0, N, 0, 0});
    expectFigures(rows, k, {"20/106", 5, 10, 4, 0, 0, kRua1, 37.5, -5});
    expectFigures(rows, k, {"30/102", 2, 5, 0, 18, 0, N, 0, -3});

    const QVariantMap &first = rows.front();
    EXPECT_EQ(first.value(QStringLiteral("USUARIO")).toString(), QStringLiteral("ANA"));
    EXPECT_EQ(first.value(QStringLiteral("DESCRICAO_ALMOXARIFADO")).toString(), QStringLiteral("10 - Almoxarifado Central"));
    EXPECT_EQ(first.value(QStringLiteral("NOME_ALMOXARIFADO")).toString(), QStringLiteral("Almoxarifado Central"));
    EXPECT_EQ(first.value(QStringLiteral("DESCRICAO_FAMILIA")).toString(), QStringLiteral("1 - Fixadores"));
    EXPECT_EQ(first.value(QStringLiteral("DESCRICAO_GRUPO")).toString(), QStringLiteral("1 - Parafusos"));
    EXPECT_EQ(first.value(QStringLiteral("FAMILIA_GRUPO")).toString(), QStringLiteral("Fixadores - Parafusos"));
    EXPECT_EQ(first.value(QStringLiteral("UND")).toString(), QStringLiteral("PC"));
    EXPECT_EQ(first.value(QStringLiteral("XYZ")).toString(), QStringLiteral("X"));
    EXPECT_EQ(first.value(QStringLiteral("NOME")).toString(), QStringLiteral("Parafuso sextavado M8 x 30 zincado"));
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("ESTOQUE_MAXIMO")).toDouble(), 200);
    EXPECT_EQ(first.value(QStringLiteral("CODIGO_EMPRESA")).toInt(), 1);
}

TEST_P(ReportQueries, MaterialFiguresInMonths)
{
    Filters f;
    f.duracao = P::Duracao::Meses;
    const auto rows = run(f);
    const QStringList k = keys(rows);
    expectFigures(rows, k, {"10/100", 50, 50, 40, 100, 30, kCorredorA, 1.25, 0});
    expectFigures(rows, k, {"20/100", 120, 10, 15, 0, 0, N, 8, 110});
    expectFigures(rows, k, {"10/108", 4, 5, 0, 0, 0, N, 0, -1});
}

TEST_P(ReportQueries, ZeroMonthsGivesZeroConsumption)
{
    Filters f;
    f.meses = 0;
    const auto rows = run(f);
    const QStringList k = keys(rows);
    ASSERT_EQ(k.size(), 8);
    for (const QVariantMap &r : rows) {
        EXPECT_DOUBLE_EQ(r.value(QStringLiteral("MEDIA_CONSUMO_MAXIMO")).toDouble(), 0);
        EXPECT_DOUBLE_EQ(r.value(QStringLiteral("DURACAO")).toDouble(), 0);
    }
}

TEST_P(ReportQueries, FamilyFigures)
{
    Filters f;
    f.quebraAlmoxarifado = false;
    auto rows = run(f);
    // Rows of one material come in no fixed order; put the larger minimum first.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        const auto key = [](const QVariantMap &r) {
            return std::make_tuple(r.value(QStringLiteral("CODIGO_FAMILIA")).toInt(),
                                   r.value(QStringLiteral("CODIGO_GRUPO")).toInt(),
                                   r.value(QStringLiteral("CODIGO_MATERIAL")).toInt(),
                                   -r.value(QStringLiteral("ESTOQUE_MINIMO")).toDouble());
        };
        return key(a) < key(b);
    });
    QStringList k = keys(rows);
    ASSERT_EQ(k, L({"100", "100", "101", "101", "106", "102", "108"}));
    EXPECT_FALSE(rows.front().contains(QStringLiteral("CODIGO_ALMOXARIFADO")));
    EXPECT_FALSE(rows.front().contains(QStringLiteral("NOME_ALMOXARIFADO")));
    // Company-wide stock 50 + 120 = 170; consumption of all warehouses (120 + 45) / 3 = 55;
    // ordered in all warehouses of the company: 100; duration 170 * 30 / 55 = 92.727.
    k[0] = QStringLiteral("100a");
    k[1] = QStringLiteral("100b");
    k[2] = QStringLiteral("101a");
    k[3] = QStringLiteral("101b");
    expectFigures(rows, k, {"100a", 170, 50, 55, 100, 30, kCorredorA, 92.727, 120});
    expectFigures(rows, k, {"100b", 170, 10, 55, 100, 0, N, 92.727, 160});
    expectFigures(rows, k, {"101a", 45, 30, 3, 0, 5, kCorredorA, 450, 15});
    expectFigures(rows, k, {"101b", 45, N, 3, 0, 0, N, 450, 45});
    expectFigures(rows, k, {"106", 5, 10, 4, 0, 0, kRua1, 37.5, -5});
    expectFigures(rows, k, {"102", 2, 5, 0, 18, 0, N, 0, -3});
    // Warehouses 10 and 20: 4 + 6.
    expectFigures(rows, k, {"108", 10, 5, 0, 0, 0, N, 0, 5});
}

TEST_P(ReportQueries, FamilyFiguresForOneWarehouse)
{
    Filters f;
    f.quebraAlmoxarifado = false;
    f.almoxarifado = 10;
    const auto rows = run(f);
    const QStringList k = keys(rows);
    expectFigures(rows, k, {"100", 50, 50, 40, 100, 30, kCorredorA, 37.5, 0});
    expectFigures(rows, k, {"101", 45, 30, 3, 0, 5, kCorredorA, 450, 15});
    expectFigures(rows, k, {"108", 4, 5, 0, 0, 0, N, 0, -1});
}

// Orders placed or closed between runs, by another connection or by this one, show at once.
// On a folder, on a fixture of its own, since it changes orders and grants; on a server the
// suite's (a second ERP cannot be built beside it: accounts are the cluster's), with the
// order removed again.
TEST_P(ReportQueries, SeesOrdersChangedBetweenRuns)
{
    std::unique_ptr<erptest::BackendFixture> own;
    std::unique_ptr<vorne::db::Database> session;
    QString banco = database();
    const erptest::BackendFixture *fixture = s_fixtures[int(backend())].get();
    if (backend() == Backend::SQLite) {
        banco = QStringLiteral("Report_Orders");
        own = std::make_unique<erptest::BackendFixture>(backend());
        session = own->logon(banco);
        fixture = own.get();
    }
    const erptest::BackendFixture &propria = *fixture;
    auto pendente = [&banco](const char *key) {
        const auto rows = run(Filters{}, banco);
        const QStringList k = keys(rows);
        const int i = int(k.indexOf(QString::fromLatin1(key)));
        return i < 0 ? -1.0 : rows[size_t(i)].value(QStringLiteral("QUANTIDADE_PENDENTE")).toDouble();
    };
    EXPECT_EQ(pendente("10/101"), 0);
    propria.rawExec(QStringLiteral("INSERT INTO VORNE_MAT.PEDIDO_COMPRA VALUES (9, 1, '2024-04-12 10:00:00', 'Fornecedor D', 'A');"
                                   "INSERT INTO VORNE_MAT.PEDIDO_COMPRA_ITEM VALUES (9, 1, 101, 10, 12, 0);"));
    EXPECT_EQ(pendente("10/101"), 12);
    if (backend() == Backend::PostgreSQL)
        propria.rawExec(QStringLiteral("DELETE FROM VORNE_MAT.PEDIDO_COMPRA_ITEM WHERE NUMERO_PEDIDO = 9;"
                                       "DELETE FROM VORNE_MAT.PEDIDO_COMPRA WHERE NUMERO_PEDIDO = 9"));
    // On a folder only: grants written to VORNE.PRIVILEGIO count from the session's next SET
    // ROLE there; a server made its GRANTs when it was built.
    if (backend() == Backend::PostgreSQL)
        return;
    auto exec = [&banco](const QString &sql) {
        vorne::db::Query q(banco);
        q.setText(sql);
        q.execute();
    };
    // Changes on the report's own connection too: a session that may also edit orders (its
    // new grants count from its next SET ROLE).
    {
        vorne::erp::ErpDatabase other(propria.folder);
        for (const char *privilege : {"SELECT", "UPDATE"})
            for (const char *table : {"VORNE_MAT.PEDIDO_COMPRA", "VORNE_MAT.PEDIDO_COMPRA_ITEM"})
                vorne::erp::grantPrivilege(other.handle(), erptest::kAna, QLatin1String(privilege), QLatin1String(table));
    }
    exec(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY ") + erptest::kRolePassword);
    exec(QStringLiteral("UPDATE VORNE_MAT.PEDIDO_COMPRA SET SITUACAO = 'F' WHERE NUMERO_PEDIDO = 9"));
    EXPECT_EQ(pendente("10/101"), 0);
}

// Running the same text twice (translation cached) and then another kind gives each its rows.
TEST_P(ReportQueries, RunsAgainWithOtherChoices)
{
    Filters mi;
    mi.tipo = P::Tipo::Minimo;
    Filters ma;
    ma.tipo = P::Tipo::Maximo;
    EXPECT_EQ(keys(run(mi)).size(), 4);
    EXPECT_EQ(keys(run(mi)).size(), 4);
    EXPECT_EQ(keys(run(ma)), L({"20/100"}));
}


// Read forward as the report reads them, the rows are those a full read gives, in the same
// order. Whether an index gives that order is the planner's choice by the database's
// statistics (this handmade one has none; bench_report says it of a demo database); the
// family path groups its rows (GROUP BY), so its first row always costs the whole result.
TEST_P(ReportQueries, ReadForwardInReportOrder)
{
    const struct {
        const char *name;
        P::Ordem ordem;
        bool almoxarifado, familiaGrupo;
    } cases[] = {
        {"both_breaks_by_code", P::Ordem::Codigo, true, true},
        {"both_breaks_by_name", P::Ordem::Nome, true, true},
        {"warehouse_by_code", P::Ordem::Codigo, true, false},
        {"family_path", P::Ordem::Codigo, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Filters f;
        f.ordem = c.ordem;
        f.quebraAlmoxarifado = c.almoxarifado;
        f.quebraFamiliaGrupo = c.familiaGrupo;
        const std::vector<QVariantMap> expected = run(f);
        ASSERT_GT(expected.size(), 2u);
        vorne::db::Query q(database());
        q.setForwardOnly(true);
        q.setText(f.textoSql());
        f.bind(q);
        q.open();
        // Whether the rows were sorted before the first is known of SQLite only; the server
        // sorts out of sight, behind its cursor.
        if (f.porFamilia() && backend() == Backend::SQLite) {
            EXPECT_TRUE(q.sortedBeforeFirstRow());
        }
        QStringList rows;
        for (; !q.eof(); q.next())
            rows << q.field(QStringLiteral("CODIGO_MATERIAL")).asString() + QLatin1Char('/')
                        + q.field(QStringLiteral("ESTOQUE")).asString();
        QStringList want;
        for (const QVariantMap &r : expected)
            want << QString::number(r.value(QStringLiteral("CODIGO_MATERIAL")).toLongLong()) + QLatin1Char('/')
                        + vorne::db::Field(QString(), r.value(QStringLiteral("ESTOQUE"))).asString();
        EXPECT_EQ(rows, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportQueries, erptest::bothBackends(), erptest::backendName);

} // namespace

namespace {

// A write between the rows of a report read forward. On a folder it is written. On a server
// the report reads one read-only snapshot until its last row, so the write fails and says
// why, and the report reads on; after it the same write goes through.
TEST_P(ReportQueries, WriteWhileTheReportIsReadForward)
{
    Filters f;
    vorne::db::Query q(database());
    q.setForwardOnly(true);
    q.setText(f.textoSql());
    f.bind(q);
    q.open();
    vorne::db::Query w(database());
    w.setText(QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*X', 'y', 9)"));
    const QString count = QStringLiteral("select count(*) from vorne.vorne_session where name = '*BDE*X'");
    if (backend() == Backend::SQLite) {
        EXPECT_NO_THROW(w.execute());
    } else {
        try {
            w.execute();
            ADD_FAILURE() << "a write inside the report's read-only snapshot went through";
        } catch (const vorne::db::DatabaseError &e) {
            EXPECT_EQ(e.code(), 16000);
            EXPECT_TRUE(e.message().contains(QLatin1String("a report is being read on this connection")))
                << e.message().toStdString();
        }
    }
    int rows = 0;
    for (; !q.eof(); q.next())
        ++rows;
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(erptest::scalar(database(), count), backend() == Backend::SQLite ? QStringLiteral("1") : QStringLiteral("0"));
    if (backend() == Backend::PostgreSQL) {
        EXPECT_NO_THROW(w.execute());
    }
    EXPECT_EQ(erptest::scalar(database(), count), QStringLiteral("1"));
    w.setText(QStringLiteral("delete vorne.vorne_session where name = '*BDE*X'"));
    w.execute();
}

} // namespace
