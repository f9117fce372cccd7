/*
 * Tests csContext, which joins an observer, an illuminant and a wavelength grid and derives from
 * them the white point and the weighted observer functions used for conversions. Most tests change
 * one of the three inputs through a constructor or setter, then use expectWhite and expectGrid to
 * confirm that the derived state followed. Refused inputs must leave the earlier state intact. The
 * rest convert reflectances, emitted spectra and colour values, comparing with published numbers
 * or converting back.
 */
#include "csContext.h"
#include "csSpectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Compares all three white components with one tolerance; a tolerance of 0 demands exact equality.
void expectWhite(const csContext& c, double X, double Y, double Z, double tol)
{
    EXPECT_NEAR(c.whiteX_, X, tol);
    EXPECT_NEAR(c.whiteY_, Y, tol);
    EXPECT_NEAR(c.whiteZ_, Z, tol);
}

// Checks that the grid fields and all seven spectra agree. Both ends count, so 380 to 730 by 10
// means 350 / 10 + 1 = 36 samples.
void expectGrid(const csContext& c, unsigned min, unsigned max, unsigned inc)
{
    EXPECT_EQ(c.spMin_, min);
    EXPECT_EQ(c.spMax_, max);
    EXPECT_EQ(c.spInc_, inc);
    const unsigned n = (max - min) / inc + 1;
    for (const csSpectrum* s : { c.xBar_, c.yBar_, c.zBar_, c.illuminantSpectrum_, c.xWeighted_, c.yWeighted_,
                                 c.zWeighted_ }) {
        // ASSERT leaves this helper before a null pointer is read; the calling test itself carries
        // on.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->numEntries(), n);
        EXPECT_EQ(s->lStart_, min);
        EXPECT_EQ(s->lInc_, inc);
    }
}

TEST(csContext, DefaultIsD50TwoDegreeOn380To730By10)
{
    csContext c;
    EXPECT_EQ(c.observer_, csContext::Observer2Degree);
    EXPECT_EQ(c.illuminant_, csContext::IllumD50);
    expectGrid(c, 380, 730, 10);
    expectWhite(c, 96.422, 100.0, 82.521, 1e-3);
    // The appearance model keeps its own copy of the white, so it must match the context's white
    // as well.
    EXPECT_NEAR(c.cam_.Xw_, 96.422, 1e-3);
    EXPECT_NEAR(c.cam_.Zw_, 82.521, 1e-3);
}

TEST(csContext, ForcedAndComputedWhites)
{
    csContext d75(csContext::IllumD75, csContext::Observer10Degree);
    EXPECT_EQ(d75.illuminant_, csContext::IllumD75);
    expectWhite(d75, 94.416, 100.0, 120.641, 1e-3);

    // The deviate observer has no forced white: X and Z come from the sums.
    csContext dev(csContext::IllumD50, csContext::ObserverDEV);
    EXPECT_NEAR(dev.whiteY_, 100.0, 1e-3);
    // A distance of more than 1 from the D50 white shows that the forced values were not applied
    // here.
    EXPECT_GT(std::fabs(dev.whiteX_ - 96.422), 1.0);
    EXPECT_GT(std::fabs(dev.whiteZ_ - 82.521), 1.0);

    // Illuminants without a forced white: chromaticities against published values.
    struct Case {
        csContext::Illuminant illuminant;
        double x, y;
    } cases[] = {
        { csContext::IllumE, 1.0 / 3.0, 1.0 / 3.0 },
        { csContext::IllumF1, 0.3131, 0.3373 },
        { csContext::IllumF4, 0.4402, 0.4031 },
        { csContext::IllumB, 0.3484, 0.3516 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.illuminant);
        csContext c(k.illuminant, csContext::Observer2Degree);
        // Illuminant tables are point-sampled: the 5 nm lamp lines need a 5 nm grid.
        c.setPreferredSpectralResolution(380, 780, 5);
        EXPECT_NEAR(c.whiteY_, 100.0, 1e-3);
        EXPECT_NEAR(c.xwhite(), k.x, 2e-3);
        EXPECT_NEAR(c.ywhite(), k.y, 2e-3);
    }
}

