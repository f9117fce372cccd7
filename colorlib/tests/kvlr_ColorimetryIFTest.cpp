/*
 * Checks the static color math of kvlr_ColorimetryIF: color differences, conversions between color
 * spaces, HSV, illuminant tables, 3x3 matrices and transfer curves. The expected values come from
 * outside the class: a data file of CIEDE2000 pairs, hand-computed cases, published constants,
 * LittleCMS and QColor. The tests are independent of each other and share just the alias C and the
 * reader for the data file. Exact comparisons mark results that are fixed by rule, such as zeros
 * and fallbacks, while tolerances cover rounding.
 */
#include "kvlr_ColorimetryIF.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QColor>

#include <gtest/gtest.h>
#include <lcms2.h>

using C = kvlr_ColorimetryIF;

namespace {

// One row of the data file: two Lab colors and the difference expected between them, seven numbers
// in all.
struct LabPair {
    C::LabColor p;
    C::LabColor q;
    double expected;
};

// Skips blank lines and lines starting with '#', and drops a line that does not yield seven
// numbers. A file that cannot be opened gives an empty list and no error, so the caller has to
// check the count.
std::vector<LabPair> readCiede2000Pairs()
{
    std::vector<LabPair> pairs;
    std::ifstream in(OSTREL_TEST_DATA_DIR "/ciede2000-pairs.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream is(line);
        // Forces '.' as the decimal separator. Under a global locale with a decimal comma, reading
        // 2.6772 would stop after the 2.
        is.imbue(std::locale::classic());
        LabPair pr;
        if (is >> pr.p.L >> pr.p.a >> pr.p.b >> pr.q.L >> pr.q.a >> pr.q.b >> pr.expected)
            pairs.push_back(pr);
    }
    return pairs;
}

} // namespace

TEST(ColorimetryDeltaE, Ciede2000PublishedPairs)
{
    const std::vector<LabPair> pairs = readCiede2000Pairs();
    // Without this minimum an absent or unreadable data file would leave the loop empty and the
    // test would pass having checked nothing.
    ASSERT_GE(pairs.size(), 30u);
    for (size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE("pair " + std::to_string(i + 1));
        const LabPair& pr = pairs[i];
        EXPECT_NEAR(C::deltaE(pr.p, pr.q, C::dE_2000), pr.expected, 1e-4);
        // The formula is symmetric.
        EXPECT_NEAR(C::deltaE(pr.q, pr.p, C::dE_2000), pr.expected, 1e-4);
    }
}

TEST(ColorimetryDeltaE, EqualColoursGiveZeroForEveryKind)
{
    // A saturated blue, black and a light green. Black matters because its chroma is 0, so it has
    // no hue and a formula dividing by chroma would give NaN.
    const C::LabColor colours[] = { { 50.0, 2.6772, -79.7751 }, { 0.0, 0.0, 0.0 }, { 97.0, -40.0, 60.0 } };
    for (int type = 0; type <= 3; ++type) {
        for (C::LabColor const& c : colours) {
            SCOPED_TRACE("type " + std::to_string(type));
            // Starting at 9 shows that each output is really written, even when the answer is 0.
            double dL = 9, dC = 9, dH = 9;
            EXPECT_DOUBLE_EQ(C::deltaE(c, c, static_cast<C::dE_type>(type), &dL, &dC, &dH), 0.0);
            EXPECT_EQ(dL, 0.0);
            EXPECT_EQ(dC, 0.0);
            EXPECT_EQ(dH, 0.0);
        }
    }
}

