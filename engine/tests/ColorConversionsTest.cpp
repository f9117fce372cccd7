/*
 * Holds the colour conversions to three kinds of evidence: LittleCMS as an independent reference
 * over a grid of samples, fixed numeric cases, and edge cases such as black, zero divisors and the
 * joint between the two Lab segments. The code under test works on XYZ of 0 to 100 and LittleCMS
 * on 0 to 1, so the Lab comparisons rescale by 100. For XYZ2Lab and Lab2XYZ, the struct overloads
 * clamp their results while the overloads on separate floats don't.
 */
#include "ColorConversions.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "Spectral.h"

namespace {

cmsCIEXYZ lcmsWhite()
{
    // Brings the white to the scale of LittleCMS, where Y of white is 1, so that both sides divide
    // by the same D50 white.
    return cmsCIEXYZ{kD50White.X / 100.0, kD50White.Y / 100.0, kD50White.Z / 100.0};
}

// XYZ samples over the 0..100 scale, dark values included.
std::vector<XYZCol> sampleXYZ()
{
    std::vector<XYZCol> out;
    // Ten steps per axis give 1000 samples. The Lab curve changes from linear to cube root at a
    // ratio of 0.008856 to the white: 0.3 lies on the linear part in every channel, 0.8 on it for
    // X and Y but above it for Z (0.8 / 82.521 = 0.0097), and 2.5 above it throughout.
    const float steps[] = {0.0f, 0.3f, 0.8f, 2.5f, 10.0f, 18.0f, 35.0f, 60.0f, 82.0f, 96.0f};
    for (float x : steps)
        for (float y : steps)
            for (float z : steps)
                out.push_back(XYZCol{x, y, z});
    return out;
}

} // namespace

TEST(ColorConversions, XYZ2LabAgreesWithLittleCMS)
{
    const cmsCIEXYZ white = lcmsWhite();
    for (const XYZCol& c : sampleXYZ()) {
        SCOPED_TRACE(testing::Message() << c.X << " " << c.Y << " " << c.Z);
        const cmsCIEXYZ xyz = {c.X / 100.0, c.Y / 100.0, c.Z / 100.0};
        cmsCIELab ref;
        cmsXYZ2Lab(&white, &ref, &xyz);

        XYZCol in = c;
        LABCol lab;
        XYZ2LabNoLimit(&in, &lab);
        EXPECT_NEAR(lab.L, ref.L, 1e-3);
        EXPECT_NEAR(lab.a, ref.a, 1e-3);
        EXPECT_NEAR(lab.b, ref.b, 1e-3);

        float L, a, b;
        // Compared with the raw reference, because this overload doesn't clamp: X = 96 with Y = 0
        // gives an a of about 430.
        XYZ2Lab(c.X, c.Y, c.Z, &L, &a, &b);
        EXPECT_NEAR(L, ref.L, 1e-3);
        EXPECT_NEAR(a, ref.a, 1e-3);
        EXPECT_NEAR(b, ref.b, 1e-3);

        // The clamping variant agrees wherever the reference lies inside its limits.
        XYZ2Lab(&in, &lab);
        EXPECT_NEAR(lab.L, std::min(100.0, ref.L), 1e-3);
        EXPECT_NEAR(lab.a, std::max(-128.0, std::min(127.996, ref.a)), 1e-3);
        EXPECT_NEAR(lab.b, std::max(-128.0, std::min(127.996, ref.b)), 1e-3);

        // A given white: D65 against LittleCMS with the same white.
        XYZCol d65 = {95.047f, 100.0f, 108.883f};
        const cmsCIEXYZ refD65 = {0.95047, 1.0, 1.08883};
        cmsXYZ2Lab(&refD65, &ref, &xyz);
        XYZ2LabNoLimit(&in, &lab, &d65);
        EXPECT_NEAR(lab.L, std::min(100.0, ref.L), 1e-3);
        EXPECT_NEAR(lab.a, ref.a, 1e-3);
        EXPECT_NEAR(lab.b, ref.b, 1e-3);
    }
}

