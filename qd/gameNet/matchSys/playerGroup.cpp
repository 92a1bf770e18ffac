// "qd.gameNet.matchSys.playerGroup": the lobby's player group (see the header).
#include "qd/gameNet/matchSys/playerGroup.h"

#include <algorithm>

#include "engine/codec/random.h"
#include "engine/native/scroll_view.h"
#include "engine/time/easing.h"
#include "engine/time/transitions.h"
#include "qd/account/screens.h"
#include "qd/app.h"
#include "qd/game.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameControl.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "qd/gameNet/matchSys/panels.h"
#include "qd/gameNet/matchSys/playerAdd.h"
#include "qd/gameNet/players.h"
#include "qd/gameNet/turnControl.h"

namespace qd {

namespace display = engine::display;
namespace native = engine::native;
namespace etime = engine::time;
using values::member;

namespace {

constexpr double kTileTop = 12;  // from the scroll view's top to the first row
constexpr double kRowGap = 12;
// Space above a button and below the last one. As a tile row already adds kRowGap under itself,
// the first button starts 22 below the tiles.
constexpr double kButtonGap = 10;

// The players gathered (entries that are not records skipped).
std::vector<Value*> groupPlayers(MatchSys& lobby) {
    // The pointers lead into the lobby's own array, so drawTiles can write into the records.
    // Adding or removing a player may leave them dangling; use them before the list changes.
    std::vector<Value*> out;
    Value& list = lobby.players();
    if (!list.is_array()) return out;
    for (Value& p : list) {
        if (p.is_object()) out.push_back(&p);
    }
    return out;
}

// Counts records alone, as groupPlayers does; a null game or one without a list counts as 0.
std::size_t playerCount(const GamePtr& game) {
    const Value* list = game ? game::getPlayerList(game) : nullptr;
    if (!list || !list->is_array()) return 0;
    return static_cast<std::size_t>(
        std::count_if(list->begin(), list->end(), [](const Value& p) { return p.is_object(); }));
}

// start.players: the players the game needs; nothing when the match names none.
std::optional<std::size_t> playersNeeded(const Value& matchData) {
    return values::toInteger<std::size_t>(member(member(matchData, "start"), "players"));
}

}  // namespace

void PlayerGroup::show(MatchSys& matchSys) {
    matchSys_ = &matchSys;
    // The result is ignored here, since updatePlayerList asks again and then skips the drawing.
    checkAutoStart();
    MatchUI& ui = matchSys.matchUI;
    if (!live(ui.contPlayerGroup) && live(ui.group) && live(ui.container)) {
        ui.contPlayerGroup = panelContainer(ui);
        std::weak_ptr<const int> life = alive_;
        // Registered together with the container, so showing a panel that still has one adds no
        // second listener. The weak token turns a notification into nothing once this object is
        // destroyed, as the callback holds a bare `this`.
        game::addGameListener(kNotifyId, kListenerId,
                              [this, life](const std::string& id, const GamePtr& g, const std::string& kind,
                                           const Value& data) {
                                  if (!life.expired()) gameNotifications(id, g, kind, data);
                              });
    }
    if (auto cont = live(ui.contPlayerGroup)) {
        cont->visible = true;
        cont->toFront();
    }
    if (auto scroll = live(matchSys.joinGroup)) scroll->visible = true;
    ui.mode = "playerGroup";
    updatePlayerList();
}

// An id that playerIdOf refuses leaves the list untouched. A player already there is not added
// twice, but the panel is still redrawn.
void PlayerGroup::addPlayerToGroup(const Value& player, MatchSys* matchSys) {
    if (!matchSys_) matchSys_ = matchSys;
    if (!matchSys_) return;
    const std::string id = playerIdOf(player);
    if (id.empty()) return;
    Value& list = matchSys_->players();
    if (!list.is_array()) list = Value::array();
    const bool there = std::any_of(list.begin(), list.end(),
                                   [&](const Value& p) { return players::sameId(member(p, "id"), id); });
    if (!there) list.push_back(player);
    updatePlayerList();
}

// A joined record that carries a "source" field is passed over, and the lobby's "newMatchGame" is
// used in its place; that one may be null.
GamePtr PlayerGroup::shownGame() const {
    const GamePtr& joined = matchSys_ ? matchSys_->gameData : nullptr;
    if (joined && joined->is_object() && !joined->contains("source")) return joined;
    return gameModel().newMatchGame;
}

void PlayerGroup::updatePlayerList() {
    if (!matchSys_) return;
    // Comes before the container check, so a notification can fire the automatic start while the
    // panel has no container.
    if (checkAutoStart()) return;
    MatchSys& ms = *matchSys_;
    MatchUI& ui = ms.matchUI;
    auto cont = live(ui.contPlayerGroup);
    if (!live(ui.group) || !cont) return;
    const std::string type = values::toText(member(ms.matchData, "type"));
    const std::size_t gathered = groupPlayers(ms).size();
    // A "start" match waits for a second player: with 1 gathered nothing is sent, with 2 the
    // create goes out. gameCreated is set before the call, so a redraw that happens inside it
    // cannot send a second request.
    if (!ms.gameCreated && type == "start" && gathered > 1) {
        ms.gameCreated = true;
        ms.goCreateGame();
    }
    // A "matchup" is requested for a player on their own; with 2 gathered this branch sends
    // nothing.
    if (!ms.gameCreated && type == "matchup" && gathered == 1) {
        ms.gameCreated = true;
        ms.goCreateMatchup();
    }
    // The requests above may have switched or closed the lobby.
    cont = live(ui.contPlayerGroup);
    auto group = live(ui.group);
    if (!group || !cont) return;

    // The scroll view is rebuilt on each redraw, so the old one has to go first or its tiles and
    // buttons would stay beneath the new ones.
    if (auto old = live(ms.joinGroup)) old->removeSelf();
    auto scroll = panelScrollView(*group, *cont);
    scroll->visible = cont->visible;
    ms.joinGroup = scroll;
    const double width = scroll->width();
    double bottom = kTileTop;
    // Tiles go before buttons: `bottom` carries the lowest point reached from one to the other,
    // and then gives the content height, which is at least the visible area.
    drawTiles(*scroll->content(), width, bottom);
    drawButtons(*scroll->content(), width / 2, cont->width() - 20, bottom);
    scroll->setContentSize(kScrollAreaWidth, std::max(kScrollAreaHeight, bottom + kButtonGap));
}

// Places the tiles in three columns inside side margins of 40. At a width of 320, c is 80 and a
// tile is 55 by 72; the columns centre on x 80, 160 and 240, the first row on y 48 and the second
// on y 132. `bottom` is then 96 after one row and 180 after two.
void PlayerGroup::drawTiles(display::Group& content, double width, double& bottom) {
    MatchSys& ms = *matchSys_;
    const GamePtr game = shownGame();
    const Value me = member(gameSystem().getMyPlayer(), "id");
    const double c = (width - 80) / 3;
    const double tileW = c - 25, tileH = c - 8;
    const auto& host = gameControl().gameSysObj;
    int place = 0;
    for (Value* player : groupPlayers(ms)) {
        // Counted before the tile is made, so a player the host draws no tile for still keeps a
        // number and leaves a gap in the grid.
        ++place;
        (*player)["idx"] = place;
        const Value& id = member(*player, "id");
        // Without a game to look in, the local player alone counts as ready.
        const bool ready = game ? game::getPlayerById(game, id) != nullptr : players::sameId(id, me);
        if (!host.getPlayerUnit) continue;
        PlayerUnitOptions options;
        options.status = ready ? "ready" : "waiting";
        auto tile = host.getPlayerUnit(*player, tileW, tileH, options);
        if (!tile) continue;
        // Three to a row.
        const int index = place - 1, row = index / 3, col = index % 3;
        tile->x = 40 + c * (col + 0.5);
        tile->y = kTileTop + tileH / 2 + row * (tileH + kRowGap);
        content.insert(tile);
        bottom = std::max(bottom, tile->y + tileH / 2 + kRowGap);
        if (!playerAdded.is_null() && players::sameId(id, playerAdded)) {
            // The newest player's tile pops.
            const double turn = engine::codec::randomReal(-12, 12);
            etime::transitionTo(tile, {.values = {{etime::Property::XScale, 1.2},
                                                  {etime::Property::YScale, 1.2},
                                                  {etime::Property::Rotation, turn}},
                                       .time = 150,
                                       .easing = etime::easing::outSine});
            // Starts at 160 ms, after the first transition has ended at 150 ms, so the two do not
            // pull at the same properties; it returns the tile to normal size and upright.
            etime::transitionTo(tile, {.values = {{etime::Property::XScale, 1},
                                                  {etime::Property::YScale, 1},
                                                  {etime::Property::Rotation, 0}},
                                       .time = 150,
                                       .delay = 160});
            if (auto img = childNamed(*tile, "img")) {
                etime::transitionTo(img, {.values = {{etime::Property::Alpha, 1}}, .time = 15});
            }
        }
    }
}

void PlayerGroup::drawButtons(display::Group& content, double x, double width, double& bottom) {
    MatchSys& ms = *matchSys_;
    const std::string type = values::toText(member(ms.matchData, "type"));
    const bool autoStart = values::isTrue(member(ms.matchData, "start"), "auto");
    const ButtonStyle style = accountscreens::buttonStyle("b1");
    const double h = style.height.value_or(35);
    std::weak_ptr<const int> life = alive_;
    // Yields the next button's centre and moves `bottom` to its lower edge. From a bottom of 96
    // with height 35, the centre is 123.5 and the new bottom 141.
    auto next = [&] {
        const double y = bottom + kButtonGap + h / 2;
        bottom = y + h / 2;
        return y;
    };
    if (type == "start" && !autoStart) {
        accountscreens::addActionButton(content, "START GAME", x, next(), width, [this, life] {
            if (!life.expired()) goStartThisGame();
        });
    }
    if (values::isTrue(member(ms.matchData, "invite"))) {
        const std::string caption = groupPlayers(ms).size() == 1 ? "Select Player" : "Add Player(s)";
        MatchSys* lobby = matchSys_;
        // The tap compares the captured lobby with the one now held, so a button made for one
        // controller does nothing after the group has been shown for another.
        accountscreens::addActionButton(content, caption, x, next(), width, [this, life, lobby] {
            if (!life.expired() && matchSys_ == lobby) lobby->showAddPlayer();
        });
    }
}

// Fires when the match is a "start" with "auto" set and the game holds the players it needs: with
// 4 needed, 3 give false and 4 send the start. A match that names no number does not start by
// itself.
bool PlayerGroup::checkAutoStart() {
    if (!matchSys_) return false;
    const Value& data = matchSys_->matchData;
    const Value& start = member(data, "start");
    if (values::toText(member(data, "type")) != "start" || !values::isTrue(start, "auto")) return false;
    const GamePtr game = gameModel().newMatchGame;
    const std::optional<std::size_t> need = playersNeeded(data);
    if (!game || !need || playerCount(game) < *need) return false;
    // "startgame" goes once per game; later checks only keep the panel from drawing.
    const Value& id = member(*game, "id");
    if (autoStarted_ && *autoStarted_ == id) return true;
    if (!goStartThisGame()) return false;
    // Stored after a successful start, so a refused one is tried again at the next check. The id
    // is kept, not the game, so a new game with another id can start in its turn.
    autoStarted_ = id;
    return true;
}

// Refuses with a message while no game has been requested, or while the game holds fewer players
// than needed. A match that names no number, or a game without a player list, skips the count.
// "matchGame" is set before that check and stays set when the start is refused.
bool PlayerGroup::goStartThisGame() {
    if (!matchSys_) return false;
    MatchSys& ms = *matchSys_;
    if (!ms.gameCreated) {
        accountscreens::showMessage("Start Game", "Add Player to start game...", "OK");
        return false;
    }
    GameModel& model = gameModel();
    model.matchGame = model.newMatchGame;
    const GamePtr game = model.newMatchGame;
    const std::optional<std::size_t> need = playersNeeded(ms.matchData);
    // Until the server's game has arrived it holds nobody to start with.
    if (!game || (need && game::getPlayerList(game) && playerCount(game) < *need)) {
        const std::string name = accountscreens::appName();
        accountscreens::showMessage(name,
                                    "Invite friends to play " + name +
                                        " with you.  Give your friends the game code above so they can join your game.",
                                    "OK", ms.matchUI.textFields);
        return false;
    }
    game::startGame(game);
    return true;
}

void PlayerGroup::gameNotifications(const std::string&, const GamePtr& game, const std::string& kind,
                                    const Value& data) {
    const GamePtr lobbyGame = gameModel().newMatchGame;
    // Notifications about other games are dropped. sameId refuses null ids, so two games that both
    // lack an id do not match either.
    if (!lobbyGame || !game || !players::sameId(member(*lobbyGame, "id"), member(*game, "id"))) return;
    if (kind == "player-turn") {
        loadGame();
        return;
    }
    // A notification without an id keeps the previous playerAdded. It is set before the redraw
    // because drawTiles reads it to pick the tile that pops.
    if (const Value& id = member(data, "id"); !id.is_null()) playerAdded = id;
    updatePlayerList();
}

void PlayerGroup::loadGame() {
    // Removed first, so a later turn notification cannot load the level a second time through this
    // listener.
    game::removeGameListener(kListenerId);
    GameModel& model = gameModel();
    model.matchGame = model.newMatchGame;
    if (app().game) app().game->loadLevel(kGameLevel);
}

// The container stays for the next show, but the scroll view is dropped; updatePlayerList builds a
// fresh one.
void PlayerGroup::hide() {
    if (!matchSys_) return;
    if (auto cont = live(matchSys_->matchUI.contPlayerGroup)) cont->visible = false;
    if (auto scroll = live(matchSys_->joinGroup)) scroll->removeSelf();
    matchSys_->joinGroup = {};
}

void PlayerGroup::close() {
    if (!matchSys_) return;
    if (auto cont = live(matchSys_->matchUI.contPlayerGroup)) cont->removeSelf();
    // Cleared before hide, which then finds no container and has just the scroll view left to
    // remove. The empty handle makes the next show build a new container.
    matchSys_->matchUI.contPlayerGroup = {};
    hide();
}

}  // namespace qd
