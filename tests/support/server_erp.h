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
#include <string>

#include "erp/pg_erp.h"
#include "platform/data_access/pg_bridge.h"
#include "platform/data_access/sqlite_bridge.h"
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


// The handmade fixture through the "ORACLE" driver on either backend, for tests that run the
// same code on both:
//   class T : public erptest::OnBothBackends {};
//   TEST_P(T, ...) { erptest::BackendFixture fx(GetParam()); ... }   (skips without a cluster)
//   INSTANTIATE_TEST_SUITE_P(Backends, T, erptest::bothBackends(), erptest::backendName);
// A program using it holds the ctest resource lock "vorne_pg_accounts" (see ServerErp).
using vorne::test::Backend;
using vorne::test::backendName;
using vorne::test::bothBackends;
using vorne::test::OnBothBackends;

class BackendFixture {
public:
    // The fixture folder, and on PostgreSQL the server built from it. Call from the test body
    // of an OnBothBackends test (or after VORNE_NEED_POSTGRES()) when backend is PostgreSQL.
    explicit BackendFixture(Backend backend) : m_backend(backend)
    {
        folder = m_dir.filePath(QStringLiteral("erp"));
        createFixture(folder);
        if (backend == Backend::PostgreSQL)
            m_server = std::make_unique<ServerErp>(folder, fixturePasswords());
    }
    Backend backend() const { return m_backend; }
    // What "SERVER NAME" names: the folder or the server database's URI.
    QString server() const { return m_server ? m_server->uri() : folder; }
    // The server built from the folder (PostgreSQL only).
    ServerErp &serverErp() const { return *m_server; }

    // A named Database logged on as a fixture user; like the host, the session enables the
    // role VORNE_USER unless rolePassword is null.
    std::unique_ptr<vorne::db::Database> logon(const QString &databaseName, const QString &user = kAna,
                                               const QString &password = kAnaPassword,
                                               const QString &rolePassword = kRolePassword) const
    {
        return logOn(databaseName, server(), user, password, rolePassword);
    }

    // The first column of the first row of a plain statement, past every check (the files
    // themselves, or the server as its administrator), as a number; -1 without a row.
    qint64 rawCount(const QString &sql) const
    {
        if (m_server) {
            const vorne::db::pg::Result r = m_server->admin()->exec(sql);
            return r.rows() > 0 ? r.value(0, 0).toLongLong() : -1;
        }
        vorne::erp::ErpDatabase db(folder);
        vorne::db::sqlite::Statement st(db.handle(), sql);
        return st.step() ? st.int64(0) : -1;
    }
    // Runs a plain statement past every check (on the folder's files or as the server's
    // administrator): for changing the fixture in the middle of a test.
    void rawExec(const QString &sql) const
    {
        if (m_server) {
            m_server->admin()->execScript(sql);
            return;
        }
        vorne::erp::ErpDatabase db(folder);
        db.exec(sql);
    }

    QString folder;

private:
    Backend m_backend;
    QTemporaryDir m_dir;
    std::unique_ptr<ServerErp> m_server;
};

} // namespace erptest
