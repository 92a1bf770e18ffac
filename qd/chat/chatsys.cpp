#include "qd/chat/chatsys.h"

#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gameNet/game.h"

namespace qd {

namespace {
// Why a message cannot be taken, or nullptr when it can.
const char* badMessage(const Value& message) {
    if (!message.is_object()) return "not a record";
    const Value* m = values::find(message, "m");
    if (m && !m->is_string()) return "its text is not text";
    if (m && m->get<std::string>().size() > GameChat::maxTextBytes) return "its text is over 4096 bytes";
    if (message.dump().size() > 2 * GameChat::maxTextBytes) return "it is over 8192 bytes";
    return nullptr;
}
}  // namespace

GameChat::~GameChat() {
    if (expiry_) engine::time::cancelTimer(expiry_);
}

void GameChat::setgame(const GamePtr& game, Options options) {
    game_ = game;
    settings_ = std::move(options);
    if (expiry_) engine::time::cancelTimer(expiry_);
    expiry_ = engine::time::every(1000, [this](const engine::time::TimerEvent&) { findexpired(); });
}

void GameChat::chatmsg(const Value& message, const Value& playerId) {
    if (isMuted()) return;
    if (!game_) {
        print("chat message without a current game dropped");
        return;
    }
    if (values::find(message, "img")) return;  // stickers are shown, never logged
    addChatMessageToGame(game_, message, playerId);
    callbacks.update({{"msgobj", game_->at("chatlog").back()}, {"id", playerId}});
}

bool GameChat::receive(const Value& push) {
    const Value& data = values::member(push, "data");
    const Value& player = values::member(push, "player");
    const char* why = badMessage(data);
    if (!why && !(player.is_string() || player.is_number())) why = "it names no sender";
    if (why) {
        print("group chat push dropped:", why);
        return false;
    }
    chatmsg(data, player);
    return true;
}

bool GameChat::sendmsg(const Value& message) {
    const char* why = game_ ? badMessage(message) : "there is no current game";
    if (why) {
        print("chat message not sent:", why);
        return false;
    }
    game::send("gamespace", {{"operation", "groupchat"}, {"msg", message}, {"id", values::member(*game_, "id")}});
    return true;
}

bool GameChat::isMuted() {
    if (!muted_) muted_ = values::isTrue(app().getProp("chatMute"));
    return *muted_;
}

void GameChat::setMute(bool flag) {
    muted_ = flag;
    app().setProp("chatMute", flag);
}

void GameChat::addChatMessageToGame(const GamePtr& game, Value message, const Value& playerId) {
    if (!game || !game->is_object()) return;
    message["id"] = playerId;
    Value& log = (*game)["chatlog"];
    if (!log.is_array()) log = Value::array();
    log.push_back(std::move(message));
    print("adding messages to game :", log.size());
}

void GameChat::findexpired() {}

GameChat& gameChat() {
    App& a = app();
    if (!a.gameChat) a.gameChat = std::make_shared<GameChat>();
    return *a.gameChat;
}

}  // namespace qd
