/*
 * Keeps the turn state inside the game record itself: `status` names the holder and `private`
 * carries the key needed to give the turn back. newTurn fills both from a server push and then
 * notifies, the queries read them, and myTurnComplete sends the key and marks the turn as held by
 * nobody. Starting a game and clearing its players only send requests here and leave the local
 * record as it is.
 */
#include "qd/gameNet/turnControl.h"

#include "qd/debuglog.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/players.h"

namespace qd {

namespace {
const Value& turnKey(const GamePtr& game) { return values::member(values::member(*game, "private"), "turnkey"); }
// A number of any value counts as a key, 0 included; null, a list or a record does not.
bool usableKey(const Value& key) { return (key.is_string() && !key.get<std::string>().empty()) || key.is_number(); }
// Turns a failed look-up into JSON null, so a notification can carry the result without
// dereferencing a null pointer.
Value recordOf(Value* player) { return player ? *player : Value(); }
}  // namespace

namespace game {

bool myTurnComplete(const GamePtr& game) {
    if (!game || !game->is_object()) return false;
    const Value key = turnKey(game);
    if (!usableKey(key)) {
        print("turn hand-over without a turn key: nothing sent");
        return false;
    }
    send("gamespace", {{"operation", "turn"}, {"id", values::member(*game, "id")}, {"playerTurn", key}});
    (*game)["status"]["curplayerid"] = 0;
    return true;
}

void startGame(const GamePtr& game) {
    if (!game) return;
    send("gamespace", {{"operation", "startgame"}, {"id", values::member(*game, "id")}});
}

void removeAllPlayers(const GamePtr& game) {
    if (!game) return;
    send("gamespace", {{"operation", "removeplayers"}, {"id", values::member(*game, "id")}});
}

}  // namespace game

namespace turnControl {

bool isCurrentPlayer(const GamePtr& game, const Value& player) {
    if (!game) return false;
    return players::sameId(values::member(player, "id"),
                           values::member(values::member(*game, "status"), "curplayerid"));
}

Value* getCurrentPlayer(const GamePtr& game) {
    if (!game) return nullptr;
    const Value& cur = values::member(values::member(*game, "status"), "curplayerid");
    // The number 0 is the mark myTurnComplete leaves for "nobody", so it must not reach the
    // look-up by id. The text "0" is not caught here and is looked up like any other id.
    if (cur.is_null() || (cur.is_number() && cur.get<double>() == 0)) return nullptr;
    return game::getPlayerById(game, cur);
}

void setCurrentPlayer(const GamePtr& game, const Value& player) {
    if (!game || !game->is_object()) return;
    Value& status = (*game)["status"];
    // Indexing text or a list by a key would throw, so anything that is not a record is replaced
    // first.
    if (!status.is_object()) status = Value::object();
    status["curplayerid"] = values::member(player, "id");
}

bool isMyTurn(const GamePtr& game) {
    if (!game || !values::find(*game, "status")) return false;
    Value* me = game::getMyPlayer(game);
    return me && isCurrentPlayer(game, *me);
}

// Drops the result; a caller that must know whether the turn was really sent uses
// game::myTurnComplete.
void myTurnComplete(const GamePtr& game) { game::myTurnComplete(game); }

bool newTurn(const GamePtr& game, const Value& data) {
    if (!game || !game->is_object() || !data.is_object()) return false;
    Value& status = (*game)["status"];
    if (!status.is_object()) status = Value::object();
    status["whoplayedid"] = values::member(data, "who");
    status["curplayerid"] = values::member(data, "next");
    // Replaced whole; a push without private data (or with something else
    // in its place) leaves the game without any.
    if (const Value& mine = values::member(data, "private"); mine.is_object()) {
        (*game)["private"] = mine;
    } else {
        game->erase("private");
    }
    // Comes last so that a listener asking isMyTurn, or handing the turn over at once, already
    // works with the new holder and key. An id that matches no player is reported as null.
    game::notify(game, "player-turn",
                 {{"who", recordOf(game::getPlayerById(game, values::member(data, "who")))},
                  {"next", recordOf(game::getPlayerById(game, values::member(data, "next")))}});
    return true;
}

void gameIsOver(const GamePtr& game, const Value&) { game::notify(game, "gameover", Value::object()); }

}  // namespace turnControl
}  // namespace qd
