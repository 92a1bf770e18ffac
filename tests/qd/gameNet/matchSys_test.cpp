// The match lobby's controller and overlay with the real panels and the
// small host game, the test playing the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/scenes.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/lobby_support.h"
#include "qd/gameNet/matchSys/playerGroup.h"
#include "qd/gameNet/turnControl.h"
#include "support/display_query.h"

namespace {

using lobbytest::LobbyTest;
using qd::Value;

class MatchSysTest : public LobbyTest {
protected:
    void SetUp() override {
        LobbyTest::SetUp();
        qd::matchSys();  // loads the controller: its hooks go into the flow controller
    }
    qd::MatchSys& lobby() { return qd::matchSys(); }
    bool lobbyShown() { return engine::scene::overlayName() == qd::MatchSys::kOverlay; }
    static Value cy() { return {{"id", "u-cy"}, {"name", "cy"}}; }

    // Opens a "start" lobby with the local player, gathers bo (the create
    // goes out) and answers the create with game g1.
    void gatherAndCreate(const Value& more = Value::array()) {
        lobby().start({{"type", "start"}, {"players", Value::array({me()})}, {"start", {{"players", 2}}}});
        host.advance(50);
        lobby().addPlayerToGroup(bo());
        for (const Value& p : more) lobby().addPlayerToGroup(p);
        auto creates = sent("gamespace", "create");
        ASSERT_EQ(creates.size(), 1u);
        answer(creates[0], {{"result", "ok"}, {"data", game("g1", "wxyz", Value::array({me()}))}});
        host.advance(50);
    }
};

TEST_F(MatchSysTest, StartOpensOnThePanelOfItsType) {
    struct Case {
        const char* type;
        const char* panel;
        const char* mode;
        bool keepsGame;
        std::size_t matchups;
    };
    const std::vector<Case> cases = {
        {"start", "add", "playerAdd", false, 0},
        {"matchup", "group", "playerGroup", false, 1},
        {"join", "group", "playerGroup", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TearDown();
        SetUp();
        auto old = qd::gameList::putGameData(game("old", "oooo", Value::array({me()})));
        qd::gameModel().newMatchGame = old;
        qd::gameModel().matchGame = old;
        lobby().start({{"type", c.type}, {"players", Value::array({me()})}});
        host.advance(50);
        EXPECT_TRUE(lobbyShown());
        EXPECT_EQ(hostGame->panelsShown, std::vector<std::string>{c.panel});
        EXPECT_EQ(lobby().matchUI.mode, c.mode);
        EXPECT_EQ(qd::gameModel().newMatchGame == old, c.keepsGame);
        EXPECT_EQ(qd::gameModel().matchGame, nullptr);  // cleared as the lobby shows
        EXPECT_EQ(lobby().gameCreated, std::string(c.type) != "start");
        EXPECT_EQ(sent("matchup").size(), c.matchups);
        EXPECT_EQ(qd::gameControl().startMatchMe, std::string(c.type) != "join");
    }
}

TEST_F(MatchSysTest, AfterTheCreateThePlayersGatheredByThenAreInvitedInOrder) {
    qd::activity().show("other");
    gatherAndCreate(Value::array({cy()}));
    EXPECT_EQ(sent("gamespace", "create").size(), 1u);  // the second friend sends no create
    ASSERT_EQ(qd::gameModel().newMatchGame, qd::gameList::getGameData("g1"));
    std::vector<std::string> to;
    for (const auto& s : sent("dmessage")) {
        to.push_back(s.body["to"]);
        EXPECT_EQ(s.body["msg"]["code"], "WXYZ");
    }
    EXPECT_EQ(to, (std::vector<std::string>{"u-bo", "u-cy"}));
    EXPECT_FALSE(qd::activity().isOpen());  // every busy overlay is gone
    // A friend gathered after the create is not invited by the lobby.
    lobby().addPlayerToGroup({{"id", "u-dee"}, {"name", "dee"}});
    host.advance(50);
    EXPECT_EQ(sent("dmessage").size(), 2u);
}

TEST_F(MatchSysTest, BackGoesFromAddPlayerToTheListToTheGroupAndThenLeaves) {
    lobby().start({{"type", "start"}, {"players", Value::array({me()})}});
    host.advance(50);
    EXPECT_TRUE(lobby().closePanel());
    EXPECT_EQ(lobby().matchUI.mode, "playerList");
    lobby().closePanel();
    EXPECT_EQ(lobby().matchUI.mode, "playerGroup");
    EXPECT_EQ(hostGame->panelsShown, (std::vector<std::string>{"add", "list", "group"}));
    // Without a game, leaving the group sends nothing.
    lobby().closePanel();
    host.advance(50);
    EXPECT_FALSE(lobbyShown());
    EXPECT_TRUE(sent("gamespace", "set").empty());

    // With a game: the local player leaves it, and a busy wait ends with the lobby.
    TearDown();
    SetUp();
    gatherAndCreate();
    lobby().showGameGroup();
    qd::activity().show("matchup");
    lobby().closePanel();
    host.advance(50);
    EXPECT_FALSE(lobbyShown());
    EXPECT_FALSE(qd::activity().isOpen("matchup"));
    auto sets = sent("gamespace", "set");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].body, (Value{{"operation", "set"},
                                   {"id", "g1"},
                                   {"obj", "player"},
                                   {"type", "remove"},
                                   {"prop", "play"},
                                   {"value", "true"}}));
    EXPECT_EQ(qd::game::getMyPlayer(qd::gameList::getGameData("g1")), nullptr);
}

