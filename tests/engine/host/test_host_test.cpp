/*
 * Drives the engine through the test host in place of a real window and checks what reaches the
 * listeners. A test creates its host before it touches the engine, because a new host brings a
 * fresh engine with its clock at 0, an empty stage and no listeners. It then registers listeners
 * that record what they get, moves time or sends input, and compares the record. Time has two
 * clocks, the engine's and the wall clock, and the tests pin down which calls move one, the other
 * or both.
 */
#include "engine/host/test_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/stage.h"
#include "engine/input/dispatch.h"
#include "engine/scene/scenes.h"
#include "engine/time/clock.h"
#include "engine/time/scheduler.h"
#include "engine/time/timers.h"
#include "support/test_support.h"

using namespace engine;
using engine::host::TestHost;

namespace {

// The wall time in milliseconds at which a new host starts. It has to equal the host's own
// default, which the tests compare it with.
constexpr double kStart = 1798000000000.0;

TEST(TestHost, AdvanceMovesTheWallClockInStepWithTheEngineClock) {
    TestHost host;
    EXPECT_EQ(time::now(), 0);
    EXPECT_DOUBLE_EQ(time::wallMillis(), kStart);
    EXPECT_DOUBLE_EQ(time::wallSeconds(), kStart / 1000);

    double wallInTimer = 0;
    // Reads the wall clock from inside a step of 1000 ms. At the timer's moment it must show 300
    // ms past the start, so the two clocks have to move together from one due timer to the next.
    time::after(300, [&] { wallInTimer = time::wallMillis(); });
    host.advance(1000);
    EXPECT_DOUBLE_EQ(time::now(), 1000);
    EXPECT_DOUBLE_EQ(wallInTimer, kStart + 300);  // not the end of the step
    EXPECT_DOUBLE_EQ(host.wallClock(), kStart + 1000);

    // Moves the wall clock alone: 1000 ms from the step and 5000 from here make 6000, while the
    // engine clock stays at 1000.
    host.advanceWallClock(5000);
    EXPECT_DOUBLE_EQ(time::now(), 1000);
    EXPECT_DOUBLE_EQ(time::wallMillis(), kStart + 6000);

    // Sets an absolute time, replacing all that was added before. Later steps count on from it.
    host.setWallClock(1700000000000.0);
    host.advance(10);
    EXPECT_DOUBLE_EQ(time::wallMillis(), 1700000000010.0);
}

TEST(TestHost, SuspendForLetsOnlyWallTimePass) {
    TestHost host;
    std::vector<input::SystemEventType> events;
    std::vector<double> clockAtEvent;
    input::addSystemListener([&](const input::SystemEvent& e) {
        events.push_back(e.type);
        // Notes the engine clock at each event. Both read 100, so no engine time passes between
        // suspend and resume.
        clockAtEvent.push_back(time::now());
    });
    bool fired = false;
    // Due at 500 on the engine clock. The steps of 100 and 400 reach it exactly; if the 60000 ms
    // of suspension counted, it would already have fired at the check before the last step.
    time::after(500, [&] { fired = true; });

    host.advance(100);
    host.suspendFor(60000);
    EXPECT_EQ(events, (std::vector{input::SystemEventType::Suspend, input::SystemEventType::Resume}));
    EXPECT_EQ(clockAtEvent, (std::vector{100.0, 100.0}));
    EXPECT_FALSE(time::suspended());
    EXPECT_DOUBLE_EQ(time::now(), 100);
    EXPECT_DOUBLE_EQ(time::wallMillis(), kStart + 60100);
    EXPECT_FALSE(fired);

    host.advance(400);
    EXPECT_TRUE(fired);
}

TEST(TestHost, AnInputBetweenTwoTicksHappensAtItsOwnMoment) {
    TestHost host;
    std::vector<std::pair<std::string, double>> seen;
    time::addFrameListener([&](const time::FrameEvent& f) { seen.emplace_back("frame", f.time); });
    time::after(20, [&] { seen.emplace_back("timer", time::now()); });
    time::after(30, [&] { seen.emplace_back("timer", time::now()); });
    input::addKeyListener([&](const input::KeyEvent& e) {
        // Pressing a key sends Down and Up, so only Down is recorded to get one entry for each
        // press.
        if (e.phase == input::KeyPhase::Down) seen.emplace_back("key " + e.keyName, time::now());
        return false;
    });
    auto rect = display::stage().scenes().addRect(0, 0, 50, 50);
    rect->addTouchListener([&](const input::TouchEvent& e) {
        seen.emplace_back("touch", e.time);
        return true;
    });

    host.advance(16);  // a frame tick
    // Time passes here without the engine running. The next input brings the clock to 16 + 7 = 23,
    // and the timer due at 20 fires on the way, before the key is delivered.
    host.elapse(7);    // no tick yet
    host.pressKey("a");
    host.elapse(2.5);
    host.touch(input::TouchPhase::Began, 10, 10);
    // From 25.5 this reaches 36. The timer at 30 and the frame at about 33.3 come due on the way,
    // in that order.
    host.advance(10.5);  // the next tick: up to the present, not beyond
    host.pressKey("b");  // no time has passed
    // Frames are 1000/30 ms apart, and a frame event carries its own moment rather than the end of
    // the step.
    const double frame = 1000.0 / 30;
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, double>>{
                  {"timer", 20}, {"key a", 23}, {"touch", 25.5}, {"timer", 30}, {"frame", frame}, {"key b", 36}}));
    EXPECT_DOUBLE_EQ(time::now(), 36);
    EXPECT_DOUBLE_EQ(host.wallClock(), kStart + 36);
}

