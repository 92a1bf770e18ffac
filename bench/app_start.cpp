// Loading the application object and running init until the configuration
// request is sent (target: at most 50 ms). The network is the recording fake,
// so the figure is the framework's own work: the module load order, the
// property file, the start-up event and the two requests.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/host/test_host.h"
#include "engine/net/fake.h"
#include "qd/app.h"
#include "qd/config.h"

namespace {

nlohmann::json settingsRecord() {
    return {{"version", "2.26"},
            {"quendleId", "brevola"},
            {"quendleName", "Brevola Mobile"},
            {"device", {{"orientation", "portrait"}}},
            {"sync", {{"on", "true"}, {"ver", 1}, {"url", "https://content.bench/brv/"}}},
            {"api", {{"appuserid", "BENCHUSERIDABCDEFGHIJ"}, {"appsecret", "BENCHSECRETABCDEFGHIJ"}}},
            {"debug", {{"on", false}}}};
}

void BM_LoadAndInitUntilConfigRequest(benchmark::State& state) {
    engine::host::TestHost host;
    qd::config::setServerSettings({{"api", {{"url", "https://api.bench/"}}}});
    const nlohmann::json settings = settingsRecord();
    for (auto _ : state) {
        state.PauseTiming();
        qd::resetApp();
        engine::net::fakeHttp()->clear();
        state.ResumeTiming();

        qd::App& a = qd::app();
        a.init(settings);
        benchmark::DoNotOptimize(engine::net::fakeHttp()->pending("/v1/appconfig"));
    }
    if (!engine::net::fakeHttp()->pending("/v1/appconfig")) state.SkipWithError("no configuration request was sent");
    qd::resetApp();
    qd::config::reload();
}
BENCHMARK(BM_LoadAndInitUntilConfigRequest)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
