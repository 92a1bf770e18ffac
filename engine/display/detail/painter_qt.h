#pragma once
// Private to the engine: painting the display tree with a QPainter.
#include <QPainter>

#include "engine/display/display.h"

namespace engine::display::qt {

// Paints the whole stage; the painter's device is the screen at contentArea()'s pixel size.
void paintStage(QPainter& painter);
// Paints one object (and its children) with the painter's current transform as content space.
void paintObject(QPainter& painter, const DisplayObject& object);

}  // namespace engine::display::qt
