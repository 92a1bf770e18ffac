/*
 * Runs the engine for tests with no window: a real clock moved by hand, a wall clock kept as an
 * offset, and input passed straight to the engine's dispatch functions. Construction clears the
 * shared engine state, sets up a stage and installs test services; destruction clears it again.
 * The input methods call catchUp() before dispatching, so listeners see the time that elapse() let
 * pass. Because stage, scheduler and listeners belong to the whole process, only one host should
 * be alive at a time.
 */
#include "engine/host/test_host.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/errors.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/host/detail/host_clock.h"
#include "engine/host/detail/qt_app.h"
#include "engine/host/detail/services.h"
#include "engine/host/detail/stage_place.h"
#include "engine/input/dispatch.h"
#include "engine/scene/scenes.h"
#include "engine/time/clock.h"
#include "engine/time/scheduler.h"

namespace engine::host {

namespace {

void resetEngine() {
    time::setPaintHook({});
    time::setSuspended(false);
    time::resetScheduler();
    scene::resetScenes();
    display::stage().clear();
    // Forgets focus, touches and the last tap but keeps the listeners, hence the separate call
    // below. A leftover tap could otherwise pair with the next test's first click as a double tap.
    input::resetInput();
    input::removeAllListeners();
    removeAllErrorListeners();
}

// The test programs create the Qt application in main; other users of the
// test host (tools, benchmarks) get an offscreen one here.
void ensureOffscreenApp() {
    if (hasQtApp()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because a Qt application object keeps referring to argc and argv after its
    // constructor returns.
    static int argc = 1;
    static char name[] = "brevola-test-host";
    static char* argv[] = {name, nullptr};
    ensureQtApp(argc, argv);
}

}  // namespace

// The clock reads real_ through the captured this, so the host must stay at one address; its copy
// operations are deleted.
TestHost::TestHost(TestHostOptions options)
    : options_(options), clock_(std::make_unique<detail::HostClock>([this] { return real_; })) {
    ensureOffscreenApp();
    resetEngine();
    display::setDesignSize(320, 480);
    display::setScreenSize(options_.pixelWidth, options_.pixelHeight);
    // The offset makes wallClock() begin at the chosen start whatever the engine clock shows:
    // start 1000 with now 200 gives 800, and 800 + 200 is 1000 again.
    wall_ = options_.wallClockStartMs - time::now();
    time::setWallClockSource([this] { return wall_ + time::now(); });
    installServices({.test = true, .realNetwork = options_.realNetwork});
}

TestHost::~TestHost() {
    resetEngine();
    resetServices();
    // The constructor's source captures this, so it has to be replaced before the object goes.
    time::setWallClockSource({});
}

void TestHost::advance(double ms) {
    // Comes before the check, so advance(0) still brings the engine clock up to elapsed real time.
    // The negated test below also turns away NaN.
    catchUp();
    if (!(ms > 0)) return;
    // The engine clock moves by exactly `ms`, in step with the real clock.
    time::advance(ms);
    real_ += ms;
    clock_->caughtUp();
}

void TestHost::resizeWindow(double pixelWidth, double pixelHeight) {
    detail::placeStageInWindow(pixelWidth, pixelHeight);
}

void TestHost::elapse(double ms) {
    if (ms > 0) real_ += ms;
}

void TestHost::catchUp() { clock_->tick(); }

void TestHost::advanceWallClock(double ms) { wall_ += ms; }

void TestHost::setWallClock(double unixMillis) { wall_ = unixMillis - time::now(); }

double TestHost::wallClock() const { return wall_ + time::now(); }

bool TestHost::pumpUntil(const std::function<bool()>& pred, int timeoutMs) { return pumpEvents(pred, timeoutMs); }

void TestHost::tap(double x, double y, int numTaps) {
    catchUp();
    input::dispatchTap(x, y, numTaps);
}

void TestHost::touch(input::TouchPhase phase, double x, double y, int id) {
    catchUp();
    input::dispatchTouch(phase, x, y, id);
}

bool TestHost::wheel(double x, double y, double notches, double notchesSideways) {
    catchUp();
    // dispatchWheel() takes the sideways amount first, the reverse of this method's parameters.
    return input::dispatchWheel(x, y, notchesSideways * input::kWheelNotchUnits, notches * input::kWheelNotchUnits);
}

void TestHost::drag(double x1, double y1, double x2, double y2, int steps, double stepMs) {
    catchUp();
    input::dispatchTouch(input::TouchPhase::Began, x1, y1);
    for (int i = 1; i <= steps; ++i) {
        advance(stepMs);
        // Runs up to 1 at the last step: from 0 to 100 in 5 steps the moves land on 20, 40, 60, 80
        // and 100. The cast avoids integer division, and with no steps the loop never divides.
        double f = double(i) / steps;
        input::dispatchTouch(input::TouchPhase::Moved, x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
    }
    input::dispatchTouch(input::TouchPhase::Ended, x2, y2);
}

// No time or distance lies between press and release, so pointerUp() also makes a tap; a second
// click close by within 350 ms counts as a double tap.
void TestHost::click(double x, double y) {
    catchUp();
    input::pointerDown(x, y);
    input::pointerUp(x, y);
}

bool TestHost::key(const std::string& keyName, input::KeyPhase phase) {
    catchUp();
    input::KeyEvent event;
    event.keyName = keyName;
    event.phase = phase;
    return input::dispatchKey(event);
}

bool TestHost::pressKey(const std::string& keyName) {
    bool handled = key(keyName, input::KeyPhase::Down);
    key(keyName, input::KeyPhase::Up);
    return handled;
}

void TestHost::axis(int axisNumber, double value) {
    catchUp();
    input::AxisEvent event;
    event.axis = axisNumber;
    event.value = value;
    input::dispatchAxis(event);
}

void TestHost::shake() {
    catchUp();
    input::MotionEvent event;
    event.isShake = true;
    input::dispatchMotion(event);
}

void TestHost::system(input::SystemEventType type) {
    catchUp();
    input::dispatchSystem({.type = type, .url = {}});
}

void TestHost::suspendFor(double wallMs) {
    // Sent before the engine is suspended, as Resume is sent after that is lifted, so both kinds
    // of listener run in an engine that is not suspended.
    system(input::SystemEventType::Suspend);
    time::setSuspended(true);
    advanceWallClock(wallMs);
    time::setSuspended(false);
    system(input::SystemEventType::Resume);
}

std::string TestHost::outputDir() {
    const char* env = std::getenv("BREVOLA_TEST_OUTPUT");
    std::filesystem::path dir = (env && *env) ? std::filesystem::path(env)
                                              : std::filesystem::current_path() / "test-output";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

std::string TestHost::screenshot(const std::string& name) {
    std::filesystem::path path(name);
    // Appends instead of replacing: "a" becomes "a.png" and "a.jpg" becomes "a.jpg.png".
    if (path.extension() != ".png") path += ".png";
    if (path.is_relative()) path = std::filesystem::path(outputDir()) / path;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (!display::writeStagePng(path.string())) {
        log("screenshot: cannot write " + path.string());
        return "";
    }
    return path.string();
}

}  // namespace engine::host
