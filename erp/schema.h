#pragma once
// The ERP's database folder: one SQLite file per schema (VORNE.sqlite, VORNE_MAT.sqlite,
// VORNE_FIS.sqlite), every table the stock report and its windows read, and what the stored
// routines need underneath (movements, purchase orders, requisitions, users, roles, error
// wordings, pending accounting failures).
//
// Tables use Oracle-like declared types (NUMBER, VARCHAR2, DATE, BLOB); dates are stored as
// 'YYYY-MM-DD HH:MM:SS' text.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/data_access/sqlite_bridge.h"

namespace vorne::erp {

// The schema names, also the file base names in the folder.
using vorne::db::sqlite::schemaNames;

// An in-memory SQLite connection with the folder's schema files attached under their names,
// as the "ORACLE" driver opens it. Closes on destruction.
class ErpDatabase {
public:
    // create: make missing files (the folder must exist); otherwise every file must exist.
    explicit ErpDatabase(const QString &folder, bool create = false);
    ErpDatabase(const ErpDatabase &) = delete;
    ErpDatabase &operator=(const ErpDatabase &) = delete;

    sqlite3 *handle() const { return m_db; }
    vorne::db::sqlite::StatementCache &statements() { return m_db.statements(); }
    void exec(const QString &sql);

private:
    vorne::db::sqlite::Connection m_db;
};

// Creates the folder (if needed) and the three schema files with every table, index and the
// ERP's error wordings. Fails when a schema file already exists, so data is never mixed.
void createSchema(const QString &folder);

// The same tables, indexes and dictionary rows in PostgreSQL's dialect, made from the one
// description above (schemas vorne, vorne_mat and vorne_fis must exist): NUMBER and INTEGER
// become numeric, VARCHAR2 varchar, DATE timestamp(0), BLOB bytea.
QString postgresTablesSql();

// Account administration, as the ERP's DBA would do it. Passwords are stored as salted
// PBKDF2 hashes only. A lower iteration count only makes sense for fast test fixtures.
void addUser(sqlite3 *db, const QString &user, const QString &fullName, const QString &password,
             int iterations = 20000);
void grantCompany(sqlite3 *db, const QString &user, int company);
void setRolePassword(sqlite3 *db, const QString &role, const QString &password,
                     int iterations = 20000);
void grantRole(sqlite3 *db, const QString &user, const QString &role);
// A privilege on a table or routine to an account, a role or PUBLIC (see VORNE.PRIVILEGIO).
// createSchema already gives the role VORNE_USER what the stock report needs.
void grantPrivilege(sqlite3 *db, const QString &grantee, const QString &privilege, const QString &object);
// Makes the account an administrator: it may write every table, the security tables included.
void grantAdministrator(sqlite3 *db, const QString &user);

} // namespace vorne::erp
