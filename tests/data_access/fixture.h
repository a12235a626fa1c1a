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

QStringList logonParams(const QString &server, const QString &password = QStringLiteral("segredo-1"));

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // First column of the first row of a statement, as text; "<null>" for null.
    QString scalar(const QString &sql);
    // The message of the DatabaseError that running the statement raises ("" when none).
    QString errorOf(const QString &sql);

    QTemporaryDir m_dir;
    DbHandle m_host = 0;
    std::unique_ptr<Database> m_db;
};

} // namespace vorne::db::test
