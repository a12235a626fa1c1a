// The built plug-in, loaded with dlopen as the host loads it: load, DBSync, a modal report
// call closed here, LibExit, unload; and the vorne-host program started and closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <csignal>
#include <dlfcn.h>

#include "host/archivewindow.h"
#include "host/hostsession.h"
#include "host/hostwindow.h"
#include "host/pluginmodule.h"
#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/session.h"
#include "platform/data_access/settings.h"
#include "platform/report_engine/archive.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/report_viewer.h"
#include "platform/widgets/messagebox.h"
#include "tests/support/erp_fixture.h"

namespace {

// Collects the host's standard output into `output` until it says `marker` or ends; false
// when neither happens within a minute.
bool readUntil(QProcess &host, QByteArray &output, const char *marker)
{
    // True means the marker came or the process ended, so callers test the text themselves. The
    // output is appended and searched as a whole, because a marker may arrive split over two
    // reads. The 50 ms wait also lets QProcess notice new data and the end of the process.
    return fixture::waitUntil([&] {
        host.waitForReadyRead(50);
        output += host.readAllStandardOutput();
        return output.contains(marker) || host.state() == QProcess::NotRunning;
    }, 60000);
}

using fixture::ErpFolder;

// Asks the dynamic loader whether the plug-in is in memory, without loading it: with RTLD_NOLOAD,
// dlopen gives a handle just when the library is already resident.
bool moduloCarregado()
{
    void *h = dlopen(VORNE_PLUGIN_PATH, RTLD_NOW | RTLD_NOLOAD);
    // A successful probe raises the library's reference count. Without this dlclose the question
    // itself would pin the plug-in in memory, and the checks after unload() would fail.
    if (h)
        dlclose(h);
    return h != nullptr;
}

// Plays the host's part for the plug-in tests: an open connection with its session prepared and
// the hand-over rows written, ready for dbSync(handle). Loading and unloading stay with each test,
// so that it can look at the state before and after.
class Hospedeiro : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::application();
        handle = erp.openHostConnection(QStringLiteral("Default"), false);
        // A local wrapper around the connection, gone when SetUp returns. The connection outlives
        // it: the tests go on using the handle, and TearDown closes it.
        vorne::db::Database hostDb(QStringLiteral("Host_Base"));
        hostDb.attach(handle);
        host::prepareSession(hostDb.databaseName(), erp.rolePassword(), 2);
        // The last two arguments come back in the lifecycle test: 2 as DEFAULT COMPANY and 3 as
        // LANGUAGE. Change them here and the expectations there must follow.
        host::writeHandOver(hostDb.databaseName(), host::handOverParameters(erp.folder(), erp.user(), 2, 3));
    }
    void TearDown() override
    {
        auto &s = vorne::db::Session::defaultSession();
        // A test may have closed the handle already, as FailuresAreWordedByTheDatabase does, so
        // ownership is asked first and the connection is not closed twice.
        if (s.owns(handle))
            s.closeConnection(handle);
    }
    ErpFolder erp;
    vorne::db::DbHandle handle = 0;
};

