#pragma once
// The server channel of the account modules over the engine's fake
// WebSocket: the test plays the server, frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "qd/app.h"
#include "qd/servercomms.h"

namespace qdtest {

class FakeChannelTest : public ::testing::Test {
protected:
    using Value = qd::Value;

    void TearDown() override { qd::resetApp(); }
    engine::net::FakeWebSocketServer& server() { return *engine::net::fakeWebSockets(); }
    // Lets the server take the channel's last connection attempt.
    void accept() { server().accept(server().last()->id); }
    // The header and body of every frame sent on the last connection.
    std::vector<std::pair<Value, Value>> sent() {
        std::vector<std::pair<Value, Value>> out;
        for (const auto& text : server().last()->sent) {
            const auto a = text.find('\n'), b = text.find('\n', a + 1);
            out.emplace_back(Value::parse(text.substr(a + 1, b - a - 1)),
                             Value::parse(text.substr(b + 1), nullptr, false));
        }
        return out;
    }
    // The frames of `cmd` sent on the last connection.
    std::vector<std::pair<Value, Value>> sentOf(const std::string& cmd) {
        std::vector<std::pair<Value, Value>> out;
        for (auto& frame : sent()) {
            if (frame.first["cmd"] == cmd) out.push_back(std::move(frame));
        }
        return out;
    }
    // A frame from the server, and the processing step that handles it.
    void receive(const Value& header, const std::string& body) {
        server().push(server().last()->id, header.dump() + "\n" + body);
        host.advance(100);
    }
    // The server's answer to a frame sent.
    void answer(const std::pair<Value, Value>& frame, const std::string& body) {
        receive({{"cmd", frame.first["cmd"]}, {"id", frame.first["id"]}}, body);
    }

    engine::host::TestHost host;
};

}  // namespace qdtest
