#pragma once
// Operations on one game record and the game listeners (module
// "qd.gameNet.game"). The listeners are process-wide: each hears about every
// game and filters by game itself. Notifications are plain calls made after
// the change (before it for "removeplayers", whose listeners still see the
// old player list).

#include <string>

#include "qd/gameNet/gameList.h"

namespace qd::game {

Value* getPlayerList(const GamePtr& game);
Value* getPlayerById(const GamePtr& game, const Value& id);
// The local player's record inside the game, or nullptr.
Value* getMyPlayer(const GamePtr& game);

// Appends the player and notifies "player-add", unless the game holds that id.
void addPlayer(const GamePtr& game, const Value& player);
// Drops every entry with the player's id and notifies "player-remove" with
// the given record; nothing when no entry has that id.
void removePlayer(const GamePtr& game, const Value& player);
// Notifies "removeplayers", then empties the player list.
void removeAllPlayersProcess(const GamePtr& game);
void timeUpdate(const GamePtr& game, const Value& type, const Value& seconds);

// One property update. who: a player id, "all", or null for the local
// player. obj "player"/"playerTurn" updates that player's record, "status"
// the shared status, "mine" the local player's private data; type "prop"
// stores value under prop, "arr" appends it to the list under prop,
// "remove" (player objects) removes the player. With send the update goes
// to the server afterwards. Updates of another player (or of "all") notify
// "player-data"; the local player's own do not.
//
// Private data belongs to the local player alone: a "mine" update that
// names another player changes nothing here.
void setGameProp(const GamePtr& game, const Value& who, const std::string& type, const std::string& obj,
                 const std::string& prop, const Value& value, bool send);
// Sends "gamespace" {operation "set", id, obj, type, prop, value}.
void sendGameUpdate(const GamePtr& game, const std::string& type, const std::string& obj, const std::string& prop,
                    const Value& value);

// Sends a request that nothing waits for on the server channel (or the
// model's sender, when set): no reply callback, so an answer the server sends
// reaches the "gamespace" handler like a push and nothing stays waiting.
void send(const std::string& cmd, const Value& body);

// Registers a listener unless notifyId is registered already.
void addGameListener(const std::string& notifyId, const std::string& listenerId, GameListenerFunc func);
const GameListener* getListener(const std::string& notifyId);
void removeGameListener(const std::string& listenerId);
void notify(const GamePtr& game, const std::string& kind, const Value& data);

}  // namespace qd::game