TEST(ColorConversions, Lab2XYZAgreesWithLittleCMS)
{
    const cmsCIEXYZ white = lcmsWhite();
    // 12.5 and 30 are exact in a float, so the loops reach their end values: 9 steps each, 729
    // colours.
    for (float L = 0.0f; L <= 100.0f; L += 12.5f) {
        for (float a = -120.0f; a <= 120.0f; a += 30.0f) {
            for (float b = -120.0f; b <= 120.0f; b += 30.0f) {
                SCOPED_TRACE(testing::Message() << L << " " << a << " " << b);
                const cmsCIELab lab = {L, a, b};
                cmsCIEXYZ ref;
                cmsLab2XYZ(&white, &ref, &lab);

                float X, Y, Z;
                // Strong chroma at low L leads below zero: L = 0, a = -120 gives an X of about
                // -2.97, which this overload passes through.
                Lab2XYZ(L, a, b, &X, &Y, &Z);
                EXPECT_NEAR(X, ref.X * 100.0, 1e-3);
                EXPECT_NEAR(Y, ref.Y * 100.0, 1e-3);
                EXPECT_NEAR(Z, ref.Z * 100.0, 1e-3);

                LABCol in = {L, a, b};
                XYZCol xyz;
                Lab2XYZ(&in, &xyz);
                // The struct overload holds that same X to 0, and for L = 100, b = -120 it cuts a
                // Z of about 338 to 200.
                EXPECT_NEAR(xyz.X, std::max(0.0, std::min(200.0, ref.X * 100.0)), 1e-3);
                EXPECT_NEAR(xyz.Y, std::max(0.0, std::min(200.0, ref.Y * 100.0)), 1e-3);
                EXPECT_NEAR(xyz.Z, std::max(0.0, std::min(200.0, ref.Z * 100.0)), 1e-3);
            }
        }
    }
}

TEST(ColorConversions, LabRoundTrip)
{
    for (const XYZCol& c : sampleXYZ()) {
        SCOPED_TRACE(testing::Message() << c.X << " " << c.Y << " " << c.Z);
        XYZCol in = c;
        XYZCol white = {95.047f, 100.0f, 108.883f};
        LABCol lab;
        XYZCol back;
        // The unclamped variant is needed here, as a clamped a or b would lose the colour for the
        // way back. The same white has to go into both directions.
        XYZ2LabNoLimit(&in, &lab, &white);
        Lab2XYZ(&lab, &back, &white);
        EXPECT_NEAR(back.X, c.X, 2e-3);
        EXPECT_NEAR(back.Y, c.Y, 2e-3);
        EXPECT_NEAR(back.Z, c.Z, 2e-3);
    }
}

TEST(ColorConversions, xyYAgreesWithLittleCMS)
{
    for (const XYZCol& c : sampleXYZ()) {
        // Black has no chromaticity, since x and y divide by the sum; ZeroDivisorsGiveZero covers
        // it.
        if (c.X + c.Y + c.Z == 0.0f)
            continue;
        SCOPED_TRACE(testing::Message() << c.X << " " << c.Y << " " << c.Z);
        const cmsCIEXYZ xyz = {c.X, c.Y, c.Z};
        cmsCIExyY ref;
        cmsXYZ2xyY(&ref, &xyz);
        float x, y, Y;
        XYZ2xyY(c.X, c.Y, c.Z, &x, &y, &Y);
        EXPECT_NEAR(x, ref.x, 1e-6);
        EXPECT_NEAR(y, ref.y, 1e-6);
        EXPECT_NEAR(Y, ref.Y, 1e-6);
        // The way back divides by y, which is 0 whenever Y is 0.
        if (c.Y > 0.0f) {
            cmsCIEXYZ back;
            cmsxyY2XYZ(&back, &ref);
            float X2, Y2, Z2;
            xyY2XYZ(x, y, Y, &X2, &Y2, &Z2);
            EXPECT_NEAR(X2, back.X, 1e-3);
            EXPECT_NEAR(Y2, back.Y, 1e-3);
            EXPECT_NEAR(Z2, back.Z, 1e-3);
        }
    }
}

