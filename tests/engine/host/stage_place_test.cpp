// The stage in a desktop window of any shape keeps the design area's portrait
// shape: as large as fits, centred, with bars; the visible area stays the
// design area, so what the scenes laid out stays on the stage.
#include "engine/host/detail/stage_place.h"

#include <gtest/gtest.h>

#include "engine/display/stage.h"
#include "engine/host/test_host.h"

namespace {

using engine::host::TestHost;
using engine::host::detail::stagePlace;
using engine::host::detail::stagePlaceIn;

TEST(StagePlace, DesignShapeAsLargeAsFitsCentredInTheWindow) {
    TestHost host;  // design area 320 x 480
    struct Case {
        double windowW, windowH;
        double x, y, w, h;
    };
    const Case cases[] = {
        {640, 960, 0, 0, 640, 960},                         // the window the host opens
        {900, 600, 250, 0, 400, 600},                       // landscape: bars left and right
        {640, 1200, 0, 120, 640, 960},                      // taller: bars above and below
        {641, 960, 0, 0, 640, 960},                         // an odd pixel goes to the right-hand bar
        {300, 300, 50, 0, 200, 300},   {0, 0, 0, 0, 1, 1},  // a window of nothing still has a stage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowW) + " x " + std::to_string(c.windowH));
        const auto p = stagePlaceIn(c.windowW, c.windowH);
        EXPECT_DOUBLE_EQ(p.x, c.x);
        EXPECT_DOUBLE_EQ(p.y, c.y);
        EXPECT_DOUBLE_EQ(p.width, c.w);
        EXPECT_DOUBLE_EQ(p.height, c.h);
    }
}

TEST(StagePlace, EveryResizeKeepsTheVisibleAreaTheDesignArea) {
    TestHost host;
    const auto& area = engine::display::contentArea();
    for (auto [w, h] : {std::pair{900.0, 600.0}, {640.0, 960.0}, {1280.0, 720.0}, {500.0, 1400.0}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        host.resizeWindow(w, h);
        EXPECT_DOUBLE_EQ(area.visibleWidth, 320);
        EXPECT_DOUBLE_EQ(area.visibleHeight, 480);
        EXPECT_DOUBLE_EQ(area.screenOriginX, 0);
        EXPECT_DOUBLE_EQ(area.screenOriginY, 0);
        EXPECT_DOUBLE_EQ(area.scale, stagePlace().width / 320);
        EXPECT_DOUBLE_EQ(area.pixelWidth, stagePlace().width);
    }
    // A screen size set otherwise (a taller phone) is the whole window again.
    engine::display::setScreenSize(640, 1136);
    EXPECT_DOUBLE_EQ(stagePlace().x, 0);
    EXPECT_DOUBLE_EQ(stagePlace().height, 1136);
}

}  // namespace