// Takes one plug-in through load, dbSync, a modal report and unload, checking the state after each
// step. The order matters: the data module appears at load but gets its connection at dbSync, and
// the report runs on that connection.
TEST_F(Hospedeiro, PluginRunsItsWholeLifecycleAndLeavesNothingBehind)
{
    // The library must not be resident yet. If it were, load() would find it in memory instead of
    // starting it afresh, and the check after unload would prove nothing.
    ASSERT_FALSE(moduloCarregado());
    // Baseline for the count after unload. A widget of a plug-in class that survived would refer
    // to code no longer mapped and could crash the host much later.
    const int widgetsAntes = QApplication::allWidgets().size();

    PluginModule plugin;
    plugin.load(QStringLiteral(VORNE_PLUGIN_PATH));
    ASSERT_TRUE(moduloCarregado());
    // Start-up created the data module (its connection is registered) and showed nothing.
    ASSERT_NE(vorne::db::Database::find(QStringLiteral("Data_Base")), nullptr);
    EXPECT_FALSE(vorne::db::Database::find(QStringLiteral("Data_Base"))->isConnected());
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible());

    plugin.dbSync(handle);
    vorne::db::Database *dataBase = vorne::db::Database::find(QStringLiteral("Data_Base"));
    ASSERT_NE(dataBase, nullptr);
    // Borrowed means that the data module works on the host's own handle. This is why the
    // connection must still answer a query at the end of the test, after the plug-in is gone.
    EXPECT_TRUE(dataBase->isBorrowed());
    EXPECT_EQ(dataBase->value(QStringLiteral("LANGUAGE")), QStringLiteral("3"));
    EXPECT_EQ(dataBase->value(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("2"));
    EXPECT_FALSE(dataBase->params().contains(erp.password()));
    // SetUp put the hand-over rows into this table. Finding it empty shows that dbSync consumed
    // them rather than leaving them for a later reader.
    EXPECT_TRUE(ErpFolder::column(handle, QStringLiteral("select name from vorne.vorne_session")).isEmpty());

    // The modal report: shown, closed by the user (here), freed.
    QString titulo;
    // report(true) does not return until its window closes, so the closing has to come from a
    // timer that fires inside the modal loop. It repeats every 10 ms because the window does not
    // exist yet when the timer starts; until then activeModalWidget() is null and the tick does
    // nothing.
    QTimer fechar;
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        if (QWidget *janela = QApplication::activeModalWidget()) {
            // Read before close(), since the window is freed by the time report() returns.
            titulo = janela->windowTitle();
            janela->close();
        }
    });
    fechar.start(10);
    // Set up before the report so that message boxes raised while it runs are recorded. The list
    // must stay empty: an error box would otherwise be just another modal window, closed by the
    // timer unnoticed.
    vorne::ui::MessageBoxInterceptor caixas;
    plugin.report(true);
    fechar.stop();
    // Shown, the window's caption follows its default kind, "Mínimo".
    EXPECT_EQ(titulo, QStringLiteral("Relatório Estoque Mínimo"));
    EXPECT_TRUE(caixas.messages().isEmpty());

    plugin.unload();
    // Asks the loader rather than the PluginModule object: a reference still held elsewhere would
    // keep the library resident even after a successful dlclose.
    EXPECT_FALSE(moduloCarregado());
    EXPECT_EQ(vorne::db::Database::find(QStringLiteral("Data_Base")), nullptr);
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsAntes);
    // The host's connection is still open and usable.
    EXPECT_EQ(ErpFolder::column(handle, QStringLiteral("select VORNE.PKG_VORNE.GET_EMPRESA from dual")),
              QStringList{QStringLiteral("2")});
}

