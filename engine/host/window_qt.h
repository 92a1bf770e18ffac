#pragma once
// Private to the engine: the desktop host's window, for native widgets that
// draw above the canvas. nullptr on the test host.
#include <QWidget>

namespace engine::host {

QWidget* canvasWidget();
// Content coordinates -> pixels of the canvas widget.
QRect contentRectToWidget(double x, double y, double width, double height);

}  // namespace engine::host
