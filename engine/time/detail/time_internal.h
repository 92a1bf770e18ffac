#pragma once
// Private to engine/time: the hooks the scheduler uses to move the clock and
// to drive timers and transitions. Not part of the engine's public interface.

#include <limits>

namespace engine::time::detail {

// The engine clock; only the scheduler moves it.
void setNow(double ms);

// Engine time of the earliest pending timer firing (+infinity when none).
double nextTimerDue();
// Fires the earliest pending timer (one firing). Does nothing when none is pending.
void fireNextTimer();
void resetTimers();

// Steps every running transition to engine time `now`.
void stepTransitions(double now);
void resetTransitions();

constexpr double kNever = std::numeric_limits<double>::infinity();

}  // namespace engine::time::detail