// The host words a failure as the plug-in's error dialog does: a busy database or a stopped
// statement in Portuguese; the raw text when the database cannot word it.
TEST_F(Hospedeiro, FailuresAreWordedByTheDatabase)
{
    // One row per failure: a label for the trace, the raw text as it was raised, and the wording
    // the user is to see.
    struct Caso {
        const char *nome;
        QString bruto;
        QString mostrado;
    };
    // Used twice: in the table with the connection open, where the code and the trailing
    // "(database is locked)" must disappear, and again after the connection is closed, where the
    // same text must come back untouched.
    const QString ocupado = QStringLiteral("ORA-00054: Recurso ocupado: outra sessão está gravando no banco de dados e o "
                                           "tempo de espera acabou; nada foi gravado (database is locked)");
    const Caso casos[] = {
        {"busy", ocupado,
         QStringLiteral("Recurso ocupado: outra sessão está gravando no banco de dados. Nada foi gravado; tente "
                        "novamente em instantes.")},
        {"cancelled", QStringLiteral("ORA-01013: o usuário pediu o cancelamento da operação em andamento"),
         QStringLiteral("Operação cancelada pelo usuário.")},
        {"not_a_database_error", QStringLiteral("Arquivo de relatório ilegível"), QStringLiteral("Arquivo de relatório ilegível")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(host::errorWording(handle, c.bruto), c.mostrado);
    }
    // A closed connection cannot word anything: the raw text.
    vorne::db::Session::defaultSession().closeConnection(handle);
    // The test closes the fixture's handle itself and passes the dead one on purpose: errorWording
    // must fall back to its input, not throw from inside error handling.
    EXPECT_EQ(host::errorWording(handle, ocupado), ocupado);
}

// Unloads while report windows are still open. Their code lives in the library, so they have to be
// destroyed before it leaves memory.
TEST_F(Hospedeiro, OpenNonModalWindowsGoAtUnload)
{
    const int widgetsAntes = QApplication::allWidgets().size();
    PluginModule plugin;
    plugin.load(QStringLiteral(VORNE_PLUGIN_PATH));
    plugin.dbSync(handle);
    // With false the call returns at once and leaves its window open. The second call must open
    // another window instead of raising the first, hence the count of 2 below.
    plugin.report(false);
    plugin.report(false);
    int visiveis = 0;
    // The && binds tighter than +=, so each top-level widget adds 1 when it is both visible and
    // titled as the report, otherwise 0.
    for (QWidget *w : QApplication::topLevelWidgets())
        visiveis += w->isVisible() && w->windowTitle() == QStringLiteral("Relatório Estoque Mínimo");
    EXPECT_EQ(visiveis, 2);
    plugin.unload();
    EXPECT_FALSE(moduloCarregado());
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsAntes);
}

TEST_F(Hospedeiro, FailureInsideAnExportCrossesTheModuleBoundary)
{
    // Opened in a session other than the default one, so this handle is not the one TearDown looks
    // after; the test closes it through its own session at the end.
    const vorne::db::DbHandle outro = erp.openHostConnection(QStringLiteral("Sessao_Alheia"));
    PluginModule plugin;
    plugin.load(QStringLiteral(VORNE_PLUGIN_PATH));
    // The plug-in is built with hidden visibility; the engine's exception type is still the
    // one the host catches.
    EXPECT_THROW(plugin.dbSync(outro), vorne::db::DatabaseError);
    // The same plug-in then accepts the proper handle, which shows that a failed dbSync leaves the
    // module usable.
    plugin.dbSync(handle);
    plugin.unload();
    vorne::db::Session::find(QStringLiteral("Sessao_Alheia"))->closeConnection(outro);
}

// Compares the whole list of dynamic symbols, so a symbol leaked by a changed visibility setting
// fails the test just as a missing entry point does.
TEST(Modulo, ExportsExactlyTheThreeEntryPoints)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(VORNE_PLUGIN_PATH)});
    if (!nm.waitForStarted())
        GTEST_SKIP() << "nm is not installed";
    ASSERT_TRUE(nm.waitForFinished());
    QStringList nomes;
    // An nm line holds address, type and name, as in "0000000000001234 T DBSync"; the last
    // space-separated field is the name.
    for (const QString &linha : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        nomes << linha.section(QLatin1Char(' '), -1);
    // The comparison is by character code, which puts capitals before small letters. The expected
    // list is written in that order: DBSync, LibExit, ex_consulta_estoque_minimo_maximo.
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("DBSync"), QStringLiteral("LibExit"),
                                  QStringLiteral("ex_consulta_estoque_minimo_maximo")}));
}

