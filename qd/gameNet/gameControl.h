#pragma once
// The flow controller of the multiplayer client (module
// "qd.gameNet.gameControl"). It builds the local player's match record and
// asks for a new game or a matchup, turns create and join outcomes into
// "newMatchGame" and hands over to the lobby's hooks (or the host game's
// scenes), shows the create and join errors, and carries matchmaking between
// players over direct messages: invitations, and the active-game check with
// which a player asks a friend whether they are gathering a match.
//
// Who may learn or steer what:
// - an active-game answer is taken only from the friend who was asked, and
//   only while that check waits;
// - the local player's match code goes to any player whose active-game check
//   arrives while we gather a match: the code exists to be shared.
// The busy overlay "matchup" that a request shows always ends: when the game
// arrives, when a join succeeds, when a create fails or times out on the
// channel, 60 s after a matchup that brought no game, and when the lobby closes.
//
// The host game supplies its side of the match flow and the lobby's look as
// the module `gameSysObj` (GameSysObj below), installed with setGameSysObj.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "engine/time/timers.h"
#include "qd/gameNet/gameList.h"
#include "qd/util/values.h"

namespace qd {

class App;
class MatchSys;

// What a player tile of the lobby shows: the status in the group ("waiting"
// or "ready"), or whether a friend is online (the add-player panel).
struct PlayerUnitOptions {
    std::optional<std::string> status;
    std::optional<bool> online;
};

// The host game's module `gameSysObj`. Every member is optional; an absent
// one is skipped (and a tile that is not drawn is left out).
struct GameSysObj {
    // Completes the local match record in place before it is sent.
    std::function<void(Value& player, bool forMatch)> setupMatchPlayer;
    // The `params` of a create request (the lobby's match data), or of a
    // matchup (called with null).
    std::function<Value(const Value& matchData)> setupGameData;
    // Presents a received invitation; calling `answer` accepts it.
    std::function<void(const Value& invite, std::function<void()> answer)> inviteMessageReceived;
    // Draws the lobby's frame for a panel ("add", "list" or "group") before
    // the panel is built; it must leave matchUI.group and matchUI.container set.
    std::function<void(MatchSys& lobby, const std::string& which)> showPanel;
    // A display object for one player or friend, width x height, centred on
    // its origin; a child named "img" is its picture.
    std::function<std::shared_ptr<engine::display::Group>(const Value& player, double width, double height,
                                                          const PlayerUnitOptions& options)>
        getPlayerUnit;
    // The action of "Invite New Player"; `hide` are the lobby's text fields,
    // for an alert the host may show.
    std::function<void(const std::vector<engine::display::WeakHandle<engine::display::DisplayObject>>& hide)>
        sendNewPlayerFriendInvite;
};

class GameControl {
public:
    static constexpr double kHandOverMs = 5;         // create and join outcomes
    static constexpr double kJoinErrorMs = 10;       // the join error alert
    static constexpr double kInviteMs = 100;         // a received invitation
    static constexpr double kMatchupWaitMs = 60000;  // no game after a matchup (the channel's time-out)
    static constexpr std::size_t kMaxCodeLength = 64;
    static constexpr const char* kMatchupBusy = "matchup";  // the busy overlay of a request

    // Registers the direct-message listener "gameControl" and the list
    // listener "start".
    explicit GameControl(App& app);
    ~GameControl();
    GameControl(const GameControl&) = delete;
    GameControl& operator=(const GameControl&) = delete;

    // ---- requests -------------------------------------------------------------
    // Empties `sent`, shows the busy overlay "matchup" and sends "create"
    // with the local player alone and the host's params for the match data.
    void createNewGame(const Value& matchData);
    // The same with the host's matchup params and "matchup".
    void createNewMatchup(const Value& matchData);
    // The local player's match record: id and name, `dname` (the property
    // "myname"), the profile and the host game's own fields.
    Value buildMatchPlayer();

    // ---- invitations ------------------------------------------------------------
    // Sends {invite true, code (upper-cased), name} to the player and keeps it
    // in `sent` with `player`; nothing without a game or a code.
    void sendGameInvite(const GamePtr& game, const Value& player);
    // Accepts the current invitation: joins its match and adds the inviter as a friend.
    void inviteGameResponse();
    // Mark every accepted invitation with that code "*".
    void declineInvite(const std::string& code);
    void clearInvite(const std::string& code);
    // The live accepted invitations (stored back as `requests`); null when none.
    Value getInviteList();
    void resetSentInvites() { invites.sent = Value::array(); }
    void initSentInvites() {
        if (!invites.sent.is_array()) invites.sent = Value::array();
    }

    // ---- hand-overs ---------------------------------------------------------------
    // The lobby's hook when set, else the host's scene "main-start".
    void newGameCreated();
    // The lobby's hook when set, else the host's scene "main-join".
    void joinGame();
    void selectGame();  // the scene "main-select"

    // ---- listeners ------------------------------------------------------------------
    // The list listener "start": create and join outcomes.
    void gameListUpdatesNotify(const std::string& listenerId, const Value& data, const std::string& kind);
    // The direct-message listener "gameControl"; true for an invitation.
    bool messageReceived(const Value& message, const Value& payload);

    // ---- active-game check ------------------------------------------------------------
    // Opens a check of the friend (the add-player panel): `timer` is the
    // panel's wait, cancelled when an answer ends the check; `ended` is then
    // called (before the friend is added or the match joined).
    void openActiveGameCheck(const Value& player, std::weak_ptr<MatchSys> lobby, engine::time::TimerId timer = 0,
                             std::function<void()> ended = {});
    // Drops a waiting check (and cancels its wait).
    void endActiveGameCheck();

    // ---- state ------------------------------------------------------------------------
    struct Invites {
        Value sent;                       // null until the lobby first opens; then a list
        Value requests = Value::array();  // accepted invitations, "*" for cleared ones
    };
    Invites invites;
    Value currentInvite;  // the last invitation received (one slot)
    std::function<void()> newGameCreatedFunc;
    std::function<void()> joinGameFunc;
    bool startMatchMe = false;
    struct ActiveGameCheck {
        Value player;  // the friend asked
        std::weak_ptr<MatchSys> matchSys;
        engine::time::TimerId timer = 0;
        std::function<void()> ended;
    };
    std::optional<ActiveGameCheck> waitingFriendActiveCheck;
    GameSysObj gameSysObj;

    // Ends the busy wait "matchup" of a request (the lobby closes).
    void endMatchupWait();

private:
    // `deadline`: end the wait with "Unable to start game" when no game came
    // within kMatchupWaitMs (a matchup, whose answer tells nothing).
    void showMatchupWait(bool deadline);

    App& app_;
    engine::time::TimerId matchupTimer_ = 0;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// The flow controller of the application object, loaded on first use.
GameControl& gameControl();
// Installs the host game's module (loading the flow controller).
void setGameSysObj(GameSysObj host);

}  // namespace qd
