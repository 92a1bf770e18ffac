// A session being filmed is never lost: the in-progress file holds it from the
// start and follows every change within the keeping interval, so that a kill
// at any moment leaves a file the next entry continues; the save and the
// cancel remove it for good; the back key asks the SAVE question instead of
// leaving the session.
#include <cmath>

#include "editSession_session_support.h"
#include "engine/input/events.h"

namespace {

using namespace editsession;
using engine::input::KeyPhase;
constexpr double kInterval = EditScreen::kProgressIntervalMs;

class SessionProgress : public SessionTest {
protected:
    // What a kill at this moment leaves on the phone: the entries' kinds in the file.
    static std::string kindsOnDisk() {
        if (!ScreenDriver::progressFileExists()) return "no file";
        std::string kinds;
        for (const auto& entry : ScreenDriver::progressFile().value("cuts", json::array())) {
            kinds += entry.value("e", "?");
        }
        return kinds;
    }
    // The wall clock (ms) at the engine time `engineMs`: both move together here.
    double wallAt(double engineMs) const { return host.wallClock() - (engine::time::now() - engineMs); }
};

TEST_F(SessionProgress, TheFileFollowsTheSessionWithinTheInterval) {
    EditScreen& s = app.enter();
    EXPECT_EQ(kindsOnDisk(), "no file") << "nothing before the start";
    app.begin(s);
    // At once from the start, before the time page has answered: the file
    // stands in the start's wall clock for `timems`, so that it continues.
    ASSERT_EQ(kindsOnDisk(), "");
    EXPECT_FALSE(s.currentSession->timems);
    EXPECT_NEAR(ScreenDriver::progressFile().value("timems", 0.0), wallAt(*s.currentSession->start), 1);

    host.advance(2000);
    s.setEdit("check");
    host.advance(1);  // the input has been handled
    EXPECT_EQ(kindsOnDisk(), "*") << "a kill now keeps the keep";
    // Changes that follow a write within the interval go together.
    host.advance(100);
    s.setEdit("cancel");
    s.setEdit("mark");
    host.advance(1);
    EXPECT_EQ(kindsOnDisk(), "*");
    host.advance(kInterval);
    EXPECT_EQ(kindsOnDisk(), "*xm");

    // Changes that no edit action announces: a colour given in a panel, the
    // golf plug-in's data, the time page's answer.
    s.currentSession->cuts[0].color = "Teal";
    s.currentSession->g1 = {{"chole", 2}};
    ASSERT_TRUE(app.answerWallClock(host.wallClock()));
    const double answered = *s.currentSession->timems;
    host.advance(kInterval);
    const json onDisk = ScreenDriver::progressFile();
    EXPECT_EQ(onDisk, json(*s.currentSession)) << "the whole record";
    EXPECT_EQ(onDisk["cuts"][0]["color"], "Teal");
    EXPECT_EQ(onDisk["timems"], answered);

    // Standby and a resume, the segment key's entries, all on disk in time.
    s.setEdit("pause");
    host.advance(300);
    s.addSegment(nullptr, "new");
    host.advance(300);
    s.setEdit("pause");
    host.advance(kInterval);
    EXPECT_EQ(ScreenDriver::progressFile(), json(*s.currentSession));
}

TEST_F(SessionProgress, AFileLeftByAKillIsContinued) {
    struct Case {
        const char* name;
        bool answered;  // the time page answered before the kill
    };
    for (const Case& c : {Case{"time page answered", true}, Case{"killed before the time page answered", false}}) {
        SCOPED_TRACE(c.name);
        fresh();
        qd::app().setVariable("sessionName", "shot-7");
        EditScreen& s = app.enter();
        app.begin(s);
        if (c.answered) app.answerWallClock(host.wallClock());
        host.advance(4000);
        s.setEdit("check");
        host.advance(1);
        // kill -9: the file as it is now is all that stays.
        const json left = ScreenDriver::progressFile();
        const std::vector<brevola::CutEntry> entries = s.currentSession->cuts;
        app.leave();
        ScreenDriver::writeProgressText(left.dump());

        host.advance(60000);
        qd::app().setVariable("sessionName", "other");
        qd::app().setVariable("sessionContinue", true);
        EditScreen& again = app.enter();
        app.begin(again);
        ASSERT_TRUE(again.currentSession);
        EXPECT_EQ(again.currentSession->name, "shot-7");
        EXPECT_EQ(again.currentSession->cuts, entries);
        again.setEdit("mark");
        EXPECT_NEAR(*again.currentSession->cuts.back().t, host.wallClock() - left["timems"].get<double>(), 1)
            << "session time runs on from the first start";
        EXPECT_GE(*again.currentSession->cuts.back().t, 64000);
        app.leave();
    }
}

// A keep on disk and a cut not yet, then the screen's session ends: the save
// and the cancel remove the file for good, every other end writes the cut.
TEST_F(SessionProgress, EveryEndOfTheSessionLeavesTheFileRight) {
    using engine::input::SystemEventType;
    struct Case {
        const char* how;
        const char* left;  // what stays on disk
    };
    const Case cases[] = {
        {"save", "no file"}, {"cancel", "no file"}, {"suspend", "*x"}, {"exit", "*x"}, {"leave", "*x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        fresh();
        EditScreen& s = app.enter();
        app.begin(s);
        host.advance(2000);
        s.setEdit("check");
        host.advance(100);
        s.setEdit("cancel");
        const std::string how = c.how;
        if (how == "save") s.saveSession();
        if (how == "cancel") s.cancelSession();
        if (how == "suspend") host.system(SystemEventType::Suspend);
        if (how == "exit") host.system(SystemEventType::Exit);
        if (how == "leave") qd::app().gotoScene("testElsewhere");
        EXPECT_EQ(kindsOnDisk(), c.left);
        // Nothing later changes that: the timers, a suspend, the plug-in's save, the screen going.
        host.system(SystemEventType::Resume);
        host.advance(3 * kInterval);
        host.system(SystemEventType::Suspend);
        host.system(SystemEventType::Resume);
        brevola::saveCurrentEditSession();
        app.leave();
        EXPECT_EQ(kindsOnDisk(), c.left);
    }
}

TEST_F(SessionProgress, TheBackKeyAsksTheSaveQuestionWhileTheSessionRuns) {
    struct Case {
        const char* name;
        bool start, standby, save;
        bool asks;  // the SAVE question; otherwise home
    };
    const Case cases[] = {
        {"before the start", false, false, false, false},
        {"rolling", true, false, false, true},
        {"standby", true, true, false, true},
        {"after the save", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        qd::app().custui.backKey = brevola::editSessionBackKey;
        EditScreen& s = app.enter();
        if (c.start) {
            app.begin(s);
            host.advance(2000);
            s.setEdit("check");
        }
        if (c.standby) s.setEdit("pause");
        if (c.save) s.saveSession();
        host.advance(1200);
        qd::app().utils->closeAlertPop();
        const int homes = app.homeCount;

        EXPECT_TRUE(host.key("back", KeyPhase::Up));
        host.advance(400);
        auto question = ScreenDriver::openAlert();
        EXPECT_EQ(question.has_value(), c.asks);
        EXPECT_EQ(app.homeCount, homes + (c.asks ? 0 : 1));
        if (!c.asks) continue;
        EXPECT_EQ(question->title, "Save Edit Session");
        EXPECT_EQ(engine::scene::currentSceneName(), "sceneEditSession");
        EXPECT_EQ(kindsOnDisk(), c.standby ? "**" : "*") << "the session is kept meanwhile";
        // Again while the question is up: nothing moves under it.
        EXPECT_TRUE(host.key("back", KeyPhase::Up));
        host.advance(400);
        EXPECT_EQ(app.homeCount, homes);
        auto still = ScreenDriver::openAlert();
        EXPECT_TRUE(still && still->title == "Save Edit Session");
        ASSERT_TRUE(app.tapAlertButton("Save Session"));
        EXPECT_TRUE(s.sessionSaved);
        EXPECT_FALSE(ScreenDriver::progressFileExists());
    }
}

}  // namespace
