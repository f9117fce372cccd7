/*
 * Checks kvlr_BezierLut, which turns curve points given in percent into two results: an integer
 * table read with table() and a finer curve on 0 to 1 read with apply(). Both are built from the
 * same points, but rounding, gamma and the maximum value show in the integer table, so the tests
 * compare the two side by side. Tables are kept between reads and must follow each change of
 * points or length. The remaining tests cover unusable settings, points outside the range and the
 * static Bezier functions.
 */
#include "kvlr_BezierLut.h"

#include <climits>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// Uses the default settings: 256 entries with a maximum of 255. Points are x, y pairs in percent.
kvlr_BezierLut curve(std::initializer_list<std::pair<double, double>> points)
{
    kvlr_BezierLut lut;
    for (const auto& p : points)
        lut.addPoint(p.first, p.second);
    return lut;
}

TEST(BezierLut, IdentityCurveGivesIdentityTable)
{
    const kvlr_BezierLut lut = curve({{0, 0}, {100, 100}});
    const int* t = lut.table();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i) << "entry " << i;
    // 0.498713 is 127.17 on the 255 scale, a little below the exact 127.5. Rounding hides this lag
    // in the integer table, where 127.713 still becomes 128.
    EXPECT_NEAR(lut.apply(0.5), 0.498713, 1e-6);
    EXPECT_EQ(lut.apply(0.0), 0.0);
    EXPECT_EQ(lut.apply(1.0), 1.0);
    // The double table lags behind the identity.
    EXPECT_NEAR(lut.apply(1.0 / 255.0) * 255.0, 0.8846, 1e-4);
    EXPECT_NEAR(lut.apply(128.0 / 255.0) * 255.0, 127.713, 1e-3);
    // Out-of-range inputs read the end entries.
    EXPECT_EQ(lut.apply(-3.0), lut.apply(0.0));
    EXPECT_EQ(lut.apply(7.0), lut.apply(1.0));
}

TEST(BezierLut, ThreePointCurve)
{
    const kvlr_BezierLut lut = curve({{0, 0}, {50, 25}, {100, 100}});
    // The entries rise by about half a step each, the slope 25 / 50 of the first segment.
    const int expected[] = {0, 0, 1, 1, 2, 2, 3, 3, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(lut.table()[i], expected[i]) << "entry " << i;
    // Entry 128 is just past the middle point, and 25% of 255 is 63.75, which rounds to 64.
    EXPECT_EQ(lut.table()[128], 64);
    // The straight line would give 0.125 here; the curve bends below it on its way to the steeper
    // second half.
    EXPECT_NEAR(lut.apply(0.25), 0.101467, 1e-6);
}

// In the first check 0.7% of 255 would be 1.785 and round to 2, so the expected 0 shows the
// truncation.
TEST(BezierLut, LeadingAndTrailingFill)
{
    // The first y is truncated to a whole percent before the leading fill.
    EXPECT_EQ(curve({{0, 0.7}, {100, 100}}).table()[0], 0);

    const kvlr_BezierLut lut = curve({{20, 10}, {80, 90}});
    // x = 20% falls on entry 51, so entries 0 to 50 hold the first point's y: 10% of 255 is 25.5,
    // stored as 26 in the integer table.
    for (int i = 0; i <= 50; ++i) {
        ASSERT_NEAR(lut.apply(i / 255.0) * 255.0, 25.5, 1e-9) << "entry " << i;
        ASSERT_EQ(lut.table()[i], 26) << "entry " << i;
    }
    EXPECT_NE(lut.apply(51 / 255.0) * 255.0, 25.5);
    // x = 80% falls on entry 204, and from there on the last y is held: 90% of 255 is 229.5,
    // stored as 230.
    for (int i = 204; i < 256; ++i) {
        ASSERT_NEAR(lut.apply(i / 255.0) * 255.0, 229.5, 1e-9) << "entry " << i;
        ASSERT_EQ(lut.table()[i], 230) << "entry " << i;
    }
}

TEST(BezierLut, GammaMode)
{
    // The arguments are mode, gamma, table length and maximum value.
    kvlr_BezierLut lut(1, 2.2, 256, 255);
    lut.addPoint(0, 0);
    lut.addPoint(100, 100);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(lut.table()[i], int(std::floor(255.0 * std::pow(i / 255.0, 2.2) + 0.5))) << "entry " << i;
    EXPECT_EQ(lut.table()[128], 56);
    // Gamma shapes the integer table only: apply() returns its input here, without the lag seen in
    // the default mode.
    for (double x : {0.0, 0.1, 0.37, 0.5, 1.0})
        EXPECT_NEAR(lut.apply(x), x, 1e-12);
}

TEST(BezierLut, SixteenBitTransferTable)
{
    // The shape the jobs use for the profile's transfer function.
    kvlr_BezierLut lut = curve({{0, 0}, {100, 100}});
    lut.setTableLength(256);
    lut.setMaxTableValue(65535);
    lut.compute();
    const int* t = lut.table();
    // Rounding to integers must not produce a falling step anywhere.
    for (int i = 1; i < 256; ++i)
        ASSERT_GE(t[i], t[i - 1]);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 65535);
}

