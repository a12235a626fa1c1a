/*
 * Talks to a PostgreSQL server through libpq and makes its answers look like those of an Oracle
 * driver. Connection opens a session, binds QVariants as parameters and sends the text; wait then
 * polls until the server answers, reads the results and hands back a Result whose cells readValue
 * turns into QVariants. Server failures go through the error functions, which turn an SQLSTATE
 * into the ORA code callers expect. Savepoint builds on execScript to undo a group of statements
 * unless it is released. Apart from cancel, which takes its own mutex, the Connection methods use
 * the libpq handle without a lock.
 */
#include "platform/data_access/pg_bridge.h"

#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <optional>
#include <libpq-fe.h>
#include <poll.h>
#include <vector>

#include "platform/core/value.h"

namespace vorne::db::pg {

// ---- Errors -----------------------------------------------------------------------------------

namespace {

// The code is padded to five digits, so 942 gives "ORA-00942: text", and the server's own words
// follow in brackets when there are any. They are appended after the arg calls, so a percent sign
// in them is not taken for a placeholder.
DatabaseError ora(int code, const QString &text, const QString &server)
{
    QString message = QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text);
    if (!server.isEmpty())
        message += QStringLiteral(" (%1)").arg(server);
    return DatabaseError(message, code);
}

// "ORA-20001: text" raised by a routine: its code, or 0.
int oracleCodeOf(const QString &message)
{
    // Anchored and exactly five digits: "ORA-20001: text" gives 20001, while an ORA code further
    // inside a message is not taken for the error itself.
    static const QRegularExpression re(QStringLiteral("^ORA-(\\d{5}):"));
    const QRegularExpressionMatch m = re.match(message);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// What a failed connection attempt means to the person logging on. libpq gives no SQLSTATE
// for it, only its message.
DatabaseError connectError(const QString &libpqMessage)
{
    // The tests run from specific to general, and the first match decides.
    const QString m = libpqMessage.trimmed();
    // An inactive account is a role that may not log in; the server says so only after the
    // password was right, as the folder's logon check does.
    if (m.contains(QLatin1String("is not permitted to log in")))
        return DatabaseError(QStringLiteral("ORA-28000: the account is locked"), 28000);
    // An unknown role gets the same answer as a wrong password, and the server's text is left out,
    // so the reply does not tell which of the two it was.
    if (m.contains(QLatin1String("password authentication failed")) || m.contains(QLatin1String("no password supplied"))
        || m.contains(QLatin1String("authentication failed")) || (m.contains(QLatin1String("role \"")) && m.contains(QLatin1String("does not exist"))))
        return DatabaseError(QStringLiteral("ORA-01017: invalid username/password; logon denied"), 1017);
    if (m.contains(QLatin1String("database \"")) && m.contains(QLatin1String("does not exist")))
        return ora(12514, QStringLiteral("TNS:listener does not currently know of service requested in connect descriptor"), m);
    if (m.contains(QLatin1String("too many connections")) || m.contains(QLatin1String("remaining connection slots")))
        return ora(12516, QStringLiteral("TNS:listener could not find available handler with matching protocol stack"), m);
    if (m.contains(QLatin1String("Connection refused")) || m.contains(QLatin1String("could not connect"))
        || m.contains(QLatin1String("could not translate host name")) || m.contains(QLatin1String("timeout expired"))
        || m.contains(QLatin1String("No such file or directory")))
        return ora(12541, QStringLiteral("TNS:no listener"), m);
    // These words are so general that they may only be tried after the more precise messages
    // above.
    if (m.contains(QLatin1String("invalid")) || m.contains(QLatin1String("missing")))
        return ora(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"), m);
    return ora(12560, QStringLiteral("TNS:protocol adapter error"), m);
}

} // namespace

DatabaseError error(const QByteArray &sqlstate, const QString &message, const QString &detail)
{
    // The ERP's own errors, raised by its routines with the Oracle text the forms know.
    if (const int code = oracleCodeOf(message))
        return DatabaseError(message, code);
    // Message and detail together form the bracketed text, so the value or key that the server
    // names in its detail reaches the user.
    const QString server = detail.isEmpty() ? message : message + QStringLiteral(": ") + detail;
    const QByteArrayView s(sqlstate);
    if (s == "23505")
        return ora(1, QStringLiteral("unique constraint violated"), server);
    if (s == "23502")
        return ora(1400, QStringLiteral("cannot insert NULL"), server);
    if (s == "23514")
        return ora(2290, QStringLiteral("check constraint violated"), server);
    if (s == "23503") {
        // The server tells the two sides apart only in its words: a parent row whose key
        // is still used, or a child row whose parent is missing.
        if (message.startsWith(QLatin1String("update or delete")) || detail.contains(QLatin1String("still referenced")))
            return ora(2292, QStringLiteral("integrity constraint violated - child record found"), server);
        return ora(2291, QStringLiteral("integrity constraint violated - parent key not found"), server);
    }
    if (s == "22001")
        return ora(12899, QStringLiteral("value too large for column"), server);
    // The name the server could not find, in the words the SQLite driver uses.
    static const QRegularExpression quotedName(QStringLiteral("^(?:relation|column) \"([^\"]+)\" does not exist"));
    // The server leaves out the quotes when the column is qualified, as in: column t.x does not
    // exist.
    static const QRegularExpression plainName(QStringLiteral("^column (\\S+) does not exist"));
    // Takes the name up to the bracket and drops the argument types: "function a.b__c(integer)
    // does not exist" captures a.b__c, which is reported as A.B.C.
    static const QRegularExpression functionName(QStringLiteral("^function ([\\w.]+)\\("));
    if (s == "42P01") {
        const QRegularExpressionMatch m = quotedName.match(message);
        if (m.hasMatch())
            return DatabaseError(QStringLiteral("ORA-00942: table or view does not exist: %1").arg(m.captured(1).toUpper()), 942);
        // The same SQLSTATE also covers messages of another form, such as a missing FROM-clause
        // entry; these keep the server's text instead of a name.
        return ora(942, QStringLiteral("table or view does not exist"), server);
    }
    if (s == "42703" || s == "42883") {
        // A missing operator also arrives as 42883, but its message does not begin with
        // "function", so it ends at the general text below.
        QRegularExpressionMatch m = (s == "42703" ? quotedName : functionName).match(message);
        if (!m.hasMatch() && s == "42703")
            m = plainName.match(message);
        if (m.hasMatch()) // a packaged routine's function is schema.package__name
            return DatabaseError(QStringLiteral("ORA-00904: %1: invalid identifier")
                                     .arg(m.captured(1).replace(QLatin1String("__"), QLatin1String(".")).toUpper()),
                                 904);
        return ora(904, QStringLiteral("invalid identifier"), server);
    }
    if (s == "42702" || s == "42725")
        return ora(918, QStringLiteral("column ambiguously defined"), server);
    if (s == "42501")
        return ora(1031, QStringLiteral("insufficient privileges"), server);
    if (s == "42601" || s == "42P02")
        return ora(900, QStringLiteral("invalid SQL statement"), server);
    if (s == "42803")
        return ora(979, QStringLiteral("not a GROUP BY expression"), server);
    if (s == "42P07" || s == "42710" || s == "42723")
        return ora(955, QStringLiteral("name is already used by an existing object"), server);
    if (s == "22012")
        return ora(1476, QStringLiteral("divisor is equal to zero"), server);
    if (s == "22P02")
        return ora(1722, QStringLiteral("invalid number"), server);
    if (s == "22003")
        return ora(1426, QStringLiteral("numeric overflow"), server);
    // a logarithm of zero, a root of a negative number
    if (s == "2201E" || s == "2201F")
        return ora(1428, QStringLiteral("argument is out of range"), server);
    if (s == "22007" || s == "22008")
        return ora(1861, QStringLiteral("literal does not match format string"), server);
    // The state a statement ends with after Connection::cancel has reached it, and so also the end
    // of one that the wait hook stopped.
    if (s == "57014")
        return DatabaseError(QStringLiteral("ORA-01013: o usuário pediu o cancelamento da operação em andamento"), 1013);
    if (s == "28P01" || s == "28000")
        return DatabaseError(QStringLiteral("ORA-01017: invalid username/password; logon denied"), 1017);
    // Raised when a lock could not be had at once or within the lock timeout.
    if (s == "55P03")
        return DatabaseError(QStringLiteral("ORA-00054: Recurso ocupado: outra sessão está gravando os mesmos dados e o "
                                            "tempo de espera acabou; nada foi gravado (%1)")
                                 .arg(server),
                             54);
    if (s == "40P01")
        return ora(60, QStringLiteral("deadlock detected while waiting for resource"), server);
    if (s == "40001")
        return ora(8177, QStringLiteral("can't serialize access for this transaction"), server);
    if (s == "25006")
        return ora(16000, QStringLiteral("database open for read-only access"), server);
    // The whole class 08 is about the connection, hence a prefix test instead of single codes.
    if (s.startsWith("08"))
        return ora(3113, QStringLiteral("end-of-file on communication channel"), server);
    if (s == "53200")
        return ora(4030, QStringLiteral("out of memory"), server);
    // 53200 has to be tested before this line, because the prefix would match it too.
    if (s.startsWith("53"))
        return ora(1653, QStringLiteral("no space left for the database"), server);
    // A state not listed above, or an empty one, gets code 0, so callers can't tell these errors
    // apart by code.
    return DatabaseError(QStringLiteral("Database error: %1").arg(server), 0);
}

DatabaseError error(const pg_result *result)
{
    auto field = [&](int code) { return QString::fromUtf8(PQresultErrorField(result, code)); };
    QString message = field(PG_DIAG_MESSAGE_PRIMARY);
    // Results that libpq makes itself may lack the separate fields; their full message text is
    // used then, and the missing SQLSTATE becomes an empty one.
    if (message.isEmpty())
        message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    return error(QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)), message, field(PG_DIAG_MESSAGE_DETAIL));
}

