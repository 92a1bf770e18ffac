/*
 * Passes the app's page loads to the web backend and the backend's reports to the app's listener.
 * An app load records its address at once, while a navigation by the page is recorded only after
 * the listener has let it pass. Once the view is removed, loads and reports are dropped.
 */
#include "engine/native/web_view.h"

#include <filesystem>

#include "engine/core/errors.h"
#include "engine/display/stage.h"
#include "engine/native/detail/backend.h"

namespace engine::native {

WebView::WebView(double w, double h) {
    width_ = w;
    height_ = h;
    webBackend().create(*this);
}

WebView::~WebView() { webBackend().destroy(this); }

void WebView::onRemoved() {
    listener_ = nullptr;
    webBackend().destroy(this);
}

void WebView::request(const std::string& url) {
    if (removed()) return;
    url_ = url;
    webBackend().load(*this, {WebLoad::Kind::Url, url, ""});
}

void WebView::requestLocal(const std::string& path, const std::string& baseDir) {
    request(resourcePageUrl(path, baseDir));
}

void WebView::loadHtml(const std::string& html, const std::string& baseDir) {
    if (removed()) return;
    // An empty path gives the folder itself, so url() answers with the base address and not with
    // the text.
    url_ = resourcePageUrl("", baseDir);
    webBackend().load(*this, {WebLoad::Kind::Html, html, url_});
}

void WebView::stop() {
    if (!removed()) webBackend().stop(*this);
}

void WebView::setBackground(bool on) {
    background_ = on;
    if (!removed()) webBackend().update(*this);
}

void WebView::setSize(double w, double h) {
    width_ = w;
    height_ = h;
}

bool WebView::offerNavigation(const std::string& url) {
    if (removed()) return false;
    bool stopped = false;
    if (listener_) {
        // Keeps the view alive if the listener lets go of it, since removed() and url_ are still
        // used after the call.
        auto self = weak_from_this().lock();
        UrlRequestListener listener = listener_;
        UrlRequestEvent event{UrlEventKind::Request, url, "", this};
        guard("url request listener", [&] { stopped = listener(event); });
    }
    // Asked again because the listener may have removed the view; without a listener the
    // navigation goes on.
    if (stopped || removed()) return false;
    url_ = url;
    return true;
}

void WebView::loadFinished(bool ok, const std::string& errorMessage) {
    if (removed() || !listener_) return;
    auto self = weak_from_this().lock();
    UrlRequestListener listener = listener_;
    UrlRequestEvent event{ok ? UrlEventKind::Loaded : UrlEventKind::Failed, url_, ok ? "" : errorMessage, this};
    guard("url request listener", [&] { listener(event); });
}

std::shared_ptr<WebView> createWebView(display::Group* parent, double x, double y, double w, double h) {
    auto view = std::make_shared<WebView>(w, h);
    view->x = x;
    view->y = y;
    (parent ? *parent : display::stage().top()).insert(view);
    return view;
}

std::string resourcePageUrl(const std::string& path, const std::string& baseDir) {
    std::filesystem::path dir = baseDir.empty() ? display::resourceDir() : baseDir;
    std::error_code ec;
    auto abs = std::filesystem::absolute(dir, ec);
    std::string base = (ec ? dir : abs).lexically_normal().generic_string();
    // Without the closing slash, relative links would resolve against the parent folder.
    if (base.empty() || base.back() != '/') base += '/';
    return "file://" + base + path;
}

}  // namespace engine::native
