// The edit screen as the app enters it: the sync overlay (countdown timing
// with its clicks, Tap to Sync, the remote start, mode tabs, back), the edit
// controls' places and opacities, the bottom bar and its quick buttons, the
// HELP/MORE menu, Options / Help and Undo Last Cut; screenshots.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/editSession_screen_support.h"
#include "app/main-ui.h"
#include "app/main.h"
#include "app/sceneEditSession.h"
#include "engine/audio/audio.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/config.h"

using nlohmann::json;
namespace display = engine::display;

namespace {

using brevola::EditScreen;
using editscreen::ScreenTest;

// The countdown shows "5" for the first second and clicks at each change of the figure, the 0
// included, which makes five clicks. The start follows 250 ms after the 0.
TEST_F(ScreenTest, CountdownShowsEachSecondClicksFiveTimesAndStartsAt5250) {
    EditScreen& s = enter();
    ASSERT_TRUE(s.countdownMode);
    ASSERT_TRUE(s.countdownText);
    const double t0 = engine::time::now();
    struct Step {
        double at;  // ms after the screen was built
        const char* shown;
        int clicks;
    };
    const Step steps[] = {{0, "5", 0},    {999, "5", 0},  {1000, "4", 1}, {2000, "3", 2},
                          {3000, "2", 3}, {4000, "1", 4}, {5000, "0", 5}, {5249, "0", 5}};
    for (const Step& st : steps) {
        // The table holds times since the build, so each step advances by what is missing: from
        // 999 to 1000 it is 1 ms. That puts checks on both sides of a change.
        host.advance(t0 + st.at - engine::time::now());
        SCOPED_TRACE(st.at);
        EXPECT_EQ(s.countdownText->text(), st.shown);
        EXPECT_EQ(clicks("click1"), st.clicks);
        EXPECT_FALSE(s.recordingActive);
        EXPECT_FALSE(s.currentSession);
    }
    host.advance(1);  // 5250
    EXPECT_TRUE(s.recordingActive);
    ASSERT_TRUE(s.currentSession);
    host.advance(3000);
    EXPECT_EQ(clicks("click1"), 5);  // none after the 0
    EXPECT_DOUBLE_EQ(s.syncOverlay->alpha, 0);
}

TEST_F(ScreenTest, StartModeFollowsThePropertyAndContinuation) {
    struct Case {
        json startSync;
        bool sessionContinue;
        bool countdown;
    };
    // Without a continuation, "start" alone selects the tap mode; no value, "count" and an unknown
    // word lead to the countdown. A continuation has no countdown, even with "count" stored.
    const Case cases[] = {{nullptr, false, true},  {"count", false, true}, {"other", false, true},
                          {"start", false, false}, {nullptr, true, false}, {"count", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startSync.dump() + (c.sessionContinue ? " continue" : ""));
        qd::app().setProp("startSync", c.startSync);
        qd::app().setVariable("sessionContinue", c.sessionContinue);
        EditScreen& s = enter();
        EXPECT_EQ(s.countdownMode, c.countdown);
        EXPECT_EQ(s.countdownText != nullptr, c.countdown);
        EXPECT_EQ(text("START RECORDING & SYNC") != nullptr, !c.countdown);
        // A continued session starts by itself, 250 ms after the build.
        host.advance(249);
        // Checked 1 ms before the limit and on it: the continued session starts exactly then,
        // while the other kinds are still waiting, one for the tap and one for the end of its 5250
        // ms.
        EXPECT_FALSE(s.recordingActive);
        host.advance(1);
        EXPECT_EQ(s.recordingActive, c.sessionContinue);
        EXPECT_EQ(qd::app().getProp("startSync"), c.startSync);
        leave();
    }
}

TEST_F(ScreenTest, TapToSyncStartsOnceAfter250Ms) {
    qd::app().setProp("startSync", "start");
    EditScreen& s = enter();
    host.advance(3000);
    EXPECT_FALSE(s.recordingActive);  // nothing without the tap
    tapText("START RECORDING & SYNC");
    host.advance(100);
    tapText("START RECORDING & SYNC");  // a second tap while the first is pending
    // 100 + 149 makes 249 ms since the first tap, and 1 ms later the session must start. If the
    // second tap set the wait back, the start would come at 350 ms.
    host.advance(149);
    EXPECT_FALSE(s.recordingActive);
    host.advance(1);
    ASSERT_TRUE(s.recordingActive);
    auto record = s.currentSession;
    host.advance(1000);
    // A second start would make another record or another event. The same pointer and a count of
    // one rule out both, well after the time at which the second tap could have taken effect.
    EXPECT_EQ(s.currentSession, record);
    EXPECT_EQ(startEvents(), 1);
}

TEST_F(ScreenTest, RemoteStartNeedsTwoCutKeyEventsWithin400Ms) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, std::string>> events;  // ms after the previous, logical key
        bool starts;
    };
    // The gap has to be under 400 ms, since exactly 400 starts nothing. It is measured from the
    // event before, not from the first one: in the third case the events at 600 and 999 ms form
    // the pair, 399 apart. Another key in between breaks the pair, although the two cut-key events
    // then lie just 200 ms apart.
    const Case cases[] = {
        {"quick press", {{0, "btn3"}, {300, "btn3"}}, true},
        {"held too long", {{0, "btn3"}, {400, "btn3"}}, false},
        {"held, then another", {{0, "btn3"}, {600, "btn3"}, {399, "btn3"}}, true},
        {"other key between", {{0, "btn3"}, {100, "btn1"}, {100, "btn3"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qd::app().setProp("startSync", "start");
        EditScreen& s = enter();
        for (const auto& [after, key] : c.events) {
            host.advance(after);
            engine::input::KeyEvent k;
            k.keyName = key;
            s.remoteStart(k, engine::time::now());
        }
        host.advance(250);
        EXPECT_EQ(s.recordingActive, c.starts);
        leave();
    }
    // In countdown mode keys do nothing before the start.
    qd::app().setProp("startSync", "count");
    // The events are 100 ms apart, close enough to start in the other mode, and the 400 ms that
    // pass here are far from the countdown's own end at 5250, so a start could come from the keys
    // alone.
    EditScreen& s = enter();
    engine::input::KeyEvent k;
    k.keyName = "btn3";
    s.remoteStart(k, engine::time::now());
    host.advance(100);
    s.remoteStart(k, engine::time::now());
    host.advance(300);
    EXPECT_FALSE(s.recordingActive);
}

TEST_F(ScreenTest, ModeTabsRebuildTheScreenInTheChosenMode) {
    // Held as a pointer because a tap on a tab replaces the screen: after the tap the current one
    // has to be fetched again, and `first` is no longer used.
    EditScreen* first = &enter();
    host.advance(2500);
    const int clicksBefore = clicks("click1");
    // The tab of the mode in use: the countdown starts again from 5.
    tapNamed("tab:count", first->syncOverlay.get());
    host.advance(150);
    EditScreen* second = EditScreen::current();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->countdownMode);
    EXPECT_EQ(second->countdownText->text(), "5");
    EXPECT_EQ(qd::app().getProp("startSync"), "count");
    // The other tab stores the other mode, which later entries keep.
    host.advance(1000);
    EXPECT_EQ(second->countdownText->text(), "4");
    EXPECT_EQ(clicks("click1"), clicksBefore + 1);
    tapNamed("tab:start", second->syncOverlay.get());
    host.advance(150);
    EditScreen* third = EditScreen::current();
    ASSERT_NE(third, nullptr);
    EXPECT_FALSE(third->countdownMode);
    EXPECT_EQ(qd::app().getProp("startSync"), "start");
    // The countdowns of the left entries run no further.
    host.advance(6000);
    // 6000 ms is longer than a whole countdown, so a timer still running for either of the
    // replaced screens would have clicked or started a session by now.
    EXPECT_EQ(clicks("click1"), clicksBefore + 1);
    EXPECT_FALSE(third->recordingActive);
    leave();
    EXPECT_FALSE(enter().countdownMode);
}

TEST_F(ScreenTest, BackDuringTheCountdownLeadsToSetupAndStartsNothing) {
    enter();
    host.advance(2000);
    tapText("Start Sync");
    host.advance(50);
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneStartEdit");
    EXPECT_EQ(EditScreen::current(), nullptr);
    // Longer than the 3250 ms the countdown had left when the user went back, so a start that was
    // still pending would have been counted.
    host.advance(6000);
    EXPECT_EQ(startEvents(), 0);
    // clicks() matches the name up to the dot, so the countdown's "click1" does not count as
    // "click" here.
    EXPECT_GE(clicks("click"), 1);
}

TEST_F(ScreenTest, ControlsSitWhereTheTableSaysAndComeInAtTheStart) {
    EditScreen& s = enter();
    const double cx = 160, y0 = 230;
    struct Row {
        display::DisplayObject* object;
        // `dx` and `dy` are offsets from the centre, `alpha` is the opacity at rest, and `inX` and
        // `inY` give the side from which the control comes in. The marker button rests at 160 +
        // 110 = 270 and waits at 270 + 60 = 330 before the start.
        double w, dx, dy, alpha, inX, inY;
        const char* editType;
        const char* extra;
    };
    const Row rows[] = {
        {s.markerButton.get(), 45, 110, 0, 0.8, 1, 0, "mark", nullptr},
        {s.standbyButton.get(), 55, -110, 0, 0.8, -1, 0, "pause", nullptr},
        {s.standbyPlay.get(), 35, -110, 0, 1, -1, 0, "pause", nullptr},
        {s.keepButton.get(), 45, 0, -120, 0.8, 0, -1, "check", nullptr},
        {s.goodTakeIcon.get(), 40, 110, -120, 0.1, 0, 0, "check", "mark"},
        {s.keepStandbyIcon.get(), 40, -110, -120, 0.1, 0, 0, "pause", nullptr},
        {s.blooperIcon.get(), 40, 110, 120, 0.1, 0, 0, "gag", nullptr},
        {s.cutStandbyIcon.get(), 40, -110, 120, 0.1, 0, 0, "cut-pause", nullptr},
        {s.cutButton.get(), 50, 0, 120, 0.8, 0, 1, "cancel", nullptr},
        {s.swipeTarget.get(), 60, 0, 0, 1, 0, 0, nullptr, nullptr},
    };
    for (const Row& r : rows) {
        ASSERT_NE(r.object, nullptr);
        SCOPED_TRACE(r.object->name);
        const auto& f = r.object->fields;
        // The default of -1 makes a missing field fail the comparison, since none of the places
        // and opacities expected here is negative.
        EXPECT_DOUBLE_EQ(f.value("xx", -1.0), cx + r.dx);
        EXPECT_DOUBLE_EQ(f.value("yy", -1.0), y0 + r.dy);
        EXPECT_DOUBLE_EQ(f.value("goalpha", -1.0), r.alpha);
        EXPECT_NEAR(r.object->width(), r.w, 0.01);
        // Hidden until the start, moved off by 60 per step of the entrance.
        EXPECT_DOUBLE_EQ(r.object->alpha, 0);
        EXPECT_DOUBLE_EQ(r.object->x, cx + r.dx + 60 * r.inX);
        EXPECT_DOUBLE_EQ(r.object->y, y0 + r.dy + 60 * r.inY);
        EXPECT_EQ(f.value("editType", json()), r.editType ? json(r.editType) : json());
        EXPECT_EQ(f.value("editTypeExtra", json()), r.extra ? json(r.extra) : json());
    }
    EXPECT_DOUBLE_EQ(s.swipeTargetImage->width(), 55);
    struct Hint {
        const char* text;
        double dx, dy, alpha, size;
    };
    const Hint hints[] = {{"SWIPE UP", 0, -88, 0.8, 12},    {"Good/Keep", 0, -74, 0.4, 10},
                          {"SWIPE DOWN", 0, 154, 0.8, 12},  {"Bad/Cut", 0, 168, 0.4, 10},
                          {"ADD MARKER", 110, 35, 0.8, 10}, {"STANDBY", -110, 35, 0.8, 10}};
    // The loop pairs texts and table by index, so the count must fit, and the order in hintTexts
    // is part of what is checked.
    ASSERT_EQ(s.hintTexts.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(hints[i].text);
        const auto& t = *s.hintTexts[i];
        EXPECT_EQ(t.text(), hints[i].text);
        EXPECT_DOUBLE_EQ(t.x, cx + hints[i].dx);
        EXPECT_DOUBLE_EQ(t.y, y0 + hints[i].dy);
        EXPECT_DOUBLE_EQ(t.fields.value("goalpha", -1.0), hints[i].alpha);
        EXPECT_DOUBLE_EQ(t.fontSize(), hints[i].size);
        EXPECT_DOUBLE_EQ(t.xScale, 0.01);
    }
    // After the start the buttons rest on their places at their own opacity.
    host.advance(5250 + 1500);
    ASSERT_TRUE(s.recordingActive);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.object->name);
        EXPECT_NEAR(r.object->x, cx + r.dx, 0.01);
        EXPECT_NEAR(r.object->y, y0 + r.dy, 0.01);
        // Two controls are left out: the play icon has 1 as its stored opacity but stays hidden
        // while the session rolls, as checked below, and the swipe target's opacity is not
        // compared.
        if (r.object != s.standbyPlay.get() && r.object != s.swipeTarget.get()) {
            EXPECT_NEAR(r.object->alpha, r.alpha, 0.01);
        }
    }
    EXPECT_NEAR(s.standbyPlay->alpha, 0, 0.01);
}

