/*
 * Prepares a database session through queries on a named connection and passes settings on as rows
 * of a session table. The parameter list is built apart from the writing, and its order becomes
 * the numbering of the rows. Error wording goes through a separate, temporary Database attached to
 * an existing handle, so it needs no named connection from the caller.
 */
#include "host/hostsession.h"

#include "platform/core/exception.h"
#include "platform/data_access/database.h"
#include "platform/data_access/query.h"

namespace host {

void prepareSession(const QString &databaseName, const QString &rolePassword, int company)
{
    // The role comes first because the system's objects are granted to it, and the two calls after
    // it use those objects.
    vorne::db::Query q(databaseName);
    q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY :SENHA"));
    q.setParamText(QStringLiteral("SENHA"), rolePassword);
    q.execute();
    // The query is used again below, so the bound password is dropped first.
    q.clearParams();
    q.setText(QStringLiteral("BEGIN VORNE.SET_NLS_PARAMETERS; END;"));
    q.execute();
    q.setText(QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(:empresa); END;"));
    q.setParamFloat(QStringLiteral("empresa"), company);
    q.execute();
}

QList<QPair<QString, QString>> handOverParameters(const QString &folder, const QString &user,
                                                  int company, int language)
{
    return {
        {QStringLiteral("LANGUAGE"), QString::number(language)},
        {QStringLiteral("SERVER NAME"), folder},
        {QStringLiteral("USER NAME"), user},
        {QStringLiteral("NET PROTOCOL"), QStringLiteral("TNS")},
        {QStringLiteral("OPEN MODE"), QStringLiteral("READ/WRITE")},
        {QStringLiteral("SQLPASSTHRU MODE"), QStringLiteral("SHARED AUTOCOMMIT")},
        {QStringLiteral("DEFAULT COMPANY"), QString::number(company)},
    };
}

// In LIKE the asterisks are plain characters and only % is a wildcard, so just the names that
// begin with *BDE* are deleted. The insert text is set once and its three parameters are bound
// anew for each row. With the list built above, LANGUAGE is stored as *BDE*LANGUAGE with number 1
// and DEFAULT COMPANY gets number 7.
void writeHandOver(const QString &databaseName, const QList<QPair<QString, QString>> &parameters)
{
    vorne::db::Query q(databaseName);
    // Rows of an earlier run that ended before the plug-in read them.
    q.setText(QStringLiteral("delete vorne.vorne_session where name like '*BDE*%'"));
    q.execute();
    q.setText(QStringLiteral(
        "insert into vorne.vorne_session (name, c_value, n_value) values (:nome, :valor, :ordem)"));
    int ordem = 0;
    for (const auto &[nome, valor] : parameters) {
        q.setParamText(QStringLiteral("nome"), QStringLiteral("*BDE*") + nome);
        q.setParamText(QStringLiteral("valor"), valor);
        q.setParamInteger(QStringLiteral("ordem"), ++ordem);
        q.execute();
    }
}

QString errorWording(vorne::db::DbHandle handle, const QString &raw)
{
    try {
        // A name of its own: the host's other Database objects may hold the handle too.
        vorne::db::Database db(QStringLiteral("Host_Mensagem"));
        db.attach(handle);
        vorne::db::Query q(db.databaseName());
        q.setText(QStringLiteral("select vorne.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        // The placeholder :1 is bound by name, and its name is the text 1.
        q.setParamText(QStringLiteral("1"), raw);
        q.open();
        const QString wording = q.field(0).asString();
        return wording.isEmpty() ? raw : wording;
    } catch (const vorne::Exception &) {
        return raw; // the database is what failed: its own text is all there is
    }
}

} // namespace host
