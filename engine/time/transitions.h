#pragma once
// Transitions: animated changes of an object's properties over time.
//
// A transition moves properties of an Animatable towards target values
// ("to"), or from start values back to their current ones ("from"), over
// `time` ms after `delay` ms, eased, repeated `iterations` times (0 or less:
// without end). Transitions step on every frame. The engine holds only a weak
// pointer to the target: a target that is gone (or has been removed from the
// display, see DisplayObject::removeSelf) ends its transitions without callbacks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/time/easing.h"

namespace engine::time {

enum class Property {
    X,
    Y,
    Alpha,
    XScale,
    YScale,
    Rotation,
    Width,
    Height,
    AnchorX,
    AnchorY,
    BlurX,
    BlurY,  // the blur filter's horizontal and vertical blur size
    Value,  // a plain number of an object of the app's own
};

// Anything whose numeric properties can be animated.
class Animatable {
public:
    virtual ~Animatable() = default;
    virtual double animatedValue(Property p) const = 0;
    virtual void setAnimatedValue(Property p, double value) = 0;
    // False once the object may no longer be animated (e.g. removed from the display).
    virtual bool animatable() const { return true; }
};

struct PropertyTarget {
    Property property;
    double value;
};

using TransitionId = std::uint64_t;

struct TransitionSpec {
    std::vector<PropertyTarget> values;
    double time = 500;
    double delay = 0;
    Easing easing = easing::linear;
    int iterations = 1;  // 0 or less: repeat without end
    std::string tag;     // optional group name for cancelTransitions(tag)
    std::function<void()> onStart;
    std::function<void()> onComplete;
    std::function<void()> onCancel;
    std::function<void()> onRepeat;
};

// Animates towards anim.values; returns an id that is never 0.
TransitionId transitionTo(const std::shared_ptr<Animatable>& target, TransitionSpec anim);
// Sets anim.values at once, then animates back to the values the target had.
TransitionId transitionFrom(const std::shared_ptr<Animatable>& target, TransitionSpec anim);

// Shorthand for the common case: `values` over `time` ms after `delay`, eased,
// once, with an optional completion.
TransitionId animate(const std::shared_ptr<Animatable>& target, std::vector<PropertyTarget> values, double time,
                     double delay = 0, Easing easing = easing::linear, std::function<void()> onComplete = {});
// The same, repeated `iterations` times (0 or less: without end).
TransitionId animate(const std::shared_ptr<Animatable>& target, std::vector<PropertyTarget> values, double time,
                     double delay, Easing easing, int iterations, std::function<void()> onComplete = {});

// Cancelling runs onCancel. Return false when nothing was cancelled.
bool cancelTransition(TransitionId id);
bool cancelTransitions(const Animatable* target);
bool cancelTransitions(const std::string& tag);
void cancelAllTransitions();
// Ends the target's transitions without any callback (used when it is removed).
void dropTransitions(const Animatable* target);

bool pauseTransition(TransitionId id);
bool resumeTransition(TransitionId id);

std::size_t transitionCount();

}  // namespace engine::time
