/*
 * Checks the colour difference formulas in three ways: against a table of published CIEDE2000
 * pairs, against LittleCMS over a grid of Lab colours, and against the formulas written out by
 * hand. Beyond the total, the tests pin down the optional outputs: the sign of the lightness,
 * chroma and hue parts, which of them are weighted, and that the overloads agree with each other.
 * The last tests cover the statistics over all pairs of a patch list and the mean difference of
 * two spectra.
 */
#include "DeltaE.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

namespace {

// Two colours and the CIEDE2000 value expected between them.
struct Pair {
    LABCol first;
    LABCol second;
    float dE00;
};

// Reads seven numbers per line, skipping blank lines and those starting with #. A missing file
// gives an empty list, which the caller notices by its size.
std::vector<Pair> readPublishedPairs()
{
    std::vector<Pair> pairs;
    std::ifstream in(std::string(OSTREL_TEST_DATA_DIR) + "/ciede2000-pairs.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Pair p;
        words >> p.first.L >> p.first.a >> p.first.b >> p.second.L >> p.second.a >> p.second.b >> p.dE00;
        // The stream is false after a short or malformed line, so such a line is dropped instead
        // of adding a half-filled pair.
        if (words)
            pairs.push_back(p);
    }
    return pairs;
}

// Widening float to double is exact, so both libraries compare the same colours.
cmsCIELab lcms(const LABCol& c)
{
    return cmsCIELab{c.L, c.a, c.b};
}

// A spread of Lab colours for comparisons with LittleCMS.
std::vector<LABCol> sampleLab()
{
    std::vector<LABCol> out;
    // Four lightnesses, five a and five b values give 100 colours. The small offsets below keep a
    // and b off zero, and the neutral added at the end makes 101.
    for (float L = 5.0f; L <= 95.0f; L += 30.0f)
        for (float a = -80.0f; a <= 80.0f; a += 40.0f)
            for (float b = -80.0f; b <= 80.0f; b += 40.0f)
                out.push_back(LABCol{L, a + 0.37f, b - 0.21f});
    out.push_back(LABCol{50.0f, 0.0f, 0.0f});
    return out;
}

} // namespace

TEST(DeltaE, CIEDE2000AgreesWithPublishedPairs)
{
    const std::vector<Pair> pairs = readPublishedPairs();
    // Guards against a missing or shortened file, with which the loop would pass after checking
    // little or nothing.
    ASSERT_EQ(pairs.size(), 34u);
    for (size_t i = 0; i < pairs.size(); ++i) {
        // Failures show the pair number counted from 1.
        SCOPED_TRACE(i + 1);
        const Pair& p = pairs[i];
        EXPECT_NEAR(DeltaE2000(p.first, p.second, nullptr, false), p.dE00, 1e-4);
        // The published pairs are symmetric.
        EXPECT_NEAR(DeltaE2000(p.second, p.first, nullptr, false), p.dE00, 1e-4);
        float first[3] = {p.first.L, p.first.a, p.first.b};
        float second[3] = {p.second.L, p.second.a, p.second.b};
        EXPECT_NEAR(DeltaE2000(first, second, nullptr), p.dE00, 1e-4);
    }
}

TEST(DeltaE, AgreesWithLittleCMS)
{
    const std::vector<LABCol> labs = sampleLab();
    for (size_t i = 0; i < labs.size(); ++i) {
        // Every seventh colour serves as the second one, giving 15 partners for each of the 101
        // and some pairs of a colour with itself.
        for (size_t j = 0; j < labs.size(); j += 7) {
            const LABCol& p = labs[i];
            const LABCol& q = labs[j];
            SCOPED_TRACE(testing::Message() << p.L << " " << p.a << " " << p.b << " / " << q.L << " " << q.a
                                            << " " << q.b);
            const cmsCIELab lp = lcms(p), lq = lcms(q);
            EXPECT_NEAR(DeltaE(p, q, nullptr), cmsDeltaE(&lp, &lq), 1e-3);
            EXPECT_NEAR(DeltaE2000(p, q, nullptr, false), cmsCIE2000DeltaE(&lp, &lq, 1.0, 1.0, 1.0), 1e-3);
            // CMC is not symmetric: its weights come from the first colour, so the argument order
            // has to match. The last two arguments are the lightness and chroma factors of the 2:1
            // form.
            EXPECT_NEAR(DeltaE_CMC(p, q), cmsCMCdeltaE(&lp, &lq, 2.0, 1.0), 2e-3);
        }
    }
}

