/*
 * Checks a curve object that keeps a float table (mTable) and a 16-bit table (mTable16) of one
 * length against values worked out by hand. Construction fills both tables and reports through
 * err; the tests then change points, type or output limits, rebuild with mControls or mCompute,
 * and read the entries directly. Control coordinates and output limits are percentages, while
 * table values run up to mTableMax. The last tests cover copying, InvertCurves, FlipCurves and a
 * curve of length 0.
 */
#include "Curves.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

TEST(Curves, GammaCurve)
{
    // Starting at -1 makes the ASSERT below fail unless the constructor itself writes 0.
    short err = -1;
    Curves c(1, 2.2f, 256, 65535, &err);
    ASSERT_EQ(err, 0);
    for (long i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(c.mTable[i], i * 65535.0 / 255.0, 1e-2);
        // The exponent shows in the 16-bit table alone: entry 1 of mTable is 257, while here 65535
        // * (1/255)^2.2 is about 0.33 and rounds to 0.
        EXPECT_EQ(c.mTable16[i], (unsigned short)std::lround(65535.0 * std::pow(i / 255.0, 2.2)));
    }
}

TEST(Curves, DefaultCurveIsIdentity)
{
    const long lengths[] = {256, 1024, 4096, 65536};
    for (long length : lengths) {
        SCOPED_TRACE(length);
        short err = -1;
        Curves c(length, &err);
        ASSERT_EQ(err, 0);
        // A gamma of -1 marks a curve defined by control points instead of an exponent.
        EXPECT_EQ(c.mGamma, -1.0f);
        EXPECT_EQ(c.mNumPoints, 5);
        for (long i = 0; i < length; ++i) {
            // Longer tables carry small averaging steps where segments join.
            if (length == 256)
                ASSERT_EQ(c.mTable16[i], i) << i;
            else
                ASSERT_NEAR(c.mTable16[i], i, 0.002 * length) << i;
        }
    }
}