// ---- Values -----------------------------------------------------------------------------------

Param bindValue(const QVariant &v)
{
    // A Param that has not been filled in stands for NULL, which is what invalid and null variants
    // return.
    Param p;
    if (!v.isValid() || v.isNull())
        return p;
    p.null = false;
    // Booleans travel as the numbers 1 and 0, not as the server's boolean type; readValue turns
    // boolean columns into the same numbers on the way back.
    if (isInteger(v) || v.typeId() == QMetaType::Bool) {
        p.type = oid::Int8;
        p.data = QByteArray::number(v.toLongLong());
        return p;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // Sent as numeric rather than as a float type. NaN and the infinities have no digits, so
        // they are written in the words the server accepts for them.
        const double d = v.toDouble();
        p.type = oid::Numeric;
        p.data = std::isnan(d) ? QByteArray("NaN") : std::isinf(d) ? QByteArray(d > 0 ? "Infinity" : "-Infinity")
                                                                    : numberText(d).toLatin1();
        return p;
    }
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        p.type = oid::Timestamp;
        p.data = databaseText(v).toUtf8();
        return p;
    case QMetaType::QByteArray:
        // Bytes go in binary format and need no escaping; the length passed by exec is what keeps
        // embedded zero bytes. An empty array stays a value of length zero, unlike an empty text,
        // which becomes NULL.
        p.type = oid::Bytea;
        p.data = v.toByteArray();
        p.binary = true;
        return p;
    default: {
        const QString s = v.toString();
        if (s.isEmpty()) { // '' is NULL on Oracle
            p.null = true;
            return p;
        }
        p.data = s.toUtf8();
        return p;
    }
    }
}