TEST_F(MatchSysTest, EachSwitchEmptiesTheTextFieldsAndDropsTheHostsGroup) {
    lobby().start({{"type", "start"}, {"players", Value::array({me()})}});
    host.advance(50);
    ASSERT_EQ(lobby().matchUI.textFields.size(), 1u);  // the code field of add player
    auto caption = lobby().matchUI.tgroup.lock();
    ASSERT_NE(caption, nullptr);
    lobby().showGameGroup();
    EXPECT_TRUE(caption->removed());
    EXPECT_TRUE(lobby().matchUI.textFields.empty());
    lobby().showAddPlayer();
    EXPECT_EQ(lobby().matchUI.textFields.size(), 1u);
    EXPECT_EQ(lobby().matchUI.contPlayerGroup.lock(), nullptr);  // only the panel asked for is built
    EXPECT_NE(lobby().matchUI.contPlayerAdd.lock(), nullptr);
}

TEST_F(MatchSysTest, AnAcceptedInvitationOpensTheJoinedGameWhosePlayersFollowTheGame) {
    dmessage("u-bo", {{"invite", true}, {"code", "WXYZ"}, {"name", "bo"}});
    host.advance(200);
    ASSERT_TRUE(hostGame->acceptLastInvite);
    hostGame->acceptLastInvite();
    auto joins = sent("gamespace", "join");
    ASSERT_EQ(joins.size(), 1u);
    answer(joins[0], {{"result", "ok"}, {"data", game("g1", "wxyz", Value::array({bo(), me()}))}});
    host.advance(50);
    EXPECT_TRUE(lobbyShown());
    EXPECT_EQ(lobby().matchData["type"], "join");
    EXPECT_EQ(lobby().gameData, qd::gameList::getGameData("g1"));
    EXPECT_EQ(lobby().matchUI.mode, "playerGroup");
    EXPECT_FALSE(qd::gameControl().startMatchMe);
    gamespace("addplayer", {{"id", "g1"}, {"who", cy()}});
    ASSERT_EQ(lobby().players().size(), 3u);
    EXPECT_EQ(lobby().players()[2]["id"], "u-cy");
}

TEST_F(MatchSysTest, LeavingTheMatchLeavesTheGameAndGoesHome) {
    gatherAndCreate();
    int home = 0;
    qd::app().custui.goHome = [&] { ++home; };
    qd::gameModel().matchGame = qd::gameModel().newMatchGame;
    lobby().leaveMatch();
    EXPECT_EQ(qd::gameModel().matchGame, nullptr);
    EXPECT_EQ(sent("gamespace", "set").size(), 1u);
    EXPECT_EQ(home, 1);
}

// The road of one client: the lobby gathers bo, bo's tile turns "ready" when
// the server adds bo, START GAME, the first turn enters the game, and the
// hand-over goes out with the turn key. Screenshots of the lobby and of the
// turn hand-over.
TEST_F(MatchSysTest, TheLobbyGathersStartsAndHandsTheTurnOver) {
    gatherAndCreate();
    gamespace("addplayer", {{"id", "g1"}, {"who", bo()}});
    host.advance(400);
    auto view = lobby().matchUI.outerGroup.lock();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(testsupport::findTexts(*view, "READY").size(), 2u);
    EXPECT_NE(host.screenshot("lobby-group-ready.png"), "");

    ASSERT_TRUE(lobby().playerGroup->goStartThisGame());
    ASSERT_EQ(sent("gamespace", "startgame").size(), 1u);
    gamespace("turn", {{"id", "g1"}, {"next", "u-ann"}, {"private", {{"turnkey", "k1"}}}});
    host.advance(800);
    EXPECT_EQ(engine::scene::currentSceneName(), testsupport::HostGame::kGameScene);
    ASSERT_EQ(qd::gameModel().matchGame, qd::gameList::getGameData("g1"));
    auto* scene = engine::scene::currentScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(testsupport::findText(scene->view(), "Your turn"), nullptr);
    EXPECT_NE(host.screenshot("turn-handover-mine.png"), "");

    // A move of bo's reaches the game; the hand-over sends the turn key.
    push("gamespace", Value{{"operation", "move"},
                            {"id", "g1"},
                            {"playerid", "u-bo"},
                            {"type", "prop"},
                            {"obj", "playerTurn"},
                            {"prop", "tile"},
                            {"value", "B2"}}
                          .dump());
    auto* done = testsupport::findText(scene->view(), "DONE");
    ASSERT_NE(done, nullptr);
    const auto at = testsupport::centreOf(*done);
    host.tap(at.x, at.y);
    host.advance(50);
    auto turns = sent("gamespace", "turn");
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].body["playerTurn"], "k1");
    EXPECT_FALSE(qd::turnControl::isMyTurn(qd::gameModel().matchGame));
    gamespace("turn", {{"id", "g1"}, {"who", "u-ann"}, {"next", "u-bo"}, {"private", {{"turnkey", "k2"}}}});
    EXPECT_NE(testsupport::findText(scene->view(), "Waiting for bo"), nullptr);
    EXPECT_NE(testsupport::findText(scene->view(), "bo set tile = B2"), nullptr);
    EXPECT_NE(host.screenshot("turn-handover-theirs.png"), "");
}

}  // namespace
