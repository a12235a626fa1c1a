#pragma once
// The handmade fixture opened through the "ORACLE" driver, as the plug-in and the host see it.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/oracle.h"
#include "platform/data_access/query.h"
#include "tests/erp/fixture.h"

namespace erptest {

// A fixture folder and a named Database logged on to it as a fixture user.
class DriverFixture {
public:
    // copyOf: a fixture folder to copy instead of building a new one (faster). Like the host,
    // the session enables the role VORNE_USER unless rolePassword is null.
    explicit DriverFixture(const QString &databaseName, const QString &user = kAna,
                           const QString &password = kAnaPassword, const QString &copyOf = QString(),
                           const QString &rolePassword = kRolePassword)
    {
        folder = dir.filePath(QStringLiteral("erp"));
        if (copyOf.isEmpty()) {
            createFixture(folder);
        } else {
            QDir().mkpath(folder);
            for (const QString &schema : vorne::erp::schemaNames()) {
                const QString file = schema + QStringLiteral(".sqlite");
                QFile::copy(QDir(copyOf).filePath(file), QDir(folder).filePath(file));
            }
        }
        db = std::make_unique<vorne::db::Database>(databaseName);
        db->setParamLines({QStringLiteral("SERVER NAME=") + folder, QStringLiteral("USER NAME=") + user,
                           QStringLiteral("PASSWORD=") + password});
        db->open();
        if (!rolePassword.isNull()) {
            vorne::db::Query q(databaseName);
            q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY :SENHA"));
            q.setParamText(QStringLiteral("SENHA"), rolePassword);
            q.execute();
        }
    }
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<vorne::db::Database> db;
};

// Every row of an open query, by upper-case column name.
inline std::vector<QVariantMap> allRows(vorne::db::Query &q)
{
    std::vector<QVariantMap> rows;
    const QStringList names = q.fieldNames();
    for (q.first(); !q.eof(); q.next()) {
        QVariantMap row;
        for (int c = 0; c < names.size(); ++c)
            row.insert(names[c].toUpper(), q.field(c).asVariant());
        rows.push_back(row);
    }
    return rows;
}

// The error a statement raises on a named database (code and message); code 0 and an empty
// message when it runs.
inline vorne::db::DatabaseError errorOf(const QString &databaseName, const QString &sql)
{
    try {
        vorne::db::Query q(databaseName);
        q.setText(sql);
        if (vorne::db::SqlTranslator::translateCached(sql)->returnsRows)
            q.open();
        else
            q.execute();
    } catch (const vorne::db::DatabaseError &e) {
        return e;
    }
    return vorne::db::DatabaseError(QString(), 0);
}

// The first column of the first row a query gives, as text.
inline QString scalar(const QString &databaseName, const QString &sql)
{
    vorne::db::Query q(databaseName);
    q.setText(sql);
    q.open();
    return q.field(0).asString();
}

inline bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

} // namespace erptest
