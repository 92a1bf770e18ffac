#pragma once
// The entry of the online client (module "qd.gameNet.gameSystem"): it opens
// the server channel, logs it in with the stored account each time the
// channel opens, tells screens whether the channel is connected, knows the
// local player, and offers the create, matchup and join requests of the flow
// controller. Loading it loads the push dispatcher ("qd.gameNet.gameMessages").
//
// The channel counts as logged in only after an "ok" answer to "auth".

#include <string>
#include <vector>

#include "engine/display/display.h"
#include "qd/gameNet/gameList.h"
#include "qd/util/values.h"

namespace qd {

class App;
struct CommandReply;

class GameSystem {
public:
    explicit GameSystem(App& app);
    GameSystem(const GameSystem&) = delete;
    GameSystem& operator=(const GameSystem&) = delete;

    // Registers the "connected" and "chat" handlers and the friends' status
    // listener, then connects the channel to the server with the app id.
    void start(const std::string& server, const std::string& appId);
    // The "connected" handler: "true" logs in (or clears the busy overlay
    // "con" without a stored account); anything else shows "con".
    void connected(const CommandReply& event);
    // Logs the channel in when "quendle.id" and "quendle.code" are stored.
    void login();
    void accountCreated() { login(); }
    // The answer to "auth": clears "con"; an "ok" marks the channel logged in,
    // and sends the ledger's kept records again (when the ledger is loaded) and
    // fetches the friend list; a refusal leaves it logged out and says so.
    void loginComplete(const CommandReply& reply);
    bool isConnected() const;
    struct CheckOptions {
        bool alert = false;
        std::vector<engine::display::Handle> hide;  // moved away while the alert shows
    };
    // The connected flag; when false and asked, first the "not connected" alert.
    bool checkConnected(const CheckOptions& options);
    bool checkConnected() { return checkConnected(CheckOptions{}); }

    // The local player {id, name} from "quendle.id" and "quendle.name": the
    // record is kept while both properties still match it, and made anew
    // when either changes. The reference holds until the next call.
    const Value& getMyPlayer();
    // True when player.`id` is the id of the local player's record in the game.
    bool isMe(const GamePtr& game, const Value& player);

    // A new game with the match options: "create" with the players (the
    // local player alone, from the flow controller) and the host game's params.
    void startNewGame(const Value& params, const Value& players);
    // "matchup" with the same arguments; the game comes as a "gamecreated" push.
    void startMatchup(const Value& params, const Value& players);
    // "join" of the game with that match code; a null player is the local player.
    void joinMatchup(const std::string& code, const Value& player = Value());
    // Lists a game made here {data, players, id: the engine clock in whole ms}
    // (notifies "put"); nothing is sent. Returns the listed record.
    GamePtr createGame(const Value& data, const Value& players);

    std::string connectionStatus;  // the last "connected" value

private:
    App& app_;
    bool started_ = false;
    Value myPlayer_;
};

// The game system of the application object, loaded on first use.
GameSystem& gameSystem();

// True when an auth reply says the login was accepted ({"result":"ok"}).
bool authAccepted(const CommandReply& reply);

}  // namespace qd
