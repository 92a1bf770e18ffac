// The lobby's player group: when it requests the game or the matchup, who
// shows "ready", the tile of a new player, START GAME and the automatic
// start, and entering the game on its first turn.
#include <gtest/gtest.h>

#include "lobby_panels_support.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/matchSys/panels.h"
#include "qd/gameNet/players.h"

namespace {

using namespace panelstest;
using qd::Value;

// Tests here can play the server themselves: they put a game in place and change it through
// qd::game, whose notifications the group panel listens to.
class LobbyGroup : public LobbyPanels {
protected:
    Value player(const fixtures::StandInUser& u) const { return {{"id", u.id}, {"name", u.name}}; }
    // The server's game for the lobby: the local player in it, then `others`.
    qd::GamePtr serverGame(const std::vector<fixtures::StandInUser>& others = {}, const std::string& id = "g1") {
        // The local player comes first and is always in the game, so serverGame({bob}) holds two
        // players.
        Value players = Value::array({player(ann)});
        for (const auto& u : others) players.push_back(player(u));
        // The game is stored directly, with no request or answer, and then becomes the lobby's
        // game through newMatchGame. A second call replaces the lobby's game.
        auto game = qd::gameList::putGameData({{"id", id}, {"players", players}, {"meta", {{"code", "abc123"}}}});
        qd::gameModel().newMatchGame = game;
        return game;
    }
    // Each entry is a player's id and tile state, such as "<id>:ready", in the order of the tiles.
    std::vector<std::string> groupTiles() { return tileStates(groupView()); }
};

TEST_F(LobbyGroup, StartModeRequestsTheGameOnceAndPlayersTurnReadyAsTheGameGetsThem) {
    const auto bob = befriend("bob"), cat = befriend("cat");
    openLobby({{"type", "start"}, {"start", {{"players", 2}}}, {"invite", true}});
    EXPECT_EQ(mode(), "playerAdd");

    // The create request stays unanswered, so there is no game yet and bob's tile can be seen
    // waiting.
    holdCreates = true;
    lobby().addPlayerToGroup(player(bob));
    settle(100);
    EXPECT_EQ(mode(), "playerGroup");
    // Bob is the second player, and gathering him is what sends the create.
    ASSERT_TRUE(pump([&] { return gamespace("create").size() == 1; }));
    // No game yet: only the local player is ready.
    EXPECT_EQ(groupTiles(), (std::vector<std::string>{ann.id + ":ready", bob.id + ":waiting"}));
    EXPECT_TRUE(findText(*groupView(), "START GAME"));
    EXPECT_TRUE(findText(*groupView(), "Add Player(s)"));

    // A third player arriving while the request is still open must not send another.
    lobby().addPlayerToGroup(player(cat));
    settle(300);
    EXPECT_EQ(gamespace("create").size(), 1u);
    EXPECT_EQ(groupTiles().size(), 3u);

    // The server adds bob to the lobby's game: his tile turns ready and pops.
    auto game = serverGame();
    qd::game::addPlayer(game, player(bob));
    // 100 ms falls in the middle of the pop, while the tile is still enlarged and turned; after
    // 400 ms more it must be back at rest.
    host.advance(100);
    EXPECT_EQ(groupTiles(), (std::vector<std::string>{ann.id + ":ready", bob.id + ":ready", cat.id + ":waiting"}));
    // Fetched after the tiles have turned ready, since a redraw may replace the tile objects.
    auto* bobTile = tiles(groupView())[1];
    EXPECT_GT(bobTile->xScale, 1.05);
    EXPECT_NE(bobTile->rotation, 0);
    host.advance(400);
    EXPECT_DOUBLE_EQ(bobTile->xScale, 1);
    EXPECT_DOUBLE_EQ(bobTile->rotation, 0);
    EXPECT_DOUBLE_EQ(qd::childNamed(*bobTile, "img")->alpha, 1);
    EXPECT_DOUBLE_EQ(qd::childNamed(*tiles(groupView())[2], "img")->alpha, 0.85);  // cat's does not pop
    // A notification of another game changes nothing.
    auto other = qd::gameList::putGameData({{"id", "g2"}, {"players", Value::array()}});
    // The same pointer afterwards shows that the tiles were not rebuilt, which comparing their
    // states alone would miss.
    auto* before = tiles(groupView())[0];
    qd::game::addPlayer(other, player(cat));
    EXPECT_EQ(tiles(groupView())[0], before);
}

TEST_F(LobbyGroup, MatchupAsksOnceAndAJoinedGameShowsEveryoneReadyInRowsOfThree) {
    openLobby({{"type", "matchup"}});
    ASSERT_TRUE(pump([&] { return server.framesOf("matchup").size() == 1; }));
    // Updating the list by hand gives the panel a second chance to ask; the count must stay at
    // one.
    lobby().playerGroup->updatePlayerList();
    settle(200);
    EXPECT_EQ(server.framesOf("matchup").size(), 1u);
    EXPECT_FALSE(findText(*groupView(), "START GAME"));

    // A game of four joined: the group is the game's own list, every player ready.
    const auto bob = befriend("bob"), cat = befriend("cat"), dan = befriend("dan");
    // The joined game must be in place first, because joinGameFunc takes no argument.
    serverGame({bob, cat, dan}, "g4");
    lobby().joinGameFunc();
    settle(300);
    EXPECT_EQ(mode(), "playerGroup");
    EXPECT_EQ(groupTiles(),
              (std::vector<std::string>{ann.id + ":ready", bob.id + ":ready", cat.id + ":ready", dan.id + ":ready"}));
    auto t = tiles(groupView());
    // Tiles 0 and 2 share the first row; tile 3 starts the next one, straight below tile 0.
    EXPECT_EQ(t[0]->y, t[2]->y);
    EXPECT_LT(t[0]->x, t[1]->x);
    EXPECT_GT(t[3]->y, t[0]->y);
    EXPECT_EQ(t[3]->x, t[0]->x);
    // idx counts from 1, so the fourth player has 4. The default of 0 makes a missing idx fail.
    EXPECT_EQ(lobby().players()[3].value("idx", 0), 4);
}

TEST_F(LobbyGroup, StartGameWaitsForTheRequestAndForEnoughPlayersThenSendsStartgame) {
    const auto bob = befriend("bob"), cat = befriend("cat");
    openLobby({{"type", "start"}, {"start", {{"players", 3}}}});
    lobby().showGameGroup();
    settle(100);
    // Ann is alone and no game has been requested yet, which gives a different alert from the two
    // tries below.
    tapButton(groupView(), "START GAME");
    auto alert = modalAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title, "Start Game");
    EXPECT_EQ(alert->text, "Add Player to start game...");
    pressModal("OK");

