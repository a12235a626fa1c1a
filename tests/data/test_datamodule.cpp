// The data module: its connection without the host, the adoption of the host's session with
// the hand-over rows, the language selection and the localiser file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "data/U_DataModule_Library.h"
#include "data/U_VORNE.h"
#include "erp/schema.h"
#include "platform/data_access/error.h"
#include "platform/data_access/query.h"
#include "platform/widgets/language.h"
#include "platform/widgets/localizer.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/erp_fixture.h"

namespace {

using fixture::ErpFolder;

// One row for the hand-over table, as escrever writes it: nome goes into name, valor into c_value
// and ordem into n_value.
struct Linha {
    QString nome;
    QString valor;
    // Decides the row's place in the adopted parameter list, whatever the order of insertion.
    int ordem;
};

// Gives each test a fresh ERP folder, an open host connection and a data module that has not
// adopted it yet. A test writes its hand-over rows through handle and then calls AdotarSessaoHost
// itself, so it can also look at the state before adoption.
class Adocao : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::application();
        handle = erp.openHostConnection();
        dm = std::make_unique<TDataModule_Library>();
    }
    void TearDown() override
    {
        // The data module goes first, while the handle it may have borrowed is still open. A
        // borrowed connection outlives the module, so closing the handle is left to this fixture.
        dm.reset();
        auto &s = vorne::db::Session::defaultSession();
        if (s.owns(handle))
            s.closeConnection(handle);
    }
    // Inserts the rows one by one through the host's connection. Names and values are pasted
    // between quotes as they are, so they must hold no apostrophe and no place marker such as %1,
    // which the later arg call for the number would replace. A NULL value cannot be written this
    // way.
    void escrever(const QList<Linha> &linhas)
    {
        for (const Linha &l : linhas)
            ErpFolder::execute(handle, QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) "
                                                      "values ('%1', '%2', %3)")
                                           .arg(l.nome, l.valor)
                                           .arg(l.ordem));
    }
    // Lists every row still in the table, hand-over row or not. Sorting by name makes the result
    // independent of insertion order and n_value.
    QStringList nomesNaTabela()
    {
        return ErpFolder::column(handle, QStringLiteral("select name from vorne.vorne_session order by name"));
    }

    // Declared before dm, so it is destroyed after it: the folder outlasts the data module even if
    // TearDown did not reset it.
    ErpFolder erp;
    vorne::db::DbHandle handle = 0;
    std::unique_ptr<TDataModule_Library> dm;
};

TEST_F(Adocao, DefaultParametersComeFromTheDeploymentSettings)
{
    // A reference, not a copy: the checks after the query see the same object once it has logged
    // on.
    const vorne::db::Database &db = dm->Database1;
    EXPECT_EQ(db.databaseName(), QStringLiteral("Data_Base"));
    EXPECT_EQ(db.driverName(), QStringLiteral("ORACLE"));
    EXPECT_EQ(db.sessionName(), QStringLiteral("Default"));
    EXPECT_FALSE(db.isConnected());
    // Until the library logs on by itself the deployment values stay empty.
    ASSERT_EQ(db.paramLines().size(), 21);
    EXPECT_EQ(db.paramLines().first(), QStringLiteral("SERVER NAME="));
    EXPECT_EQ(db.value(QStringLiteral("PASSWORD")), QString());

    // The query finds its connection by the database name checked above. Opening it is what makes
    // Database1 log on and fill in the deployment values.
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("select 1 X from dual"));
    q.open();
    const QStringList linhas = db.paramLines();
    // Logging on fills the values of the existing lines; it adds and removes none, so the count
    // stays 21.
    ASSERT_EQ(linhas.size(), 21);
    EXPECT_EQ(linhas.first(), QStringLiteral("SERVER NAME=") + erp.folder());
    EXPECT_EQ(db.value(QStringLiteral("USER NAME")), erp.user());
    EXPECT_EQ(db.value(QStringLiteral("PASSWORD")), erp.password());
    // DEFAULT COMPANY must stay the last line, because companhiaPadrao replaces the last line
    // without looking at its name.
    EXPECT_EQ(linhas.last(), QStringLiteral("DEFAULT COMPANY=1"));
    EXPECT_EQ(db.value(QStringLiteral("SQLPASSTHRU MODE")), QStringLiteral("SHARED AUTOCOMMIT"));
    // The role password is read when needed, never kept in the list.
    EXPECT_FALSE(db.params().contains(erp.rolePassword()));
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 1);
}

