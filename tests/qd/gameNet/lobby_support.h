#pragma once
// The match flow and the lobby on the test host: the local player "ann"
// (id u-ann) with the friend "bo" (u-bo) in the friend cache, the server
// channel over the engine's fake WebSocket (the test plays the server), and
// the small host game of tests/support.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "qd/account/friend.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "qd/gameNet/gameControl.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "qd/servercomms.h"
#include "support/host_game.h"

namespace lobbytest {

using qd::Value;

struct Sent {
    Value header;
    Value body;
};

class LobbyTest : public ::testing::Test {
public:
    void SetUp() override {
        qd::resetApp();
        qd::App& a = qd::app();
        a.setProp("quendle.id", "u-ann");
        a.setProp("quendle.name", "ann");
        a.setProp("myname", "Ann");
        qd::friends().update("u-bo", "bo");
        qd::gameSystem();
        ASSERT_TRUE(qd::servercomms().connect("chat.example.test", "brevola"));
        server().accept(server().last()->id);
        hostGame = std::make_unique<testsupport::HostGame>();
    }
    void TearDown() override {
        hostGame.reset();
        qd::resetApp();
    }

    engine::net::FakeWebSocketServer& server() { return *engine::net::fakeWebSockets(); }

    // Every frame sent, or those of one command (and one "gamespace" operation).
    std::vector<Sent> sent(const std::string& cmd = "", const std::string& operation = "") {
        std::vector<Sent> out;
        for (const auto& text : server().last()->sent) {
            const auto a = text.find('\n'), b = text.find('\n', a + 1);
            Sent s{Value::parse(text.substr(a + 1, b - a - 1)), Value::parse(text.substr(b + 1), nullptr, false)};
            if (!cmd.empty() && s.header.value("cmd", "") != cmd) continue;
            if (!operation.empty() && (!s.body.is_object() || s.body.value("operation", "") != operation)) continue;
            out.push_back(std::move(s));
        }
        return out;
    }
    // The answer to a request.
    void answer(const Sent& request, const Value& body) {
        server().push(server().last()->id,
                      Value{{"cmd", request.header["cmd"]}, {"id", request.header["id"]}}.dump() + "\n" + body.dump());
        host.advance(100);
    }
    // A push the server starts.
    void push(const std::string& cmd, const std::string& body) {
        server().push(server().last()->id,
                      Value{{"cmd", cmd}, {"id", ++pushId_}, {"serverinitiated", true}}.dump() + "\n" + body);
        host.advance(100);
    }
    void gamespace(const std::string& operation, const Value& data) {
        push("gamespace", Value{{"operation", operation}, {"data", data}}.dump());
    }
    // A direct message from another user.
    void dmessage(const std::string& from, const Value& payload) {
        push("dmessage", Value::array({{{"m", payload.dump()}, {"p", from}, {"t", 1798000000}}}).dump());
    }
    // The payloads of the direct messages sent to a user.
    std::vector<Value> messagesTo(const std::string& to) {
        std::vector<Value> out;
        for (const auto& s : sent("dmessage"))
            if (s.body.value("to", "") == to) out.push_back(s.body["msg"]);
        return out;
    }

    static Value game(const std::string& id, const std::string& code, Value players) {
        return {{"id", id}, {"meta", {{"code", code}}}, {"players", std::move(players)}, {"status", Value::object()}};
    }
    static Value me() { return {{"id", "u-ann"}, {"name", "ann"}}; }
    static Value bo() { return {{"id", "u-bo"}, {"name", "bo"}}; }

    engine::host::TestHost host;
    std::unique_ptr<testsupport::HostGame> hostGame;

private:
    int pushId_ = 1000;
};

}  // namespace lobbytest
