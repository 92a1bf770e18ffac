// Editing without looking at the phone: the remote's keys (through the
// current controller profile's logical names), its stick, and shaking the
// phone. The screen adds these listeners when it shows (keys and stick with
// the remote on, motion with the shake switch on) and removes them when it hides.
#include <string>

#include "app/main-ui.h"
#include "app/sceneEditSession.h"
#include "engine/time/clock.h"

namespace brevola {

namespace ttime = engine::time;
using engine::input::KeyPhase;
using engine::time::Property;

namespace {

constexpr const char* kSegmentKey = "segment";
constexpr double kShortPressMs = 450;   // a segment press shorter than this is short
constexpr double kSecondPressMs = 300;  // a second press within this of the first release
constexpr double kEchoShownMs = 1000;
constexpr double kEchoFadeMs = 100;

}  // namespace

void EditScreen::showKeyEcho(const std::string& text) {
    if (!keyEchoText || keyEchoText->removed()) return;
    keyEchoText->setText(text);
    ttime::cancelTransitions(keyEchoText.get());
    keyEchoText->alpha = 1;
    ttime::TransitionSpec fade;
    fade.values = {{Property::Alpha, 0}};
    fade.time = kEchoFadeMs;
    fade.delay = kEchoShownMs;
    ttime::transitionTo(keyEchoText, std::move(fade));
}

bool EditScreen::onKey(const engine::input::KeyEvent& event) {
    Shell& s = shell();
    if (!s.remoteEnabled) return false;
    const double now = ttime::now();
    if (!recordingActive) {
        // Before the session (and after its save) keys serve only the remote start.
        remoteStart(event, now);
        return false;
    }
    const std::string name = s.getKeyName(event.keyName);
    if (name.empty()) return false;

    if (event.phase == KeyPhase::Down) {
        if (name == "btn1") {
            setEdit("check");
        } else if (name == "btn2") {
            setEdit("mark");
        } else if (name == "btn3") {
            setEdit("cancel");
        } else if (name == "btn4") {
            setEdit("pause");
        } else if (name == "goodtake") {
            setEdit("check", "mark");
        } else if (name == "blooper") {
            setEdit("gag");
        } else if (name == "highlight") {
            addHighlight(nullptr);
        } else if (name == kSegmentKey) {
            auto it = keyState.keys.find(name);
            if (it == keyState.keys.end()) keyState.keys[name].k1down = now;
            else if (it->second.k1up && !it->second.k2down) it->second.k2down = now;
            // Otherwise the key is still held (a repeated press): the same press.
        }
        showKeyEcho(name + " - " + event.keyName);
        return false;
    }

    auto it = keyState.keys.find(name);
    if (it == keyState.keys.end()) return false;
    KeyPress& press = it->second;
    if (!press.k1up) {
        press.k1up = now;
        if (name == kSegmentKey) {
            const std::weak_ptr<int> alive = alive_;
            ttime::after(
                kSecondPressMs,
                [this, alive] {
                    if (!alive.expired()) checkSegmentKey();
                },
                alive_);
        }
    } else {
        press.k2up = now;
        const bool segment = name == kSegmentKey;
        keyState.keys.erase(it);
        if (segment) addSegment(nullptr, "end");
    }
    return false;
}

void EditScreen::checkSegmentKey() {
    auto it = keyState.keys.find(kSegmentKey);
    if (it == keyState.keys.end()) return;
    const KeyPress press = it->second;
    // A second press has come: its release ends the segment.
    if (press.k2down || !press.k1up || !press.k1down) return;
    keyState.keys.erase(it);
    if (*press.k1up - *press.k1down < kShortPressMs) addSegment(nullptr, "new");
}

void EditScreen::onAxisEvent(const engine::input::AxisEvent& event) {
    if (!recordingActive) return;
    Shell& s = shell();
    const auto name = s.checkAxis(event, s.axisTrack);
    if (!name) return;
    if (*name == "goodtake") {
        setEdit("check", "mark");
    } else if (*name == "blooper") {
        setEdit("gag");
    } else if (*name == kSegmentKey) {
        addSegment(nullptr, openSegment ? "end" : "new");
    } else if (*name == "highlight") {
        addHighlight(nullptr);
    }
}

bool EditScreen::onShake(const engine::input::MotionEvent& event) {
    if (event.isShake && shell().shake) setEdit("cancel");
    return true;
}

}  // namespace brevola