namespace {

// A numeric's text as a number: whole values (trailing zeros of the scale too) as integers
// while they fit, others as doubles.
QVariant numericValue(const char *text, int length)
{
    // Examples: "12.00" gives the integer 12, "12.50" the double 12.5, and a whole number of
    // thirty digits does not fit 64 bits and becomes a double as well.
    const QByteArrayView t(text, length);
    qsizetype end = t.indexOf('.');
    bool whole = true;
    if (end >= 0) {
        // One digit other than zero after the point is enough to make it a fraction.
        for (qsizetype i = end + 1; i < t.size(); ++i)
            if (t[i] != '0') {
                whole = false;
                break;
            }
    } else {
        end = t.size();
    }
    if (whole) {
        bool ok = false;
        // Only the part before the point is converted. "NaN" and "Infinity" have no point and so
        // get here too; the conversion fails and they go on to the tests below.
        const qlonglong n = t.first(end).toLongLong(&ok);
        if (ok)
            return QVariant(n);
    }
    if (t == "NaN")
        return QVariant(std::nan(""));
    if (t == "Infinity" || t == "-Infinity")
        return QVariant(t.startsWith('-') ? -HUGE_VAL : HUGE_VAL);
    return QVariant(t.toDouble());
}

} // namespace

// Expects the server's text format, which exec asks for. Types without a case of their own come
// back as strings.
QVariant readValue(unsigned type, const char *text, int length)
{
    switch (type) {
    case oid::Int2:
    case oid::Int4:
    case oid::Int8:
    case oid::Oid: return QVariant(QByteArrayView(text, length).toLongLong());
    case oid::Numeric: return numericValue(text, length);
    case oid::Float4:
    case oid::Float8: {
        const QByteArrayView t(text, length);
        if (t == "NaN")
            return QVariant(std::nan(""));
        if (t == "Infinity" || t == "-Infinity")
            return QVariant(t.startsWith('-') ? -HUGE_VAL : HUGE_VAL);
        return QVariant(t.toDouble());
    }
    case oid::Bool: return QVariant(qlonglong(length > 0 && text[0] == 't' ? 1 : 0));
    case oid::Bytea: {
        size_t size = 0;
        // Undoes the text form of bytea. The function takes no input length, so the text must end
        // in a zero byte, as the values of PQgetvalue do.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        if (!bytes)
            throw DatabaseError(QStringLiteral("ORA-04030: out of memory (reading a bytea value)"), 4030);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        // The buffer belongs to libpq's allocator and must go back through PQfreemem, after its
        // bytes have been copied.
        PQfreemem(bytes);
        return QVariant(out);
    }
    case oid::Date:
    case oid::Timestamp:
    case oid::TimestampTz: {
        QString t = QString::fromUtf8(text, length);
        // "2024-05-01 10:00:00-03" becomes "2024-05-01 10:00:00", and "+05:30" is cut as well. The
        // pattern must not run on plain dates: it would take the "-01" of "2024-05-01" for an
        // offset.
        if (type == oid::TimestampTz) { // the session's clock, without its offset
            static const QRegularExpression offset(QStringLiteral("[+-]\\d\\d(:\\d\\d){0,2}$"));
            t.remove(offset);
        }
        bool ok = false;
        const QDateTime dt = parseDateTime(t, &ok);
        return ok ? QVariant(dt) : QVariant(t); // infinity, BC dates stay texts
    }
    default: return QVariant(QString::fromUtf8(text, length));
    }
}

