#pragma once
// A tiny handmade ERP database whose report figures are worked out by hand in the tests,
// and a harness that loads the routine module and calls its routines directly on SQLite.

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

#include "erp/schema.h"
#include "platform/data_access/routines.h"

namespace erptest {

// Users of the fixture (role VORNE_USER is granted to ANA and BETO).
inline const QString kAna = QStringLiteral("ANA");          // company 1
inline const QString kAnaPassword = QStringLiteral("senha-da-ana");
inline const QString kBeto = QStringLiteral("beto");        // companies 1 and 2
inline const QString kBetoPassword = QStringLiteral("S3nha do Beto");
inline const QString kRolePassword = QStringLiteral("PapelSecreto24");
// The administrator (DBA): the only account that may write the security tables.
inline const QString kAdmin = QStringLiteral("ADMIN");
inline const QString kAdminPassword = QStringLiteral("Chave do DBA 7");

// Creates the fixture database in folder (which must not hold one).
void createFixture(const QString &folder);

// The routine module as the driver sees it: loaded with dlopen, registered into a catalog.
class RoutineModule : public vorne::db::RoutineCatalog {
public:
    RoutineModule(); // loads the built module; throws std::runtime_error when it cannot
    void addFunction(const QString &name, int minArgs, int maxArgs,
                     vorne::db::FunctionBody body) override;
    void addProcedure(const QString &name, int minArgs, int maxArgs,
                      vorne::db::ProcedureBody body) override;
    void setLogonCheck(vorne::db::LogonCheck check) override { logon = std::move(check); }
    void setRoleCheck(vorne::db::RoleCheck check) override { role = std::move(check); }

    QHash<QString, vorne::db::FunctionBody> functions;   // upper-case names
    QHash<QString, vorne::db::ProcedureBody> procedures; // upper-case names
    vorne::db::LogonCheck logon;
    vorne::db::RoleCheck role;
};

// A connection to a database folder with session state, as the driver gives routines.
class Connection : public vorne::db::RoutineContext {
public:
    Connection(const QString &folder, const QString &user);
    sqlite3 *sqlite() override { return m_db->handle(); }
    vorne::db::sqlite::StatementCache &statements() override { return m_db->statements(); }
    std::shared_ptr<void> &moduleState() override { return m_moduleState; }
    QString user() const override { return m_user; }
    QVariant sessionValue(const QString &key) const override { return m_session.value(key); }
    void setSessionValue(const QString &key, const QVariant &value) override
    {
        m_session.insert(key, value);
    }
    // Finalizes the cached statements and closes the connection, as the driver does when a
    // connection ends.
    void close();

private:
    std::unique_ptr<vorne::erp::ErpDatabase> m_db;
    QString m_user;
    QHash<QString, QVariant> m_session;
    std::shared_ptr<void> m_moduleState;
};

} // namespace erptest