TEST_F(Adocao, ReadsRowsInOrderRemovingEveryPrefixAndDeletesThem)
{
    // Written out of n_value order on purpose: 2, 1, 3 must come back as LANGUAGE, USER NAME, AB.
    // The third name holds the prefix twice and loses both, so *BDE*A*BDE*B becomes AB.
    escrever({{QStringLiteral("*BDE*USER NAME"), QStringLiteral("FULANO"), 2},
              {QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1},
              {QStringLiteral("*BDE*A*BDE*B"), QStringLiteral("x"), 3},
              // Not a hand-over row: the prefix stands in the middle.
              {QStringLiteral("X*BDE*MEIO"), QStringLiteral("fica"), 0},
              // The prefix is case-sensitive.
              {QStringLiteral("*bde*MINUSCULO"), QStringLiteral("fica"), 4}});
    dm->AdotarSessaoHost(handle);
    EXPECT_EQ(dm->Database1.params(), QStringLiteral("LANGUAGE=2\r\nUSER NAME=FULANO\r\nAB=x\r\n"));
    EXPECT_TRUE(dm->Database1.isBorrowed());
    EXPECT_EQ(dm->Database1.handle(), handle);
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 2);
    // Just the two rows that do not begin with the exact prefix are left; the three adopted ones
    // were deleted.
    EXPECT_EQ(nomesNaTabela(), (QStringList{QStringLiteral("*bde*MINUSCULO"), QStringLiteral("X*BDE*MEIO")}));
}

TEST_F(Adocao, LerParametrosSessaoEndsEveryLineWithCrLfAndNullAsEmpty)
{
    vorne::db::Database dataBase(QStringLiteral("Outra_Base"));
    escrever({{QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("3"), 5}});
    // Written directly, since escrever would put quotes around the value and store text instead of
    // NULL.
    ErpFolder::execute(handle, QStringLiteral(
        "insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*VAZIO', NULL, 6)"));
    // Attaches the handle without AdotarSessaoHost, so the rows are still there for
    // LerParametrosSessao to read on its own.
    dm->Database1.attach(handle);
    EXPECT_EQ(U_VORNE::LerParametrosSessao(), QStringLiteral("DEFAULT COMPANY=3\r\nVAZIO=\r\n"));
    // The first call deleted the rows it read, so a second one returns an empty text.
    EXPECT_EQ(U_VORNE::LerParametrosSessao(), QString());
}

struct CasoIdioma {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the list.
    const char *nome;
    QString valor; // empty: no LANGUAGE row
    int esperado;
};

class Idioma : public Adocao, public ::testing::WithParamInterface<CasoIdioma> {};

TEST_P(Idioma, SelectsTheDispatchersLanguage)
{
    const CasoIdioma &c = GetParam();
    // Starts from a language other than 1, so that the cases expecting 1 prove that adoption reset
    // it and did not just leave the initial value.
    dm->siLangDispatcher_Main->setActiveLanguage(2);
    if (!c.valor.isEmpty())
        escrever({{QStringLiteral("*BDE*LANGUAGE"), c.valor, 1}});
    dm->AdotarSessaoHost(handle);
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), c.esperado);
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguageName(),
              vorne::ui::LanguageDispatcher::languageName(c.esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Idioma,
    ::testing::Values(CasoIdioma{"ingles", QStringLiteral("3"), 3},
                      CasoIdioma{"espanhol", QStringLiteral("2"), 2},
                      CasoIdioma{"nao_numerico", QStringLiteral("abc"), 1},
                      CasoIdioma{"ausente", QString(), 1},
                      // Outside the three languages the dispatcher knows: Portuguese.
                      CasoIdioma{"fora_da_faixa", QStringLiteral("7"), 1}),
    [](const ::testing::TestParamInfo<CasoIdioma> &info) { return std::string(info.param.nome); });

TEST_F(Adocao, NoRowsEmptyTheParametersEveryTime)
{
    escrever({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1}});
    dm->AdotarSessaoHost(handle);
    // Kept as the starting point for the second adoption, which must replace this list and not add
    // to it.
    EXPECT_EQ(dm->Database1.params(), QStringLiteral("LANGUAGE=3\r\n"));
    // A second DBSync finds the rows consumed.
    dm->AdotarSessaoHost(handle);
    // With no rows left, the earlier LANGUAGE=3 is dropped, and the language falls from 3 back to
    // 1 as in the case without a LANGUAGE row.
    EXPECT_EQ(dm->Database1.params(), QString());
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_TRUE(dm->Database1.isBorrowed());
}

