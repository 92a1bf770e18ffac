// The session start: the record's fields, the usage event, the device kept
// awake, the tag list, one start per entry, fresh state per entry through the
// relay scene, the continuation from the in-progress file, and the plug-in
// panel with its api.
#include "editSession_session_support.h"

#include "app/sceneChrome.h"
#include "engine/display/render.h"
#include "qd/app-sync.h"

namespace {

using namespace editsession;

// Drives a real edit screen through entry, start and leaving, and checks the record, flags and
// stored file after each stage. Entering builds the screen without a record; begin() creates or
// loads one and steps the host 10 ms. Properties, run-time variables, plug-ins and the in-progress
// file are therefore set up before begin(). The app's state is shared by all screens of a test, so
// prepare() or fresh() must run between cases that need a blank app.
class SessionStart : public SessionTest {};

TEST_F(SessionStart, StartMakesTheRecordLogsTheStartAndKeepsTheDeviceAwake) {
    struct Case {
        const char* name;
        json sessionName;  // the run-time variable; null: unset
        json plugin;       // the property; null: unset
        const char* recordName;
        std::optional<std::vector<std::string>> plugins;
    };
    const Case cases[] = {
        {"named", "brv7", nullptr, "brv7", std::nullopt},
        {"no name", nullptr, "", "kestrov", std::nullopt},
        {"plug-in", "golf-day", "G1", "golf-day", std::vector<std::string>{"G1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Repeats what SetUp did because prepare() also empties the recorded usage events. Without
        // it the second row would find two session_start labels where exactly one is expected.
        app.prepare();
        qd::app().setVariable("sessionName", c.sessionName);
        qd::app().setProp("plugin", c.plugin);
        EditScreen& s = app.enter();
        EXPECT_FALSE(s.currentSession);
        // Entering alone must leave the idle timer on; the start is what turns it off.
        EXPECT_TRUE(engine::native::idleTimerEnabled());

        // Both clocks are read before begin(), since begin() moves the host on after the start has
        // taken its stamps. The fractional step helps tell the unrounded `start` from `time`,
        // which is in whole seconds: a wall clock of 1700000123456 ms gives 1700000123.
        host.advance(123.25);
        const double startedAt = engine::time::now();
        const double wallAt = host.wallClock();
        app.begin(s);

        ASSERT_TRUE(s.currentSession);
        const EditSession& r = *s.currentSession;
        EXPECT_EQ(r.ver, 1);
        EXPECT_EQ(r.name, c.recordName);
        EXPECT_DOUBLE_EQ(*r.start, startedAt);
        EXPECT_DOUBLE_EQ(*r.time, std::floor(wallAt / 1000));
        EXPECT_FALSE(r.timems) << "filled by the time page's answer";
        EXPECT_TRUE(r.cuts.empty());
        EXPECT_EQ(r.plugins, c.plugins);
        EXPECT_TRUE(s.recordingActive);
        EXPECT_TRUE(s.clockRunning);
        EXPECT_FALSE(engine::native::idleTimerEnabled());
        // The helper dumps the label as JSON, so the quotes belong to the expected value: the
        // label is the text "1", not a number.
        EXPECT_EQ(ScreenDriver::events("session_start"), std::vector<std::string>{"\"1\""});
        // With a plug-in the Custom Edit panel is open at once; no plug-in is
        // registered for "G1" yet, so it shows its title only.
        EXPECT_EQ(s.toolPanel != nullptr, c.plugins.has_value());
        EXPECT_EQ(s.quickBtns.customIcon != nullptr, c.plugins.has_value());

        // Seven milliseconds are added so that the value can't be mistaken for the host's own
        // clock. It is floored because the answer travels in a URL printed without decimals, and a
        // fraction would fail the exact comparison below.
        const double answer = std::floor(wallAt) + 7;
        // True means that the start had left a callback waiting and that this answer used it up.
        ASSERT_TRUE(app.answerWallClock(answer));
        EXPECT_EQ(r.timems, answer);

        // Leaving the screen lets the device sleep again.
        app.leave();
        EXPECT_TRUE(engine::native::idleTimerEnabled());
    }
}

TEST_F(SessionStart, LaterStartRequestsOfTheSameEntryChangeNothing) {
    EditScreen& s = app.enter();
    app.begin(s);
    auto first = s.currentSession;
    // One entry gives the record content, so a restart that emptied the list would show as well as
    // one that replaced the pointer.
    s.setEdit("check");
    host.advance(3000);
    const double offset = s.clockOffset;

    // A second tap in the fade, a third remote press, a remote start after the save.
    s.beginSession();
    // Both entry points are called, because each has to refuse a second start by itself.
    s.startSession();
    host.advance(300);
    EXPECT_EQ(s.currentSession, first);
    EXPECT_EQ(first->cuts.size(), 1u);
    EXPECT_EQ(s.clockOffset, offset);
    EXPECT_EQ(ScreenDriver::events("session_start").size(), 1u);
}

TEST_F(SessionStart, EveryEntryStartsFresh) {
    // Tags are separated by commas, with the kind before the colon and the caption after it:
    // "c:Wide" becomes a tag whose `t` is "Wide".
    qd::app().setProp("clipTags", "c:Wide,s:Seq A");
    EditScreen& s1 = app.enter();
    app.begin(s1);
    ASSERT_EQ(s1.tagList.size(), 2u);
    EXPECT_EQ(s1.tagList[0].t, "Wide");
    // Two counted cuts and a paused state are left behind, so the zero count and the Rolling state
    // further down show that nothing was carried over.
    s1.setEdit("cancel");
    s1.setEdit("pause");
    EXPECT_EQ(s1.cutCount, 2);

    // Through the relay scene back to a new entry.
    qd::app().setProp("clipTags", "");
    // The relay scene moves on to the edit screen by itself; the 2000 ms leave room for both scene
    // changes.
    qd::app().gotoScene("sceneResetEdit");
    host.advance(2000);
    ASSERT_EQ(engine::scene::currentSceneName(), "sceneEditSession");
    // `s1` refers to the earlier entry's screen, so the new one has to be fetched again.
    EditScreen* s2 = EditScreen::current();
    ASSERT_TRUE(s2);
    EXPECT_FALSE(s2->currentSession);
    EXPECT_FALSE(s2->recordingActive);
    EXPECT_FALSE(s2->sessionStarted);
    app.begin(*s2);
    EXPECT_EQ(s2->cutCount, 0);
    EXPECT_EQ(s2->editState, brevola::EditState::Rolling);
    EXPECT_EQ(s2->tagList, brevola::builtInTags());
    EXPECT_TRUE(s2->currentSession->cuts.empty());
    EXPECT_EQ(ScreenDriver::events("session_start").size(), 2u);
}

TEST_F(SessionStart, ContinuesTheUnsavedSessionOfTheInProgressFile) {
    // The first run started 10 minutes ago and made a keep at 100 s.
    const double firstStartMs = host.wallClock() - 600000;
    // `start` is a reading of the first run's clock and has to survive unchanged. "future" stands
    // for a key the record has no field for.
    json saved = {{"ver", 1},
                  {"name", "first-run"},
                  {"start", 812.5},
                  {"time", std::floor(firstStartMs / 1000)},
                  {"timems", firstStartMs},
                  {"cuts", {{{"t", 100000}, {"e", "*"}}}},
                  {"tags", {{{"t", "Wide"}, {"e", "c"}}}},
                  {"future", "kept"}};
    ScreenDriver::writeProgressText(saved.dump());
    qd::app().setVariable("sessionName", "second-run");
    qd::app().setVariable("sessionContinue", true);

    EditScreen& s = app.enter();
    app.begin(s);
    ASSERT_TRUE(s.currentSession);
    // The request is used up by the start, so a later entry does not continue again unless it is
    // asked to.
    EXPECT_EQ(qd::app().getVariable("sessionContinue"), false);
    const EditSession& r = *s.currentSession;
    EXPECT_EQ(r.name, "first-run");
    // The header shows the record's own name, not the setup screen's field.
    ASSERT_TRUE(s.header && s.header->t2);
    EXPECT_EQ(s.header->t2->text(), "first-run");
    EXPECT_EQ(qd::app().getVariable("sessionName"), "first-run");
    EXPECT_EQ(r.start, 812.5);
    EXPECT_EQ(r.timems, firstStartMs);
    EXPECT_EQ(r.cuts.size(), 1u);
    // Unknown keys are held in `extra`, so loading a record does not lose them.
    EXPECT_EQ(r.extra.value("future", ""), "kept");
    // The start's own wall-clock answer leaves the loaded `timems` alone.
    app.answerWallClock(host.wallClock());
    EXPECT_EQ(r.timems, firstStartMs);

    // Session time runs on from the first start, by the wall clock.
    host.advance(1500);
    s.setEdit("mark");
    ASSERT_EQ(r.cuts.size(), 2u);
    // The mark comes 1560 ms after the file's time was computed (50 for entering, 10 for the
    // start, 1500 here), so about 601560 is expected. Time counted from this run's start would be
    // only about 1500.
    EXPECT_GE(*r.cuts.back().t, 600000);
    EXPECT_NEAR(*r.cuts.back().t, host.wallClock() - firstStartMs, 1);
    host.advance(1000);
    const std::string clock = s.timeline.barTx->text();
    // Comparing as text works only at equal length: "9:59" would sort after "10:00", and the size
    // check rules it out.
    EXPECT_TRUE(clock.size() == 5 && clock >= "10:00") << clock;
    EXPECT_TRUE(ScreenDriver::progressFileExists()) << "stays until the next save or cancel";
}

TEST_F(SessionStart, UnusableInProgressFileGivesANewSession) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // nullopt: no file
    };
    // The rows cover a file that is missing, can't be parsed, has the wrong outer type, or lacks a
    // usable `cuts` list or numeric `timems`. Those that parse to an object carry the name "old",
    // so a partly adopted record would be noticed.
    const Case cases[] = {
        {"no file", std::nullopt},
        {"empty", ""},
        {"not JSON", "{\"cuts\": [ broken"},
        {"a list", "[1,2,3]"},
        {"no cuts", R"({"timems": 1797999000000, "name": "old"})"},
        {"cuts not a list", R"({"cuts": {}, "timems": 1797999000000, "name": "old"})"},
        {"no timems", R"({"cuts": [], "name": "old"})"},
        {"timems a text", R"({"cuts": [], "timems": "1797999000000", "name": "old"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case enters the screen anew, without the last case's file.
        fresh();
        // Written after fresh(), which deletes the file. An empty text still creates a file,
        // unlike nullopt.
        if (c.text) ScreenDriver::writeProgressText(*c.text);
        qd::app().setVariable("sessionName", "fresh");
        qd::app().setVariable("sessionContinue", true);
        EditScreen& s = app.enter();
        app.begin(s);
        ASSERT_TRUE(s.currentSession);
        EXPECT_EQ(s.currentSession->name, "fresh");
        EXPECT_EQ(s.header->t2->text(), "fresh");
        EXPECT_TRUE(s.currentSession->cuts.empty());
        // No offset may remain from a rejected file, or the new session's clock would not begin at
        // zero.
        EXPECT_EQ(s.clockOffset, 0);
        // The new session is kept in the file from its start.
        EXPECT_EQ(ScreenDriver::progressFile().value("name", ""), "fresh");
    }
}

TEST_F(SessionStart, PluginGetsTheRecordAndTheApiAndKeepsTheSessionSafe) {
    std::shared_ptr<EditSession> handed;
    brevola::PluginApi api;
    int opened = 0;
    // The callback stores the record pointer and a copy of the api in the test's locals, so the
    // test can act as the plug-in after the panel has opened.
    brevola::registerPlugin("T1", [&](brevola::Group& panel, const std::shared_ptr<EditSession>& record,
                                      const brevola::PluginApi& a) {
        ++opened;
        handed = record;
        api = a;
        panel.addRect(0, 0, 10, 10)->name = "plugin-body";
    });
    qd::app().setProp("plugin", "T1");

    EditScreen& s = app.enter();
    EXPECT_FALSE(s.quickBtns.customIcon) << "no button before a session with a plug-in";
    brevola::saveCurrentEditSession();
    EXPECT_FALSE(ScreenDriver::progressFileExists()) << "nothing to keep before the start";

    app.begin(s);
    ASSERT_TRUE(app.answerWallClock(host.wallClock()));
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(handed, s.currentSession) << "the same record, not a copy";
    EXPECT_EQ(s.currentSession->plugins, (std::vector<std::string>{"T1"}));
    EXPECT_EQ(s.quickBtns.customIcon, s.quickBtns.customIconSet);
    EXPECT_FALSE(ScreenDriver::text(s, "Custom Edit")) << "a plug-in's panel has no title";

    EXPECT_FALSE(api.getLastMarker());
    host.advance(2000);
    api.setEdit("mark", "");
    auto marker = api.getLastMarker();
    ASSERT_TRUE(marker && marker->edit);
    // `edit` is an index into `cuts`, so it is checked against the size before it is used.
    ASSERT_LT(*marker->edit, handed->cuts.size());
    EXPECT_EQ(handed->cuts[*marker->edit].e, "m");
    // The plug-in writes straight into the shared record. These two changes reach the file through
    // the explicit save below, and comparing the whole record proves that both were stored.
    handed->cuts[*marker->edit].desc = "g1:1;";
    handed->g1 = {{"hole", 1}};
    api.saveCurrentEditSession();
    ASSERT_TRUE(ScreenDriver::progressFileExists());
    EXPECT_EQ(ScreenDriver::progressFile(), json(*handed));

    // A tap on the quick button while the panel is open: closed and opened again.
    auto first = s.toolPanel;
    s.openPluginPanel();
    EXPECT_EQ(opened, 2);
    // `first` keeps the old panel alive, so the new one can't reuse its address and pass for the
    // same object.
    EXPECT_NE(s.toolPanel, first);
    EXPECT_EQ(handed, s.currentSession);
}

TEST_F(SessionStart, PluginAreaClipsTallContentAboveTheBottomBar) {
    brevola::registerPlugin("T1", [](brevola::Group& panel, const std::shared_ptr<EditSession>&,
                                     const brevola::PluginApi&) {
        const auto m = brevola::ScreenMeasures::current();
        auto tall = panel.addRect(m.left + m.Wv / 2, 1000, m.Wv, 2000);  // far below the area's bottom
        tall->setFillColor(1, 0, 1);
    });
    qd::app().setProp("plugin", "T1");
    EditScreen& s = app.enter();
    app.begin(s);
    host.advance(300);
    const auto m = brevola::ScreenMeasures::current();
    auto* area = dynamic_cast<engine::display::Container*>(s.toolPanel.get());
    ASSERT_NE(area, nullptr) << "the plug-in area is a clipping group";
    EXPECT_DOUBLE_EQ(area->width(), m.Wv);
    // The 160 is 120 above the area and 40 below it. With `Hv` at 480 the area is 320 high and
    // runs from top + 120 to top + 440, which the bounds check confirms.
    EXPECT_DOUBLE_EQ(area->height(), m.Hv - 160);
    const auto b = area->contentBounds();
    EXPECT_NEAR(b.yMin, m.top + 120, 0.5);
    EXPECT_NEAR(b.yMax, m.top + m.Hv - 40, 0.5);
    auto magenta = [](const engine::display::Color& c) { return c.r > 0.9 && c.g < 0.1 && c.b > 0.9; };
    // Bounds alone would not prove clipping, so rendered pixels are probed on both sides of the
    // lower edge: 5 inside, and 10 below, still within the 40 left for the bar.
    EXPECT_TRUE(magenta(engine::display::stagePixel(m.cx, b.yMax - 5))) << "the plug-in's content shows in the area";
    EXPECT_FALSE(magenta(engine::display::stagePixel(m.cx, b.yMax + 10))) << "and not below it";
}

TEST_F(SessionStart, ContinuedPluginSessionReopensThePanelWithTheLoadedRecord) {
    std::vector<std::shared_ptr<EditSession>> handed;
    brevola::registerPlugin("G1", [&](brevola::Group&, const std::shared_ptr<EditSession>& record,
                                      const brevola::PluginApi&) { handed.push_back(record); });
    const double firstStartMs = host.wallClock() - 60000;
    json saved = {{"ver", 1},
                  {"name", "golf"},
                  {"start", 10},
                  {"time", std::floor(firstStartMs / 1000)},
                  {"timems", firstStartMs},
                  {"cuts", json::array()},
                  {"plugins", {"G1"}},
                  {"g1", {{"hole", 4}}}};
    ScreenDriver::writeProgressText(saved.dump());
    qd::app().setProp("plugin", "G1");
    qd::app().setVariable("sessionContinue", true);

    EditScreen& s = app.enter();
    app.begin(s);
    // The start opens the panel before the file's record replaces the new one, so a plug-in must
    // expect a second call and drop the first record. Holding both pointers keeps their addresses
    // distinct for the next check.
    ASSERT_EQ(handed.size(), 2u) << "once with the new record, again with the loaded one";
    EXPECT_NE(handed[0], handed[1]);
    EXPECT_EQ(handed[1], s.currentSession);
    EXPECT_EQ(s.currentSession->g1, json({{"hole", 4}}));
    EXPECT_EQ(s.currentSession->plugins, (std::vector<std::string>{"G1"}));
}

}  // namespace

namespace {

using namespace editsession;

// Covers the content sync, which is shared by the whole app and so has to be released when the
// screen goes.
class SessionContentSync : public SessionTest {};

TEST_F(SessionContentSync, HeldOffFromTheStartUntilTheScreenGoes) {
    EditScreen& s = app.enter();
    EXPECT_FALSE(qd::app().sync->deferred()) << "nothing records before the start";
    app.begin(s);
    EXPECT_TRUE(qd::app().sync->deferred());
    app.leave();
    // The session was never saved or cancelled here, so leaving the screen is enough to lift the
    // hold.
    EXPECT_FALSE(qd::app().sync->deferred());
}

}  // namespace
