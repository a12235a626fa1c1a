#pragma once
// A scope that undoes: the database work done on a connection while a Savepoint lives is
// kept only when release() is called; otherwise the destructor rolls it back.
//
//   vorne::db::Savepoint sp("Data_Base");
//   q1.execute();
//   q2.execute();
//   sp.release();           // both kept; without this line (an exception) neither is
//
// The connection otherwise commits each statement on its own; inside the scope the work is
// one unit, also what stored routines write through nested statements. Savepoints nest.
// The scope finds the connection through the named Database (opening it on demand, as a
// query would); when that connection has gone meanwhile, there is nothing left to undo.

#include <QString>
#include <memory>

#include "platform/data_access/export.h"
#include "platform/data_access/session.h"

namespace vorne::db {

namespace sqlite {
class Savepoint;
}
namespace pg {
class Savepoint;
}

// The bridge's savepoint scope (SQLite's or PostgreSQL's) on the connection of a named
// Database.
class VORNE_DB_EXPORT Savepoint {
public:
    // Throws DatabaseError when the database is unknown or the savepoint cannot be set.
    explicit Savepoint(const QString &databaseName = QStringLiteral("Data_Base"));
    // Rolls back unless released. Never throws.
    ~Savepoint();

    // Keeps the work. Throws DatabaseError when the database refuses; the work is then
    // already rolled back.
    void release();

    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

private:
    // Whether the connection the scope began on is still open.
    bool connectionAlive() const;

    DbHandle m_handle = 0;
    QString m_sessionName;
    std::unique_ptr<sqlite::Savepoint> m_savepoint;
    std::unique_ptr<pg::Savepoint> m_serverSavepoint;
};

} // namespace vorne::db
