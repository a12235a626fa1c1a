// The plug-in's lifecycle through its entry points: start-up, DBSync, the report call with
// its clock check, LibExit, and failures raised to the caller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include "data/U_DataModule_Library.h"
#include "library/U_Library.h"
#include "report/U_Rel_Estoque_Novo.h"
#include "library/exports.h"
#include "platform/core/format.h"
#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/functions.h"
#include "platform/data_access/query.h"
#include "platform/data_access/session.h"
#include "platform/widgets/application.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/erp_fixture.h"

namespace {

using fixture::ErpFolder;

QList<TF_Rel_Estoque_Novo *> janelasDeRelatorio()
{
    QList<TF_Rel_Estoque_Novo *> janelas;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *r = qobject_cast<TF_Rel_Estoque_Novo *>(w))
            janelas << r;
    return janelas;
}

class Ciclo : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::application();
        vorne::formatSettings().shortDateFormat = QStringLiteral("d/m/yy");
        U_Library::Inicializar();
        ASSERT_NE(U_Library::Aplicacao(), nullptr);
    }
    void TearDown() override
    {
        vorne::db::setServerClockOffset(0);
        LibExit();
        U_Library::Descarregar();
        EXPECT_TRUE(janelasDeRelatorio().isEmpty());
        auto &s = vorne::db::Session::defaultSession();
        for (vorne::db::DbHandle h : s.handles())
            s.closeConnection(h);
    }
    vorne::db::DbHandle conectarHost()
    {
        handle = erp.openHostConnection();
        return handle;
    }

    ErpFolder erp;
    vorne::db::DbHandle handle = 0;
};

TEST_F(Ciclo, StartUpCreatesTheDataModuleWithoutWindowsOrDatabase)
{
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_TRUE(U_Library::Aplicacao()->ownedObjects().contains(DataModule_Library));
    EXPECT_FALSE(DataModule_Library->Database1.isConnected());
    EXPECT_TRUE(vorne::db::Session::defaultSession().handles().isEmpty());
    EXPECT_EQ(vorne::formatSettings().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << qPrintable(w->objectName());
    // The hidden window exists only once DBSync asks for it.
    EXPECT_EQ(U_Library::Aplicacao()->handle(), nullptr);
}

TEST_F(Ciclo, LibExitWithoutDBSyncFreesEverythingAndTouchesNoDatabase)
{
    LibExit();
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(vorne::db::Database::find(QStringLiteral("Data_Base")), nullptr);
    EXPECT_TRUE(U_Library::Aplicacao()->ownedObjects().isEmpty());
    EXPECT_TRUE(vorne::db::Session::defaultSession().handles().isEmpty());
    // Nothing runs after LibExit: the entry points say so instead of using freed objects.
    EXPECT_THROW(DBSync(0, 1, 0), vorne::Exception);
    EXPECT_THROW(ex_consulta_estoque_minimo_maximo(0, 1), vorne::Exception);
}

TEST_F(Ciclo, DBSyncAdoptsTheHostConnectionWhichOutlivesLibExit)
{
    const vorne::db::DbHandle h = conectarHost();
    ErpFolder::execute(h, QStringLiteral(
        "insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)"));
    DBSync(0xDEAD, h, 0xBEEF);
    EXPECT_NE(U_Library::Aplicacao()->handle(), nullptr);
    EXPECT_TRUE(DataModule_Library->Database1.isBorrowed());
    EXPECT_EQ(DataModule_Library->Database1.params(), QStringLiteral("LANGUAGE=3\r\n"));
    LibExit();
    EXPECT_EQ(vorne::db::Database::find(QStringLiteral("Data_Base")), nullptr);
    EXPECT_TRUE(vorne::db::Session::defaultSession().owns(h));
    EXPECT_EQ(ErpFolder::column(h, QStringLiteral("select VORNE.PKG_VORNE.GET_EMPRESA from dual")),
              QStringList{QStringLiteral("1")});
}

TEST_F(Ciclo, ExceptionsInsideTheEntryPointsReachTheCaller)
{
    const vorne::db::DbHandle outro = erp.openHostConnection(QStringLiteral("Outra_Sessao"));
    vorne::ui::MessageBoxInterceptor caixas;
    try {
        DBSync(0, outro, 0);
        FAIL() << "DBSync accepted a handle of another session";
    } catch (const vorne::db::DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Database handle owned by a different session"));
    }
    // The server time cannot be read: logging on alone needs the role password of the
    // settings file, which is gone. The window created for the call is freed all the same.
    QFile::remove(erp.settingsPath());
    EXPECT_THROW(ex_consulta_estoque_minimo_maximo(0, 1), vorne::Exception);
    EXPECT_TRUE(janelasDeRelatorio().isEmpty());
    EXPECT_EQ(F_Rel_Estoque_Novo, nullptr);
    // The error dialog is not involved: nothing was shown.
    EXPECT_TRUE(caixas.messages().isEmpty());
    vorne::db::Session::find(QStringLiteral("Outra_Sessao"))->closeConnection(outro);
}

TEST_F(Ciclo, NonModalCallsMakeNoClockCheckAndEachGivesAWindow)
{
    // No DBSync, and logging on alone would fail without the settings file: a query would
    // raise, so none is made. The server clock is a day off as well.
    QFile::remove(erp.settingsPath());
    vorne::db::setServerClockOffset(24 * 3600);
    vorne::ui::MessageBoxInterceptor caixas;
    ex_consulta_estoque_minimo_maximo(0, 0x100); // only the low byte counts: false
    TF_Rel_Estoque_Novo *primeira = F_Rel_Estoque_Novo;
    ASSERT_NE(primeira, nullptr);
    EXPECT_TRUE(primeira->isVisible());
    ex_consulta_estoque_minimo_maximo(0, 0);
    TF_Rel_Estoque_Novo *segunda = F_Rel_Estoque_Novo;
    ASSERT_NE(segunda, nullptr);
    EXPECT_NE(segunda, primeira);
    EXPECT_TRUE(primeira->isVisible());
    EXPECT_TRUE(segunda->isVisible());
    EXPECT_EQ(janelasDeRelatorio().size(), 2);
    EXPECT_TRUE(caixas.messages().isEmpty());
    // Closing hides; the window lives on until the application object goes.
    primeira->close();
    EXPECT_FALSE(primeira->isVisible());
    EXPECT_EQ(janelasDeRelatorio().size(), 2);
    // LibExit leaves them; unloading (TearDown) destroys them.
    LibExit();
    EXPECT_EQ(janelasDeRelatorio().size(), 2);
}

TEST_F(Ciclo, ReportCallBeforeDBSyncLogsOnAloneFromTheSettings)
{
    vorne::ui::MessageBoxInterceptor caixas;
    bool abriu = false;
    QTimer fechar;
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        if (QWidget *janela = QApplication::activeModalWidget()) {
            abriu = true;
            janela->close();
        }
    });
    fechar.start(10);
    ex_consulta_estoque_minimo_maximo(0, 1);
    fechar.stop();
    EXPECT_TRUE(abriu);
    EXPECT_TRUE(caixas.messages().isEmpty());
    vorne::db::Database &db = DataModule_Library->Database1;
    EXPECT_TRUE(db.isConnected());
    EXPECT_FALSE(db.isBorrowed());
    // The after-connect handler set the default company on the plug-in's own session.
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("select VORNE.PKG_VORNE.GET_EMPRESA E from dual"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    q.close();
    // LibExit closes the plug-in's own connection.
    LibExit();
    EXPECT_TRUE(vorne::db::Session::defaultSession().handles().isEmpty());
}

