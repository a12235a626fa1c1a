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
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <memory>

#include "erp/pg_erp.h"
#include "platform/data_access/pg_bridge.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/postgres.h"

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
        : m_admin(std::make_unique<vorne::db::pg::Connection>(vorne::test::postgresUri(), QString(), QString()))
    {
        m_name = QStringLiteral("vorne_test_%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        m_admin->exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        // A copy without what the server cannot have: the SQLite probe routine of the tests,
        // and the fixture's second role VORNE_ADMIN, whose name is the test cluster's
        // administrator (the builder refuses to take over a login role).
        QDir().mkpath(m_copy.path());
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
        vorne::db::pg::Connection target(uri(), QString(), QString());
        vorne::erp::pg::buildFromFolder(target, m_copy.path(), passwords);
    }
    ~ServerErp()
    {
        try {
            m_admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
            for (const QString &a : m_accounts)
                m_admin->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_admin->quoteIdentifier(a)));
        } catch (const vorne::db::DatabaseError &) {
            // The cluster is removed with the run anyway.
        }
    }
    ServerErp(const ServerErp &) = delete;
    ServerErp &operator=(const ServerErp &) = delete;

    // postgresql://host:port/<this database>, without any account or password.
    QString uri() const
    {
        QString base = vorne::test::postgresUri();
        return base.left(base.lastIndexOf(QLatin1Char('/')) + 1) + m_name;
    }
    QString name() const { return m_name; }
    // The administrator's connection to the cluster's maintenance database.
    vorne::db::pg::Connection &admin() { return *m_admin; }

private:
    QTemporaryDir m_copy;
    std::unique_ptr<vorne::db::pg::Connection> m_admin;
    QString m_name;
    QStringList m_accounts;
};

} // namespace erptest
