// "qd.chat.main-chat": the in-game chat panel (see the header).
#include "qd/chat/main-chat.h"
#include "qd/sceneNames.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "engine/display/stage.h"
#include "engine/native/text_field.h"
#include "engine/scene/scenes.h"
#include "qd/account/accountDisplay.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/chat/chatsys.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/players.h"
#include "qd/ui/screens.h"

namespace qd::chatpanel {

namespace display = engine::display;
namespace native = engine::native;
namespace ease = engine::time::easing;
using engine::scene::Phase;
using engine::scene::SceneEvent;
using engine::time::Property;
using values::member;
using values::toText;

namespace {

// Heights of the panel, from its top: the row of the mute and close buttons,
// then the body with the sticker strip, the set tabs and the entry row.
// The panel is 350 high; only its top 184 slide into view.
constexpr double kShown = 184;
constexpr double kTopRow = 40;
// The body reaches down to 290, which is 106 past the part that slides into view, so it fills the
// panel to the screen's bottom edge.
constexpr double kBodyHeight = 250;
constexpr double kStripTop = kTopRow, kStripBand = 66, kStripHeight = 56;
constexpr double kTabsTop = kStripTop + kStripBand + 5, kTabsHeight = 28;
// Worked out, the tabs start at 40 + 66 + 5 = 111 and the entry row at 111 + 28 + 6 = 145. The row
// ends at 177, inside the 184 shown; a taller row above pushes it toward that limit.
constexpr double kEntryTop = kTabsTop + kTabsHeight + 6, kEntryHeight = 32;

const char* const kIconUnmuted = "qd/img/mdi-volume_up.png";
const char* const kIconMuted = "qd/img/mdi-volume_off.png";
const char* const kArrow = "qd/img/button-back.png";
const char* const kKeyboard = "qd/img/mdi-keyboard.png";
const char* const kPrompt = "New Chat Message";

const display::Color kDarkGrey{0.3, 0.3, 0.3, 1};

// Returns a copy, with an empty record for a setting of the wrong type. Callers keep it in a local
// variable because the references `member` hands out point into it.
Value chatSettings() {
    const Value s = app().getSetting("chatsys");
    return s.is_object() ? s : Value::object();
}

// The sets of the setting, as records (anything else is left out).
std::vector<Value> chatSets() {
    // Leaving entries out moves the later ones up, so set numbers count the kept records: of a
    // record, a number and a record, the last becomes set 2.
    std::vector<Value> sets;
    const Value settings = chatSettings();
    const Value& q = member(settings, "q");
    if (!q.is_array()) return sets;
    for (const Value& set : q) {
        if (set.is_object()) sets.push_back(set);
    }
    return sets;
}

// A set of any other type, or with none, is treated as a sticker set.
bool isTextSet(const Value& set) { return member(set, "type") == "text"; }

const Value& entries(const Value& set) {
    // The function returns a reference, so the empty list needs to outlive the call. Otherwise the
    // result points into `set` and is good only as long as that is.
    static const Value none = Value::array();
    const Value& list = member(set, "list");
    return list.is_array() ? list : none;
}

struct BubbleStyle {
    display::Color color;
    std::string font;
    double size = 12;
    display::Color text;
};

// Starts from built-in colours, white on blue for the player's own messages and dark on white for
// others, and lets the setting replace each value separately.
BubbleStyle bubbleStyle(bool own) {
    const Value settings = chatSettings();
    const Value& s = member(settings, own ? "bubbleme" : "bubble");
    BubbleStyle b{own ? display::Color{0.16, 0.5, 0.85, 1} : display::Color{1, 1, 1, 1}, app().sysdefontAccent, 12,
                  own ? display::Color{1, 1, 1, 1} : display::Color{0.13, 0.13, 0.13, 1}};
    if (const Value* c = values::find(s, "color")) b.color = AppUtils::getClr(*c);
    const Value& tx = member(s, "tx");
    if (auto f = values::text(tx, "font")) b.font = *f;
    // A size of 0 or less, or of 100 or more, is ignored and leaves 12 in place.
    if (auto n = values::number(tx, "size"); n && *n > 0 && *n < 100) b.size = *n;
    if (const Value* c = values::find(tx, "color")) b.text = AppUtils::getClr(*c);
    return b;
}

std::string imageBase() { return toText(app().getSetting("remoteImageBasePath")); }

// Fills a rectangle with a picture of a sticker set; nothing for a path that
// could leave its folder.
void fillSticker(const display::Handle& rect, const Value& set, const Value& entry) {
    // The folder comes from the set and the name from the entry. Joined into one `img` record,
    // they pass the same check as a sticker from another player.
    const auto picture = chatsys::stickerPicture({{"path", member(set, "path")}, {"i", member(entry, "i")}});
    if (!picture || !app().utils) return;
    app().utils->insertPhoto(PhotoRect::of(rect), imageBase(), picture->path + picture->file,
                             engine::storage::Folder::Caches);
}

// Returning true marks the touch as handled, which keeps it from reaching what lies behind.
bool swallow(const engine::input::TouchEvent&) { return true; }

bool onIOS() { return app().getPlatformName() == "ios"; }

// The text of a one-line label in the accent font.
std::shared_ptr<display::Text> label(display::Group& parent, const std::string& text, double size,
                                     display::Color colour) {
    auto t = parent.addText({.text = text, .font = app().sysdefontAccent, .fontSize = size});
    t->setFillColor(colour);
    return t;
}

// The overlay's scene. Showing it builds the whole view first and attaches the chat listener once
// it is up; hiding undoes this in the same two steps. A sent message is not drawn directly:
// `sendNow` gives it to `chatmsg`, whose callback leads to `heard` and from there to a new bubble,
// the way messages of other players come in.
class ChatPanel : public engine::scene::Scene {
public:
    ChatPanel() = default;

