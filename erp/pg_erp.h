#pragma once
// The ERP stand-in on a PostgreSQL server: the schemas vorne, vorne_mat and vorne_fis with the
// tables of schema.cpp, the stored routines in PL/pgSQL (pg_routines.cpp), the accounts as
// login roles and the grant matrix of VORNE.PRIVILEGIO as real GRANTs.
//
// The server is built from a database folder: every row of the folder is copied with COPY,
// so a demo (or a test fixture) made on SQLite gives the same rows on the server.
//
// Roles on the server (roles belong to the cluster, not to one database):
//   - vorne_owner (NOLOGIN): owns the schemas, tables and routines; routines that run with
//     their owner's rights run as it.
//   - one NOLOGIN role per row of VORNE.PAPEL (vorne_user), holding the role's grants. No
//     account is a member: a session gets it only through vorne.enable_role with the
//     role's password, checked on the server against VORNE.PAPEL (see pg_routines.cpp).
//   - one login role per row of VORNE.USUARIO (lower case), with a SCRAM password.

#include <QHash>
#include <functional>
#include <QString>
#include <QStringList>

namespace vorne::db::pg {
class Connection;
}

namespace vorne::erp::pg {

using Connection = vorne::db::pg::Connection;

// True for a text that names a PostgreSQL database (postgresql://...) rather than a folder.
bool isPostgresUri(const QString &text);

// Builds the ERP in the database `admin` is connected to, which must hold no schema of the
// ERP, from the folder's rows, in one transaction: a failure leaves nothing behind. The
// connection must be a superuser's (it creates roles and the orafce and pgcrypto
// extensions). passwords: the clear password of each account (upper-case USUARIO), sent
// to the server only as a SCRAM verifier; an account without one cannot log in. Fails when
// a login role of the same name exists in the cluster, or a role of VORNE.PAPEL exists as
// a role that can log in or is a superuser.
// beforeCommit runs last inside the transaction (writing the settings that name the new
// accounts, say): when it throws, nothing is built.
void buildFromFolder(Connection &admin, const QString &folder, const QHash<QString, QString> &passwords,
                     const std::function<void()> &beforeCommit = {});

// The login roles an ERP built from the folder has (lower case), for an administrator who
// drops the database and its accounts.
QStringList loginRoles(const QString &folder);

// The routines' text (functions, procedures, the role check), for buildFromFolder.
QString routinesSql();

} // namespace vorne::erp::pg
