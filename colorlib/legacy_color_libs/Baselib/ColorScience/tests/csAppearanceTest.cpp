/*
 * Checks the colour-appearance building blocks against published numbers and against themselves:
 * matrix helpers and chromatic adaptation, the CIECAM02 model, and the Planck and
 * colour-temperature functions. Forward results are compared with reference values, and inverses
 * are checked by going there and back. The CIECAM02 tests share one table of viewing conditions,
 * which setUp loads into a fresh model before colours are converted. The Planck tests sample a
 * radiator into a spectrum, then read its peak, its relative shape or its XYZ sums from the
 * samples.
 */
#include "csCIECAM02.h"
#include "csMatrix.h"
#include "csPlanck.h"
#include "csSpectrum.h"
#include "csTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Whites are on the Y = 100 scale, the same scale as the colours handed to the adaptation
// functions below.
const float kD65[3] = { 95.047f, 100.0f, 108.883f };
const float kD50[3] = { 96.422f, 100.0f, 82.521f };

TEST(csMatrix, InverseAndProduct)
{
    // The determinant is 2 * (3 * 4 - 1 * 1) - 1 * (1 * 4 - 1 * 0) = 18, so an inverse exists.
    const float m[3][3] = { { 2, 1, 0 }, { 1, 3, 1 }, { 0, 1, 4 } };
    float inv[3][3], id[3][3];
    matinv(m, inv);
    matmul(m, inv, id);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(id[i][j], i == j ? 1.0f : 0.0f, 1e-6);
    const float v[3] = { 1, 2, 3 };
    float out[3];
    // Row times column: 2 * 1 + 1 * 2 = 4, then 1 + 6 + 3 = 10, then 2 + 12 = 14.
    matvec(m, v, out);
    EXPECT_FLOAT_EQ(out[0], 4);
    EXPECT_FLOAT_EQ(out[1], 10);
    EXPECT_FLOAT_EQ(out[2], 14);
    float copy[3][3];
    matcpy(m, copy);
    EXPECT_EQ(copy[2][2], 4.0f);
}

TEST(csMatrix, ConeTransformsRoundTrip)
{
    using Fn = void (*)(const float*, float*);
    // Each forward transform is paired with its own inverse; all six functions share one
    // signature, so a single loop can drive them.
    struct Case {
        const char* name;
        Fn fwd, inv;
    } cases[] = {
        { "Bradford", xyz2coneLinearBradford, cone2xyzLinearBradford },
        { "VonKries", xyz2coneVonKries, cone2xyzVonKries },
        { "CAT02", xyz2coneCAT02, cone2xyzCAT02 },
    };
    const float xyz[3] = { 41.24f, 21.26f, 1.93f };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float cone[3], back[3];
        c.fwd(xyz, cone);
        c.inv(cone, back);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], xyz[i], 1e-3);
    }
}

// Published linear Bradford matrix from D65 to D50 (white 0.95047, 1, 1.08883 to
// 0.96422, 1, 0.82521).
TEST(csMatrix, LinearBradfordMatchesPublishedMatrix)
{
    const double M[3][3] = {
        { 1.0478112, 0.0228866, -0.0501270 },
        { 0.0295424, 0.9904844, -0.0170491 },
        { -0.0092345, 0.0150436, 0.7521316 },
    };
    // The sRGB red, green and blue primaries under D65, scaled by 100, so each column of the
    // matrix dominates one of the colours.
    const float colours[][3] = { { 41.24f, 21.26f, 1.93f }, { 35.76f, 71.52f, 11.92f }, { 18.05f, 7.22f, 95.05f } };
    for (const auto& c : colours) {
        float out[3];
        catLinearBradford(c, kD65, kD50, out, 1.0f);
        for (int i = 0; i < 3; ++i) {
            const double expected = M[i][0] * c[0] + M[i][1] * c[1] + M[i][2] * c[2];
            // The tolerance is relative with a floor of 2e-3. For red, Z is about 1.39 and may be
            // off by 0.0028; for blue, Z is about 71.4 and may be off by 0.14.
            EXPECT_NEAR(out[i], expected, 2e-3 * std::max(1.0, std::fabs(expected)));
        }
    }
    // At full adaptation the source white must land on the target white. This holds for the
    // nonlinear variant as well, because its power acts on a white-relative response of 1.
    float white[3], white2[3];
    catLinearBradford(kD65, kD65, kD50, white, 1.0f);
    catBradford(kD65, kD65, kD50, white2, 1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(white[i], kD50[i], 2e-2);
        EXPECT_NEAR(white2[i], kD50[i], 2e-2);
    }
}

