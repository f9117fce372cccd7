/*
 * Exercises three sets of numeric helpers: piecewise linear table lookup, conversion between
 * luminance and JND index, and the Spin2Spex correction of spectra. Inputs are built by hand, so
 * the expected numbers can be worked out on paper. Much of the checking is at the edges: empty
 * tables, positions outside the range, counts or wavelengths larger than a record holds, and a
 * search target that is never reached.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "GrayscaleJND.h"
#include "SpecularCorrection.h"
#include "TableLookup.h"

TEST(TableLookup, FloatLut)
{
    FLOAT_LUT lut = {};
    lut.count = 4;
    lut.pairs[0] = {0.0f, 10.0f};
    lut.pairs[1] = {10.0f, 20.0f};
    lut.pairs[2] = {20.0f, 20.0f};
    lut.pairs[3] = {40.0f, 60.0f};
    struct Case {
        float x, y;
    };
    // Between pairs the result is linear: x = 30 lies halfway from 20 to 40, giving 20 + 0.5 * 40
    // = 40. Outside the pairs the nearest end value holds.
    const Case cases[] = {{-5.0f, 10.0f}, {0.0f, 10.0f}, {5.0f, 15.0f},  {10.0f, 20.0f},
                          {15.0f, 20.0f}, {30.0f, 40.0f}, {40.0f, 60.0f}, {99.0f, 60.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Interpolate_1D_Float(c.x, &lut), c.y) << c.x;

    lut.count = 1;
    // A single pair has no segment to interpolate on, so its y is returned on both sides of its x.
    EXPECT_FLOAT_EQ(Interpolate_1D_Float(-1.0f, &lut), 10.0f);
    EXPECT_FLOAT_EQ(Interpolate_1D_Float(5.0f, &lut), 10.0f);
    lut.count = 0;
    EXPECT_EQ(Interpolate_1D_Float(5.0f, &lut), 0.0f);
    // A count beyond the capacity reads only the pairs the table holds.
    lut.count = 30000;
    for (int i = 0; i < kMaxLutPairs; ++i)
        lut.pairs[i] = {float(i), float(2 * i)};
    EXPECT_FLOAT_EQ(Interpolate_1D_Float(1000.0f, &lut), 2.0f * (kMaxLutPairs - 1));
}

TEST(TableLookup, ShortTables)
{
    short values[] = {0, 100, 300, 600};
    unsigned short uvalues[] = {0, 100, 300, 600};
    struct Case {
        float x, y;
    };
    // Here x is a position in index units: 1.25 gives 100 + 0.25 * (300 - 100) = 150.
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 50.0f}, {1.25f, 150.0f}, {3.0f, 600.0f}, {2.5f, 450.0f},
                          {7.0f, 600.0f},   // beyond the end holds the last value
                          {-2.0f, 0.0f}};   // negative positions clamp to the first
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_FLOAT_EQ(Interpolate_1D_LUT(c.x, values, 4), c.y);
        EXPECT_FLOAT_EQ(CS_Interpolate_1D_LUT(c.x, uvalues, 4, 0), c.y);
    }
    EXPECT_EQ(Interpolate_1D_LUT(1.0f, values, 0), 0.0f);
}

TEST(GrayscaleJND, PublishedValues)
{
    EXPECT_NEAR(Luminance2JND(1.0f), 71.498f, 1e-3);
    EXPECT_NEAR(Luminance2JND(4000.0f), 1023.2f, 0.1f);
    EXPECT_NEAR(Luminance2JND(0.05f), 1.03f, 0.01f);
    EXPECT_EQ(Luminance2JND(0.0f), 0.0f);
    EXPECT_EQ(Luminance2JND(-3.0f), 0.0f);

    EXPECT_FLOAT_EQ(JND2Luminance(0), 0.01f);
    EXPECT_FLOAT_EQ(JND2Luminance(-20), 0.01f);
    // Round trip on the 0.01 grid: the index is reached, one step less does not reach it.
    const int indices[] = {72, 300, 600};
    for (int j : indices) {
        SCOPED_TRACE(j);
        const float lum = JND2Luminance(j);
        EXPECT_GE(Luminance2JND(lum), float(j));
        // The step back is 0.011 rather than 0.01, so float rounding cannot leave the value on the
        // same grid point.
        EXPECT_LT(Luminance2JND(lum - 0.011f), float(j));
    }
    EXPECT_NEAR(JND2Luminance(72), 1.01f, 0.011f);
}

TEST(GrayscaleJND, SearchStopsBeyondTheStandardRange)
{
    // The function never reaches 2000; the search ends at its upper end.
    const float lum = JND2Luminance(2000);
    EXPECT_GE(lum, 3999.0f);
    EXPECT_LE(lum, 4001.0f);
}

TEST(GrayscaleJND, DeviceFraction)
{
    EXPECT_NEAR(Device2LumJND(1.0f, 100.0f, 1.0f), 100.0f, 0.6f);
    const float lowEnd = Device2LumJND(0.0f, 100.0f, 1.0f);
    EXPECT_NEAR(lowEnd, 1.0f, 0.02f);
    const float mid = Device2LumJND(0.5f, 100.0f, 1.0f);
    // The search takes an integer index, so the mean of the two end indices is truncated before
    // comparing.
    const float target = std::trunc((Luminance2JND(100.0f) + Luminance2JND(1.0f)) / 2.0f);
    EXPECT_GE(Luminance2JND(mid), target);
    EXPECT_LT(Luminance2JND(mid - 0.011f), target);
}

TEST(SpecularCorrection, TableAndCorrection)
{
    EXPECT_STREQ(Spin2Spex_tbl.name, "Spin2Spex");
    EXPECT_EQ(Spin2Spex_tbl.start, 380);
    EXPECT_EQ(Spin2Spex_tbl.end, 780);
    EXPECT_FLOAT_EQ(Spin2Spex_tbl.coeffs[0], 3.57f);
    // With a spacing of 5, the range 380 to 780 ends at index 80.
    EXPECT_FLOAT_EQ(Spin2Spex_tbl.coeffs[80], 3.75f);

    SPECTRUM src = {};
    src.start = 380;
    src.end = 730;
    src.step = 10;
    for (int i = 0; i < 36; ++i)
        src.values[i] = 50.0;
    SPECTRUM dst = {};
    EXPECT_EQ(Spin2Spex(&src, &dst), 0);
    EXPECT_EQ(dst.start, 380);
    EXPECT_EQ(dst.end, 730);
    // Coefficients are percentages taken off: 50 * (100 - 3.57) / 100 = 48.215.
    EXPECT_NEAR(dst.values[0], 50.0 * 0.9643, 1e-5);
    EXPECT_NEAR(dst.values[35], 50.0 * 0.9625, 1e-5);
    EXPECT_NEAR(dst.values[(550 - 380) / 10], 50.0 * (100 - 3.66) / 100, 1e-5);

    // Outside the table's range values are copied unchanged.
    SPECTRUM wide = {};
    wide.start = 340;
    wide.end = 400;
    wide.step = 5;
    // 340 to 400 in steps of 5 makes 13 values; index 0 lies below the table and index 12 is
    // wavelength 400, inside it.
    for (int i = 0; i < 13; ++i)
        wide.values[i] = 10.0;
    Spin2Spex(&wide, &dst);
    EXPECT_EQ(dst.values[0], 10.0);
    EXPECT_NEAR(dst.values[12], 10.0 * 0.9643, 1e-5);

    // A header claiming more than the record holds is copied, not walked.
    wide.end = 9000;
    Spin2Spex(&wide, &dst);
    // The previous call left 9.643 here, so 10 proves that this call rewrote the value without
    // correcting it.
    EXPECT_EQ(dst.values[12], 10.0);
}

TEST(SpecularCorrection, FarOffWavelengthsAreCopied)
{
    SPECTRUM src = {};
    src.start = -2000000000;
    // A span of 350 in steps of 5 gives 71 values, so only the position of the range is unusual,
    // not its length.
    src.end = src.start + 350;
    src.step = 5;
    for (int i = 0; i < 71; ++i)
        src.values[i] = 42.0;
    SPECTRUM dst = {};
    EXPECT_EQ(Spin2Spex(&src, &dst), 0);
    EXPECT_EQ(dst.values[70], 42.0);
}
