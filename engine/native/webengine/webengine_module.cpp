// The web engine module: QWebEngineView widgets behind the engine's
// web-view interface. Built as its own shared module and loaded on first use.
#include <unistd.h>

#include <QColor>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "engine/native/detail/web_engine_qt.h"

namespace {

using engine::native::webengine::PageHooks;

// Offers every main-frame navigation to the hooks, except the one the app
// itself started last.
class NavigationPage : public QWebEnginePage {
public:
    NavigationPage(PageHooks hooks, QObject* parent) : QWebEnginePage(parent), hooks_(std::move(hooks)) {}
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (!isMainFrame) return true;
        // The app's own load uses up its pass here, so the listener is not asked about it; the
        // next main-frame navigation goes to the hooks.
        if (ownLoads_ > 0) {
            --ownLoads_;
            return true;
        }
        // With no hook, as after detach(), the page may not leave its address.
        return hooks_.navigation ? hooks_.navigation(url) : false;
    }
    void loadFinishedWith(bool ok) {
        if (hooks_.loadFinished) hooks_.loadFinished(ok);
    }
    // Set to 1 and not counted up, so several loads in a row leave one pass at most.
    void expectOwnLoad() { ownLoads_ = 1; }
    void detach() { hooks_ = {}; }

private:
    PageHooks hooks_;
    int ownLoads_ = 0;
};

// Carries out the module interface on plain QWidget pointers. Calls that act on a page find it
// through pageOf and do nothing when the widget is not one of these views.
class QtWebEngineModule : public engine::native::webengine::Module {
public:
    QtWebEngineModule() {
        // Chromium refuses to run as root with its sandbox on.
        if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QWidget* createView(QWidget* parent, PageHooks hooks) override {
        auto* view = new QWebEngineView(parent);
        // The view is the page's parent, so Qt deletes the page, and the hooks it holds, along
        // with the view.
        auto* page = new NavigationPage(std::move(hooks), view);
        view->setPage(page);
        QObject::connect(view, &QWebEngineView::loadFinished, page, &NavigationPage::loadFinishedWith);
        view->hide();
        return view;
    }
    void setHtml(QWidget* view, const QString& html, const QUrl& baseUrl) override {
        if (auto* page = pageOf(view)) {
            // Must come before the load starts, or the navigation it causes could be offered to
            // the listener as the page's own.
            page->expectOwnLoad();
            page->setHtml(html, baseUrl);
        }
    }
    void load(QWidget* view, const QUrl& url) override {
        if (auto* page = pageOf(view)) {
            page->expectOwnLoad();
            page->load(url);
        }
    }
    void stop(QWidget* view) override {
        if (auto* page = pageOf(view)) page->triggerAction(QWebEnginePage::Stop);
    }
    void setBackground(QWidget* view, const QColor& colour) override {
        if (auto* page = pageOf(view)) page->setBackgroundColor(colour);
    }
    void detach(QWidget* view) override {
        if (auto* page = pageOf(view)) page->detach();
    }
    QUrl url(const QWidget* view) const override {
        auto* web = qobject_cast<const QWebEngineView*>(view);
        return web ? web->url() : QUrl();
    }

private:
    static NavigationPage* pageOf(QWidget* view) {
        auto* web = qobject_cast<QWebEngineView*>(view);
        // NavigationPage has no Q_OBJECT, so qobject_cast cannot tell it from other pages.
        return web ? dynamic_cast<NavigationPage*>(web->page()) : nullptr;
    }
};

}  // namespace

// C linkage keeps the name unmangled for lookup by name. The module object is static: callers
// share it and must not delete it.
extern "C" Q_DECL_EXPORT engine::native::webengine::Module* brevola_webengine_module() {
    static QtWebEngineModule module;
    return &module;
}
