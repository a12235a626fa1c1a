// vorne-host: does what the ERP does with the stock plug-in. It logs on in the session
// "Default", prepares the session as the ERP would (role, formats, company), leaves the
// hand-over rows for the plug-in, loads it with dlopen, hands over its connection with
// DBSync, offers the report in its menu, and calls LibExit before unloading it.
//
// Credentials come from the command line or from the deployment settings file
// (VORNE_SETTINGS, else vorne.ini beside this program): its [Host] group, else the [Connection]
// group that `vorne-db create` writes for a demo database. Nothing is built in. The host never
// creates a database nor writes settings unless asked with --create-demo: then, when the
// database folder holds no database yet, vorne-db creates the demo there and writes its
// generated account into the settings file (never replacing another database's entries).
// With --archive FILE it only shows that report archive, with no database and no plug-in.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTranslator>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <limits>
#include <optional>

#include "host/archivewindow.h"
#include "host/hostsession.h"
#include "host/hostwindow.h"
#include "host/pluginmodule.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/value.h"
#include "platform/data_access/database.h"
#include "platform/data_access/query.h"
#include "platform/data_access/session.h"
#include "platform/data_access/settings.h"
#include "platform/report_engine/report_viewer.h"

namespace {

// SIGTERM and SIGINT close the host as its window's close button does, so that the plug-in
// is still released with LibExit and the process ends with status 0.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

void closeOnSignals(QObject *context)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        QApplication::closeAllWindows();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

struct Options {
    QString database;
    QString user;
    QString password;
    QString rolePassword;
    QString companyText;
    QString languageText;
    int company = 1;
    int language = 1;
    QString plugin;
    QString archive;
    bool createDemo = false;
};

[[noreturn]] void fail(const QString &message)
{
    throw vorne::Exception(message);
}

QString settingsLocation()
{
    const QString path = vorne::db::deploymentSettingsPath();
    if (!path.isEmpty())
        return path;
    const QString env = qEnvironmentVariable("VORNE_SETTINGS");
    return env.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorne.ini"))
                         : env;
}

Options readOptions(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Programa hospedeiro do plug-in de estoque: abre a sessão do banco, entrega-a ao "
        "plug-in e oferece o relatório de estoque mínimo/máximo no menu."));
    parser.addHelpOption();
    const QCommandLineOption database({QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("Pasta do banco de dados."),
        QStringLiteral("pasta"));
    const QCommandLineOption user({QStringLiteral("u"), QStringLiteral("user")},
        QStringLiteral("Usuário do banco."), QStringLiteral("usuário"));
    const QCommandLineOption password({QStringLiteral("p"), QStringLiteral("password")},
        QStringLiteral("Senha do usuário (prefira Password no grupo [Host] do arquivo de configuração)."),
        QStringLiteral("senha"));
    const QCommandLineOption company({QStringLiteral("c"), QStringLiteral("company")},
        QStringLiteral("Empresa da sessão (padrão 1)."), QStringLiteral("código"));
    const QCommandLineOption language({QStringLiteral("l"), QStringLiteral("language")},
        QStringLiteral("Idioma entregue ao plug-in: 1 português, 2 espanhol, 3 inglês (padrão 1)."),
        QStringLiteral("número"));
    const QCommandLineOption plugin(QStringLiteral("plugin"),
        QStringLiteral("Caminho do plug-in (padrão: ../lib/vorne_estoque.so ao lado deste programa)."),
        QStringLiteral("arquivo"));
    const QCommandLineOption createDemo(QStringLiteral("create-demo"),
        QStringLiteral("Cria um banco de demonstração na pasta de --database quando ela ainda não tem banco, e "
                       "grava o usuário e as senhas gerados no arquivo de configuração."));
    const QCommandLineOption archive(QStringLiteral("archive"),
        QStringLiteral("Abre só o relatório arquivado neste arquivo (.raf), sem banco de dados nem plug-in."),
        QStringLiteral("arquivo"));
    parser.addOptions({database, user, password, company, language, plugin, createDemo, archive});
    parser.process(app);

    auto option = [&](const QCommandLineOption &o) {
        return parser.isSet(o) ? parser.value(o) : QString();
    };
    Options o;
    o.database = option(database);
    o.user = option(user);
    o.password = option(password);
    o.companyText = option(company);
    o.languageText = option(language);
    o.createDemo = parser.isSet(createDemo);
    o.archive = option(archive);
    o.plugin = parser.isSet(plugin)
                   ? parser.value(plugin)
                   : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/vorne_estoque.so"));
    return o;
}