    void show(const SceneEvent& e) override {
        GameChat& chat = gameChat();
        // Set in both phases, and in the first one before anything is built, so toasts stop as
        // soon as the panel starts to open.
        chat.chatWindow = true;
        if (e.phase == Phase::Will) {
            build();
            return;
        }
        chat.callbacks.add(kListenerId, [this](const std::string&, const Value& record) { heard(record); });
    }

    void hide(const SceneEvent& e) override {
        GameChat& chat = gameChat();
        if (e.phase == Phase::Will) {
            // Cleared when hiding starts, so messages that arrive during the fade are shown as
            // toasts again.
            chat.chatWindow = false;
            return;
        }
        if (onIOS() && chat.panelHost.setMoveView) chat.panelHost.setMoveView(false);
        // The listener holds `this`, so it must be gone before the scene is destroyed.
        chat.callbacks.remove(kListenerId);
        removeField();
    }

private:
    // Where a send came from. It decides what happens without text: the button closes the panel,
    // the return key does nothing, and a tile brings its own message.
    enum class Source { Button, Submit, Tile };

    void build() {
        // The scene can be shown again after hiding, so old objects and flags are reset. With
        // `closing_` still true the panel could not be closed a second time.
        view().clear();
        removeField();
        closing_ = false;
        setChanged_ = false;
        App& a = app();
        GameChat& chat = gameChat();
        // The chosen set is remembered in the application object between openings. It may be
        // higher than the number of sets there are now, which `selectedSet` allows for.
        chat.isetidx = a.cisetidx.value_or(1);
        sets_ = chatSets();

        const display::ContentArea& area = display::contentArea();
        ox_ = area.screenOriginX;
        vw_ = area.visibleWidth;
        const double oy = area.screenOriginY, vh = area.visibleHeight;
        bottom_ = oy + vh;

        // Added first, so that the messages and the panel lie in front of it.
        auto backdrop = view().addRect(ox_ + vw_ / 2, oy + vh / 2, vw_, vh);
        backdrop->name = "chatBackdrop";
        backdrop->setFillColor(0, 0, 0, 0.6);
        backdrop->addTouchListener(swallow);
        backdrop->addTapListener([this](const engine::input::TapEvent&) {
            close();
            return true;
        });

        // The message view, behind the panel.
        native::ScrollViewOptions so;
        so.left = ox_;
        so.top = oy;
        so.width = vw_;
        so.height = vh - 135;
        so.horizontalScrollDisabled = true;
        so.background = std::nullopt;
        // A new record starts the bubble position over and drops the marker, which belonged to the
        // view cleared above.
        messages_ = MessageView{};
        messages_.scroll = native::createScrollView(&view(), so);
        messages_.scroll->name = "chatMessages";
        messages_.scroll->alpha = 0;
        engine::time::animate(messages_.scroll, {{Property::Alpha, 1}}, 300, 200);
        if (const GamePtr& game = chat.game()) {
            const Value log = member(*game, "chatlog");  // a copy: drawing must not see it change
            const Value me = gameSystem().getMyPlayer();
            if (log.is_array()) {
                for (const Value& m : log) {
                    // Scrolling is held back for each old message and done once after the loop,
                    // without animation.
                    if (member(m, "m").is_string()) addChatMessage(messages_, m, me, true);
                }
            }
            scrollToEnd(0);
        }

        buildPanel();
        // Has to follow `buildPanel`, which makes the mute button and the cover it changes.
        updateMute();
    }