// Starts vorne-host on the folder with the given settings file, waits until its window is
// up, checks that the plug-in consumed the hand-over rows, and terminates it as a user
// closing the window would.
void iniciarEFechar(const QString &pasta, const QString &configuracao, const QStringList &extra = {})
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the host create and show its windows on a machine without a
    // display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VORNE_SETTINGS"), configuracao);
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VORNE_HOST_PATH), QStringList{QStringLiteral("--database"), pasta,
                                                 QStringLiteral("--language"), QStringLiteral("2")} + extra);
    // A failing ASSERT leaves this helper alone, not the test that called it; the caller's
    // remaining checks still run.
    ASSERT_TRUE(host.waitForStarted());
    QByteArray saida;
    ASSERT_TRUE(readUntil(host, saida, "pronto")) << saida.constData();
    // readUntil also returns true when the host has ended early, so the marker is checked
    // separately and the host's error output is printed with the failure.
    ASSERT_TRUE(saida.contains("pronto")) << saida.constData() << host.readAllStandardError().constData();
    // Reading the rows needs a logon; the settings file the host used holds the account.
    const QMap<QString, QString> conta = [&] {
        // The host received VORNE_SETTINGS through its own environment. Here it is set for the
        // test process too, so that the lookup reads the very file the host used. The variable
        // stays set after this function returns.
        qputenv("VORNE_SETTINGS", QFile::encodeName(configuracao));
        return vorne::db::deploymentSettingsGroup(QStringLiteral("Connection"));
    }();
    const vorne::db::DbHandle h = vorne::db::Session::defaultSession().openConnection(
        QStringLiteral("ORACLE"), {QStringLiteral("SERVER NAME=") + pasta,
                                   QStringLiteral("USER NAME=") + conta.value(QStringLiteral("UserName")),
                                   QStringLiteral("PASSWORD=") + conta.value(QStringLiteral("Password"))});
    ErpFolder::execute(h, QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY ") + conta.value(QStringLiteral("RolePassword")));
    // The host is still running at this point, so the empty table is the work of its start-up and
    // not of its shutdown.
    EXPECT_TRUE(ErpFolder::column(h, QStringLiteral("select name from vorne.vorne_session")).isEmpty());
    vorne::db::Session::defaultSession().closeConnection(h);
    // No password reaches the output, not even the generated demo ones.
    EXPECT_FALSE(saida.contains(conta.value(QStringLiteral("Password")).toUtf8()));
    EXPECT_FALSE(saida.contains(conta.value(QStringLiteral("RolePassword")).toUtf8()));

    ::kill(pid_t(host.processId()), SIGTERM);
    ASSERT_TRUE(host.waitForFinished(30000));
    // A process killed by an unhandled SIGTERM is reported by QProcess as CrashExit. NormalExit
    // with code 0 therefore shows that the host caught the signal and left in the ordinary way.
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0);
    const QString erros = QString::fromLocal8Bit(host.readAllStandardError());
    // The offscreen platform's own notices are not the host's output.
    QStringList proprios;
    for (const QString &linha : erros.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!linha.startsWith(QLatin1String("QStandardPaths:")) && !linha.contains(QLatin1String("propagateSizeHints")))
            proprios << linha;
    // What remains after the filter must be nothing: a Qt warning or an error of the host during
    // start or shutdown fails the test and is printed here.
    EXPECT_TRUE(proprios.isEmpty()) << qPrintable(proprios.join(QLatin1Char('\n')));
}

