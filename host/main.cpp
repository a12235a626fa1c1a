// vorne-host: does what the ERP does with the stock plug-in. It logs on in the session
// "Default", prepares the session as the ERP would (role, formats, company), leaves the
// hand-over rows for the plug-in, loads it with dlopen, hands over its connection with
// DBSync, offers the report in its menu, and calls LibExit before unloading it.
//
// Credentials come from the command line or from the [Host] group of the deployment
// settings file (VORNE_SETTINGS, else vorne.ini beside this program); nothing is built in.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>

#include "host/hostwindow.h"
#include "host/pluginmodule.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/data_access/database.h"
#include "platform/data_access/oracle.h"
#include "platform/data_access/query.h"
#include "platform/data_access/session.h"

namespace {

struct Options {
    QString database;
    QString user;
    QString password;
    QString rolePassword;
    int company = 1;
    int language = 1;
    QString plugin;
};

[[noreturn]] void fail(const QString &message)
{
    throw vorne::Exception(message);
}

Options readOptions(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Programa hospedeiro do plug-in de estoque: abre a sessão do banco, entrega-a ao "
        "plug-in e oferece o relatório de estoque mínimo/máximo no menu."));
    parser.addHelpOption();
    const QCommandLineOption database({QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("Pasta do banco de dados (criada com dados de demonstração quando não existe)."),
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
    parser.addOptions({database, user, password, company, language, plugin});
    parser.process(app);

    const QMap<QString, QString> settings = vorne::db::deploymentSettingsGroup(QStringLiteral("Host"));
    auto pick = [&](const QCommandLineOption &option, const QString &key) {
        return parser.isSet(option) ? parser.value(option) : settings.value(key);
    };
    Options o;
    o.database = pick(database, QStringLiteral("Database"));
    o.user = pick(user, QStringLiteral("UserName"));
    o.password = pick(password, QStringLiteral("Password"));
    o.rolePassword = settings.value(QStringLiteral("RolePassword"));
    if (o.rolePassword.isEmpty())
        o.rolePassword = vorne::db::deploymentSettingsGroup(QStringLiteral("Connection"))
                             .value(QStringLiteral("RolePassword"));
    const QString companyText = pick(company, QStringLiteral("Company"));
    const QString languageText = pick(language, QStringLiteral("Language"));
    bool ok = true;
    if (!companyText.isEmpty()) {
        o.company = companyText.toInt(&ok);
        if (!ok || o.company <= 0)
            fail(QStringLiteral("Empresa inválida: %1").arg(companyText));
    }
    if (!languageText.isEmpty()) {
        o.language = languageText.toInt(&ok);
        if (!ok || o.language < 1 || o.language > 3)
            fail(QStringLiteral("Idioma inválido: %1 (use 1, 2 ou 3)").arg(languageText));
    }
    o.plugin = parser.isSet(plugin)
                   ? parser.value(plugin)
                   : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../lib/vorne_estoque.so"));

    if (o.database.isEmpty())
        fail(QStringLiteral("Informe a pasta do banco: --database PASTA (ou Database no grupo [Host] do arquivo de configuração)."));
    if (o.user.isEmpty() || o.password.isEmpty())
        fail(QStringLiteral("Informe o usuário e a senha do banco: --user e --password, ou UserName e Password no grupo [Host] do arquivo de configuração."));
    if (o.rolePassword.isEmpty())
        fail(QStringLiteral("A senha do papel VORNE_USER não está configurada: RolePassword no grupo [Host] (ou [Connection]) do arquivo de configuração."));
    return o;
}

// The demo database is made by the ERP's own tool, so the host never links the ERP code.
void createDemoDatabaseWhenMissing(const QString &folder)
{
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("VORNE.sqlite"))))
        return;
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vorne-db"));
    std::fprintf(stdout, "Criando o banco de demonstração em %s...\n", qPrintable(folder));
    std::fflush(stdout);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(tool, {QStringLiteral("create"), folder});
    if (!process.waitForStarted())
        fail(QStringLiteral("Não foi possível executar %1: %2").arg(tool, process.errorString()));
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(QStringLiteral("vorne-db não conseguiu criar o banco de demonstração em %1.").arg(folder));
}

// The session as the ERP leaves it before calling a plug-in: role enabled, formats set,
// current company chosen.
void prepareSession(const Options &o)
{
    vorne::db::Query q(QStringLiteral("Host_Base"));
    // The role password is bound, so it never becomes statement text.
    q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY :SENHA"));
    q.setParamText(QStringLiteral("SENHA"), o.rolePassword);
    q.execute();
    q.clearParams();
    q.setText(QStringLiteral("BEGIN VORNE.SET_NLS_PARAMETERS; END;"));
    q.execute();
    q.setText(QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(:empresa); END;"));
    q.setParamFloat(QStringLiteral("empresa"), o.company);
    q.execute();
}

// The hand-over rows the plug-in reads and deletes in DBSync. The password is not among
// them: the plug-in borrows the open connection and never logs on with these lines.
void writeHandOver(const Options &o, const QString &folder)
{
    const QList<QPair<QString, QString>> rows{
        {QStringLiteral("LANGUAGE"), QString::number(o.language)},
        {QStringLiteral("SERVER NAME"), folder},
        {QStringLiteral("USER NAME"), o.user},
        {QStringLiteral("NET PROTOCOL"), QStringLiteral("TNS")},
        {QStringLiteral("OPEN MODE"), QStringLiteral("READ/WRITE")},
        {QStringLiteral("SQLPASSTHRU MODE"), QStringLiteral("SHARED AUTOCOMMIT")},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(o.company)},
    };
    vorne::db::Query q(QStringLiteral("Host_Base"));
    // Rows left by an earlier run that ended before the plug-in read them.
    q.setText(QStringLiteral("delete vorne.vorne_session where name like '*BDE*%'"));
    q.execute();
    q.setText(QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values (:nome, :valor, :ordem)"));
    int ordem = 0;
    for (const auto &[nome, valor] : rows) {
        q.setParamText(QStringLiteral("nome"), QStringLiteral("*BDE*") + nome);
        q.setParamText(QStringLiteral("valor"), valor);
        q.setParamInteger(QStringLiteral("ordem"), ++ordem);
        q.execute();
    }
}

int run(QApplication &app)
{
    const Options o = readOptions(app);
    const QString folder = QFileInfo(o.database).absoluteFilePath();
    createDemoDatabaseWhenMissing(folder);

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
        prepareSession(o);
        writeHandOver(o, folder);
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
        window.show();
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