TEST(csMatrix, AdaptationsMapWhiteToWhite)
{
    // The adapted colour is the source white itself, so the expected result is simply the target
    // white. catVonKriesHPE takes no degree of adaptation; cat02 gets 1, meaning full.
    float out[3];
    catVonKriesHPE(kD65, kD65, kD50, out);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], kD50[i], 1e-2);
    cat02(kD65, kD65, kD50, out, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out[i], kD50[i], 1e-2);
}

TEST(csMatrix, AdaptationsWithEqualWhitesOrNoAdaptation)
{
    const float c[3] = { 35.76f, 71.52f, 11.92f };
    float out[3];
    using Fn = void (*)(const float*, const float*, const float*, float*, float);
    struct Case {
        const char* name;
        Fn fn;
        // True when degree 0 must return the colour unchanged. It is false for catBradford, whose
        // blue response is still altered at degree 0.
        bool dZeroIsIdentity;
    } cases[] = {
        { "cat02", cat02, true },
        { "catLinearBradford", catLinearBradford, true },
        { "catBradford", catBradford, false },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // With equal whites the adaptation has nothing to correct, so the colour must come back
        // from all three functions.
        k.fn(c, kD65, kD65, out, 1.0f);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c[i], 2e-3 * c[i]);
        k.fn(c, kD65, kD50, out, 0.0f);
        if (k.dZeroIsIdentity) {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(out[i], c[i], 2e-3 * c[i]);
        } else {
            // The blue nonlinearity still applies: R and G responses stay, B moves.
            float in[3] = { c[0] / c[1], 1.0f, c[2] / c[1] }, coneIn[3], coneOut[3];
            // Divide by the Y of the input, not by out[1]. A shifted B response also changes Y,
            // and dividing by that new Y would rescale R and G and hide that they stayed put.
            const float n[3] = { out[0] / c[1], out[1] / c[1], out[2] / c[1] };
            xyz2coneLinearBradford(in, coneIn);
            xyz2coneLinearBradford(n, coneOut);
            EXPECT_NEAR(coneOut[0], coneIn[0], 1e-4);
            EXPECT_NEAR(coneOut[1], coneIn[1], 1e-4);
            // Requires a real shift, so a version that treated degree 0 as the identity would fail
            // here.
            EXPECT_GT(std::fabs(coneOut[2] - coneIn[2]), 1e-4);
        }
    }
}