TEST(BezierLut, CacheFollowsChanges)
{
    kvlr_BezierLut lut = curve({{0, 0}, {100, 100}});
    const double before = lut.apply(0.5);
    lut.setTableLength(256); // unchanged: the table stays
    EXPECT_EQ(lut.table()[255], 255);
    // A new length has to discard the kept tables. The finer table also moves apply(0.5), hence
    // the inequality below.
    lut.setTableLength(1024);
    EXPECT_EQ(lut.tableLength(), 1024);
    // Length and maximum are independent: with 1024 entries the last one is still 255.
    EXPECT_EQ(lut.table()[1023], 255);
    EXPECT_NE(lut.apply(0.5), before);

    // The tables have already been built at this point, so the new point takes effect only if
    // adding it invalidates them.
    lut.addPoint(50, 80);
    EXPECT_GT(lut.apply(0.5), 0.7);
    // Points are removed by their x value, not by index.
    lut.removePoint(50);
    EXPECT_LT(lut.apply(0.5), 0.6);

    // Copies carry points and tables.
    kvlr_BezierLut copy;
    copy = lut;
    EXPECT_EQ(copy.apply(0.5), lut.apply(0.5));
    EXPECT_EQ(copy.size(), 2);
}

TEST(BezierLut, NoCurveWithFewerThanTwoPoints)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        kvlr_BezierLut lut(mode, 1.0, 256, 255);
        EXPECT_TRUE(lut.isEmpty());
        EXPECT_EQ(lut.apply(0.5), 0.0);
        lut.addPoint(40, 60);
        EXPECT_EQ(lut.apply(0.5), 0.0);
        // With a single point even the coordinate getters give 0, although 40 and 60 were stored.
        EXPECT_EQ(lut.x(0), 0.0);
        EXPECT_EQ(lut.y(0), 0.0);
        // An explicit compute() does not turn one point into a curve.
        lut.compute();
        EXPECT_EQ(lut.apply(0.5), 0.0);
    }
    kvlr_BezierLut zeroMax(0, 1.0, 256, 0);
    zeroMax.addPoint(0, 0);
    zeroMax.addPoint(100, 100);
    EXPECT_EQ(zeroMax.apply(0.5), 0.0);
    // A single integer argument is the table length, not the mode, so this curve has two points
    // but no table to fill.
    kvlr_BezierLut noLength(0);
    noLength.addPoint(0, 0);
    noLength.addPoint(100, 100);
    EXPECT_EQ(noLength.apply(0.5), 0.0);
}

