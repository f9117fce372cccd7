/*
 * Finds complete cubes of device values at each black level of a patch set and smooths or blends
 * the colours on them. FindKLevels copies such cubes into a second set. The grid functions instead
 * call mGetKLevels, then reach patches through the starts, sizes and strides that levelCube
 * checks. ColourValues lets the smoothing functions treat spectra and Lab alike; spectral sets get
 * their other colour values from RefreshSpectralColors at the end. Smooth1DWedges marks patches
 * with a flag that Blend3DGrids obeys and clears, so the wedges of a target must be smoothed
 * before it is blended.
 */
#include "DeviceGrids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "CollectData.h"
#include "ColorConversions.h"
#include "DeltaE.h"
#include "DeviceToolsCodes.h"

namespace {

const int kMaxDistinct = 99;          // a 100th distinct value ends the search
const int kMinLevelPatches = 8;       // a 2 x 2 x 2 cube
// In device units, where the ends of a channel are 0 and 100.
const float kGridEndTolerance = 1e-6f;
const float kNeutralChroma2 = 16.0f;  // chroma 4, squared
const float kUnsetL = -1.0f;

using Triple = std::array<float, 3>;

// Colour values of an entry: its spectrum of a spectral set, else its Lab.
struct ColourValues {
    // Number of values of v in use: 3 for Lab, the number of bands for spectra.
    int count;
    double v[kMaxSpectralValues];
};

// Takes the band count from the first entry, so all entries of a spectral set must share its
// range. A range of 380 to 730 in steps of 10 gives 350 / 10 + 1 = 36. An empty set or an unusable
// range gives 0, and the loops over the values then do nothing.
int valueCount(const CollectData* set)
{
    if (!set->mSpectral)
        return 3;
    if (set->mCount <= 0)
        return 0;
    const SPECTRUM& s = set->mEntries[0].spectrum;
    if (s.step <= 0 || s.end < s.start)
        return 0;
    return std::min((s.end - s.start) / s.step + 1, kMaxSpectralValues);
}

// The count comes from the set and not from e, so that neighbours always have the same number of
// values to combine.
void getValues(const CollectData* set, const G_COLOR& e, ColourValues* out)
{
    out->count = valueCount(set);
    if (set->mSpectral) {
        std::copy(e.spectrum.values, e.spectrum.values + out->count, out->v);
    } else {
        out->v[0] = e.Lab.L;
        out->v[1] = e.Lab.a;
        out->v[2] = e.Lab.b;
    }
}

// Stores the values; without spectra XYZ follows the Lab at once.
void putValues(const CollectData* set, G_COLOR& e, const ColourValues& in)
{
    // The spectral branch leaves the entry's XYZ and Lab as they were; the caller has to finish
    // with RefreshSpectralColors.
    if (set->mSpectral) {
        std::copy(in.v, in.v + in.count, e.spectrum.values);
    } else {
        e.Lab = {float(in.v[0]), float(in.v[1]), float(in.v[2])};
        Lab2XYZ(&e.Lab, &e.XYZ);
    }
}

// The one-dimensional smoothing operator at p from its neighbours, with E the
// weight of the lower neighbour.
void smoothPoint(const ColourValues& lower, const ColourValues& own, const ColourValues& upper, double E,
                 ColourValues* out)
{
    out->count = own.count;
    // The point keeps half its weight and the neighbours share the other half. For device values
    // 0, 40, 100 E is 0.6, and colours 10, 20, 40 give (20 + 6 + 16) / 2 = 21. Colours on a
    // straight line over the device values do not move, as the neighbours' part then equals the
    // point's own value.
    for (int k = 0; k < own.count; ++k)
        out->v[k] = (own.v[k] + E * lower.v[k] + (1.0 - E) * upper.v[k]) / 2.0;
}

// One black level's cube inside the set.
struct Level {
    int start;
    int size;
    // Distance in entries between neighbours along each of the three channels.
    int stride[3];

