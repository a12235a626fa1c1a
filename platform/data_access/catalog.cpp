// The routine catalog of the process and the loading of routine modules.

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

#include "platform/data_access/connection_p.h"

namespace vorne::db {

namespace {

QString mangle(const char *prefix, const QString &dottedUpper)
{
    QString m = QLatin1String(prefix);
    m += QString(dottedUpper).replace(QLatin1Char('.'), QLatin1String("__"));
    return m;
}

void checkName(const QString &name)
{
    if (name.isEmpty())
        throw DatabaseError(QStringLiteral("A routine needs a name"));
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$')
                || c == QLatin1Char('#')))
            throw DatabaseError(QStringLiteral("Invalid routine name: %1").arg(name));
}

bool g_moduleLoaded = false;

} // namespace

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
    e->function = std::move(body);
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
    e->procedure = std::move(body);
    m_procedures.insert(e->name, e.get());
    m_entries.push_back(std::move(e));
    SqlTranslator::clearCache();
}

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

void loadRoutineModule()
{
    if (g_moduleLoaded)
        return;
    QString folder = deploymentSettingsGroup(QStringLiteral("Modules")).value(QStringLiteral("Folder"));
    if (folder.isEmpty()) {
        // Beside this library: the engine's own module folder.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(&loadRoutineModule), &info) && info.dli_fname)
            folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/vorne-modules");
    }
    g_moduleLoaded = true;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QDir dir(folder);
    for (const QFileInfo &file : dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) {
        void *lib = dlopen(QFile::encodeName(file.absoluteFilePath()).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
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
