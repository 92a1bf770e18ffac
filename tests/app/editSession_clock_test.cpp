// The session clock: entries timed from the start, the two clock texts,
// suspend and resume repaired from the wall clock (to the second at once, to
// the millisecond once the time page answers), a resume answered before the
// start's own request, and nothing changing after the save.
#include "editSession_session_support.h"

namespace {

using namespace editsession;

TEST(SessionClockText, MinutesAndSecondsWithMinutesNotCapped) {
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},     {499.9, "00:00"},   {500, "00:01"},      {4499, "00:04"},
        {59500, "01:00"}, {3725000, "62:05"}, {6000000, "100:00"}, {-300, "00:00"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(EditScreen::formatClock(ms), text) << ms;
}

class SessionClock : public ::testing::Test {
protected:
    engine::host::TestHost host;
    ScreenDriver app{host};
    EditScreen* s = nullptr;
    double startWall = 0;

    void SetUp() override {
        app.prepare();
        s = &app.enter();
        // Start on a whole wall-clock second, so that the coarse repair is exact.
        const double wall = host.wallClock();
        host.advance(std::ceil(wall / 1000) * 1000 - wall);
        startWall = host.wallClock();
        app.begin(*s);
    }
    void TearDown() override { app.finish(); }

    double lastT() { return *s->currentSession->cuts.back().t; }
};

TEST_F(SessionClock, EntriesAndBothClockTextsCountFromTheStart) {
    ASSERT_TRUE(app.answerWallClock(startWall));
    host.advance(4490);
    s->setEdit("check");
    EXPECT_NEAR(lastT(), 4500, 1);
    EXPECT_EQ(s->timeline.barTx->text(), "00:04");
    host.advance(2000);
    EXPECT_EQ(s->timeline.barTx->text(), "00:06");
    EXPECT_EQ(s->timeline.cuttime->text(), "00:02") << "the section clock restarts at a keep";
    s->setEdit("mark");
    host.advance(1000);
    EXPECT_EQ(s->timeline.cuttime->text(), "00:03") << "a marker leaves it alone";
}

TEST_F(SessionClock, SuspendWhileTheCameraFilmsIsRepairedFromTheWallClock) {
    ASSERT_TRUE(app.answerWallClock(startWall));
    host.advance(59990);  // 60 s after the start
    host.suspendFor(30000);

    // At once, to the second: the engine clock stood still for 30 s.
    s->setEdit("mark");
    EXPECT_NEAR(lastT(), 90000, 1000);
    EXPECT_NEAR(s->clockOffset, 30000, 1000);

    // Then to the millisecond from the time page.
    host.advance(250);
    ASSERT_TRUE(app.answerWallClock(host.wallClock()));
    s->setEdit("mark");
    EXPECT_DOUBLE_EQ(lastT(), host.wallClock() - startWall);
    EXPECT_DOUBLE_EQ(s->clockOffset, 30000);
    host.advance(1000);
    EXPECT_EQ(s->timeline.barTx->text(), "01:31");
}

TEST_F(SessionClock, ResumeAnsweredBeforeTheStartKeepsTheSessionContinuable) {
    // The start's request is never answered: the resume's replaces it.
    host.advance(9990);
    host.suspendFor(5000);
    host.advance(300);
    const double answer = host.wallClock();
    ASSERT_TRUE(app.answerWallClock(answer));
    ASSERT_TRUE(s->currentSession->timems);
    EXPECT_NEAR(*s->currentSession->timems, startWall, 1);
    s->setEdit("check");
    EXPECT_NEAR(lastT(), host.wallClock() - startWall, 1);
    // A later answer of the start's request would not move it.
    EXPECT_FALSE(app.answerWallClock(answer + 99999));
    EXPECT_NEAR(*s->currentSession->timems, startWall, 1);
}

TEST_F(SessionClock, ResumeWithoutSuspendWaitsForTheTimePage) {
    ASSERT_TRUE(app.answerWallClock(startWall));
    host.advance(5000);
    s->sysTimeUpdate("resume");
    EXPECT_EQ(s->clockOffset, 0);
    host.advanceWallClock(2000);  // the wall clock was ahead by 2 s
    ASSERT_TRUE(app.answerWallClock(host.wallClock()));
    EXPECT_DOUBLE_EQ(s->clockOffset, 2000);
}

TEST_F(SessionClock, AfterTheSaveTheClocksStopAndNothingChangesTheRecord) {
    host.advance(2000);
    s->setEdit("check");
    s->saveSession();
    const json saved = *s->currentSession;
    const std::string header = s->timeline.barTx->text();
    host.suspendFor(20000);
    host.advance(300);
    app.answerWallClock(host.wallClock());
    s->setEdit("cancel");
    host.advance(5000);
    EXPECT_EQ(json(*s->currentSession), saved) << "not even the start's late `timems`";
    EXPECT_EQ(s->timeline.barTx->text(), header);
    EXPECT_FALSE(s->clockRunning);
}

}  // namespace
