#pragma once
// Private to the engine: the desktop host's window, for native widgets that
// draw above the canvas. nullptr on the test host.
#include <QPointF>
#include <QRect>
#include <QWidget>

#include "engine/display/display.h"

namespace engine::host {

QWidget* canvasWidget();
// Content coordinates -> pixels of the canvas widget (its logical pixels).
QRect contentRectToWidget(double x, double y, double width, double height);
// A point of the canvas widget (logical pixels) -> content coordinates.
display::Point widgetToContent(QPointF point);

// The desktop host sets its canvas here (nullptr when it goes).
void setCanvasWidget(QWidget* widget);

}  // namespace engine::host
