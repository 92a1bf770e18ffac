// The main of every benchmark program: the Qt application object (offscreen
// unless QT_QPA_PLATFORM says otherwise), then Google Benchmark.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/host/test_host.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    engine::host::initQtForTests(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
