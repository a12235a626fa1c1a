// The stored routines, called as the driver calls them, on the handmade fixture. Expected
// figures are worked out from the rows in tests/support/erp_fixture.cpp.

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sqlite3.h>

#include "platform/data_access/sqlite_bridge.h"
#include "platform/data_access/error.h"
#include "platform/data_access/pg_bridge.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/postgres.h"
#include "tests/support/server_erp.h"

using erptest::Connection;
using erptest::RoutineModule;
using vorne::db::DatabaseError;

namespace {

class Routines : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        erptest::createFixture(s_dir->filePath(QStringLiteral("db")));
        s_module = new RoutineModule;
    }
    static void TearDownTestSuite()
    {
        delete s_module;
        delete s_dir;
    }
    void SetUp() override { conn = std::make_unique<Connection>(folder(), erptest::kAna); }
    void TearDown() override
    {
        if (conn)
            conn->close();
    }

    static QString suiteFolder() { return s_dir->filePath(QStringLiteral("db")); }
    // The database this test's connections open: the suite's, or the test's own copy.
    QString folder() const { return m_copy.isEmpty() ? suiteFolder() : m_copy; }
    QVariant call(const char *name, const QVariantList &args = {})
    {
        auto body = s_module->functions.value(QString::fromLatin1(name).toUpper());
        if (!body)
            throw std::runtime_error(std::string("no function ") + name);
        return body(*conn, args);
    }
    void run(const char *name, const QVariantList &args = {})
    {
        auto body = s_module->procedures.value(QString::fromLatin1(name).toUpper());
        if (!body)
            throw std::runtime_error(std::string("no procedure ") + name);
        body(*conn, args);
    }
    qint64 count(const QString &sql)
    {
        vorne::db::sqlite::Statement st(conn->sqlite(), sql);
        st.step();
        return st.int64(0);
    }

    static QTemporaryDir *s_dir;
    static RoutineModule *s_module;
    std::unique_ptr<Connection> conn;
    QString m_copy; // empty: the suite's database
};
QTemporaryDir *Routines::s_dir = nullptr;
RoutineModule *Routines::s_module = nullptr;

// Tests that write the database, each on a copy of the suite's fixture: a check that fails
// half-way leaves nothing behind for the tests after it, and nothing is put back by hand.
class RoutinesOnCopy : public Routines {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_copyDir.isValid());
        m_copy = m_copyDir.filePath(QStringLiteral("db"));
        QDir().mkpath(m_copy);
        for (const QString &schema : vorne::erp::schemaNames()) {
            const QString file = schema + QStringLiteral(".sqlite");
            ASSERT_TRUE(QFile::copy(QDir(suiteFolder()).filePath(file), QDir(m_copy).filePath(file))) << file.toStdString();
        }
        Routines::SetUp();
    }

    QTemporaryDir m_copyDir;
};

