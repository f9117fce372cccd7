// The built-in tables against independent copies: the CIE data shipped by
// Debian's colord-data, published chromaticities, and the published deviation-observer rows.
#include "csContext.h"
#include "csSpectrum.h"
#include "csTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Ends in a slash because the relative file names are appended to it directly.
const char* const kColordDir = "/usr/share/colord/";

// A spectral CGATS file of colord: a grid and one or more rows of samples.
struct ColordSpectra {
    // Both ends are sample positions, so step() divides by bands - 1: 300 to 830 nm in 107 bands
    // is 530 / 106 = 5 nm. A single band has no step and gives 0.
    double start = 0, end = 0;
    int bands = 0;
    std::vector<std::vector<double>> rows;
    double step() const { return bands > 1 ? (end - start) / (bands - 1) : 0; }
};

// Reads line by line and acts on the first word: header keywords fill the grid, BEGIN_DATA and
// END_DATA switch row collection on and off, and other lines outside the data block are passed
// over. Returns false if the file cannot be opened or yields no band count or no row. Rows are
// appended to out, so it should be passed in fresh.
bool readColord(const std::string& path, ColordSpectra* out)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        // Keeps the point as decimal separator whatever the global C++ locale is.
        ls.imbue(std::locale::classic());
        std::string key;
        ls >> key;
        if (key == "SPECTRAL_START_NM")
            ls >> out->start;
        else if (key == "SPECTRAL_END_NM")
            ls >> out->end;
        else if (key == "SPECTRAL_BANDS")
            ls >> out->bands;
        else if (key == "BEGIN_DATA")
            data = true;
        else if (key == "END_DATA")
            data = false;
        else if (data && !key.empty()) {
            // The line is parsed again from its start, because reading the key has already taken
            // the first number out of ls.
            std::vector<double> row;
            std::istringstream rs(line);
            rs.imbue(std::locale::classic());
            double v;
            while (rs >> v)
                row.push_back(v);
            out->rows.push_back(row);
        }
    }
    return out->bands > 0 && !out->rows.empty();
}

// Points where colord's copy differs from the CIE data sets (and from a second
// published copy): the tables keep the CIE value.
struct Erratum {
    // Must be spelled exactly as in the test's case table, since findErratum() compares the whole
    // string.
    const char* file;
    unsigned nm;
    double colord, cie; // on the CIE scale (100 at 560 nm)
};
// Without an entry such a point fails: 8.96 against 8.95 is off by 0.01, while the tolerance there
// is about 0.00018.
const Erratum kColordErrata[] = {
    { "illuminant/CIE-B.sp", 515, 89.65, 89.95 },
    { "illuminant/CIE-F5.sp", 690, 1.43, 1.48 },
    { "illuminant/CIE-F6.sp", 625, 8.96, 8.95 },
    { "illuminant/CIE-F9.sp", 530, 10.76, 10.78 },
    { "illuminant/CIE-F10.sp", 385, 0.63, 0.80 },
    { "illuminant/CIE-F10.sp", 605, 8.81, 8.31 },
    { "illuminant/CIE-F12.sp", 390, 0.45, 0.40 },
};

// A null file means that no errata apply, which is the default in compareAtShared(). The null test
// has to come before std::string is built from the pointer. The result points into the static
// array, so it stays valid.
const Erratum* findErratum(const char* file, long nm)
{
    for (const Erratum& e : kColordErrata)
        if (file && std::string(file) == e.file && long(e.nm) == nm)
            return &e;
    return nullptr;
}