TEST_F(Adocao, HandleOfAnotherSessionIsRefusedWithParametersUnchanged)
{
    const QString antes = dm->Database1.params();
    // Opened in the session named Outra, while Database1 belongs to Default; the mismatch is what
    // the adoption must refuse.
    const vorne::db::DbHandle outro = erp.openHostConnection(QStringLiteral("Outra"));
    escrever({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1}});
    try {
        dm->AdotarSessaoHost(outro);
        FAIL() << "a handle of another session was accepted";
    } catch (const vorne::db::DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Database handle owned by a different session"));
    }
    EXPECT_FALSE(dm->Database1.isConnected());
    // The refusal comes before any row is read, so the parameters, the language and the table are
    // all as they were.
    EXPECT_EQ(dm->Database1.params(), antes);
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 1);
    // The hand-over rows are still there for a DBSync with the right handle.
    EXPECT_EQ(nomesNaTabela(), QStringList{QStringLiteral("*BDE*LANGUAGE")});
    // TearDown closes only the default session's handle, so this one has to be closed here through
    // the session that owns it.
    vorne::db::Session::find(QStringLiteral("Outra"))->closeConnection(outro);
}

TEST_F(Adocao, FailingHandOverQueryKeepsTheHandleAndEarlierParameters)
{
    // A first, successful adoption sets language 3 and a non-empty parameter list, so that a reset
    // by the failing second one would show.
    escrever({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1}});
    dm->AdotarSessaoHost(handle);
    const QString antes = dm->Database1.params();
    {
        // The session may no longer read the hand-over rows (from its next SET ROLE).
        vorne::erp::ErpDatabase direto(erp.folder());
        direto.exec(QStringLiteral("DELETE FROM VORNE.PRIVILEGIO WHERE OBJETO = 'VORNE.VORNE_SESSION' AND "
                                   "PRIVILEGIO = 'SELECT'"));
    }
    // Repeating SET ROLE on the host's connection makes the removed privilege take effect; until
    // then the session could still read the rows.
    ErpFolder::execute(handle, QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY ") + erp.rolePassword());
    EXPECT_THROW(dm->AdotarSessaoHost(handle), vorne::db::DatabaseError);
    // The handle is attached before the rows are read and stays attached when the reading fails.
    // Parameters and language change only after a successful read.
    EXPECT_TRUE(dm->Database1.isBorrowed());
    EXPECT_EQ(dm->Database1.params(), antes);
    EXPECT_EQ(dm->siLangDispatcher_Main->activeLanguage(), 3);
}

