// The desktop program: the engine configuration, then the app's start script
// in the desktop host's window.
//
//   brevola [--scene NAME] [--screenshot FILE --quit-after MS]
//
// --scene enters the named scene right after start-up (a screen that has no
// way in yet); --screenshot and --quit-after are the host's own.
#include <cstring>
#include <string>

#include "app/config.h"
#include "app/main-ui.h"
#include "app/main.h"
#include "engine/core/errors.h"
#include "engine/host/desktop_host.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"

int main(int argc, char** argv) {
    std::string scene;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--scene") == 0) scene = argv[i + 1];
    }

    brevola::config::applyEngineConfig();
    engine::host::DesktopOptions options;
    options.title = brevola::config::engineConfig().build.name;
    options.start = [scene] {
        brevola::startApp();
        if (scene.empty()) return;
        if (!engine::scene::isRegistered(scene)) {
            engine::log("--scene: no scene named " + scene);
            return;
        }
        // Queued behind the way home, which is still running.
        qd::app().gotoScene(scene);
    };
    int rc = engine::host::runDesktop(argc, argv, options);
    // The app's objects go before the engine's own statics do.
    brevola::resetShell();
    qd::resetApp();
    return rc;
}
