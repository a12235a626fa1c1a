// The routine catalog of the process and the loading of routine modules.

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/privileges_p.h"
#include "platform/data_access/settings.h"

namespace vorne::db {

namespace {

// Each dot becomes two underscores and case is left alone, so callers pass upper case: with the
// prefix ORAF_, "PKG.RUN" gives "ORAF_PKG__RUN".
QString mangle(const char *prefix, const QString &dottedUpper)
{
    QString m = QLatin1String(prefix);
    m += QString(dottedUpper).replace(QLatin1Char('.'), QLatin1String("__"));
    return m;
}

// Runs before an entry is built, so a refused name leaves the catalog unchanged. isLetterOrNumber
// follows Unicode, so accented letters pass too.
void checkName(const QString &name)
{
    if (name.isEmpty())
        throw DatabaseError(QStringLiteral("A routine needs a name"));
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$')
                || c == QLatin1Char('#')))
            throw DatabaseError(QStringLiteral("Invalid routine name: %1").arg(name));
}

// Also true when there is no module folder. It stays false after a refused permission check, so
// the next logon tries again.
bool g_moduleLoaded = false;

} // namespace

// The two prefixes keep a function and a procedure of the same name apart once mangled.
QString mangleFunction(const QString &dottedUpper) { return mangle("ORAF_", dottedUpper); }
QString mangleProcedure(const QString &dottedUpper) { return mangle("ORAP_", dottedUpper); }

Catalog &Catalog::instance()
{
    static Catalog *c = new Catalog; // never destroyed: module code may run during exit
    return *c;
}

void Catalog::addFunction(const QString &name, int minArgs, int maxArgs, FunctionBody body)
{
    checkName(name);
    auto e = std::make_unique<RoutineEntry>();
    e->name = name.toUpper();
    e->mangled = mangleFunction(e->name);
    e->minArgs = minArgs;
    e->maxArgs = maxArgs;
    // The guard is built before the body and destroyed after it, also when the body throws.
    e->function = [body = std::move(body)](RoutineContext &ctx, const QVariantList &args) {
        const DefinerRights rights(ctx);
        return body(ctx, args);
    };
    // The map holds a plain pointer and m_entries owns the entry, so the insert must come before
    // the move empties e. Registering a name again redirects the map, while the older entry stays
    // alive for anyone still holding its pointer.
    m_functions.insert(e->name, e.get());
    m_entries.push_back(std::move(e));
    SqlTranslator::clearCache();
}

void Catalog::addProcedure(const QString &name, int minArgs, int maxArgs, ProcedureBody body)
{
    checkName(name);
    auto e = std::make_unique<RoutineEntry>();
    e->name = name.toUpper();
    e->mangled = mangleProcedure(e->name);
    e->minArgs = minArgs;
    e->maxArgs = maxArgs;
    e->procedure = [body = std::move(body)](RoutineContext &ctx, const QVariantList &args) {
        const DefinerRights rights(ctx);
        body(ctx, args);
    };
    m_procedures.insert(e->name, e.get());
    m_entries.push_back(std::move(e));
    SqlTranslator::clearCache();
}

// A later call replaces the earlier check, so with several modules the last one to set it wins.
// Connection::open refuses a folder logon while none is set.
void Catalog::setLogonCheck(LogonCheck check)
{
    m_logon = [check = std::move(check)](RoutineContext &ctx, const QString &user, const QString &password) {
        const DefinerRights rights(ctx);
        check(ctx, user, password);
    };
}

void Catalog::setRoleCheck(RoleCheck check)
{
    m_role = [check = std::move(check)](RoutineContext &ctx, const QString &role, const QString &password) {
        const DefinerRights rights(ctx);
        check(ctx, role, password);
    };
}

// Names are stored in upper case, so upper-casing here makes the lookup ignore case. The catalog
// keeps ownership of the result.
const RoutineEntry *Catalog::function(const QString &dottedName) const
{
    if (m_functions.isEmpty())
        return nullptr;
    return m_functions.value(dottedName.toUpper(), nullptr);
}