    // With start 0 and strides 9, 3, 1, at(1, 2, 0) is entry 15. Valid for indices from 0 to size
    // - 1 once levelCube has returned true.
    int at(int i, int j, int k) const { return start + i * stride[0] + j * stride[1] + k * stride[2]; }
};

// The cube of level l as mGetKLevels left it; false when it does not lie
// inside its level's part of the set.
bool levelCube(const CollectData* set, int l, Level* level)
{
    level->start = set->mKLevelStart[l];
    level->size = set->mKLevelGrid[l];
    // The start of the next level is the end of this one, so the start table needs one entry more
    // than there are levels.
    const int end = set->mKLevelStart[l + 1];
    if (level->start < 0 || level->start >= set->mCount || end > set->mCount || level->size < 0)
        return false;
    // Index of the cube's far corner. Strides below 0 are refused, so no other point of the cube
    // lies beyond it and one comparison covers them all; 64 bits keep the sum from overflowing.
    int64_t last = level->start;
    for (int c = 0; c < 3; ++c) {
        level->stride[c] = set->mEntries[level->start].gridSteps[c];
        if (level->stride[c] < 0)
            return false;
        last += int64_t(level->stride[c]) * (level->size > 0 ? level->size - 1 : 0);
    }
    return last < end;
}

// Lower-neighbour weights E of the interior positions of dimension d along
// the line through the level's first entry; false for a step of 0.
bool lineWeights(const CollectData* set, const Level& level, int d, std::vector<double>* E)
{
    const int n = level.size;
    // The two ends keep 0.5 as a filler; the smoothing loops use E at interior positions only.
    E->assign(size_t(n > 0 ? n : 0), 0.5);
    std::vector<double> v(size_t(n > 0 ? n : 0));
    for (int j = 0; j < n; ++j) {
        int ijk[3] = {0, 0, 0};
        ijk[d] = j;
        v[size_t(j)] = set->mEntries[level.at(ijk[0], ijk[1], ijk[2])].device[d];
        // Also refuses a stride of 0 in a cube of two or more points, because the same entry is
        // then read twice in a row.
        if (j > 0 && v[size_t(j)] == v[size_t(j - 1)])
            return false;
    }
    // The nearer neighbour gets the larger weight: for 0, 25, 100 the lower one gets (100 - 25) /
    // 100 = 0.75.
    for (int j = 1; j + 1 < n; ++j)
        (*E)[size_t(j)] = (v[size_t(j + 1)] - v[size_t(j)]) / (v[size_t(j + 1)] - v[size_t(j - 1)]);
    return true;
}

// Every level's cube and the weights of its three dimensions.
int gridWeights(const CollectData* set, std::vector<Level>* levels, std::vector<std::vector<double>>* weights,
                bool dims[3])
{
    // The weights go into one flat list, three per level, so dimension d of level l is found at l
    // * 3 + d. A dimension that was not asked for still adds an empty entry to keep that index
    // right, and its steps are not checked.
    for (int l = 0; l < set->mKLevelCount; ++l) {
        Level level;
        if (!levelCube(set, l, &level))
            return kResultTooManyValues;
        for (int d = 0; d < 3; ++d) {
            std::vector<double> E;
            if (dims[d] && !lineWeights(set, level, d, &E))
                return kResultTooManyValues;
            weights->push_back(E);
        }
        levels->push_back(level);
    }
    return 0;
}

// Tests for either end of the scale, depending on the end passed in: 0 or 100.
bool isFull(float v, float end)
{
    return std::fabs(v - end) <= kGridEndTolerance;
}

} // namespace

// Recomputes colour values from the spectra of the whole set. A null illuminant, or one whose end
// is not above 0, selects the call without an argument.
void RefreshSpectralColors(CollectData* set, SPECTRUM* illuminant)
{
    if (illuminant && illuminant->end > 0)
        set->mSpectralToXYZ(illuminant);
    else
        set->mSpectralToXYZ();
}

// Any code not listed, RGB among them, counts as three channels.
int NumberOfChannels(int code)
{
    switch (uint32_t(code)) {
    case kSpaceCMYK:
        return 4;
    case kSpace5CLR:
        return 5;
    case kSpace6CLR:
        return 6;
    case kSpace7CLR:
        return 7;
    case kSpace8CLR:
        return 8;
    default:
        return 3;
    }
}

