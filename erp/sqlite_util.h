#pragma once
// Small RAII helpers over the SQLite C API, shared by the schema, the demo generator and the
// routine module. Every failure becomes a vorne::db::DatabaseError carrying SQLite's text.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

#include "platform/data_access/error.h"

namespace vorne::erp {

[[noreturn]] inline void throwSqlite(sqlite3 *db, const QString &what)
{
    throw vorne::db::DatabaseError(
        QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db))));
}

inline void execSql(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "unknown error");
        sqlite3_free(err);
        throw vorne::db::DatabaseError(msg);
    }
}

// A prepared statement; binds are 1-based like SQLite's. Either prepared here and finalized
// on destruction, or borrowed from whoever keeps it prepared (the routine module's
// per-connection cache) and left reset and unbound on destruction, so it holds no read lock
// between uses.
class Statement {
public:
    // Raises the exception for a failed call; `what` names the call. It must throw.
    using ErrorHandler = void (*)(sqlite3 *db, const QString &what);

    Statement(sqlite3 *db, const QString &sql, bool persistent = false) : m_db(db), m_owned(true)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(db, text.constData(), int(text.size()),
                               persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, nullptr)
            != SQLITE_OK)
            throwSqlite(db, QStringLiteral("prepare"));
    }
    Statement(sqlite3 *db, sqlite3_stmt *borrowed, ErrorHandler onError)
        : m_db(db), m_stmt(borrowed), m_owned(false), m_onError(onError)
    {
    }
    ~Statement()
    {
        if (m_owned)
            sqlite3_finalize(m_stmt);
        else
            reset();
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    // A value SQLite cannot take (out of memory, too big) fails here, never runs as NULL.
    void bind(int i, qint64 v) { check(sqlite3_bind_int64(m_stmt, i, v)); }
    void bind(int i, int v) { check(sqlite3_bind_int64(m_stmt, i, v)); }
    void bind(int i, double v) { check(sqlite3_bind_double(m_stmt, i, v)); }
    void bind(int i, const QString &v)
    {
        if (v.isNull()) {
            bindNull(i);
            return;
        }
        const QByteArray u = v.toUtf8();
        check(sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT));
    }
    void bind(int i, const char *v) { bind(i, QString::fromUtf8(v)); }
    // Text already in UTF-8: no conversion per bind.
    void bindText(int i, const QByteArray &utf8)
    {
        check(sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }
    // Integers and doubles keep their type; anything else is bound as its text.
    void bind(int i, const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            bindNull(i);
            break;
        case QMetaType::LongLong:
        case QMetaType::Int:
            bind(i, v.toLongLong());
            break;
        case QMetaType::Double:
            bind(i, v.toDouble());
            break;
        default:
            if (v.isNull())
                bindNull(i);
            else
                bind(i, v.toString());
        }
    }
    void bindBlob(int i, const QByteArray &v)
    {
        if (v.isNull())
            bindNull(i);
        else
            check(sqlite3_bind_blob(m_stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT));
    }
    void bindNull(int i) { check(sqlite3_bind_null(m_stmt, i)); }

    // True while a row is available.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_onError(m_db, QStringLiteral("step"));
        throwSqlite(m_db, QStringLiteral("step")); // for a handler that returned
    }
    // Runs a statement that returns no rows, then resets it for the next use.
    void run()
    {
        step();
        reset();
    }

    bool isNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    qint64 int64(int col) const { return sqlite3_column_int64(m_stmt, col); }
    double real(int col) const { return sqlite3_column_double(m_stmt, col); }
    QString text(int col) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
    }
    QByteArray blob(int col) const
    {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, col));
        return QByteArray(p, sqlite3_column_bytes(m_stmt, col));
    }
    // The column as SQLite stored it: integer, double, text, blob or null.
    QVariant value(int col) const
    {
        switch (sqlite3_column_type(m_stmt, col)) {
        case SQLITE_INTEGER: return QVariant(int64(col));
        case SQLITE_FLOAT: return QVariant(real(col));
        case SQLITE_TEXT: return QVariant(text(col));
        case SQLITE_BLOB: return QVariant(blob(col));
        default: return QVariant();
        }
    }
    sqlite3_stmt *handle() const { return m_stmt; }

private:
    void check(int rc)
    {
        if (rc == SQLITE_OK)
            return;
        m_onError(m_db, QStringLiteral("bind"));
        throwSqlite(m_db, QStringLiteral("bind")); // for a handler that returned
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_owned;
    ErrorHandler m_onError = throwSqlite;
};

// The database's date text: 'YYYY-MM-DD HH:MM:SS'.
inline QString dateText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace vorne::erp
