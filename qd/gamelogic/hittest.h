#pragma once
// Plain geometry tests for a host game's code: point in polygon, slope and
// intercept of a line, the orientation of a line, segment against rectangle,
// overlap of two objects' bounds and the share of one object's bounds that
// another covers. Everything is in screen coordinates (y grows downwards).

#include <limits>
#include <vector>

#include "engine/display/display.h"

namespace qd::gamelogic::hittest {

using engine::display::Bounds;
using engine::display::Point;

static_assert(std::numeric_limits<double>::is_iec559, "slopeIntercept relies on IEEE division");

// Even-odd crossing count; the last point joins the first. A point on the
// left or top border counts as outside, on the right or bottom border as inside.
bool insidePolygon(const std::vector<Point>& polygon, Point p);
// Any record with a `polygon` list of points.
template <class Shape>
requires requires(const Shape& s) { s.polygon; }
bool insidePolygon(const Shape& shape, Point p) { return insidePolygon(shape.polygon, p); }

struct SlopeIntercept {
    double slope = 0;
    double intercept = 0;
};
// m = (y2 - y1) / (x2 - x1), intercept = y1 - m * x1. A vertical line gives an
// infinite or undefined (NaN) slope by floating-point division.
SlopeIntercept slopeIntercept(double x1, double y1, double x2, double y2);

// 1 when the line is vertical (two equal points included), -1 when it is
// horizontal, 0 otherwise.
int orientateLine(double x1, double y1, double x2, double y2);

// Whether the segment from (x1, y1) to (x2, y2) meets the rectangle with top
// left corner (x, y) and size w x h (edges and corners included).
bool lineRect(double x, double y, double w, double h, double x1, double y1, double x2, double y2);

// Whether two bounds overlap; touching edges count.
bool hasCollidedRect(const Bounds& a, const Bounds& b);
// The same for two objects' content bounds; false when either object is
// missing or removed from the display.
bool hasCollidedRect(const engine::display::DisplayObject* a, const engine::display::DisplayObject* b);

// The percentage (0 to 100) of a's bounds covered by b's; 0 when they do not
// collide or when a's bounds have no area. Not symmetric.
double computeOverlapPct(const Bounds& a, const Bounds& b);
double computeOverlapPct(const engine::display::DisplayObject* a, const engine::display::DisplayObject* b);

}  // namespace qd::gamelogic::hittest
