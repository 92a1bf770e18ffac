#pragma once

#include "app/sceneNames.h"
// The title-only scene "sceneAbout": a background and the header "Settings", nothing else.

namespace brevola {

void registerSceneAbout();

}  // namespace brevola
