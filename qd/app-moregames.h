#pragma once
// The strip of the maker's other apps. The application object sets `app`
// while it loads (screens loaded later may set it again); the module logs its
// usage events and opens the more-games overlay through it.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/events.h"

namespace qd {

class App;
using Value = nlohmann::json;

class MoreGames {
public:
    explicit MoreGames(App& app) : app(&app) {}

    App* app;

    // A card's tap: the card's fields `link` and `id`. With a link: opens it
    // in the browser and logs "quendle" "games" id; without: logs "quendle"
    // "games" "all" and shows the more-games overlay. Always true.
    bool goMoreGame(const engine::input::TapEvent& event);
};

}  // namespace qd