    // Everything inside is placed relative to the panel's top left corner, so only the group
    // moves. On a 480 high view starting at 0 it slides from 480 up to 296.
    void buildPanel() {
        panel_ = view().addGroup();
        panel_->name = "chatPanel";
        panel_->x = ox_;
        panel_->y = bottom_;
        engine::time::animate(panel_, {{Property::Y, bottom_ - kShown}}, 250, 0, ease::outSine);

        closeButton_ = roundButton(vw_ - 20, kArrow, -90, 250);
        closeButton_->name = "chatClose";
        muteButton_ = roundButton(20, kIconUnmuted, 0, 450);
        muteButton_->name = "chatMute";
        muteButton_->addTapListener([this](const engine::input::TapEvent&) {
            toggleMute();
            return true;
        });

        auto body = panel_->addRect(vw_ / 2, kTopRow + kBodyHeight / 2, vw_, kBodyHeight);
        body->name = "chatBody";
        const Value settings = chatSettings();
        // The pointer leads into `settings`, so that copy has to stay alive until the colour is
        // read.
        const Value* colour = values::find(member(settings, "panel"), "color");
        body->setFillColor(colour ? AppUtils::getClr(*colour) : display::Color{0.13, 0.13, 0.15, 1});
        body->addTouchListener(swallow);
        // Without this a tap between the controls could reach the backdrop and close the panel.
        body->addTapListener([](const engine::input::TapEvent&) { return true; });

        auto band = panel_->addRect(vw_ / 2, kStripTop + kStripBand / 2, vw_, kStripBand);
        band->setFillColor(1, 1, 1, 0.7);
        // Centres the 56 high strip in its 66 high band: it starts at 40 + 5 = 45.
        strip_ = sideways(kStripTop + (kStripBand - kStripHeight) / 2, kStripHeight);
        strip_->name = "chatStrip";
        tabs_ = sideways(kTabsTop, kTabsHeight);
        tabs_->name = "chatTabs";
        fillTabs();
        fillStrip();
        buildEntryRow();

        // Added last so that it covers strip, tabs and entry row. It starts below the top row,
        // which leaves the mute button in reach, and a tap on the shade unmutes as well.
        cover_ = panel_->addGroup();
        cover_->name = "chatMuteCover";
        auto shade = cover_->addRect(vw_ / 2, kTopRow + kBodyHeight / 2, vw_, kBodyHeight);
        shade->setFillColor(0, 0, 0, 0.8);
        shade->addTouchListener(swallow);
        shade->addTapListener([this](const engine::input::TapEvent&) {
            toggleMute();
            return true;
        });
        auto note = label(*cover_, "Chat Muted", 14, {1, 1, 1, 1});
        note->x = vw_ / 2;
        note->y = kTopRow + 22;
    }

    // A 30 x 30 white rounded square at 50% with a black icon that pops in after delay.
    std::shared_ptr<display::Container> roundButton(double x, const std::string& icon, double rotation, double delay) {
        auto button = panel_->addContainer(30, 30);
        button->x = x;
        button->y = kTopRow / 2;
        button->addRoundedRect(0, 0, 30, 30, 5)->setFillColor(1, 1, 1, 0.5);
        auto image = button->addImage(icon, 22, 22);
        // `updateMute` finds the icon by this name when it swaps the picture, so the two must
        // agree.
        image->name = "icon";
        image->setFillColor(0, 0, 0);
        image->rotation = rotation;
        button->alpha = 0;
        button->xScale = button->yScale = 0.01;
        engine::time::animate(button, {{Property::Alpha, 1}, {Property::XScale, 1}, {Property::YScale, 1}}, 150, delay,
                              ease::outBack);
        return button;
    }

