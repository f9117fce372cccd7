/*
 * Checks how CMYK patch grids are extended past their measured ink range by linear extrapolation.
 * Most tests use a grid whose Lab is a linear function of the inks, so the exact colour of an
 * extrapolated patch is known from the same formula. The tests go from a single patch, through
 * whole cubes, to PerformExtrapolation, which also rescales the device values to 0..100 and
 * stretches any curves it is given. Because of that rescaling, expected colours are computed from
 * the inks before it. The final test repeats the extension on the grids of FOGRA39L.
 */
#include "GridExtension.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "ColorConversions.h"
#include "Curves.h"
#include "DeviceOrdering.h"
#include "DeviceToolsTestUtil.h"
#include "DuplicatePatches.h"

namespace {

using Values = std::vector<float>;

// Lab linear in the inks: linear extrapolation must continue it exactly.
LABCol LinearLab(float c, float m, float y, float k)
{
    // The three chromatic inks weigh the same in L*, but cyan alone enters a* and yellow alone
    // enters b*, so a mix-up of channels still shows. For cyan 100 this gives 85, -30, 0.
    return {95.0f - 0.1f * (c + m + y) - 0.5f * k, -0.3f * c + 0.4f * m, 0.5f * y - 0.2f * m};
}

// Black varies slowest and yellow fastest, so with n levels a patch sits at blackIndex * n³ + (c *
// n + m) * n + y. The tests rely on this: with five levels, cyan 100 alone at black 0 is entry 4 *
// 25 = 100.
std::vector<ToolPatch> Grid(const Values& levels, const Values& blacks)
{
    std::vector<ToolPatch> out;
    for (float k : blacks)
        for (float c : levels)
            for (float m : levels)
                for (float y : levels)
                    out.push_back({{c, m, y, k}, LinearLab(c, m, y, k), nullptr});
    return out;
}

// The five points of a new curve end at 100; the tests read that last one, mY[4], to see whether a
// curve was stretched.
std::unique_ptr<Curves> NewCurve()
{
    short err = 0;
    std::unique_ptr<Curves> c(new Curves(256, &err));
    EXPECT_EQ(err, 0);
    return c;
}

void ExpectLab(const LABCol& got, const LABCol& want, float tol)
{
    EXPECT_NEAR(got.L, want.L, tol);
    EXPECT_NEAR(got.a, want.a, tol);
    EXPECT_NEAR(got.b, want.b, tol);
}

TEST(GridExtension, ExtrapOneTable)
{
    // Patch 0 is the edge of the grid and patch 1 its inner neighbour, 10 lower in cyan. The
    // colour goes on by (edge - neighbour) * step / 10: for 110, L* is 30 - 10 = 20; for 105 half
    // of that, 25.
    CollectData source;
    MakeToolSet(&source, {{{100, 0, 0, 0}, {30, 10, -10}, nullptr}, {{90, 0, 0, 0}, {40, 5, -5}, nullptr}},
                kSpaceCMYK, 4);
    // Two distances can be zero. With the target on the source nothing is written; with the
    // neighbour on the source there is no slope, so the source colour is copied to the target's
    // device values.
    struct Case {
        const char* name;
        float target[4];
        float neighbour[4];
        bool written;
        LABCol lab;
    } cases[] = {
        {"10 beyond the source", {110, 0, 0, 0}, {90, 0, 0, 0}, true, {20, 15, -15}},
        {"5 beyond", {105, 0, 0, 0}, {90, 0, 0, 0}, true, {25, 12.5f, -12.5f}},
        {"target at the source", {100, 0, 0, 0}, {90, 0, 0, 0}, false, {}},
        {"neighbour at the source", {110, 0, 0, 0}, {100, 0, 0, 0}, true, {30, 10, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData extended;
        // The slot is filled with recognisable values beforehand, so that a call which writes
        // nothing can be told from one which writes zeros.
        MakeToolSet(&extended, {{{1, 2, 3, 4}, {77, 0, 0}, nullptr}}, kSpaceCMYK, 4);
        const float a[4] = {100, 0, 0, 0};
        ASSERT_EQ(extrap_one(&source, &extended, 0, 1, 0, a, c.neighbour, c.target), 0);
        const G_COLOR& e = extended.mEntries[0];
        if (!c.written) {
            EXPECT_EQ(e.Lab.L, 77.0f);
            EXPECT_EQ(e.device[0], 1.0f);
            continue;
        }
        ExpectLab(e.Lab, c.lab, 1e-4f);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(e.device[k], c.target[k]);
        EXPECT_STREQ(e.name, "P1");
    }
    // This set has no patch at all, so slot 0 does not exist. The second refusal comes from
    // neighbour index 2 in a set of two patches.
    CollectData extended;
    const float a[4] = {100, 0, 0, 0};
    const float t[4] = {110, 0, 0, 0};
    EXPECT_EQ(extrap_one(&source, &extended, 0, 1, 0, a, a, t), -32764);
    EXPECT_EQ(extrap_one(&source, &source, 0, 2, 0, a, a, t), -32764);
}

TEST(GridExtension, ExtrapOneSpectralClampsAtZero)
{
    CollectData source;
    MakeToolSet(&source, {{{100, 0, 0, 0}, {30, 0, 0}, nullptr}, {{90, 0, 0, 0}, {40, 0, 0}, nullptr}},
                kSpaceCMYK, 4);
    source.mSpectral = true;
    for (int i = 0; i < 2; ++i) {
        source.mEntries[i].spectrum = {400, 700, 10, {}};
        // With equal steps the result is 2 * (10 + k) - 30 = 2k - 10 per band. It is negative
        // below band 5, and clamping applies band by band, leaving the others as extrapolated.
        for (int k = 0; k < 31; ++k)
            source.mEntries[i].spectrum.values[k] = i == 0 ? 10.0 + k : 30.0;
    }
    CollectData extended;
    ASSERT_EQ(extended.mAllocate(1), 0);
    const float a[4] = {100, 0, 0, 0};
    const float b[4] = {90, 0, 0, 0};
    const float t[4] = {110, 0, 0, 0};
    ASSERT_EQ(extrap_one(&source, &extended, 0, 1, 0, a, b, t), 0);
    const SPECTRUM& s = extended.mEntries[0].spectrum;
    EXPECT_DOUBLE_EQ(s.values[0], 0.0);      // 10 + (10 - 30) would be -10
    EXPECT_DOUBLE_EQ(s.values[15], 20.0);    // 25 - 5
    EXPECT_DOUBLE_EQ(s.values[30], 50.0);    // 40 + 10
}

TEST(GridExtension, CreateChromaPlusColors)
{
    CollectData set;
    // Five levels in three inks at two blacks make 250 patches. Each ink has 25 patches at 100 per
    // black level, which gives the 150 new ones.
    MakeToolSet(&set, Grid({0, 25, 50, 75, 100}, {0, 50}), kSpaceCMYK, 4);
    std::unique_ptr<Curves> owned[3] = {NewCurve(), NewCurve(), NewCurve()};
    Curves* curves[3] = {owned[0].get(), owned[1].get(), owned[2].get()};
    CollectData* p = &set;
    ASSERT_EQ(CreateChromaPlusColors(&p, curves, nullptr), 0);
    // 250 measured patches and 2 x 3 x 25 new ones; no empty slot reads as a
    // black patch at device 0.
    ASSERT_EQ(set.mCount, 400);
    for (int i = 250; i < set.mCount; ++i)
        ASSERT_STRNE(set.mEntries[i].name, "") << i;
    // Curve points: 0, 25, ... 100 become 0, 27.5, ... 110 (not recomputed).
    EXPECT_NEAR(owned[1]->mY[4], 110.0f, 1e-4f);
    // The curve values are multiplied by 1.1, the same factor that the device values are divided
    // by.
    EXPECT_NEAR(owned[1]->mY[1], 27.5f, 1e-4f);

    // The first new patch: cyan 100 at magenta 0, yellow 0, black 0, pushed
    // to 110 and rescaled to 100; the old 100 reads 100 / 1.1.
    const G_COLOR& first = set.mEntries[250];
    EXPECT_NEAR(first.device[0], 100.0f, 1e-4f);
    EXPECT_NEAR(first.device[1], 0.0f, 1e-4f);
    EXPECT_EQ(first.device[3], 0.0f);
    ExpectLab(first.Lab, LinearLab(110, 0, 0, 0), 1e-3f);
    EXPECT_STREQ(first.name, "P101+");
    EXPECT_NEAR(set.mEntries[100].device[0], 100.0f / 1.1f, 1e-3f);
    // A patch full in two inks steps back in both: its colour continues the
    // diagonal, 10 further in each.
    int corner = -1;
    // Measured patches now end at 100 / 1.1 = 90.9, so cyan 100 marks a new one. The patch is
    // found by its device values because its index is not assumed here, and the check after the
    // loop guards against using -1.
    for (int i = 250; i < 400; ++i) {
        const float* d = set.mEntries[i].device;
        if (std::fabs(d[0] - 100.0f) < 1e-3f && std::fabs(d[1] - 100.0f / 1.1f) < 1e-3f && d[2] == 0.0f &&
            d[3] == 0.0f)
            corner = i;
    }
    ASSERT_GE(corner, 0);
    ExpectLab(set.mEntries[corner].Lab, LinearLab(110, 110, 0, 0), 1e-3f);
    // XYZ from Lab.
    LABCol lab = first.Lab;
    XYZCol xyz;
    Lab2XYZ(&lab, &xyz);
    EXPECT_NEAR(first.XYZ.Y, xyz.Y, 1e-4f);
    // Averaging duplicates afterwards leaves the paper white as measured.
    ASSERT_EQ(AverageDoublettes(&set, nullptr), 0);
    ExpectLab(set.mEntries[0].Lab, LinearLab(0, 0, 0, 0), 1e-3f);

    CollectData rgb;
    // Even a complete RGB grid is refused, with the curves still in place.
    MakeToolSet(&rgb, Grid({0, 100}, {0}), kSpaceRGB, 3);
    p = &rgb;
    EXPECT_EQ(CreateChromaPlusColors(&p, curves, nullptr), -32765);
}

TEST(GridExtension, PerformExtrapolationWithoutExtraLevelsOnlyCopies)
{
    CollectData set;
    MakeToolSet(&set, Grid({0, 50, 100}, {0, 100}), kSpaceCMYK, 4);
    std::unique_ptr<Curves> owned[3] = {NewCurve(), NewCurve(), NewCurve()};
    Curves* curves[3] = {owned[0].get(), owned[1].get(), owned[2].get()};
    // Given a null pointer, the function allocates the result and returns it through the
    // reference; the caller owns it, which is why the unique_ptr is made after the call.
    CollectData* extended = nullptr;
    float low = 0.0f;
    ASSERT_EQ(PerformExtrapolation(&set, extended, curves, nullptr, low, 100.0f), 0);
    std::unique_ptr<CollectData> owner(extended);
    ASSERT_TRUE(extended);
    // The range 0 to 100 adds no level: 3³ patches at two blacks stay 54, and neither curves nor
    // low may change.
    ASSERT_EQ(extended->mCount, 54);
    for (int i = 0; i < 54; ++i) {
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(extended->mEntries[i].device[c], set.mEntries[i].device[c]);
        ASSERT_EQ(extended->mEntries[i].Lab.L, set.mEntries[i].Lab.L);
    }
    EXPECT_EQ(owned[0]->mY[4], 100.0f);
    EXPECT_EQ(low, 0.0f);
}

TEST(GridExtension, PerformExtrapolationAbove)
{
    CollectData set;
    MakeToolSet(&set, Grid({0, 50, 100}, {0, 100}), kSpaceCMYK, 4);
    std::unique_ptr<Curves> owned[3] = {NewCurve(), NewCurve(), NewCurve()};
    Curves* curves[3] = {owned[0].get(), owned[1].get(), owned[2].get()};
    // Here the caller supplies the set, and the function must fill that object instead of
    // replacing the pointer.
    CollectData given;
    CollectData* extended = &given;
    float low = 0.0f;
    ASSERT_EQ(PerformExtrapolation(&set, extended, curves, nullptr, low, 120.0f), 0);
    ASSERT_EQ(extended, &given);
    // One level at 120 joins 0, 50 and 100, so each cube grows from 27 to 64 patches and the
    // second black starts at entry 64.
    ASSERT_EQ(given.mCount, 2 * 64);
    EXPECT_EQ(given.mKLevelCount, 2);
    EXPECT_EQ(given.mKLevelGrid[1], 4);
    EXPECT_EQ(given.mKLevelStart[1], 64);
    // The grid steps are index distances: with four levels, the next cyan is 4 * 4 = 16 entries
    // away.
    EXPECT_EQ(given.mEntries[64].gridSteps[0], 16);
    // Every patch, measured or new, carries the linear colour of its inks
    // (device values now 0..100 for 0..120).
    for (int i = 0; i < given.mCount; ++i) {
        const float* d = given.mEntries[i].device;
        SCOPED_TRACE(i);
        // Multiplying by 1.2 undoes the rescaling of the three inks; black was not extended and is
        // used as it stands.
        ExpectLab(given.mEntries[i].Lab, LinearLab(d[0] * 1.2f, d[1] * 1.2f, d[2] * 1.2f, d[3]), 1e-3f);
    }
    // The new far corner of black 0: inks at 120.
    EXPECT_NEAR(given.mEntries[63].device[0], 100.0f, 1e-4f);
    // Entry 21 is (1 * 4 + 1) * 4 + 1. A level added at the top leaves the grid positions of the
    // measured patches alone.
    EXPECT_NEAR(given.mEntries[21].device[0], 50.0f / 1.2f, 1e-4f);   // measured (1, 1, 1)
    EXPECT_NEAR(owned[2]->mY[4], 120.0f, 1e-4f);
}

TEST(GridExtension, PerformExtrapolationBelowFindsThePaperLimit)
{
    // Equal inks v give L* 95 - 0.3 v. At -10 that is 98, below 100, so the requested limit
    // stands; at -40 it would be 107, so the limit is pulled back to about -16.7.
    struct Case {
        float low;
        float found;   // L* 95 - 0.3 v reaches 100 at v = -50 / 3
    } cases[] = {{-40.0f, -50.0f / 3.0f}, {-10.0f, -10.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        CollectData set;
        MakeToolSet(&set, Grid({0, 50, 100}, {0}), kSpaceCMYK, 4);
        CollectData* extended = nullptr;
        // The limit is passed by reference and comes back as the one really used; the checks below
        // must therefore use low and not c.low.
        float low = c.low;
        ASSERT_EQ(PerformExtrapolation(&set, extended, nullptr, nullptr, low, 100.0f), 0);
        std::unique_ptr<CollectData> owner(extended);
        EXPECT_NEAR(low, c.found, 0.5f);
        ASSERT_EQ(extended->mCount, 64);
        // The new paper corner: device 0 after rescaling, near L* 100 when
        // the limit lies inside the range.
        const G_COLOR& paper = extended->mEntries[0];
        EXPECT_NEAR(paper.device[0], 0.0f, 1e-4f);
        EXPECT_NEAR(paper.Lab.L, 95.0f - 0.3f * low, 1e-3f);
        // Measured patches moved one step in: old (0, 0, 0) at (1, 1, 1).
        EXPECT_EQ(extended->mEntries[21].Lab.L, 95.0f);
        // Rescaling maps v to (v - low) * 100 / (100 - low). The old paper at v = 0 lands at 1000
        // / 110 = 9.09 for -10, and at about 14.3 for the limit found.
        EXPECT_NEAR(extended->mEntries[21].device[0], -low * 100.0f / (100.0f - low), 1e-3f);
    }
}

TEST(GridExtension, ExtrapNeedsAGrid)
{
    CollectData set;
    MakeToolSet(&set, Grid({0, 50, 100}, {0}), kSpaceCMYK, 4);
    // extrap reads the black levels and grid steps of the source, so they have to be determined
    // first; the extended set's layout is filled in by hand below.
    ASSERT_EQ(set.mGetKLevels(), 0);
    CollectData extended;
    ASSERT_EQ(extended.mAllocate(64), 0);
    extended.mKLevelCount = 1;
    extended.mKLevelStart[0] = 0;
    extended.mKLevelGrid[0] = 4;
    EXPECT_EQ(extrap(&set, &extended, 0.0f, 110.0f, false, false), 0);
    // extrap leaves the device values on the extended scale; bringing them back to 100 is not part
    // of this step.
    EXPECT_EQ(extended.mEntries[63].device[0], 110.0f);
    // A zero step for magenta means there is no neighbour to move to, so the cube cannot be
    // walked.
    set.mEntries[0].gridSteps[1] = 0;
    EXPECT_EQ(extrap(&set, &extended, 0.0f, 110.0f, false, false), -1);
    // An extended cube that does not fit the extended set.
    set.mEntries[0].gridSteps[1] = 3;
    // The valid step of 3 is back, so the size alone causes this refusal: 6³ = 216 patches do not
    // fit into 64.
    extended.mKLevelGrid[0] = 6;
    EXPECT_EQ(extrap(&set, &extended, 0.0f, 110.0f, false, false), -1);
}

// The grids of FOGRA39L extended to 110 %: one more level per cube.
TEST(GridExtension, Fogra39GridsExtended)
{
    std::unique_ptr<CollectData> set = ReadPackageFile(kFogra39File);
    ASSERT_TRUE(set);
    CollectData* p = set.get();
    // The full file holds more than regular cubes, so it is reduced to its grids before they can
    // be extended.
    ASSERT_EQ(ExtractTargetGrid(&p), 0);
    CollectData* extended = nullptr;
    float low = 0.0f;
    ASSERT_EQ(PerformExtrapolation(set.get(), extended, nullptr, nullptr, low, 110.0f), 0);
    std::unique_ptr<CollectData> owner(extended);
    // These are the cubes of 10, 7, 6, 6, 5 and 4 levels, one for each black level and each one
    // level larger than the measured grid.
    EXPECT_EQ(extended->mCount, 1000 + 343 + 216 + 216 + 125 + 64);
    EXPECT_EQ(extended->mKLevelGrid[0], 10);
    EXPECT_EQ(extended->mKLevelGrid[5], 4);
    // Black 0: the measured solid (100, 100, 100) at L* 23 sits at grid point
    // (8, 8, 8) of 10 levels; the new corner beyond it is darker still.
    const G_COLOR& solid = extended->mEntries[(8 * 10 + 8) * 10 + 8];
    const G_COLOR& beyond = extended->mEntries[999];
    EXPECT_NEAR(solid.device[0], 100.0f / 1.1f, 1e-3f);
    // Measured colours are copied, not computed, so exact equality holds here and for the paper at
    // entry 0, which keeps its place because nothing is added below 0.
    EXPECT_EQ(solid.Lab.L, 23.0f);
    EXPECT_NEAR(beyond.device[0], 100.0f, 1e-4f);
    EXPECT_LT(beyond.Lab.L, solid.Lab.L);
    EXPECT_EQ(extended->mEntries[0].Lab.L, 95.0f);
}

} // namespace
