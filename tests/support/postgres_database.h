#pragma once
// A database of its own on the private cluster for one test: created with a unique name (so
// tests run in parallel), with orafce installed, dropped when the object goes. Use it after
// VORNE_NEED_POSTGRES(). The administrator's account reaches libpq through PGUSER and
// PGPASSFILE, as scripts/with_postgres.sh sets them.

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUrl>
#include <atomic>

#include "platform/data_access/pg_bridge.h"
#include "tests/support/postgres.h"

namespace vorne::test {

class PostgresDatabase {
public:
    explicit PostgresDatabase(bool orafce = true)
    {
        static std::atomic<int> counter{0};
        m_name = QStringLiteral("vorne_t_%1_%2_%3")
                     .arg(QCoreApplication::applicationPid())
                     .arg(++counter)
                     .arg(QRandomGenerator::global()->generate() % 100000);
        vorne::db::pg::Connection admin(postgresUri(), QString(), QString());
        admin.execScript(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        if (orafce) {
            vorne::db::pg::Connection db(uri(), QString(), QString());
            db.execScript(QStringLiteral("CREATE EXTENSION orafce"));
        }
    }
    ~PostgresDatabase()
    {
        try {
            vorne::db::pg::Connection admin(postgresUri(), QString(), QString());
            admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        } catch (...) {
        }
    }
    PostgresDatabase(const PostgresDatabase &) = delete;
    PostgresDatabase &operator=(const PostgresDatabase &) = delete;

    const QString &name() const { return m_name; }
    // The cluster's URI with this database in place of the administrator's.
    QString uri() const
    {
        QUrl url(postgresUri());
        url.setPath(QLatin1Char('/') + m_name);
        return url.toString();
    }
    // A connection as the administrator.
    std::unique_ptr<vorne::db::pg::Connection> admin() const
    {
        return std::make_unique<vorne::db::pg::Connection>(uri(), QString(), QString());
    }

private:
    QString m_name;
};

} // namespace vorne::test
