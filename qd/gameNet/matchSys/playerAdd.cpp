// "qd.gameNet.matchSys.playerAdd": the lobby's add-player panel (see the header).
#include "qd/gameNet/matchSys/playerAdd.h"

#include <algorithm>

#include "engine/display/stage.h"
#include "engine/native/text_field.h"
#include "qd/account/friend.h"
#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/gameNet/gameControl.h"
#include "qd/gameNet/gameMessages.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "qd/gameNet/matchSys/panels.h"
#include "qd/gameNet/players.h"
#include "qd/ui/module-textfield.h"

namespace qd {

namespace display = engine::display;
namespace native = engine::native;
using values::member;

namespace {

constexpr double kGap = 8;            // between the panel's rows
constexpr double kMoreScale = 0.7;    // the More Players button
constexpr double kParkedAbove = 500;  // the parked field, above the screen's top edge

}  // namespace

// The limit is on bytes, not characters, so an id with multi-byte characters reaches it sooner.
bool usablePlayerId(const std::string& id) {
    return id.size() <= kMaxUserIdBytes && accountscreens::safeRemotePart(id, true);
}

// An unusable id comes back as an empty string, which leaves callers a single test for records
// they must skip or refuse.
std::string playerIdOf(const Value& record) {
    const std::string id = userIdText(member(record, "id"));
    return usablePlayerId(id) ? id : std::string();
}

// Builds only when no container is alive. MatchSys::showPanel() closes the panel beforehand, so a
// switch through it gets fresh tiles and an empty code field.
void PlayerAdd::show(MatchSys& matchSys) {
    matchSys_ = &matchSys;
    if (!live(matchSys.matchUI.contPlayerAdd)) build();
    raisePanel(matchSys.matchUI, matchSys.matchUI.contPlayerAdd, "playerAdd");
}

void PlayerAdd::build() {
    MatchUI& ui = matchSys_->matchUI;
    auto cont = newPanel(ui, ui.contPlayerAdd);
    if (!cont) return;
    parked_ = false;
    // Coordinates start at the container's centre: the left edge is -w / 2, and the rows are
    // stacked downwards from `top`.
    const double w = cont->width(), top = -cont->height() / 2;
    display::WeakHandle<display::DisplayObject> panel = cont;

    // Friends with a name, the local player left out.
    const std::string me = userIdText(member(gameSystem().getMyPlayer(), "id"));
    std::vector<Value> candidates;
    for (Value& entry : friends().getList()) {
        const std::string id = playerIdOf(entry);
        if (id.empty() || id == me || !member(entry, "name").is_string()) continue;
        // The checked id replaces the stored one, so the online look-up and the tap handler work
        // with the same text.
        entry["id"] = id;
        candidates.push_back(std::move(entry));
    }

    // Leaves a margin of 20 on each side. With three tiles to a row and w = 340, c is 100, the
    // tiles are 92 wide and their centres lie at -100, 0 and 100.
    const double c = (w - 40) / kTilesPerRow;
    const auto& host = gameControl().gameSysObj;
    double y = top + kGap;
    int drawn = 0;
    for (const Value& friendRecord : candidates) {
        if (drawn == kMaxTiles || !host.getPlayerUnit) break;
        PlayerUnitOptions options;
        options.online = friends().online.count(values::toText(friendRecord["id"])) != 0;
        auto tile = host.getPlayerUnit(friendRecord, c - 8, c - 8, options);
        // A friend for whom the host makes no tile takes no place: `drawn` stays as it is and the
        // next friend fills the gap.
        if (!tile) continue;
        const int row = drawn / kTilesPerRow, col = drawn % kTilesPerRow;
        tile->x = -w / 2 + 20 + c * (col + 0.5);
        tile->y = top + kGap + c * row + c / 2;
        cont->insert(tile);
        // One flag per tile, shared by the copies of its listener, so that a tile starts a single
        // request. The panel is held weakly because it owns the tile, and a strong handle would
        // form a cycle.
        auto added = std::make_shared<bool>(false);
        std::weak_ptr<const int> life = alive_;
        tile->addTapListener([this, life, friendRecord, added, panel](const engine::input::TapEvent&) {
            return life.expired() || onPlayerTap(friendRecord, added, panel);
        });
        ++drawn;
        y = tile->y + c / 2;
    }

    const ButtonStyle style = accountscreens::buttonStyle("b1");
    const double h = style.height.value_or(35);
    std::weak_ptr<const int> life = alive_;
    MatchSys* lobby = matchSys_;
    // Wraps a step of the lobby for a button. `life` is tested first, because matchSys_ can be
    // read only while this object exists.
    auto action = [this, life, lobby](void (MatchSys::*step)()) {
        return [this, life, lobby, step] {
            if (!life.expired() && matchSys_ == lobby) (lobby->*step)();
        };
    };
    if (drawn > 0) {
        // Counts all usable friends, including those already drawn as tiles.
        const std::string caption = "More Players (" + std::to_string(candidates.size()) + ")";
        const double bw = w / 2;
        auto more = accountscreens::addActionButton(*cont, caption, 0, 0, bw, action(&MatchSys::showPlayerList));
        more.object->xScale = more.object->yScale = kMoreScale;
        // The centre is worked out from the scaled width to keep the right edge 10 inside the
        // panel: with w = 300, bw is 150 and shows as 105, so x is 87.5 and the edge lies at 140.
        more.object->x = w / 2 - 10 - bw * kMoreScale / 2;
        more.object->y = y + kGap + h * kMoreScale / 2;
        y = more.object->y + h * kMoreScale / 2;
    }

    auto& tf = ui::moduleTextField();
    tf.app = &app();
    const ui::InputStyle input = accountscreens::inputStyle();
    const double fieldH = input.height > 0 ? input.height : 30;
    auto field = tf.newTextField(*cont, 0, y + kGap * 2 + fieldH / 2, w - 20, std::nullopt, input,
                                 accountscreens::fieldOptions("Player Code", ""));
    // The field is kept twice: `playercode` is for reading and parking it, `textFields` is the
    // list that alerts hide.
    ui.playercode = field.field;
    ui.textFields.emplace_back(std::static_pointer_cast<display::DisplayObject>(field.field));
    y += kGap * 2 + fieldH;

    // Moves y to the button's centre and then to its lower edge, so each call uses kGap + h, which
    // is 43 at the default height of 35.
    auto button = [&](const std::string& caption, std::function<void()> fn) {
        y += kGap + h / 2;
        accountscreens::addActionButton(*cont, caption, 0, y, w - 20, std::move(fn));
        y += h / 2;
    };
    button("Enter Player Code", [this, life] {
        if (!life.expired()) addPlayerByCode();
    });
    // Offered only when no tile was drawn; otherwise the More Players button already leads to the
    // list.
    if (drawn == 0) button("Player from List (15)", action(&MatchSys::showPlayerList));
    button("Invite New Player", [life, lobby] {
        const auto& invite = gameControl().gameSysObj.sendNewPlayerFriendInvite;
        if (!life.expired() && invite) invite(lobby->matchUI.textFields);
    });
    button("Cancel", action(&MatchSys::showGameGroup));
}

// Can be called repeatedly and before the first show. It does not end a running active-game check;
// dropActiveCheck() does that.
void PlayerAdd::close() {
    if (!matchSys_) return;
    MatchUI& ui = matchSys_->matchUI;
    if (auto cont = live(ui.contPlayerAdd)) cont->removeSelf();
    ui.contPlayerAdd = {};
    ui.playercode = {};
    parked_ = false;
}

bool PlayerAdd::onPlayerTap(const Value& player, const std::shared_ptr<bool>& added,
                            const display::WeakHandle<display::DisplayObject>& panel) {
    const std::string id = playerIdOf(player);
    if (id.empty() || !added || *added) return true;
    *added = true;
    // The panel stays dimmed until addFriendCallBack() or the end of the active-game check
    // restores it.
    showUI(false);
    std::weak_ptr<const int> life = alive_;
    friends().details(id, [this, life, panel](bool ok, const Value& record) {
        if (!life.expired()) addFriendCallBack(ok, record, panel);
    });
    return true;
}

void PlayerAdd::addPlayerByCode() {
    if (!matchSys_) return;
    auto field = live(matchSys_->matchUI.playercode);
    const std::string text = field ? field->text() : std::string();
    if (text.find('-') == std::string::npos) {
        addFriendFunc(text);
        return;
    }
    // A code with "-" is a player id itself.
    if (!usablePlayerId(text)) {
        alert("Player Code not Found!");
        return;
    }
    // No look-up is made on this path, so the typed id also serves as the name.
    matchSys_->addPlayerToGroup(Value{{"name", text}, {"id", text}});
}

void PlayerAdd::addFriendFunc(const std::string& code) {
    // Ends an earlier check first, so its timeout cannot add the previous friend while this code
    // is being looked up.
    dropActiveCheck();
    if (!matchSys_) return;
    auto field = live(matchSys_->matchUI.playercode);
    // A code of exactly kShortestCode is refused too.
    if (accountscreens::charCount(code) <= kShortestCode) {
        alert("Please enter your friends player code!");
        native::setKeyboardFocus(field.get());
        return;
    }
    // No player has a code that could not be an id.
    if (!usablePlayerId(code)) {
        alert("Player Code not Found!");
        return;
    }
    showUI(false);
    std::weak_ptr<const int> life = alive_;
    display::WeakHandle<display::DisplayObject> panel = live(matchSys_->matchUI.contPlayerAdd);
    friends().lookup(code, [this, life, panel](bool ok, const Value& record) {
        if (!life.expired()) addFriendCallBack(ok, record, panel);
    });
}

// Both the tile tap and the code look-up end here. An offline friend is added and joins the group
// at once; an online one is first asked about an active game, and the answer or the timeout
// decides.
void PlayerAdd::addFriendCallBack(bool found, const Value& friendRecord,
                                  const display::WeakHandle<display::DisplayObject>& panel) {
    // The panel asked has gone (the lobby switched or closed): nothing to do.
    if (!matchSys_ || !panel.alive()) return;
    const std::string id = playerIdOf(friendRecord);
    if (!found || !friendRecord.is_object() || id.empty()) {
        showUI(true);
        alert("Player Code not Found!");
        return;
    }
    Value player = friendRecord;
    player["id"] = id;
    if (values::isTrue(friendRecord, "online")) {
        dropActiveCheck();
        std::weak_ptr<const int> life = alive_;
        // Ties the timer and the answer to this check. If it takes serial 5, dropping it makes 6
        // and the next check takes 7, so a late callback holding 5 does nothing.
        const std::uint64_t serial = ++checkSerial_;
        checkTimer_ = engine::time::after(
            kActiveCheckMs,
            [this, life, serial] {
                if (!life.expired() && serial == checkSerial_) waitActiveGameCheckTimeout();
            },
            alive_);
        // Opened before the message goes out, so the answer finds the waiting record. The lobby is
        // passed weakly and is not kept alive by the check.
        gameControl().openActiveGameCheck(player, matchSys_->weak_from_this(), checkTimer_, [this, life, serial] {
            if (!life.expired() && serial == checkSerial_) answered();
        });
        gameMessages::sendMessage(id, Value{{"type", "activeGameCheck"}});
        return;
    }
    friends().add(id);
    matchSys_->addPlayerToGroup(player);
}

// With the timer id back at 0, a later dropActiveCheck() returns at once.
void PlayerAdd::answered() {
    // The answer ended the check (and cancelled its wait); what follows is
    // the answer's: the friend joins the group, or the local player their match.
    checkTimer_ = 0;
    showUI(true);
}

void PlayerAdd::waitActiveGameCheckTimeout() {
    const engine::time::TimerId fired = checkTimer_;
    checkTimer_ = 0;
    auto& waiting = gameControl().waitingFriendActiveCheck;
    if (fired == 0 || !waiting || waiting->timer != fired) return;  // not this panel's check
    showUI(true);
    // No answer in time: the friend joins the group as if offline.
    const Value player = waiting->player;
    // The player is copied and the lobby locked before the check ends, because `waiting` refers to
    // the flow controller's own record, which must not be read after that.
    const std::shared_ptr<MatchSys> lobby = waiting->matchSys.lock();
    gameControl().endActiveGameCheck();
    if (lobby) lobby->addPlayerToGroup(player);
}

// A timer id of 0 means that this panel has no check running. Raising the serial also silences
// callbacks that still hold the old one.
void PlayerAdd::dropActiveCheck() {
    if (checkTimer_ == 0) return;
    engine::time::cancelTimer(checkTimer_);
    checkTimer_ = 0;
    ++checkSerial_;
    if (gameControl().waitingFriendActiveCheck) gameControl().endActiveGameCheck();
}

// Hides and restores as a pair. parked_ keeps a second hide from saving the off-screen position as
// the one to return to, and a restore without a hide from applying an old yyx_.
void PlayerAdd::showUI(bool show) {
    if (!matchSys_) return;
    MatchUI& ui = matchSys_->matchUI;
    auto field = live(ui.playercode);
    auto cont = live(ui.contPlayerAdd);
    if (!show) {
        if (field && !parked_ && field->parent()) {
            // Native fields draw above everything: it leaves the screen.
            yyx_ = field->y;
            // The target is in screen units and is converted for the field's parent: a
            // screenOriginY of -20 gives -520.
            const double top = display::contentArea().screenOriginY - kParkedAbove;
            field->y = field->parent()->contentToLocal(0, top).y;
            parked_ = true;
        }
        if (cont) cont->alpha = 0.1;
        return;
    }
    if (field && parked_) field->y = yyx_;
    parked_ = false;
    if (cont) cont->alpha = 1;
}

void PlayerAdd::alert(const std::string& text) {
    accountscreens::showMessage(accountscreens::appName(), text, "OK",
                                matchSys_ ? matchSys_->matchUI.textFields : std::vector<MatchUI::Weak>{});
}

}  // namespace qd
