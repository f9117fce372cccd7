#include "LightnessCorrections.h"

#include <cmath>
#include <vector>

#include "CollectData.h"
#include "ColorConversions.h"
#include "Splines.h"

namespace {

const float kUnsetL = -1.0f;

// Lightness of the raw converter's default rendering: L* 49.80392 (128 of 255)
// comes out as 58.82353 (150 of 255).
const xyPair kACRPoints[] = {{0.0f, 0.0f}, {49.80392f, 58.82353f}, {100.0f, 100.0f}};

// The second rendering, sampled at L* 0, 5, ... 100.
const int kC1PointCount = 21;
const float kC1Lightness[kC1PointCount] = {0.0f,  5.8f,  13.3f, 19.6f, 26.5f, 34.5f, 42.5f,
                                           50.0f, 56.5f, 62.5f, 69.3f, 75.7f, 82.2f, 87.4f,
                                           91.3f, 93.3f, 94.8f, 96.4f, 97.4f, 98.7f, 100.0f};

// Whether the set holds Lab data, asked before L* is remapped.
bool holdsLab(const CollectData* set)
{
    return set->mCount > 0 && set->mEntries[0].Lab.L != kUnsetL;
}

// XYZ follows Lab when the set held Lab data.
void refreshXYZ(CollectData* set, bool withLab)
{
    if (!withLab)
        return;
    for (int i = 0; i < set->mCount; ++i)
        Lab2XYZ(&set->mEntries[i].Lab, &set->mEntries[i].XYZ);
}

int splineCorrect(CollectData* set, const std::vector<xyPair>& points)
{
    const bool withLab = holdsLab(set);
    for (int i = 0; i < set->mCount; ++i) {
        float& L = set->mEntries[i].Lab.L;
        L = spline1(points, 1.0f, L);
    }
    refreshXYZ(set, withLab);
    return 0;
}

} // namespace

int ACRCorrectLightnes(CollectData* set)
{
    return splineCorrect(set, std::vector<xyPair>(std::begin(kACRPoints), std::end(kACRPoints)));
}

int C1CorrectLightness(CollectData* set)
{
    std::vector<xyPair> points;
    for (int i = 0; i < kC1PointCount; ++i)
        points.push_back({float(i * 100 / (kC1PointCount - 1)), kC1Lightness[i]});
    return splineCorrect(set, points);
}

int BiasCorrectLightness(CollectData* set, float bias)
{
    const bool withLab = holdsLab(set);
    for (int i = 0; i < set->mCount; ++i) {
        float& L = set->mEntries[i].Lab.L;
        const double t = double(L) / 100.0;
        double r = t / ((1.0 - t) * (1.0 / double(bias) - 2.0) + 1.0);
        // A bias of 0 gives 0/0 at L* 100; NaN falls to 0 with the negatives.
        if (!(r > 0.0))
            r = 0.0;
        if (r > 1.0)
            r = 1.0;
        L = float(r * 100.0);
    }
    refreshXYZ(set, withLab);
    return 0;
}

int GammaCorrectLightness(CollectData* set, double power)
{
    const bool withLab = holdsLab(set);
    for (int i = 0; i < set->mCount; ++i) {
        float& L = set->mEntries[i].Lab.L;
        L = float(100.0 * std::pow(double(L) / 100.0, power));
    }
    refreshXYZ(set, withLab);
    return 0;
}
