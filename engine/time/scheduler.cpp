#include "engine/time/scheduler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/errors.h"
#include "engine/time/clock.h"
#include "engine/time/detail/time_internal.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"

namespace engine::time {
namespace {

constexpr int kDefaultFps = 30;

struct SchedulerState {
    std::map<int, std::shared_ptr<FrameListener>> listeners;
    int nextListenerId = 1;
    int fps = kDefaultFps;
    long long frameIndex = 0;  // the last frame ran at frameIndex * 1000 / fps
    long long frameCount = 0;  // frames run since the last reset
    double lastFrameTime = 0;
    bool suspended = false;
    bool advancing = false;
    unsigned generation = 0;  // bumped by resetScheduler
    std::function<void()> paintHook;
};

SchedulerState& state() {
    static SchedulerState s;
    return s;
}

double frameTimeOf(long long index, int fps) { return static_cast<double>(index) * 1000.0 / fps; }

void runFrame(double at) {
    auto& s = state();
    unsigned gen = s.generation;
    FrameEvent ev{at, at - s.lastFrameTime, ++s.frameCount};
    s.lastFrameTime = at;

    detail::stepTransitions(at);
    if (gen != s.generation) return;

    // Listeners added during dispatch wait for the next frame; removed ones are skipped.
    std::vector<std::pair<int, std::shared_ptr<FrameListener>>> snapshot(s.listeners.begin(), s.listeners.end());
    for (auto& [id, listener] : snapshot) {
        if (gen != s.generation) return;
        if (!s.listeners.count(id)) continue;
        auto& fn = listener;  // named: clang 14 cannot capture a structured binding
        guard("frame listener", [&] { (*fn)(ev); });
    }
    if (gen != s.generation) return;
    if (s.paintHook) {
        auto hook = s.paintHook;
        guard("paint", hook);
    }
}

}  // namespace

int addFrameListener(FrameListener listener) {
    auto& s = state();
    int id = s.nextListenerId++;
    if (listener) s.listeners.emplace(id, std::make_shared<FrameListener>(std::move(listener)));
    return id;
}

void removeFrameListener(int id) {
    auto& listeners = state().listeners;
    auto it = listeners.find(id);
    if (it == listeners.end()) return;
    auto fn = std::move(it->second);  // released after the erase: its captures may remove listeners
    listeners.erase(it);
}

void setFrameRate(int fps) {
    auto& s = state();
    if (fps <= 0 || fps == s.fps) return;
    s.fps = fps;
    // The next frame is the first multiple of the new interval after now.
    s.frameIndex = static_cast<long long>(std::floor(now() * fps / 1000.0));
}

int frameRate() { return state().fps; }

void advance(double ms) {
    auto& s = state();
    if (s.suspended || s.advancing || !(ms >= 0) || !std::isfinite(ms)) return;
    s.advancing = true;
    unsigned gen = s.generation;
    const double end = now() + ms;
    while (!s.suspended && gen == s.generation) {
        double timerDue = detail::nextTimerDue();
        double frameDue = frameTimeOf(s.frameIndex + 1, s.fps);
        if (timerDue <= frameDue && timerDue <= end) {
            // A timer due at a frame's moment fires before that frame.
            if (timerDue > now()) detail::setNow(timerDue);
            detail::fireNextTimer();
        } else if (frameDue <= end) {
            s.frameIndex++;
            detail::setNow(frameDue);
            runFrame(frameDue);
        } else {
            detail::setNow(end);
            break;
        }
    }
    s.advancing = false;
}

double msUntilNextFrame() {
    const auto& s = state();
    return std::max(0.0, frameTimeOf(s.frameIndex + 1, s.fps) - now());
}

void setSuspended(bool suspended) { state().suspended = suspended; }
bool suspended() { return state().suspended; }

void setPaintHook(std::function<void()> hook) { state().paintHook = std::move(hook); }

void resetScheduler() {
    auto& s = state();
    s.generation++;
    auto doomedListeners = std::move(s.listeners);
    s.listeners.clear();
    s.fps = kDefaultFps;
    s.frameIndex = 0;
    s.frameCount = 0;
    s.lastFrameTime = 0;
    s.suspended = false;
    detail::resetTimers();
    detail::resetTransitions();
    detail::setNow(0);
    doomedListeners.clear();  // their destructors see the reset engine
}

}  // namespace engine::time
