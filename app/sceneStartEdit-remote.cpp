// The controller remote on the setup screen: a badge that shows what each
// button does when pressed, the remote info alert, and a quick double press of
// the button mapped to btn3 that starts the session.
#include <optional>
#include <string>

#include "app/main-ui.h"
#include "app/sceneStartEdit.h"
#include "engine/input/dispatch.h"
#include "engine/time/clock.h"
#include "qd/app-utils.h"
#include "qd/app.h"

namespace brevola {

namespace ttime = engine::time;
using engine::time::Property;
using startedit::addLabel;
using startedit::tween;

namespace {

constexpr double kDoublePressMs = 400;
constexpr const char* kRemoteInfo =
    "Experimental Feature.  Use the Brevola remote with the Brevola app to edit your video. Go to the settings page "
    "to change your remote. Connect your controller to your mobile device.  Click buttons on your controller to see "
    "what each does.\n\n\n";

// The last key press the listener handled: kept for the whole run of the
// application object (across visits of the screen), dropped with it.
struct LastPress {
    std::weak_ptr<const int> owner;  // the application object's life
    double time = 0;
    std::string name;
};
std::optional<LastPress> gLastPress;

const LastPress* lastPress() {
    if (!gLastPress) return nullptr;
    if (gLastPress->owner.lock() != qd::app().alive) {
        gLastPress.reset();
        return nullptr;
    }
    return &*gLastPress;
}

}  // namespace

void StartEditScreen::buildRemoteBadge(double x, double y) {
    const std::weak_ptr<int> life = alive;
    remoteBadge = view().addGroup();
    remoteBadge->x = x;
    remoteBadge->y = y;
    remoteBadge->name = "remoteBadge";
    remoteImage = remoteBadge->addImage("img/brevolaRemote.png", 36, 36);
    remoteImage->y = -5;
    remoteImage->alpha = 0.3;
    remoteLabel = addLabel(*remoteBadge, "REMOTE", 0, 18, shell().font1, 7);
    remoteBadge->addTapListener([this, life](const engine::input::TapEvent&) {
        if (!life.expired()) showRemoteInfo();
        return true;
    });
    if (!shell().remoteEnabled) {
        remoteBadge->alpha = 0;
        remoteBadge->touchEnabled = false;
    }
}

void StartEditScreen::showRemoteInfo() {
    std::vector<qd::AlertOption> buttons(2);
    buttons[0].t = "Learn More";
    buttons[0].func = [](const engine::input::TapEvent*, const qd::AlertOption&) { shell().goRemoteInfo(); };
    buttons[1].t = "OK";
    buttons[1].main = true;
    qd::AlertOptions o;
    o.hide = nativeFields();
    qd::app().showAlert("Brevola Remote", kRemoteInfo, buttons, o);
}

void StartEditScreen::flashBadge(const std::string& label) {
    if (!remoteImage || remoteImage->removed()) return;
    remoteLabel->setText(label);
    ttime::cancelTransitions(remoteImage.get());
    remoteImage->alpha = 1;
    tween(remoteImage, {{Property::Alpha, 0.3}}, 250, 200);
}

void StartEditScreen::addRemoteListeners() {
    removeRemoteListeners();
    const std::weak_ptr<int> life = alive;
    keyListener = engine::input::addKeyListener(
        [this, life](const engine::input::KeyEvent& e) { return !life.expired() && onRemoteKey(e); });
    axisListener = engine::input::addAxisListener([this, life](const engine::input::AxisEvent& e) {
        if (!life.expired()) onRemoteAxis(e);
    });
}

void StartEditScreen::removeRemoteListeners() {
    if (keyListener) engine::input::removeListener(keyListener);
    if (axisListener) engine::input::removeListener(axisListener);
    keyListener = axisListener = 0;
}

bool StartEditScreen::onRemoteKey(const engine::input::KeyEvent& event) {
    Shell& s = shell();
    // 1.
    if (!s.remoteEnabled || event.phase != engine::input::KeyPhase::Down) return false;
    // 2-4.
    const std::string name = s.getKeyName(event.keyName);
    flashBadge(s.getRemoteAction(name));
    // 5-6. The press is remembered before the start, which may leave the screen.
    const double now = ttime::now();
    const LastPress* last = lastPress();
    const bool doublePress = last && last->name == "btn3" && name == "btn3" && now - last->time < kDoublePressMs;
    gLastPress = LastPress{qd::app().alive, now, name};
    if (doublePress) goStartEditNow();
    // The key stays unhandled: the platform's own keys (back) keep working.
    return false;
}

void StartEditScreen::onRemoteAxis(const engine::input::AxisEvent& event) {
    Shell& s = shell();
    if (auto name = s.checkAxis(event, s.axisTrack)) flashBadge(*name);
}

}  // namespace brevola