// Compares table (start, step) with a colord row at every shared wavelength.
// scale converts the colord value to the table's scale.
int compareAtShared(const float* table, unsigned num, unsigned start, unsigned step, const ColordSpectra& ref,
                    const std::vector<double>& row, double scale, double relTol, double absTol,
                    const char* file = nullptr)
{
    // The number of compared points is returned so that callers can check it. Otherwise two grids
    // that share no wavelength would pass without a single comparison. The row must hold at least
    // ref.bands values, since it is indexed by band.
    int shared = 0;
    for (int k = 0; k < ref.bands; ++k) {
        const double nm = ref.start + k * ref.step();
        const long rounded = std::lround(nm);
        // Skips reference points that are not on a whole nanometre or lie below the table. The
        // second test must come before the unsigned subtraction, which would wrap to a huge
        // offset.
        if (std::fabs(nm - double(rounded)) > 1e-6 || rounded < long(start))
            continue;
        const unsigned off = unsigned(rounded) - start;
        // Drops wavelengths between two table samples and those past the table's end. For a 5 nm
        // table from 380 nm, 383 nm has offset 3 and is skipped, while 390 nm maps to index 2.
        if (off % step != 0 || off / step >= num)
            continue;
        double expected = row[size_t(k)] * scale;
        const double actual = table[off / step];
        SCOPED_TRACE(rounded);
        // The colord value is first checked against the listed one, so an entry that no longer
        // fits the installed data is noticed. Only then does the CIE value take its place. Both
        // are on the table's scale, so this follows the scaling.
        if (const Erratum* e = findErratum(file, rounded)) {
            EXPECT_NEAR(expected, e->colord, 1e-6);
            expected = e->cie;
        }
        // The larger tolerance wins: the relative one suits large values, while the absolute one
        // keeps a usable margin where the expected value is at or near 0. fabs is needed because
        // the daylight components S1 and S2 also go negative.
        EXPECT_NEAR(actual, expected, std::max(absTol, relTol * std::fabs(expected)));
        ++shared;
    }
    return shared;
}