struct CasoRelogio {
    const char *nome;
    qint64 deslocamento; // server clock minus local clock, seconds
    bool abre;
};

class Relogio : public Ciclo, public ::testing::WithParamInterface<CasoRelogio> {};

TEST_P(Relogio, ModalCallComparesTheClocks)
{
    const CasoRelogio &c = GetParam();
    DBSync(0, conectarHost(), 0);
    vorne::db::setServerClockOffset(c.deslocamento);
    // The call reads the server's clock (SYSDATE: the real clock plus the offset) and then the
    // local one through the window's hook. The hook answers with the moment the call began,
    // or with the moment it is asked, whichever keeps a second that ticks between the two
    // readings on the far side of the limit from the case's answer: a case that must open
    // gets a local clock drawn towards the server's, one that must not gets one drawn away
    // from it, so that no case can flip under load. A call whose readings fell in one second
    // checks the limit to the second; one that did not is made again.
    const bool localTardio = (c.deslocamento > 0) == c.abre;
    std::unique_ptr<vorne::ui::MessageBoxInterceptor> caixas;
    bool abriu = false;
    for (int tentativa = 0; tentativa < 10; ++tentativa) {
        caixas.reset();
        caixas = std::make_unique<vorne::ui::MessageBoxInterceptor>();
        abriu = false;
        // Closes the modal window once it shows; stops looking when the call returns.
        QTimer fechar;
        QObject::connect(&fechar, &QTimer::timeout, [&] {
            if (auto *janela = qobject_cast<TF_Rel_Estoque_Novo *>(QApplication::activeModalWidget())) {
                abriu = true;
                EXPECT_EQ(janela, F_Rel_Estoque_Novo);
                janela->close();
            }
        });
        fechar.start(10);
        ASSERT_TRUE(fixture::waitUntil([] { return QTime::currentTime().msec() < 500; }));
        const QDateTime inicio = QDateTime::currentDateTime();
        QDateTime lido; // when the call asked for the local clock, after reading the server's
        TF_Rel_Estoque_Novo::RelogioLocal = [&] {
            if (lido.isNull())
                lido = QDateTime::currentDateTime();
            return localTardio ? lido : inicio;
        };
        ex_consulta_estoque_minimo_maximo(0, 1);
        fechar.stop();
        TF_Rel_Estoque_Novo::RelogioLocal = [] { return QDateTime::currentDateTime(); };
        ASSERT_FALSE(lido.isNull()) << "the call did not read the local clock through the window's hook";
        if (lido.toSecsSinceEpoch() == inicio.toSecsSinceEpoch())
            break;
    }

    EXPECT_EQ(abriu, c.abre);
    if (c.abre) {
        EXPECT_TRUE(caixas->messages().isEmpty());
    } else {
        ASSERT_EQ(caixas->messages().size(), 1);
        EXPECT_EQ(caixas->messages().first().kind, vorne::ui::MessageKind::Warning);
        EXPECT_EQ(caixas->messages().first().text,
                  QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    }
    // The modal window is freed in both cases.
    EXPECT_TRUE(janelasDeRelatorio().isEmpty());
    EXPECT_EQ(F_Rel_Estoque_Novo, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Relogio,
    ::testing::Values(CasoRelogio{"igual", 0, true},
                      CasoRelogio{"tres_horas_adiantado", 3 * 3600, true},
                      CasoRelogio{"tres_horas_atrasado", -3 * 3600, true},
                      CasoRelogio{"tres_horas_e_um_segundo_adiantado", 3 * 3600 + 1, false},
                      CasoRelogio{"tres_horas_e_um_segundo_atrasado", -3 * 3600 - 1, false}),
    [](const ::testing::TestParamInfo<CasoRelogio> &info) { return std::string(info.param.nome); });

} // namespace
