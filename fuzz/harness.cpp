#include "fuzz/harness.h"

#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

#include "platform/core/exception.h"
#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/query.h"
#include "platform/data_access/routines.h"
#include "platform/data_access/translator.h"
#include "tests/support/fingerprint.h"
#include "tests/support/erp_fixture.h"

namespace fuzzharness {
namespace {

const QString kDatabaseName = QStringLiteral("Fuzz_Base");

[[noreturn]] void finding(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "fuzz finding: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The handmade ERP fixture in a temporary folder, logged on through the driver. Built on the
// first input and kept for the life of the process.
struct Demo {
    Demo()
    {
        if (!dir.isValid())
            finding("no temporary folder");
        const QString folder = dir.filePath(QStringLiteral("erp"));
        erptest::createFixture(folder);
        erptest::installSqliteProbe();
        database.setParamLines({QStringLiteral("SERVER NAME=") + folder, QStringLiteral("USER NAME=") + erptest::kAna,
                                QStringLiteral("PASSWORD=") + erptest::kAnaPassword});
        database.open();
        enableRole();
        db = erptest::sqliteOf(kDatabaseName);
        // A statement may ask for a huge text or blob; a few megabytes show the same code paths
        // without running the fuzzer out of memory.
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 4 << 20);
    }
    // The role the system's objects are granted to, enabled as the host enables it: the
    // statements run under the same privilege checks as the plug-in's. Enabled again after an
    // input that set a role: a wrong password leaves the session without it, and each further
    // wrong one would make the next SET ROLE wait longer.
    void enableRole()
    {
        vorne::db::Query role(kDatabaseName);
        role.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY :SENHA"));
        role.setParamText(QStringLiteral("SENHA"), erptest::kRolePassword);
        role.execute();
    }
    void exec(const char *sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            finding(sql, QString::fromUtf8(sqlite3_errmsg(db)));
    }

    QTemporaryDir dir;
    vorne::db::Database database{kDatabaseName};
    sqlite3 *db = nullptr;
};

Demo &demo()
{
    static Demo d;
    return d;
}

} // namespace

void translateOne(const uint8_t *data, size_t size)
{
    static const bool loaded = (vorne::db::loadRoutineModule(), true); // dotted names need the catalog
    Q_UNUSED(loaded);
    const QString sql = text(data, size);
    vorne::db::SqlTranslator::parameterNames(sql);
    for (const auto target : {vorne::db::SqlTarget::SQLite, vorne::db::SqlTarget::PostgreSQL}) {
        try {
            vorne::db::SqlTranslator::translate(sql, target);
        } catch (const vorne::db::DatabaseError &) {
            // A statement the dialect refuses, with a message: the expected way to fail.
        }
    }
}

bool runOne(const uint8_t *data, size_t size)
{
    Demo &d = demo();
    const QString sql = text(data, size);
    d.exec("BEGIN");
    bool ran = false;
    try {
        vorne::db::Query q(kDatabaseName);
        q.setText(sql);
        for (const QString &name : q.paramNames())
            q.setParamInteger(name, 1);
        if (vorne::db::SqlTranslator::translateCached(sql)->returnsRows)
            q.open();
        else
            q.execute();
        ran = true;
    } catch (const vorne::Exception &) {
        // The system's own failures (database, conversion) reach the user as a message.
    }
    if (sqlite3_get_autocommit(d.db))
        finding("the statement ended the transaction it ran in:", sql);
    d.exec("ROLLBACK");
    if (sql.contains(QLatin1String("ROLE"), Qt::CaseInsensitive))
        d.enableRole();
    return ran;
}

std::string demoFingerprint() { return erptest::databaseFingerprint(demo().db); }

} // namespace fuzzharness
