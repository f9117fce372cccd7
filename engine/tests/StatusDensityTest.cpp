/*
 * Checks the density functions for four status tables, then the search that finds a spectrum for a
 * given XYZ colour. Density is the negative base-10 logarithm of the weighted reflectance over
 * 100, so flat spectra have densities known in advance. A loop over kTables puts the four
 * functions through the same cases. The search is judged by a round trip: sample to XYZ, XYZ to a
 * new spectrum, and that back to Lab under the same D50 light.
 */
#include "StatusDensity.h"

#include <cmath>

#include <gtest/gtest.h>

#include "ColorConversions.h"
#include "DeltaE.h"
#include "Spectral.h"

namespace {

typedef short (*DensityFn)(SPECTRUM*, CMYKCol*);

struct Table {
    const char* name;
    DensityFn density;
    // Points to the first of kStatusRows rows, each holding one weight for each of the four
    // density columns.
    const float (*weights)[4];
};
const Table kTables[] = {
    {"T", Spectral2StatusT, StatusT_400_700},
    {"E", Spectral2StatusE, StatusE_400_700},
    {"I", Spectral2StatusI, StatusI_400_700},
    {"A", Spectral2StatusA, StatusA_400_700},
};

// Both ends are included, so 400..700 at step 10 fills 31 values. The step must not be zero; a
// test that needs a zero step sets it afterwards.
SPECTRUM Flat(int start, int end, int step, double value)
{
    SPECTRUM s = {};
    s.start = start;
    s.end = end;
    s.step = step;
    for (int k = 0; k <= (end - start) / step; ++k)
        s.values[k] = value;
    return s;
}

// A smooth reflectance with a dip, in percent.
double Reflectance(int nm)
{
    return 40.0 + 30.0 * std::sin((nm - 380) / 60.0) + 0.05 * (nm - 400);
}

SPECTRUM Sampled(int start, int end, int step, double (*f)(int))
{
    // Flat supplies the header, then each value is replaced by f at its wavelength. Samples taken
    // at different steps therefore agree wherever their wavelengths coincide.
    SPECTRUM s = Flat(start, end, step, 0.0);
    for (int k = 0; k <= (end - start) / step; ++k)
        s.values[k] = f(start + k * step);
    return s;
}

void ExpectDensities(const CMYKCol& d, float c, float m, float y, float k, float tolerance)
{
    EXPECT_NEAR(d.C, c, tolerance);
    EXPECT_NEAR(d.M, m, tolerance);
    EXPECT_NEAR(d.Y, y, tolerance);
    EXPECT_NEAR(d.K, k, tolerance);
}

SPECTRUM D50Spectrum()
{
    SPECTRUM d50 = {};
    Illu2Spectral(&IlluminantD50, &d50);
    return d50;
}

} // namespace

TEST(StatusDensity, WhiteAndTenPercentUnderEveryTable)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        for (int c = 0; c < 4; ++c) {
            // Each column must sum to 100000, with a little room for rounding. Only then does a
            // flat spectrum come back at its own level, which the expected densities below depend
            // on.
            double sum = 0.0;
            for (int row = 0; row < kStatusRows; ++row)
                sum += t.weights[row][c];
            EXPECT_NEAR(sum, 100000.0, 2.0) << "column " << c;
        }
        CMYKCol d;
        SPECTRUM white = Flat(400, 700, 10, 100.0);
        ASSERT_EQ(t.density(&white, &d), 0);
        ExpectDensities(d, 0.0f, 0.0f, 0.0f, 0.0f, 1e-4f);
        SPECTRUM tenth = Flat(400, 700, 10, 10.0);
        ASSERT_EQ(t.density(&tenth, &d), 0);
        // A tenth of the light gives -log10(10 / 100) = 1 in every column.
        ExpectDensities(d, 1.0f, 1.0f, 1.0f, 1.0f, 1e-4f);
        // Brighter than white reads as white.
        SPECTRUM bright = Flat(400, 700, 10, 150.0);
        ASSERT_EQ(t.density(&bright, &d), 0);
        // The tolerance is zero: without a limit, 150 percent would give -log10(1.5), about -0.18.
        ExpectDensities(d, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        // No light: the end of the range, not infinity.
        SPECTRUM black = Flat(400, 700, 10, 0.0);
        ASSERT_EQ(t.density(&black, &d), 0);
        ExpectDensities(d, kMaxStatusDensity, kMaxStatusDensity, kMaxStatusDensity, kMaxStatusDensity, 1e-4f);
    }
}

