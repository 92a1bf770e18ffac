/*
 * Maps a progress t, meant to run from 0 to 1, to an eased fraction through stateless functions,
 * and finds such a function by its name. Every curve starts at 0 and all but continuousLoop end at
 * 1, though the back and elastic ones leave that range on the way. Clamping is up to each curve:
 * linear and the quadratic ones extrapolate when t is outside 0 to 1.
 */
#include "engine/time/easing.h"

#include <cmath>
#include <unordered_map>

namespace engine::time {
namespace easing {
namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;  // ~10% overshoot
constexpr double kBackInOut = kBack * 1.525;
}  // namespace

double linear(double t) { return t; }

double inQuad(double t) { return t * t; }
double outQuad(double t) { return t * (2 - t); }
double inOutQuad(double t) { return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t; }
// Each half runs a full curve at double speed and half height: 0.25 gives outQuad(0.5) / 2 =
// 0.375.
double outInQuad(double t) { return t < 0.5 ? outQuad(2 * t) / 2 : 0.5 + inQuad(2 * t - 1) / 2; }

double inSine(double t) { return t >= 1 ? 1 : 1 - std::cos(t * kPi / 2); }
double outSine(double t) { return t >= 1 ? 1 : std::sin(t * kPi / 2); }
double inOutSine(double t) { return t >= 1 ? 1 : -(std::cos(kPi * t) - 1) / 2; }

// The power never reaches 0 (at t = 0 it is 2^-10, about 0.001), so the start is pinned.
double inExpo(double t) { return t <= 0 ? 0 : std::pow(2.0, 10 * (t - 1)); }
double outExpo(double t) { return t >= 1 ? 1 : 1 - std::pow(2.0, -10 * t); }
double inOutExpo(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t < 0.5 ? std::pow(2.0, 20 * t - 10) / 2 : (2 - std::pow(2.0, -20 * t + 10)) / 2;
}

// Negative until t reaches kBack / (kBack + 1), about 0.63; at 0.5 it gives about -0.088.
double inBack(double t) { return t >= 1 ? 1 : t * t * ((kBack + 1) * t - kBack); }
double outBack(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    double u = t - 1;
    return u * u * ((kBack + 1) * u + kBack) + 1;
}
double inOutBack(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    double u = 2 * t;
    if (u < 1) return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
    u -= 2;
    return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
}

// Elastic: amplitude 1, period 0.3 of the duration (0.45 for in-out).
double inElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // A quarter-period shift puts the sine at -1 when u is 0, so the negated product arrives at
    // exactly the end value 1.
    const double p = 0.3, s = p / 4;
    double u = t - 1;
    return -(std::pow(2.0, 10 * u) * std::sin((u - s) * 2 * kPi / p));
}
double outElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double p = 0.3, s = p / 4;
    return std::pow(2.0, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
}
double inOutElastic(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double p = 0.45, s = p / 4;
    double u = 2 * t - 1;
    if (u < 0) return -0.5 * std::pow(2.0, 10 * u) * std::sin((u - s) * 2 * kPi / p);
    return 0.5 * std::pow(2.0, -10 * u) * std::sin((u - s) * 2 * kPi / p) + 1;
}

double outBounce(double t) {
    const double n = 7.5625, d = 2.75;
    // Parabolas of equal steepness meet at height 1; each later branch recentres t on its own low
    // point. For t = 0.5 the second gives 0.75 + 0.015625 = 0.765625.
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    if (t >= 1) return 1;
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}
double inBounce(double t) { return 1 - outBounce(1 - t); }
double inOutBounce(double t) { return t < 0.5 ? inBounce(2 * t) / 2 : 0.5 + outBounce(2 * t - 1) / 2; }

// Rises to 1 at the midpoint and returns to 0, so repeated runs join without a jump.
double continuousLoop(double t) { return t < 0.5 ? 2 * t : 2 - 2 * t; }

}  // namespace easing

Easing easingByName(const std::string& name) {
    static const std::unordered_map<std::string, Easing> table = {
        {"linear", easing::linear},
        {"inQuad", easing::inQuad},
        {"outQuad", easing::outQuad},
        {"inOutQuad", easing::inOutQuad},
        {"outInQuad", easing::outInQuad},
        {"inSine", easing::inSine},
        {"outSine", easing::outSine},
        {"inOutSine", easing::inOutSine},
        {"inExpo", easing::inExpo},
        {"outExpo", easing::outExpo},
        {"inOutExpo", easing::inOutExpo},
        {"inBack", easing::inBack},
        {"outBack", easing::outBack},
        {"inOutBack", easing::inOutBack},
        {"inElastic", easing::inElastic},
        {"outElastic", easing::outElastic},
        {"inOutElastic", easing::inOutElastic},
        {"inBounce", easing::inBounce},
        {"outBounce", easing::outBounce},
        {"inOutBounce", easing::inOutBounce},
        {"continuousLoop", easing::continuousLoop},
    };
    auto it = table.find(name);
    // An unknown name gets linear, so the result can be called without a check; matching is
    // case-sensitive.
    return it == table.end() ? easing::linear : it->second;
}

}  // namespace engine::time
