// The rules of the online server's stand-in that the multiplayer tests lean
// on (fixtures/game_space.h), driven directly: joins and their refusals,
// the turn order and its keys, and the relays with their size bound.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "fixtures/game_space.h"

namespace {

using nlohmann::json;

class StandInGameSpace : public ::testing::Test {
protected:
    // One message to one user, with its body already parsed.
    struct Pushed {
        std::string user, cmd;
        json body;
    };
    std::vector<Pushed> pushed;
    std::vector<std::string> log;
    // Consulted at the time of each call, so erasing a name takes that user offline in the middle
    // of a test.
    std::set<std::string> online = {"u1", "u2", "u3"};
    // The callbacks use the members above, so it is declared after them and is built last.
    fixtures::GameSpace space{{[this](const std::string& u, const std::string& cmd, const std::string& body) {
                                   pushed.push_back({u, cmd, json::parse(body)});
                               },
                               [this](const std::string& u) { return online.count(u) > 0; },
                               [this](const std::string& line) { log.push_back(line); }}};

    // An operation without an answer gives a null json, which callers here may ignore.
    json call(const std::string& user, const json& body) {
        auto answer = space.gamespace(user, body);
        return answer ? json::parse(*answer) : json();
    }
    // A game of u1 (max 2 players) joined by u2; its id.
    std::string twoPlayerGame() {
        // The request lists u9 as well as u1, but the sender is u1, so the game must start with u1
        // alone.
        json made = call("u1", {{"operation", "create"},
                                {"match", {{"max", 2}}},
                                {"players", {{{"id", "u9"}, {"name", "not me"}}, {{"id", "u1"}, {"name", "one"}}}}});
        const std::string code = made["data"]["meta"]["code"];
        EXPECT_EQ(made["data"]["players"], (json{{{"id", "u1"}, {"name", "one"}}}));  // only the creator
        // The player record claims the id "u1" while the sender is u2; the sender's id has to win.
        json joined = call("u2", {{"operation", "join"}, {"code", code}, {"player", {{"id", "u1"}, {"name", "two"}}}});
        EXPECT_EQ(joined["result"], "ok");
        EXPECT_EQ(joined["data"]["players"][1], (json{{"id", "u2"}, {"name", "two"}}));  // the sender's id
        return made["data"]["id"];
    }
    // The "turn" pushes sent since the last call, by user.
    std::vector<Pushed> turns() {
        std::vector<Pushed> out;
        for (auto& p : pushed) {
            // value() throws on a body that is not an object, and chat bodies are arrays, so use
            // this helper in tests that push objects.
            if (p.body.value("operation", "") == "turn") out.push_back(p);
        }
        // Drops the other kinds of push too, not just the turns returned.
        pushed.clear();
        return out;
    }
};

TEST_F(StandInGameSpace, JoinsAreByCodeInAnyCaseAndBoundedByTheMatch) {
    const std::string id = twoPlayerGame();
    const std::string code = space.game(id)->at("meta").at("code");
    ASSERT_EQ(pushed.size(), 1u);  // u1 heard of u2
    EXPECT_EQ(pushed[0].user, "u1");
    EXPECT_EQ(pushed[0].body["operation"], "addplayer");
    std::string lower = code;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
    EXPECT_EQ(call("u2", {{"operation", "join"}, {"code", lower}})["result"], "ok");  // already in: no push
    EXPECT_EQ(pushed.size(), 1u);
    // With u1 and u2 in a match of at most 2, even the right code is refused.
    EXPECT_EQ(call("u3", {{"operation", "join"}, {"code", code}})["reason"], "Match Full");
    EXPECT_EQ(call("u3", {{"operation", "join"}, {"code", "NOSUCH"}})["reason"], "Match Not Found");
    // A request without a user cannot create a game.
    EXPECT_EQ(call("", {{"operation", "create"}})["result"], "err");
    // Not a player: nothing relayed.
    pushed.clear();
    EXPECT_EQ(call("u3",
                   {{"operation", "set"}, {"id", id}, {"obj", "status"}, {"type", "prop"}, {"prop", "x"}})["result"],
              "err");
    EXPECT_TRUE(pushed.empty());
}

TEST_F(StandInGameSpace, TurnsGoRoundInListOrderAndNeedTheHoldersKey) {
    const std::string id = twoPlayerGame();
    pushed.clear();
    call("u1", {{"operation", "startgame"}, {"id", id}});
    auto first = turns();
    // One push goes to each player in list order, so first[0] is u1's and holds u1's key.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].body["data"]["next"], "u1");
    EXPECT_FALSE(first[0].body["data"].contains("who"));
    const json key1 = first[0].body["data"]["private"]["turnkey"];
    EXPECT_NE(key1, first[1].body["data"]["private"]["turnkey"]);  // each player its own

    call("u1", {{"operation", "startgame"}, {"id", id}});                   // started already
    call("u2", {{"operation", "turn"}, {"id", id}, {"playerTurn", key1}});  // not the holder
    // Here the sender does hold the turn, but the key is wrong. Together with the two calls above,
    // none of these may move the turn.
    call("u1", {{"operation", "turn"}, {"id", id}, {"playerTurn", "guess"}});
    EXPECT_TRUE(turns().empty());
    call("u1", {{"operation", "turn"}, {"id", id}, {"playerTurn", key1}});
    auto second = turns();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].body["data"]["who"], "u1");
    EXPECT_EQ(second[1].body["data"]["next"], "u2");
    // The stored status has to move along with the pushes.
    EXPECT_EQ(space.game(id)->at("status").at("curplayerid"), "u2");
    // u1 has handed over and the key is spent, so repeating the same request changes nothing.
    call("u1", {{"operation", "turn"}, {"id", id}, {"playerTurn", key1}});  // an old key
    EXPECT_TRUE(turns().empty());
}