TEST(csTables, ObserversEqualColordCopies)
{
    struct Case {
        const char* file;
        const float* tables[3];
    } cases[] = {
        { "cmf/CIE1931-2deg-XYZ.cmf", { CIE_X2_Spectrum, CIE_Y2_Spectrum, CIE_Z2_Spectrum } },
        { "cmf/CIE1964-10deg-XYZ.cmf", { CIE_X10_Spectrum, CIE_Y10_Spectrum, CIE_Z10_Spectrum } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ColordSpectra ref;
        // A missing data package is a failure, not a skip, and the assertion ends the whole test
        // at the first unreadable file.
        ASSERT_TRUE(readColord(std::string(kColordDir) + c.file, &ref)) << "colord-data is missing";
        ASSERT_EQ(ref.rows.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // The tables hold 471 samples from 360 to 830 nm at 1 nm. The 95 shared points
            // correspond to 5 nm steps over that range: 470 / 5 + 1.
            EXPECT_EQ(compareAtShared(c.tables[i], 471, 360, 1, ref, ref.rows[size_t(i)], 1.0, 2e-6, 1e-12), 95);
        }
    }
}

TEST(csTables, IlluminantsEqualColordCopies)
{
    struct Case {
        const char* file;
        int illuminant; // 0: a table given directly
        const float* table;
        unsigned num, start, step;
        // Expected number of common wavelengths, which can be well below num: the D65 table has
        // 531 samples at 1 nm, of which 107 are shared, as 530 / 5 + 1 gives for a 5 nm copy.
        int shared;
    } cases[] = {
        { "illuminant/CIE-D65.sp", 0, CIE_D65_Spectrum, 531, 300, 1, 107 },
        { "illuminant/CIE-B.sp", 0, CIE_B_Spectrum, 93, 320, 5, 87 },
        { "illuminant/CIE-C.sp", 0, CIE_C_Spectrum, 103, 320, 5, 81 },
        { "illuminant/CIE-F1.sp", 0, CIE_F1_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F2.sp", 0, CIE_F2_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F3.sp", 0, CIE_F3_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F4.sp", 0, CIE_F4_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F5.sp", 0, CIE_F5_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F6.sp", 0, CIE_F6_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F7.sp", 0, CIE_F7_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F8.sp", 0, CIE_F8_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F9.sp", 0, CIE_F9_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F10.sp", 0, CIE_F10_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F11.sp", 0, CIE_F11_Spectrum, 81, 380, 5, 81 },
        { "illuminant/CIE-F12.sp", 0, CIE_F12_Spectrum, 81, 380, 5, 81 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ColordSpectra ref;
        ASSERT_TRUE(readColord(std::string(kColordDir) + c.file, &ref)) << "colord-data is missing";
        // colord keeps the relative powers normalised to 1 (100 in the CIE tables).
        const double scale = 100.0;
        // Passing the file name switches the errata on. At a power of 100 the relative tolerance
        // allows a difference of 0.002.
        EXPECT_EQ(compareAtShared(c.table, c.num, c.start, c.step, ref, ref.rows[0], scale, 2e-5, 1e-4, c.file),
                  c.shared);
    }
}

TEST(csTables, DaylightBasisEqualsColordCopy)
{
    ColordSpectra ref;
    ASSERT_TRUE(readColord(std::string(kColordDir) + "ref/CIE-1986-daylight-SPD.cmf", &ref));
    ASSERT_EQ(ref.rows.size(), 3u);
    // Must stand in the order of the file's rows, since table i is compared with row i.
    const float* tables[3] = { CIE_S0_Spectrum, CIE_S1_Spectrum, CIE_S2_Spectrum };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // All 107 samples from 300 to 830 nm at 5 nm have to be found in the file.
        EXPECT_EQ(compareAtShared(tables[i], 107, 300, 5, ref, ref.rows[size_t(i)], 1.0, 1e-6, 1e-5), 107);
    }
}

// Illuminant A is computed from its definition; colord ships the CIE table at 1 nm.
TEST(csTables, ComputedIlluminantAEqualsColordCopy)
{
    ColordSpectra ref;
    ASSERT_TRUE(readColord(std::string(kColordDir) + "illuminant/CIE-A.sp", &ref));
    ASSERT_EQ(ref.bands, 531);
    csContext ctx(csContext::IllumA, csContext::Observer2Degree);
    // Sampling through the context gives 0 at 300 nm (the taper floor), so the
    // grid starts at 301 nm.
    ctx.setPreferredSpectralResolution(301, 830, 1);
    // Taken after the resolution call, because that call decides the grid on which the context
    // holds the illuminant.
    const csSpectrum& a = *ctx.illuminantSpectrum_;
    ASSERT_EQ(a.numEntries(), 530u);
    // 301 to 830 nm at 1 nm is 530 points, one fewer than the 531 bands of the file, whose 300 nm
    // value is left out.
    EXPECT_EQ(compareAtShared(a.values_, 530, 301, 1, ref, ref.rows[0], 100.0, 1e-5, 1e-5), 530);
}

// The daylight illuminants computed from S0, S1, S2 against colord's D50 and D55
// (tabulated with M1, M2 rounded to three decimals, hence the looser tolerance).
TEST(csTables, ComputedDaylightMatchesColordCopies)
{
    struct Case {
        const char* file;
        csContext::Illuminant illuminant;
    } cases[] = {
        { "illuminant/CIE-D50.sp", csContext::IllumD50 },
        { "illuminant/CIE-D55.sp", csContext::IllumD55 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ColordSpectra ref;
        ASSERT_TRUE(readColord(std::string(kColordDir) + c.file, &ref));
        csContext ctx(c.illuminant, csContext::Observer2Degree);
        // The arguments are first wavelength, last wavelength and step, unlike the count, start
        // and step of the csSpectrum resampling calls. 380 to 780 nm by 5 nm gives the 81 points
        // expected below.
        ctx.setPreferredSpectralResolution(380, 780, 5);
        const csSpectrum* s = ctx.illuminantSpectrum_;
        EXPECT_EQ(compareAtShared(s->values_, s->num_, 380, 5, ref, ref.rows[0], 100.0, 3e-3, 0.05), 81);
    }
}

TEST(csTables, DaylightD50StartsWithPublishedValues)
{
    // 300 nm itself reads as 0 through csSpectrum::value (the taper floor).
    csContext ctx;
    // The context is built without arguments, so this also pins D50 as the default illuminant.
    // Index 0 is then 305 nm and index 1 is 310 nm.
    ctx.setPreferredSpectralResolution(305, 830, 5);
    const csSpectrum* s = ctx.illuminantSpectrum_;
    EXPECT_NEAR(s->values_[0], 1.035266, 2e-6);
    EXPECT_NEAR(s->values_[1], 2.051305, 2e-6);
    // 301 nm lies between two samples of the 5 nm data and is not a midpoint, so it is
    // interpolated linearly: 0.019227 + 0.203208 is about 0.222435.
    ctx.setPreferredSpectralResolution(301, 830, 1);
    // 301 nm: a fifth of the way from 0.019227 to 1.035266.
    EXPECT_NEAR(ctx.illuminantSpectrum_->values_[0], 0.019227 + (1.035266 - 0.019227) / 5, 2e-6);
    // Back on the 5 nm grid, 560 nm is sample (560 - 305) / 5 = 51, so the value 100, to which
    // daylight spectra are normalised, is read without interpolation.
    ctx.setPreferredSpectralResolution(305, 830, 5);
    EXPECT_NEAR(ctx.illuminantSpectrum_->value(560), 100.0, 1e-4);
}

// No colord copy: the rows given for the deviate observer.
TEST(csTables, DeviateObserverRows)
{
    struct Row {
        unsigned nm;
        float dx, dy, dz;
    } rows[] = {
        { 380, -0.0001f, 0.0f, -0.0002f }, { 385, -0.0003f, 0.0f, -0.0010f },
        { 390, -0.0009f, -0.0001f, -0.0036f }, { 400, -0.0069f, -0.0009f, -0.0294f },
        { 460, 0.0263f, -0.0011f, 0.0976f }, { 590, -0.0656f, -0.0196f, -0.0009f },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.nm);
        // The deviation tables start at 380 nm with a 5 nm step: 460 nm is index 16 and 590 nm is
        // index 42.
        const unsigned i = (r.nm - 380) / 5;
        EXPECT_FLOAT_EQ(CIE_DX_Spectrum[i], r.dx);
        EXPECT_FLOAT_EQ(CIE_DY_Spectrum[i], r.dy);
        EXPECT_FLOAT_EQ(CIE_DZ_Spectrum[i], r.dz);
    }
    // From 720 nm (index 68) to the last sample at 780 nm (index 80) the deviations are exactly 0.
    for (unsigned i = (720 - 380) / 5; i < 81; ++i) {
        EXPECT_EQ(CIE_DX_Spectrum[i], 0.0f);
        EXPECT_EQ(CIE_DY_Spectrum[i], 0.0f);
        EXPECT_EQ(CIE_DZ_Spectrum[i], 0.0f);
    }
}

// No colord copy: the CIE 15:2004 chromaticities (2 degree) of the FL3 and HP lamps.
TEST(csTables, LampChromaticitiesMatchPublishedValues)
{
    struct Case {
        const char* name;
        const float* table;
        double x, y;
    } cases[] = {
        { "FL3.1", CIE_FL3_1_Spectrum, 0.4407, 0.4033 }, { "FL3.2", CIE_FL3_2_Spectrum, 0.3808, 0.3734 },
        { "FL3.3", CIE_FL3_3_Spectrum, 0.3153, 0.3439 }, { "FL3.4", CIE_FL3_4_Spectrum, 0.4429, 0.4043 },
        { "FL3.5", CIE_FL3_5_Spectrum, 0.3749, 0.3672 }, { "FL3.6", CIE_FL3_6_Spectrum, 0.3488, 0.3600 },
        { "FL3.7", CIE_FL3_7_Spectrum, 0.4384, 0.4045 }, { "FL3.8", CIE_FL3_8_Spectrum, 0.3820, 0.3832 },
        { "FL3.9", CIE_FL3_9_Spectrum, 0.3499, 0.3591 }, { "FL3.10", CIE_FL3_10_Spectrum, 0.3455, 0.3560 },
        { "FL3.11", CIE_FL3_11_Spectrum, 0.3245, 0.3434 }, { "FL3.12", CIE_FL3_12_Spectrum, 0.4377, 0.4037 },
        { "FL3.13", CIE_FL3_13_Spectrum, 0.3830, 0.3724 }, { "FL3.14", CIE_FL3_14_Spectrum, 0.3447, 0.3609 },
        { "FL3.15", CIE_FL3_15_Spectrum, 0.3127, 0.3288 },
        { "HP1", CIE_HP1_Spectrum, 0.5330, 0.4150 }, { "HP2", CIE_HP2_Spectrum, 0.4778, 0.4158 },
        { "HP3", CIE_HP3_Spectrum, 0.4302, 0.4075 }, { "HP4", CIE_HP4_Spectrum, 0.3812, 0.3797 },
        { "HP5", CIE_HP5_Spectrum, 0.3776, 0.3713 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sums without a step factor are enough, since both the step and the lamp's overall scale
        // cancel when X and Y are divided by X + Y + Z.
        double X = 0, Y = 0, Z = 0;
        for (unsigned i = 0; i < 81; ++i) {
            // The lamp tables step by 5 nm and the observer tables by 1 nm, hence the factor 5.
            // The last index is 20 + 5 * 80 = 420, which is 780 nm and still inside the 471
            // samples.
            const unsigned cmf = 20 + 5 * i; // 380 nm is index 20 of the 1 nm tables
            X += c.table[i] * CIE_X2_Spectrum[cmf];
            Y += c.table[i] * CIE_Y2_Spectrum[cmf];
            Z += c.table[i] * CIE_Z2_Spectrum[cmf];
        }
        // The published figures have four decimals, so rounding explains at most 0.00005; the rest
        // of the margin is for differences in the summation.
        EXPECT_NEAR(X / (X + Y + Z), c.x, 6e-4);
        EXPECT_NEAR(Y / (X + Y + Z), c.y, 6e-4);
    }
}

} // namespace
