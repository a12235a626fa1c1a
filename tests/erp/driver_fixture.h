#pragma once
// The handmade fixture opened through the "ORACLE" driver, as the plug-in and the host see it.

#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/data_access/database.h"
#include "platform/data_access/query.h"
#include "tests/erp/fixture.h"

namespace erptest {

// A fixture folder and a named Database logged on to it as a fixture user.
class DriverFixture {
public:
    explicit DriverFixture(const QString &databaseName, const QString &user = kAna,
                           const QString &password = kAnaPassword)
    {
        folder = dir.filePath(QStringLiteral("erp"));
        createFixture(folder);
        db = std::make_unique<vorne::db::Database>(databaseName);
        db->setParamLines({QStringLiteral("SERVER NAME=") + folder, QStringLiteral("USER NAME=") + user,
                           QStringLiteral("PASSWORD=") + password});
        db->open();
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

inline bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

} // namespace erptest
