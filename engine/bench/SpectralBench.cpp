// Spectrum to XYZ for 20 nm spectra, whose 10 nm midpoints come from the
// control-point curve.
#include <benchmark/benchmark.h>

#include "Spectral.h"

namespace {

void BM_Spectral20nmToXYZ(benchmark::State& state)
{
    SPECTRUM s = {};
    s.start = 380;
    s.step = 20;
    s.end = 380 + 20 * (int(state.range(0)) - 1);
    for (int k = 0; k < int(state.range(0)); ++k)
        s.values[k] = 5.0 + (k * 37) % 90;
    XYZCol xyz;
    for (auto _ : state) {
        Spectral2XYZ(&s, &xyz);
        benchmark::DoNotOptimize(xyz);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Values at 20 nm.
BENCHMARK(BM_Spectral20nmToXYZ)->Arg(16)->Arg(36)->Unit(benchmark::kMicrosecond);