TEST(csMatrix, UVWRoundTripAndChromaticity)
{
    double U, V, W, X, Y, Z, u, v;
    // The conversions work in double, which is what allows a round-trip tolerance of 1e-12.
    XYZ2UVW(41.24, 21.26, 1.93, &U, &V, &W);
    UVW2XYZ(U, V, W, &X, &Y, &Z);
    EXPECT_NEAR(X, 41.24, 1e-12);
    EXPECT_NEAR(Y, 21.26, 1e-12);
    EXPECT_NEAR(Z, 1.93, 1e-12);
    // D65: CIE 1960 u = 0.1978, v = 0.3122.
    XYZ2UVW(95.047, 100.0, 108.883, &U, &V, &W);
    // By the CIE 1960 formulas the denominator X + 15Y + 3Z is 1921.70, giving u = 4 * 95.047 /
    // 1921.70 = 0.1978 and v = 6 * 100 / 1921.70 = 0.3122.
    UVW2uv(U, V, W, &u, &v);
    EXPECT_NEAR(u, 0.1978, 1e-4);
    EXPECT_NEAR(v, 0.3122, 1e-4);
    // Black has a zero sum, so a plain division would be 0 / 0; the function must answer 1/3 for
    // both coordinates instead.
    UVW2uv(0, 0, 0, &u, &v);
    EXPECT_DOUBLE_EQ(u, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(v, 1.0 / 3.0);
}

// Reference values from colorspacious 1.1.2 (Debian python3-colorspacious), which
// reproduces the CIE 159 worked example (J 48.0314, C 38.7789, h 191.0452).
struct CamCase {
    // Inputs are float to match the arguments of xyz2jch. The expected lightness, chroma and hue
    // angle in degrees stay in double.
    float X, Y, Z;
    double J, C, h;
};
struct CamConditions {
    const char* name;
    double white[3];
    double Yb, La;
    csCIECAM02::LuminanceSurround surround;
    CamCase cases[6];
};
// The same six colours recur under every condition, so differences between blocks come from the
// viewing conditions alone. The first colour, for example, has J 45.16 in the D50 average block
// and 54.43 in the D50 dark block.
const CamConditions kCamConditions[] = {
    { "D50 average", { 96.422, 100, 82.521 }, 20, 100, csCIECAM02::SurroundAverage, {
        { 19.31f, 23.93f, 10.14f, 45.163144, 29.33379457, 127.1307458 },
        { 41.24f, 21.26f, 1.93f, 46.2720611, 106.5676451, 30.31604363 },
        { 35.76f, 71.52f, 11.92f, 79.23640656, 102.8099785, 141.0759647 },
        { 18.05f, 7.22f, 95.05f, 24.00717839, 98.06571695, 256.4271401 },
        { 50.0f, 50.0f, 50.0f, 68.84870619, 13.29195251, 290.2532047 },
        { 5.0f, 4.0f, 3.0f, 17.58825552, 18.50709278, 8.817017689 } } },
    { "D65 La 200 Yb 18", { 95.047, 100, 108.883 }, 18, 200, csCIECAM02::SurroundAverage, {
        { 19.31f, 23.93f, 10.14f, 46.07946231, 33.85544961, 114.475171 },
        { 41.24f, 21.26f, 1.93f, 47.85788049, 113.4839044, 32.34720899 },
        { 35.76f, 71.52f, 11.92f, 80.18552124, 105.3662865, 135.8563731 },
        { 18.05f, 7.22f, 95.05f, 21.60746681, 91.94133695, 257.6937159 },
        { 50.0f, 50.0f, 50.0f, 69.50776447, 8.803215343, 29.70651134 },
        { 5.0f, 4.0f, 3.0f, 18.1844449, 21.60076214, 23.0145455 } } },
    { "A dim", { 109.85, 100, 35.585 }, 20, 31.83, csCIECAM02::SurroundDim, {
        { 19.31f, 23.93f, 10.14f, 50.54602018, 32.44956966, 181.5124605 },
        { 41.24f, 21.26f, 1.93f, 49.47529728, 87.09121812, 23.97011362 },
        { 35.76f, 71.52f, 11.92f, 81.76802233, 96.47660381, 157.1650394 },
        { 18.05f, 7.22f, 95.05f, 39.51480888, 116.9621354, 254.3916152 },
        { 50.0f, 50.0f, 50.0f, 73.71704363, 51.95059768, 254.947139 },
        { 5.0f, 4.0f, 3.0f, 22.53173501, 21.27185386, 307.5333129 } } },
    { "D50 dark", { 96.422, 100, 82.521 }, 20, 10, csCIECAM02::SurroundDark, {
        { 19.31f, 23.93f, 10.14f, 54.43295429, 27.84453318, 126.7439919 },
        { 41.24f, 21.26f, 1.93f, 55.45073446, 95.53414238, 30.73828823 },
        { 35.76f, 71.52f, 11.92f, 83.76182005, 88.45408538, 140.8853478 },
        { 18.05f, 7.22f, 95.05f, 32.98302718, 93.80934534, 256.8243363 },
        { 50.0f, 50.0f, 50.0f, 75.08874528, 8.606825977, 290.2885889 },
        { 5.0f, 4.0f, 3.0f, 26.4740418, 18.12275119, 12.19960676 } } },
};

// Loads one set of viewing conditions. It never calls setDiscountingIlluminant, so D_ keeps the
// value the model derives from the conditions, which the reference values depend on.
void setUp(csCIECAM02& cam, const CamConditions& k)
{
    cam.setAdaptingLuminance(k.La);
    cam.setRelativeLuminanceBackground(k.Yb);
    cam.setRelativeLuminanceSurround(k.surround);
    cam.setWhite(k.white[0], k.white[1], k.white[2]);
}

TEST(csCIECAM02, MatchesIndependentImplementation)
{
    for (const CamConditions& k : kCamConditions) {
        SCOPED_TRACE(k.name);
        // A new model for each condition keeps state from an earlier condition out of the results.
        csCIECAM02 cam;
        setUp(cam, k);
        for (const CamCase& c : k.cases) {
            // X alone identifies the failing colour, since the six X values of a block differ.
            SCOPED_TRACE(c.X);
            float J, C, h;
            cam.xyz2jch(c.X, c.Y, c.Z, J, C, h);
            EXPECT_NEAR(J, c.J, 1e-3);
            EXPECT_NEAR(C, c.C, 1e-3);
            EXPECT_NEAR(h, c.h, 1e-3);
        }
    }
}

TEST(csCIECAM02, InverseReturnsTheColour)
{
    for (const CamConditions& k : kCamConditions) {
        SCOPED_TRACE(k.name);
        csCIECAM02 cam;
        setUp(cam, k);
        for (const CamCase& c : k.cases) {
            SCOPED_TRACE(c.X);
            float J, C, h, X, Y, Z;
            cam.xyz2jch(c.X, c.Y, c.Z, J, C, h);
            cam.jch2xyz(J, C, h, X, Y, Z);
            // The relative part suits large values and the constant part small ones: X = 41.24 may
            // be off by about 0.083, Z = 1.93 by about 0.005.
            EXPECT_NEAR(X, c.X, 2e-3 * c.X + 1e-3);
            EXPECT_NEAR(Y, c.Y, 2e-3 * c.Y + 1e-3);
            EXPECT_NEAR(Z, c.Z, 2e-3 * c.Z + 1e-3);
        }
        float X, Y, Z;
        // Black is the edge case of the inverse: the CIECAM02 formula divides C by sqrt(J / 100),
        // here 0 / 0. A NaN in Y would fail the comparison.
        cam.jch2xyz(0.0f, 0.0f, 0.0f, X, Y, Z);
        EXPECT_NEAR(Y, 0.0f, 1e-3);
    }
}

TEST(csCIECAM02, WhiteHasLightness100)
{
    csCIECAM02 cam;
    // The white has the same achromatic response as the reference white, so J = 100 * 1^(c * z) =
    // 100 whatever the other conditions are; they can stay at their defaults.
    cam.setWhite(96.422, 100, 82.521);
    float J, C, h;
    cam.xyz2jch(96.422f, 100.0f, 82.521f, J, C, h);
    EXPECT_NEAR(J, 100.0f, 1e-3);
}

TEST(csCIECAM02, SurroundInterpolationAndClamping)
{
    csCIECAM02 cam;
    struct Case {
        double s;
        // One expected number serves both Nc_ and F_, which coincide in all of these cases.
        double surround, c, NcF;
    } cases[] = {
        { 1.5, 1.5, 0.64, 0.95 }, { -1.0, 0.0, 0.525, 0.8 }, { 3.0, 2.0, 0.69, 1.0 },
        { 0.5, 0.5, 0.5575, 0.85 }, { 1.0, 1.0, 0.59, 0.9 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.s);
        // Values between the named surrounds are interpolated linearly: 1.5 gives c = 0.59 + 0.5 *
        // (0.69 - 0.59) = 0.64. Values outside 0 to 2 are clamped, so -1 acts as 0 and 3 as 2.
        cam.setRelativeLuminanceSurround(k.s);
        EXPECT_NEAR(cam.surround_, k.surround, 1e-12);
        EXPECT_NEAR(cam.c_, k.c, 1e-12);
        EXPECT_NEAR(cam.Nc_, k.NcF, 1e-12);
        EXPECT_NEAR(cam.F_, k.NcF, 1e-12);
    }
    cam.setRelativeLuminanceSurround(csCIECAM02::SurroundDim);
    EXPECT_EQ(cam.c_, 0.59);
    // A number that names no surround must end up as the average one, with c_ 0.69 and surround_
    // 2.
    cam.setRelativeLuminanceSurround(csCIECAM02::LuminanceSurround(7));
    EXPECT_EQ(cam.c_, 0.69);
    EXPECT_EQ(cam.surround_, 2.0);
}

TEST(csCIECAM02, NegativeConditionsStoredAsZeroAndDClamped)
{
    csCIECAM02 cam;
    cam.setAdaptingLuminance(-5);
    EXPECT_EQ(cam.La_, 0.0);
    cam.setRelativeLuminanceBackground(-1);
    EXPECT_EQ(cam.Yb_, 0.0);
    cam.setRelativeLuminanceBackground(20);
    cam.setAdaptingLuminance(100);
    // Read only after both conditions are positive again, so this is the D_ that belongs to La 100
    // and Yb 20.
    const double derived = cam.D_;
    cam.setDiscountingIlluminant(2.0);
    EXPECT_EQ(cam.D_, 1.0);
    cam.setDiscountingIlluminant(-2.0);
    EXPECT_EQ(cam.D_, 0.0);
    // Setting the luminance derives D_ again and discards the explicit value, even though La is
    // unchanged. A caller that wants its own D_ must therefore set it after the luminance.
    cam.setAdaptingLuminance(100);
    EXPECT_EQ(cam.D_, derived);
}

TEST(csCIECAM02, InverseMatricesAreInverses)
{
    using M = csCIECAM02;
    // The forward and inverse coefficients are separate constants. Changing one forward
    // coefficient requires recomputing its inverse matrix, or the products below leave the
    // identity by more than 1e-12.
    const double cat[3][3] = { { M::mrx, M::mry, M::mrz }, { M::mgx, M::mgy, M::mgz }, { M::mbx, M::mby, M::mbz } };
    const double icat[3][3] = { { M::imxr, M::imxg, M::imxb }, { M::imyr, M::imyg, M::imyb },
                                { M::imzr, M::imzg, M::imzb } };
    const double hpe[3][3] = { { M::mlx, M::mly, M::mlz }, { M::mmx, M::mmy, M::mmz }, { M::msx, M::msy, M::msz } };
    const double ihpe[3][3] = { { M::imxl, M::imxm, M::imxs }, { M::imyl, M::imym, M::imys },
                                { M::imzl, M::imzm, M::imzs } };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double a = 0, b = 0;
            for (int k = 0; k < 3; ++k) {
                a += cat[i][k] * icat[k][j];
                b += hpe[i][k] * ihpe[k][j];
            }
            EXPECT_NEAR(a, i == j ? 1.0 : 0.0, 1e-12);
            EXPECT_NEAR(b, i == j ? 1.0 : 0.0, 1e-12);
        }
}

