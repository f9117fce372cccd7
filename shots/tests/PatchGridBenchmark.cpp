/*
 * Times samplePatchGrid on three chart sizes; the shot, target and grid are built once before the
 * loop, so that only the sampling and one read of its result are measured.
 */
#include <benchmark/benchmark.h>

#include <QSize>
#include <QTransform>

#include "GridTestSupport.h"
#include "PatchGrid.h"
#include "RawImage.h"
#include "patchif.h"
#include "target.h"

namespace {

// One measurement as the shot view runs it after a grid change: every patch's
// quadrilateral, its raw points and its samples, on a 2000 x 1333 16-bit shot.
void BM_FullMeasurement(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const int columns = int(state.range(1));
    const int width = 2000;
    const int height = 1333;
    RawImage shot;
    if (!shot.setup(width, height, 3, 16, "", "", "", width, height)) {
        // SkipWithError only marks the run as failed, so the return must follow.
        state.SkipWithError("no memory for the shot");
        return;
    }
    for (int y = 0; y < height; ++y) {
        uint16_t* line = shot.scanLine(y);
        // The mask wraps the ramp into 16 bits: i = 2000, y = 0 gives 74000, stored as 8464.
        for (int i = 0; i < width * 3; ++i)
            line[i] = uint16_t((i * 37 + y * 101) & 0xffff);
    }
    Target target;
    if (!gridtest::makeTarget(target, rows, columns)) {
        state.SkipWithError("chart model refused the definition");
        return;
    }
    PatchGrid grid;
    grid.setImageSize(QSize(width, height));
    grid.setTargetSize(unsigned(rows), unsigned(columns));
    grid.setCorners({60, 45}, {1950, 70}, {40, 1290}, {1930, 1310});
    // Identity, since the grid's image size equals the shot's.
    const QTransform toRaw;

    for (auto _ : state) {
        samplePatchGrid(&grid, &target, &shot, nullptr, nullptr, toRaw, QTransform());
        benchmark::DoNotOptimize(target.patch(0u)->sampledColor(0));
    }
    // Counts patches, so rates compare across chart sizes: 4 x 6 adds 24 per iteration.
    state.SetItemsProcessed(state.iterations() * rows * columns);
}

} // namespace

BENCHMARK(BM_FullMeasurement)->Args({4, 6})->Args({10, 14})->Args({18, 26})->Unit(benchmark::kMillisecond);
