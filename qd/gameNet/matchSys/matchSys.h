#pragma once
// The match lobby's controller (module "qd.gameNet.matchSys.matchSys"): the
// overlay "qd.gameNet.matchSys.matchSetup" in which the local player gathers
// the players of a new game, waits for a matchup, or looks at a game just
// joined, until play begins. It keeps the lobby's state and switches among
// three panels: the player group (qd/gameNet/matchSys/playerGroup.h), add
// player (playerAdd.h) and the friend list (playerList.h). The host game
// opens it with start() and draws its frame and the player tiles through its
// `gameSysObj` (qd/gameNet/gameControl.h).
//
// Loading the controller installs its hooks into the flow controller, so
// create and join outcomes come back to the lobby instead of going to the
// host game's scenes.
//
// The match data (`matchData`):
//   type     "start": gather friends into a new game (opens on add player);
//            "matchup": the server pairs players (opens on the group);
//            "join": a game just joined (opens on the group; made by the lobby)
//   players  the group; for "start" and "matchup" the local player first. In
//            "join" mode the group is the joined game's own player list:
//            players() reads it there, so players the game gains show.
//   start    {auto, players}: start by itself once the game holds `players`
//   invite   true: the group panel offers the add-player button
//
// The panels are the controller's own `playerGroup`, `playerAdd` and
// `playerList` (the friend list reuses the add-player panel's tap handler).

#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.h"
#include "qd/gameNet/gameList.h"
#include "qd/sceneNames.h"
#include "qd/util/values.h"

namespace engine::native {
class ScrollView;
}

namespace qd {

class App;
class PlayerGroup;
class PlayerAdd;
class PlayerList;
namespace ui {
class StyledTextField;
}

// The lobby's UI record. Every handle is weak: the objects belong to the
// overlay's view.
struct MatchUI {
    using Weak = engine::display::WeakHandle<engine::display::DisplayObject>;

    engine::display::WeakHandle<engine::display::Group> outerGroup;  // the overlay's view
    // Set by the host's showPanel at every switch: where the panels go and
    // the object whose size and position every panel takes.
    engine::display::WeakHandle<engine::display::Group> group;
    Weak container;
    // A group the host's showPanel may make; removed before each switch.
    engine::display::WeakHandle<engine::display::Group> tgroup;
    // The native text fields that alerts hide; emptied at each switch.
    std::vector<Weak> textFields;
    std::string mode;  // "playerGroup", "playerAdd" or "playerList"
    engine::display::WeakHandle<engine::display::Container> contPlayerGroup, contPlayerAdd, contPlayerList;
    engine::display::WeakHandle<ui::StyledTextField> playercode;  // the add panel's code field
    engine::display::WeakHandle<engine::native::ScrollView> friendScroll;
};

class MatchSys : public std::enable_shared_from_this<MatchSys> {
public:
    static constexpr const char* kOverlay = kOverlayMatchSetup;

    // Installs the hooks `newGameCreatedFunc` and `joinGameFunc` of the flow controller.
    explicit MatchSys(App& app);
    ~MatchSys();
    MatchSys(const MatchSys&) = delete;
    MatchSys& operator=(const MatchSys&) = delete;

    // Resets the lobby for the match and shows the overlay.
    void start(const Value& matchData);
    // Called by the overlay as it shows: keeps the record and shows the first
    // panel ("start": add player; "matchup", "join": the group).
    void startUI(MatchUI ui);

    // Switches to "add", "list" or "group": closes the current panel, lets the
    // host draw the frame, then builds the panel asked for anew.
    void showPanel(const std::string& which);
    void showAddPlayer() { showPanel("add"); }
    void showPlayerList() { showPanel("list"); }
    void showGameGroup() { showPanel("group"); }
    // Adds the player to the group and shows the group panel.
    void addPlayerToGroup(const Value& player);
    // The lobby's back and close action: the group leaves the game and hides
    // the lobby; the friend list goes to the group, add player to the list.
    bool closePanel();
    // Closes the friend list or the add-player panel when it is shown.
    void closeCurrentPanel();
    // Leaves the lobby's game and goes home.
    void leaveMatch();
    // Drops a waiting active-game check (the lobby starts anew or closes).
    void endActiveGameCheck();
    void goCreateGame();
    void goCreateMatchup();

    // The flow controller's hooks: after a create, the invitations go out to
    // the gathered players; after a join the lobby shows the joined game.
    void gameCreatedFunc();
    void joinGameFunc();

    // The group's players (in "join" mode the joined game's own list).
    Value& players();

    // ---- state ------------------------------------------------------------------
    Value matchData = Value::object();
    GamePtr gameData;  // the joined game in "join" mode
    bool gameCreated = false;
    engine::display::WeakHandle<engine::native::ScrollView> joinGroup;  // the group panel's scroll view
    MatchUI matchUI;
    std::shared_ptr<PlayerGroup> playerGroup;
    std::shared_ptr<PlayerAdd> playerAdd;
    std::shared_ptr<PlayerList> playerList;

private:
    void leaveGame();
    App& app_;
};

// Registers the overlay "qd.gameNet.matchSys.matchSetup" unless a scene of
// that name is registered already.
void registerMatchSetup();

// The lobby controller of the application object, loaded on first use.
MatchSys& matchSys();
// The controller's shared handle (for records that must not keep it alive).
std::shared_ptr<MatchSys> matchSysHandle();

}  // namespace qd