TEST(ColorimetryDeltaE, KindsOnHandComputedExamples)
{
    // dL, dC and dH are the weighted parts, signed as first minus second. In "1976 3-4-5" dL is 50
    // - 47 = 3 and dC is 0 - 4 = -4, so dE is 5. In "94 chroma only" sqrt(30 * 20) is 24.495, SC
    // is 2.1023 and 10 / 2.1023 gives 4.7568; swapping the colors flips only the sign of dC. In
    // "94 hue only" both chromas are 20, so SH is 1.3 and 28.284 / 1.3 gives 21.757.
    struct Case {
        const char* name;
        C::LabColor p, q;
        int type;
        double dE, dL, dC, dH;
    };
    // CIE94 here uses the geometric mean chroma: SC = 1 + 0.045*sqrt(Cp*Cq), SH = 1 + 0.015*sqrt(Cp*Cq).
    const Case cases[] = {
        { "1976 3-4-5", { 50, 0, 0 }, { 47, 4, 0 }, 0, 5.0, 3.0, -4.0, 0.0 },
        { "1976 lightness only", { 60, 10, 10 }, { 40, 10, 10 }, 0, 20.0, 20.0, 0.0, 0.0 },
        { "94 lightness only", { 70, 10, -5 }, { 60, 10, -5 }, 1, 10.0, 10.0, 0.0, 0.0 },
        { "94 chroma only", { 50, 30, 0 }, { 50, 20, 0 }, 1, 4.756762058252565, 0.0, 4.756762058252565, 0.0 },
        { "94 chroma, second larger", { 50, 20, 0 }, { 50, 30, 0 }, 1, 4.756762058252565, 0.0, -4.756762058252565, 0.0 },
        { "94 hue only", { 50, 20, 0 }, { 50, 0, 20 }, 1, 21.757131728816848, 0.0, 0.0, 21.757131728816848 },
        { "2000 lightness at mean 50", { 55, 0, 0 }, { 45, 0, 0 }, 2, 10.0, 10.0, 0.0, 0.0 },
        { "2000L lightness", { 80, 0, 0 }, { 70, 0, 0 }, 3, 10.0, 10.0, 0.0, 0.0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        double dL, dC, dH;
        EXPECT_NEAR(C::deltaE(c.p, c.q, static_cast<C::dE_type>(c.type), &dL, &dC, &dH), c.dE, 1e-5);
        EXPECT_NEAR(dL, c.dL, 1e-5);
        EXPECT_NEAR(dC, c.dC, 1e-5);
        EXPECT_NEAR(dH, c.dH, 1e-4);
    }
}

TEST(ColorimetryDeltaE, SpecialTypes)
{
    const C::LabColor p(50, 2.49, -0.001), q(50, -2.49, 0.0009);
    EXPECT_NEAR(C::deltaE(p, q, C::dE_2000), 7.1792, 1e-4);
    // 7 is outside the four kinds 0 to 3 and must behave as dE_2000, down to the last bit.
    EXPECT_EQ(C::deltaE(p, q, static_cast<C::dE_type>(7)), C::deltaE(p, q, C::dE_2000));
    // Lightness weighting only matters away from mean lightness 50.
    EXPECT_EQ(C::deltaE(p, q, C::dE_2000L), C::deltaE(p, q, C::dE_2000));
    // The mean lightness here is 75. CIEDE2000 divides the lightness difference by about 1.37
    // there, turning 10 into roughly 7.3, while dE_2000L keeps the full 10 and so gives the larger
    // total.
    const C::LabColor r(80, 10, 10), s(70, 12, 8);
    EXPECT_GT(C::deltaE(r, s, C::dE_2000L), C::deltaE(r, s, C::dE_2000));
    double dL;
    // Each part is optional: a null pointer means that the caller does not want it.
    C::deltaE(r, s, C::dE_2000L, &dL, nullptr, nullptr);
    EXPECT_NEAR(dL, 10.0, 1e-5);
}

TEST(ColorimetryDeltaE, HueDifferenceIsNotWrapped)
{
    // Builds a color of lightness 50 and chroma 30 at the given hue angle, so two of them differ
    // in hue alone.
    auto labAtHue = [](float deg) {
        C::LABCol c;
        c.L = 50;
        c.a = 30.0f * std::cos(deg * 3.14159265f / 180.0f);
        c.b = 30.0f * std::sin(deg * 3.14159265f / 180.0f);
        return c;
    };
    // H is the plain difference 350 - 10 = 340, although the two hues are only 20 degrees apart.
    // Callers that want the short way round have to wrap it themselves.
    const C::LCHCol d = C::DeltaLCH(labAtHue(350), labAtHue(10));
    EXPECT_NEAR(d.H, 340.0, 0.01);
    EXPECT_NEAR(d.C, 0.0, 1e-4);
    float c = 0, h = 0;
    C::ab2ch(0.0f, -5.0f, &c, &h);
    EXPECT_FLOAT_EQ(c, 5.0f);
    EXPECT_NEAR(h, 75.0, 1e-4); // 270 degrees in hundredths of a turn
}

TEST(ColorimetryConversions, LabMatchesLittleCms)
{
    const cmsCIEXYZ* d50 = cmsD50_XYZ();
    const C::xyzColor white(d50->X, d50->Y, d50->Z);
    // The third sample is so dark that all its ratios to white lie below 0.008856, where Lab
    // switches from the cube root to a straight line. The others lie on the cube root part, so
    // both branches are compared.
    const C::xyzColor samples[] = { { 0.2, 0.3, 0.1 }, { 0.9, 0.95, 0.7 }, { 0.001, 0.002, 0.0005 }, { 0.5, 0.2, 0.8 } };
    for (C::xyzColor const& s : samples) {
        cmsCIEXYZ xyz = { s.x, s.y, s.z };
        cmsCIELab ref;
        cmsXYZ2Lab(d50, &ref, &xyz);
        const C::LabColor lab = s.toLab(white);
        EXPECT_NEAR(lab.L, ref.L, 1e-6);
        EXPECT_NEAR(lab.a, ref.a, 1e-6);
        EXPECT_NEAR(lab.b, ref.b, 1e-6);

        cmsCIEXYZ back;
        cmsLab2XYZ(d50, &back, &ref);
        const C::xyzColor mine = lab.toxyz(white);
        EXPECT_NEAR(mine.x, back.X, 1e-9);
        EXPECT_NEAR(mine.y, back.Y, 1e-9);
        EXPECT_NEAR(mine.z, back.Z, 1e-9);

        // Same through the 0..100 scale and through xyY.
        const C::XYZColor big = s.toXYZ();
        // Lab depends only on the ratio of color to white, so scaling both by 100 must not change
        // it.
        const C::LabColor lab100 = big.toLab(white.toXYZ());
        EXPECT_NEAR(lab100.L, ref.L, 1e-9);
        const C::XYZColor big2 = lab.toXYZ(white.toXYZ());
        EXPECT_NEAR(big2.Y, 100.0 * back.Y, 1e-7);
        // The argument supplies a chromaticity for black, where none can be computed. These
        // samples are not black, so a default value will do.
        const C::xyYColor xyY = big.toxyY(C::xyYColor());
        const C::LabColor labxyY = xyY.toLab(white.toXYZ().toxyY(C::xyYColor()));
        EXPECT_NEAR(labxyY.a, ref.a, 1e-9);
        EXPECT_NEAR(xyY.toxyz().z, s.z, 1e-12);
    }
}

TEST(ColorimetryConversions, ArrayFormsAndEdges)
{
    const C::xyzColor white(0.9642, 1.0, 0.8249);
    C::xyzColor in[2] = { { 0.1, 0.2, 0.3 }, { 0.4, 0.5, 0.6 } };
    C::LabColor lab[2];
    C::xyz2lab(in, lab, 2, white);
    C::xyzColor out[2];
    C::lab2xyz(lab, out, 2, white);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(out[i].y, in[i].y, 1e-12);
    C::LabColor untouched[1] = { { 1, 2, 3 } };
    // A count of zero or below must leave the output alone; the 1 stored beforehand has to survive
    // both calls.
    C::xyz2lab(in, untouched, 0, white);
    C::xyz2lab(in, untouched, -1, white);
    EXPECT_EQ(untouched[0].L, 1.0);

    // Black has to give exact zeros whatever the white point, with no small remainder from the Lab
    // offsets.
    const C::XYZColor zero = C::LabColor(0, 0, 0).toXYZ(C::XYZColor(95.047, 100, 108.883));
    EXPECT_EQ(zero.X, 0.0);
    EXPECT_EQ(zero.Y, 0.0);
    EXPECT_EQ(zero.Z, 0.0);

    // For black, X + Y + Z is 0 and the chromaticity would be 0/0. x and y are then taken from the
    // argument, but Y stays that of the color: 0, not 77.
    const C::xyYColor fb = C::XYZColor(0, 0, 0).toxyY(C::xyYColor(0.3457, 0.3585, 77));
    EXPECT_EQ(fb.x, 0.3457);
    EXPECT_EQ(fb.y, 0.3585);
    EXPECT_EQ(fb.Y, 0.0);
    // With y = 0 the way back would divide by zero; X and Z are set to 0 instead of infinity.
    const C::XYZColor z = C::xyYColor(0.3, 0.0, 50).toXYZ();
    EXPECT_EQ(z.X, 0.0);
    EXPECT_EQ(z.Z, 0.0);
    // x is 0.9642 / (0.9642 + 1 + 0.8249) = 0.3457. Y moves from the 0..1 scale of xyzColor to the
    // 0..100 scale of xyYColor.
    const C::xyYColor w = C::xyzColor(0.9642, 1.0, 0.8249).toxyY(C::xyYColor());
    EXPECT_NEAR(w.x, 0.3457, 1e-4);
    EXPECT_EQ(w.Y, 100.0);
}

TEST(ColorimetryHsv, MatchesQColorAndWraps)
{
    const double rgbs[][3] = { { 1, 0, 0 }, { 0.2, 0.7, 0.4 }, { 0.9, 0.1, 0.8 }, { 0.3, 0.3, 0.9 },
                               { 1, 1, 0.5 }, { 0.05, 0.02, 0.01 } };
    for (auto const& v : rgbs) {
        const C::rgbColor rgb(v[0], v[1], v[2]);
        double h, s, val;
        rgb.setToHsv(&h, &s, &val);
        const QColor qc = QColor::fromRgbF(v[0], v[1], v[2]);
        // Hue is counted in sixths of a turn, 0 to 6, while QColor uses 0 to 1. QColor also stores
        // its components as 16-bit integers, hence the wide tolerance here and the tight one for
        // our own round trip below.
        EXPECT_NEAR(h / 6.0, qc.hsvHueF(), 1e-3);
        EXPECT_NEAR(s, qc.hsvSaturationF(), 1e-3);
        EXPECT_NEAR(val, qc.valueF(), 1e-3);
        C::rgbColor back;
        back.setFromHsv(h, s, val);
        EXPECT_NEAR(back.r, v[0], 1e-12);
        EXPECT_NEAR(back.g, v[1], 1e-12);
        EXPECT_NEAR(back.b, v[2], 1e-12);
    }
    C::rgbColor a, b;
    // 7.5 - 6 and -4.5 + 6 are both 1.5, so all three hues must give the same color.
    a.setFromHsv(7.5, 1, 1);
    b.setFromHsv(1.5, 1, 1);
    EXPECT_DOUBLE_EQ(a.r, b.r);
    EXPECT_DOUBLE_EQ(a.g, b.g);
    EXPECT_DOUBLE_EQ(a.b, b.b);
    a.setFromHsv(-4.5, 1, 1);
    EXPECT_DOUBLE_EQ(a.r, b.r);
    // NaN cannot be brought into the range 0 to 6; the components must still come out as numbers.
    a.setFromHsv(std::nan(""), 1, 1);
    EXPECT_EQ(a.r, 0.0);
    EXPECT_EQ(a.g, 0.0);
    // Hues far past a turn wrap in one step (a loop of +-6 would never end).
    for (double far : { 1e30, -1e30, 6.0 * (1LL << 56), -0x1p-60 }) {
        // At 1e30 neighbouring doubles lie much further apart than 6, so subtracting 6 changes
        // nothing. At the other extreme, -0x1p-60 + 6 rounds to exactly 6, which puts the wrapped
        // hue on the end of the range instead of inside it. With full saturation and value, any
        // hue that was wrapped properly has a largest component of 1 and none below 0.
        SCOPED_TRACE(far);
        a.setFromHsv(far, 1, 1);
        EXPECT_EQ(std::max({ a.r, a.g, a.b }), 1.0);
        EXPECT_GE(std::min({ a.r, a.g, a.b }), 0.0);
    }
    a.setFromHsv(12.0 * (1LL << 56), 1, 1); // a whole number of turns: hue 0, red
    EXPECT_EQ(a.r, 1.0);
    EXPECT_EQ(a.g, 0.0);
    // A grey has no hue or saturation, and both must be set to 0. The starting values differ from
    // the expected ones, so an output left unwritten would show.
    double h = 1, s = 1, v = 0;
    C::rgbColor(0.5, 0.5, 0.5).setToHsv(&h, &s, &v);
    EXPECT_EQ(h, 0.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(v, 0.5);
    C::rgbColor(0.5, 0.5, 0.5).setToHsv(nullptr, nullptr, nullptr);
}

TEST(ColorimetryIlluminants, NamesAndTemperatures)
{
    struct Row {
        int id;
        const char* name;
        double kelvin;
    };
    // A temperature of 0 means that none is given, as for the F series, E, B and C. The ids 0 and
    // 21 lie just outside the named range and give an empty name.
    const Row rows[] = { { 0, "", 0 }, { 1, "CIE D50", 5000 }, { 2, "CIE A", 3000 }, { 3, "CIE D65", 6500 },
                         { 4, "CIE F1", 0 }, { 15, "CIE F12", 0 }, { 16, "CIE E", 0 }, { 17, "CIE D55", 5500 },
                         { 18, "CIE D75", 7500 }, { 19, "CIE B", 0 }, { 20, "CIE C", 0 }, { 21, "", 0 } };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(C::illuminantName(static_cast<C::eIlluminant>(r.id)), QString(r.name));
        EXPECT_EQ(C::illuminantTemperature(static_cast<C::eIlluminant>(r.id)), r.kelvin);
    }
    // These are EXIF light source codes, numbered differently from the illuminants above: 17 is
    // 3000 K here but CIE D55 with 5500 K there. Codes without a fixed temperature, such as 255,
    // give 0.
    const int codes[][2] = { { 17, 3000 }, { 20, 5500 }, { 21, 6500 }, { 22, 7500 }, { 23, 5000 }, { 1, 0 }, { 18, 0 },
                             { 255, 0 } };
    for (auto const& c : codes)
        EXPECT_EQ(C::lightSourceTemperature(static_cast<C::eExifLightSource>(c[0])), c[1]) << c[0];
}

TEST(ColorimetryIlluminants, FirstLookupsFromManyThreads)
{
    std::vector<std::thread> threads;
    // Elements are int and not bool because vector<bool> packs its entries into shared words, and
    // threads writing neighbouring entries would then race.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        // t is captured by value since the loop goes on changing it; ok is captured by reference
        // and stays alive until the joins below.
        threads.emplace_back([t, &ok] {
            bool good = true;
            for (int i = 0; i < 200; ++i) {
                good = good && C::illuminantName(C::eIllum_D65) == QLatin1String("CIE D65");
                good = good && C::illuminantTemperature(C::eIllum_D55) == 5500.0;
                good = good && C::lightSourceTemperature(C::eLS_D75) == 7500.0;
            }
            ok[t] = good ? 1 : 0;
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int v : ok)
        EXPECT_EQ(v, 1);
}

TEST(ColorimetryMatrices, BradfordMatchesPublishedD65ToD50)
{
    // Published linear Bradford matrix from D65 to D50.
    const double expected[3][3] = { { 1.0478112, 0.0228866, -0.0501270 },
                                    { 0.0295424, 0.9904844, -0.0170491 },
                                    { -0.0092345, 0.0150436, 0.7521316 } };
    const double d65[3] = { 0.95047, 1.0, 1.08883 };
    const double d50[3] = { 0.96422, 1.0, 0.82521 };
    double m[3][3];
    // The arguments are source white, destination white, then the result. The entries are compared
    // with the published table within its rounding.
    C::getBradfordMapWhite(d65, d50, m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], expected[i][j], 2e-6) << i << "," << j;
    double mapped[3];
    // This holds more tightly than the table comparison: by construction the matrix must carry the
    // source white onto the destination white, whatever rounding the published figures have.
    C::mult(m, d65, mapped);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(mapped[i], d50[i], 1e-9);

    // Adapting a white to itself must change nothing, so the result is the identity matrix.
    C::getBradfordMapWhite(d50, d50, m);
    double unity[3][3];
    C::setUnity(unity);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], unity[i][j], 1e-12);

    // A source white with no cone response in the first component: that component is scaled by 10.
    const double mb0[3] = { 0.8951, 0.2664, -0.1614 };
    double src[3] = { 0.2664 * 0.0 + 1.0, 0, 0 };
    // Choose src so that row 0 of the cone matrix gives 0: src = (x, 1, 1) with 0.8951x + 0.2664 - 0.1614 = 0.
    src[0] = -(mb0[1] + mb0[2]) / mb0[0];
    src[1] = 1.0;
    src[2] = 1.0;
    C::getBradfordMapWhite(src, src, m);
    // The map is Mb^-1 diag(10,1,1) Mb, so a vector whose cone response is (1,0,0) is scaled by 10.
    double mbinv[3][3];
    const double Mb[3][3] = { { 0.8951, 0.2664, -0.1614 }, { -0.7502, 1.7135, 0.0367 }, { 0.0389, -0.0685, 1.0296 } };
    ASSERT_TRUE(C::invert(Mb, mbinv));
    const double cone[3] = { 1, 0, 0 };
    double v[3], mv[3];
    // Multiplying by (1, 0, 0) picks out the first column of the inverse, which is the vector that
    // excites only the first cone component.
    C::mult(mbinv, cone, v);
    C::mult(m, v, mv);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(mv[i], 10.0 * v[i], 1e-9);
}

