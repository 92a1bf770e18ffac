#include "qd/app-moregames.h"

#include "engine/native/system.h"
#include "qd/app.h"
#include "qd/util/values.h"

namespace qd {

bool MoreGames::goMoreGame(const engine::input::TapEvent& event) {
    if (!app) return true;
    Value fields = event.target ? event.target->fields : Value::object();
    const std::string link = values::toText(fields.value("link", Value("")));
    if (!link.empty()) {
        engine::native::openUrl(link);
        app->logEvent("quendle", "games", fields.value("id", Value()));
        return true;
    }
    app->logEvent("quendle", "games", "all");
    app->openMoreGamesOverlay();
    return true;
}

}  // namespace qd
