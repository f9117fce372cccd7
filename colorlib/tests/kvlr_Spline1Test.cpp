/*
 * Checks a cubic spline's results between, on and outside its knots, with natural and clamped
 * ends, and after its points change. The helper adds points in the order given and leaves out
 * init, so tests that skip init also show that apply works on a const spline, with natural ends.
 */
#include "kvlr_Spline1.h"

#include <gtest/gtest.h>

namespace {

kvlr_Spline1 spline(std::initializer_list<std::pair<double, double>> points)
{
    kvlr_Spline1 s;
    for (const auto& p : points)
        s.addPoint(p.first, p.second);
    return s;
}

struct SplineCase {
    const char* name;
    bool natural;
    double x;
    double scale;
    double expected;
};

// Points (0, 0), (0.5, 0.25), (1, 1): natural second derivatives 0, 3, 0,
// clamped ones 0, 6, -12.
const SplineCase kThreePoint[] = {
    {"natural 0.25", true, 0.25, 1, 0.078125},
    {"natural 0.75", true, 0.75, 1, 0.578125},
    {"natural below", true, -0.5, 1, -0.25},
    {"natural beyond", true, 1.5, 1, 1.75},
    {"natural knot", true, 0.5, 1, 0.25},
    {"natural scaled", true, 0.75, 2, 1.15625},
    {"clamped 0.25", false, 0.25, 1, 0.03125},
    {"clamped 0.75", false, 0.75, 1, 0.71875},
};

TEST(Spline1, ThreePointSpline)
{
    for (const SplineCase& c : kThreePoint) {
        SCOPED_TRACE(c.name);
        kvlr_Spline1 s = spline({{0, 0}, {0.5, 0.25}, {1, 1}});
        s.init(c.natural);
        // Worked case: 0.25 lies halfway to the knot at 0.5, so the chord gives 0.125; the natural
        // bend takes off 0.375 * 3 * 0.25 / 6 = 0.046875, which leaves 0.078125. The scale
        // multiplies this result, not x.
        EXPECT_NEAR(s.apply(c.x, c.scale), c.expected, 1e-7);
    }
}

TEST(Spline1, SinglePrecisionWeights)
{
    const kvlr_Spline1 s = spline({{0, 0}, {1, 1}});
    // Compared exactly, because the weight 0.3 is rounded to float; the 1e-7 tolerances elsewhere
    // leave room for that rounding.
    EXPECT_EQ(s.apply(0.3, 1), 0.30000001192092896);
    EXPECT_EQ(s.apply(0.3, 2), 0.6000000238418579);
}

TEST(Spline1, FlatTopAndEmptySplines)
{
    const kvlr_Spline1 s = spline({{0, 0}, {0.5, 1}, {1, 1}});
    // A plain natural cubic would swell to 1.09375 here; between two equal points the curve must
    // stay level.
    EXPECT_EQ(s.apply(0.75, 1), 1.0);
    EXPECT_EQ(s.apply(0.75, 0.5), 0.5);
    EXPECT_NEAR(s.apply(0.25, 1), 0.59375, 1e-7);

    // Without points x comes back unchanged and the scale is ignored.
    EXPECT_EQ(kvlr_Spline1().apply(0.42, 3), 0.42);
    // A single point is a constant curve.
    const kvlr_Spline1 one = spline({{0.3, 0.7}});
    EXPECT_EQ(one.apply(0.0, 1), 0.7);
    EXPECT_EQ(one.apply(5.0, 1), 0.7);
    EXPECT_EQ(one.x(0), 0.0);
}

TEST(Spline1, KnotsInversionAndChanges)
{
    kvlr_Spline1 s = spline({{1, 0.5}, {0, 0}, {2, 0.5}});
    EXPECT_EQ(s.size(), 3);
    EXPECT_EQ(s.x(2), 2.0);
    EXPECT_EQ(s.y(1), 0.5);
    EXPECT_EQ(s.x(5), 0.0);
    EXPECT_EQ(s.x(-1), 0.0);

    const kvlr_Spline1 inv = s.inverted();
    EXPECT_EQ(inv.size(), 2);
    EXPECT_EQ(inv.x(0), 0.0);
    EXPECT_EQ(inv.y(0), 0.0);
    // The points at x 1 and 2 share y 0.5, which can be an inverse knot only once; the larger x
    // wins.
    EXPECT_EQ(inv.x(1), 0.5);
    EXPECT_EQ(inv.y(1), 2.0);

    // A clamped spline keeps its ends until the points change.
    kvlr_Spline1 c = spline({{0, 0}, {0.5, 0.25}, {1, 1}});
    c.init(false);
    EXPECT_NEAR(c.apply(0.25, 1), 0.03125, 1e-7);
    kvlr_Spline1 copy = c;
    EXPECT_NEAR(copy.apply(0.25, 1), 0.03125, 1e-7);
    // Re-adding an existing point still counts as a change, so the ends fall back to natural.
    c.addPoint(1, 1);
    EXPECT_NEAR(c.apply(0.25, 1), 0.078125, 1e-7);
    c.removePoint(0.5);
    EXPECT_NEAR(c.apply(0.25, 1), 0.25, 1e-7);
    c.fill(QMap<double, double>{{0, 1}, {1, 0}});
    EXPECT_NEAR(c.apply(0.25, 1), 0.75, 1e-7);
    c.clear();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c.apply(0.25, 1), 0.25);
}

} // namespace
