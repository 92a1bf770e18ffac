#pragma once
// The game chat (module "qd.chat.chatsys"): group chat among the players of
// one multiplayer game. Messages go out with the "gamespace" operation
// "groupchat"; incoming ones come from the multiplayer push dispatcher. A text
// message is logged in the game's `chatlog` (oldest first), passed to the
// listeners in `callbacks` as {msgobj, id} and shown as a toast at the bottom
// of the screen (not while the chat panel is open); a sticker floats up over
// the game and is neither logged nor passed on. The mute switch persists in
// the property "chatMute".
//
// Everything from other players is checked before it is used: a message
// whose text is over maxTextBytes, a sender id or a sticker path that could
// leave its folder, or a sender who is not a player of the current game is
// dropped with one log line. Texts are only ever shown as plain text.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"
#include "qd/gameNet/gameList.h"
#include "qd/util/callbackManager.h"

namespace qd {

// A toast: an incoming message shown briefly at the bottom of the screen.
// `animation.ain` is how it appears, `animation.aout` how it leaves; it
// leaves at the first expiry check after `expires` (wall-clock seconds).
class ChatToast : public engine::display::Container {
public:
    using Container::Container;
    struct Animation {
        std::vector<engine::time::PropertyTarget> values;
        double time = 0;
        engine::time::Easing easing = engine::time::easing::linear;
    };
    struct {
        Animation ain, aout;
    } animation;
    double expires = 0;
};
using ChatToastPtr = std::shared_ptr<ChatToast>;

class GameChat {
public:
    static constexpr std::size_t maxTextBytes = 4096;

    struct Options {
        std::function<void(const Value& message)> onImgTap;  // a tap on a sticker
    };
    // What the chat panel asks of the host game; each is optional.
    struct PanelHost {
        std::function<void()> resetPause;       // resumes the host's paused game when the panel closes
        std::function<void(bool)> setMoveView;  // on iOS: moves the view along with the keyboard
    };
    // Builds a toast in place of the default: (sender's player record, shown name, message).
    using ToastMaker = std::function<ChatToastPtr(const Value& player, const std::string& name, const Value& message)>;

    // Registers the chat panel's overlay, brings the toast layer up and
    // installs `receive` as the push dispatcher's group chat receiver.
    GameChat();
    ~GameChat();
    GameChat(const GameChat&) = delete;
    GameChat& operator=(const GameChat&) = delete;

    // Makes the game current, brings the toast layer to the front and
    // (re)starts the 1 s expiry check; the timer of a previous game is
    // replaced, not added to.
    void setgame(const GamePtr& game, Options options = {});
    const GamePtr& game() const { return game_; }
    const Options& settings() const { return settings_; }
    // Shows one message of a player of the current game: ignored while
    // muted; a sticker floats up; a text is logged, told to the listeners
    // and shown as a toast unless the chat panel is open. Returns whether it
    // was taken (false: muted, no game, or a sender the game does not list).
    bool chatmsg(const Value& message, const Value& playerId);
    // A "groupchat" push from the dispatcher: the message and its sender.
    // Anything that is not a bounded message from a plain id, or a sticker
    // whose picture path could leave its folder, is dropped with one log
    // line. Returns whether it was taken.
    bool receive(const Value& message, const Value& playerId);
    // Sends the message to the current game; false (with a log line saying
    // why) for no game, a message that is not a record, or a text over the bound.
    bool sendmsg(const Value& message);
    bool isMuted();
    void setMute(bool flag);
    // Opens the chat panel (the overlay "qd.chat.main-chat").
    void openChatPanel();
    // Sets the message's `id` to the sender and appends it to the game's `chatlog`.
    static void addChatMessageToGame(const GamePtr& game, Value message, const Value& playerId);
    // The default toast, put into the toast layer (or the hook's toast).
    ChatToastPtr createChatMsgUI(const Value& player, const std::string& name, const Value& message);
    // Starts the leave animation of every toast whose time is up.
    void findexpired();

    // The layer toasts and stickers float in, above the screens.
    engine::display::Group& group();

    CallbackRegistry callbacks;
    std::vector<ChatToastPtr> texts;  // the toasts on screen, oldest first
    bool chatWindow = false;          // true while the chat panel is open
    int isetidx = 1;                  // the quick-message or sticker set chosen in the panel (1-based)
    std::string fontFamily;           // the toasts' font; "" = the platform's
    std::optional<double> fontSize;   // the toasts' size; nothing = the platform's
    ToastMaker createChatMsgUICust;
    PanelHost panelHost;

private:
    void showSticker(const Value& message, const Value& player);

    GamePtr game_;
    Options settings_;
    engine::time::TimerId expiry_ = 0;
    std::optional<bool> muted_;
    std::shared_ptr<engine::display::Group> group_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);  // the receiver holds it weakly
};

namespace chatsys {
// The picture a sticker's `img` names: {folder under the image base address,
// file name (".png" added unless the name holds "png" after its first
// character)}; nothing when either part could leave its folder.
struct StickerPicture {
    std::string path, file;
};
std::optional<StickerPicture> stickerPicture(const Value& img);
// A picture name with ".png" added unless it holds "png" after its first character.
std::string pictureFile(const std::string& name);
}  // namespace chatsys

// The game chat of the application object, made on first use.
GameChat& gameChat();

}  // namespace qd