    // A row in panel coordinates that scrolls sideways only, used for both the sticker strip and
    // the tabs.
    std::shared_ptr<native::ScrollView> sideways(double top, double height) {
        native::ScrollViewOptions so;
        so.left = 0;
        so.top = top;
        so.width = vw_;
        so.height = height;
        so.verticalScrollDisabled = true;
        so.background = std::nullopt;
        return native::createScrollView(panel_.get(), so);
    }

    void buildEntryRow() {
        // On a 320 wide view the box is 275 wide and runs from 4 to 279. The send button is then
        // centred at 300 and ends at 316, which leaves the same margin of 4 on the right.
        const double boxW = vw_ - 45, cy = kEntryTop + kEntryHeight / 2;
        auto box = panel_->addGroup();
        box->name = "chatBox";
        auto frame = box->addRoundedRect(4 + boxW / 2, cy, boxW, kEntryHeight, 4);
        frame->setFillColor(1, 1, 1);
        auto prompt = label(*box, kPrompt, 13, kDarkGrey);
        prompt->anchorX = 0;
        prompt->x = 4 + 8;
        prompt->y = cy;
        auto keys = box->addImage(kKeyboard, 22, 22);
        keys->x = 4 + boxW - 6 - 11;
        keys->y = cy;
        keys->setFillColor(0, 0, 0, 0.4);
        // The box is only a drawing of a field. The native text field does not exist until this
        // tap makes it.
        frame->addTapListener([this](const engine::input::TapEvent&) {
            startTyping();
            return true;
        });
        boxLeft_ = 4;
        boxWidth_ = boxW;

        send_ = panel_->addContainer(32, 32);
        send_->name = "chatSend";
        send_->x = 4 + boxW + 5 + 16;
        send_->y = cy;
        send_->addRoundedRect(0, 0, 32, 32, 4)->setFillColor(1, 1, 1);
        arrow_ = send_->addImage(kArrow, 22, 22);
        send_->addTapListener([this](const engine::input::TapEvent&) {
            sendNow(Source::Button);
            return true;
        });
        // Gives the arrow its starting angle and colour, so it has to come after `arrow_` is made.
        updateArrow();
    }

    // ---- sets ---------------------------------------------------------------------

    void fillTabs() {
        tabs_->content()->clear();
        tabItems_.clear();
        double x = 4;
        for (std::size_t i = 0; i < sets_.size(); ++i) {
            const Value& set = sets_[i];
            auto tab = std::make_shared<display::Group>();
            tab->name = "chatTab";
            // The width of a sticker tab. A text tab takes its name's width plus 10 instead: a
            // name 30 wide makes a tab of 40, and the next one starts at 4 + 40 + 3 = 47.
            double w = 28;
            if (isTextSet(set)) {
                auto name = std::make_shared<display::Text>(display::TextOptions{.text = values::textOr(set, "name"),
                                                                                 .font = app().sysdefontAccent,
                                                                                 .fontSize = 9});
                w = name->width() + 10;
                tab->addRoundedRect(x + w / 2, kTabsHeight / 2, w, kTabsHeight, 4)->setFillColor(1, 1, 1);
                name->setFillColor(0, 0, 0);
                name->x = x + w / 2;
                name->y = kTabsHeight / 2;
                tab->insert(name);
            } else {
                tab->addRoundedRect(x + 14, kTabsHeight / 2, 28, 28, 4)->setFillColor(1, 1, 1);
                if (!entries(set).empty()) {
                    auto pic = tab->addRect(x + 14, kTabsHeight / 2, 24, 24);
                    pic->setFillColor(1, 1, 1, 0);
                    fillSticker(pic, set, entries(set)[0]);
                }
            }
            // Set numbers start at 1 here to match `isetidx`. The listener keeps its own copy,
            // since the loop variable is gone by the time of a tap.
            const int index = static_cast<int>(i) + 1;
            tab->addTapListener([this, index](const engine::input::TapEvent&) {
                chooseSet(index);
                return true;
            });
            tabs_->add(tab);
            // Kept in the order of `sets_`, because `markTabs` works out the set number from the
            // position in this list.
            tabItems_.push_back(tab);
            x += w + 3;
        }
        // The last tab already added a gap of 3, so 1 more makes the right margin equal to the
        // left one of 4.
        tabs_->setContentSize(std::max(vw_, x + 1), kTabsHeight);
        markTabs();
    }

