/*
 * Exercises CIEColor by building colours from Lab, XYZ or a spectrum and then reading the other
 * forms back. The later tests change the context, the emissive state or the spectrum and check
 * which values are recomputed and which stay. The difference formulas are compared with fixed
 * reference numbers, and with a table of CIEDE2000 pairs read from the test data directory. Fields
 * such as cs_, context_ and spectrum_ are read directly, and one test writes cs_ to reach a state
 * that the constructor asserts against.
 */
#include "ciecolor.h"

#include "csContext.h"
#include "csSpectrum.h"

#include <gtest/gtest.h>

#include <QVector>

#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes floats, so reference values given as doubles are narrowed before the colour is built.
// Every colour made here is on the standard context, which the next test pins to D50 and the 2
// degree observer.
CIEColor lab(float L, float a, float b)
{
    return CIEColor(CIEColor::CSpaceLab, L, a, b, CIEColor::stdContext_);
}

// A reflectance of 1.0 in each band is the perfect white: on a context it must give that context's
// own white point.
std::vector<double> ones(int n)
{
    return std::vector<double>(size_t(n), 1.0);
}

TEST(CIEColor, DefaultsAndStandardContext)
{
    CIEColor c;
    EXPECT_EQ(c.cs_, CIEColor::CSpaceLab);
    EXPECT_EQ(c.context_, CIEColor::stdContext_);
    EXPECT_EQ(c.spectrum_, nullptr);
    EXPECT_FALSE(c.emissive_);
    EXPECT_EQ(c.colorSpaceName(), QStringLiteral("Lab"));
    // The variable can be called std because a name in front of :: is looked up only among
    // namespaces, types and templates.
    const csContext* std = CIEColor::stdContext_;
    ASSERT_NE(std, nullptr);
    EXPECT_EQ(std->observer_, csContext::Observer2Degree);
    EXPECT_EQ(std->illuminant_, csContext::IllumD50);
    // 380 to 730 by 10 makes (730 - 380) / 10 + 1 = 36 bands, the length of the full spectra used
    // below.
    EXPECT_EQ(std->spMin_, 380u);
    EXPECT_EQ(std->spMax_, 730u);
    EXPECT_EQ(std->spInc_, 10u);
}

TEST(CIEColor, LabAndXyzConstructorsFillBothForms)
{
    CIEColor white = lab(100, 0, 0);
    // Lab white has to come back as the context's white on the scale where Y is 100.
    EXPECT_NEAR(white.X_, 96.422f, 1e-3);
    EXPECT_NEAR(white.Y_, 100.0f, 1e-3);
    EXPECT_NEAR(white.Z_, 82.521f, 1e-3);
    CIEColor x(CIEColor::CSpaceXYZ, 41.24f, 21.26f, 1.93f, CIEColor::stdContext_);
    EXPECT_EQ(x.colorSpaceName(), QStringLiteral("XYZ"));
    // Round trip: the XYZ constructor has already filled L_, a_ and b_, and converting these back
    // must give the XYZ it started from.
    CIEColor back = lab(x.L_, x.a_, x.b_);
    EXPECT_NEAR(back.X_, 41.24f, 1e-3);
    EXPECT_NEAR(back.Z_, 1.93f, 1e-3);
    // A colour given as XYZ keeps its values when the context changes.
    csContext d65(csContext::IllumD65, csContext::Observer2Degree);
    const float L = x.L_;
    x.setContext(&d65);
    EXPECT_EQ(x.L_, L);
    EXPECT_EQ(x.context_, &d65);
    // A null context selects the standard one, so context_ is not left null.
    x.setContext(nullptr);
    EXPECT_EQ(x.context_, CIEColor::stdContext_);
}

