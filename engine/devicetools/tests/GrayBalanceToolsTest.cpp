/*
 * Checks the functions that delete patches, derive gray curves, collect CMYK solids and compute
 * neutral patches from gray balance fields. The synthetic sets mostly give their patches distinct
 * L* values, so the list of L* in the output tells which patches were taken and in what order. The
 * extracting functions fill a set or curves supplied by the caller and return 0 or a negative
 * code, and refused input is tested next to accepted input. The last test runs two of them on the
 * FOGRA39L package file.
 */
#include "GrayBalanceTools.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "Curves.h"
#include "DeviceToolsTestUtil.h"

namespace {

using Values = std::vector<float>;

// The constructor reports failure through err, not by an exception, so the value is checked here.
// A new curve already holds five points, which a later test uses to see that a refused call left
// it alone.
std::unique_ptr<Curves> NewCurve()
{
    short err = 0;
    std::unique_ptr<Curves> c(new Curves(256, &err));
    EXPECT_EQ(err, 0);
    return c;
}

// The values are compared exactly by the callers, which suits L* that is copied from a patch;
// interpolated values need a tolerance instead.
Values Lightness(const CollectData& set)
{
    Values v;
    for (int i = 0; i < set.mCount; ++i)
        v.push_back(set.mEntries[i].Lab.L);
    return v;
}

// Warnings are counted by the word beep in the captured error output. The search resumes one
// character after each hit, which counts nothing twice because the word cannot overlap itself.
int CountBeeps(const std::string& err)
{
    int n = 0;
    for (size_t at = err.find("beep"); at != std::string::npos; at = err.find("beep", at + 1))
        ++n;
    return n;
}

TEST(GrayBalanceTools, DeleteDataTable)
{
    // The five patches have L* 0 to 4, so the list left names the survivors. A range that runs
    // over the end is refused as a whole, not clipped: 4 + 2 = 6 exceeds 5 and patch 4 stays. A
    // count of zero or less succeeds and deletes nothing, while a negative first index is an
    // error.
    struct Case {
        const char* name;
        int first;
        int count;
        int result;
        Values left;
    } cases[] = {
        {"last two", 3, 2, 0, {0, 1, 2}},
        {"middle", 1, 2, 0, {0, 3, 4}},
        {"past the end", 4, 2, -32764, {0, 1, 2, 3, 4}},
        {"none", 2, 0, 0, {0, 1, 2, 3, 4}},
        {"negative count", 2, -3, 0, {0, 1, 2, 3, 4}},
        {"negative first", -1, 1, -32764, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData set;
        std::vector<ToolPatch> patches;
        for (int i = 0; i < 5; ++i)
            patches.push_back({{0, 0, 0, 0}, {float(i), 0, 0}, nullptr});
        MakeToolSet(&set, patches, kSpaceRGB, 3);
        // The function takes the address of a pointer, yet the checks read the set itself, so the
        // deletion has to happen in the object passed in.
        CollectData* p = &set;
        EXPECT_EQ(DeleteData(&p, c.first, c.count), c.result);
        EXPECT_EQ(Lightness(set), c.left);
    }
}

TEST(GrayBalanceTools, ExtractGrayCurvesTable)
{
    // The x values are percentages: RGB 127.5 becomes 127.5 / 255 * 100 = 50, while ink values are
    // taken as they are. RGB and CMY patches count when their three channels are equal, CMYK
    // patches when they hold black alone, so 10,20,30 and the cyan 20 patch drop out. Of two
    // patches in a row with the same device value the first is kept, hence L* 50 and not 51.
    struct Case {
        const char* name;
        uint32_t space;
        std::vector<ToolPatch> patches;
        Values x;
        Values y;
    } cases[] = {
        {"rgb, repeat skipped",
         kSpaceRGB,
         {{{0, 0, 0, -1}, {2, 0, 0}, nullptr}, {{127.5f, 127.5f, 127.5f, -1}, {50, 0, 0}, nullptr},
          {{127.5f, 127.5f, 127.5f, -1}, {51, 0, 0}, nullptr}, {{10, 20, 30, -1}, {40, 0, 0}, nullptr},
          {{255, 255, 255, -1}, {98, 0, 0}, nullptr}},
         {0, 50, 100},
         {2, 50, 98}},
        {"cmyk black ramp",
         kSpaceCMYK,
         {{{0, 0, 0, 0}, {95, 0, 0}, nullptr}, {{0, 0, 0, 60}, {50, 0, 0}, nullptr},
          {{20, 0, 0, 0}, {80, 0, 0}, nullptr}, {{0, 0, 0, 100}, {10, 0, 0}, nullptr}},
         {0, 60, 100},
         {95, 50, 10}},
        {"cmy equal inks",
         kSpaceCMY,
         {{{0, 0, 0, -1}, {95, 0, 0}, nullptr}, {{40, 40, 40, -1}, {60, 0, 0}, nullptr}},
         {0, 40},
         {95, 60}},
        {"lab yields nothing", kSpaceLab, {{{0, 0, 0, 0}, {95, 0, 0}, nullptr}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData set;
        MakeToolSet(&set, c.patches, c.space, c.space == kSpaceCMYK ? 4 : 3);
        auto curve = NewCurve();
        auto inverse = NewCurve();
        ASSERT_EQ(ExtractGrayCurves(&set, curve.get(), inverse.get()), 0);
        // An unsuitable device space is no error: the call returns 0 and both curves end up with
        // zero points. The fatal check also keeps the loop below from reading points that do not
        // exist.
        ASSERT_EQ(curve->mNumPoints, short(c.x.size()));
        ASSERT_EQ(inverse->mNumPoints, short(c.x.size()));
        for (size_t k = 0; k < c.x.size(); ++k) {
            EXPECT_NEAR(curve->mX[k], c.x[k], 1e-4f);
            EXPECT_NEAR(curve->mY[k], c.y[k], 1e-4f);
            // The inverse holds the same points with x and y exchanged.
            EXPECT_NEAR(inverse->mX[k], c.y[k], 1e-4f);
            EXPECT_NEAR(inverse->mY[k], c.x[k], 1e-4f);
        }
        // Its table is the forward table read from the other end: entry 255 of the inverse equals
        // entry 0 of the curve.
        for (long j = 0; j < 256; ++j)
            ASSERT_EQ(inverse->mTable16[255 - j], curve->mTable16[j]) << j;
    }
}

TEST(GrayBalanceTools, ExtractGrayCurvesRefusesAndMerges)
{
    // All 101 black steps are distinct, so skipping repeats does not shorten the ramp. It is
    // refused as a whole, not cut to the points that would fit.
    CollectData set;
    std::vector<ToolPatch> ramp;
    for (int i = 0; i < 101; ++i)
        ramp.push_back({{0, 0, 0, float(i)}, {100.0f - i, 0, 0}, nullptr});
    MakeToolSet(&set, ramp, kSpaceCMYK, 4);
    auto curve = NewCurve();
    auto inverse = NewCurve();
    EXPECT_EQ(ExtractGrayCurves(&set, curve.get(), inverse.get()), -32756);
    EXPECT_EQ(curve->mNumPoints, 5);   // as it was made

    // Two-set form: device values of the measurement, L* of the reference.
    CollectData measurement, reference;
    // The measurement has L* 0 throughout and the reference has unequal device values, so a result
    // of 100 and 96 proves that each set supplied its own half. Patches are matched by position.
    MakeToolSet(&measurement, {{{0, 0, 0, -1}, {0, 0, 0}, nullptr}, {{255, 255, 255, -1}, {0, 0, 0}, nullptr}},
                kSpaceRGB, 3);
    MakeToolSet(&reference, {{{9, 8, 7, 0}, {3, 0, 0}, nullptr}, {{1, 2, 3, 0}, {96, 0, 0}, nullptr}}, kSpaceLab, 0);
    ASSERT_EQ(ExtractGrayCurves(&measurement, &reference, curve.get(), inverse.get()), 0);
    EXPECT_EQ(curve->mNumPoints, 2);
    EXPECT_NEAR(curve->mX[1], 100.0f, 1e-4f);
    EXPECT_EQ(curve->mY[1], 96.0f);
    // Lowering the count by hand makes the two sets differ in length, which the position-wise
    // pairing cannot accept.
    reference.mCount = 1;
    EXPECT_EQ(ExtractGrayCurves(&measurement, &reference, curve.get(), inverse.get()), -32767);
}

TEST(GrayBalanceTools, ExtractPrimaryCMYKDataInSecondaryOrder)
{
    // The output runs red, yellow, green, cyan, blue, magenta, whatever the input order. Both red
    // patches are kept in their original sequence, the one with 10 % black is left out, and the
    // absent green and magenta leave no gap.
    CollectData set;
    MakeToolSet(&set,
                {{{0, 0, 100, 0}, {89, -5, 93}, "PY"},
                 {{0, 100, 100, 0}, {47, 68, 48}, "PR"},
                 {{100, 100, 0, 0}, {24, 22, -46}, nullptr},
                 {{0, 100, 100, 0}, {48, 67, 47}, nullptr},
                 {{0, 100, 100, 10}, {40, 60, 40}, nullptr},
                 {{100, 0, 0, 0}, {55, -37, -50}, nullptr}},
                kSpaceCMYK, 4);
    CollectData out;
    CollectData* o = &out;
    ASSERT_EQ(ExtractPrimaryCMYKData(&set, &o), 0);
    EXPECT_EQ(out.mDeviceSpace, kSpaceCMYK);
    EXPECT_EQ(out.mColorSpace, kSpaceLab);
    EXPECT_EQ(Lightness(out), (Values{47, 48, 89, 55, 24}));
    EXPECT_STREQ(out.mEntries[0].control, "PR");
    // Name and control text travel with the patch: output 1 is the fourth input patch. The sample
    // ID is renumbered instead, so blue, third in the input with ID 2, gets 4 from its new place.
    EXPECT_STREQ(out.mEntries[1].name, "P4");
    EXPECT_EQ(out.mEntries[4].sampleID, 4);

    // The device values would pass for a red solid, so the refusal rests on the device space
    // alone.
    CollectData rgb;
    MakeToolSet(&rgb, {{{0, 100, 100, 0}, {47, 68, 48}, nullptr}}, kSpaceRGB, 3);
    CollectData out2;
    o = &out2;
    EXPECT_EQ(ExtractPrimaryCMYKData(&rgb, &o), -32765);
}

TEST(GrayBalanceTools, ExtractGrayBalScanDataGroupsAndOrder)
{
    // Group 1: a member on the axis; group 2: four quadrants; group 3: four
    // quadrants, L* 94 (dropped next to 95); group 4: a quadrant missing.
    CollectData set;
    // GB1 supplies device 10 from its first member, since a patch with a* and b* 0 is used
    // directly and the second one adds nothing. The L* of each group was picked to tell the groups
    // apart in the output, and the MAX patch follows the groups with its own colour although it is
    // not neutral.
    MakeToolSet(&set,
                {{{10, 10, 10, -1}, {95, 0, 0}, "GB1"},
                 {{20, 20, 20, -1}, {94.5f, 1, 1}, "GB1"},
                 {{40, 50, 60, -1}, {80, -2, -2}, "GB2"},
                 {{60, 50, 40, -1}, {80, -1, 1}, "GB2"},
                 {{50, 50, 50, -1}, {80, 1, -1}, "GB2"},
                 {{50, 40, 50, -1}, {80, 2, 2}, "GB2"},
                 {{90, 90, 90, -1}, {94, -1, -1}, "GB3"},
                 {{90, 90, 90, -1}, {94, -1, 1}, "GB3"},
                 {{90, 90, 90, -1}, {94, 1, -1}, "GB3"},
                 {{90, 90, 90, -1}, {94, 1, 1}, "GB3"},
                 {{30, 30, 30, -1}, {60, 1, 1}, "GB4"},
                 {{99, 99, 99, -1}, {99, 5, 5}, "GB6"},   // after the gap: no group
                 {{255, 255, 255, -1}, {70, 3, 3}, "MAX"}},
                kSpaceRGB, 3);
    set.mColorChannels = 3;
    CollectData out;
    CollectData* o = &out;
    ASSERT_EQ(ExtractGrayBalScanData(&set, &o), 0);
    EXPECT_EQ(Lightness(out), (Values{95, 80, 70}));
    EXPECT_EQ(out.mDeviceSpace, kSpaceRGB);
    EXPECT_EQ(out.mEntries[0].device[0], 10.0f);
    // The fourth channel stays marked as unused for RGB.
    EXPECT_EQ(out.mEntries[0].device[3], -1.0f);
    // Weights 1000 / chroma: chroma 2 sqrt 2 for the first and last member,
    // sqrt 2 for the middle two, so shares 1/6, 1/3, 1/3, 1/6.
    EXPECT_NEAR(out.mEntries[1].device[0], (40 + 50) / 6.0f + (60 + 50) / 3.0f, 1e-3f);
    // In numbers, channel 0 is 15 + 36.67 = 51.67 and channel 2 is 18.33 + 30 = 48.33. The same
    // shares cancel a* and b* to 0, as checked next.
    EXPECT_NEAR(out.mEntries[1].device[2], (60 + 50) / 6.0f + (40 + 50) / 3.0f, 1e-3f);
    EXPECT_NEAR(out.mEntries[1].Lab.a, 0.0f, 1e-5f);
    EXPECT_NEAR(out.mEntries[1].Lab.b, 0.0f, 1e-5f);
    EXPECT_EQ(out.mEntries[2].device[0], 255.0f);

    // Three neutrals with L* 95, 94 and 80 leave 95 and 80.
    CollectData three;
    // All three lie on the axis, so a missing quadrant cannot explain the loss of 94; it goes
    // because it is too close to 95.
    MakeToolSet(&three,
                {{{1, 1, 1, -1}, {95, 0, 0}, "GB1"},
                 {{2, 2, 2, -1}, {94, 0, 0}, "GB2"},
                 {{3, 3, 3, -1}, {80, 0, 0}, "GB3"}},
                kSpaceRGB, 3);
    CollectData out3;
    o = &out3;
    ASSERT_EQ(ExtractGrayBalScanData(&three, &o), 0);
    EXPECT_EQ(Lightness(out3), (Values{95, 80}));
}

TEST(GrayBalanceTools, ExtractGrayBalScanDataDeviceSpaces)
{
    // One patch, 0,50,100,20, is read under three device spaces. As CMY it turns into RGB-like
    // values, for instance 255 - 2.55 * 50 = 127.5; as CMYK it passes unchanged with its black.
    struct Case {
        const char* name;
        uint32_t space;
        int result;
        Values device;
    } cases[] = {
        {"cmy turned into 255 - 2.55 v", kSpaceCMY, 0, {255, 127.5f, 0}},
        {"cmyk four values", kSpaceCMYK, 0, {0, 50, 100, 20}},
        {"lab refused", kSpaceLab, -32756, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData set;
        MakeToolSet(&set, {{{0, 50, 100, 20}, {70, 0, 0}, "GB1"}}, c.space, 4);
        CollectData out;
        CollectData* o = &out;
        ASSERT_EQ(ExtractGrayBalScanData(&set, &o), c.result);
        if (c.result != 0)
            continue;
        ASSERT_EQ(out.mCount, 1);
        // The loop covers the listed values, so for CMY the fourth channel is not checked.
        for (size_t k = 0; k < c.device.size(); ++k)
            EXPECT_NEAR(out.mEntries[0].device[k], c.device[k], 1e-4f);
    }
}

// Clusters of five: four patches around the axis, then the equal-channel one.
std::vector<ToolPatch> Cluster(float L, float neutralL, float base)
{
    // The first four patches take one sign quadrant of a*, b* each, and each raises a different
    // channel or pair of channels by its own amount. A wrong choice or weight therefore shows in
    // the device values. The fourth lies slightly farther out, so that a nearby neutral can
    // displace it.
    return {{{base + 1, base, base, 0}, {L, -2, -2}, "GB"},
            {{base, base + 2, base, 0}, {L, -2, 2}, "GB"},
            {{base, base, base + 3, 0}, {L, 2, -2}, "GB"},
            {{base + 4, base + 4, base, 0}, {L, 2, 3}, "GB"},
            {{base, base, base, 0}, {neutralL, 0, 0}, "GB"}};
}

TEST(GrayBalanceTools, ExtractGrayBalDataInterpolatesClusters)
{
    // The untagged patch stands between the two clusters: if it were counted, the second group of
    // five would start one patch early.
    std::vector<ToolPatch> patches = Cluster(50, 52, 10);
    patches.push_back({{5, 5, 5, 0}, {60, 0, 0}, nullptr});   // no "GB": ignored
    for (const ToolPatch& p : Cluster(30, 30, 100))
        patches.push_back(p);
    CollectData measurement, reference;
    MakeToolSet(&measurement, patches, kSpaceCMYK, 4);
    MakeToolSet(&reference, patches, kSpaceCMYK, 4);
    CollectData out;
    CollectData* o = &out;
    // Capturing must be ended by GetCapturedStderr before it starts again, since gtest allows one
    // capture of a stream at a time.
    testing::internal::CaptureStderr();
    ASSERT_EQ(ExtractGrayBalData(&measurement, &reference, &o), 0);
    EXPECT_EQ(CountBeeps(testing::internal::GetCapturedStderr()), 0);
    ASSERT_EQ(out.mCount, 2);

    // Cluster 0: Lr 50; D = 8 for the three quadrant patches, 4 for the
    // neutral (which wins a* >= 0, b* >= 0): weights 0.2, 0.2, 0.2, 0.4.
    EXPECT_NEAR(out.mEntries[0].device[0], 0.2f * (11 + 10 + 10) + 0.4f * 10, 1e-4f);
    // D is the squared distance to (Lr, 0, 0): 2² + 2² = 8 for a quadrant patch, 2² = 4 for the
    // neutral and 2² + 3² = 13 for the patch it displaces. Weights go with 1 / D, and the three
    // channels come to 10.2, 10.4 and 10.6.
    EXPECT_NEAR(out.mEntries[0].device[1], 0.2f * (10 + 12 + 10) + 0.4f * 10, 1e-4f);
    EXPECT_NEAR(out.mEntries[0].device[2], 0.2f * (10 + 10 + 13) + 0.4f * 10, 1e-4f);
    EXPECT_EQ(out.mEntries[0].Lab.L, 50.0f);
    EXPECT_EQ(out.mEntries[0].Lab.a, 0.0f);
    // Cluster 1: the neutral lies on (Lr, 0, 0) and takes all the weight.
    EXPECT_EQ(out.mEntries[1].device[0], 100.0f);
    // With D = 0 the weight 1 / D has no finite value, so this case needs its own path; any share
    // from the other patches would lift the channels above 100.
    EXPECT_EQ(out.mEntries[1].device[2], 100.0f);
    EXPECT_EQ(out.mEntries[1].Lab.L, 30.0f);

    // A cluster without a patch in a* < 0, b* < 0 beeps once.
    std::vector<ToolPatch> missing = Cluster(50, 52, 10);
    // Moving the first patch to a* 3, b* 3 empties its quadrant. The gap is reported but is no
    // error: the call still returns 0 and yields one patch.
    missing[0].lab = {50, 3, 3};
    CollectData m2, r2;
    MakeToolSet(&m2, missing, kSpaceRGB, 3);
    MakeToolSet(&r2, missing, kSpaceRGB, 3);
    CollectData out2;
    o = &out2;
    testing::internal::CaptureStderr();
    ASSERT_EQ(ExtractGrayBalData(&m2, &r2, &o), 0);
    EXPECT_EQ(CountBeeps(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(out2.mCount, 1);

    CollectData lab;
    MakeToolSet(&lab, missing, kSpaceLab, 3);
    CollectData out3;
    o = &out3;
    EXPECT_EQ(ExtractGrayBalData(&lab, &r2, &o), -32756);
}

TEST(GrayBalanceTools, ExtractGrayBalDataRefusesWithoutAddingAPatch)
{
    // Each case spoils one input and leaves the other valid. The output must still be empty after
    // the error, so a patch may not be added before the checks are done.
    const std::vector<ToolPatch> cluster = Cluster(50, 52, 10);
    struct Case {
        const char* name;
        uint32_t space;
        size_t referencePatches;
        int result;
    } cases[] = {
        {"Lab device values", kSpaceLab, cluster.size(), -32756},
        {"reference without patches", kSpaceRGB, 0, -32764},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectData measurement, reference;
        MakeToolSet(&measurement, cluster, c.space, 3);
        // The reference takes the first referencePatches members of the cluster; 0 gives a set
        // that is allocated but holds no patch.
        MakeToolSet(&reference, std::vector<ToolPatch>(cluster.begin(), cluster.begin() + long(c.referencePatches)),
                    kSpaceRGB, 3);
        CollectData out;
        CollectData* o = &out;
        EXPECT_EQ(ExtractGrayBalData(&measurement, &reference, &o), c.result);
        EXPECT_EQ(out.mCount, 0);
    }
}

// The CMYK secondaries and the black curve of FOGRA39L as the file holds them.
TEST(GrayBalanceTools, Fogra39SecondariesAndBlackCurve)
{
    std::unique_ptr<CollectData> set = ReadPackageFile(kFogra39File);
    ASSERT_TRUE(set);
    CollectData out;
    CollectData* o = &out;
    ASSERT_EQ(ExtractPrimaryCMYKData(set.get(), &o), 0);
    // Red, yellow (twice), green, cyan (twice), blue, magenta (twice).
    EXPECT_EQ(Lightness(out), (Values{47, 89, 89, 50, 55, 55, 24, 48, 48}));
    // One red, two yellow, one green and two cyan patches come first, so index 6 is blue: magenta
    // full, yellow 0.
    EXPECT_EQ(out.mEntries[6].device[1], 100.0f);
    EXPECT_EQ(out.mEntries[6].device[2], 0.0f);

    auto curve = NewCurve();
    auto inverse = NewCurve();
    ASSERT_EQ(ExtractGrayCurves(set.get(), curve.get(), inverse.get()), 0);
    // 28 black-ramp patches less the repeats that follow their twin.
    EXPECT_EQ(curve->mNumPoints, 27);
    // The ramp begins at the bare paper, black 0 with L* 95.
    EXPECT_EQ(curve->mX[0], 0.0f);
    EXPECT_EQ(curve->mY[0], 95.0f);
}

} // namespace
