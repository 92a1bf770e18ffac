// The online account services against the loopback stand-in of the online
// server over the real channel: the friends list of 1,000 friends (loaded
// and stored, then read back), one friend's online-status push, and account
// command round trips (time, channel processing steps, memory).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/host/test_host.h"
#include "engine/storage/database.h"
#include "fixtures/server_channel.h"
#include "qd/account/account.h"
#include "qd/account/friend.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/servercomms.h"

namespace {

using qd::Value;

using benchsupport::realNetwork;
using benchsupport::residentBytes;

// An app logged in on the stand-in as a user with `friendCount` friends.
struct Fixture {
    engine::host::TestHost host{realNetwork()};
    fixtures::ServerChannelStandIn server;
    std::string userId;

    explicit Fixture(int friendCount) {
        qd::resetApp();
        qd::app().debuglog->setConsole([](const std::string&) {});
        auto user = server.accounts().create("bench", "", "", "benchsecret");
        userId = user.id;
        server.accounts().update(userId, [&](fixtures::StandInUser& u) {
            for (int i = 0; i < friendCount; ++i) u.friends.push_back("f" + std::to_string(i));
        });
        qd::App& a = qd::app();
        a.settings = {{"quendleId", "brevola"}, {"version", "2.26"}};
        a.setProp("quendle.id", userId);
        a.setProp("quendle.code", "benchsecret");
        qd::acc();
        qd::gameSystem().start(server.url(), "brevola");
        pump([] { return qd::servercomms().isLoggedIn; });
        // The friend list that the login fetched.
        pump([&] { return cached() == friendCount; });
    }
    // Rows in the cache, counted without getList (which would ask for the missing names).
    static int cached() {
        auto db = engine::storage::Database::open(qd::friends().databasePath());
        auto st = db->prepare("SELECT COUNT(*) FROM list");
        return st.step() ? static_cast<int>(st.getInt64(0)) : -1;
    }
    ~Fixture() { qd::resetApp(); }
    // Runs the event loop, one channel processing step (100 ms of engine clock) a turn.
    bool pump(const std::function<bool()>& pred, double stepMs = 100) {
        return host.pumpUntil([&] {
            host.advance(stepMs);
            return pred();
        });
    }
    void clearCache() {
        auto db = engine::storage::Database::open(qd::friends().databasePath());
        db->exec("DELETE FROM list");
    }
};

// The whole list of 1,000 friends asked for, received and stored in the cache.
void BM_FriendsLoad1000FromTheStandIn(benchmark::State& state) {
    Fixture f(1000);
    for (auto _ : state) {
        state.PauseTiming();
        f.clearCache();
        state.ResumeTiming();
        qd::friends().getFriendListFromServer();
        f.pump([] { return qd::app().servercomms->waiting.empty(); }, 10);
    }
    state.counters["friends"] = Fixture::cached();
}
BENCHMARK(BM_FriendsLoad1000FromTheStandIn)->Unit(benchmark::kMillisecond)->UseRealTime();

// getList of 1,000 cached friends, names stored.
void BM_FriendsGetList1000(benchmark::State& state) {
    Fixture f(1000);
    for (int i = 0; i < 1000; ++i) qd::friends().update("f" + std::to_string(i), "Friend " + std::to_string(i));
    for (auto _ : state) benchmark::DoNotOptimize(qd::friends().getList());
}
BENCHMARK(BM_FriendsGetList1000)->Unit(benchmark::kMillisecond);

// One "friends" push reporting one friend's status, with 1,000 friends cached.
void BM_FriendsOnlineStatusPush(benchmark::State& state) {
    Fixture f(1000);
    int reported = 0;
    qd::friends().registerStatusChanges([&](const Value&) { ++reported; });
    bool online = false;
    const auto on = qd::CommandReply::ok(R"([{"id":"f500","online":true}])");
    const auto off = qd::CommandReply::ok(R"([{"id":"f500","online":false}])");
    for (auto _ : state) {
        online = !online;
        qd::friends().internalFriendsData(online ? on : off);
    }
    state.counters["reported"] = reported;
}
BENCHMARK(BM_FriendsOnlineStatusPush)->Unit(benchmark::kMicrosecond);

// One account command (getprops) sent, answered by the stand-in and called
// back: the reply is handled by the first processing step after it arrived.
void BM_AccountCommandRoundTrip(benchmark::State& state) {
    Fixture f(0);
    double steps = 0;
    for (auto _ : state) {
        bool done = false;
        qd::acc().getProps({"username", "email"}, [&](const Value&) { done = true; });
        f.host.pumpUntil([] { return !qd::app().servercomms->incomingItems.empty(); });
        int n = 0;
        while (!done && n < 50) {
            f.host.advance(100);
            ++n;
        }
        steps += n;
    }
    state.counters["steps"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AccountCommandRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 account commands in a row; the resident memory before and after.
void BM_HundredCommandsMemory(benchmark::State& state) {
    Fixture f(0);
    auto hundred = [&] {
        int done = 0;
        for (int i = 0; i < 100; ++i) {
            qd::acc().getProps({"username"}, [&](const Value&) { ++done; });
            f.host.pumpUntil([] { return !qd::app().servercomms->incomingItems.empty(); });
            f.host.advance(100);
        }
        f.pump([&] { return done == 100; });
    };
    hundred();  // warm-up: caches, pools
    const double before = residentBytes();
    for (auto _ : state) hundred();
    state.counters["growthKB"] = (residentBytes() - before) / 1024;
    state.counters["waiting"] = static_cast<double>(qd::app().servercomms->waiting.size());
}
BENCHMARK(BM_HundredCommandsMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
