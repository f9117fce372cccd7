/*
 * Checks the colour conversions in three ways: against Little CMS, against values worked out by
 * hand, and by converting there and back. The functions under test hand their results back through
 * pointers, so the tests keep plain locals and reuse them from call to call. An expectation
 * therefore belongs to the latest call that wrote its variable, and moving a call can change what
 * is checked. The tests share no state and can run in any order.
 */
#include "RGBConversions.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <lcms2.h>

TEST(RGBConversions, HueAngleAgreesWithLittleCMS)
{
    // 12.5 is exact in binary, so the grid meets -100, 0 and 100 exactly: 17 x 17 points,
    // including both axes and the neutral centre.
    for (float a = -100.0f; a <= 100.0f; a += 12.5f) {
        for (float b = -100.0f; b <= 100.0f; b += 12.5f) {
            SCOPED_TRACE(testing::Message() << a << " " << b);
            // The lightness of 50 is arbitrary, since chroma and hue depend on a and b alone.
            const cmsCIELab lab = {50.0, a, b};
            cmsCIELCh ref;
            cmsLab2LCh(&ref, &lab);
            float C, h;
            ab2ch_360(a, b, &C, &h);
            EXPECT_NEAR(C, ref.C, 1e-3);
            // At a = b = 0 hue has no meaning, so there just the chroma is compared.
            if (C > 0.0f) {
                EXPECT_NEAR(h, ref.h, 1e-3);
                float pc, ph;
                ab2ch(a, b, &pc, &ph);
                // ab2ch measures hue in hundredths of a turn, so 25 stands for 90 degrees and the
                // factor 3.6 brings it back to degrees.
                EXPECT_NEAR(ph * 3.6f, ref.h, 1e-3);
                // Back to a, b.
                float a2, b2;
                // ch2ab takes hue in degrees, so it is fed the result of ab2ch_360 and not ph.
                ch2ab(C, h, &a2, &b2);
                EXPECT_NEAR(a2, a, 1e-3);
                EXPECT_NEAR(b2, b, 1e-3);
            }
        }
    }
}

TEST(RGBConversions, HueCases)
{
    struct Case {
        float a, b, C, h;
    };
    // On the b axis a is zero, so b / a cannot be formed. For (-1, -1) the quotient is 1, as it is
    // for (1, 1), so 225 instead of 45 shows that the signs choose the quadrant.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -5.0f, 5.0f, 270.0f}, {0.0f, 5.0f, 5.0f, 90.0f},
        {-1.0f, -1.0f, std::sqrt(2.0f), 225.0f}, {1.0f, 0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 1.0f, 180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        float C, h;
        ab2ch_360(c.a, c.b, &C, &h);
        EXPECT_NEAR(C, c.C, 1e-6);
        EXPECT_NEAR(h, c.h, 1e-4);
    }
    float C, h;
    // 45 degrees / 3.6 = 12.5.
    ab2ch(1.0f, 1.0f, &C, &h);
    EXPECT_NEAR(h, 12.5f, 1e-4);
}

TEST(RGBConversions, TransferCurvesRoundTripAndMeet)
{
    for (double x = 0.0; x <= 1.0; x += 0.01) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(sRGB_Gamma_inverse(sRGB_Gamma_forward(x)), x, 1e-6);
        // The Rec709 pair is held to a tolerance a hundred times wider than the sRGB pair.
        EXPECT_NEAR(Rec709_Gamma_inverse(Rec709_Gamma_forward(x)), x, 1e-4);
    }
    // Published points: mid grey and the knee.
    EXPECT_NEAR(sRGB_Gamma_forward(0.18), 0.46135612950044164, 1e-9);
    // The linear segment still holds at the knee: 0.0031308 x 12.92 is about 0.04045.
    EXPECT_NEAR(sRGB_Gamma_forward(0.0031308), 0.0031308 * 12.92, 1e-9);
    // The tolerance admits either piece of the curve: the linear one gives 4.5 x 0.018 = 0.081,
    // the power one 1.099 x 0.018^0.45 - 0.099, about 0.0812.
    EXPECT_NEAR(Rec709_Gamma_forward(0.018), 0.081, 1e-3);
}

