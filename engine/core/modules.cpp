/*
 * Finds a module by trying each search directory in turn, and keeps the first library that yields
 * the wanted entry point. Later calls for that name go straight to the kept library; a failure is
 * not remembered, so the next call searches again.
 */
#include "engine/core/detail/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>
#include <map>
#include <memory>

#include "engine/core/errors.h"

namespace engine::modules {

namespace {

QStringList searchDirs() {
    QStringList dirs;
    if (qEnvironmentVariableIsSet("BREVOLA_PLUGIN_DIR")) dirs << qEnvironmentVariable("BREVOLA_PLUGIN_DIR");
    // applicationDirPath() needs the application object, so before it exists this directory is
    // left out.
    if (QCoreApplication::instance()) dirs << QCoreApplication::applicationDirPath() + "/../lib/brevola";
#ifdef BREVOLA_PLUGIN_BUILD_DIR
    dirs << QStringLiteral(BREVOLA_PLUGIN_BUILD_DIR);
#endif
    return dirs;
}

}  // namespace

void* resolve(const std::string& name, const char* entryPoint) {
    // Kept for the whole run: the modules' objects live on until the process ends.
    static std::map<std::string, std::unique_ptr<QLibrary>> loaded;
    if (auto it = loaded.find(name); it != loaded.end())
        return reinterpret_cast<void*>(it->second->resolve(entryPoint));
    QStringList tried;
    for (const QString& dir : searchDirs()) {
        auto library = std::make_unique<QLibrary>(QDir(dir).filePath(QString::fromStdString(name)));
        library->setLoadHints(QLibrary::PreventUnloadHint);
        // QLibrary loads the file on this call. A library without the entry point counts as a
        // failure too, and the search moves on.
        if (void* entry = reinterpret_cast<void*>(library->resolve(entryPoint))) {
            loaded.emplace(name, std::move(library));
            return entry;
        }
        tried << library->errorString();
    }
    log("modules: " + name + " cannot be loaded (" + tried.join("; ").toStdString() + ")");
    return nullptr;
}

}  // namespace engine::modules
