// The geometry tests: polygon, lines, segment against rectangle, bounds overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/display/display.h"
#include "engine/host/test_host.h"
#include "qd/gamelogic/hittest.h"

namespace {

namespace ht = qd::gamelogic::hittest;
using engine::display::Bounds;
using engine::display::Point;

struct Shape {
    std::vector<Point> polygon;
};

TEST(HitTest, InsidePolygonCountsCrossings) {
    Shape square{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {{5, 5}, true},
        {{15, 5}, false},
        {{-1, 5}, false},
        // The left and top borders are outside, the right and bottom ones inside.
        {{0, 5}, false},
        {{5, 0}, false},
        {{10, 5}, true},
        {{5, 10}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ht::insidePolygon(square, c.p), c.inside) << c.p.x << "," << c.p.y;
    }
    // A concave shape (a "U"): the notch is outside.
    Shape u{{{0, 0}, {3, 0}, {3, 7}, {7, 7}, {7, 0}, {10, 0}, {10, 10}, {0, 10}}};
    EXPECT_FALSE(ht::insidePolygon(u, {5, 3}));
    EXPECT_TRUE(ht::insidePolygon(u, {5, 8}));
    EXPECT_TRUE(ht::insidePolygon(u, {1, 3}));
    EXPECT_FALSE(ht::insidePolygon(Shape{}, {0, 0}));
}

TEST(HitTest, SlopeInterceptAndOrientation) {
    auto si = ht::slopeIntercept(1, 3, 3, 7);
    EXPECT_DOUBLE_EQ(si.slope, 2);
    EXPECT_DOUBLE_EQ(si.intercept, 1);
    EXPECT_TRUE(std::isinf(ht::slopeIntercept(2, 0, 2, 5).slope));
    EXPECT_TRUE(std::isnan(ht::slopeIntercept(2, 5, 2, 5).slope));

    EXPECT_EQ(ht::orientateLine(2, 0, 2, 5), 1);
    EXPECT_EQ(ht::orientateLine(2, 5, 2, 5), 1);  // two equal points count as vertical
    EXPECT_EQ(ht::orientateLine(0, 4, 9, 4), -1);
    EXPECT_EQ(ht::orientateLine(0, 0, 1, 1), 0);
}

TEST(HitTest, SegmentAgainstRectangle) {
    struct Case {
        double x1, y1, x2, y2;
        bool meets;
    } cases[] = {
        {-5, 5, -1, 5, false},   // horizontal, left of it
        {-5, 5, 15, 5, true},    // horizontal, through it
        {5, -5, 5, 15, true},    // vertical, through it
        {5, 11, 5, 30, false},   // vertical, below it
        {-5, -4, 15, 16, true},  // slanted, through two edges
        {2, 3, 6, 8, true},      // slanted, wholly inside
        {7, 12, 12, 7, true},    // slanted, cutting the bottom right corner
        {8, 12, 12, 8, true},    // slanted, touching the corner (10, 10) only
        {-3, 5, 5, -3, true},    // slanted, cutting the top left corner
        // Slanted and far away: its prolongation would pass through (9, 10),
        // but the segment itself does not meet the rectangle.
        {20, 21, 30, 31, false},
        {9, 13, 13, 9, false},  // slanted, passing by the corner
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ht::lineRect(0, 0, 10, 10, c.x1, c.y1, c.x2, c.y2), c.meets)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST(HitTest, BoundsOverlapAndCoveredShare) {
    Bounds a{0, 0, 10, 10};
    Bounds b{0, 0, 20, 20};
    EXPECT_TRUE(ht::hasCollidedRect(a, b));
    EXPECT_DOUBLE_EQ(ht::computeOverlapPct(a, b), 100);
    EXPECT_DOUBLE_EQ(ht::computeOverlapPct(b, a), 25);

    Bounds touching{10, 0, 20, 10};
    EXPECT_TRUE(ht::hasCollidedRect(a, touching));
    EXPECT_DOUBLE_EQ(ht::computeOverlapPct(a, touching), 0);

    Bounds shifted{5, 5, 15, 15};
    EXPECT_DOUBLE_EQ(ht::computeOverlapPct(a, shifted), 25);
    Bounds apartOnY{0, 11, 10, 20};
    EXPECT_FALSE(ht::hasCollidedRect(a, apartOnY));
    EXPECT_DOUBLE_EQ(ht::computeOverlapPct(a, apartOnY), 0);

    // A line of no area inside b: nothing to cover, and no division by zero.
    Bounds flat{2, 5, 8, 5};
    EXPECT_TRUE(ht::hasCollidedRect(flat, b));
    EXPECT_DOUBLE_EQ(ht::computeOverlapPct(flat, b), 0);
}

TEST(HitTest, ObjectsAreComparedByTheirContentBounds) {
    engine::host::TestHost host;
    engine::display::Group world;
    auto small = world.addRect(15, 15, 10, 10);  // 10..20 x 10..20
    auto big = world.addRect(20, 20, 20, 20);    // 10..30 x 10..30
    EXPECT_TRUE(ht::hasCollidedRect(small.get(), big.get()));
    EXPECT_DOUBLE_EQ(ht::computeOverlapPct(big.get(), small.get()), 25);
    EXPECT_FALSE(ht::hasCollidedRect(small.get(), nullptr));
    EXPECT_DOUBLE_EQ(ht::computeOverlapPct(nullptr, big.get()), 0);
    small->removeSelf();
    EXPECT_FALSE(ht::hasCollidedRect(small.get(), big.get()));
}

}  // namespace
