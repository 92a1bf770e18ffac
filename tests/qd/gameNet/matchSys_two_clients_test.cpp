// The lobby's road with two players in two processes against the stand-in
// on loopback (support/two_clients.h), each with the small host game: A
// opens the lobby and adds B, an online friend (the active-game check, then
// B joins A's group); both tiles turn "ready"; START GAME; each sees the
// first turn; A hands the turn over and B gets it; property updates reach
// the other side and not the sender.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/codec/json.h"
#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "fixtures/server_channel.h"
#include "qd/account/friend.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameControl.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/gameMessages.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "qd/gameNet/players.h"
#include "qd/gameNet/turnControl.h"
#include "qd/gameNet/two_clients_login.h"
#include "qd/servercomms.h"
#include "support/display_query.h"
#include "support/host_game.h"
#include "support/two_clients.h"

namespace {

using qd::Value;
using twoclients::Client;

// What a client of the road hears beyond the screens: the direct messages'
// kinds, the other side's moves, and the authors of the updates pushed.
struct Road {
    // A message without a "type" is recorded as "invite" when its invite field is true, otherwise
    // as empty text, so an unexpected message still shows up in the list.
    std::vector<std::string> directTypes;
    // Moves are the "player-data" notifications of the game model. Authors are the "playerid" of
    // pushed "set" operations, so an update echoed to its sender would put the sender's own id
    // here.
    std::vector<Value> moves, setAuthors;

