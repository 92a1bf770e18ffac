// The progress path scene: stacking the maps, the start position, culling,
// dragging with inertia, the bounce past the bottom, and the scene's steps.
#include "qd/progresspath/pathsceneinfinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "qd/progresspath/path_test_support.h"
#include "qd/progresspath/pathmain.h"

namespace {

namespace pp = qd::progresspath;
namespace display = engine::display;
using engine::input::TouchPhase;
using pathtest::props;
using pathtest::writeJson;
using qd::Value;

// Maps of 10 x 30 tiles of 64 px: scale 0.5 on the 320-wide screen, a screen
// is 960 map px, a map 1920 map px.
constexpr double kMap = 1920;

// Level markers named 1..6 from the bottom of the map up, 300 px apart, plus
// a marker without a name and an object the host does not draw.
Value mapJson(const Value& levelset, int rows = 30) {
    Value objects = Value::array();
    for (int n = 1; n <= 6; ++n) {
        objects.push_back({{"type", "leveldisp"},
                           {"name", std::to_string(n)},
                           {"x", n % 2 ? 100 : 440},
                           {"y", 1800 - 300 * (n - 1)},
                           {"width", 60},
                           {"height", 60}});
    }
    objects.push_back({{"type", "leveldisp"}, {"name", ""}, {"x", 0}, {"y", 100}, {"width", 60}, {"height", 60}});
    objects.push_back({{"type", "tree"}, {"gid", 1}, {"x", 300}, {"y", 900}, {"width", 64}, {"height", 64}});
    Value map = {
        {"width", 10},
        {"height", rows},
        {"tilewidth", 64},
        {"tileheight", 64},
        {"tilesets", Value::array()},
        {"layers",
         {{{"type", "tilelayer"}, {"name", "ground"}},
          {{"type", "imagelayer"}, {"image", "bg.png"}, {"properties", props({{"width", 640}, {"height", rows * 64}})}},
          {{"type", "objectgroup"}, {"objects", objects}}}}};
    if (!levelset.is_null()) map["properties"] = props({{"levelset", levelset}});
    return map;
}

// The host's side: markers as numbered circles, a title on the screen layer.
struct Host {
    std::shared_ptr<pp::MapDisplay> display = std::make_shared<pp::MapDisplay>();
    int cleanups = 0;
    display::Group* screen = nullptr;
    Host() {
        display->testGet = [](const pp::MapObject& o, pp::PathState&) { return o.record["type"] == "leveldisp"; };
        display->get = [](const pp::MapObject& o, pp::PathState&) -> display::Handle {
            auto g = display::make<display::Group>(nullptr);
            const double level = o.level.value_or(0);
            g->name = std::to_string(static_cast<long long>(level));
            auto c = g->addCircle(0, 0, 34);
            c->setFillColor(level < pp::kNoLevelSet ? display::Color{0.95, 0.55, 0.1} : display::Color{0.2, 0.5, 0.9});
            c->setStrokeColor({1, 1, 1});
            c->strokeWidth = 5;
            display::TextOptions t;
            t.text = std::to_string(static_cast<long long>(std::fmod(level, 100)));
            t.fontSize = 30;
            auto label = g->addText(t);
            label->align = display::TextAlign::Center;
            return g;
        };
        display->initScreen = [this](display::Group& g) {
            screen = &g;
            display::TextOptions t;
            t.text = "World map";
            t.x = 160;
            t.y = 24;
            t.fontSize = 18;
            g.addText(t);
        };
        display->cleanup = [this] { ++cleanups; };
    }
};

class PathScene : public ::testing::Test {
protected:
    engine::host::TestHost host;
    qd::App& a = pathtest::freshApp();
    Host hostGame;
    pp::PathMapPtr bottom, top;

    void SetUp() override {
        writeJson("maps/m1/map.json", mapJson(100));
        writeJson("maps/m2/map.json", mapJson(nullptr));
        bottom = std::make_shared<pp::PathMap>(pp::PathMap{.mapdir = "maps/m1"});
        top = std::make_shared<pp::PathMap>(pp::PathMap{.mapdir = "maps/m2"});
    }

