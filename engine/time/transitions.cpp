#include "engine/time/transitions.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/errors.h"
#include "engine/time/clock.h"
#include "engine/time/detail/time_internal.h"

namespace engine::time {
namespace {

struct Channel {
    Property property;
    double from;
    double to;
};

struct Transition {
    TransitionId id = 0;
    std::weak_ptr<Animatable> target;
    const Animatable* raw = nullptr;
    std::vector<PropertyTarget> values;  // "to" targets, read into channels when the delay ends
    std::vector<Channel> channels;
    bool fromMode = false;
    double time = 0;
    double begin = 0;  // engine time the animation starts (after the delay)
    Easing easing = easing::linear;
    int iterations = 1;  // 0: endless
    int iteration = 0;   // current iteration, from 0
    std::string tag;
    std::function<void()> onStart, onComplete, onCancel, onRepeat;
    bool started = false;
    bool paused = false;
    double pausedElapsed = 0;
    bool dead = false;
};

struct TransitionState {
    // In start order, which is the order they step in. Ended transitions are
    // marked dead and removed once no dispatch is running.
    std::vector<std::unique_ptr<Transition>> list;
    std::unordered_map<TransitionId, Transition*> byId;
    std::unordered_map<const Animatable*, int> perTarget;  // live count, for a quick "none"
    TransitionId nextId = 1;
    int depth = 0;  // nesting of loops over `list` that call app code
    std::size_t deadCount = 0;
};

TransitionState& state() {
    static TransitionState s;
    return s;
}

// Removes ended transitions. Their callbacks are destroyed only once `list` is
// consistent again: a callback may hold the last reference to an object whose
// destructor comes back here (dropTransitions on its own removal).
void compact() {
    auto& s = state();
    while (s.depth == 0 && s.deadCount > 0) {
        std::vector<std::unique_ptr<Transition>> keep, doomed;
        keep.reserve(s.list.size() - std::min(s.deadCount, s.list.size()));
        for (auto& t : s.list) (t->dead ? doomed : keep).push_back(std::move(t));
        s.list = std::move(keep);
        s.deadCount = 0;
        ++s.depth;
        doomed.clear();
        --s.depth;
    }
}

// Keeps `list` entries in place while app code runs inside a loop over it.
struct Dispatch {
    Dispatch() { ++state().depth; }
    ~Dispatch() {
        --state().depth;
        compact();
    }
};

void kill(Transition& t) {
    if (t.dead) return;
    auto& s = state();
    t.dead = true;
    s.deadCount++;
    s.byId.erase(t.id);
    auto it = s.perTarget.find(t.raw);
    if (it != s.perTarget.end() && --it->second <= 0) s.perTarget.erase(it);
}

void call(const std::function<void()>& fn, const char* where) {
    if (!fn) return;
    auto copy = fn;  // the transition holding fn may be dropped inside it
    guard(where, copy);
}

double sanitized(double ms) { return std::isfinite(ms) && ms > 0 ? ms : 0; }

TransitionId start(const std::shared_ptr<Animatable>& target, TransitionSpec anim, bool fromMode) {
    auto& s = state();
    TransitionId id = s.nextId++;
    if (!target || !target->animatable()) return id;  // nothing to animate: ends at once, silently
    auto t = std::make_unique<Transition>();
    t->id = id;
    t->target = target;
    t->raw = target.get();
    t->fromMode = fromMode;
    t->time = sanitized(anim.time);
    t->begin = now() + sanitized(anim.delay);
    t->easing = anim.easing ? anim.easing : easing::linear;
    t->iterations = std::max(anim.iterations, 0);
    t->tag = std::move(anim.tag);
    t->onStart = std::move(anim.onStart);
    t->onComplete = std::move(anim.onComplete);
    t->onCancel = std::move(anim.onCancel);
    t->onRepeat = std::move(anim.onRepeat);
    if (fromMode) {
        for (const auto& v : anim.values) {
            t->channels.push_back({v.property, v.value, target->animatedValue(v.property)});
        }
        for (const auto& v : anim.values) target->setAnimatedValue(v.property, v.value);
    } else {
        t->values = std::move(anim.values);
    }
    s.byId.emplace(id, t.get());
    s.perTarget[t->raw]++;
    s.list.push_back(std::move(t));
    return id;
}

void apply(Transition& t, Animatable& target, double fraction) {
    const Channel* c = t.channels.data();
    for (const Channel* end = c + t.channels.size(); c != end; ++c) {
        target.setAnimatedValue(c->property, c->from + (c->to - c->from) * fraction);
    }
}

// The final values: exactly the targets for curves that end at 1, exactly the
// start for curves that come back (continuousLoop).
void applyFinal(Transition& t, Animatable& target) {
    double f = t.easing(1.0);
    for (const auto& c : t.channels) {
        double v = f == 1.0 ? c.to : f == 0.0 ? c.from : c.from + (c.to - c.from) * f;
        target.setAnimatedValue(c.property, v);
    }
}

void step(Transition& t, double at) {
    auto target = t.target.lock();
    if (!target || !target->animatable()) {
        kill(t);
        return;
    }
    if (t.paused) return;
    double local = at - t.begin;
    if (local < 0) return;
    if (!t.started) {
        t.started = true;
        if (!t.fromMode) {
            t.channels.reserve(t.values.size());
            for (const auto& v : t.values) {
                t.channels.push_back({v.property, target->animatedValue(v.property), v.value});
            }
            t.values.clear();
        }
        call(t.onStart, "transition onStart");
        if (t.dead || t.paused) return;
    }
    bool finite = t.iterations > 0;
    if (t.time <= 0 || (finite && local >= t.time * t.iterations)) {
        if (!finite) {  // endless with no duration: it stays at its end
            applyFinal(t, *target);
            return;
        }
        applyFinal(t, *target);
        kill(t);
        call(t.onComplete, "transition onComplete");
        return;
    }
    if (local < t.time) {  // the first round: no repeat to look for
        apply(t, *target, t.easing(local / t.time));
        return;
    }
    int k = static_cast<int>(std::floor(local / t.time));
    while (t.iteration < k) {
        t.iteration++;
        call(t.onRepeat, "transition onRepeat");
        if (t.dead || t.paused) return;
    }
    apply(t, *target, t.easing((local - k * t.time) / t.time));
}

// The live transitions matching pred, in start order.
template <class Pred>
std::vector<Transition*> collect(Pred pred) {
    std::vector<Transition*> out;
    for (auto& t : state().list) {
        if (!t->dead && pred(*t)) out.push_back(t.get());
    }
    return out;
}

bool cancelAll(const std::vector<Transition*>& found) {
    Dispatch d;
    bool any = false;
    for (Transition* t : found) {
        if (t->dead) continue;  // ended by an earlier onCancel
        bool targetLive = [&] {
            auto target = t->target.lock();
            return target && target->animatable();
        }();
        kill(*t);
        if (!targetLive) continue;  // a gone target ends silently
        any = true;
        call(t->onCancel, "transition onCancel");
    }
    return any;
}

bool hasTransitions(const Animatable* target) { return state().perTarget.count(target) > 0; }

}  // namespace

TransitionId transitionTo(const std::shared_ptr<Animatable>& target, TransitionSpec anim) {
    return start(target, std::move(anim), false);
}

TransitionId transitionFrom(const std::shared_ptr<Animatable>& target, TransitionSpec anim) {
    return start(target, std::move(anim), true);
}

bool cancelTransition(TransitionId id) {
    auto& s = state();
    auto it = s.byId.find(id);
    if (it == s.byId.end()) return false;
    return cancelAll({it->second});
}

bool cancelTransitions(const Animatable* target) {
    if (!target || !hasTransitions(target)) return false;
    return cancelAll(collect([&](const Transition& t) { return t.raw == target; }));
}

bool cancelTransitions(const std::string& tag) {
    return cancelAll(collect([&](const Transition& t) { return t.tag == tag; }));
}

void cancelAllTransitions() {
    cancelAll(collect([](const Transition&) { return true; }));
}

void dropTransitions(const Animatable* target) {
    if (!target || !hasTransitions(target)) return;
    for (auto& t : state().list) {
        if (!t->dead && t->raw == target) kill(*t);
    }
    compact();
}

bool pauseTransition(TransitionId id) {
    auto& s = state();
    auto it = s.byId.find(id);
    if (it == s.byId.end()) return false;
    Transition& t = *it->second;
    if (!t.paused) {
        t.paused = true;
        t.pausedElapsed = now() - t.begin;
    }
    return true;
}

bool resumeTransition(TransitionId id) {
    auto& s = state();
    auto it = s.byId.find(id);
    if (it == s.byId.end()) return false;
    Transition& t = *it->second;
    if (t.paused) {
        t.paused = false;
        t.begin = now() - t.pausedElapsed;
    }
    return true;
}

std::size_t transitionCount() { return state().byId.size(); }

namespace detail {

void stepTransitions(double at) {
    auto& s = state();
    Dispatch d;
    // Transitions started by a callback during this step wait for the next frame.
    const std::size_t n = s.list.size();
    for (std::size_t i = 0; i < n && i < s.list.size(); ++i) {
        Transition* t = s.list[i].get();
        if (!t->dead) step(*t, at);
    }
}

void resetTransitions() {
    auto& s = state();
    for (auto& t : s.list) {
        if (!t->dead) {
            t->dead = true;
            s.deadCount++;
        }
    }
    s.byId.clear();
    s.perTarget.clear();
    compact();
}

}  // namespace detail

TransitionId animate(const std::shared_ptr<Animatable>& target, std::vector<PropertyTarget> values, double time,
                     double delay, Easing easing, std::function<void()> onComplete) {
    return animate(target, std::move(values), time, delay, easing, 1, std::move(onComplete));
}

TransitionId animate(const std::shared_ptr<Animatable>& target, std::vector<PropertyTarget> values, double time,
                     double delay, Easing easing, int iterations, std::function<void()> onComplete) {
    TransitionSpec anim;
    anim.values = std::move(values);
    anim.time = time;
    anim.delay = delay;
    anim.easing = easing;
    anim.iterations = iterations;
    anim.onComplete = std::move(onComplete);
    return transitionTo(target, std::move(anim));
}

}  // namespace engine::time