TEST(ColorimetryMatrices, ArithmeticAndInverse)
{
    const double m[3][3] = { { 2, -1, 0 }, { 1, 3, 2 }, { 0, 1, 4 } };
    EXPECT_DOUBLE_EQ(C::det(m), 2 * (12 - 2) + 1 * (4 - 0) + 0); // 24
    double inv[3][3];
    ASSERT_TRUE(C::invert(m, inv));
    double prod[3][3];
    C::mult(m, inv, prod);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(prod[i][j], i == j ? 1.0 : 0.0, 1e-14);

    const double singular[3][3] = { { 1, 2, 3 }, { 2, 4, 6 }, { 0, 1, 1 } };
    double out[3][3];
    // The second row of the singular matrix is twice the first, so its determinant is 0. The 7s
    // put into the output beforehand must survive, showing that a failed inversion leaves it
    // untouched.
    C::setDiag(7.0, out);
    EXPECT_FALSE(C::invert(singular, out));
    EXPECT_EQ(out[0][0], 7.0);
    EXPECT_EQ(out[0][1], 0.0);

    double v[3] = { 1, 2, 3 };
    // The rows give 2 - 2 = 0, 1 + 6 + 6 = 13 and 2 + 12 = 14. If the first result were stored
    // before the second row was computed, that row would read 0 instead of 1 and give 12.
    C::mult(m, v, v); // in place
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[1], 13.0);
    EXPECT_EQ(v[2], 14.0);

    double s[3][3];
    C::mult(2.0, m, s);
    EXPECT_EQ(s[1][2], 4.0);
    double sv[3];
    const double u[3] = { 3, 4, 0 };
    C::mult(0.5, u, sv);
    EXPECT_EQ(sv[1], 2.0);
    EXPECT_DOUBLE_EQ(C::normV(u), 5.0);
    EXPECT_EQ(C::smult(u, u), 25.0);
    EXPECT_EQ(C::maxV(u), 4.0);
    EXPECT_EQ(C::minV(u), 0.0);

    double w[3][3];
    // s is twice m, so the middle entry is 0.25 * 3 + 0.75 * 6 = 5.25.
    C::addWeighted(0.25, m, 0.75, s, w);
    EXPECT_DOUBLE_EQ(w[1][1], 0.25 * 3 + 0.75 * 6);
    double n[3][3];
    C::copy(m, n);
    EXPECT_FALSE(C::isNull(n));
    C::setNull(n);
    EXPECT_TRUE(C::isNull(n));
    const double d[3] = { 1, 2, 3 };
    // This overload takes one value per diagonal entry, unlike the call above that repeats a
    // single number.
    C::setDiag(d, n);
    EXPECT_EQ(n[2][2], 3.0);
    EXPECT_EQ(n[2][1], 0.0);
}