struct Case {
    const char *name;      // case name: why the value is what it is
    const char *function;
    QVariantList args;
    QVariant expected;     // invalid: NULL
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class RoutineValues : public Routines, public ::testing::WithParamInterface<Case> {};

const QVariant kNull;
const QString kNow = QStringLiteral("2030-01-01 00:00:00");

// clang-format off
const Case kCases[] = {
    // Stock at a moment: balance 50 less what moved after the moment.
    {"stock_now_is_balance", "VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, kNow}, 50},
    {"stock_before_last_issue", "vorne_mat.estoque_atual_almoxarifado", {100, 10, QStringLiteral("2024-03-25 00:00:00")}, 80},
    // After 2024-02-20: +100 entry, -60 and -30 issues: 50 - 10 = 40.
    {"stock_before_entry_as_datetime", "VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO",
     {100, 10, QDateTime(QDate(2024, 2, 20), QTime(0, 0))}, 40},
    {"stock_date_only_text", "VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, QStringLiteral("2024-03-25")}, 80},
    {"stock_never_moved_is_null", "VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {102, 10, kNow}, kNull},
    {"stock_no_record_is_null", "VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 30, kNow}, kNull},
    {"stock_null_material", "VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {kNull, 10, kNow}, kNull},
    {"stock_codes_as_floats", "VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100.0, 20.0, kNow}, 120},
    // Company-wide: warehouses 10 and 20 of company 1.
    {"company_stock", "VORNE_MAT.ESTOQUE_ATUAL", {100, kNow, 1}, 170},
    {"company_stock_all_companies", "VORNE_MAT.ESTOQUE_ATUAL", {101, kNow, 0}, 45},
    {"company_stock_only_null_balances", "VORNE_MAT.ESTOQUE_ATUAL", {102, kNow, 1}, kNull},
    {"company_stock_other_company", "VORNE_MAT.ESTOQUE_ATUAL", {102, kNow, 2}, 2},
    {"company_stock_in_the_past", "VORNE_MAT.ESTOQUE_ATUAL", {100, QStringLiteral("2024-03-25 00:00:00"), 1}, 200},
    // Consumption 2024-01-15..2024-04-15: 30 + 60 + 30 (the last on the end day, 15:30);
    // the issue of 01-14 23:00 and the entry do not count. 120 / 3 = 40.
    {"consumption_warehouse", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {100, QStringLiteral("2024-01-15 00:00:00"), QStringLiteral("2024-04-15 00:00:00"), 3, 10}, 40},
    {"consumption_other_warehouse", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {100, QStringLiteral("2024-01-15 00:00:00"), QStringLiteral("2024-04-15 00:00:00"), 3, 20}, 15},
    // Warehouse 30 holds no stock record of material 100, only an issue on 04-16.
    {"consumption_warehouse_without_record", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {100, QStringLiteral("2024-01-15 00:00:00"), QStringLiteral("2024-04-16 00:00:00"), 3, 30}, 333},
    // All warehouses: 120 + 45 = 165 / 3 = 55.
    {"consumption_all_warehouses", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {100, QStringLiteral("2024-01-15 00:00:00"), QStringLiteral("2024-04-15 00:00:00"), 3, 0}, 55},
    {"consumption_two_months", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {100, QDateTime(QDate(2024, 1, 15), QTime(0, 0)), QDateTime(QDate(2024, 4, 15), QTime(0, 0)), 2, 10}, 60},
    {"consumption_fraction", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {106, QStringLiteral("2024-01-15 00:00:00"), QStringLiteral("2024-04-15 00:00:00"), 3, 20}, 4},
    {"consumption_zero_months_is_zero", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {100, QStringLiteral("2024-04-15 00:00:00"), QStringLiteral("2024-04-15 00:00:00"), 0, 10}, 0},
    {"consumption_without_issues", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {102, QStringLiteral("2024-01-15 00:00:00"), QStringLiteral("2024-04-15 00:00:00"), 3, 30}, 0},
    {"consumption_reversed_period", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {100, QStringLiteral("2024-04-15 00:00:00"), QStringLiteral("2024-01-15 00:00:00"), 3, 10}, 0},
    {"consumption_null_date", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES",
     {100, kNull, QStringLiteral("2024-04-15 00:00:00"), 3, 10}, kNull},
    // Orders: order 1 item 1 (150 - 50); the cancelled order and the later one do not count.
    {"pending_warehouse", "VORNE_MAT.F_QUANTIDADE_PENDENTE", {100, 10, 1, QStringLiteral("2024-04-15 10:00:00")}, 100},
    // Item 2 received more than ordered: counts 0, not -10.
    {"pending_over_received", "VORNE_MAT.F_QUANTIDADE_PENDENTE", {100, 20, 1, QStringLiteral("2024-04-15 10:00:00")}, 0},
    {"pending_all", "VORNE_MAT.F_QUANTIDADE_PENDENTE", {100, 0, 0, QStringLiteral("2024-04-15 00:00:00")}, 100},
    {"pending_later_base_date", "VORNE_MAT.F_QUANTIDADE_PENDENTE", {100, 10, 1, QStringLiteral("2024-04-25 00:00:00")}, 107},
    {"pending_other_company", "VORNE_MAT.F_QUANTIDADE_PENDENTE", {102, 0, 2, QStringLiteral("2024-04-15 00:00:00")}, 18},
    {"pending_wrong_company", "VORNE_MAT.F_QUANTIDADE_PENDENTE", {102, 0, 1, QStringLiteral("2024-04-15 00:00:00")}, 0},
    {"pending_null_base", "VORNE_MAT.F_QUANTIDADE_PENDENTE", {102, 0, 1, kNull}, kNull},
    // Requisitions: 40 - 10 served; the closed one does not count.
    {"requested_warehouse", "VORNE_MAT.F_QUANTIDADE_SOLICITADA", {100, 10, 1, QStringLiteral("2024-04-15 00:00:00")}, 30},
    {"requested_other_material", "VORNE_MAT.F_QUANTIDADE_SOLICITADA", {101, 10, 1, QStringLiteral("2024-04-15 00:00:00")}, 5},
    {"requested_before_request", "VORNE_MAT.F_QUANTIDADE_SOLICITADA", {100, 10, 1, QStringLiteral("2024-04-11 00:00:00")}, 0},
    // Rights of ANA: company 1 only.
    {"rights_granted", "VORNE.PERMISSAO_EMPRESA", {1}, 1},
    {"rights_as_float", "VORNE.Permissao_Empresa", {1.0}, 1},
    {"rights_not_granted", "VORNE.PERMISSAO_EMPRESA", {2}, 0},
    {"rights_null", "VORNE.PERMISSAO_EMPRESA", {kNull}, 0},
    // Error wordings.
    {"wording_erp_error", "vorne.pkg_erro.mensagem_erro",
     {QStringLiteral("ORA-20001: Material bloqueado para movimentação.\nORA-06512: at line 1")},
     QStringLiteral("Material bloqueado para movimentação.")},
    {"wording_known_code", "VORNE.PKG_ERRO.MENSAGEM_ERRO",
     {QStringLiteral("ORA-00942: table or view does not exist")},
     QStringLiteral("Tabela ou visão inexistente, ou sem permissão de acesso.")},
    {"wording_unknown_code_fallback", "VORNE.PKG_ERRO.MENSAGEM_ERRO", {QStringLiteral("ORA-12899: value too large")},
     QStringLiteral("Ocorreu um erro no banco de dados. Se o problema persistir, informe o suporte técnico "
                    "copiando as informações técnicas desta mensagem.")},
    {"wording_not_a_database_error", "VORNE.PKG_ERRO.MENSAGEM_ERRO", {QStringLiteral("'abc' is not a valid integer")},
     QStringLiteral("'abc' is not a valid integer")},
    {"wording_null", "VORNE.PKG_ERRO.MENSAGEM_ERRO", {kNull}, kNull},
    // A wording with %1 keeps what the raw text says after its code: the file at fault.
    {"wording_names_the_file", "VORNE.PKG_ERRO.MENSAGEM_ERRO",
     {QStringLiteral("ORA-01157: o arquivo de esquema /srv/erp/VORNE_MAT.sqlite está vazio")},
     QStringLiteral("Arquivo do banco de dados ausente ou vazio: o arquivo de esquema /srv/erp/VORNE_MAT.sqlite está vazio")},
};
// clang-format on

void expectCaseValue(const Case &c, const QVariant &got)
{
    if (!c.expected.isValid()) {
        EXPECT_TRUE(!got.isValid() || got.isNull()) << got.toString().toStdString();
        return;
    }
    ASSERT_TRUE(got.isValid()) << "NULL";
    if (c.expected.typeId() == QMetaType::QString)
        EXPECT_EQ(got.toString(), c.expected.toString());
    else
        EXPECT_DOUBLE_EQ(got.toDouble(), c.expected.toDouble());
}

TEST_P(RoutineValues, GivesTheWorkedOutValue)
{
    const Case &c = GetParam();
    expectCaseValue(c, call(c.function, c.args));
}

INSTANTIATE_TEST_SUITE_P(Fixture, RoutineValues, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The same calls on the routines of the PostgreSQL server, built from the same fixture and
// called as ANA with the role enabled, as the translator prints them: the same values.
class RoutineValuesOnServer : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        if (vorne::test::postgresUri().isEmpty())
            return;
        s_fixture = std::make_unique<erptest::BackendFixture>(erptest::Backend::PostgreSQL);
        s_session = std::make_unique<vorne::db::pg::Connection>(s_fixture->server(), erptest::kAna.toLower(),
                                                                 erptest::kAnaPassword);
        erptest::enableServerRole(*s_session, erptest::kRolePassword);
    }
    static void TearDownTestSuite()
    {
        s_session.reset();
        s_fixture.reset();
    }
    // SCHEMA.PACKAGE.NAME is schema.package__name; arguments typed as the routine declares.
    static QVariant call(const char *function, const QVariantList &args)
    {
        static const QHash<QString, QStringList> kTypes = {
            {QStringLiteral("vorne_mat.estoque_atual_almoxarifado"), {"numeric", "numeric", "timestamp"}},
            {QStringLiteral("vorne_mat.estoque_atual"), {"numeric", "timestamp", "numeric"}},
            {QStringLiteral("vorne_mat.consumo_medio_periodo_mes"), {"numeric", "timestamp", "timestamp", "numeric", "numeric"}},
            {QStringLiteral("vorne_mat.f_quantidade_pendente"), {"numeric", "numeric", "numeric", "timestamp"}},
            {QStringLiteral("vorne_mat.f_quantidade_solicitada"), {"numeric", "numeric", "numeric", "timestamp"}},
            {QStringLiteral("vorne.permissao_empresa"), {"numeric"}},
            {QStringLiteral("vorne.pkg_erro__mensagem_erro"), {"text"}},
        };
        QStringList parts = QString::fromLatin1(function).toLower().split(QLatin1Char('.'));
        const QString name = parts.size() == 3 ? parts[0] + QLatin1Char('.') + parts[1] + QStringLiteral("__") + parts[2]
                                               : parts.join(QLatin1Char('.'));
        const QStringList types = kTypes.value(name);
        if (types.size() != args.size())
            throw std::runtime_error("no server signature for " + name.toStdString());
        QStringList placeholders;
        for (int i = 0; i < types.size(); ++i)
            placeholders << QStringLiteral("$%1::%2").arg(i + 1).arg(types[i]);
        QVariantList params;
        for (const QVariant &a : args)
            params << (a.typeId() == QMetaType::Int ? QVariant(double(a.toInt())) : a);
        const vorne::db::pg::Result r = s_session->exec(
            QStringLiteral("SELECT %1(%2)").arg(name, placeholders.join(QLatin1String(", "))), params);
        return r.value(0, 0);
    }

    static std::unique_ptr<erptest::BackendFixture> s_fixture;
    static std::unique_ptr<vorne::db::pg::Connection> s_session;
};
std::unique_ptr<erptest::BackendFixture> RoutineValuesOnServer::s_fixture;
std::unique_ptr<vorne::db::pg::Connection> RoutineValuesOnServer::s_session;

TEST_P(RoutineValuesOnServer, GivesTheSameValue)
{
    VORNE_NEED_POSTGRES();
    const Case &c = GetParam();
    expectCaseValue(c, call(c.function, c.args));
}

INSTANTIATE_TEST_SUITE_P(Fixture, RoutineValuesOnServer, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Routines, BadArgumentsRaiseOracleErrors)
{
    try {
        call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, QStringLiteral("15/04/2024")});
        FAIL() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 1861);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01861:")));
    }
    try {
        call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {QStringLiteral("cem"), 10, kNow});
        FAIL() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 6502);
    }
    // Numeric text is accepted, as Oracle converts it.
    EXPECT_EQ(call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {QStringLiteral("100"), QStringLiteral("10"), kNow}).toInt(), 50);
}