TEST(csPlanck, WienPeakAndMaximum)
{
    // Wien's law: about 2.8978e6 nm K / 5000 K = 579.55 nm.
    EXPECT_NEAR(maxExitanceWavelength(5000), 579.6, 0.05);
    for (double T : { 3000.0, 5000.0, 6500.0 }) {
        SCOPED_TRACE(T);
        // The grid runs from 300 to 2300 nm, wide enough for all three peaks: about 966 nm at 3000
        // K, 580 nm at 5000 K and 446 nm at 6500 K. The caller owns the returned spectrum.
        std::unique_ptr<csSpectrum> s(newPlanckSpectrum(T, 2001, 300, 1));
        unsigned best = 0;
        for (unsigned i = 1; i < s->num_; ++i)
            if (s->values_[i] > s->values_[best])
                best = i;
        // Sample i lies at 300 + i nm. The peak rarely falls on a whole nanometre, hence the 1 nm
        // allowance.
        EXPECT_NEAR(300.0 + best, maxExitanceWavelength(T), 1.0);
        EXPECT_NEAR(s->values_[best], maxExitance(T), 5e-3 * maxExitance(T));
    }
}

// Illuminant A is a Planck radiator at 2848 K with c2 = 1.435e-2 m K; with
// c2 = 1.4388e-2 m K that is 2848 * 1.4388 / 1.435 K. Compare the relative
// spectrum with the CIE table of illuminant A.
TEST(csPlanck, RadiatorIsIlluminantA)
{
    std::unique_ptr<csSpectrum> s(newPlanckSpectrum(2848.0 * 1.4388 / 1.435, 531, 300, 1));
    // Sample 260 is 300 + 260 = 560 nm; likewise 80 is 380 nm and 480 is 780 nm. Dividing by this
    // sample cancels the absolute exitance, leaving the relative shape that the CIE table gives.
    const double at560 = s->values_[260];
    // CIE A: 9.7951 at 380 nm, 100 at 560 nm, 241.675 at 780 nm.
    EXPECT_NEAR(100.0 * s->values_[80] / at560, 9.7951, 1e-3);
    EXPECT_NEAR(100.0 * s->values_[480] / at560, 241.675, 0.01);
}