    void markTabs() {
        const int selected = gameChat().isetidx;
        for (std::size_t i = 0; i < tabItems_.size(); ++i) {
            tabItems_[i]->alpha = static_cast<int>(i) + 1 == selected ? 1 : 0.5;
        }
    }

    void chooseSet(int index) {
        gameChat().isetidx = index;
        // The chat's number serves the open panel, while this one brings the choice back at the
        // next opening. Setting only the first would lose it in `build`.
        app().cisetidx = index;
        setChanged_ = true;
        markTabs();
        fillStrip();
    }

    // Gives null when there are no sets or the remembered number is out of range, such as 3 with
    // two sets left. The strip then stays empty and no tab is highlighted.
    const Value* selectedSet() const {
        const int i = gameChat().isetidx;
        if (i < 1 || i > static_cast<int>(sets_.size())) return nullptr;
        return &sets_[static_cast<std::size_t>(i - 1)];
    }

    void fillStrip() {
        strip_->content()->clear();
        strip_->scrollToPosition(0, 0);
        const Value* set = selectedSet();
        double extent = 0;
        if (set && isTextSet(*set)) {
            // Text tiles fill two rows in turn, and each row keeps its own running x because the
            // tiles differ in width.
            double rowX[2] = {4, 4};
            std::size_t n = 0;
            for (const Value& entry : entries(*set)) {
                if (!entry.is_object()) continue;
                // Only accepted entries are counted, so one that is left out does not upset the
                // alternation.
                const int row = static_cast<int>(n++ % 2);
                auto tile = std::make_shared<display::Group>();
                tile->name = "chatTile";
                auto text = std::make_shared<display::Text>(display::TextOptions{.text = values::textOr(entry, "m"),
                                                                                 .font = app().sysdefontAccent,
                                                                                 .fontSize = 8});
                // The rows are centred at 14.5 and 41.5. With tiles 22 high that leaves 5 between
                // them and 3.5 to the strip's edges.
                const double w = text->width() + 10, cy = kStripHeight / 2 + (row == 0 ? -13.5 : 13.5);
                tile->addRoundedRect(rowX[row] + w / 2, cy, w, 22, 4)->setFillColor(1, 1, 1);
                text->setFillColor(kDarkGrey);
                text->x = rowX[row] + w / 2;
                text->y = cy;
                tile->insert(text);
                rowX[row] += w + 5;
                // Copied because the tap comes long after the loop. The whole entry is sent,
                // including keys besides `m`.
                const Value message = entry;
                tile->addTapListener([this, message](const engine::input::TapEvent&) {
                    sendNow(Source::Tile, message);
                    return true;
                });
                strip_->add(tile);
            }
            extent = std::max(rowX[0], rowX[1]);
        } else if (set) {
            std::size_t n = 0;
            for (const Value& entry : entries(*set)) {
                const std::optional<std::string> name = values::text(entry, "i");
                if (!name) continue;
                // Stickers fill column by column, two to each. The division has to be done in
                // whole numbers before the cast: entries 0 and 1 are centred at 17, entries 2 and
                // 3 at 46.
                const double cx = 4 + 13 + static_cast<double>(n / 2) * 29;
                const double cy = kStripHeight / 2 + (n % 2 == 0 ? -14.5 : 14.5);
                ++n;
                auto tile = std::make_shared<display::Rect>(26, 26);
                tile->name = "chatTile";
                tile->x = cx;
                tile->y = cy;
                tile->setFillColor(1, 1, 1, 0);
                // The fill is fully transparent, so the tile is told explicitly to answer taps.
                tile->hitTestable = true;
                strip_->add(tile);
                fillSticker(tile, *set, entry);
                // The `img` record makes `chatmsg` treat this as a sticker, so the text in `m` is
                // not shown there. A set without a path passes on a null one, which counts as
                // empty.
                const Value message = {{"m", "ICON GOES HERE " + *name},
                                       {"i", *name},
                                       {"img", {{"path", member(*set, "path")}, {"i", *name}}}};
                tile->addTapListener([this, message](const engine::input::TapEvent&) {
                    sendNow(Source::Tile, message);
                    return true;
                });
                // Columns only move to the right, so the last value is also the largest: the
                // tile's right edge plus a margin of 4.
                extent = cx + 13 + 4;
            }
        }
        strip_->setContentSize(std::max(vw_, extent), kStripHeight);
    }

