/*
 * Collects the server, account and role password from the caller, the environment and the settings
 * file, and refuses a missing one before any connection is tried. Only then is the database opened
 * and its session prepared. Each failure leaves as an exception, so a caller that gets a pointer
 * has a session ready for the report.
 */
#include "report/cli/connection.h"

#include <QDir>
#include <QFileInfo>

#include "platform/core/exception.h"
#include "platform/data_access/database.h"
#include "platform/data_access/query.h"
#include "platform/data_access/settings.h"
#include "host/hostsession.h"

namespace vorne_report {

// The company is cut to an int for the session; run() passes 1 when no company was chosen, so 0
// does not arrive from there.
std::unique_ptr<vorne::db::Database> openDatabase(const QString &database, double company)
{
    const QMap<QString, QString> conexao = vorne::db::deploymentSettingsGroup(QStringLiteral("Connection"));
    QString servidor = database.isEmpty() ? conexao.value(QStringLiteral("ServerName")) : database;
    if (servidor.isEmpty())
        throw vorne::Exception(QStringLiteral("Informe o banco: --database PASTA (ou ServerName no grupo "
                                              "[Connection] do arquivo de configuração)."));
    // A folder given by hand must hold a database: a mistyped one is an error, never a new file.
    if (QFileInfo(servidor).isDir()) {
        // Relative folders resolve against the working directory: "dados" started from /srv
        // becomes /srv/dados. An alias that names no existing folder skips this block and stays
        // unchanged.
        servidor = QDir(servidor).absolutePath();
        if (!QFileInfo::exists(QDir(servidor).filePath(QStringLiteral("VORNE.sqlite"))))
            throw vorne::Exception(QStringLiteral("A pasta %1 não contém um banco de dados (VORNE.sqlite).").arg(servidor));
    }
    const QString usuario = conexao.value(QStringLiteral("UserName"));
    // A variable that is set but empty counts as unset, so the settings file still supplies the
    // password.
    QString senha = qEnvironmentVariable("VORNE_PASSWORD");
    if (senha.isEmpty())
        senha = conexao.value(QStringLiteral("Password"));
    if (usuario.isEmpty() || senha.isEmpty())
        throw vorne::Exception(QStringLiteral("A conta do banco não está configurada: UserName e Password no grupo "
                                              "[Connection] do arquivo de configuração (%1).")
                                   .arg(vorne::db::deploymentSettingsPath()));
    QString senhaPapel = qEnvironmentVariable("VORNE_ROLE_PASSWORD");
    if (senhaPapel.isEmpty())
        senhaPapel = conexao.value(QStringLiteral("RolePassword"));
    if (senhaPapel.isEmpty())
        throw vorne::Exception(QStringLiteral("A senha do papel VORNE_USER não está configurada (RolePassword no "
                                              "grupo [Connection] do arquivo de configuração)."));

    auto db = std::make_unique<vorne::db::Database>(QStringLiteral("Data_Base"));
    db->setParamLines({QStringLiteral("SERVER NAME=") + servidor, QStringLiteral("USER NAME=") + usuario,
                       QStringLiteral("PASSWORD=") + senha});
    // Must come before prepareSession, which works on the opened session; if either throws, the
    // unique_ptr destroys the Database.
    db->open();

    // The session as the host prepares the one it hands to the plug-in.
    host::prepareSession(db->databaseName(), senhaPapel, int(company));
    return db;
}

} // namespace vorne_report