TEST(csPlanck, MoriCoefficientsOfPublishedRows)
{
    struct Case {
        // The first row is 1e6 / 153.846 = 6500 K, the second 500 K.
        double T, u, v, t;
    } cases[] = {
        { 1.0e6 / 153.8461538, 0.2004490371, 0.3103617151, -0.7254361079 },
        { 500.0, 0.5888819806, 0.3411004922, 10.04957846 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.T);
        double t, u, v;
        coeffMori(c.T, &t, &u, &v);
        EXPECT_NEAR(u, c.u, 2e-6);
        EXPECT_NEAR(v, c.v, 2e-6);
        // The slope is ill-conditioned at low temperatures: float sums move it by
        // a few parts in 10^4.
        EXPECT_NEAR(t, c.t, 5e-4 * std::fabs(c.t));
    }
    const csRobertsonRow* rows = robertsonTable();
    // Row 0 stands for infinite temperature. Its reciprocal is 0, so 1e6 / RMK must not be
    // computed for it.
    EXPECT_EQ(rows[0].RMK, 0.0);
    EXPECT_EQ(rows[0].u, 0.18006);
    EXPECT_NEAR(rows[1].RMK, 1.0, 1e-12);
    EXPECT_NEAR(rows[7].RMK, 1.0e6 / 24666, 1e-9);
    EXPECT_NEAR(rows[126].RMK, 2000.0, 1e-9);
}