TEST_F(ScreenTest, QuickButtonsOpenTheMenuUntilAPanelHasChosenOne) {
    EditScreen& s = start();
    auto at = [&](const std::shared_ptr<display::RoundedRect>& rr) { return apptest::centreOf(*rr); };
    // Inert hit areas: the tap reaches the bar, which opens the menu.
    auto p = at(s.quickBtns.tagRr);
    host.tap(p.x, p.y);
    EXPECT_TRUE(s.moreMenu);
    EXPECT_FALSE(s.toolPanel);
    s.closeMoreMenu();
    // The plug-in's place too, in a session without a plug-in.
    if (s.pluginHitArea) {
        auto pp = apptest::centreOf(*s.pluginHitArea);
        host.tap(pp.x, pp.y);
        EXPECT_TRUE(s.moreMenu);
        s.closeMoreMenu();
    }
    // A panel selects its button; from then on each hit area opens its panel.
    s.showSegmentPanel();
    host.advance(300);
    EXPECT_TRUE(s.quickBtns.on);
    // The selected button shows at 0.2, the others at 0.02. The tap that follows goes to the same
    // point `p` that opened the menu before.
    EXPECT_NEAR(s.quickBtns.segmentRr->alpha, 0.2, 1e-9);
    EXPECT_NEAR(s.quickBtns.tagRr->alpha, 0.02, 1e-9);
    host.tap(p.x, p.y);
    host.advance(300);
    EXPECT_FALSE(s.moreMenu);
    ASSERT_TRUE(s.toolPanel);
    EXPECT_FALSE(s.segmentPanel);
    EXPECT_NEAR(s.quickBtns.tagRr->alpha, 0.2, 1e-9);
    // The swipe button closes the panels and is selected again.
    auto sw = at(s.quickBtns.swipeRr);
    host.tap(sw.x, sw.y);
    host.advance(300);
    EXPECT_FALSE(s.toolPanel);
    EXPECT_NEAR(s.quickBtns.swipeRr->alpha, 0.2, 1e-9);
}

