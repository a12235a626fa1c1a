#pragma once
// The SQLite connection under a Database of the "ORACLE" driver, for tests that check rows
// with SQLite itself or wrap a run in a transaction. Found through the public routine
// interface (a routine is given its connection's handle), never through engine internals.
//
//   erptest::installSqliteProbe();   // before the connection opens: it registers a routine
//   ... open the Database ...
//   sqlite3 *db = erptest::sqliteOf(QStringLiteral("Data_Base"));

#include <QString>
#include <QVariant>

#include "platform/data_access/database.h"
#include "platform/data_access/oracle.h"
#include "platform/data_access/query.h"

struct sqlite3;

namespace erptest {

inline sqlite3 *&probedSqlite()
{
    static sqlite3 *db = nullptr;
    return db;
}

inline void installSqliteProbe()
{
    static const bool installed = [] {
        vorne::db::registerRoutines([](vorne::db::RoutineCatalog &catalog) {
            catalog.addFunction(QStringLiteral("TEST_PROBE.DB_HANDLE"), 0, 0,
                                [](vorne::db::RoutineContext &ctx, const QVariantList &) {
                                    probedSqlite() = ctx.sqlite();
                                    return QVariant(qlonglong(1));
                                });
        });
        return true;
    }();
    Q_UNUSED(installed);
}

inline sqlite3 *sqliteOf(const QString &databaseName)
{
    probedSqlite() = nullptr;
    vorne::db::Query q(databaseName);
    q.setText(QStringLiteral("SELECT TEST_PROBE.DB_HANDLE FROM DUAL"));
    q.open();
    return probedSqlite();
}

// The same for a connection handle of the default session (borrowed for the call).
inline sqlite3 *sqliteOf(vorne::db::DbHandle handle)
{
    vorne::db::Database borrower(QStringLiteral("Sqlite_Probe"));
    borrower.attach(handle);
    return sqliteOf(borrower.databaseName());
}

} // namespace erptest