TEST(TestHost, EachHostStartsFromAFreshEngine) {
    // Both variables live outside the block because the first host's listener and timer refer to
    // them. A leftover callback could then still be counted after that host is gone.
    int keys = 0;
    bool timerFired = false;
    {
        // Leaves something of each kind behind: a key listener, a pending timer, an object on the
        // stage, a registered scene and changed clocks.
        TestHost first;
        input::addKeyListener([&](const input::KeyEvent&) {
            ++keys;
            return false;
        });
        time::after(100, [&] { timerFired = true; });
        display::stage().scenes().addRect(0, 0, 10, 10);
        scene::registerScene("leftover", [] { return std::make_unique<scene::Scene>(); });
        first.advance(50);
        first.setWallClock(5);
    }
    TestHost second;
    EXPECT_EQ(time::now(), 0);
    EXPECT_DOUBLE_EQ(time::wallMillis(), kStart);
    EXPECT_EQ(display::stage().scenes().numChildren(), 0u);
    EXPECT_FALSE(scene::isRegistered("leftover"));
    second.pressKey("space");
    // Goes past the 100 ms of the first host's timer, so the timer would fire now if it had
    // survived.
    second.advance(200);
    EXPECT_EQ(keys, 0);
    EXPECT_FALSE(timerFired);
}

// What a listening rectangle received. The phases are also kept apart from the full events so that
// a whole gesture can be compared in one line.
struct Recorded {
    std::vector<input::TouchPhase> phases;
    std::vector<input::TouchEvent> touches;
    std::vector<input::TapEvent> taps;
};

// The rectangle is centred on (100, 100) and covers 70 to 130 both ways. Its listeners write to r
// by reference, so r must stay in place while events can reach it; a test starts a new record by
// assigning an empty one to it.
std::shared_ptr<display::Rect> listeningRect(Recorded& r) {
    auto rect = display::stage().scenes().addRect(100, 100, 60, 60);
    rect->addTouchListener([&r](const input::TouchEvent& e) {
        r.phases.push_back(e.phase);
        r.touches.push_back(e);
        return true;
    });
    rect->addTapListener([&r](const input::TapEvent& e) {
        r.taps.push_back(e);
        return true;
    });
    return rect;
}

TEST(TestHost, TapsTouchesAndDragsReachTheObjectUnderThem) {
    TestHost host;
    Recorded r;
    auto rect = listeningRect(r);

    host.tap(10, 10);  // outside
    host.tap(110, 95, 2);
    // Only the second tap lies inside the rectangle. The assertion guards the reads of taps[0].
    ASSERT_EQ(r.taps.size(), 1u);
    EXPECT_EQ(r.taps[0].numTaps, 2);
    EXPECT_DOUBLE_EQ(r.taps[0].x, 110);
    EXPECT_DOUBLE_EQ(r.taps[0].y, 95);
    EXPECT_TRUE(r.phases.empty());  // taps and touches are separate streams

    // Four moves of 16 ms take 64 ms in all. Each move goes 5 across and 7.5 down, so the second,
    // touches[2], is at (90 + 10, 90 + 15) = (100, 105).
    host.drag(90, 90, 110, 120, 4, 16);
    using P = input::TouchPhase;
    EXPECT_EQ(r.phases, (std::vector{P::Began, P::Moved, P::Moved, P::Moved, P::Moved, P::Ended}));
    EXPECT_DOUBLE_EQ(r.touches[2].x, 100);
    EXPECT_DOUBLE_EQ(r.touches[2].y, 105);
    EXPECT_DOUBLE_EQ(r.touches.back().x, 110);
    EXPECT_DOUBLE_EQ(r.touches.back().y, 120);
    EXPECT_DOUBLE_EQ(time::now(), 64);
    EXPECT_EQ(r.taps.size(), 1u);

    r = {};
    // A click is a touch and a tap together, while tap and drag each feed one stream.
    host.click(100, 100);
    EXPECT_EQ(r.phases, (std::vector{P::Began, P::Ended}));
    EXPECT_EQ(r.taps.size(), 1u);

    r = {};
    host.touch(P::Began, 120, 120, 3);
    ASSERT_EQ(r.touches.size(), 1u);
    EXPECT_EQ(r.touches[0].id, 3);
}

