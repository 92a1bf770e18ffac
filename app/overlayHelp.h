#pragma once

#include "app/sceneNames.h"
// The help overlays: the five-page tutorial "overlayHelp" (app/overlayHelp.cpp)
// and the web-view help pages "overlayHelp-EditSession",
// "overlayHelp-NewRecording" and "overlayHelp-UserGuide"
// (app/overlayHelp-pages.cpp).

namespace brevola {

inline constexpr int kHelpPageCount = 5;

void registerOverlayHelp();
void registerHelpPageOverlays();

}  // namespace brevola
