// Easing curves: published points of the standard formulas and their ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/easing.h"

namespace ttime = engine::time;
namespace e = engine::time::easing;

namespace {

struct Named {
    const char* name;
    ttime::Easing fn;
};

// The one table behind the checks of ends and names, so a new curve has to be added here to be
// covered. It is built on the first call and shared afterwards.
const std::vector<Named>& allCurves() {
    static const std::vector<Named> curves = {
        {"linear", e::linear},
        {"inQuad", e::inQuad},
        {"outQuad", e::outQuad},
        {"inOutQuad", e::inOutQuad},
        {"outInQuad", e::outInQuad},
        {"inSine", e::inSine},
        {"outSine", e::outSine},
        {"inOutSine", e::inOutSine},
        {"inExpo", e::inExpo},
        {"outExpo", e::outExpo},
        {"inOutExpo", e::inOutExpo},
        {"inBack", e::inBack},
        {"outBack", e::outBack},
        {"inOutBack", e::inOutBack},
        {"inElastic", e::inElastic},
        {"outElastic", e::outElastic},
        {"inOutElastic", e::inOutElastic},
        {"inBounce", e::inBounce},
        {"outBounce", e::outBounce},
        {"inOutBounce", e::inOutBounce},
        {"continuousLoop", e::continuousLoop},
    };
    return curves;
}

TEST(TimeEasing, PublishedPoints) {
    struct Point {
        ttime::Easing fn;
        double t;
        double expected;
    };
    // The mixed curves follow from their halves: inOutQuad at 0.25 is inQuad(0.5) / 2 = 0.125, and
    // outInQuad at 0.75 is 0.5 + inQuad(0.5) / 2 = 0.625. inOutBack is the exception: it
    // overshoots further than the plain curve, so at 0.25 it is not half of inBack(0.5).
    const Point points[] = {
        {e::linear, 0.25, 0.25},
        {e::inQuad, 0.5, 0.25},
        {e::outQuad, 0.5, 0.75},
        {e::inOutQuad, 0.25, 0.125},
        {e::inOutQuad, 0.75, 0.875},
        {e::outInQuad, 0.25, 0.375},
        {e::outInQuad, 0.75, 0.625},
        {e::inSine, 0.5, 0.29289321881},
        {e::outSine, 0.5, 0.70710678118},
        {e::inOutSine, 0.25, 0.14644660940},
        {e::inExpo, 0.5, 0.03125},
        {e::outExpo, 0.5, 0.96875},
        {e::inOutExpo, 0.25, 0.015625},
        {e::inOutExpo, 0.75, 0.984375},
        {e::inBack, 0.5, -0.0876975},
        {e::outBack, 0.5, 1.0876975},
        {e::inOutBack, 0.25, -0.09968184375},
        {e::inOutBack, 0.5, 0.5},
        {e::inElastic, 0.5, -0.015625},
        {e::outElastic, 0.5, 1.015625},
        {e::inOutElastic, 0.5, 0.5},
        {e::outBounce, 0.25, 0.47265625},
        {e::outBounce, 0.5, 0.765625},
        {e::outBounce, 0.9, 0.988125},
        {e::inBounce, 0.5, 0.234375},
        {e::inOutBounce, 0.25, 0.1171875},
        {e::continuousLoop, 0.25, 0.5},
        {e::continuousLoop, 0.5, 1.0},
        {e::continuousLoop, 0.75, 0.5},
    };
    for (const auto& p : points) {
        // The name serves only the failure message; it stays "?" for a curve missing from the
        // table.
        std::string name = "?";
        for (const auto& c : allCurves()) {
            if (c.fn == p.fn) name = c.name;
        }
        SCOPED_TRACE(name + " at " + std::to_string(p.t));
        // The sine values are written to eleven decimals, so a tolerance of 1e-9 covers their
        // rounding.
        EXPECT_NEAR(p.fn(p.t), p.expected, 1e-9);
    }
}

TEST(TimeEasing, EveryCurveStartsAtZeroAndEndsExactlyAtOneExceptTheLoop) {
    for (const auto& c : allCurves()) {
        SCOPED_TRACE(c.name);
        // Compared exactly on purpose. The bare formula for inExpo, 2^(10(t-1)), gives about
        // 0.00098 at 0, so a curve of that kind has to treat its ends specially or a transition
        // would start with a small jump.
        EXPECT_EQ(c.fn(0.0), 0.0);
        // The loop peaks at 1 halfway and comes back, so it ends where it began.
        EXPECT_EQ(c.fn(1.0), std::string(c.name) == "continuousLoop" ? 0.0 : 1.0);
    }
}

TEST(TimeEasing, ByNameFindsEveryCurveAndFallsBackToLinear) {
    for (const auto& c : allCurves()) {
        EXPECT_EQ(ttime::easingByName(c.name), c.fn) << c.name;
    }
    // Names are matched with case: "outquad" is unknown although "outQuad" exists. An unknown name
    // yields a usable curve, so callers need no null check.
    EXPECT_EQ(ttime::easingByName("outquad"), e::linear);
    EXPECT_EQ(ttime::easingByName(""), e::linear);
}

}  // namespace