// Tallies the patches per black value, then searches each value with enough patches for a full
// cube in the other three channels. count is read as well as written: it must hold the position in
// the destination where writing begins. A level without a usable cube is skipped, so 0 is returned
// even when nothing was found. Cubes already copied stay if a later level fails.
int FindKLevels(CollectData** sourcep, CollectData** destinationp, int* count)
{
    CollectData* source = *sourcep;
    CollectData* destination = *destinationp;

    std::vector<float> blacks;
    std::vector<int> patches;
    for (int i = 0; i < source->mCount; ++i) {
        // Black values are matched exactly, without a tolerance, and the levels keep the order in
        // which they first appear.
        const float k = source->mEntries[i].device[3];
        const auto it = std::find(blacks.begin(), blacks.end(), k);
        if (it != blacks.end()) {
            ++patches[size_t(it - blacks.begin())];
            continue;
        }
        if (int(blacks.size()) == kMaxDistinct)
            return kResultTooManyKLevels;
        blacks.push_back(k);
        patches.push_back(1);
    }

    for (size_t level = 0; level < blacks.size(); ++level) {
        if (patches[level] < kMinLevelPatches)
            continue;
        const float black = blacks[level];
        // Distinct values of the three channels with their use per channel.
        std::vector<float> values;
        std::vector<std::array<int, 3>> uses;
        // Source index of the first patch with a given triple; emplace ignores later repeats,
        // though these still count in uses.
        std::map<Triple, int> first;
        for (int i = 0; i < source->mCount; ++i) {
            const float* d = source->mEntries[i].device;
            if (d[3] != black)
                continue;
            first.emplace(Triple{d[0], d[1], d[2]}, i);
            for (int c = 0; c < 3; ++c) {
                // The three channels share one list of values, since a cube needs the same grid
                // values on every axis.
                const auto it = std::find(values.begin(), values.end(), d[c]);
                size_t at = size_t(it - values.begin());
                if (it == values.end()) {
                    if (int(values.size()) == kMaxDistinct)
                        return kResultTooManyValues;
                    values.push_back(d[c]);
                    uses.push_back({0, 0, 0});
                }
                ++uses[at][size_t(c)];
            }
        }
        std::vector<int> minima;
        // A grid value is only as good as its rarest channel, so the smallest of the three counts
        // is what matters.
        for (const auto& u : uses)
            minima.push_back(std::min({u[0], u[1], u[2]}));
        // Largest first, so that the biggest possible grid is tried before smaller ones.
        std::sort(minima.begin(), minima.end(), [](int a, int b) { return a > b; });

        // The largest n whose n x n faces every grid value fills.
        std::vector<float> grid;
        for (int m : minima) {
            if (m < 2)
                break;
            // In an n x n x n cube every grid value occurs n * n times in each channel. With 0, 50
            // and 100 on all axes each value has 9 uses, so n is 3 and the three candidates are
            // enough.
            const int n = int(std::sqrt(double(m)));
            std::vector<float> candidates;
            for (size_t v = 0; v < values.size(); ++v) {
                if (std::min({uses[v][0], uses[v][1], uses[v][2]}) >= n * n)
                    candidates.push_back(values[v]);
            }
            // There may be more candidates than n. All of them become the grid, and the count of
            // patches found below decides whether they form a cube.
            if (int(candidates.size()) >= n) {
                grid = candidates;
                break;
            }
        }
        if (grid.empty())
            continue;
        // Collects the patches with the first channel varying slowest and the third fastest. Grid
        // values follow their first appearance in the source and are not sorted.
        std::vector<int> cube;
        for (float a : grid)
            for (float b : grid)
                for (float c : grid) {
                    const auto it = first.find(Triple{a, b, c});
                    if (it != first.end())
                        cube.push_back(it->second);
                }
        const size_t g = grid.size();
        // One missing combination rejects the whole level; three grid values need all 27 patches.
        if (cube.size() != g * g * g)
            continue;
        // A cube must span the full range, so both 0 and 100 have to be among its grid values.
        // This also drops a grid of a single value.
        const bool hasZero = std::any_of(grid.begin(), grid.end(), [](float v) { return isFull(v, 0.0f); });
        const bool hasFull = std::any_of(grid.begin(), grid.end(), [](float v) { return isFull(v, 100.0f); });
        if (!hasZero || !hasFull)
            continue;

        // Checked before the set grows, so that a bad position leaves the destination as it was.
        if (*count < 0 || *count > destination->mCount)
            return kResultBadIndex;
        // Added in 64 bits, as the new total must still fit the int that mAppend takes.
        if (int64_t(destination->mCount) + int64_t(cube.size()) > INT32_MAX)
            return kResultOutOfMemory;
        const int err = destination->mAppend(destination->mCount + int(cube.size()));
        if (err != 0)
            return err;
        // Leaves count one past the last patch written, where the cube of the next level
        // continues.
        for (int i : cube)
            destination->mEntries[(*count)++] = source->mEntries[i];
    }
    return 0;
}

