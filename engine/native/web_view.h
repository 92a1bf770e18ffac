#pragma once
// Native web views: a remote address, a page of the resource folder or an
// HTML text, drawn by the platform above the canvas. Like text fields they are
// display objects placed by the tree (see text_field.h).
//
// Every navigation the page makes (a link, a form, a script setting
// location) is first offered to the URL-request listener; navigations the app
// starts itself (request, requestLocal, loadHtml) are not.

#include <functional>
#include <memory>
#include <string>

#include "engine/display/display.h"

namespace engine::native {

class WebView;

enum class UrlEventKind { Request, Loaded, Failed };

struct UrlRequestEvent {
    UrlEventKind kind = UrlEventKind::Request;
    std::string url;           // the full address ("file:///.../time.htm?t=1798000000000")
    std::string errorMessage;  // Failed only
    WebView* target = nullptr;
};

// For a Request: return true to stop the navigation (the app handled it),
// false to let the view go there. The return value of other kinds is ignored.
using UrlRequestListener = std::function<bool(const UrlRequestEvent&)>;

class WebView : public display::DisplayObject {
public:
    WebView(double w, double h);
    ~WebView() override;

    // A remote address.
    void request(const std::string& url);
    // A page of the resource folder ("time.htm") or under `baseDir` when given.
    void requestLocal(const std::string& path, const std::string& baseDir = "");
    // An HTML text; relative links resolve against baseDir (the resource folder when empty).
    void loadHtml(const std::string& html, const std::string& baseDir = "");
    void stop();

    // The address last loaded or navigated to ("" before the first).
    const std::string& url() const { return url_; }
    bool background() const { return background_; }
    void setBackground(bool on);  // false: transparent
    void setSize(double w, double h) override;

    void setUrlListener(UrlRequestListener listener) { listener_ = std::move(listener); }

    // Backend side: a navigation the page asks for; returns whether it may go on.
    bool offerNavigation(const std::string& url);
    void loadFinished(bool ok, const std::string& errorMessage = "");

protected:
    void onRemoved() override;

private:
    std::string url_;
    bool background_ = true;
    UrlRequestListener listener_;
};

// Creates a web view centred on (x, y) in `parent` (the stage's top layer when nullptr).
std::shared_ptr<WebView> createWebView(display::Group* parent, double x, double y, double w, double h);

// The file URL of a resource page ("time.htm" -> "file:///.../assets/time.htm").
std::string resourcePageUrl(const std::string& path, const std::string& baseDir = "");

}  // namespace engine::native
