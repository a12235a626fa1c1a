// The shared database routines, run on a real ERP database through "Data_Base".
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>

#include "data/U_VORNE.h"
#include "erp/schema.h"
#include "platform/data_access/sqlite_bridge.h"
#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/query.h"
#include "platform/data_access/session.h"
#include "tests/support/erp_fixture.h"

namespace {

// Gives each test its own ERP folder, with a host connection attached as "Data_Base". The U_VORNE
// routines take no connection argument; they reach the database through that name, so it must
// exist while they run.
class U_VORNE_Banco : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::application();
        handle = erp.openHostConnection();
        dataBase = std::make_unique<vorne::db::Database>(QStringLiteral("Data_Base"));
        dataBase->attach(handle);
    }
    // The clock offset is not part of the connection and would outlive the test, so it is set back
    // to 0 here for the tests that follow. The database object goes before the connection it is
    // attached to.
    void TearDown() override
    {
        vorne::db::setServerClockOffset(0);
        dataBase.reset();
        vorne::db::Session::defaultSession().closeConnection(handle);
    }
    // The code is put into the PL/SQL block as text, which is why "NULL" can be passed to clear
    // the company. It runs on the same handle that "Data_Base" is attached to, so the routines
    // under test see the company set here.
    void empresaDaSessao(const QString &codigo)
    {
        fixture::ErpFolder::execute(handle, QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(%1); END;").arg(codigo));
    }

    fixture::ErpFolder erp;
    vorne::db::DbHandle handle = 0;
    std::unique_ptr<vorne::db::Database> dataBase;
};

// The first check relies on the fixture's session starting on company 1, before anything is set.
TEST_F(U_VORNE_Banco, EmpresaAtualIsTheSessionCompanyOrZero)
{
    EXPECT_EQ(U_VORNE::EmpresaAtual(), QVariant(1));
    empresaDaSessao(QStringLiteral("2"));
    EXPECT_EQ(U_VORNE::EmpresaAtual(), QVariant(2));
    // GET_EMPRESA answers null when no company is set.
    empresaDaSessao(QStringLiteral("NULL"));
    EXPECT_EQ(U_VORNE::EmpresaAtual(), QVariant(0));
}

TEST_F(U_VORNE_Banco, NomeEmpresaUpperCasesAsciiLettersOnly)
{
    // "Comércio de Peças ação Ltda": é, ç and ã stay lower case.
    EXPECT_EQ(U_VORNE::NomeEmpresa(fixture::EmpresaComLogo), QStringLiteral("COMéRCIO DE PEçAS AçãO LTDA"));
    EXPECT_EQ(U_VORNE::NomeEmpresa(fixture::EmpresaSemLogo), QStringLiteral("SEM LOGOTIPO S.A."));
    // An unknown code gives an empty text and raises nothing. QString compares a null and an empty
    // string as equal, so either passes.
    EXPECT_EQ(U_VORNE::NomeEmpresa(99), QString());
}

