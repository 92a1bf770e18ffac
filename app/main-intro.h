#pragma once

#include "app/sceneNames.h"
// The home screen, scene "main-intro": the logo, the workflow box, NEW
// RECORDING, HISTORY, HELP/INFO, SETTINGS, the sync-code box and the feedback
// strip. Each entry builds it afresh; the build also asks the sync gateway for
// a code when none is stored and makes the hidden web view of the time service.

namespace brevola {

// Registers the scene under "main-intro".
void registerHomeScene();

}  // namespace brevola