    // Requested, but refused: there is no game to start; then one that holds two of three.
    failCreates = true;
    lobby().addPlayerToGroup(player(bob));
    // Waiting for the busy overlay to close as well makes sure the refusal has been handled before
    // its alert is read.
    ASSERT_TRUE(pump([&] { return gamespace("create").size() == 1 && !qd::activity().isOpen(); }));
    auto refused = modalAlert();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, "Unable to start game");
    pressModal("OK");
    // The first pass has no game at all, the second has ann and bob where three are needed. Both
    // must give the same alert and send nothing.
    for (bool arrived : {false, true}) {
        SCOPED_TRACE(arrived);
        if (arrived) serverGame({bob});
        tapButton(groupView(), "START GAME");
        alert = modalAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title, "Brevola Mobile");
        EXPECT_EQ(alert->text,
                  "Invite friends to play Brevola Mobile with you.  Give your friends the game code above so they "
                  "can join your game.");
        pressModal("OK");
    }
    // The lobby's game is already the match game although the start was turned down, so matchGame
    // being set does not mean that startgame was sent.
    EXPECT_EQ(qd::gameModel().matchGame, qd::gameModel().newMatchGame);
    EXPECT_TRUE(gamespace("startgame").empty());

    // Cat makes three of three, so the same button now sends the request.
    qd::game::addPlayer(qd::gameModel().newMatchGame, player(cat));
    settle(100);
    tapButton(groupView(), "START GAME");
    EXPECT_FALSE(modalAlert());
    ASSERT_TRUE(pump([&] { return gamespace("startgame").size() == 1; }));
    EXPECT_EQ(gamespace("startgame")[0]["id"], "g1");
}

