// The desktop program. Until the app's start-up exists it opens the engine's sample scene.
#include "engine/host/desktop_host.h"

int main(int argc, char** argv) {
    engine::host::DesktopOptions options;
    return engine::host::runDesktop(argc, argv, options);
}