TEST_F(Routines, SessionCompanyAndFormats)
{
    EXPECT_FALSE(call("VORNE.PKG_VORNE.GET_EMPRESA").isValid());
    run("VORNE.PKG_VORNE.SET_EMPRESA", {2.0});
    EXPECT_EQ(call("vorne.pkg_vorne.Get_Empresa"), QVariant(qlonglong(2)));
    EXPECT_EQ(conn->sessionValue(QStringLiteral("EMPRESA")).toInt(), 2);
    run("VORNE.PKG_VORNE.SET_EMPRESA", {QVariant()});
    EXPECT_FALSE(call("VORNE.PKG_VORNE.GET_EMPRESA").isValid());

    run("VORNE.SET_NLS_PARAMETERS");
    EXPECT_TRUE(conn->sessionValue(QStringLiteral("NLS")).toString().contains(QStringLiteral("DD/MM/YYYY")));
}

TEST_F(RoutinesOnCopy, OnlineAccountingFailureIsRecordedAndReset)
{
    // Nothing pending: the accounting passes and there is nothing to record.
    run("VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE");
    run("VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM temp.INCONSISTENCIA_CONTABILIZACAO")), 0);

    vorne::db::sqlite::exec(conn->sqlite(), QStringLiteral(
        "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO VALUES (1, 1, '2024-04-15 00:00:00', 77, 'NF Entrada', '000123', 'Conta contábil não parametrizada');"
        "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO VALUES (2, 1, '2024-04-15 00:00:00', 78, 'Requisição', 'REQ-9', 'Centro de custo inativo');"));
    try {
        run("VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE");
        FAIL() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CTB_ONLINE"))) << e.what();
        EXPECT_EQ(e.code(), 20500);
    }
    run("vorne_fis.pkg_inconsistencia_contabil.grava_inconsistencia");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM temp.INCONSISTENCIA_CONTABILIZACAO "
                                   "WHERE CHAVE IN (77, 78) AND CODIGO_EMPRESA = 1")), 2);
    run("VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA");
    vorne::db::sqlite::exec(conn->sqlite(), QStringLiteral("DELETE FROM temp.INCONSISTENCIA_CONTABILIZACAO"));
    // Reset: recording again writes nothing.
    run("VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM temp.INCONSISTENCIA_CONTABILIZACAO")), 0);
}

