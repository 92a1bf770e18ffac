#pragma once
// The game chat (module "qd.chat.chatsys"): group chat among the players of
// one multiplayer game. Messages go out with the "gamespace" operation
// "groupchat"; incoming ones are logged in the game's `chatlog` (oldest
// first) and passed to the listeners in `callbacks` as {msgobj, id}. The
// mute switch persists in the property "chatMute".
//
// Texts are bounded: a message whose text is over maxTextBytes is refused
// when sent and dropped when received.

#include <cstddef>
#include <functional>
#include <optional>

#include "engine/time/timers.h"
#include "qd/gameNet/gameList.h"
#include "qd/util/callbackManager.h"

namespace qd {

class GameChat {
public:
    static constexpr std::size_t maxTextBytes = 4096;

    struct Options {
        std::function<void(const Value& message)> onImgTap;  // a tap on a sticker
    };

    GameChat() = default;
    ~GameChat();
    GameChat(const GameChat&) = delete;
    GameChat& operator=(const GameChat&) = delete;

    // Makes the game current and (re)starts the 1 s expiry check; the timer
    // of a previous game is replaced, not added to.
    void setgame(const GamePtr& game, Options options = {});
    const GamePtr& game() const { return game_; }
    // Logs one message of a player of the current game and tells the
    // listeners; ignored while muted. Stickers (with `img`) are not logged.
    void chatmsg(const Value& message, const Value& playerId);
    // A "groupchat" push {data: message, player: id}. Anything that does not
    // decode as a message of a bounded size is dropped with one log line.
    // Returns whether it was taken.
    bool receive(const Value& push);
    // Sends the message to the current game; false (with a log line saying
    // why) for no game, a message that is not a record, or a text over the bound.
    bool sendmsg(const Value& message);
    bool isMuted();
    void setMute(bool flag);
    // Sets the message's `id` to the sender and appends it to the game's `chatlog`.
    static void addChatMessageToGame(const GamePtr& game, Value message, const Value& playerId);
    // Takes out the toasts whose time is up.
    void findexpired();

    CallbackRegistry callbacks;
    bool chatWindow = false;  // true while the chat panel is open
    int isetidx = 0;          // the quick-message or sticker set chosen in the panel

private:
    GamePtr game_;
    Options settings_;
    engine::time::TimerId expiry_ = 0;
    std::optional<bool> muted_;
};

// The game chat of the application object, made on first use.
GameChat& gameChat();

}  // namespace qd