// Qt's own windows (the print dialog, choosing a file) speak the language given to the
// plug-in: Portuguese and Spanish from Qt's translations, English as Qt has it.
TEST(Programa, QtWindowsSpeakTheLanguageGivenToThePlugin)
{
    fixture::application();
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_pt_BR.qm")))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    // A null "yes" marks a language for which no translator is expected. For 1, the key "&Yes"
    // must give "&Sim"; for 3, qtTranslator must return null, because English is Qt's source text.
    const struct {
        int language;
        const char *yes;
        const char *print;
    } cases[] = {{1, "&Sim", "Imprimir"}, {2, "&Sí", "Imprimir"}, {3, nullptr, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        const std::unique_ptr<QTranslator> texts = qtTranslator(c.language);
        if (!c.yes) {
            EXPECT_EQ(texts, nullptr);
            continue;
        }
        ASSERT_NE(texts, nullptr);
        EXPECT_EQ(texts->translate("QPlatformTheme", "&Yes"), QString::fromUtf8(c.yes));
        EXPECT_EQ(texts->translate("QPrintDialog", "Print"), QString::fromUtf8(c.print));
    }
}

TEST(Programa, HostStartsShowsItsWindowAndClosesCleanly)
{
    ErpFolder erp;
    iniciarEFechar(erp.folder(), erp.settingsPath());
}

// Starts with neither the folder nor the settings file. The host has to create both, and
// iniciarEFechar then logs on with the account it reads from the new file, which proves that the
// generated passwords work.
TEST(Programa, HostCreatesTheDemoDatabaseWhenAsked)
{
    fixture::application();
    QTemporaryDir dir;
    const QString pasta = dir.filePath(QStringLiteral("demo"));
    const QString configuracao = dir.filePath(QStringLiteral("vorne.ini"));
    iniciarEFechar(pasta, configuracao, {QStringLiteral("--create-demo")});
    EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/VORNE.sqlite")));
    // The generated passwords live only in the settings file, readable by its owner alone.
    EXPECT_EQ(QFile::permissions(configuracao) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The variable names a file inside dir, which is deleted when the test ends, so it must not
    // reach the tests that follow.
    qunsetenv("VORNE_SETTINGS");
}

// A missing file gives "<ausente>" rather than empty bytes, so a before-and-after comparison tells
// a deleted settings file from an emptied one.
QByteArray conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// A mistyped folder, or a demo asked for beside another database's settings: a clear error,
// no new database, and the settings file exactly as it was.
TEST(Programa, AWrongFolderLosesNoSettings)
{
    ErpFolder erp;
    QTemporaryDir dir;
    const QString vazia = dir.filePath(QStringLiteral("vazia"));
    QDir().mkpath(vazia);
    const QByteArray antes = conteudo(erp.settingsPath());
    // Each row gives the folder, further arguments and a phrase the error must contain. In the
    // third the folder is new, but VORNE_SETTINGS names the file of another database, so the host
    // must refuse and mention --force.
    const struct {
        const char *nome;
        QString pasta;
        QStringList extra;
        const char *diz;
    } casos[] = {
        {"pasta_inexistente", erp.folder() + QStringLiteral("-erro"), {}, "não existe"},
        {"pasta_sem_banco", vazia, {}, "não contém um banco"},
        {"demo_sobre_outra_configuracao", dir.filePath(QStringLiteral("demo")), {QStringLiteral("--create-demo")}, "--force"},
    };
    for (const auto &c : casos) {
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VORNE_SETTINGS"), erp.settingsPath());
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(VORNE_HOST_PATH), QStringList{QStringLiteral("--database"), c.pasta} + c.extra);
        // The host has to end by itself here. If it opened a window instead of refusing, the wait
        // would run out and the test would stop at this row.
        ASSERT_TRUE(host.waitForFinished(60000)) << c.nome;
        const QString erro = QString::fromUtf8(host.readAllStandardError());
        const QString saida = QString::fromUtf8(host.readAllStandardOutput());
        EXPECT_EQ(host.exitCode(), 1) << c.nome;
        // The message may quote the folder as typed or as an absolute path; either tells the user
        // which one was meant.
        EXPECT_TRUE(erro.contains(c.pasta) || erro.contains(QFileInfo(c.pasta).absoluteFilePath())) << c.nome << ": " << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.diz))) << c.nome << ": " << erro.toStdString();
        EXPECT_FALSE(erro.contains(erp.password()) || saida.contains(erp.password())) << c.nome;
        EXPECT_FALSE(erro.contains(erp.rolePassword()) || saida.contains(erp.rolePassword())) << c.nome;
        EXPECT_EQ(conteudo(erp.settingsPath()), antes) << c.nome;
    }
    // A refused run must leave no trace: the two folders that did not exist are still absent, and
    // the empty one is still empty.
    EXPECT_FALSE(QFileInfo::exists(erp.folder() + QStringLiteral("-erro")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("demo"))));
    EXPECT_TRUE(QDir(vazia).isEmpty());
}

