#include "host/pluginmodule.h"

#include <QFile>
#include <dlfcn.h>

#include "platform/core/exception.h"

namespace {

template <typename Fn>
Fn resolve(void *handle, const char *name)
{
    dlerror();
    void *symbol = dlsym(handle, name);
    if (!symbol)
        throw vorne::Exception(QStringLiteral("O plug-in não exporta %1: %2")
                                   .arg(QLatin1String(name), QString::fromLocal8Bit(dlerror())));
    return reinterpret_cast<Fn>(symbol);
}

} // namespace

PluginModule::~PluginModule()
{
    unload();
}

void PluginModule::load(const QString &path)
{
    if (m_handle)
        throw vorne::Exception(QStringLiteral("O plug-in já está carregado."));
    // RTLD_LOCAL: the plug-in's own symbols stay its own; it shares the engine and Qt with
    // the host through the shared libraries both link.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw vorne::Exception(QStringLiteral("Não foi possível carregar o plug-in %1: %2")
                                   .arg(path, QString::fromLocal8Bit(dlerror())));
    try {
        m_dbSync = resolve<DBSync_fn>(handle, "DBSync");
        m_report = resolve<ex_consulta_estoque_minimo_maximo_fn>(handle, "ex_consulta_estoque_minimo_maximo");
        m_libExit = resolve<LibExit_fn>(handle, "LibExit");
    } catch (...) {
        dlclose(handle);
        throw;
    }
    m_handle = handle;
}

void PluginModule::dbSync(uint32_t databaseHandle)
{
    m_dbSync(0, databaseHandle, 0);
}

void PluginModule::report(bool modal)
{
    m_report(0, modal ? 1u : 0u);
}

void PluginModule::unload()
{
    if (!m_handle)
        return;
    void *handle = m_handle;
    m_handle = nullptr;
    // Nothing of the plug-in may run after LibExit, so the entry points go first.
    LibExit_fn libExit = m_libExit;
    m_dbSync = nullptr;
    m_report = nullptr;
    m_libExit = nullptr;
    // When LibExit fails, objects of the module may still be alive, so the module stays
    // mapped rather than leaving them pointing at unloaded code.
    libExit();
    dlclose(handle);
}
