/*
 * Holds the engine time last stored through setNow and an optional wall-clock function;
 * wallSeconds reads through wallMillis, so replacing the source changes both.
 */
#include "engine/time/clock.h"

#include <chrono>

#include "engine/time/detail/time_internal.h"

namespace engine::time {
namespace {
double g_now = 0;
std::function<double()> g_wallSource;

double systemUnixMillis() {
    using namespace std::chrono;
    // A double duration keeps the fraction of a millisecond that an integer one would drop.
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

double now() { return g_now; }

double wallMillis() { return g_wallSource ? g_wallSource() : systemUnixMillis(); }
double wallSeconds() { return wallMillis() / 1000.0; }

void setWallClockSource(std::function<double()> unixMillis) { g_wallSource = std::move(unixMillis); }

namespace detail {
void setNow(double ms) { g_now = ms; }
}  // namespace detail

}  // namespace engine::time
