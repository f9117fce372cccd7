/*
 * Sorts a chart's patches, cuts a complete device grid out of them, moves redundant patches to the
 * end and fits a lighting surface over a chart. Grid extraction runs in steps: the counting
 * functions gather the distinct levels in ascending order, CopyGrid prunes that list to levels
 * whose combinations all exist, and ExtractTargetGrid swaps the copied cubes into the set. One
 * level list is refilled for black level after black level, each refill releasing the previous
 * array. The two-set forms merge first and then work on the reference set. Levels are matched by
 * exact float comparison, so values that differ by rounding are different levels.
 */
#include "DeviceOrdering.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "CollectData.h"
#include "DataPrep.h"
#include "DeviceToolsCodes.h"
#include "Splines.h"

namespace {

// Floats next to 100 lie about 7.6e-6 away, so at that size this tolerance accepts 100 itself and
// no neighbour.
const float kFullTolerance = 1e-6f;
const float kRGBFull = 255.0f;
const float kInkFull = 100.0f;
const float kZeroLevelWeight = 10000.0f;   // a level 0 is never the one removed

// The lighting chart: 14 columns of 10 patches, control nodes on a 5 x 4 grid.
const int kShadeRows = 10;
const int kShadeColumns = 14;
const int kShadeNodeColumns = 5;
const int kShadeNodeRows = 4;
const int kShadeNodes = kShadeNodeColumns * kShadeNodeRows;
const float kShadeColumnPositions[kShadeNodeColumns] = {0.0f, 3.0f, 6.0f, 9.0f, 13.0f};
const float kShadeRowPositions[kShadeNodeRows] = {0.0f, 3.0f, 6.0f, 9.0f};
const int kShadeControlPatches[] = {43, 46, 49, 87, 90, 93};

// "Shading deviation %d = %5.2f\n" in the C locale, whatever the user's.
void printShadingDeviation(int index, double deviation)
{
    // Fixed notation of the largest double takes 309 digits, a point, two decimals and perhaps a
    // sign, 313 characters, so 400 hold every value.
    char number[400];
    const auto res = std::to_chars(number, number + sizeof number, deviation, std::chars_format::fixed, 2);
    const int len = res.ec == std::errc() ? int(res.ptr - number) : 0;
    // to_chars writes no terminating zero, so the precision bounds the read. The width of 5 pads
    // on the left as %5.2f would: 1.02 prints with one leading blank.
    std::fprintf(stderr, "Shading deviation %d = %5.*s\n", index, len, number);
}

bool gridSpace(uint32_t space)
{
    return space == kSpaceRGB || space == kSpaceCMY || space == kSpaceCMYK;
}

bool controlStarts(const G_COLOR& e, const char* prefix)
{
    return std::strncmp(e.control, prefix, std::strlen(prefix)) == 0;
}

// The whole part of a device value as an 8-bit field of the sort key.
uint32_t keyField(float v)
{
    // Written as a negated comparison so that NaN gives 0 too; converting NaN or a negative value
    // to uint32_t would be undefined.
    if (!(v > 0.0f))
        return 0;
    // The fraction is cut off, so 12.2 and 12.9 share the field 12 and patches differing only
    // there keep their input order.
    return v >= 255.0f ? 255u : uint32_t(v);
}

// Packs one byte per channel, the most significant byte varying slowest in the sorted set. RGB
// puts its first channel on top, the ink spaces their last: RGB (255, 128, 0) becomes 0xFF8000,
// while CMY (10, 20, 30) becomes 30 * 65536 + 20 * 256 + 10 = 1971210. For CMYK the black byte
// leads, so the patches group by black level.
uint32_t sortKey(const G_COLOR& e, uint32_t space)
{
    const float* d = e.device;
    if (space == kSpaceRGB)
        return keyField(d[0]) << 16 | keyField(d[1]) << 8 | keyField(d[2]);
    if (space == kSpaceCMY)
        return keyField(d[2]) << 16 | keyField(d[1]) << 8 | keyField(d[0]);
    return keyField(d[3]) << 24 | keyField(d[2]) << 16 | keyField(d[1]) << 8 | keyField(d[0]);
}

// Replaces the list's array by the values in ascending order.
int storeSorted(std::vector<float> values, FLOAT_ARRAY* list)
{
    std::sort(values.begin(), values.end());
    float* array = nullptr;
    if (!values.empty()) {
        array = static_cast<float*>(std::malloc(sizeof(float) * values.size()));
        if (!array)
            return kResultOutOfMemory;
        std::copy(values.begin(), values.end(), array);
    }
    // Released only after the new array exists, so running out of memory leaves the caller's old
    // list intact. An empty result stores a null array with count 0.
    std::free(list->values);
    list->values = array;
    list->count = int(values.size());
    return 0;
}

// Distinct values of one channel, of every patch or of those with the black.
int countDistinct(CollectData* set, FLOAT_ARRAY* list, int channel, bool byBlack, float black)
{
    if (channel < 0 || channel > 3)
        return kResultBadIndex;
    std::vector<float> distinct;
    for (int i = 0; i < set->mCount; ++i) {
        const float* d = set->mEntries[i].device;
        if (byBlack && d[3] != black)
            continue;
        if (std::find(distinct.begin(), distinct.end(), d[channel]) == distinct.end())
            distinct.push_back(d[channel]);
    }
    return storeSorted(distinct, list);
}

// Counts channel hits, not patches: a patch (50, 50, 0) adds 2 for the value 50.
int countEqual(CollectData* set, float value, int* count, bool byBlack, float black)
{
    int n = 0;
    for (int i = 0; i < set->mCount; ++i) {
        const float* d = set->mEntries[i].device;
        if (byBlack && d[3] != black)
            continue;
        for (int c = 0; c < 3; ++c)
            n += d[c] == value ? 1 : 0;
    }
    *count = n;
    return 0;
}

// Moves entry i to the end of the set; the later entries close up.
void moveToEnd(CollectData* set, int i)
{
    std::rotate(set->mEntries + i, set->mEntries + i + 1, set->mEntries + set->mCount);
}

using Triple = std::array<float, 3>;

} // namespace