// The language given (--language, or Language in [Host]), checked: 1, 2 or 3.
void readLanguage(Options &o)
{
    if (o.languageText.isEmpty())
        o.languageText = vorne::db::deploymentSettingsGroup(QStringLiteral("Host")).value(QStringLiteral("Language"));
    if (o.languageText.isEmpty())
        return;
    const std::optional<qint64> language = vorne::wholeNumber(o.languageText, 1, 3);
    if (!language)
        fail(QStringLiteral("Idioma inválido: %1 (use 1, 2 ou 3)").arg(o.languageText));
    o.language = int(*language);
}

// What the command line left open comes from the deployment settings: the [Host] group,
// else the plug-in's own [Connection] group (the file vorne-db writes for a demo database).
void completeFromSettings(Options &o)
{
    const QMap<QString, QString> hostGroup = vorne::db::deploymentSettingsGroup(QStringLiteral("Host"));
    const QMap<QString, QString> connection = vorne::db::deploymentSettingsGroup(QStringLiteral("Connection"));
    auto fill = [&](QString &value, const QString &hostKey, const QString &connectionKey) {
        if (value.isEmpty())
            value = hostGroup.value(hostKey);
        if (value.isEmpty() && !connectionKey.isEmpty())
            value = connection.value(connectionKey);
    };
    fill(o.user, QStringLiteral("UserName"), QStringLiteral("UserName"));
    fill(o.password, QStringLiteral("Password"), QStringLiteral("Password"));
    fill(o.rolePassword, QStringLiteral("RolePassword"), QStringLiteral("RolePassword"));
    fill(o.companyText, QStringLiteral("Company"), QString());

    if (!o.companyText.isEmpty()) {
        const std::optional<qint64> company = vorne::wholeNumber(o.companyText, 1, std::numeric_limits<int>::max());
        if (!company)
            fail(QStringLiteral("Empresa inválida: %1").arg(o.companyText));
        o.company = int(*company);
    }
    readLanguage(o);
    if (o.user.isEmpty() || o.password.isEmpty())
        fail(QStringLiteral("Informe o usuário e a senha do banco: --user e --password, ou UserName e "
                            "Password no grupo [Host] ou [Connection] do arquivo de configuração (%1).")
                 .arg(settingsLocation()));
    if (o.rolePassword.isEmpty())
        fail(QStringLiteral("A senha do papel VORNE_USER não está configurada: RolePassword no grupo "
                            "[Host] ou [Connection] do arquivo de configuração (%1).")
                 .arg(settingsLocation()));
}

