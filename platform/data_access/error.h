#pragma once
// Database failures. Every error of the engine, of SQLite and of a stored routine reaches
// callers as a DatabaseError whose message a person can act on; secrets never appear in it.

#include "platform/core/exception.h"
#include "platform/data_access/export.h"

namespace vorne::db {

class VORNE_DB_EXPORT DatabaseError : public vorne::Exception {
public:
    // code: an Oracle-style error number when there is one (942 for a missing table,
    // 1017 for a wrong logon, 20000-20999 for the ERP's own errors), else 0.
    explicit DatabaseError(QString message, int code = 0)
        : vorne::Exception(std::move(message)), m_code(code) {}
    // Defined in the engine, so that the type's identity (typeinfo, vtable) lives there
    // alone and modules that raise it, such as routine modules, share it.
    ~DatabaseError() override;
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace vorne::db
