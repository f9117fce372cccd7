/*
 * Tests the functions that gather tone curves from measured patches and then thin or straighten
 * them. Most cases build a small patch set or a curve by hand, call one function, and compare the
 * curve's points, return code and sometimes its lookup table. The grey and black collectors use x
 * = 100 - ink and stretch L* so that the darkest patch becomes 0, while CollectLins keeps x as the
 * ink amount. The last test repeats the grey and black collections on a real characterisation
 * file.
 */
#include "Linearisation.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "ColorConversions.h"
#include "Curves.h"
#include "DeviceToolsTestUtil.h"
#include "LightnessCorrections.h"

namespace {

// A constructor error is recorded as a failure but does not stop the test, because ASSERT macros
// cannot be used in a function that returns a value.
std::unique_ptr<Curves> NewCurve()
{
    short err = 0;
    std::unique_ptr<Curves> c(new Curves(256, &err));
    EXPECT_EQ(err, 0);
    return c;
}

// Puts the points at x = 0, 10, 20 and so on. It leaves mTable alone, so a test that reads the
// table afterwards depends on the function under test to recompute it.
void SetCurve(Curves* c, const std::vector<float>& y)
{
    for (size_t k = 0; k < y.size(); ++k) {
        c->mX[k] = float(k) * 10.0f;
        c->mY[k] = y[k];
    }
    c->mNumPoints = short(y.size());
}

// Returns a copy, so a result taken before a call can be compared with the curve after it.
std::vector<float> Ys(const Curves& c)
{
    return std::vector<float>(c.mY, c.mY + c.mNumPoints);
}

std::vector<float> Xs(const Curves& c)
{
    return std::vector<float>(c.mX, c.mX + c.mNumPoints);
}

// The expected points fit a whole-number step of points / n. For 10 points and n = 4 the step is
// 2: indexes 0, 2 and 4 stay and the last point, index 9, takes the fourth place. For 5 points the
// step is 1 and all five stay, so the result can hold more than n points. A refused n leaves the
// curve as it was.
TEST(Linearisation, ReduceLinKeepsEveryAthPointAndTheLast)
{
    struct Case {
        const char* name;
        int points;
        short n;
        int result;
        std::vector<float> keptX;
    } cases[] = {
        {"10 to 4", 10, 4, 0, {0, 20, 40, 90}},
        {"5 to 4 keeps all", 5, 4, 0, {0, 10, 20, 30, 40}},
        {"9 to 3", 9, 3, 0, {0, 30, 80}},
        {"0 refused", 6, 0, -32764, {0, 10, 20, 30, 40, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto curve = NewCurve();
        SetCurve(curve.get(), std::vector<float>(size_t(c.points), 1.0f));
        EXPECT_EQ(ReduceLin(curve.get(), c.n), c.result);
        EXPECT_EQ(Xs(*curve), c.keptX);
    }
}

// A last point above its neighbour drops to it, a first point below its neighbour rises to it, and
// an inner point drops to the one before. In the first row 75 becomes 70 and 80 becomes 90; in the
// fourth, 45 becomes 40. The table ends are compared with "greater or equal" because flat results
// such as 20, 20, 20 are valid.
TEST(Linearisation, CheckLinsMakesCurvesNonIncreasing)
{
    struct Case {
        std::vector<float> in;
        std::vector<float> out;
    } cases[] = {
        {{80, 90, 70, 75}, {90, 90, 70, 70}},
        {{100, 60, 20}, {100, 60, 20}},
        {{10, 20, 30}, {20, 20, 20}},   // the last point falls first
        {{50, 40, 45, 30, 35}, {50, 40, 40, 30, 30}},
        {{42}, {42}},
    };
    for (const Case& c : cases) {
        auto curve = NewCurve();
        SetCurve(curve.get(), c.in);
        Curves* list[1] = {curve.get()};
        ASSERT_EQ(CheckLins(list, 1), 0);
        EXPECT_EQ(Ys(*curve), c.out);
        // Recomputed: the table follows the new points.
        EXPECT_GE(curve->mTable[0], curve->mTable[255]);
    }
}

TEST(Linearisation, CheckLinsRefusesMoreThanFourCurves)
{
    std::unique_ptr<Curves> owned[5];
    Curves* list[5];
    for (int i = 0; i < 5; ++i) {
        owned[i] = NewCurve();
        SetCurve(owned[i].get(), {10, 20});
        list[i] = owned[i].get();
    }
    EXPECT_EQ(CheckLins(list, 5), -32756);
    // The count is refused before the first curve is changed, since 10, 20 would otherwise have
    // become 10, 10.
    EXPECT_EQ(Ys(*owned[0]), (std::vector<float>{10, 20}));
    EXPECT_EQ(CheckLins(list, 4), 0);
    EXPECT_EQ(Ys(*owned[3]), (std::vector<float>{10, 10}));
    // The fifth curve lies beyond the count of 4 passed in, so it must keep its rising points.
    EXPECT_EQ(Ys(*owned[4]), (std::vector<float>{10, 20}));
}

// The darkest grey has L* 20, so y = (L* - 20) * 100 / 80: L* 50 gives 37.5 and L* 95 gives 93.75.
// The patch with black has L* 10; if it were taken as the darkest, these numbers would change. The
// points must come out sorted by x although the patches are not in that order.
TEST(Linearisation, CollectCMYLinsNormalisesTheGreyAxis)
{
    CollectData set;
    MakeToolSet(&set,
                {{{50, 50, 50, 0}, {50, 0, 0}, nullptr},
                 {{100, 100, 100, 0}, {20, 0, 0}, nullptr},
                 {{50, 50, 50, 30}, {10, 0, 0}, nullptr},   // black: not on the axis
                 {{50, 40, 50, 0}, {45, 0, 0}, nullptr},    // not grey
                 {{0, 0, 0, 0}, {95, 0, 0}, nullptr}},
                kSpaceCMYK, 4);
    auto curve = NewCurve();
    ASSERT_EQ(CollectCMYLins(curve.get(), &set), 0);
    EXPECT_EQ(Xs(*curve), (std::vector<float>{0, 50, 100}));
    const std::vector<float> y = Ys(*curve);
    ASSERT_EQ(y.size(), 3u);
    EXPECT_NEAR(y[0], 0.0f, 1e-4f);
    EXPECT_NEAR(y[1], 37.5f, 1e-4f);
    EXPECT_NEAR(y[2], 93.75f, 1e-4f);
    // Recomputed: the table rises from the darkest grey.
    EXPECT_LT(curve->mTable[0], curve->mTable[255]);
}

TEST(Linearisation, CollectingMoreThanAHundredPointsIsRefused)
{
    CollectData set;
    std::vector<ToolPatch> greys;
    for (int i = 0; i < 101; ++i)
        greys.push_back({{float(i) * 0.5f, float(i) * 0.5f, float(i) * 0.5f, 0}, {90.0f - i * 0.5f, 0, 0}, nullptr});
    MakeToolSet(&set, greys, kSpaceCMYK, 4);
    auto curve = NewCurve();
    // A new curve already holds its own points; a refused collection must leave them in place.
    const std::vector<float> before = Ys(*curve);
    EXPECT_EQ(CollectCMYLins(curve.get(), &set), -32756);
    EXPECT_EQ(Ys(*curve), before);

    std::unique_ptr<Curves> owned[4] = {NewCurve(), NewCurve(), NewCurve(), NewCurve()};
    Curves* list[4] = {owned[0].get(), owned[1].get(), owned[2].get(), owned[3].get()};
    // No patch here has cyan alone. CollectLinsWithoutCyanRampTakesEveryPatch expects all patches
    // to be used in that case, which would mean 101 points per curve.
    EXPECT_EQ(CollectLins(list, &set), -32756);
    EXPECT_EQ(Ys(*owned[0]), before);
}

TEST(Linearisation, CollectLinsFollowsTheRamps)
{
    // Paper, two cyan, one magenta, one yellow and one black patch, a mix.
    CollectData set;
    MakeToolSet(&set,
                {{{0, 0, 0, 0}, {95, 0, 0}, nullptr},
                 {{50, 0, 0, 0}, {70, -20, -30}, nullptr},
                 {{100, 0, 0, 0}, {55, -37, -50}, nullptr},
                 {{0, 100, 0, 0}, {48, 74, -3}, nullptr},
                 {{0, 0, 100, 0}, {89, -5, 93}, nullptr},
                 {{0, 0, 0, 60}, {54, 0, 0}, nullptr},
                 {{50, 50, 0, 0}, {60, 10, -10}, nullptr}},
                kSpaceCMYK, 4);
    std::unique_ptr<Curves> owned[4] = {NewCurve(), NewCurve(), NewCurve(), NewCurve()};
    Curves* list[4] = {owned[0].get(), owned[1].get(), owned[2].get(), owned[3].get()};
    // Cyan is read from X, magenta from Y and yellow from Z, with the ink amount as x. Paper
    // starts all four curves, and the mixed patch at the end must not add a point to any of them.
    ASSERT_EQ(CollectLins(list, &set), 0);

    // The indexes 0, 2, 3 and 4 follow the order of the patch list above and must change with it.
    XYZCol paper, cyan100, magenta, yellow;
    set.mXYZ_Entry(0, &paper);
    set.mXYZ_Entry(2, &cyan100);
    set.mXYZ_Entry(3, &magenta);
    set.mXYZ_Entry(4, &yellow);
    EXPECT_EQ(Xs(*owned[0]), (std::vector<float>{0, 50, 100}));
    EXPECT_FLOAT_EQ(owned[0]->mY[0], paper.X);
    EXPECT_FLOAT_EQ(owned[0]->mY[2], cyan100.X);
    EXPECT_EQ(Xs(*owned[1]), (std::vector<float>{0, 100}));
    EXPECT_FLOAT_EQ(owned[1]->mY[1], magenta.Y);
    EXPECT_EQ(Xs(*owned[2]), (std::vector<float>{0, 100}));
    EXPECT_FLOAT_EQ(owned[2]->mY[1], yellow.Z);
    // Black: L* of the Y values.
    EXPECT_EQ(Xs(*owned[3]), (std::vector<float>{0, 60}));
    EXPECT_NEAR(owned[3]->mY[0], 95.0f, 1e-3f);
    EXPECT_NEAR(owned[3]->mY[1], 54.0f, 1e-3f);
}

TEST(Linearisation, CollectLinsWithoutCyanRampTakesEveryPatch)
{
    CollectData set;
    MakeToolSet(&set,
                {{{0, 0, 0, 0}, {95, 0, 0}, nullptr},
                 {{20, 30, 0, 0}, {70, 1, 2}, nullptr},
                 {{0, 100, 0, 0}, {48, 74, -3}, nullptr}},
                kSpaceCMY, 3);
    std::unique_ptr<Curves> owned[3] = {NewCurve(), NewCurve(), NewCurve()};
    Curves* list[3] = {owned[0].get(), owned[1].get(), owned[2].get()};
    ASSERT_EQ(CollectLins(list, &set), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(owned[c]->mNumPoints, 3);
    EXPECT_EQ(Xs(*owned[1]), (std::vector<float>{0, 30, 100}));
    // The yellow ink is 0 in all three patches, so the points of that curve share x = 0. Finding
    // the second patch's Z at index 1 shows that points with equal x keep the patch order.
    XYZCol xyz;
    set.mXYZ_Entry(1, &xyz);
    EXPECT_FLOAT_EQ(owned[2]->mY[1], xyz.Z);
}

// The grid has 2 black levels with 27 CMY patches each, 54 in all. The second argument picks the
// black level, so 0 and 1 work while 2 and -1 are refused with -1.
TEST(Linearisation, SetupCMYLevelsReadsTheYellowLevels)
{
    CollectData set;
    std::vector<ToolPatch> grid;
    const float levels[3] = {0, 40, 100};
    for (float k : {0.0f, 50.0f})
        for (float c : levels)
            for (float m : levels)
                for (float y : levels)
                    grid.push_back({{c, m, y, k}, {50, 0, 0}, nullptr});
    MakeToolSet(&set, grid, kSpaceCMYK, 4);
    ASSERT_EQ(set.mGetKLevels(), 0);
    // Starts as null because SetupCMYLevels releases the array it is handed before storing a new
    // one. The caller owns the result and frees it with std::free.
    float* out = nullptr;
    int count = 0;
    ASSERT_EQ(SetupCMYLevels(&set, 1, out, count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<float>(out, out + count), (std::vector<float>{0, 40, 100}));
    // The old array is released and replaced.
    ASSERT_EQ(SetupCMYLevels(&set, 0, out, count), 0);
    EXPECT_EQ(SetupCMYLevels(&set, 2, out, count), -1);
    EXPECT_EQ(SetupCMYLevels(&set, -1, out, count), -1);
    // A step count of 0 must be refused as well. The count still reads 3 from the last successful
    // call, and the pointer must stay fit for the std::free below.
    set.mEntries[0].gridSteps[1] = 0;
    EXPECT_EQ(SetupCMYLevels(&set, 0, out, count), -1);
    EXPECT_EQ(count, 3);
    std::free(out);
}

// A black ramp whose L* falls as a power 2.2 of the ink left gives that power
// curve; corrected by the inverse power it comes back as the straight line.
TEST(Linearisation, PowerRampComesBackLinear)
{
    CollectData set;
    std::vector<ToolPatch> ramp;
    // Black 0 gives L* 100 and black 100 gives L* 0. With the darkest patch at 0, the stretch to
    // 0..100 changes nothing and the curve shows the plain power.
    for (int k = 0; k <= 100; k += 10)
        ramp.push_back({{0, 0, 0, float(k)}, {100.0f * std::pow(1.0f - k / 100.0f, 2.2f), 0, 0}, nullptr});
    MakeToolSet(&set, ramp, kSpaceCMYK, 4);

    auto curve = NewCurve();
    ASSERT_EQ(CollectKLin(curve.get(), &set), 0);
    ASSERT_EQ(curve->mNumPoints, 11);
    for (int k = 0; k < 11; ++k) {
        const float x = float(k) * 10.0f;
        EXPECT_EQ(curve->mX[k], x);
        EXPECT_NEAR(curve->mY[k], 100.0f * std::pow(x / 100.0f, 2.2f), 1e-3f);
    }

    // At x = 50 the ramp has L* 21.76, and 0.2176 to the power 1 / 2.2 is 0.5, so the point
    // returns to 50. The curve must be collected again because the correction changes the set, not
    // the curve.
    ASSERT_EQ(GammaCorrectLightness(&set, 1.0 / 2.2), 0);
    ASSERT_EQ(CollectKLin(curve.get(), &set), 0);
    for (int k = 0; k < 11; ++k)
        EXPECT_NEAR(curve->mY[k], curve->mX[k], 1e-3f);
    // The table of a straight line through (0, 0) and (100, 100) is the index.
    for (int i = 0; i < 256; i += 15)
        EXPECT_NEAR(curve->mTable[i], float(i), 0.6f) << i;
}

// The black ramp and the grey axis of FOGRA39L as the file holds them.
TEST(Linearisation, Fogra39BlackRampAndGreyAxis)
{
    std::unique_ptr<CollectData> set = ReadPackageFile(kFogra39File);
    // Stops the test here if the file could not be read, since the lines below dereference the
    // pointer.
    ASSERT_TRUE(set);
    ASSERT_EQ(set->mDeviceSpace, kSpaceCMYK);

    // 28 patches without colour ink, black 0 to 100; the darkest (black 100)
    // has L* 16, paper L* 95.
    auto kLin = NewCurve();
    // The divisor 84 below is 100 minus the darkest L* of 16, which puts paper at 79 * 100 / 84 =
    // 94.05 rather than at 100.
    ASSERT_EQ(CollectKLin(kLin.get(), set.get()), 0);
    ASSERT_EQ(kLin->mNumPoints, 28);
    EXPECT_EQ(kLin->mX[0], 0.0f);
    EXPECT_NEAR(kLin->mY[0], 0.0f, 1e-4f);
    EXPECT_EQ(kLin->mX[27], 100.0f);
    EXPECT_NEAR(kLin->mY[27], (95.0f - 16.0f) * 100.0f / 84.0f, 1e-3f);
    // Black 50 (L* 61.82) is the only point at x = 50.
    int at50 = -1;
    for (int k = 0; k < 28; ++k)
        if (kLin->mX[k] == 50.0f)
            at50 = k;
    // Must stop the test when no point was found, because -1 would index in front of the array.
    ASSERT_GE(at50, 0);
    EXPECT_NEAR(kLin->mY[at50], (61.82f - 16.0f) * 100.0f / 84.0f, 1e-3f);
    // Neighbouring points may share an x, so the order is checked with "greater or equal".
    for (int k = 1; k < 28; ++k)
        EXPECT_GE(kLin->mX[k], kLin->mX[k - 1]);

    // 12 equal-ink greys without black; the darkest (100 %) has L* 23.
    auto grey = NewCurve();
    ASSERT_EQ(CollectCMYLins(grey.get(), set.get()), 0);
    ASSERT_EQ(grey->mNumPoints, 12);
    EXPECT_EQ(grey->mX[0], 0.0f);
    EXPECT_EQ(grey->mX[11], 100.0f);
    EXPECT_NEAR(grey->mY[11], (95.0f - 23.0f) * 100.0f / 77.0f, 1e-3f);
    // 100 - 85 gives x = 15, and (29.42 - 23) * 100 / 77 gives about 8.34.
    EXPECT_EQ(grey->mX[1], 15.0f);   // the 85 % grey, L* 29.42
    EXPECT_NEAR(grey->mY[1], (29.42f - 23.0f) * 100.0f / 77.0f, 1e-3f);

    // Per black-ramp patch the grey of that black nearest to it: 28 points,
    // the darkest the 100 % grey at black 100 (L* 8.71), the lightest paper.
    auto kGrey = NewCurve();
    ASSERT_EQ(CollectCMYKLins(kGrey.get(), set.get()), 0);
    ASSERT_EQ(kGrey->mNumPoints, 28);
    EXPECT_EQ(kGrey->mX[0], 0.0f);
    EXPECT_NEAR(kGrey->mY[0], 0.0f, 1e-4f);
    EXPECT_EQ(kGrey->mX[27], 100.0f);
    EXPECT_NEAR(kGrey->mY[27], (95.0f - 8.71f) * 100.0f / (100.0f - 8.71f), 1e-3f);
}

} // namespace
