#pragma once
// The ERP builder's connection to a PostgreSQL server: the one place of erp/ that talks to
// libpq, kept small so that it moves onto the data layer's PostgreSQL bridge in one step.
//
// Opened from a URI (postgresql://host:port/dbname) with libpq's own conventions for what the
// URI leaves out: PGUSER, PGPASSWORD, the password file (PGPASSFILE or ~/.pgpass), peer
// authentication on a socket. A user and password given here go to libpq as separate
// parameters, never into the URI text. Values travel as text; NULL is a null QString.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/data_access/error.h"

struct pg_conn;

namespace vorne::erp::pg {

// A failure of the server: the server's message (the ERP's routines begin theirs with the
// ORA code) with its SQLSTATE.
class ServerError : public vorne::db::DatabaseError {
public:
    ServerError(const QString &message, const QString &sqlState)
        : vorne::db::DatabaseError(message), m_sqlState(sqlState) {}
    QString sqlState() const { return m_sqlState; }

private:
    QString m_sqlState;
};

using Row = QStringList;

class Link {
public:
    explicit Link(const QString &uri, const QString &user = QString(), const QString &password = QString());
    ~Link();
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    // Statements without parameters; several may be given in one text.
    void exec(const QString &sql);
    // One statement with parameters $1..$N; its rows as text.
    QList<Row> query(const QString &sql, const QStringList &params = {});
    // The first column of the first row (null when there is no row).
    QString scalar(const QString &sql, const QStringList &params = {});
    // COPY ... FROM STDIN with the data in COPY's text format.
    void copyIn(const QString &copySql, const QByteArray &data);

    // A literal or an identifier quoted for this connection's encoding.
    QString literal(const QString &value) const;
    QString identifier(const QString &name) const;
    // The SCRAM-SHA-256 verifier of a password, computed here so that the clear password
    // never reaches the server (nor its statement log).
    QString scramVerifier(const QString &role, const QString &password) const;

    QString database() const;

private:
    pg_conn *m_conn = nullptr;
};

// True for a text that names a PostgreSQL database rather than a database folder.
bool isPostgresUri(const QString &text);

} // namespace vorne::erp::pg