TEST(CIEColor, SpectralColourAndEmission)
{
    const std::vector<double> v = ones(36);
    CIEColor c(v.data(), 36, 380, 10, CIEColor::stdContext_);
    EXPECT_EQ(c.cs_, CIEColor::CSpaceSpectrum);
    EXPECT_EQ(c.colorSpaceName(), QStringLiteral("Spectrum"));
    EXPECT_NEAR(c.L_, 100.0f, 1e-3);
    EXPECT_NEAR(c.a_, 0.0f, 1e-3);
    EXPECT_NEAR(c.b_, 0.0f, 1e-3);
    EXPECT_EQ(c.spectralStartNM(), 380);
    EXPECT_EQ(c.spectralDeltaLambda(), 10);
    EXPECT_EQ(c.spectralNumValues(), 36);
    // The end is the last band and not one step past it: 380 + 35 * 10 = 730.
    EXPECT_EQ(c.spectralEndNM(), 730);
    EXPECT_DOUBLE_EQ(c.spectralValue(500), 1.0);
    EXPECT_DOUBLE_EQ(c.spectralValueAtIndex(35), 1.0);

    // Emitted light: the raw sums of the observer functions.
    c.setEmissive(true);
    const csContext* std = CIEColor::stdContext_;
    // With each band at 1.0 the products with the observer functions reduce to plain sums. The
    // illuminant and the scaling to Y 100 play no part while the colour is emissive.
    double sx = 0, sy = 0, sz = 0;
    for (unsigned i = 0; i < 36; ++i) {
        sx += std->xBar_->values_[i];
        sy += std->yBar_->values_[i];
        sz += std->zBar_->values_[i];
    }
    EXPECT_NEAR(c.X_, sx, 1e-4);
    EXPECT_NEAR(c.Y_, sy, 1e-4);
    EXPECT_NEAR(c.Z_, sz, 1e-4);
    // Switching emission off must recompute the colour as a reflectance, which brings Y back to
    // 100.
    c.setEmissive(false);
    EXPECT_NEAR(c.Y_, 100.0f, 1e-3);

    // The context white as emissive white: scales 1, emissive on.
    c.setEmissiveWhiteXYZ(std->whiteX_, std->whiteY_, std->whiteZ_);
    EXPECT_TRUE(c.emissive_);
    EXPECT_FLOAT_EQ(c.whiteScale_[0], 1.0f);
    EXPECT_FLOAT_EQ(c.whiteScale_[1], 1.0f);
    EXPECT_FLOAT_EQ(c.whiteScale_[2], 1.0f);
    // Scaling by the emitted white itself gives the white in Lab.
    c.setEmissiveWhiteXYZ(sx, sy, sz);
    EXPECT_NEAR(c.L_, 100.0f, 1e-3);
    EXPECT_NEAR(c.a_, 0.0f, 1e-2);
    EXPECT_NEAR(c.X_, sx, 1e-4); // XYZ stay unscaled
}

TEST(CIEColor, SpectralColourFollowsContext)
{
    QVector<double> v(36);
    for (int i = 0; i < 36; ++i)
        v[i] = 0.2 + 0.6 * i / 35.0; // a reddish reflectance
    CIEColor c(v, 380, 10, CIEColor::stdContext_);
    const float b50 = c.b_;
    csContext a(csContext::IllumA, csContext::Observer2Degree);
    c.setContext(&a);
    // The reflectance rises from 0.2 to 0.8 and so is not neutral; another illuminant has to move
    // b.
    EXPECT_NE(c.b_, b50);
    CIEColor copy(c);
    // A copy owns a spectrum of its own but points to the same context, so a context must outlive
    // the copies too.
    EXPECT_NE(copy.spectrum_, c.spectrum_);
    EXPECT_EQ(copy.context_, &a);
    EXPECT_FLOAT_EQ(copy.L_, c.L_);
    CIEColor assigned;
    assigned = c;
    EXPECT_NE(assigned.spectrum_, c.spectrum_);
    EXPECT_FLOAT_EQ(assigned.spectrum_->values_[5], c.spectrum_->values_[5]);
    // Going through a reference assigns the object to itself without writing that plainly, which
    // compilers may warn about. The spectrum must survive this.
    const CIEColor& self = assigned;
    assigned = self;
    EXPECT_FLOAT_EQ(assigned.L_, c.L_);

    // copySpectrum turns an XYZ colour into a spectral one.
    CIEColor x(CIEColor::CSpaceXYZ, 1, 2, 3, CIEColor::stdContext_);
    x.copySpectrum(*c.spectrum_);
    EXPECT_EQ(x.cs_, CIEColor::CSpaceSpectrum);
    CIEColor fresh(v, 380, 10, CIEColor::stdContext_);
    EXPECT_FLOAT_EQ(x.Y_, fresh.Y_);
    // The source is the colour's own spectrum, so the data must not be released before it has been
    // copied.
    x.copySpectrum(*x.spectrum_);
    EXPECT_EQ(x.spectralNumValues(), 36);
}