const RoutineEntry *Catalog::procedure(const QString &dottedName) const
{
    if (m_procedures.isEmpty())
        return nullptr;
    return m_procedures.value(dottedName.toUpper(), nullptr);
}

void registerRoutines(vorne_register_routines_fn registration)
{
    registration(Catalog::instance());
    SqlTranslator::clearCache();
}

bool hasRoutineFunction(const QString &dottedName) { return Catalog::instance().function(dottedName) != nullptr; }
bool hasRoutineProcedure(const QString &dottedName) { return Catalog::instance().procedure(dottedName) != nullptr; }

// Throws if the mode has any bit of the mask: with 002, mode 775 passes and 777 is refused. stat
// follows symbolic links, so the target's mode counts.
void requireNotWritableByOthers(const QString &path, const QString &what, unsigned forbidden)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        throw DatabaseError(QStringLiteral("%1 %2 cannot be read").arg(what, path));
    if ((st.st_mode & forbidden) == 0)
        return;
    const QString who = (st.st_mode & forbidden & 020) && (st.st_mode & forbidden & 002) ? QStringLiteral("its group and other users")
        : (st.st_mode & forbidden & 020)                                                ? QStringLiteral("its group")
                                                                                        : QStringLiteral("other users");
    // The single arg call fills all places in one pass, so a percent sign in the path is not taken
    // for a placeholder. The mask 07777 drops the file type bits.
    throw DatabaseError(QStringLiteral("%1 %2 is refused: %3 can change it (mode %4); allow only its owner to write it "
                                       "(chmod go-w %2)")
                            .arg(what, path, who, QString::number(st.st_mode & 07777, 8)));
}

void loadRoutineModule()
{
    if (g_moduleLoaded)
        return;
    QString folder = deploymentSettingsGroup(QStringLiteral("Modules")).value(QStringLiteral("Folder"));
    if (folder.isEmpty()) {
        // Beside this library: the engine's own module folder.
        Dl_info info{};
        // dladdr maps the address of a function in this library back to the library's file path.
        if (dladdr(reinterpret_cast<void *>(&loadRoutineModule), &info) && info.dli_fname)
            folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/vorne-modules");
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // A missing folder is no error here, but one created later goes unnoticed until the
        // process restarts.
        g_moduleLoaded = true;
        return;
    }
    // Code loaded here runs the logon check: a folder or module that others may write could
    // hold a planted one. Checked before anything is loaded, and again at the next logon.
    requireNotWritableByOthers(folder, QStringLiteral("The routine module folder"), 002);
    const QDir dir(folder);
    const QFileInfoList modules = dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    // All files are checked before the first dlopen, because loading alone already runs a module's
    // static initialisers.
    for (const QFileInfo &file : modules)
        requireNotWritableByOthers(file.absoluteFilePath(), QStringLiteral("The routine module"), 002);
    g_moduleLoaded = true;
    for (const QFileInfo &file : modules) {
        // RTLD_NOW makes an unresolved symbol fail here instead of during a later call. RTLD_LOCAL
        // lets every module export the same entry point name. The handle is never closed, since
        // the catalog keeps callables whose code lives in the module.
        void *lib = dlopen(QFile::encodeName(file.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            // The next logon starts over; modules that loaded before the failure register again
            // and replace their own map entries.
            g_moduleLoaded = false;
            throw DatabaseError(QStringLiteral("Cannot load the routine module %1: %2")
                                    .arg(file.fileName(), QString::fromLocal8Bit(dlerror())));
        }
        auto fn = reinterpret_cast<vorne_register_routines_fn>(dlsym(lib, "vorne_register_routines"));
        if (!fn)
            continue; // not a routine module; stays loaded, harmless
        registerRoutines(fn);
    }
}

} // namespace vorne::db
