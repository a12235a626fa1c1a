#pragma once
// The ERP on the private PostgreSQL cluster of a test run (tests/support/postgres.h): a new
// database of its own, built from a database folder (the fixture's or a demo's) with every
// row, routine, account and grant, dropped again with the accounts it made.
//
// Accounts are roles of the whole cluster, so two tests building the ERP at the same time
// would make the same roles: a test program using this holds the ctest resource lock
// "vorne_pg_accounts" (set_tests_properties(... RESOURCE_LOCK vorne_pg_accounts)).

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <memory>

#include "erp/pg_erp.h"
#include "platform/data_access/pg_bridge.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/postgres.h"
#include "tests/support/postgres_database.h"

namespace erptest {

// The passwords of the fixture's accounts (createFixture), for their login roles.
inline QHash<QString, QString> fixturePasswords()
{
    return {{kAna.toUpper(), kAnaPassword}, {kBeto.toUpper(), kBetoPassword}, {kAdmin.toUpper(), kAdminPassword}};
}

// Enables VORNE_USER on a session as the data layer's connection does: the password checked
// and the membership given, SET ROLE, the membership taken back, in one transaction.
inline void enableServerRole(vorne::db::pg::Connection &session, const QString &password)
{
    session.exec(QStringLiteral("BEGIN"));
    try {
        session.exec(QStringLiteral("SELECT vorne.enable_role('VORNE_USER', $1)"), {password});
        session.exec(QStringLiteral("SET ROLE vorne_user"));
        session.exec(QStringLiteral("SELECT vorne.enable_role_done('VORNE_USER')"));
        session.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        session.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

class ServerErp {
public:
    // Builds the ERP from the folder on a new database of the test cluster.
    ServerErp(const QString &folder, const QHash<QString, QString> &passwords)
        : m_database(std::make_unique<vorne::test::PostgresDatabase>())
    {
        // A copy without what the server cannot have: the SQLite probe routine of the tests,
        // and the fixture's second role VORNE_ADMIN, whose name is the test cluster's
        // administrator (the builder refuses to take over a login role).
        for (const QString &schema : vorne::erp::schemaNames()) {
            const QString file = schema + QStringLiteral(".sqlite");
            QFile::copy(QDir(folder).filePath(file), m_copy.filePath(file));
        }
        {
            vorne::erp::ErpDatabase db(m_copy.path());
            db.exec(QStringLiteral("DELETE FROM VORNE.PRIVILEGIO WHERE OBJETO LIKE 'TEST\\_PROBE.%' ESCAPE '\\';"
                                   "DELETE FROM VORNE.PAPEL WHERE NOME_PAPEL = 'VORNE_ADMIN';"
                                   "DELETE FROM VORNE.PAPEL_USUARIO WHERE NOME_PAPEL = 'VORNE_ADMIN'"));
        }
        m_accounts = vorne::erp::pg::loginRoles(m_copy.path());
        vorne::erp::pg::buildFromFolder(*m_database->admin(), m_copy.path(), passwords);
    }
    ~ServerErp()
    {
        // The accounts go once no database holds grants to them.
        m_database.reset();
        dropRoles(m_accounts);
    }
    ServerErp(const ServerErp &) = delete;
    ServerErp &operator=(const ServerErp &) = delete;

    // postgresql://host:port/<this database>, without any account or password.
    QString uri() const { return m_database->uri(); }
    // A connection to it as the cluster's administrator.
    std::unique_ptr<vorne::db::pg::Connection> admin() const { return m_database->admin(); }

    // Drops login roles from the cluster (after the databases that granted them anything).
    static void dropRoles(const QStringList &roles)
    {
        try {
            vorne::db::pg::Connection admin(vorne::test::postgresUri(), QString(), QString());
            for (const QString &r : roles)
                admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(admin.quoteIdentifier(r)));
        } catch (const vorne::db::DatabaseError &) {
            // The cluster is removed with the run anyway.
        }
    }

private:
    QTemporaryDir m_copy;
    std::unique_ptr<vorne::test::PostgresDatabase> m_database;
    QStringList m_accounts;
};

} // namespace erptest