TEST_F(LobbyGroup, AnAutomaticStartSendsStartgameOnceTheGameIsFullAndNeverAgain) {
    const auto bob = befriend("bob");
    openLobby({{"type", "start"}, {"start", {{"auto", true}, {"players", 2}}}});
    lobby().addPlayerToGroup(player(bob));
    // The created game arrives with the local player alone.
    ASSERT_TRUE(pump([&] { return qd::gameModel().newMatchGame != nullptr; }));
    settle(100);
    EXPECT_FALSE(findText(*groupView(), "START GAME"));
    // One of two players is in the game, so the automatic start has to hold back.
    EXPECT_TRUE(gamespace("startgame").empty());
    auto game = qd::gameModel().newMatchGame;
    // The second of two players fills the game, and this is what sets off the start.
    qd::game::addPlayer(game, player(bob));
    // Later changes of the game redraw nothing and send no second start.
    qd::game::setGameProp(game, Value(bob.id), "prop", "player", "colour", "red", false);
    // Showing the group again, with the game still full, is another occasion on which a second
    // start could go out.
    lobby().showGameGroup();
    ASSERT_TRUE(pump([&] { return gamespace("startgame").size() == 1; }));
    // The wait above ends at the first request; these 300 ms give an unwanted second one time to
    // appear.
    settle(300);
    EXPECT_EQ(gamespace("startgame").size(), 1u);
    EXPECT_EQ(qd::gameModel().matchGame, game);
}

TEST_F(LobbyGroup, TheFirstTurnOfTheLobbysGameEntersTheGame) {
    const auto bob = befriend("bob");
    openLobby({{"type", "start"}, {"start", {{"players", 2}}}});
    lobby().showGameGroup();
    settle(100);
    auto game = serverGame({bob});
    auto other = qd::gameList::putGameData({{"id", "g9"}, {"players", Value::array()}});
    // A first turn, but of a game that is not the lobby's: it must neither enter the game nor take
    // the lobby's listener away.
    qd::game::notify(other, "player-turn", Value{{"who", nullptr}, {"next", player(bob)}});
    settle(100);
    EXPECT_FALSE(qd::gameModel().matchGame);
    ASSERT_NE(qd::game::getListener(qd::PlayerGroup::kNotifyId), nullptr);

    qd::game::notify(game, "player-turn", Value{{"who", nullptr}, {"next", player(ann)}});
    settle(600);
    EXPECT_EQ(qd::gameModel().matchGame, game);
    // Entering the game removes the listener, so later turns no longer reach the lobby's group.
    EXPECT_EQ(qd::game::getListener(qd::PlayerGroup::kNotifyId), nullptr);
    EXPECT_EQ(hostGame->scenesEntered.back(), testsupport::HostGame::kGameScene);
}

}  // namespace

// The three panels as a user sees them (build/*/test-output/lobby-*.png).
TEST_F(LobbyGroup, ScreenshotsOfTheThreePanels) {
    std::vector<fixtures::StandInUser> friends;
    for (const char* name : {"bob", "cat", "dan", "eve", "fay", "gus", "hal", "ivy", "jon"}) {
        friends.push_back(befriend(name));
    }
    // Cat and fay are online, so the friend list picture has both of its sections filled.
    qd::friends().online[friends[1].id] = std::make_shared<Value>(Value{{"id", friends[1].id}, {"online", true}});
    qd::friends().online[friends[4].id] = std::make_shared<Value>(Value{{"id", friends[4].id}, {"online", true}});
    qd::app().setProp("quendle.referralId", "rANN7");
    openLobby({{"type", "start"}, {"start", {{"players", 5}}}, {"invite", true}});
    // A non-empty result shows only that a picture was written; its content is not compared.
    EXPECT_FALSE(screenshotWithFields(host, "lobby-add-player").empty());

    lobby().showPlayerList();
    settle(300);
    EXPECT_FALSE(screenshotWithFields(host, "lobby-friend-list").empty());

    // Four friends and ann make the five players this lobby is set to.
    for (int i = 0; i < 4; ++i) lobby().addPlayerToGroup(player(friends[i]));
    ASSERT_TRUE(waitIdle());  // the created game has come
    // The wait for the created game comes first because its arrival also sets newMatchGame and
    // would replace this one. Bob and cat are in from the start, dan is added by notification, and
    // eve is left out of the game.
    auto game = serverGame({friends[0], friends[1]});
    qd::game::addPlayer(game, player(friends[2]));
    // 600 ms is longer than the pop of dan's tile, so the picture shows the tiles at rest.
    settle(600);
    EXPECT_EQ(tiles(groupView()).size(), 5u);
    EXPECT_FALSE(screenshotWithFields(host, "lobby-player-group").empty());
}