TEST(RGBConversions, FixedMatrices)
{
    // RGB2XYZ and XYZ2RGB are inverses.
    float X, Y, Z, R, G, B;
    // Three different channel values make a swapped row or column show up.
    RGB2XYZ(30.0f, 60.0f, 90.0f, &X, &Y, &Z);
    XYZ2RGB(X, Y, Z, &R, &G, &B);
    EXPECT_NEAR(R, 30.0f, 0.01f);
    EXPECT_NEAR(G, 60.0f, 0.01f);
    EXPECT_NEAR(B, 90.0f, 0.01f);

    // RGB white with power 2.2 and the flag gives the D50 white.
    RGB162XYZGamma(65535.0f, 65535.0f, 65535.0f, &X, &Y, &Z, 2.2f, true);
    EXPECT_NEAR(X, 96.422f, 1e-3);
    EXPECT_NEAR(Y, 100.0f, 1e-3);
    EXPECT_NEAR(Z, 82.521f, 1e-3);
    RGB162XYZGamma(0.0f, 0.0f, 0.0f, &X, &Y, &Z, 2.2f, true);
    EXPECT_EQ(X, 0.0f);
    // Channels are raised to the power keeping their sign; clamped to 0..150.
    RGB162XYZGamma(0.0f, 65535.0f, 0.0f, &X, &Y, &Z, 2.2f, false);
    // Full scale is 1 after division by 65535, and 1 to any power is 1, so green alone reads out
    // its matrix column, scaled by the D50 white: X = 0.171 x 96.422, about 16.49.
    EXPECT_NEAR(X, 0.171f * 96.422f, 1e-3);
    EXPECT_NEAR(Y, 0.72959f * 100.0f, 1e-3);
    EXPECT_NEAR(Z, 0.02907f * 82.521f, 1e-3);
    RGB162XYZGamma(0.0f, 0.0f, 65535.0f, &X, &Y, &Z, 1.0f, false);
    EXPECT_EQ(Y, 0.0f);   // -0.02296 x 100 clamps to 0
    // Half scale makes the power visible, which full scale cannot: 0.5 squared is 0.25, so X is
    // 0.25 x 0.66629 x 96.422, about 16.06.
    RGB162XYZGamma(0.5f * 65535.0f, 0.0f, 0.0f, &X, &Y, &Z, 2.0f, false);
    EXPECT_NEAR(X, 0.25f * 0.66629f * 96.422f, 1e-3);
    // In the other direction each function must turn its own white into full scale, D50 here and
    // D65 for XYZ2RGB16GammaD65. Power 1 leaves the curve out, and the tolerance is one 16-bit
    // step.
    XYZ2RGB16Gamma(96.422f, 100.0f, 82.521f, &R, &G, &B, 1.0f, true);
    EXPECT_NEAR(R, 65535.0f, 1.0f);
    EXPECT_NEAR(G, 65535.0f, 1.0f);
    EXPECT_NEAR(B, 65535.0f, 1.0f);
    XYZ2RGB16GammaD65(95.047f, 100.0f, 108.883f, &R, &G, &B, 1.0f, true);
    EXPECT_NEAR(R, 65535.0f, 1.0f);
    EXPECT_NEAR(B, 65535.0f, 1.0f);
    XYZ2RGB16MonGamma(96.422f, 100.0f, 82.521f, &R, &G, &B, 1.0f, true);
    EXPECT_NEAR(R, 65535.0f, 1.0f);
    EXPECT_NEAR(G, 65535.0f, 1.0f);
    EXPECT_NEAR(B, 65535.0f, 1.0f);

    unsigned short r16, g16, b16;
    // X = 200 with no Y or Z lies far outside the RGB range. Red must stop at 65535 and green at
    // 0, as an unsigned short would otherwise wrap.
    XYZ2RGB16(200.0f, 0.0f, 0.0f, &r16, &g16, &b16, false);
    EXPECT_EQ(r16, 65535);
    EXPECT_EQ(g16, 0);
    // The normalised 16-bit pair brings white to white.
    RGB162XYZ(65535, 65535, 65535, &X, &Y, &Z, true);
    EXPECT_NEAR(X, 100.0f, 1e-3);
    EXPECT_NEAR(Y, 100.0f, 1e-3);
    EXPECT_NEAR(Z, 100.0f, 1e-3);
    // RGB82XYZ takes channels of 0 to 255 and is not normalised: its white is D50, not 100, 100,
    // 100.
    RGB82XYZ(255.0f, 255.0f, 255.0f, &X, &Y, &Z);
    EXPECT_NEAR(X, 96.42f, 0.1f);
    EXPECT_NEAR(Y, 100.0f, 0.01f);
    EXPECT_NEAR(Z, 82.52f, 0.1f);
}