TEST(CIEColor, QueriesWithoutSpectrum)
{
    CIEColor c = lab(50, 0, 0);
    // Without a spectrum the grid queries answer -1, while the value queries answer 0.0.
    EXPECT_EQ(c.spectralStartNM(), -1);
    EXPECT_EQ(c.spectralDeltaLambda(), -1);
    EXPECT_EQ(c.spectralNumValues(), -1);
    EXPECT_EQ(c.spectralEndNM(), -1);
    EXPECT_EQ(c.spectralValue(500), 0.0);
    EXPECT_EQ(c.spectralValueAtIndex(3), 0.0);
    const float L = c.L_;
    // With no spectrum there is nothing to compute from, so Lab has to stay exactly as given.
    c.updateColorimetricData();
    EXPECT_EQ(c.L_, L);
}

TEST(CIEColor, TextForm)
{
    // Numbers are written without trailing zeros: 50.0 becomes 50.
    EXPECT_EQ(lab(50.0f, -12.5f, 3.0f).asString(), QStringLiteral("50/-12.5/3"));
    CIEColor x(CIEColor::CSpaceXYZ, 41.24f, 21.26f, 1.93f, CIEColor::stdContext_);
    EXPECT_EQ(x.asString(), QStringLiteral("41.24/21.26/1.93"));
}

TEST(CIEColor, DisplayColour)
{
    CIEColor white(CIEColor::CSpaceXYZ, 96.422f, 100.0f, 82.521f, CIEColor::stdContext_);
    EXPECT_EQ(white.asQColor(), QColor(253, 255, 255));
    CIEColor black(CIEColor::CSpaceXYZ, 0, 0, 0, CIEColor::stdContext_);
    EXPECT_EQ(black.asQColor(), QColor(0, 0, 0));
    EXPECT_EQ(black.asQColor().alpha(), 255);
}

// Reference values from an independent implementation of the published formulas.
TEST(CIEColor, DifferenceFormulas)
{
    struct Case {
        float l1[3], l2[3];
        double cmc, e94, e94tex;
    } cases[] = {
        { { 50, 10, -10 }, { 52, 12, -8 }, 3.1184270023, 3.0662744386, 2.5302250755 },
    };
    for (const Case& k : cases) {
        CIEColor a = lab(k.l1[0], k.l1[1], k.l1[2]);
        CIEColor b = lab(k.l2[0], k.l2[1], k.l2[2]);
        // The colours differ by 2 in each of L, a and b, so the plain distance is sqrt(4 + 4 + 4).
        EXPECT_NEAR(a.deltaE(b), std::sqrt(12.0), 1e-6);
        EXPECT_NEAR(a.deltaECMC(b), k.cmc, 1e-5);
        EXPECT_NEAR(a.deltaE94(b), k.e94, 1e-5);
        EXPECT_NEAR(a.deltaE94Tex(b), k.e94tex, 1e-5);
        EXPECT_NEAR(a.deltaEDin99(b), 2.7810291970, 1e-5);
    }
    // CMC is not symmetric: the calling colour is the reference.
    EXPECT_NEAR(lab(52, 12, -8).deltaECMC(lab(50, 10, -10)), 2.9697929770, 1e-5);
    // L 10 lies below 16, where CMC uses a fixed lightness weight. The next reference has a hue of
    // about 153 degrees, outside the 164 to 345 range that has its own hue term.
    EXPECT_NEAR(lab(10, 30, 40).deltaECMC(lab(12, 28, 45)), 5.1981472525, 1e-5);
    EXPECT_NEAR(lab(60, -40, 20).deltaECMC(lab(58, -42, 25)), 2.6582485409, 1e-5);
    CIEColor c = lab(40, 20, 30);
    EXPECT_EQ(c.deltaE2000(c), 0.0);
    EXPECT_EQ(c.deltaECMC(c), 0.0);
    EXPECT_EQ(c.deltaEDin99(c), 0.0);
}

