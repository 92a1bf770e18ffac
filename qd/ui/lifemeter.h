#pragma once
// A game's lives: a count up to a maximum, one life refilled per interval of
// wall-clock time (also while the app is closed), and windows of infinite
// play that last some minutes or have no end.
//
// The record lives in the app-data store under "lifemeter.current", so the
// lives, the refill clock and infinite play survive restarts; it is stored
// after every change. Refills are worked out from the wall clock whenever the
// meter is asked (init, tick, timeTillNext, getStatus and the view updates);
// the meter runs no timer of its own.
//
// The meter draws nothing: the host game hands the view updates callbacks
// that draw life slots, the countdown and the infinite-play indicator.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"

namespace qd {

class App;

// The stored record (JSON field names). Times are whole Unix seconds.
struct LifeMeterRecord {
    std::int64_t count = 0;                           // lives now; above the maximum only by overflow
    std::int64_t timer = 0;                           // start of the current refill interval
    std::optional<std::int64_t> infiniteEnd;          // end of the infinite-play window
    bool unlimited = false;                           // infinite play without end
    std::optional<std::int64_t> lifeAddedTime;        // when lives were last added
    nlohmann::json extra = nlohmann::json::object();  // keys we do not model, written back as read

    // Nothing when the value is not an object with a numeric count and timer.
    static std::optional<LifeMeterRecord> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;
};

// The host's drawing callbacks.
struct LifeMeterUi {
    // Draws a life into the group. Slot view: n is the slot number and full
    // tells a filled slot from an empty one. Count view: n is a number of
    // lives gained (full) or the count left (not full). recent: lives were
    // added less than 5 seconds ago.
    std::function<engine::display::Handle(int n, bool full, engine::display::Group& group, bool recent)> showlife;
    // The seconds until the next life, and the count.
    std::function<void(engine::display::Group& group, std::int64_t seconds, std::int64_t count)> showtimer;
    // The infinite-play indicator with the seconds left (0 when unlimited or
    // without an end). The meter keeps the object and removes it when
    // infinite play is over.
    std::function<engine::display::Handle(std::int64_t seconds, engine::display::Group& group, bool unlimited)>
        showInfinite;
};

struct LifeMeterStatus {
    std::int64_t time = 0;   // seconds until the next life
    std::int64_t count = 0;  // the count, or kInfiniteCount while a window is open
    int max = 0;
};

class LifeMeter {
public:
    static constexpr const char* kKey = "lifemeter.current";
    static constexpr std::int64_t kInfiniteCount = 1000000;
    static constexpr std::int64_t kRecentSeconds = 5;

    explicit LifeMeter(App& app) : app_(app) {}

    // Sets the meter up: reads the record (a full meter when there is none),
    // drops an ended infinite window and applies the refills that are due.
    void init(int max, double refillMinutes, std::optional<bool> overflow = std::nullopt);
    // Adds (delta > 0) or takes (delta < 0) lives; never below 0, never above
    // the maximum unless overflow is true.
    void adjust(std::int64_t delta, bool overflow = false);
    // Opens or extends infinite play by the minutes; (0, true) is unlimited
    // play without end. The refill clock moves on by the same time.
    void infinitePlay(double minutes, bool unlimited = false);
    // Applies the refills that are due.
    void tick() { updateLives(); }
    // The seconds until the next life (before refills are applied) and the
    // count after them; (0, 0) before init.
    std::pair<std::int64_t, std::int64_t> timeTillNext();
    // Nothing before init.
    std::optional<LifeMeterStatus> getStatus();

    // The slot view: one object per slot from 1 to the maximum.
    void updateUI(engine::display::Group& group, const LifeMeterUi& ui);
    // The count view: the change since the last update.
    void updateUICount(engine::display::Group& group, const LifeMeterUi& ui);

    // Seconds as "MM:SS"; minutes are not capped (6005 -> "100:05").
    static std::string toString(std::int64_t seconds);

    void save();
    void updateLives();
    void checkInfiniteDone();

    // ---- state ----------------------------------------------------------------
    int max = 0;
    std::int64_t refill = 0;  // seconds
    std::optional<LifeMeterRecord> data;
    std::int64_t lastcount = 0;  // the count last drawn; 0 = nothing drawn yet
    std::map<std::int64_t, engine::display::WeakHandle<engine::display::DisplayObject>> uielems;
    engine::display::WeakHandle<engine::display::DisplayObject> showingInfinite;
    bool overflow = false;  // kept from init; adjust takes its own

private:
    // True when infinite play is on: the indicator was drawn (or an ended
    // window dropped) and the view update ends there.
    bool updateInfinite(engine::display::Group& group, const LifeMeterUi& ui);
    bool recent(std::int64_t now) const;
    void setSlot(std::int64_t slot, engine::display::Handle object);

    App& app_;
};

}  // namespace qd
