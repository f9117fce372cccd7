/*
 * Works on a CMY(K) patch grid that mGetKLevels has split into one cube per black level. One route
 * copies each cube into a larger set, leaves room for a plane below or above, and has the new
 * points extrapolated from the measured grid; the other appends overprinted copies of the full-ink
 * patches to the same set. Either way the order matters: colours are extrapolated in original
 * device units, XYZ and Lab are refreshed afterwards, and the ink values are rescaled only once no
 * step needs the old units. The set's level table and the strides on each level's first patch
 * drive all indexing, so they must be current.
 */
#include "GridExtension.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "CollectData.h"
#include "Curves.h"
#include "DeviceGrids.h"
#include "DeviceToolsCodes.h"
#include "Linearisation.h"
#include "Spectral.h"

namespace {

const float kFullInk = 100.0f;
const float kChromaPlus = 110.0f;
// Floats near 100 lie about 7.6e-6 apart, so this tolerance accepts 100 itself and no neighbouring
// value.
const float kFullTolerance = 1e-6f;
const float kPaperLightness = 100.0f;
const float kHalvingWidth = 0.5f;   // device units
const int kPoint = 4;                // cyan, magenta, yellow, black

int spectralCount(const SPECTRUM& s)
{
    // A malformed range counts as no samples, which also keeps the division below away from zero.
    if (s.step <= 0 || s.end < s.start)
        return 0;
    // Both ends are samples, so 400 to 700 in steps of 10 gives 31; the cap keeps loops inside the
    // values array.
    return std::min((s.end - s.start) / s.step + 1, kMaxSpectralValues);
}

double distance(const float* a, const float* b)
{
    double sum = 0.0;
    for (int c = 0; c < kPoint; ++c)
        sum += double(a[c] - b[c]) * (a[c] - b[c]);
    return std::sqrt(sum);
}

// Curve control points y to y * factor + offset.
void stretchCurves(Curves** curves, double factor, double offset)
{
    // Both the array and its single entries may be null; such curves are skipped.
    if (!curves)
        return;
    for (int c = 0; c < 3; ++c) {
        Curves* curve = curves[c];
        if (!curve)
            continue;
        // The stored point count is clamped to the array's capacity before it bounds the loop.
        const int n = std::min<int>(std::max<int>(curve->mNumPoints, 0), kMaxCurvePoints);
        for (int k = 0; k < n; ++k)
            curve->mY[k] = float(offset + factor * curve->mY[k]);
    }
}

// XYZ and Lab from the spectra, or XYZ from Lab when the set holds Lab data.
void refreshColours(CollectData* set, SPECTRUM* illuminant)
{
    if (set->mSpectral)
        RefreshSpectralColors(set, illuminant);
    else
        set->mLabToXYZ();
}

// One black level's cube: first patch, run length and strides.
struct Cube {
    int start;
    int size;
    int stride[3];

    // With strides 25, 5, 1 the point (1, 1, 1) lies 31 patches after start.
    int at(int i, int j, int k) const { return start + i * stride[0] + j * stride[1] + k * stride[2]; }
};

// The cube of level l as mGetKLevels left it; false unless every stride is
// positive and the cube lies inside the set.
bool levelCube(const CollectData* set, int l, Cube* cube)
{
    if (l < 0 || l >= set->mKLevelCount)
        return false;
    cube->start = set->mKLevelStart[l];
    cube->size = set->mKLevelGrid[l];
    // The start is checked before it indexes mEntries below, and a size under 2 is refused because
    // extrapolation needs an inner plane next to the outer one.
    if (cube->start < 0 || cube->start >= set->mCount || cube->size < 2)
        return false;
    // Index of the cube's far corner. With positive strides it is the largest index in the cube,
    // so checking it alone covers every point; 64 bits keep the sum from overflowing.
    int64_t last = cube->start;
    for (int c = 0; c < 3; ++c) {
        cube->stride[c] = set->mEntries[cube->start].gridSteps[c];
        if (cube->stride[c] <= 0)
            return false;
        last += int64_t(cube->stride[c]) * (cube->size - 1);
    }
    return last < set->mCount;
}

// L* of the paper patch extrapolated to ink value v (all three inks).
float paperLightness(CollectData* set, CollectData* work, const Cube& cube, float v, SPECTRUM* illuminant)
{
    const int paper = cube.at(0, 0, 0);
    const int inner = cube.at(1, 1, 1);
    const float* a = set->mEntries[paper].device;
    const float* b = set->mEntries[inner].device;
    const float target[kPoint] = {v, v, v, a[3]};
    // extrap_one writes nothing when the target equals the paper's own device point, so the slot
    // is first filled with the paper patch itself.
    work->mEntries[0] = set->mEntries[paper];
    extrap_one(set, work, paper, inner, 0, a, b, target);
    G_COLOR& e = work->mEntries[0];
    // Extrapolation of spectral data changes just the spectrum, so Lab has to be derived here
    // before L* is read; for Lab data L* is already the extrapolated one.
    if (set->mSpectral) {
        if (illuminant && illuminant->end > 0)
            Spectral2XYZLAB(&e.spectrum, &e.XYZ, &e.Lab, illuminant, Observers, short(kObserver2));
        else
            Spectral2XYZLAB(&e.spectrum, &e.XYZ, &e.Lab);
    }
    return e.Lab.L;
}

} // namespace

