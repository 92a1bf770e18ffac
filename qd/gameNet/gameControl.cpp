/*
 * Drives a match from the player's request to the hand-over to a scene. Requests build the local
 * player's record, put up the busy wait and go out through gameSystem(); results come back as
 * game-list notifications, which store the game in the model's newMatchGame, end the wait and call
 * the hand-over after a delay. Friends' messages arrive separately and carry invitations or
 * active-game checks, both of which can lead to joinMatchup. The matchup timer and the busy
 * overlay belong together, and so do currentInvite and the requests list it is filed in when
 * accepted.
 */
#include "qd/gameNet/gameControl.h"

#include <algorithm>
#include <cctype>

#include "engine/native/alert.h"
#include "qd/account/account.h"
#include "qd/account/friend.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gameNet/activity.h"
#include "qd/gameNet/gameMessages.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "qd/gameNet/players.h"
#include "qd/sceneNames.h"

namespace qd {

using values::member;
using values::toText;

namespace {

constexpr const char* kMessageListener = "gameControl";
constexpr const char* kListListener = "start";
// Takes the place of a dealt-with invitation in invites.requests; being text and not an object, it
// is skipped there and swept out by getInviteList.
const std::string kTombstone = "*";

// A match code from outside: a non-empty text or number of bounded length;
// "" when unusable.
std::string codeOf(const Value& v) {
    if (!v.is_string() && !v.is_number()) return {};
    std::string s = toText(v);
    // An overlong code is refused whole, since a shortened one could name a different match.
    return s.size() > GameControl::kMaxCodeLength ? std::string() : s;
}

// The upper-cased match code of a game ("" when it has none).
std::string gameCode(const GamePtr& game) {
    if (!game) return {};
    return values::upperAscii(codeOf(member(member(*game, "meta"), "code")));
}

// The listed record of a game from a notification, so that "newMatchGame" is
// the one record the game list keeps (listed right after "create").
GamePtr listedOrNew(const Value& data) {
    // A game the list does not hold yet gets a record of its own, which the delayed "create" step
    // swaps for the listed one.
    if (GamePtr g = gameList::getGameData(member(data, "id"))) return g;
    return std::make_shared<Value>(data);
}

}  // namespace

GameControl::GameControl(App& app) : app_(app) {
    gameMessages::addListener(kMessageListener, [this](const Value& message, const Value& payload) {
        messageReceived(message, payload);
    });
    gameList::addListener(kListListener, [this](const std::string& id, const Value& data, const std::string& kind) {
        gameListUpdatesNotify(id, data, kind);
    });
}

GameControl::~GameControl() {
    if (matchupTimer_) engine::time::cancelTimer(matchupTimer_);
}

// ---- requests ---------------------------------------------------------------------

Value GameControl::buildMatchPlayer() {
    const Value& me = gameSystem().getMyPlayer();
    Value player = {{"id", member(me, "id")}, {"name", member(me, "name")}, {"dname", app_.getProp("myname")}};
    acc().attachProfileData(player);
    // The host's hook runs last, so it can change or add to what was filled in above.
    if (gameSysObj.setupMatchPlayer) gameSysObj.setupMatchPlayer(player, true);
    return player;
}

void GameControl::showMatchupWait(bool deadline) {
    activity().show(kMatchupBusy);
    // An earlier deadline has to go even when no new one is armed, or it would break into this
    // wait with its alert.
    if (matchupTimer_) engine::time::cancelTimer(matchupTimer_);
    matchupTimer_ = 0;
    // A create has the channel's time-out, whose failure ends the wait. A
    // matchup's answer says nothing: no game within the same time means the
    // request failed somewhere on the way, and the player must not be left
    // behind the wait.
    if (!deadline) return;
    matchupTimer_ = engine::time::after(
        kMatchupWaitMs,
        [this] {
            matchupTimer_ = 0;
            if (!activity().isOpen(kMatchupBusy)) return;
            activity().clear(std::string(kMatchupBusy));
            app_.showAlert("Game", "Unable to start game", Value::array({"OK"}));
        },
        alive_);
}

void GameControl::endMatchupWait() {
    if (matchupTimer_) engine::time::cancelTimer(matchupTimer_);
    matchupTimer_ = 0;
    activity().clear(std::string(kMatchupBusy));
}

void GameControl::createNewGame(const Value& matchData) {
    resetSentInvites();
    // The wait goes up before the request, so an answer that comes at once finds it there to end.
    showMatchupWait(false);
    const Value player = buildMatchPlayer();
    const Value params = gameSysObj.setupGameData ? gameSysObj.setupGameData(matchData) : Value::object();
    gameSystem().startNewGame(params, Value::array({player}));
}

void GameControl::createNewMatchup(const Value&) {
    resetSentInvites();
    showMatchupWait(true);
    const Value player = buildMatchPlayer();
    const Value params = gameSysObj.setupGameData ? gameSysObj.setupGameData(Value()) : Value::object();
    gameSystem().startMatchup(params, Value::array({player}));
}

// ---- invitations ---------------------------------------------------------------------

void GameControl::sendGameInvite(const GamePtr& game, const Value& player) {
    if (!game) return;
    const std::string code = gameCode(game);
    if (code.empty()) {
        print("gameControl: no match code to invite with");
        return;
    }
    Value invite = {{"invite", true}, {"code", code}, {"name", member(gameSystem().getMyPlayer(), "name")}};
    // An invitation that could not be sent is not recorded; the player record is added afterwards,
    // for the local list and not for the receiver.
    if (!gameMessages::sendMessage(member(player, "id"), invite)) return;
    invite["player"] = player;
    initSentInvites();
    invites.sent.push_back(std::move(invite));
}

void GameControl::inviteGameResponse() {
    // Works on a copy, so a newer invitation replacing currentInvite does not change this one
    // halfway.
    const Value invite = currentInvite;
    if (!invite.is_object()) return;
    if (!invites.requests.is_array()) invites.requests = Value::array();
    invites.requests.push_back(invite);
    const std::string code = codeOf(member(invite, "code"));
    if (code.empty()) return;
    const std::string from = userIdText(member(invite, "id"));
    if (!from.empty()) friends().add(from);
    // Marks the entry just filed, and others with the same code, as dealt with before the join
    // goes out.
    clearInvite(code);
    gameSystem().joinMatchup(code, buildMatchPlayer());
}

void GameControl::declineInvite(const std::string& code) { clearInvite(code); }

// Overwrites in place, so the list keeps its length until getInviteList runs: clearing "AB12" from
// invitations AB12 and CD34 leaves "*" and CD34, and the next listing returns CD34 alone. The code
// must match in case too.
void GameControl::clearInvite(const std::string& code) {
    if (!invites.requests.is_array()) return;
    for (Value& r : invites.requests)
        if (r.is_object() && codeOf(member(r, "code")) == code) r = kTombstone;
}

Value GameControl::getInviteList() {
    Value live = Value::array();
    if (invites.requests.is_array())
        for (const Value& r : invites.requests)
            if (r.is_object() && !codeOf(member(r, "code")).empty()) live.push_back(r);
    // Reading the list also tidies it: marks and entries without a usable code are gone from the
    // store afterwards. An empty result is returned as null, not as an empty list.
    invites.requests = live;
    return live.empty() ? Value() : live;
}

// ---- hand-overs --------------------------------------------------------------------------

void GameControl::newGameCreated() {
    if (newGameCreatedFunc) {
        const auto hook = newGameCreatedFunc;  // a copy: the hook may replace itself
        hook();
    } else {
        app_.gotoScene(kSceneMainStart);
    }
}

void GameControl::joinGame() {
    if (joinGameFunc) {
        const auto hook = joinGameFunc;
        hook();
    } else {
        app_.gotoScene(kSceneMainJoin);
    }
}

void GameControl::selectGame() { app_.gotoScene(kSceneMainSelect); }

// ---- listeners ---------------------------------------------------------------------------------

void GameControl::gameListUpdatesNotify(const std::string&, const Value& data, const std::string& kind) {
    GameModel& model = gameModel();
    if (kind == "create") {
        if (!data.is_object()) return;
        model.newMatchGame = listedOrNew(data);
        endMatchupWait();
        // The id is captured by value because data belongs to the notification and may be gone
        // when the timer fires.
        engine::time::after(
            kHandOverMs,
            [this, id = member(data, "id")] {
                // The list holds the game by now: keep its record.
                if (GamePtr listed = gameList::getGameData(id)) gameModel().newMatchGame = listed;
                newGameCreated();
            },
            alive_);
    } else if (kind == "create-err") {
        endMatchupWait();
        app_.showAlert("Game", "Unable to start game", Value::array({"OK"}));
    } else if (kind == "join") {
        if (!data.is_object()) return;
        model.newMatchGame = listedOrNew(data);
        endMatchupWait();  // the player is in a game: no request of theirs is waited for any more
        engine::time::after(
            kHandOverMs, [this] { joinGame(); }, alive_);
    } else if (kind == "join-err") {
        const std::string reason = toText(member(data, "reason"));
        engine::time::after(
            kJoinErrorMs, [reason] { engine::native::showAlert("Match", "Unable to join match.." + reason, {"OK"}); },
            alive_);
    }
}

bool GameControl::messageReceived(const Value& message, const Value& payload) {
    const Value& from = member(message, "p");
    if (values::isTrue(payload, "invite")) {
        currentInvite = payload;
        // The sender comes from the message itself and overwrites an id the payload may carry.
        currentInvite["id"] = from;
        currentInvite["t"] = member(message, "t");
        engine::time::after(
            kInviteMs,
            [this] {
                if (gameSysObj.inviteMessageReceived)
                    gameSysObj.inviteMessageReceived(currentInvite, [this] { inviteGameResponse(); });
            },
            alive_);
        return true;
    }
    const std::string type = toText(member(payload, "type"));
    if (type == "activeGameCheck") {
        Value answer = {{"type", "activeGameResponse"}, {"player", member(gameSystem().getMyPlayer(), "id")}};
        // The code exists to be shared: whoever asks while we gather gets it.
        const GamePtr& game = gameModel().newMatchGame;
        // A code goes along only while startMatchMe is set and the game has its "meta" entry;
        // without one the answer is still sent, and the asker can then add this player to the
        // lobby.
        if (startMatchMe && game && values::find(*game, "meta")) {
            const std::string code = gameCode(game);
            if (!code.empty()) answer["code"] = code;
        }
        gameMessages::sendMessage(from, answer);
    } else if (type == "activeGameResponse") {
        // Only the friend asked may answer, and only while the check waits.
        if (!waitingFriendActiveCheck || !players::sameId(member(waitingFriendActiveCheck->player, "id"), from) ||
            userIdText(from).empty()) {
            print("gameControl: an active-game answer nobody waits for, dropped");
            return false;
        }
        // The check is moved out and cleared before ended() runs, so a check opened by that
        // callback is not wiped by this one.
        ActiveGameCheck check = std::move(*waitingFriendActiveCheck);
        waitingFriendActiveCheck.reset();
        if (check.timer) engine::time::cancelTimer(check.timer);
        if (check.ended) check.ended();
        const std::string code = codeOf(member(payload, "code"));
        // A friend who answers with code "ab12" is joined as "AB12"; a friend without a code is
        // put into the lobby, if it still exists.
        if (!code.empty()) {
            gameSystem().joinMatchup(values::upperAscii(code), buildMatchPlayer());
        } else if (auto lobby = check.matchSys.lock()) {
            lobby->addPlayerToGroup(check.player);
        }
    }
    return false;
}

// ---- active-game check ---------------------------------------------------------------------------

void GameControl::openActiveGameCheck(const Value& player, std::weak_ptr<MatchSys> lobby, engine::time::TimerId timer,
                                      std::function<void()> ended) {
    // One check waits at a time: opening another drops the earlier one and its timer without
    // calling its ended callback. The timer passed in is cancelled by this object from here on.
    endActiveGameCheck();
    waitingFriendActiveCheck = ActiveGameCheck{player, std::move(lobby), timer, std::move(ended)};
}

void GameControl::endActiveGameCheck() {
    if (!waitingFriendActiveCheck) return;
    if (waitingFriendActiveCheck->timer) engine::time::cancelTimer(waitingFriendActiveCheck->timer);
    waitingFriendActiveCheck.reset();
}

// ---- the module --------------------------------------------------------------------------------

GameControl& gameControl() {
    App& a = app();
    // The constructor registers the message and game-list listeners, so they are in place from the
    // first call on.
    if (!a.gameControl) a.gameControl = std::make_shared<GameControl>(a);
    return *a.gameControl;
}

// Replaces the whole set of hooks; one left empty falls back to the behaviour without it.
void setGameSysObj(GameSysObj host) { gameControl().gameSysObj = std::move(host); }

}  // namespace qd