// ---- Sorting -------------------------------------------------------------------

int SortData(CollectData** setp)
{
    CollectData* set = *setp;
    if (!gridSpace(set->mDeviceSpace))
        return kResultBadSpace;
    const int n = set->mCount;
    std::vector<int> order(size_t(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        // Numbered before sorting, while the index still is the old position. This stays written
        // even if the allocation below fails.
        set->mEntries[i].sampleID = i;
        order[size_t(i)] = i;
    }
    // Stable, as neighbour exchanges of strictly descending keys are.
    std::stable_sort(order.begin(), order.end(), [set](int a, int b) {
        return sortKey(set->mEntries[a], set->mDeviceSpace) < sortKey(set->mEntries[b], set->mDeviceSpace);
    });
    // Only indices were sorted, so the entries are copied once, in final order, into a second
    // array. It has room for all n because the number of dropped patches is not known yet.
    CollectData work;
    int err = work.mAllocate(n);
    if (err != 0)
        return err;
    int kept = 0;
    for (int i : order) {
        if (!controlStarts(set->mEntries[i], "GB"))
            work.mEntries[kept++] = set->mEntries[i];
    }
    // Exchanging the arrays hands the old one to the local set. The count has to be set by hand,
    // since fewer than n entries may have been kept.
    std::swap(set->mEntries, work.mEntries);
    set->mCount = kept;
    return 0;
}

// The order of the arguments matters: the reference is the set that ends up sorted, and nothing is
// sorted when the merge fails.
int SortData(CollectData** measurement, CollectData** reference)
{
    const int err = MergeData(*measurement, *reference);
    if (err != 0)
        return err;
    return SortData(reference);
}

// ---- Counting ------------------------------------------------------------------

int CountColors(CollectData** set, FLOAT_ARRAY* list, short channel)
{
    if (!gridSpace((*set)->mDeviceSpace))
        return kResultBadSpace;
    return countDistinct(*set, list, channel, false, 0.0f);
}

int CountColors(CollectData** set, FLOAT_ARRAY* list, short channel, float black)
{
    if ((*set)->mDeviceSpace != kSpaceCMYK)
        return kResultBadSpace;
    return countDistinct(*set, list, channel, true, black);
}

int CountColors_nD(CollectData** /*set*/, FLOAT_ARRAY* /*list*/, short /*channel*/, float /*black*/)
{
    return kResultBadSpace;
}

int CountBlacks(CollectData** set, FLOAT_ARRAY* list)
{
    if ((*set)->mDeviceSpace != kSpaceCMYK)
        return kResultBadSpace;
    return countDistinct(*set, list, 3, false, 0.0f);
}

int CountOccurrence(CollectData** set, float value, int* count)
{
    const uint32_t space = (*set)->mDeviceSpace;
    if (space != kSpaceRGB && space != kSpaceCMY)
        return kResultBadSpace;
    return countEqual(*set, value, count, false, 0.0f);
}

int CountOccurrence(CollectData** set, float value, int* count, float black)
{
    if ((*set)->mDeviceSpace != kSpaceCMYK)
        return kResultBadSpace;
    return countEqual(*set, value, count, true, black);
}

// ---- Grids ---------------------------------------------------------------------

int CopyGrid(CollectData** setp, CollectData** gridp, FLOAT_ARRAY* list, float black, int* counter)
{
    CollectData* set = *setp;
    CollectData* grid = *gridp;
    if (list->count <= 0 || !list->values)
        return 0;
    const bool cmyk = set->mDeviceSpace == kSpaceCMYK;
    const float top = set->mDeviceSpace == kSpaceRGB ? kRGBFull : kInkFull;
    auto inLevel = [&](const G_COLOR& e) { return !cmyk || e.device[3] == black; };

    // Patches of the level by their first three values; the first one counts.
    std::map<Triple, int> patches;
    for (int i = 0; i < set->mCount; ++i) {
        const G_COLOR& e = set->mEntries[i];
        if (inLevel(e))
            patches.emplace(Triple{e.device[0], e.device[1], e.device[2]}, i);
    }

    // Screening: a level inside the range stays when a mixed patch uses it.
    std::vector<float> levels;
    for (int k = 0; k < list->count; ++k) {
        const float v = list->values[k];
        bool used = v == 0.0f || v == top;
        for (const auto& p : patches) {
            if (used)
                break;
            const Triple& t = p.first;
            // Only patches with the level in the first channel count here. For v = 50, (50, 20,
            // 70) keeps the level, whereas (50, 0, 70), (50, 50, 70) and (50, 20, 0) do not.
            used = t[0] == v && t[1] != 0.0f && t[1] != v && t[2] != 0.0f;
        }
        if (used)
            levels.push_back(v);
    }

    // Completeness: at the first missing combination the least used of its
    // three levels goes (the third when none is strictly least used).
    auto weight = [&](float v) {
        if (v == 0.0f)
            return kZeroLevelWeight;
        float n = 0.0f;
        for (int i = 0; i < set->mCount; ++i) {
            const G_COLOR& e = set->mEntries[i];
            if (inLevel(e))
                n += float((e.device[0] == v) + (e.device[1] == v) + (e.device[2] == v));
        }
        return n;
    };
    // Each round deletes one level and searches again from the start, so the loop ends at the
    // latest with an empty list, which has no gap. With levels 0, 50 and 100 and no patch (0, 0,
    // 50), the weights are 10000, 10000 and the uses of 50; the third level, 50, goes and 0 and
    // 100 are tried next.
    for (;;) {
        bool missing = false;
        Triple gap = {0.0f, 0.0f, 0.0f};
        for (size_t a = 0; a < levels.size() && !missing; ++a)
            for (size_t b = 0; b < levels.size() && !missing; ++b)
                for (size_t c = 0; c < levels.size() && !missing; ++c) {
                    const Triple t = {levels[a], levels[b], levels[c]};
                    if (patches.find(t) == patches.end()) {
                        missing = true;
                        gap = t;
                    }
                }
        if (!missing)
            break;
        const float w[3] = {weight(gap[0]), weight(gap[1]), weight(gap[2])};
        float removed = gap[2];
        if (w[0] < w[1] && w[0] < w[2])
            removed = gap[0];
        else if (w[1] < w[0] && w[1] < w[2])
            removed = gap[1];
        levels.erase(std::find(levels.begin(), levels.end(), removed));
    }
    // The caller's list is shortened in place, which fits because levels are only ever removed. A
    // second call with the same list therefore starts from the pruned levels.
    list->count = int(levels.size());
    std::copy(levels.begin(), levels.end(), list->values);

    const int n = int(levels.size());
    if (n < 2)
        return 0;
    if (*counter < 0 || *counter > grid->mCount)
        return kResultBadIndex;
    // Computed in 64 bits, because the cube of n exceeds an int from n = 1291 on.
    const int64_t cube = int64_t(n) * n * n;
    if (int64_t(grid->mCount) + cube > INT32_MAX)
        return kResultOutOfMemory;
    // The array grows from the grid's own count, not from *counter. The counter may have been set
    // back by ExtractTargetGrid but never lies above that count, so the cube written from it on
    // always fits.
    const int err = grid->mAppend(grid->mCount + int(cube));
    if (err != 0)
        return err;
    // Ascending levels with the first channel outermost put the patch with the highest level in
    // all three channels last. The lookup with [] adds nothing, as the pruning ended only when
    // every combination was present.
    for (float a : levels)
        for (float b : levels)
            for (float c : levels)
                grid->mEntries[(*counter)++] = set->mEntries[patches[Triple{a, b, c}]];
    return 0;
}

// Collects the cubes in a local grid and touches the set only once that has succeeded. RGB and CMY
// give one cube; CMYK gives one per usable black level, laid one behind the other in ascending
// black. An error while copying leaves the caller's patches as they were, while a set without a
// usable grid comes out empty.
int ExtractTargetGrid(CollectData** setp)
{
    CollectData* set = *setp;
    if (!gridSpace(set->mDeviceSpace))
        return kResultBadSpace;
    CollectData gridSet;
    CollectData* grid = &gridSet;
    FLOAT_ARRAY list = {0, nullptr};
    int counter = 0;
    int err = 0;
    if (set->mDeviceSpace != kSpaceCMYK) {
        err = CountColors(setp, &list, 0);
        if (err == 0)
            err = CopyGrid(setp, &grid, &list, 0.0f, &counter);
    } else {
        FLOAT_ARRAY blacks = {0, nullptr};
        err = CountBlacks(setp, &blacks);
        // For black level i, where its cube starts in the grid and how many patches it has; a
        // count of 0 marks a level that was skipped or dropped.
        std::vector<int> start(size_t(blacks.count));
        std::vector<int> count(size_t(blacks.count));
        for (int i = 0; err == 0 && i < blacks.count; ++i) {
            const float black = blacks.values[i];
            start[size_t(i)] = counter;
            count[size_t(i)] = 0;
            err = CountColors(setp, &list, 0, black);
            if (err != 0)
                break;
            // The list is ascending, so its last value is the highest. A black level whose first
            // channel does not reach 100 is passed over with count 0.
            if (list.count == 0 || std::fabs(list.values[list.count - 1] - kInkFull) > kFullTolerance)
                continue;
            err = CopyGrid(setp, &grid, &list, black, &counter);
            if (err != 0)
                break;
            count[size_t(i)] = counter - start[size_t(i)];
            // Smaller grids of the black levels just below give way to this
            // one; the first black level always stays.
            int earliest = -1;
            // Walks back until a level at least as large stops it. With counts 729, 27 and 125,
            // the 27 is dropped, the counter returns from 756 to 729, and the cube of 125 is
            // copied again there, ending at 854. A level that gave no patches stops at once, since
            // no count is below 0.
            for (int j = i - 1; j >= 1; --j) {
                if (count[size_t(j)] >= count[size_t(i)])
                    break;
                if (count[size_t(j)] != 0) {
                    count[size_t(j)] = 0;
                    earliest = j;
                }
            }
            if (earliest >= 0) {
                counter = start[size_t(earliest)];
                start[size_t(i)] = counter;
                err = CopyGrid(setp, &grid, &list, black, &counter);
                count[size_t(i)] = counter - start[size_t(i)];
            }
        }
        std::free(blacks.values);
    }
    std::free(list.values);
    if (err != 0)
        return err;

    // Copies left beyond the counter belonged to dropped levels.
    std::swap(set->mEntries, grid->mEntries);
    set->mCount = counter;
    if (counter <= 1)
        return 0;
    const int channels = set->mDeviceSpace == kSpaceCMYK ? 4 : 3;
    // The set has been replaced by now, so the code returned from here reports on the new grid and
    // does not undo it. For CMYK the fourth channel is tested too, which asks for a last cube at
    // black 100.
    const float* last = set->mEntries[counter - 1].device;
    for (int c = 0; c < channels; ++c) {
        if (std::fabs(last[c] - kInkFull) > kFullTolerance)
            return kResultGridNotFull;
    }
    return 0;
}

int ExtractTargetGrid(CollectData** measurement, CollectData** reference)
{
    const int err = MergeData(*measurement, *reference);
    if (err != 0)
        return err;
    return ExtractTargetGrid(reference);
}

// ---- Ramps and repeats -----------------------------------------------------------

int MoveSingleColors(CollectData** setp, int* count)
{
    CollectData* set = *setp;
    if (!gridSpace(set->mDeviceSpace))
        return kResultBadSpace;
    const bool rgb = set->mDeviceSpace == kSpaceRGB;
    const int channels = set->mDeviceSpace == kSpaceCMYK ? 4 : 3;
    const float background = rgb ? kRGBFull : 0.0f;
    // A ramp patch has the given channel off the background and all others on it. The black
    // channel is part of the test for CMYK, so (30, 0, 0, 10) is no cyan ramp patch.
    auto isRamp = [&](const G_COLOR& e, int channel) {
        if (e.device[channel] == background)
            return false;
        for (int c = 0; c < channels; ++c) {
            if (c != channel && e.device[c] != background)
                return false;
        }
        return true;
    };

    int front = set->mCount;
    for (int channel = 0; channel < 3; ++channel) {
        int i = 0;
        while (i < front) {
            const G_COLOR& e = set->mEntries[i];
            bool stays = !isRamp(e, channel);
            for (int j = 0; j < front && !stays; ++j) {
                const G_COLOR& other = set->mEntries[j];
                // Only a patch that is not itself a ramp of this channel can hold the level. (30,
                // 0, 0) stays if (30, 30, 30) exists, but a second (30, 0, 0) does not keep it.
                stays = j != i && other.device[channel] == e.device[channel] && !isRamp(other, channel);
            }
            if (stays) {
                ++i;
            } else {
                // The index stays put because the next entry has slid into place i; front drops so
                // that moved patches are not looked at again.
                moveToEnd(set, i);
                --front;
            }
        }
    }

    int moved = 0;
    // Front returns to the full count, so the ramps just moved are searched for repeats as well.
    // The first of equal patches keeps its place, the others go behind the ramps, and only these
    // are counted.
    front = set->mCount;
    for (int i = 0; i < front; ++i) {
        int j = i + 1;
        while (j < front) {
            const bool same = std::equal(set->mEntries[i].device, set->mEntries[i].device + channels,
                                         set->mEntries[j].device);
            if (same) {
                moveToEnd(set, j);
                --front;
                ++moved;
            } else {
                ++j;
            }
        }
    }
    *count = moved;
    return 0;
}

int MoveSingleColors(CollectData** measurement, CollectData** reference, int* count)
{
    const int err = MergeData(*measurement, *reference);
    if (err != 0)
        return err;
    return MoveSingleColors(reference, count);
}

// ---- Lighting ------------------------------------------------------------------

int ShadeData(CollectData* control, CollectData* chart)
{
    // These positions are labelled in addition to the control patches that carry "LC" already;
    // positions beyond the set are skipped.
    for (int i : kShadeControlPatches) {
        if (i < control->mCount)
            std::snprintf(control->mEntries[i].control, sizeof(control->mEntries[i].control), "LC");
    }
    // Must come before the compaction below, while index i still means the same patch in both
    // sets.
    for (int i = 0; i < control->mCount && i < chart->mCount; ++i)
        control->mEntries[i].device[3] = chart->mEntries[i].device[1];
    int kept = 0;
    for (int i = 0; i < control->mCount; ++i) {
        if (std::strstr(control->mEntries[i].control, "LC"))
            control->mEntries[kept++] = control->mEntries[i];
    }
    control->mCount = kept;

    if (kept == kShadeNodes) {
        // Nodes in patch order: column by column, four rows each.
        float nodes[kShadeNodes];
        float second[kShadeNodes];
        // Node k belongs to column k / 4 and row k % 4 of the position tables: node 6 is the one
        // at column 3, row 6.
        for (int k = 0; k < kShadeNodes; ++k)
            nodes[k] = control->mEntries[k].device[1];
        if (spl2init(kShadeColumnPositions, kShadeRowPositions, nodes, kShadeNodeColumns, kShadeNodeRows, true,
                     second)) {
            for (int r = 0; r < kShadeRows; ++r) {
                for (int c = 0; c < kShadeColumns; ++c) {
                    // Same column-by-column order as the chart: column 3, row 6 is patch 36.
                    // Patches that a shorter chart lacks are skipped.
                    const int i = c * kShadeRows + r;
                    float light;
                    if (i < chart->mCount &&
                        spl2inter(kShadeColumnPositions, kShadeRowPositions, nodes, second, kShadeNodeColumns,
                                  kShadeNodeRows, true, float(c), float(r), &light))
                        chart->mEntries[i].device[3] = light;
                }
            }
        }
    }

    // The printed figure is the second device value over the fourth: 102 against a light of 100
    // prints 1.02. Patch 0 gets no line.
    for (int i = 1; i < chart->mCount; ++i) {
        const G_COLOR& e = chart->mEntries[i];
        if (std::strstr(e.control, "LC"))
            printShadingDeviation(i, double(e.device[1] / e.device[3]));
    }
    return 0;
}