// Zero and negative codes stand for all companies and are answered before any lookup. The calls
// after them prove the point: code 1 and the current company do need the database and raise
// without it.
TEST(U_VORNE_SemBanco, NomeEmpresaOfAllCompaniesRunsNoQuery)
{
    // No "Data_Base" exists here, so any query would raise.
    ASSERT_EQ(vorne::db::Database::find(QStringLiteral("Data_Base")), nullptr);
    EXPECT_EQ(U_VORNE::NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(U_VORNE::NomeEmpresa(-3), QStringLiteral("<Todas>"));
    EXPECT_THROW(U_VORNE::NomeEmpresa(1), vorne::Exception);
    EXPECT_THROW(U_VORNE::EmpresaAtual(), vorne::Exception);
}

// The session starts on company 1, whose logo must decode to an image with a real width. A company
// with no logo and a company that does not exist both give an empty optional, so a caller cannot
// tell them apart.
TEST_F(U_VORNE_Banco, LogotipoEmpresaGivesTheCurrentCompanysBitmapOrNothing)
{
    const std::optional<QImage> logo = U_VORNE::LogotipoEmpresa();
    ASSERT_TRUE(logo.has_value());
    EXPECT_FALSE(logo->isNull());
    EXPECT_GT(logo->width(), 0);

    empresaDaSessao(QString::number(fixture::EmpresaSemLogo));
    EXPECT_FALSE(U_VORNE::LogotipoEmpresa().has_value());
    empresaDaSessao(QStringLiteral("77")); // no such company
    EXPECT_FALSE(U_VORNE::LogotipoEmpresa().has_value());
}

TEST_F(U_VORNE_Banco, LogotipoEmpresaSwallowsBadDataAndQueryFailures)
{
    // Data that is not a bitmap: text, and an image in another format.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage imagem(16, 16, QImage::Format_RGB32);
        imagem.fill(Qt::red);
        ASSERT_TRUE(imagem.save(&buffer, "PNG"));
    }
    // Two kinds of bad data: bytes that are no image, and a valid image in the wrong format. The
    // PNG would be accepted by a loader that detects the format itself, so it checks that only
    // bitmaps pass.
    const struct {
        const char *nome;
        QByteArray dados;
    } casos[] = {{"texto", QByteArrayLiteral("Comercio de Pecas")}, {"png", png}};
    for (const auto &c : casos) {
        // Written by the ERP itself: the plug-in's session may only read the companies.
        {
            // The inner block ends before the logo is read, so the statement and then this second
            // ERP connection are released and the update is not left open. Company 1 is changed
            // because it is the session's current company.
            vorne::erp::ErpDatabase erpDb(erp.folder());
            vorne::db::sqlite::Statement st(erpDb.handle(),
                                     QStringLiteral("UPDATE VORNE_FIS.EMPRESA SET LOGOTIPO = ?1 WHERE CODIGO_EMPRESA = 1"));
            st.bindBlob(1, c.dados);
            st.run();
        }
        EXPECT_FALSE(U_VORNE::LogotipoEmpresa().has_value()) << c.nome;
    }
    // Only the "Data_Base" object goes; the host connection stays open until TearDown, where
    // resetting the empty pointer again does nothing.
    dataBase.reset(); // no connection at all: the query fails inside
    // The nested check covers both halves: no exception leaves the routine, and its answer is "no
    // logo".
    EXPECT_NO_THROW(EXPECT_FALSE(U_VORNE::LogotipoEmpresa().has_value()));
}

// One search by CODIGO_EMPRESA. An empty condicao adds no further condition, and a null esperado
// means that the search must find nothing.
struct CasoBusca {
    const char *nome;
    QString condicao;
    QVariant valor;
    QVariant esperado;
};

// U_VORNE_Banco already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BuscarValor : public U_VORNE_Banco, public ::testing::WithParamInterface<CasoBusca> {};