// Only the cluster's administrator builds the demo on a server: --create-demo with an address
// is refused before anything is reached, rather than skipped.
TEST(Programa, CreateDemoOnAServerAddressIsAClearError)
{
    ErpFolder erp;
    const QByteArray antes = conteudo(erp.settingsPath());
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VORNE_SETTINGS"), erp.settingsPath());
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VORNE_HOST_PATH), {QStringLiteral("--database"), QStringLiteral("postgresql://127.0.0.1:1/vorne_demo"),
                                                 QStringLiteral("--create-demo")});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 1);
    const QString erro = QString::fromUtf8(host.readAllStandardError());
    // The text must point to the command that does build a demo on a server. A mere connection
    // failure would also end with code 1, so the exit code alone would not tell the two apart.
    EXPECT_TRUE(erro.contains(QLatin1String("vorne-db create"))) << erro.toStdString();
    EXPECT_EQ(conteudo(erp.settingsPath()), antes);
}

TEST(Programa, MissingCredentialsAreAClearError)
{
    // The database folder itself is valid; removing the settings file takes away just the account,
    // so the failure can be put down to the missing credentials.
    ErpFolder erp;
    QFile::remove(erp.settingsPath());
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VORNE_SETTINGS"), erp.settingsPath());
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VORNE_HOST_PATH), {QStringLiteral("--database"), erp.folder()});
    ASSERT_TRUE(host.waitForFinished(30000));
    EXPECT_EQ(host.exitCode(), 1);
    EXPECT_TRUE(host.readAllStandardError().contains("--user"));
}

// A report archive of three pages ("Página N de 3" on each), and the same file damaged.
class ArquivoDeRelatorio : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::application();
        ASSERT_TRUE(dir.isValid());
        vorne::report::ReportDocument doc(QSizeF(210, 297), QStringLiteral("Estoque arquivado"));
        const quint16 fonte = quint16(doc.fontId(QFont(QStringLiteral("Arial"), 10)));
        for (int p = 1; p <= 3; ++p) {
            auto page = std::make_unique<vorne::report::Page>();
            // One command object serves twice, since push_back stores a copy: first as the text
            // "Material N", then, with another kind and rectangle but the same font, as the page
            // number.
            vorne::report::DrawCommand c;
            c.font = fonte;
            c.rect = QRectF(10, 10, 100, 6);
            page->setText(c, QStringLiteral("Material %1").arg(p));
            page->commands.push_back(c);
            c.textKind = vorne::report::DrawCommand::PageNofM;
            // The command carries its page number but is given no total here. The 3 in "Página 1
            // de 3" has to come from the document when it is shown.
            c.pageNumber = p;
            c.rect = QRectF(150, 280, 50, 6);
            page->commands.push_back(c);
            doc.addPage(std::move(page));
        }
        doc.setFinished(true);
        arquivo = dir.filePath(QStringLiteral("estoque.raf"));
        vorne::report::saveArchive(doc, arquivo);
        danificado = dir.filePath(QStringLiteral("danificado.raf"));
        QByteArray bytes = conteudo(arquivo);
        // XOR with 1 flips the lowest bit, so the byte is certain to change while the file keeps
        // its length. The reader can notice the damage by the content alone.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
        QFile f(danificado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The hook is static and outlives the test, while the lambda installed by the menu test refers
    // to that test's local variables. Left in place, it would be called with dangling references.
    void TearDown() override { ArchiveWindow::setFileDialogHook({}); }

    QTemporaryDir dir;
    QString arquivo;
    QString danificado;
};

