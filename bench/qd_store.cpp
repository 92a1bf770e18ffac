// Cost of the framework's local state: properties, the game-data store and a
// disabled logger.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/host/test_host.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gamedata.h"

namespace {

using qd::Value;

// A fresh engine and application object with 200 stored properties of the
// sizes the framework keeps (switches, counters, short texts, small records).
struct Fixture {
    engine::host::TestHost host;
    Fixture() {
        qd::resetApp();
        qd::app().debuglog->setConsole([](const std::string&) {});
        for (int i = 0; i < 200; ++i) {
            Value v;
            switch (i % 4) {
                case 0: v = "ON"; break;
                case 1: v = i * 17; break;
                case 2: v = "session-name-" + std::to_string(i); break;
                default: v = Value{{"id", i}, {"name", "entry"}, {"flags", {true, false}}}; break;
            }
            qd::app().setProp("prop." + std::to_string(i), v);
        }
    }
    ~Fixture() { qd::resetApp(); }
};

// One setProp with 200 properties stored: the whole file is rewritten and
// atomically replaced.
void BM_SetPropWith200Stored(benchmark::State& state) {
    Fixture f;
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(qd::app().setProp("appRun", ++n));
}
BENCHMARK(BM_SetPropWith200Stored)->Unit(benchmark::kMillisecond);

// One getProp from the cache.
void BM_GetPropWith200Stored(benchmark::State& state) {
    Fixture f;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(qd::app().getProp("prop." + std::to_string(i++ % 200)));
}
BENCHMARK(BM_GetPropWith200Stored)->Unit(benchmark::kNanosecond);

// A million calls of a disabled logger with a record argument.
void BM_MillionDisabledLogCalls(benchmark::State& state) {
    Fixture f;
    qd::DebugModule& off = qd::app().getDebugModule("comms");
    const Value record = {{"id", 1}, {"payload", {{"a", "long text that would cost to format"}, {"b", {1, 2, 3}}}}};
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) {
            off.log("reply", record, i);
            benchmark::ClobberMemory();  // the flag is read again on every call
        }
    }
}
BENCHMARK(BM_MillionDisabledLogCalls)->Unit(benchmark::kMillisecond);

// 10,000 setGameData calls in a row, each its own committed statement.
void BM_TenThousandSetGameData(benchmark::State& state) {
    Fixture f;
    qd::GameData& store = *qd::app().gameData;
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < 10000; ++i) {
            store.setGameData("chapter", i, R"({"round":)" + std::to_string(round) + R"(,"stars":[1,2,3]})");
        }
    }
}
BENCHMARK(BM_TenThousandSetGameData)->Unit(benchmark::kMillisecond);

// One getGameData of a stored row.
void BM_GetGameData(benchmark::State& state) {
    Fixture f;
    qd::GameData& store = *qd::app().gameData;
    for (int i = 0; i < 1000; ++i) store.setGameData("chapter", i, R"({"stars":[1,2,3]})");
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(store.getGameData("chapter", i++ % 1000));
}
BENCHMARK(BM_GetGameData)->Unit(benchmark::kMicrosecond);

}  // namespace
