#include "data/U_DataModule_Library.h"

#include <QCoreApplication>

#include "data/U_VORNE.h"
#include "platform/core/format.h"
#include "platform/data_access/error.h"
#include "platform/data_access/query.h"
#include "platform/data_access/settings.h"
#include "platform/data_access/statement_watcher.h"
#include "platform/widgets/cancelwindow.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/language.h"
#include "platform/widgets/localizer.h"

TDataModule_Library *DataModule_Library = nullptr;

namespace {

const QString GrupoConexao = QStringLiteral("Connection");

} // namespace

QStringList TDataModule_Library::ParametrosPadrao(const QMap<QString, QString> &Configuracao)
{
    return {
        QStringLiteral("SERVER NAME=") + Configuracao.value(QStringLiteral("ServerName")),
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + Configuracao.value(QStringLiteral("UserName")),
        QStringLiteral("PASSWORD=") + Configuracao.value(QStringLiteral("Password")),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

namespace {

// A statement that runs longer than half a second shows the cancel window; "Cancelar" or Esc
// stops it with ORA-01013 and the connection stays usable.
class JanelaCancelamento : public vorne::db::StatementWatcher {
public:
    bool running(int elapsedMs) override { return m_janela.poll(elapsedMs); }
    void finished() override { m_janela.finish(); }

private:
    vorne::ui::CancelWindow m_janela;
};

} // namespace

TDataModule_Library::TDataModule_Library(QObject *Owner)
    : QObject(Owner),
      Database1(QStringLiteral("Data_Base")),
      siLangDispatcher_Main(new vorne::ui::LanguageDispatcher(this)),
      cxLocalizer(new vorne::ui::Localizer(this))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    m_cancelamento = std::make_unique<JanelaCancelamento>();
    vorne::db::setStatementWatcher(m_cancelamento.get());
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));

    Database1.setDriverName(QStringLiteral("ORACLE"));
    Database1.setSessionName(QStringLiteral("Default"));
    Database1.setLoginPrompt(false);
    Database1.setAfterConnect([this](vorne::db::Database &Sender) { Database1AfterConnect(Sender); });

    // The server, user and password come from the deployment settings, read only when
    // Database1 logs on by itself: loading the library touches no settings file, keeps no
    // password in memory, and a settings file that cannot be used (one that exposes a
    // password, for instance) fails the query that needed the connection, with its reason.
    Database1.setParamLines(ParametrosPadrao({}));
    // Only the default list's empty server, user and password are completed; a list that a
    // hand-over put in its place is used as it stands.
    Database1.setBeforeConnect([](vorne::db::Database &Sender) {
        const QStringList chaves{QStringLiteral("SERVER NAME"), QStringLiteral("USER NAME"),
                                 QStringLiteral("PASSWORD")};
        for (const QString &chave : chaves)
            if (!Sender.hasValue(chave) || !Sender.value(chave).isEmpty())
                return;
        const QMap<QString, QString> configuracao = vorne::db::deploymentSettingsGroup(GrupoConexao);
        const QStringList valores{configuracao.value(QStringLiteral("ServerName")),
                                  configuracao.value(QStringLiteral("UserName")),
                                  configuracao.value(QStringLiteral("Password"))};
        QStringList linhas = Sender.paramLines();
        for (QString &linha : linhas) {
            const QString chave = linha.section(QLatin1Char('='), 0, 0).trimmed();
            const qsizetype i = chaves.indexOf(chave.toUpper());
            if (i >= 0)
                linha = chave + QLatin1Char('=') + valores.at(i);
        }
        Sender.setParamLines(linhas);
    });

    // The creation handler's failure is shown and the data module exists anyway.
    vorne::ui::runGuarded([this] { DataModuleCreate(this); });
}

TDataModule_Library::~TDataModule_Library()
{
    if (DataModule_Library == this)
        DataModule_Library = nullptr;
    if (vorne::db::statementWatcher() == m_cancelamento.get())
        vorne::db::setStatementWatcher(nullptr);
    // Database1's own destructor detaches a borrowed handle without closing it.
}

void TDataModule_Library::DataModuleCreate(QObject *Sender)
{
    Q_UNUSED(Sender);
    // The host program's folder, not the plug-in's.
    CarregarTraducao(QCoreApplication::applicationDirPath());
}

void TDataModule_Library::CarregarTraducao(const QString &pasta)
{
    if (cxLocalizer->loadFromFolder(pasta))
        cxLocalizer->setActive(true);
}

void TDataModule_Library::Database1AfterConnect(vorne::db::Database &Sender)
{
    Q_UNUSED(Sender);
    // Read when needed and not kept: the role password lives only in the settings file.
    const QString senhaPapel =
        vorne::db::deploymentSettingsGroup(GrupoConexao).value(QStringLiteral("RolePassword"));
    if (senhaPapel.isEmpty())
        throw vorne::db::DatabaseError(QStringLiteral(
            "A senha do papel VORNE_USER não está configurada (RolePassword no grupo [Connection] "
            "do arquivo de configuração)."));

    vorne::db::Query q(QStringLiteral("Data_Base"));
    // Bound rather than written into the statement, so the password never becomes statement
    // text (nor a key of the statement cache, nor part of an error message).
    q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY :SENHA"));
    q.setParamText(QStringLiteral("SENHA"), senhaPapel);
    q.execute();

    q.clearParams();
    q.setText(QStringLiteral("BEGIN VORNE.SET_NLS_PARAMETERS; END;"));
    q.execute();

    q.setText(QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(:empresa); END;"));
    q.setParamFloat(QStringLiteral("empresa"),
                    vorne::strToFloatDef(Database1.value(QStringLiteral("DEFAULT COMPANY")), 1));
    q.execute();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(:empresa); END;"));
    q.setParamFloat(QStringLiteral("empresa"), codigo_empresa);
    q.execute();
}

void TDataModule_Library::AdotarSessaoHost(vorne::db::DbHandle DatabaseHandle)
{
    // 1. Whatever Database1 had goes: a borrowed handle is only detached, an own
    //    connection is closed.
    Database1.closeQueries();
    Database1.close();
    // 2. Only a handle of Database1's session is accepted; a refusal leaves Database1
    //    closed with its parameters unchanged.
    Database1.attach(DatabaseHandle);
    // 3. A failing read leaves the handle attached with the earlier parameters.
    const QString parametros = U_VORNE::LerParametrosSessao();
    // 4-6. Parameters change only while nothing is attached.
    Database1.detach();
    Database1.setParams(parametros);
    Database1.attach(DatabaseHandle);
    // 7-8. The dispatcher falls back to 1 for a number it does not know.
    siLangDispatcher_Main->setActiveLanguage(
        vorne::strToIntDef(Database1.value(QStringLiteral("LANGUAGE")), 1));
}