    void open(const Value& currentLevel) {
        engine::scene::gotoScene("main-intro");
        pp::loadinfinitepath({bottom, top}, hostGame.display, {{"currentLevel", currentLevel}});
        host.advance(50);
    }
    display::Group& view() { return engine::scene::currentScene()->view(); }
    display::Group& mapGroup() { return *static_cast<display::Group*>(view().child(1)); }
    display::Group& markers() { return *static_cast<display::Group*>(view().child(3)); }
    // The scroll position the camera shows (screen pixels).
    double shown() { return display::contentArea().safeY - mapGroup().y; }
    std::set<std::string> drawnMarkers() {
        std::set<std::string> out;
        for (const auto& c : markers().children()) out.insert(c->name);
        return out;
    }
    void dragFor(double fromY, double toY, double holdMs = 0) {
        host.touch(TouchPhase::Began, 160, fromY);
        for (int i = 1; i <= 4; ++i) {
            host.advance(20);
            host.touch(TouchPhase::Moved, 160, fromY + (toY - fromY) * i / 4);
        }
        host.advance(holdMs);
        host.touch(TouchPhase::Ended, 160, toY);
    }
};

TEST_F(PathScene, StacksTheMapsLastOnTopAndNumbersTheMarkers) {
    pp::PathState state;
    state.mapdisplay = hostGame.display;
    state.currentLevel = 103;
    std::vector<pp::PathMapPtr> path{top, bottom};  // top first, as the scene hands them over
    const auto scan = pp::scanmaps(state, path);
    EXPECT_EQ(scan.height, 60);
    EXPECT_EQ(scan.width, 10);
    EXPECT_EQ(scan.tilesize, 64);
    EXPECT_EQ(scan.layers, 2);
    EXPECT_EQ(top->mapdir, "maps/m2/");
    EXPECT_EQ(top->map["height"], 30);
    ASSERT_EQ(state.rowmap.size(), 60u);
    EXPECT_EQ(state.rowmap[0], top);
    EXPECT_EQ(state.rowmap[29], top);
    EXPECT_EQ(state.rowmap[30], bottom);

    // 2 backgrounds, 2 x 6 markers (the unnamed ones dropped), 2 trees; sorted by top.
    ASSERT_EQ(state.alllayers.size(), 16u);
    for (std::size_t i = 1; i < state.alllayers.size(); ++i) {
        EXPECT_LE(state.alllayers[i - 1]->top, state.alllayers[i]->top);
    }
    std::map<double, double> markerTops;
    for (const auto& e : state.alllayers) {
        if (e->object && e->object->level) markerTops[*e->object->level] = e->top;
        if (e->object && e->object->record["type"] == "tree") {
            EXPECT_EQ(e->object->mapdir.back(), '/');
        }
    }
    ASSERT_EQ(markerTops.size(), 12u);
    EXPECT_DOUBLE_EQ(markerTops.at(101), kMap + 1770);  // bottom map, levelset 100
    EXPECT_DOUBLE_EQ(markerTops.at(106), kMap + 270);
    EXPECT_DOUBLE_EQ(markerTops.at(pp::kNoLevelSet + 1), 1770);  // top map, no levelset
    ASSERT_TRUE(state.currentLevelObj);
    EXPECT_DOUBLE_EQ(state.currentLevelObj->top, kMap + 1170);
}

TEST_F(PathScene, OpensWithTheCurrentLevelAtMidScreen) {
    struct Case {
        Value level;
        double posy;
    };
    const Case cases[] = {
        {103, (kMap + 1170) * 0.5 - 240},
        {101, 1440},               // near the bottom: clamped to the end
        {pp::kNoLevelSet + 6, 0},  // near the top: clamped to 0
        {5, 0},                    // no marker: the top
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level.dump());
        open(c.level);
        EXPECT_NEAR(shown(), c.posy, 1e-9);
    }
}

TEST(PathSceneClamp, StrictAndLenientBounds) {
    pp::PathState s;
    s.maxy = 1440;
    s.bottomy = 960;
    s.scale = 0.5;
    struct Case {
        double p;
        bool strict;
        double want;
        bool changed;
    };
    const Case cases[] = {
        {-10, true, 0, true},     {-10, false, 0, true},      {700, true, 700, false},
        {1500, true, 1440, true}, {1500, false, 1500, false}, {1700, false, 1680, true},
    };
    for (const auto& c : cases) {
        const auto [p, changed] = pp::clampScroll(s, c.p, c.strict);
        EXPECT_DOUBLE_EQ(p, c.want) << c.p << " " << c.strict;
        EXPECT_EQ(changed, c.changed) << c.p << " " << c.strict;
    }
    // A stack shorter than the screen: every position is the (negative) end; the lenient
    // bound still allows half a screen of overshoot from there.
    s.maxy = -320;
    for (double p : {-500.0, 0.0, -320.0, 900.0}) EXPECT_DOUBLE_EQ(pp::clampScroll(s, p, true).first, -320);
    EXPECT_FALSE(pp::clampScroll(s, -320, true).second);
    EXPECT_DOUBLE_EQ(pp::clampScroll(s, -500, false).first, -320);
    EXPECT_DOUBLE_EQ(pp::clampScroll(s, -200, false).first, -200);
    EXPECT_DOUBLE_EQ(pp::clampScroll(s, 0, false).first, -80);
}

