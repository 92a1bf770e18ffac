#include "engine/time/timers.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/time/clock.h"
#include "engine/time/detail/time_internal.h"

namespace engine::time {
namespace {

// A repeating timer fires at most once per millisecond, so that a zero delay
// cannot keep one advance busy for ever.
constexpr double kMinRepeatPeriod = 1.0;

struct Timer {
    std::shared_ptr<TimerListener> listener;  // shared: the listener may cancel its own timer
    double period = 0;
    int iterations = 1;  // 0: endless
    int count = 0;
    double due = 0;        // while pending
    double remaining = 0;  // while paused
    bool paused = false;
    bool firing = false;  // inside its own listener; not in the queue
    bool hasOwner = false;
    std::weak_ptr<const void> owner;

    bool ownerGone() const { return hasOwner && owner.expired(); }
};

// Pending firings ordered by due time, then by id (ids grow in start order).
using Key = std::pair<double, TimerId>;

struct TimerState {
    std::unordered_map<TimerId, Timer> timers;
    std::set<Key> queue;
    TimerId nextId = 1;
};

TimerState& state() {
    static TimerState s;
    return s;
}

bool isEmpty(const std::weak_ptr<const void>& w) {
    std::weak_ptr<const void> none;
    return !w.owner_before(none) && !none.owner_before(w);
}

double sanitized(double ms) { return std::isfinite(ms) && ms > 0 ? ms : 0; }

// The listener is released after the map is consistent again: it may hold the
// last reference to an object whose destructor cancels timers.
void erase(TimerId id, Timer& t) {
    auto& s = state();
    if (!t.paused && !t.firing) s.queue.erase({t.due, id});
    auto listener = std::move(t.listener);
    s.timers.erase(id);
}

// The live timer for id, or nullptr. A timer whose owner is gone is dropped here.
Timer* live(TimerId id) {
    auto& s = state();
    auto it = s.timers.find(id);
    if (it == s.timers.end()) return nullptr;
    if (it->second.ownerGone()) {
        erase(id, it->second);
        return nullptr;
    }
    return &it->second;
}

}  // namespace

TimerId startTimer(double delayMs, TimerListener listener, TimerOptions options) {
    auto& s = state();
    TimerId id = s.nextId++;
    Timer t;
    t.listener = std::make_shared<TimerListener>(std::move(listener));
    t.iterations = std::max(options.iterations, 0);
    t.period = sanitized(delayMs);
    if (t.iterations != 1) t.period = std::max(t.period, kMinRepeatPeriod);
    t.due = now() + sanitized(delayMs);
    t.hasOwner = !isEmpty(options.owner);
    t.owner = std::move(options.owner);
    s.queue.insert({t.due, id});
    s.timers.emplace(id, std::move(t));
    return id;
}

TimerId after(double delayMs, std::function<void()> fn, std::weak_ptr<const void> owner) {
    return startTimer(
        delayMs,
        [fn = std::move(fn)](const TimerEvent&) {
            if (fn) fn();
        },
        TimerOptions{1, std::move(owner)});
}

TimerId every(double delayMs, TimerListener listener, int iterations, std::weak_ptr<const void> owner) {
    return startTimer(delayMs, std::move(listener), TimerOptions{iterations <= 0 ? 0 : iterations, std::move(owner)});
}

bool cancelTimer(TimerId id) {
    Timer* t = live(id);
    if (!t) return false;
    erase(id, *t);
    return true;
}

bool pauseTimer(TimerId id) {
    Timer* t = live(id);
    if (!t) return false;
    if (t->paused) return true;
    t->paused = true;
    if (t->firing) {
        t->remaining = t->period;  // the next firing is one period away
    } else {
        state().queue.erase({t->due, id});
        t->remaining = std::max(t->due - now(), 0.0);
    }
    return true;
}

bool resumeTimer(TimerId id) {
    Timer* t = live(id);
    if (!t) return false;
    if (!t->paused) return true;
    t->paused = false;
    if (!t->firing) {
        t->due = now() + t->remaining;
        state().queue.insert({t->due, id});
    }
    return true;
}

bool isTimerActive(TimerId id) { return live(id) != nullptr; }

void cancelAllTimers() {
    auto& s = state();
    auto doomed = std::move(s.timers);
    s.timers.clear();
    s.queue.clear();
    doomed.clear();  // listeners' destructors may start or cancel timers now
}

std::size_t timerCount() {
    auto& s = state();
    std::vector<TimerId> gone;
    for (auto& [id, t] : s.timers) {
        if (t.ownerGone()) gone.push_back(id);
    }
    for (TimerId id : gone) live(id);  // drops it
    return s.timers.size();
}

namespace detail {

double nextTimerDue() {
    auto& s = state();
    return s.queue.empty() ? kNever : s.queue.begin()->first;
}

void fireNextTimer() {
    auto& s = state();
    if (s.queue.empty()) return;
    TimerId id = s.queue.begin()->second;
    s.queue.erase(s.queue.begin());
    auto it = s.timers.find(id);
    if (it == s.timers.end()) return;
    Timer& t = it->second;
    if (t.ownerGone()) {
        erase(id, t);
        return;
    }
    t.count++;
    TimerEvent ev{id, t.count, now()};
    auto listener = t.listener;
    bool last = t.iterations > 0 && t.count >= t.iterations;
    if (last) {
        erase(id, t);  // done before its listener runs: it is no longer active there
    } else {
        t.firing = true;
    }
    guard("timer", [&] {
        if (*listener) (*listener)(ev);
    });
    if (last) return;
    // The listener may have cancelled, paused or reset anything: look the timer up again.
    auto again = s.timers.find(id);
    if (again == s.timers.end() || !again->second.firing) return;
    Timer& r = again->second;
    r.firing = false;
    if (r.paused) return;  // remaining was set by pauseTimer
    r.due += r.period;
    s.queue.insert({r.due, id});
}

void resetTimers() { cancelAllTimers(); }

}  // namespace detail

}  // namespace engine::time
