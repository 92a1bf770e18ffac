// The currency ledger over the server channel (engine's fake WebSocket).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "qd/account/bank.h"
#include "qd/app.h"
#include "qd/servercomms.h"

namespace {

namespace net = engine::net;
using qd::Value;

class BankTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        qd::bank();  // loads the channel and registers the push handler
        ASSERT_TRUE(qd::servercomms().connect("chat.example.test", "brevola"));
        server().accept(server().last()->id);
    }
    void TearDown() override { qd::resetApp(); }
    net::FakeWebSocketServer& server() { return *net::fakeWebSockets(); }
    // The header and body of every frame sent.
    std::vector<std::pair<Value, Value>> sent() {
        std::vector<std::pair<Value, Value>> out;
        for (const auto& text : server().last()->sent) {
            const auto a = text.find('\n'), b = text.find('\n', a + 1);
            out.emplace_back(Value::parse(text.substr(a + 1, b - a - 1)), Value::parse(text.substr(b + 1)));
        }
        return out;
    }
    void receive(const Value& header, const std::string& body) {
        server().push(server().last()->id, header.dump() + "\n" + body);
        host.advance(100);
    }

    engine::host::TestHost host;
};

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

}  // namespace
