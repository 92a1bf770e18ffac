#pragma once
// The test host: the engine with the clock driven by hand.
//
// Constructing a TestHost resets the engine (clock, timers, transitions,
// stage, scenes, listeners) and installs the recording fakes of the platform
// services; destroying it resets again. Input is injected at content
// coordinates. advance(ms) runs the frames, timers and transitions that fall
// due, in order, and never sleeps.
//
// Like the desktop host, the test host keeps a real clock of its own, and
// every input brings the engine clock up to it before it is dispatched:
// elapse(ms) lets real time pass between two frame ticks, so that the next
// input happens at its own moment there.

#include <functional>
#include <memory>
#include <string>

#include "engine/input/events.h"

namespace engine::host {

namespace detail {
class HostClock;
}

struct TestHostOptions {
    double pixelWidth = 640, pixelHeight = 960;
    double wallClockStartMs = 1798000000000.0;  // 2026-12-22, a fixed Unix time
    bool realNetwork = false;                   // use the real HTTP/WebSocket stack (loopback servers)
};

class TestHost {
public:
    explicit TestHost(TestHostOptions options = {});
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Moves the engine clock (and the wall clock) forward: real time passes
    // and a frame tick comes at its end (first catching up with what elapse
    // let pass).
    void advance(double ms);
    // Real time passes without a frame tick: the engine clock stays until the
    // next input or advance, as between two ticks of the desktop's frame timer.
    void elapse(double ms);
    // Moves only the wall clock (time passing while suspended).
    void advanceWallClock(double ms);
    void setWallClock(double unixMillis);
    double wallClock() const;

    // Runs the Qt event loop (real network replies) until pred is true or
    // timeoutMs of real time has passed; the engine clock does not move.
    bool pumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

    // Input at content coordinates, each at the present moment of the real clock.
    void tap(double x, double y, int numTaps = 1);
    void touch(input::TouchPhase phase, double x, double y, int id = 0);
    // A drag from (x1, y1) to (x2, y2): began, `steps` moves `stepMs` apart, ended.
    void drag(double x1, double y1, double x2, double y2, int steps = 5, double stepMs = 16);
    // Turns of the mouse wheel over (x, y): positive notches turn it away from
    // the user (the content moves down, back towards its start), negative
    // towards the user; a fraction is a touchpad's small scroll. Returns
    // whether something took it.
    bool wheel(double x, double y, double notches, double notchesSideways = 0);
    // Press and release as a pointer (touch phases and a tap), like a mouse click.
    void click(double x, double y);
    bool key(const std::string& keyName, input::KeyPhase phase = input::KeyPhase::Down);
    // Down then up; returns whether the down was handled.
    bool pressKey(const std::string& keyName);
    void axis(int axisNumber, double value);
    void shake();
    void system(input::SystemEventType type);
    // Suspend, let wall time pass, resume.
    void suspendFor(double wallMs);

    // The desktop window is now this size (pixels): the stage keeps the
    // design area's shape, as large as fits, as the desktop host places it.
    void resizeWindow(double pixelWidth, double pixelHeight);

    // Writes the stage as a PNG to the output folder (or to an absolute path);
    // returns the path, or "" when it could not be written.
    std::string screenshot(const std::string& name);

    // The folder screenshots go to: $BREVOLA_TEST_OUTPUT, else ./test-output.
    static std::string outputDir();

private:
    // The engine clock up to the real clock's present, before an input.
    void catchUp();

    TestHostOptions options_;
    double real_ = 0;  // the real clock, ms
    std::unique_ptr<detail::HostClock> clock_;
    // The wall clock is the engine clock plus this offset, so that it moves in
    // step with the engine clock while advance() runs timers and frames.
    double wall_ = 0;
};

// Creates the Qt application object (offscreen) if it does not exist yet.
// The test program's main calls this once it knows tests will run.
void initQtForTests(int& argc, char** argv);

}  // namespace engine::host