TEST(PathSceneCulling, AnElementOverlappingTheRangeIsVisible) {
    const pp::PathState s;
    struct Case {
        double top, bottom;
        bool visible;
    };
    const Case cases[] = {
        {0, 50, false},     // above
        {500, 600, false},  // below
        {80, 120, true},    // top inside
        {50, 150, true},    // bottom inside
        {120, 130, true},   // inside
        {0, 1000, true},    // taller than the range: a map's background
        {0, 100, false},    // ends on the range's top
        {400, 500, false},  // begins on its bottom
    };
    for (const auto& c : cases) {
        pp::PathElement e;
        e.top = c.top;
        e.bottom = c.bottom;
        EXPECT_EQ(pp::checkRectVisible(s, e, 100, 400), c.visible) << c.top << ".." << c.bottom;
    }
    EXPECT_TRUE(pp::checkOverlap(0, 0, 10, 10, 5, 5, 10, 10));
    EXPECT_FALSE(pp::checkOverlap(0, 0, 10, 10, 10, 0, 10, 10));
}

TEST_F(PathScene, OnlyElementsNearTheWindowAreDrawn) {
    open(103);  // window 2610..3570, range 2130..4050: the bottom map's markers
    EXPECT_EQ(drawnMarkers(), (std::set<std::string>{"101", "102", "103", "104", "105", "106"}));
    ASSERT_EQ(mapGroup().numChildren(), 1u);  // the bottom map's background
    EXPECT_DOUBLE_EQ(mapGroup().child(0)->y, kMap);

    hostGame.display->scrollToLevel(pp::kNoLevelSet + 6);  // near the top: posy 0, range -480..1440
    EXPECT_DOUBLE_EQ(shown(), 0);
    EXPECT_EQ(drawnMarkers(), (std::set<std::string>{"10000000003", "10000000004", "10000000005", "10000000006"}));
    ASSERT_EQ(mapGroup().numChildren(), 1u);
    EXPECT_DOUBLE_EQ(mapGroup().child(0)->y, 0);

    hostGame.display->scrollToLevel(104);
    EXPECT_NEAR(shown(), (kMap + 870) * 0.5 - 240, 1e-9);
    EXPECT_EQ(drawnMarkers().count("106"), 1u);
    EXPECT_EQ(drawnMarkers().count("10000000006"), 0u);
}

TEST_F(PathScene, AQuickReleaseGlidesAndASlowOneDoesNot) {
    open(5);
    dragFor(400, 300);  // up by 100: released at 100 x scale, then gliding on
    host.advance(5000);
    const double glided = shown();
    EXPECT_GT(glided, 50 + 20);
    EXPECT_LT(glided, 1440);
    host.advance(1000);
    EXPECT_DOUBLE_EQ(shown(), glided);  // the glide has ended

    open(5);
    dragFor(400, 300, 300);  // the finger rests 300 ms before it lifts
    EXPECT_NEAR(shown(), 50, 1e-9);
    host.advance(3000);
    EXPECT_NEAR(shown(), 50, 1e-9);
}

TEST_F(PathScene, PastTheBottomSpringsBackPastTheTopStops) {
    open(101);  // at the end: 1440
    ASSERT_DOUBLE_EQ(shown(), 1440);
    host.touch(TouchPhase::Began, 160, 400);
    host.advance(20);
    host.touch(TouchPhase::Moved, 160, 200);
    host.advance(40);
    EXPECT_NEAR(shown(), 1540, 1e-9);  // the overshoot shows while dragging
    host.touch(TouchPhase::Moved, 160, -400);
    host.advance(40);
    EXPECT_NEAR(shown(), 1680, 1e-9);  // at most half a screen
    host.touch(TouchPhase::Ended, 160, -400);
    host.advance(100);
    EXPECT_LT(shown(), 1680);
    EXPECT_GT(std::abs(shown() - 1440), 1);
    host.advance(2000);
    EXPECT_DOUBLE_EQ(shown(), 1440);

    open(5);
    host.touch(TouchPhase::Began, 160, 200);
    host.advance(20);
    host.touch(TouchPhase::Moved, 160, 300);
    host.advance(40);
    EXPECT_DOUBLE_EQ(shown(), 0);  // the top is a hard edge
    host.touch(TouchPhase::Ended, 160, 300);
    for (int i = 0; i < 10; ++i) {
        host.advance(200);
        EXPECT_DOUBLE_EQ(shown(), 0);
    }
}