    // ---- typing and sending ---------------------------------------------------------------

    void startTyping() {
        GameChat& chat = gameChat();
        if (onIOS() && chat.panelHost.setMoveView) chat.panelHost.setMoveView(true);
        // There is one field at a time, and a second tap on the box starts with a fresh one.
        removeField();
        const double fieldH = 22;
        // The field is attached to the scene's view and not to the panel, so its place in the
        // panel is converted to screen content coordinates.
        const display::Point at = panel_->localToContent(boxLeft_ + boxWidth_ / 2, kEntryTop + 6 + fieldH / 2);
        auto field = native::createTextField(&view(), at.x, at.y, boxWidth_ - 8, fieldH);
        field->name = "chatField";
        field->setPlaceholder(kPrompt);
        field->setFont(app().sysdefontAccent, 14);
        field->setTextColor({0, 0, 0, 1});
        field->setInputListener([this](const native::TextInputEvent& e) {
            if (e.phase == native::TextInputPhase::Began && e.target) e.target->setText("");
            if (e.phase == native::TextInputPhase::Submitted) sendNow(Source::Submit);
            updateArrow();
        });
        // Stored before the focus moves, since `sendNow` and `updateArrow` reach the field through
        // this handle. The handle is weak because the view holds the field.
        field_ = field;
        native::setKeyboardFocus(field.get());
        updateArrow();
    }

    void removeField() {
        if (auto f = field_.lock()) {
            // The focus is given up only if this field has it, so another field's keyboard is left
            // alone. Without a field the function does nothing, which is why callers need not
            // check.
            if (native::keyboardFocus() == f.get()) native::setKeyboardFocus(nullptr);
            f->removeSelf();
        }
        field_.reset();
    }

    void sendNow(Source source, const Value& tileMessage = Value()) {
        App& a = app();
        // Asks for the pointer itself, since `gameChat()` would make a new chat if there were
        // none.
        if (!a.gameChat) return;
        GameChat& chat = *a.gameChat;
        std::string text;
        Value message = Value::object();
        if (auto f = field_.lock()) {
            text = f->text();
            // This has to come before the field is emptied, so that a text over the bound is kept.
            // A tile is exempt because the typed text is not what it sends.
            if (source != Source::Tile && text.size() > GameChat::maxTextBytes) {
                tooLong(f);
                return;
            }
            message = {{"m", text}};
            f->setText("");
            updateArrow();
        }
        // Without an open field `text` stays empty, so the send button then acts as a second close
        // button. A single space is not empty and is sent.
        if (source != Source::Tile && text.empty()) {
            // The button with nothing typed closes the panel; the return key
            // on an empty field sends and draws nothing.
            if (source == Source::Button) close();
            return;
        }
        if (source == Source::Tile) message = tileMessage;
        // A refused message ends here, so the sender does not see a bubble for something that was
        // not sent.
        if (!chat.sendmsg(message)) return;
        const GamePtr game = gameModel().matchGame;  // the game being played
        if (!game) return;
        // Sending draws nothing, so the player's own message is passed through `chatmsg` like one
        // from another player. That logs it and brings the bubble here through `heard`, unless the
        // chat is muted.
        if (const Value* me = game::getMyPlayer(game)) chat.chatmsg(message, member(*me, "id"));
    }