TEST(DeltaE, IdenticalColoursGiveZero)
{
    // The comparisons below are exact, so no rounding residue may survive, for instance under the
    // square root of a hue term.
    const LABCol c = {40.0f, 25.0f, -12.0f};
    LCHCol parts;
    float dL, dC, dH, dHraw;
    EXPECT_EQ(DeltaE(c, c, &parts), 0.0f);
    EXPECT_EQ(parts.L, 0.0f);
    EXPECT_EQ(parts.C, 0.0f);
    EXPECT_EQ(parts.h, 0.0f);
    EXPECT_EQ(DeltaE96(c, c, &parts), 0.0f);
    EXPECT_EQ(parts.C, 0.0f);
    EXPECT_EQ(DeltaE2000(c, c, &parts, false), 0.0f);
    EXPECT_EQ(parts.L, 0.0f);
    EXPECT_EQ(DeltaE2000L(c, c, &parts), 0.0f);
    EXPECT_EQ(DeltaE_CMC(c, c, &dL, &dC, &dH, &dHraw), 0.0f);
    EXPECT_EQ(dHraw, 0.0f);
    const XYZCol x = {30.0f, 40.0f, 20.0f};
    const XYZCol white = {96.422f, 100.0f, 82.521f};
    EXPECT_EQ(DeltaE_Hunter(x, x, white), 0.0f);
    EXPECT_EQ(DeltaE_FMC2(x, x), 0.0f);
}

TEST(DeltaE, CIE94IsSymmetricAndSigned)
{
    const LABCol p = {50.0f, 30.0f, 10.0f};
    const LABCol q = {45.0f, 20.0f, 25.0f};
    LCHCol pq, qp;
    const float d1 = DeltaE96(p, q, &pq);
    const float d2 = DeltaE96(q, p, &qp);
    // Weighting by the geometric mean of both chromas makes the total independent of the order,
    // while the lightness and chroma parts change sign.
    EXPECT_FLOAT_EQ(d1, d2);
    EXPECT_FLOAT_EQ(pq.L, -qp.L);
    EXPECT_FLOAT_EQ(pq.C, -qp.C);
    EXPECT_FLOAT_EQ(pq.h, qp.h);   // the hue term follows the sign of q, which is symmetric
    // Expected value from the formula written out: Cg = sqrt(C1 C2).
    const double c1 = std::hypot(30.0, 10.0), c2 = std::hypot(20.0, 25.0), cg = std::sqrt(c1 * c2);
    const double dC = (c1 - c2) / (1 + 0.045 * cg);
    // 2 * (C1 C2 - a1 a2 - b1 b2) is the squared hue difference. Here it is about 324.8, so dH is
    // 18.02 before weighting and 12.20 after, and the total comes to about 13.19.
    const double dH = std::sqrt(2 * (c1 * c2 - 30 * 20 - 10 * 25)) / (1 + 0.015 * cg);
    EXPECT_NEAR(d1, std::sqrt(25.0 + dC * dC + dH * dH), 1e-4);
    EXPECT_LT(pq.C, 0.0f);   // C1 < C2

    // Nearly equal colours whose q rounds below 0 still give a real result.
    const LABCol r = {50.0f, 0.1f, 100.0f};
    // This b is one float step above 100, close enough for rounding to push the squared hue term
    // below 0, whose root would be NaN.
    const LABCol s = {50.0f, 0.1f, 100.00001f};
    EXPECT_FALSE(std::isnan(DeltaE96(r, s, &pq)));
}