// ---- Result -----------------------------------------------------------------------------------

Result::~Result() { PQclear(m_result); }

Result &Result::operator=(Result &&other) noexcept
{
    // The result held so far is freed first, and the source is left empty so that its destructor
    // does not free the same result again. Assigning an object to itself must skip this, or it
    // would clear its own result.
    if (this != &other) {
        PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

int Result::rows() const { return m_result ? PQntuples(m_result) : 0; }
int Result::columns() const { return m_result ? PQnfields(m_result) : 0; }
QString Result::name(int column) const { return QString::fromUtf8(PQfname(m_result, column)); }
unsigned Result::type(int column) const { return PQftype(m_result, column); }
bool Result::isNull(int row, int column) const { return PQgetisnull(m_result, row, column); }

QVariant Result::value(int row, int column) const
{
    // Must come before the conversion: libpq returns an empty string for NULL, which would
    // otherwise read as 0 or as an empty text.
    if (PQgetisnull(m_result, row, column))
        return QVariant();
    return readValue(PQftype(m_result, column), PQgetvalue(m_result, row, column), PQgetlength(m_result, row, column));
}

QVariantList Result::row(int row) const
{
    QVariantList out;
    const int n = columns();
    out.reserve(n);
    for (int c = 0; c < n; ++c)
        out.append(value(row, c));
    return out;
}

// Commands that count no rows give an empty string here, which converts to 0.
qint64 Result::affected() const { return m_result ? QByteArray(PQcmdTuples(m_result)).toLongLong() : 0; }

// ---- Connection -------------------------------------------------------------------------------

namespace {

void quiet(void *, const char *) {} // notices (NOTICE, WARNING) are not errors: no stderr

} // namespace

void Connection::open(const QString &uri, const QString &user, const QString &password)
{
    // Reopening drops the previous session first. If anything below throws, the object therefore
    // stays closed.
    close();
    const QByteArray target = uri.toUtf8();
    {
        // A password written into the URI would travel in settings files and logs: refuse it,
        // without repeating the URI.
        char *parseError = nullptr;
        PQconninfoOption *options = PQconninfoParse(target.constData(), &parseError);
        if (!options) {
            const QString why = parseError ? QString::fromUtf8(parseError).trimmed() : QStringLiteral("out of memory");
            PQfreemem(parseError);
            throw DatabaseError(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified (%1)").arg(why),
                                12154);
        }
        bool holdsPassword = false;
        // The option list ends at an entry with a null keyword. Options that were not given have a
        // null value, and an empty password counts as none.
        for (PQconninfoOption *o = options; o->keyword; ++o)
            if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
                holdsPassword = true;
        PQconninfoFree(options);
        if (holdsPassword)
            throw DatabaseError(QStringLiteral("ORA-12154: the database address holds a password; remove it and give the "
                                               "password in the settings file or at logon"),
                                12154);
    }
    // Both arrays must outlive the PQconnectdbParams call, since the value list only points into
    // them.
    const QByteArray u = user.toUtf8();
    const QByteArray p = password.toUtf8();
    // The address goes in as dbname, and the last argument of PQconnectdbParams tells libpq to
    // expand it. Later entries win over what it contains, so the encoding stays UTF-8 and a user
    // given at logon replaces one in the address.
    std::vector<const char *> keys{"dbname", "client_encoding", "application_name"};
    std::vector<const char *> values{target.constData(), "UTF8", "vorne"};
    // An empty user is left out, so the one in the address or libpq's default applies.
    if (!u.isEmpty()) {
        keys.push_back("user");
        values.push_back(u.constData());
    }
    if (!p.isEmpty()) {
        keys.push_back("password");
        values.push_back(p.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn)
        throw DatabaseError(QStringLiteral("ORA-04030: out of memory (connecting to the database)"), 4030);
    // libpq returns an object even when the connection failed. Its message is copied before
    // PQfinish, which frees the text.
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(conn));
        PQfinish(conn);
        throw connectError(message);
    }
    PQsetNoticeProcessor(conn, quiet, nullptr);
    m_conn = conn;
    // cancel may be running on another thread, so the handle it uses is set under the mutex.
    std::lock_guard lock(m_cancelMutex);
    m_cancel = PQgetCancel(conn);
}

void Connection::close()
{
    {
        // Waits for a cancel in progress; a later one finds no handle and returns false. Closing
        // twice does no harm, as both pointers are reset.
        std::lock_guard lock(m_cancelMutex);
        if (m_cancel)
            PQfreeCancel(m_cancel);
        m_cancel = nullptr;
    }
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

// Works on the separate cancel handle, not on the connection, so another thread may call it while
// a statement runs. True means only that the request was sent: the statement may still finish
// normally, and if it is stopped, its error reaches the thread that waits in exec.
bool Connection::cancel()
{
    std::lock_guard lock(m_cancelMutex);
    if (!m_cancel)
        return false;
    char buffer[256];
    return PQcancel(m_cancel, buffer, sizeof buffer) == 1;
}

bool Connection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    // A transaction spoiled by an error still counts, because it stays open until it is rolled
    // back. While a statement is running the answer is false.
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

QString Connection::quoteIdentifier(const QString &name) const
{
    const QByteArray n = name.toUtf8();
    // Adds the surrounding quotes, doubles inner ones and keeps the case: a"b becomes "a""b". It
    // needs an open connection, because the escaping depends on the session's encoding; without
    // one, the name is reported as invalid.
    char *quoted = m_conn ? PQescapeIdentifier(m_conn, n.constData(), size_t(n.size())) : nullptr;
    if (!quoted)
        throw DatabaseError(QStringLiteral("ORA-00903: invalid name: %1").arg(name), 903);
    const QString out = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return out;
}

namespace {

[[noreturn]] void lost(PGconn *conn)
{
    throw DatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel (%1)")
                            .arg(QString::fromUtf8(PQerrorMessage(conn)).trimmed()),
                        3113);
}

} // namespace

Result Connection::exec(const QString &sql, const QVariantList &params)
{
    if (!m_conn)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to the database"), 3114);
    const QByteArray text = sql.toUtf8();
    const int n = int(params.size());
    const auto count = static_cast<size_t>(n);
    // Owns the converted bytes that the values list points into, and so has to live until the send
    // call has copied them.
    std::vector<Param> bound;
    bound.reserve(count);
    std::vector<unsigned> types(count);
    std::vector<const char *> values(count);
    std::vector<int> lengths(count);
    std::vector<int> formats(count);
    for (int i = 0; i < n; ++i) {
        bound.push_back(bindValue(params[i]));
        const Param &p = bound.back();
        types[size_t(i)] = p.type;
        values[size_t(i)] = p.null ? nullptr : p.data.constData();
        lengths[size_t(i)] = int(p.data.size());
        formats[size_t(i)] = p.binary ? 1 : 0;
    }
    // The final 0 asks for results as text, which readValue depends on. This call accepts a single
    // statement; texts with several go through execScript.
    if (!PQsendQueryParams(m_conn, text.constData(), n, types.data(), values.data(), lengths.data(), formats.data(), 0))
        lost(m_conn);
    return wait(text);
}

void Connection::execScript(const QString &sql)
{
    if (!m_conn)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to the database"), 3114);
    const QByteArray text = sql.toUtf8();
    // The simple protocol takes several statements separated by semicolons, which
    // Savepoint::rollback uses. Rows are discarded, but wait still raises the first failure.
    if (!PQsendQuery(m_conn, text.constData()))
        lost(m_conn);
    wait(text);
}

void Connection::copyIn(const QString &copySql, const QByteArray &data)
{
    if (!m_conn)
        throw DatabaseError(QStringLiteral("ORA-03114: not connected to the database"), 3114);
    {
        // PQexec blocks by itself, so the wait hook is not called during a COPY.
        const Result start(PQexec(m_conn, copySql.toUtf8().constData()));
        if (!start.handle())
            lost(m_conn);
        if (PQresultStatus(start.handle()) != PGRES_COPY_IN)
            throw error(start.handle());
    }
    // A null message ends the COPY normally; a text there would make the server abort it.
    if (PQputCopyData(m_conn, data.constData(), int(data.size())) != 1 || PQputCopyEnd(m_conn, nullptr) != 1)
        lost(m_conn);
    // The COPY's outcome: its rows are in, or the first failure (a bad value names its line).
    std::optional<DatabaseError> failure;
    // Reading on until libpq returns null leaves the connection ready for the next command, even
    // after a failure.
    while (PGresult *r = PQgetResult(m_conn)) {
        const Result result(r);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && !failure)
            failure = error(r);
    }
    if (failure)
        throw *failure;
}

