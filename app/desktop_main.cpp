// The desktop program: the engine configuration, then the app's start script
// in the desktop host's window.
//
//   brevola [--scene NAME] [--overlay NAME] [--screenshot FILE --quit-after MS]
//
// --scene enters the named scene right after start-up (a screen that has no
// way in yet) and --overlay shows the named overlay over it; the framework's
// account screens connect the server channel first (the apiServer setting).
// --screenshot and --quit-after are the host's own.
#include <cstring>
#include <string>

#include "app/config.h"
#include "app/main-ui.h"
#include "app/main.h"
#include "engine/codec/json.h"
#include "engine/core/errors.h"
#include "engine/host/desktop_host.h"
#include "engine/scene/scenes.h"
#include "qd/account/account.h"
#include "qd/app.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/sceneNames.h"
#include "qd/servercomms.h"

int main(int argc, char** argv) {
    std::string scene, overlay;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--scene") == 0) scene = argv[i + 1];
        if (std::strcmp(argv[i], "--overlay") == 0) overlay = argv[i + 1];
    }

    brevola::config::applyEngineConfig();
    engine::host::DesktopOptions options;
    options.title = brevola::config::engineConfig().build.name;
    options.start = [scene, overlay] {
        brevola::startApp();
        const auto online = [](const std::string& name) {
            return name.rfind("qd.account.", 0) == 0 || name == qd::kOverlayAccountLogin;
        };
        if (online(scene) || online(overlay)) {
            qd::App& a = qd::app();
            qd::acc();
            const std::string server = qd::servercomms().apiServer();
            if (server.empty()) engine::log("no apiServer setting: the account screens stay offline");
            else qd::gameSystem().start(server, engine::codec::getString(a.settings, "quendleId"));
        }
        for (const auto& [flag, name] : {std::pair{"--scene", scene}, std::pair{"--overlay", overlay}}) {
            if (!name.empty() && !engine::scene::isRegistered(name))
                engine::log(std::string(flag) + ": no scene named " + name);
        }
        // Queued behind the way home, which is still running.
        if (!scene.empty() && engine::scene::isRegistered(scene)) qd::app().gotoScene(scene);
        if (!overlay.empty() && engine::scene::isRegistered(overlay)) qd::app().showOverlay(overlay);
    };
    int rc = engine::host::runDesktop(argc, argv, options);
    // The app's objects go before the engine's own statics do.
    brevola::resetShell();
    qd::resetApp();
    return rc;
}
