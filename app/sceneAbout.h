#pragma once
// The title-only scene "sceneAbout": a background and the header "Settings", nothing else.

namespace brevola {

inline constexpr const char* kSceneAbout = "sceneAbout";
void registerSceneAbout();

}  // namespace brevola
