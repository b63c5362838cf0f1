// Benchmarks of the foundation library.
#include "foundation/core/exceptions/DebuggableException.h"

#include <benchmark/benchmark.h>

// Times repeated what() calls on one DataOverflow, built before the loop so its construction goes
// unmeasured.
static void BM_ExceptionWhat(benchmark::State& state) {
    DataOverflow e;
    for (auto _ : state)
        benchmark::DoNotOptimize(e.what());
}
BENCHMARK(BM_ExceptionWhat);
