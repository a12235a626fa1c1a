#pragma once
// Who may do what on a connection of the "ORACLE" driver.
//
// The database keeps its grants in the dictionary table VORNE.PRIVILEGIO (GRANTEE, PRIVILEGIO,
// OBJETO), as a database server keeps them in its data dictionary:
//   - GRANTEE: an account, a role or PUBLIC (upper case);
//   - PRIVILEGIO: SELECT, INSERT, UPDATE or DELETE on a table (OBJETO "SCHEMA.TABLE"), EXECUTE
//     on a routine or a package (OBJETO "SCHEMA.ROUTINE" or "SCHEMA.PACKAGE"), or DBA (OBJETO
//     NULL): the administrator, who may do anything but attach files.
// A session holds the grants of its account, of PUBLIC and of the role it enabled with
// SET ROLE ... IDENTIFIED BY, as they stood at logon or at its last SET ROLE. Every statement is checked by SQLite's authorizer when it is
// prepared: reading a column needs SELECT on its table (also inside UPDATE and DELETE, as on
// Oracle), writing needs the matching privilege, calling a stored routine needs EXECUTE, and
// DDL, PRAGMA, ATTACH and DETACH are refused to everyone but the administrator (ATTACH and
// DETACH to everyone). The security tables (accounts, roles, grants, companies of an account)
// are written only by the administrator, whatever else was granted.
//
// Failures read as Oracle's: an object on which the session holds no privilege at all is
// hidden (ORA-00942 for a table, ORA-00904 for a function, PLS-00201 for a procedure); an
// object the session may see but not use this way gives ORA-01031.
//
// Stored routines run with their definer's rights: what they prepare while they run is not
// checked against the caller's grants (DefinerRights, put around every routine by the
// catalog).

#include <QSet>
#include <QString>
#include <memory>

#include "platform/data_access/routines.h"

namespace vorne::db {

class Connection;

class Privileges {
public:
    // Reads the grants of the connection's logged-on user and installs the authorizer. A
    // database without the grant table admits nobody (ORA-01045).
    static std::unique_ptr<Privileges> install(Connection &connection);
    ~Privileges();

    // Reads the grants again after SET ROLE changed the session's role. Statements prepared
    // under the old grants are checked again, under the new ones, before their next run.
    void reload();

    bool isAdministrator() const { return m_dba; }

    Privileges(const Privileges &) = delete;
    Privileges &operator=(const Privileges &) = delete;

private:
    explicit Privileges(Connection &connection) : m_connection(connection) {}
    static int authorize(void *self, int action, const char *a1, const char *a2, const char *schema,
        const char *inner);
    int check(int action, const char *a1, const char *a2, const char *schema);
    int deny(const QString &message, int code);
    int tableAccess(const QString &privilege, const char *table, const char *schema);
    int routineCall(const QString &mangled);

    friend class DefinerRights;
    Connection &m_connection;
    QSet<QString> m_grants;  // "PRIVILEGE SCHEMA.OBJECT"
    QSet<QString> m_objects; // objects with any grant ("SCHEMA.OBJECT")
    bool m_dba = false;
    int m_definerDepth = 0;
};

// While alive, statements prepared on the context's connection run unchecked: a stored
// routine uses its owner's rights. Contexts that are not driver connections are left alone.
class DefinerRights {
public:
    explicit DefinerRights(RoutineContext &context);
    ~DefinerRights();
    DefinerRights(const DefinerRights &) = delete;
    DefinerRights &operator=(const DefinerRights &) = delete;

private:
    Privileges *m_privileges = nullptr;
};

} // namespace vorne::db