// An armed failure hits the next report routine once, whichever it is; then routines answer.
TEST_F(RoutinesOnCopy, ArmedFailureHitsTheNextReportRoutineOnce)
{
    auto codigo = [&](const std::function<void()> &f) {
        try {
            f();
        } catch (const DatabaseError &e) {
            return e.code();
        }
        return 0;
    };
    run("VORNE.PKG_SIMULACAO.FALHAR_PROXIMA", {QStringLiteral("BANCO")});
    EXPECT_EQ(codigo([&] { call("VORNE.PERMISSAO_EMPRESA", {1.0}); }), 1031);
    EXPECT_EQ(codigo([&] { call("VORNE.PERMISSAO_EMPRESA", {1.0}); }), 0);

    vorne::db::sqlite::exec(conn->sqlite(), QStringLiteral(
        "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO VALUES (1, 1, '2024-04-15 00:00:00', 77, 'NF Entrada', '000123', 'x');"));
    run("vorne.pkg_simulacao.falhar_proxima", {QStringLiteral("ctb_online")});
    // Routines outside the report are not hit.
    EXPECT_EQ(codigo([&] { call("VORNE.PKG_VORNE.GET_EMPRESA"); }), 0);
    EXPECT_EQ(codigo([&] { call("VORNE_MAT.F_QUANTIDADE_PENDENTE", {1.0, 0.0, 0.0, QStringLiteral("2024-04-15")}); }), 20500);
    run("VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM temp.INCONSISTENCIA_CONTABILIZACAO WHERE CHAVE = 77")), 1);

    run("VORNE.PKG_SIMULACAO.FALHAR_PROXIMA", {QStringLiteral("BANCO")});
    run("VORNE.PKG_SIMULACAO.FALHAR_PROXIMA", {QVariant()});
    EXPECT_EQ(codigo([&] { call("VORNE.PERMISSAO_EMPRESA", {1.0}); }), 0);
    EXPECT_EQ(codigo([&] { run("VORNE.PKG_SIMULACAO.FALHAR_PROXIMA", {QStringLiteral("outra")}); }), 20001);
}

