#pragma once
// The lobby's player group (module "qd.gameNet.matchSys.playerGroup"): the
// players gathered for the match as tiles drawn by the host game, each
// "waiting" or "ready"; it requests the lobby's game (a create, or a
// matchup) as soon as the group allows, offers "START GAME" and the way to
// the add-player panel, starts the game by itself when the match asks for an
// automatic start, and enters the game on its first turn.
//
// A player is "ready" once the game shown (the lobby's joined game, else
// "newMatchGame") holds them; the game listener "startingGame_friends"
// redraws the panel on every change of that game.

#include <memory>
#include <optional>
#include <string>

#include "engine/display/display.h"
#include "qd/gameNet/gameList.h"

namespace qd {

class MatchSys;

class PlayerGroup {
public:
    static constexpr const char* kNotifyId = "star";
    static constexpr const char* kListenerId = "startingGame_friends";
    // The level of the host game's level set that shows the game.
    static constexpr int kGameLevel = 1001;

    // Shows the panel for that controller (made when it has no container yet).
    void show(MatchSys& matchSys);
    // Adds the player (unless one with that id is there) and redraws; the
    // controller is taken when none is held yet.
    void addPlayerToGroup(const Value& player, MatchSys* matchSys);
    void updateGroupDisplay() { updatePlayerList(); }
    void updatePlayerList();
    // True when the automatic start has fired (the panel then draws nothing).
    bool checkAutoStart();
    // The action of "START GAME": true when "startgame" was sent.
    bool goStartThisGame();
    void gameNotifications(const std::string& listenerId, const GamePtr& game, const std::string& kind,
                           const Value& data);
    // Enters the game: level kGameLevel with "matchGame" set.
    void loadGame();
    // Hides the container and removes the scroll view.
    void hide();
    // Removes the container, then hides.
    void close();

    // The user id named by the last "player-add" or "player-remove" of the lobby's game.
    Value playerAdded;

private:
    // The game whose players count as "ready".
    GamePtr shownGame() const;
    void drawTiles(engine::display::Group& content, double width, double& bottom);
    void drawButtons(engine::display::Group& content, double x, double width, double& bottom);

    MatchSys* matchSys_ = nullptr;
    // The game the automatic start has sent "startgame" for (sent once per game).
    std::optional<Value> autoStarted_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace qd