int extrap_one(CollectData* source, CollectData* extended, int sourcePatch, int neighbourPatch, int slot,
               const float* sourcePoint, const float* neighbourPoint, const float* target)
{
    if (sourcePatch < 0 || sourcePatch >= source->mCount || neighbourPatch < 0 ||
        neighbourPatch >= source->mCount || slot < 0 || slot >= extended->mCount)
        return kResultBadIndex;
    // Distances carry no sign: the target must lie on the far side of the source from the
    // neighbour, since a target towards the neighbour would still be extrapolated outwards.
    const double d1 = distance(sourcePoint, target);
    if (d1 == 0.0)
        return 0;
    const double d2 = distance(sourcePoint, neighbourPoint);
    // Share of the source-to-neighbour difference to add. Source at 0, neighbour at 10 and target
    // at -5 give 5 / 10 = 0.5. Coinciding points give 0, which keeps the source colour.
    const double v = d2 > 0.0 ? d1 / d2 : 0.0;
    const G_COLOR& s = source->mEntries[sourcePatch];
    const G_COLOR& n = source->mEntries[neighbourPatch];
    G_COLOR& out = extended->mEntries[slot];
    // The whole patch is copied first, so name, strides and, for spectral data, XYZ and Lab are
    // still those of the source; the caller must refresh the colours.
    out = s;
    std::copy(target, target + kPoint, out.device);
    if (source->mSpectral) {
        const int count = spectralCount(s.spectrum);
        for (int k = 0; k < count; ++k) {
            const double value = s.spectrum.values[k] + (s.spectrum.values[k] - n.spectrum.values[k]) * v;
            // A steep extrapolation can fall below zero, which a spectrum cannot hold, so it stops
            // at 0.
            out.spectrum.values[k] = value < 0.0 ? 0.0 : value;
        }
    } else {
        out.Lab.L = float(s.Lab.L + (s.Lab.L - n.Lab.L) * v);
        out.Lab.a = float(s.Lab.a + (s.Lab.a - n.Lab.a) * v);
        out.Lab.b = float(s.Lab.b + (s.Lab.b - n.Lab.b) * v);
    }
    return 0;
}

