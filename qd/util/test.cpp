/*
 * Searches a route through a few fixed points and reports the x coordinate of each stop. findPath
 * works on indices into the point list, with one array each for cost, predecessor and open or
 * closed state; run turns the resulting indices back into coordinates.
 */
#include "qd/util/test.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "qd/debuglog.h"

namespace qd::test {
namespace {

struct Point {
    double x, y;
};

double distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A* from points[from] to points[to]; two points are neighbours when they
// lie at most `reach` apart. Gives the indices of the path (empty when none).
std::vector<std::size_t> findPath(const std::vector<Point>& points, std::size_t from, std::size_t to, double reach) {
    const std::size_t n = points.size();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> cost(n, inf);
    // The index n stands for "no predecessor"; the start keeps it, which ends the walk back from
    // the target.
    std::vector<std::size_t> previous(n, n);
    std::vector<bool> open(n, false), closed(n, false);
    cost[from] = 0;
    open[from] = true;
    while (true) {
        std::size_t best = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (!open[i]) continue;
            // Cost so far plus the straight line to the target. That line is never longer than a
            // real route, so a closed point's cost is final and need not be reopened.
            if (best == n ||
                cost[i] + distance(points[i], points[to]) < cost[best] + distance(points[best], points[to]))
                best = i;
        }
        if (best == n) return {};
        if (best == to) break;
        open[best] = false;
        closed[best] = true;
        for (std::size_t i = 0; i < n; ++i) {
            const double step = distance(points[best], points[i]);
            if (closed[i] || i == best || step > reach) continue;
            if (cost[best] + step < cost[i]) {
                cost[i] = cost[best] + step;
                previous[i] = best;
                open[i] = true;
            }
        }
    }
    std::vector<std::size_t> path;
    for (std::size_t i = to; i != n; i = previous[i]) path.insert(path.begin(), i);
    return path;
}

}  // namespace

std::vector<double> run() {
    const std::vector<Point> points{{0, 0}, {4, 0}, {4, 3}, {8, 3}};
    std::vector<double> xs;
    // Points 0 and 2 are 5 apart and 1 and 3 also 5, both beyond 4.5, so the path visits all four
    // points and gives 0, 4, 4, 8.
    for (std::size_t i : findPath(points, 0, points.size() - 1, 4.5)) {
        xs.push_back(points[i].x);
        qd::print(points[i].x);
    }
    return xs;
}

}  // namespace qd::test