TEST_F(ArquivoDeRelatorio, MenuOpensTheArchiveWithoutDatabaseOrPlugin)
{
    PluginModule plugin;  // never loaded: an archive needs neither
    HostWindow janela(plugin, QStringLiteral("teste"));
    janela.show();
    // The hook holds this by reference, so assigning the damaged file further down makes the same
    // menu action open that one.
    QString escolhido = arquivo;
    QString filtro;
    const QString pdf = dir.filePath(QStringLiteral("estoque.pdf"));
    // Answers for both dialogs: the save path goes to the PDF export, the other to opening an
    // archive. The filter is noted just for opening, so a later save does not overwrite it.
    ArchiveWindow::setFileDialogHook([&](const QString &, const QString &filter, bool save) {
        if (!save)
            filtro = filter;
        return save ? pdf : escolhido;
    });
    QAction *abrir = janela.findChild<QAction *>(QStringLiteral("actionAbrirArquivo"));
    ASSERT_NE(abrir, nullptr);
    abrir->trigger();
    EXPECT_EQ(filtro, QStringLiteral("Arquivo de relatório (*.raf)"));
    // A QPointer turns null when the object is deleted, which the wait after actionSair relies on.
    // The viewer is a child of the host window and yet a window of its own.
    QPointer<ArchiveWindow> visor = janela.findChild<ArchiveWindow *>();
    ASSERT_FALSE(visor.isNull());
    EXPECT_TRUE(visor->isVisible());
    EXPECT_TRUE(visor->isWindow());
    EXPECT_EQ(visor->windowTitle(), QStringLiteral("Estoque arquivado"));
    EXPECT_EQ(visor->statusText(), QStringLiteral("Página 1 de 3"));

    auto acao = [&](const char *nome) {
        QAction *a = visor->findChild<QAction *>(QLatin1String(nome));
        EXPECT_NE(a, nullptr) << nome;
        if (a)
            a->trigger();
    };
    // The page goes 3, 2, 1, 2: last, previous, typed into the spin box, next. Buttons, spin box
    // and status text must all follow the same current page.
    acao("actionUltima");
    EXPECT_EQ(visor->statusText(), QStringLiteral("Página 3 de 3"));
    EXPECT_EQ(visor->findChild<QSpinBox *>(QStringLiteral("pagina"))->value(), 3);
    acao("actionAnterior");
    EXPECT_EQ(visor->statusText(), QStringLiteral("Página 2 de 3"));
    visor->findChild<QSpinBox *>(QStringLiteral("pagina"))->setValue(1);
    EXPECT_EQ(visor->statusText(), QStringLiteral("Página 1 de 3"));
    acao("actionProxima");
    EXPECT_EQ(visor->viewer()->currentPage(), 2);
    visor->findChild<QComboBox *>(QStringLiteral("zoom"))->setCurrentIndex(1);
    EXPECT_EQ(visor->viewer()->zoomSetting(), vorne::report::ReportViewer::ZoomSetting::WholePage);
    // Both PDF files come from the engine's own writer: its Producer, and the pages asked for.
    auto ferramenta = [](const QString &programa, const QStringList &argumentos) {
        // A tool that is not installed yields empty output, so the checks on the PDF fail rather
        // than pass unseen.
        QProcess p;
        p.start(programa, argumentos);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    auto paginasDoPdf = [&](const QString &arquivoPdf) {
        EXPECT_TRUE(ferramenta(QStringLiteral("pdfinfo"), {arquivoPdf}).contains(QStringLiteral("Vorne\n")))
            << "Producer of " << arquivoPdf.toStdString();
        // pdftotext ends each page with a form feed, so splitting there gives one entry per page
        // and the empty rest after the last is dropped. simplified() then joins the two texts of a
        // page with a single space: "Material 1 Página 1 de 3".
        QStringList paginas = ferramenta(QStringLiteral("pdftotext"), {arquivoPdf, QStringLiteral("-")})
                                  .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        for (QString &pagina : paginas)
            pagina = pagina.simplified();
        return paginas;
    };
    acao("actionPdf");
    EXPECT_EQ(paginasDoPdf(pdf), QStringList({QStringLiteral("Material 1 Página 1 de 3"),
                                              QStringLiteral("Material 2 Página 2 de 3"),
                                              QStringLiteral("Material 3 Página 3 de 3")}));
    int impressoes = 0;
    // Takes the place of the print dialog: returning true stands for the user's OK. The output
    // goes to a PDF file, so no printer is needed, and the range 2 to 2 picks a single page.
    vorne::report::setPrintDialogHook([&](QPrinter &impressora) {
        ++impressoes;
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(dir.filePath(QStringLiteral("impresso.pdf")));
        impressora.setPrintRange(QPrinter::PageRange);
        impressora.setFromTo(2, 2);
        return true;
    });
    acao("actionImprime");
    // Cleared at once, because the lambda refers to local variables and would otherwise stay
    // installed after the test.
    vorne::report::setPrintDialogHook({});
    EXPECT_EQ(impressoes, 1);
    // The printed page still says "2 de 3": the total is that of the report, not of the range
    // printed.
    EXPECT_EQ(paginasDoPdf(dir.filePath(QStringLiteral("impresso.pdf"))),
              QStringList({QStringLiteral("Material 2 Página 2 de 3")}));
    acao("actionSair");
    // Closed, it is deleted (deferred deletes wait for an event loop; the test has none running).
    EXPECT_TRUE(fixture::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return visor.isNull();
    }, 10000));

    // A damaged file: a critical message naming it, no window, and the host goes on.
    escolhido = danificado;
    QString texto;
    // Starts as NoIcon so that, if no message box ever appears, the check for Critical fails.
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QTimer fechar;
    // The trigger below blocks inside the modal message box, so the timer reads the box and
    // accepts it from within that loop.
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            texto = caixa->text();
            icone = caixa->icon();
            caixa->accept();
        }
    });
    fechar.start(10);
    abrir->trigger();
    fechar.stop();
    EXPECT_EQ(icone, QMessageBox::Critical);
    EXPECT_TRUE(texto.contains(QStringLiteral("danificado")) && texto.contains(danificado)) << texto.toStdString();
    EXPECT_EQ(janela.findChild<ArchiveWindow *>(), nullptr);
    EXPECT_TRUE(janela.isVisible());
}

