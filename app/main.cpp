// The start script.
#include "app/main.h"

#include <cmath>
#include <cstdint>

#include "app/main-intro.h"
#include "app/main-ui.h"
#include "app/modG1.h"
#include "app/overlayHelp.h"
#include "app/sceneAbout.h"
#include "app/sceneEditList.h"
#include "app/sceneEditSession.h"
#include "app/sceneHelp.h"
#include "app/sceneStartEdit.h"
#include "engine/audio/audio.h"
#include "engine/codec/json.h"
#include "engine/codec/random.h"
#include "engine/native/system.h"
#include "engine/time/clock.h"
#include "qd/config.h"
#include "qd/debuglog.h"
#include "qd/gamecenter/gamecenter.h"

namespace brevola {

void registerAppScenes() {
    registerHomeScene();
    registerStartEditScene();
    registerSceneEditList();
    registerOverlayHelp();
    registerHelpPageOverlays();
    registerSceneHelp();
    registerSceneAbout();
    registerEditSessionScenes();
    modG1::registerGolfPlugin();  // the golf scoring plug-in "G1" of the edit screen
}

void startApp(const nlohmann::json& launchArgs) {
    // 1. Every platform game-service call does nothing in this app.
    qd::gamecenterhack = true;
    // 2. The framework's application object, then the app's main module and its screens.
    qd::App& a = qd::app();
    shell();
    registerAppScenes();
    // 3-5.
    engine::native::setStatusBarHidden(true);
    engine::codec::seed(static_cast<std::uint64_t>(std::floor(engine::time::wallSeconds())));
    engine::audio::setSessionMixMode("ambient");
    // 6.
    initGame();
    // 7. After initGame: a push notification that launched the app.
    if (launchArgs.is_object() && !launchArgs.empty()) {
        qd::print("launch arguments:", engine::codec::dumpJson(qd::config::redactSecrets(launchArgs)));
        auto n = launchArgs.find("notification");
        if (n != launchArgs.end() && n->is_object()) {
            nlohmann::json notification = *n;
            notification["onLaunch"] = true;
            a.notificationListener(notification);
        }
    }
}

}  // namespace brevola