TEST(BezierLut, KnotsAndConstructors)
{
    // QMap orders by key, so the order of the initialiser does not matter and index 1 is x = 50.
    const kvlr_BezierLut lut(QMap<double, double>{{50, 25}, {0, 0}, {100, 100}});
    EXPECT_EQ(lut.size(), 3);
    EXPECT_EQ(lut.x(1), 50.0);
    EXPECT_EQ(lut.y(1), 25.0);
    // An index one past the end or below 0 gives 0 instead of an error.
    EXPECT_EQ(lut.x(3), 0.0);
    EXPECT_EQ(lut.x(-1), 0.0);

    // This constructor also sets the maximum to one less than the length, as the last entry 1023
    // shows.
    kvlr_BezierLut n(1024);
    n.addPoint(0, 0);
    n.addPoint(100, 100);
    EXPECT_EQ(n.tableLength(), 1024);
    EXPECT_EQ(n.table()[1023], 1023);
}

TEST(BezierLut, PointsOutsideTheRangeStayInsideTheTable)
{
    // Points left of the table, far outside it on both sides, and right of it:
    // no write outside the table (the sanitizer build checks); the table holds
    // the last point's value, the middle of the line between the two points,
    // and the first point's value.
    struct Case {
        QMap<double, double> points;
        double value;
    };
    // In the second case the line is so long that 0 to 100 percent covers almost none of its rise,
    // so the whole table sits at the middle value 0.5.
    const Case cases[] = {{{{-50, 0}, {-10, 100}}, 1.0}, {{{-1e300, 0}, {1e300, 100}}, 0.5}, {{{150, 10}, {400, 90}}, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const kvlr_BezierLut lut(c.points);
        for (double x : {0.0, 0.5, 1.0})
            EXPECT_NEAR(lut.apply(x), c.value, 0.005) << x;
        EXPECT_NEAR(lut.table()[0], c.value * 255, 1.0);
        EXPECT_NEAR(lut.table()[255], c.value * 255, 1.0);
    }
}

TEST(BezierLut, BezierFunctions)
{
    EXPECT_EQ(kvlr_BezierLut::Factorial(0), 1);
    EXPECT_EQ(kvlr_BezierLut::Factorial(5), 120);
    EXPECT_EQ(kvlr_BezierLut::Factorial(-4), 1);
    // 12! is the largest factorial that fits a 32-bit int; 13! is 6227020800, so the result stops
    // at INT_MAX.
    EXPECT_EQ(kvlr_BezierLut::Factorial(12), 479001600);
    EXPECT_EQ(kvlr_BezierLut::Factorial(13), INT_MAX);

    double xs[4] = {0, 1, 2, 3};
    double ys[4] = {0, 1, 0, 1};
    double bx = 0, by = 0, cx = 0, cy = 0;
    // The cubic version and the general one must agree, including at both ends of the parameter
    // range.
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        kvlr_BezierLut::BezFunc4(t, xs, ys, &bx, &by);
        kvlr_BezierLut::BezFunc(4, t, xs, ys, &cx, &cy);
        EXPECT_NEAR(bx, cx, 1e-12);
        EXPECT_NEAR(by, cy, 1e-12);
    }
    // At 0.5 the weights are 1, 3, 3, 1 over 8: x = (3 + 6 + 3) / 8 = 1.5 and y = (3 + 1) / 8 =
    // 0.5.
    kvlr_BezierLut::BezFunc4(0.5, xs, ys, &bx, &by);
    EXPECT_DOUBLE_EQ(bx, 1.5);
    EXPECT_DOUBLE_EQ(by, 0.5);

    // A straight line of 30 control points (more than 32-bit factorials allow):
    // the Bernstein weights still sum to 1, so the curve stays on the line.
    double lx[30], ly[30];
    for (int i = 0; i < 30; ++i) {
        lx[i] = i;
        ly[i] = 2.0 * i;
    }
    // The first argument counts points, so the degree is 29 and x is 29 * 0.25 = 7.25.
    kvlr_BezierLut::BezFunc(30, 0.25, lx, ly, &bx, &by);
    EXPECT_NEAR(bx, 29 * 0.25, 1e-9);
    EXPECT_NEAR(by, 2 * 29 * 0.25, 1e-9);
    // With no points the outputs are set to 0, not left at the values of the previous call.
    kvlr_BezierLut::BezFunc(0, 0.25, lx, ly, &bx, &by);
    EXPECT_EQ(bx, 0.0);
    EXPECT_EQ(by, 0.0);
}

} // namespace
