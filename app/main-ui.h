#pragma once
// The app's main module: what the Brevola app puts on top of the framework's
// application object. `brevola::shell()` is the app's share of the object:
// its name, switches, colours and fonts, and the operations the app shell and
// the edit session add (setupScene, uploadSession, getKeyName, ...). The
// framework's own object stays `qd::app()`.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "qd/app.h"

namespace brevola {

using Value = nlohmann::json;

struct EditSession;      // app/editSessionRecord.h
struct RemoteProfile;    // app/remoteProfiles.h
struct SceneHeader;      // app/sceneChrome.h

class Shell {
public:
    Shell();
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // ---- identity, switches, colours, fonts (app/main-ui.cpp) ---------------
    std::string name = "Brevola";
    bool remoteEnabled = false;
    bool vibrate = false;
    bool shake = false;
    std::string ezID = "none";
    bool connected = true;
    engine::display::Color cc1{31 / 255.0, 32 / 255.0, 40 / 255.0};
    engine::display::Color cc2{31 / 255.0, 32 / 255.0, 55 / 255.0};
    std::string btnclr = "1b47c2";
    std::string font1 = "Kanit-Regular.ttf";
    std::string btnfont1 = "Kanit-ExtraBold.ttf";

    // ---- scene chrome and shared screen helpers (app/sceneChrome.cpp) -------
    // ---- sync gateway client (app/syncGateway.cpp) --------------------------
    // ---- controller-remote profiles (app/remoteProfiles.cpp) ----------------
    // ---- session upload (app/sessionUpload.cpp) -----------------------------
    // ---- settings-overlay hooks, account deletion (app/settingsHooks.cpp) ---
    // ---- links, connect dialog, welcome page (app/links.cpp) ----------------
};

// The app's share of the application object, made on first use.
Shell& shell();
// Drops it (tests); the next shell() makes a fresh one.
void resetShell();

}  // namespace brevola
