/*
 * Builds linearisation curves from the measured patches of a set, and makes existing curves
 * monotonic or shorter. The collecting functions pick patches by device values, read their colours
 * through the set and gather points in vectors; curves are written after the reads have succeeded
 * and the sizes have been checked. The grey and black collectors share placeFromLast, which sorts,
 * normalises and recomputes, while CollectLins stores raw values in patch order and, like
 * ReduceLin, recomputes nothing.
 */
#include "Linearisation.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CollectData.h"
#include "ColorConversions.h"
#include "Curves.h"
#include "DeviceToolsCodes.h"

namespace {

const int kMaxLinCurves = 4;
const float kFullInk = 100.0f;
const float kNoGreyYet = 200.0f;     // above every ink value
const float kWorstDistance = 100.0f; // a grey must be nearer than this

struct LinPoint {
    float x;
    float y;
};

bool noInks(const float* d)
{
    return d[0] == 0.0f && d[1] == 0.0f && d[2] == 0.0f;
}

bool equalInks(const float* d)
{
    return d[0] == d[1] && d[1] == d[2];
}

// Points into the curve; false (curve unchanged) when they do not fit.
bool setPoints(Curves* curve, const std::vector<LinPoint>& points)
{
    if (points.size() > size_t(kMaxCurvePoints))
        return false;
    for (size_t k = 0; k < points.size(); ++k) {
        curve->mX[k] = points[k].x;
        curve->mY[k] = points[k].y;
    }
    curve->mNumPoints = short(points.size());
    return true;
}

// Ink amounts with their L*: the smallest amount becomes the last point at
// x = 100 - amount; y is normalised so that the first point reads 0 and L* 100
// reads 100. The curve is recomputed.
int placeFromLast(Curves* curve, std::vector<LinPoint> greys)
{
    if (greys.size() > size_t(kMaxCurvePoints))
        return kResultTooManyValues;
    // Stable: of equal amounts the earlier patch is taken first.
    std::stable_sort(greys.begin(), greys.end(),
                     [](const LinPoint& a, const LinPoint& b) { return a.x < b.x; });
    const size_t n = greys.size();
    std::vector<LinPoint> points(n);
    // Filling from the back turns ascending ink into ascending x. Amounts 0, 50, 100 with L* 95,
    // 60, 20 become x 0, 50, 100 with y 20, 60, 95, normalised below to 0, 50, 93.75.
    for (size_t k = 0; k < n; ++k)
        points[n - 1 - k] = {kFullInk - greys[k].x, greys[k].y};
    if (n > 0) {
        // A copy, because the loop sets points[0].y to 0 first; reading it from the array again
        // would spoil the later points.
        const float y0 = points[0].y;
        // A darkest grey at L* 100 leaves nothing to normalise by.
        if (y0 != 100.0f) {
            for (LinPoint& p : points)
                p.y = (p.y - y0) * 100.0f / (100.0f - y0);
        }
    }
    setPoints(curve, points);
    curve->mCompute();
    return 0;
}

// L* of a Y value: that of the colour (0, Y, 0).
float lightnessOfY(float Y)
{
    float L, a, b;
    XYZ2Lab(0.0f, Y, 0.0f, &L, &a, &b);
    return L;
}

} // namespace

