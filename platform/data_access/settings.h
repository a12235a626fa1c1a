#pragma once
// The deployment settings file: aliases of database folders, where routine modules are, the
// connection of the command-line tools, limits of a session.

#include <QByteArray>
#include <QMap>
#include <QString>

#include "platform/data_access/export.h"

namespace vorne::db {

// The INI file named by the environment variable VORNE_SETTINGS, else "vorne.ini" beside the
// host program. Empty path when neither exists.
VORNE_DB_EXPORT QString deploymentSettingsPath();
// The keys and values of one group ("Aliases", "Modules", "Connection") of that file; empty
// when there is no file; a file that is not UTF-8 text is refused (checkSettingsText). A
// file that holds a password (a key named Password or
// RolePassword) while group or others may read it (mode & 077) is refused with a
// DatabaseError that names the file and says how to fix it.
VORNE_DB_EXPORT QMap<QString, QString> deploymentSettingsGroup(const QString &group);
// Refuses (DatabaseError naming `path` and the line) a settings text that is not UTF-8: a
// UTF-16 file, a Latin-1 byte, a NUL. A UTF-8 byte-order mark is allowed.
VORNE_DB_EXPORT void checkSettingsText(const QByteArray &bytes, const QString &path);

// ---- Limits ---------------------------------------------------------------------------------
// Read from the [Limits] group of the deployment settings when a connection opens:
//   BusyTimeout=30         seconds a writer waits for another writer before ORA-00054;
//   StatementTimeLimit=0   seconds a statement may run before ORA-02393 (0: no limit);
//   StatementTimeLimit.USER=N  the same for the sessions of one account (its profile).

} // namespace vorne::db
