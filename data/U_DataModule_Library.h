#pragma once
// The plug-in's data module: its one named connection Database1 ("Data_Base"), on which
// every query of every window runs, the interface-language dispatcher and the localiser of
// the controls' built-in texts.
//
// When the host is present Database1 borrows the host's open connection (AdotarSessaoHost,
// called by DBSync) and never closes it. Without the host, the first query that needs
// "Data_Base" makes Database1 log on by itself with its parameter list; the server, user and
// password of that list and the role password used after connecting come from the
// [Connection] group of the deployment settings file and are never built in.

#include <QObject>
#include <QString>
#include <QMap>
#include <memory>

#include "platform/data_access/database.h"
#include "platform/data_access/session.h"
#include "platform/data_access/statement_watcher.h"

namespace vorne::ui {
class LanguageDispatcher;
class Localizer;
}

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *Owner = nullptr);
    // Detaches a borrowed connection without closing it, or closes its own.
    ~TDataModule_Library() override;

    vorne::db::Database Database1;
    vorne::ui::LanguageDispatcher *siLangDispatcher_Main; // child of the data module
    vorne::ui::Localizer *cxLocalizer;                   // child of the data module

    // Creation handler: loads "traducaodevexpress.ini" from the host program's folder when
    // it exists. An unreadable file fails here (the data module exists anyway).
    void DataModuleCreate(QObject *Sender);
    // The same for a given folder (the host program's folder in DataModuleCreate).
    void CarregarTraducao(const QString &pasta);

    // Runs after Database1 has logged on by itself (never after attaching the host's
    // handle): enables the role VORNE_USER, sets the session formats and the company of
    // "DEFAULT COMPANY" (1 when missing or not a number). A failing statement ends it there.
    void Database1AfterConnect(vorne::db::Database &Sender);

    // Makes codigo_empresa the current company of the database session.
    void SetEmpresa(double codigo_empresa);

    // Adopts the host's session: detaches or closes what Database1 had, borrows the host's
    // handle, reads and deletes the hand-over rows, replaces the parameter list by them,
    // borrows the handle again and activates the language of "LANGUAGE" (1 when missing,
    // not a number, or not one of the three languages).
    void AdotarSessaoHost(vorne::db::DbHandle DatabaseHandle);

    // The default parameter list of Database1, for logging on without the host, with the
    // server, user and password of the deployment settings' [Connection] group.
    static QStringList ParametrosPadrao(const QMap<QString, QString> &Configuracao);

private:
    // Offers "Cancelar" while a statement of the plug-in runs long (the report run, the
    // lookups' searches); installed for the process while the data module lives.
    std::unique_ptr<vorne::db::StatementWatcher> m_cancelamento;
};

// The one data module, created at load and freed by LibExit.
extern TDataModule_Library *DataModule_Library;
