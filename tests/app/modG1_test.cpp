// The golf plug-in: the scorecard's rules (record shape, strokes, penalties,
// hole ends, scores, suggestions, descriptions, totals), the marker entries
// it completes through the edit screen's api, the panel's pages and pickers,
// and the panel inside the real edit screen with its screenshots.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_test_support.h"
#include "app/editSessionRecord.h"
#include "app/main-ui.h"
#include "app/modG1.h"
#include "app/sceneEditSession.h"
#include "editSession_session_support.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "qd/app-utils.h"
#include "qd/app.h"

namespace {

namespace display = engine::display;
namespace g = brevola::modG1;
using brevola::CutEntry;
using brevola::EditSession;
using brevola::PluginApi;
using brevola::TimelineMarker;
using nlohmann::json;

// Compares a solid fill with a wanted colour. The tolerance of 0.005 is a little over one step of
// an 8-bit channel (1/255 is about 0.0039), so rounding passes and a difference of two steps
// fails. Alpha is not compared; tests check the object's own alpha separately.
void expectColor(const display::Paint& paint, const display::Color& want, const std::string& what) {
    EXPECT_EQ(paint.kind, display::Paint::Kind::Solid) << what;
    EXPECT_NEAR(paint.color.r, want.r, 0.005) << what;
    EXPECT_NEAR(paint.color.g, want.g, 0.005) << what;
    EXPECT_NEAR(paint.color.b, want.b, 0.005) << what;
}

// ---- pure rules ------------------------------------------------------------------------------

// A record whose current hole has this par and distance, and the current
// player's score k on it.
json cardWith(json par, json dist, int k, int hole = 1) {
    json r = g::newRecord();
    r["chole"] = hole;
    // Holes and players are numbered from 1 in the record's fields but sit in arrays from 0, so
    // hole h is always at h - 1. par and dist are json because they hold either a number or "?".
    r["holes"][hole - 1]["par"] = par;
    r["holes"][hole - 1]["dist"] = dist;
    r["players"][0]["score"][hole - 1] = k;
    return r;
}

TEST(GolfRecord, NewRecordHasSixPlayersEighteenHolesAndStartsAtHoleOnePlayerOne) {
    const json r = g::newRecord();
    ASSERT_EQ(r["players"].size(), 6u);
    for (int i = 1; i <= 6; ++i) {
        const json& p = r["players"][i - 1];
        // An empty name means that the slot has no player; only the first slot starts with one.
        EXPECT_EQ(p["n"], i == 1 ? "player 1" : "") << i;
        EXPECT_EQ(p["idx"], i);
        // The round brackets matter: they build a vector of eighteen zeros, where braces would
        // give the two values 18 and 0.
        EXPECT_EQ(p["score"], json(std::vector<int>(18, 0)));
        EXPECT_EQ(p, g::initPlayer(i));
    }
    ASSERT_EQ(r["holes"].size(), 18u);
    // "?" stands for a par or distance that has not been set yet, and other code tests for it
    // before using the value as a number.
    for (int h = 1; h <= 18; ++h) EXPECT_EQ(r["holes"][h - 1], json({{"idx", h}, {"par", "?"}, {"dist", "?"}}));
    EXPECT_EQ(r["shots"], json::array());
    EXPECT_EQ(r["stats"], json::array());
    EXPECT_EQ(r["chole"], 1);
    EXPECT_EQ(r["cplayer"], 1);
    // Together with the fields checked above, the size rules out any further key in a new record.
    EXPECT_EQ(r.size(), 6u);
}

TEST(GolfRecord, EnsureRecordKeepsAValidRecordAndRepairsOnlyWhatIsUnusable) {
    json valid = cardWith(4, 380, 3);
    valid["players"][1]["n"] = "Ben";
    // Unknown fields, in a player and at the top level, have to survive, so ensureRecord may not
    // rebuild a valid record from the fields it knows.
    valid["players"][0]["custom"] = "kept";
    valid["companion"] = {{"v", 2}};
    json copy = valid;
    g::ensureRecord(copy);
    EXPECT_EQ(copy, valid);

    struct Case {
        const char* name;
        json in;
        std::function<void(const json&)> check;
    };
    const std::vector<Case> cases = {
        {"not an object", json("x"), [](const json& r) { EXPECT_EQ(r, g::newRecord()); }},
        {"current hole out of range", json{{"chole", 40}, {"cplayer", 2}, {"extra", 1}},
         [](const json& r) {
             // A hole number outside 1 to 18 goes back to 1 and is not clamped to 18, while the
             // valid player number and the unknown key beside it stay.
             EXPECT_EQ(r["chole"], 1);
             EXPECT_EQ(r["cplayer"], 2);
             EXPECT_EQ(r["extra"], 1);
         }},
        {"short score list", json{{"players", {{{"n", "Ann"}, {"score", {2, 3}}, {"idx", 1}}}}},
         [](const json& r) {
             EXPECT_EQ(r["players"].size(), 6u);
             EXPECT_EQ(r["players"][0]["n"], "Ann");
             // The list is filled up with zeros behind the scores it already has, and the missing
             // players are added after Ann.
             EXPECT_EQ(r["players"][0]["score"].size(), 18u);
             EXPECT_EQ(r["players"][0]["score"][1], 3);
             EXPECT_EQ(r["players"][0]["score"][17], 0);
             EXPECT_EQ(r["players"][5]["n"], "");
         }},
        {"bad par", json{{"holes", {{{"idx", 1}, {"par", 9}, {"dist", 120}}}}},
         [](const json& r) {
             // Repair works field by field: the par of 9 becomes unknown, but the distance of the
             // same hole is kept.
             EXPECT_EQ(r["holes"][0]["par"], "?");
             EXPECT_EQ(r["holes"][0]["dist"], 120);
             EXPECT_EQ(r["holes"].size(), 18u);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json r = c.in;
        g::ensureRecord(r);
        c.check(r);
        // None of the inputs has these two lists, so ensureRecord must have created them.
        EXPECT_TRUE(r["shots"].is_array() && r["stats"].is_array());
    }
}

TEST(GolfRecord, NextStrokeSuggestion) {
    struct Case {
        json par, dist;
        int k;
        std::optional<std::string> club;
        std::optional<int> dist_;
    };
    // k is the number of strokes already taken. A driver is suggested only for the first stroke on
    // a par 4 or 5, a putt from k = par - 2 on: k 1 on a par 3, k 2 on a par 4, k 3 on a par 5.
    // The hole's length is offered only at k 0 and only when it is known. Without a par there is
    // no club.
    const std::vector<Case> cases = {
        {"?", "?", 0, {}, {}}, {"?", 150, 0, {}, 150},     {"?", 150, 1, {}, {}},      {3, 160, 0, {}, 160},
        {3, 160, 1, "P", {}},  {3, 160, 2, "P", {}},       {4, 380, 0, "Driver", 380}, {4, 380, 1, {}, {}},
        {4, 380, 2, "P", {}},  {5, 520, 0, "Driver", 520}, {5, 520, 2, {}, {}},        {5, 520, 3, "P", {}},
        {5, "?", 6, "P", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("par " + c.par.dump() + " k " + std::to_string(c.k));
        const auto s = g::suggestStroke(cardWith(c.par, c.dist, c.k));
        EXPECT_EQ(s.club, c.club);
        EXPECT_EQ(s.dist, c.dist_);
    }
}

TEST(GolfRecord, LastStrokeDescription) {
    struct Case {
        const char* name;
        int k;
        json shots;
        const char* want;
    };
    // Builds a stroke entry the way the record stores it: a club or distance that was not chosen
    // is left out, not stored as null.
    auto shot = [](int s, json c, json d, int p = 1, int h = 1) {
        json j = {{"t", 100.5}, {"s", s}, {"p", p}, {"h", h}};
        if (!c.is_null()) j["c"] = c;
        if (!d.is_null()) j["d"] = d;
        return j;
    };
    // The description looks for the stroke whose number equals the player's score on the current
    // hole, with the same player and hole. With k 2 and only stroke 1 recorded nothing matches, so
    // the prompt text appears. "P" and "C" are spelled out, other codes are shown as they are, and
    // of two entries with the same number the later one counts.
    const std::vector<Case> cases = {
        {"no stroke", 0, json::array({shot(0, "7i", 150)}), "SET SHOT"},
        {"club and distance", 1, json::array({shot(1, "7i", 150)}), "7i / 150y"},
        {"distance only", 1, json::array({shot(1, nullptr, 200)}), "200y"},
        {"putt", 2, json::array({shot(1, "7i", 150), shot(2, "P", nullptr)}), "Putt"},
        {"chip", 2, json::array({shot(2, "C", 20)}), "Chip / 20y"},
        {"penalty", 3, json::array({shot(3, "PENALTY", nullptr)}), "PENALTY"},
        {"nothing chosen", 1, json::array({shot(1, nullptr, nullptr)}), "SET SHOT"},
        {"no match", 2, json::array({shot(1, "7i", 150)}), "SET SHOT"},
        {"other player or hole", 1, json::array({shot(1, "3w", 1, 2), shot(1, "5w", 1, 1, 2)}), "SET SHOT"},
        {"last recorded wins", 2, json::array({shot(2, "9i", nullptr), shot(2, "PW", 90)}), "PW / 90y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json r = cardWith(4, 380, c.k);
        r["shots"] = c.shots;
        EXPECT_EQ(g::lastStrokeDescription(r), c.want);
    }
}

TEST(GolfRecord, ScoresAgainstParTotalsAndPlayerCount) {
    // The result is v minus par with its sign: 7 on a par 3 gives "+4", equal values give "E".
    // Without a par the plain number is returned.
    const std::vector<std::tuple<int, std::optional<int>, const char*>> vsPar = {{4, 4, "E"},  {3, 4, "-1"},
                                                                                 {1, 4, "-3"}, {5, 4, "+1"},
                                                                                 {7, 3, "+4"}, {3, std::nullopt, "3"},
                                                                                 {0, 5, "-5"}};
    for (const auto& [v, par, want] : vsPar) EXPECT_EQ(g::scoreAgainstPar(v, par), want) << v;

    json r = g::newRecord();
    r["players"][0]["score"][0] = 5;
    r["players"][0]["score"][7] = 4;
    r["players"][0]["score"][17] = 12;  // holes never ended count too
    // 5 + 4 + 12 = 21, summed over all eighteen holes, whatever the current hole is.
    EXPECT_EQ(g::playerTotal(r, 1), 21);
    EXPECT_EQ(g::playerTotal(r, 2), 0);

    EXPECT_FALSE(g::severalPlayers(r));
    r["players"][2]["n"] = "Cal";
    EXPECT_FALSE(g::severalPlayers(r)) << "only player 2 decides";
    r["players"][1]["n"] = "Ben";
    EXPECT_TRUE(g::severalPlayers(r));

    // The text packs the stroke number and, for a hole end, a second field into the marker's
    // description; each field ends with a semicolon.
    EXPECT_EQ(g::markerDesc(4, false), "g1:4;");
    EXPECT_EQ(g::markerDesc(4, true), "g1:4;stat:done;");
    EXPECT_EQ(g::clubCodes().size(), 20u);
    EXPECT_EQ(g::clubCodes().front(), "Driver");
    EXPECT_EQ(g::clubCodes().back(), "C");
}

// ---- the panel on a plain plug-in area with a stand-in edit screen -----------------------------

// What the edit screen does for the plug-in: appends marker entries while a
// session records, draws their marks, remembers the last and saves.
struct StandInScreen {
    std::shared_ptr<EditSession> record = std::make_shared<EditSession>();
    bool recording = true;
    double now = 1000.25;
    std::optional<TimelineMarker> last;
    // Set by the fixture before the panel opens, because setEdit draws into it.
    std::shared_ptr<display::Group> strip;
    std::vector<json> saved;  // the record at each save

    PluginApi api() {
        PluginApi a;
        a.setEdit = [this](const std::string& action, const std::string& extra) {
            // When nothing records, the call returns without an entry and without touching last.
            // The plug-in gets no error and has to notice for itself that no new marker came.
            if (action != "mark" || !extra.empty() || !recording) return;
            CutEntry e;
            e.e = "m";
            e.t = now;
            // Markers get distinct times, 1000.25, then 2000.25 and so on, so a stroke that copies
            // the wrong marker's time is caught.
            now += 1000;
            record->cuts.push_back(e);
            TimelineMarker m;
            m.group = strip->addGroup();
            // Marks start dimmed, so an alpha of 1 seen later shows that the plug-in completed the
            // mark.
            m.group->alpha = 0.4;
            m.group->addImage("img/marker.png", 25, 25);
            m.markerImage = m.group->addImage("img/marker.png", 21, 21);
            // Index of the entry just appended; it links the drawn mark to its place in cuts.
            m.edit = record->cuts.size() - 1;
            last = m;
        };
        a.getLastMarker = [this] { return last; };
        // Each save is stored as a json copy of the whole record, so later strokes do not change
        // what an earlier save shows.
        a.saveCurrentEditSession = [this] { saved.push_back(json(*record)); };
        return a;
    }
};

class GolfPanel : public ::testing::Test {
protected:
    engine::host::TestHost host;
    StandInScreen screen;
    std::shared_ptr<display::Container> area;

    void SetUp() override {
        qd::resetApp();
        brevola::resetShell();
        // The strip comes before open(), since the panel gets an api whose marks need it.
        screen.strip = display::stage().scenes().addGroup();
        open();
    }
    void TearDown() override {
        // The golf state is shared by the whole program, so it is replaced here; otherwise the
        // next test would begin with this one's panel and pending stroke.
        g::golf() = g::Golf{};
        brevola::resetShell();
    }
    // A new plug-in area (full width, 320 high, 120 from the top) and a panel in it.
    void open() {
        if (area) area->removeSelf();
        area = display::stage().scenes().addContainer(320, 320);
        // The area is placed by its centre: 280 less half the height of 320 gives the top edge at
        // 120.
        area->x = 160;
        area->y = 280;
        g::openEditScreen(*area, screen.record, screen.api());
        host.advance(200);
    }
    g::Golf& golf() { return g::golf(); }
    // Read through the record each time, so that these accessors follow when a test swaps in
    // another record.
    json& card() { return screen.record->g1; }
    std::vector<CutEntry>& cuts() { return screen.record->cuts; }

    // Taps the object of that name (the topmost one found) and lets animations end.
    void tap(const std::string& name) {
        auto all = apptest::named(name);
        // An ASSERT leaves only this helper, not the test that called it; the failure is still
        // reported.
        ASSERT_FALSE(all.empty()) << "no " << name;
        const auto c = apptest::centreOf(*all.back());
        // The tap goes through the host at screen coordinates, so an object covered by another
        // layer does not get it just because its name was found.
        host.tap(c.x, c.y);
        host.advance(300);
    }
    static std::string text(const std::shared_ptr<display::Text>& t) { return t ? t->text() : "<none>"; }

    // The open modal alert's title and button captions; nothing when none is open.
    static std::optional<std::pair<std::string, std::vector<std::string>>> alert() {
        auto seen = editsession::ScreenDriver::openAlert();
        if (!seen) return std::nullopt;
        return std::make_pair(seen->title + "|" + seen->text, seen->buttons);
    }
    bool tapAlertButton(const std::string& caption) {
        // A driver made on the spot over the same host is enough, as only its alert helper is
        // needed.
        editsession::ScreenDriver d{host};
        return d.tapAlertButton(caption);
    }
};

TEST_F(GolfPanel, OpeningCreatesTheRecordOnceAndShowsScoresForHoleOne) {
    EXPECT_EQ(card(), g::newRecord());
    EXPECT_EQ(golf().currentPage(), "hole");
    const auto& p = *golf().panel;
    // The SCORES page sits at strip position 0; the PLAYERS page is at 320, as the test of names
    // and totals shows.
    EXPECT_EQ(p.pageStrip->x, 0);
    EXPECT_EQ(text(p.circleHole), "1");
    EXPECT_EQ(text(p.circlePar), "PAR ?");
    EXPECT_EQ(text(p.circleDist), "dist");
    EXPECT_EQ(text(p.playerDisp[0].textPlayerName), "player 1");
    EXPECT_EQ(p.playerDisp[0].textField->text(), "player 1");
    EXPECT_EQ(text(p.playerDisp[0].textPlayerScore), "0");
    expectColor(p.tabRects[1]->fill, qd::AppUtils::hexToRGB("1b47c2"), "SCORES tab");
    EXPECT_EQ(p.tabRects[1]->alpha, 1);
    EXPECT_DOUBLE_EQ(p.tabs[0].label->alpha, 0.4);
    for (int i : {0, 2}) {  // the inactive tabs
        expectColor(p.tabRects[i]->fill, display::Color{1, 1, 1}, "inactive tab");
        EXPECT_DOUBLE_EQ(p.tabRects[i]->alpha, 0.4) << i;
    }

    // Opening again (or continuing) takes the record up as it is.
    card()["chole"] = 7;
    card()["players"][0]["score"][6] = 3;
    card()["note"] = "kept";
    const json before = card();
    // The old area goes and a new panel is built, so the checks below ask golf().panel again
    // instead of using p, which refers to the first panel.
    open();
    EXPECT_EQ(card(), before);
    EXPECT_EQ(text(golf().panel->circleHole), "7");
    EXPECT_EQ(text(golf().panel->playerDisp[0].textPlayerScore), "3");
}

TEST_F(GolfPanel, StrokesAndHoleEndCompleteTheirMarkersAndSaveEachTime) {
    card()["players"][1]["n"] = "Ben";  // several players: the hole stays
    for (int i = 1; i <= 3; ++i) {
        golf().recordShot("shot");
        ASSERT_EQ(cuts().size(), static_cast<std::size_t>(i));
        EXPECT_EQ(cuts().back().desc, "g1:" + std::to_string(i) + ";");
        // A stroke leaves the entry's colour unset; only a hole end sets one.
        EXPECT_FALSE(cuts().back().color);
        ASSERT_EQ(screen.saved.size(), static_cast<std::size_t>(i)) << "saved after each stroke";
        EXPECT_EQ(screen.saved.back()["g1"]["shots"].size(), static_cast<std::size_t>(i));
    }
    expectColor(screen.last->markerImage->fill, qd::AppUtils::hexToRGB("1b47c2"), "stroke tint");
    EXPECT_EQ(screen.last->markerImage->alpha, 1);
    EXPECT_EQ(screen.last->group->alpha, 1);
    for (int i = 0; i < 3; ++i) {
        // The strokes carry the running number, player and hole that were current when they were
        // recorded, and the time comes from the new marker entry, not from a clock of the plug-in.
        const json& s = card()["shots"][i];
        EXPECT_EQ(s["s"], i + 1);
        EXPECT_EQ(s["p"], 1);
        EXPECT_EQ(s["h"], 1);
        EXPECT_DOUBLE_EQ(s["t"].get<double>(), *cuts()[i].t) << "the marker's own time";
        EXPECT_FALSE(s.contains("c") || s.contains("d")) << "nothing was pending";
    }
    EXPECT_EQ(g::holeScore(card(), 1, 1), 3);

    golf().recordShot("done");
    ASSERT_EQ(cuts().size(), 4u);
    // The hole end is named 4 after three strokes: it uses the number that the next stroke would
    // have, but the score itself stays 3.
    EXPECT_EQ(cuts().back().desc, "g1:4;stat:done;");
    EXPECT_EQ(cuts().back().color, "Green");
    expectColor(screen.last->markerImage->fill, qd::AppUtils::hexToRGB("00ad00"), "hole-end tint");
    EXPECT_EQ(screen.last->group->alpha, 1);
    EXPECT_EQ(card()["shots"].size(), 3u) << "a hole end is no stroke";
    ASSERT_EQ(card()["stats"].size(), 1u);
    EXPECT_EQ(card()["stats"][0], json({{"t", *cuts().back().t}, {"stat", "done"}, {"p", 1}, {"h", 1}}));
    EXPECT_EQ(card()["chole"], 1) << "several players: the hole does not change";
    EXPECT_EQ(golf().currentPage(), "hole");
    EXPECT_EQ(screen.saved.size(), 4u);

    // Ending the hole again and stroking after its end are allowed.
    golf().recordShot("done");
    // The score is still 3 after two hole ends, so this stroke becomes number 4 as well.
    golf().recordShot("shot");
    EXPECT_EQ(card()["stats"].size(), 2u);
    EXPECT_EQ(cuts().back().desc, "g1:4;") << "the stroke takes the place the hole end named";
}

TEST_F(GolfPanel, WhileNoSessionRecordsNothingIsAddedAndTheOlderMarkerStays) {
    golf().recordShot("shot");
    const TimelineMarker older = *screen.last;
    const auto before = json(*screen.record);
    const auto saves = screen.saved.size();
    screen.recording = false;

    // All three paths ask for a marker and get none. If they completed the last marker regardless,
    // the first stroke's entry would be renamed or turned into a hole end, and the score would run
    // ahead of the timeline.
    golf().recordShot("shot");
    golf().recordShot("done");
    golf().recordShotPenalty();

    EXPECT_EQ(json(*screen.record), before) << "no score, shot, stat or entry";
    EXPECT_EQ(cuts()[0].desc, "g1:1;");
    EXPECT_FALSE(cuts()[0].color);
    expectColor(older.markerImage->fill, qd::AppUtils::hexToRGB("1b47c2"), "the older marker's tint");
    EXPECT_EQ(screen.saved.size(), saves);
}

TEST_F(GolfPanel, PenaltyAsksFirstAndCountsAsAStrokeWithoutDistance) {
    card()["players"][1]["n"] = "Ben";
    golf().recordShot("shot");
    golf().recordShot("shot");
    // A pending club and distance are set on purpose: the penalty must store its own code and no
    // distance, whatever was chosen before.
    golf().pending = {"7i", 150};

    golf().recordShot("penalty");
    auto seen = alert();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->first, "Penalty Shot|Add Penalty Shot?");
    EXPECT_EQ(seen->second, (std::vector<std::string>{"Cancel", "PENALTY +1"})) << "the primary button last";
    // Nothing is recorded until the question is answered, so cancelling leaves strokes and score
    // at 2.
    ASSERT_TRUE(tapAlertButton("Cancel"));
    EXPECT_EQ(card()["shots"].size(), 2u);
    EXPECT_EQ(g::holeScore(card(), 1, 1), 2);

    golf().recordShot("penalty");
    ASSERT_TRUE(tapAlertButton("PENALTY +1"));
    ASSERT_EQ(card()["shots"].size(), 3u);
    EXPECT_EQ(card()["shots"][2]["c"], "PENALTY");
    EXPECT_EQ(card()["shots"][2]["s"], 3);
    EXPECT_FALSE(card()["shots"][2].contains("d"));
    // 2 strokes plus the penalty make 3, and the marker's text carries the same number.
    EXPECT_EQ(g::holeScore(card(), 1, 1), 3);
    EXPECT_EQ(cuts().back().desc, "g1:3;");
}

TEST_F(GolfPanel, HoleEndWithoutStrokesOnlyAlerts) {
    // With a score of 0 the hole end stops at the alert, before it asks for a marker, so there is
    // no entry, no stat and no save.
    golf().recordShot("done");
    auto seen = alert();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->first, "No Shots|Not shots set on this hole.");
    EXPECT_EQ(seen->second, (std::vector<std::string>{"OK"}));
    EXPECT_TRUE(cuts().empty());
    EXPECT_TRUE(card()["stats"].empty());
    EXPECT_TRUE(screen.saved.empty());
}

TEST_F(GolfPanel, OnePlayerOrSeveral) {
    struct Case {
        const char* name;
        const char* player2;
        const char* player3;
        int hole;
        const char* afterStroke;
        int holeAfterEnd;
        bool flashes;
    };
    // Only player 2's name decides between the modes. One player stays on SHOT and moves on after
    // a hole end, except from hole 18, which does not wrap; several players return to SCORES and
    // keep the hole so that the others can finish it.
    const std::vector<Case> cases = {
        {"one player", "", "", 1, "shot", 2, true},
        {"player 3 does not count", "", "Cal", 1, "shot", 2, true},
        {"hole 18 stays", "", "", 18, "shot", 18, true},
        {"several players", "Ben", "", 1, "hole", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The new record is in place before open(), because the panel takes up the record it is
        // given and its scores and holes.
        screen.record = std::make_shared<EditSession>();
        screen.record->g1 = g::newRecord();
        card()["players"][1]["n"] = c.player2;
        card()["players"][2]["n"] = c.player3;
        card()["chole"] = c.hole;
        for (int h = 1; h <= 18; ++h) card()["holes"][h - 1]["par"] = 4;  // no par picker
        open();
        golf().recordShot("shot");
        EXPECT_EQ(golf().currentPage(), c.afterStroke);
        golf().recordShot("done");
        EXPECT_EQ(card()["chole"], c.holeAfterEnd);
        EXPECT_EQ(golf().panel->nextHoleLayer != nullptr, c.flashes);
        // Ending the hole does not change the page that the stroke left open.
        EXPECT_EQ(golf().currentPage(), c.afterStroke);
        if (c.flashes) {
            EXPECT_EQ(text(golf().panel->shotFinishHole), "IN THE CUP H:" + std::to_string(c.holeAfterEnd));
            EXPECT_EQ(text(golf().panel->circleHole), std::to_string(c.holeAfterEnd));
            EXPECT_TRUE(apptest::textObject("NEXT HOLE"));
            host.advance(900);
            EXPECT_FALSE(golf().panel->nextHoleLayer) << "the flash ends by itself";
            EXPECT_FALSE(apptest::textObject("NEXT HOLE"));
        }
    }
}

TEST_F(GolfPanel, HoleNavigationWrapsAndAsksForAMissingPar) {
    // Hole 18 gets a par so that stepping back from hole 1 shows the wrap without a picker; going
    // forward again reaches hole 1, whose par is still unknown, and the picker opens.
    card()["holes"][17]["par"] = 3;
    tap("golf.prevArrow");
    EXPECT_EQ(card()["chole"], 18);
    EXPECT_EQ(text(golf().panel->circleHole), "18");
    EXPECT_EQ(text(golf().panel->circlePar), "PAR 3");
    EXPECT_EQ(golf().currentPage(), "shot") << "one player";
    EXPECT_FALSE(golf().openPicker()) << "par known";
    EXPECT_EQ(screen.saved.size(), 1u);

    tap("golf.nextArrow");
    EXPECT_EQ(card()["chole"], 1);
    EXPECT_EQ(golf().openPicker(), "par");
    EXPECT_TRUE(apptest::textObject("Hole 1 Par"));
    EXPECT_EQ(screen.saved.size(), 2u);
    tap("golf.pick.CANCEL");
    // Three saves add up here: one for each change of hole and one for closing the picker, though
    // CANCEL changed no par.
    EXPECT_FALSE(golf().openPicker());
    EXPECT_EQ(screen.saved.size(), 3u) << "closing a picker saves";
    EXPECT_EQ(card()["holes"][0]["par"], "?");

    card()["players"][1]["n"] = "Ben";
    tap("golf.prevArrow");
    EXPECT_EQ(golf().currentPage(), "hole") << "several players";
}

TEST_F(GolfPanel, ParThenHoleDistanceFromThePlayersPage) {
    tap("golf.tab.total");
    EXPECT_EQ(golf().currentPage(), "total");
    EXPECT_TRUE(golf().panel->playerDisp[0].textField->visible);
    // The circle asks for the par first because it is unknown; choosing one leads straight on to
    // the distance.
    tap("golf.holeCircle");
    EXPECT_EQ(golf().currentPage(), "hole") << "a picker from PLAYERS shows SCORES";
    EXPECT_FALSE(golf().panel->playerDisp[0].textField->visible) << "no field above a picker";
    EXPECT_TRUE(apptest::textObject("Hole 1 Par"));
    tap("golf.pick.PAR 4");
    EXPECT_EQ(card()["holes"][0]["par"], 4);
    EXPECT_EQ(text(golf().panel->circlePar), "PAR 4");
    EXPECT_EQ(golf().openPicker(), "dist");
    EXPECT_TRUE(apptest::textObject("Hole 1 Distance"));
    tap("golf.pick.3");
    tap("golf.pick.8");
    EXPECT_EQ(text(golf().panel->picker->display), "38");
    tap("golf.pick.0");  // the third digit commits
    EXPECT_FALSE(golf().openPicker());
    EXPECT_EQ(card()["holes"][0]["dist"], 380);
    EXPECT_EQ(text(golf().panel->circleDist), "380y");
    EXPECT_EQ(golf().currentPage(), "shot");
    // The suggestion for the first stroke of a par 4 is applied once the distance is in: driver,
    // with the hole's length as its distance.
    EXPECT_EQ(golf().pending, (g::PendingStroke{"Driver", 380}));
    EXPECT_EQ(text(golf().panel->shotClub), "Driver");
    EXPECT_EQ(text(golf().panel->shotDist), "380");
    // A box alpha of 0.3 marks a button whose value is set, 0.1 one that is not.
    EXPECT_DOUBLE_EQ(golf().panel->btnClub.box->alpha, 0.3);
    EXPECT_DOUBLE_EQ(golf().panel->btnDist.box->alpha, 0.3);
    EXPECT_DOUBLE_EQ(golf().panel->btnPutt.box->alpha, 0.1);

    // Through to stroke 3 of the par 4: a putt, no distance.
    tap("golf.shot.SET SHOT INFO");
    EXPECT_EQ(card()["shots"][0]["c"], "Driver");
    EXPECT_EQ(card()["shots"][0]["d"], 380);
    EXPECT_EQ(text(golf().panel->shotCountNow), "1");
    EXPECT_EQ(text(golf().panel->shotCountDesc), "Driver / 380y");
    tap("golf.shot.SET SHOT INFO");
    // Two strokes are in and the par is 4, so k = par - 2 makes the next one a putt. Stroke 2 in
    // between had no suggestion.
    EXPECT_EQ(golf().pending, (g::PendingStroke{"P", std::nullopt}));
    EXPECT_DOUBLE_EQ(golf().panel->btnPutt.box->alpha, 0.3);
}

TEST_F(GolfPanel, DistanceKeypadModes) {
    // Hole mode: "-" then SET DISTANCE leaves the length unknown.
    golf().setDist("hole");
    tap("golf.pick.2");
    tap("golf.pick.-");
    // The dash throws away the digit typed before it and shows the distance as unknown.
    EXPECT_EQ(text(golf().panel->picker->display), "---");
    tap("golf.pick.SET DISTANCE");
    EXPECT_EQ(card()["holes"][0]["dist"], "?");

    // Stroke mode before the first stroke also sets the hole's length;
    // leading zeros drop out.
    tap("golf.tab.shot");
    tap("golf.shot.DISTANCE");
    EXPECT_TRUE(apptest::textObject("Hole 1 Distance"));
    // The zero counts as one of the three digits that commit the entry, but the stored number is
    // 95.
    for (const char* k : {"0", "9", "5"}) tap(std::string("golf.pick.") + k);
    EXPECT_EQ(card()["holes"][0]["dist"], 95);
    EXPECT_EQ(golf().pending.dist, 95);

    // After the first stroke it does not; "-" then SET DISTANCE clears the pending one.
    golf().recordShot("shot");
    tap("golf.shot.DISTANCE");
    for (const char* k : {"1", "2"}) tap(std::string("golf.pick.") + k);
    // Two digits do not commit by themselves, so the button has to finish the entry.
    tap("golf.pick.SET DISTANCE");
    EXPECT_EQ(golf().pending.dist, 12);
    EXPECT_EQ(card()["holes"][0]["dist"], 95);
    tap("golf.shot.DISTANCE");
    tap("golf.pick.-");
    tap("golf.pick.SET DISTANCE");
    // In stroke mode the dash empties the pending distance, while in hole mode it stores "?" in
    // the record.
    EXPECT_FALSE(golf().pending.dist);
    EXPECT_EQ(text(golf().panel->shotDist), "DISTANCE");
    EXPECT_DOUBLE_EQ(golf().panel->btnDist.box->alpha, 0.1);
}

TEST_F(GolfPanel, ClubsChipAndPutt) {
    card()["holes"][0]["par"] = 4;
    tap("golf.tab.shot");
    golf().recordShot("shot");
    ASSERT_EQ(golf().currentPage(), "shot");

    tap("golf.shot.CLUB");
    EXPECT_TRUE(apptest::textObject("Set Club"));
    tap("golf.pick.7i");
    // The club picker hands over to the keypad only when the hole already has a stroke; the end of
    // this test shows the other case.
    EXPECT_EQ(golf().openPicker(), "dist") << "a club after the first stroke asks for the distance";
    tap("golf.pick.1");
    tap("golf.pick.5");
    tap("golf.pick.0");
    EXPECT_EQ(golf().pending, (g::PendingStroke{"7i", 150}));
    EXPECT_EQ(text(golf().panel->shotClub), "7i");

    tap("golf.shot.PUTT");
    // Choosing a putt replaces the pending club and drops the 150, since a putt carries no
    // distance.
    EXPECT_EQ(golf().pending, (g::PendingStroke{"P", std::nullopt}));
    EXPECT_DOUBLE_EQ(golf().panel->btnPutt.box->alpha, 0.3);
    EXPECT_DOUBLE_EQ(golf().panel->btnPutt.label->alpha, 1);
    EXPECT_DOUBLE_EQ(golf().panel->btnClub.box->alpha, 0.1);
    EXPECT_DOUBLE_EQ(golf().panel->btnClub.label->alpha, 0.7);
    // The club button keeps showing the last club chosen there; its dimmed box tells that it is
    // not the pending one.
    EXPECT_EQ(text(golf().panel->shotClub), "7i");
    EXPECT_EQ(text(golf().panel->shotDist), "DISTANCE");
    tap("golf.shot.SET SHOT INFO");
    EXPECT_EQ(card()["shots"][1]["c"], "P");
    EXPECT_FALSE(card()["shots"][1].contains("d")) << "the putt cleared the distance";

    tap("golf.shot.CHIP");
    EXPECT_EQ(golf().pending.club, "C");
    EXPECT_DOUBLE_EQ(golf().panel->btnChip.box->alpha, 0.3);

    // On the first stroke of a hole a club leaves the distance alone.
    golf().navHole(1);
    // Hole 2 has no par yet, so moving there opened the par picker, which has to be closed before
    // the club is set.
    golf().closePicker();
    golf().pending.dist = 200;
    golf().goSetClub("3w");
    EXPECT_FALSE(golf().openPicker());
    EXPECT_EQ(golf().pending, (g::PendingStroke{"3w", 200}));
}

TEST_F(GolfPanel, ScorePickerLabelsAndScores) {
    card()["players"][1]["n"] = "Ben";
    card()["holes"][0]["par"] = 4;
    tap("golf.scoreBox.1");
    ASSERT_EQ(golf().openPicker(), "score");
    EXPECT_TRUE(apptest::textObject("Set Score"));
    std::vector<const display::DisplayObject*> boxes;
    // The search is limited to the picker's own layer and returns the boxes in the order in which
    // they were added, which the index checks below rely on.
    for (const auto* o :
         apptest::findAll([](const display::DisplayObject& o) { return o.name.rfind("golf.pick.", 0) == 0; },
                          golf().panel->picker->layer.get())) {
        boxes.push_back(o);
    }
    ASSERT_EQ(boxes.size(), 17u);  // 15 values, RESET, CANCEL
    // Box i stands for i + 1 strokes. With a par of 4, index 2 is 3 strokes or "-1", index 3 is
    // "E" and index 4 is "+1".
    EXPECT_EQ(boxes[2]->name, "golf.pick.-1");
    EXPECT_EQ(boxes[3]->name, "golf.pick.E");
    EXPECT_EQ(boxes[4]->name, "golf.pick.+1");
    expectColor(boxes[3]->fill, qd::AppUtils::hexToRGB("1b47c2"), "E");
    expectColor(boxes[4]->fill, {0, 0.6, 0}, "above par");
    EXPECT_GT(boxes[2]->fill.color.r, 0.5) << "below par is red";
    tap("golf.pick.+1");
    // The label is turned back into strokes before it is stored: par 4 plus 1 gives 5.
    EXPECT_EQ(g::holeScore(card(), 1, 1), 5);
    EXPECT_EQ(text(golf().panel->playerDisp[0].textPlayerScore), "5");
    EXPECT_EQ(screen.saved.size(), 1u);
    golf().recordShot("shot");
    // A score set by hand is the base for the next stroke, 5 + 1 = 6, though no earlier strokes
    // are recorded.
    EXPECT_EQ(card()["shots"][0]["s"], 6);

    tap("golf.scoreBox.2");
    tap("golf.pick.RESET");
    EXPECT_EQ(g::holeScore(card(), 2, 1), 0);

    card()["holes"][0]["par"] = "?";
    tap("golf.scoreBox.2");
    // Without a par there is nothing to compare with, so the boxes carry plain stroke counts.
    EXPECT_TRUE(apptest::named("golf.pick.3").size() == 1 && apptest::named("golf.pick.E").empty());
    tap("golf.pick.CANCEL");

    tap("golf.scoreBox.3");
    EXPECT_FALSE(golf().openPicker()) << "no picker for an unnamed player";
}

TEST_F(GolfPanel, NamesSelectionAndTotals) {
    auto* field = golf().panel->playerDisp[1].textField.get();
    tap("golf.nameBar.2");
    EXPECT_EQ(card()["cplayer"], 2);
    // Selecting the player still takes effect, but strokes for someone without a name are kept out
    // by showing the page where the name is entered; the SHOT tab leads there too.
    EXPECT_EQ(golf().currentPage(), "total") << "an unnamed player gets PLAYERS";
    tap("golf.tab.shot");
    EXPECT_EQ(golf().currentPage(), "total");

    // Typing runs the field's listener, which writes the name to the record and the label. From
    // then on the SHOT page opens.
    engine::native::testing::typeText(*field, "Ben");
    EXPECT_EQ(card()["players"][1]["n"], "Ben");
    EXPECT_EQ(text(golf().panel->playerDisp[1].textPlayerName), "Ben");
    tap("golf.tab.shot");
    EXPECT_EQ(golf().currentPage(), "shot");
    EXPECT_EQ(text(golf().panel->playerName), "Ben");

    card()["players"][1]["score"][0] = 4;
    card()["players"][1]["score"][9] = 6;
    tap("golf.tab.total");
    // The scores were written straight into the record, so the label shows 4 + 6 = 10 only because
    // opening the page works out the totals again.
    EXPECT_EQ(text(golf().panel->playerDisp[1].textPlayerScoreTotal), "10");
    EXPECT_EQ(golf().panel->pageStrip->x, 320);
}

TEST_F(GolfPanel, PickersAndTheNextHoleLayerGoWithThePanel) {
    golf().setClub();
    // The test keeps its own shared pointers to the layers, so it can still ask them whether they
    // were removed after the panel has let them go.
    auto picker = golf().panel->picker->layer;
    ASSERT_TRUE(picker && !picker->removed());
    golf().recordShot("shot");
    golf().recordShot("done");  // one player: the flash and the par picker
    auto flash = golf().panel->nextHoleLayer;
    ASSERT_TRUE(flash);
    ASSERT_EQ(golf().openPicker(), "par");
    auto par = golf().panel->picker->layer;

    area->removeSelf();  // the edit screen closes the plug-in area
    EXPECT_TRUE(picker->removed());
    EXPECT_TRUE(par->removed());
    EXPECT_TRUE(flash->removed());
    // Pickers and the flash do not go with the area as its children would; any left behind would
    // stay on the stage's top layer over the edit screen.
    EXPECT_TRUE(display::stage().top().children().empty());
    EXPECT_TRUE(engine::native::testing::textFields().empty()) << "the name fields went too";
}

// ---- inside the edit screen ---------------------------------------------------------------------

class GolfInEditScreen : public ::testing::Test {
protected:
    engine::host::TestHost host;
    // Declared after host because it works on it, so it is also destroyed first.
    editsession::ScreenDriver app{host};
    void SetUp() override {
        app.prepare();
        // Registered before any test enters the edit screen, which opens the plug-in named by the
        // stored property.
        g::registerGolfPlugin();
    }
    void TearDown() override {
        // The panel state is dropped before the edit screen is taken down, so it does not hold on
        // to a session of this test.
        g::golf() = g::Golf{};
        app.finish();
    }
    void tap(const std::string& name) {
        auto all = apptest::named(name);
        ASSERT_FALSE(all.empty()) << "no " << name;
        const auto c = apptest::centreOf(*all.back());
        host.tap(c.x, c.y);
        host.advance(300);
    }
};

TEST_F(GolfInEditScreen, StrokeMarksTheTimelineAndKeepsTheSessionSafe) {
    // The property has to be stored before entering, since the panel is expected to open together
    // with the session.
    qd::app().setProp("plugin", "G1");
    auto& s = app.enter();
    app.begin(s);
    host.advance(400);
    ASSERT_FALSE(apptest::named("golf.area").empty()) << "the panel opened with the session";
    // The same object, not a copy: strokes written by the plug-in are then part of what the edit
    // screen saves.
    ASSERT_EQ(s.currentSession, g::golf().session);
    EXPECT_EQ(s.currentSession->g1["chole"], 1);

    host.advance(3000);
    tap("golf.nameBar.1");  // player 1's SHOT page
    ASSERT_EQ(g::golf().currentPage(), "shot");
    tap("golf.shot.SET SHOT INFO");
    ASSERT_FALSE(s.currentSession->cuts.empty());
    // A reference into the cuts vector, valid only until the next entry is appended. The checks
    // after the hole end therefore call back() again.
    const auto& entry = s.currentSession->cuts.back();
    EXPECT_EQ(entry.e, "m");
    EXPECT_EQ(entry.desc, "g1:1;");
    auto marker = s.getLastMarker();
    ASSERT_TRUE(marker && marker->markerImage);
    expectColor(marker->markerImage->fill, qd::AppUtils::hexToRGB("1b47c2"), "stroke tint");
    EXPECT_EQ(marker->group->alpha, 1);
    ASSERT_TRUE(editsession::ScreenDriver::progressFileExists());
    // Read from the file, not from memory, to show that the stroke and its completed marker text
    // were both there when the session was saved.
    const json saved = editsession::ScreenDriver::progressFile();
    EXPECT_EQ(saved["g1"]["shots"].size(), 1u);
    EXPECT_EQ(saved["cuts"].back()["desc"], "g1:1;");

    host.advance(2000);
    tap("golf.shot.CUP");
    // One stroke is in, so the hole end takes number 2, the same rule as in the panel tests.
    EXPECT_EQ(s.currentSession->cuts.back().desc, "g1:2;stat:done;");
    EXPECT_EQ(s.currentSession->cuts.back().color, "Green");
    expectColor(s.getLastMarker()->markerImage->fill, qd::AppUtils::hexToRGB("00ad00"), "hole-end tint");
    EXPECT_EQ(editsession::ScreenDriver::progressFile()["g1"]["stats"].size(), 1u);
    // There is one player, so the hole end moves on to hole 2, and its missing par opens the
    // picker checked next.
    EXPECT_EQ(s.currentSession->g1["chole"], 2);

    // The edit screen closes its panels: the par picker of hole 2 goes too.
    ASSERT_EQ(g::golf().openPicker(), "par");
    s.closePanels();
    host.advance(400);
    EXPECT_TRUE(apptest::named("golf.area").empty());
    EXPECT_TRUE(apptest::named("golf.picker.par").empty());
}

TEST_F(GolfInEditScreen, Screenshots) {
    qd::app().setProp("plugin", "G1");
    auto& s = app.enter();
    app.begin(s);
    host.advance(400);
    auto& golf = g::golf();
    // The listener puts the names into the record, and setText below puts them into the visible
    // fields; calling the listener directly does not go through the fields.
    golf.textListener(1, "Ann");
    golf.textListener(2, "Ben");
    golf.textListener(3, "Cal");
    golf.panel->playerDisp[0].textField->setText("Ann");
    golf.panel->playerDisp[1].textField->setText("Ben");
    golf.panel->playerDisp[2].textField->setText("Cal");
    // Pars are 4, 3, 4. Ann gets 5, 4, 5 (total 14), Ben 5, 5, 5 (15) and Cal 4, 5, 6 (15), so the
    // pictures show scores above and at par.
    for (int h = 1; h <= 3; ++h) {
        golf.g1()["holes"][h - 1]["par"] = h == 2 ? 3 : 4;
        golf.g1()["players"][0]["score"][h - 1] = 4 + h % 2;
        golf.g1()["players"][1]["score"][h - 1] = 5;
        golf.g1()["players"][2]["score"][h - 1] = 3 + h;
    }
    golf.g1()["chole"] = 4;
    golf.g1()["holes"][3]["par"] = 4;
    golf.g1()["holes"][3]["dist"] = 380;
    // The record was changed behind the panel's back, so the hole has to be set up again before it
    // shows hole 4.
    golf.setupHole();

    golf.onTapGolfBtn(std::string("total"));
    host.advance(300);
    EXPECT_FALSE(host.screenshot("golf-players").empty());

    golf.selectPlayer(1);
    host.advance(1000);
    golf.recordShot("shot");
    host.advance(2000);
    // With several players a stroke returns to SCORES, so the player is selected again to get back
    // to the SHOT page.
    golf.selectPlayer(1);
    host.advance(300);
    golf.goSetClub("7i");
    host.advance(100);
    // The club opened the keypad because a stroke is already in, and the third digit closes it
    // with 150.
    for (const char* k : {"1", "5", "0"}) golf.setDistDigit(k);
    host.advance(400);
    EXPECT_FALSE(host.screenshot("golf-shot").empty());

    golf.recordShot("shot");  // several players: SCORES with the stroke flash
    host.advance(900);
    EXPECT_EQ(golf.currentPage(), "hole");
    EXPECT_FALSE(host.screenshot("golf-scores").empty());
    // Lets the stroke flash run out, so that it does not lie over the picker pictures that follow.
    host.advance(1500);

    golf.setScore(1);
    host.advance(100);
    EXPECT_FALSE(host.screenshot("golf-score-picker").empty());
    golf.closePicker();
    host.advance(300);
    golf.setDist("hole");
    host.advance(100);
    EXPECT_FALSE(host.screenshot("golf-distance-keypad").empty());
    // Opened while the keypad is still showing, without closing it first, and the club picker
    // below follows the par picker in the same way.
    golf.setPar();
    host.advance(300);
    EXPECT_FALSE(host.screenshot("golf-par-picker").empty());
    golf.setClub();
    host.advance(300);
    EXPECT_FALSE(host.screenshot("golf-club-picker").empty());
}

}  // namespace
