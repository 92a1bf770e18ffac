// The multiplayer requests and the push dispatcher over the server channel
// on the engine's fake WebSocket: create, join and matchup with their
// answers and time-outs, every "gamespace" push, direct messages, and the
// game system's own operations.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "engine/time/clock.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/gameMessages.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/gamemgr.h"
#include "qd/gameNet/turnControl.h"
#include "qd/servercomms.h"

namespace {

namespace net = engine::net;
namespace msgs = qd::gameMessages;
using qd::CommandReply;
using qd::Value;

// The local player "me" (id "u1") on an open channel; what the list and game
// listeners hear is recorded as "kind:data".
class GameMessagesTest : public ::testing::Test {
protected:
    // The reset comes first because everything after it is set on the fresh app. The player's id
    // and name are in place before the game system is first asked for.
    void SetUp() override {
        qd::resetApp();
        // Log lines are kept for droppedLines, which searches them.
        qd::app().debuglog->setConsole([this](const std::string& line) { console.push_back(line); });
        qd::app().setProp("quendle.id", "u1");
        qd::app().setProp("quendle.name", "me");
        qd::gameSystem();  // loads the dispatcher, whose handlers let the channel connect
        // Connecting only starts the handshake; the socket opens when the fake server accepts it
        // on the next line.
        ASSERT_TRUE(qd::servercomms().connect("games.example.test", "brevola"));
        server().accept(server().last()->id);
        // The data is recorded as JSON text, which lists keys alphabetically. Expected strings
        // therefore have them in that order, whatever order the push used.
        qd::gameList::addListener("test", [this](const std::string&, const Value& data, const std::string& kind) {
            heard.push_back(kind + ":" + data.dump());
        });
        qd::game::addGameListener("test", "t",
                                  [this](const std::string&, const qd::GamePtr&, const std::string& kind,
                                         const Value& data) { heard.push_back(kind + ":" + data.dump()); });
    }
    void TearDown() override { qd::resetApp(); }

    net::FakeWebSocketServer& server() { return *net::fakeWebSockets(); }
    // The bodies the client sent, as JSON.
    std::vector<Value> sentBodies() {
        // A sent message has three parts divided by newlines: a first line, a JSON header and the
        // body. The inner find gives the first newline and the outer one the second; all that
        // follows is the body, even if it holds newlines itself. Parsing runs without exceptions,
        // so a body that is not JSON becomes a discarded value and does not throw.
        std::vector<Value> out;
        for (const auto& text : server().last()->sent) {
            const auto b = text.find('\n', text.find('\n') + 1);
            out.push_back(Value::parse(text.substr(b + 1), nullptr, false));
        }
        return out;
    }
    // The id from the JSON header of the newest request, which stands between the first and the
    // second newline. It is returned as text whatever its JSON type. At least one message must
    // have been sent, since back() needs one.
    std::string lastId() {
        const std::string& text = server().last()->sent.back();
        const auto a = text.find('\n');
        return qd::values::toText(Value::parse(text.substr(a + 1, text.find('\n', a + 1) - a - 1))["id"]);
    }
    // The answer to the last request sent, handled by the next processing step.
    void answerLast(const std::string& cmd, const std::string& body) {
        // Messages from the server have two parts, header and body, without the extra first line
        // of the sent ones. Repeating the request's id is what ties the answer to it. The clock
        // then moves so that the message has been handled by the time this returns.
        server().push(server().last()->id, Value{{"cmd", cmd}, {"id", lastId()}}.dump() + "\n" + body);
        host.advance(100);
    }
    // A message the server sends of its own accord. The ids count up as s1, s2 and so on, so no
    // two pushes of a test share one.
    void push(const std::string& cmd, const std::string& body) {
        server().push(server().last()->id,
                      Value{{"cmd", cmd}, {"id", "s" + std::to_string(++pushes)}, {"serverinitiated", true}}.dump() +
                          "\n" + body);
        host.advance(100);
    }
    void pushGame(const Value& body) { push("gamespace", body.dump()); }
    // Lists game "g1" with the local player at index 0 and "u2" at index 1, and returns the listed
    // record itself, so tests see later changes through the pointer. Listing announces a "put",
    // which is cleared so that tests find only what they cause.
    qd::GamePtr listTwoPlayerGame() {
        auto g = qd::gameList::putGameData(
            {{"id", "g1"}, {"players", {{{"id", "u1"}, {"name", "me"}}, {{"id", "u2"}, {"name", "bo"}}}}});
        heard.clear();
        return g;
    }
    // The count covers the whole test so far; callers compare it before and after a step.
    std::size_t droppedLines() const {
        std::size_t n = 0;
        for (const auto& line : console) n += line.find("dropped") != std::string::npos;
        return n;
    }

