#pragma once
// The catalogue of dated events (qd/events-catalog.cpp).
//
// The catalogue is the table file "gameTypes/catalog.json" in the user-data
// folder: {"list": [event, ...]}. Each event carries `dateStart`,
// `dateFinished` and `dateAnnounce`, each a date of eight digits "%Y%m%d"
// (20261222 or "20261222"), and whatever fields the app gives it. Dates are
// compared with today's local date (the engine's wall clock in the time zone).
//
// (The usage events sent to the product API are operations of the
// application object, declared in qd/app.h.)

#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd::events {

inline constexpr const char* kCatalogFile = "gameTypes/catalog.json";

// 1 when the date lies before today, -1 when after, 0 when it is today;
// nothing when the value is no date of eight digits (or no real day).
std::optional<int> checkdate(const Value& date);

// Logs "eventmgr opening event" and the event. What opening an event does
// beyond that is the app's.
void openevent(const Value& event);

// An event of the catalogue that is current.
struct CurrentEvent {
    Value event;                 // the catalogue's record; `comingSoon` true when it has not started yet
    std::function<void()> open;  // openevent with the record
    bool comingSoon() const;
};

// The current events in catalogue order: those whose first day (`dateAnnounce`
// with announce, else `dateStart`) is today or earlier and whose `dateFinished`
// is today or later. An event lacking either date (or with one that is no
// date) is left out. Nothing when the catalogue is no JSON object; a
// catalogue without `list` (or no catalogue file) gives an empty list.
std::optional<std::vector<CurrentEvent>> loadevents(bool announce);

}  // namespace qd::events
