#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/time/timers.h"
#include "qd/app.h"
#include "qd/chat/chatsys.h"
#include "qd/gameNet/game.h"

namespace {

using qd::Value;

class GameChatTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        qd::gameModel().sender = [this](const std::string& cmd, const Value& body) { sent.push_back({cmd, body}); };
        game = qd::gameList::putGameData({{"id", 7}, {"players", {{{"id", 2}, {"name", "bo"}}}}});
        chat().callbacks.add("panel", [this](const std::string&, const Value& d) { heard.push_back(d); });
    }
    void TearDown() override { qd::resetApp(); }
    qd::GameChat& chat() { return qd::gameChat(); }

    qd::GamePtr game;
    std::vector<Value> heard;
    std::vector<std::pair<std::string, Value>> sent;
    engine::host::TestHost host;
};

TEST_F(GameChatTest, TextsAreLoggedInOrderAndStickersAndMutedMessagesAreNot) {
    chat().setgame(game);
    EXPECT_TRUE(chat().receive({{"data", {{"m", "hi"}}}, {"player", 2}}));
    chat().chatmsg({{"m", "there"}}, 2);
    chat().chatmsg({{"img", {{"path", "st/"}, {"i", "cat"}}}}, 2);
    EXPECT_EQ((*game)["chatlog"], (Value{{{"m", "hi"}, {"id", 2}}, {{"m", "there"}, {"id", 2}}}));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (Value{{"msgobj", {{"m", "there"}, {"id", 2}}}, {"id", 2}}));

    chat().setMute(true);
    chat().chatmsg({{"m", "quiet"}}, 2);
    EXPECT_EQ((*game)["chatlog"].size(), 2u);
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(qd::app().getProp("chatMute"), true);
}

TEST_F(GameChatTest, UndecodableOrOversizedPushesAreDropped) {
    chat().setgame(game);
    const std::string big(qd::GameChat::maxTextBytes + 1, 'x');
    for (const Value& push :
         {Value("junk"), Value{{"data", "hi"}, {"player", 2}}, Value{{"data", {{"m", 5}}}, {"player", 2}},
          Value{{"data", {{"m", big}}}, {"player", 2}}, Value{{"data", {{"m", "hi"}}}}}) {
        EXPECT_FALSE(chat().receive(push)) << push.dump().substr(0, 60);
    }
    EXPECT_FALSE(game->contains("chatlog"));
    EXPECT_TRUE(heard.empty());
}

TEST_F(GameChatTest, SendingNeedsAGameAndABoundedText) {
    EXPECT_FALSE(chat().sendmsg({{"m", "early"}}));
    chat().setgame(game);
    EXPECT_FALSE(chat().sendmsg({{"m", std::string(qd::GameChat::maxTextBytes + 1, 'x')}}));
    EXPECT_TRUE(chat().sendmsg({{"m", std::string(qd::GameChat::maxTextBytes, 'x')}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "gamespace");
    EXPECT_EQ(sent[0].second["operation"], "groupchat");
    EXPECT_EQ(sent[0].second["id"], 7);
}

TEST_F(GameChatTest, EachGameReplacesTheExpiryTimer) {
    const std::size_t before = engine::time::timerCount();
    chat().setgame(game);
    chat().setgame(qd::gameList::putGameData({{"id", 8}}));
    chat().setgame(game);
    EXPECT_EQ(engine::time::timerCount(), before + 1);
    EXPECT_EQ(chat().game(), game);
}

}  // namespace
