/*
 * Checks the game model inside one process, with a recorder in place of the connection to the
 * server. Games enter through the list, which merges records by id; players and properties are
 * then changed through the game functions, and listeners hear about some of those changes. The
 * fixture collects notifications in one vector and outgoing commands in another, so a test can
 * tell a local change from one that is announced or sent. All of this hangs on the global app,
 * which is reset before and after each test and again for each row of the property table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "qd/app.h"
#include "qd/gameNet/game.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/players.h"

namespace {

using qd::Value;

// The game model with the local player "me" (id 1) and a recorded sender.
class GameModelTest : public ::testing::Test {
protected:
    // The reset has to come first, or it would discard the identity, sender and listener set up
    // below it. The property table test also calls this by hand.
    void SetUp() override {
        qd::resetApp();
        // The local id is text while the games below use the number 1. The two still match because
        // ids are compared as text.
        qd::app().setProp("quendle.id", "1");
        qd::app().setProp("quendle.name", "me");
        qd::gameModel().sender = [this](const std::string& cmd, const Value& body) { sent.push_back({cmd, body}); };
        // The first argument is the name that guards against a second registration, the second is
        // the id by which the listener is removed.
        qd::game::addGameListener("test", "t",
                                  [this](const std::string&, const qd::GamePtr& g, const std::string& kind,
                                         const Value& data) {
                                      heard.push_back({kind, data, g});
                                  });
    }
    // The sender and the listener hold this fixture's address, so they are dropped before it is
    // destroyed.
    void TearDown() override { qd::resetApp(); }

    // The local player sits at index 0 and "bo" at index 1; the JSON pointers and index checks in
    // the tests rely on that order.
    qd::GamePtr twoPlayers(int id = 7) {
        return qd::gameList::putGameData(
            {{"id", id}, {"players", {{{"id", 1}, {"name", "me"}}, {{"id", 2}, {"name", "bo"}}}}});
    }

    struct Heard {
        std::string kind;
        Value data;
        qd::GamePtr game;
    };
    std::vector<Heard> heard;
    std::vector<std::pair<std::string, Value>> sent;
    engine::host::TestHost host;
};

TEST_F(GameModelTest, AMergeKeepsTheListedRecordAndReplacesWholeParts) {
    std::vector<std::string> puts;
    qd::gameList::addListener("l", [&](const std::string&, const Value& d, const std::string& kind) {
        puts.push_back(kind + ":" + qd::values::toText(d["id"]));
    });
    auto listed = qd::gameList::putGameData({{"id", "g"},
                                             {"status", {{"curplayerid", 1}, {"score", 9}}},
                                             {"players", {{{"id", 2}, {"name", "bo"}, {"profile", {{"city", "X"}}}}}}});
    // The same id leads to a merge. The status is replaced whole, so the score of 9 is gone, while
    // players are matched by id: "bo" gains a dname and keeps the profile that this record leaves
    // out.
    auto again = qd::gameList::putGameData(
        {{"id", "g"}, {"status", {{"curplayerid", 2}}}, {"players", {{{"id", 2}, {"dname", "B"}}, {{"id", 3}}}}});
    // Both calls return the same record, so code that kept the first pointer sees the merged data.
    EXPECT_EQ(listed, again);
    EXPECT_EQ(qd::gameList::getGameData("g"), listed);
    EXPECT_EQ(puts, std::vector<std::string>{"put:g"});  // the merge notifies nothing
    EXPECT_EQ((*listed)["status"], (Value{{"curplayerid", 2}}));
    const Value& bo = (*listed)["players"][0];
    EXPECT_EQ(bo["profile"]["city"], "X");
    EXPECT_EQ(bo["dname"], "B");
    EXPECT_EQ((*listed)["players"][1], (Value{{"id", 3}}));  // a new player is appended
    EXPECT_EQ(qd::gameList::putGameData(Value::array()), nullptr);
    EXPECT_EQ(qd::gameList::putGameData({{"players", Value::array()}}), nullptr);  // no id
}

TEST_F(GameModelTest, RemovingAGameKeepsTheOthersInOrder) {
    for (int id : {1, 2, 3}) twoPlayers(id);
    qd::gameList::removeGameData({{"id", 2}});
    ASSERT_EQ(qd::gameList::getGameList().size(), 2u);
    EXPECT_EQ(qd::gameList::getGameList()[0]->at("id"), 1);
    EXPECT_EQ(qd::gameList::getGameList()[1]->at("id"), 3);
    EXPECT_EQ(qd::gameList::getGameData(2), nullptr);
    EXPECT_EQ(qd::gameList::getGameData("3"), qd::gameList::getGameList()[1]);  // ids compare as text
}

TEST_F(GameModelTest, PlayersAreAddedOnceAndRemovedById) {
    auto g = twoPlayers();
    // Id 2 is already listed and id 99 is not, so both calls do nothing and stay silent.
    qd::game::addPlayer(g, {{"id", 2}, {"name", "again"}});
    qd::game::removePlayer(g, {{"id", 99}});
    EXPECT_TRUE(heard.empty());
    qd::game::addPlayer(g, {{"id", 3}, {"name", "cy"}, {"img", "x"}});
    (*g)["players"].push_back("*");
    (*g)["players"].push_back(nullptr);
    // Removing a player also sweeps out entries that are not player records: 1, 2, 3, "*", null
    // becomes 1, 3.
    qd::game::removePlayer(g, {{"id", 2}});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].kind, "player-add");
    EXPECT_EQ(heard[0].data["img"], "x");
    EXPECT_EQ(heard[1].kind, "player-remove");
    EXPECT_EQ((*g)["players"], (Value{{{"id", 1}, {"name", "me"}}, {{"id", 3}, {"name", "cy"}, {"img", "x"}}}));
    // The result is the record inside the game, not a copy, so it is good only as long as the
    // player list is left alone.
    EXPECT_EQ(qd::game::getMyPlayer(g), &(*g)["players"][0]);

    // "removeplayers" is heard while the list is still there.
    std::size_t seen = 0;
    qd::game::addGameListener("count", "c",
                              [&](const std::string&, const qd::GamePtr& game, const std::string& kind, const Value&) {
                                  if (kind == "removeplayers") seen = qd::game::getPlayerList(game)->size();
                              });
    qd::game::removeAllPlayersProcess(g);
    EXPECT_EQ(seen, 2u);
    EXPECT_TRUE((*g)["players"].empty());
    // This lower-level add keeps just the name and id and drops "x", whereas the game's own
    // addPlayer above kept "img".
    qd::players::addPlayer(g.get(), {{"id", 5}, {"name", "e"}, {"x", 1}});
    EXPECT_EQ((*g)["players"][0], (Value{{"name", "e"}, {"id", 5}}));
}

TEST_F(GameModelTest, PropertyUpdatesFillTheirContainerAndNotifyOnlyForOthers) {
    struct Case {
        const char* name;
        Value who;
        std::string type, obj, prop;
        Value value;
        const char* where;  // JSON pointer of the stored value in the game
        Value stored;
        bool notifies;
    };
    // Null means the local player, a number another player, and "all" everyone. Notification
    // follows that choice rather than success in storing: "board" for all stores nothing yet is
    // heard, while the local player's score is stored in silence. Player 42 is not in the game, so
    // that update is neither stored nor heard.
    const std::vector<Case> cases = {
        {"own record", nullptr, "prop", "player", "score", 5, "/players/0/score", 5, false},
        {"other player", 2, "prop", "playerTurn", "score", 6, "/players/1/score", 6, true},
        {"status", nullptr, "prop", "status", "round", 3, "/status/round", 3, false},
        {"status for all", "all", "prop", "status", "round", 4, "/status/round", 4, true},
        {"own private", nullptr, "prop", "mine", "hand", "AK", "/private/hand", "AK", false},
        {"unknown player", 42, "prop", "player", "score", 1, "/players/2", nullptr, false},
        {"unknown object", "all", "prop", "board", "x", 1, "/board", nullptr, true},
        {"unknown type", nullptr, "flip", "player", "score", 1, "/players/0/flip", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qd::resetApp();
        heard.clear();
        sent.clear();
        // The reset above took the listener and sender with it, so they are registered again and
        // each row starts from an untouched game.
        SetUp();
        auto g = twoPlayers();
        qd::game::setGameProp(g, c.who, c.type, c.obj, c.prop, c.value, false);
        const Value::json_pointer at(c.where);
        // A missing path reads as null, so a null in the "stored" column means that nothing was
        // created there.
        EXPECT_EQ(g->contains(at) ? (*g)[at] : Value(), c.stored);
        EXPECT_EQ(heard.size(), c.notifies ? 1u : 0u);
        if (c.notifies) {
            EXPECT_EQ(heard[0].kind, "player-data");
            EXPECT_EQ(heard[0].data["prop"], c.prop);
            EXPECT_EQ(heard[0].data["value"], c.value);
        }
        EXPECT_TRUE(sent.empty());
    }
}

TEST_F(GameModelTest, AnotherPlayersPrivateDataNeverOverwritesOurs) {
    auto g = twoPlayers();
    (*g)["private"] = {{"turnkey", "k1"}, {"hand", "AK"}};
    // "mine" refers to the private data of whoever sent the update. For player 2 that is not the
    // local "private" part, so both the hand and the turnkey keep their values.
    qd::game::setGameProp(g, 2, "prop", "mine", "hand", "22", false);
    qd::game::setGameProp(g, 2, "prop", "mine", "turnkey", "stolen", false);
    EXPECT_EQ((*g)["private"], (Value{{"turnkey", "k1"}, {"hand", "AK"}}));
}

TEST_F(GameModelTest, ListAppendsAndRemovalSend) {
    auto g = twoPlayers();
    qd::game::setGameProp(g, nullptr, "arr", "status", "moves", "a1", false);
    qd::game::setGameProp(g, nullptr, "arr", "status", "moves", "b2", false);
    EXPECT_EQ((*g)["status"]["moves"], (Value{"a1", "b2"}));
    qd::game::setGameProp(g, nullptr, "prop", "status", "flag", 1, false);
    // Appending to a value that is not a list starts a new one: the 1 is dropped and the result is
    // [2], not [1, 2].
    qd::game::setGameProp(g, nullptr, "arr", "status", "flag", 2, false);
    EXPECT_EQ((*g)["status"]["flag"], (Value{2}));

    // A removal is notified even for the local player, unlike the four updates before it, which is
    // why exactly one entry is heard.
    qd::game::setGameProp(g, nullptr, "remove", "player", "", nullptr, true);
    EXPECT_EQ(qd::game::getMyPlayer(g), nullptr);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, "player-remove");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "gamespace");
    EXPECT_EQ(
        sent[0].second,
        (Value{
            {"operation", "set"}, {"id", 7}, {"obj", "player"}, {"type", "remove"}, {"prop", ""}, {"value", nullptr}}));
}

TEST_F(GameModelTest, ListenerListsRegisterOnceAndSkipRemovedEntries) {
    // The name "test" is already taken by the fixture's listener, so this one is ignored and the
    // old id stays.
    qd::game::addGameListener("test", "new-id", [](auto&&...) { FAIL() << "a second registration was kept"; });
    EXPECT_EQ(qd::game::getListener("test")->id, "t");

    // A listener that removes another while being called: the removed one is
    // not called, and the list is rebuilt without it afterwards.
    std::vector<std::string> order;
    qd::gameList::addListener("a", [&](const std::string& id, const Value&, const std::string&) {
        order.push_back(id);
        qd::gameList::removeListener("b");
    });
    qd::gameList::addListener("b",
                              [&](const std::string& id, const Value&, const std::string&) { order.push_back(id); });
    qd::gameList::addListener("c",
                              [&](const std::string& id, const Value&, const std::string&) { order.push_back(id); });
    qd::gameList::notify("create", Value::object());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(qd::gameList::getListener("b"), nullptr);
    EXPECT_EQ(qd::gameModel().listListeners.entries.size(), 2u);

    // Removal goes by the id "t", not the name "test"; the time update that follows then reaches
    // nobody.
    qd::game::removeGameListener("t");
    qd::game::timeUpdate(twoPlayers(), "turn", 30);
    EXPECT_TRUE(heard.empty());
}

}  // namespace
