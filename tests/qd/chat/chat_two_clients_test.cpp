// The chat road of two players in two processes against the server-channel
// stand-in on loopback (support/two_clients.h): A makes a game and B joins
// it; B's group-chat messages show on A as toasts and, in order, in A's chat
// panel; B's sticker floats up on A; B's direct message is stored on both
// sides and flags A's unread messages; once A mutes B, B's direct messages
// leave no trace on A.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chat_support.h"
#include "engine/scene/scenes.h"
#include "engine/time/clock.h"
#include "fixtures/server_channel.h"
#include "qd/chat/chat.h"
#include "qd/chat/chatsys.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/two_clients_login.h"
#include "qd/sceneNames.h"
#include "support/two_clients.h"

namespace {

using qd::Value;
using twoclients::Client;

// The stored conversation with a person, oldest first, as {m, ours}; opening
// it (start) marks it read.
Value storedWith(const std::string& person) {
    Value rows = Value::array();
    qd::Chat& chat = qd::chat();
    chat.chatcallback = [&](const std::string& text, int ours, std::int64_t) {
        rows.insert(rows.begin(), Value{{"m", text}, {"ours", ours}});
    };
    chat.start(person);
    chat.stop();
    return rows;
}

// Loads both chats (so that nothing pushed is missed) and keeps the game of
// the list notification `kind` ("create", "join") in `game`.
void loadChats(const std::string& kind, Value& game) {
    qd::gameList::addListener("road", [&game, kind](const std::string&, const Value& data, const std::string& k) {
        if (k == kind) game = data;
    });
    qd::chat();
    qd::gameChat();
}

void chatRoadA(Client& c) {
    qdtest::ClientApp app(c);
    bool joined = false, done = false;
    qd::game::addGameListener("road", "road",
                              [&](const std::string&, const qd::GamePtr&, const std::string& kind, const Value& data) {
                                  if (kind == "player-add") joined = true;
                                  if (kind == "player-data" && data["prop"] == "done") done = true;
                              });
    Value created;
    loadChats("create", created);
    qd::GameChat& chat = qd::gameChat();
    if (!app.logIn()) return;
    qd::gameSystem().startNewGame({{"level", 1}}, Value::array({qd::gameSystem().getMyPlayer()}));
    if (!c.waitFor([&] { return created.is_object(); }, "the created game")) return;
    c.say("created", {{"code", created["meta"]["code"]}});
    if (!c.waitFor([&] { return joined; }, "B in the game")) return;
    const qd::GamePtr game = qd::gameList::getGameData(created["id"]);
    chat.setgame(game);
    c.say("ready");

    // Group chat: toasts while the panel is closed, then the panel's list.
    if (!c.waitFor([&] { return game->contains("chatlog") && (*game)["chatlog"].size() == 2; }, "two messages")) return;
    Value toasts = Value::array();
    for (const auto* t : chattest::inChatLayer("chatToast")) toasts.push_back(testsupport::textsIn(*t).back());
    c.say("toasts", toasts);
    chat.openChatPanel();
    if (!c.waitFor([] { return engine::scene::overlayName() == qd::kOverlayMainChat; }, "the chat panel")) return;
    c.say("panel", chattest::bubbleTexts(engine::scene::shownOverlay()->view()));

    // A sticker floats up.
    if (!c.waitFor([] { return !chattest::inChatLayer("chatSticker").empty(); }, "the sticker")) return;
    const double startY = chattest::inChatLayer("chatSticker")[0]->y, t0 = engine::time::now();
    if (!c.waitFor([&] { return engine::time::now() >= t0 + 1000; }, "a second")) return;
    const auto stickers = chattest::inChatLayer("chatSticker");
    c.say("sticker", {{"rose", stickers.empty() ? 0.0 : startY - stickers[0]->y}});

    // A direct message: flagged unread, stored.
    const std::string b = c.other().id;
    int pendingCalls = 0;
    qd::chat().setup([&] { ++pendingCalls; });
    if (!c.waitFor([&] { return qd::chat().msgsPending[b] == 1; }, "the unread flag")) return;
    c.say("unread", {{"calls", pendingCalls}});
    c.say("stored", storedWith(b));

    // Muted: B's next direct message leaves nothing; B's game update after it marks its arrival.
    qd::chat().mute(b);
    c.say("muted");
    if (!c.waitFor([&] { return done; }, "B's update after the muted message")) return;
    c.say("after-mute", {{"flag", qd::chat().msgsPending[b]}, {"stored", storedWith(b)}});
}

void chatRoadB(Client& c) {
    qdtest::ClientApp app(c);
    Value joined;
    loadChats("join", joined);
    qd::GameChat& chat = qd::gameChat();
    if (!app.logIn()) return;
    auto code = c.heard("code");
    if (!code) return;
    qd::gameSystem().joinMatchup(qd::values::toText(*code));
    if (!c.waitFor([&] { return joined.is_object(); }, "the joined game")) return;
    const qd::GamePtr game = qd::gameList::getGameData(joined["id"]);
    chat.setgame(game);
    c.say("joined");

    if (!c.heard("chat")) return;
    chat.sendmsg({{"m", "hello from B"}});
    chat.sendmsg({{"m", "second <i>one</i>"}});
    if (!c.heard("sticker")) return;
    chat.sendmsg({{"m", "ICON GOES HERE smile"}, {"i", "smile"}, {"img", {{"path", "stk/"}, {"i", "smile"}}}});

    if (!c.heard("direct")) return;
    qd::chat().setChatPerson(c.other().id);
    qd::chat().send("direct hi");
    c.say("stored", storedWith(c.other().id));

    if (!c.heard("go-muted")) return;
    qd::chat().setChatPerson(c.other().id);
    qd::chat().send("are you there?");
    qd::game::setGameProp(game, nullptr, "prop", "player", "done", 1, true);
    c.say("sent-muted");
    c.heard("bye");  // the channel stays open until A has had it all
}

const twoclients::Scenario chatRoad("chat-road", chatRoadA, chatRoadB);

TEST(ChatTwoClients, GroupChatToastsPanelStickerDirectMessageAndMute) {
    fixtures::ServerChannelStandIn server;
    twoclients::Run run("chat-road", server);
    auto outputs = [&] { return run.output("A") + run.output("B"); };
    const std::string bName = run.account("B").name;

    auto created = run.expect("A", "created");
    ASSERT_TRUE(created) << outputs();
    run.tell("B", "code", (*created)["code"]);
    ASSERT_TRUE(run.expect("B", "joined")) << outputs();
    ASSERT_TRUE(run.expect("A", "ready")) << outputs();

    run.tell("B", "chat");
    auto toasts = run.expect("A", "toasts");
    ASSERT_TRUE(toasts) << outputs();
    EXPECT_EQ(*toasts, (Value{bName + ":hello from B", bName + ":second <i>one</i>"}));
    auto panel = run.expect("A", "panel");
    ASSERT_TRUE(panel) << outputs();
    EXPECT_EQ(*panel, (Value{"hello from B", "second <i>one</i>"}));  // oldest first, as text

    run.tell("B", "sticker");
    auto sticker = run.expect("A", "sticker");
    ASSERT_TRUE(sticker) << outputs();
    EXPECT_GT((*sticker)["rose"].get<double>(), 20);

    run.tell("B", "direct");
    auto unread = run.expect("A", "unread");
    ASSERT_TRUE(unread) << outputs();
    EXPECT_GE((*unread)["calls"].get<int>(), 1);
    EXPECT_EQ(run.expect("A", "stored"), (Value{{{"m", "direct hi"}, {"ours", 0}}}));
    EXPECT_EQ(run.expect("B", "stored"), (Value{{{"m", "direct hi"}, {"ours", 1}}}));

    ASSERT_TRUE(run.expect("A", "muted")) << outputs();
    run.tell("B", "go-muted");
    ASSERT_TRUE(run.expect("B", "sent-muted")) << outputs();
    auto after = run.expect("A", "after-mute");
    ASSERT_TRUE(after) << outputs();
    EXPECT_EQ((*after)["flag"], 0);
    EXPECT_EQ((*after)["stored"], (Value{{{"m", "direct hi"}, {"ours", 0}}}));
    run.tell("B", "bye");
    EXPECT_TRUE(run.finish()) << outputs();
}

}  // namespace
