#pragma once
// The SQLite bridge under the names the schema, the demo generator and the routine module
// use. Every failure becomes a vorne::db::DatabaseError through the bridge's one mapping.

#include "platform/data_access/sqlite_bridge.h"

namespace vorne::erp {

using Statement = vorne::db::sqlite::Statement;
using Savepoint = vorne::db::sqlite::Savepoint;

inline void execSql(sqlite3 *db, const QString &sql) { vorne::db::sqlite::exec(db, sql); }

} // namespace vorne::erp