// Smooths each single-channel ramp over its sorted device values, leaving its two ends alone.
// weight 0 keeps the colours and weight 1 takes the smoothed ones in full. Changed patches are
// flagged for Blend3DGrids.
int Smooth1DWedges(CollectData* set, float weight, SPECTRUM* illuminant)
{
    const int channels = std::min(NumberOfChannels(int(set->mDeviceSpace)), kMaxDeviceChannels);
    for (int c = 0; c < channels; ++c) {
        std::vector<int> members;
        std::vector<int> repeats;
        for (int i = 0; i < set->mCount; ++i) {
            const float* d = set->mEntries[i].device;
            bool wedge = true;
            // A patch belongs to the wedge of c when every other channel is exactly 0. The patch
            // with all channels at 0 therefore belongs to each wedge.
            for (int o = 0; o < channels && wedge; ++o)
                wedge = o == c || d[o] == 0.0f;
            if (!wedge)
                continue;
            // Only the first patch of each value becomes a member, so sorted neighbours always
            // differ and the division by vu - vl below cannot meet 0.
            const bool repeated = std::any_of(members.begin(), members.end(), [&](int m) {
                return set->mEntries[m].device[c] == d[c];
            });
            (repeated ? repeats : members).push_back(i);
        }
        // With fewer than three values there is no point between two neighbours.
        if (members.size() < 3)
            continue;
        std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
            return set->mEntries[a].device[c] < set->mEntries[b].device[c];
        });
        // Copies of the colours before smoothing; without them a point would be smoothed from a
        // neighbour that had already been changed.
        std::vector<ColourValues> before(members.size());
        for (size_t m = 0; m < members.size(); ++m)
            getValues(set, set->mEntries[members[m]], &before[m]);

        for (size_t p = 1; p + 1 < members.size(); ++p) {
            G_COLOR& e = set->mEntries[members[p]];
            const double vl = set->mEntries[members[p - 1]].device[c];
            const double v = e.device[c];
            const double vu = set->mEntries[members[p + 1]].device[c];
            ColourValues smooth;
            smoothPoint(before[p - 1], before[p], before[p + 1], (vu - v) / (vu - vl), &smooth);
            // With weight 0.5, an original value of 20 and a smoothed one of 21 give 20.5.
            for (int k = 0; k < smooth.count; ++k)
                smooth.v[k] = weight * smooth.v[k] + (1.0 - double(weight)) * before[p].v[k];
            putValues(set, e, smooth);
            e.flags |= kEntryFlagWedgeSmoothed;
            for (int r : repeats) {
                G_COLOR& repeat = set->mEntries[r];
                // A patch that repeats this device value takes the same colour, so equal patches
                // stay equal.
                if (repeat.device[c] == e.device[c])
                    putValues(set, repeat, smooth);
                repeat.flags |= kEntryFlagWedgeSmoothed;
            }
        }
    }
    if (set->mSpectral)
        RefreshSpectralColors(set, illuminant);
    return 0;
}

