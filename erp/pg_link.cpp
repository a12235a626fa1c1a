/*
 * Runs the ERP builder's SQL over one libpq connection that the Link object opens in its
 * constructor and closes in its destructor. Statements, parameters and COPY data go out as UTF-8,
 * and rows come back as lists of strings. Results pass through check, which takes ownership of
 * them and hands an unwanted status to fail, so a server error surfaces as a ServerError and a
 * normal return means success. The quoting and SCRAM helpers return text to be placed into later
 * statements. All methods share m_conn, and libpq allows one connection to be used by only one
 * thread at a time.
 */
#include "erp/pg_link.h"

#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace vorne::erp::pg {

namespace {

// Lets unique_ptr release a result with PQclear, so it is freed on the throwing paths too.
struct ResultFree {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Prefers the result's primary message, which has no severity prefix or detail lines. With no
// result, or a result without that field, it takes the connection's last message, and the SQLSTATE
// is then an empty string unless the result carries one.
[[noreturn]] void fail(PGconn *conn, const PGresult *r)
{
    QString message = QString::fromUtf8(r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr);
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const QString state = QString::fromLatin1(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr);
    throw ServerError(message, state);
}

Result check(PGconn *conn, PGresult *raw)
{
    // Ownership is taken before the status is read, so the result is freed when fail throws; fail
    // has copied its texts by then. A null result counts as a fatal error. PGRES_COPY_IN is
    // accepted because it is the normal first answer to COPY ... FROM STDIN, while an empty
    // statement text has a status of its own and throws.
    Result r(raw);
    const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_COPY_IN)
        fail(conn, r.get());
    return r;
}

} // namespace

bool isPostgresUri(const QString &text)
{
    // These are the two URI prefixes libpq accepts. The comparison is case-sensitive, so any other
    // spelling counts as a folder.
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

Link::Link(const QString &uri, const QString &user, const QString &password)
{
    // The key and value vectors hold bare pointers into these byte arrays, so the arrays must live
    // until PQconnectdbParams returns.
    const QByteArray dsn = uri.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    std::vector<const char *> keys{"dbname"}, values{dsn.constData()};
    // User and password come after "dbname" because libpq lets a later key override what the
    // expanded URI set. An empty user adds no key, which leaves the URI's user or libpq's default
    // in force.
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(u.constData());
    }
    if (!password.isNull()) {
        keys.push_back("password");
        values.push_back(p.constData());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    // libpq reads both arrays in parallel up to the first null key, so the terminator must be the
    // last entry.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname: the URI in "dbname" gives host, port and database.
    m_conn = PQconnectdbParams(keys.data(), values.data(), 1);
    // A failed attempt still returns a connection object that has to be finished. It is done here
    // because the destructor does not run for an object whose constructor throws. The message is
    // copied first, since its buffer belongs to the connection. There is no result to supply an
    // SQLSTATE, so the standard code for a connection failure is given.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQfinish(m_conn);
        m_conn = nullptr;
        throw ServerError(message, QStringLiteral("08006"));
    }
    // Our own messages and dates as the ERP reads them, whatever the server's defaults.
    exec(QStringLiteral("SET DateStyle = ISO, YMD; SET client_min_messages = warning"));
}

Link::~Link()
{
    if (m_conn)
        PQfinish(m_conn);
}

void Link::exec(const QString &sql)
{
    // PQexec runs several statements of one text as a single transaction unless the text or the
    // session controls transactions itself. It stops at the first error and returns only the last
    // result, so one check covers them all.
    check(m_conn, PQexec(m_conn, sql.toUtf8().constData()));
}

QList<Row> Link::query(const QString &sql, const QStringList &params)
{
    // Owns the UTF-8 text that values points into until the call returns.
    std::vector<QByteArray> bytes;
    std::vector<const char *> values;
    bytes.reserve(size_t(params.size()));
    for (const QString &p : params) {
        bytes.push_back(p.toUtf8());
        // A null QString is sent as SQL NULL, while an empty but non-null one is sent as an empty
        // string.
        values.push_back(p.isNull() ? nullptr : bytes.back().constData());
    }
    // The null type list leaves the server to infer each parameter's type, so an ambiguous one
    // needs a cast in the SQL. The last 0 asks for text results. Unlike exec, this protocol
    // refuses more than one statement in a text.
    const Result r = check(m_conn, PQexecParams(m_conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                                                values.data(), nullptr, nullptr, 0));
    QList<Row> rows;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        Row row;
        for (int c = 0; c < PQnfields(r.get()); ++c)
            row << (PQgetisnull(r.get(), i, c) ? QString() : QString::fromUtf8(PQgetvalue(r.get(), i, c)));
        rows << row;
    }
    return rows;
}

QString Link::scalar(const QString &sql, const QStringList &params)
{
    const QList<Row> rows = query(sql, params);
    // A first value that is SQL NULL also comes back null, so a caller cannot tell it from a
    // missing row.
    return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first();
}

void Link::copyIn(const QString &copySql, const QByteArray &data)
{
    // This switches the connection into COPY mode; data can be sent only after the server has
    // agreed.
    check(m_conn, PQexec(m_conn, copySql.toUtf8().constData()));
    // Both calls return 1 when the data is accepted for sending, which does not yet mean that the
    // server has stored the rows. The null argument ends the COPY normally instead of aborting it.
    // Bad rows are reported by the results read below, which must be read until null before the
    // connection takes another command.
    if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1 || PQputCopyEnd(m_conn, nullptr) != 1)
        fail(m_conn, nullptr);
    // The COPY's own outcome, then the end of the command.
    for (PGresult *raw; (raw = PQgetResult(m_conn)) != nullptr;)
        check(m_conn, raw);
}

QString Link::literal(const QString &value) const
{
    const QByteArray v = value.toUtf8();
    // The result includes the surrounding quotes, so callers add none: O'Neil becomes 'O''Neil'.
    // libpq allocates the buffer, and it must be released with PQfreemem after copying.
    char *q = PQescapeLiteral(m_conn, v.constData(), size_t(v.size()));
    if (!q)
        fail(m_conn, nullptr);
    const QString out = QString::fromUtf8(q);
    PQfreemem(q);
    return out;
}

QString Link::identifier(const QString &name) const
{
    const QByteArray v = name.toUtf8();
    // The result includes the double quotes, so the server keeps the name's case exactly as given:
    // Abc stays Abc and is not folded to abc.
    char *q = PQescapeIdentifier(m_conn, v.constData(), size_t(v.size()));
    if (!q)
        fail(m_conn, nullptr);
    const QString out = QString::fromUtf8(q);
    PQfreemem(q);
    return out;
}

QString Link::scramVerifier(const QString &role, const QString &password) const
{
    // Naming the algorithm keeps libpq from asking the server for its password_encryption setting.
    // The salt is random, so two calls with the same password give different verifiers and
    // comparing them proves nothing.
    char *v = PQencryptPasswordConn(m_conn, password.toUtf8().constData(), role.toUtf8().constData(),
                                    "scram-sha-256");
    if (!v)
        fail(m_conn, nullptr);
    const QString out = QString::fromLatin1(v);
    PQfreemem(v);
    return out;
}

QString Link::database() const
{
    // The name comes from the open connection, so it is also right when the URI left the database
    // out and libpq chose the default.
    return QString::fromUtf8(PQdb(m_conn));
}

} // namespace vorne::erp::pg