QString Connection::scramVerifier(const QString &role, const QString &password) const
{
    // The verifier is computed on the client, so a statement that sets a password need not carry
    // it in clear. The salt is random: two calls with the same password give different texts,
    // which can't be compared.
    char *verifier = m_conn ? PQencryptPasswordConn(m_conn, password.toUtf8().constData(), role.toUtf8().constData(),
                                                    "scram-sha-256")
                            : nullptr;
    if (!verifier)
        throw DatabaseError(QStringLiteral("cannot compute the password verifier of %1").arg(role));
    const QString out = QString::fromLatin1(verifier);
    PQfreemem(verifier);
    return out;
}

Result Connection::wait(const QByteArray &what)
{
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    while (PQisBusy(m_conn)) {
        pollfd fd{PQsocket(m_conn), POLLIN, 0};
        // With a hook, poll returns at least every 50 ms so that the hook gets its turn; without
        // one it sleeps until the socket has data.
        const int r = ::poll(&fd, 1, m_waitHook ? 50 : -1);
        // A signal that interrupts poll is no failure; the loop simply goes round again.
        if (r < 0 && errno != EINTR)
            lost(m_conn);
        if (r > 0 && !PQconsumeInput(m_conn))
            lost(m_conn);
        if (m_waitHook) {
            const int elapsed = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
            // Stays true if the hook throws, so an exception cancels the statement. It must not
            // leave this function, or the connection would be left with unread results.
            bool stop = true;
            try {
                stop = m_waitHook(elapsed);
            } catch (...) {
            }
            if (stop)
                cancel();
        }
    }
    // Every result of the text is read, so the connection is ready for the next one; the
    // first failure is the one raised.
    Result last;
    std::optional<DatabaseError> failure;
    while (PGresult *r = PQgetResult(m_conn)) {
        Result result(r);
        switch (PQresultStatus(r)) {
        case PGRES_COMMAND_OK:
        // Each success replaces the one before, so a text of several statements returns the result
        // of its last successful one.
        case PGRES_TUPLES_OK: last = std::move(result); break;
        case PGRES_EMPTY_QUERY:
            if (!failure)
                failure = DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement (empty)"), 900);
            break;
        case PGRES_COPY_IN:
        case PGRES_COPY_OUT:
        case PGRES_COPY_BOTH:
            if (!failure)
                failure = DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement (COPY is not run here: %1)")
                                            .arg(QString::fromUtf8(what.left(40))),
                                        900);
            // The server is waiting for data and would wait on. Ending the COPY with a text makes
            // it fail, and that second error is dropped because the failure is already set.
            if (PQresultStatus(r) != PGRES_COPY_OUT)
                PQputCopyEnd(m_conn, "not supported here");
            break;
        default:
            if (!failure)
                failure = error(r);
            break;
        }
        if (PQstatus(m_conn) == CONNECTION_BAD)
            break;
    }
    // Checked before the connection state, so that the server's own reason wins over the general
    // ORA-03113 when both apply.
    if (failure)
        throw *failure;
    if (PQstatus(m_conn) == CONNECTION_BAD)
        lost(m_conn);
    return last;
}