// A statement that fails inside a routine raises the bridge's mapping of the failure (a
// trigger's RAISE is a constraint), and the cached statement is left reset: the same routine
// works again once the cause is gone.
TEST_F(RoutinesOnCopy, SqliteFailureReadsAsTheBridgesError)
{
    vorne::db::sqlite::exec(conn->sqlite(), QStringLiteral(
        "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO VALUES (1, 1, '2024-04-15 00:00:00', 77, 'NF Entrada', '000123', 'x');"
        "CREATE TEMP TRIGGER RECUSA BEFORE INSERT ON temp.INCONSISTENCIA_CONTABILIZACAO"
        " BEGIN SELECT RAISE(ABORT, 'gravacao recusada'); END;"));
    EXPECT_THROW(run("VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE"), DatabaseError);
    try {
        run("VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 2290);
        EXPECT_EQ(e.message(), QStringLiteral("ORA-02290: check constraint violated (gravacao recusada)"));
    }
    vorne::db::sqlite::exec(conn->sqlite(), QStringLiteral("DROP TRIGGER temp.RECUSA"));
    run("VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM temp.INCONSISTENCIA_CONTABILIZACAO WHERE CHAVE = 77")), 1);
}

TEST_F(Routines, LogonChecksTheSaltedHash)
{
    auto logon = s_module->logon;
    ASSERT_TRUE(logon);
    EXPECT_NO_THROW(logon(*conn, QStringLiteral("ana"), erptest::kAnaPassword));
    EXPECT_NO_THROW(logon(*conn, QStringLiteral("BETO"), erptest::kBetoPassword));
    const struct {
        const char *user;
        QString password;
    } wrong[] = {{"ANA", QStringLiteral("senha-da-Ana")}, {"ANA", QString()},
                 {"BETO", erptest::kAnaPassword}, {"NINGUEM", erptest::kAnaPassword}};
    for (const auto &w : wrong) {
        try {
            logon(*conn, QString::fromLatin1(w.user), w.password);
            ADD_FAILURE() << w.user << " logged on";
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.code(), 1017);
            EXPECT_EQ(e.message(), QStringLiteral("ORA-01017: invalid username/password; logon denied"));
        }
    }
    // Only hashes are stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VORNE.USUARIO WHERE instr(SENHA_HASH, 'senha') > 0")), 0);
}

