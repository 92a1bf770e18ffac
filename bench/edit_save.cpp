// Cost of saving an edit session of 10,000 entries: the record to JSON, the
// JSON text, and the atomic replacement of the saved session file (also the
// in-progress file, which the edit screen keeps current while the session
// runs). The in-progress file is written on the writer's thread; the event
// thread pays for the copy of the record it hands over, and every half second
// for the check whether the record changed since the last write.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/editSessionRecord.h"
#include "app/sceneEditSession.h"
#include "engine/host/test_host.h"
#include "engine/storage/writer.h"
#include "qd/app.h"
#include "qd/debuglog.h"

namespace {

brevola::EditSession bigSession(int entries) {
    brevola::EditSession r;
    r.ver = 1;
    r.name = "bench-session";
    r.start = 1234.5;
    r.time = 1798000000;
    r.timems = 1798000000123.0;
    r.idx = 42;
    r.plugins = std::vector<std::string>{"G1"};
    r.tags = brevola::builtInTags();
    static const char* const kinds[] = {"*", "x", "m", "*", "x", "t"};
    for (int i = 0; i < entries; ++i) {
        brevola::CutEntry e;
        e.t = i * 1000.25;
        e.e = kinds[i % 6];
        if (i % 6 == 2) {
            e.color = "Blue";
            e.label = "Marker " + std::to_string(i);
            e.desc = "a marker's description";
        }
        if (i % 6 == 5) e.tg = 1 + i % 6;
        if (i % 12 == 1) e.gag = true;
        r.cuts.push_back(std::move(e));
    }
    r.g1 = {{"hole", 3}, {"players", {"a", "b", "c"}}};
    return r;
}

struct Fixture {
    engine::host::TestHost host;
    brevola::EditSession record = bigSession(10000);
    Fixture() {
        qd::resetApp();
        qd::app().debuglog->setConsole([](const std::string&) {});
    }
    ~Fixture() { qd::resetApp(); }
};

// The saved session file: must stay under 50 ms.
void BM_SaveSessionOf10000Entries(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        if (!brevola::EditScreen::writeSessionFile(f.record)) state.SkipWithError("the file was not written");
    }
}
BENCHMARK(BM_SaveSessionOf10000Entries)->Unit(benchmark::kMillisecond);

// The in-progress file of the same session.
void BM_ProgressFileOf10000Entries(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        if (!brevola::EditScreen::writeProgressFile(f.record)) state.SkipWithError("the file was not written");
    }
}
BENCHMARK(BM_ProgressFileOf10000Entries)->Unit(benchmark::kMillisecond);

// What a write of the in-progress file costs the event thread: the copy of
// the record handed to the writer's thread, which does the rest.
void BM_ProgressWriteOnTheEventThreadOf10000Entries(benchmark::State& state) {
    Fixture f;
    engine::storage::setWriterThread(true);
    for (auto _ : state) {
        brevola::EditScreen::writeProgressFileInBackground(std::make_shared<const brevola::EditSession>(f.record),
                                                           std::nullopt);
    }
    if (!engine::storage::finishWrites()) state.SkipWithError("the writer did not finish");
    engine::storage::setWriterThread(false);
}
BENCHMARK(BM_ProgressWriteOnTheEventThreadOf10000Entries)->Unit(benchmark::kMillisecond);

// The check every half second of a session that did not change.
void BM_ProgressCheckOf10000Entries(benchmark::State& state) {
    Fixture f;
    const brevola::EditSession written = f.record;
    for (auto _ : state) benchmark::DoNotOptimize(written == f.record);
}
BENCHMARK(BM_ProgressCheckOf10000Entries)->Unit(benchmark::kMillisecond);

}  // namespace
