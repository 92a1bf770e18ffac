/*
 * Carries group chat between the push dispatcher, the log of the current game and the screen. A
 * push enters through `receive`, which checks its form, and goes on to `chatmsg`, which checks
 * mute state, game and sender before it logs, tells the listeners and draws. `setgame` has to come
 * first: without a current game messages are refused, and its one-second timer is what moves old
 * toasts out of `texts`. Sending draws nothing by itself, so a sender passes the same message to
 * `chatmsg` to see it. Stickers branch off before the log and run on their own animations.
 */
#include "qd/chat/chatsys.h"

#include <cmath>

#include "engine/codec/random.h"
#include "engine/display/stage.h"
#include "engine/time/clock.h"
#include "qd/account/accountDisplay.h"
#include "qd/account/friend.h"
#include "qd/account/screens.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/chat/main-chat.h"
#include "qd/debuglog.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameMessages.h"
#include "qd/sceneNames.h"

namespace qd {

namespace display = engine::display;
namespace ease = engine::time::easing;
using engine::codec::randomInteger;
using engine::time::Property;
using values::member;
using values::toText;

namespace {

// Why a message cannot be taken, or nullptr when it can.
const char* badMessage(const Value& message) {
    // The record test comes first because the tests after it look up a key.
    if (!message.is_object()) return "not a record";
    const Value* m = values::find(message, "m");
    if (m && !m->is_string()) return "its text is not text";
    // The bound counts bytes, not characters, so text outside ASCII reaches it with fewer than
    // 4096 characters. Exactly 4096 bytes still pass.
    if (m && m->get<std::string>().size() > GameChat::maxTextBytes) return "its text is over 4096 bytes";
    // The serialized size covers the keys besides `m` as well, so a short text cannot carry a huge
    // record along with it.
    if (message.dump().size() > 2 * GameChat::maxTextBytes) return "it is over 8192 bytes";
    return nullptr;
}

// Why a sender id from a push cannot be used, or nullptr: the friend
// service's rule for user ids from outside.
const char* badSender(const Value& id) { return userIdText(id).empty() ? "it names no usable sender" : nullptr; }

std::string imageBase() { return toText(app().getSetting("remoteImageBasePath")); }

}  // namespace

namespace chatsys {

// The search starts at index 1: "cat" becomes "cat.png", "cat.png" stays as it is, and "png"
// becomes "png.png" because its only match is at index 0.
std::string pictureFile(const std::string& name) {
    return name.find("png", 1) == std::string::npos ? name + ".png" : name;
}

// The name is required, while a missing path counts as the empty one. A path of another type, such
// as a number, gives nothing instead of being turned into text.
std::optional<StickerPicture> stickerPicture(const Value& img) {
    const std::optional<std::string> name = values::text(img, "i");
    const Value& pathValue = member(img, "path");
    if (!name || !(pathValue.is_null() || pathValue.is_string())) return std::nullopt;
    const std::string path = toText(pathValue);
    if (!accountscreens::safeRemotePart(*name, true)) return std::nullopt;
    if (!path.empty() && !accountscreens::safeRemotePart(path, false)) return std::nullopt;
    // Callers join path and file with no separator, so a folder has to bring its own slash: "a/"
    // and "b" lead to "a/b.png".
    return StickerPicture{path, pictureFile(*name)};
}

}  // namespace chatsys

GameChat::GameChat() {
    chatpanel::registerMainChat();
    group();
    // The receiver keeps a plain `this`, and the dispatcher may hold it longer than this object
    // lives. Once `alive_` is destroyed the lock fails and a late push does nothing.
    std::weak_ptr<const int> alive = alive_;
    gameMessages::registerChatOverlay([this, alive](const Value& message, const Value& playerId) {
        if (alive.lock()) receive(message, playerId);
    });
}

// The timer's callback holds `this`, so it has to stop here. Removing the layer also takes the
// stickers off the stage, whose tap listeners hold `this` too.
GameChat::~GameChat() {
    if (expiry_) engine::time::cancelTimer(expiry_);
    if (group_) group_->removeSelf();
}

display::Group& GameChat::group() {
    // The layer is made on demand and made again if something else removed it, so ask for it at
    // each use instead of keeping the reference.
    if (!group_ || group_->removed()) {
        group_ = display::stage().top().addGroup();
        group_->name = "gameChatLayer";
    }
    return *group_;
}

void GameChat::setgame(const GamePtr& game, Options options) {
    game_ = game;
    // The options are replaced as a whole: a call without them also clears an earlier `onImgTap`.
    settings_ = std::move(options);
    group().toFront();
    // Only the last timer id is kept. A timer not cancelled here would go on running with no way
    // for the destructor to stop it.
    if (expiry_) engine::time::cancelTimer(expiry_);
    expiry_ = engine::time::every(1000, [this](const engine::time::TimerEvent&) { findexpired(); });
}

bool GameChat::chatmsg(const Value& message, const Value& playerId) {
    // Muting is tested before anything else, so a message that arrives while muted is missing from
    // the log too, not just from the screen.
    if (isMuted()) return false;
    if (!game_) {
        print("chat message without a current game dropped");
        return false;
    }
    // The dispatcher hands over group chat of any game: only a player of the
    // current one may write into its log.
    const Value* player = game::getPlayerById(game_, playerId);
    if (!player) {
        print("chat message from a player who is not in the game dropped");
        return false;
    }
    // A message with an `img` key counts as a sticker even if it also has text, and leaves before
    // the log and the listeners.
    if (values::find(message, "img")) {
        showSticker(message, *player);
        return true;
    }
    std::string name = values::textOr(*player, "myname");
    if (name.empty()) name = values::textOr(*player, "name");
    // Logging has to come before the callbacks: listeners get the last log entry, which by then
    // carries the sender's id.
    addChatMessageToGame(game_, message, playerId);
    callbacks.update({{"msgobj", game_->at("chatlog").back()}, {"id", playerId}});
    // The open panel draws the message through its own listener, so a toast would show it twice.
    if (chatWindow) return true;
    ChatToastPtr toast = createChatMsgUI(*player, name, message);
    // A custom maker may return null to show nothing; the message is already logged and still
    // counts as taken.
    if (!toast) return true;
    if (!toast->parent()) group().insert(toast);
    const ChatToast::Animation& in = toast->animation.ain;
    engine::time::animate(toast, in.values, in.time, 0, in.easing);
    texts.push_back(toast);
    return true;
}

bool GameChat::receive(const Value& message, const Value& playerId) {
    // The first reason found wins and the later tests are skipped, so the sticker test only sees a
    // message already known to be a record.
    const char* why = badMessage(message);
    if (!why) why = badSender(playerId);
    if (!why) {
        if (const Value* img = values::find(message, "img"); img && !chatsys::stickerPicture(*img)) {
            why = "its sticker names an unsafe picture";
        }
    }
    if (why) {
        print("group chat push dropped:", why);
        return false;
    }
    return chatmsg(message, playerId);
}

bool GameChat::sendmsg(const Value& message) {
    const char* why = game_ ? badMessage(message) : "there is no current game";
    if (why) {
        print("chat message not sent:", why);
        return false;
    }
    // True means the message was handed over for sending, not that it arrived. It is not logged
    // here.
    game::send("gamespace", {{"operation", "groupchat"}, {"msg", message}, {"id", member(*game_, "id")}});
    return true;
}

bool GameChat::isMuted() {
    // The property is read once and then remembered, so a later change has to go through `setMute`
    // to be noticed.
    if (!muted_) muted_ = values::isTrue(app().getProp("chatMute"));
    return *muted_;
}

void GameChat::setMute(bool flag) {
    muted_ = flag;
    app().setProp("chatMute", flag);
}

void GameChat::openChatPanel() {
    chatpanel::registerMainChat();
    app().showOverlay(kOverlayMainChat);
}

void GameChat::addChatMessageToGame(const GamePtr& game, Value message, const Value& playerId) {
    if (!game || !game->is_object()) return;
    // `message` is a copy, so the caller's record keeps its form. An `id` the message brought
    // along is overwritten with the sender's.
    message["id"] = playerId;
    Value& log = (*game)["chatlog"];
    if (!log.is_array()) log = Value::array();
    log.push_back(std::move(message));
    print("adding messages to game :", log.size());
}

ChatToastPtr GameChat::createChatMsgUI(const Value& player, const std::string& name, const Value& message) {
    // A custom maker also sets the animations and the expiry. If it leaves `expires` at 0, the
    // toast goes at the next check.
    if (createChatMsgUICust) return createChatMsgUICust(player, name, message);
    const display::ContentArea& area = display::contentArea();
    const double width = area.visibleWidth - 30;

    display::TextOptions to;
    to.text = name + ":" + values::textOr(message, "m");
    to.font = fontFamily;
    if (fontSize) to.fontSize = *fontSize;
    to.width = area.visibleWidth - 60;
    to.align = display::TextAlign::Center;
    auto text = std::make_shared<display::Text>(to);
    text->setFillColor(0, 0, 0, 0.6);
    // The text is built first because its wrapped height decides the toast's. A 16 high text gives
    // 36, and starting at -36 / 2 + 10 = -8 it keeps 10 above and below.
    const double height = text->height() + 20;

    auto toast = std::make_shared<ChatToast>(width, height);
    toast->name = "chatToast";
    toast->x = area.screenOriginX + area.visibleWidth / 2;
    toast->y = area.screenOriginY + area.visibleHeight - 10 - height / 2;
    auto bk = toast->addRoundedRect(0, 0, width - 8, height - 8, 8);
    bk->setFillColor(1, 1, 1, 0.7);
    bk->setStrokeColor({0, 0, 0, 0.1});
    bk->strokeWidth = 3;
    text->anchorY = 0;
    text->y = -height / 2 + 10;
    toast->insert(text);

    toast->alpha = 0;
    toast->xScale = toast->yScale = 0.5;
    toast->animation.ain = {{{Property::Alpha, 1}, {Property::XScale, 1}, {Property::YScale, 1}}, 300, ease::outBack};
    // The leaving target is worked out from `toast->y`, so the position must be set before this
    // line; the toast drifts up by 90 while it fades.
    toast->animation.aout = {{{Property::Alpha, 0}, {Property::Y, toast->y - 90}}, 1800, ease::outSine};
    // Both sides of the expiry test use whole seconds. Shown at 100.6, the toast expires at 101.8,
    // stays through a check at 101.9 (floor 101) and leaves at the first check from 102 on.
    toast->expires = std::floor(engine::time::wallSeconds()) + 1.8;
    group().insert(toast);
    return toast;
}

void GameChat::findexpired() {
    const double now = std::floor(engine::time::wallSeconds());
    std::vector<ChatToastPtr> leaving;
    // Toasts leave the list before their animation starts, so the next check, one second into a
    // 1.8 s fade, cannot start it again.
    std::erase_if(texts, [&](const ChatToastPtr& t) {
        if (t->expires >= now) return false;
        leaving.push_back(t);
        return true;
    });
    for (const ChatToastPtr& toast : leaving) {
        const ChatToast::Animation& out = toast->animation.aout;
        display::WeakHandle<ChatToast> weak = toast;
        engine::time::animate(toast, out.values, out.time, 0, out.easing, [weak] {
            if (auto t = weak.lock()) t->removeSelf();
        });
    }
}

void GameChat::showSticker(const Value& message, const Value& player) {
    // The picture is checked again here because `chatmsg` can be called without going through
    // `receive`, as the panel does for its own stickers.
    const std::optional<chatsys::StickerPicture> picture = chatsys::stickerPicture(member(message, "img"));
    if (!picture) {
        print("sticker with an unsafe picture path not shown");
        return;
    }
    const display::ContentArea& area = display::contentArea();
    // On a 320 wide view this gives 90, so a full-size sticker, 100 wide, keeps 20 from the edge.
    // Below 140 the maximum with 0 keeps the random range from turning around.
    const std::int64_t spread = std::max<std::int64_t>(0, static_cast<std::int64_t>(area.visibleWidth / 2 - 70));
    const double life = static_cast<double>(randomInteger(2300, 3000));
    const double scale = static_cast<double>(randomInteger(7, 10)) / 10;

    auto sticker = group().addContainer(100, 100);
    sticker->name = "chatSticker";
    sticker->x = area.screenOriginX + area.visibleWidth / 2 + static_cast<double>(randomInteger(-spread, spread));
    sticker->y = area.screenOriginY + area.visibleHeight / 2;

    auto picRect = sticker->addRect(0, 0, 80, 80);
    picRect->name = "stickerPicture";
    picRect->setFillColor(1, 1, 1, 0);
    picRect->rotation = -7;
    if (app().utils) {
        app().utils->insertPhoto(PhotoRect::of(picRect), imageBase(), picture->path + picture->file,
                                 engine::storage::Folder::Caches);
    }
    const double swing = static_cast<double>(randomInteger(1000, 1200));
    engine::time::TransitionSpec rock;
    rock.values = {{Property::Rotation, 7}};
    rock.time = 2 * swing;  // there and back
    rock.easing = ease::continuousLoop;
    rock.iterations = 0;
    engine::time::transitionTo(picRect, rock);

    if (const Value& profile = member(player, "profile"); profile.is_object()) {
        auto avatar = accountdisplay::getAvatarBox(values::textOr(player, "id"), values::textOr(profile, "imgpath"),
                                                   values::textOr(profile, "img"), 30);
        avatar->x = 50 - 15;
        avatar->y = -50 + 15;
        sticker->insert(avatar);
    }

    // The listener is stored in the sticker itself, so a strong pointer in it would keep the
    // sticker alive forever. The weak one also lets a second removal find nothing to do.
    display::WeakHandle<display::Container> weak = sticker;
    auto remove = [weak] {
        if (auto s = weak.lock()) s->removeSelf();
    };
    sticker->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    sticker->addTapListener([this, weak, remove, message](const engine::input::TapEvent&) {
        if (settings_.onImgTap) {
            settings_.onImgTap(message);
        } else if (auto s = weak.lock()) {
            // The running rise and fade are stopped first, or they would work on the same scale
            // and alpha as the quick shrink.
            engine::time::cancelTransitions(s.get());
            engine::time::animate(s, {{Property::XScale, 0.4}, {Property::YScale, 0.4}, {Property::Alpha, 0}}, 75, 0,
                                  ease::linear, remove);
        }
        return true;
    });

    sticker->alpha = 0;
    sticker->xScale = sticker->yScale = 0.01;
    engine::time::animate(sticker, {{Property::Alpha, 1}, {Property::XScale, scale}, {Property::YScale, scale}}, 200, 0,
                          ease::outBack);
    // With a life of 2500 ms the sticker pops in until 200, rises from 250 to 2500 and shrinks
    // from 2300 to 2500, so rise and shrink end together and the removal follows.
    engine::time::animate(sticker, {{Property::Y, sticker->y - static_cast<double>(randomInteger(85, 115))}},
                          life - 250, 250);
    engine::time::animate(sticker, {{Property::XScale, 0.5}, {Property::YScale, 0.5}, {Property::Alpha, 0}}, 200,
                          life - 200, ease::linear, remove);
}

GameChat& gameChat() {
    App& a = app();
    // The pointer is set only after the constructor returns, so nothing the constructor runs may
    // call this function, or it would start over without end.
    if (!a.gameChat) a.gameChat = std::make_shared<GameChat>();
    return *a.gameChat;
}

}  // namespace qd
