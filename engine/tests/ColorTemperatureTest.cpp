/*
 * Checks the conversions between chromaticity, colour temperature and tint against fixed values,
 * against LittleCMS and against each other. The Robertson functions take XYZ one way and give xyY
 * the other, so a small helper joins them and lets a temperature and tint make the round trip. The
 * tests share no state, and where both libraries handle a white, each gets the same chromaticity.
 */
#include "ColorTemperature.h"

#include <cmath>

#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

// Scales the chromaticity to luminance Y, so y must not be 0. For example (0.3127, 0.3290, 100)
// gives X = 31.27 / 0.3290 = 95.05 and Z = 35.83 / 0.3290 = 108.9.
XYZCol FromxyY(const xyYCol& c)
{
    return {c.Y * c.x / c.y, c.Y, c.Y * (1.0f - c.x - c.y) / c.y};
}

} // namespace

TEST(ColorTemperature, McCamyAndTableCases)
{
    float K = 0.0f;
    xy2Kbb(0.3127f, 0.3290f, &K);
    EXPECT_NEAR(K, 6505.0f, 5.0f);
    double Kd = 0.0;
    xy2KD(0.3127, 0.3290, &Kd);
    EXPECT_NEAR(Kd, K, 0.05);

    struct Case {
        const char* name;
        float x;
        float K;
        float tolerance;
    };
    // The two ends behave differently: an x beyond the warm end stays at 2000 K, while one beyond
    // the cold end goes on along a line. There 0.2657 is 0.004 below the last row and adds 1000 K
    // to 12000 K.
    const Case xToK[] = {
        {"between 7000 and 7500 K", 0.30f, 7428.6f, 0.5f},
        {"beyond the warm end", 0.60f, 2000.0f, 0.0f},
        {"first row", 0.5267f, 2000.0f, 0.0f},
        {"a row", 0.3457f, 5000.0f, 0.01f},
        {"last row", 0.2697f, 12000.0f, 0.01f},
        {"extrapolated beyond the cold end", 0.2657f, 13000.0f, 1.0f},
    };
    for (const Case& c : xToK) {
        SCOPED_TRACE(c.name);
        // The y argument is 0 for each case, so the expected temperatures must follow from x
        // alone.
        xy2K(c.x, 0.0f, &K);
        EXPECT_NEAR(K, c.K, c.tolerance);
    }

    struct KCase {
        float K, x, y;
    };
    // This direction holds the end points at both ends: 1500 K gives the 2000 K point and 15000 K
    // the 12000 K one. A temperature above 12000 K therefore does not survive a round trip through
    // xy2K.
    const KCase kToXy[] = {
        {1500.0f, 0.5267f, 0.4133f}, {2000.0f, 0.5267f, 0.4133f}, {15000.0f, 0.2697f, 0.2808f},
        {12000.0f, 0.2697f, 0.2808f}, {6500.0f, 0.3128f, 0.3292f}, {6750.0f, 0.3091f, 0.3254f},
        {9400.0f, 0.2833f, 0.2944f},
    };
    for (const KCase& c : kToXy) {
        SCOPED_TRACE(c.K);
        float x = 0.0f, y = 0.0f;
        K2xy(c.K, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-4);
        EXPECT_NEAR(y, c.y, 1e-4);
    }
}

TEST(ColorTemperature, DaylightLocusAgreesWithLittleCMS)
{
    // The values of -1 cannot be chromaticities, so finding them again shows that a refused
    // temperature leaves both outputs untouched.
    double x = -1.0, y = -1.0;
    EXPECT_FALSE(DK2xy(2999.0, &x, &y));
    EXPECT_FALSE(DK2xy(25001.0, &x, &y));
    EXPECT_EQ(x, -1.0);
    EXPECT_EQ(y, -1.0);
    ASSERT_TRUE(DK2xy(6504.0, &x, &y));
    EXPECT_NEAR(x, 0.3127, 1e-4);
    EXPECT_NEAR(y, 0.3291, 1e-4);
    // LittleCMS gives the same locus from 4000 K on.
    for (double K = 4000.0; K <= 25000.0; K += 500.0) {
        // Steps of 500 are exact in double, so the loop does reach 25000 K, which is still
        // accepted while 25001 K is refused.
        SCOPED_TRACE(K);
        cmsCIExyY ref;
        ASSERT_TRUE(cmsWhitePointFromTemp(&ref, K));
        ASSERT_TRUE(DK2xy(K, &x, &y));
        EXPECT_NEAR(x, ref.x, 1e-9);
        EXPECT_NEAR(y, ref.y, 1e-9);
    }
}