TEST_F(Adocao, BorrowedConnectionRunsNoAfterConnectAndSurvivesTheDataModule)
{
    // The host's company is 2 and the row below says 1, so a result of 2 shows that the row was
    // not applied.
    ErpFolder::execute(handle, QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(2); END;"));
    escrever({{QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("1"), 1}});
    dm->AdotarSessaoHost(handle);
    // DEFAULT COMPANY is applied only after logging on alone; the host's company stays.
    EXPECT_EQ(U_VORNE::EmpresaAtual(), QVariant(2));
    dm.reset();
    // Destroying the data module must leave the borrowed handle open, with its company unchanged,
    // for the host to go on using.
    EXPECT_TRUE(vorne::db::Session::defaultSession().owns(handle));
    EXPECT_EQ(ErpFolder::column(handle, QStringLiteral("select VORNE.PKG_VORNE.GET_EMPRESA from dual")),
              QStringList{QStringLiteral("2")});
}

TEST_F(Adocao, SetEmpresaChangesTheSessionCompany)
{
    dm->AdotarSessaoHost(handle);
    dm->SetEmpresa(2);
    // Read through the host's handle and not the data module, which shows that SetEmpresa acted on
    // the shared session.
    EXPECT_EQ(ErpFolder::column(handle, QStringLiteral("select VORNE.PKG_VORNE.GET_EMPRESA from dual")),
              QStringList{QStringLiteral("2")});
}

// Logging on without the host.
class ConexaoPropria : public Adocao {
protected:
    // The session company the own connection ended with.
    QString empresaPropria()
    {
        // Opening this query logs on if Database1 is closed, which also runs the after-connect
        // statements. An error in those therefore surfaces here.
        vorne::db::Query q(QStringLiteral("Data_Base"));
        q.setText(QStringLiteral("select VORNE.PKG_VORNE.GET_EMPRESA E from dual"));
        q.open();
        // A session without a company gives an empty text, which
        // FailingRoleStatementStopsTheLaterOnesKeepingTheConnection relies on.
        return q.field(0).asString();
    }
    // Has to run before the connection opens, because the default company is applied on logging
    // on. It changes a copy of the list and then sets the whole list again.
    void companhiaPadrao(const QString &valor)
    {
        QStringList linhas = dm->Database1.paramLines();
        linhas.last() = QStringLiteral("DEFAULT COMPANY=") + valor;
        dm->Database1.setParamLines(linhas);
    }
};

TEST_F(ConexaoPropria, AfterConnectEnablesRoleFormatsAndDefaultCompany)
{
    // The company 2 is taken as given; abc is not a number and gives company 1.
    for (const auto &[valor, esperado] : {std::pair{QStringLiteral("2"), QStringLiteral("2")},
                                          std::pair{QStringLiteral("abc"), QStringLiteral("1")}}) {
        // The after-connect statements run once per logon, so the second case needs a closed
        // connection to have its own value applied.
        dm->Database1.close();
        companhiaPadrao(valor);
        EXPECT_EQ(empresaPropria(), esperado) << qPrintable(valor);
        EXPECT_TRUE(dm->Database1.isConnected());
        EXPECT_FALSE(dm->Database1.isBorrowed());
    }
}

TEST_F(ConexaoPropria, FailingRoleStatementStopsTheLaterOnesKeepingTheConnection)
{
    const QString senhaErrada = QStringLiteral("errada-") + erp.rolePassword();
    // Replaces the settings before the library's first logon, which is when they are read. The
    // host's connection is already open and is not affected.
    erp.writeSettings(senhaErrada);
    companhiaPadrao(QStringLiteral("2"));
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("select 1 X from dual"));
    try {
        // The logon itself succeeds; the error comes from the role statement that follows it,
        // which is why the connection is still open afterwards.
        q.open();
        FAIL() << "the wrong role password was accepted";
    } catch (const vorne::db::DatabaseError &e) {
        // The password is never part of an error text.
        EXPECT_FALSE(e.message().contains(senhaErrada)) << qPrintable(e.message());
    }
    EXPECT_TRUE(dm->Database1.isConnected());
    // SET_EMPRESA did not run: the session has no company; the handler does not run again.
    // (Reading the company needs the role, enabled here by hand with its right password.)
    q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY ") + erp.rolePassword());
    q.execute();
    EXPECT_EQ(empresaPropria(), QString());
}

TEST_F(ConexaoPropria, MissingRolePasswordIsAClearError)
{
    // Truncating drops the fixture's settings; the new text has the server and the account but no
    // RolePassword key.
    QFile f(erp.settingsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[Connection]\nServerName=%1\nUserName=%2\nPassword=%3\n")
                .arg(erp.folder(), erp.user(), erp.password()).toUtf8());
    // Closing writes out the buffered text before the logon below reads the file.
    f.close();
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("select 1 X from dual"));
    try {
        q.open();
        FAIL() << "connected without a role password";
    } catch (const vorne::db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("RolePassword"))) << qPrintable(e.message());
    }
}

TEST(DataModuleSettings, SettingsAreReadOnlyWhenLoggingOnWithoutTheHost)
{
    fixture::application();
    ErpFolder erp;
    // The read permission for others is what makes the logon refuse this file.
    QFile::setPermissions(erp.settingsPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // Must exist before the data module, so that a message box shown during its construction would
    // be caught too.
    vorne::ui::MessageBoxInterceptor caixas;
    // Loading touches no settings file: an exposed one shows nothing and leaves no password.
    TDataModule_Library dm;
    EXPECT_TRUE(caixas.messages().isEmpty());
    EXPECT_EQ(dm.Database1.value(QStringLiteral("PASSWORD")), QString());
    EXPECT_EQ(dm.Database1.paramLines().size(), 21);

    // The query that needs the library's own connection fails with the reason, no password.
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("select 1 X from dual"));
    try {
        q.open();
        FAIL() << "logged on through a settings file that others can read";
    } catch (const vorne::Exception &e) {
        EXPECT_FALSE(e.message().contains(erp.password())) << qPrintable(e.message());
    }
    EXPECT_FALSE(dm.Database1.isConnected());

    // Once the file is private again the same data module logs on with its account.
    QFile::setPermissions(erp.settingsPath(), QFile::ReadOwner | QFile::WriteOwner);
    // The same query object is opened again: the failed attempt leaves both it and the database
    // usable.
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("X")).asInteger(), 1);
    EXPECT_EQ(dm.Database1.value(QStringLiteral("USER NAME")), erp.user());
}

