/*
 * Finds and changes the entries of a game record's "players" array in place. Look-ups return
 * pointers into that array, or null when the game, list or player is missing, and adding or
 * clearing players can invalidate them. Ids are compared through sameId, where null matches
 * nothing and a number can match its text form.
 */
#include "qd/gameNet/players.h"

namespace qd::players {

bool sameId(const Value& a, const Value& b) {
    if (a.is_null() || b.is_null()) return false;
    if (a.is_string() && b.is_string()) return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    if (!(a.is_string() || a.is_number()) || !(b.is_string() || b.is_number())) return false;
    return values::toText(a) == values::toText(b);
}

Value* getPlayerList(Value* game) {
    if (!game || !game->is_object()) return nullptr;
    auto it = game->find("players");
    if (it == game->end() || !it->is_array()) return nullptr;
    return &*it;
}

Value* getPlayerById(Value* game, const Value& id) {
    Value* list = getPlayerList(game);
    if (!list) return nullptr;
    for (auto& p : *list)
        if (p.is_object() && sameId(values::member(p, "id"), id)) return &p;
    return nullptr;
}

Value* getMe(Value* game, const Value& me) { return getPlayerById(game, values::member(me, "id")); }

// Makes the list when there is none, copies name and id alone, and does not look for duplicates.
void addPlayer(Value* game, const Value& player) {
    if (!game || !game->is_object()) return;
    Value& list = (*game)["players"];
    if (!list.is_array()) list = Value::array();
    list.push_back({{"name", values::member(player, "name")}, {"id", values::member(player, "id")}});
}

void removeAllPlayers(Value* game) {
    if (Value* list = getPlayerList(game)) *list = Value::array();
}

}  // namespace qd::players
