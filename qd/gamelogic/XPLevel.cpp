/*
 * Reads and adds to the user's points through the app's properties and ranks them against the
 * settings' thresholds. The level is worked out afresh on each call and not stored, so it follows
 * any change of points or settings.
 */
#include "qd/gamelogic/XPLevel.h"

#include <climits>
#include <cmath>
#include <vector>

#include "qd/app.h"
#include "qd/util/values.h"

namespace qd::gamelogic {

double XPLevel::getXP() const { return values::toNumberOr(app_.getProp("xp"), 0); }

bool XPLevel::addXP(std::optional<double> points) {
    if (!points) return false;
    return app_.setProp("xp", getXP() + *points);
}

int XPLevel::getLevel() const {
    const Value& table = values::member(app_.settings, "xp");
    const Value& levels = values::member(table, "levels");
    if (!levels.is_array() || levels.empty()) return 1;
    std::vector<double> thresholds;
    for (const auto& entry : levels) {
        auto n = values::toNumber(entry);
        if (!n) return 1;  // a table we cannot read ranks nobody
        thresholds.push_back(*n);
    }
    const double xp = getXP();
    const double last = thresholds.back();
    if (xp < last) {
        // With levels [100, 300], 50 points give level 1 and 150 give level 2. The last threshold
        // needs no test here because xp is below it.
        int level = 1;
        for (std::size_t k = 0; k + 1 < thresholds.size(); ++k)
            if (thresholds[k] <= xp) level = static_cast<int>(k) + 2;
        return level;
    }
    const int base = static_cast<int>(thresholds.size()) + 1;
    // Without a positive interval the levels end at the last threshold.
    const double interval = values::toNumberOr(values::member(table, "interval"), 0);
    if (!(interval > 0)) return base;
    const double more = std::floor((xp - last) / interval);
    // With an interval of 200, 750 points give 3 + floor(450 / 200) = 5. The cap comes first
    // because converting a double too large for int is undefined.
    return more >= static_cast<double>(INT_MAX - base) ? INT_MAX : base + static_cast<int>(more);
}

}  // namespace qd::gamelogic
