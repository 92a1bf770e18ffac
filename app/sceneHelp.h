#pragma once
// The title-only scene "sceneHelp": a background and the header "How It Works", nothing else.

namespace brevola {

inline constexpr const char* kSceneHelp = "sceneHelp";
void registerSceneHelp();

}  // namespace brevola