TEST(DeltaE, CIEDE2000Cases)
{
    // One neutral colour: only lightness and chroma terms remain.
    const LABCol grey = {50.0f, 0.0f, 0.0f};
    const LABCol col = {55.0f, 10.0f, 10.0f};
    LCHCol parts;
    const float d = DeltaE2000(grey, col, &parts, false);
    // The hue term scales with the root of the product of both chromas, which is 0 for a grey. The
    // rotation term contains it as a factor and vanishes too, so two squares make up the total.
    EXPECT_NEAR(d * d, parts.L * parts.L + parts.C * parts.C, 1e-4);
    EXPECT_NEAR(parts.h, 0.0f, 1e-6);
    EXPECT_LT(parts.L, 0.0f);   // first minus second

    // With equal lightness of 50 the lightness weighting is 1 either way.
    const LABCol p = {50.0f, 20.0f, -5.0f};
    const LABCol q = {50.0f, 25.0f, 5.0f};
    EXPECT_FLOAT_EQ(DeltaE2000(p, q, nullptr, true), DeltaE2000(p, q, nullptr, false));
    // With this colour the mean lightness is 40, where the CIEDE2000 lightness weight is 1 + 1.5 /
    // sqrt(120), about 1.137. The flag now changes the result, and true must match DeltaE2000L.
    const LABCol r = {30.0f, 20.0f, -5.0f};
    EXPECT_FLOAT_EQ(DeltaE2000(r, q, nullptr, true), DeltaE2000L(r, q, nullptr));
    EXPECT_NE(DeltaE2000(r, q, nullptr, true), DeltaE2000(r, q, nullptr, false));

    // Hues 350 and 100: the mean hue 405 acts as 45.
    const float rad = 3.14159265f / 180.0f;
    // These hues are 250 degrees apart by subtraction, so the short way round is 110. A plain mean
    // of 225 would point to the opposite side of the circle.
    const LABCol h350 = {50.0f, 20.0f * std::cos(350 * rad), 20.0f * std::sin(350 * rad)};
    const LABCol h100 = {50.0f, 20.0f * std::cos(100 * rad), 20.0f * std::sin(100 * rad)};
    const cmsCIELab l1 = lcms(h350), l2 = lcms(h100);
    EXPECT_NEAR(DeltaE2000(h350, h100, nullptr, false), cmsCIE2000DeltaE(&l1, &l2, 1, 1, 1), 1e-3);

    // Float-array form copies the parts.
    float a[3] = {r.L, r.a, r.b}, b[3] = {q.L, q.a, q.b}, out[3];
    // The array receives lightness, chroma and hue in that order, checked against the struct
    // filled by the next call.
    const float e = DeltaE2000L(a, b, out);
    DeltaE2000L(r, q, &parts);
    EXPECT_FLOAT_EQ(e, DeltaE2000L(r, q, nullptr));
    EXPECT_FLOAT_EQ(out[0], parts.L);
    EXPECT_FLOAT_EQ(out[1], parts.C);
    EXPECT_FLOAT_EQ(out[2], parts.h);
}

TEST(DeltaE, CIE76Parts)
{
    const LABCol p = {60.0f, 20.0f, 20.0f};   // hue 45
    const LABCol q = {50.0f, 0.0f, 10.0f};    // hue 90
    LCHCol parts;
    EXPECT_NEAR(DeltaE(p, q, &parts), std::sqrt(100.0f + 400.0f + 100.0f), 1e-4);
    EXPECT_FLOAT_EQ(parts.L, 10.0f);
    EXPECT_NEAR(parts.C, std::sqrt(800.0f) - 10.0f, 1e-4);
    // The struct's hue part is an angle in degrees, first minus second: 45 - 90 = -45.
    EXPECT_NEAR(parts.h, -45.0f, 1e-3);
    float hue;
    // The float output is a different quantity: what remains of the total after lightness and
    // chroma. Here that is sqrt(600 - 100 - 334.3), about 12.87.
    const float e = DeltaE(p, q, &hue);
    const float dC = std::sqrt(800.0f) - 10.0f;
    EXPECT_NEAR(hue, std::sqrt(e * e - 100.0f - dC * dC), 1e-3);
}