// Smooths along one channel only, in place. The levels are determined before the dimension is
// checked, so even a call with a bad dimension runs mGetKLevels on the set.
int SmoothDim_Grid(CollectData* set, int dimension, SPECTRUM* illuminant)
{
    const int err = set->mGetKLevels();
    if (err != 0)
        return err;
    if (dimension < 0 || dimension > 2)
        return kResultTooManyValues;
    bool dims[3] = {false, false, false};
    dims[dimension] = true;
    std::vector<Level> levels;
    std::vector<std::vector<double>> weights;
    const int bad = gridWeights(set, &levels, &weights, dims);
    if (bad != 0)
        return bad;

    // The other two axes; for dimension 1 they are 2 and 0. Each pair of positions on them picks
    // one line, and no patch within a cube lies on two such lines.
    const int a = (dimension + 1) % 3;
    const int b = (dimension + 2) % 3;
    for (size_t l = 0; l < levels.size(); ++l) {
        const Level& level = levels[l];
        const std::vector<double>& E = weights[l * 3 + size_t(dimension)];
        const int n = level.size;
        // Holds the colours of a whole line before any of them is written back, so smoothing in
        // place does not feed on its own results.
        std::vector<ColourValues> line(static_cast<size_t>(n));
        for (int ia = 0; ia < n; ++ia) {
            for (int ib = 0; ib < n; ++ib) {
                auto index = [&](int j) {
                    int ijk[3];
                    ijk[dimension] = j;
                    ijk[a] = ia;
                    ijk[b] = ib;
                    return level.at(ijk[0], ijk[1], ijk[2]);
                };
                for (int j = 0; j < n; ++j)
                    getValues(set, set->mEntries[index(j)], &line[size_t(j)]);
                // The ends of the line have only one neighbour and stay unchanged; a cube of size
                // 2 is left as it is.
                for (int j = 1; j + 1 < n; ++j) {
                    ColourValues smooth;
                    smoothPoint(line[size_t(j - 1)], line[size_t(j)], line[size_t(j + 1)], E[size_t(j)], &smooth);
                    putValues(set, set->mEntries[index(j)], smooth);
                }
            }
        }
    }
    if (set->mSpectral)
        RefreshSpectralColors(set, illuminant);
    return 0;
}

// Smooths over all three channels at once. Colours are read from the source and written to the
// destination, so the order of the points has no effect. The level indices come from the copy but
// are used on the source too, so both must keep the same order of entries.
int Smooth3DGrids(CollectData* source, CollectData** destinationp, SPECTRUM* illuminant)
{
    CollectData* destination = *destinationp;
    int err = source->mCopy(destination);
    if (err != 0)
        return err;
    err = destination->mGetKLevels();
    if (err != 0)
        return err;
    bool dims[3] = {true, true, true};
    std::vector<Level> levels;
    std::vector<std::vector<double>> weights;
    // All levels are checked before the first point is smoothed, so after an error here no colour
    // of the copy has been changed.
    err = gridWeights(destination, &levels, &weights, dims);
    if (err != 0)
        return err;

    for (size_t l = 0; l < levels.size(); ++l) {
        const Level& level = levels[l];
        const int n = level.size;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                for (int k = 0; k < n; ++k) {
                    const int at[3] = {i, j, k};
                    // Per dimension: offsets -1, 0, +1 with weights E, 1, 1 - E
                    // inside the cube, the point alone on its boundary.
                    double w[3][3];
                    int inside = 0;
                    for (int d = 0; d < 3; ++d) {
                        const bool interior = at[d] > 0 && at[d] < n - 1;
                        const double E = weights[l * 3 + size_t(d)][size_t(at[d])];
                        w[d][0] = interior ? E : 0.0;
                        w[d][1] = 1.0;
                        w[d][2] = interior ? 1.0 - E : 0.0;
                        inside += interior ? 1 : 0;
                    }
                    // The corners have no neighbours on both sides in any dimension and keep the
                    // copied colour.
                    if (inside == 0)
                        continue;
                    ColourValues sum;
                    sum.count = valueCount(source);
                    std::fill(sum.v, sum.v + sum.count, 0.0);
                    for (int oi = -1; oi <= 1; ++oi)
                        for (int oj = -1; oj <= 1; ++oj)
                            for (int ok = -1; ok <= 1; ++ok) {
                                const double f = w[0][oi + 1] * w[1][oj + 1] * w[2][ok + 1];
                                // Needed for more than speed: on the boundary the zero weight is
                                // what keeps an index of -1 or n from being looked up.
                                if (f == 0.0)
                                    continue;
                                ColourValues x;
                                getValues(source, source->mEntries[level.at(i + oi, j + oj, k + ok)], &x);
                                for (int c = 0; c < sum.count; ++c)
                                    sum.v[c] += f * x.v[c];
                            }
                    // The weights of an interior dimension add up to E + 1 + (1 - E) = 2 and those
                    // of a boundary one to 1, so the total is 2 to the power of inside. A point in
                    // the middle of the cube is divided by 8, one within a face by 4.
                    const double scale = 1.0 / double(1 << inside);
                    for (int c = 0; c < sum.count; ++c)
                        sum.v[c] *= scale;
                    putValues(destination, destination->mEntries[level.at(i, j, k)], sum);
                }
            }
        }
    }
    if (destination->mSpectral) {
        RefreshSpectralColors(destination, illuminant);
    } else {
        // Covers every entry, including those outside the cubes that putValues never touched.
        for (int i = 0; i < destination->mCount; ++i)
            Lab2XYZ(&destination->mEntries[i].Lab, &destination->mEntries[i].XYZ);
    }
    return 0;
}