    // The note for a text over the bound; the text stays in the field to be shortened.
    void tooLong(const std::shared_ptr<native::TextField>& field) {
        AlertOptionList buttons{AlertOption{.t = "OK", .main = true}};
        AlertOptions options;
        // The alert gets a weak handle, so it does not keep the field alive if the panel goes
        // first.
        options.hide.push_back(display::WeakHandle<display::DisplayObject>(field));
        app().showAlert("Message too long",
                        "A chat message can hold at most " + std::to_string(GameChat::maxTextBytes) +
                            " bytes of text. Please shorten it and send it again.",
                        buttons, options);
    }

    void updateArrow() {
        // The arrow is missing before the first build and may have been removed with an old view,
        // so both are tested.
        if (!arrow_ || arrow_->removed()) return;
        auto f = field_.lock();
        const bool hasText = f && !f->text().empty();
        // Without text the arrow stands at 270, the same angle as the close button's -90, since a
        // tap then closes the panel. With text it turns to 180 and becomes green.
        arrow_->rotation = hasText ? 180 : 270;
        if (hasText) arrow_->setFillColor(0, 0.7, 0);
        else arrow_->setFillColor(0, 0, 0);
    }

    // ---- mute and closing --------------------------------------------------------------------

    void toggleMute() {
        GameChat& chat = gameChat();
        if (chat.isMuted()) {
            chat.setMute(false);
        } else {
            // The field goes before the cover appears, so typing cannot go on while the chat is
            // muted.
            removeField();
            chat.setMute(true);
            // Rebuilding also takes the strip back to its start.
            if (setChanged_) fillStrip();
        }
        updateMute();
    }

    void updateMute() {
        const bool muted = gameChat().isMuted();
        if (muteButton_) {
            for (const display::Handle& c : muteButton_->children()) {
                if (c->name == "icon") {
                    c->removeSelf();
                    // The loop has to stop after the removal, because the list it walks has just
                    // changed.
                    break;
                }
            }
            auto image = muteButton_->addImage(muted ? kIconMuted : kIconUnmuted, 22, 22);
            image->name = "icon";
            image->setFillColor(0, 0, 0);
        }
        if (cover_) cover_->alpha = muted ? 1 : 0;
    }

    void close() {
        // A second tap can come during the 200 ms fade. The flag keeps the host's game from being
        // resumed twice and the overlay from being hidden twice.
        if (closing_) return;
        closing_ = true;
        removeField();
        if (const auto& resume = gameChat().panelHost.resetPause) resume();
        // The slide takes half as long as the fade, so the panel is down before the overlay is
        // gone.
        if (panel_) engine::time::animate(panel_, {{Property::Y, bottom_}}, 100);
        app().hideOverlay("fade", 200);
    }

    // ---- messages heard while open ---------------------------------------------------------------

    void heard(const Value& record) {
        const Value& msg = member(record, "msgobj");
        const Value& id = member(record, "id");
        // The test for text also makes the lookup below valid, since a constant record must not be
        // asked for a key it lacks. `chatmsg` does not report stickers, so they do not come
        // through here.
        if (!member(msg, "m").is_string() || id.is_null()) return;
        addChatMessage(messages_, {{"m", msg["m"]}, {"id", id}}, gameSystem().getMyPlayer(), false);
    }

    // Scroll positions are negative: a view 345 high with 500 of content goes to 345 - 500 = -155,
    // which brings the last line to the lower edge.
    void scrollToEnd(double time) {
        auto& s = *messages_.scroll;
        s.scrollToPosition(0, s.height() - s.contentHeight(), time);
    }

