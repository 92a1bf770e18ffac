// The level game's default panels and the level box.
#include <gtest/gtest.h>

#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/game.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
namespace scene = engine::scene;

class LevelPanels : public ::testing::Test {
protected:
    // Records the names of the game's events in the order they arrive. The listener holds this
    // fixture's address, and TearDown resets the app before the fixture goes away.
    void SetUp() override {
        a = &freshApp();
        a->game->registerGameEventListener([this](const std::string& name, const Value&) { events.push_back(name); });
    }
    void TearDown() override { qd::resetApp(); }
    // The level buttons' x positions, left to right.
    std::vector<double> levelButtonsX() {
        // Needs an overlay on screen. The pictures are searched one kind at a time, so the
        // positions come out grouped by kind and have to be sorted. Each button's height is
        // checked on the way.
        std::vector<double> xs;
        for (const char* img : {"qd/img/ui/level-menu.png", "qd/img/ui/level-replay.png", "qd/img/ui/level-next.png",
                                "qd/img/ui/level-play-rounded.png"}) {
            for (auto* i : findImages(scene::shownOverlay()->view(), img)) {
                EXPECT_DOUBLE_EQ(centre(*i).y, 240);
                xs.push_back(centre(*i).x);
            }
        }
        std::sort(xs.begin(), xs.end());
        return xs;
    }

    engine::host::TestHost host;
    qd::App* a = nullptr;
    std::vector<std::string> events;
};

TEST_F(LevelPanels, PauseResumesWhenClosedWhileResultPanelsStay) {
    a->game->pauseGame();
    host.advance(50);
    // Two buttons sit 100 apart around the centre: 160 - 50 and 160 + 50.
    EXPECT_EQ(levelButtonsX(), (std::vector<double>{110, 210}));
    host.tap(160, 40);  // beside the panel
    host.advance(50);
    EXPECT_EQ(scene::overlayName(), "");
    // Nothing here calls resume: the tap that closes the pause panel brings the event about.
    EXPECT_EQ(events, (std::vector<std::string>{"pause", "resume"}));

    for (const char* name : {"qd.ui.overlay-levelcomplete", "qd.ui.overlay-levelfail"}) {
        SCOPED_TRACE(name);
        a->showOverlay(name);
        host.advance(50);
        // The panel for a completed level has a third button, so the spacing shrinks to 75 around
        // the centre, while the fail panel keeps the two positions of the pause panel.
        EXPECT_EQ(levelButtonsX(), std::string(name) == "qd.ui.overlay-levelcomplete"
                                       ? (std::vector<double>{85, 160, 235})
                                       : (std::vector<double>{110, 210}));
        host.tap(160, 40);
        host.advance(50);
        EXPECT_EQ(scene::overlayName(), name);
        // A tap does not close these panels, so each is hidden by hand before the next one is
        // shown.
        a->hideOverlay();
        host.advance(50);
    }
}

TEST_F(LevelPanels, LevelBoxIsOpenUpToTheHighestLevelReached) {
    auto& layer = *display::stage().scenes().addGroup();
    const Value set = {{"id", 1000}};
    // The second number is this box's level and the third the highest level reached. Equal counts
    // as open (1005 of 1005), one above is locked (1006 of 1005).
    auto open = a->ui->createLevelBox(layer, 1005, 1005, set, {{"title", "Warm-up"}}, Value::object());
    auto locked = a->ui->createLevelBox(layer, 1006, 1005, set, Value::object(), Value::object());
    EXPECT_NE(findText(*open, "Warm-up"), nullptr);
    // Without a title in its record, the level's number becomes the label.
    EXPECT_NE(findText(*locked, "1006"), nullptr);
    EXPECT_EQ(open->fields.value("levelId", 0), 1005);
    EXPECT_DOUBLE_EQ(open->alpha, 1);
    EXPECT_TRUE(open->hasTapListeners());
    EXPECT_DOUBLE_EQ(locked->alpha, 0.5);
    EXPECT_FALSE(locked->hasTapListeners());

    // The app's hook draws instead, told whether the box is locked.
    std::vector<bool> locks;
    // The hook gets the lock state ready-made, so an app that draws its own boxes need not compare
    // level numbers.
    a->custui.createLevelBox = [&](display::Group& g, int, bool isLocked, const Value&, const Value&, const Value&) {
        locks.push_back(isLocked);
        return display::Handle(g.addRect(0, 0, 10, 10));
    };
    a->ui->createLevelBox(layer, 1005, 1005, set, Value::object(), Value::object());
    a->ui->createLevelBox(layer, 1006, 1005, set, Value::object(), Value::object());
    EXPECT_EQ(locks, (std::vector<bool>{false, true}));
}

}  // namespace