TEST(csPlanck, CorrelatedColourTemperature)
{
    // The same white at Y = 100 and at Y = 1: the result must depend on the ratios only, not on
    // the scale.
    EXPECT_NEAR(correlatedColorTempFromXYZ(95.047, 100, 108.883), 6504.0, 3.0);
    EXPECT_NEAR(correlatedColorTempFromXYZ(0.95047, 1, 1.08883), 6504.0, 3.0);
    EXPECT_NEAR(correlatedColorTempFromXYZ(109.85, 100, 35.585), 2856.0, 3.0);
    // The 1931 XYZ of Planck radiators.
    for (double T : { 2000.0, 3200.0, 5000.0, 6500.0, 9300.0, 15000.0 }) {
        SCOPED_TRACE(T);
        // This grid matches the 471-sample observer tables, so index i means the same wavelength
        // in both and the products need no interpolation. The missing step factor cancels in the
        // chromaticity.
        std::unique_ptr<csSpectrum> p(newPlanckSpectrum(T, 471, 360, 1));
        double X = 0, Y = 0, Z = 0;
        for (unsigned i = 0; i < 471; ++i) {
            X += double(p->values_[i]) * CIE_X2_Spectrum[i];
            Y += double(p->values_[i]) * CIE_Y2_Spectrum[i];
            Z += double(p->values_[i]) * CIE_Z2_Spectrum[i];
        }
        EXPECT_NEAR(correlatedColorTempFromXYZ(X, Y, Z), T, 2e-4 * T);
    }
}

// A point exactly on a row's isotemperature line gives that row's temperature
// instead of running past the row.
TEST(csPlanck, ZeroDistanceIsThatRow)
{
    const csRobertsonRow* rows = robertsonTable();
    // Row 0 is left out because the expected temperature 1e6 / RMK would divide by zero. The other
    // rows are spread from one end of the table to the other.
    for (int i : { 1, 20, 60, 75, 100, 125 }) {
        SCOPED_TRACE(i);
        const double T = correlatedColorTempFromUV(rows[i].u, rows[i].v);
        EXPECT_NEAR(T, 1.0e6 / rows[i].RMK, 1e-6 * (1.0e6 / rows[i].RMK));
    }
}

} // namespace
