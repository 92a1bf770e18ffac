// Controller-remote profiles, the choice of the active one and the key and
// stick lookups of the edit session.
#include "app/remoteProfiles.h"

#include <cmath>

#include "app/main-ui.h"
#include "engine/device/device.h"
#include "engine/time/timers.h"
#include "qd/app-utils.h"
#include "qd/app.h"

namespace brevola {

// Translates a key name to this profile's action, or returns it unchanged when the profile has no
// entry. With "zkey", "space" gives "highlight" and "buttonA" stays "buttonA". The lookup is made
// once and not repeated on its result: in "zpcps4", "rightShoulderButton1" gives "down", although
// "down" has an entry of its own.
std::string RemoteProfile::map(const std::string& keyName) const {
    auto it = keys.find(keyName);
    return it == keys.end() ? keyName : it->second;
}

// The table is built on the first call and never changed after that, so pointers and references to
// its entries stay valid until the program ends. The Shell methods below depend on this when they
// keep or return a profile.
const std::vector<RemoteProfile>& remoteProfiles() {
    // The directional pad / arrow keys are "up", "right", "down", "left"; the
    // stick directions of checkAxis are "aup", "aright", "adown", "aleft".
    static const std::vector<RemoteProfile> profiles = {
        {"zps4",
         "PS4",
         false,
         1,
         2,
         {{"up", "goodtake"},
          {"right", "segment"},
          {"down", "blooper"},
          {"left", "highlight"},
          {"buttonA", "btn3"},
          {"buttonB", "btn2"},
          {"buttonX", "btn4"},
          {"buttonY", "btn1"},
          {"rightShoulderButton1", "goodtake"},
          {"rightShoulderButton2", "blooper"},
          {"button5", "highlight"},
          {"button6", "segment"}}},
        {"zxbox",
         "XBOX",
         false,
         1,
         2,
         {{"up", "goodtake"},
          {"right", "segment"},
          {"down", "blooper"},
          {"left", "highlight"},
          {"buttonA", "btn3"},
          {"buttonB", "btn2"},
          {"buttonX", "btn4"},
          {"buttonY", "btn1"},
          {"rightShoulderButton1", "goodtake"},
          {"rightShoulderButton2", "blooper"},
          {"button5", "highlight"},
          {"button6", "segment"}}},
        {"zjoy",
         "JoyCon",
         false,
         1,
         2,
         {{"up", "highlight"},
          {"right", "goodtake"},
          {"down", "segment"},
          {"left", "blooper"},
          {"buttonA", "btn2"},
          {"buttonB", "btn3"},
          {"buttonX", "btn1"},
          {"buttonY", "btn4"},
          {"rightShoulderButton1", "goodtake"},
          {"rightShoulderButton2", "blooper"},
          {"button5", "highlight"},
          {"button6", "segment"}}},
        {"zpcps4",
         "PC PS4",
         true,
         1,
         2,
         {{"up", "btn1"},
          {"right", "btn2"},
          {"down", "btn3"},
          {"left", "btn4"},
          {"rightShoulderButton1", "down"},
          {"rightShoulderButton2", "up"},
          {"button1", "btn4"},
          {"button2", "btn3"},
          {"button3", "btn2"},
          {"button4", "btn1"},
          {"button5", "highlight"},
          {"button6", "segment"},
          {"buttonStart", "left"},
          {"aup", "goodtake"},
          {"aright", "segment"},
          {"adown", "blooper"},
          {"aleft", "highlight"}}},
        {"zkey",
         "PC KEY",
         false,
         1,
         2,
         {{"up", "btn1"},
          {"right", "btn2"},
          {"down", "btn3"},
          {"left", "btn4"},
          {"space", "highlight"},
          {"enter", "segment"}}},
        {"z1",
         "ZZ1",
         false,
         1,
         2,
         {{"up", "goodtake"},
          {"right", "segment"},
          {"down", "blooper"},
          {"left", "highlight"},
          {"buttonB", "highlight"},
          {"buttonX", "btn1"},
          {"buttonY", "btn2"},
          {"rightShoulderButton1", "btn3"},
          {"rightShoulderButton2", "btn1"},
          {"buttonStart", "btn4"},
          {"buttonSelect", "segment"},
          {"aup", "goodtake"},
          {"aright", "segment"},
          {"adown", "blooper"},
          {"aleft", "highlight"}}},
        {"z2",
         "ZZ2",
         false,
         1,
         2,
         {{"up", "segment"},
          {"right", "blooper"},
          {"down", "highlight"},
          {"left", "goodtake"},
          {"buttonA", "btn4"},
          {"buttonB", "btn3"},
          {"buttonX", "btn1"},
          {"buttonY", "btn2"},
          {"buttonStart", "segment"},
          {"aup", "goodtake"},
          {"aright", "segment"},
          {"adown", "blooper"},
          {"aleft", "highlight"}}},
        {"z3",
         "HC",
         false,
         1,
         2,
         {{"up", "goodtake"},
          {"right", "segment"},
          {"down", "blooper"},
          {"left", "highlight"},
          {"buttonA", "btn4"},
          {"buttonB", "btn3"},
          {"buttonX", "btn1"},
          {"buttonY", "btn2"},
          {"aup", "goodtake"},
          {"aright", "segment"},
          {"adown", "blooper"},
          {"aleft", "highlight"}}},
    };
    return profiles;
}

// Exact search by code. Returns nullptr for an unknown code, which includes the "none" of the
// choice alert; the pointer leads into the static table and is not the caller's to free.
const RemoteProfile* findRemoteProfile(const std::string& code) {
    for (const auto& p : remoteProfiles())
        if (p.code == code) return &p;
    return nullptr;
}

// Wording for the four numbered buttons. Other names, such as "goodtake", already read as actions
// and come back as they are.
std::string remoteActionCaption(const std::string& logicalName) {
    if (logicalName == "btn1") return "check/save";
    if (logicalName == "btn2") return "marker";
    if (logicalName == "btn3") return "cut";
    if (logicalName == "btn4") return "standby";
    return logicalName;
}

// ---- the shell's operations ----------------------------------------------------

const RemoteProfile& Shell::remote() const {
    // An unknown or empty remoteCode falls back to the start profile, so callers always get a
    // profile.
    if (const auto* p = findRemoteProfile(remoteCode)) return *p;
    // Dereferenced without a test: kStartRemoteCode must stay the code of an entry in the table.
    return *findRemoteProfile(kStartRemoteCode);
}

// Maps through the active profile. An empty name is returned before any lookup. remoteEnabled is
// not consulted here, so keys are translated even while the remote is switched off.
std::string Shell::getKeyName(const std::string& keyName) const {
    if (keyName.empty()) return keyName;
    return remote().map(keyName);
}

std::string Shell::getRemoteAction(const std::string& logicalName) const { return remoteActionCaption(logicalName); }

// Turns stick movement into single actions. A push past kAxisPush reports one direction and sets
// axisset; further events report nothing until both axes are back under kAxisRearm. Holding the
// stick to the left with "zpcps4" thus gives "highlight" once, not once per event.
std::optional<std::string> Shell::checkAxis(const engine::input::AxisEvent& event, AxisTrack& track) {
    const RemoteProfile& profile = remote();
    // Needs both an enabled remote and a profile that uses the stick; in the table only "zpcps4"
    // has that flag set.
    if (!remoteEnabled || !profile.axis) return std::nullopt;
    // Other axes, such as triggers, must not reach the track or set off a direction.
    if (event.axis != profile.axistUpDown && event.axis != profile.axisLeftRight) return std::nullopt;
    const double value = event.value;
    // Stored before the tests below, because the re-arm check needs the newest value of this axis
    // beside the last known one of the other.
    track.aa[event.axis] = value;
    std::optional<std::string> direction;
    if (!track.axisset && std::fabs(value) > kAxisPush) {
        track.axisset = true;
        // Negative values are left and up, positive ones right and down.
        if (event.axis == profile.axisLeftRight) direction = value < 0 ? "aleft" : "aright";
        else direction = value < 0 ? "aup" : "adown";
    }
    // Both axes have to be at rest, so rolling the stick from left to up without letting go does
    // not fire a second action. The fixed 1 and 2 are the axis numbers that every profile in the
    // table uses; a profile with others would need this line changed.
    if (std::fabs(track.aa[1]) < kAxisRearm && std::fabs(track.aa[2]) < kAxisRearm) track.axisset = false;
    if (!direction) return std::nullopt;
    // The direction goes through the same key table as the buttons: "aup" becomes "goodtake" in
    // "zpcps4".
    return getKeyName(*direction);
}

// Makes the named profile the active one and enables the remote. An unknown code returns nullptr
// before anything is changed, so the previous remote stays in force. With persist false the choice
// is applied but not written to the app's properties.
const RemoteProfile* Shell::setRemoteType(const std::string& code, bool persist) {
    const RemoteProfile* profile = findRemoteProfile(code);
    if (!profile) return nullptr;
    remoteCode = profile->code;
    // Starts the stick afresh, with both axes of the new profile at 0, so that a push still held
    // on the old remote does not carry over.
    axisTrack = AxisTrack{};
    axisTrack.aa = {{profile->axisLeftRight, 0.0}, {profile->axistUpDown, 0.0}};
    if (persist) qd::app().setProp(kRemoteProperty, profile->code);
    remoteEnabled = true;
    return profile;
}

// Offers the remotes in an alert. Nothing changes until a button is tapped; the tap then goes
// through setRemote().
bool Shell::setRemoteTypeAlert(const engine::input::TapEvent* /*event*/) {
    // Reaches the shell through shell() and captures nothing, so it can be copied into every
    // option and outlive this call.
    auto handler = [](const engine::input::TapEvent* e, const qd::AlertOption& option) {
        shell().setRemote(e, option);
    };
    // Builds one button. The profile code travels in the option's o field, where setRemote() reads
    // it back, so each code has to match one in the table or be "none".
    auto choice = [&](const char* caption, const char* code) {
        qd::AlertOption o;
        o.t = caption;
        o.o = code;
        o.func = handler;
        return o;
    };
    std::vector<qd::AlertOption> buttons;
    buttons.push_back(choice("PS 4", "zps4"));
    // The PC variant of the PS4 remote is offered only in the simulator.
    if (engine::device::isSimulator()) buttons.push_back(choice("PS4 PC", "zpcps4"));
    buttons.push_back(choice("XBOX", "zxbox"));
    buttons.push_back(choice("JoyCon", "zjoy"));
    buttons.push_back(choice("NONE", "none"));
    // Has no handler and no code, so tapping it does not lead to setRemote().
    qd::AlertOption cancel;
    cancel.t = "Cancel";
    buttons.push_back(cancel);
    qd::app().showAlert(name + " Remote", "THIS IS AN EXPERIMENTAL FEATURE.  Select your remote.\r\n\r\n\r\n\r\n\r\n",
                        buttons, qd::AlertOptions{});
    return true;
}

// Applies the choice from the alert, remembers it in remoteSetTo and then has contSetResponse()
// confirm it in a second alert.
void Shell::setRemote(const engine::input::TapEvent* /*event*/, const qd::AlertOption& option) {
    const std::string code = option.o.is_string() ? option.o.get<std::string>() : "";
    const RemoteProfile* profile = nullptr;
    if (code == "none") {
        // Replaces the stored code with null. remoteCode keeps its value, so remote() and
        // getKeyName() go on using the last profile; it is remoteEnabled that stops checkAxis().
        qd::app().setProp(kRemoteProperty, nullptr);
        remoteEnabled = false;
    } else {
        profile = setRemoteType(code, true);
    }
    // Kept as a member because the confirmation runs later and takes no arguments. It points into
    // the static table, or is null when no profile was set.
    remoteSetTo = profile;
    // After the choice alert has finished closing (200 ms).
    engine::time::after(
        500, [] { shell().contSetResponse(); }, remoteAlive);
}

// Second step of the choice, run by the timer in setRemote(). It reads remoteSetTo when it runs,
// so that must be set beforehand; null is shown as "none".
void Shell::contSetResponse() {
    std::vector<qd::AlertOption> buttons(2);
    buttons[0].t = "Learn More";
    // Only this button leads on, to the page about remotes; "Ok" has no handler of its own.
    buttons[0].func = [](const engine::input::TapEvent*, const qd::AlertOption&) { shell().goRemoteInfo(); };
    buttons[1].t = "Ok";
    buttons[1].main = true;
    qd::app().showAlert(name + " Remote", "Remote set to " + (remoteSetTo ? remoteSetTo->name : std::string("none")),
                        buttons, qd::AlertOptions{});
}

}  // namespace brevola
