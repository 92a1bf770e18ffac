// The server channel against a server that floods pings back to back, over
// the real channel on loopback: resident memory before and during 10 s of
// flood (its peak and its growth), how often the channel was dropped and
// reconnected meanwhile, and the time until a command is answered once the
// address behaves again.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/host/test_host.h"
#include "fixtures/hostile_websocket.h"
#include "fixtures/server_channel.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/servercomms.h"

namespace {

using Clock = std::chrono::steady_clock;

engine::host::TestHostOptions realNetwork() {
    engine::host::TestHostOptions o;
    o.realNetwork = true;
    return o;
}

// Resident memory in bytes (this process).
double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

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
        comms.connect(hostile.url(), "brevola");
        // 10 s of flood in real time, the engine clock moving with it.
        const auto start = Clock::now();
        auto last = start;
        host.pumpUntil(
            [&] {
                const auto now = Clock::now();
                host.advance(std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
                peak = std::max(peak, residentBytes());
                return now - start >= std::chrono::seconds(10);
            },
            20000);
        const int floods = hostile.connectionsAccepted();
        hostile.setMode(Mode::Relay);
        standIn.setAnswer("chat", [](const fixtures::ServerChannelStandIn::Frame&) {
            return std::optional<std::string>("ok");
        });
        const auto behaved = Clock::now();
        std::optional<qd::CommandReply> reply;
        comms.send("chat", "hi", [&](const qd::CommandReply& r) { reply = r; });
        host.pumpUntil(
            [&] {
                const auto now = Clock::now();
                host.advance(std::chrono::duration<double, std::milli>(now - last).count());
                last = now;
                return reply && reply->isOk();
            },
            20000);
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