// Moves the target's colours towards those of the source, at the grid points of the source's
// levels. The same index is used in both sets, so their entries must be in the same order. DeltaE
// is taken from Lab even for spectral sets, so Lab must be current in both.
int Blend3DGrids(CollectData* target, CollectData* source, float weight, float limit, SPECTRUM* illuminant)
{
    const int err = source->mGetKLevels();
    if (err != 0)
        return err;
    const bool spectral = target->mSpectral;
    for (int l = 0; l < source->mKLevelCount; ++l) {
        Level level;
        // A level that fails the check is skipped here, whereas the smoothing functions return an
        // error.
        if (!levelCube(source, l, &level) || level.size <= 0)
            continue;
        const int n = level.size;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                for (int k = 0; k < n; ++k) {
                    const int at = level.at(i, j, k);
                    if (at >= target->mCount)
                        continue;
                    G_COLOR& t = target->mEntries[at];
                    const G_COLOR& s = source->mEntries[at];
                    // A patch from Smooth1DWedges keeps its colour for this one call. Its flag is
                    // cleared, so a second blend would move it.
                    if (t.flags & kEntryFlagWedgeSmoothed) {
                        t.flags &= ~kEntryFlagWedgeSmoothed;
                        continue;
                    }
                    // Up to the limit a patch moves by the full weight; beyond it the share
                    // shrinks in proportion to the distance. With weight 0.5 and limit 2, a
                    // difference of 8 gives J = 0.5 * 2 / 8 = 0.125.
                    const float D = DeltaE(t.Lab, s.Lab, nullptr);
                    // Equal colours move by the full weight (no 0 / 0).
                    double J = (D < limit || D == 0.0f) ? weight : double(weight) * limit / D;
                    // Near-neutral target colours are held back: at chroma 2 the share is
                    // multiplied by 4 / 16 = 0.25, and an exact neutral does not move at all.
                    const double chroma2 = double(t.Lab.a) * t.Lab.a + double(t.Lab.b) * t.Lab.b;
                    if (chroma2 < kNeutralChroma2)
                        J *= chroma2 / kNeutralChroma2;
                    if (spectral) {
                        const int count = valueCount(target);
                        for (int c = 0; c < count; ++c)
                            t.spectrum.values[c] = t.spectrum.values[c] * (1.0 - J) + s.spectrum.values[c] * J;
                    } else {
                        t.Lab.L = float(t.Lab.L * (1.0 - J) + s.Lab.L * J);
                        t.Lab.a = float(t.Lab.a * (1.0 - J) + s.Lab.a * J);
                        t.Lab.b = float(t.Lab.b * (1.0 - J) + s.Lab.b * J);
                    }
                }
    }
    if (spectral) {
        // An L of -1 in the first entry marks Lab as not set, and XYZ is then left alone. Only
        // that one entry is tested for the whole set.
        RefreshSpectralColors(target, illuminant);
    } else if (target->mCount > 0 && target->mEntries[0].Lab.L != kUnsetL) {
        for (int i = 0; i < target->mCount; ++i)
            Lab2XYZ(&target->mEntries[i].Lab, &target->mEntries[i].XYZ);
    }
    return 0;
}
