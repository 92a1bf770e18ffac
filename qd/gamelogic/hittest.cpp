#include "qd/gamelogic/hittest.h"

#include <algorithm>
#include <cmath>

namespace qd::gamelogic::hittest {

bool insidePolygon(const std::vector<Point>& polygon, Point p) {
    bool inside = false;
    if (polygon.empty()) return inside;
    std::size_t j = polygon.size() - 1;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point& pi = polygon[i];
        const Point& pj = polygon[j];
        // The condition keeps yi != yj, so the division below is safe.
        if ((pi.y < p.y && pj.y >= p.y) || (pj.y < p.y && pi.y >= p.y)) {
            if (pi.x + (p.y - pi.y) / (pj.y - pi.y) * (pj.x - pi.x) < p.x) inside = !inside;
        }
        j = i;
    }
    return inside;
}

SlopeIntercept slopeIntercept(double x1, double y1, double x2, double y2) {
    double m = (y2 - y1) / (x2 - x1);
    return {m, y1 - m * x1};
}

int orientateLine(double x1, double y1, double x2, double y2) {
    if (x1 == x2) return 1;
    if (y1 == y2) return -1;
    return 0;
}

namespace {

bool within(double v, double a, double b, double eps) { return v >= std::min(a, b) - eps && v <= std::max(a, b) + eps; }

// Where the segment (x1, y1)-(x2, y2) meets the edge (x3, y3)-(x4, y4): the
// meeting point of the two lines must lie on both pieces. Parallel lines
// (d = 0) give no finite point and no crossing.
bool lineCrossesEdge(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
    double d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (d == 0) return false;
    double a = x1 * y2 - y1 * x2;
    double b = x3 * y4 - y3 * x4;
    double px = (a * (x3 - x4) - (x1 - x2) * b) / d;
    double py = (a * (y3 - y4) - (y1 - y2) * b) / d;
    // Rounding of the meeting point must not lose a crossing at a corner.
    double scale = 1 + std::max({std::abs(x1), std::abs(y1), std::abs(x2), std::abs(y2), std::abs(x3), std::abs(y3),
                                 std::abs(x4), std::abs(y4)});
    double eps = 1e-9 * scale;
    return within(px, x3, x4, eps) && within(py, y3, y4, eps) && within(px, x1, x2, eps) && within(py, y1, y2, eps);
}

}  // namespace

bool lineRect(double x, double y, double w, double h, double x1, double y1, double x2, double y2) {
    // Both points on the far side of one of the rectangle's edges: no meeting.
    if ((y1 < y && y2 < y) || (y1 > y + h && y2 > y + h) || (x1 < x && x2 < x) || (x1 > x + w && x2 > x + w))
        return false;
    // For an axis-parallel segment that is all it takes.
    if (orientateLine(x1, y1, x2, y2) != 0) return true;
    // A slanted segment meets it when one of its points lies inside, or when it crosses an edge.
    auto inside = [&](double px, double py) { return px >= x && px <= x + w && py >= y && py <= y + h; };
    if (inside(x1, y1) || inside(x2, y2)) return true;
    return lineCrossesEdge(x1, y1, x2, y2, x, y, x + w, y) ||          // top
           lineCrossesEdge(x1, y1, x2, y2, x, y + h, x + w, y + h) ||  // bottom
           lineCrossesEdge(x1, y1, x2, y2, x, y, x, y + h) ||          // left
           lineCrossesEdge(x1, y1, x2, y2, x + w, y, x + w, y + h);    // right
}

bool hasCollidedRect(const Bounds& a, const Bounds& b) {
    bool onX = (a.xMin <= b.xMin && a.xMax >= b.xMin) || (a.xMin >= b.xMin && a.xMin <= b.xMax);
    bool onY = (a.yMin <= b.yMin && a.yMax >= b.yMin) || (a.yMin >= b.yMin && a.yMin <= b.yMax);
    return onX && onY;
}

namespace {
bool hasBounds(const engine::display::DisplayObject* o) { return o && !o->removed(); }
}  // namespace

bool hasCollidedRect(const engine::display::DisplayObject* a, const engine::display::DisplayObject* b) {
    if (!hasBounds(a) || !hasBounds(b)) return false;
    return hasCollidedRect(a->contentBounds(), b->contentBounds());
}

double computeOverlapPct(const Bounds& a, const Bounds& b) {
    if (!hasCollidedRect(a, b)) return 0;
    double area = a.width() * a.height();
    if (!(area > 0)) return 0;  // nothing of a to cover
    double overlap = (std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin)) *
                     (std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin));
    return overlap / area * 100;
}

double computeOverlapPct(const engine::display::DisplayObject* a, const engine::display::DisplayObject* b) {
    if (!hasBounds(a) || !hasBounds(b)) return 0;
    return computeOverlapPct(a->contentBounds(), b->contentBounds());
}

}  // namespace qd::gamelogic::hittest
