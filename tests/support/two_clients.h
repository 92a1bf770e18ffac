#pragma once
// Two players, two processes: the end-to-end harness of the online client.
//
// The engine keeps process-wide state, so each player of a two-client test
// is a process of its own: the test program itself, started again with
// "--two-client-role=SCENARIO/ROLE" (the test programs' main hands such a
// run to runChild instead of running tests). The test (the parent) runs the
// server-channel stand-in on loopback, makes two accounts "A" and "B" on it,
// starts one client process per role, each with a data folder of its own
// (BREVOLA_HOME), and reads what they report.
//
// Adding a scenario (in a file of its own, e.g. tests/qd/<area>/<name>_test.cpp):
//
//   // The roles: what each client process does. They run on the test host
//   // with the real network; they only report, the parent asserts.
//   void roleA(twoclients::Client& c) {
//       ... log in (tests/qd/gameNet/two_clients_login.h has the usual way) ...
//       if (!c.waitFor([] { return somethingHappened(); }, "something")) return;
//       c.say("seen", {{"what", 1}});          // an observation for the parent
//       auto word = c.heard("go");             // waits for the parent's tell
//   }
//   const twoclients::Scenario myRoad("my-road", roleA, roleB);
//
//   TEST(MyRoad, BothSidesSeeIt) {
//       fixtures::ServerChannelStandIn server;
//       twoclients::Run run("my-road", server);  // accounts, friends, processes
//       auto seen = run.expect("A", "seen");     // std::optional<json>
//       ASSERT_TRUE(seen) << run.output("A");
//       run.tell("B", "go");
//       EXPECT_TRUE(run.finish()) << run.output("A") << run.output("B");
//   }
//
// Every wait is for an event, with a generous deadline (kDeadlineMs); none
// sleeps. A role that gives up says "timeout" with what it waited for, and
// the parent stops waiting for that role at once.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::host {
class TestHost;
}
namespace fixtures {
class ServerChannelStandIn;
}

namespace twoclients {

inline constexpr int kDeadlineMs = 30000;

struct Account {
    std::string id, secret, name;
};

// Inside a client process.
class Client {
public:
    Client(std::string role, std::string server, Account me, Account other);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const std::string& role() const { return role_; }
    const std::string& server() const { return server_; }  // the channel's ws:// address
    const Account& me() const { return me_; }
    const Account& other() const { return other_; }
    engine::host::TestHost& host() { return *host_; }

    // Tells the parent an observation (one line on standard output).
    void say(const std::string& event, const nlohmann::json& data = nullptr);
    // Runs the engine (10 ms steps of its clock) and the network until pred
    // holds; after the deadline says "timeout" {what} and gives false.
    bool waitFor(const std::function<bool()>& pred, const std::string& what, int timeoutMs = kDeadlineMs);
    // Waits the same way for the parent's word `event` (Run::tell); its data.
    std::optional<nlohmann::json> heard(const std::string& event, int timeoutMs = kDeadlineMs);

private:
    bool readParent();
    std::string role_, server_;
    Account me_, other_;
    std::unique_ptr<engine::host::TestHost> host_;
    std::string input_;
    nlohmann::json words_ = nlohmann::json::array();
};

using Role = std::function<void(Client&)>;

// The two roles of a scenario, registered under its name at start-up.
struct Scenario {
    Scenario(const std::string& name, Role a, Role b);
};

struct RunOptions {
    bool friends = true;  // A and B have each other as friends on the server
};

// In the test: the two client processes of a scenario and what they said.
class Run {
public:
    Run(const std::string& scenario, fixtures::ServerChannelStandIn& server, RunOptions options = {});
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    const Account& account(const std::string& role) const;
    // Waits (serving the stand-in meanwhile) until the role has said `event`
    // and takes its data; events are kept in order per role, so they may be
    // expected in any order across roles. Nothing when the deadline passes,
    // the process ends or the role said "timeout" first.
    std::optional<nlohmann::json> expect(const std::string& role, const std::string& event,
                                         int timeoutMs = kDeadlineMs);
    // Sends a word to a role (Client::heard).
    void tell(const std::string& role, const std::string& event, const nlohmann::json& data = nullptr);
    // Waits for both processes to end; true when both ended with 0.
    bool finish(int timeoutMs = kDeadlineMs);
    // Everything the role's process printed, for failure messages.
    std::string output(const std::string& role) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The test programs' main: a run with "--two-client-role=..." is a client
// process; runChild runs its role and gives the exit code. nullopt: not one.
std::optional<int> runChild(int argc, char** argv);

}  // namespace twoclients
