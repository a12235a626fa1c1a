// The grants of a session and the authorizer that checks every statement against them.

#include "platform/data_access/privileges_p.h"

#include <optional>

#include <sqlite3.h>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/sqlite_bridge.h"

namespace vorne::db {

namespace {

// Written only by the administrator, whatever else is granted: who may log on, with which
// password, in which companies, with which grants.
const QSet<QString> kSecurityTables = {QStringLiteral("VORNE.USUARIO"), QStringLiteral("VORNE.USUARIO_EMPRESA"),
    QStringLiteral("VORNE.PAPEL"), QStringLiteral("VORNE.PAPEL_USUARIO"), QStringLiteral("VORNE.PRIVILEGIO")};

const char kGrantsSql[] = "SELECT PRIVILEGIO, OBJETO FROM VORNE.PRIVILEGIO WHERE GRANTEE IN (?1, ?2, 'PUBLIC')";

QString upper(const char *text) { return QString::fromUtf8(text ? text : "").toUpper(); }

// Objects of the connection itself (the in-memory main database, temporary tables and the
// DUAL view) belong to the session alone.
bool sessionSchema(const QString &schema)
{
    return schema.isEmpty() || schema == QLatin1String("MAIN") || schema == QLatin1String("TEMP");
}

} // namespace

std::unique_ptr<Privileges> Privileges::install(Connection &connection)
{
    std::unique_ptr<Privileges> p(new Privileges(connection));
    p->reload();
    return p;
}

Privileges::~Privileges() = default;

void Privileges::reload()
{
    sqlite3 *db = m_connection.sqlite();
    const QByteArray user = m_connection.user().toUpper().toUtf8();
    const QByteArray role = m_connection.sessionValue(QStringLiteral("ROLES")).toString().toUpper().toUtf8();
    QSet<QString> grants, objects;
    bool dba = false;
    {
        // The dictionary is read with the engine's own rights.
        ++m_definerDepth;
        struct Restore {
            int &depth;
            ~Restore() { --depth; }
        } restore{m_definerDepth};
        std::optional<sqlite::Statement> st;
        try {
            st.emplace(db, QString::fromLatin1(kGrantsSql));
        } catch (const DatabaseError &e) {
            throw DatabaseError(QStringLiteral("ORA-01045: user %1 lacks CREATE SESSION privilege; logon denied (the "
                                               "database has no readable grant table VORNE.PRIVILEGIO: %2)")
                                    .arg(QString::fromUtf8(user), e.message()),
                1045);
        }
        st->bindText(1, user);
        st->bindText(2, role);
        while (st->step()) {
            const QString privilege = st->text(0).toUpper().trimmed();
            const QString object = st->text(1).toUpper().trimmed();
            if (privilege == QLatin1String("DBA")) {
                dba = true;
                continue;
            }
            grants.insert(privilege + QLatin1Char(' ') + object);
            objects.insert(object);
        }
    }
    m_grants = std::move(grants);
    m_objects = std::move(objects);
    m_dba = dba;
    // Installing the authorizer also expires every prepared statement, so none keeps what
    // the old grants allowed.
    sqlite3_set_authorizer(db, &Privileges::authorize, this);
}

int Privileges::authorize(void *self, int action, const char *a1, const char *a2, const char *schema, const char *)
{
    auto *p = static_cast<Privileges *>(self);
    if (p->m_definerDepth > 0)
        return SQLITE_OK;
    try {
        return p->check(action, a1, a2, schema);
    } catch (...) { // never through SQLite's C frames
        return SQLITE_DENY;
    }
}

int Privileges::deny(const QString &message, int code)
{
    // SQLite fails the statement's preparation; the statement raises ours instead.
    sqlite::keepError(m_connection.sqlite(), std::make_exception_ptr(DatabaseError(message, code)));
    return SQLITE_DENY;
}

int Privileges::check(int action, const char *a1, const char *a2, const char *schema)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        // The schemas a connection sees are fixed when it opens.
        return deny(QStringLiteral("ORA-01031: insufficient privileges (ATTACH and DETACH are not allowed)"), 1031);
    default: break;
    }
    if (m_dba)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_READ: return tableAccess(QStringLiteral("SELECT"), a1, schema);
    case SQLITE_INSERT: return tableAccess(QStringLiteral("INSERT"), a1, schema);
    case SQLITE_UPDATE: return tableAccess(QStringLiteral("UPDATE"), a1, schema);
    case SQLITE_DELETE: return tableAccess(QStringLiteral("DELETE"), a1, schema);
    case SQLITE_FUNCTION: return routineCall(QString::fromUtf8(a2 ? a2 : ""));
    default:
        // DDL, PRAGMA, ANALYZE, REINDEX, virtual tables: the administrator's business.
        return deny(QStringLiteral("ORA-01031: insufficient privileges"), 1031);
    }
}

int Privileges::tableAccess(const QString &privilege, const char *table, const char *schema)
{
    const QString s = upper(schema);
    // A session table's rows are the session's own, but who may use it is granted on its
    // schema's name.
    QString object = s == QLatin1String("TEMP") ? sqlite::sessionTableOf(upper(table)) : QString();
    if (object.isEmpty() && sessionSchema(s))
        return SQLITE_OK;
    if (object.isEmpty())
        object = s + QLatin1Char('.') + upper(table);
    if (!m_objects.contains(object))
        return deny(QStringLiteral("ORA-00942: table or view does not exist: %1").arg(object), 942);
    if (privilege != QLatin1String("SELECT") && kSecurityTables.contains(object))
        return deny(QStringLiteral("ORA-01031: insufficient privileges (%1 on %2 is reserved to the administrator)")
                        .arg(privilege, object),
            1031);
    if (!m_grants.contains(privilege + QLatin1Char(' ') + object))
        return deny(QStringLiteral("ORA-01031: insufficient privileges (%1 on %2)").arg(privilege, object), 1031);
    return SQLITE_OK;
}

int Privileges::routineCall(const QString &mangled)
{
    const bool function = mangled.startsWith(QLatin1String("ORAF_"), Qt::CaseInsensitive);
    if (!function && !mangled.startsWith(QLatin1String("ORAP_"), Qt::CaseInsensitive))
        return SQLITE_OK; // a built-in of the dialect or of SQLite
    const QString name = mangled.mid(5).toUpper().replace(QLatin1String("__"), QLatin1String("."));
    const QStringList parts = name.split(QLatin1Char('.'));
    const QString package = parts.size() > 2 ? parts.mid(0, 2).join(QLatin1Char('.')) : QString();
    if (m_grants.contains(QStringLiteral("EXECUTE ") + name)
        || (!package.isEmpty() && m_grants.contains(QStringLiteral("EXECUTE ") + package)))
        return SQLITE_OK;
    // A routine the session may not execute looks like one that does not exist.
    if (function)
        return deny(QStringLiteral("ORA-00904: %1: invalid identifier").arg(name), 904);
    return deny(QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name), 6550);
}

DefinerRights::DefinerRights(RoutineContext &context)
{
    if (auto *connection = dynamic_cast<Connection *>(&context))
        m_privileges = connection->privileges();
    if (m_privileges)
        ++m_privileges->m_definerDepth;
}

DefinerRights::~DefinerRights()
{
    if (m_privileges)
        --m_privileges->m_definerDepth;
}

} // namespace vorne::db
