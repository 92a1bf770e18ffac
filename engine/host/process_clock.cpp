#include "engine/host/process_clock.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

// Method: the kernel records when a process was created (at fork, on the
// boot-time clock) and shows it in field 22 of /proc/self/stat, in clock
// ticks (sysconf(_SC_CLK_TCK), 100 per second) since boot, truncated. Now is
// read from CLOCK_BOOTTIME, the same clock. The start lies somewhere in its
// tick, so the middle of the tick is taken: the figure is within half a tick
// (5 ms) of the truth and not biased. Both clocks count time in suspend
// alike, and a time namespace shifts both the same way.

namespace engine::host {

double msSinceProcessStart() {
    std::ifstream file("/proc/self/stat");
    std::string line;
    if (!std::getline(file, line)) return -1;
    // The command name (field 2) is in parentheses and may hold spaces.
    auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields 3..21, then the start time (22).
    for (int i = 3; i <= 21; ++i)
        if (!(rest >> field)) return -1;
    unsigned long long ticks = 0;
    if (!(rest >> ticks)) return -1;
    long hz = ::sysconf(_SC_CLK_TCK);
    if (hz <= 0) return -1;

    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    double nowMs = now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    double startMs = (static_cast<double>(ticks) + 0.5) * 1e3 / static_cast<double>(hz);
    return nowMs - startMs;
}

}  // namespace engine::host
