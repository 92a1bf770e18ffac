#include "engine/host/detail/window_qt.h"

#include <QPointer>

#include "engine/display/stage.h"

namespace engine::host {

namespace {

QPointer<QWidget> canvas;

// Logical widget pixels per content unit.
double widgetScale() {
    double dpr = canvas ? canvas->devicePixelRatioF() : 1.0;
    return display::contentArea().scale / (dpr > 0 ? dpr : 1.0);
}

}  // namespace

QWidget* canvasWidget() { return canvas.data(); }

void setCanvasWidget(QWidget* widget) { canvas = widget; }

QRect contentRectToWidget(double x, double y, double width, double height) {
    const auto& area = display::contentArea();
    double s = widgetScale();
    double left = (x - area.screenOriginX) * s, top = (y - area.screenOriginY) * s;
    double right = (x + width - area.screenOriginX) * s, bottom = (y + height - area.screenOriginY) * s;
    return QRect(qRound(left), qRound(top), qRound(right) - qRound(left), qRound(bottom) - qRound(top));
}

display::Point widgetToContent(QPointF point) {
    const auto& area = display::contentArea();
    double s = widgetScale();
    return {area.screenOriginX + point.x() / s, area.screenOriginY + point.y() / s};
}

}  // namespace engine::host
