#pragma once
// The engine clock and the wall clock.
//
// The engine clock counts milliseconds since launch, fractional, and stands
// still while the app is suspended. Hosts move it forward through
// Scheduler::advance (scheduler.h); nothing else changes it.
// The wall clock is Unix time. The desktop host reads the system clock; the
// test host sets it by hand (and it moves along with the engine clock).

#include <functional>

namespace engine::time {

// Milliseconds since launch.
double now();

// Unix time in whole-and-fractional seconds and in milliseconds.
double wallSeconds();
double wallMillis();

// Host side: replaces the wall-clock source (Unix milliseconds).
// An empty function restores the system clock.
void setWallClockSource(std::function<double()> unixMillis);

}  // namespace engine::time
