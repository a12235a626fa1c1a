#include "erp/pg_erp.h"

#include <QLocale>
#include <QRegularExpression>
#include <sqlite3.h>

#include "platform/data_access/pg_bridge.h"
#include "erp/schema.h"
#include "platform/data_access/error.h"

namespace vorne::erp::pg {

using vorne::db::DatabaseError;
using vorne::db::pg::Connection;
using vorne::db::sqlite::Statement;

namespace {

const QStringList kSchemas = {QStringLiteral("vorne"), QStringLiteral("vorne_mat"), QStringLiteral("vorne_fis")};
const QString kOwner = QStringLiteral("vorne_owner");

// The first column of the first row a statement gives (null when none).
QVariant scalar(Connection &server, const QString &sql, const QVariantList &params = {})
{
    const vorne::db::pg::Result r = server.exec(sql, params);
    return r.rows() > 0 && r.columns() > 0 ? r.value(0, 0) : QVariant();
}

// One value of a row in COPY's text format.
void appendCopyValue(QByteArray &out, sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL:
        out += "\\N";
        return;
    case SQLITE_INTEGER:
        out += QByteArray::number(sqlite3_column_int64(st, c));
        return;
    case SQLITE_FLOAT:
        // The shortest text that reads back as the same double: 12.3, not 12.300000000000001.
        out += QByteArray::number(sqlite3_column_double(st, c), 'g', QLocale::FloatingPointShortest);
        return;
    case SQLITE_BLOB: {
        const QByteArray blob(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
        out += "\\\\x" + blob.toHex();
        return;
    }
    default: {
        const QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        for (char ch : text) {
            switch (ch) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += ch;
            }
        }
    }
    }
}

QStringList column(sqlite3 *db, const QString &sql)
{
    QStringList out;
    Statement st(db, sql);
    while (st.step())
        out << st.text(0);
    return out;
}

// Copies every row of the folder's tables into the same tables on the server.
void copyRows(Connection &server, sqlite3 *db)
{
    for (const QString &schema : schemaNames()) {
        const QStringList tables = column(db, QStringLiteral(
            "SELECT name FROM %1.sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name").arg(schema));
        for (const QString &table : tables) {
            const QStringList columns = column(db, QStringLiteral("SELECT name FROM pragma_table_info('%1', '%2')").arg(table, schema));
            Statement st(db, QStringLiteral("SELECT %1 FROM %2.%3").arg(columns.join(QLatin1String(", ")), schema, table));
            QByteArray data;
            while (st.step()) {
                for (int c = 0; c < columns.size(); ++c) {
                    if (c > 0)
                        data += '\t';
                    appendCopyValue(data, st.handle(), c);
                }
                data += '\n';
            }
            if (data.isEmpty())
                continue;
            server.copyIn(QStringLiteral("COPY %1.%2 (%3) FROM STDIN").arg(schema, table, columns.join(QLatin1String(", "))).toLower(),
                          data);
        }
    }
}

// Oracle's global temporary tables: one shared table whose rows each session sees and writes
// only its own (row-level security on the session's key); rows of ended sessions are removed
// at the next logon (vorne.enable_role_done).
void makeSessionTables(Connection &server, const QStringList &objects)
{
    for (const QString &object : objects) {
        const QString table = object.toLower();
        const QString index = table.section(QLatin1Char('.'), 1) + QStringLiteral("_sessao");
        server.execScript(QStringLiteral(
            "ALTER TABLE %1 ADD COLUMN sessao text NOT NULL DEFAULT vorne.sessao();"
            "CREATE INDEX %2 ON %1 (sessao);"
            "ALTER TABLE %1 ENABLE ROW LEVEL SECURITY;"
            "CREATE POLICY da_sessao ON %1 USING (sessao = vorne.sessao()) WITH CHECK (sessao = vorne.sessao());")
                        .arg(table, index));
    }
}

QString grantee(Connection &server, const QString &name)
{
    return name.compare(QLatin1String("PUBLIC"), Qt::CaseInsensitive) == 0 ? QStringLiteral("PUBLIC")
                                                                          : server.quoteIdentifier(name.toLower());
}

// One row of VORNE.PRIVILEGIO as GRANTs: a table privilege, EXECUTE on a routine or on every
// routine of a package (schema.package__name), or DBA: everything in the three schemas.
void grant(Connection &server, const QString &to, const QString &privilege, const QString &object)
{
    const QString who = grantee(server, to);
    if (privilege == QLatin1String("DBA")) {
        for (const QString &s : kSchemas)
            server.execScript(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2;"
                                       "GRANT ALL ON ALL TABLES IN SCHEMA %1 TO %2;"
                                       "GRANT EXECUTE ON ALL ROUTINES IN SCHEMA %1 TO %2")
                            .arg(s, who));
        return;
    }
    const QString schema = object.section(QLatin1Char('.'), 0, 0).toLower();
    const QString name = object.section(QLatin1Char('.'), 1).toLower();
    if (!kSchemas.contains(schema) || name.isEmpty())
        throw DatabaseError(QStringLiteral("privilege %1 on %2: no such object of the ERP").arg(privilege, object));
    server.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, who));
    if (privilege == QLatin1String("EXECUTE")) {
        const QStringList routines = [&] {
            QStringList out;
            const vorne::db::pg::Result r = server.exec(QStringLiteral(
                "SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                " WHERE n.nspname = $1::text AND (p.proname = $2::text OR left(p.proname, length($2::text) + 2) = $2::text || '__')"),
                {schema, name});
            for (int i = 0; i < r.rows(); ++i)
                out << r.value(i, 0).toString();
            return out;
        }();
        if (routines.isEmpty())
            throw DatabaseError(QStringLiteral("EXECUTE on %1: no such routine or package").arg(object));
        for (const QString &r : routines)
            server.exec(QStringLiteral("GRANT EXECUTE ON ROUTINE %1 TO %2").arg(r, who));
        return;
    }
    static const QStringList kTablePrivileges = {QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                                 QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
    if (!kTablePrivileges.contains(privilege))
        throw DatabaseError(QStringLiteral("unknown privilege %1").arg(privilege));
    server.exec(QStringLiteral("GRANT %1 ON TABLE %2.%3 TO %4").arg(privilege, schema, server.quoteIdentifier(name), who));
}

// The SCRAM verifier of an account's password as a literal of CREATE ROLE (a statement takes
// no parameter there); it is base64 text with '$' and ':', nothing that needs quoting.
QString verifierLiteral(Connection &server, const QString &role, const QString &password)
{
    const QString v = server.scramVerifier(role, password);
    static const QRegularExpression plain(QStringLiteral("^SCRAM-SHA-256\\$[A-Za-z0-9+/=:$]+$"));
    if (!plain.match(v).hasMatch())
        throw DatabaseError(QStringLiteral("unexpected password verifier for %1").arg(role));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

// A NOLOGIN role for a role of VORNE.PAPEL, which the routines' owner may grant. An existing
// one is taken over only when it is a plain group role: never an account or a superuser.
void makeGroupRole(Connection &server, const QString &role)
{
    const QVariant found = scalar(
        server, QStringLiteral("SELECT rolcanlogin OR rolsuper OR rolcreaterole OR rolbypassrls FROM pg_roles WHERE rolname = $1::text"),
        {role});
    if (found.isNull())
        server.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(server.quoteIdentifier(role)));
    else if (found.toInt() != 0)
        throw DatabaseError(QStringLiteral("the cluster has a role %1 that can log in or administer: "
                                           "it cannot be the ERP's role of that name").arg(role));
}

} // namespace

