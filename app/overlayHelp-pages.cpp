// The help page overlays: a page of the product site in a web view under the
// app's header, one overlay per page.
#include <memory>
#include <string>

#include "app/links.h"
#include "app/main-ui.h"
#include "app/overlayHelp.h"
#include "app/sceneChrome.h"
#include "app/sceneNames.h"
#include "engine/native/web_view.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"

namespace brevola {
namespace {

namespace display = engine::display;

// Shown in place of the page when there is no site address or the page cannot be loaded.
constexpr const char* kUnavailablePage =
    "<html><body style=\"background:#333;color:#ccc;font-family:sans-serif;text-align:center;"
    "padding-top:80px;font-size:14px\">This help page could not be loaded.<br>Check your internet "
    "connection and try again.</body></html>";

// What a tap on the header does; each row of kPages picks one, and the switch in create() carries
// it out, so a new value needs a case there too.
enum class HeaderAction { Close, NewRecording, Home };

// One help page: the scene name it is registered under, the header title, the path given to
// productPageUrl and the header action.
struct HelpPage {
    const char* scene;
    const char* title;
    const char* path;
    HeaderAction action;
};

constexpr HelpPage kPages[] = {
    {"overlayHelp-EditSession", "Help / Edit Session", "/helpEditSession", HeaderAction::Close},
    {"overlayHelp-NewRecording", "Help / New Recording", "/helpNewRecording", HeaderAction::NewRecording},
    {"overlayHelp-UserGuide", "Help / User Guide", kPageUserGuide, HeaderAction::Home},
};

// Shows one row of kPages. create() draws the backing, sets up the header, then either loads the
// page or falls back to kUnavailablePage. The row is held by reference, so it must outlive the
// overlay, as the constexpr table does.
class HelpPageOverlay : public engine::scene::Scene {
public:
    explicit HelpPageOverlay(const HelpPage& page) : page_(page) {}

    void create(const engine::scene::SceneEvent&) override {
        auto& v = view();
        const auto m = ScreenMeasures::current();
        auto backing = v.addRect(m.cx, m.top + m.Hv / 2, m.Wv, m.Hv);
        // 0.2 of 255 is 51, hex 33: the same grey as the background of kUnavailablePage, so the
        // fallback text blends with what surrounds it.
        backing->setFillColor(0.2, 0.2, 0.2);

        // Copied to a local so that the tap handler holds the value and not a pointer to this
        // overlay.
        const HeaderAction action = page_.action;
        shell().setupScene(v, true, page_.title, "", [action](const engine::input::TapEvent&) {
            switch (action) {
                case HeaderAction::Close: qd::app().hideOverlay(); break;
                case HeaderAction::NewRecording: qd::app().gotoScene(kSceneStartEdit); break;
                case HeaderAction::Home: qd::app().goHome(); break;
            }
            return true;
        });

        auto web = engine::native::createWebView(&v, m.cx, m.cy + 35, m.Wv, m.Hv - 35);
        web->name = "helpWebView";
        const std::string url = productPageUrl(page_.path);
        // Without an address nothing is requested, so the fallback goes in at once and no listener
        // is needed.
        if (url.empty()) {
            web->loadHtml(kUnavailablePage);
            return;
        }
        // The listener is stored on the web view, so it holds the view weakly; a strong handle
        // would make the view keep itself alive.
        display::WeakHandle<engine::native::WebView> weak = web;
        // Set before request() so that a failure of the first load is not missed.
        web->setUrlListener([weak](const engine::native::UrlRequestEvent& e) {
            if (e.kind == engine::native::UrlEventKind::Failed) {
                if (auto w = weak.lock()) w->loadHtml(kUnavailablePage);
            }
            return false;
        });
        web->request(url);
    }

private:
    const HelpPage& page_;
};

}  // namespace

void registerHelpPageOverlays() {
    for (const auto& page : kPages) {
        // The factory keeps a reference to the table row, not to a loop copy, so it stays valid
        // after the loop ends.
        engine::scene::registerScene(page.scene, [&page] { return std::make_unique<HelpPageOverlay>(page); });
    }
}

}  // namespace brevola
