/*
 * Drives the game chat inside one process: messages go in through receive, chatmsg or the
 * dispatcher, and the tests read what comes out in the game's chatlog, the registered listener,
 * the toast list, the sticker layer and the captured sends. The fixture rebuilds the app and a
 * two-player game for each test, but leaves setgame to the test, because sending is refused until
 * a game is set. Time moves when a test advances the fake host, so toast expiry and sticker flight
 * can be checked at exact moments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chat_support.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "engine/time/timers.h"
#include "qd/app.h"
#include "qd/chat/chatsys.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameMessages.h"
#include "qd/servercomms.h"
#include "support/display_query.h"

namespace {

using qd::Value;
namespace display = engine::display;

class GameChatTest : public ::testing::Test {
protected:
    // The app is reset first, since the settings, sender, game and listener set below belong to
    // the fresh state. The two players cover both id types, the number 2 and the string "u3", and
    // a player with and without myname.
    void SetUp() override {
        qd::resetApp();
        qd::app().settings["remoteImageBasePath"] = "https://img.example/";
        // Captures outgoing commands in place of a server; the lambda holds this, so TearDown
        // resets the app while the fixture's vectors still exist.
        qd::gameModel().sender = [this](const std::string& cmd, const Value& body) { sent.push_back({cmd, body}); };
        game = qd::gameList::putGameData(
            {{"id", 7}, {"players", {{{"id", 2}, {"name", "bo"}}, {{"id", "u3"}, {"name", "cy"}, {"myname", "Cyd"}}}}});
        chat().callbacks.add("panel", [this](const std::string&, const Value& d) { heard.push_back(d); });
    }
    void TearDown() override { qd::resetApp(); }
    qd::GameChat& chat() { return qd::gameChat(); }
    // Builds a sticker message in its wire form. The name appears three times, but the picture is
    // located from img, whose path and i are what the rejection cases vary.
    static Value sticker(const std::string& path, const std::string& name) {
        return {{"m", "ICON GOES HERE " + name}, {"i", name}, {"img", {{"path", path}, {"i", name}}}};
    }

    engine::host::TestHost host;
    qd::GamePtr game;
    // What the "panel" listener was told, in order of arrival; each entry wraps the logged message
    // as msgobj next to the sender's id.
    std::vector<Value> heard;
    std::vector<std::pair<std::string, Value>> sent;
};

TEST_F(GameChatTest, TextsAreLoggedToldAndToastedInOrderStickersAndMutedMessagesAreNot) {
    chat().setgame(game);
    EXPECT_TRUE(chat().receive({{"m", "hi"}}, 2));
    EXPECT_TRUE(chat().chatmsg({{"m", "there"}}, "u3"));
    // Returns true although the sticker is neither logged nor told to the listener, so true means
    // the message was accepted, not that chatlog grew.
    EXPECT_TRUE(chat().chatmsg(sticker("st/", "cat"), 2));
    EXPECT_EQ((*game)["chatlog"], (Value{{{"m", "hi"}, {"id", 2}}, {{"m", "there"}, {"id", "u3"}}}));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (Value{{"msgobj", {{"m", "there"}, {"id", "u3"}}}, {"id", "u3"}}));
    // One toast per text, the shown name first (myname before name); the sticker gets none.
    ASSERT_EQ(chat().texts.size(), 2u);
    EXPECT_TRUE(testsupport::findText(*chat().texts[0], "bo:hi"));
    EXPECT_TRUE(testsupport::findText(*chat().texts[1], "Cyd:there"));
    EXPECT_EQ(chattest::inChatLayer("chatSticker").size(), 1u);

    // The panel open: logged and told, no toast.
    chat().chatWindow = true;
    chat().chatmsg({{"m", "quiet please"}}, 2);
    EXPECT_EQ((*game)["chatlog"].size(), 3u);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(chat().texts.size(), 2u);

    // Muted: nothing at all, and the switch is stored.
    chat().setMute(true);
    EXPECT_FALSE(chat().chatmsg({{"m", "shh"}}, 2));
    EXPECT_FALSE(chat().chatmsg(sticker("st/", "dog"), 2));
    EXPECT_EQ((*game)["chatlog"].size(), 3u);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(chattest::inChatLayer("chatSticker").size(), 1u);
    EXPECT_EQ(qd::app().getProp("chatMute"), true);
}

// Drops are checked by their lack of effects as well as by the return value: after all cases have
// run, no log, listener call, toast, sticker or picture request may exist. In the rows sent by
// player 2, who is in the game, the message alone is the reason for the refusal.
TEST_F(GameChatTest, UndecodableUnsafeOrStrangersPushesAreDroppedAndChangeNothing) {
    chat().setgame(game);
    // One byte past the limit, the smallest text that must be refused.
    const std::string big(qd::GameChat::maxTextBytes + 1, 'x');
    struct Case {
        const char* name;
        Value message, player;
    };
    const Case cases[] = {
        {"not a record", "hi", 2},
        {"text not text", {{"m", 5}}, 2},
        {"text over the bound", {{"m", big}}, 2},
        {"no sender", {{"m", "hi"}}, nullptr},
        {"sender a record", {{"m", "hi"}}, {{"id", 2}}},
        {"sender id over the bound", {{"m", "hi"}}, std::string(4096, 'a')},
        {"sender not in the game", {{"m", "hi"}}, 99},
        {"sticker folder climbs out", sticker("st/../../etc/", "cat"), 2},
        {"sticker folder absolute", sticker("/etc/", "cat"), 2},
        {"sticker name with a folder", sticker("st/", "x/cat"), 2},
        {"sticker without a name", {{"img", {{"path", "st/"}}}}, 2},
        {"sticker img not a record", {{"img", "st/cat"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(chat().receive(c.message, c.player));
    }
    EXPECT_FALSE(game->contains("chatlog"));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(chat().texts.empty());
    EXPECT_TRUE(chattest::inChatLayer("chatSticker").empty());
    EXPECT_EQ(engine::net::fakeHttp()->requests().size(), 0u);  // no picture fetched
}

TEST_F(GameChatTest, GroupChatPushesOfTheDispatcherReachTheChat) {
    chat().setgame(game);
    qd::gameMessages::receiveMsg(
        qd::CommandReply::ok(R"({"operation":"groupchat","data":{"m":"via the channel"},"player":2})"));
    // The JSON breaks off after "m":, so it cannot be parsed. The log and the listener must still
    // hold just the one message from the push before.
    qd::gameMessages::receiveMsg(qd::CommandReply::ok(R"({"operation":"groupchat","data":{"m":)"));
    EXPECT_EQ((*game)["chatlog"], (Value{{{"m", "via the channel"}, {"id", 2}}}));
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(GameChatTest, SendingNeedsAGameAndABoundedText) {
    EXPECT_FALSE(chat().sendmsg({{"m", "early"}}));
    chat().setgame(game);
    // The bound is inclusive: maxTextBytes + 1 is refused and exactly maxTextBytes goes out. The
    // single captured command shows that neither the early nor the overlong text reached the
    // sender.
    EXPECT_FALSE(chat().sendmsg({{"m", std::string(qd::GameChat::maxTextBytes + 1, 'x')}}));
    EXPECT_TRUE(chat().sendmsg({{"m", std::string(qd::GameChat::maxTextBytes, 'x')}}));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "gamespace");
    EXPECT_EQ(sent[0].second["operation"], "groupchat");
    EXPECT_EQ(sent[0].second["id"], 7);
}

TEST_F(GameChatTest, EachGameReplacesTheExpiryTimer) {
    // Counted after SetUp has already used the chat, so the difference comes from the three
    // setgame calls. Without replacement it would be 3 instead of 1.
    const std::size_t before = engine::time::timerCount();
    chat().setgame(game);
    chat().setgame(qd::gameList::putGameData({{"id", 8}}));
    chat().setgame(game);
    EXPECT_EQ(engine::time::timerCount(), before + 1);
    EXPECT_EQ(chat().game(), game);
}

TEST_F(GameChatTest, ToastsLeaveTogetherAtTheFirstCheckTwoWholeSecondsAfterTheirSecond) {
    host.setWallClock(1798000000000.0);  // a whole second
    chat().setgame(game);                // checks at .0 of every second from here
    host.advance(900);                   // 00.9
    chat().chatmsg({{"m", "one"}}, 2);
    chat().chatmsg({{"m", "two"}}, 2);
    ASSERT_EQ(chat().texts.size(), 2u);
    // The expiry at 01.8 falls between two checks: at 01.0 it is still ahead, at 02.0 it has
    // passed. Both toasts therefore go at 02.0, 1.1 seconds after they were sent.
    EXPECT_DOUBLE_EQ(chat().texts[0]->expires, 1798000001.8);
    // Keeps a handle of its own, because the list lets go of the toast when it starts to leave,
    // while the test still asks about it until the fade ends.
    const auto first = chat().texts[0];

    // The toast sits at the bottom of the screen, the width of it less 30.
    const display::ContentArea& area = display::contentArea();
    host.advance(300);  // appeared
    EXPECT_NEAR(first->contentBounds().yMax, area.screenOriginY + area.visibleHeight - 10, 0.5);
    EXPECT_NEAR(first->contentBounds().width(), area.visibleWidth - 30, 0.5);
    EXPECT_DOUBLE_EQ(first->alpha, 1);

    host.advance(700);  // 01.9, after the check at 01.0
    EXPECT_EQ(chat().texts.size(), 2u);
    host.advance(200);  // 02.1, after the check at 02.0
    EXPECT_TRUE(chat().texts.empty());
    EXPECT_FALSE(first->removed());  // leaving: fading and rising for 1800 ms
    // The fade began at 02.0 and ends at 03.8; this step reaches 03.9.
    host.advance(1800);
    EXPECT_TRUE(first->removed());
    EXPECT_TRUE(chattest::inChatLayer("chatToast").empty());
}

// A custom maker that returns an empty pointer suppresses the toast alone; logging and telling the
// listener go on as usual. It is handed the player record, the shown name and the message.
TEST_F(GameChatTest, TheHostsToastMakerReplacesTheDefaultAndMayMakeNone) {
    chat().setgame(game);
    std::vector<std::string> asked;
    chat().createChatMsgUICust = [&](const Value& player, const std::string& name, const Value& message) {
        asked.push_back(name + "|" + player["name"].get<std::string>() + "|" + message["m"].get<std::string>());
        return qd::ChatToastPtr();
    };
    chat().chatmsg({{"m", "hi"}}, 2);
    EXPECT_EQ(asked, std::vector<std::string>{"bo|bo|hi"});
    EXPECT_EQ((*game)["chatlog"].size(), 1u);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(chat().texts.empty());
    EXPECT_TRUE(chattest::inChatLayer("chatToast").empty());
}

// Pins when ".png" is added: a name ending in the letters png with something before them stays as
// it is, dot or not, while a bare "png" and any other ending in the table gain it.
TEST_F(GameChatTest, StickerPictureNames) {
    const std::pair<const char*, const char*> cases[] = {{"cat", "cat.png"},
                                                         {"cat.png", "cat.png"},
                                                         {"catpng", "catpng"},
                                                         {"png", "png.png"},
                                                         {"cat.jpg", "cat.jpg.png"}};
    for (const auto& [name, file] : cases) EXPECT_EQ(qd::chatsys::pictureFile(name), file) << name;
}

TEST_F(GameChatTest, AStickerRisesFromTheCentreAndIsGoneAfterItsLife) {
    chat().setgame(game);
    chat().chatmsg(sticker("st/a/", "cat"), 2);
    const auto all = chattest::inChatLayer("chatSticker");
    ASSERT_EQ(all.size(), 1u);
    display::DisplayObject& s = *all[0];
    const display::ContentArea& area = display::contentArea();
    const double startY = s.y;
    EXPECT_DOUBLE_EQ(startY, area.screenOriginY + area.visibleHeight / 2);
    // The sideways position may vary, so the check is a range: the sticker starts at least 70 in
    // from either side of the screen.
    EXPECT_LE(std::abs(s.x - (area.screenOriginX + area.visibleWidth / 2)), area.visibleWidth / 2 - 70);
    const auto* request = engine::net::fakeHttp()->last();
    ASSERT_TRUE(request);
    // The address joins the base path from SetUp, the sticker's folder and the picture file name,
    // so "st/a/" and "cat" end in st/a/cat.png.
    EXPECT_EQ(request->url, "https://img.example/st/a/cat.png");

    host.advance(2200);  // still there, risen
    EXPECT_FALSE(s.removed());
    EXPECT_LT(s.y, startY - 50);
    // 3050 ms in total. The layer is asked rather than s, since the reference may not outlive the
    // sticker's removal.
    host.advance(850);  // past the longest life
    EXPECT_TRUE(chattest::inChatLayer("chatSticker").empty());
}

TEST_F(GameChatTest, ATapOnAStickerGoesToTheGamesHandlerElseRemovesIt) {
    std::vector<Value> tapped;
    chat().setgame(game, {.onImgTap = [&](const Value& m) { tapped.push_back(m); }});
    chat().chatmsg(sticker("st/", "cat"), 2);
    host.advance(300);
    // Taken after the 300 ms, as the sticker rises and its starting point would be out of date.
    // The clock stands still between here and the second tap, so the same point serves for both.
    const display::Point at = testsupport::centreOf(*chattest::inChatLayer("chatSticker")[0]);
    host.tap(at.x, at.y);
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0]["i"], "cat");
    EXPECT_EQ(chattest::inChatLayer("chatSticker").size(), 1u);

    // The sticker was made while a handler was set, yet this tap removes it, so the handler is the
    // one in force at the tap. Just 400 ms have passed by the final check, far short of the
    // sticker's life, so its removal is the tap's doing.
    chat().setgame(game);  // no handler now
    host.tap(at.x, at.y);
    host.advance(100);
    EXPECT_TRUE(chattest::inChatLayer("chatSticker").empty());
}

}  // namespace