TEST_F(ArquivoDeRelatorio, ArgumentOpensTheArchiveAloneAndRefusesADamagedOne)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No settings and no database anywhere.
    env.insert(QStringLiteral("VORNE_SETTINGS"), dir.filePath(QStringLiteral("nenhum.ini")));
    {
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(VORNE_HOST_PATH), {QStringLiteral("--archive"), arquivo});
        ASSERT_TRUE(host.waitForStarted());
        QByteArray saida;
        // "feche" is awaited rather than the title; by the time it arrives, the line naming the
        // title and the page count must have been read as well.
        ASSERT_TRUE(readUntil(host, saida, "feche"));
        EXPECT_TRUE(QString::fromUtf8(saida).contains(QStringLiteral("\"Estoque arquivado\" aberto, 3 página(s)")))
            << saida.constData() << host.readAllStandardError().constData();
        ::kill(pid_t(host.processId()), SIGTERM);
        ASSERT_TRUE(host.waitForFinished(30000));
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 0);
    }
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VORNE_HOST_PATH), {QStringLiteral("--archive"), danificado});
    ASSERT_TRUE(host.waitForFinished(30000));
    // A normal exit with code 1 tells a refusal from a crash while reading the damaged bytes.
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 1);
    const QString erro = QString::fromUtf8(host.readAllStandardError());
    EXPECT_TRUE(erro.contains(QStringLiteral("danificado")) && erro.contains(danificado)) << erro.toStdString();
}

} // namespace