bool isPostgresUri(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://")) || text.startsWith(QLatin1String("postgres://"));
}

QStringList loginRoles(const QString &folder)
{
    ErpDatabase src(folder);
    QStringList out;
    for (const QString &u : column(src.handle(), QStringLiteral("SELECT USUARIO FROM VORNE.USUARIO ORDER BY USUARIO")))
        out << u.toLower();
    return out;
}

void buildFromFolder(Connection &admin, const QString &folder, const QHash<QString, QString> &passwords,
                     const std::function<void()> &beforeCommit)
{
    ErpDatabase src(folder);
    sqlite3 *db = src.handle();
    const QStringList papeis = column(db, QStringLiteral("SELECT NOME_PAPEL FROM VORNE.PAPEL ORDER BY NOME_PAPEL"));
    struct Account {
        QString name;
        bool active;
    };
    QList<Account> accounts;
    {
        Statement st(db, QStringLiteral("SELECT USUARIO, ATIVO FROM VORNE.USUARIO ORDER BY USUARIO"));
        while (st.step())
            accounts.append({st.text(0), st.int64(1) != 0});
    }
    struct Privilege {
        QString grantee, privilege, object;
    };
    QList<Privilege> privileges;
    {
        Statement st(db, QStringLiteral("SELECT GRANTEE, PRIVILEGIO, OBJETO FROM VORNE.PRIVILEGIO ORDER BY rowid"));
        while (st.step())
            privileges.append({st.text(0), st.text(1), st.text(2)});
    }
    const QStringList sessionTables = column(db, QStringLiteral("SELECT OBJETO FROM VORNE.TABELA_TEMPORARIA ORDER BY OBJETO"));

    admin.exec(QStringLiteral("BEGIN"));
    try {
        if (scalar(admin, QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = ANY($1::text[])"),
                   {QString(QLatin1Char('{') + kSchemas.join(QLatin1Char(',')) + QLatin1Char('}'))})
                .toLongLong()
            != 0)
            throw DatabaseError(QStringLiteral("database %1 already holds the ERP's schemas")
                                    .arg(scalar(admin, QStringLiteral("SELECT current_database()")).toString()));

        // Roles first: the routines' owner, the ERP's roles (which the owner may grant), the
        // accounts.
        makeGroupRole(admin, kOwner);
        for (const QString &p : papeis) {
            makeGroupRole(admin, p.toLower());
            admin.exec(QStringLiteral("GRANT %1 TO %2 WITH ADMIN OPTION").arg(admin.quoteIdentifier(p.toLower()), kOwner));
        }
        for (const Account &a : accounts) {
            const QString role = a.name.toLower();
            if (!scalar(admin, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1::text"), {role}).isNull())
                throw DatabaseError(QStringLiteral("the cluster has a role %1 already (an account of another "
                                                   "database?): drop it or build in another cluster").arg(role));
            const QString password = passwords.value(a.name.toUpper());
            admin.exec(QStringLiteral("CREATE ROLE %1 %2 %3")
                           .arg(admin.quoteIdentifier(role), a.active && !password.isEmpty() ? QStringLiteral("LOGIN")
                                                                                            : QStringLiteral("NOLOGIN"),
                                password.isEmpty() ? QString() : QStringLiteral("PASSWORD ") + verifierLiteral(admin, role, password)));
        }

        admin.execScript(QStringLiteral("CREATE EXTENSION IF NOT EXISTS orafce; CREATE EXTENSION IF NOT EXISTS pgcrypto"));
        for (const QString &s : kSchemas)
            admin.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2").arg(s, kOwner));
        // The routines' private objects (the key of the role proofs), used by nobody else.
        admin.exec(QStringLiteral("CREATE SCHEMA vorne_privado AUTHORIZATION %1").arg(kOwner));
        // Everything else belongs to the owner, who runs the routines.
        admin.exec(QStringLiteral("SET LOCAL ROLE %1").arg(kOwner));
        admin.execScript(postgresTablesSql());
        // The folder's rows, the dictionary included.
        admin.exec(QStringLiteral("DELETE FROM vorne.tabela_temporaria"));
        copyRows(admin, db);
        admin.execScript(routinesSql());
        makeSessionTables(admin, sessionTables);

        // Nothing runs for PUBLIC unless granted; PUBLIC may find its session key, word an
        // error (VORNE.PRIVILEGIO) and enable a role with its password.
        for (const QString &s : kSchemas)
            admin.exec(QStringLiteral("REVOKE ALL ON ALL ROUTINES IN SCHEMA %1 FROM PUBLIC").arg(s));
        admin.execScript(QStringLiteral(
            "GRANT USAGE ON SCHEMA vorne TO PUBLIC;"
            "GRANT EXECUTE ON FUNCTION vorne.sessao(), vorne.enable_role(text, text), vorne.reenable_role(text, text), "
            "vorne.enable_role_done(text) TO PUBLIC"));
        for (const Privilege &p : privileges)
            grant(admin, p.grantee, p.privilege, p.object);
        admin.exec(QStringLiteral("RESET ROLE"));
        if (beforeCommit)
            beforeCommit();
        admin.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            admin.exec(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError &) {
            // The connection is gone: the server rolls back on its own.
        }
        throw;
    }
    // Statistics for the planner, and the visibility map that lets the routines read the
    // movements from their covering indexes alone (it halves a stock call). Only speed: a
    // failure here leaves a complete database, which autovacuum tidies later.
    try {
        admin.execScript(QStringLiteral("VACUUM (ANALYZE)"));
    } catch (const DatabaseError &) {
    }
}

} // namespace vorne::erp::pg
