// The web engine as a loadable module (private to the engine's desktop side).
//
// QtWebEngine is large: linking it into the program makes every start load
// some eighty more shared libraries and create an OpenGL context before the
// first window shows. The desktop backend therefore loads it from its own
// module the first time a web view is built. The module and the engine meet
// only through this interface of Qt types; the module links nothing of the
// engine.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class QColor;
class QWidget;

namespace engine::native::webengine {

// What a web view widget reports back to the engine.
struct PageHooks {
    // A main-frame navigation the page itself started; true lets it go on.
    std::function<bool(const QUrl&)> navigation;
    std::function<void(bool ok)> loadFinished;
};

class Module {
public:
    virtual ~Module() = default;
    // A hidden web view widget, a child of parent (which owns it).
    virtual QWidget* createView(QWidget* parent, PageHooks hooks) = 0;
    // Loads started here are not offered to the navigation hook.
    virtual void setHtml(QWidget* view, const QString& html, const QUrl& baseUrl) = 0;
    virtual void load(QWidget* view, const QUrl& url) = 0;
    virtual void stop(QWidget* view) = 0;
    virtual void setBackground(QWidget* view, const QColor& colour) = 0;
    // The view's hooks are dropped: nothing calls back any more.
    virtual void detach(QWidget* view) = 0;
    // The view's address, empty when the widget is not one of this module's.
    virtual QUrl url(const QWidget* view) const = 0;
};

// The module's one entry point, looked up by this name.
inline constexpr const char* kEntryPoint = "brevola_webengine_module";
using EntryPoint = Module* (*)();

// The loaded module, loading it on the first call; nullptr (logged once)
// when it cannot be loaded.
Module* module();

}  // namespace engine::native::webengine
