// Two players in two processes against the server-channel stand-in on
// loopback (support/two_clients.h): friends who log in, a game made by A and
// joined by B through a direct message, property updates that reach the
// other side only, the server's tick and game over; and a matchup of two
// players who are not friends.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/codec/json.h"
#include "fixtures/server_channel.h"
#include "qd/account/friend.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/gameMessages.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/two_clients_login.h"
#include "qd/servercomms.h"
#include "support/two_clients.h"

namespace {

using qd::Value;
using twoclients::Client;

// What a client hears: game notifications, list notifications, direct
// messages, and the authors of the property updates the channel pushed.
struct Heard {
    // Entries stay in arrival order and are not removed, so a wait that starts after its event has
    // already come still finds it.
    std::vector<std::pair<std::string, Value>> game, list, direct;
    std::vector<Value> setAuthors;

    // Called before logIn in each role, so that nothing pushed during or right after the login is
    // missed. The callbacks hold this object's address, so it has to stay where it is while
    // messages arrive.
    void listen() {
        qd::game::addGameListener("road", "road",
                                  [this](const std::string&, const qd::GamePtr&, const std::string& kind,
                                         const Value& data) { game.emplace_back(kind, data); });
        qd::gameList::addListener("road", [this](const std::string&, const Value& data, const std::string& kind) {
            list.emplace_back(kind, data);
        });
        qd::gameMessages::addListener("road", [this](const Value& message, const Value& payload) {
            direct.emplace_back("message", Value{{"message", message}, {"payload", payload}});
        });
        qd::servercomms().addHandler("gamespace", [this](const qd::CommandReply& r) {
            auto push = engine::codec::parseJson(r.data);
            // A reply that does not parse, or whose operation is not "set", is passed over. The
            // author is taken from the push itself, which is how an echo of a client's own update
            // would show up.
            if (push && qd::values::textOr(*push, "operation") == "set") setAuthors.push_back((*push)["playerid"]);
        });
    }
    // The data of the first entry of that kind, once there is one.
    static const Value* first(const std::vector<std::pair<std::string, Value>>& from, const std::string& kind) {
        // The result points into the vector, and a later arrival may move its entries. Callers
        // therefore use it at once or copy it, as the roles do with the created and the joined
        // game.
        for (const auto& [k, data] : from) {
            if (k == kind) return &data;
        }
        return nullptr;
    }
    // Waits for an entry of that kind and tells the parent its data.
    bool report(Client& c, const std::vector<std::pair<std::string, Value>>& from, const std::string& kind,
                const std::string& event) {
        // The condition looks through the whole list, so an event that came before this call
        // satisfies it too. A false return makes the roles stop early, and the parent then misses
        // the events that should have followed.
        if (!c.waitFor([&] { return first(from, kind) != nullptr; }, kind)) return false;
        c.say(event, *first(from, kind));
        return true;
    }
    bool friendOnline(Client& c) {
        const std::string other = c.other().id;
        if (!c.waitFor([&] { return qd::friends().online.count(other) > 0; }, "the friend online")) return false;
        c.say("friend-online");
        return true;
    }
    // The end of the road: the server's tick and game over, then the authors of the updates pushed.
    void tickAndGameOver(Client& c) {
        // The parent holds back the tick and the game over until both clients have said this, so
        // neither is still busy with the property updates when they arrive.
        c.say("ready");
        if (!report(c, game, "time", "tick") || !report(c, game, "gameover", "gameover")) return;
        // Told last, so the list covers every update heard up to the game over, including any that
        // should not have come.
        c.say("set-authors", setAuthors);
    }
};

// A waits for B twice before its own update: first for the join, then for B's score. Setting the
// round earlier could send it while B is not yet in the game to hear it.
void gameRoadA(Client& c) {
    qdtest::ClientApp app(c);
    Heard heard;
    heard.listen();
    if (!app.logIn() || !heard.friendOnline(c)) return;
    qd::gameSystem().startNewGame({{"level", 1}}, Value::array({qd::gameSystem().getMyPlayer()}));
    if (!c.waitFor([&] { return Heard::first(heard.list, "create"); }, "the created game")) return;
    const Value created = *Heard::first(heard.list, "create");
    const std::string code = qd::values::textOr(created["meta"], "code");
    c.say("created", {{"id", created["id"]}, {"code", code}});
    // B gets nothing but this message to find the game by: the code in it is what B hands to
    // joinMatchup.
    qd::gameMessages::sendMessage(c.other().id, {{"invite", true}, {"code", code}, {"name", c.me().name}});
    if (!heard.report(c, heard.game, "player-add", "player-added")) return;
    if (!heard.report(c, heard.game, "player-data", "player-data")) return;
    // A null player stands for the local one, and the final true sends the update to the channel
    // besides storing it locally.
    qd::game::setGameProp(qd::gameList::getGameData(created["id"]), nullptr, "prop", "status", "round", 2, true);
    heard.tickAndGameOver(c);
}

void gameRoadB(Client& c) {
    qdtest::ClientApp app(c);
    Heard heard;
    heard.listen();
    if (!app.logIn() || !heard.friendOnline(c)) return;
    if (!heard.report(c, heard.direct, "message", "dmessage")) return;
    qd::gameSystem().joinMatchup(qd::values::textOr(Heard::first(heard.direct, "message")->at("payload"), "code"));
    if (!heard.report(c, heard.list, "join", "joined")) return;
    const Value joined = *Heard::first(heard.list, "join");
    // This is the update A is waiting for. B sends it as soon as it has joined, then waits for A's
    // round in turn, so the two updates happen in a fixed order.
    qd::game::setGameProp(qd::gameList::getGameData(joined["id"]), nullptr, "prop", "player", "score", 7, true);
    if (!heard.report(c, heard.game, "player-data", "player-data")) return;
    heard.tickAndGameOver(c);
}

// Both processes run this same role. Neither waits for a friend to come online, since the run
// makes them strangers, and both report the game from a "create" notification.
void matchupRole(Client& c) {
    qdtest::ClientApp app(c);
    Heard heard;
    heard.listen();
    if (!app.logIn()) return;
    qd::gameSystem().startMatchup({{"level", 1}}, Value::array({qd::gameSystem().getMyPlayer()}));
    heard.report(c, heard.list, "create", "game");
}

// The first argument is the name the test passes to its Run, so the two strings have to match.
const twoclients::Scenario gameRoad("game-road", gameRoadA, gameRoadB);
const twoclients::Scenario matchupRoad("matchup", matchupRole, matchupRole);

std::vector<std::string> idsOf(const Value& players) {
    std::vector<std::string> ids;
    for (const auto& p : players) ids.push_back(qd::values::textOr(p, "id"));
    return ids;
}

TEST(GameSystemTwoClients, FriendsMeetInOneGameAndSeeEachOthersUpdatesTheTickAndTheEnd) {
    fixtures::ServerChannelStandIn server;
    twoclients::Run run("game-road", server);
    const std::string a = run.account("A").id, b = run.account("B").id;
    // A lambda, so that the text is gathered when an assertion fails and includes what the clients
    // printed up to then.
    auto outputs = [&] { return run.output("A") + run.output("B"); };
    ASSERT_TRUE(run.expect("A", "friend-online")) << outputs();
    ASSERT_TRUE(run.expect("B", "friend-online")) << outputs();

    auto created = run.expect("A", "created");
    ASSERT_TRUE(created) << outputs();
    const std::string id = (*created)["id"], code = (*created)["code"];
    auto dm = run.expect("B", "dmessage");
    ASSERT_TRUE(dm) << outputs();
    EXPECT_EQ((*dm)["payload"], (Value{{"invite", true}, {"code", code}, {"name", run.account("A").name}}));
    EXPECT_EQ((*dm)["message"]["p"], a);

    auto joined = run.expect("B", "joined");
    ASSERT_TRUE(joined) << outputs();
    EXPECT_EQ((*joined)["id"], id);
    // The order counts here: the creator comes first and the joiner is appended, which is why B's
    // score is looked up at index 1 further down.
    EXPECT_EQ(idsOf((*joined)["players"]), (std::vector<std::string>{a, b}));
    auto added = run.expect("A", "player-added");
    ASSERT_TRUE(added) << outputs();
    EXPECT_EQ((*added)["id"], b);

    auto atA = run.expect("A", "player-data");
    ASSERT_TRUE(atA) << outputs();
    EXPECT_EQ((*atA)["who"]["id"], b);
    // The "who" record already holds the new value when the listener is called, so the update is
    // stored before it is notified.
    EXPECT_EQ((*atA)["who"]["score"], 7);
    auto atB = run.expect("B", "player-data");
    ASSERT_TRUE(atB) << outputs();
    EXPECT_EQ((*atB)["who"]["id"], a);
    EXPECT_EQ((*atB)["obj"], "status");
    EXPECT_EQ((*atB)["value"], 2);

    // Without this wait, the tick could overtake a client that is still handling the other's
    // update.
    ASSERT_TRUE(run.expect("A", "ready") && run.expect("B", "ready")) << outputs();
    ASSERT_TRUE(server.games().tick(id, "turn", 30));
    ASSERT_TRUE(server.games().gameOver(id));
    for (const char* role : {"A", "B"}) {
        SCOPED_TRACE(role);
        auto tick = run.expect(role, "tick");
        ASSERT_TRUE(tick) << outputs();
        EXPECT_EQ(*tick, (Value{{"type", "turn"}, {"secondsRemaining", 30}}));
        auto over = run.expect(role, "gameover");
        ASSERT_TRUE(over) << outputs();
        EXPECT_EQ(*over, Value::object());
    }
    // Each side got the other's update pushed, never its own.
    EXPECT_EQ(run.expect("A", "set-authors"), (Value::array({b})));
    EXPECT_EQ(run.expect("B", "set-authors"), (Value::array({a})));
    const Value game = server.games().game(id).value_or(Value());
    EXPECT_EQ(game["status"]["round"], 2);
    EXPECT_EQ(game["players"][1]["score"], 7);
    EXPECT_TRUE(run.finish()) << outputs();
}

TEST(GameSystemTwoClients, AMatchupOfTwoPlayersWhoAreNotFriendsEndsInOneGameOnBoth) {
    fixtures::ServerChannelStandIn server;
    twoclients::Run run("matchup", server, {.friends = false});
    auto atA = run.expect("A", "game");
    auto atB = run.expect("B", "game");
    ASSERT_TRUE(atA && atB) << run.output("A") << run.output("B");
    EXPECT_EQ((*atA)["id"], (*atB)["id"]);
    auto ids = idsOf((*atA)["players"]);
    // Either player may come first in the matched game, so both id lists are sorted before they
    // are compared.
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> both = {run.account("A").id, run.account("B").id};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(ids, both);
    // Two games here would mean that each request had opened its own instead of the second meeting
    // the first.
    EXPECT_EQ(server.games().gameIds().size(), 1u);
    EXPECT_TRUE(run.finish()) << run.output("A") << run.output("B");
}

}  // namespace
