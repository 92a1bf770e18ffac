#pragma once
// The multiplayer requests that wait for an answer (module
// "qd.gameNet.gamemgr"): create a game, join a game by its match code, ask
// the server for a matchup. Each runs as a task of its own on the server
// channel and reports its outcome to a handler (the push dispatcher,
// "qd.gameNet.gameMessages", for the game system's requests).

#include <functional>
#include <string>

#include "qd/coroutines.h"
#include "qd/util/values.h"

namespace qd {

// The options sent with every create (and kept in the game's params):
// `min` and `max` bound the number of players of a game.
struct MatchOptions {
    std::string matchup = "code";
    int min = 2;
    int max = 5;
    Value toJson() const { return {{"matchup", matchup}, {"min", min}, {"max", max}}; }
};

namespace gamemgr {

// Where the outcomes go: (the game record, true) or ({result, reason}, false).
struct Handler {
    std::function<void(const Value& data, bool ok)> newGameCreated;
    std::function<void(const Value& data, bool ok)> newGameJoined;
};

// Sends "gamespace" {operation "create", match, params (with `match` added),
// players} and waits. An "ok" answer carrying a game record reports
// newGameCreated(game, true); another result reports ({result, reason}, false);
// no answer, or one that is not a record, reports ({result "err", reason
// "Unable to create game"}, false).
CoroutineRef createGame(const MatchOptions& options, const Value& players, Value params, Handler handler);
// Sends "gamespace" {operation "join", code, player} and reports to
// newGameJoined the same way (the reason for no answer: "Match Not Found").
CoroutineRef joinGame(const std::string& code, const Value& player, Handler handler);
// Sends "matchup" {params, players}; the options are not sent and nothing is
// reported: the matched game comes as a "gamecreated" push.
void requestMatchup(const MatchOptions& options, const Value& players, const Value& params, const Handler& handler);

}  // namespace gamemgr
}  // namespace qd