TEST(ColorTemperature, RobertsonAgreesWithLittleCMS)
{
    const struct {
        const char* name;
        double x, y;
    } whites[] = {
        {"D65", 0.3127, 0.3290}, {"D50", 0.3457, 0.3585}, {"A", 0.4476, 0.4074}, {"D75", 0.2990, 0.3149},
        {"F2", 0.3721, 0.3751}, {"9300 K", 0.2848, 0.2932},
    };
    for (const auto& w : whites) {
        SCOPED_TRACE(w.name);
        // Y is 1 here and 100 in the XYZ below; the temperature depends on the chromaticity alone,
        // so the scales need not match.
        const cmsCIExyY xyY = {w.x, w.y, 1.0};
        double lcms = 0.0;
        ASSERT_TRUE(cmsTempFromWhitePoint(&lcms, &xyY));
        XYZCol xyz = FromxyY({float(w.x), float(w.y), 100.0f});
        double K = 0.0, tint = 0.0;
        PlanckStrahlungsTemperaturRobertson(K, tint, &xyz);
        EXPECT_NEAR(K, lcms, 0.05);
    }
    XYZCol d65 = FromxyY({0.3127f, 0.3290f, 100.0f});
    double K = 0.0, tint = 0.0;
    PlanckStrahlungsTemperaturRobertson(K, tint, &d65);
    EXPECT_NEAR(K, 6504.0, 5.0);

    // Tint is 3000 x the published distance from the Planckian locus in the
    // 1960 UCS (Duv, positive above the locus, towards green): the daylight
    // whites (LittleCMS's daylight locus) lie about 0.0032 above it,
    // illuminant A on it.
    const struct {
        const char* name;
        double K;
        bool daylight;
        double duv;
    } published[] = {
        {"D50", 5003.0, true, 0.0033}, {"D65", 6504.0, true, 0.0032}, {"A", 2856.0, false, 0.0},
    };
    for (const auto& w : published) {
        SCOPED_TRACE(w.name);
        cmsCIExyY xyY = {0.0, 0.0, 1.0};
        // Illuminant A is no daylight, and its 2856 K lies below the 4000 K at which LittleCMS's
        // locus begins, so its chromaticity is set directly.
        if (w.daylight) {
            ASSERT_TRUE(cmsWhitePointFromTemp(&xyY, w.K));
        } else {
            // Illuminant A, CIE 15.
            xyY.x = 0.44757;
            xyY.y = 0.40745;
        }
        XYZCol xyz = FromxyY({float(xyY.x), float(xyY.y), 100.0f});
        PlanckStrahlungsTemperaturRobertson(K, tint, &xyz);
        EXPECT_NEAR(K, w.K, 0.002 * w.K);
        // For D50 the expected tint is 3000 x 0.0033 = 9.9; the tolerance of 0.5 is about 0.00017
        // in Duv.
        EXPECT_NEAR(tint, 3000.0 * w.duv, 0.5);
    }
}