TEST(RGBConversions, HSV)
{
    struct Case {
        RGBCol rgb;
        HSVCol hsv;
    };
    // {1, 0, 0.5} covers the wrap below zero: red is the maximum and blue exceeds green, so 60 x
    // (0 - 0.5) / 1 = -30, which becomes 330. In the last case 60 x 0.25 / 0.5 = 30.
    const Case cases[] = {
        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 1.0f}},   {{0.0f, 1.0f, 0.0f}, {120.0f, 1.0f, 1.0f}},
        {{0.0f, 0.0f, 1.0f}, {240.0f, 1.0f, 1.0f}}, {{1.0f, 0.0f, 0.5f}, {330.0f, 1.0f, 1.0f}},
        {{0.5f, 0.25f, 0.0f}, {30.0f, 1.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hsv.H);
        RGBCol in = c.rgb;
        HSVCol hsv;
        RGBtoHSV(&in, &hsv);
        EXPECT_NEAR(hsv.H, c.hsv.H, 1e-4);
        EXPECT_NEAR(hsv.S, c.hsv.S, 1e-6);
        EXPECT_NEAR(hsv.V, c.hsv.V, 1e-6);
        RGBCol back;
        HSVtoRGB(&hsv, &back);
        EXPECT_NEAR(back.R, c.rgb.R, 1e-5);
        EXPECT_NEAR(back.G, c.rgb.G, 1e-5);
        EXPECT_NEAR(back.B, c.rgb.B, 1e-5);
    }
    RGBCol black = {0.0f, 0.0f, 0.0f};
    HSVCol hsv;
    RGBtoHSV(&black, &hsv);
    // Black is marked with hue -1, while the grey below gets 0, so code reading H must be ready
    // for a negative value.
    EXPECT_EQ(hsv.H, -1.0f);
    EXPECT_EQ(hsv.S, 0.0f);
    RGBCol grey = {0.4f, 0.4f, 0.4f};
    RGBtoHSV(&grey, &hsv);
    EXPECT_EQ(hsv.S, 0.0f);
    EXPECT_EQ(hsv.H, 0.0f);   // defined instead of 0/0

    HSVCol h360 = {360.0f, 0.5f, 0.8f};
    RGBCol rgb;
    HSVtoRGB(&h360, &rgb);
    EXPECT_FLOAT_EQ(rgb.R, 0.8f);
    EXPECT_FLOAT_EQ(rgb.G, 0.4f);
    EXPECT_FLOAT_EQ(rgb.B, 0.8f);

    // Through ROMM RGB: a neutral keeps S 0; XYZ round trip within the matrices' agreement.
    XYZCol white = {96.422f, 100.0f, 82.521f};
    XYZtoHSV(&white, &hsv, false);
    EXPECT_NEAR(hsv.S, 0.0f, 1e-3);
    EXPECT_NEAR(hsv.V, 1.0f, 1e-3);
    XYZCol c = {30.0f, 25.0f, 10.0f};
    XYZtoHSV(&c, &hsv, true);
    XYZCol back;
    HSVtoXYZ(&hsv, &back, true);
    EXPECT_NEAR(back.X, 30.0f, 0.05f);
    EXPECT_NEAR(back.Y, 25.0f, 0.05f);
    EXPECT_NEAR(back.Z, 10.0f, 0.05f);
}

TEST(RGBConversions, HLS)
{
    RGBCol red = {255.0f, 0.0f, 0.0f};
    float H, L, S;
    RGB2HLS(&red, &H, &L, &S);
    EXPECT_NEAR(H, 1.0f / 510.0f, 1e-6);
    // L and S are percentages: (255 + 0) / 2 = 127.5, and 127.5 / 2.55 = 50.
    EXPECT_NEAR(L, 50.0f, 1e-4);
    EXPECT_NEAR(S, 100.0f, 1e-4);
    RGBCol grey = {100.0f, 100.0f, 100.0f};
    RGB2HLS(&grey, &H, &L, &S);
    EXPECT_EQ(H, 0.0f);
    EXPECT_EQ(S, 0.0f);
    EXPECT_NEAR(L, 100.0f / 2.55f, 1e-4);
    RGBCol blueish = {50.0f, 100.0f, 200.0f};
    RGB2HLS(&blueish, &H, &L, &S);
    // Blue is the maximum and the range is 200 - 50 = 150, so the hue is 240 + 60 x (50 - 100) /
    // 150 = 220.
    EXPECT_NEAR(H, 220.0f, 0.01f);

    // Back to RGB in percent.
    RGBCol out;
    HLS2RGB(0.0f, 50.0f, 100.0f, &out);
    EXPECT_NEAR(out.R, 100.0f, 0.01f);
    EXPECT_NEAR(out.G, 0.0f, 0.01f);
    EXPECT_NEAR(out.B, 0.0f, 0.01f);
    // H, L and S still hold the result for blueish, so no other RGB2HLS call may come in between.
    // The factor 2.55 turns percent back into 0 to 255.
    HLS2RGB(H, L, S, &out);
    EXPECT_NEAR(out.R * 2.55f, 50.0f, 0.1f);
    EXPECT_NEAR(out.G * 2.55f, 100.0f, 0.1f);
    EXPECT_NEAR(out.B * 2.55f, 200.0f, 0.1f);
    // With no saturation the hue is ignored and the channels equal L exactly.
    HLS2RGB(120.0f, 40.0f, 0.0f, &out);
    EXPECT_EQ(out.R, 40.0f);
    EXPECT_EQ(out.B, 40.0f);
}

