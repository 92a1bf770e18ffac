// The camera lookup and the connect-poll overlay.
#include "app/cameraModule.h"

#include <utility>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "engine/display/stage.h"
#include "engine/time/timers.h"
#include "qd/config.h"

namespace brevola {

namespace display = engine::display;

namespace {

// The addresses each camera has on its own Wi-Fi network when nothing else is set.
constexpr const char* kGoProFactoryAddress = "http://10.5.5.9";
constexpr const char* kSonyFactoryAddress = "http://192.168.122.1:8080";
// Counted from an answer, not from the sending of a probe, so a slow camera is not sent a second
// probe while the first is still pending.
constexpr double kProbeAgainMs = 10;

ConnectPoll gPoll;

// Both tests are needed: the group may have been removed from the display while this handle still
// holds it.
bool overlayShows() { return gPoll.overlay && !gPoll.overlay->removed(); }

}  // namespace

std::string cameraAddress(const std::string& kind) {
    const char* fallback = kind == "gopro" ? kGoProFactoryAddress : kind == "sony" ? kSonyFactoryAddress : nullptr;
    // Unknown kinds leave before the settings are read, so a stray "camera.<kind>" setting cannot
    // give them an address.
    if (!fallback) return "";
    std::string address = qd::config::serverSetting("camera." + kind);
    // The factory address stands in only for an empty setting and before slashes are trimmed. A
    // setting of just "/" therefore ends as "".
    if (address.empty()) address = fallback;
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}

std::shared_ptr<CameraDriver> getCamera(const std::string& /*kind*/) { return nullptr; }

const ConnectPoll& connectPoll() { return gPoll; }

void connectCamera(std::shared_ptr<CameraDriver> driver) {
    // Must come before the reset: it takes the previous overlay off the stage, while overwriting
    // the state alone would only drop the handle to it. The answer count then restarts at 0.
    cancelConnect();
    gPoll = ConnectPoll{};
    gPoll.driver = std::move(driver);
    const Shell& s = shell();
    const ScreenMeasures m = ScreenMeasures::current();

    gPoll.overlay = display::stage().top().addGroup();
    gPoll.overlay->name = "cameraConnect";
    auto layer = gPoll.overlay->addRect(m.left + m.Wv / 2, m.top + m.Hv / 2, m.Wv, m.Hv);
    layer->setFillColor(1, 0, 0);
    layer->alpha = 0.7;
    // The overlay covers the screen: nothing beneath takes a tap or a touch.
    layer->addTapListener([](const engine::input::TapEvent&) { return true; });
    layer->addTouchListener([](const engine::input::TouchEvent&) { return true; });

    display::TextOptions o{.text = "...", .x = m.cx, .y = m.cy, .font = s.btnfont1, .fontSize = 18};
    gPoll.text = gPoll.overlay->addText(o);
    gPoll.text->setFillColor(1, 1, 1);

    gPoll.cancelButton = gPoll.overlay->addGroup();
    gPoll.cancelButton->name = "cameraConnectCancel";
    auto rr = gPoll.cancelButton->addRoundedRect(m.cx, m.cy + 70, m.Wv - 30, 60, 6);
    rr->setFillColor(0, 0, 0);
    // The same options serve the button label, which keeps the font, size and x of the "..." text;
    // only the words and y change.
    o.text = "CANCEL";
    o.y = m.cy + 70;
    gPoll.cancelButton->addText(o)->setFillColor(1, 1, 1);
    gPoll.cancelButton->addTapListener([](const engine::input::TapEvent&) {
        cancelConnect();
        return true;
    });

    // The first probe goes out at once. It comes last because checkConnect does nothing until the
    // overlay is in place.
    checkConnect();
}

void checkConnect() {
    if (!overlayShows() || !gPoll.driver) return;
    // An answer to a probe of an overlay that has since gone (or been replaced) does nothing.
    std::weak_ptr<display::Group> overlay = gPoll.overlay;
    gPoll.driver->cameraConnect([overlay](bool ok) {
        // After a cancel both sides may be null and compare equal. That reply is still stopped, by
        // the overlay check in checkConnectResponse.
        if (overlay.lock() != gPoll.overlay) return;
        checkConnectResponse(ok);
    });
}

void checkConnectResponse(bool ok) {
    if (!overlayShows()) return;
    ++gPoll.answers;
    if (gPoll.text) gPoll.text->setText(std::string(ok ? "true" : "false") + " " + std::to_string(gPoll.answers));
    engine::time::after(
        kProbeAgainMs, [] { checkConnect(); }, gPoll.overlay);
}

// Can be called repeatedly. The driver and the answer count stay until the next connectCamera; a
// pending timer or reply finds no overlay and does nothing.
void cancelConnect() {
    if (overlayShows()) gPoll.overlay->removeSelf();
    gPoll.overlay.reset();
    gPoll.text.reset();
    gPoll.cancelButton.reset();
}

}  // namespace brevola