TEST(DeltaE, CMCBranchesAndOutputs)
{
    // Either side of the hue 345 boundary of T, against the formula written out.
    const float hues[] = {100.0f, 200.0f, 344.5f, 345.5f};
    for (float hue : hues) {
        SCOPED_TRACE(hue);
        const double rad = 3.14159265358979 / 180.0;
        // The reference has chroma 30 at each hue, so lightness and chroma weights stay constant
        // over the loop and only T varies.
        const LABCol ref = {50.0f, float(30.0 * std::cos(hue * rad)), float(30.0 * std::sin(hue * rad))};
        const LABCol smp = {52.0f, 28.0f, -5.0f};
        float dL, dC, dH, dHraw;
        const float d = DeltaE_CMC_lc(ref, smp, &dL, &dC, &dH, &dHraw, 1.0f, 1.0f);
        // With both factors at 1, the squares of the three weighted parts add up to the squared
        // total.
        EXPECT_NEAR(d * d, dL * dL + dC * dC + dH * dH, 1e-3);
        const double c1 = 30.0;
        const double sl = 0.040975 * 50.0 / (1 + 0.01765 * 50.0);
        const double sc = 0.0638 * c1 / (1 + 0.0131 * c1) + 0.638;
        const double f = std::sqrt(std::pow(c1, 4) / (std::pow(c1, 4) + 1900));
        // T changes formula at hues 164 and 345. Its values just either side of 345 are close,
        // about 0.737 and 0.735, hence the tight tolerance on dH.
        const double t = hue >= 164.0f && hue < 345.0f ? 0.56 + std::fabs(0.2 * std::cos((hue + 168) * rad))
                                                       : 0.36 + std::fabs(0.4 * std::cos((hue + 35) * rad));
        // dHraw is the hue difference before weighting, dH the same difference divided by the hue
        // weight.
        EXPECT_NEAR(dH, dHraw / (sc * (f * t + 1 - f)), 1e-3);
        EXPECT_NEAR(dL, 2.0 / sl, 1e-3);   // sample minus reference
        EXPECT_NEAR(dC, (std::hypot(28.0, 5.0) - c1) / sc, 1e-3);
    }
    // The 2:1 forms agree.
    const LABCol ref = {40.0f, 10.0f, 30.0f};
    const LABCol smp = {42.0f, 12.0f, 25.0f};
    float e1, e2, e3, e4;
    EXPECT_FLOAT_EQ(DeltaE_CMC(ref, smp, &e1, &e2, &e3, &e4), DeltaE_CMC(ref, smp));
    // The last two arguments are lightness then chroma, and null pointers are accepted for
    // unwanted parts.
    EXPECT_FLOAT_EQ(DeltaE_CMC(ref, smp), DeltaE_CMC_lc(ref, smp, nullptr, nullptr, nullptr, nullptr, 2, 1));
    // Dark references take the fixed lightness weight.
    const LABCol dark = {10.0f, 1.0f, 1.0f};
    const LABCol dark2 = {12.0f, 1.0f, 1.0f};
    float l;
    // Below a reference lightness of 16 the CMC weight is the constant 0.511, so a step of 2
    // becomes about 3.91.
    DeltaE_CMC_lc(dark, dark2, &l, nullptr, nullptr, nullptr, 1.0f, 1.0f);
    EXPECT_NEAR(l, 2.0f / 0.511f, 1e-4);
}

