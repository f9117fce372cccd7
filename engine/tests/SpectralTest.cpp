/*
 * Compares the built-in illuminant and observer tables with colord's files, then drives the
 * functions that turn a spectrum into XYZ, Lab or Hunter Lab and those that resample, crop or
 * widen it. Most cases build a SPECTRUM by formula, so the expected numbers follow from arithmetic
 * or from known white points. The header fields start, end and step alone fix how many values
 * count, and several tests set them wrongly on purpose. Refusals are checked by comparing the
 * whole record with a copy taken before the call. The colord helpers serve only the table
 * comparisons.
 */
#include "Spectral.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Curves.h"

#include "TestNumbers.h"

namespace {

// File names are appended directly, so both paths must keep their trailing slash. The files have
// to be installed where the tests run: a failed read ends the test as a failure, not as a skip.
const char* const kColordIlluminants = "/usr/share/colord/illuminant/";
const char* const kColordCmf = "/usr/share/colord/cmf/";

// The end wavelength is included, so 380..730 at step 10 fills 36 values; those after them stay
// zero from the initialiser. There is no check against the size of the values array or for a zero
// step, so callers must pass a range that fits.
SPECTRUM constantSpectrum(int start, int end, int step, double value)
{
    SPECTRUM s = {};
    s.start = start;
    s.end = end;
    s.step = step;
    for (int i = 0; i <= (end - start) / step; ++i)
        s.values[i] = value;
    return s;
}

// Counts both ends: 400..700 at step 20 gives 300 / 20 + 1 = 16. The result comes from the header
// alone, so it tells what a record claims to hold. A zero step would divide by zero.
int valueCount(const SPECTRUM& s)
{
    return (s.end - s.start) / s.step + 1;
}

// Header values and the data rows of a colord CGATS spectral file.
struct ColordFile {
    double start = 0.0;
    double end = 0.0;
    // One inner vector per data line: a single row for an illuminant, three rows (X, Y, Z) for an
    // observer. The first value of a row belongs to start and the last to end.
    std::vector<std::vector<double>> rows;
};

// Walks the file line by line and acts on the first word of each. Lines between BEGIN_DATA and
// END_DATA become rows, blank ones are skipped, and unknown keywords outside that block are
// ignored. A file that can't be opened or holds no rows gives false, so a caller that got true may
// use rows[0].
bool readColord(const std::string& path, ColordFile* out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "SPECTRAL_START_NM")
            words >> out->start;
        else if (key == "SPECTRAL_END_NM")
            words >> out->end;
        else if (key == "BEGIN_DATA")
            data = true;
        else if (key == "END_DATA")
            data = false;
        else if (data && !key.empty()) {
            std::vector<double> row;
            // The first number of the row was already consumed as the key, so it is converted from
            // that text. Leaving it out would shift every later value by one wavelength.
            row.push_back(testnum::parse(key.c_str()));
            double v;
            while (words >> v)
                row.push_back(v);
            out->rows.push_back(row);
        }
    }
    return !out->rows.empty();
}

// The sample spacing is worked out from the range and the row length: 85 values over 360..780 give
// 420 / 84 = 5, so 560 nm is index 40. Rounding absorbs floating-point error in the division. The
// row needs at least two values and nm must lie within start..end, since the index is not checked.
double valueAt(const ColordFile& f, int row, int nm)
{
    const std::vector<double>& r = f.rows[size_t(row)];
    const double step = (f.end - f.start) / double(r.size() - 1);
    const int i = int(std::lround((nm - f.start) / step));
    return r[size_t(i)];
}

} // namespace

