/*
 * Converts between content coordinates and the canvas widget's logical pixels. Both directions use
 * the same scale and stage origin, each divided by the device pixel ratio, so they undo each other
 * apart from the rounding to whole pixels. Without a canvas the ratio counts as 1.
 */
#include "engine/host/detail/window_qt.h"

#include <QPointer>

#include "engine/display/stage.h"
#include "engine/host/detail/stage_place.h"

namespace engine::host {

namespace {

// Becomes null by itself when Qt destroys the widget; it does not own it.
QPointer<QWidget> canvas;

// Logical widget pixels per content unit.
double widgetScale() {
    double dpr = canvas ? canvas->devicePixelRatioF() : 1.0;
    return display::contentArea().scale / (dpr > 0 ? dpr : 1.0);
}

// The stage's top-left corner in logical widget pixels.
QPointF stageOrigin() {
    const detail::StagePlace place = detail::stagePlace();
    double dpr = canvas ? canvas->devicePixelRatioF() : 1.0;
    if (dpr <= 0) dpr = 1;
    return {place.x / dpr, place.y / dpr};
}

}  // namespace

QWidget* canvasWidget() { return canvas.data(); }

void setCanvasWidget(QWidget* widget) { canvas = widget; }

QRect contentRectToWidget(double x, double y, double width, double height) {
    const auto& area = display::contentArea();
    const double s = widgetScale();
    const QPointF o = stageOrigin();
    double left = o.x() + (x - area.screenOriginX) * s, top = o.y() + (y - area.screenOriginY) * s;
    double right = o.x() + (x + width - area.screenOriginX) * s, bottom = o.y() + (y + height - area.screenOriginY) * s;
    // Rounds the edges and takes the size from them, so rectangles sharing an edge stay flush:
    // 10.4 to 20.6 gives left 10, width 11.
    return QRect(qRound(left), qRound(top), qRound(right) - qRound(left), qRound(bottom) - qRound(top));
}

display::Point widgetToContent(QPointF point) {
    const auto& area = display::contentArea();
    const double s = widgetScale();
    const QPointF o = stageOrigin();
    return {area.screenOriginX + (point.x() - o.x()) / s, area.screenOriginY + (point.y() - o.y()) / s};
}

}  // namespace engine::host