struct LabCase {
    const char* name;
    XYZCol xyz;
    bool clamped;
    LABCol expected;
    float tolerance;
};

TEST(ColorConversions, XYZ2LabPublishedCases)
{
    // For (200, 100, 0), a = 500 * (cbrt(200 / 96.422) - 1) = 137.66 and b = 200 * (1 - 16 / 116)
    // = 172.41, both past the upper limit of 127.996. Equal XYZ isn't neutral under D50, hence the
    // nonzero a and b of the grey.
    const LabCase cases[] = {
        {"D50 white", {96.422f, 100.0f, 82.521f}, true, {100.0f, 0.0f, 0.0f}, 1e-4f},
        {"black", {0.0f, 0.0f, 0.0f}, true, {0.0f, 0.0f, 0.0f}, 1e-4f},
        {"out of gamut clamped", {200.0f, 100.0f, 0.0f}, true, {100.0f, 127.996f, 127.996f}, 1e-4f},
        {"out of gamut unclamped", {200.0f, 100.0f, 0.0f}, false, {100.0f, 137.66f, 172.41f}, 0.01f},
        {"mid grey of equal XYZ", {50.0f, 50.0f, 50.0f}, true, {76.07f, 4.85f, -10.50f}, 0.01f},
    };
    for (const LabCase& c : cases) {
        SCOPED_TRACE(c.name);
        XYZCol in = c.xyz;
        LABCol lab;
        if (c.clamped)
            XYZ2Lab(&in, &lab);
        else
            XYZ2LabNoLimit(&in, &lab);
        EXPECT_NEAR(lab.L, c.expected.L, c.tolerance);
        EXPECT_NEAR(lab.a, c.expected.a, c.tolerance);
        EXPECT_NEAR(lab.b, c.expected.b, c.tolerance);
    }
}