    // The handlers keep a pointer to this object, so it has to stay in place while messages are
    // delivered. Call it after ClientApp is built, which resets the app, and before logIn, so that
    // nothing pushed during the login is missed.
    void listen() {
        qd::gameMessages::addListener("road", [this](const Value&, const Value& payload) {
            directTypes.push_back(
                qd::values::textOr(payload, "type", qd::values::isTrue(payload, "invite") ? "invite" : ""));
        });
        qd::game::addGameListener("road", "road",
                                  [this](const std::string&, const qd::GamePtr&, const std::string& kind,
                                         const Value& data) {
                                      if (kind == "player-data") moves.push_back(data);
                                  });
        qd::servercomms().addHandler("gamespace", [this](const qd::CommandReply& r) {
            // Text that does not parse, or that carries another operation, is passed over.
            auto push = engine::codec::parseJson(r.data);
            if (push && qd::values::textOr(*push, "operation") == "set") setAuthors.push_back((*push)["playerid"]);
        });
    }
};

// The lobby's view, when it shows.
engine::display::Group* lobbyView() {
    // The lock lasts only for this call and the caller gets a plain pointer. That is why the waits
    // below fetch the view afresh on each poll instead of keeping it.
    auto view = qd::matchSys().matchUI.outerGroup.lock();
    return engine::scene::overlayName() == qd::MatchSys::kOverlay ? view.get() : nullptr;
}

// A hidden lobby counts as 0 tiles, so a wait for 2 simply goes on polling.
int readyTiles() {
    auto* view = lobbyView();
    return view ? static_cast<int>(testsupport::findTexts(*view, "READY").size()) : 0;
}

// Taps the middle of an object as a finger would.
void tapOn(Client& c, const engine::display::DisplayObject& o) {
    const auto at = testsupport::centreOf(o);
    c.host().tap(at.x, at.y);
}

// Keeps the first match in walking order and gives null when the name is absent.
engine::display::DisplayObject* named(engine::display::DisplayObject& root, const std::string& name) {
    engine::display::DisplayObject* found = nullptr;
    testsupport::walk(root, [&](engine::display::DisplayObject& o) {
        if (!found && o.name == name) found = &o;
    });
    return found;
}

// The game scene once it is entered (its transition over: taps count again).
engine::scene::Scene* gameScene() {
    if (engine::scene::inTransition() || engine::scene::currentSceneName() != testsupport::HostGame::kGameScene)
        return nullptr;
    return engine::scene::currentScene();
}

// False while the scene is still changing, so a wait on it also waits for the game to be entered.
bool showsInGame(const std::string& text) {
    auto* scene = gameScene();
    return scene && testsupport::findText(scene->view(), text) != nullptr;
}

// The player whose turn the game shows, as its id ("" when nobody's).
std::string turnHolder() {
    // Between a hand-over and the server's next turn push nobody holds the turn and this gives "".
    // Waits therefore compare with the id they expect, not with "no longer the old holder".
    const qd::GamePtr g = qd::gameModel().matchGame;
    const Value* p = g ? qd::turnControl::getCurrentPlayer(g) : nullptr;
    return p ? qd::values::textOr(*p, "id") : "";
}

// An entry that has the id but no name yet does not count as listed.
bool friendListed(const std::string& id) {
    for (const Value& f : qd::friends().getList())
        if (qd::values::textOr(f, "id") == id && f.contains("name")) return true;
    return false;
}

// Player A's process. Its steps run strictly in order, and a wait that fails returns at once, so
// the last thing said shows how far the road came and the test's next expect for A finds nothing.
void lobbyRoadA(Client& c) {
    // Declared first so that it is destroyed last: the app is reset after the listeners' Road and
    // the host game are gone.
    qdtest::ClientApp app(c);
    testsupport::HostGame hostGame;
    Road road;
    road.listen();
    const std::string b = c.other().id;
    if (!app.logIn()) return;
    if (!c.waitFor([&] { return qd::friends().online.count(b) > 0 && friendListed(b); }, "B online and listed")) return;

    // The match is for two but starts with the local player alone; B has to come in through the
    // invitation.
    qd::matchSys().start({{"type", "start"},
                          {"players", Value::array({qd::gameSystem().getMyPlayer()})},
                          {"start", {{"players", 2}}},
                          {"invite", true}});
    // Filled by the wait's own condition, so the tile tapped is the one found in the latest poll.
    engine::display::DisplayObject* tile = nullptr;
    if (!c.waitFor(
            [&] {
                auto* view = lobbyView();
                tile = view ? named(*view, "tile:" + b) : nullptr;
                return tile != nullptr;
            },
            "B's tile on the add-player panel"))
        return;
    tapOn(c, *tile);
    if (!c.waitFor(
            [&] {
                // B being in the player list is not enough: the screen must also be back in
                // "playerGroup" mode.
                for (const Value& p : qd::matchSys().players())
                    if (qd::values::textOr(p, "id") == b) return qd::matchSys().matchUI.mode == "playerGroup";
                return false;
            },
            "B in the group"))
        return;
    c.say("b-in-group");
    if (!c.waitFor([] { return readyTiles() == 2; }, "both tiles ready")) return;
    c.say("both-ready");

    engine::display::Text* start = nullptr;
    if (!c.waitFor(
            [&] {
                auto* view = lobbyView();
                start = view ? testsupport::findText(*view, "START GAME") : nullptr;
                return start != nullptr;
            },
            "START GAME"))
        return;
    tapOn(c, *start);
    if (!c.waitFor([] { return showsInGame("Your turn"); }, "the first turn")) return;
    c.say("first-turn", {{"holder", turnHolder()}});

    // Sent while A still holds the turn, before DONE is tapped. B reports this "A1" as the move it
    // heard.
    qd::game::setGameProp(qd::gameModel().matchGame, nullptr, "prop", "playerTurn", "tile", "A1", true);
    auto* done = testsupport::findText(gameScene()->view(), "DONE");
    // Says a word the test does not wait for, so a missing button can be told from a hand-over
    // that got stuck.
    if (!done) return c.say("no-done");
    tapOn(c, *done);
    if (!c.waitFor([&] { return turnHolder() == b; }, "the turn at B")) return;
    c.say("handed-over");
    if (!c.waitFor([&] { return !road.moves.empty(); }, "B's move")) return;
    c.say("move", road.moves.front());
    // The process stays up until the test has seen both moves. The authors are reported last, so
    // that an echo arriving late would be among them.
    if (!c.heard("end")) return;
    c.say("set-authors", road.setAuthors);
}

// Player B's process: it waits for the invitation, accepts it, and answers A's move only after the
// turn has come over. As with A, a failed wait ends the road early.
void lobbyRoadB(Client& c) {
    qdtest::ClientApp app(c);
    testsupport::HostGame hostGame;
    qd::matchSys();  // a join comes back to the lobby
    Road road;
    road.listen();
    const std::string a = c.other().id;
    if (!app.logIn()) return;
    if (!c.waitFor([&] { return !hostGame.invitesShown.empty(); }, "A's invitation")) return;
    // The direct messages are reported as they stood when the invitation appeared, which lets the
    // test check that the active-game check came before it.
    c.say("invited", {{"invite", hostGame.invitesShown.front()}, {"direct", road.directTypes}});
    hostGame.acceptLastInvite();
    if (!c.waitFor([] { return readyTiles() == 2; }, "both tiles ready")) return;
    c.say("both-ready", {{"type", qd::matchSys().matchData["type"]}});
    // The holder is read once the game scene is entered, so this also proves that B left the
    // lobby.
    if (!c.waitFor([&] { return gameScene() && turnHolder() == a; }, "the first turn, A's")) return;
    c.say("first-turn", {{"holder", turnHolder()}});
    if (!c.waitFor([] { return showsInGame("Your turn"); }, "the turn handed over")) return;
    c.say("got-turn");
    if (!c.waitFor([&] { return !road.moves.empty(); }, "A's move")) return;
    c.say("move", road.moves.front());
    // Set after A's move has been heard, so the two updates cross the server one after the other.
    qd::game::setGameProp(qd::gameModel().matchGame, nullptr, "prop", "playerTurn", "tile", "B2", true);
    if (!c.heard("end")) return;
    c.say("set-authors", road.setAuthors);
}

// The name must equal the one given to Run in the test below.
const twoclients::Scenario lobbyRoad("lobby-road", lobbyRoadA, lobbyRoadB);

TEST(MatchLobbyTwoClients, AFriendJoinsTheLobbyBothStartAndTheTurnGoesOver) {
    // Declared before the run, so the server is still there when the run is torn down.
    fixtures::ServerChannelStandIn server;
    twoclients::Run run("lobby-road", server);
    const std::string a = run.account("A").id, b = run.account("B").id;
    // A function rather than a text, because the output has to be gathered at the moment a check
    // fails.
    auto outputs = [&] { return run.output("A") + run.output("B"); };

    ASSERT_TRUE(run.expect("A", "b-in-group")) << outputs();
    auto invited = run.expect("B", "invited");
    ASSERT_TRUE(invited) << outputs();
    // B was asked first (the active-game check), then invited to A's game.
    EXPECT_EQ((*invited)["direct"], (Value::array({"activeGameCheck", "invite"})));
    EXPECT_EQ((*invited)["invite"]["id"], a);
    for (const char* role : {"A", "B"}) {
        SCOPED_TRACE(role);
        ASSERT_TRUE(run.expect(role, "both-ready")) << outputs();
        auto first = run.expect(role, "first-turn");
        ASSERT_TRUE(first) << outputs();
        // Both sides must name A, who opened the lobby, as the first holder.
        EXPECT_EQ((*first)["holder"], a);
    }
    ASSERT_TRUE(run.expect("A", "handed-over")) << outputs();
    ASSERT_TRUE(run.expect("B", "got-turn")) << outputs();
    auto atB = run.expect("B", "move");
    ASSERT_TRUE(atB) << outputs();
    EXPECT_EQ((*atB)["who"]["id"], a);
    EXPECT_EQ((*atB)["value"], "A1");
    auto atA = run.expect("A", "move");
    ASSERT_TRUE(atA) << outputs();
    EXPECT_EQ((*atA)["who"]["id"], b);
    EXPECT_EQ((*atA)["value"], "B2");
    // Releases the clients, which hold back their authors until they hear this.
    run.tell("A", "end");
    run.tell("B", "end");
    // Each side got the other's update, never its own.
    EXPECT_EQ(run.expect("A", "set-authors"), (Value::array({b})));
    // The whole list is compared: an echo of B's own update or a second delivery of A's would make
    // it longer than one.
    EXPECT_EQ(run.expect("B", "set-authors"), (Value::array({a})));
    EXPECT_TRUE(run.finish()) << outputs();
}

}  // namespace
