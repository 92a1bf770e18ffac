#include "qd/ui/lifemeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/time/clock.h"
#include "qd/app.h"
#include "qd/appdata.h"
#include "qd/util/values.h"

namespace qd {

namespace {

std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::floor(engine::time::wallSeconds())); }

// Stored times (seconds) and counts; beyond 10^15 they count as absent, so
// sums and differences of them never overflow.
constexpr std::int64_t kMaxWhole = 1'000'000'000'000'000;

std::optional<std::int64_t> wholeNumber(const nlohmann::json& v) { return values::toInteger(v, -kMaxWhole, kMaxWhole); }

std::int64_t toSeconds(double minutes) {
    return values::toInteger(std::round(minutes * 60), -kMaxWhole, kMaxWhole).value_or(0);
}

void removeObject(const engine::display::WeakHandle<engine::display::DisplayObject>& handle) {
    if (auto object = handle.lock()) object->removeSelf();
}

}  // namespace

// ---- the record -----------------------------------------------------------------

std::optional<LifeMeterRecord> LifeMeterRecord::fromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    auto count = wholeNumber(values::member(value, "count"));
    auto timer = wholeNumber(values::member(value, "timer"));
    if (!count || !timer) return std::nullopt;
    LifeMeterRecord r;
    r.count = std::max<std::int64_t>(0, *count);
    r.timer = *timer;
    r.infiniteEnd = wholeNumber(values::member(value, "infiniteEnd"));
    r.unlimited = values::member(value, "unlimited") == true;
    r.lifeAddedTime = wholeNumber(values::member(value, "lifeAddedTime"));
    r.extra = value;
    for (const char* key : {"count", "timer", "infiniteEnd", "unlimited", "lifeAddedTime"}) r.extra.erase(key);
    return r;
}

nlohmann::json LifeMeterRecord::toJson() const {
    nlohmann::json j = extra.is_object() ? extra : nlohmann::json::object();
    j["count"] = count;
    j["timer"] = timer;
    if (infiniteEnd) j["infiniteEnd"] = *infiniteEnd;
    j["unlimited"] = unlimited;
    if (lifeAddedTime) j["lifeAddedTime"] = *lifeAddedTime;
    return j;
}

// ---- the meter ------------------------------------------------------------------

void LifeMeter::init(int maxLives, double refillMinutes, std::optional<bool> overflowFlag) {
    overflow = overflowFlag.value_or(false);
    max = maxLives;
    refill = toSeconds(refillMinutes);
    data = app_.appData ? LifeMeterRecord::fromJson(app_.appData->get(kKey)) : std::nullopt;
    if (!data) {
        LifeMeterRecord fresh;
        fresh.count = max;
        fresh.timer = nowSeconds();
        data = std::move(fresh);
        save();
    }
    checkInfiniteDone();
    updateLives();
    lastcount = 0;
    uielems.clear();
}

void LifeMeter::save() {
    if (data && app_.appData) app_.appData->set(kKey, data->toJson());
}

void LifeMeter::checkInfiniteDone() {
    if (!data || !data->infiniteEnd || nowSeconds() <= *data->infiniteEnd) return;
    data->infiniteEnd.reset();
    save();
}

void LifeMeter::updateLives() {
    // Without a positive interval nothing ever falls due.
    if (!data || refill <= 0) return;
    const std::int64_t now = nowSeconds();
    const std::int64_t elapsed = now - data->timer;
    if (elapsed < 0) return;  // infinite play has moved the refill clock ahead
    const std::int64_t n = elapsed / refill;
    if (n > 0 && data->count <= max) {
        data->lifeAddedTime = now;
        adjust(n, false);
        // The part of an interval already run counts towards the next life.
        data->timer += n * refill;
        save();
    }
    // At full lives the interval restarts at every check (stored with the next store).
    if (data->count >= max) data->timer = now;
}

void LifeMeter::adjust(std::int64_t delta, bool allowOverflow) {
    if (!data) return;
    const std::int64_t now = nowSeconds();
    // Taking a life from a full meter starts the refill interval.
    if (delta < 0 && data->count >= max) data->timer = now;
    if (delta > 0) data->lifeAddedTime = now;
    const std::int64_t before = data->count;
    std::int64_t count = before + delta;
    if (count < 0) count = 0;
    // Adding stops at the maximum; lives already above it (by overflow) are
    // kept, and taking lives never lifts or trims the count to the maximum.
    if (delta > 0 && !allowOverflow && count > max) count = std::max<std::int64_t>(max, before);
    data->count = count;
    save();
}