TEST_F(Routines, RoleNeedsGrantAndPassword)
{
    auto role = s_module->role;
    ASSERT_TRUE(role);
    const struct {
        const char *role;
        QString password;
        int code; // 0: enabled
    } cases[] = {{"vorne_user", erptest::kRolePassword, 0},
                 {"VORNE_USER", QStringLiteral("errada"), 1979},
                 {"VORNE_ADMIN", erptest::kRolePassword, 1924}, // exists, not granted to ANA
                 {"NAO_EXISTE", erptest::kRolePassword, 1919}};
    for (const auto &c : cases) {
        conn->setSessionValue(QStringLiteral("ROLES"), QVariant());
        try {
            role(*conn, QString::fromLatin1(c.role), c.password);
            EXPECT_EQ(c.code, 0) << c.role;
            EXPECT_EQ(conn->sessionValue(QStringLiteral("ROLES")).toString(), QStringLiteral("VORNE_USER"));
        } catch (const DatabaseError &e) {
            EXPECT_EQ(e.code(), c.code) << c.role;
            EXPECT_FALSE(e.message().contains(c.password));
            EXPECT_FALSE(conn->sessionValue(QStringLiteral("ROLES")).isValid());
        }
    }
}

// Cached statements belong to one connection: a new connection, even one that SQLite
// places at the address of a closed one, must get statements of its own.
TEST_F(RoutinesOnCopy, StatementCacheFollowsTheConnection)
{
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, kNow}).toInt(), 50);
        EXPECT_EQ(call("VORNE_MAT.ESTOQUE_ATUAL", {100, kNow, 1}).toInt(), 170);
        conn->close();
        conn = std::make_unique<Connection>(folder(), erptest::kAna);
    }
    // Two connections open at once keep their statements apart.
    {
        call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, kNow});
        erptest::Connection other(folder(), erptest::kAna);
        EXPECT_EQ(s_module->functions.value(QStringLiteral("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO"))(
                      other, {100, 10, kNow}).toInt(), 50);
        EXPECT_NE(sqlite3_next_stmt(other.sqlite(), nullptr), nullptr);
        other.close();
    }
    // The cache holds no read lock between calls: another connection can write.
    call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, kNow});
    Connection writer(folder(), erptest::kBeto);
    EXPECT_NO_THROW(vorne::db::sqlite::exec(writer.sqlite(), QStringLiteral(
        "UPDATE VORNE_MAT.ESTOQUE SET SALDO = 51 WHERE CODIGO_MATERIAL = 100 AND CODIGO_ALMOXARIFADO = 10")));
    EXPECT_EQ(call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, kNow}).toInt(), 51);
    writer.close();
}

// The report query asks several times per row for a routine's value with the same
// arguments, and the routine answers again from its last call while the connection reads one
// snapshot. A change the connection makes inside that transaction must still show, and so
// must the data after it.
TEST_F(Routines, RepeatedCallsSeeTheConnectionsOwnChanges)
{
    using vorne::db::sqlite::exec;
    sqlite3 *db = conn->sqlite();
    exec(db, QStringLiteral("BEGIN"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE WHERE CODIGO_MATERIAL = 100")), 2);
    EXPECT_EQ(call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, kNow}).toInt(), 50);
    EXPECT_EQ(call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, kNow}).toInt(), 50);
    exec(db, QStringLiteral("UPDATE VORNE_MAT.ESTOQUE SET SALDO = 52 WHERE CODIGO_MATERIAL = 100 AND CODIGO_ALMOXARIFADO = 10"));
    EXPECT_EQ(call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, kNow}).toInt(), 52);
    exec(db, QStringLiteral("ROLLBACK"));
    EXPECT_EQ(call("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO", {100, 10, kNow}).toInt(), 50);
}

