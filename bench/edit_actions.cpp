// The edit session while the camera rolls, on the test host at 640 x 960 with
// the real edit screen entered and its session started:
// - BM_SetEdit/N: one edit action (setEdit with its strip update: the entry,
//   the section, the checkpoint, marks, flash, standby layer) with N entries
//   already recorded, an action every 3 s of engine time (targets: at most
//   1 ms; N = 10000 at most 1.5 times N = 100). Only the call is timed.
// - BM_EditScreenFrame: one painted frame of the recording edit screen with
//   the strip full (45 s of actions every 1.5 s); target at most 8 ms.
// - BM_TwoHourSession: two hours of engine time, an action every 3 s
//   (keeps, cuts, markers, standby, good takes, segments, highlights, tags).
//   Counters: display objects on the stage and the process's resident memory
//   after 5 minutes and after 2 hours; the strip removes what has scrolled
//   out, so both stay flat (the record itself grows by its entries).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "app/config.h"
#include "app/main-ui.h"
#include "app/sceneEditSession.h"
#include "engine/display/render.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/time/transitions.h"
#include "qd/app.h"

namespace {

namespace display = engine::display;
using Clock = std::chrono::steady_clock;
using brevola::EditScreen;

// The edit screen entered as the app enters it, its session started.
struct RecordingScreen {
    engine::host::TestHost host;
    EditScreen* screen = nullptr;

    RecordingScreen() {
        brevola::resetShell();
        qd::resetApp();
        brevola::config::applyEngineConfig();
        brevola::shell().makeTimeWebView();
        brevola::registerEditSessionScenes();
        qd::app().gotoScene("sceneEditSession");
        host.advance(50);
        screen = EditScreen::current();
        if (!screen) return;
        // The countdown of the sync overlay runs out and the session starts.
        host.advance(5400);
        screen->autoClose = false;
    }
    ~RecordingScreen() {
        brevola::resetShell();
        qd::resetApp();
    }
    bool ok() const { return screen && screen->currentSession && screen->recordingActive; }
};

// One of the actions a user makes, by turn.
void act(EditScreen& s, int i, const engine::input::TapEvent& tagTap) {
    static const char* const actions[] = {"check", "cancel", "mark", "pause", "pause", "gag", "check"};
    switch (i % 10) {
        case 7: s.addSegment(nullptr, i % 20 == 7 ? "new" : "end"); break;
        case 8: s.addHighlight(); break;
        case 9: s.addTag(tagTap); break;
        case 0: s.setEdit("check", "mark"); break;
        default: s.setEdit(actions[i % 7]);
    }
}

std::size_t countObjects(const display::DisplayObject& o) {
    std::size_t n = 1;
    if (o.isGroup()) {
        for (const auto& c : static_cast<const display::Group&>(o).children()) n += countObjects(*c);
    }
    return n;
}

double residentKb() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void BM_SetEdit(benchmark::State& state) {
    RecordingScreen r;
    if (!r.ok()) {
        state.SkipWithError("the edit screen did not start a session");
        return;
    }
    EditScreen& s = *r.screen;
    const auto n = static_cast<std::size_t>(state.range(0));
    auto& cuts = s.currentSession->cuts;
    for (std::size_t i = 0; cuts.size() < n; ++i) {
        brevola::CutEntry e;
        e.t = static_cast<double>(i) * 3000;
        e.e = i % 3 == 0 ? "x" : i % 3 == 1 ? "*" : "m";
        cuts.push_back(e);
    }
    static const char* const actions[] = {"check", "cancel", "mark", "pause", "pause", "gag", "check"};
    int i = 0;
    for (auto _ : state) {
        r.host.advance(3000);
        const bool goodTake = i % 8 == 7;
        auto t0 = Clock::now();
        if (goodTake) {
            s.setEdit("check", "mark");
        } else {
            s.setEdit(actions[i % 7]);
        }
        auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        // Back to N entries, so every call sees the same session length.
        cuts.resize(n);
        s.lastCutEntry.reset();
        ++i;
    }
    state.counters["entries"] = static_cast<double>(n);
    state.counters["strip_objects"] = static_cast<double>(countObjects(*s.timeline.group));
}

void BM_EditScreenFrame(benchmark::State& state) {
    RecordingScreen r;
    if (!r.ok()) {
        state.SkipWithError("the edit screen did not start a session");
        return;
    }
    EditScreen& s = *r.screen;
    auto tile = display::stage().top().addRect(-100, -100, 10, 10);
    tile->fields = {{"tagIdx", 1}};
    engine::input::TapEvent tagTap;
    tagTap.target = tile.get();
    for (int i = 1; i <= 30; ++i) {
        r.host.advance(1500);
        act(s, i, tagTap);
    }
    if (s.editState == brevola::EditState::Standby) s.setEdit("pause");
    r.host.advance(200);
    display::StageFrame frame(640, 960);
    for (auto _ : state) frame.paint();
    state.counters["stage_objects"] = static_cast<double>(countObjects(display::stage().root()));
    state.counters["strip_objects"] = static_cast<double>(countObjects(*s.timeline.group));
}

void BM_TwoHourSession(benchmark::State& state) {
    for (auto _ : state) {
        RecordingScreen r;
        if (!r.ok()) {
            state.SkipWithError("the edit screen did not start a session");
            return;
        }
        EditScreen& s = *r.screen;
        auto tile = display::stage().top().addRect(-100, -100, 10, 10);
        tile->fields = {{"tagIdx", 2}};
        engine::input::TapEvent tagTap;
        tagTap.target = tile.get();
        const int steps = 2 * 3600 / 3;
        for (int i = 1; i <= steps; ++i) {
            r.host.advance(3000);
            act(s, i, tagTap);
            if (i == 100) {
                state.counters["objects_5min"] = static_cast<double>(countObjects(display::stage().root()));
                state.counters["transitions_5min"] = static_cast<double>(engine::time::transitionCount());
                state.counters["rss_5min_kb"] = residentKb();
            }
        }
        state.counters["objects_2h"] = static_cast<double>(countObjects(display::stage().root()));
        state.counters["transitions_2h"] = static_cast<double>(engine::time::transitionCount());
        state.counters["rss_2h_kb"] = residentKb();
        state.counters["entries_2h"] = static_cast<double>(s.currentSession->cuts.size());
    }
}

BENCHMARK(BM_SetEdit)->Arg(100)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_EditScreenFrame)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_TwoHourSession)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