TEST(StatusDensity, SamplingOfOtherRangesAndSteps)
{
    for (const Table& t : kTables) {
        SCOPED_TRACE(t.name);
        SPECTRUM tenNm = Sampled(400, 700, 10, Reflectance);
        CMYKCol ref;
        ASSERT_EQ(t.density(&tenNm, &ref), 0);

        SPECTRUM fiveNm = Sampled(380, 730, 5, Reflectance);
        CMYKCol d;
        ASSERT_EQ(t.density(&fiveNm, &d), 0);
        // The extra 5 nm samples and those beyond 400..700 must not change the result; only the
        // values on the 10 nm grid count.
        ExpectDensities(d, ref.C, ref.M, ref.Y, ref.K, 1e-6f);

        // 20 nm samples of a straight line interpolate to its 10 nm values.
        auto line = [](int nm) { return 10.0 + 0.2 * (nm - 400); };
        // The unary plus turns the lambda, which captures nothing, into the plain function pointer
        // that Sampled takes.
        SPECTRUM line10 = Sampled(400, 700, 10, +line);
        SPECTRUM line20 = Sampled(400, 700, 20, +line);
        CMYKCol a, b;
        ASSERT_EQ(t.density(&line10, &a), 0);
        ASSERT_EQ(t.density(&line20, &b), 0);
        ExpectDensities(b, a.C, a.M, a.Y, a.K, 1e-5f);

        // Starting at 450 nm leaves 400..440 dark: more blue density.
        SPECTRUM late = Sampled(450, 700, 10, Reflectance);
        ASSERT_EQ(t.density(&late, &d), 0);
        EXPECT_GT(d.Y, ref.Y);
        // The C density has to stay put, because its weights lie at wavelengths the shortened
        // spectrum still covers.
        EXPECT_FLOAT_EQ(d.C, ref.C);

        SPECTRUM noStep = Flat(400, 700, 10, 50.0);
        noStep.step = 0;
        // Filled with -1, which the checked densities above never reach, to show that a refused
        // spectrum leaves the output untouched.
        d = {-1.0f, -1.0f, -1.0f, -1.0f};
        EXPECT_EQ(t.density(&noStep, &d), kResultBadSpace);
        EXPECT_EQ(d.C, -1.0f);
    }
}

TEST(StatusDensity, BandsFollowTheirColours)
{
    // A cyan patch: dark above 590 nm, light below.
    SPECTRUM cyan = Flat(400, 700, 10, 80.0);
    // Index 19 is 400 + 19 * 10 = 590 nm, so the dark part includes 590 itself. Its level of 5
    // percent corresponds to a density of 1.30, the light part at 80 percent to 0.10, and the
    // limits below leave room for bands that take in some of both.
    for (int k = 19; k <= 30; ++k)
        cyan.values[k] = 5.0;
    CMYKCol d;
    ASSERT_EQ(Spectral2StatusT(&cyan, &d), 0);
    EXPECT_GT(d.C, 1.2f);
    EXPECT_LT(d.M, 0.2f);
    EXPECT_LT(d.Y, 0.15f);
    EXPECT_GT(d.K, d.Y);
}

TEST(StatusDensity, ReconstructedSpectraMatchTheirTargets)
{
    SPECTRUM d50 = D50Spectrum();
    struct Case {
        const char* name;
        double (*reflectance)(int);
        float maxDeltaE;
    };
    const Case cases[] = {
        {"grey", [](int) { return 18.0; }, 0.1f},
        {"smooth", Reflectance, 3.0f},
        {"orange", [](int nm) { return nm < 560 ? 8.0 : 70.0; }, 3.0f},
        {"blue", [](int nm) { return nm < 500 ? 45.0 : 6.0; }, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPECTRUM sample = Sampled(400, 700, 10, c.reflectance);
        XYZCol target;
        LABCol targetLab;
        ASSERT_EQ(Spectral2XYZLAB(&sample, &target, &targetLab, &d50, Observers, kObserver2), 0);
        SPECTRUM out = {};
        ASSERT_EQ(XYZ2Spectral_iterate(&target, &out, &d50, Observers, kObserver2), 0);
        EXPECT_EQ(out.start, 400);
        EXPECT_EQ(out.end, 700);
        EXPECT_EQ(out.step, 10);
        XYZCol xyz;
        LABCol lab;
        ASSERT_EQ(Spectral2XYZLAB(&out, &xyz, &lab, &d50, Observers, kObserver2), 0);
        // Many spectra share one colour, so the result is compared by colour difference and not
        // value by value. The flat grey gets a much tighter limit than the shaped spectra.
        EXPECT_LE(DeltaE2000(lab, targetLab, nullptr, false), c.maxDeltaE);
        for (int k = 0; k < kStatusRows; ++k)
            EXPECT_GE(out.values[k], 0.0);
    }

    // Black stops at the flat level 0.
    XYZCol black = {0.0f, 0.0f, 0.0f};
    // Prefilled with 71 values of 7, more than the result needs. The loop over the whole capacity
    // shows that the old tail is cleared too.
    SPECTRUM out = Flat(380, 730, 5, 7.0);
    ASSERT_EQ(XYZ2Spectral_iterate(&black, &out, &d50, Observers, kObserver2), 0);
    EXPECT_EQ(out.start, 400);
    for (int k = 0; k < kMaxSpectralValues; ++k)
        ASSERT_EQ(out.values[k], 0.0) << k;

    // An illuminant without light gives no white.
    SPECTRUM dark = Flat(400, 700, 10, 0.0);
    XYZCol grey = {20.0f, 20.0f, 20.0f};
    // Reflectance is relative to the white of the light; with a white of zero there is nothing to
    // scale by, so the call must report an error.
    EXPECT_EQ(XYZ2Spectral_iterate(&grey, &out, &dark, Observers, kObserver2), kResultBadSpace);
}
