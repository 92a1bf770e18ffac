#pragma once
// Private to the engine: the Qt application object the hosts share.
#include <functional>

namespace engine::host {

// Creates the QApplication if there is none yet (with the attributes the web views need).
void ensureQtApp(int& argc, char** argv);
bool hasQtApp();
// Processes Qt events until pred() holds or timeoutMs of real time passed; returns pred().
bool pumpEvents(const std::function<bool()>& pred, int timeoutMs);

}  // namespace engine::host
