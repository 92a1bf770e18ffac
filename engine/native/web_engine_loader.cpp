// Finds and loads the web engine module (see web_engine_qt.h).
#include <QtGui/private/qopenglcontext_p.h>

#include <QOpenGLContext>
#include <QSurfaceFormat>

#include "engine/core/detail/modules.h"
#include "engine/core/errors.h"
#include "engine/native/detail/web_engine_qt.h"

namespace engine::native::webengine {

namespace {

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
    auto entry = reinterpret_cast<EntryPoint>(modules::resolve("brevola_webengine", kEntryPoint));
    return entry ? entry() : nullptr;
}

}  // namespace

Module* module() {
    static Module* const loaded = load();
    return loaded;
}

}  // namespace engine::native::webengine
