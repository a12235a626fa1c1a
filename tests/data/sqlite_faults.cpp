#include "tests/data/sqlite_faults.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace sqlitefaults {
namespace {

bool g_armed = false;
long g_failAt = 0;
long g_calls = 0;
bool g_injected = false;
sqlite3 *g_failedDb = nullptr; // its sqlite3_errmsg tells of the injected failure
const char *g_message = nullptr;

template <typename F> F real(const char *name)
{
    void *f = dlsym(RTLD_NEXT, name);
    if (!f) {
        std::fprintf(stderr, "sqlite_faults: %s not found in the SQLite library\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

// Whether a call comes from SQLite itself (sqlite3_exec preparing and stepping): such calls
// are part of the outer call, which is where the fault belongs.
bool fromSqlite(void *caller)
{
    static const void *sqliteBase = [] {
        Dl_info info{};
        dladdr(dlsym(RTLD_NEXT, "sqlite3_step"), &info);
        return info.dli_fbase;
    }();
    Dl_info info{};
    return dladdr(caller, &info) != 0 && info.dli_fbase == sqliteBase;
}

// True when this call must fail.
bool fails(void *caller, sqlite3 *db, const char *message = "disk I/O error (injected fault)")
{
    if (!g_armed || fromSqlite(caller))
        return false;
    if (++g_calls != g_failAt)
        return false;
    g_injected = true;
    g_failedDb = db;
    g_message = message;
    return true;
}

} // namespace

void arm(long n)
{
    g_armed = true;
    g_failAt = n;
    g_calls = 0;
    g_injected = false;
    g_failedDb = nullptr;
}

void disarm()
{
    g_armed = false;
    g_failedDb = nullptr;
}

long calls() { return g_calls; }
bool injected() { return g_injected; }

} // namespace sqlitefaults

using sqlitefaults::fails;

#define CALLER __builtin_return_address(0)

extern "C" {

int sqlite3_open_v2(const char *file, sqlite3 **db, int flags, const char *vfs)
{
    static auto f = sqlitefaults::real<decltype(&sqlite3_open_v2)>("sqlite3_open_v2");
    // Without memory for the connection SQLite returns no handle at all.
    if (fails(CALLER, nullptr)) {
        *db = nullptr;
        return SQLITE_NOMEM;
    }
    return f(file, db, flags, vfs);
}

int sqlite3_prepare_v2(sqlite3 *db, const char *sql, int n, sqlite3_stmt **stmt, const char **tail)
{
    static auto f = sqlitefaults::real<decltype(&sqlite3_prepare_v2)>("sqlite3_prepare_v2");
    if (fails(CALLER, db)) {
        *stmt = nullptr;
        return SQLITE_IOERR;
    }
    return f(db, sql, n, stmt, tail);
}

int sqlite3_prepare_v3(sqlite3 *db, const char *sql, int n, unsigned int flags, sqlite3_stmt **stmt, const char **tail)
{
    static auto f = sqlitefaults::real<decltype(&sqlite3_prepare_v3)>("sqlite3_prepare_v3");
    if (fails(CALLER, db)) {
        *stmt = nullptr;
        return SQLITE_IOERR;
    }
    return f(db, sql, n, flags, stmt, tail);
}

int sqlite3_step(sqlite3_stmt *stmt)
{
    static auto f = sqlitefaults::real<decltype(&sqlite3_step)>("sqlite3_step");
    if (fails(CALLER, sqlite3_db_handle(stmt)))
        return SQLITE_IOERR;
    return f(stmt);
}

int sqlite3_exec(sqlite3 *db, const char *sql, int (*callback)(void *, int, char **, char **), void *arg, char **err)
{
    static auto f = sqlitefaults::real<decltype(&sqlite3_exec)>("sqlite3_exec");
    if (fails(CALLER, db)) {
        if (err)
            *err = sqlite3_mprintf("disk I/O error (injected fault)");
        return SQLITE_IOERR;
    }
    return f(db, sql, callback, arg, err);
}

// A bind fails as it does when SQLite cannot copy the value.
#define VORNE_FAULTY_BIND(name, params, args)                                      \
    int name params                                                                \
    {                                                                              \
        static auto f = sqlitefaults::real<decltype(&name)>(#name);                \
        if (fails(CALLER, sqlite3_db_handle(stmt), "out of memory (injected fault)")) \
            return SQLITE_NOMEM;                                                   \
        return f args;                                                             \
    }

VORNE_FAULTY_BIND(sqlite3_bind_null, (sqlite3_stmt * stmt, int i), (stmt, i))
VORNE_FAULTY_BIND(sqlite3_bind_int, (sqlite3_stmt * stmt, int i, int v), (stmt, i, v))
VORNE_FAULTY_BIND(sqlite3_bind_int64, (sqlite3_stmt * stmt, int i, sqlite3_int64 v), (stmt, i, v))
VORNE_FAULTY_BIND(sqlite3_bind_double, (sqlite3_stmt * stmt, int i, double v), (stmt, i, v))
VORNE_FAULTY_BIND(sqlite3_bind_text, (sqlite3_stmt * stmt, int i, const char *v, int n, void (*d)(void *)),
                  (stmt, i, v, n, d))
VORNE_FAULTY_BIND(sqlite3_bind_blob, (sqlite3_stmt * stmt, int i, const void *v, int n, void (*d)(void *)),
                  (stmt, i, v, n, d))

// The message of the connection whose call was made to fail: SQLite itself knows nothing of
// it and would still report its previous state ("not an error").
const char *sqlite3_errmsg(sqlite3 *db)
{
    static auto f = sqlitefaults::real<decltype(&sqlite3_errmsg)>("sqlite3_errmsg");
    if (db && db == sqlitefaults::g_failedDb)
        return sqlitefaults::g_message;
    return f(db);
}

} // extern "C"