TEST_P(BuscarValor, FindsOneValueWithTheValueBound)
{
    const CasoBusca &c = GetParam();
    const QVariant v = U_VORNE::BuscarValor(QStringLiteral("VORNE_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                            QStringLiteral("CODIGO_EMPRESA"), c.condicao, c.valor);
    // Whether the value is null is compared first, because a null variant and an empty text both
    // convert to "" and would look equal in the comparison below.
    EXPECT_EQ(v.isNull(), c.esperado.isNull());
    if (!c.esperado.isNull()) {
        EXPECT_EQ(v.toString(), c.esperado.toString());
    }
}

// The integer 2, the real 2.0 and the text "2" must all match the number key 2. The case names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, BuscarValor,
    ::testing::Values(
        CasoBusca{"inteiro", {}, QVariant(2), QVariant(QStringLiteral("Sem Logotipo S.A."))},
        CasoBusca{"real_inteiro", {}, QVariant(2.0), QVariant(QStringLiteral("Sem Logotipo S.A."))},
        CasoBusca{"texto", {}, QVariant(QStringLiteral("2")), QVariant(QStringLiteral("Sem Logotipo S.A."))},
        CasoBusca{"sem_linha", {}, QVariant(99), QVariant()},
        // Null binds as an empty text, which is NULL: the comparison finds nothing.
        CasoBusca{"valor_nulo", {}, QVariant(), QVariant()},
        // The condition narrows the search: company 1 exists but is excluded.
        CasoBusca{"condicao_exclui", QStringLiteral("CODIGO_EMPRESA > 1"), QVariant(1), QVariant()},
        CasoBusca{"condicao_mantem", QStringLiteral("CODIGO_EMPRESA > 1"), QVariant(2),
                  QVariant(QStringLiteral("Sem Logotipo S.A."))}),
    [](const ::testing::TestParamInfo<CasoBusca> &info) { return std::string(info.param.nome); });

// A typed value is bound, never spliced into the statement: compared with the number key it
// is a text that is no number, ORA-01722 as on Oracle (spliced, it would find company 1).
TEST_F(U_VORNE_Banco, BuscarValorBindsTextWithQuotes)
{
    try {
        const QVariant v = U_VORNE::BuscarValor(QStringLiteral("VORNE_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                                QStringLiteral("CODIGO_EMPRESA"), QString(),
                                                QVariant(QStringLiteral("1' OR '1'='1")));
        FAIL() << "found " << v.toString().toStdString();
    } catch (const vorne::db::DatabaseError &e) {
        // Only the error number is compared, so the wording may change. An exception of another
        // type is not caught here and fails the test.
        EXPECT_EQ(e.code(), 1722) << e.message().toStdString();
    }
}

// Unlike LogotipoEmpresa, this routine lets database errors reach the caller, be it for an unknown
// table or for an unknown column in the extra condition.
TEST_F(U_VORNE_Banco, BuscarValorRaisesDatabaseErrors)
{
    EXPECT_THROW(U_VORNE::BuscarValor(QStringLiteral("VORNE_FIS.NAO_EXISTE"), QStringLiteral("X"),
                                      QStringLiteral("Y"), QString(), QVariant(1)),
                 vorne::db::DatabaseError);
    EXPECT_THROW(U_VORNE::BuscarValor(QStringLiteral("VORNE_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                      QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("NAO_EXISTE = 1"),
                                      QVariant(1)),
                 vorne::db::DatabaseError);
}

TEST_F(U_VORNE_Banco, SubstituirNoSQLReplacesLineByLineKeepingParameters)
{
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringList{QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNE_FIS.EMPRESA /*FILTRO*/"),
                          QStringLiteral("WHERE CODIGO_EMPRESA = :EMPRESA /*FIL"),
                          QStringLiteral("TRO*/ /*FILTRO*/")});
    q.setParamInteger(QStringLiteral("EMPRESA"), 2);
    // The statement can run before the replacement because its markers are SQL comments, including
    // the one that spans two lines. It is opened so that the next check can show the replacement
    // closing it.
    q.open();
    U_VORNE::SubstituirNoSQL(q, QStringLiteral("/*FILTRO*/"), QStringLiteral("AND 1 = 1"));
    EXPECT_FALSE(q.isOpen());
    // The marker split across two lines is not found.
    EXPECT_EQ(q.text(), (QStringList{QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNE_FIS.EMPRESA AND 1 = 1"),
                                     QStringLiteral("WHERE CODIGO_EMPRESA = :EMPRESA /*FIL"),
                                     QStringLiteral("TRO*/ AND 1 = 1")}));
    EXPECT_EQ(q.paramValue(QStringLiteral("EMPRESA")).toLongLong(), 2);

    // Replacing a parameter's name makes a new parameter: the value 2 bound to EMPRESA is not
    // carried over, so CODIGO has to be bound before the query is opened again.
    U_VORNE::SubstituirNoSQL(q, QStringLiteral(":EMPRESA"), QStringLiteral(":CODIGO"));
    EXPECT_FALSE(q.hasParam(QStringLiteral("EMPRESA")));
    EXPECT_TRUE(q.hasParam(QStringLiteral("CODIGO")));
    EXPECT_FALSE(q.isParamBound(QStringLiteral("CODIGO")));
}

TEST_F(U_VORNE_Banco, DataHoraServidorFollowsTheServerClock)
{
    // Two hours, 7200 seconds, is far more than a test run takes, so a routine that returned the
    // local clock would clearly fail.
    vorne::db::setServerClockOffset(2 * 3600);
    const QDateTime servidor = U_VORNE::DataHoraServidor();
    ASSERT_TRUE(servidor.isValid());
    const qint64 diferenca = QDateTime::currentDateTime().secsTo(servidor);
    // The server time is read first and the local clock after it, so time spent between the two
    // makes the difference smaller. Hence the wider margin below: 7195 to 7201 seconds are
    // accepted.
    EXPECT_GE(diferenca, 2 * 3600 - 5);
    EXPECT_LE(diferenca, 2 * 3600 + 1);
}

// Needs no database: the answer is yes for the empty action, the empty screen name and unknown
// names alike, in all nine pairs.
TEST(U_VORNE_Permissao, VerificarPermissaoGrantsEverything)
{
    for (const char *acao : {"print", "", "delete"})
        for (const char *tela : {"F_Rel_Estoque_Novo", "", "x"})
            EXPECT_TRUE(U_VORNE::VerificarPermissao(QLatin1String(acao), QLatin1String(tela)));
}

} // namespace