TEST_F(StandInGameSpace, RelaysGoToTheOthersAndRefuseTextsOver4KB) {
    const std::string id = twoPlayerGame();
    pushed.clear();
    // One byte over the limit, so the text alone is too long whatever is wrapped around it.
    const std::string big(fixtures::GameSpace::kMaxMessageBytes + 1, 'x');
    call("u2", {{"operation", "groupchat"}, {"id", id}, {"msg", {{"m", "hi"}}}});
    call("u2", {{"operation", "groupchat"}, {"id", id}, {"msg", {{"m", big}}}});
    space.chat("u1", {{"to", "u2"}, {"msg", "hello"}});
    space.chat("u1", {{"to", "u2"}, {"msg", big}});
    // Four messages were sent, and the two with the long text leave no push behind.
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[0].user, "u1");
    EXPECT_EQ(pushed[0].body, (json{{"operation", "groupchat"}, {"data", {{"m", "hi"}}}, {"player", "u2"}}));
    EXPECT_EQ(pushed[1].user, "u2");
    // A chat push is a list of records holding the sender, the text and a numeric time.
    EXPECT_EQ(pushed[1].body[0]["p"], "u1");
    EXPECT_EQ(pushed[1].body[0]["m"], "hello");
    EXPECT_TRUE(pushed[1].body[0]["t"].is_number());

    // A direct message to someone offline waits for that user's next direct message.
    online.erase("u3");
    pushed.clear();
    // The answer to a direct message is the list of those kept for its sender. Here u1 has none
    // waiting, and the message to u3 is stored silently.
    EXPECT_EQ(*space.dmessage("u1", {{"to", "u3"}, {"msg", {{"n", 1}}}}), "[]");
    EXPECT_TRUE(pushed.empty());
    // u2 is online, so the refusal comes from the size and not from absence.
    EXPECT_EQ(json::parse(*space.dmessage("u1", {{"to", "u2"}, {"msg", big}}))["result"], "err");
    // Sending is what collects the kept messages: u3 gets u1's in the answer, although it is still
    // marked offline.
    const json kept = json::parse(*space.dmessage("u3", {{"to", "u1"}, {"msg", "x"}}));
    ASSERT_EQ(kept.size(), 1u);
    // A message that was an object comes back as its JSON text.
    EXPECT_EQ(kept[0]["m"], R"({"n":1})");
    EXPECT_EQ(kept[0]["p"], "u1");
    EXPECT_EQ(*space.dmessage("u3", {{"to", "u1"}, {"msg", "y"}}), "[]");  // taken out
}

}  // namespace
