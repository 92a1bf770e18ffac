#pragma once
// Look-ups inside one game record (module "qd.gameNet.players"). A game is a
// JSON object as the server sends it; its `players` list holds one record per
// player. Entries that are not records (null, the tombstone "*") are skipped.
// Ids are compared as text, so 12 and "12" name the same player.

#include <string>

#include "qd/util/values.h"

namespace qd::players {

// True when two ids name the same player (absent ids match nothing).
bool sameId(const Value& a, const Value& b);

// The game's `players` list, or nullptr when the game or its list is absent.
Value* getPlayerList(Value* game);
// The first player whose `id` equals id; nullptr for no game, no list or no match.
Value* getPlayerById(Value* game, const Value& id);
// The first player whose `id` equals me.`id`.
Value* getMe(Value* game, const Value& me);
// Appends {name, id} of the player; no duplicate check, no notification.
void addPlayer(Value* game, const Value& player);
// Replaces an existing player list by an empty one.
void removeAllPlayers(Value* game);

}  // namespace qd::players