TEST(CIEColor, Din99Values)
{
    // Hues are expected in 0 to 360: the first row has a negative b99 and gives 308.37, not
    // -51.63. The neutral row expects hue 0.
    struct Case {
        float lab[3];
        double L99, a99, b99, C99, h99;
    } cases[] = {
        { { 50, 10, -10 }, 61.4295700507, 5.5659005500, -7.0288052754, 8.9656763566, 308.3746489313 },
        { { 70, -30, 40 }, 78.5828365507, -10.4617463446, 19.2078985305, 21.8721627311, 118.5752988416 },
        { { 30, 0, -20 }, 40.9357480404, -4.2409787027, -10.3530352686, 11.1879953356, 247.7242144492 },
        { { 100, 0, 0 }, 100.0012594815, 0, 0, 0, 0 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lab[0]);
        CIEColor c = lab(k.lab[0], k.lab[1], k.lab[2]);
        EXPECT_NEAR(c.Lab_L99(), k.L99, 1e-5);
        EXPECT_NEAR(c.Lab_a99(), k.a99, 1e-5);
        EXPECT_NEAR(c.Lab_b99(), k.b99, 1e-5);
        EXPECT_NEAR(c.Lab_C99(), k.C99, 1e-5);
        // No row expects -1, so an h that is never written fails the comparison.
        double C = -1, h = -1;
        c.Lab_Par99(&C, &h);
        EXPECT_NEAR(h, k.h99, 1e-5);
    }
}

TEST(CIEColor, AngleUtilities)
{
    EXPECT_NEAR(CIEColor::toRad(180.0), 3.14159265358979, 1e-12);
    // Grad means degrees here and not gon, as a right angle gives 90 and not 100.
    EXPECT_NEAR(CIEColor::toGrad(3.14159265358979 / 2), 90.0, 1e-9);
    EXPECT_NEAR(CIEColor::cosGrad(60.0), 0.5, 1e-12);
    EXPECT_NEAR(CIEColor::sinGrad(30.0), 0.5, 1e-12);
    EXPECT_EQ(CIEColor::myMin(2.0, -1.0), -1.0);
}

// Sharma, Wu and Dalal (2005), the published CIEDE2000 test pairs.
TEST(CIEColor, Ciede2000PublishedPairs)
{
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/ciede2000-pairs.tsv");
    ASSERT_TRUE(in) << "missing ciede2000-pairs.tsv";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        // The classic locale keeps the point as decimal sign whatever locale the process runs in.
        ls.imbue(std::locale::classic());
        // Seven columns: L, a and b of the first colour, the same for the second, then the
        // expected difference.
        double v[7];
        for (double& x : v)
            ls >> x;
        ASSERT_FALSE(ls.fail()) << line;
        ++rows;
        SCOPED_TRACE(rows);
        CIEColor a = lab(float(v[0]), float(v[1]), float(v[2]));
        CIEColor b = lab(float(v[3]), float(v[4]), float(v[5]));
        EXPECT_NEAR(a.deltaE2000(b), v[6], 1e-4);
        // CIEDE2000 is symmetric, so both directions must give the same number.
        EXPECT_NEAR(b.deltaE2000(a), v[6], 1e-4);
    }
    // Without the row count, a shortened data file would still pass.
    EXPECT_EQ(rows, 34);
}

// Programming errors assert in debug builds; release builds go on with an empty
// result instead of ending the program.
TEST(CIEColorDeathTest, UnsupportedColourSpaceDoesNotEndTheProgramInRelease)
{
    // In debug builds the statement must die with a message that matches; with NDEBUG it simply
    // runs, and the checks inside it count.
    EXPECT_DEBUG_DEATH(
        {
            CIEColor c(CIEColor::ColorSpace(7), 1, 2, 3, CIEColor::stdContext_);
            EXPECT_EQ(c.colorSpaceName(), QStringLiteral("invalid"));
            EXPECT_EQ(c.L_, 0.0f);
        },
        "cs_ == CSpaceLab");
    CIEColor c = lab(1, 2, 3);
    // Written directly because the constructor would already have asserted.
    c.cs_ = CIEColor::ColorSpace(9);
    EXPECT_EQ(c.colorSpaceName(), QStringLiteral("invalid"));
    EXPECT_DEBUG_DEATH(EXPECT_TRUE(c.asString().isEmpty()), "unsupported colorspace");
    // The temporary vector is gone after this statement, so the reads below need the colour's own
    // copy. Index 4 is the first one past its four bands.
    CIEColor s(ones(4).data(), 4, 400, 10, CIEColor::stdContext_);
    EXPECT_DEBUG_DEATH(EXPECT_EQ(s.spectralValueAtIndex(4), 0.0), "numEntries");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(s.spectralValueAtIndex(-1), 0.0), "idx >= 0");
    EXPECT_DEBUG_DEATH(
        {
            CIEColor bad(static_cast<const double*>(nullptr), 3, 400, 10, CIEColor::stdContext_);
            EXPECT_EQ(bad.spectrum_, nullptr);
        },
        "values != 0");
}

} // namespace