TEST(RGBConversions, OpponentColoursRoundTrip)
{
    // Channels run from 0 to 65535. The third colour makes D strongly negative; in the last, a
    // grey, T and D are both 0 and A alone carries the colour.
    const float rgb[][3] = {{20000, 30000, 10000}, {60000, 5000, 30000}, {1000, 1000, 50000}, {30000, 30000, 30000}};
    // The opponent matrix back to XYZ, written as the linear RGB -> XYZ matrix it
    // amounts to (A = (r + 3g) / 4, T = r - g, D = (r + g) / 2 - b): each row sums
    // to the D50 white, so greys give the white at their level.
    const double kRgbToXyz[3][3] = {{0.68104, 0.14902, 0.13414},
                                    {0.292745, 0.729805, -0.02295},
                                    {-0.050715, 0.029455, 0.84616}};
    for (const auto& c : rgb) {
        SCOPED_TRACE(c[0]);
        float A, T, D, ratio, C, H;
        RGB162ATD(c[0], c[1], c[2], &A, &T, &D, &ratio, &C, &H);
        EXPECT_NEAR(T, (c[0] - c[1]) / 65535.0f, 1e-6);
        float R, G, B;
        // The way back uses A, C, H and ratio, not T and D, so all four must come from the same
        // RGB162ATD call.
        ATD2RGB16(A, C, H, ratio, &R, &G, &B);
        EXPECT_NEAR(R, c[0], 2.0f);
        EXPECT_NEAR(G, c[1], 2.0f);
        EXPECT_NEAR(B, c[2], 2.0f);
        float xyz[3];
        ATD2XYZ(A, C, H, ratio, &xyz[0], &xyz[1], &xyz[2]);
        for (int i = 0; i < 3; ++i) {
            double v = 0.0;
            for (int k = 0; k < 3; ++k)
                v += kRgbToXyz[i][k] * c[k] / 65535.0;
            // The clamp matters for {1000, 1000, 50000}: its Y sums to about -125 / 65535, or
            // -0.19 in percent, while ATD2XYZ gives 0.
            EXPECT_NEAR(xyz[i], std::max(0.0, 100.0 * v), 0.02) << "XYZ"[i];
        }
    }
    // Black and pure blue: no ratio and no division by zero.
    float A, T, D, ratio, C, H;
    RGB162ATD(0.0f, 0.0f, 0.0f, &A, &T, &D, &ratio, &C, &H);
    EXPECT_EQ(A, 0.0f);
    EXPECT_EQ(H, 0.0f);
    EXPECT_EQ(ratio, 0.0f);
    // A takes in red and green but not blue, so pure blue has A = 0 like black, yet D is -1.
    RGB162ATD(0.0f, 0.0f, 65535.0f, &A, &T, &D, &ratio, &C, &H);
    EXPECT_FALSE(std::isinf(ratio));
}

TEST(RGBConversions, SevenColourSplit)
{
    struct Case {
        RGBCol rgb;
        float expected[7];   // R Y G C B M K
    };
    // In the last case K = 255 - 250 = 5, B = 250 - 200 = 50 and C = 200 - 100 = 100. The
    // remaining 100, common to the three channels, is white and is not reported.
    const Case cases[] = {
        {{255, 255, 255}, {0, 0, 0, 0, 0, 0, 0}},
        {{0, 0, 0}, {0, 0, 0, 0, 0, 0, 255}},
        {{255, 0, 0}, {255, 0, 0, 0, 0, 0, 0}},
        {{255, 255, 0}, {0, 255, 0, 0, 0, 0, 0}},
        {{0, 255, 255}, {0, 0, 0, 255, 0, 0, 0}},
        {{100, 200, 250}, {0, 0, 0, 100, 50, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb.R << " " << c.rgb.G << " " << c.rgb.B);
        RGBCol in = c.rgb;
        RYGCBMKCol out;
        RGB2RYGCBMK(&in, &out);
        // Puts the named fields in the order of the expected table, which is also the order of
        // MCCol::v, so one loop checks both overloads.
        const float got[7] = {out.R, out.Y, out.G, out.C, out.B, out.M, out.K};
        MCCol mc;
        RGB2RYGCBMK(&in, &mc);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(got[i], c.expected[i]) << i;
            EXPECT_EQ(mc.v[i], c.expected[i]) << i;
        }
    }
}