// Inside one read snapshot the consumption of a material's later warehouses is read together
// with the first one asked for after another warehouse: the values are those of a call alone,
// whatever the order of the calls, and a change the connection makes meanwhile shows.
TEST_F(RoutinesOnCopy, ConsumptionReadTogetherGivesTheValuesOfCallsAlone)
{
    using vorne::db::sqlite::exec;
    const QString ini = QStringLiteral("2024-01-15 00:00:00");
    struct Ask {
        int material, warehouse;
        QString fim;
    };
    // Warehouse by warehouse as the report asks, then the other way round, then mixed; two
    // periods; warehouse 30 of material 100 has no stock record.
    const std::vector<std::vector<Ask>> orders = {
        {{100, 10, "2024-04-15"}, {101, 10, "2024-04-15"}, {108, 10, "2024-04-15"}, {100, 20, "2024-04-15"},
         {101, 20, "2024-04-15"}, {106, 20, "2024-04-15"}, {108, 20, "2024-04-15"}, {100, 30, "2024-04-15"}},
        {{100, 30, "2024-04-16"}, {100, 20, "2024-04-16"}, {100, 10, "2024-04-16"}, {101, 20, "2024-04-16"},
         {101, 10, "2024-04-16"}},
        {{100, 10, "2024-04-16"}, {101, 20, "2024-04-16"}, {100, 30, "2024-04-16"}, {101, 10, "2024-04-16"},
         {100, 20, "2024-04-16"}, {100, 10, "2024-04-16"}, {100, 20, "2024-04-16"}},
    };
    const auto consumption = [&](const Ask &a) {
        return call("VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES", {a.material, ini, a.fim + QStringLiteral(" 00:00:00"), 3,
                                                            a.warehouse}).toDouble();
    };
    for (const auto &order : orders) {
        std::vector<double> alone;
        for (const Ask &a : order)
            alone.push_back(consumption(a));
        exec(conn->sqlite(), QStringLiteral("BEGIN"));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE")), 13);  // a read snapshot
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(consumption(order[i]), alone[i])
                << order[i].material << "/" << order[i].warehouse << " up to " << order[i].fim.toStdString();
        exec(conn->sqlite(), QStringLiteral("COMMIT"));
    }
    EXPECT_EQ(consumption({100, 20, "2024-04-15"}), 15);

    // Warehouse 20 of material 100 is read with warehouse 20 of material 101; then an issue
    // there is written before it is asked for.
    exec(conn->sqlite(), QStringLiteral("BEGIN"));
    EXPECT_EQ(consumption({101, 10, "2024-04-15"}), 3);
    EXPECT_EQ(consumption({101, 20, "2024-04-15"}), 0);
    EXPECT_EQ(consumption({100, 10, "2024-04-15"}), 40);
    exec(conn->sqlite(), QStringLiteral("INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES "
                                        "(100, 100, 20, '2024-03-06 10:00:00', 'S', 15, 'REQ-100')"));
    EXPECT_EQ(consumption({100, 20, "2024-04-15"}), 20);
    exec(conn->sqlite(), QStringLiteral("ROLLBACK"));
    EXPECT_EQ(consumption({100, 20, "2024-04-15"}), 15);

    // Another connection's write between two snapshots shows in the second (warehouse 20 of
    // material 108 was read in the first).
    exec(conn->sqlite(), QStringLiteral("BEGIN"));
    EXPECT_EQ(consumption({101, 10, "2024-04-15"}), 3);
    EXPECT_EQ(consumption({101, 20, "2024-04-15"}), 0);
    EXPECT_EQ(consumption({108, 10, "2024-04-15"}), 0);
    exec(conn->sqlite(), QStringLiteral("COMMIT"));
    {
        Connection writer(folder(), erptest::kBeto);
        exec(writer.sqlite(), QStringLiteral("INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES "
                                             "(101, 108, 20, '2024-03-06 10:00:00', 'S', 6, 'REQ-101')"));
        writer.close();
    }
    exec(conn->sqlite(), QStringLiteral("BEGIN"));
    EXPECT_EQ(consumption({108, 20, "2024-04-15"}), 2);
    exec(conn->sqlite(), QStringLiteral("COMMIT"));
}

} // namespace