TEST(DeltaE, HunterAndFMC2)
{
    const XYZCol white = {96.422f, 100.0f, 82.521f};
    const XYZCol p = {30.0f, 25.0f, 20.0f};
    const XYZCol q = {32.0f, 25.0f, 20.0f};
    // Hunter: only a changes, by 175 sqrt(0.0102 Xn / y) dX / Xn.
    const float expected = 175.0f * std::sqrt(0.0102f * 96.422f / 0.25f) * (2.0f / 96.422f);
    EXPECT_NEAR(DeltaE_Hunter(p, q, white), expected, 1e-3);
    const XYZCol black = {0.0f, 0.0f, 0.0f};
    // A colour with Y of 0 gives NaN. Ordered comparisons with NaN are false, so a test such as d
    // > limit would not catch it.
    EXPECT_TRUE(std::isnan(DeltaE_Hunter(black, q, white)));

    float rg, yb, dl, dc;
    const float d = DeltaE_FMC2(p, q, &rg, &yb, &dl, &dc);
    EXPECT_GT(d, 0.0f);
    EXPECT_NEAR(d * d, rg * rg + yb * yb + dl * dl, 1e-4);
    // dc already combines rg and yb; adding all four squares would count the chromatic part twice.
    EXPECT_NEAR(dc * dc, rg * rg + yb * yb, 1e-4);
    EXPECT_FLOAT_EQ(DeltaE_FMC2(p, q), d);
}

TEST(DeltaE, PairStatistics)
{
    std::vector<G_COLOR> patches(3);
    patches[0].Lab = {50.0f, 0.0f, 0.0f};
    patches[1].Lab = {53.0f, 4.0f, 0.0f};
    patches[2].Lab = {50.0f, 0.0f, 10.0f};
    const DeltaE_PairStats s = DeltaE(patches.data(), 3);
    // Three patches form three pairs with differences 5, 10 and about 11.18, so the mean is about
    // 8.73.
    const float d01 = 5.0f, d02 = 10.0f, d12 = std::sqrt(9.0f + 16.0f + 100.0f);
    EXPECT_NEAR(s.mean, (d01 + d02 + d12) / 3.0f, 1e-4);
    EXPECT_NEAR(s.max, d12, 1e-4);
    for (float v : s.unused)
        EXPECT_EQ(v, 0.0f);
    const DeltaE_PairStats s94 = DeltaE96(patches.data(), 3);
    EXPECT_NEAR(s94.max, std::max({DeltaE96(patches[0].Lab, patches[1].Lab, nullptr),
                                   DeltaE96(patches[0].Lab, patches[2].Lab, nullptr),
                                   DeltaE96(patches[1].Lab, patches[2].Lab, nullptr)}),
                1e-5);
    const DeltaE_PairStats one = DeltaE_CMC(patches.data(), 1);
    EXPECT_EQ(one.max, 0.0f);
    // One patch forms no pair: the maximum stays 0, but the mean is 0 divided by 0, so callers
    // must expect NaN.
    EXPECT_TRUE(std::isnan(one.mean));

    // More than 256 entries: the pair count does not wrap.
    std::vector<G_COLOR> many(400);
    for (size_t i = 0; i < many.size(); ++i)
        many[i].Lab = {float(i % 2), 0.0f, 0.0f};
    // 79800 pairs do not fit in 16 bits. A count wrapped to 14264 would raise the mean from about
    // 0.50 to 2.8.
    const DeltaE_PairStats big = DeltaE(many.data(), short(many.size()));
    // 200 x 200 pairs differ by 1 out of 400 x 399 / 2.
    EXPECT_NEAR(big.mean, 40000.0f / 79800.0f, 1e-4);
    EXPECT_EQ(big.max, 1.0f);
}

TEST(DeltaE, SpectralDifference)
{
    SPECTRUM a = {}, b = {};
    a.start = b.start = 400;
    a.end = b.end = 700;
    a.step = b.step = 10;
    // From 400 to 700 in steps of 10 there are 31 samples, both ends included.
    for (int i = 0; i < 31; ++i) {
        a.values[i] = 50.0;
        b.values[i] = i % 2 ? 52.0 : 47.0;
    }
    // The mean is taken over absolute differences, 78 / 31 or about 2.52. Signed ones would partly
    // cancel, since b lies below a at even samples and above it at odd ones.
    EXPECT_NEAR(DeltaSp(&a, &b), (16 * 3.0 + 15 * 2.0) / 31.0, 1e-5);
    // A claimed range beyond the record's capacity is read only up to it.
    a.end = 5000;
    // The range now claims 461 samples. The check asks for a real number, not a particular value.
    EXPECT_FALSE(std::isnan(DeltaSp(&a, &b)));
}
