#include "erp/pg_erp.h"

#include <QLocale>
#include <sqlite3.h>

#include "erp/pg_link.h"
#include "erp/schema.h"
#include "platform/data_access/error.h"

namespace vorne::erp::pg {

using vorne::db::DatabaseError;
using vorne::db::sqlite::Statement;

namespace {

const QStringList kSchemas = {QStringLiteral("vorne"), QStringLiteral("vorne_mat"), QStringLiteral("vorne_fis")};
const QString kOwner = QStringLiteral("vorne_owner");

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
void copyRows(Link &server, sqlite3 *db)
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
void makeSessionTables(Link &server, const QStringList &objects)
{
    for (const QString &object : objects) {
        const QString table = object.toLower();
        const QString index = table.section(QLatin1Char('.'), 1) + QStringLiteral("_sessao");
        server.exec(QStringLiteral(
            "ALTER TABLE %1 ADD COLUMN sessao text NOT NULL DEFAULT vorne.sessao();"
            "CREATE INDEX %2 ON %1 (sessao);"
            "ALTER TABLE %1 ENABLE ROW LEVEL SECURITY;"
            "CREATE POLICY da_sessao ON %1 USING (sessao = vorne.sessao()) WITH CHECK (sessao = vorne.sessao());")
                        .arg(table, index));
    }
}

QString grantee(Link &server, const QString &name)
{
    return name.compare(QLatin1String("PUBLIC"), Qt::CaseInsensitive) == 0 ? QStringLiteral("PUBLIC")
                                                                          : server.identifier(name.toLower());
}

// One row of VORNE.PRIVILEGIO as GRANTs: a table privilege, EXECUTE on a routine or on every
// routine of a package (schema.package__name), or DBA: everything in the three schemas.
void grant(Link &server, const QString &to, const QString &privilege, const QString &object)
{
    const QString who = grantee(server, to);
    if (privilege == QLatin1String("DBA")) {
        for (const QString &s : kSchemas)
            server.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2;"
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
            for (const Row &r : server.query(QStringLiteral(
                     "SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                     " WHERE n.nspname = $1 AND (p.proname = $2 OR left(p.proname, length($2) + 2) = $2 || '__')"),
                     {schema, name}))
                out << r.first();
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
    server.exec(QStringLiteral("GRANT %1 ON TABLE %2.%3 TO %4").arg(privilege, schema, server.identifier(name), who));
}

// A NOLOGIN role for a role of VORNE.PAPEL, which the routines' owner may grant. An existing
// one is taken over only when it is a plain group role: never an account or a superuser.
void makeGroupRole(Link &server, const QString &role)
{
    const QList<Row> found = server.query(
        QStringLiteral("SELECT rolcanlogin OR rolsuper OR rolcreaterole OR rolbypassrls FROM pg_roles WHERE rolname = $1"),
        {role});
    if (found.isEmpty())
        server.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(server.identifier(role)));
    else if (found.first().first() == QLatin1String("t"))
        throw DatabaseError(QStringLiteral("the cluster has a role %1 that can log in or administer: "
                                           "it cannot be the ERP's role of that name").arg(role));
}

} // namespace

QStringList loginRoles(const QString &folder)
{
    ErpDatabase src(folder);
    QStringList out;
    for (const QString &u : column(src.handle(), QStringLiteral("SELECT USUARIO FROM VORNE.USUARIO ORDER BY USUARIO")))
        out << u.toLower();
    return out;
}

void buildFromFolder(Link &admin, const QString &folder, const QHash<QString, QString> &passwords)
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
        if (admin.scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = ANY($1::text[])"),
                         {QLatin1Char('{') + kSchemas.join(QLatin1Char(',')) + QLatin1Char('}')})
            != QLatin1String("0"))
            throw DatabaseError(QStringLiteral("database %1 already holds the ERP's schemas").arg(admin.database()));

        // Roles first: the routines' owner, the ERP's roles (which the owner may grant), the
        // accounts.
        makeGroupRole(admin, kOwner);
        for (const QString &p : papeis) {
            makeGroupRole(admin, p.toLower());
            admin.exec(QStringLiteral("GRANT %1 TO %2 WITH ADMIN OPTION").arg(admin.identifier(p.toLower()), kOwner));
        }
        for (const Account &a : accounts) {
            const QString role = a.name.toLower();
            if (!admin.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {role}).isNull())
                throw DatabaseError(QStringLiteral("the cluster has a role %1 already (an account of another "
                                                   "database?): drop it or build in another cluster").arg(role));
            const QString password = passwords.value(a.name.toUpper());
            admin.exec(QStringLiteral("CREATE ROLE %1 %2 %3")
                           .arg(admin.identifier(role), a.active && !password.isEmpty() ? QStringLiteral("LOGIN")
                                                                                       : QStringLiteral("NOLOGIN"),
                                password.isEmpty() ? QString()
                                                   : QStringLiteral("PASSWORD ") + admin.literal(admin.scramVerifier(role, password))));
        }

        admin.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS orafce; CREATE EXTENSION IF NOT EXISTS pgcrypto"));
        for (const QString &s : kSchemas)
            admin.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %2").arg(s, kOwner));
        // Everything else belongs to the owner, who runs the routines.
        admin.exec(QStringLiteral("SET LOCAL ROLE %1").arg(kOwner));
        admin.exec(postgresTablesSql());
        // The folder's rows, the dictionary included.
        admin.exec(QStringLiteral("DELETE FROM vorne.tabela_temporaria"));
        copyRows(admin, db);
        admin.exec(routinesSql());
        makeSessionTables(admin, sessionTables);

        // Nothing runs for PUBLIC unless granted; PUBLIC may find its session key, word an
        // error (VORNE.PRIVILEGIO) and enable a role with its password.
        for (const QString &s : kSchemas)
            admin.exec(QStringLiteral("REVOKE ALL ON ALL ROUTINES IN SCHEMA %1 FROM PUBLIC").arg(s));
        admin.exec(QStringLiteral(
            "GRANT USAGE ON SCHEMA vorne TO PUBLIC;"
            "GRANT EXECUTE ON FUNCTION vorne.sessao(), vorne.enable_role(text, text), vorne.enable_role_done(text) TO PUBLIC"));
        for (const Privilege &p : privileges)
            grant(admin, p.grantee, p.privilege, p.object);
        admin.exec(QStringLiteral("RESET ROLE"));
        admin.exec(QStringLiteral("ANALYZE"));
        admin.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            admin.exec(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError &) {
            // The connection is gone: the server rolls back on its own.
        }
        throw;
    }
}

} // namespace vorne::erp::pg
