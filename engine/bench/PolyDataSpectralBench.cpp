// The spectral polynomial fit (31 bands, degree 5) on chart-sized sets.
#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

#include "../tests/SpectralFitData.h"
#include "CollectData.h"
#include "PolyData.h"

namespace {

// The sets and the model are made once, outside the timed loop, so each pass times a fit on the
// same model object.
void BM_PolySpectralFit(benchmark::State& state)
{
    std::unique_ptr<CollectData> device, reference;
    spectralfit::MakeSets(int(state.range(0)), &device, &reference);
    short err = 0;
    PolyData model(5, &err);
    if (err != 0) {
        state.SkipWithError("model");
        return;
    }
    float ex[kPolyExponents];
    // The order matters: all exponents are set to 1 first, then the first three are overwritten
    // with the spectral power.
    std::fill(ex, ex + kPolyExponents, 1.0f);
    std::fill(ex, ex + 3, spectralfit::kSpectralPower);
    DeltaE_Report report = {};
    for (auto _ : state) {
        short r = model.mComputePolySpectral(device.get(), reference.get(), ex, &report, 2, false);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(report.meanDE);
    }
    // Counts patches, so the rates for 140 and 288 patches compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolySpectralFit)->Arg(140)->Arg(288)->Unit(benchmark::kMillisecond);

} // namespace
