/*
 * Pairs patches by exactly equal device values, either within one set to average repeats or
 * between two sets to measure their colour differences. Averaging changes the spectra or XYZ first
 * and derives the remaining colours from them afterwards, so both stay consistent. The comparison
 * reads the stored Lab and changes neither set.
 */
#include "DuplicatePatches.h"

#include <algorithm>
#include <vector>

#include "CollectData.h"
#include "ColorConversions.h"
#include "DeltaE.h"
#include "DeviceGrids.h"

namespace {

const float kUnsetX = -1.0f;

bool samePatch(const G_COLOR& a, const G_COLOR& b, int channels)
{
    return std::equal(a.device, a.device + channels, b.device);
}

int pairChannels(uint32_t space)
{
    // Capped at the size of the device array, whatever the space code yields.
    return std::min(NumberOfChannels(int(space)), kMaxDeviceChannels);
}

int spectralCount(const CollectData* set)
{
    if (set->mCount <= 0)
        return 0;
    const SPECTRUM& s = set->mEntries[0].spectrum;
    if (s.step <= 0 || s.end < s.start)
        return 0;
    // Both ends count: 380 to 730 in steps of 10 gives 36 values. The first patch's range is
    // applied to the whole set.
    return std::min((s.end - s.start) / s.step + 1, kMaxSpectralValues);
}

} // namespace

int AverageDoublettes(CollectData* set, SPECTRUM* illuminant)
{
    const int channels = pairChannels(set->mDeviceSpace);
    const int values = spectralCount(set);
    std::vector<int> group;
    // Members of a group come up again as d, with only the later ones beside them. They already
    // hold the common mean, so averaging them once more changes nothing beyond rounding.
    for (int d = 0; d + 1 < set->mCount; ++d) {
        group.assign(1, d);
        for (int j = d + 1; j < set->mCount; ++j) {
            if (samePatch(set->mEntries[d], set->mEntries[j], channels))
                group.push_back(j);
        }
        if (group.size() < 2)
            continue;
        const double n = double(group.size());
        if (set->mSpectral) {
            for (int k = 0; k < values; ++k) {
                double sum = 0.0;
                for (int g : group)
                    sum += set->mEntries[g].spectrum.values[k];
                for (int g : group)
                    set->mEntries[g].spectrum.values[k] = sum / n;
            }
        } else {
            double X = 0.0, Y = 0.0, Z = 0.0;
            for (int g : group) {
                X += set->mEntries[g].XYZ.X;
                Y += set->mEntries[g].XYZ.Y;
                Z += set->mEntries[g].XYZ.Z;
            }
            for (int g : group)
                set->mEntries[g].XYZ = {float(X / n), float(Y / n), float(Z / n)};
        }
    }
    // An X of -1 in the first patch means no XYZ is stored; the Lab values are then left alone.
    if (set->mSpectral) {
        RefreshSpectralColors(set, illuminant);
    } else if (set->mCount > 0 && set->mEntries[0].XYZ.X != kUnsetX) {
        for (int i = 0; i < set->mCount; ++i)
            XYZ2Lab(&set->mEntries[i].XYZ, &set->mEntries[i].Lab);
    }
    return 0;
}

int CompareToRef(CollectData* measured, CollectData* reference, float* mean, int* count, float* largest,
                 int* largestIndex)
{
    const int channels = pairChannels(reference->mDeviceSpace);
    double sum = 0.0;
    int pairs = 0;
    float worst = 0.0f;
    int worstIndex = 0;
    for (int r = 0; r < reference->mCount; ++r) {
        const G_COLOR& ref = reference->mEntries[r];
        for (int m = 0; m < measured->mCount; ++m) {
            const G_COLOR& meas = measured->mEntries[m];
            // Repeats multiply: one reference patch with two measured ones gives two pairs in the
            // mean.
            if (!samePatch(ref, meas, channels))
                continue;
            const float dE = DeltaE(ref.Lab, meas.Lab, nullptr);
            sum += dE;
            ++pairs;
            // Strictly greater, so among equal differences the first reference index is reported.
            if (dE > worst) {
                worst = dE;
                worstIndex = r;
            }
        }
    }
    *mean = pairs > 0 ? float(sum / pairs) : 0.0f;
    *count = pairs;
    *largest = worst;
    *largestIndex = worstIndex;
    return 0;
}
