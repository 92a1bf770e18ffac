#pragma once
// Private to the engine: where the stage lies in a host's window.
//
// A phone's screen keeps its shape, and the scenes lay themselves out once,
// from the visible area, when they are built. A desktop window can take any
// shape at any time, so the stage does not follow it: it keeps the design
// area's portrait shape, as large as the window allows, centred, with black
// bars beside it or above and below it. A resize changes only the scale.

namespace engine::host::detail {

// In window pixels.
struct StagePlace {
    double x = 0, y = 0, width = 0, height = 0;
};

// The stage's place in a window of this size (pixels).
StagePlace stagePlaceIn(double windowWidth, double windowHeight);

// The window is now this size (pixels): the stage is placed in it and the
// screen's pixel size becomes the stage's.
void placeStageInWindow(double windowWidth, double windowHeight);
// The stage's place since the last placeStageInWindow (the whole window
// when the screen size was set otherwise since).
StagePlace stagePlace();

}  // namespace engine::host::detail
