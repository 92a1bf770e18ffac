#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "qd/app.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/turnControl.h"

namespace {

using qd::Value;
namespace turn = qd::turnControl;

// A game of the local player (id 1) and player 2, with recorded requests and notifications.
class TurnControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        qd::app().setProp("quendle.id", "1");
        qd::app().setProp("quendle.name", "me");
        qd::gameModel().sender = [this](const std::string&, const Value& body) { sent.push_back(body); };
        qd::game::addGameListener("test", "t",
                                  [this](const std::string&, const qd::GamePtr&, const std::string& kind,
                                         const Value& data) {
                                      heard.push_back({kind, data});
                                  });
        game = qd::gameList::putGameData(
            {{"id", 7}, {"players", {{{"id", 1}, {"name", "me"}}, {{"id", 2}, {"name", "bo"}}}}});
    }
    void TearDown() override { qd::resetApp(); }

    qd::GamePtr game;
    std::vector<std::pair<std::string, Value>> heard;
    std::vector<Value> sent;
    engine::host::TestHost host;
};

TEST_F(TurnControlTest, TurnPushesSetTheHolderAndTheHandOverSendsTheKey) {
    EXPECT_FALSE(turn::isMyTurn(game));  // no status yet
    // The first turn: nobody played.
    ASSERT_TRUE(turn::newTurn(game, {{"id", 7}, {"next", 1}, {"private", {{"turnkey", "k1"}, {"hand", 3}}}}));
    EXPECT_TRUE(turn::isMyTurn(game));
    EXPECT_EQ(turn::getCurrentPlayer(game), qd::game::getMyPlayer(game));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, "player-turn");
    EXPECT_TRUE(heard[0].second["who"].is_null());
    EXPECT_EQ(heard[0].second["next"]["name"], "me");
    EXPECT_TRUE((*game)["status"]["whoplayedid"].is_null());

    turn::myTurnComplete(game);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Value{{"operation", "turn"}, {"id", 7}, {"playerTurn", "k1"}}));
    EXPECT_FALSE(turn::isMyTurn(game));
    EXPECT_EQ(turn::getCurrentPlayer(game), nullptr);

    // The next push replaces the private data whole.
    ASSERT_TRUE(turn::newTurn(game, {{"id", 7}, {"who", 1}, {"next", 2}, {"private", {{"turnkey", "k2"}}}}));
    EXPECT_EQ((*game)["private"], (Value{{"turnkey", "k2"}}));
    EXPECT_EQ(heard.back().second["who"]["name"], "me");
    EXPECT_EQ(heard.back().second["next"]["name"], "bo");
    EXPECT_TRUE(turn::isCurrentPlayer(game, {{"id", "2"}}));
    EXPECT_FALSE(turn::isMyTurn(game));
}

// A server may give the turn key to the holder alone: every other player
// still learns who holds the turn (the lobby enters the game on the first
// "player-turn"). Without `private` the game has no private data.
TEST_F(TurnControlTest, APushIsTakenWhateverItsPrivateDataHolds) {
    struct Case {
        const char* name;
        Value push;
        Value mine;  // the game's private data afterwards; null: none
    };
    const std::vector<Case> cases = {
        {"no private data", {{"id", 7}, {"who", 1}, {"next", 2}}, Value()},
        {"private data without a key", {{"id", 7}, {"who", 1}, {"next", 2}, {"private", {{"hand", 1}}}}, {{"hand", 1}}},
        {"an empty key", {{"id", 7}, {"who", 1}, {"next", 2}, {"private", {{"turnkey", ""}}}}, {{"turnkey", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        ASSERT_TRUE(turn::newTurn(game, {{"id", 7}, {"next", 1}, {"private", {{"turnkey", "k1"}}}}));
        ASSERT_TRUE(turn::newTurn(game, c.push));
        EXPECT_EQ((*game)["status"]["curplayerid"], 2);
        EXPECT_EQ((*game)["status"]["whoplayedid"], 1);
        EXPECT_EQ(game->contains("private"), !c.mine.is_null());
        if (!c.mine.is_null()) {
            EXPECT_EQ((*game)["private"], c.mine);
        }
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[1].first, "player-turn");
        EXPECT_EQ(heard[1].second["next"]["name"], "bo");
        EXPECT_EQ(heard[1].second["who"]["name"], "me");
        EXPECT_FALSE(turn::isMyTurn(game));
    }
    // Only a push that is not a record is refused.
    const Value before = *game;
    EXPECT_FALSE(turn::newTurn(game, Value("junk")));
    EXPECT_EQ(*game, before);
}

TEST_F(TurnControlTest, AHandOverWithoutAKeySendsNothing) {
    ASSERT_TRUE(turn::newTurn(game, {{"id", 7}, {"next", 1}}));  // the holder got no key
    EXPECT_TRUE(turn::isMyTurn(game));
    EXPECT_TRUE(turn::isMyTurn(game));
    turn::setCurrentPlayer(game, {{"id", 1}});
    EXPECT_TRUE(sent.empty());  // setting the holder is local
    turn::myTurnComplete(game);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(turn::isMyTurn(game));
}

TEST_F(TurnControlTest, StartRemovePlayersAndGameOver) {
    qd::game::startGame(game);
    EXPECT_EQ(sent.at(0), (Value{{"operation", "startgame"}, {"id", 7}}));
    qd::game::removeAllPlayers(game);
    EXPECT_EQ(sent.at(1), (Value{{"operation", "removeplayers"}, {"id", 7}}));
    EXPECT_EQ((*game)["players"].size(), 2u);  // emptied by the server's "removeplayers" push
    turn::gameIsOver(game, {{"id", 7}, {"winner", 2}});
    EXPECT_EQ(heard.at(0), (std::pair<std::string, Value>{"gameover", Value::object()}));
    EXPECT_EQ(qd::gameList::getGameData(7), game);  // stays listed
}

}  // namespace
