// Objective evaluations and full fits of the camera matrix model.
#include <cmath>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "CollectData.h"
#include "ColorConversions.h"
#include "PowMat.h"

namespace {

// Linear camera RGB to XYZ (0..1) and the power of the device values.
const double kCameraToXYZ[3][3] = {
    {0.7977, 0.1352, 0.0313},
    {0.2880, 0.7119, 0.0001},
    {0.0000, 0.0000, 0.8249},
};
// Device values are the linear ones raised to 1 / 2.2, so the power that undoes them is known.
const double kCameraPower = 2.2;

// n patches of random camera colours with their exact reference Lab.
std::unique_ptr<CollectData> MakeSet(int n)
{
    std::unique_ptr<CollectData> set(new CollectData());
    set->mAllocate(n);
    set->mDeviceSpace = kSpaceRGB;
    set->mChannels = 3;
    set->mColorSpace = kSpaceLab;
    set->mColorChannels = 3;
    // The fixed seed gives both benchmarks the same patches for the same n.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(0.02, 0.95);
    for (int i = 0; i < n; ++i) {
        G_COLOR& e = set->mEntries[i];
        double lin[3] = {dist(rng), dist(rng), dist(rng)};
        XYZCol xyz = {0, 0, 0};
        // Lets the row index r choose X, Y or Z.
        float* out[3] = {&xyz.X, &xyz.Y, &xyz.Z};
        for (int r = 0; r < 3; ++r) {
            *out[r] = float(100.0 * (kCameraToXYZ[r][0] * lin[0] + kCameraToXYZ[r][1] * lin[1] +
                                     kCameraToXYZ[r][2] * lin[2]));
            // A linear 0.5 becomes about 0.73 and is stored as 186.1.
            e.device[r] = float(255.0 * std::pow(lin[r], 1.0 / kCameraPower));
        }
        e.XYZ = xyz;
        XYZ2Lab(&e.XYZ, &e.Lab);
    }
    return set;
}

// Start values of a fit: an identity matrix and gammas of 1. The arrays stand ahead of p because
// members are initialised in the order of declaration and p's initialiser names them.
struct Params {
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double zero[9] = {};
    double half[9] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    double gamma[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    OptimParams p = {0, 3, 0, kFitMatrix | kFitInGammaCommon, matrix, zero, zero, zero,
                     half, half, gamma, half, half, gamma};
};

// Trials as a line search makes them: each moves either every parameter
// (range(1) 0) or one matrix coefficient (1) by a little.
void BM_PowMatObjective(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool oneCoefficient = state.range(1) != 0;
    std::unique_ptr<CollectData> set = MakeSet(n);
    short err = 0;
    PowMat model(nullptr, &err);
    Params params;
    params.gamma[0] = 2.0;
    // mInit comes first, as the lines below read numValues and mBestVector.
    model.mInit(&params.p);
    model.mParams = params.p;
    // A plain pointer into set, which is declared before the model and therefore destroyed after
    // it.
    model.mData = set.get();
    NRVec<double> v(params.p.numValues);
    for (int i = 0; i < v.size; ++i)
        v[i] = model.mBestVector[i];
    int step = 0;
    for (auto _ : state) {
        // x runs through 0.0001 to 0.0015 and then 0, so consecutive trials differ. It is added to
        // the best vector and not to v, so the moves do not pile up.
        const double x = 1e-4 * (++step % 16);
        for (int i = 0; i < v.size; ++i)
            if (!oneCoefficient || i == 0)
                v[i] = model.mBestVector[i] + x;
        benchmark::DoNotOptimize(model.mFunc(v));
    }
    state.SetItemsProcessed(state.iterations() * n); // patches evaluated
}
// Four runs: 24 and 140 patches, each with both kinds of move.
BENCHMARK(BM_PowMatObjective)->ArgsProduct({{24, 140}, {0, 1}});

void BM_PowMatFit(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::unique_ptr<CollectData> set = MakeSet(n);
    for (auto _ : state) {
        // Model and parameters are built anew in each pass, inside the timing, so that no fit
        // starts from the result of the one before.
        short err = 0;
        PowMat model(nullptr, &err);
        Params params;
        DeltaE_Report report = {};
        benchmark::DoNotOptimize(model.mComputeMatrix(set.get(), &params.p, &report, nullptr, 0));
        benchmark::DoNotOptimize(report.meanDE);
    }
    // Items are whole fits here, not patches.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PowMatFit)->Arg(24)->Arg(140)->Unit(benchmark::kMillisecond);

} // namespace
