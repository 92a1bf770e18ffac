#pragma once
// How a host moves the engine clock along with real time, and the moments of
// the platform's input timestamps on its real clock.

#include <cstdint>
#include <functional>
#include <optional>

namespace engine::host::detail {

// Moves the engine clock with a host's real clock: at each frame tick up to
// the present, and before each input up to the moment the input happened, so
// that what falls due by then (timers, frames, transitions) has run and the
// input's listeners read that moment from the engine clock. The engine clock
// never runs backwards: an input from before the moment already reached gets
// that moment. While the engine is suspended it stands still, and the real
// time passed then is not made up later.
class HostClock {
public:
    // realNow: the host's real clock in ms, never going back (any origin).
    // The engine clock follows it from this moment on.
    explicit HostClock(std::function<double()> realNow);

    double present() const { return realNow_(); }
    // Up to the present: a frame tick, or an input that has no moment of its own.
    void tick() { catchUpTo(present()); }
    // Up to `moment` of the real clock, never past the present.
    void catchUpTo(double moment);
    // The engine clock has been moved along with the real clock by the host
    // itself, up to the present.
    void caughtUp() { reached_ = present(); }

private:
    std::function<double()> realNow_;
    double reached_;  // the real moment the engine clock has been brought to
};

// CLOCK_MONOTONIC in ms: the clock X servers and Wayland compositors on Linux
// stamp their input events with.
double monotonicMs();

// The moments of input events stamped by the platform in whole ms on a 32-bit
// counter that wraps (X11, Wayland, Qt's own stamps). A stamp of the real
// clock itself (its whole ms, modulo 2^32) places the event in that ms;
// stamps with another origin are placed by the smallest delay seen between a
// stamp and its handling, learnt again when the stamps jump.
class EventStamps {
public:
    // The real-clock moment of an event stamped `stamp` and handled at `now`;
    // never after `now`.
    double momentOf(std::uint32_t stamp, double now);

    // A stamp older than this (ms) is not believed: the stamps have jumped.
    static constexpr double kMaxDelayMs = 5000;

private:
    std::optional<double> offset_;  // real moment minus stamp, for foreign stamps
    std::uint32_t lastStamp_ = 0;
    double unwrapped_ = 0;  // lastStamp_ without its wraps
};

}  // namespace engine::host::detail