TEST(Curves, FlatStartAndEnd)
{
    short err = -1;
    Curves c(101, &err);
    ASSERT_EQ(err, 0);
    float x[] = {20.0f, 60.0f};
    float y[] = {30.5f, 80.0f};
    // With 101 entries a percentage equals its table index, so x = 20 and x = 60 are entries 20
    // and 60.
    c.mControls(x, y, 2);
    // Start: the whole part of the first y, scaled (table maximum 100).
    for (long i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(c.mTable[i], 30.0f) << i;
    // End: the last point's value from its index on.
    for (long i = 60; i < 101; ++i)
        EXPECT_FLOAT_EQ(c.mTable[i], 80.0f) << i;
    // In between the curve rises monotonically.
    for (long i = 22; i < 60; ++i)
        EXPECT_GE(c.mTable[i], c.mTable[i - 1]) << i;
}

TEST(Curves, Interpolate)
{
    short err = -1;
    Curves c(1, 1.0f, 16, &err);
    ASSERT_EQ(err, 0);
    for (long i = 0; i < 16; ++i)
        c.mTable[i] = float(i * i);
    // A quarter of the way from entry 2 (4) to entry 3 (9) gives 5.25. The squares make
    // neighbouring steps unequal, so a wrong neighbour or weight changes the result.
    EXPECT_FLOAT_EQ(c.mInterpolate(2.25f), 0.75f * 4.0f + 0.25f * 9.0f);
    EXPECT_FLOAT_EQ(c.mInterpolate(15.5f), 225.0f);
    // Outside the table the ends are held.
    EXPECT_FLOAT_EQ(c.mInterpolate(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(c.mInterpolate(40.0f), 225.0f);
}

TEST(Curves, SwitchingFromGammaKeepsOutputRange)
{
    short err = -1;
    Curves c(1, 1.0f, 256, &err);
    ASSERT_EQ(err, 0);
    c.mOutMin = 20.0f;
    c.mOutMax = 80.0f;
    c.mCompute();
    EXPECT_EQ(c.mOutMin, 20.0f);
    // Leaving the gamma type must reset mGamma but keep the limits set above: 20 and 80 percent of
    // 255 are the 51 and 204 expected at the ends.
    c.mType = 0;
    c.mCompute();
    EXPECT_EQ(c.mGamma, -1.0f);
    EXPECT_EQ(c.mTable16[0], 51);
    EXPECT_EQ(c.mTable16[255], 204);
    EXPECT_EQ(c.mTable16[128], 128);
}

// The 16-bit table holds values within 0..mTableMax.
void ExpectInsideTables(const Curves& c)
{
    // The entries are unsigned, so the upper bound is enough. A failed ASSERT leaves just this
    // helper; the calling test carries on.
    for (long i = 0; i < c.mLength; ++i)
        ASSERT_LE(c.mTable16[i], c.mTableMax) << i;
}

TEST(Curves, OutOfRangeControlPointsStayInsideTables)
{
    struct Case {
        const char* name;
        float x[3];
        float y[3];
    };
    const Case cases[] = {
        {"negative x", {-50.0f, 50.0f, 100.0f}, {0.0f, 50.0f, 100.0f}},
        {"x beyond range", {0.0f, 120.0f, 400.0f}, {0.0f, 50.0f, 100.0f}},
        {"all far left", {-900.0f, -500.0f, -100.0f}, {10.0f, 50.0f, 90.0f}},
        {"y beyond range", {0.0f, 50.0f, 100.0f}, {-500.0f, 900.0f, 1e30f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        short err = -1;
        Curves curve(256, &err);
        ASSERT_EQ(err, 0);
        float x[3], y[3];
        // Working copies keep the const cases unchanged, whatever mControls does with its
        // arguments.
        memcpy(x, c.x, sizeof x);
        memcpy(y, c.y, sizeof y);
        curve.mControls(x, y, 3);
        ExpectInsideTables(curve);
        // The same points go through the global Bezier computation too, which has to respect the
        // table range on its own.
        curve.mCompute(true);
        ExpectInsideTables(curve);
    }

    // More points than the curve holds are cut to its capacity.
    short err = -1;
    Curves curve(256, &err);
    float x[150], y[150];
    for (int i = 0; i < 150; ++i) {
        x[i] = float(i);
        y[i] = float(i);
    }
    curve.mControls(x, y, 150);
    EXPECT_EQ(curve.mNumPoints, kMaxCurvePoints);
    ExpectInsideTables(curve);
    // A point count beyond the arrays is held to them.
    curve.mNumPoints = 3000;
    // Setting mNumPoints directly bypasses the cut made in mControls, so mCompute must limit the
    // count itself before it reads the points.
    curve.mCompute();
    ExpectInsideTables(curve);
    curve.mCompute(true);
    ExpectInsideTables(curve);
    EXPECT_NEAR(curve.mTable[100], 100.0f, 1.0f); // the identity points
}

TEST(Curves, TableMaximumAbove16BitsClamps)
{
    short err = -1;
    Curves c(1, 1.0f, 16, 100000, &err);
    ASSERT_EQ(err, 0);
    // The straight line would end at 100000. Wrapped to 16 bits that would be 34464, a dark value
    // at the bright end, so it has to saturate.
    EXPECT_EQ(c.mTable16[15], 65535);
    EXPECT_EQ(c.mTable16[0], 0);
}

TEST(Curves, CopyGrowsShorterDestination)
{
    short err = -1;
    Curves src(1, 2.2f, 1024, 65535, &err);
    ASSERT_EQ(err, 0);
    Curves dst(16, &err);
    ASSERT_EQ(err, 0);
    // The copy runs from src into the argument, whose 16-entry tables must be enlarged before 1024
    // entries fit.
    ASSERT_EQ(src.mCopy(&dst), 0);
    EXPECT_EQ(dst.mLength, 1024);
    EXPECT_EQ(dst.mType, 1);
    EXPECT_EQ(dst.mGamma, 2.2f);
    EXPECT_EQ(dst.mTableMax, 15.0f);   // not copied
    EXPECT_EQ(memcmp(dst.mTable16, src.mTable16, 1024 * sizeof(unsigned short)), 0);
    EXPECT_EQ(memcmp(dst.mTable, src.mTable, 1024 * sizeof(float)), 0);
}

TEST(Curves, InvertAndFlip)
{
    short err = -1;
    Curves a(1, 2.2f, 256, 255, &err);
    ASSERT_EQ(err, 0);
    Curves b(256, &err);
    ASSERT_EQ(err, 0);
    Curves* src[] = {&a};
    Curves* dst[] = {&b};
    // On success this returns 256, the table length here, whereas FlipCurves returns 0.
    EXPECT_EQ(InvertCurves(src, dst, 1), 256);
    for (long i = 0; i < 256; ++i)
        EXPECT_EQ(b.mTable16[i], 255 - a.mTable16[i]) << i;
    for (short k = 0; k < a.mNumPoints; ++k) {
        // The table is complemented, but the control points trade their x and y instead.
        EXPECT_EQ(b.mX[k], a.mY[k]);
        EXPECT_EQ(b.mY[k], a.mX[k]);
    }

    // Flipping twice gives the curve back.
    unsigned short before[256];
    memcpy(before, a.mTable16, sizeof before);
    float bx[kMaxCurvePoints + 1];
    // Copies kMaxCurvePoints + 1 floats, so mX must hold at least that many.
    memcpy(bx, a.mX, sizeof bx);
    Curves* curves[] = {&a};
    ASSERT_EQ(FlipCurves(curves, 1), 0);
    EXPECT_EQ(a.mTable16[0], 255 - before[255]);
    // A flip reverses the order and complements the values: entry 200 takes 255 minus old entry
    // 55. Doing so twice restores each table entry exactly.
    EXPECT_EQ(a.mTable16[200], 255 - before[55]);
    ASSERT_EQ(FlipCurves(curves, 1), 0);
    EXPECT_EQ(memcmp(before, a.mTable16, sizeof before), 0);
    for (short k = 0; k < a.mNumPoints; ++k)
        EXPECT_FLOAT_EQ(a.mX[k], bx[k]);
}

TEST(Curves, GlobalBezierOfEvenCollinearPointsIsIdentity)
{
    short err = -1;
    Curves c(256, &err);
    ASSERT_EQ(err, 0);
    // The computation must not print anything for these well-formed points.
    testing::internal::CaptureStderr();
    c.mCompute(true);
    EXPECT_TRUE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(c.mGamma, -1.0f);
    for (long i = 0; i < 256; ++i)
        EXPECT_NEAR(c.mTable16[i], i, 1) << i;
}

TEST(Curves, EmptyLengthReportsNoMemory)
{
    // Starts at 0 here, so that the error code must come from the constructor.
    short err = 0;
    Curves c(0, &err);
    EXPECT_EQ(err, -108);
    // A curve without tables must still accept these calls, and interpolation then yields 0.
    c.mCompute();
    c.mCompute(true);
    EXPECT_EQ(c.mInterpolate(3.0f), 0.0f);
}