int CollectLins(Curves** curves, CollectData* set)
{
    bool ramps = false;
    int paper = -1;
    // A single pure cyan patch is enough to choose ramp mode, and of several bare patches the last
    // one is the paper. Black is tested as "not above 0" so that both 0 and the marker -1 pass.
    for (int i = 0; i < set->mCount; ++i) {
        const float* d = set->mEntries[i].device;
        if (d[0] != 0.0f && d[1] == 0.0f && d[2] == 0.0f && !(d[3] > 0.0f))
            ramps = true;
        if (noInks(d) && !(d[3] > 0.0f))
            paper = i;
    }
    XYZCol paperXYZ = {0.0f, 0.0f, 0.0f};
    if (paper >= 0) {
        const int err = set->mXYZ_Entry(paper, &paperXYZ);
        if (err != 0)
            return err;
    }

    std::vector<LinPoint> points[kMaxLinCurves];
    if (ramps) {
        // Each ramp starts with the paper at ink 0. The loop below does not add that patch again,
        // as it has neither a single ink nor black.
        const float paperValue[3] = {paperXYZ.X, paperXYZ.Y, paperXYZ.Z};
        for (int c = 0; c < 3; ++c)
            points[c].push_back({0.0f, paperValue[c]});
        const bool withBlack = set->mChannels == 4;
        if (withBlack)
            points[3].push_back({0.0f, lightnessOfY(paperXYZ.Y)});
        for (int i = 0; i < set->mCount; ++i) {
            const float* d = set->mEntries[i].device;
            int channel = -1;
            if (!(d[3] > 0.0f)) {
                // An ink counts when the other two, found modulo 3, are 0: (0, 40, 0) gives
                // channel 1, while (0, 40, 40) gives none and is skipped.
                for (int c = 0; c < 3; ++c) {
                    if (d[c] != 0.0f && d[(c + 1) % 3] == 0.0f && d[(c + 2) % 3] == 0.0f)
                        channel = c;
                }
            }
            const bool blackRamp = withBlack && d[3] > 0.0f && noInks(d);
            if (channel < 0 && !blackRamp)
                continue;
            XYZCol xyz;
            const int err = set->mXYZ_Entry(i, &xyz);
            if (err != 0)
                return err;
            const float value[3] = {xyz.X, xyz.Y, xyz.Z};
            if (channel >= 0)
                points[channel].push_back({d[channel], value[channel]});
            else
                points[3].push_back({d[3], lightnessOfY(xyz.Y)});
        }
        // Every list is checked before the first curve is written, so one ramp that is too long
        // leaves all curves untouched.
        for (int c = 0; c < kMaxLinCurves; ++c) {
            if (points[c].size() > size_t(kMaxCurvePoints))
                return kResultTooManyValues;
        }
        for (int c = 0; c < (withBlack ? 4 : 3); ++c)
            setPoints(curves[c], points[c]);
        return 0;
    }

    // No ramps: one point per patch on each of the first three curves.
    if (set->mChannels > kMaxLinCurves || set->mCount > kMaxCurvePoints)
        return kResultTooManyValues;
    for (int i = 0; i < set->mCount; ++i) {
        XYZCol xyz;
        const int err = set->mXYZ_Entry(i, &xyz);
        if (err != 0)
            return err;
        const float* d = set->mEntries[i].device;
        points[0].push_back({d[0], xyz.X});
        points[1].push_back({d[1], xyz.Y});
        points[2].push_back({d[2], xyz.Z});
    }
    for (int c = 0; c < 3; ++c)
        setPoints(curves[c], points[c]);
    for (int c = 3; c < set->mChannels; ++c)
        curves[c]->mNumPoints = short(set->mCount);
    return 0;
}

int CollectCMYLins(Curves* curve, CollectData* set)
{
    std::vector<LinPoint> greys;
    for (int i = 0; i < set->mCount; ++i) {
        const float* d = set->mEntries[i].device;
        // A CMY set marks its unused black channel -1.
        if (!equalInks(d) || d[3] > 0.0f)
            continue;
        LABCol lab;
        const int err = set->mLAB_Entry(i, &lab);
        if (err != 0)
            return err;
        greys.push_back({d[0], lab.L});
    }
    return placeFromLast(curve, greys);
}

