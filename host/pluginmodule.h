#pragma once
// The plug-in as the host sees it: a module loaded with dlopen and three C entry points.

#include <QString>
#include <cstdint>

#include "library/exports.h"

class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule &) = delete;
    PluginModule &operator=(const PluginModule &) = delete;

    // Loads the module (its start-up runs inside) and resolves the three entry points;
    // throws vorne::Exception with dlerror's text when the module or a symbol is missing.
    void load(const QString &path);
    bool isLoaded() const { return m_handle != nullptr; }

    // The entry points; failures inside them reach the caller as exceptions.
    void dbSync(uint32_t databaseHandle);
    void report(bool modal);
    // LibExit then dlclose. Safe to call when nothing is loaded.
    void unload();

private:
    void *m_handle = nullptr;
    DBSync_fn m_dbSync = nullptr;
    ex_consulta_estoque_minimo_maximo_fn m_report = nullptr;
    LibExit_fn m_libExit = nullptr;
};
