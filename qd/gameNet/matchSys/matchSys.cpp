/*
 * Runs the lobby by its stored match data and mode: start() resets the state and raises the
 * overlay, whose scene calls startUI() with its view record, and from then on panels change
 * through showPanel(). The match type picks the first panel and, together with gameData, decides
 * which list players() treats as the group. Create and join outcomes arrive through the two hooks
 * set in the constructor; a join feeds back into start() with the type "join".
 */
#include "qd/gameNet/matchSys/matchSys.h"

#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameControl.h"
#include "qd/gameNet/matchSys/playerAdd.h"
#include "qd/gameNet/matchSys/playerGroup.h"
#include "qd/gameNet/matchSys/playerList.h"

namespace qd {

using values::member;
using values::toText;

MatchSys::MatchSys(App& app)
    : playerGroup(std::make_shared<PlayerGroup>()),
      playerAdd(std::make_shared<PlayerAdd>()),
      playerList(std::make_shared<PlayerList>()),
      app_(app) {
    // The hooks look the controller up when they run and capture nothing. They must not run before
    // this constructor returns: matchSysHandle() stores the object only afterwards and would build
    // another one.
    GameControl& control = gameControl();
    control.newGameCreatedFunc = [] { matchSys().gameCreatedFunc(); };
    control.joinGameFunc = [] { matchSys().joinGameFunc(); };
}

MatchSys::~MatchSys() = default;

void MatchSys::start(const Value& data) {
    GameControl& control = gameControl();
    control.initSentInvites();
    control.startMatchMe = false;
    const std::string type = toText(member(data, "type"));
    if (type == "start" || type == "matchup") {
        gameModel().newMatchGame = nullptr;
        gameData = nullptr;
        gameCreated = false;
        control.startMatchMe = true;
    } else {
        gameCreated = true;
    }
    joinGroup.reset();
    matchUI.friendScroll.reset();
    endActiveGameCheck();
    // Must be set before the overlay is raised, because startUI() reads the type from it. Data
    // that is not an object becomes an empty one, which opens the group panel.
    matchData = data.is_object() ? data : Value::object();
    registerMatchSetup();
    SceneOptions options;
    options.isModal = true;
    app_.showOverlay(kOverlay, options);
}

void MatchSys::startUI(MatchUI ui) {
    matchUI = std::move(ui);
    const std::string type = toText(member(matchData, "type"));
    if (type == "start") showAddPlayer();
    else showGameGroup();
}

void MatchSys::showPanel(const std::string& which) {
    closeCurrentPanel();
    if (auto t = matchUI.tgroup.lock()) t->removeSelf();
    matchUI.tgroup.reset();
    const GameSysObj host = gameControl().gameSysObj;  // a copy: the host may replace its module
    if (host.showPanel) host.showPanel(*this, which);
    // All three are closed after the host has drawn its frame, so the one shown next is built
    // against the new group and container.
    playerGroup->close();
    playerAdd->close();
    playerList->close();
    // Emptied before the new panel is built, since add player appends its code field while
    // building.
    matchUI.textFields.clear();
    if (which == "add") playerAdd->show(*this);
    else if (which == "list") playerList->show(*this);
    else if (which == "group") playerGroup->show(*this);
}

void MatchSys::endActiveGameCheck() {
    playerAdd->dropActiveCheck();
    gameControl().endActiveGameCheck();
}

void MatchSys::addPlayerToGroup(const Value& player) {
    playerGroup->addPlayerToGroup(player, this);
    showGameGroup();
}

void MatchSys::leaveGame() {
    if (GamePtr game = gameModel().newMatchGame)
        game::setGameProp(game, Value(), "remove", "player", "play", "true", true);
}

// Steps back one panel per call: from add player, the first call shows the list, the second the
// group, and the third leaves the game and hides the lobby.
bool MatchSys::closePanel() {
    if (matchUI.mode == "playerGroup") {
        leaveGame();
        app_.hideOverlay();
    } else if (matchUI.mode == "playerList") {
        playerList->close();
        showGameGroup();
    } else if (matchUI.mode == "playerAdd") {
        playerAdd->close();
        showPlayerList();
    }
    return true;
}

void MatchSys::closeCurrentPanel() {
    if (matchUI.mode == "playerList") playerList->close();
    else if (matchUI.mode == "playerAdd") playerAdd->close();
}

void MatchSys::leaveMatch() {
    if (gameModel().newMatchGame) {
        gameModel().matchGame = nullptr;
        leaveGame();
    }
    app_.goHome();
}

void MatchSys::goCreateGame() { gameControl().createNewGame(matchData); }
void MatchSys::goCreateMatchup() { gameControl().createNewMatchup(matchData); }

void MatchSys::gameCreatedFunc() {
    GameControl& control = gameControl();
    const GamePtr game = gameModel().newMatchGame;
    const Value group = players();  // a copy: the group may grow while the invitations go out
    // Index 0 is skipped because the local player comes first: a group of three sends two
    // invitations, a group of one sends none.
    for (std::size_t i = 1; i < group.size(); ++i) control.sendGameInvite(game, group[i]);
    activity().clear();
}

void MatchSys::joinGameFunc() {
    const GamePtr game = gameModel().newMatchGame;
    if (!game) return;
    // Set before start(), which leaves gameData alone for "join"; players() then works on this
    // game's list and not on the copy passed in the match data.
    gameData = game;
    Value& list = (*game)["players"];
    if (!list.is_array()) list = Value::array();
    start({{"type", "join"}, {"players", list}});
}

// Returns a live reference, so changes reach the match data or the joined game directly. A missing
// or non-array list is replaced by an empty array first.
Value& MatchSys::players() {
    Value* list = &matchData["players"];
    if (gameData && toText(member(matchData, "type")) == "join") list = &(*gameData)["players"];
    if (!list->is_array()) *list = Value::array();
    return *list;
}

MatchSys& matchSys() { return *matchSysHandle(); }

std::shared_ptr<MatchSys> matchSysHandle() {
    App& a = app();
    if (!a.matchSys) a.matchSys = std::make_shared<MatchSys>(a);
    return a.matchSys;
}

}  // namespace qd
