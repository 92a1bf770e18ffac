#pragma once

#include "app/sceneNames.h"
// The title-only scene "sceneHelp": a background and the header "How It Works", nothing else.

namespace brevola {

void registerSceneHelp();

}  // namespace brevola