int extrap(CollectData* set, CollectData* extended, float low, float high, bool lowExtension, bool /*unused*/)
{
    // SetupCMYLevels supplies this buffer and it is released once after the loop; failures
    // therefore break out instead of returning.
    float* levels = nullptr;
    int result = 0;
    for (int l = 0; l < set->mKLevelCount && result == 0; ++l) {
        Cube cube;
        if (!levelCube(set, l, &cube)) {
            result = kResultNoGrid;
            break;
        }
        int count = 0;
        result = SetupCMYLevels(set, l, levels, count);
        if (result != 0)
            break;
        if (count < 2) {
            result = kResultNoGrid;
            break;
        }
        // Sorted so that the planes next to the ends can be picked by position: levels 0, 10, 40,
        // 70, 100 give 10 and 70. With two levels each end's neighbour is the opposite end.
        std::vector<float> sorted(levels, levels + count);
        std::sort(sorted.begin(), sorted.end());
        const float secondLowest = sorted[1];
        const float secondHighest = sorted[size_t(count - 2)];

        // The level's cube in the extended set.
        const int n = cube.size;
        const int N = l < extended->mKLevelCount ? extended->mKLevelGrid[l] : 0;
        const int start = l < extended->mKLevelCount ? extended->mKLevelStart[l] : -1;
        const int lo = lowExtension ? 1 : 0;
        // Whether there is a high plane follows from the layout, not from the high argument: a
        // cube of 5 with a low extension has hi 1 when N is 7 and 0 when N is 6. Other sizes are
        // refused.
        const int hi = N - n - lo;
        if (hi < 0 || hi > 1 || start < 0 || int64_t(start) + int64_t(N) * N * N > extended->mCount) {
            result = kResultNoGrid;
            break;
        }
        for (int I = 0; I < N; ++I)
            for (int J = 0; J < N; ++J)
                for (int K = 0; K < N; ++K) {
                    // Each axis is classed separately, so faces, edges and corners share one path.
                    // With n = 5 and both extensions, point (0, 3, 6) takes its source from (0, 2,
                    // 4) and its neighbour from (1, 2, 3).
                    const int at[3] = {I, J, K};
                    int from[3];
                    int inner[3];
                    bool isNew = false;
                    bool skip = false;
                    float side[3] = {0.0f, 0.0f, 0.0f};
                    int sideOf[3] = {0, 0, 0};   // -1 low, +1 high, 0 measured
                    for (int c = 0; c < 3; ++c) {
                        if (at[c] < lo) {
                            from[c] = 0;
                            inner[c] = 1;
                            sideOf[c] = -1;
                            side[c] = secondLowest;
                            // One skipped side skips the whole point, even if another axis is
                            // extended; its slot is left as it was.
                            skip = skip || low == 0.0f;
                        } else if (at[c] >= lo + n) {
                            from[c] = n - 1;
                            inner[c] = n - 2;
                            sideOf[c] = 1;
                            side[c] = secondHighest;
                            skip = skip || high == kFullInk;
                        } else {
                            from[c] = inner[c] = at[c] - lo;
                        }
                        isNew = isNew || sideOf[c] != 0;
                    }
                    // Measured points were copied by the caller and must not be overwritten.
                    if (!isNew || skip)
                        continue;
                    const int s = cube.at(from[0], from[1], from[2]);
                    const int nb = cube.at(inner[0], inner[1], inner[2]);
                    const float* base = set->mEntries[s].device;
                    float a[kPoint], b[kPoint], t[kPoint];
                    std::copy(base, base + kPoint, a);
                    std::copy(base, base + kPoint, b);
                    std::copy(base, base + kPoint, t);
                    // Only extended axes differ between the three points, so black and measured
                    // inks add nothing to the distances. On an edge or corner one factor covers
                    // all extended axes: (0, 100) with neighbour (10, 90) and target (-5, 110)
                    // gives 11.18 / 14.14, about 0.79.
                    for (int c = 0; c < 3; ++c) {
                        if (sideOf[c] != 0) {
                            b[c] = side[c];
                            t[c] = sideOf[c] < 0 ? low : high;
                        }
                    }
                    // The last axis runs fastest, matching the strides N * N, N, 1 that
                    // PerformExtrapolation sets. After a failure the remaining points are still
                    // tried, and the first error is the one kept.
                    const int err = extrap_one(set, extended, s, nb, start + (I * N + J) * N + K, a, b, t);
                    if (err != 0 && result == 0)
                        result = err;
                }
    }
    std::free(levels);
    return result;
}

