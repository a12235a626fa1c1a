#pragma once
// The demo generator: fills a new database folder with realistic, deterministic data.
//
// The same options (seed and reference date included) give the same rows, at any scale:
// companies with bitmap logos, warehouses with addresses, families, groups,
// identifications, materials with Portuguese names, one stock record per material and
// active warehouse with minimum, maximum and address, a history of movements ending on the
// reference date, open purchase orders and requisitions, and blocked materials.
//
// Accounts are the exception: the demo users' and the role's passwords are drawn from the
// system's secure generator at every run and only their salted hashes are stored, so no
// password is built into any program.

#include <QDate>
#include <QList>
#include <QString>

namespace vorne::erp {

struct DemoOptions {
    int materials = 300;
    int warehouses = 4;
    int companies = 2;
    int months = 12;      // months of movement history before the reference date
    quint64 seed = 1;
    QDate today;          // reference date; invalid means the current date
    int passwordIterations = 20000;
};

struct DemoUser {
    QString user;         // logon name, upper case
    QString fullName;
    QString password;     // clear text, only ever returned here for the person who asked
    QList<int> companies; // companies the user may work with
};

struct DemoResult {
    QList<DemoUser> users;
    QString role;         // the role the plug-in enables ("VORNE_USER")
    QString rolePassword;
    qint64 stockRecords = 0;
    qint64 movements = 0;
};

// Creates the schema in `folder` (which must not hold a database yet) and fills it.
DemoResult createDemoDatabase(const QString &folder, const DemoOptions &options);

// A company logo as BMP bytes: a deterministic drawing for the company code.
QByteArray demoLogo(int company, quint64 seed);

} // namespace vorne::erp
