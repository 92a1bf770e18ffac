#pragma once
// One-shot and repeating timers on the engine clock.
//
// A timer fires `delay` ms after it starts, then every `delay` ms until it has
// fired `iterations` times (0 or less: without end). When the clock jumps far
// ahead, every firing that fell due runs, in time order; timers due at the same
// moment fire in the order they were started. A timer with an owner is
// cancelled when the owner is gone (the weak pointer expires). A repeating
// timer fires at most once per millisecond (a zero delay counts as 1 ms).

#include <cstdint>
#include <functional>
#include <memory>

namespace engine::time {

using TimerId = std::uint64_t;

struct TimerEvent {
    TimerId id = 0;
    int count = 0;    // how often this timer has fired, this firing included
    double time = 0;  // engine time of the firing
};

using TimerListener = std::function<void(const TimerEvent&)>;

struct TimerOptions {
    int iterations = 1;               // 0 or less: repeat without end
    std::weak_ptr<const void> owner;  // optional: cancelled when this expires
};

// Starts a timer; the id is never 0.
TimerId startTimer(double delayMs, TimerListener listener, TimerOptions options = {});
// Shorthands: once after delay; every delay (iterations as above).
TimerId after(double delayMs, std::function<void()> fn, std::weak_ptr<const void> owner = {});
TimerId every(double delayMs, TimerListener listener, int iterations = 0, std::weak_ptr<const void> owner = {});

// Returns false when the id names no live timer.
bool cancelTimer(TimerId id);
bool pauseTimer(TimerId id);     // keeps the time left
bool resumeTimer(TimerId id);    // runs on with the time left
bool isTimerActive(TimerId id);  // pending or paused
void cancelAllTimers();

// Number of live (pending or paused) timers.
std::size_t timerCount();

}  // namespace engine::time
