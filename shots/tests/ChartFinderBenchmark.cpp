// One chart search on the shot view's preview of a 140-patch chart.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CalculateMask.h"
#include "ChartRender.h"

// Times CalculateMask on one synthetic chart of 14 by 10 patches, rendered once before the loop.
// Each iteration restores the pixels with the timer paused, so the copy is not counted, and resets
// the corner arrays, which the search receives as its starting corners. The result is checked
// after the loop, so it reflects the last iteration; throughput is counted in preview pixels.
static void BM_CalculateMask140Patches(benchmark::State& state)
{
    ChartScene scene;
    scene.width = 1000;
    scene.height = 666;
    scene.columns = 14;
    scene.rows = 10;
    scene.patch = 40.0;
    scene.gap = 12.0;
    scene.angle = 2.0;
    scene.noise = 2.0;
    scene.colours = generatedColours(140);
    const std::vector<uint32_t> preview = renderChart(scene);
    std::vector<uint32_t> work(preview.size());
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        work = preview;  // the search white-balances its preview in place
        state.ResumeTiming();
        double x[4] = { 0.0, 1.0, 0.0, 1.0 };
        double y[4] = { 0.0, 0.0, 1.0, 1.0 };
        result = CalculateMask(work.data(), scene.width, scene.height, x, y, 4, scene.rows, scene.columns);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    if (result != 0)
        state.SkipWithError("no chart found");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(preview.size()));
}
BENCHMARK(BM_CalculateMask140Patches)->Unit(benchmark::kMillisecond);
