#pragma once
// The start script: loads the framework and the app's main module, prepares
// the platform, calls initGame and hands on a push notification that launched
// the app. Hosts call it once, after the engine configuration (app/config.h).

#include <nlohmann/json.hpp>

namespace brevola {

// launchArgs: the launch arguments (null when there are none); a push
// notification that launched the app is their member "notification".
void startApp(const nlohmann::json& launchArgs = nullptr);

// Registers the app's scenes with the scene manager.
void registerAppScenes();

}  // namespace brevola