TEST(csContext, EveryIlluminantAndObserverBuildsAWhite)
{
    for (int obs : { 0, 1, 2, 5 }) {
        for (int ill = 0; ill <= 41; ++ill) {
            SCOPED_TRACE(testing::Message() << obs << "/" << ill);
            // Braces are needed: with parentheses this line would declare a function named c
            // taking parameters ill and obs.
            csContext c{ csContext::Illuminant(ill), csContext::Observer(obs) };
            // The number is kept as given, even 5, which names no observer and only selects
            // fallback tables.
            EXPECT_EQ(int(c.observer_), obs);
            EXPECT_EQ(int(c.illuminant_), ill);
            EXPECT_NEAR(c.whiteY_, 100.0, 1e-3);
            EXPECT_TRUE(std::isfinite(c.whiteX_) && std::isfinite(c.whiteZ_));
            // For observer 2 only finite X and Z are required; the lower bounds do not apply to
            // it.
            if (obs != 2) {
                EXPECT_GT(c.whiteX_, 50.0);
                EXPECT_GT(c.whiteZ_, 10.0);
            }
        }
    }
    // Unknown observers load the 2 degree tables.
    csContext a(csContext::IllumD65, csContext::Observer(5));
    csContext b(csContext::IllumD65, csContext::Observer2Degree);
    EXPECT_FLOAT_EQ(a.xBar_->values_[10], b.xBar_->values_[10]);
}

TEST(csContext, CustomIlluminantKeepsItsSpectrum)
{
    csContext c(csContext::IllumA, csContext::Observer2Degree);
    // Taken by value before the switch, so the comparison does not depend on the spectrum object
    // surviving it. Index 20 is 380 + 20 * 10 = 580 nm.
    const float before = c.illuminantSpectrum_->values_[20];
    c.setIlluminant(csContext::IllumCustom);
    EXPECT_EQ(c.illuminant_, csContext::IllumCustom);
    EXPECT_FLOAT_EQ(c.illuminantSpectrum_->values_[20], before);
    // Not forced any more, but still close to the published A white.
    expectWhite(c, 109.85, 100.0, 35.585, 0.3);
}