TEST(ColorConversions, Lab2XYZPublishedCases)
{
    struct Case {
        const char* name;
        LABCol lab;
        XYZCol expected;
        float tolerance;
    };
    const Case cases[] = {
        {"white", {100.0f, 0.0f, 0.0f}, {96.422f, 100.0f, 82.521f}, 1e-3f},
        {"chromatic", {50.0f, 20.0f, -30.0f}, {21.77f, 18.42f, 30.67f}, 0.01f},
        {"X clamps", {100.0f, 300.0f, 0.0f}, {200.0f, 100.0f, 82.521f}, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LABCol in = c.lab;
        XYZCol xyz;
        Lab2XYZ(&in, &xyz);
        EXPECT_NEAR(xyz.X, c.expected.X, c.tolerance);
        EXPECT_NEAR(xyz.Y, c.expected.Y, c.tolerance);
        EXPECT_NEAR(xyz.Z, c.expected.Z, c.tolerance);
    }
    // The scalar overload returns the full 1.6^3 * 96.422 = 394.94 for the colour whose X the
    // struct overload stopped at 200.
    float X, Y, Z;
    Lab2XYZ(100.0f, 300.0f, 0.0f, &X, &Y, &Z);
    EXPECT_NEAR(X, 394.94f, 0.01f);
}

TEST(ColorConversions, LabSegmentsMeetAtThreshold)
{
    // Y/Yn at the threshold and just either side give continuous L.
    const float t = 0.008856f;
    // At the threshold the linear part gives 903.3 * 0.008856 = 8.0 and the cube root part 116 *
    // 0.20689 - 16 = 8.0. Moving 0.01 % to either side shifts L by about 0.0008, so a difference
    // beyond 2e-3 would mean the segments don't meet. X and Z stay 0, as L depends on Y alone.
    float L0, L1, L2, a, b;
    XYZ2Lab(0.0f, t * 100.0f, 0.0f, &L0, &a, &b);
    XYZ2Lab(0.0f, t * 100.0f * 0.9999f, 0.0f, &L1, &a, &b);
    XYZ2Lab(0.0f, t * 100.0f * 1.0001f, 0.0f, &L2, &a, &b);
    EXPECT_NEAR(L0, 8.0f, 1e-3);
    EXPECT_NEAR(L1, L0, 2e-3);
    EXPECT_NEAR(L2, L0, 2e-3);
}

TEST(ColorConversions, LabAgainstIlluminantSpectrumUsesItsUnscaledWhite)
{
    // An equal-energy spectrum has the white (1, 1, 1) under the plain sum.
    SPECTRUM flat = {};
    flat.start = 360;
    flat.end = 780;
    flat.step = 5;
    for (int i = 0; i < 85; ++i)
        flat.values[i] = 1.0;
    LABCol lab = {100.0f, 0.0f, 0.0f};
    XYZCol xyz;
    // Lab (100, 0, 0) maps to the white itself, so the result shows the white's own scale: 1,
    // where a white normalised to Y = 100 would give 100.
    Lab2XYZ(&lab, &xyz, &flat, Observers, kObserver2);
    EXPECT_NEAR(xyz.X, 1.0f, 1e-4);
    EXPECT_NEAR(xyz.Y, 1.0f, 1e-4);
    EXPECT_NEAR(xyz.Z, 1.0f, 1e-4);
}

TEST(ColorConversions, HunterLabRoundTripAndWhite)
{
    XYZCol white = kD50White;
    LABCol lab;
    XYZ2HunterLab(&white, &lab, &white);
    EXPECT_NEAR(lab.L, 100.0f, 1e-4);
    EXPECT_NEAR(lab.a, 0.0f, 1e-4);
    EXPECT_NEAR(lab.b, 0.0f, 1e-4);
    // Published example: Hunter L of Y = 25 is 50.
    XYZCol grey = {20.0f, 25.0f, 30.0f};
    // L = 100 * sqrt(25 / 100) = 50. Its a and b are checked only through the return trip, which
    // needs the same white.
    XYZ2HunterLab(&grey, &lab, &white);
    EXPECT_NEAR(lab.L, 50.0f, 1e-4);
    XYZCol back;
    HunterLab2XYZ(&lab, &back, &white);
    EXPECT_NEAR(back.X, 20.0f, 1e-3);
    EXPECT_NEAR(back.Y, 25.0f, 1e-3);
    EXPECT_NEAR(back.Z, 30.0f, 1e-3);
    // Black has no chroma and divides by nothing.
    XYZCol black = {0.0f, 0.0f, 0.0f};
    XYZ2HunterLab(&black, &lab, &white);
    EXPECT_EQ(lab.L, 0.0f);
    EXPECT_EQ(lab.a, 0.0f);
    EXPECT_EQ(lab.b, 0.0f);
}

TEST(ColorConversions, LuvCases)
{
    float L, u, v, C, h;
    // At zero chroma the hue angle has no meaning, so h is left unchecked.
    XYZ2LuvCh(96.422f, 100.0f, 82.521f, &L, &u, &v, &C, &h);
    EXPECT_NEAR(L, 100.0f, 1e-4);
    EXPECT_NEAR(u, 0.0f, 1e-4);
    EXPECT_NEAR(v, 0.0f, 1e-4);
    EXPECT_NEAR(C, 0.0f, 1e-4);

    struct HueCase {
        XYZCol xyz;
        float hue;
    };
    // In the second case u and v are both negative, so the angle lies in the third quadrant:
    // 202.5, not the 22.5 that v / u alone would suggest.
    const HueCase hues[] = {{{40.0f, 30.0f, 10.0f}, 17.5f}, {{20.0f, 30.0f, 40.0f}, 202.5f}};
    for (const HueCase& c : hues) {
        SCOPED_TRACE(c.hue);
        XYZ2LuvCh(c.xyz.X, c.xyz.Y, c.xyz.Z, &L, &u, &v, &C, &h);
        EXPECT_NEAR(h, c.hue, 0.5f);
        // Round trip through Luv.
        float X, Y, Z;
        Luv2XYZ(L, u, v, &X, &Y, &Z);
        EXPECT_NEAR(X, c.xyz.X, 0.01f);
        EXPECT_NEAR(Y, c.xyz.Y, 0.01f);
        EXPECT_NEAR(Z, c.xyz.Z, 0.01f);
    }

    float X, Y, Z;
    Luv2XYZ(0.0f, 10.0f, 10.0f, &X, &Y, &Z);
    EXPECT_EQ(X, 0.0f);
    EXPECT_EQ(Z, 0.0f);
    EXPECT_NEAR(Y, 0.2624f, 1e-4);

    float u1, v1;
    // The divisor X + 15Y + 3Z is 0 for black, and both outputs are 0 then.
    XYZ2u1v1(0.0f, 0.0f, 0.0f, &u1, &v1);
    EXPECT_EQ(u1, 0.0f);
    EXPECT_EQ(v1, 0.0f);
    // D50 chromaticity gives back the D50 white at Y = 100.
    XYZ2u1v1(96.422f, 100.0f, 82.521f, &u1, &v1);
    EXPECT_NEAR(u1, 0.20916f, 1e-5);
    EXPECT_NEAR(v1, 0.48807f, 1e-5);
    // Two chromaticity values carry no lightness, so the inverse fixes Y at 100.
    u1v12XYZ(u1, v1, &X, &Y, &Z);
    EXPECT_NEAR(X, 96.422f, 0.01f);
    EXPECT_EQ(Y, 100.0f);
    EXPECT_NEAR(Z, 82.521f, 0.01f);
}

TEST(ColorConversions, LMSNormalisedGreyStaysGrey)
{
    float L, M, S;
    XYZ2LMS(50.0f, 50.0f, 50.0f, &L, &M, &S, true);
    EXPECT_NEAR(L, 50.0f, 1e-3);
    EXPECT_NEAR(M, 50.0f, 1e-3);
    EXPECT_NEAR(S, 50.0f, 1e-3);
    // Without normalisation the two matrices are near inverses.
    XYZ2LMS(30.0f, 40.0f, 20.0f, &L, &M, &S, false);
    float X, Y, Z;
    LMS2XYZ(L, M, S, &X, &Y, &Z, false);
    EXPECT_NEAR(X, 30.0f, 0.1f);
    EXPECT_NEAR(Y, 40.0f, 0.1f);
    EXPECT_NEAR(Z, 20.0f, 0.1f);
    LMS2XYZ(50.0f, 50.0f, 50.0f, &X, &Y, &Z, true);
    EXPECT_NEAR(X, 50.0f, 1e-3);
    EXPECT_NEAR(Y, 50.0f, 1e-3);
    EXPECT_NEAR(Z, 50.0f, 1e-3);
}

TEST(ColorConversions, ZeroDivisorsGiveZero)
{
    float x, y, Y;
    // The sum is 50, so x = 20 / 50 = 0.4 is still defined while Y = 0 makes y zero; the all-zero
    // colour below has neither.
    XYZ2xyY(20.0f, 0.0f, 30.0f, &x, &y, &Y);
    EXPECT_NEAR(x, 0.4f, 1e-6);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(Y, 0.0f);
    XYZ2xyY(0.0f, 0.0f, 0.0f, &x, &y, &Y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    // y = 0 carries no luminance: XYZ 0, no division.
    float X, Z;
    xyY2XYZ(0.3f, 0.0f, 50.0f, &X, &Y, &Z);
    EXPECT_EQ(X, 0.0f);
    EXPECT_EQ(Y, 0.0f);
    EXPECT_EQ(Z, 0.0f);

    // A white with a zero component counts that channel as black.
    XYZCol white = {0.0f, 100.0f, 82.521f};
    XYZCol in = {50.0f, 50.0f, 50.0f};
    LABCol lab;
    XYZ2Lab(&in, &lab, &white);
    EXPECT_TRUE(std::isfinite(lab.a));
    EXPECT_TRUE(std::isfinite(lab.b));
}
