// The matrix camera-profile pipeline end to end, and the lookup-table fills.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "CgatsReader.h"
#include "CollectData.h"
#include "ColorConversions.h"
#include "CreateScanProfile.h"
#include "ICC_CameraProfile.h"
#include "PolyData.h"
#include "PowMat.h"

namespace {

// The patch file that Chart loads; the 24-patch check there is made against this file.
const char kColorChecker[] = "/usr/share/color/argyll/ref/ColorChecker.cie";
// Rows give X, Y and Z, columns the linear camera channels, all on a 0 to 1 scale. Camera applies
// the inverse to make device values, and both grid benchmarks use the matrix as it stands.
const double kCameraToXYZ[3][3] = {{0.7977, 0.1352, 0.0313}, {0.2880, 0.7119, 0.0001}, {0.0, 0.0, 0.8249}};
const double kCameraBias = 0.65; // inverse of the model's bias 0.35

double Bias(double t, double k)
{
    return t / ((1.0 / k - 2.0) * (1.0 - t) + 1.0);
}

// Divides the transposed cofactors by the determinant, so m needs a non-zero determinant; that of
// kCameraToXYZ is about 0.436. r must be a different array from m, since m is still read while r
// is filled.
void Invert(const double m[3][3], double r[3][3])
{
    const double d = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Taking the next two indices modulo 3 builds the cofactor's sign into the order of
            // the factors. For i = 0, j = 1 the numerator is m[2][1] * m[0][2] - m[2][2] *
            // m[0][1], already negated.
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, e = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][e] - m[a][e] * m[b][c]) / d;
        }
}

// A chart of count patches: the ColorChecker, then mixtures of its patches.
std::unique_ptr<CollectData> Chart(int count)
{
    // The set keeps ownership while the loader receives the address of a second, plain pointer.
    // Any count but 24 gives a null result, because the base table and the mixing indices below
    // are built for 24 patches.
    std::unique_ptr<CollectData> set(new CollectData());
    CollectData* p = set.get();
    if (CollectTheData(kColorChecker, &p) != 0 || set->mCount != 24)
        return nullptr;
    if (set->mColorSpace == kSpaceNone)
        set->mColorSpace = set->mDeviceSpace;
    // Keeps the XYZ of the original patches apart, so that mixtures are made from these only and
    // not from other mixtures.
    std::vector<XYZCol> base(24);
    for (int i = 0; i < 24; ++i)
        set->mXYZ_Entry(i, &base[size_t(i)]);
    // mAppend takes the new total, not the number to add. With a count of 24 the loop below does
    // nothing and the plain chart is returned.
    if (set->mAppend(count) != 0)
        return nullptr;
    // The indices depend on i alone, so a given count yields the same chart each time. Patch 24
    // mixes base[0] and base[11] with t = 0.4. Where i is a multiple of 10, t is 0 and the patch
    // repeats b exactly; patch 30 equals base[8].
    for (int i = 24; i < count; ++i) {
        const XYZCol& a = base[size_t(i * 7 % 24)];
        const XYZCol& b = base[size_t(i * 11 % 23)];
        const float t = float(i % 10) / 10.0f;
        G_COLOR& e = set->mEntries[i];
        std::snprintf(e.name, sizeof(e.name), "X%d", i);
        e.XYZ = {t * a.X + (1 - t) * b.X, t * a.Y + (1 - t) * b.Y, t * a.Z + (1 - t) * b.Z};
        // Lab is derived from the mixed XYZ so that the two stay in step.
        XYZ2Lab(&e.XYZ, &e.Lab);
    }
    return set;
}

