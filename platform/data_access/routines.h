#pragma once
// The contract between the "ORACLE" driver and a database's stored routines.
//
// On Oracle the ERP's packages live in the server. Here they live in a routine module: a
// shared library that exports `vorne_register_routines` and that the driver loads when it
// opens an ERP database, from the engine's own module folder or from a folder named in the
// deployment settings (never from a path stored in the database). The driver calls the
// registration once per process and then exposes every routine to every connection:
//   - functions are callable in SQL by their dotted name, case-insensitively
//     (VORNE_MAT.ESTOQUE_ATUAL(...), vorne.pkg_vorne.get_empresa); a function that accepts
//     no arguments may be written without parentheses;
//   - procedures run from anonymous blocks: BEGIN VORNE.PKG_VORNE.SET_EMPRESA(:e); END;
// Values crossing the boundary are QVariants: null (an invalid QVariant or a null one),
// qlonglong, double, QString, QDateTime (dates), QByteArray (blobs).

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

#include "platform/data_access/export.h"

struct sqlite3;

namespace vorne::db {

namespace sqlite {
class StatementCache;
}

// What a routine sees of the connection that calls it.
class RoutineContext {
public:
    virtual ~RoutineContext() = default;
    // The connection's SQLite handle, with the schemas attached under their names
    // (VORNE, VORNE_MAT, VORNE_FIS). Routines run their own SQL on it in SQLite's dialect.
    virtual sqlite3 *sqlite() = 0;
    // The connection's prepared statements (sqlite_bridge.h): a routine that runs once per
    // report row prepares its statements once per connection.
    virtual sqlite::StatementCache &statements() = 0;
    // What the routine module keeps per connection (facts it read once); its own type, made
    // on first use, freed when the connection closes.
    virtual std::shared_ptr<void> &moduleState() = 0;
    // The ERP user the connection logged on as, upper case.
    virtual QString user() const = 0;
    // Connection-scoped session state (current company, enabled roles, formats...). It lives
    // as long as the connection, and every borrower of the connection sees the same values.
    virtual QVariant sessionValue(const QString &key) const = 0;
    virtual void setSessionValue(const QString &key, const QVariant &value) = 0;
};

using FunctionBody = std::function<QVariant(RoutineContext &, const QVariantList &args)>;
using ProcedureBody = std::function<void(RoutineContext &, const QVariantList &args)>;
// Checks a logon; returns normally when the user and password are right, throws
// vorne::db::DatabaseError with a logon message otherwise. Called on a connection whose
// schemas are attached but whose user() is still empty.
using LogonCheck = std::function<void(RoutineContext &, const QString &user, const QString &password)>;
// Checks SET ROLE role IDENTIFIED BY password and records the role in the session state;
// throws DatabaseError when the role is unknown, not granted or the password is wrong.
using RoleCheck = std::function<void(RoutineContext &, const QString &role, const QString &password)>;

class RoutineCatalog {
public:
    virtual ~RoutineCatalog() = default;
    // Names are dotted and compared without case ("VORNE_MAT.ESTOQUE_ATUAL").
    virtual void addFunction(const QString &name, int minArgs, int maxArgs, FunctionBody body) = 0;
    virtual void addProcedure(const QString &name, int minArgs, int maxArgs, ProcedureBody body) = 0;
    virtual void setLogonCheck(LogonCheck check) = 0;
    virtual void setRoleCheck(RoleCheck check) = 0;
};

} // namespace vorne::db

// The one symbol a routine module exports.
extern "C" void vorne_register_routines(vorne::db::RoutineCatalog &catalog);
using vorne_register_routines_fn = void (*)(vorne::db::RoutineCatalog &);

namespace vorne::db {

// ---- Loading routines -----------------------------------------------------------------------
// Loads the routine module once per process: from the folder named by [Modules] Folder of
// the deployment settings, else from "vorne-modules" beside the data-access library. The
// driver calls it when it first opens a database folder. Without a module that sets a logon
// check, every logon is refused (nobody could check the password).
VORNE_DB_EXPORT void loadRoutineModule();
// Registers routines directly (tests and tools that link their routines); same effect as a
// module's vorne_register_routines. Clears the translation cache.
VORNE_DB_EXPORT void registerRoutines(vorne_register_routines_fn registration);
// Whether a routine of that dotted name exists (without case).
VORNE_DB_EXPORT bool hasRoutineFunction(const QString &dottedName);
VORNE_DB_EXPORT bool hasRoutineProcedure(const QString &dottedName);

} // namespace vorne::db