// ---- Savepoint --------------------------------------------------------------------------------

Savepoint::Savepoint(Connection &connection, const QByteArray &name) : m_connection(connection), m_name(name)
{
    // Outside a transaction every statement commits alone, and a savepoint needs one.
    if (!m_connection.inTransaction()) {
        m_connection.execScript(QStringLiteral("BEGIN"));
        // Set only once BEGIN has succeeded. It decides whether release and rollback end the whole
        // transaction or just this savepoint.
        m_ownsTransaction = true;
    }
    try {
        // The name goes into the SQL without quotes, so it has to be a plain identifier.
        m_connection.execScript(QStringLiteral("SAVEPOINT ") + QString::fromLatin1(m_name));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the transaction begun above must
        // be ended here. In a caller's transaction there is no savepoint yet to go back to.
        if (m_ownsTransaction)
            rollback();
        throw;
    }
}

Savepoint::~Savepoint()
{
    // Leaving the scope without release undoes the work, which covers early returns and
    // exceptions.
    if (!m_done)
        rollback();
}

void Savepoint::release()
{
    if (m_done)
        return;
    // A transaction that a failed statement spoiled would "commit" as a rollback, silently.
    if (m_ownsTransaction && m_connection.handle() && PQtransactionStatus(m_connection.handle()) == PQTRANS_INERROR) {
        rollback();
        throw DatabaseError(QStringLiteral("ORA-02091: transaction rolled back (a statement inside it failed)"), 2091);
    }
    // In a caller's transaction no check like the one above is needed: RELEASE itself fails once a
    // statement has failed, and the handler then goes back to the savepoint. COMMIT can fail too,
    // for example on a deferred constraint.
    try {
        m_connection.execScript(m_ownsTransaction ? QStringLiteral("COMMIT")
                                                  : QStringLiteral("RELEASE SAVEPOINT ") + QString::fromLatin1(m_name));
    } catch (...) {
        rollback();
        throw;
    }
    m_done = true;
}

void Savepoint::rollback() noexcept
{
    // Set first, so that the destructor does not try again whatever happens below.
    m_done = true;
    // Nothing may escape a destructor; a connection that has gone has nothing to undo.
    try {
        if (m_ownsTransaction) {
            // After a failed COMMIT the server has already ended the transaction, and there is
            // nothing left to roll back.
            if (m_connection.inTransaction())
                m_connection.execScript(QStringLiteral("ROLLBACK"));
        } else {
            // Going back to a savepoint makes a spoiled transaction usable again but keeps the
            // savepoint itself, so it is released as well. The caller's earlier work in the
            // transaction stays.
            m_connection.execScript(QStringLiteral("ROLLBACK TO SAVEPOINT ") + QString::fromLatin1(m_name)
                                    + QStringLiteral("; RELEASE SAVEPOINT ") + QString::fromLatin1(m_name));
        }
    } catch (...) {
        return;
    }
    // Reached only when the undo raised no error; after a lost connection this call is skipped.
    m_connection.rolledBack();
}

} // namespace vorne::db::pg
