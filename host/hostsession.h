#pragma once
// What the host does on its own connection before it hands it to the plug-in, as the ERP
// does: the session's role, formats and company, and the hand-over rows.

#include <QList>
#include <QPair>
#include <QString>

#include "platform/data_access/session.h"

namespace host {

// Runs on the connection that the named Database ("Host_Base" in the host) reaches:
// SET ROLE VORNE_USER (password bound, never statement text), VORNE.SET_NLS_PARAMETERS and
// VORNE.PKG_VORNE.SET_EMPRESA(company).
void prepareSession(const QString &databaseName, const QString &rolePassword, int company);

// The hand-over parameters, in order: LANGUAGE, the connection lines, DEFAULT COMPANY. The
// password is not among them: the plug-in borrows the open connection and never logs on
// with these lines.
QList<QPair<QString, QString>> handOverParameters(const QString &folder, const QString &user,
                                                  int company, int language);

// Replaces leftover "*BDE*" rows by one row per parameter, named "*BDE*" + name, n_value
// counting from 1.
void writeHandOver(const QString &databaseName, const QList<QPair<QString, QString>> &parameters);

// The ERP's wording of a failure for the user (vorne.pkg_erro.mensagem_erro, as the plug-in's
// error dialog asks for it), on the handle's connection in the default session; the raw text
// itself when the database cannot word it (or gives nothing).
QString errorWording(vorne::db::DbHandle handle, const QString &raw);

} // namespace host