// The built-in tables checked against Debian's colord-data copies, wherever
// both cover 360..780 nm (the only range that takes part in a computation).
TEST(SpectralTables, IlluminantsAgreeWithColordData)
{
    struct Case {
        ILLUM_COEFFS* table;
        const char* file;
        bool scaleTo560;   // colord holds the table scaled to 1 at 560 nm
        double tolerance;
    };
    const Case cases[] = {
        {&IlluminantE, "CIE-E.sp", false, 1e-6},
        {&IlluminantA, "CIE-A.sp", false, 0.006},
        {&IlluminantB, "CIE-B.sp", false, 0.006},
        {&IlluminantC, "CIE-C.sp", false, 0.006},
        {&IlluminantD50, "CIE-D50.sp", false, 0.1},   // colord rounds its D50 more coarsely
        {&IlluminantD55, "CIE-D55.sp", false, 0.011},
        {&IlluminantD65, "CIE-D65.sp", false, 0.006},
        {&IlluminantF2, "CIE-F2.sp", true, 0.006},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ColordFile f;
        ASSERT_TRUE(readColord(std::string(kColordIlluminants) + c.file, &f));
        // Brings the file's numbers to the scale of the built-in table. E is compared as it
        // stands. With scaleTo560 set, the factor comes from the file's own 560 nm value, so that
        // this wavelength lands on exactly 100. The others are multiplied by 100.
        const double scale = c.table == &IlluminantE ? 1.0
                             : c.scaleTo560         ? 100.0 / valueAt(f, 0, 560)
                                                    : 100.0;
        // Counts the wavelengths really compared. The loop visits 85, and those outside either
        // range are skipped; without the minimum of 70 below, a wrongly read header could skip
        // them all and still pass.
        int compared = 0;
        for (int nm = 360; nm <= 780; nm += 5) {
            if (nm < c.table->start || nm > c.table->end || nm < f.start || nm > f.end)
                continue;
            SCOPED_TRACE(nm);
            // Dividing by 5 relies on the table's step, which LayoutAndNames checks for every
            // listed illuminant.
            EXPECT_NEAR(c.table->coeffs[(nm - c.table->start) / 5], valueAt(f, 0, nm) * scale, c.tolerance);
            ++compared;
        }
        EXPECT_GE(compared, 70);
    }
}