int PerformExtrapolation(CollectData* set, CollectData*& extended, Curves** curves, SPECTRUM* illuminant,
                         float& low, float high)
{
    // This comes first because levelCube reads the level table and strides it leaves behind.
    int err = set->mGetKLevels();
    if (err != 0)
        return err;
    const int levels = set->mKLevelCount;
    std::vector<Cube> cubes(static_cast<size_t>(levels));
    for (int l = 0; l < levels; ++l) {
        if (!levelCube(set, l, &cubes[size_t(l)]))
            return kResultNoGrid;
    }

    // Where the paper, extrapolated along the grey diagonal, reaches L* 100.
    if (low < 0.0f) {
        CollectData work;
        err = work.mAllocate(1);
        if (err != 0)
            return err;
        work.mSpectral = set->mSpectral;
        // Halving on the first level's cube: from is the far end, to the end nearer 0. If L* 100
        // is never exceeded, the search closes in on the given low: -10 ends at about -9.84 after
        // five halvings. A low already within 0.5 of 0 skips the loop and is just halved. The
        // result stays negative, so the low plane is still added.
        float from = low;
        float to = 0.0f;
        while (to - from > kHalvingWidth) {
            const float mid = (from + to) / 2.0f;
            if (paperLightness(set, &work, cubes[0], mid, illuminant) > kPaperLightness)
                from = mid;
            else
                to = mid;
        }
        low = (from + to) / 2.0f;
    }
    const bool lowExtension = low < 0.0f;
    const bool highExtension = high > kFullInk;
    // Planes added along each ink axis, so a cube of 5 with both extensions grows from 125 to 343
    // patches.
    const int d = (lowExtension ? 1 : 0) + (highExtension ? 1 : 0);

    // Summed in 64 bits because mAllocate takes an int and the cubes grow quickly.
    int64_t total = 0;
    for (const Cube& cube : cubes)
        total += int64_t(cube.size + d) * (cube.size + d) * (cube.size + d);
    if (total > INT32_MAX)
        return kResultOutOfMemory;
    // A set made here is handed to the caller only after its allocation succeeds; until then a
    // failure deletes it and leaves extended null.
    std::unique_ptr<CollectData> made;
    if (!extended) {
        made.reset(new (std::nothrow) CollectData);
        if (!made)
            return kResultOutOfMemory;
    }
    CollectData* ext = extended ? extended : made.get();
    err = ext->mAllocate(int(total));
    if (err != 0)
        return err;
    if (made)
        extended = made.release();

    ext->mDeviceSpace = set->mDeviceSpace;
    ext->mColorSpace = set->mColorSpace;
    ext->mChannels = set->mChannels;
    ext->mColorChannels = set->mColorChannels;
    ext->mSpectral = set->mSpectral;
    ext->mWhiteXYZ = set->mWhiteXYZ;
    ext->mBlackXYZ = set->mBlackXYZ;
    ext->mBlackL = set->mBlackL;
    ext->mKLevelCount = int16_t(levels);
    const int shift = lowExtension ? 1 : 0;
    int start = 0;
    for (int l = 0; l < levels; ++l) {
        const Cube& cube = cubes[size_t(l)];
        const int N = cube.size + d;
        // The level table must be complete before extrap runs, as it finds each new cube through
        // mKLevelStart and mKLevelGrid.
        ext->mKLevelStart[l] = start;
        ext->mKLevelValue[l] = set->mKLevelValue[l];
        ext->mKLevelGrid[l] = int16_t(N);
        // Measured patches move up by one on each axis when there is a low plane, leaving index 0
        // free for it. Reading goes through the old strides, so the source may be stored in any
        // axis order.
        for (int i = 0; i < cube.size; ++i)
            for (int j = 0; j < cube.size; ++j)
                for (int k = 0; k < cube.size; ++k)
                    ext->mEntries[start + ((i + shift) * N + j + shift) * N + k + shift] =
                        set->mEntries[cube.at(i, j, k)];
        start += N * N * N;
    }
    ext->mKLevelStart[levels] = start;

    int result = 0;
    // An error here does not stop the steps below; it is returned at the end, when extended
    // already belongs to the caller.
    if (d > 0)
        result = extrap(set, ext, low, high, lowExtension, false);

    // Grid strides of the new layout on each level's first patch.
    for (int l = 0; l < levels; ++l) {
        const int N = ext->mKLevelGrid[l];
        // The first patch still carries strides copied from the old grid. The fourth stride is the
        // distance to the next black level, 0 on the last.
        G_COLOR& first = ext->mEntries[ext->mKLevelStart[l]];
        first.gridSteps[0] = N * N;
        first.gridSteps[1] = N;
        first.gridSteps[2] = 1;
        first.gridSteps[3] = l + 1 < levels ? ext->mKLevelStart[l + 1] - ext->mKLevelStart[l] : 0;
    }
    // A plain copy keeps its colours, device values and curves.
    if (d == 0)
        return 0;

    refreshColours(ext, illuminant);
    // Curve points go the opposite way to the device values below: with low -5 and high 110, a
    // curve value of 100 becomes 110, while device value 110 becomes 100 and 0 becomes about 4.35.
    // Both limits count even if one side is not extended, so pass 0 or 100 for that side. Black is
    // not rescaled.
    stretchCurves(curves, (double(high) - low) / 100.0, low);
    if (ext->mDeviceSpace != kSpaceRGB && high != low) {
        for (int i = 0; i < ext->mCount; ++i) {
            float* v = ext->mEntries[i].device;
            for (int c = 0; c < 3; ++c)
                v[c] = (v[c] - low) * 100.0f / (high - low);
        }
    }
    return result;
}

