#pragma once
// The user's experience points and the level they reach.
//
// The points are the persisted property "xp" (unset = 0). The settings'
// `xp` record {"levels": [ascending thresholds], "interval": points} turns
// them into a level: entry k of `levels` (1-based) is where level k + 1
// begins, and beyond the last threshold every `interval` points add a level.
// Without that record every user is level 1.

#include <optional>

namespace qd {
class App;
}

namespace qd::gamelogic {

class XPLevel {
public:
    explicit XPLevel(App& app) : app_(app) {}

    // The stored points (a stored text of digits counts as its number); 0 when unset.
    double getXP() const;
    // Adds the points and stores the sum; nothing is stored without points.
    // False when nothing was stored.
    bool addXP(std::optional<double> points);
    // The level, 1 or more.
    int getLevel() const;

private:
    App& app_;
};

}  // namespace qd::gamelogic