// The chart with synthetic camera values.
std::unique_ptr<CollectData> Camera(const CollectData& chart)
{
    std::unique_ptr<CollectData> set(new CollectData());
    // The copy keeps the chart's patch order, so entry i of both sets stands for the same colour.
    // The cast drops const for the call.
    const_cast<CollectData&>(chart).mCopy(set.get());
    double inv[3][3];
    Invert(kCameraToXYZ, inv);
    for (int i = 0; i < set->mCount; ++i) {
        XYZCol xyz;
        set->mXYZ_Entry(i, &xyz);
        // XYZ is stored on a 0 to 100 scale, the matrix works on 0 to 1.
        const double v[3] = {xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
        for (int c = 0; c < 3; ++c) {
            double lin = inv[c][0] * v[0] + inv[c][1] * v[1] + inv[c][2] * v[2];
            // Colours the camera matrix cannot reach come out below 0 or above 1. Clamping keeps
            // them in the range that Bias maps onto 0 to 1, and so the device value within 0 to
            // 255.
            lin = std::max(0.0, std::min(lin, 1.0));
            // A linear value of 0.5 becomes 0.65 and is stored as 165.75.
            set->mEntries[i].device[c] = float(255.0 * Bias(lin, kCameraBias));
        }
    }
    // The copy brought the chart's own device space and channel count along; the entries now hold
    // three camera values.
    set->mDeviceSpace = kSpaceRGB;
    set->mChannels = 3;
    return set;
}

// Times whole profile creations from a chart and its synthetic camera values. Both sets are built
// once, ahead of the loop, and each pass works on its own copies, made with the timer stopped.
void BM_CreateScanPowProfile(benchmark::State& state)
{
    const int patches = int(state.range(0));
    std::unique_ptr<CollectData> chart = Chart(patches);
    if (!chart) {
        state.SkipWithError("ColorChecker reference missing");
        return;
    }
    std::unique_ptr<CollectData> camera = Camera(*chart);
    char tmpl[] = "/tmp/ostrel-pipeline-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    for (auto _ : state) {
        state.PauseTiming();
        // New copies in each pass keep whatever the call does to its arguments from reaching the
        // next pass.
        CollectData* measurement = new CollectData();
        CollectData* reference = new CollectData();
        camera->mCopy(measurement);
        chart->mCopy(reference);
        PROF_STRUCTURE record;
        // Fields that are not set below are zero.
        std::memset(&record, 0, sizeof(record));
        PROF_CREATION_FLAGS cf;
        std::memset(&cf, 0, sizeof(cf));
        cf.connectionSpace = kSpaceLab;
        cf.tempFolder = dir.c_str();
        cf.cameraName = "bench";
        DATA_FLAGS df;
        std::memset(&df, 0, sizeof(df));
        df.iterateOnGammaBasic = 1;
        DeltaE_Report report = {};
        float shaper[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        state.ResumeTiming();
        short err = CreateScanPowProfile(measurement, reference, record, "bench.icc", shaper, &df, &cf, &report,
                                         nullptr, &buffer, &size);
        benchmark::DoNotOptimize(err);
        // The buffer is released with free and not delete; a pointer still null is accepted. This
        // runs with the timer on.
        std::free(buffer);
        // SkipWithError does not leave the loop by itself, so the break is needed.
        if (err != 0) {
            state.SkipWithError("profile failed");
            break;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // Counts patches, so the reported rate is patches per second and the two chart sizes can be
    // compared.
    state.SetItemsProcessed(state.iterations() * patches);
}
// 24 is the plain chart, 140 adds 116 mixtures.
BENCHMARK(BM_CreateScanPowProfile)->Arg(24)->Arg(140)->Unit(benchmark::kMillisecond);

// The lut16 grid of a fitted-looking matrix model, 32 points per input.
void BM_PowMatLut16Fill(benchmark::State& state)
{
    const int g = int(state.range(0));
    short err = 0;
    PowMat model(nullptr, &err);
    model.mParams.numChannels = 3;
    model.mParams.flags = 0x549;
    // Row-major order: k = 5 takes row 1, column 2, which is 0.0001.
    for (int k = 0; k < 9; ++k)
        model.mParams.matrix[k] = kCameraToXYZ[k / 3][k % 3];
    model.mParams.inGamma[0] = model.mParams.inGamma[1] = model.mParams.inGamma[2] = 1.1;
    // The cast makes the product a size_t from the first factor on. A grid of 32 holds 32 * 32 *
    // 32 * 3 = 98304 values, or 196608 bytes.
    std::vector<uint16_t> grid(size_t(g) * g * g * 3), tables[3];
    void* list[3];
    for (int k = 0; k < 3; ++k) {
        // 256 entries of two bytes make up the 512 given as inputTableBytes below. The table
        // structure only points at these vectors, so they must outlive the loop.
        tables[k].assign(256, 0);
        list[k] = tables[k].data();
    }
    CLUT lut;
    std::memset(&lut, 0, sizeof(lut));
    lut.inputChannels = 3;
    lut.outputChannels = 3;
    lut.inputTableBytes = 512;
    lut.gridPoints = int16_t(g);
    lut.inputTables = list;
    lut.clutData = grid.data();
    lut.clutBytes = uint32_t(grid.size() * 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.mComputeCLUT_Lab(&lut, kSpaceRGB, 0));
        // Makes the compiler treat the grid as read, so the stores into it cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(g) * g * g);
}
BENCHMARK(BM_PowMatLut16Fill)->Arg(32)->Unit(benchmark::kMillisecond);

// The polynomial model's Lab grid, degree 5 with an alternative transform.
void BM_PolyDataCLUTFill(benchmark::State& state)
{
    const int g = int(state.range(0));
    short err = 0;
    PolyData poly(5, &err);
    // The transform's width has to match the number of terms of the degree passed to the
    // constructor, hence the same 3 inputs and degree 5.
    const int terms = PolyTermCount(3, 5);
    poly.mTransform->rows = 3;
    poly.mTransform->cols = uint16_t(terms);
    // The first three columns carry the camera matrix; the others get small values from 0 to 0.004
    // so that they are not all zero. Row 1, column 7 gets 0.001 * (8 % 5) = 0.003.
    for (int i = 0; i < 3; ++i)
        for (int t = 0; t < terms; ++t)
            poly.mTransform->data[i][t] = t < 3 ? kCameraToXYZ[i][t] : 0.001 * ((i + t) % 5);
    poly.mAltTransform->rows = 3;
    poly.mAltTransform->cols = 3;
    for (int i = 0; i < 3; ++i)
        for (int t = 0; t < 3; ++t)
            poly.mAltTransform->data[i][t] = kCameraToXYZ[i][t] * 1.02;
    float exponents[kPolyExponents] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::vector<uint16_t> grid(size_t(g) * g * g * 3);
    CLUT lut;
    std::memset(&lut, 0, sizeof(lut));
    // Unlike the lut16 benchmark, this one sets only the grid size, the data and its byte count;
    // the other fields stay zero.
    lut.gridPoints = int16_t(g);
    lut.clutData = grid.data();
    lut.clutBytes = uint32_t(grid.size() * 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(poly.mComputeCLUT(nullptr, &lut, exponents, kSpaceRGB));
        benchmark::ClobberMemory();
    }
    // Items are grid points, 35937 for a grid of 33; the cast keeps the product in 64 bits.
    state.SetItemsProcessed(state.iterations() * int64_t(g) * g * g);
}
BENCHMARK(BM_PolyDataCLUTFill)->Arg(33)->Unit(benchmark::kMillisecond);

} // namespace
