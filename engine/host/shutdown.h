#pragma once
// Work that must run before the engine and Qt go away at the end of the
// program: objects that live for the whole run (the framework's application
// object, the app's shell) hold display objects, text layouts and pictures
// that must not outlive the painter's resources. Hosts run the hooks once,
// newest first, before they tear the engine down; the test programs run them
// after the last test.

#include <functional>

namespace engine::host {

void atShutdown(std::function<void()> hook);
void runShutdownHooks();

}  // namespace engine::host