TEST(PathSceneFrames, VelocityTracksTheFingerAndKeepsItsLastReading) {
    pp::PathState s;
    pp::touchHandler(s, {.phase = TouchPhase::Began, .y = 100, .time = 0});
    pp::onFrame(s, 0);  // the first frame only records its time
    EXPECT_FALSE(s.scrolling);
    pp::onFrame(s, 10);
    EXPECT_TRUE(s.scrolling);
    s.y = 80;
    pp::onFrame(s, 20);
    EXPECT_DOUBLE_EQ(s._velocity, -2);
    pp::onFrame(s, 30);  // the finger rests: a reading of 0
    EXPECT_DOUBLE_EQ(s._velocity, -2);
    s.y = 1e6;
    pp::onFrame(s, 40);
    EXPECT_DOUBLE_EQ(s._velocity, 4000);
    pp::touchHandler(s, {.phase = TouchPhase::Began, .y = 0, .time = 50});
    EXPECT_DOUBLE_EQ(s._velocity, 0);
}

TEST_F(PathScene, AShortStackSitsAtTheBottomOfTheScreen) {
    writeJson("maps/short/map.json", mapJson(100, 5));  // 320 map px: 160 on the screen
    pp::loadinfinitepath({std::make_shared<pp::PathMap>(pp::PathMap{.mapdir = "maps/short"})}, hostGame.display,
                         Value::object());
    host.advance(50);
    EXPECT_DOUBLE_EQ(shown(), -320);
    EXPECT_DOUBLE_EQ(mapGroup().y, 320);  // its 160 screen pixels end at the screen's bottom
    host.touch(TouchPhase::Began, 160, 400);
    host.advance(20);
    host.touch(TouchPhase::Moved, 160, 300);
    host.advance(40);
    EXPECT_DOUBLE_EQ(shown(), -270);  // follows the finger from its place
    host.touch(TouchPhase::Ended, 160, 300);
    host.advance(2100);
    EXPECT_DOUBLE_EQ(shown(), -320);
}

TEST_F(PathScene, StepsAddAndRemoveTheHandlersAndTheHostsLayer) {
    open(5);
    ASSERT_TRUE(hostGame.screen);
    EXPECT_EQ(view().children().back().get(), hostGame.screen);  // above the map
    EXPECT_EQ(hostGame.cleanups, 0);

    // Re-entering builds the same stack (the caller's list keeps its order).
    engine::scene::gotoScene("main-intro");
    host.advance(50);
    EXPECT_EQ(hostGame.cleanups, 1);
    hostGame.display->scrollToLevel(103);  // the scene is gone: nothing happens
    const auto* params = pp::pathParams();
    ASSERT_TRUE(params);
    EXPECT_EQ(params->path.front(), bottom);
    pp::loadinfinitepath(params->path, hostGame.display, {{"currentLevel", 103}});
    host.advance(50);
    EXPECT_NEAR(shown(), (kMap + 1170) * 0.5 - 240, 1e-9);

    pp::loadpath(3, hostGame.display);
    host.advance(50);
    EXPECT_EQ(engine::scene::currentSceneName(), "qd.progresspath.pathscene");
    EXPECT_EQ(hostGame.cleanups, 2);
    EXPECT_EQ(engine::scene::currentScene()->view().numChildren(), 0u);
}

TEST_F(PathScene, Screenshot) {
    // Backgrounds painted here: grass with a sandy path winding through the markers.
    for (const char* dir : {"maps/m1", "maps/m2"}) {
        // A clipping box of the map's size; its children lie relative to its centre.
        auto bg = std::make_shared<display::Container>(640, kMap);
        auto grass = bg->addRect(0, 0, 640, kMap);
        grass->fill = display::Paint::gradient({0.35, 0.65, 0.3}, {0.2, 0.45, 0.25});
        auto path = bg->addLine(130 - 320, kMap / 2 + 60, 130 - 320, 1770 - kMap / 2);
        for (int n = 2; n <= 6; ++n) path->append((n % 2 ? 130 : 470) - 320, 1770 - 300 * (n - 1) - kMap / 2);
        path->append(470 - 320, -kMap / 2 - 60);
        path->setStrokeColor({0.93, 0.83, 0.6});
        path->strokeWidth = 36;
        const std::string file = engine::storage::folderPath(engine::storage::Folder::ApplicationSupport) + "/" + dir +
                                 "/bg.png";
        ASSERT_TRUE(display::writeObjectPng(*bg, file, 1));
    }
    open(102);
    EXPECT_FALSE(host.screenshot("progresspath").empty());
}

}  // namespace
