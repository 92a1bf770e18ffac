// Cost of building the history screen over 100, 1,000 and 2,000 saved
// sessions: listing the folder, reading and decoding every file, sorting and
// drawing the rows (the screen's create and its fill after the transition).
// The target: 1,000 sessions within 300 ms, growing no faster than the count.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/config.h"
#include "app/editSessionRecord.h"
#include "app/main-ui.h"
#include "app/sceneEditList.h"
#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/debuglog.h"

namespace {

class PlainScene : public engine::scene::Scene {};

// A saved session of a typical length: 60 entries, a few of them markers.
brevola::EditSession session(int i) {
    brevola::EditSession r;
    r.ver = 1;
    r.name = "session " + std::to_string(i);
    r.start = 1000;
    r.time = 1797000000 + 977.0 * i;  // not in file order
    r.idx = i;
    if (i % 3 == 0) r.sync = 1;
    r.tags = brevola::builtInTags();
    static const char* const kinds[] = {"*", "x", "m", "*", "x", "t"};
    for (int k = 0; k < 60; ++k) {
        brevola::CutEntry e;
        e.t = 1000.0 + k * 15250.5;
        e.e = kinds[k % 6];
        if (k % 6 == 2) {
            e.color = "Blue";
            e.label = "Marker " + std::to_string(k);
        }
        r.cuts.push_back(std::move(e));
    }
    return r;
}

struct Fixture {
    engine::host::TestHost host;
    explicit Fixture(int files) {
        brevola::resetShell();
        qd::resetApp();
        qd::app().debuglog->setConsole([](const std::string&) {});
        brevola::config::applyEngineConfig();
        qd::app().setStyles(brevola::buildStyle());
        brevola::registerSceneEditList();
        engine::scene::registerScene("main-intro", [] { return std::make_unique<PlainScene>(); });
        for (int i = 1; i <= files; ++i) {
            auto r = session(i);
            qd::app().saveTable(nlohmann::json(r), brevola::getSessionFileName(r));
        }
        qd::app().gotoScene("main-intro");
    }
    ~Fixture() {
        brevola::resetShell();
        qd::resetApp();
    }
};

void BM_HistoryScreenBuild(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    Fixture f(files);
    for (auto _ : state) {
        // Without an effect the scene is created and filled at once.
        qd::app().gotoScene(brevola::kSceneEditList);
        state.PauseTiming();
        if (engine::scene::currentSceneName() != brevola::kSceneEditList) state.SkipWithError("not entered");
        qd::app().gotoScene("main-intro");
        state.ResumeTiming();
    }
    state.SetComplexityN(files);
}
BENCHMARK(BM_HistoryScreenBuild)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

// The same files read and ordered without drawing (readSessionList alone).
void BM_HistoryRead(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    Fixture f(files);
    for (auto _ : state) {
        auto rows = brevola::readSessionList();
        if (rows.size() != static_cast<std::size_t>(files)) state.SkipWithError("files missing");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetComplexityN(files);
}
BENCHMARK(BM_HistoryRead)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