TEST(ColorimetryTransfer, PublishedValuesAndRoundTrips)
{
    // Each direction is pinned to known values on its own, because the round trips below would
    // also pass if both directions were wrong in a matching way.
    EXPECT_NEAR(C::sRGB_Gamma_forward(0.5), 0.7353569830524495, 1e-12);
    EXPECT_NEAR(C::sRGB_Gamma_inverse(0.5), 0.21404114048223255, 1e-12);
    EXPECT_NEAR(C::Rec709_Gamma_forward(0.5), 0.7055150899221212, 1e-12);
    EXPECT_NEAR(C::Rec709_Gamma_inverse(0.5), 0.25958940050628576, 1e-12);
    EXPECT_DOUBLE_EQ(C::sRGB_Gamma_forward(0.001), 0.01292);
    // 0.040449936 is 12.92 * 0.0031308, the point where the sRGB line meets the power curve; the
    // line still applies there. Likewise 0.081 is 4.5 * 0.018 for Rec. 709.
    EXPECT_DOUBLE_EQ(C::sRGB_Gamma_inverse(0.040449936), 0.040449936 / 12.92);
    // Negative input is not clamped but follows the straight part: 4.5 * -0.1 = -0.45.
    EXPECT_DOUBLE_EQ(C::Rec709_Gamma_forward(-0.1), -0.45);
    EXPECT_DOUBLE_EQ(C::Rec709_Gamma_inverse(0.081), 0.018);
    for (double x = 0.0; x <= 1.0; x += 0.05) {
        EXPECT_NEAR(C::sRGB_Gamma_inverse(C::sRGB_Gamma_forward(x)), x, 1e-9);
        EXPECT_NEAR(C::Rec709_Gamma_inverse(C::Rec709_Gamma_forward(x)), x, 1e-3);
    }
}
