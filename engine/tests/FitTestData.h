// Patch sets with a known camera model for the fit tests: the ColorChecker
// reference values of ArgyllCMS and camera RGB made from them through a known
// 3 x 3 matrix and a known power.
#ifndef OSTREL_ENGINE_TESTS_FITTESTDATA_H
#define OSTREL_ENGINE_TESTS_FITTESTDATA_H

#include <cmath>
#include <cstring>
#include <memory>

#include "CgatsReader.h"
#include "CollectData.h"
#include "ColorConversions.h"

namespace fittest {

static const char kColorCheckerPath[] = "/usr/share/color/argyll/ref/ColorChecker.cie";

// Linear camera RGB to XYZ (0..1): the ROMM RGB primaries with D50 white,
// wide enough to hold every ColorChecker patch with positive values.
static const double kCameraToXYZ[3][3] = {
    {0.7977, 0.1352, 0.0313},
    {0.2880, 0.7119, 0.0001},
    {0.0000, 0.0000, 0.8249},
};
// Device values are linear values to the power 1 / kCameraPower.
static const double kCameraPower = 2.2;

inline void Invert3(const double m[3][3], double inv[3][3])
{
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                 m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

// Device RGB (0..255) of a colour with the given XYZ (0..100).
inline void CameraRGB(const XYZCol& xyz, float rgb[3])
{
    double inv[3][3];
    Invert3(kCameraToXYZ, inv);
    const double v[3] = {xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
    for (int i = 0; i < 3; ++i) {
        double lin = inv[i][0] * v[0] + inv[i][1] * v[1] + inv[i][2] * v[2];
        rgb[i] = float(255.0 * std::pow(lin > 0 ? lin : 0.0, 1.0 / kCameraPower));
    }
}

// The ColorChecker reference read from its file, or null.
inline std::unique_ptr<CollectData> ReadColorChecker()
{
    std::unique_ptr<CollectData> set(new CollectData());
    CollectData* p = set.get();
    if (CollectTheData(kColorCheckerPath, &p) != 0 || set->mCount != 24)
        return nullptr;
    return set;
}

// A reference set that also carries the synthetic camera values, as the
// merged set of a run does.
inline std::unique_ptr<CollectData> MergedColorChecker()
{
    std::unique_ptr<CollectData> set = ReadColorChecker();
    if (!set)
        return nullptr;
    if (set->mColorSpace == kSpaceNone)
        set->mColorSpace = set->mDeviceSpace;
    set->mColorChannels = 3;
    for (int i = 0; i < set->mCount; ++i) {
        XYZCol xyz;
        if (set->mXYZ_Entry(i, &xyz) != 0)
            return nullptr;
        CameraRGB(xyz, set->mEntries[i].device);
    }
    set->mDeviceSpace = kSpaceRGB;
    set->mChannels = 3;
    return set;
}

} // namespace fittest

#endif // OSTREL_ENGINE_TESTS_FITTESTDATA_H