// The demo database is made by the ERP's own tool, so the host never links the ERP code.
// The tool also writes the deployment settings with the demo account it generated.
void createDemoDatabase(const QString &folder)
{
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorne-db"));
    std::fprintf(stdout, "vorne-host: criando o banco de demonstração em %s...\n", qPrintable(folder));
    std::fflush(stdout);
    QProcess process;
    // Its report lists the generated passwords: they stay in the settings file only, and its
    // error output, which holds none, is what a failure shows.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tool, {QStringLiteral("create"), folder, QStringLiteral("--settings"), settingsLocation()});
    if (!process.waitForStarted())
        fail(QStringLiteral("Não foi possível executar %1: %2").arg(tool, process.errorString()));
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("vorne-db não conseguiu criar o banco de demonstração em %1:\n%2")
                 .arg(folder, QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    std::fprintf(stdout, "vorne-host: banco criado; usuário e senhas de demonstração gravados em %s.\n",
                 qPrintable(settingsLocation()));
    std::fflush(stdout);
}

// A mistyped folder must be an error, never a new database whose settings replace the real
// one's credentials.
void requireDatabase(const QString &folder, bool createDemo)
{
    const bool hasDatabase = QFileInfo::exists(QDir(folder).filePath(QStringLiteral("VORNE.sqlite")));
    if (hasDatabase)
        return;
    if (createDemo) {
        createDemoDatabase(folder);
        return;
    }
    if (!QFileInfo(folder).isDir())
        fail(QStringLiteral("A pasta do banco %1 não existe. Confira --database (ou Database no grupo [Host] do "
                            "arquivo de configuração); para criar ali um banco de demonstração, use --create-demo.")
                 .arg(folder));
    fail(QStringLiteral("A pasta %1 não contém um banco de dados (VORNE.sqlite). Confira --database; para criar ali "
                        "um banco de demonstração, use --create-demo.")
             .arg(folder));
}

// An archive holds finished pages: showing it needs neither the database nor the plug-in.
int showArchive(QApplication &app, const QString &fileName)
{
    ArchiveWindow *window = ArchiveWindow::open(fileName);
    closeOnSignals(window);
    window->show();
    std::fprintf(stdout, "vorne-host: relatório arquivado \"%s\" aberto, %d página(s); feche a janela para sair.\n",
                 qPrintable(window->windowTitle()), window->viewer()->pageCount());
    std::fflush(stdout);
    return app.exec();
}

// Qt's own windows in the plug-in's language (see qtTranslator), until the host ends.
std::unique_ptr<QTranslator> speakLanguage(QApplication &app, int language)
{
    std::unique_ptr<QTranslator> texts = qtTranslator(language);
    if (texts)
        app.installTranslator(texts.get());
    return texts;
}

int run(QApplication &app)
{
    Options o = readOptions(app);
    if (!o.archive.isEmpty()) {
        readLanguage(o);
        const std::unique_ptr<QTranslator> texts = speakLanguage(app, o.language);
        return showArchive(app, o.archive);
    }
    if (o.database.isEmpty())
        o.database = vorne::db::deploymentSettingsGroup(QStringLiteral("Host")).value(QStringLiteral("Database"));
    if (o.database.isEmpty())
        fail(QStringLiteral("Informe a pasta do banco: --database PASTA (ou Database no grupo [Host] do "
                            "arquivo de configuração)."));
    // A PostgreSQL server's URI is checked by the driver when it logs on; a folder here.
    const QString trimmed = o.database.trimmed();
    const bool onServer = trimmed.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || trimmed.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
    const QString folder = onServer ? trimmed : QFileInfo(o.database).absoluteFilePath();
    // The demo on a server is built by its administrator (vorne-db create URI), whose account
    // the host never has: asked for here, it would be silently skipped.
    if (onServer && o.createDemo)
        fail(QStringLiteral("--create-demo cria o banco de demonstração apenas numa pasta. Num servidor PostgreSQL, crie-o "
                            "como administrador do servidor com vorne-db create postgresql://... e rode o host sem "
                            "--create-demo.")); // the address is not repeated: it may hold a password
    if (!onServer)
        requireDatabase(folder, o.createDemo);
    completeFromSettings(o);
    const std::unique_ptr<QTranslator> texts = speakLanguage(app, o.language);

    vorne::db::Session &session = vorne::db::Session::defaultSession();
    const vorne::db::DbHandle handle = session.openConnection(
        QStringLiteral("ORACLE"),
        {QStringLiteral("SERVER NAME=") + folder, QStringLiteral("USER NAME=") + o.user,
         QStringLiteral("PASSWORD=") + o.password});
    struct ConnectionCloser {
        vorne::db::Session &session;
        vorne::db::DbHandle handle;
        ~ConnectionCloser() { session.closeConnection(handle); }
    } closer{session, handle};

    int status = 0;
    {
        vorne::db::Database hostDb(QStringLiteral("Host_Base"));
        hostDb.attach(handle);
        host::prepareSession(hostDb.databaseName(), o.rolePassword, o.company);
        host::writeHandOver(hostDb.databaseName(),
                            host::handOverParameters(folder, o.user, o.company, o.language));
        // The host's own queries are done; the plug-in uses the connection from here on.
        hostDb.detach();

        PluginModule plugin;
        plugin.load(o.plugin);
        plugin.dbSync(handle);

        HostWindow window(plugin, QStringLiteral("Usuário %1 · empresa %2 · banco %3")
                                      .arg(o.user.toUpper()).arg(o.company).arg(folder));
        // Report windows left open do not keep the host alive once its window is closed.
        app.setQuitOnLastWindowClosed(false);
        QObject::connect(&window, &HostWindow::closed, &app, &QCoreApplication::quit);
        window.setFailureArming([handle](const QString &kind) {
            // A name of its own: the host's "Host_Base" still exists, detached.
            vorne::db::Database db(QStringLiteral("Host_Simulacao"));
            db.attach(handle);
            vorne::db::Query q(db.databaseName());
            q.setText(QStringLiteral("BEGIN VORNE.PKG_SIMULACAO.FALHAR_PROXIMA(:tipo); END;"));
            q.setParamText(QStringLiteral("tipo"), kind);
            q.execute();
        });
        window.setErrorWording([handle](const QString &raw) { return host::errorWording(handle, raw); });
        closeOnSignals(&window);
        window.show();
        std::fprintf(stdout, "vorne-host: pronto; feche a janela para sair.\n");
        std::fflush(stdout);
        status = app.exec();
        plugin.unload();
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorne-host"));
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    try {
        return run(app);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vorne-host: %s\n", qPrintable(vorne::messageOf(e)));
        return 1;
    }
}
