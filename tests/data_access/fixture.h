#pragma once
// Shared fixture of the data-access tests: a small ERP-like database folder in a temporary
// directory, deployment settings that point the engine at the test routine module, and the
// host's connection in the session "Default" borrowed by a Database named "Data_Base".

#include <QStringList>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/query.h"
#include "platform/data_access/session.h"
#include "tests/support/postgres_database.h"

// Readable failure output for texts and lists of texts.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace vorne::db::test {

// Creates the settings file once per process (mode 600) and points VORNE_SETTINGS at it.
// Returns the folder of the settings file.
QString ensureSettings();

// Writes VORNE.sqlite, VORNE_MAT.sqlite and VORNE_FIS.sqlite with the fixture rows into dir.
void createFixtureDatabase(const QString &dir);

// Runs plain SQLite statements on one schema file of a fixture folder (no translation).
void sqliteExec(const QString &file, const QString &sql);
QString sqliteValue(const QString &file, const QString &sql);

// The fixture's account: "ana" on a folder; on a server a login role of the tests' own
// (cluster-wide, so named apart from the ERP's accounts), both with the password segredo-1.
inline constexpr char kServerUser[] = "vorne_t_ana";
QStringList logonParams(const QString &server, const QString &password = QStringLiteral("segredo-1"));

// The fixture's schemas, tables and rows on a server database, owned by kServerUser.
void createServerFixture(vorne::db::pg::Connection &admin);

using vorne::test::Backend;
using vorne::test::backendName;
using vorne::test::bothBackends;

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual Backend backend() const { return Backend::SQLite; }
    // What "SERVER NAME" names: the test's folder or its server database's URI.
    QString server() const { return m_server; }

    // First column of the first row of a statement, as text; "<null>" for null.
    QString scalar(const QString &sql);
    // First column of the first row of a plain statement on one schema, read past the driver
    // (the schema's file, or the server as its administrator); "<null>", "<none>".
    QString storedValue(const QString &schema, const QString &sql);
    // The message of the DatabaseError that running the statement raises ("" when none).
    QString errorOf(const QString &sql);

    QTemporaryDir m_dir;
    std::unique_ptr<vorne::test::PostgresDatabase> m_serverDb;
    QString m_server;
    DbHandle m_host = 0;
    std::unique_ptr<Database> m_db;
};

// The same tests on a database folder and on a server (skipped without a cluster):
//   using Queries = BothBackends;  TEST_P(Queries, ...)
//   INSTANTIATE_TEST_SUITE_P(Backends, Queries, bothBackends(), backendName);
class BothBackends : public DbFixture, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
};

} // namespace vorne::db::test
