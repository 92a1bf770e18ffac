// Cost of one engine frame with many transitions running or many timers pending.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/time/scheduler.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"

namespace t = engine::time;

namespace {

constexpr double kFrameMs = 1000.0 / 30;

class Box : public t::Animatable {
public:
    double animatedValue(t::Property p) const override { return p == t::Property::X ? x_ : y_; }
    void setAnimatedValue(t::Property p, double v) override { (p == t::Property::X ? x_ : y_) = v; }

private:
    double x_ = 0, y_ = 0;
};

// 10,000 transitions of two properties each, all running: one frame steps them all.
void BM_OneFrameOfRunningTransitions(benchmark::State& state) {
    t::resetScheduler();
    const int n = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<Box>> boxes;
    boxes.reserve(n);
    for (int i = 0; i < n; ++i) {
        boxes.push_back(std::make_shared<Box>());
        t::TransitionSpec anim;
        anim.values = {{t::Property::X, 100.0 + i}, {t::Property::Y, 50}};
        anim.time = 1000 + i % 500;
        anim.iterations = 0;  // endless, so every frame has all of them running
        anim.easing = t::easing::inOutQuad;
        t::transitionTo(boxes.back(), anim);
    }
    t::advance(kFrameMs);  // first frame reads the start values
    for (auto _ : state) {
        t::advance(kFrameMs);
    }
    state.counters["transitions"] = static_cast<double>(t::transitionCount());
    t::resetScheduler();
}
BENCHMARK(BM_OneFrameOfRunningTransitions)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 timers pending far in the future: a frame must not look at each.
void BM_OneFrameWithPendingTimers(benchmark::State& state) {
    t::resetScheduler();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) t::startTimer(1e9 + i, [](const t::TimerEvent&) {});
    for (auto _ : state) {
        t::advance(kFrameMs);
    }
    state.counters["timers"] = static_cast<double>(t::timerCount());
    t::resetScheduler();
}
BENCHMARK(BM_OneFrameWithPendingTimers)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 10,000 endless timers with periods of 1 to 10 s: a few fire in every frame.
void BM_OneFrameWithRepeatingTimers(benchmark::State& state) {
    t::resetScheduler();
    const int n = static_cast<int>(state.range(0));
    long long fired = 0;
    for (int i = 0; i < n; ++i) {
        t::every(1000 + (i * 7919) % 9000, [&fired](const t::TimerEvent&) { ++fired; });
    }
    for (auto _ : state) {
        t::advance(kFrameMs);
    }
    state.counters["firings/frame"] =
        benchmark::Counter(static_cast<double>(fired), benchmark::Counter::kAvgIterations);
    t::resetScheduler();
}
BENCHMARK(BM_OneFrameWithRepeatingTimers)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

