/*
 * Runs four corrections that remap the L* of a patch set in place: two fixed splines, a bias form
 * and a power form. A table of single-patch cases gives the L* expected for each input and checks
 * that a* and b* stay put while XYZ is recomputed. Separate tests cover the order of a whole ramp,
 * an empty set, and a set whose first patch has no Lab data.
 */
#include "LightnessCorrections.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "ColorConversions.h"
#include "DeviceToolsTestUtil.h"

namespace {

using Correction = std::function<int(CollectData*)>;

// One patch's L* before and after a correction. A tolerance of 0, as in the bias 0 case, demands
// the exact value, so a NaN or a slight overshoot there fails.
struct LightnessCase {
    const char* name;
    Correction correct;
    float in;
    float out;
    float tolerance;
};

// Published or hand-computed values: the spline forms pass through their own
// control points, bias 0.5 and power 1 are identities.
const LightnessCase kCases[] = {
    {"acr black", ACRCorrectLightnes, 0.0f, 0.0f, 1e-4f},
    {"acr white", ACRCorrectLightnes, 100.0f, 100.0f, 1e-4f},
    {"acr mid point", ACRCorrectLightnes, 49.80392f, 58.82353f, 1e-3f},
    {"c1 point 35", C1CorrectLightness, 35.0f, 50.0f, 1e-3f},
    {"c1 point 85", C1CorrectLightness, 85.0f, 96.4f, 1e-3f},
    {"c1 white", C1CorrectLightness, 100.0f, 100.0f, 1e-3f},
    {"bias 0.5 keeps", [](CollectData* s) { return BiasCorrectLightness(s, 0.5f); }, 37.0f, 37.0f, 1e-4f},
    // t = 0.5, bias 0.25: 0.5 / (0.5 * 2 + 1) = 0.25.
    {"bias 0.25 darkens", [](CollectData* s) { return BiasCorrectLightness(s, 0.25f); }, 50.0f, 25.0f, 1e-4f},
    // bias 0.75: 0.5 / (0.5 * (-2 / 3) + 1) = 0.75.
    {"bias 0.75 lightens", [](CollectData* s) { return BiasCorrectLightness(s, 0.75f); }, 50.0f, 75.0f, 1e-4f},
    {"bias 0 stays in range", [](CollectData* s) { return BiasCorrectLightness(s, 0.0f); }, 100.0f, 0.0f, 0.0f},
    {"gamma 1 keeps", [](CollectData* s) { return GammaCorrectLightness(s, 1.0); }, 63.0f, 63.0f, 1e-4f},
    {"gamma 2", [](CollectData* s) { return GammaCorrectLightness(s, 2.0); }, 50.0f, 25.0f, 1e-4f},
    {"gamma 0.5", [](CollectData* s) { return GammaCorrectLightness(s, 0.5); }, 25.0f, 50.0f, 1e-4f},
};

TEST(LightnessCorrections, MapsLightnessAndKeepsChroma)
{
    for (const LightnessCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CollectData set;
        // The a* and b* values are non-zero and differ in sign, so a correction that cleared,
        // swapped or scaled them would show.
        MakeToolSet(&set, {{{0, 0, 0, 0}, {c.in, 12.0f, -7.0f}, nullptr}}, kSpaceRGB, 3);
        ASSERT_EQ(c.correct(&set), 0);
        const G_COLOR& e = set.mEntries[0];
        EXPECT_NEAR(e.Lab.L, c.out, c.tolerance);
        EXPECT_EQ(e.Lab.a, 12.0f);
        EXPECT_EQ(e.Lab.b, -7.0f);
        // XYZ follows the new Lab.
        XYZCol want;
        LABCol lab = e.Lab;
        Lab2XYZ(&lab, &want);
        EXPECT_NEAR(e.XYZ.Y, want.Y, 1e-4f);
        EXPECT_NEAR(e.XYZ.X, want.X, 1e-4f);
    }
}

TEST(LightnessCorrections, SplineIsSmoothAndMonotoneBetweenPoints)
{
    CollectData set;
    std::vector<ToolPatch> ramp;
    for (int i = 0; i <= 20; ++i)
        ramp.push_back({{0, 0, 0, 0}, {float(i) * 5.0f + 2.5f * (i < 20), 0, 0}, nullptr});
    // The ramp runs 2.5, 7.5 and so on to 97.5, then ends at 100 because the half step is dropped
    // for i = 20. The inputs rise strictly, so two equal neighbours after the correction already
    // count as a failure.
    MakeToolSet(&set, ramp, kSpaceRGB, 3);
    ASSERT_EQ(C1CorrectLightness(&set), 0);
    for (int i = 1; i < set.mCount; ++i)
        EXPECT_GT(set.mEntries[i].Lab.L, set.mEntries[i - 1].Lab.L) << i;
}

TEST(LightnessCorrections, EmptySetAndUnsetLightness)
{
    CollectData empty;
    EXPECT_EQ(GammaCorrectLightness(&empty, 2.0), 0);
    EXPECT_EQ(BiasCorrectLightness(&empty, 0.3f), 0);
    EXPECT_EQ(ACRCorrectLightnes(&empty), 0);
    EXPECT_EQ(C1CorrectLightness(&empty), 0);
    EXPECT_EQ(empty.mCount, 0);

    // First patch without Lab data: L* remapped, XYZ left alone.
    CollectData set;
    MakeToolSet(&set, {{{0, 0, 0, 0}, {-1.0f, 0, 0}, nullptr}, {{0, 0, 0, 0}, {50.0f, 0, 0}, nullptr}},
                kSpaceRGB, 3);
    // These values do not belong to an L* of 50 or 25, so a recomputation from Lab would overwrite
    // the 2 that is checked below.
    set.mEntries[1].XYZ = {1.0f, 2.0f, 3.0f};
    ASSERT_EQ(GammaCorrectLightness(&set, 2.0), 0);
    EXPECT_NEAR(set.mEntries[1].Lab.L, 25.0f, 1e-4f);
    EXPECT_EQ(set.mEntries[1].XYZ.Y, 2.0f);
}

} // namespace
