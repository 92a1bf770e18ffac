/*
 * Connects the client to the server, logs in with the stored credentials and passes game requests
 * on. After start, the "connected" event triggers the login, and its reply goes to loginComplete,
 * which informs the bank and fetches the friend list only when the login was accepted. The "con"
 * activity shows while disconnected and is cleared by a login reply, or on connecting without
 * stored credentials. Create, matchup and join requests go to gamemgr with the handler of
 * gameMessages, so their outcomes reach the list listeners.
 */
#include "qd/gameNet/gameSystem.h"

#include <cmath>

#include "engine/codec/json.h"
#include "engine/time/clock.h"
#include "qd/account/bank.h"
#include "qd/account/friend.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gameNet/activity.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameMessages.h"
#include "qd/gameNet/gamemgr.h"
#include "qd/gameNet/players.h"
#include "qd/servercomms.h"
#include "qd/util/values.h"

namespace qd {

namespace {
// The stored id and secret, when both are non-empty.
bool storedLogin(App& a, std::string& id, std::string& code) {
    // Both outputs are overwritten even when the result is false, so use them only after a true
    // return.
    id = values::toText(a.getProp("quendle.id"));
    code = values::toText(a.getProp("quendle.code"));
    return !id.empty() && !code.empty();
}
}  // namespace

// An answered request is not yet an accepted login: {"result":"ok"} passes, while another result,
// a JSON list or text that does not parse is refused.
bool authAccepted(const CommandReply& reply) {
    if (!reply.isOk()) return false;
    auto doc = engine::codec::parseJson(reply.data);
    return doc && doc->is_object() && values::toText(values::member(*doc, "result")) == "ok";
}

GameSystem::GameSystem(App& app) : app_(app) { gameMessages::load(); }

void GameSystem::start(const std::string& server, const std::string& appId) {
    ServerComms& comms = servercomms();
    if (!started_) {  // the handlers are registered once per run
        started_ = true;
        // The handler captures this object, so it must outlive the channel's use of the handler.
        comms.addHandler("connected", [this](const CommandReply& r) { connected(r); });
        comms.addHandler("chat", [](const CommandReply& r) { print("chat message", r.toJson().dump()); });
        friends().registerStatusChanges(
            [](const Value& status) { print("friends main callback", engine::codec::dumpJson(status)); });
    }
    // Connecting comes after the registration, so the first "connected" event finds its handler. A
    // repeated start only runs this step.
    comms.connect(server, appId);
}

void GameSystem::connected(const CommandReply& event) {
    connectionStatus = event.data;
    // The state arrives as text; anything but "true" is treated as disconnected.
    if (event.data == "true") {
        std::string id, code;
        if (storedLogin(app_, id, code)) {
            servercomms().login(id, code, [this](const CommandReply& r) { loginComplete(r); });
        } else {
            activity().clear(std::string("con"));
        }
    } else {
        print("we are disconnected");
        activity().show("con");
    }
}

void GameSystem::login() {
    std::string id, code;
    if (!storedLogin(app_, id, code)) return;
    servercomms().login(id, code, [this](const CommandReply& r) { loginComplete(r); });
}

void GameSystem::loginComplete(const CommandReply& reply) {
    // Cleared before the reply is examined, so a refused or unanswered login does not leave the
    // activity showing.
    activity().clear(std::string("con"));
    if (!authAccepted(reply)) {
        servercomms().isLoggedIn = false;
        print(reply.isOk() ? "login refused by the server" : "login: no answer from the server");
        return;
    }
    // The flag is set first, so the bank and the friend service start their work with the channel
    // marked as logged in.
    servercomms().isLoggedIn = true;
    if (app_.bank) app_.bank->loggedIn(servercomms().userid);
    friends().getFriendListFromServer();
}

// Also false while the application has no channel object yet.
bool GameSystem::isConnected() const { return app_.servercomms && app_.servercomms->isConnected; }

bool GameSystem::checkConnected(const CheckOptions& options) {
    const bool on = isConnected();
    if (!on && options.alert) {
        std::vector<AlertOption> buttons(1);
        buttons[0].t = "Ok Thanks";
        AlertOptions o;
        for (const auto& h : options.hide) o.hide.emplace_back(h);
        app_.showAlert(engine::codec::getString(app_.settings, "quendleName"),
                       "You do not appear to be connected to the Internet.  A connection is required to play this "
                       "game.  Connect your network and try again.",
                       buttons, o);
    }
    return on;
}

// The reference points at the cached record, which a later call may rewrite in place; copy it to
// hold on to the earlier player.
const Value& GameSystem::getMyPlayer() {
    // Made anew when the account changed (Play made one, a code login
    // switched to another), so that requests never carry the old player.
    Value id = app_.getProp("quendle.id"), name = app_.getProp("quendle.name");
    if (myPlayer_.is_null() || values::member(myPlayer_, "id") != id || values::member(myPlayer_, "name") != name)
        myPlayer_ = {{"id", std::move(id)}, {"name", std::move(name)}};
    return myPlayer_;
}

// Compares with the local player as found in this game, so the answer is false when the game
// yields none.
bool GameSystem::isMe(const GamePtr& game, const Value& player) {
    const Value* me = game::getMyPlayer(game);
    return me && players::sameId(values::member(player, "id"), values::member(*me, "id"));
}

// Note the order: gamemgr takes the players before the params, the reverse of this method and of
// startMatchup.
void GameSystem::startNewGame(const Value& params, const Value& players) {
    gamemgr::createGame(MatchOptions{}, players, params, gameMessages::handler());
}

void GameSystem::startMatchup(const Value& params, const Value& players) {
    gamemgr::requestMatchup(MatchOptions{}, players, params, gameMessages::handler());
}

void GameSystem::joinMatchup(const std::string& code, const Value& player) {
    gamemgr::joinGame(code, player.is_null() ? getMyPlayer() : player, gameMessages::handler());
}

GamePtr GameSystem::createGame(const Value& data, const Value& players) {
    const auto id = static_cast<std::int64_t>(std::floor(engine::time::now()));
    return gameList::putGameData({{"data", data}, {"players", players}, {"id", id}});
}

GameSystem& gameSystem() {
    App& a = app();
    if (!a.gameSystem) a.gameSystem = std::make_shared<GameSystem>(a);
    return *a.gameSystem;
}

}  // namespace qd