TEST(ColorTemperature, RobertsonRoundTripsAndLocusHasNoTint)
{
    for (double K : {2000.0, 2856.0, 4000.0, 5003.0, 6504.0, 9300.0, 15000.0}) {
        for (double tint : {-30.0, 0.0, 12.5}) {
            SCOPED_TRACE(testing::Message() << K << " K, tint " << tint);
            xyYCol c;
            PlanckStrahlungsXYZTripelRobertson(K, tint, &c);
            EXPECT_EQ(c.Y, 100.0f);
            XYZCol xyz = FromxyY(c);
            double K2 = 0.0, t2 = 0.0;
            PlanckStrahlungsTemperaturRobertson(K2, t2, &xyz);
            EXPECT_NEAR(K2, K, 0.002 * K);
            EXPECT_NEAR(t2, tint, 0.05);
        }
    }
    // The table's own locus points: tint 0.
    for (int i = 1; i < kTempTableRows; ++i) {
        SCOPED_TRACE(i);
        const RobertsonRow& r = kTempTable[i];
        // CIE 1960 u, v to x, y: x = 3u / (2u - 8v + 4) and y = 2v / (2u - 8v + 4), here with both
        // parts of each fraction halved.
        const double den = r.u - 4.0 * r.v + 2.0;
        const float x = float(1.5 * r.u / den), y = float(r.v / den);
        XYZCol xyz = FromxyY({x, y, 100.0f});
        double K = 0.0, tint = 0.0;
        PlanckStrahlungsTemperaturRobertson(K, tint, &xyz);
        EXPECT_NEAR(tint, 0.0, 0.01);
        // The r column is in reciprocal megakelvins, so 5000 K corresponds to 200. At that point
        // the tolerance of 0.05 is about 1.25 K.
        EXPECT_NEAR(1.0e6 / K, r.r, 0.05);
    }
    // Below 1667 K the last segment is extended; black counts as x = y = 0.
    XYZCol warm = FromxyY({0.60f, 0.39f, 100.0f});
    double K = 0.0, tint = 0.0;
    PlanckStrahlungsTemperaturRobertson(K, tint, &warm);
    EXPECT_TRUE(std::isfinite(K));
    EXPECT_LT(K, 1667.0);
    // With X + Y + Z = 0 a plain division for x and y would give NaN, so the test asks only for
    // finite results.
    XYZCol black = {0.0f, 0.0f, 0.0f};
    PlanckStrahlungsTemperaturRobertson(K, tint, &black);
    EXPECT_TRUE(std::isfinite(K));
    EXPECT_TRUE(std::isfinite(tint));
}

TEST(ColorTemperature, CombinedFormsAgree)
{
    float K = 6500.0f, x, y, u, v, X, Y, Z, t;
    K2xyuvXYZt(K, x, y, u, v, X, Y, Z, t);
    EXPECT_NEAR(x, 0.3128f, 1e-5);
    EXPECT_NEAR(y, 0.3292f, 1e-5);
    EXPECT_EQ(Y, 100.0f);
    EXPECT_NEAR(X / (X + Y + Z), x, 1e-5);
    // These are the CIE 1976 u', v' formulas. At x = 0.3128, y = 0.3292 the denominator is 6.3248,
    // which gives u = 0.1978 and v = 0.4684.
    EXPECT_NEAR(u, 4.0f * x / (-2.0f * x + 12.0f * y + 3.0f), 1e-5);
    EXPECT_NEAR(v, 9.0f * y / (-2.0f * x + 12.0f * y + 3.0f), 1e-5);

    // x, y back to K and u', v' back to x, y.
    float K2, u2, v2, X2, Y2, Z2, t2;
    xy2KuvXYZt(x, y, K2, u2, v2, X2, Y2, Z2, t2);
    EXPECT_NEAR(K2, 6500.0f, 1.0f);
    EXPECT_NEAR(u2, u, 1e-6);
    EXPECT_NEAR(t2, t, 1e-3);
    float K3, x3, y3, X3, Y3, Z3, t3;
    uv2KxyXYZt(u, v, K3, x3, y3, X3, Y3, Z3, t3);
    EXPECT_NEAR(x3, x, 1e-5);
    EXPECT_NEAR(y3, y, 1e-5);
    EXPECT_NEAR(K3, 6500.0f, 1.0f);
    EXPECT_NEAR(Z3, Z, 1e-2);

    // Temperature and tint give the Robertson point.
    float Kt = 5000.0f, tint = 10.0f;
    // This overwrites x to Z, so it has to follow the comparisons above that still need the 6500 K
    // values.
    Kt2xyuvXYZ(Kt, tint, x, y, u, v, X, Y, Z);
    xyYCol c;
    PlanckStrahlungsXYZTripelRobertson(5000.0, 10.0, &c);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
    XYZCol xyz = {X, Y, Z};
    double Kr, tr;
    PlanckStrahlungsTemperaturRobertson(Kr, tr, &xyz);
    EXPECT_NEAR(tr, 10.0, 0.05);
}