int CreateChromaPlusColors(CollectData** setp, Curves** curves, SPECTRUM* illuminant)
{
    CollectData* set = *setp;
    if (set->mDeviceSpace != kSpaceCMY && set->mDeviceSpace != kSpaceCMYK)
        return kResultBadSpace;
    int err = set->mGetKLevels();
    if (err != 0)
        return err;
    stretchCurves(curves, kChromaPlus / kFullInk, 0.0);

    const int existing = set->mCount;
    const int levels = set->mKLevelCount;
    auto full = [](float v) { return std::fabs(v - kFullInk) <= kFullTolerance; };
    // The test must match the one in the filling loop, so that exactly the appended slots get
    // used. A patch with two full inks counts twice: (100, 100, 0) yields (110, 100, 0) and (100,
    // 110, 0).
    int64_t adds = 0;
    for (int l = 0; l < levels; ++l)
        for (int c = 0; c < 3; ++c)
            for (int p = 0; p < existing; ++p) {
                const float* d = set->mEntries[p].device;
                adds += full(d[c]) && std::fabs(d[3] - set->mKLevelValue[l]) <= kFullTolerance ? 1 : 0;
            }
    // Only the slots that get a patch: an empty slot would read as a black
    // patch at device 0.
    const int64_t size = int64_t(existing) + adds;
    if (size > INT32_MAX)
        return kResultOutOfMemory;
    err = set->mAppend(int(size));
    if (err != 0)
        return err;

    int w = existing;
    for (int l = 0; l < levels; ++l) {
        const float black = set->mKLevelValue[l];
        const int32_t* stride = set->mEntries[set->mKLevelStart[l]].gridSteps;
        for (int c = 0; c < 3; ++c) {
            for (int p = 0; p < existing; ++p) {
                const G_COLOR& e = set->mEntries[p];
                if (!full(e.device[c]) || std::fabs(e.device[3] - black) > kFullTolerance)
                    continue;
                // The neighbour lies one step inwards along every full ink, not just ink c: for
                // (100, 100, 0) on a grid with 75 below 100 it is (75, 75, 0).
                int64_t inner = p;
                for (int ch = 0; ch < 3; ++ch) {
                    if (e.device[ch] == kFullInk)
                        inner -= stride[ch];
                }
                if (inner < 0)
                    return kResultNoGrid;
                const G_COLOR& n = set->mEntries[inner];
                G_COLOR& out = set->mEntries[w++];
                out = e;
                out.device[c] = kChromaPlus;
                const size_t len = std::strlen(out.name);
                // The plus sign is added only if it and the terminator fit; a full name stays as
                // it is.
                if (len + 1 < sizeof(out.name)) {
                    out.name[len] = '+';
                    out.name[len + 1] = '\0';
                }
                const float step = e.device[c] - n.device[c];
                // Going from 100 to 110 with the neighbour at 75 gives 10 / 25 = 0.4 of the
                // difference; a neighbour at the same ink value adds nothing.
                const double f = step != 0.0f ? (kChromaPlus - kFullInk) / step : 0.0;
                if (set->mSpectral) {
                    const int count = spectralCount(e.spectrum);
                    for (int k = 0; k < count; ++k) {
                        const double v = e.spectrum.values[k];
                        out.spectrum.values[k] = v + (v - n.spectrum.values[k]) * f;
                    }
                } else {
                    out.Lab.L = float(e.Lab.L + (e.Lab.L - n.Lab.L) * f);
                    out.Lab.a = float(e.Lab.a + (e.Lab.a - n.Lab.a) * f);
                    out.Lab.b = float(e.Lab.b + (e.Lab.b - n.Lab.b) * f);
                }
            }
        }
    }

    // The range is taken from the first ink over all patches and applied to all three, so they
    // keep their proportions: with 0 to 110, full ink reads about 90.9. Equal ends skip the
    // rescaling, which would divide by zero.
    float smallest = kFullInk;
    float largest = 0.0f;
    for (int i = 0; i < set->mCount; ++i) {
        smallest = std::min(smallest, set->mEntries[i].device[0]);
        largest = std::max(largest, set->mEntries[i].device[0]);
    }
    if (largest > smallest) {
        for (int i = 0; i < set->mCount; ++i) {
            float* v = set->mEntries[i].device;
            for (int c = 0; c < 3; ++c)
                v[c] = (v[c] - smallest) * 100.0f / (largest - smallest);
        }
    }
    // The added patches still hold XYZ, and for spectral data Lab, copied from their full-ink
    // source until this point.
    refreshColours(set, illuminant);
    return 0;
}