    engine::host::TestHost host;
    std::vector<std::string> heard;
    std::vector<std::string> console;
    int pushes = 0;
};

TEST_F(GameMessagesTest, CreateAnswersReachTheListListenersBeforeTheGameIsListed) {
    qd::gameSystem().startNewGame({{"level", 3}}, Value::array({qd::gameSystem().getMyPlayer()}));
    // The caller gives only a level. The match settings are filled in and go out twice, at the top
    // of the request and inside its params.
    const Value match = {{"matchup", "code"}, {"min", 2}, {"max", 5}};
    EXPECT_EQ(sentBodies().back(), (Value{{"operation", "create"},
                                          {"match", match},
                                          {"params", {{"level", 3}, {"match", match}}},
                                          {"players", {{{"id", "u1"}, {"name", "me"}}}}}));
    const Value game = {{"id", "g1"}, {"meta", {{"code", "ABCDEF"}}}, {"players", {{{"id", "u1"}}}}};
    answerLast("gamespace", Value{{"result", "ok"}, {"data", game}}.dump());
    // Both announcements carry the whole received record. At "create" the game is not in the list
    // yet, so a listener has to use the data it is given and not look the game up.
    EXPECT_EQ(heard, (std::vector<std::string>{"create:" + game.dump(), "put:" + game.dump()}));
    EXPECT_EQ(*qd::gameList::getGameData("g1"), game);
}

TEST_F(GameMessagesTest, AJoinOfAListedGameMergesAndAnnouncesTheReceivedRecord) {
    auto listed = listTwoPlayerGame();
    // With no player passed, the local one is filled in from the stored id and name.
    qd::gameSystem().joinMatchup("ABCDEF");  // the local player joins
    EXPECT_EQ(sentBodies().back(),
              (Value{{"operation", "join"}, {"code", "ABCDEF"}, {"player", {{"id", "u1"}, {"name", "me"}}}}));
    // The received record names one player, "u3", who is added to the two already listed and does
    // not replace them, so three remain. Listeners still hear the record as received, not the
    // merged one.
    const Value received = {{"id", "g1"}, {"status", {{"curplayerid", 0}}}, {"players", {{{"id", "u3"}}}}};
    answerLast("gamespace", Value{{"result", "ok"}, {"data", received}}.dump());
    EXPECT_EQ(heard, std::vector<std::string>{"join:" + received.dump()});  // no "put"
    // The merge happens inside the existing record, so pointers taken earlier still lead to the
    // listed game.
    EXPECT_EQ(qd::gameList::getGameData("g1"), listed);
    EXPECT_EQ((*listed)["players"].size(), 3u);
    EXPECT_EQ((*listed)["status"], received["status"]);
}

// Failed requests reach the listeners as errors and list nothing.
TEST_F(GameMessagesTest, FailedCreatesAndJoinsReportTheirReason) {
    // One failing create or join: "answer" is the body the server sends back, and "heard" is the
    // single announcement that must follow.
    struct Case {
        const char* name;
        bool join;
        const char* answer;  // nullptr: no answer, the request times out
        std::string heard;
    };
    // A reason given by the server is passed on unchanged. Where there is none, because of
    // silence, unreadable text or an "ok" whose game has no id, a fixed one takes its place:
    // "Unable to create game" for a create, "Match Not Found" for a join.
    const std::vector<Case> cases = {
        {"refused create", false, R"({"result":"err","reason":"full"})",
         R"(create-err:{"reason":"full","result":"err"})"},
        {"create times out", false, nullptr, R"(create-err:{"reason":"Unable to create game","result":"err"})"},
        {"create answer not JSON", false, "oops", R"(create-err:{"reason":"Unable to create game","result":"err"})"},
        {"ok without a game", false, R"({"result":"ok","data":{"players":[]}})",
         R"(create-err:{"reason":"Unable to create game","result":"err"})"},
        {"refused join", true, R"({"result":"err","reason":"Match Full"})",
         R"(join-err:{"reason":"Match Full","result":"err"})"},
        {"join times out", true, nullptr, R"(join-err:{"reason":"Match Not Found","result":"err"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one channel and one list, so each starts with an empty record, and the
        // list has to be still empty after each.
        heard.clear();
        if (c.join) {
            qd::gameSystem().joinMatchup("XYZ", {{"id", "u1"}});
        } else {
            qd::gameSystem().startNewGame(Value::object(), Value::array());
        }
        if (c.answer) {
            answerLast("gamespace", c.answer);
        } else {
            host.advance(61000);
        }
        EXPECT_EQ(heard, std::vector<std::string>{c.heard});
        EXPECT_TRUE(qd::gameList::getGameList().empty());
    }
}

TEST_F(GameMessagesTest, AMatchupSendsParamsAndPlayersAndItsGameComesAsAPush) {
    qd::gameSystem().startMatchup({{"level", 1}}, Value::array({{{"id", "u1"}}}));
    // Unlike a create, this request has no operation and no match settings.
    EXPECT_EQ(sentBodies().back(), (Value{{"params", {{"level", 1}}}, {"players", {{{"id", "u1"}}}}}));
    // The answer is consumed: even one that reads like a push lists nothing.
    answerLast("matchup", R"({"operation":"updatedata","data":{"id":"x"}})");
    // The answer's body would pass for a push, so silence here shows that it was matched to the
    // waiting request by its id.
    EXPECT_TRUE(heard.empty());
    const Value game = {{"id", "g9"}, {"players", {{{"id", "u1"}}, {{"id", "u7"}}}}};
    pushGame({{"operation", "gamecreated"}, {"data", game}});
    // A game pushed by the server is announced and listed in the same order as one that answers a
    // create.
    EXPECT_EQ(heard, (std::vector<std::string>{"create:" + game.dump(), "put:" + game.dump()}));
}

TEST_F(GameMessagesTest, PushesChangeTheListedGameAndOnlyIt) {
    auto game = listTwoPlayerGame();
    struct Case {
        const char* name;
        Value push;
        std::vector<std::string> heard;
    };
    // The rows run in order on one game and build on each other: "u3" is added and then removed,
    // and the score of 4 set for "u2" is still there in the next row. That score already appears
    // in the announced player, so an update is applied before listeners hear of it. In the turn
    // row the next player's id is turned into the full record, and the turnkey is stored without
    // being announced. The whole-game update is silent too.
    const std::vector<Case> cases = {
        {"player added",
         {{"operation", "addplayer"}, {"data", {{"id", "g1"}, {"who", {{"id", "u3"}, {"name", "cy"}}}}}},
         {R"(player-add:{"id":"u3","name":"cy"})"}},
        {"player of another game", {{"operation", "addplayer"}, {"data", {{"id", "g2"}, {"who", {{"id", "u4"}}}}}}, {}},
        {"player removed",
         {{"operation", "removeplayer"}, {"data", {{"id", "g1"}, {"who", {{"id", "u3"}}}}}},
         {R"(player-remove:{"id":"u3"})"}},
        {"tick without remaining", {{"operation", "tick"}, {"data", {{"id", "g1"}, {"type", "turn"}}}}, {}},
        {"tick",
         {{"operation", "tick"}, {"data", {{"id", "g1"}, {"type", "turn"}, {"remaining", 12}}}},
         {R"(time:{"secondsRemaining":12,"type":"turn"})"}},
        {"turn",
         {{"operation", "turn"}, {"data", {{"id", "g1"}, {"next", "u1"}, {"private", {{"turnkey", "k1"}}}}}},
         {R"(player-turn:{"next":{"id":"u1","name":"me"},"who":null})"}},
        {"whole-game update", {{"operation", "updatedata"}, {"data", {{"id", "g1"}, {"status", {{"round", 2}}}}}}, {}},
        {"another player's update",
         {{"operation", "set"},
          {"id", "g1"},
          {"playerid", "u2"},
          {"type", "prop"},
          {"obj", "player"},
          {"prop", "score"},
          {"value", 4}},
         {R"(player-data:{"obj":"player","prop":"score","type":"prop","value":4,"who":{"id":"u2","name":"bo","score":4}})"}},

        {"another player's private data",
         {{"operation", "set"},
          {"id", "g1"},
          {"playerid", "u2"},
          {"type", "prop"},
          {"obj", "mine"},
          {"prop", "turnkey"},
          {"value", "theirs"}},
         {R"(player-data:{"obj":"mine","prop":"turnkey","type":"prop","value":"theirs","who":{"id":"u2","name":"bo","score":4}})"}},
        {"update of another game",
         {{"operation", "set"},
          {"id", "g2"},
          {"playerid", "u2"},
          {"type", "prop"},
          {"obj", "status"},
          {"prop", "x"},
          {"value", 1}},
         {}},
        {"game over", {{"operation", "gameover"}, {"data", {{"id", "g1"}, {"winner", "u2"}}}}, {"gameover:{}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        // Pushes that name "g2" must be silent, as that game is not listed.
        pushGame(c.push);
        EXPECT_EQ(heard, c.heard);
    }
    // Our own updates, as the server echoes them back: already applied here,
    // so the local player's record stays as it is.
    (*game)["players"][0]["score"] = 5;
    (*game)["players"][0]["moves"] = Value::array({"a1"});
    // A copy and not a reference; otherwise the comparison after the echoes would compare the
    // record with itself.
    const Value mine = (*game)["players"][0];
    heard.clear();
    // The first echo carries 99 where the local score is 5, so applying it would show at once. The
    // second repeats a move that is already in the list.
    for (const auto& [type, value] : {std::pair<const char*, Value>{"prop", 99}, {"arr", "a1"}}) {
        const Value echo = {{"operation", "set"}, {"id", "g1"},
                            {"playerid", "u1"},   {"type", type},
                            {"obj", "player"},    {"prop", std::string(type) == "prop" ? "score" : "moves"},
                            {"value", value}};
        pushGame(echo);
    }
    EXPECT_EQ((*game)["players"][0], mine);
    EXPECT_TRUE(heard.empty());
    // Removing the players empties the game but does not unlist it, as the list size below shows.
    pushGame({{"operation", "removeplayers"}, {"data", {{"id", "g1"}}}});
    EXPECT_EQ(heard, std::vector<std::string>{R"(removeplayers:{"type":"removeplayers"})"});
    EXPECT_EQ(qd::gameList::getGameList().size(), 1u);
    EXPECT_EQ((*game)["status"], (Value{{"round", 2}}));        // the whole-game update replaced the turn's status
    EXPECT_EQ((*game)["private"], (Value{{"turnkey", "k1"}}));  // never overwritten by another player
    EXPECT_TRUE((*game)["players"].empty());
}

// Requests nothing waits for go out without a reply callback: nothing stays
// in the channel's waiting table, and an answer the server sends reaches the
// push handler.
TEST_F(GameMessagesTest, RequestsNothingWaitsForLeaveNothingWaitingAndTheirAnswersArePushes) {
    auto game = listTwoPlayerGame();
    (*game)["private"] = {{"turnkey", "k1"}};
    // These calls cover the different ways a request goes out: starting, updating, plain sending,
    // removing players and ending a turn.
    qd::game::startGame(game);
    qd::game::sendGameUpdate(game, "prop", "status", "round", 2);
    qd::game::send("gamespace", {{"operation", "groupchat"}, {"id", "g1"}, {"msg", {{"m", "hi"}}}});
    qd::game::removeAllPlayers(game);
    ASSERT_TRUE(qd::game::myTurnComplete(game));
    std::vector<std::string> operations;
    // A body without an operation would add an empty string and so fail the comparison, which also
    // fixes the order of sending.
    for (const Value& body : sentBodies()) operations.push_back(body.value("operation", ""));
    EXPECT_EQ(operations, (std::vector<std::string>{"startgame", "set", "groupchat", "removeplayers", "turn"}));
    // An entry left here would sit until its time-out although nobody wants the answer.
    EXPECT_TRUE(qd::servercomms().waiting.empty());
    // This answer carries the id of the turn request. As nothing waits under that id, it is
    // handled like a push and the player is added.
    answerLast("gamespace", R"({"operation":"addplayer","data":{"id":"g1","who":{"id":"u3","name":"cy"}}})");
    EXPECT_EQ(heard, std::vector<std::string>{R"(player-add:{"id":"u3","name":"cy"})"});
}

// Whatever cannot be read changes nothing and leaves one line in the log.
TEST_F(GameMessagesTest, UndecodablePushesAreDroppedWithOneLogLine) {
    auto game = listTwoPlayerGame();
    // The game is kept as text, so that a change anywhere in it is noticed at the end.
    const std::string before = game->dump();
    const std::string longId(300, 'x');
    // The rows go from text that is no JSON, through JSON of the wrong shape, to single fields of
    // the wrong type or length: an id that is an object or a boolean, a player id of 300
    // characters, a numeric type. The last row is readable and is dropped only for want of a
    // receiver.
    const std::vector<std::string> pushesOf = {
        "not json",
        "[1,2]",
        R"({"operation":"updatedata","data":[1]})",
        R"({"operation":"gamecreated","data":{"id":{"a":1}}})",
        R"({"operation":"addplayer","data":{"id":"g1","who":{"name":"no id"}}})",
        R"({"operation":"removeplayer","data":{"id":"g1","who":{"id":true}}})",
        R"({"operation":"set","id":"g1","playerid":")" + longId +
            R"(","type":"prop","obj":"status","prop":"a","value":1})",
        R"({"operation":"set","id":"g1","playerid":"u2","type":7,"obj":"status","prop":"a","value":1})",
        R"({"operation":"groupchat","data":{"m":"hi"},"player":"u2"})",  // no chat receiver yet
    };
    for (const auto& text : pushesOf) {
        SCOPED_TRACE(text);
        const std::size_t lines = droppedLines();
        push("gamespace", text);
        // Exactly one more line: neither silence nor a second report from another layer.
        EXPECT_EQ(droppedLines(), lines + 1);
    }
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(game->dump(), before);
    EXPECT_EQ(qd::gameList::getGameList().size(), 1u);
}

// Chat differs from the other game pushes in that its game id is not compared with the list: "g77"
// is not listed, and the message still arrives.
TEST_F(GameMessagesTest, GroupChatGoesToTheInstalledReceiverWhateverGameItNames) {
    std::vector<std::string> got;
    msgs::registerChatOverlay(
        [&](const Value& m, const Value& player) { got.push_back(m.dump() + " from " + player.dump()); });
    pushGame({{"operation", "groupchat"}, {"data", {{"m", "hi"}, {"id", "g77"}}}, {"player", "u2"}});
    // Without a player there is no sender to pass on, so the receiver is not called.
    pushGame({{"operation", "groupchat"}, {"data", {{"m", "no sender"}}}});
    EXPECT_EQ(got, std::vector<std::string>{R"({"id":"g77","m":"hi"} from "u2")"});
}

TEST_F(GameMessagesTest, DirectMessagesReachEveryListenerInListOrderWithTheirPayload) {
    std::vector<std::string> got;
    // A listener gets the message as received and, apart from it, the payload decoded from the
    // JSON text in "m".
    msgs::addListener("a",
                      [&](const Value& m, const Value& payload) { got.push_back("a:" + payload.dump() + m.dump()); });
    msgs::addListener("b", [&](const Value&, const Value& payload) { got.push_back("b:" + payload.dump()); });
    // The name is already taken, so the first listener stays and this one is never called.
    msgs::addListener("a", [&](const Value&, const Value&) { got.push_back("second a"); });  // ignored
    EXPECT_NE(msgs::getListener("b"), nullptr);

    ASSERT_TRUE(msgs::sendMessage("u2", {{"invite", true}, {"code", "ABC"}}));
    // The payload is sent as an object under "msg", while received messages carry theirs as text
    // under "m".
    EXPECT_EQ(sentBodies().back(), (Value{{"to", "u2"}, {"msg", {{"invite", true}, {"code", "ABC"}}}}));
    // The answer carries two waiting messages and one without a sender.
    answerLast("dmessage", R"([{"m":"{\"n\":1}","p":"u3","t":5},{"m":"{\"n\":2}","p":"u4","t":6},{"m":"{}"}])");
    // Delivery goes message by message: the first reaches "a" and then "b" before the second is
    // touched. The third names no sender and is skipped without harm to the other two.
    EXPECT_EQ(got, (std::vector<std::string>{R"(a:{"n":1}{"m":"{\"n\":1}","p":"u3","t":5})", R"(b:{"n":1})",
                                             R"(a:{"n":2}{"m":"{\"n\":2}","p":"u4","t":6})", R"(b:{"n":2})"}));

    got.clear();
    msgs::removeListener("a");
    push("dmessage", R"([{"m":"[3]","p":"u3","t":7}])");
    push("dmessage", R"({"m":"not a list"})");
    push("dmessage", R"([{"m":"not json","p":"u3","t":8}])");
    // Only the first of the three pushes gets through. Its payload is an array, so a payload need
    // not be an object. The second body is not a list, and the third has text in "m" that does not
    // parse.
    EXPECT_EQ(got, std::vector<std::string>{"b:[3]"});
    EXPECT_EQ(msgs::getListener("a"), nullptr);

    // Refused before anything is sent: no usable receiver, a payload over the bound.
    const std::size_t sent = server().last()->sent.size();
    EXPECT_FALSE(msgs::sendMessage(Value::object(), {{"x", 1}}));
    // The text alone fills the bound, and the JSON around it, {"m":"..."}, adds 8 more bytes, so
    // the payload is just too large.
    EXPECT_FALSE(msgs::sendMessage("u2", {{"m", std::string(msgs::maxPayloadBytes(), 'x')}}));
    EXPECT_EQ(server().last()->sent.size(), sent);
    // A time-out does nothing.
    ASSERT_TRUE(msgs::sendMessage("u2", {{"x", 1}}));
    // Long enough for the unanswered message to time out; no listener may hear of that.
    host.advance(61000);
    EXPECT_EQ(got, std::vector<std::string>{"b:[3]"});
}

TEST_F(GameMessagesTest, TheGameSystemKnowsItsPlayerAndListsLocalGames) {
    auto game = listTwoPlayerGame();
    EXPECT_TRUE(qd::gameSystem().isMe(game, {{"id", "u1"}}));
    EXPECT_FALSE(qd::gameSystem().isMe(game, {{"id", "u2"}}));
    // Having the local id is not enough: the player must also be in the game, and "g5" lists
    // nobody.
    EXPECT_FALSE(qd::gameSystem().isMe(qd::gameList::putGameData({{"id", "g5"}}), {{"id", "u1"}}));  // not in it
    // Another account (Play made one, a code login switched): the record follows it.
    EXPECT_EQ(qd::gameSystem().getMyPlayer(), (Value{{"id", "u1"}, {"name", "me"}}));
    qd::app().setProp("quendle.id", "u9");
    // The id and the name are read anew each time, so changing one shows at once while the other
    // keeps its old value.
    EXPECT_EQ(qd::gameSystem().getMyPlayer(), (Value{{"id", "u9"}, {"name", "me"}}));
    qd::app().setProp("quendle.name", "nine");
    EXPECT_EQ(qd::gameSystem().getMyPlayer(), (Value{{"id", "u9"}, {"name", "nine"}}));
    qd::gameSystem().joinMatchup("ABCDE");
    EXPECT_EQ(sentBodies().back()["player"], (Value{{"id", "u9"}, {"name", "nine"}}));
    // "u1" is still in the game, but the local player is now "u9", so the same question that was
    // true above is false.
    EXPECT_FALSE(qd::gameSystem().isMe(game, {{"id", "u1"}}));  // no longer in that game

    heard.clear();
    // An uneven step gives the clock a fraction. The local game's id is the time cut to a whole
    // number, as 1234.6 would become 1234.
    host.advance(1234.6);
    const std::size_t sent = server().last()->sent.size();
    auto local = qd::gameSystem().createGame({{"level", 2}}, Value::array({{{"id", "u1"}}}));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ((*local)["id"], static_cast<std::int64_t>(engine::time::now()));
    EXPECT_EQ((*local)["data"], (Value{{"level", 2}}));
    // A local game is listed without a "create" announcement, and the unchanged count below shows
    // that the server is told nothing.
    EXPECT_EQ(heard, std::vector<std::string>{"put:" + local->dump()});
    EXPECT_EQ(server().last()->sent.size(), sent);
}

}  // namespace
