// The currency ledger over the server channel (engine's fake WebSocket):
// its requests, pushes, and the records kept until the server has taken them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_channel.h"
#include "qd/account/bank.h"
#include "qd/app.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/servercomms.h"

namespace {

using qd::Value;

class BankTest : public qdtest::FakeChannelTest {
protected:
    void SetUp() override {
        qd::resetApp();
        qd::bank();  // loads the channel and registers the push handler
        ASSERT_TRUE(qd::servercomms().connect("chat.example.test", "brevola"));
        accept();
    }
};

// The ledger of a logged-in account, with the game system owning the login.
class BankLoginTest : public qdtest::FakeChannelTest {
protected:
    void SetUp() override { startAs("u1"); }
    // A new run of the app with a stored account, its channel opened and logged in.
    void startAs(const std::string& user) {
        qd::resetApp();
        qd::app().setProp("quendle.id", user);
        qd::app().setProp("quendle.code", "secret-" + user);
        qd::gameSystem().start("chat.example.test", "brevola");
        logIn();
    }
    // The server takes the channel's last attempt and accepts its "auth".
    void logIn() {
        accept();
        ASSERT_EQ(sentOf("auth").size(), 1u);
        answer(sentOf("auth")[0], R"({"result":"ok"})");
        ASSERT_TRUE(qd::servercomms().isLoggedIn);
    }
    // The connection drops; the channel's next attempt waits for the server.
    void drop() {
        server().breakConnection(server().last()->id);
        host.advance(250);
    }
    std::vector<Value> bankBodies() {
        std::vector<Value> out;
        for (const auto& frame : sentOf("bank")) out.push_back(frame.second);
        return out;
    }
    // The records kept for the server, as stored.
    static Value kept() { return qd::app().getProp("bank.unconfirmed"); }
};

const Value kAdd = {{"operation", "add"}, {"prod", "gem"}, {"count", 5}, {"xactid", "tx-1"}};
const Value kTrack = {{"operation", "track"}, {"prod", "hats.red"}};

TEST_F(BankTest, TransactionsAndUnlocksAreSentWithoutWaiting) {
    qd::bank().addTransaction("gem", -5, "tx-1");
    qd::bank().trackPurchase("hats.red");
    auto frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].first["cmd"], "bank");
    EXPECT_EQ(frames[0].second, (Value{{"operation", "add"}, {"prod", "gem"}, {"count", -5}, {"xactid", "tx-1"}}));
    EXPECT_EQ(frames[1].second, (Value{{"operation", "track"}, {"prod", "hats.red"}}));
    // Their replies and time-outs go nowhere: no listener hears them.
    std::vector<Value> heard;
    qd::bank().addCallback([&](const Value& r) { heard.push_back(r); });
    receive({{"cmd", "bank"}, {"id", frames[0].first["id"]}}, R"({"list":[]})");
    host.advance(62000);
    EXPECT_TRUE(heard.empty());
}

TEST_F(BankTest, GetBalancesGivesTheLedgerOrNothingAfterATimeOut) {
    std::vector<Value> answers;
    qd::bank().getBalances([&](const Value& r) { answers.push_back(r); });
    const Value ledger = {{"list", {{{"unit", "gem"}, {"ct", 12}}}}, {"purchases", {"hats.red"}}, {"extra", 1}};
    receive({{"cmd", "bank"}, {"id", sent().back().first["id"]}}, ledger.dump());
    qd::bank().getBalances([&](const Value& r) { answers.push_back(r); });
    host.advance(62000);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], ledger);
    EXPECT_TRUE(answers[1].is_null());
}