TEST(SpectralTables, ObserversAgreeWithColordData)
{
    struct Case {
        XYZ_COEFFS* table;
        const char* file;
    };
    const Case cases[] = {{&Observer2, "CIE1931-2deg-XYZ.cmf"}, {&Observer10, "CIE1964-10deg-XYZ.cmf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ColordFile f;
        ASSERT_TRUE(readColord(std::string(kColordCmf) + c.file, &f));
        // The three rows are the channels, which valueAt picks by row number. The assertion has to
        // come first because the loop below reads rows 0 to 2 unchecked.
        ASSERT_EQ(f.rows.size(), 3u);
        EXPECT_EQ(c.table->start, 360);
        EXPECT_EQ(c.table->end, 780);
        // The built-in table interleaves its channels, three numbers per wavelength: channel 1 at
        // 365 nm is coeffs[3 * 1 + 1], index 4. The file keeps each channel in a row of its own,
        // so the two indexings differ.
        for (int nm = 360; nm <= 780; nm += 5)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(c.table->coeffs[3 * ((nm - 360) / 5) + ch], valueAt(f, ch, nm), 5.1e-5)
                    << nm << " channel " << ch;
    }
}

TEST(SpectralTables, LayoutAndNames)
{
    // The order must match the kIlluminant constants, since callers pick an entry of Illuminants
    // by index.
    const char* names[] = {"SE", "A", "B", "C", "D50", "D55", "D65", "D75", "F2", "UV"};
    for (int i = 0; i < kIlluminantCount; ++i) {
        ASSERT_NE(Illuminants[i], nullptr);
        EXPECT_STREQ(Illuminants[i]->name, names[i]);
        EXPECT_EQ(Illuminants[i]->step, 5);
        // The tables tested here are scaled to exactly 100 at 560 nm; E, B, C and UV are left out.
        // The start test guards the index, which would be negative for a table beginning above
        // 560.
        if (Illuminants[i]->start <= 560 && i != kIlluminantE && i != kIlluminantB && i != kIlluminantC &&
            i != kIlluminantUV) {
            EXPECT_FLOAT_EQ(Illuminants[i]->coeffs[(560 - Illuminants[i]->start) / 5], 100.0f) << names[i];
        }
    }
    // Both lists end with a null pointer one place after the last entry, so the count constants
    // double as the index of that end mark.
    EXPECT_EQ(Illuminants[kIlluminantCount], nullptr);
    EXPECT_EQ(Observers[kObserverCount], nullptr);
    EXPECT_STREQ(Observers[0]->name, "2");
    EXPECT_STREQ(Observers[1]->name, "10");
    EXPECT_EQ(IlluminantUV.start, 380);
    EXPECT_EQ(IlluminantUV.end, 750);
    // Index 74 is the last coefficient: (750 - 380) / 5 = 74.
    EXPECT_FLOAT_EQ(IlluminantUV.coeffs[74], 0.2f);
    EXPECT_EQ(IlluminantB.start, 320);
    EXPECT_EQ(IlluminantD75.end, 780);
}

// A reflector of 100 percent under a light has the colour of that light, so XYZ must be the
// illuminant's white point for the chosen observer. Lab is taken relative to the same white and
// therefore has to be 100, 0, 0, whichever illuminant and observer are used.
TEST(Spectral, WhitesUnderIlluminantSpectra)
{
    struct Case {
        const char* name;
        ILLUM_COEFFS* illuminant;
        short observer;
        XYZCol white;
    };
    const Case cases[] = {
        {"D50 2", &IlluminantD50, kObserver2, {96.415f, 100.0f, 82.494f}},
        {"D65 2", &IlluminantD65, kObserver2, {95.039f, 100.0f, 108.861f}},
        {"D50 10", &IlluminantD50, kObserver10, {96.731f, 100.0f, 81.419f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SPECTRUM ill = {};
        Illu2Spectral(c.illuminant, &ill);
        SPECTRUM white = constantSpectrum(360, 780, 5, 100.0);
        XYZCol xyz;
        LABCol lab;
        Spectral2XYZLAB(&white, &xyz, &lab, &ill, Observers, c.observer);
        EXPECT_NEAR(xyz.X, c.white.X, 0.005);
        EXPECT_NEAR(xyz.Y, c.white.Y, 0.005);
        EXPECT_NEAR(xyz.Z, c.white.Z, 0.005);
        EXPECT_NEAR(lab.L, 100.0f, 1e-3);
        EXPECT_NEAR(lab.a, 0.0f, 1e-3);
        EXPECT_NEAR(lab.b, 0.0f, 1e-3);
    }
}

TEST(Spectral, ConstantSpectraUnderBuiltInD50)
{
    SPECTRUM white = constantSpectrum(380, 730, 10, 100.0);
    XYZCol xyz;
    // With the built-in table, a white of 100 gives Y = 98.30 and not 100. The Lab function
    // further down yields 100 for the same spectrum, so the XYZ values of the two functions can't
    // be mixed.
    Spectral2XYZ(&white, &xyz, Illuminants, kIlluminantD50, Observers, kObserver2);
    EXPECT_NEAR(xyz.X, 94.78f, 0.01);
    EXPECT_NEAR(xyz.Y, 98.30f, 0.01);
    EXPECT_NEAR(xyz.Z, 81.11f, 0.01);

    XYZCol other;
    // The short call must take D50 and the 2 degree observer as defaults. Equality is exact
    // because both calls should run the same computation.
    Spectral2XYZ(&white, &other);
    EXPECT_EQ(other.X, xyz.X);
    EXPECT_EQ(other.Z, xyz.Z);

    // Over the whole observer range.
    SPECTRUM full = constantSpectrum(360, 780, 5, 100.0);
    Spectral2XYZ(&full, &xyz, Illuminants, kIlluminantD50, Observers, kObserver2);
    EXPECT_NEAR(xyz.X, 94.78f, 0.01);
    EXPECT_NEAR(xyz.Y, 98.30f, 0.01);
    EXPECT_NEAR(xyz.Z, 81.09f, 0.01);

    LABCol lab;
    Spectral2XYZLAB(&white, &xyz, &lab);
    EXPECT_NEAR(xyz.X, 96.415f, 0.005);
    EXPECT_NEAR(xyz.Y, 100.0f, 0.005);
    EXPECT_NEAR(xyz.Z, 82.494f, 0.005);
    EXPECT_NEAR(lab.L, 100.0f, 1e-3);

    SPECTRUM half = constantSpectrum(380, 730, 10, 50.0);
    // Half the reflectance halves X, Y and Z, but lightness follows a cube root: 116 * cbrt(0.5) -
    // 16 = 76.07. A grey stays neutral, so a and b remain 0.
    Spectral2XYZLAB(&half, &xyz, &lab);
    EXPECT_NEAR(xyz.X, 96.415f / 2, 0.005);
    EXPECT_NEAR(xyz.Y, 50.0f, 0.005);
    EXPECT_NEAR(xyz.Z, 82.494f / 2, 0.005);
    EXPECT_NEAR(lab.L, 76.07f, 0.01);
    EXPECT_NEAR(lab.a, 0.0f, 1e-3);
    EXPECT_NEAR(lab.b, 0.0f, 1e-3);

    // Hunter Lab of the same white.
    Spectral2XYZHunterLAB(&white, &xyz, &lab, &half, Observers, kObserver2);
    // The record named half acts as the illuminant here. A light of constant power is valid at any
    // level above zero, and a white under its own light must come out as 100, 0, 0.
    EXPECT_NEAR(lab.L, 100.0f, 1e-3);
    EXPECT_NEAR(lab.a, 0.0f, 1e-3);
    EXPECT_NEAR(lab.b, 0.0f, 1e-3);
}

// Without an illuminant, the observer weights are normalised for each channel, so a constant
// spectrum returns its own level in X, Y and Z alike. Running both steps shows that the divisor
// follows the sampling; a fixed one would put one of the two off by a factor of about two.
TEST(Spectral, PlainSumOfConstantIsTheConstant)
{
    const int steps[] = {5, 10};
    for (int step : steps) {
        SCOPED_TRACE(step);
        SPECTRUM s = constantSpectrum(380, 730, step, 42.0);
        XYZCol xyz;
        Spectral2XYZ(&s, &xyz, Observers, kObserver10);
        EXPECT_NEAR(xyz.X, 42.0f, 1e-3);
        EXPECT_NEAR(xyz.Y, 42.0f, 1e-3);
        EXPECT_NEAR(xyz.Z, 42.0f, 1e-3);
    }
}

TEST(Spectral, UnusableStepsGiveZeroAndNullIlluminantLeavesOutput)
{
    // A 2 nm step is one the colour functions don't accept.
    SPECTRUM s = constantSpectrum(400, 600, 2, 50.0);
    SPECTRUM d50 = {};
    Illu2Spectral(&IlluminantD50, &d50);
    XYZCol xyz = {1.0f, 2.0f, 3.0f};
    LABCol lab = {7.0f, 8.0f, 9.0f};
    // Gives the overloads one common signature so that a single loop can run them. The lambdas
    // capture nothing, which lets them convert to plain function pointers; parameters an overload
    // has no use for stay unnamed.
    struct Call {
        const char* name;
        void (*run)(SPECTRUM*, SPECTRUM*, XYZCol*, LABCol*);
    };
    const Call calls[] = {
        {"plain", [](SPECTRUM* s, SPECTRUM*, XYZCol* x, LABCol*) { Spectral2XYZ(s, x, Observers, 0); }},
        {"table", [](SPECTRUM* s, SPECTRUM*, XYZCol* x, LABCol*) { Spectral2XYZ(s, x); }},
        {"switch clear", [](SPECTRUM* s, SPECTRUM*, XYZCol* x, LABCol*) { Spectral2XYZ(s, x, false); }},
        {"illuminant", [](SPECTRUM* s, SPECTRUM* i, XYZCol* x, LABCol*) { Spectral2XYZ(s, x, i, Observers, 0); }},
        {"lab", [](SPECTRUM* s, SPECTRUM* i, XYZCol* x, LABCol* l) { Spectral2XYZLAB(s, x, l, i); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        // Reset before each call; otherwise the zeros left by the previous overload would let one
        // that writes nothing pass.
        xyz = {1.0f, 2.0f, 3.0f};
        c.run(&s, &d50, &xyz, &lab);
        EXPECT_EQ(xyz.X, 0.0f);
        EXPECT_EQ(xyz.Y, 0.0f);
        EXPECT_EQ(xyz.Z, 0.0f);
    }
    // On a refused step only XYZ is zeroed. Lab keeps its old content, so a caller must not read
    // it as a result.
    EXPECT_EQ(lab.L, 7.0f);

    // Index 10 of the illuminant list is its null end.
    SPECTRUM ok = constantSpectrum(380, 730, 10, 100.0);
    // A null illuminant behaves differently from a bad step: the output keeps its previous values
    // and is not set to zero.
    xyz = {1.0f, 2.0f, 3.0f};
    Spectral2XYZ(&ok, &xyz, Illuminants, kIlluminantCount, Observers, 0);
    EXPECT_EQ(xyz.X, 1.0f);
    EXPECT_EQ(xyz.Y, 2.0f);
    EXPECT_EQ(xyz.Z, 3.0f);
}

TEST(Spectral, SwitchVariant)
{
    // Set: a 10 nm spectrum is walked at 10 nm, close to the 5 nm result.
    SPECTRUM s = constantSpectrum(380, 730, 10, 100.0);
    XYZCol own, table;
    Spectral2XYZ(&s, &own, true);
    Spectral2XYZ(&s, &table);
    EXPECT_NEAR(own.X, table.X, 0.5);
    EXPECT_NEAR(own.Y, table.Y, 0.5);
    EXPECT_NEAR(own.Z, table.Z, 0.5);
    // If the switch were ignored, both calls would take the same path and agree exactly. The small
    // difference proves that the coarser walk was used.
    EXPECT_NE(own.X, table.X);

    // Clear: the built-in table made a spectrum.
    SPECTRUM d50 = {};
    Illu2Spectral(&IlluminantD50, &d50);
    XYZCol viaSpectrum, viaSwitch;
    Spectral2XYZ(&s, &viaSpectrum, &d50, Observers, kObserver2);
    Spectral2XYZ(&s, &viaSwitch, false);
    // Exact equality, because the cleared switch should be a mere shorthand for the call with the
    // D50 spectrum and the 2 degree observer.
    EXPECT_EQ(viaSpectrum.X, viaSwitch.X);
    EXPECT_EQ(viaSpectrum.Y, viaSwitch.Y);
    EXPECT_EQ(viaSpectrum.Z, viaSwitch.Z);
}

TEST(Spectral, WeightTable)
{
    // This overload takes a bare array without a header, so the caller must supply kWeightRows
    // values. With 100 in each, the result shows the column sums of the weight table, which must
    // lie close to the D50 white.
    float values[kWeightRows];
    for (float& v : values)
        v = 100.0f;
    XYZCol xyz;
    Spectral2XYZ(values, &xyz, 0);
    EXPECT_NEAR(xyz.X, 96.421f, 1e-3);
    EXPECT_NEAR(xyz.Y, 99.997f, 1e-3);
    EXPECT_NEAR(xyz.Z, 82.524f, 1e-3);
}

TEST(Spectral, LinearMidpoints)
{
    SPECTRUM s = {};
    s.start = 400;
    s.end = 700;
    s.step = 20;
    // Squares tell straight-line midpoints from curved ones: between 1 and 4 the mean is 2.5,
    // whereas the parabola itself would give 2.25.
    for (int i = 0; i < 16; ++i)
        s.values[i] = i * i;
    Spectral20toSpectral10(&s);
    ASSERT_EQ(s.step, 10);
    EXPECT_EQ(s.start, 400);
    EXPECT_EQ(s.end, 700);
    ASSERT_EQ(valueCount(s), 31);
    // The old samples move to the even places unchanged, and the new midpoints fill the odd ones.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(s.values[2 * k], k * k);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(s.values[2 * k + 1], (k * k + (k + 1) * (k + 1)) / 2.0);

    // A second call finds the wrong step: one beep line, nothing changed.
    const SPECTRUM before = s;
    testing::internal::CaptureStderr();
    Spectral20toSpectral10(&s);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(memcmp(&before, &s, sizeof s), 0);

    Spectral10toSpectral5(&s);
    EXPECT_EQ(s.step, 5);
    EXPECT_EQ(valueCount(s), 61);
    // The first pass put 0.5 between 0 and 1, so the second pass puts 0.25 between 0 and 0.5.
    EXPECT_EQ(s.values[1], (0.0 + 0.5) / 2.0);
}

TEST(Spectral, CurveMidpoints)
{
    // A straight ramp keeps its midpoints on the line (table resolution about 0.003).
    SPECTRUM s = {};
    s.start = 400;
    s.end = 700;
    s.step = 20;
    for (int i = 0; i < 16; ++i)
        s.values[i] = 10.0 + 5.0 * i;
    ASSERT_EQ(Spectral20toSpectral10c(&s), 0);
    ASSERT_EQ(s.step, 10);
    ASSERT_EQ(valueCount(s), 31);
    for (int k = 0; k < 31; ++k)
        EXPECT_NEAR(s.values[k], 10.0 + 2.5 * k, 0.01) << k;

    ASSERT_EQ(Spectral10toSpectral5c(&s), 0);
    EXPECT_EQ(valueCount(s), 61);
    for (int k = 0; k < 61; ++k)
        EXPECT_NEAR(s.values[k], 10.0 + 1.25 * k, 0.01) << k;

    // Wrong step: beep, unchanged, result 0.
    const SPECTRUM before = s;
    testing::internal::CaptureStderr();
    // The result is 0 for a refused step as well as for success, so a caller learns of the refusal
    // only from an unchanged step.
    EXPECT_EQ(Spectral20toSpectral10c(&s), 0);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(memcmp(&before, &s, sizeof s), 0);
}

// The midpoints as the whole 65536-entry control-point curve gives them.
std::vector<double> tabulatedMidpoints(const SPECTRUM& s)
{
    const int n = valueCount(s);
    short err = 0;
    Curves curve(65536, &err);
    EXPECT_EQ(err, 0);
    for (int k = 0; k < n; ++k) {
        // Sample positions are spread over 0..100 and values are halved, so 40 percent enters the
        // curve as 20.
        curve.mX[k] = float(100.0 * k / (n - 1));
        curve.mY[k] = float(s.values[k] / 2.0);
    }
    curve.mNumPoints = short(n);
    curve.mCompute();
    std::vector<double> mid;
    // Averages the table positions of two neighbouring samples with integer division: for 16
    // samples the first pair sits at 0 and 4369, giving entry 2184. Dividing by 655.35 turns
    // 0..65535 back into 0..100, and the factor 2 undoes the halving. The rounding of the index
    // must stay as it is, since the fast path is compared with it to 1e-9.
    for (long k = 0; k + 1 < n; ++k)
        mid.push_back(curve.mTable16[(k * 65535 / (n - 1) + (k + 1) * 65535 / (n - 1)) / 2] / 655.35 * 2.0);
    return mid;
}

// The tolerance of 1e-9 is far below one table step (2 / 655.35, about 0.003), so the direct
// computation must reproduce the rounding of the table and not merely the shape of the curve. The
// generator has a fixed seed, which keeps a failure repeatable.
TEST(Spectral, CurveMidpointsMatchTheTabulatedCurve)
{
    std::mt19937 rng(20);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Range {
        const char* name;
        double lo, hi;
        bool smooth;
    } const ranges[] = {
        { "reflectance 0..1", 0.0, 1.0, true },  { "percent 0..100", 0.0, 100.0, true },
        { "rough percent", 0.0, 100.0, false },  { "negative and above 100", -50.0, 180.0, false },
        { "counts", 0.0, 1.0e6, false },         { "small", 0.0, 1.0e-3, false },
    };
    // Two values are the smallest case, with a single midpoint. Sixty grow to 119, which still
    // fits the record.
    const int lengths[] = { 2, 3, 4, 8, 16, 19, 36, 60 };
    for (Range const& r : ranges) {
        for (int n : lengths) {
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE(testing::Message() << r.name << ", " << n << " values, round " << round);
                SPECTRUM s = {};
                s.start = 380;
                s.step = 20;
                s.end = 380 + 20 * (n - 1);
                double level = r.lo + (r.hi - r.lo) * unit(rng);
                for (int k = 0; k < n; ++k) {
                    // A random walk: each step moves at most a tenth of the range either way and
                    // is clamped to it. The other branch draws each value independently, which
                    // makes the curve swing hard.
                    if (r.smooth)
                        level = std::min(r.hi, std::max(r.lo, level + (r.hi - r.lo) * 0.2 * (unit(rng) - 0.5)));
                    else
                        level = r.lo + (r.hi - r.lo) * unit(rng);
                    s.values[k] = level;
                }
                const std::vector<double> expected = tabulatedMidpoints(s);
                SPECTRUM got = s;
                ASSERT_EQ(Spectral20toSpectral10c(&got), 0);
                ASSERT_EQ(got.step, 10);
                for (int k = 0; k < n; ++k)
                    EXPECT_EQ(got.values[2 * k], s.values[k]);
                for (int k = 0; k + 1 < n; ++k)
                    EXPECT_NEAR(got.values[2 * k + 1], expected[size_t(k)], 1e-9) << k;
            }
        }
    }
    // Values the direct path leaves to the tabulated curve.
    for (double odd : { 1.0e30, -1.0e12, HUGE_VAL, std::nan("") }) {
        SCOPED_TRACE(odd);
        SPECTRUM s = constantSpectrum(400, 700, 20, 40.0);
        s.values[7] = odd;
        // Must be computed before the call below, which overwrites s with the finer spectrum.
        const std::vector<double> expected = tabulatedMidpoints(s);
        ASSERT_EQ(Spectral20toSpectral10c(&s), 0);
        for (int k = 0; k < 15; ++k)
            EXPECT_NEAR(s.values[2 * k + 1], expected[size_t(k)], 1e-9) << k;
    }
}

TEST(Spectral, ResamplingRefusesMoreThanCapacity)
{
    // 61 values at 10 nm would need 121 at 5 nm.
    SPECTRUM s = constantSpectrum(300, 900, 10, 50.0);
    ASSERT_EQ(valueCount(s), 61);
    const SPECTRUM before = s;
    testing::internal::CaptureStderr();
    Spectral10toSpectral5(&s);
    EXPECT_EQ(Spectral10toSpectral5c(&s), 0);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    EXPECT_EQ(memcmp(&before, &s, sizeof s), 0);

    // The colour functions refuse it instead of writing past the record.
    XYZCol xyz = {1.0f, 1.0f, 1.0f};
    Spectral2XYZ(&s, &xyz);
    EXPECT_EQ(xyz.X, 0.0f);

    // A header claiming more values than the record holds is never read past.
    SPECTRUM wide = constantSpectrum(380, 730, 5, 50.0);
    // The header now claims (2000 - 380) / 5 + 1 = 325 values, though only 71 were filled.
    wide.end = 2000;
    xyz = {1.0f, 1.0f, 1.0f};
    Spectral2XYZ(&wide, &xyz, Observers, kObserver2);
    EXPECT_EQ(xyz.Y, 0.0f);
    const SPECTRUM wideBefore = wide;
    testing::internal::CaptureStderr();
    SpectralExpand(&wide, 300, 2400, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(memcmp(&wideBefore, &wide, sizeof wide), 0);

    // Down-sampling to a range beyond capacity is refused.
    SPECTRUM five = constantSpectrum(380, 730, 5, 50.0);
    const SPECTRUM fiveBefore = five;
    testing::internal::CaptureStderr();
    // 0..2000 at 10 nm would need 201 values. The message is captured only to keep the output
    // quiet; what counts is the unchanged record.
    Spectral2Spectral(&five, 0, 2000, 10);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(memcmp(&fiveBefore, &five, sizeof five), 0);
}

TEST(Spectral, DownSampling)
{
    SPECTRUM s = {};
    s.start = 380;
    s.end = 730;
    s.step = 5;
    for (int i = 0; i < 71; ++i)
        s.values[i] = 380 + 5 * i;   // value = wavelength
    SPECTRUM cropped = s;
    // The stride is 10 / 5 = 2 and the crop begins at index (400 - 380) / 5 = 4. As each value
    // equals its wavelength, a wrong offset shows at once.
    Spectral2Spectral(&cropped, 400, 700, 10);
    EXPECT_EQ(cropped.start, 400);
    EXPECT_EQ(cropped.end, 700);
    EXPECT_EQ(cropped.step, 10);
    for (int k = 0; k < 31; ++k)
        EXPECT_EQ(cropped.values[k], 400 + 10 * k);

    SPECTRUM padded = s;
    // Wavelengths the source doesn't cover are filled with 0, unlike SpectralExpand, which repeats
    // the end values.
    Spectral2Spectral(&padded, 300, 800, 10);
    ASSERT_EQ(valueCount(padded), 51);
    for (int k = 0; k < 51; ++k) {
        const int nm = 300 + 10 * k;
        EXPECT_EQ(padded.values[k], nm < 380 || nm > 730 ? 0.0 : double(nm)) << nm;
    }

    // A finer new step (stride below 1) leaves the spectrum as it was.
    SPECTRUM same = s;
    Spectral2Spectral(&same, 380, 730, 2);
    EXPECT_EQ(memcmp(&same, &s, sizeof s), 0);
}

TEST(Spectral, RangeExpansion)
{
    SPECTRUM s = {};
    s.start = 380;
    s.end = 730;
    s.step = 10;
    for (int i = 0; i < 36; ++i)
        s.values[i] = i + 1;
    // Two places are added in front and five behind, so the old first value moves to index 2 and
    // the old last one to index 37. The new places repeat the nearest end value.
    SpectralExpand(&s, 360, 780, 0);
    EXPECT_EQ(s.start, 360);
    EXPECT_EQ(s.end, 780);
    ASSERT_EQ(valueCount(s), 43);
    EXPECT_EQ(s.values[0], 1.0);
    EXPECT_EQ(s.values[1], 1.0);
    EXPECT_EQ(s.values[2], 1.0);
    EXPECT_EQ(s.values[3], 2.0);
    EXPECT_EQ(s.values[37], 36.0);
    for (int k = 37; k < 43; ++k)
        EXPECT_EQ(s.values[k], 36.0);
}

TEST(Spectral, IlluminantToSpectrum)
{
    SPECTRUM s = {};
    // The table is taken over its full range, not just 360..780: (830 - 300) / 5 + 1 = 107 values.
    Illu2Spectral(&IlluminantD65, &s);
    EXPECT_EQ(s.start, 300);
    EXPECT_EQ(s.end, 830);
    EXPECT_EQ(s.step, 5);
    EXPECT_EQ(valueCount(s), 107);
    EXPECT_DOUBLE_EQ(s.values[(560 - 300) / 5], 100.0);
    EXPECT_DOUBLE_EQ(s.values[106], double(IlluminantD65.coeffs[106]));
}

TEST(Spectral, FarOffWavelengthsNeitherOverflowNorHang)
{
    // The second start leaves its end only 297 below the largest int, so wavelength sums that go
    // much beyond the end would overflow. Neither range meets the observer's, hence the zeros.
    const int starts[] = {-2000000000, 2147483000};
    for (int start : starts) {
        SCOPED_TRACE(start);
        // Built at ordinary wavelengths and then moved by changing the header, which keeps the 71
        // values intact.
        SPECTRUM s = constantSpectrum(0, 350, 5, 50.0);
        s.start = start;
        s.end = start + 350;
        XYZCol xyz = {1.0f, 1.0f, 1.0f};
        LABCol lab;
        Spectral2XYZ(&s, &xyz, Observers, kObserver2);
        EXPECT_EQ(xyz.X, 0.0f);
        Spectral2XYZ(&s, &xyz);
        EXPECT_EQ(xyz.Y, 0.0f);
        SPECTRUM d65 = {};
        Illu2Spectral(&IlluminantD65, &d65);
        Spectral2XYZLAB(&s, &xyz, &lab, &d65, Observers, kObserver2);
        EXPECT_EQ(xyz.Z, 0.0f);
    }
}

// Chromaticities of the built-in illuminants against the published CIE 1931
// white points.
TEST(SpectralTables, IlluminantChromaticities)
{
    struct Case {
        ILLUM_COEFFS* table;
        double x, y;
    };
    const Case cases[] = {
        {&IlluminantE, 1.0 / 3.0, 1.0 / 3.0}, {&IlluminantA, 0.44757, 0.40745},
        {&IlluminantB, 0.34842, 0.35161},     {&IlluminantC, 0.31006, 0.31616},
        {&IlluminantD50, 0.34567, 0.35850},   {&IlluminantD55, 0.33242, 0.34743},
        {&IlluminantD65, 0.31271, 0.32902},   {&IlluminantD75, 0.29902, 0.31485},
        {&IlluminantF2, 0.37208, 0.37529},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table->name);
        SPECTRUM ill = {};
        Illu2Spectral(c.table, &ill);
        SPECTRUM white = constantSpectrum(360, 780, 5, 100.0);
        XYZCol xyz;
        LABCol lab;
        Spectral2XYZLAB(&white, &xyz, &lab, &ill, Observers, kObserver2);
        // Dividing by the sum cancels the overall scale, leaving only the colour of the light. For
        // D50 that is 96.415 / 278.909 = 0.3457.
        const double sum = double(xyz.X) + xyz.Y + xyz.Z;
        EXPECT_NEAR(xyz.X / sum, c.x, 5e-4);
        EXPECT_NEAR(xyz.Y / sum, c.y, 5e-4);
    }
}
