#include "qd/gameNet/gamemgr.h"

#include <utility>

#include "engine/codec/json.h"
#include "qd/debuglog.h"
#include "qd/gameNet/gameList.h"
#include "qd/servercomms.h"

namespace qd::gamemgr {

namespace {

// What an answer to "create" or "join" reports: (the game, true) or
// ({result, reason}, false). No answer, an answer that is not a JSON record
// and an "ok" without a game record report the failure `noAnswer`.
std::pair<Value, bool> outcome(const CommandReply& reply, const char* operation, const char* noAnswer) {
    const Value failed = {{"result", "err"}, {"reason", noAnswer}};
    if (!reply.isOk()) return {failed, false};
    auto doc = engine::codec::parseJson(reply.data);
    if (!doc || !doc->is_object()) {
        print("gamespace", operation, "answer dropped: not a JSON record");
        return {failed, false};
    }
    if (values::textOr(*doc, "result") != "ok")
        return {{{"result", values::member(*doc, "result")}, {"reason", values::member(*doc, "reason")}}, false};
    const Value& game = values::member(*doc, "data");
    if (!gameList::isGameRecord(game)) {
        print("gamespace", operation, "answer dropped: no game record");
        return {failed, false};
    }
    return {game, true};
}

CoroutineTask create(CoroutineHandle self, Value body, Handler handler) {
    const CommandReply reply = co_await servercomms().sendYield(self, "gamespace", body);
    auto [data, ok] = outcome(reply, "create", "Unable to create game");
    if (handler.newGameCreated) handler.newGameCreated(data, ok);
}

CoroutineTask join(CoroutineHandle self, Value body, Handler handler) {
    const CommandReply reply = co_await servercomms().sendYield(self, "gamespace", body);
    auto [data, ok] = outcome(reply, "join", "Match Not Found");
    if (handler.newGameJoined) handler.newGameJoined(data, ok);
}

}  // namespace

CoroutineRef createGame(const MatchOptions& options, const Value& players, Value params, Handler handler) {
    const Value match = options.toJson();
    if (!params.is_object()) params = Value::object();
    params["match"] = match;
    Value body = {{"operation", "create"}, {"match", match}, {"params", std::move(params)}, {"players", players}};
    return servercomms().run(create, std::move(body), std::move(handler));
}

CoroutineRef joinGame(const std::string& code, const Value& player, Handler handler) {
    Value body = {{"operation", "join"}, {"code", code}, {"player", player}};
    return servercomms().run(join, std::move(body), std::move(handler));
}

void requestMatchup(const MatchOptions&, const Value& players, const Value& params, const Handler&) {
    // The answer is taken and dropped, so that it never reaches the push handler.
    servercomms().run([](CoroutineHandle self,
                         Value body) -> CoroutineTask { co_await servercomms().sendYield(self, "matchup", body); },
                      Value{{"params", params}, {"players", players}});
}

}  // namespace qd::gamemgr