TEST_F(BankTest, PushesGoToTheLastListenerAndAreDroppedWithoutOne) {
    const Value push = {{"cmd", "bank"}, {"id", 9}, {"serverinitiated", true}};
    receive(push, R"({"list":[{"unit":"gem","ct":1}]})");  // no listener yet
    std::vector<std::string> heard;
    qd::bank().addCallback([&](const Value&) { heard.push_back("first"); });
    qd::bank().addCallback([&](const Value& r) { heard.push_back("second:" + r["list"][0]["ct"].dump()); });
    receive({{"cmd", "bank"}, {"id", 10}, {"serverinitiated", true}}, R"({"list":[{"unit":"gem","ct":2}]})");
    receive({{"cmd", "bank"}, {"id", 11}, {"serverinitiated", true}}, "not json");
    EXPECT_EQ(heard, std::vector<std::string>{"second:2"});
}

// A record made during an outage long enough for its frame to be dropped is
// kept, also across a restart, and sent again unchanged at every login of its
// account until the server takes it.
TEST_F(BankLoginTest, AnUntakenRecordGoesAgainAtEachLoginUntilTheServerTakesIt) {
    qd::bank();
    drop();
    qd::bank().addTransaction("gem", 5, "tx-1");
    qd::bank().trackPurchase("hats.red");
    host.advance(6000);  // both frames are dropped
    logIn();
    ASSERT_EQ(bankBodies(), (std::vector<Value>{kAdd, kTrack}));
    // One refused, one taken: only the refused one stays kept.
    answer(sentOf("bank")[0], R"({"result":"err"})");
    answer(sentOf("bank")[1], R"({"result":"ok"})");
    EXPECT_EQ(kept(), (Value{{{"user", "u1"}, {"body", kAdd}}}));

    startAs("u1");  // a new run: the ledger loaded after the login sends it at once
    EXPECT_TRUE(sentOf("bank").empty());
    qd::bank();
    ASSERT_EQ(bankBodies(), std::vector<Value>{kAdd});
    host.advance(61000);  // a time-out takes nothing
    drop();
    logIn();
    ASSERT_EQ(bankBodies(), std::vector<Value>{kAdd});
    answer(sentOf("bank")[0], R"({"result":"ok"})");
    EXPECT_TRUE(kept().is_null());
    drop();
    logIn();
    EXPECT_TRUE(sentOf("bank").empty());
}

// Kept records belong to the account that made them; without a stored
// account a record is sent once and not kept.
TEST_F(BankLoginTest, AKeptRecordGoesOnlyToTheAccountThatMadeIt) {
    qd::bank().addTransaction("gem", 5, "tx-1");
    qd::app().setProp("quendle.id", "");
    qd::bank().trackPurchase("hats.red");
    EXPECT_EQ(bankBodies(), (std::vector<Value>{kAdd, kTrack}));
    EXPECT_EQ(kept(), (Value{{{"user", "u1"}, {"body", kAdd}}}));

    startAs("u2");
    qd::bank();
    EXPECT_TRUE(sentOf("bank").empty());
    EXPECT_EQ(kept().size(), 1u);
}

// A ledger record that came while records were kept lacks them: once the
// last is taken, the ledger is asked for again and goes to the listener.
TEST_F(BankLoginTest, ALedgerThatCameWhileRecordsWereKeptIsAskedForAgainOnceTheyAreTaken) {
    std::vector<Value> heard;
    qd::bank().addCallback([&](const Value& r) { heard.push_back(r); });
    qd::bank().addTransaction("gem", 5, "tx-1");
    const Value stale = {{"list", {{{"unit", "gem"}, {"ct", 1}}}}};
    const Value fresh = {{"list", {{{"unit", "gem"}, {"ct", 6}}}}};
    receive({{"cmd", "bank"}, {"id", 900}, {"serverinitiated", true}}, stale.dump());
    answer(sentOf("bank")[0], R"({"result":"ok"})");
    ASSERT_EQ(bankBodies(), (std::vector<Value>{kAdd, {{"operation", "get"}}}));
    answer(sentOf("bank")[1], fresh.dump());
    EXPECT_EQ(heard, (std::vector<Value>{stale, fresh}));
    // Nothing kept: a ledger is taken as it comes.
    receive({{"cmd", "bank"}, {"id", 901}, {"serverinitiated", true}}, fresh.dump());
    EXPECT_EQ(sentOf("bank").size(), 2u);
}

}  // namespace