TEST(DataModuleLocalizer, TranslationFileBesideTheHostIsLoadedAtPositionOne)
{
    fixture::application();
    QTemporaryDir pasta;
    TDataModule_Library dm;
    // The folder is still empty. A missing translation file is no error; the localiser just stays
    // inactive.
    dm.CarregarTraducao(pasta.path());
    EXPECT_FALSE(dm.cxLocalizer->isActive());

    QFile f(QDir(pasta.path()).filePath(QStringLiteral("traducaodevexpress.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Positions count from 0, so position 1 is Name1 with the texts of [Language1]. Giving
    // GridNoData a different text in each language shows which one was loaded.
    f.write("[Languages]\nCount=2\nName0=English\nName1=Portugues\n"
            "[Language0]\nGridNoData=No data\n[Language1]\nGridNoData=<Nenhum dado para exibir>\n");
    f.close();
    dm.CarregarTraducao(pasta.path());
    EXPECT_TRUE(dm.cxLocalizer->isActive());
    EXPECT_EQ(dm.cxLocalizer->languageIndex(), 1);
    // Asked through the free function and not through dm, since the loaded text has to reach code
    // that knows nothing of the data module.
    EXPECT_EQ(vorne::ui::builtinText(vorne::ui::BuiltinText::GridNoData), QStringLiteral("<Nenhum dado para exibir>"));
}

TEST(DataModuleLocalizer, UnreadableTranslationFileFails)
{
    fixture::application();
    QTemporaryDir pasta;
    // Exists, but cannot be read as a file.
    ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("traducaodevexpress.ini")));
    TDataModule_Library dm;
    // Unlike a missing file, one that exists but cannot be read must throw, and the localiser must
    // stay inactive.
    EXPECT_THROW(dm.CarregarTraducao(pasta.path()), vorne::Exception);
    EXPECT_FALSE(dm.cxLocalizer->isActive());
}

} // namespace

namespace {

// A query of the plug-in that runs long shows the cancel window; its "Cancelar" stops the
// query with ORA-01013 and the borrowed connection serves the next query.
TEST_F(Adocao, ALongQueryCanBeCancelledFromItsWindow)
{
    dm->AdotarSessaoHost(handle);
    bool clicked = false;
    QTimer watcher;
    // Runs while q.open() below is still waiting, so it depends on events being processed during
    // the query. It ignores other modal windows and clicks only once, even if the window is still
    // there at the next tick.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *janela = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!janela || janela->objectName() != QLatin1String("CancelWindow") || clicked)
            return;
        clicked = true;
        QTest::mouseClick(janela->findChild<QPushButton *>(QStringLiteral("Cancelar")), Qt::LeftButton);
    });
    // Has to start before q.open(), which does not return until the query ends or is cancelled.
    watcher.start(20);
    vorne::db::Query q(QStringLiteral("Data_Base"));
    // Every combination of nine lists of ten numbers: minutes, unless stopped.
    QString dez = QStringLiteral("(SELECT 0 N FROM DUAL");
    // The text already selects 0; the loop adds 1 to 9, which makes ten rows.
    for (int i = 1; i < 10; ++i)
        dez += QStringLiteral(" UNION ALL SELECT %1 FROM DUAL").arg(i);
    dez += QLatin1Char(')');
    QStringList listas;
    // Gives each copy its own alias, A to I. Joined by commas without a condition they multiply,
    // so the count runs over 10 to the power of 9, or 1,000,000,000, rows.
    for (char c = 'A'; c <= 'I'; ++c)
        listas << dez + QLatin1Char(' ') + QLatin1Char(c);
    q.setText(QStringLiteral("SELECT COUNT(*) FROM ") + listas.join(QStringLiteral(", ")));
    try {
        q.open();
        FAIL() << "the query was not cancelled";
    } catch (const vorne::db::DatabaseError &e) {
        // The number in ORA-01013, Oracle's error for a cancelled operation; another code would
        // mean that the query failed for a different reason.
        EXPECT_EQ(e.code(), 1013) << qPrintable(e.message());
    }
    watcher.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the window went with the query
    // Uses the same query and connection again, to show that the cancellation does not carry over
    // to the next statement.
    q.setText(QStringLiteral("select 1 X from dual"));
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("1"));
}

} // namespace
