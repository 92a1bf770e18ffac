/*
 * Edits a game record in place and reports the changes to the registered listeners. Lookups hand
 * out pointers into the record's player list, so they last until that list is changed. setGameProp
 * carries the main path: it picks the part of the record to update, applies the change, sends it
 * to the server if asked, then notifies. Adding and removing players notify on their own; sending
 * goes through send(), which prefers the model's sender over the server channel.
 */
#include "qd/gameNet/game.h"

#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/players.h"
#include "qd/servercomms.h"

namespace qd::game {

Value* getPlayerList(const GamePtr& game) { return players::getPlayerList(game.get()); }
Value* getPlayerById(const GamePtr& game, const Value& id) { return players::getPlayerById(game.get(), id); }
Value* getMyPlayer(const GamePtr& game) { return players::getMe(game.get(), gameSystem().getMyPlayer()); }

void addPlayer(const GamePtr& game, const Value& player) {
    if (!game || !game->is_object() || !player.is_object()) return;
    const Value& id = values::member(player, "id");
    if (id.is_null() || getPlayerById(game, id)) return;
    Value& list = (*game)["players"];
    if (!list.is_array()) list = Value::array();
    list.push_back(player);
    notify(game, "player-add", player);
}

void removePlayer(const GamePtr& game, const Value& player) {
    const Value& id = values::member(player, "id");
    if (!getPlayerById(game, id)) return;
    // Entries that are not objects are dropped along with the matching ones. The given record must
    // not be a reference into this list, since the list is replaced before the listeners get the
    // record.
    Value kept = Value::array();
    for (auto& p : *getPlayerList(game))
        if (p.is_object() && !players::sameId(values::member(p, "id"), id)) kept.push_back(std::move(p));
    (*game)["players"] = std::move(kept);
    notify(game, "player-remove", player);
}

void removeAllPlayersProcess(const GamePtr& game) {
    notify(game, "removeplayers", {{"type", "removeplayers"}});
    players::removeAllPlayers(game.get());
}

void timeUpdate(const GamePtr& game, const Value& type, const Value& seconds) {
    notify(game, "time", {{"type", type}, {"secondsRemaining", seconds}});
}

void setGameProp(const GamePtr& game, const Value& whoIn, const std::string& type, const std::string& obj,
                 const std::string& prop, const Value& value, bool send) {
    if (!game || !game->is_object()) return;
    const Value me = values::member(gameSystem().getMyPlayer(), "id");
    const Value who = whoIn.is_null() ? me : whoIn;
    const bool all = who.is_string() && who.get<std::string>() == "all";
    // Null for "all" and for an id the game does not hold; a player update then changes nothing
    // here but can still be sent.
    Value* player = all ? nullptr : getPlayerById(game, who);
    const bool isPlayerObj = obj == "player" || obj == "playerTurn";
    Value* container = nullptr;
    if (isPlayerObj) {
        container = player;
    } else if (obj == "status") {
        container = &(*game)["status"];
    } else if (obj == "mine" && players::sameId(who, me)) {
        container = &(*game)["private"];
    }
    if (container && container->is_null()) *container = Value::object();
    // The record concerned: as it is after the change, or as it was before a removal.
    Value whoRecord = player ? *player : Value();
    const bool removal = type == "remove" && isPlayerObj;
    if (container && container->is_object()) {
        if (type == "prop") {
            (*container)[prop] = value;
        } else if (removal) {
            // whoRecord is a copy, so it outlives the list that removePlayer replaces; player must
            // not be followed after this.
            removePlayer(game, whoRecord);
        } else if (type == "arr") {
            Value& list = (*container)[prop];
            if (!list.is_array()) list = Value::array();  // anything else there gives way to a new list
            list.push_back(value);
        }
    }
    // With local player 3, setting score to 5 on player 7 refreshes the copy here, so listeners
    // get 7's record with score 5. After a removal the earlier copy is kept.
    if (player && !removal) whoRecord = *player;
    if (send) sendGameUpdate(game, type, obj, prop, value);
    if (all || (player && !players::sameId(who, me)))
        notify(game, "player-data",
               {{"who", whoRecord}, {"type", type}, {"obj", obj}, {"prop", prop}, {"value", value}});
}

void sendGameUpdate(const GamePtr& game, const std::string& type, const std::string& obj, const std::string& prop,
                    const Value& value) {
    if (!game) return;
    send("gamespace", {{"operation", "set"},
                       {"id", values::member(*game, "id")},
                       {"obj", obj},
                       {"type", type},
                       {"prop", prop},
                       {"value", value}});
}

void send(const std::string& cmd, const Value& body) {
    GameModel& m = gameModel();
    // A sender set on the model takes the message instead of the server channel, not in addition
    // to it.
    if (m.sender) {
        m.sender(cmd, body);
        return;
    }
    // Nothing waits for an answer: one that comes reaches the push handler.
    servercomms().send(cmd, body);
}

void addGameListener(const std::string& notifyId, const std::string& listenerId, GameListenerFunc func) {
    // A second registration under the same notifyId is ignored and the first function stays; to
    // replace it, remove the listener first.
    if (getListener(notifyId)) return;
    gameModel().gameListeners.entries.push_back({notifyId, listenerId, std::move(func)});
}

const GameListener* getListener(const std::string& notifyId) {
    // Dead entries are skipped, so an id can be registered again while its old entry is still in
    // the list.
    for (const auto& e : gameModel().gameListeners.entries)
        if (!e.dead && e.notifyid == notifyId) return &e;
    return nullptr;
}

void removeGameListener(const std::string& listenerId) {
    // Matches the listener id, not the notify id, so one call can remove several registrations.
    gameModel().gameListeners.removeIf([&](const GameListener& e) { return e.id == listenerId; });
}

void notify(const GamePtr& game, const std::string& kind, const Value& data) {
    gameModel().gameListeners.each([&](const GameListener& e) {
        if (e.func) e.func(e.id, game, kind, data);
    });
}

}  // namespace qd::game
