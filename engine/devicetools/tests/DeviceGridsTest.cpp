/*
 * Checks grid extraction, smoothing and blending on small synthetic cubes whose results can be
 * worked out by hand, and extraction also on two characterisation files. Grid makes a cube from a
 * colour function and MakeToolSet loads it into a set; the function under test then changes that
 * set or fills another, and the entries are compared by index. Those comparisons rely on the patch
 * order that Grid produces.
 */
#include "DeviceGrids.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "ColorConversions.h"
#include "DeviceToolsTestUtil.h"
#include "Spectral.h"

namespace {

using Values = std::vector<float>;
using LabOf = LABCol (*)(float c, float m, float y);

// Every combination of the levels, first channel outermost, per black.
std::vector<ToolPatch> Grid(const Values& levels, const Values& blacks, LabOf lab)
{
    // With three levels, entry 9 * c + 3 * m + y of a black level holds level indices c, m, y.
    // Entry 13 is therefore the centre and entry 26 the corner where all three are highest.
    std::vector<ToolPatch> out;
    for (float k : blacks)
        for (float c : levels)
            for (float m : levels)
                for (float y : levels)
                    out.push_back({{c, m, y, k}, lab(c, m, y), nullptr});
    return out;
}

LABCol LinearLab(float c, float m, float y)
{
    // Linear in each channel, so smoothing that weighs neighbours by their spacing must return
    // these colours unchanged, whatever the levels are.
    return {90.0f - 0.3f * c - 0.2f * m - 0.1f * y, 0.5f * c - 0.25f * m, 0.4f * y - 0.1f * c};
}

void ExpectLab(const LABCol& got, const LABCol& want, float tol)
{
    EXPECT_NEAR(got.L, want.L, tol);
    EXPECT_NEAR(got.a, want.a, tol);
    EXPECT_NEAR(got.b, want.b, tol);
}

void ExpectXYZFollowsLab(const CollectData& set)
{
    // Smoothing and blending change Lab, so XYZ has to be refreshed with it; comparing Y is enough
    // to notice a stale value. A failing ASSERT leaves this helper but not the calling test.
    for (int i = 0; i < set.mCount; ++i) {
        LABCol lab = set.mEntries[i].Lab;
        XYZCol want;
        Lab2XYZ(&lab, &want);
        ASSERT_NEAR(set.mEntries[i].XYZ.Y, want.Y, 1e-4f) << i;
    }
}

TEST(DeviceGrids, NumberOfChannels)
{
    // CMYK alone gives 4. The spaces 5CLR to 8CLR give their own number, while 2CLR, 4CLR, Lab and
    // no space at all give 3.
    const std::pair<uint32_t, int> cases[] = {
        {kSpaceRGB, 3},  {kSpaceCMY, 3},  {kSpace2CLR, 3}, {kSpace3CLR, 3}, {kSpace4CLR, 3}, {kSpaceCMYK, 4},
        {kSpace5CLR, 5}, {kSpace6CLR, 6}, {kSpace7CLR, 7}, {kSpace8CLR, 8}, {kSpaceLab, 3},  {kSpaceNone, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberOfChannels(int(c.first)), c.second) << std::hex << c.first;
}

TEST(DeviceGrids, FindKLevelsTable)
{
    auto withMissing = Grid({0, 50, 100}, {0}, LinearLab);
    // Entry 13 is (50, 50, 50). Without it the cube is incomplete, and the case expects no patches
    // at all, not the smaller cube of 0 and 100.
    withMissing.erase(withMissing.begin() + 13);
    auto small = Grid({0, 100}, {0}, LinearLab);
    small.pop_back();                               // a level of 7 patches
    auto twoLevels = Grid({0, 50, 100}, {0}, LinearLab);
    for (const ToolPatch& p : Grid({0, 100}, {60}, LinearLab))
        twoLevels.push_back(p);
    // The value 25 occurs in no full combination, so 35 of the 36 patches are expected in the
    // result.
    twoLevels.push_back({{25, 0, 0, 0}, {80, 0, 0}, nullptr});   // a ramp patch beside the grid
    auto manyBlacks = Grid({0, 100}, {0}, LinearLab);
    // Together with black 0 from the grid this makes 100 different black values; manyValues below
    // does the same for the ink levels and must give a different code.
    for (int k = 1; k < 100; ++k)
        manyBlacks.push_back({{0, 0, 0, float(k)}, {50, 0, 0}, nullptr});
    std::vector<ToolPatch> manyValues;
    for (int v = 0; v < 100; ++v)
        manyValues.push_back({{float(v), float(v), float(v), 0}, {50, 0, 0}, nullptr});

    struct Case {
        const char* name;
        std::vector<ToolPatch> patches;
        int result;
        int appended;
    } cases[] = {
        {"3 x 3 x 3 grid", Grid({0, 50, 100}, {0}, LinearLab), 0, 27},
        {"one combination missing", withMissing, 0, 0},
        {"no 0 and 100", Grid({10, 50, 90}, {0}, LinearLab), 0, 0},
        {"level of 7 patches", small, 0, 0},
        {"two levels and a ramp patch", twoLevels, 0, 27 + 8},
        {"100 black values", manyBlacks, -32760, 0},
        {"100 grid values", manyValues, -32756, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData source;
        MakeToolSet(&source, c.patches, kSpaceCMYK, 4);
        CollectData destination;
        CollectData* s = &source;
        CollectData* d = &destination;
        // Runs along with the destination: it starts at its current number of patches and comes
        // back raised by those appended.
        int count = 0;
        EXPECT_EQ(FindKLevels(&s, &d, &count), c.result);
        EXPECT_EQ(count, c.appended);
        EXPECT_EQ(destination.mCount, c.appended);
        if (c.appended >= 27) {
            // Whole patches, channel 0 outermost, channel 2 innermost.
            EXPECT_EQ(destination.mEntries[9].device[0], 50.0f);
            EXPECT_EQ(destination.mEntries[1].device[2], 50.0f);
            EXPECT_STREQ(destination.mEntries[26].name, source.mEntries[26].name);
        }
    }

    // A running count outside the destination is refused.
    CollectData source;
    MakeToolSet(&source, Grid({0, 100}, {0}, LinearLab), kSpaceCMYK, 4);
    CollectData destination;
    CollectData* s = &source;
    CollectData* d = &destination;
    // The destination is empty, so 5 lies past its end.
    int count = 5;
    EXPECT_EQ(FindKLevels(&s, &d, &count), -32764);
    EXPECT_EQ(destination.mCount, 0);
}

TEST(DeviceGrids, SmoothDimKeepsLinearRunsAndEnds)
{
    // Unevenly spaced levels with colours linear in the device values stay.
    for (int d = 0; d < 3; ++d) {
        SCOPED_TRACE(d);
        CollectData set;
        // With levels 0, 25, 100 a plain mean of the two neighbours would give 50 at the middle
        // level instead of 25, and the linear colours would shift.
        MakeToolSet(&set, Grid({0, 25, 100}, {0}, LinearLab), kSpaceCMYK, 4);
        ASSERT_EQ(SmoothDim_Grid(&set, d, nullptr), 0);
        for (int i = 0; i < set.mCount; ++i) {
            const float* v = set.mEntries[i].device;
            ExpectLab(set.mEntries[i].Lab, LinearLab(v[0], v[1], v[2]), 1e-3f);
        }
    }

    // A bump in the middle of each line of dimension 2 is halved; the ends stay.
    CollectData set;
    MakeToolSet(&set, Grid({0, 50, 100}, {0}, [](float, float, float y) {
                    return LABCol{y == 50.0f ? 60.0f : 40.0f, 2.0f, 2.0f};
                }),
                kSpaceCMYK, 4);
    // Each yellow line reads 40, 60, 40. The middle moves halfway to the 40 of its neighbours and
    // becomes 50.
    ASSERT_EQ(SmoothDim_Grid(&set, 2, nullptr), 0);
    for (int i = 0; i < set.mCount; ++i)
        EXPECT_NEAR(set.mEntries[i].Lab.L, set.mEntries[i].device[2] == 50.0f ? 50.0f : 40.0f, 1e-4f) << i;
    ExpectXYZFollowsLab(set);

    EXPECT_EQ(SmoothDim_Grid(&set, 3, nullptr), -32756);
    EXPECT_EQ(SmoothDim_Grid(&set, -1, nullptr), -32756);
    CollectData notGrid;
    MakeToolSet(&notGrid, {{{10, 0, 0, 0}, {50, 0, 0}, nullptr}}, kSpaceCMYK, 4);
    EXPECT_EQ(SmoothDim_Grid(&notGrid, 0, nullptr), -32758);
}

TEST(DeviceGrids, Smooth3DGridsSmoothsACopy)
{
    // L* 40 with bumps at the centre (80) and at edge point (1, 0, 0) (60)
    // of a 3 x 3 x 3 cube, at two black levels.
    auto bump = [](float c, float m, float y) {
        if (m == 50.0f && y == 50.0f && c == 50.0f)
            return LABCol{80.0f, 0.0f, 0.0f};
        if (c == 50.0f && m == 0.0f && y == 0.0f)
            return LABCol{60.0f, 0.0f, 0.0f};
        return LABCol{40.0f, 0.0f, 0.0f};
    };
    CollectData source;
    MakeToolSet(&source, Grid({0, 50, 100}, {0, 100}, bump), kSpaceCMYK, 4);
    CollectData smoothed;
    CollectData* d = &smoothed;
    ASSERT_EQ(Smooth3DGrids(&source, &d, nullptr), 0);
    ASSERT_EQ(smoothed.mCount, 54);
    for (int base : {0, 27}) {
        // Inside: the 27 neighbours with weights 1, 0.5, 0.5 per dimension
        // (sum 8); the edge point sits at weight 0.25: (320 + 40 + 5) / 8.
        EXPECT_NEAR(smoothed.mEntries[base + 13].Lab.L, 45.625f, 1e-4f);
        // Face (1, 1, 0): its 3 x 3 face only (sum 4); the edge point at 0.5.
        EXPECT_NEAR(smoothed.mEntries[base + 12].Lab.L, 42.5f, 1e-4f);
        // Edge (1, 0, 0): its two neighbours along the edge.
        EXPECT_NEAR(smoothed.mEntries[base + 9].Lab.L, 50.0f, 1e-4f);
        // Entry 3 is edge point (0, 1, 0), whose edge holds 40 throughout. The bump of 60 at (1,
        // 0, 0) lies on another edge and must not reach it.
        EXPECT_NEAR(smoothed.mEntries[base + 3].Lab.L, 40.0f, 1e-4f);
        for (int corner : {0, 2, 6, 8, 18, 20, 24, 26})
            EXPECT_EQ(smoothed.mEntries[base + corner].Lab.L, source.mEntries[base + corner].Lab.L);
    }
    EXPECT_EQ(source.mEntries[13].Lab.L, 80.0f);   // the source stays
    ExpectXYZFollowsLab(smoothed);

    // Colours linear in the device values pass unchanged, uneven levels too.
    CollectData linear;
    MakeToolSet(&linear, Grid({0, 20, 45, 100}, {0}, LinearLab), kSpaceCMYK, 4);
    // The destination still holds the 54 bump patches of the first call. None of them fits
    // LinearLab, so the loop also fails if old patches remain.
    ASSERT_EQ(Smooth3DGrids(&linear, &d, nullptr), 0);
    for (int i = 0; i < smoothed.mCount; ++i) {
        const float* v = smoothed.mEntries[i].device;
        ExpectLab(smoothed.mEntries[i].Lab, LinearLab(v[0], v[1], v[2]), 1e-3f);
    }
}

TEST(DeviceGrids, Smooth1DWedgesWeightsAndFlags)
{
    // The cyan wedge 0, 50, 100 with a bump at 50 and a repeat of 50; a mix.
    const std::vector<ToolPatch> patches = {
        {{0, 0, 0, 0}, {90, 0, 0}, nullptr},   {{50, 0, 0, 0}, {70, -20, -20}, nullptr},
        {{100, 0, 0, 0}, {30, -40, -40}, nullptr}, {{50, 0, 0, 0}, {60, -10, -10}, nullptr},
        {{50, 50, 0, 0}, {40, 10, 10}, nullptr},
    };
    // The ends 90 and 30 put 60 at the middle, and halfway from the first 50 % patch (70) to that
    // is 65; weight 0.5 goes half of this way, to 67.5. The repeat, measured as 60, takes the same
    // result even at weight 0.
    struct Case {
        float weight;
        float middleL;   // both 50 % patches afterwards
    } cases[] = {{0.0f, 70.0f}, {1.0f, 65.0f}, {0.5f, 67.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weight);
        CollectData set;
        MakeToolSet(&set, patches, kSpaceCMYK, 4);
        ASSERT_EQ(Smooth1DWedges(&set, c.weight, nullptr), 0);
        EXPECT_NEAR(set.mEntries[1].Lab.L, c.middleL, 1e-4f);
        EXPECT_NEAR(set.mEntries[3].Lab.L, c.middleL, 1e-4f);   // the repeat follows
        EXPECT_EQ(set.mEntries[0].Lab.L, 90.0f);
        EXPECT_EQ(set.mEntries[2].Lab.L, 30.0f);
        EXPECT_EQ(set.mEntries[4].Lab.L, 40.0f);
        // Both 50 % patches are flagged, also at weight 0 where the first keeps its value. The
        // ends and the mixed patch are not.
        const int flagged[] = {0, 1, 0, 1, 0};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ((set.mEntries[i].flags & kEntryFlagWedgeSmoothed) != 0, flagged[i] != 0) << i;
        ExpectXYZFollowsLab(set);
    }
    // Two members are no wedge: nothing changes, nothing is flagged.
    CollectData set;
    // The repeat of 50 does not count as a third member: the different values are just 0 and 50.
    // Entry 2 of this set is patches[3].
    MakeToolSet(&set, {patches[0], patches[1], patches[3]}, kSpaceCMYK, 4);
    ASSERT_EQ(Smooth1DWedges(&set, 1.0f, nullptr), 0);
    EXPECT_EQ(set.mEntries[1].Lab.L, 70.0f);
    EXPECT_EQ(set.mEntries[2].flags, 0);
}

TEST(DeviceGrids, Blend3DGridsMovesTowardsTheSource)
{
    // The two grids differ by 2 in L* and 1 in a*, a distance of about 2.2. That is below the
    // limit of 10, so at weight 1 a patch of sufficient chroma must land on the source colour.
    auto target = [](float c, float m, float y) { return LABCol{50.0f, c / 5.0f - 10.0f, m / 5.0f - y / 10.0f}; };
    auto source = [](float c, float m, float y) { return LABCol{52.0f, c / 5.0f - 9.0f, m / 5.0f - y / 10.0f}; };
    CollectData t, s;
    MakeToolSet(&t, Grid({0, 50, 100}, {0}, target), kSpaceCMYK, 4);
    MakeToolSet(&s, Grid({0, 50, 100}, {0}, source), kSpaceCMYK, 4);
    // The flag that Smooth1DWedges sets protects a patch from one blend, which clears it again.
    t.mEntries[5].flags |= kEntryFlagWedgeSmoothed;
    // The blend works in place, so the colours it started from have to be saved for the chroma
    // test.
    const std::vector<LABCol> before = [&] {
        std::vector<LABCol> v;
        for (int i = 0; i < t.mCount; ++i)
            v.push_back(t.mEntries[i].Lab);
        return v;
    }();

    ASSERT_EQ(Blend3DGrids(&t, &s, 1.0f, 10.0f, nullptr), 0);
    for (int i = 0; i < t.mCount; ++i) {
        SCOPED_TRACE(i);
        const LABCol was = before[size_t(i)];
        const float chroma2 = was.a * was.a + was.b * was.b;
        if (i == 5) {
            ExpectLab(t.mEntries[i].Lab, was, 0.0f);   // skipped once
            EXPECT_EQ(t.mEntries[i].flags & kEntryFlagWedgeSmoothed, 0);
        } else if (chroma2 < 16.0f) {
            // Reached by entries 9 and 14, the patches (50, 0, 0) and (50, 50, 100). Both have
            // chroma 0, so J is 0 and L* must stay at 50.
            const float J = chroma2 / 16.0f;   // near neutral: only partly
            EXPECT_NEAR(t.mEntries[i].Lab.L, 50.0f + 2.0f * J, 1e-4f);
        } else {
            ExpectLab(t.mEntries[i].Lab, s.mEntries[i].Lab, 1e-4f);
        }
    }
    ExpectXYZFollowsLab(t);

    // Beyond the limit the weight shrinks to limit / distance.
    CollectData far;
    MakeToolSet(&far, Grid({0, 100}, {0}, [](float, float, float) { return LABCol{50, 30, 0}; }), kSpaceCMYK, 4);
    CollectData near;
    MakeToolSet(&near, Grid({0, 100}, {0}, [](float, float, float) { return LABCol{70, 30, 0}; }), kSpaceCMYK, 4);
    ASSERT_EQ(Blend3DGrids(&far, &near, 0.5f, 5.0f, nullptr), 0);
    // The distance is 20 and the limit 5, so the weight falls from 0.5 to 0.125 and L* moves by
    // 2.5 to 52.5. Chroma 30 keeps the near-neutral rule out of this.
    EXPECT_NEAR(far.mEntries[3].Lab.L, 50.0f + 20.0f * 0.5f * 5.0f / 20.0f, 1e-4f);

    CollectData notGrid;
    MakeToolSet(&notGrid, {{{10, 0, 0, 0}, {50, 0, 0}, nullptr}}, kSpaceCMYK, 4);
    EXPECT_EQ(Blend3DGrids(&t, &notGrid, 1.0f, 10.0f, nullptr), -32758);
}

// A spectral grid: the smoothing works on the spectra, XYZ and Lab follow.
TEST(DeviceGrids, SpectralGridRefreshesColour)
{
    CollectData set;
    // These Lab values have nothing to do with the spectra filled in below. Entry 1 starts at L*
    // 85, a Y of about 66, so the expected 65 shows that the colour was recomputed.
    MakeToolSet(&set, Grid({0, 50, 100}, {0}, LinearLab), kSpaceCMYK, 4);
    set.mSpectral = true;
    for (int i = 0; i < set.mCount; ++i) {
        SPECTRUM& s = set.mEntries[i].spectrum;
        s.start = 380;
        s.end = 730;
        s.step = 10;
        const float* v = set.mEntries[i].device;
        const double level = v[2] == 50.0f ? 90.0 : 40.0;   // a bump along yellow
        // 380 to 730 in steps of 10 makes 36 values.
        for (int k = 0; k < 36; ++k)
            s.values[k] = level - 0.1 * v[0];
    }
    ASSERT_EQ(SmoothDim_Grid(&set, 2, nullptr), 0);
    // Entry 1 is (0, 0, 50): its 90 moves halfway to the 40 on either side, giving 65.
    EXPECT_NEAR(set.mEntries[1].spectrum.values[10], 65.0, 1e-9);
    EXPECT_NEAR(set.mEntries[0].spectrum.values[10], 40.0, 1e-9);
    EXPECT_EQ(set.mDeviceSpace, kSpaceCMYK);
    EXPECT_EQ(set.mColorSpace, kSpaceXYZ);
    // A flat 65 % reflector under D50 has Y 65 and a neutral colour.
    EXPECT_NEAR(set.mEntries[1].XYZ.Y, 65.0f, 0.2f);
    EXPECT_NEAR(set.mEntries[1].Lab.a, 0.0f, 0.5f);
}

// The cubes of the characterisation files as they hold them.
TEST(DeviceGrids, FindKLevelsOnReferenceFiles)
{
    std::unique_ptr<CollectData> fogra = ReadPackageFile(kFogra39File);
    ASSERT_TRUE(fogra);
    CollectData grids;
    CollectData* s = fogra.get();
    CollectData* d = &grids;
    int count = 0;
    ASSERT_EQ(FindKLevels(&s, &d, &count), 0);
    // The cubes have 9, 6, 5, 5, 4 and 3 levels: 729 + 216 + 125 + 125 + 64 + 27 = 1286.
    EXPECT_EQ(count, 1286);
    std::map<float, int> perBlack;
    for (int i = 0; i < grids.mCount; ++i)
        ++perBlack[grids.mEntries[i].device[3]];
    const std::map<float, int> want = {{0, 729}, {20, 216}, {40, 125}, {60, 125}, {80, 64}, {100, 27}};
    EXPECT_EQ(perBlack, want);
    EXPECT_EQ(grids.mEntries[728].device[0], 100.0f);
    EXPECT_EQ(grids.mEntries[81].device[0], 10.0f);   // 9 x 9 patches per cyan level

    // TR002 lists 100 before 0: its cubes follow that order, and black 100
    // (14 patches) gives a 2 x 2 x 2 cube.
    std::unique_ptr<CollectData> tr002 = ReadPackageFile(kTR002File);
    ASSERT_TRUE(tr002);
    CollectData grids2;
    s = tr002.get();
    d = &grids2;
    // Has to be reset: 1286 from the first file would lie past the end of the empty grids2 and be
    // refused.
    count = 0;
    ASSERT_EQ(FindKLevels(&s, &d, &count), 0);
    EXPECT_EQ(count, 754);
    const float* first = grids2.mEntries[0].device;
    EXPECT_EQ(first[0], 100.0f);
    EXPECT_EQ(first[1], 100.0f);
    EXPECT_EQ(first[2], 100.0f);
    // The first cube fills entries 0 to 215, the eight patches of black 100 entries 216 to 223,
    // and black 80 begins at 224.
    EXPECT_EQ(grids2.mEntries[216].device[3], 100.0f);
    EXPECT_EQ(grids2.mEntries[224].device[3], 80.0f);
}

} // namespace
