// Geometry of the display tree and the letterboxed content area.
#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"

namespace engine::display {
namespace {

// Builds small display trees, then compares their content-space points, bounds, hits and
// properties with coordinates worked out by hand. The tree tests use detached objects without a
// host, so the topmost object's own position already counts in content coordinates. Only the
// letterbox test creates hosts, because contentArea() follows the host's pixel size. Within a test
// the same objects are changed step by step, so an expectation depends on the assignments before
// it.
constexpr double kEps = 1e-9;

// Takes the left, top, right and bottom edges, not a width and height. The tolerance is wider than
// kEps to leave room for rounding in rotated corners.
void expectBounds(const Bounds& b, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(b.xMin, x0, 1e-6);
    EXPECT_NEAR(b.yMin, y0, 1e-6);
    EXPECT_NEAR(b.xMax, x1, 1e-6);
    EXPECT_NEAR(b.yMax, y1, 1e-6);
}

TEST(DisplayGeometry, AnchorsPlaceTheRectangleAroundItsPosition) {
    struct Case {
        double ax, ay;
        double x0, y0, x1, y1;
    };
    // The left edge is x - anchorX * width and the top is y - anchorY * height. Anchor (0, 1) with
    // the 40 x 20 rectangle at (100, 100) gives x from 100 to 140 and y from 100 - 20 = 80 to 100.
    const Case cases[] = {
        {0.5, 0.5, 80, 90, 120, 110},
        {0, 0, 100, 100, 140, 120},
        {1, 1, 60, 80, 100, 100},
        {0, 1, 100, 80, 140, 100},
    };
    for (const auto& c : cases) {
        Rect r(40, 20);
        r.x = 100, r.y = 100, r.anchorX = c.ax, r.anchorY = c.ay;
        SCOPED_TRACE(testing::Message() << "anchor " << c.ax << "," << c.ay);
        expectBounds(r.contentBounds(), c.x0, c.y0, c.x1, c.y1);
    }
}

TEST(DisplayGeometry, NestedGroupsRotationAndMirroring) {
    auto outer = std::make_shared<Group>();
    outer->x = 100, outer->y = 50;
    auto inner = outer->addGroup();
    inner->x = 10, inner->y = 20, inner->xScale = 2, inner->yScale = 2;
    auto r = inner->addRect(5, 5, 10, 4);  // centre at (5,5) in inner

    // Groups sit at their origin: centre = outer + inner + 2 * (5,5).
    Point c = r->localToContent(0, 0);
    EXPECT_NEAR(c.x, 120, kEps);
    EXPECT_NEAR(c.y, 80, kEps);
    // The inner scale doubles 10 x 4 to 20 x 8, so the box reaches 10 and 4 units from the centre
    // (120, 80).
    expectBounds(r->contentBounds(), 110, 76, 130, 84);

    // 90 degrees clockwise: local +x points down the screen.
    inner->rotation = 90;
    // Subtracting the mapped centre cancels all translation, leaving just the direction and length
    // of one local unit, which is 2 at this scale.
    Point along = r->localToContent(1, 0);
    Point centre = r->localToContent(0, 0);
    EXPECT_NEAR(along.x - centre.x, 0, 1e-6);
    EXPECT_NEAR(along.y - centre.y, 2, 1e-6);
    // The quarter turn swaps the extents: 20 x 8 becomes 8 x 20.
    expectBounds(r->contentBounds(), centre.x - 4, centre.y - 10, centre.x + 4, centre.y + 10);

    // A negative scale mirrors: local +x points left.
    inner->rotation = 0;
    inner->xScale = -2;
    Point mirrored = r->localToContent(1, 0);
    EXPECT_NEAR(mirrored.x - r->localToContent(0, 0).x, -2, 1e-6);
    EXPECT_NEAR(r->localToContent(0, 0).x, 100, 1e-6);  // 110 - 2 * 5

    // Round trip through an awkward transform.
    inner->rotation = 33;
    // xScale is still -2 here, so contentToLocal has to undo a mirror, an uneven scale and a
    // rotation together.
    inner->yScale = 0.7;
    for (Point p : {Point{0, 0}, Point{3, -7}, Point{-12.5, 40}}) {
        Point content = r->localToContent(p.x, p.y);
        Point back = r->contentToLocal(content.x, content.y);
        EXPECT_NEAR(back.x, p.x, 1e-6);
        EXPECT_NEAR(back.y, p.y, 1e-6);
    }
}

TEST(DisplayGeometry, GroupAndContainerBounds) {
    auto g = std::make_shared<Group>();
    g->x = 50, g->y = 50;
    g->addRect(0, 0, 20, 20);
    g->addRect(40, 10, 20, 20);
    // The children span -10 to 50 across and -10 to 20 down, hence 60 x 30. The group's origin is
    // not a corner of that extent, so its content bounds start at 50 - 10 = 40.
    EXPECT_DOUBLE_EQ(g->width(), 60);
    EXPECT_DOUBLE_EQ(g->height(), 30);
    expectBounds(g->contentBounds(), 40, 40, 100, 70);

    // anchorChildren places the children's extent by the anchor at the position.
    g->anchorChildren = true;
    // With the default centre anchor the 60 x 30 extent is centred on (50, 50), from 50 - 30 = 20
    // and 50 - 15 = 35.
    expectBounds(g->contentBounds(), 20, 35, 80, 65);
    g->anchorX = 0, g->anchorY = 0;
    expectBounds(g->contentBounds(), 50, 50, 110, 80);

    // A container has its own size; children are relative to its centre.
    auto c = std::make_shared<Container>(100, 60);
    c->x = 200, c->y = 300;
    auto inside = c->addRect(0, 0, 500, 10);
    // The 500 wide child does not widen the container, whose box stays 200 ± 50 by 300 ± 30.
    expectBounds(c->contentBounds(), 150, 270, 250, 330);
    Point p = inside->localToContent(0, 0);
    EXPECT_NEAR(p.x, 200, kEps);
    EXPECT_NEAR(p.y, 300, kEps);
    c->anchorX = 0, c->anchorY = 0;  // the centre moves with the box
    // The box now starts at (200, 300), so its centre, and the child with it, moves to (250, 330).
    p = inside->localToContent(0, 0);
    EXPECT_NEAR(p.x, 250, kEps);
    EXPECT_NEAR(p.y, 330, kEps);
    EXPECT_TRUE(c->hitsContentPoint(201, 301));
    EXPECT_FALSE(c->hitsContentPoint(199, 301));
}

TEST(DisplayGeometry, HitsFollowTheShape) {
    Circle circle(10);
    circle.x = 50, circle.y = 50;
    // (57, 57) is about 9.9 from the centre and (59, 59) about 12.7, against a radius of 10.
    EXPECT_TRUE(circle.hitsContentPoint(57, 57));
    EXPECT_FALSE(circle.hitsContentPoint(59, 59));  // inside the box, outside the circle

    Rect r(20, 10);
    r.x = 100, r.y = 100, r.rotation = 90;
    // Turned, the 20 x 10 box reaches 10 up and down but only 5 sideways, so an offset of 8 hits
    // below and misses to the right.
    EXPECT_TRUE(r.hitsContentPoint(100, 108));
    EXPECT_FALSE(r.hitsContentPoint(108, 100));
    r.xScale = 0;  // degenerate transform: no hits, no crash
    EXPECT_FALSE(r.hitsContentPoint(100, 100));

    Line line(10, 10, 30, 50);
    // The appended point is in the same coordinates as the first two, not relative to the last
    // one.
    line.append(0, 60);
    expectBounds(line.contentBounds(), 0, 10, 30, 60);
}

TEST(DisplayGeometry, EffectiveVisibilityLooksAtEveryParent) {
    auto g = std::make_shared<Group>();
    auto inner = g->addGroup();
    auto r = inner->addRect(0, 0, 10, 10);
    EXPECT_TRUE(r->effectivelyVisible());
    g->alpha = 0;
    EXPECT_FALSE(r->effectivelyVisible());
    // Restored first, so that the hidden inner group is the sole cause of the next result.
    g->alpha = 1;
    inner->visible = false;
    EXPECT_FALSE(r->effectivelyVisible());
}

TEST(DisplayGeometry, AnimatedValuesMapToProperties) {
    Rect r(10, 20);
    using P = time::Property;
    const std::pair<P, double> values[] = {{P::X, 5},       {P::Y, 6},         {P::Alpha, 0.25}, {P::XScale, -1},
                                           {P::YScale, 3},  {P::Rotation, 45}, {P::Width, 30},   {P::Height, 40},
                                           {P::AnchorX, 0}, {P::AnchorY, 1}};
    for (auto [p, v] : values) {
        r.setAnimatedValue(p, v);
        EXPECT_DOUBLE_EQ(r.animatedValue(p), v) << static_cast<int>(p);
    }
    Image img("no/such/image.png", 10, 10);
    // One blur is written as a property and read as a field, the other also read back as a
    // property. The missing file does not matter to either.
    img.setAnimatedValue(P::BlurX, 12);
    img.setAnimatedValue(P::BlurY, 4);
    EXPECT_DOUBLE_EQ(img.blurX, 12);
    EXPECT_DOUBLE_EQ(img.animatedValue(P::BlurY), 4);
}

TEST(DisplayContentArea, LetterboxMetrics) {
    struct Case {
        double pw, ph;
        double scale, visibleW, visibleH, originX, originY;
    };
    // The scale is the smaller of pw / 320 and ph / 480, and the other axis shows extra content,
    // split evenly. For 1536 x 2048 that is min(4.8, 4.267), so the visible width is 360 and the
    // left edge lies at (320 - 360) / 2 = -20.
    const Case cases[] = {
        {640, 960, 2, 320, 480, 0, 0},
        {320, 480, 1, 320, 480, 0, 0},
        {750, 1334, 750.0 / 320, 320, 1334 / (750.0 / 320), 0, (480 - 1334 / (750.0 / 320)) / 2},
        {1080, 1920, 1080.0 / 320, 320, 1920 / (1080.0 / 320), 0, (480 - 1920 / (1080.0 / 320)) / 2},
        {1536, 2048, 2048.0 / 480, 1536 / (2048.0 / 480), 480, (320 - 1536 / (2048.0 / 480)) / 2, 0},  // wider
        {960, 480, 1, 960, 480, -320, 0},  // landscape-wide screen
    };
    for (const auto& c : cases) {
        host::TestHost host({.pixelWidth = c.pw, .pixelHeight = c.ph});
        const ContentArea& a = contentArea();
        SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph);
        EXPECT_NEAR(a.scale, c.scale, 1e-9);
        EXPECT_NEAR(a.visibleWidth, c.visibleW, 1e-9);
        EXPECT_NEAR(a.visibleHeight, c.visibleH, 1e-9);
        EXPECT_NEAR(a.screenOriginX, c.originX, 1e-9);
        EXPECT_NEAR(a.screenOriginY, c.originY, 1e-9);
        // Until setSafeArea is called, the safe area matches the visible area.
        EXPECT_NEAR(a.safeX, a.screenOriginX, 1e-9);
        EXPECT_NEAR(a.safeHeight, a.visibleHeight, 1e-9);
        EXPECT_DOUBLE_EQ(a.centerX(), 160);
    }
    host::TestHost host;
    setSafeArea(0, 20, 320, 440);
    EXPECT_DOUBLE_EQ(contentArea().safeY, 20);
    EXPECT_DOUBLE_EQ(contentArea().safeHeight, 440);
}

}  // namespace
}  // namespace engine::display
