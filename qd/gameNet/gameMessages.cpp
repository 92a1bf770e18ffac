#include "qd/gameNet/gameMessages.h"

#include "engine/codec/json.h"
#include "qd/account/friend.h"
#include "qd/chat/chat.h"
#include "qd/debuglog.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/players.h"
#include "qd/gameNet/turnControl.h"
#include "qd/servercomms.h"

namespace qd::gameMessages {

// Pushes of "gamespace": {operation, data[, player]}; the game meant is the
// listed game whose id is data.id.
//   addplayer     {id, who}        game::addPlayer
//   removeplayer  {id, who {id}}   game::removePlayer
//   removeplayers {id}             game::removeAllPlayersProcess
//   updatedata    a game record    putGameData (merged, or listed when new)
//   gamecreated   a game record    as a successful create answer
//   groupchat     a chat message   the chat receiver (message, player)
//   turn          {id, who, next, private}  turnControl::newTurn
//   tick          {id, type, remaining}     game::timeUpdate
//   gameover      {id}             turnControl::gameIsOver
//   anything else a property update: the push's own id, playerid, type,
//                 obj, prop, value (receiveMsgParams)
// A push for a game that is not listed changes nothing; one that does not
// decode, or whose record or player id is unusable, is dropped with a log line.

namespace {

bool usableId(const Value& id) { return !userIdText(id).empty(); }

void dropped(const std::string& what, const char* why) { print("gamespace push dropped:", what, why); }

// A push that names a listed game.
void gamePush(const std::string& operation, const Value& data) {
    GamePtr game = gameList::getGameData(values::member(data, "id"));
    if (!game) return;
    if (operation == "addplayer" || operation == "removeplayer") {
        const Value& who = values::member(data, "who");
        if (!usableId(values::member(who, "id"))) return dropped(operation, "names no usable player");
        if (operation == "addplayer") {
            game::addPlayer(game, who);
        } else {
            game::removePlayer(game, who);
        }
    } else if (operation == "removeplayers") {
        game::removeAllPlayersProcess(game);
    } else if (operation == "turn") {
        turnControl::newTurn(game, data);
    } else if (operation == "tick") {
        const Value* type = values::find(data, "type");
        const Value* remaining = values::find(data, "remaining");
        if (type && remaining) game::timeUpdate(game, *type, *remaining);
    } else if (operation == "gameover") {
        turnControl::gameIsOver(game, data);
    }
}

// A property update from another player to a listed game.
void applyUpdate(const GamePtr& game, const Value& playerid, const std::string& type, const std::string& obj,
                 const std::string& prop, const Value& value) {
    if (players::sameId(playerid, values::member(gameSystem().getMyPlayer(), "id"))) return;  // our own update
    game::setGameProp(game, playerid, type, obj, prop, value, false);
}

void propertyUpdate(const Value& push) {
    GamePtr game = gameList::getGameData(values::member(push, "id"));
    if (!game) return;
    const Value& playerid = values::member(push, "playerid");
    const Value& type = values::member(push, "type");
    const Value& obj = values::member(push, "obj");
    const Value& prop = values::member(push, "prop");
    if (!usableId(playerid)) return dropped("property update", "names no usable player");
    if (!type.is_string() || !obj.is_string() || !prop.is_string())
        return dropped("property update", "without its type, object and property as text");
    applyUpdate(game, playerid, type.get<std::string>(), obj.get<std::string>(), prop.get<std::string>(),
                values::member(push, "value"));
}

// A direct message that may be passed on: {m: JSON text within the bound, p: a user id}.
bool usableMessage(const Value& message) {
    const Value& m = values::member(message, "m");
    return m.is_string() && m.get<std::string>().size() <= maxPayloadBytes() &&
           engine::codec::parseJson(m.get<std::string>()) && usableId(values::member(message, "p"));
}

}  // namespace

std::size_t maxPayloadBytes() { return Chat::kMaxMessageBytes; }

void load() {
    GameModel& m = gameModel();
    if (m.dispatcherRegistered) return;
    m.dispatcherRegistered = true;
    ServerComms& comms = servercomms();
    comms.addHandler("gamespace", [](const CommandReply& r) { receiveMsg(r); });
    comms.addHandler("dmessage", [](const CommandReply& r) { dMessageRcvd(r); });
}

gamemgr::Handler handler() { return {newGameCreated, newGameJoined}; }

void newGameCreated(const Value& data, bool ok) {
    if (!ok) {
        gameList::notify("create-err", data);
        return;
    }
    gameList::notify("create", data);
    gameList::putGameData(data);
}

void newGameJoined(const Value& data, bool ok) {
    if (!ok) {
        gameList::notify("join-err", data);
        return;
    }
    gameList::putGameData(data);
    gameList::notify("join", data);
}

void receiveMsg(const CommandReply& event) {
    auto doc = engine::codec::parseJson(event.data);
    if (!doc || !doc->is_object()) return dropped("", "not a JSON record");
    const Value& push = *doc;
    const std::string operation = values::textOr(push, "operation");
    const Value& data = values::member(push, "data");
    if (operation == "updatedata" || operation == "gamecreated") {
        if (!gameList::isGameRecord(data)) return dropped(operation, "without a game record");
        if (operation == "updatedata") {
            gameList::putGameData(data);
        } else {
            newGameCreated(data, true);
        }
    } else if (operation == "groupchat") {
        const ChatReceiver receiver = gameModel().chatReceiver;
        if (!receiver) return dropped(operation, "before the game chat is there");
        const Value& player = values::member(push, "player");
        if (!usableId(player)) return dropped(operation, "names no usable sender");
        receiver(data, player);
    } else if (operation == "addplayer" || operation == "removeplayer" || operation == "removeplayers" ||
               operation == "turn" || operation == "tick" || operation == "gameover") {
        gamePush(operation, data);
    } else {
        propertyUpdate(push);
    }
}

void receiveMsgParams(const Value& id, const Value& playerid, const std::string& type, const std::string& obj,
                      const std::string& prop, const Value& value) {
    if (GamePtr game = gameList::getGameData(id)) applyUpdate(game, playerid, type, obj, prop, value);
}

void registerChatOverlay(ChatReceiver func) {
    load();
    gameModel().chatReceiver = std::move(func);
}

bool sendMessage(const Value& to, const Value& payload) {
    if (!usableId(to)) {
        print("direct message not sent: the receiver is not a user id");
        return false;
    }
    if (engine::codec::dumpJson(payload).size() > maxPayloadBytes()) {
        print("direct message not sent: it is over", maxPayloadBytes(), "bytes");
        return false;
    }
    load();
    servercomms().run(
        [](CoroutineHandle self, Value body) -> CoroutineTask {
            const CommandReply reply = co_await servercomms().sendYield(self, "dmessage", body);
            if (reply.isOk() && !reply.data.empty()) dMessageRcvd(reply);
        },
        Value{{"to", to}, {"msg", payload}});
    return true;
}

void dMessageRcvd(const CommandReply& event) {
    auto doc = engine::codec::parseJson(event.data);
    if (!doc || !doc->is_array()) {
        print("direct messages dropped: not a JSON list");
        return;
    }
    for (const Value& message : *doc) {
        if (usableMessage(message)) {
            notify(message);
        } else {
            print("direct message dropped: no sender, or no payload as JSON within", maxPayloadBytes(), "bytes");
        }
    }
}

void addListener(const std::string& id, DirectMessageFunc func) {
    load();
    gameModel().messageListeners.add(id, std::move(func));
}

const DirectMessageListener* getListener(const std::string& id) { return gameModel().messageListeners.get(id); }
void removeListener(const std::string& id) { gameModel().messageListeners.remove(id); }

void notify(const Value& message) {
    const Value& m = values::member(message, "m");
    const Value payload = m.is_string() ? engine::codec::parseJson(m.get<std::string>()).value_or(Value()) : Value();
    gameModel().messageListeners.each([&](const DirectMessageListener& e) {
        if (e.func) e.func(message, payload);
    });
}

}  // namespace qd::gameMessages