TEST(TestHost, KeysAxesShakesAndSystemEventsReachTheListeners) {
    TestHost host;
    std::vector<std::string> keys;
    input::addKeyListener([&](const input::KeyEvent& e) {
        keys.push_back(e.keyName + ":" + input::toString(e.phase));
        // Only this key is answered with true, so the results below show that the host passes the
        // listeners' answer back.
        return e.keyName == "buttonA";
    });
    std::vector<std::pair<int, double>> axes;
    input::addAxisListener([&](const input::AxisEvent& e) { axes.emplace_back(e.axis, e.value); });
    int shakes = 0;
    input::addMotionListener([&](const input::MotionEvent& e) { shakes += e.isShake; });
    std::vector<input::SystemEventType> systems;
    input::addSystemListener([&](const input::SystemEvent& e) { systems.push_back(e.type); });

    // pressKey sends both phases, key just the one it is given; hence the single "up:up" entry at
    // the end of the list.
    EXPECT_TRUE(host.pressKey("buttonA"));
    EXPECT_FALSE(host.pressKey("back"));
    EXPECT_FALSE(host.key("up", input::KeyPhase::Up));
    EXPECT_EQ(keys, (std::vector<std::string>{"buttonA:down", "buttonA:up", "back:down", "back:up", "up:up"}));

    host.axis(2, -0.75);
    EXPECT_EQ(axes, (std::vector<std::pair<int, double>>{{2, -0.75}}));
    host.shake();
    EXPECT_EQ(shakes, 1);
    host.system(input::SystemEventType::Start);
    host.system(input::SystemEventType::Exit);
    EXPECT_EQ(systems, (std::vector{input::SystemEventType::Start, input::SystemEventType::Exit}));
}

// The width and height of a PNG file, from its header.
std::pair<int, int> pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Enough for the PNG signature and the start of the first chunk, which holds the width at byte
    // 16 and the height at byte 20.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // A missing or short file leaves the stream in a failed state. The result {0, 0} then matches
    // none of the expected sizes.
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    // PNG stores its numbers with the highest byte first, so they are put together byte by byte
    // whatever the machine's own order.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

TEST(TestHost, ScreenshotWritesTheStageToTheOutputFolder) {
    TestHost host;
    auto rect = display::stage().scenes().addRect(160, 240, 100, 100);
    rect->setFillColor(1, 0, 0);

    std::string dir = testsupport::freshDir("host-screenshot");
    const char* before = std::getenv("BREVOLA_TEST_OUTPUT");
    // Copied before setenv, which may overwrite or free the text that getenv points to.
    std::string saved = before ? before : "";
    setenv("BREVOLA_TEST_OUTPUT", dir.c_str(), 1);
    std::string path = host.screenshot("stage");
    // Puts the variable back as it was, or removes it if it was not set, so that later tests in
    // the same process are not affected.
    if (before) setenv("BREVOLA_TEST_OUTPUT", saved.c_str(), 1);
    else unsetenv("BREVOLA_TEST_OUTPUT");

    EXPECT_EQ(path, (std::filesystem::path(dir) / "stage.png").string());
    EXPECT_EQ(pngSize(path), (std::pair{640, 960}));

    // An absolute path is used as it stands, with no folder put before it. The test does not
    // create "sub" itself.
    std::string absolute = (std::filesystem::path(dir) / "sub" / "named.png").string();
    EXPECT_EQ(host.screenshot(absolute), absolute);
    EXPECT_EQ(pngSize(absolute), (std::pair{640, 960}));
}

TEST(TestHost, ScreenSizeFollowsTheOptions) {
    TestHost host({.pixelWidth = 1080, .pixelHeight = 1920});
    EXPECT_DOUBLE_EQ(display::contentArea().pixelWidth, 1080);
    EXPECT_DOUBLE_EQ(display::contentArea().pixelHeight, 1920);
    // The picture has the pixel size from the options, not that of the default window.
    EXPECT_EQ(pngSize(host.screenshot("host-1080x1920")), (std::pair{1080, 1920}));
}

}  // namespace
