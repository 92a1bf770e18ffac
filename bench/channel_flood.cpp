// The server channel against a server that floods pings back to back, over
// the real channel on loopback: resident memory before and during 10 s of
// flood (its peak and its growth), how often the channel was dropped and
// reconnected meanwhile, and the time until a command is answered once the
// address behaves again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "bench/support/bench_support.h"
#include "engine/host/test_host.h"
#include "fixtures/hostile_websocket.h"
#include "fixtures/server_channel.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/servercomms.h"

namespace {

using Clock = std::chrono::steady_clock;

using benchsupport::realNetwork;
using benchsupport::residentBytes;

void BM_PingFlood(benchmark::State& state) {
    using Mode = fixtures::HostileWebSocketServer::Mode;
    for (auto _ : state) {
        engine::host::TestHost host{realNetwork()};
        fixtures::ServerChannelStandIn standIn;
        fixtures::HostileWebSocketServer hostile(Mode::FloodPings, standIn.url());
        qd::resetApp();
        qd::app().debuglog->setConsole([](const std::string&) {});
        auto& comms = qd::servercomms();
        comms.addHandler("connected", [](const qd::CommandReply&) {});
        const double before = residentBytes();
        double peak = before;
        // Runs the event loop with the engine clock moving in real time.
        auto last = Clock::now();
        const auto pump = [&](const std::function<bool()>& pred) {
            host.pumpUntil(
                [&] {
                    const auto now = Clock::now();
                    host.advance(std::chrono::duration<double, std::milli>(now - last).count());
                    last = now;
                    return pred();
                },
                20000);
        };
        comms.connect(hostile.url(), "brevola");
        const auto start = Clock::now();
        pump([&] {  // 10 s of flood
            peak = std::max(peak, residentBytes());
            return Clock::now() - start >= std::chrono::seconds(10);
        });
        const int floods = hostile.connectionsAccepted();
        hostile.setMode(Mode::Relay);
        standIn.setAnswer("chat", [](const fixtures::ServerChannelStandIn::Frame&) {
            return std::optional<std::string>("ok");
        });
        const auto behaved = Clock::now();
        std::optional<qd::CommandReply> reply;
        comms.send("chat", "hi", [&](const qd::CommandReply& r) { reply = r; });
        pump([&] { return reply && reply->isOk(); });
        const double answeredMs = std::chrono::duration<double, std::milli>(Clock::now() - behaved).count();
        state.counters["rss_before_kb"] = before / 1024;
        state.counters["rss_peak_kb"] = peak / 1024;
        state.counters["rss_growth_kb"] = (peak - before) / 1024;
        state.counters["flood_connections"] = floods;
        state.counters["answered_after_ms"] = reply && reply->isOk() ? answeredMs : -1;
        qd::resetApp();
    }
}
BENCHMARK(BM_PingFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
