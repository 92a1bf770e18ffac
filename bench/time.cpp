// Cost of one engine frame with many transitions running or many timers pending.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/time/scheduler.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"

namespace ttime = engine::time;

namespace {

constexpr double kFrameMs = 1000.0 / 30;

class Box : public ttime::Animatable {
public:
    double animatedValue(ttime::Property p) const override { return p == ttime::Property::X ? x_ : y_; }
    void setAnimatedValue(ttime::Property p, double v) override { (p == ttime::Property::X ? x_ : y_) = v; }

private:
    double x_ = 0, y_ = 0;
};

// 10,000 transitions of two properties each, all running: one frame steps them all.
void BM_OneFrameOfRunningTransitions(benchmark::State& state) {
    ttime::resetScheduler();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<Box>> boxes;
    boxes.reserve(n);
    for (int i = 0; i < n; ++i) {
        boxes.push_back(std::make_shared<Box>());
        ttime::TransitionSpec anim;
        anim.values = {{ttime::Property::X, 100.0 + i}, {ttime::Property::Y, 50}};
        anim.time = 1000 + i % 500;
        anim.iterations = 0;  // endless, so every frame has all of them running
        anim.easing = ttime::easing::inOutQuad;
        ttime::transitionTo(boxes.back(), anim);
    }
    ttime::advance(kFrameMs);  // first frame reads the start values
    for (auto _ : state) {
        ttime::advance(kFrameMs);
    }
    state.counters["transitions"] = static_cast<double>(ttime::transitionCount());
    ttime::resetScheduler();
}
BENCHMARK(BM_OneFrameOfRunningTransitions)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 timers pending far in the future: a frame must not look at each.
void BM_OneFrameWithPendingTimers(benchmark::State& state) {
    ttime::resetScheduler();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) ttime::startTimer(1e9 + i, [](const ttime::TimerEvent&) {});
    for (auto _ : state) {
        ttime::advance(kFrameMs);
    }
    state.counters["timers"] = static_cast<double>(ttime::timerCount());
    ttime::resetScheduler();
}
BENCHMARK(BM_OneFrameWithPendingTimers)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 endless timers with periods of 1 to 10 s: a few fire in every frame.
void BM_OneFrameWithRepeatingTimers(benchmark::State& state) {
    ttime::resetScheduler();
    const int n = static_cast<int>(state.range(0));
    long long fired = 0;
    for (int i = 0; i < n; ++i) {
        ttime::every(1000 + (i * 7919) % 9000, [&fired](const ttime::TimerEvent&) { ++fired; });
    }
    for (auto _ : state) {
        ttime::advance(kFrameMs);
    }
    state.counters["firings/frame"] = benchmark::Counter(static_cast<double>(fired),
                                                         benchmark::Counter::kAvgIterations);
    ttime::resetScheduler();
}
BENCHMARK(BM_OneFrameWithRepeatingTimers)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
