// Finds and loads the web engine module (see web_engine_qt.h).
#include <QtGui/private/qopenglcontext_p.h>

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QOpenGLContext>
#include <QStringList>
#include <QSurfaceFormat>

#include "engine/core/errors.h"
#include "engine/native/web_engine_qt.h"

namespace engine::native::webengine {

namespace {

// Where the module may be: $BREVOLA_PLUGIN_DIR, beside the program's
// lib folder when installed, and the build tree's module folder.
QStringList searchDirs() {
    QStringList dirs;
    if (qEnvironmentVariableIsSet("BREVOLA_PLUGIN_DIR")) dirs << qEnvironmentVariable("BREVOLA_PLUGIN_DIR");
    if (QCoreApplication::instance()) dirs << QCoreApplication::applicationDirPath() + "/../lib/brevola";
#ifdef BREVOLA_PLUGIN_BUILD_DIR
    dirs << QStringLiteral(BREVOLA_PLUGIN_BUILD_DIR);
#endif
    return dirs;
}

// The web engine draws its pages through OpenGL contexts shared with the
// application-wide one. Qt makes that one when the application object starts
// with shared contexts switched on, which costs every start a context; here it
// is made just before the web engine is first loaded instead, which the web
// engine accepts as if the application had made it.
void ensureGlobalShareContext() {
    if (qt_gl_global_share_context()) return;
    auto* context = new QOpenGLContext;  // lives for the whole run, as Qt's own would
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) log("web views: no OpenGL context; pages are drawn without the GPU");
    qt_gl_set_global_share_context(context);
}

Module* load() {
    ensureGlobalShareContext();
    QStringList tried;
    for (const QString& dir : searchDirs()) {
        // Kept loaded for the whole run: its widgets and Qt's web engine live on.
        static QLibrary library;
        library.setFileName(QDir(dir).filePath(QStringLiteral("brevola_webengine")));
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (auto entry = reinterpret_cast<EntryPoint>(library.resolve(kEntryPoint))) return entry();
        tried << library.errorString();
    }
    log("web views: the web engine module cannot be loaded (" + tried.join("; ").toStdString() + ")");
    return nullptr;
}

}  // namespace

Module* module() {
    static Module* const loaded = load();
    return loaded;
}

}  // namespace engine::native::webengine