TEST(csContext, IlluminantByName)
{
    csContext c;
    // A name with a temperature builds a spectrum and reports IllumCustom, whereas a fixed name
    // such as D65 reports its own enumerator. The return value is 0 on success and -1 on refusal.
    EXPECT_EQ(c.setIlluminantByName("D5000"), 0);
    EXPECT_EQ(c.illuminant_, csContext::IllumCustom);
    expectWhite(c, 96.42, 100.0, 82.52, 0.3);

    EXPECT_EQ(c.setIlluminantByName("K2856"), 0);
    EXPECT_EQ(c.illuminant_, csContext::IllumCustom);
    expectWhite(c, 109.85, 100.0, 35.585, 0.3);

    EXPECT_EQ(c.setIlluminantByName("FL3.15"), 0);
    EXPECT_EQ(c.illuminant_, csContext::IllumFL3_15);
    EXPECT_EQ(c.setIlluminantByName("D65"), 0);
    EXPECT_EQ(c.illuminant_, csContext::IllumD65);
    expectWhite(c, 95.047, 100.0, 108.883, 1e-3);

    // Refused names change nothing; temperatures must be finite and in range.
    for (const char* bad : { "D3000", "K0", "K-10", "Knan", "Kinf", "Dinf", "D25001", "X", "", "F13", "d65" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(c.setIlluminantByName(bad), -1);
        EXPECT_EQ(c.illuminant_, csContext::IllumD65);
        expectWhite(c, 95.047, 100.0, 108.883, 1e-3);
    }
    EXPECT_EQ(c.setIlluminantByName(nullptr), -1);
    // The limits themselves are accepted: 4000 and 25000 pass, while 3000 and 25001 were refused
    // above.
    EXPECT_EQ(c.setIlluminantByName("D4000"), 0);
    EXPECT_EQ(c.setIlluminantByName("D25000"), 0);
}

TEST(csContext, ObserverByName)
{
    csContext c;
    EXPECT_EQ(c.setObserverByName("10"), 0);
    EXPECT_EQ(c.observer_, csContext::Observer10Degree);
    // The illuminant is still D50, so changing the observer alone must bring in the 10 degree D50
    // white.
    expectWhite(c, 96.72, 100.0, 81.427, 1e-3);
    EXPECT_EQ(c.setObserverByName("DEV"), 0);
    EXPECT_EQ(c.observer_, csContext::ObserverDEV);
    EXPECT_EQ(c.setObserverByName("2"), 0);
    EXPECT_EQ(c.observer_, csContext::Observer2Degree);
    // A refused name must leave the observer chosen just before it.
    EXPECT_EQ(c.setObserverByName("3"), -1);
    EXPECT_EQ(c.setObserverByName(nullptr), -1);
    EXPECT_EQ(c.observer_, csContext::Observer2Degree);
}

TEST(csContext, PreferredGridChanges)
{
    csContext c;
    // This request lies inside the current range and is no finer, so nothing changes.
    c.refinePreferredSpectralResolution(400, 700, 10);
    expectGrid(c, 380, 730, 10);
    c.refinePreferredSpectralResolution(380, 730, 5);
    expectGrid(c, 380, 730, 5);
    // A wider request is adopted whole, step included: the grid goes from 5 nm back to 10 nm, and
    // the two grids are not merged.
    c.refinePreferredSpectralResolution(360, 780, 10);
    expectGrid(c, 360, 780, 10);
    expectWhite(c, 96.422, 100.0, 82.521, 1e-3);
    c.setPreferredSpMin(400);
    c.setPreferredSpMax(700);
    c.setPreferredSpInc(20);
    expectGrid(c, 400, 700, 20);
}

// A grid with step 0 or an end below its start is refused; the old grid stays.
TEST(csContext, DegenerateGridIsRefused)
{
    csContext c;
    c.setPreferredSpectralResolution(380, 730, 0);
    c.setPreferredSpectralResolution(700, 400, 10);
    c.refinePreferredSpectralResolution(360, 300, 5);
    // Each setter is judged against the grid already in place: a maximum of 100 lies below the
    // start of 380, and a minimum of 800 lies above the end of 730.
    c.setPreferredSpInc(0);
    c.setPreferredSpMax(100);
    c.setPreferredSpMin(800);
    expectGrid(c, 380, 730, 10);
    expectWhite(c, 96.422, 100.0, 82.521, 1e-3);
}

TEST(csContext, CustomSpectrumFollowsGridChange)
{
    std::vector<float> v(31);
    for (unsigned i = 0; i < v.size(); ++i)
        v[i] = 50.0f + float(i);
    csSpectrum s(v.data(), 31, 400, 10); // 400-700 nm
    csContext c;
    c.setIlluminantSpectrum(s);
    EXPECT_EQ(c.illuminant_, csContext::IllumCustom);
    const csSpectrum& I = *c.illuminantSpectrum_;
    // Below the start the samples taper toward 0 at 300 nm; beyond the end the
    // last sample repeats.
    EXPECT_FLOAT_EQ(I.values_[0], 50.0f * 0.8f);
    EXPECT_FLOAT_EQ(I.values_[1], 50.0f * 0.9f);
    EXPECT_FLOAT_EQ(I.values_[2], 50.0f);
    EXPECT_FLOAT_EQ(I.values_[33], 80.0f);
    EXPECT_FLOAT_EQ(I.values_[35], 80.0f);
    c.setPreferredSpectralResolution(400, 700, 5);
    // Read through the context again, not through I, because a grid change may replace the
    // spectrum object. There are now 300 / 5 + 1 = 61 samples.
    EXPECT_EQ(c.illuminantSpectrum_->numEntries(), 61u);
    // Index 2 is now 410 nm, which was sample 1 of the input: 50 + 1 = 51.
    EXPECT_FLOAT_EQ(c.illuminantSpectrum_->values_[2], 51.0f);
}

TEST(csContext, SpectrumConstructorUsesItsGrid)
{
    std::vector<float> v(41, 1.0f);
    csSpectrum s(v.data(), 41, 380, 10);
    csContext c(s, csContext::Observer2Degree);
    EXPECT_EQ(c.illuminant_, csContext::IllumCustom);
    expectGrid(c, 380, 780, 10);
    // A flat spectrum is equal-energy light, whose chromaticity is 1/3, 1/3.
    EXPECT_NEAR(c.xwhite(), 1.0 / 3.0, 2e-3);
}

TEST(csContext, ReflectanceOfOneIsTheWhite)
{
    for (int ill : { 1, 2, 3, 10, 16, 30 }) {
        SCOPED_TRACE(ill);
        csContext c(csContext::Illuminant(ill), csContext::Observer10Degree);
        std::vector<float> ones(36, 1.0f);
        csSpectrum r(ones.data(), 36, 380, 10);
        float X, Y, Z, L, a, b;
        // A perfect reflector returns the illuminant unchanged, so the weighted sums must
        // reproduce the white, including a forced one. The weighted functions therefore have to be
        // scaled to the stored white.
        c.remission2xyz(r, &X, &Y, &Z);
        EXPECT_NEAR(X, c.whiteX_, 1e-3);
        EXPECT_NEAR(Y, c.whiteY_, 1e-3);
        EXPECT_NEAR(Z, c.whiteZ_, 1e-3);
        c.remission2lab(r, &L, &a, &b);
        // With XYZ equal to the white, each ratio is 1, which gives L 100 and zero for both colour
        // axes.
        EXPECT_NEAR(L, 100.0f, 1e-3);
        EXPECT_NEAR(a, 0.0f, 1e-3);
        EXPECT_NEAR(b, 0.0f, 1e-3);
        c.remission2luv(r, &L, &a, &b);
        EXPECT_NEAR(L, 100.0f, 1e-3);
        EXPECT_NEAR(a, 0.0f, 1e-3);
        EXPECT_NEAR(b, 0.0f, 1e-3);
    }
}

TEST(csContext, EmittedSpectrumUsesRawObserver)
{
    csContext c;
    std::vector<float> ones(36, 1.0f);
    csSpectrum e(ones.data(), 36, 380, 10);
    float X, Y, Z;
    // An emitter brings its own light, so neither the illuminant nor scaling to Y = 100 applies;
    // the result is the plain sum over the samples.
    c.spectrum2xyz(e, &X, &Y, &Z);
    // Sum of y-bar at 380-730 nm by 10 nm (triangular averages) is about 10.68.
    EXPECT_NEAR(Y, 10.68f, 0.02f);
    EXPECT_NEAR(X, Y, 0.2f);
}

TEST(csContext, LabAndLuvConversions)
{
    csContext c;
    // sRGB red under D50 (Bradford-adapted): L 54.29, a 80.80, b 69.89 (published).
    float L, a, b;
    c.xyz2lab(43.6075f, 22.2504f, 1.3932f, &L, &a, &b);
    EXPECT_NEAR(L, 54.29f, 0.01f);
    EXPECT_NEAR(a, 80.80f, 0.02f);
    EXPECT_NEAR(b, 69.89f, 0.03f);

    const float xyz[6] = { 20.0f, 30.0f, 10.0f, 0.2f, 0.3f, 0.1f }; // second triple: linear segment
    float lab[6], back[6];
    // The leading argument counts triples, so 2 converts six floats. The second triple has Y / Yn
    // = 0.003, below the 0.008856 limit where the cube root gives way to the linear segment.
    c.xyz2lab(2, xyz, lab);
    c.lab2xyz(2, lab, back);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(back[i], xyz[i], 1e-4 * std::max(1.0f, xyz[i]));
    float one[3];
    c.xyz2lab(xyz, one);
    EXPECT_FLOAT_EQ(one[0], lab[0]);
    c.lab2xyz(lab, one);
    EXPECT_FLOAT_EQ(one[1], back[1]);

    float X, Y, Z;
    c.lab2xyz(100.0f, 0.0f, 0.0f, &X, &Y, &Z);
    EXPECT_NEAR(X, 96.422f, 1e-3);
    EXPECT_NEAR(Z, 82.521f, 1e-3);

    float u, v;
    c.xyz2luv(96.422f, 100.0f, 82.521f, &L, &u, &v);
    EXPECT_NEAR(L, 100.0f, 1e-4);
    EXPECT_NEAR(u, 0.0f, 1e-3);
    EXPECT_NEAR(v, 0.0f, 1e-3);
    // D50 white: u' = 0.2092, v' = 0.4881.
    EXPECT_NEAR(c.upwhite(), 0.2092, 1e-4);
    EXPECT_NEAR(c.vpwhite(), 0.4881, 1e-4);
    EXPECT_NEAR(c.xwhite(), 0.3457, 1e-4);
    EXPECT_NEAR(c.ywhite(), 0.3585, 1e-4);
}

TEST(csContext, AppearanceThroughContext)
{
    csContext c;
    float J, C, h, X, Y, Z;
    c.xyz2jch(96.422f, 100.0f, 82.521f, &J, &C, &h);
    EXPECT_NEAR(J, 100.0f, 1e-3);
    c.xyz2jch(19.31f, 23.93f, 10.14f, &J, &C, &h);
    EXPECT_NEAR(J, 45.1631, 1e-3); // colorspacious, D50 average surround
    c.jch2xyz(J, C, h, &X, &Y, &Z);
    EXPECT_NEAR(X, 19.31f, 0.02f);
    EXPECT_NEAR(Y, 23.93f, 0.02f);

    // C2 starts at -1, which no square root can match, so the next check also proves that it was
    // written.
    float ja, jb, C2 = -1, h2 = -1, L, a, b;
    c.lab2jabch(50.0f, 20.0f, -30.0f, &J, &ja, &jb, &C2, &h2);
    EXPECT_NEAR(std::sqrt(ja * ja + jb * jb), C2, 1e-3);
    // The last two outputs are optional and may be null.
    c.lab2jabch(50.0f, 20.0f, -30.0f, &J, &ja, &jb, nullptr, nullptr);
    c.jab2lab(J, ja, jb, &L, &a, &b);
    EXPECT_NEAR(L, 50.0f, 0.02f);
    EXPECT_NEAR(a, 20.0f, 0.05f);
    EXPECT_NEAR(b, -30.0f, 0.05f);
}

TEST(csContext, CopiesAreDeepAndConvertAlike)
{
    csContext a(csContext::IllumD65, csContext::Observer10Degree);
    csContext b(a);
    csContext c;
    c = a;
    // b comes from the copy constructor and c from assignment over a default D50 context; both
    // must meet the same checks.
    for (const csContext* k : { &b, &c }) {
        EXPECT_EQ(k->illuminant_, csContext::IllumD65);
        EXPECT_EQ(k->observer_, csContext::Observer10Degree);
        // Different pointers with equal samples show a deep copy, so destroying one context does
        // not affect the other.
        EXPECT_NE(k->illuminantSpectrum_, a.illuminantSpectrum_);
        EXPECT_EQ(k->illuminantSpectrum_->values_[5], a.illuminantSpectrum_->values_[5]);
        expectWhite(*k, a.whiteX_, a.whiteY_, a.whiteZ_, 0.0);
        float J1, C1, h1, J2, C2, h2;
        a.xyz2jch(30, 40, 50, &J1, &C1, &h1);
        k->xyz2jch(30, 40, 50, &J2, &C2, &h2);
        EXPECT_FLOAT_EQ(J1, J2);
        EXPECT_FLOAT_EQ(C1, C2);
    }
    // Self-assignment must leave the spectra usable; an assignment that freed its own before
    // copying would read freed memory.
    const csContext& self = c;
    c = self;
    EXPECT_EQ(c.illuminant_, csContext::IllumD65);
}

// Programming errors assert in debug builds; release builds refuse them and keep
// the illuminant.
TEST(csContextDeathTest, TemperaturesOutOfRangeAreRefused)
{
    csContext c;
    // In a debug build the call runs in a child process that must die with this message. In a
    // release build it runs right here on c, so the illuminant check below covers the refusal. NaN
    // fails the condition because every ordered comparison with it is false.
    EXPECT_DEBUG_DEATH(c.setIlluminantD(3000.0f), "tc >= 4000");
    EXPECT_DEBUG_DEATH(c.setIlluminantD(std::numeric_limits<float>::quiet_NaN()), "tc >= 4000");
    EXPECT_DEBUG_DEATH(c.setIlluminantPlanck(-1.0f), "tc >= 0");
    EXPECT_EQ(c.illuminant_, csContext::IllumD50);
    // Allowed by the assertion, but no usable radiator: refused.
    c.setIlluminantPlanck(0.0f);
    c.setIlluminantPlanck(std::numeric_limits<float>::infinity());
    EXPECT_EQ(c.illuminant_, csContext::IllumD50);
    expectWhite(c, 96.422, 100.0, 82.521, 1e-3);
}

} // namespace
