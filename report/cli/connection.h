#pragma once
// The database connection of vorne-report: "Data_Base", the name every statement of the
// report runs on, logged on as the deployment settings' account and prepared as the host
// prepares its session (role, session formats, company).

#include <QString>

#include <memory>

namespace vorne::db {
class Database;
}

namespace vorne_report {

// Opens "Data_Base" on `database`: a database folder, or an alias of the settings file's
// [Aliases] group; empty means the [Connection] group's ServerName. The account is the
// [Connection] group's UserName and Password (the environment variable VORNE_PASSWORD, when
// set, replaces the password); the role VORNE_USER is enabled with VORNE_ROLE_PASSWORD, else
// the group's RolePassword. `company` becomes the session's company (its logo heads the
// pages). Throws vorne::Exception with a one-line reason that never holds a password.
std::unique_ptr<vorne::db::Database> openDatabase(const QString &database, double company);

} // namespace vorne_report