void LifeMeter::infinitePlay(double minutes, bool unlimited) {
    if (!data) return;
    // A window that has already ended counts as none: new time starts now.
    checkInfiniteDone();
    const std::int64_t s = toSeconds(minutes);
    data->unlimited = unlimited;
    data->infiniteEnd = data->infiniteEnd ? *data->infiniteEnd + s : nowSeconds() + s;
    if (s == 0 && unlimited) data->infiniteEnd.reset();
    // The next life falls due s seconds later than it would have.
    data->timer += s;
    save();
}

std::pair<std::int64_t, std::int64_t> LifeMeter::timeTillNext() {
    if (!data) return {0, 0};
    const std::int64_t remaining = std::max<std::int64_t>(0, refill - (nowSeconds() - data->timer));
    updateLives();
    return {remaining, data->count};
}

std::optional<LifeMeterStatus> LifeMeter::getStatus() {
    if (!data) return std::nullopt;
    auto [seconds, count] = timeTillNext();
    return LifeMeterStatus{seconds, data->infiniteEnd ? kInfiniteCount : count, max};
}

std::string LifeMeter::toString(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(0, seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return buf;
}

// ---- the views --------------------------------------------------------------------

bool LifeMeter::recent(std::int64_t now) const { return now - data->lifeAddedTime.value_or(0) < kRecentSeconds; }

void LifeMeter::setSlot(std::int64_t slot, engine::display::Handle object) {
    auto it = uielems.find(slot);
    if (it != uielems.end()) removeObject(it->second);
    if (object) uielems[slot] = object;
    else uielems.erase(slot);
}

bool LifeMeter::updateInfinite(engine::display::Group& group, const LifeMeterUi& ui) {
    const std::int64_t now = nowSeconds();
    if (data->infiniteEnd || data->unlimited) {
        std::int64_t seconds = 0;
        if (!data->unlimited && data->infiniteEnd) {
            if (*data->infiniteEnd < now) {
                // The window has ended: drop it; the next update draws the lives.
                data->infiniteEnd.reset();
                save();
                return true;
            }
            seconds = *data->infiniteEnd - now;
        }
        engine::display::Handle shown = ui.showInfinite ? ui.showInfinite(seconds, group, data->unlimited) : nullptr;
        // An indicator replaced by a new one goes, so that none is left behind
        // once infinite play is over.
        auto previous = showingInfinite.lock();
        if (previous && previous != shown) previous->removeSelf();
        showingInfinite = shown;
        return true;
    }
    removeObject(showingInfinite);
    showingInfinite.reset();
    return false;
}

void LifeMeter::updateUI(engine::display::Group& group, const LifeMeterUi& ui) {
    if (!data || updateInfinite(group, ui)) return;
    auto draw = [&](std::int64_t slot, bool full, bool isRecent) -> engine::display::Handle {
        return ui.showlife ? ui.showlife(static_cast<int>(slot), full, group, isRecent) : nullptr;
    };
    const std::int64_t count = data->count;
    if (count != lastcount) {
        if (count < lastcount) {
            // Slots above the maximum (lives added by overflow) go without an empty slot in their place.
            for (std::int64_t slot = lastcount; slot > count; --slot)
                setSlot(slot, slot <= max ? draw(slot, false, false) : nullptr);
        } else {
            const bool isRecent = recent(nowSeconds());
            for (std::int64_t slot = std::max<std::int64_t>(lastcount, 1); slot <= count; ++slot)
                setSlot(slot, draw(slot, true, isRecent));
        }
        lastcount = count;
    }
    // Slots without an object (never drawn, or removed with their group) are
    // drawn as they stand.
    for (std::int64_t slot = 1; slot <= max; ++slot) {
        auto it = uielems.find(slot);
        if (it == uielems.end() || !it->second.alive()) setSlot(slot, draw(slot, slot <= count, false));
    }
    auto [seconds, after] = timeTillNext();
    if (ui.showtimer) ui.showtimer(group, seconds, after);
}

void LifeMeter::updateUICount(engine::display::Group& group, const LifeMeterUi& ui) {
    if (!data || updateInfinite(group, ui)) return;
    const std::int64_t count = data->count;
    if (count != lastcount) {
        if (ui.showlife) {
            if (count < lastcount) ui.showlife(static_cast<int>(count), false, group, false);
            else
                // Nothing drawn yet counts as one life shown, as the slot view starts at slot 1.
                ui.showlife(static_cast<int>(count - std::max<std::int64_t>(lastcount, 1)), true, group,
                            recent(nowSeconds()));
        }
        lastcount = count;
    }
    auto [seconds, after] = timeTillNext();
    if (ui.showtimer) ui.showtimer(group, seconds, after);
}

}  // namespace qd
