#pragma once
// Easing curves: each maps progress 0..1 to an eased fraction (back and
// elastic overshoot). The usual Penner formulas.

#include <string>

namespace engine::time {

using Easing = double (*)(double progress);

namespace easing {
double linear(double t);
double inQuad(double t);
double outQuad(double t);
double inOutQuad(double t);
double outInQuad(double t);
double inSine(double t);
double outSine(double t);
double inOutSine(double t);
double inExpo(double t);
double outExpo(double t);
double inOutExpo(double t);
double inBack(double t);
double outBack(double t);
double inOutBack(double t);
double inElastic(double t);
double outElastic(double t);
double inOutElastic(double t);
double inBounce(double t);
double outBounce(double t);
double inOutBounce(double t);
// Goes 0 -> 1 -> 0 over the duration (a back-and-forth loop).
double continuousLoop(double t);
}  // namespace easing

// The curve for a name such as "outQuad" or "continuousLoop"; linear for an unknown name.
Easing easingByName(const std::string& name);

}  // namespace engine::time
