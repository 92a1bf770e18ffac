// One touch dispatched through a display tree of 2,000 objects.
// Target: at most 100 microseconds per touch.
#include <benchmark/benchmark.h>

#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/input/dispatch.h"
#include "engine/time/scheduler.h"

namespace {

using namespace engine;

// 40 groups of 49 rectangles (2,000 objects with the groups), spread over the
// content area in overlapping rows. `listenEvery` = n puts a touch listener
// (returning false, so the walk never stops early) on every n-th rectangle and
// on every group.
void buildTree(int listenEvery, bool nested) {
    time::resetScheduler();
    input::resetInput();
    display::stage().clear();
    auto& layer = display::stage().scenes();
    int count = 0;
    for (int g = 0; g < 40; ++g) {
        auto group = layer.addGroup();
        group->x = (g % 4) * 10;
        group->y = (g / 4) * 40;
        group->addTouchListener([](const input::TouchEvent&) { return false; });
        display::Group* parent = group.get();
        for (int r = 0; r < 49; ++r) {
            if (nested && r % 7 == 0) {
                // A deeper tree: every 7 rectangles start a sub-group inside the last one.
                auto sub = parent->addGroup();
                sub->x = 2;
                parent = sub.get();
                ++count;
                continue;
            }
            auto rect = display::make<display::Rect>(parent, 30.0, 30.0);
            rect->x = (r % 10) * 32 + 16;
            rect->y = (r / 10) * 8 + 15;
            if (listenEvery > 0 && ++count % listenEvery == 0) {
                rect->addTouchListener([](const input::TouchEvent&) { return false; });
            }
        }
    }
}

void touchThrough(benchmark::State& state, int listenEvery, bool nested) {
    buildTree(listenEvery, nested);
    for (auto _ : state) {
        benchmark::DoNotOptimize(input::dispatchTouch(input::TouchPhase::Began, 160, 240));
    }
    state.SetItemsProcessed(state.iterations());
    display::stage().clear();
}

void BM_TouchEveryObjectListening(benchmark::State& s) { touchThrough(s, 1, false); }
void BM_TouchEveryTenthListening(benchmark::State& s) { touchThrough(s, 10, false); }
void BM_TouchNestedEveryObjectListening(benchmark::State& s) { touchThrough(s, 1, true); }

void BM_TapEveryObjectListening(benchmark::State& state) {
    buildTree(0, false);
    for (auto* layer : {&display::stage().scenes()}) {
        for (auto& group : layer->children()) {
            for (auto& child : static_cast<display::Group&>(*group).children()) {
                child->addTapListener([](const input::TapEvent&) { return false; });
            }
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(input::dispatchTap(160, 240));
    state.SetItemsProcessed(state.iterations());
    display::stage().clear();
}

}  // namespace

BENCHMARK(BM_TouchEveryObjectListening)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TouchEveryTenthListening)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TouchNestedEveryObjectListening)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapEveryObjectListening)->Unit(benchmark::kMicrosecond);
