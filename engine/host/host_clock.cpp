#include "engine/host/detail/host_clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "engine/time/scheduler.h"

namespace engine::host::detail {

HostClock::HostClock(std::function<double()> realNow) : realNow_(std::move(realNow)), reached_(realNow_()) {}

void HostClock::catchUpTo(double moment) {
    moment = std::min(moment, present());
    if (!(moment > reached_)) return;
    const double ms = moment - reached_;
    reached_ = moment;
    time::advance(ms);  // nothing while suspended: that time is not made up
}

double monotonicMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double EventStamps::momentOf(std::uint32_t stamp, double now) {
    if (now >= 0) {
        // A stamp of the real clock is the whole ms the event happened in,
        // found from its age in whole ms. The event lies in that ms and not
        // after now: the middle of what is left of it (a stamp read a moment
        // ahead counts as now).
        const double whole = std::floor(now);
        const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
        const auto age = static_cast<std::int32_t>(low - stamp);
        if (age >= -1 && age <= kMaxDelayMs) {
            const double from = whole - age;
            return from >= now ? now : (from + std::min(from + 1, now)) / 2;
        }
    }
    // Another origin: the stamps counted on from the last one, wraps included,
    // and placed by the smallest delay seen so far.
    unwrapped_ = offset_ ? unwrapped_ + static_cast<std::int32_t>(stamp - lastStamp_) : stamp;
    lastStamp_ = stamp;
    const double delay = now - unwrapped_;
    if (!offset_ || delay < *offset_ || delay - *offset_ > kMaxDelayMs) offset_ = delay;
    return std::min(now, unwrapped_ + *offset_);
}

}  // namespace engine::host::detail
