#pragma once
// The names of the app's scenes and overlays, as they are registered and
// asked for; nowhere else are they written out.

#include "qd/sceneNames.h"

namespace brevola {

// The framework goes home to this scene (qd::App::goHome).
inline constexpr const char* kHomeScene = qd::kHomeScene;
inline constexpr const char* kSceneStartEdit = "sceneStartEdit";
inline constexpr const char* kSceneEditSession = "sceneEditSession";
inline constexpr const char* kSceneResetEdit = "sceneResetEdit";
inline constexpr const char* kSceneEditList = "sceneEditList";
inline constexpr const char* kSceneAbout = "sceneAbout";
inline constexpr const char* kSceneHelp = "sceneHelp";
inline constexpr const char* kOverlayHelp = "overlayHelp";

}  // namespace brevola