TEST_F(ScreenTest, MenuRowsAndGapsCloseTheMenu) {
    EditScreen& s = start();
    struct Case {
        const char* what;
        // Both functions look into `s` when they are called, not when the table is built, because
        // the menu is opened anew for each case and none is open yet at this point.
        std::function<void()> tap;
        std::function<bool()> opened;
    };
    const Case cases[] = {
        {"Close", [&] { tapText("Close", s.moreMenu.get()); }, [] { return true; }},
        {"gap between rows",
         [&] {
             auto a = apptest::centreOf(*apptest::textObject("Tag Clips", s.moreMenu.get()));
             // 21 below the centre of a caption falls between two rows. Like "Close", this tap
             // opens nothing that could be looked for, so `opened` simply answers true for both.
             host.tap(a.x, a.y + 21);
         },
         [] { return true; }},
        {"Tag Clips", [&] { tapText("Tag Clips", s.moreMenu.get()); }, [&] { return s.toolPanel != nullptr; }},
        {"Stream Segment", [&] { tapText("Stream Segment", s.moreMenu.get()); },
         [&] { return s.segmentPanel != nullptr; }},
        {"Help / Info", [&] { tapText("Help / Info", s.moreMenu.get()); }, [&] { return s.optionsPanel != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Panels left by the case before are closed first, so that what `opened` finds was opened
        // by this tap.
        s.closeOptionsPanel();
        s.closePanels();
        tapNamed("bottomBarBack");
        host.advance(300);
        ASSERT_TRUE(s.moreMenu);
        c.tap();
        host.advance(300);
        EXPECT_FALSE(s.moreMenu);
        EXPECT_TRUE(c.opened());
    }
}

TEST_F(ScreenTest, OptionsPanelClosesOnTapsButTheGuideAndMarginKeepIt) {
    EditScreen& s = start();
    s.showOptionsPanel();
    ASSERT_TRUE(s.optionsPanel);
    EXPECT_TRUE(text("Options / Help"));
    // The dark margin around the panel does nothing.
    host.tap(5, 240);
    EXPECT_TRUE(s.optionsPanel);
    // The guide opens and the panel stays.
    tapText("Online User Guide", s.optionsPanel.get());
    EXPECT_TRUE(s.optionsPanel);
    ASSERT_FALSE(engine::native::testing::openedUrls().empty());
    EXPECT_EQ(engine::native::testing::openedUrls().back(), "https://www.test/brevola-about");
    // A swipe over the panel still reaches the touch surface (no tap there).
    EXPECT_TRUE(s.touchSurface->hasTouchListeners());
    // A legend caption passes the tap to the panel, which closes.
    tapText("Blooper Reel", s.optionsPanel.get());
    EXPECT_FALSE(s.optionsPanel);
}

TEST_F(ScreenTest, SwipesEditThroughTheOptionsPanelAndTheStandbyLayer) {
    EditScreen& s = start();
    host.advance(1000);
    s.showOptionsPanel();
    const std::size_t before = s.currentSession->cuts.size();
    // The finger moves 100 upward with the panel open, and the edit still goes in as a keep. The
    // panel must not take the end of the drag for a tap, which would close it.
    host.drag(160, 300, 160, 200);  // up: keep
    ASSERT_EQ(s.currentSession->cuts.size(), before + 1);
    EXPECT_EQ(s.currentSession->cuts.back().e, "*");
    EXPECT_TRUE(s.optionsPanel);  // a swipe is no tap
    s.closeOptionsPanel();

    // Standby: a tap on the red layer does nothing; SAVE above it still reacts.
    host.advance(1000);
    s.setEdit("pause");
    host.advance(300);
    ASSERT_EQ(s.editState, brevola::EditState::Standby);
    const std::size_t inStandby = s.currentSession->cuts.size();
    host.tap(160, 400);
    host.advance(300);
    EXPECT_EQ(s.currentSession->cuts.size(), inStandby);
    EXPECT_EQ(s.editState, brevola::EditState::Standby);
    host.drag(160, 300, 160, 200);  // a swipe resumes
    EXPECT_EQ(s.editState, brevola::EditState::Rolling);
    tapAt(*s.saveButton);
    host.advance(300);
    EXPECT_TRUE(qd::app().alertPopup);
}

TEST_F(ScreenTest, UndoLastCutAlertTurnsTheCutIntoAKeep) {
    EditScreen& s = start();
    host.advance(1000);
    s.setEdit("cancel");
    ASSERT_EQ(s.currentSession->cuts.back().e, "x");
    tapNamed("bottomBarBack");
    host.advance(300);
    // The menu row, the alert's text and its button share one caption. The row is therefore looked
    // up inside the menu, and the button through the alert driver.
    tapText("Undo Last Cut", s.moreMenu.get());
    host.advance(300);
    EXPECT_FALSE(s.moreMenu);
    ASSERT_TRUE(qd::app().alertPopup);
    EXPECT_EQ(alertText(), "Undo Last Cut");
    tapAlertButton("Undo Last Cut");
    host.advance(300);
    EXPECT_FALSE(qd::app().alertPopup);
    // The entry itself turns from cut to keep, so the section it had marked for removal now stays
    // in.
    EXPECT_EQ(s.currentSession->cuts.back().e, "*");
}

TEST_F(ScreenTest, HideEndsListenersAndTheClock) {
    // Both switches are on before the screen is entered, so the listener count below takes in the
    // remote's key and stick and the shake.
    brevola::shell().remoteEnabled = true;
    brevola::shell().shake = true;
    EditScreen& s = start();
    EXPECT_EQ(s.listenerIds_.size(), 4u) << "key, stick, shake, and the system's suspend and exit";
    leave();
    EXPECT_EQ(EditScreen::current(), nullptr);
}

TEST_F(ScreenTest, Screenshots) {
    EditScreen& s = enter();
    host.advance(2100);
    auto countdown = host.screenshot("editSession_countdown.png");
    EXPECT_FALSE(countdown.empty());

    // The countdown picture was taken 2100 ms in, so 3150 ms remain; the other 1500 ms let the
    // controls come in.
    host.advance(5250 - 2100 + 1500);
    ASSERT_TRUE(s.recordingActive);
    const char* actions[] = {"check", "cancel", "mark", "check", "gag", "check"};
    for (const char* a : actions) {
        host.advance(2500);
        s.setEdit(a);
    }
    host.advance(1200);
    EXPECT_FALSE(host.screenshot("editSession_recording.png").empty());

    // The actions above must have left a marker, because the panel is opened with the address of
    // the one held here.
    ASSERT_TRUE(s.lastMarker);
    s.showMarkerPanel(&*s.lastMarker);
    host.advance(400);
    EXPECT_FALSE(host.screenshot("editSession_markerSettings.png").empty());

    leave();
    qd::app().setProp("startSync", "start");
    enter();
    host.advance(1500);
    EXPECT_FALSE(host.screenshot("editSession_tapToSync.png").empty());
}

TEST_F(ScreenTest, AnyWindowShapeKeepsTheHeaderAndTheStripOnThePortraitStage) {
    // Started in a landscape window, then narrowed and widened.
    host.resizeWindow(900, 600);
    EditScreen& s = start();
    ASSERT_TRUE(s.header && s.header->t1);
    // The objects are collected once and looked at after each resize, so they have to survive it:
    // a resize that rebuilt the header would leave these pointers dangling.
    const std::pair<const char*, const display::DisplayObject*> parts[] = {
        {"title", s.header->t1.get()},           {"SAVE", s.saveButton.get()},
        {"rolling icon", s.rollingIcon.get()},   {"standby icon", s.standbyIcon.get()},
        {"clock", s.timeline.barTx.get()},       {"edit clock", s.timeline.cuttime.get()},
        {"now-point", s.timeline.pointer.get()},
    };
    // Window sizes are in pixels, but the bounds are checked in stage units, where the portrait
    // stage stays 320 by 480 for each shape. The first shape is the window the session was started
    // in.
    for (auto [w, h] : {std::pair{900, 600}, {640, 960}, {1280, 700}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(size);
        host.resizeWindow(w, h);
        host.advance(100);
        for (const auto& [what, part] : parts) {
            ASSERT_NE(part, nullptr) << what;
            const auto b = part->contentBounds();
            EXPECT_TRUE(b.xMin >= 0 && b.xMax <= 320 && b.yMin >= 0 && b.yMax <= 480)
                << what << " at " << b.xMin << ".." << b.xMax << ", " << b.yMin << ".." << b.yMax;
        }
        EXPECT_GE(s.timeline.nowX, 0);
        EXPECT_LE(s.timeline.nowX, 320);
        EXPECT_FALSE(host.screenshot("editSession_window" + size + ".png").empty());
    }
}

TEST_F(ScreenTest, ALongNameIsCutBeforeTheHeaderIconsAndLeavesRoomForTheCutCount) {
    std::string name;
    while (name.size() < 100) name += "Wedding-Ceremony-";
    name.resize(100);
    qd::app().setVariable("sessionName", name);
    EditScreen& s = start();
    for (int i = 0; i < 12; ++i) {
        host.advance(1500);
        s.setEdit("cancel");
    }
    host.advance(1500);
    ASSERT_TRUE(s.header && s.header->t2 && s.cutCountText);
    const std::string shown = s.header->t2->text();
    // The ellipsis takes three bytes in UTF-8, so the last three bytes are compared with it. The
    // length is asserted first because size() - 3 on a shorter text would wrap round.
    ASSERT_GT(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
    EXPECT_EQ(name.rfind(shown.substr(0, shown.size() - 3), 0), 0u);
    EXPECT_FALSE(s.cutCountText->text().empty());
    const double countRight = s.cutCountText->contentBounds().xMax;
    // From left to right: the name ends where the count begins or earlier, and the count ends
    // before the standby icon and before SAVE.
    EXPECT_LE(s.header->t2->contentBounds().xMax, s.cutCountText->contentBounds().xMin);
    EXPECT_LT(countRight, s.standbyIcon->contentBounds().xMin);
    EXPECT_LT(countRight, s.saveButton->contentBounds().xMin);
    EXPECT_FALSE(host.screenshot("editSession_longName.png").empty());
}

}  // namespace