    // A copy taken in `build`. Tabs and tiles refer to it by position, so a changed setting has no
    // effect until the panel is built again.
    std::vector<Value> sets_;
    double ox_ = 0, vw_ = 320, bottom_ = 480;
    double boxLeft_ = 4, boxWidth_ = 275;
    bool closing_ = false, setChanged_ = false;
    MessageView messages_;
    std::shared_ptr<display::Group> panel_, cover_;
    std::shared_ptr<display::Container> muteButton_, closeButton_, send_;
    std::shared_ptr<display::Image> arrow_;
    std::shared_ptr<native::ScrollView> strip_, tabs_;
    std::vector<std::shared_ptr<display::Group>> tabItems_;
    display::WeakHandle<native::TextField> field_;
};

}  // namespace

// Both the chat's constructor and `openChatPanel` call this, so it must bear being repeated. The
// scene itself is made by the factory when it is needed.
void registerMainChat() {
    ui::registerIfFree(kOverlayMainChat, [] { return std::make_unique<ChatPanel>(); });
}

void addChatMessage(MessageView& view, const Value& message, const Value& myPlayer, bool noScroll) {
    // Without a live scroll view the message is skipped; it is still in the game's log and appears
    // when the panel is next built.
    if (!view.scroll || view.scroll->removed()) return;
    native::ScrollView& scroll = *view.scroll;
    const double W = scroll.width();
    const Value& id = member(message, "id");
    const bool own = players::sameId(id, member(myPlayer, "id"));
    const BubbleStyle style = bubbleStyle(own);

    display::TextOptions to{.text = values::textOr(message, "m"), .font = style.font, .fontSize = style.size};
    auto text = std::make_shared<display::Text>(to);
    // The text is measured unwrapped first, so a short message gets a bubble of its own width. On
    // a 320 wide view one over 192 is made again, wrapped at 192.
    if (text->width() > W * 0.6) {
        to.width = W * 0.6;
        to.align = own ? display::TextAlign::Right : display::TextAlign::Left;
        text = std::make_shared<display::Text>(to);
    }
    text->setFillColor(style.text);
    const double textW = text->width(), textH = text->height();
    // The 55 are 5 to the edge, 30 for the avatar, 10 between it and the text, and 10 on the far
    // side. The least height of 40 is the avatar with 5 above and below.
    const double bw = textW + 55, bh = std::max(textH + 20, 40.0), top = view.top;
    // The player's own bubbles keep 10 from the right edge, the others 10 from the left. A wrapped
    // text of 192 makes a bubble of 247, which on a 320 wide view starts at 63.
    const double left = own ? W - 10 - bw : 10;

    auto bubble = std::make_shared<display::Group>();
    bubble->name = own ? "chatBubbleMine" : "chatBubble";
    bubble->addRoundedRect(left + bw / 2, top + bh / 2, bw, bh, 6)->setFillColor(style.color);
    const double avatarX = own ? left + bw - 5 - 15 : left + 5 + 15;
    auto avatar = bubble->addRoundedRect(avatarX, top + 5 + 15, 30, 30, 4);
    avatar->name = "chatAvatar";
    avatar->setFillColor(1, 1, 1);
    avatar->setStrokeColor({0, 0, 0, 0.15});
    avatar->strokeWidth = 1;
    if (const GamePtr& game = gameChat().game()) {
        // A sender no longer listed in the game, or one without a profile record, keeps the plain
        // white square.
        if (const Value* player = game::getPlayerById(game, id)) {
            if (const Value& profile = member(*player, "profile"); profile.is_object()) {
                accountdisplay::setAvatarImage(PhotoRect::of(avatar), toText(id), values::textOr(profile, "imgpath"),
                                               values::textOr(profile, "img"));
            }
        }
    }
    // The player's own text is placed by its right edge, next to the avatar on the right, so its
    // width need not be subtracted.
    text->anchorX = own ? 1 : 0;
    text->anchorY = 0;
    text->x = own ? avatarX - 15 - 10 : avatarX + 15 + 10;
    text->y = top + 5;
    bubble->insert(text);
    scroll.add(bubble);

    view.top += bh + 5;
    // One marker serves the whole view: it is made with the first bubble and moved down with the
    // later ones.
    if (!view.marker) {
        view.marker = std::make_shared<display::Rect>(100, 20);
        view.marker->name = "chatEndMarker";
        view.marker->alpha = 0;
        view.marker->anchorY = 0;
        scroll.add(view.marker);
    }
    view.marker->toFront();
    view.marker->x = W / 2;
    view.marker->y = top + 5 + 30 + 15;
    // The content is at least as high as the view, so the scroll target below is zero or negative
    // and a few short messages stay at the top.
    scroll.setContentSize(W, std::max(scroll.height(), view.marker->y + 20));
    if (!noScroll) scroll.scrollToPosition(0, scroll.height() - scroll.contentHeight(), 150);
}

}  // namespace qd::chatpanel
