#pragma once
// The push dispatcher of the multiplayer client (module
// "qd.gameNet.gameMessages"): every "gamespace" push becomes a change of the
// game model, every "dmessage" push goes to the direct-message listeners,
// and direct messages are sent from here.
//
// Loading it (the game system does, and each call below that needs the
// channel) registers its "gamespace" and "dmessage" handlers once per run.
//
// What comes from outside is checked before it changes anything: a push or
// answer that is not JSON of the expected shape is dropped with one log
// line; player ids must be usable user ids (userIdText of the friend
// service); a property update that names the local player as its author is
// ignored, and private data ("mine") is only ever the local player's own.

#include <string>

#include "qd/gameNet/gameList.h"
#include "qd/gameNet/gamemgr.h"

namespace qd {

struct CommandReply;

namespace gameMessages {

// The longest direct-message payload sent or taken, as JSON text in bytes
// (the bound of the direct chat).
std::size_t maxPayloadBytes();

// Registers the channel handlers (once per run).
void load();
// The handler the game system's requests report to: newGameCreated, newGameJoined.
gamemgr::Handler handler();

// ok: notifies the list listeners "create" with data, then lists it
// (putGameData). Not ok: notifies "create-err" with data.
void newGameCreated(const Value& data, bool ok);
// ok: lists data (putGameData), then notifies "join" with it. Not ok: "join-err".
void newGameJoined(const Value& data, bool ok);
// The "gamespace" handler: event.data is the push's JSON text
// {operation, data[, player]}; see gameMessages.cpp for the table.
void receiveMsg(const CommandReply& event);
// A property update from player `playerid` to the listed game `id`
// (setGameProp without sending); nothing for a game not listed.
void receiveMsgParams(const Value& id, const Value& playerid, const std::string& type, const std::string& obj,
                      const std::string& prop, const Value& value);
// Installs the receiver of "groupchat" pushes (the game chat).
void registerChatOverlay(ChatReceiver func);

// Sends "dmessage" {to, msg payload} in a task of its own; messages the
// answer carries reach the listeners like pushed ones; a time-out does
// nothing. False (nothing sent, one log line) for a receiver that is not a
// usable user id or a payload over maxPayloadBytes.
bool sendMessage(const Value& to, const Value& payload);
// The "dmessage" handler: event.data is a JSON list of {m (the payload as
// JSON text), p (the sender), t}; each usable message, in order, goes to notify.
void dMessageRcvd(const CommandReply& event);

// The direct-message listeners: a second registration of an id is ignored.
void addListener(const std::string& id, DirectMessageFunc func);
const DirectMessageListener* getListener(const std::string& id);
void removeListener(const std::string& id);
// Calls func(message, payload) of every listener, payload being message.`m` decoded.
void notify(const Value& message);

}  // namespace gameMessages
}  // namespace qd
