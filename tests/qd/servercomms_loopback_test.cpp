// The server channel over the real WebSocket stack against the loopback
// stand-in: connect, commands and replies (compressed both ways), login,
// pushes, reconnection after the server drops the connection, and servers
// that stall the handshake, flood pings or announce a huge frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "fixtures/hostile_websocket.h"
#include "fixtures/server_channel.h"
#include "qd/app.h"
#include "qd/servercomms.h"

namespace {

using qd::CommandReply;
using qd::Value;

engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

class ServerCommsLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        comms().addHandler("connected", [this](const CommandReply& r) { connected.push_back(r.data); });
        qd::app().settings["apiServer"] = server.url();
        ASSERT_TRUE(comms().connect(comms().apiServer(), "brevola"));
        ASSERT_TRUE(pump([&] { return comms().isConnected; }));
    }
    void TearDown() override { qd::resetApp(); }
    qd::ServerComms& comms() { return qd::servercomms(); }
    // Runs the event loop, moving the engine clock 10 ms a turn so that the
    // channel's processing step and reconnection timers run.
    bool pump(const std::function<bool()>& pred) {
        return host.pumpUntil([&] {
            host.advance(10);
            return pred();
        });
    }

    engine::host::TestHost host{realNetwork()};
    fixtures::ServerChannelStandIn server;
    std::vector<std::string> connected;
};

TEST_F(ServerCommsLoopback, CommandsGetTheirRepliesAndPushesReachTheHandlers) {
    // A long body goes compressed both ways and arrives whole.
    const std::string longText(2000, 'z');
    server.setAnswer("getprops", [](const fixtures::ServerChannelStandIn::Frame& f) {
        return std::optional<std::string>("echo:" + f.body);
    });
    std::optional<CommandReply> reply;
    comms().send("getprops", longText, [&](const CommandReply& r) { reply = r; });
    ASSERT_TRUE(pump([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->status, 1);
    EXPECT_EQ(reply->data, "echo:" + longText);
    auto frames = server.framesOf("getprops");
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].app, "brevola");
    EXPECT_EQ(frames[0].header["c"], 1);

    const auto user = server.accounts().create("ann", "", "", "s3cret");
    std::optional<CommandReply> auth;
    comms().login(user.id, "s3cret", [&](const CommandReply& r) { auth = r; });
    ASSERT_TRUE(pump([&] { return auth.has_value(); }));
    EXPECT_EQ(auth->data, R"({"result":"ok"})");
    const Value record = Value::parse(server.framesOf("auth").at(0).body);
    EXPECT_EQ(record["u"], user.id);
    EXPECT_EQ(record["h"].get<std::string>().size(), 128u);

    std::vector<std::string> friends;
    comms().addHandler("friends", [&](const CommandReply& r) { friends.push_back(r.data); });
    server.push("friends", 42, R"({"online":["u2"]})");
    ASSERT_TRUE(pump([&] { return !friends.empty(); }));
    EXPECT_EQ(friends, std::vector<std::string>{R"({"online":["u2"]})"});
}

TEST_F(ServerCommsLoopback, ADroppedConnectionIsReportedAndOpenedAgain) {
    comms().isLoggedIn = true;
    server.dropConnections();
    ASSERT_TRUE(pump([&] { return connected.size() == 2; }));
    EXPECT_EQ(connected[1], "false");
    EXPECT_FALSE(comms().isLoggedIn);
    ASSERT_TRUE(pump([&] { return comms().isConnected && connected.size() == 3; }));
    EXPECT_EQ(connected, (std::vector<std::string>{"true", "false", "true"}));
    EXPECT_EQ(server.connectionsAccepted(), 2);

    server.setAnswer("chat",
                     [](const fixtures::ServerChannelStandIn::Frame&) { return std::optional<std::string>("ok"); });
    std::optional<CommandReply> reply;
    comms().send("chat", Value{{"msg", "hi"}}, [&](const CommandReply& r) { reply = r; });
    ASSERT_TRUE(pump([&] { return reply.has_value(); }));
    EXPECT_EQ(reply->data, "ok");
    EXPECT_EQ(server.framesOf("chat").at(0).body, R"({"msg":"hi"})");
}

// The channel's address misbehaves, then passes to the stand-in: the channel
// drops each bad connection, goes on reconnecting, and is open again (a
// command answered) once the address behaves.
TEST(ServerCommsHostileLoopback, AMisbehavingServerIsReconnectedToOnceItBehaves) {
    using Mode = fixtures::HostileWebSocketServer::Mode;
    engine::host::TestHost host{realNetwork()};
    fixtures::ServerChannelStandIn standIn;
    const auto pump = [&](const std::function<bool()>& pred) {
        return host.pumpUntil([&] {
            host.advance(10);
            return pred();
        });
    };
    for (const Mode mode : {Mode::StallHandshake, Mode::FloodPings, Mode::HugeFrame}) {
        SCOPED_TRACE(static_cast<int>(mode));
        qd::resetApp();
        fixtures::HostileWebSocketServer hostile(mode, standIn.url());
        auto& comms = qd::servercomms();
        comms.addHandler("connected", [](const CommandReply&) {});
        comms.socketLimits.handshakeTimeoutMs = 1000;  // the default is 10 s
        ASSERT_TRUE(comms.connect(hostile.url(), "brevola"));
        ASSERT_TRUE(pump([&] { return hostile.connectionsAccepted() >= 3; }));  // dropped twice
        hostile.setMode(Mode::Relay);
        const int before = standIn.connectionsAccepted();
        ASSERT_TRUE(pump([&] { return comms.isConnected && standIn.connectionsAccepted() > before; }));
        standIn.setAnswer("chat", [](const fixtures::ServerChannelStandIn::Frame&) {
            return std::optional<std::string>("ok");
        });
        std::optional<CommandReply> reply;
        comms.send("chat", Value{{"msg", "hi"}}, [&](const CommandReply& r) { reply = r; });
        ASSERT_TRUE(pump([&] { return reply.has_value(); }));
        EXPECT_EQ(reply->data, "ok");
    }
    qd::resetApp();
}

}  // namespace