int CollectCMYKLins(Curves* curve, CollectData* set)
{
    std::vector<LinPoint> greys;
    // Each patch without CMY supplies a black level. Among the equal-ink patches of exactly that
    // black, the inner loop finds the one whose ink is nearest to the black value: at black 40
    // with greys 0, 20 and 50 the distances are 40, 20 and 10, so 50 is taken and lands at x = 50.
    // On a tie the earlier patch stays.
    for (int i = 0; i < set->mCount; ++i) {
        const float* level = set->mEntries[i].device;
        if (!noInks(level))
            continue;
        const float black = level[3];
        int best = -1;
        float bestDistance = kWorstDistance;
        for (int j = 0; j < set->mCount; ++j) {
            const float* d = set->mEntries[j].device;
            if (!equalInks(d) || d[3] != black)
                continue;
            const float distance = std::abs(d[0] - black);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = j;
            }
        }
        // No grey near enough (black 100 against its own patch): no point.
        if (best < 0)
            continue;
        LABCol lab;
        const int err = set->mLAB_Entry(best, &lab);
        if (err != 0)
            return err;
        greys.push_back({set->mEntries[best].device[0], lab.L});
    }
    return placeFromLast(curve, greys);
}

int CollectKLin(Curves* curve, CollectData* set)
{
    std::vector<LinPoint> ramp;
    for (int i = 0; i < set->mCount; ++i) {
        const float* d = set->mEntries[i].device;
        if (!noInks(d))
            continue;
        LABCol lab;
        const int err = set->mLAB_Entry(i, &lab);
        if (err != 0)
            return err;
        ramp.push_back({d[3], lab.L});
    }
    return placeFromLast(curve, ramp);
}

int CheckLins(Curves** curves, short n)
{
    if (n > kMaxLinCurves)
        return kResultTooManyValues;
    for (short c = 0; c < n; ++c) {
        Curves* curve = curves[c];
        const int np = std::min<int>(std::max<int>(curve->mNumPoints, 0), kMaxCurvePoints);
        float* y = curve->mY;
        // Has to come before the maximum is taken. With y 80, 60, 90 the end drops to 60 and the
        // curve becomes 80, 60, 60; left at 90, it would lift the whole curve to 90.
        if (np >= 2 && y[np - 1] > y[np - 2])
            y[np - 1] = y[np - 2];
        if (np > 0) {
            const float largest = *std::max_element(y, y + np);
            // Raises the points before the first maximum and stops there, since that element
            // equals largest. With the running minimum below, 80, 90, 70, 75 ends as 90, 90, 70,
            // 70.
            for (int k = 0; k < np && y[k] < largest; ++k)
                y[k] = largest;
        }
        for (int k = 1; k < np; ++k) {
            if (y[k] > y[k - 1])
                y[k] = y[k - 1];
        }
        curve->mCompute();
    }
    return 0;
}

int ReduceLin(Curves* curve, short n)
{
    if (n <= 0)
        return kResultBadIndex;
    const int np = std::min<int>(curve->mNumPoints, kMaxCurvePoints);
    const int a = np / n;
    if (a <= 1)
        return 0;
    const int last = np - 1;
    for (int i = 0; i < n; ++i) {
        // Copying in place works because the source index is never below the target. With 11
        // points and n = 3, a is 3 and points 0, 3 and 10 remain.
        const int from = i < n - 1 ? i * a : last;
        curve->mX[i] = curve->mX[from];
        curve->mY[i] = curve->mY[from];
    }
    curve->mNumPoints = n;
    return 0;
}

int SetupCMYLevels(CollectData* set, int level, float*& levels, int& count)
{
    if (level < 0 || level >= set->mKLevelCount || level >= kKLevelTableSize)
        return kResultNoGrid;
    const int first = set->mKLevelStart[level];
    if (first < 0 || first >= set->mCount)
        return kResultNoGrid;
    // The step of channel 1 serves as the number of yellow levels: in a 3 x 3 x 3 cube it is 3.
    // The upper bound keeps the copy below inside the set.
    const int stride = set->mEntries[first].gridSteps[1];
    if (stride <= 0 || stride > set->mCount - first)
        return kResultNoGrid;
    float* fresh = static_cast<float*>(std::malloc(sizeof(float) * size_t(stride)));
    if (!fresh)
        return kResultOutOfMemory;
    // The old array goes only once the new one exists, so levels and count are unchanged on every
    // error. On entry levels must be null or come from malloc.
    std::free(levels);
    levels = fresh;
    count = stride;
    for (int i = 0; i < count; ++i)
        levels[i] = set->mEntries[first + i].device[2];
    return 0;
}
