/*
 * Reads patch files with CollectTheData and checks the set that comes out: colour spaces, channel
 * and keyword counts, patch names, numbering, spectra, and the XYZ or Lab values calculated from
 * what the file gives. The input is either an installed Argyll reference file or text written to a
 * temporary directory, and a Reader owns the set that receives it. LittleCMS serves as the
 * independent reference for the colour conversions. Further tests feed in damaged, oversized and
 * cut-off files, and the last ones call the tokenizer functions directly on strings.
 */
#include "CgatsReader.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "CgatsTokenizer.h"
#include "CollectData.h"
#include "SetsTestUtil.h"
#include "Spectral.h"
#include "TestNumbers.h"

namespace {

// Folder of the installed argyll-ref package. The tests that use it fail with an install hint when
// a file is missing; they do not skip.
const char* const kArgyllRef = "/usr/share/color/argyll/ref/";
// LittleCMS puts Y of the white at 1 while the engine's values run to 100, hence the factor of 100
// in the two helpers below.
const cmsCIEXYZ kD50 = {0.96422, 1.0, 0.82521};

// Lab of an XYZ (0..100) by LittleCMS against the engine's D50 white.
LABCol lcmsLab(const XYZCol& xyz)
{
    const cmsCIEXYZ in = {xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
    cmsCIELab lab;
    cmsXYZ2Lab(&kD50, &lab, &in);
    return {float(lab.L), float(lab.a), float(lab.b)};
}

// Inverse of lcmsLab: takes a Lab against the same D50 white and returns XYZ on the engine's
// 0..100 scale.
XYZCol lcmsXYZ(const LABCol& lab)
{
    const cmsCIELab in = {lab.L, lab.a, lab.b};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&kD50, &xyz, &in);
    return {float(xyz.X * 100.0), float(xyz.Y * 100.0), float(xyz.Z * 100.0)};
}

// Compares three consecutive floats. Callers pass the address of the first member of an XYZ or Lab
// record, which relies on its three members lying next to each other in order.
void expectTriple(const float* got, const float* want, float tol)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
}

// Owns a new, empty set for one read. CollectTheData wants the address of a pointer, so read
// passes a local copy; the checks then look at the set allocated here. Use a separate Reader for
// each file, or the results of an earlier read could mix with the new ones.
struct Reader {
    std::unique_ptr<CollectData> set{new CollectData};
    int read(const std::string& path)
    {
        CollectData* p = set.get();
        return CollectTheData(path.c_str(), &p);
    }
};

// Recognizes an entry that no field was read into. Device values, XYZ and L are marked by -1,
// which real data should not hold, but a is marked by -999 because -1 is an ordinary value for it.
bool isUnsetEntry(const G_COLOR& e)
{
    return e.name[0] == 0 && e.control[0] == 0 && e.device[0] == -1.0f &&
           e.XYZ.X == -1.0f && e.Lab.L == -1.0f && e.Lab.a == -999.0f;
}

// ---- Reference files of the argyll-ref package -------------------------------

struct RefPatch {
    int index;
    const char* name;
    float values[3];   // as the file gives them (Lab, XYZ, or RGB for a device set)
    float xyz[3];      // XYZ columns of a device set
};

// Expected results for one reference file. A file with colorimetry alone reports Lab or XYZ as its
// device space and no colour space; once there are RGB columns, RGB is the device space and the
// colorimetry moves to colorSpace.
struct RefCase {
    const char* file;
    int count;
    uint32_t deviceSpace;
    uint32_t colorSpace;
    int channels;
    int keywordCount;
    RefPatch first;
    RefPatch last;
};

// The last entry checked for QPcard_202 is 34 and not 35, because the 36th entry comes from an
// empty line and has no name. The names of the CMP file keep their quotation marks, as data fields
// are stored just as they are written.
const RefCase kRefCases[] = {
    {"ColorChecker.cie", 24, kSpaceLab, kSpaceNone, 0, 0,
     {0, "A01", {37.99f, 13.56f, 14.06f}, {}}, {23, "D06", {20.46f, -0.08f, -0.97f}, {}}},
    {"ColorCheckerPassport.cie", 50, kSpaceLab, kSpaceNone, 0, 0,
     {0, "SAT1", {51.020256f, 55.280672f, 28.133194f}, {}},
     {49, "D6", {21.283684f, 0.258119f, 0.046995f}, {}}},
    {"QPcard_201.cie", 30, kSpaceXYZ, kSpaceNone, 0, 0,
     {0, "A1", {47.8f, 50.5f, 53.2f}, {}}, {29, "C10", {47.8f, 50.5f, 53.2f}, {}}},
    {"SpyderChecker.cie", 48, kSpaceXYZ, kSpaceNone, 0, 0,
     {0, "A1", {35.76f, 28.63f, 20.95f}, {}}, {47, "H6", {10.43f, 9.32f, 6.27f}, {}}},
    {"SpyderChecker24.cie", 24, kSpaceXYZ, kSpaceNone, 0, 0,
     {0, "A1", {85.00f, 89.31f, 96.33f}, {}}, {23, "D6", {10.43f, 9.32f, 6.27f}, {}}},
    // The empty line before END_DATA counts as a patch line (LF line ends).
    {"QPcard_202.cie", 36, kSpaceLab, kSpaceNone, 0, 0,
     {0, "A01", {86.757375f, 1.825575f, 81.545134f}, {}},
     {34, "E07", {20.647174f, 0.585930f, 0.440283f}, {}}},
    {"CMP_Digital_Target-4.cie", 570, kSpaceRGB, kSpaceXYZ, 3, 3,
     {0, "\"A1\"", {106.60f, 73.896f, 140.50f}, {19.991f, 14.120f, 27.886f}},
     {569, "\"2D19\"", {83.952f, 84.116f, 160.97f}, {12.944f, 12.283f, 32.608f}}},
};

// Checks one patch according to what its file supplies. Values read directly must agree within
// 1e-4; values converted between Lab and XYZ get 2e-3 to allow for float rounding.
void checkRefPatch(const CollectData& set, const RefCase& c, const RefPatch& p)
{
    SCOPED_TRACE(p.name);
    const G_COLOR& e = set.mEntries[p.index];
    EXPECT_STREQ(e.name, p.name);
    EXPECT_EQ(e.sampleID, p.index);
    EXPECT_STREQ(e.control, "");
    if (c.deviceSpace == kSpaceRGB) {
        expectTriple(e.device, p.values, 1e-4f);
        expectTriple(&e.XYZ.X, p.xyz, 1e-4f);
        // A set with device columns keeps its colorimetry as read.
        EXPECT_EQ(e.Lab.L, -1.0f);
        EXPECT_EQ(e.Lab.a, -999.0f);
    } else if (c.deviceSpace == kSpaceLab) {
        expectTriple(&e.Lab.L, p.values, 1e-4f);
        // The wanted XYZ is calculated from the Lab stored in the entry, which was compared with
        // the file just above, so this checks the conversion alone.
        const XYZCol want = lcmsXYZ(e.Lab);
        expectTriple(&e.XYZ.X, &want.X, 2e-3f);
        EXPECT_EQ(e.device[0], -1.0f);
    } else {
        expectTriple(&e.XYZ.X, p.values, 1e-4f);
        const LABCol want = lcmsLab(e.XYZ);
        expectTriple(&e.Lab.L, &want.L, 2e-3f);
    }
    EXPECT_FALSE(set.mSpectral);
}

TEST(CgatsReader, ArgyllReferenceFiles)
{
    for (const RefCase& c : kRefCases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(kArgyllRef) + c.file;
        ASSERT_TRUE(SetsFileExists(path)) << path << " is missing: install the Debian package argyll-ref";
        Reader r;
        ASSERT_EQ(r.read(path), 0);
        const CollectData& s = *r.set;
        // Fatal, because the patch checks below index the entries up to the expected count.
        ASSERT_EQ(s.mCount, c.count);
        EXPECT_EQ(s.mDeviceSpace, c.deviceSpace);
        EXPECT_EQ(s.mColorSpace, c.colorSpace);
        EXPECT_EQ(s.mChannels, c.channels);
        EXPECT_EQ(s.mColorChannels, c.colorSpace != kSpaceNone ? 3 : 0);
        EXPECT_EQ(s.mKeywordCount, c.keywordCount);
        checkRefPatch(s, c, c.first);
        checkRefPatch(s, c, c.last);
        // Numbering runs from 0 without gaps through the whole file, whatever the patches are
        // called.
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(s.mEntries[i].sampleID, i);
    }
}

TEST(CgatsReader, ArgyllSpectralPowerFileHitsChannelLimit)
{
    // 111 KEYWORD declarations and 107 SPEC_ columns: only nine device values fit.
    const std::string path = std::string(kArgyllRef) + "example.sp";
    ASSERT_TRUE(SetsFileExists(path)) << path << " is missing: install the Debian package argyll-ref";
    Reader r;
    ASSERT_EQ(r.read(path), 0);
    const CollectData& s = *r.set;
    ASSERT_EQ(s.mCount, 1);
    EXPECT_EQ(s.mChannels, kMaxDeviceChannels);
    EXPECT_EQ(s.mKeywordCount, 111);
    // The SPEC_ columns are taken as plain device values here, which is why they run into the
    // channel limit instead of forming a spectrum.
    EXPECT_FALSE(s.mSpectral);
    EXPECT_EQ(s.mDeviceSpace, kSpaceNone);
    const float want[kMaxDeviceChannels] = {0.02f, 1.03f, 2.05f, 4.91f, 7.78f,
                                            11.26f, 14.75f, 16.35f, 17.95f};
    for (int k = 0; k < kMaxDeviceChannels; ++k)
        EXPECT_FLOAT_EQ(s.mEntries[0].device[k], want[k]) << k;
    EXPECT_STREQ(s.mColumnNames[0], "SPEC_300");
    EXPECT_STREQ(s.mColumnNames[8], "SPEC_340");
    // Columns past the ninth leave no name either, so a column name and a device value with the
    // same index belong together.
    EXPECT_STREQ(s.mColumnNames[9], "");
}

// ---- The engine's own patch files -------------------------------------------

TEST(CgatsReader, MeasurementFile)
{
    SetsTempDir dir;
    const std::string path = dir.write("m.pix",
        "CGATS.17\nKEYWORD\t\"CONTROL\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCONTROL\tRGB_R\tRGB_G\tRGB_B\n"
        "END_DATA_FORMAT\nBEGIN_DATA\nA1\tN\t10.5\t20\t30\nA2\tI\t40\t50\t60.25\nEND_DATA\n");
    Reader r;
    ASSERT_EQ(r.read(path), 0);
    const CollectData& s = *r.set;
    ASSERT_EQ(s.mCount, 2);
    EXPECT_EQ(s.mDeviceSpace, kSpaceRGB);
    EXPECT_EQ(s.mColorSpace, kSpaceNone);
    EXPECT_EQ(s.mChannels, 3);
    // The declared CONTROL column goes into the control field. It takes no device channel and is
    // not counted as a keyword, so three channels remain for RGB.
    EXPECT_EQ(s.mKeywordCount, 0);
    EXPECT_STREQ(s.mEntries[0].name, "A1");
    EXPECT_STREQ(s.mEntries[0].control, "N");
    EXPECT_STREQ(s.mEntries[1].control, "I");
    EXPECT_EQ(s.mEntries[1].sampleID, 1);
    EXPECT_FLOAT_EQ(s.mEntries[0].device[0], 10.5f);
    EXPECT_FLOAT_EQ(s.mEntries[1].device[2], 60.25f);
    // Channels the file does not supply keep the unset mark.
    EXPECT_EQ(s.mEntries[0].device[3], -1.0f);
    EXPECT_STREQ(s.mColumnNames[0], "RGB_R");
    EXPECT_STREQ(s.mColumnNames[2], "RGB_B");
}

const char kReferenceText[] =
    "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tCONTROL\tLAB_L\tLAB_A\tLAB_B\nEND_DATA_FORMAT\n"
    "BEGIN_DATA\n1\tN\t50\t20\t-30\n2\tBK\t100\t0\t0\nEND_DATA\n";

TEST(CgatsReader, ReferenceFileWithoutKeywords)
{
    SetsTempDir dir;
    Reader r;
    ASSERT_EQ(r.read(dir.write("r.cie", kReferenceText)), 0);
    const CollectData& s = *r.set;
    ASSERT_EQ(s.mCount, 2);
    EXPECT_EQ(s.mDeviceSpace, kSpaceLab);
    EXPECT_EQ(s.mColorSpace, kSpaceNone);
    // Without a KEYWORD line CONTROL is an unknown column and takes a device channel. Its text N
    // is no number, so the channel repeats the last number read, which is the patch's SAMPLE_ID: 1
    // for the first patch and 2 for the second.
    EXPECT_EQ(s.mChannels, 1);
    EXPECT_STREQ(s.mColumnNames[0], "CONTROL");
    const G_COLOR& e = s.mEntries[0];
    EXPECT_STREQ(e.name, "1");
    EXPECT_STREQ(e.control, "");
    EXPECT_FLOAT_EQ(e.device[0], 1.0f);            // the SAMPLE_ID value carried over
    EXPECT_FLOAT_EQ(s.mEntries[1].device[0], 2.0f);
    EXPECT_EQ(e.sampleID, 0);
    // SAMPLE_ID counts from 1 in this file, while sampleID counts from 0.
    EXPECT_EQ(s.mEntries[1].sampleID, 1);
    // XYZ from Lab (50, 20, -30): about (21.77, 18.42, 30.67).
    EXPECT_NEAR(e.XYZ.X, 21.77f, 0.01f);
    // For L 50, (50 + 16) / 116 is 0.569, and its cube 0.1842 gives Y 18.42 on the 0..100 scale.
    EXPECT_NEAR(e.XYZ.Y, 18.42f, 0.01f);
    EXPECT_NEAR(e.XYZ.Z, 30.67f, 0.01f);
}

// Builds a file of two identical patches with the same value at each wavelength, both ends
// included: 380 to 730 in steps of 10 gives 36 columns. withLab adds Lab 1, 2, 3, which does not
// fit the spectra used here, so a test can tell whether the reader kept it or replaced it.
std::string spectralReference(int from, int to, int step, double value, bool withLab)
{
    std::string cols = "SAMPLE_ID\tCONTROL";
    if (withLab)
        cols += "\tLAB_L\tLAB_A\tLAB_B";
    std::string line = "1\tN";
    if (withLab)
        line += "\t1\t2\t3";
    for (int w = from; w <= to; w += step) {
        cols += "\tR_" + std::to_string(w);
        line += "\t" + testnum::fixed(value);
    }
    return "CGATS.17\nBEGIN_DATA_FORMAT\n" + cols + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + line +
           "\n" + line + "\nEND_DATA\n";
}

TEST(CgatsReader, SpectralReferenceFile)
{
    SetsTempDir dir;
    Reader r;
    ASSERT_EQ(r.read(dir.write("s.cie", spectralReference(380, 730, 10, 50.0, true))), 0);
    const CollectData& s = *r.set;
    ASSERT_EQ(s.mCount, 2);
    EXPECT_TRUE(s.mSpectral);
    EXPECT_EQ(s.mDeviceSpace, kSpaceLab);
    EXPECT_EQ(s.mColorSpace, kSpaceNone);
    const G_COLOR& e = s.mEntries[1];
    EXPECT_EQ(e.spectrum.start, 380);
    EXPECT_EQ(e.spectrum.end, 730);
    EXPECT_EQ(e.spectrum.step, 10);
    // Index 35 is the last band: (730 - 380) / 10 = 35.
    EXPECT_DOUBLE_EQ(e.spectrum.values[35], 50.0);
    // D50 table, 2 degree observer: a constant 100 gives about (94.78, 98.30, 81.11).
    EXPECT_NEAR(e.XYZ.X, 94.78f / 2, 0.02f);
    // XYZ is linear in reflectance, so a constant 50 gives half the values of a constant 100.
    EXPECT_NEAR(e.XYZ.Y, 98.30f / 2, 0.02f);
    EXPECT_NEAR(e.XYZ.Z, 81.11f / 2, 0.02f);
    // The Lab of the file is replaced by the Lab of the spectrum.
    const LABCol want = lcmsLab(e.XYZ);
    expectTriple(&e.Lab.L, &want.L, 2e-3f);
}

// Reflectance of one file: low in all bands except the last band of the second patch, which holds
// high.
struct SpectralScaleCase {
    const char* name;
    double low;
    double high;
    double wantScale;   // factor between the file's values and the stored ones
};

TEST(CgatsReader, SpectralFractionsAreScaledOnlyWhenNoValueExceedsTwo)
{
    const SpectralScaleCase cases[] = {
        {"fractions", 0.5, 1.0, 100.0},
        {"one value above 2", 0.5, 2.5, 1.0},
        {"exactly 2", 0.5, 2.0, 100.0},
    };
    for (const SpectralScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetsTempDir dir;
        std::string cols = "SAMPLE_ID";
        std::string l1 = "1";
        std::string l2 = "2";
        for (int w = 380; w <= 730; w += 10) {
            cols += " R_" + std::to_string(w);
            l1 += " " + testnum::fixed(c.low);
            l2 += " " + testnum::fixed(w == 730 ? c.high : c.low);
        }
        const std::string text = "X\nBEGIN_DATA_FORMAT\n" + cols + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" +
                                 l1 + "\n" + l2 + "\nEND_DATA\n";
        Reader r;
        ASSERT_EQ(r.read(dir.write("f.cie", text)), 0);
        // The check looks at the first patch although the large value stands in the second. A
        // single value above 2 turns the scaling off for the whole file, so the decision cannot be
        // made patch by patch while reading.
        const G_COLOR& e = r.set->mEntries[0];
        // With the factor 100 a value of 0.5 is stored as 50 and Y is about 49.15; with the factor
        // 1 it stays 0.5 and Y is about 0.49.
        EXPECT_NEAR(e.spectrum.values[0], c.low * c.wantScale, 1e-6);
        // Constant reflectance c.low * scale percent, D50 table.
        EXPECT_NEAR(e.XYZ.Y, 98.30 * c.low * c.wantScale / 100.0, 0.02);
    }
}

TEST(CgatsReader, TwentyNanometreSpectraBecomeTenNanometre)
{
    SetsTempDir dir;
    Reader r;
    // 380 to 720 in steps of 20 gives 18 values. Filling in the wavelengths between them makes 35,
    // so the last index is 34, and index 1 is 390 nm, which the file does not contain.
    ASSERT_EQ(r.read(dir.write("t.cie", spectralReference(380, 720, 20, 40.0, false))), 0);
    const G_COLOR& e = r.set->mEntries[0];
    EXPECT_EQ(e.spectrum.step, 10);
    EXPECT_EQ(e.spectrum.start, 380);
    EXPECT_EQ(e.spectrum.end, 720);
    EXPECT_DOUBLE_EQ(e.spectrum.values[1], 40.0);
    EXPECT_DOUBLE_EQ(e.spectrum.values[34], 40.0);
    EXPECT_NEAR(e.XYZ.Y, 98.30f * 0.4f, 0.1f);
}

TEST(CgatsReader, XYZOnlyFileWhiteDependsOnBrightestPatch)
{
    struct Case {
        const char* name;
        float brightY;
    } cases[] = {{"Y 95: D50", 95.0f}, {"Y 120: relative to the patch", 120.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetsTempDir dir;
        const std::string text = "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID XYZ_X XYZ_Y XYZ_Z\n"
                                 "END_DATA_FORMAT\nBEGIN_DATA\nP1 20 21 22\nP2 90 " +
                                 testnum::fixed(c.brightY) + " 80\nEND_DATA\n";
        Reader r;
        ASSERT_EQ(r.read(dir.write("x.cie", text)), 0);
        const CollectData& s = *r.set;
        EXPECT_EQ(s.mDeviceSpace, kSpaceXYZ);
        const G_COLOR& bright = s.mEntries[1];
        // With Y 120 the brightest patch itself becomes the white, so its Lab is 100, 0, 0 and the
        // other patch is measured against it. With Y 95 the Lab values stay relative to D50.
        if (c.brightY > 100.0f) {
            EXPECT_NEAR(bright.Lab.L, 100.0f, 1e-3f);
            EXPECT_NEAR(bright.Lab.a, 0.0f, 1e-3f);
            EXPECT_NEAR(bright.Lab.b, 0.0f, 1e-3f);
            // Patch 1 against the bright patch as white.
            const cmsCIEXYZ white = {0.90, 1.20, 0.80};
            const cmsCIEXYZ in = {0.20, 0.21, 0.22};
            cmsCIELab lab;
            cmsXYZ2Lab(&white, &lab, &in);
            EXPECT_NEAR(s.mEntries[0].Lab.L, lab.L, 2e-3);
            EXPECT_NEAR(s.mEntries[0].Lab.a, lab.a, 2e-3);
            EXPECT_NEAR(s.mEntries[0].Lab.b, lab.b, 2e-3);
        } else {
            const LABCol want = lcmsLab(bright.XYZ);
            expectTriple(&bright.Lab.L, &want.L, 2e-3f);
        }
    }
}

TEST(CgatsReader, SampleNumbering)
{
    // Both files must end up with the sampleIDs 0, 1 and 2, so the reader has to notice whether
    // the file starts at 1 or at 0. When a SAMPLE_LOC column is present, it and not SAMPLE_ID
    // supplies the patch name.
    struct Case {
        const char* name;
        int firstID;
    } cases[] = {{"IDs from 1", 1}, {"IDs from 0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetsTempDir dir;
        std::string text = "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC RGB_R RGB_G RGB_B\n"
                           "END_DATA_FORMAT\nBEGIN_DATA\n";
        for (int i = 0; i < 3; ++i)
            text += std::to_string(c.firstID + i) + " L" + std::to_string(i) + " 1 2 3\n";
        text += "END_DATA\n";
        Reader r;
        ASSERT_EQ(r.read(dir.write("n.pix", text)), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r.set->mEntries[i].sampleID, i);
            EXPECT_EQ(std::string(r.set->mEntries[i].name), "L" + std::to_string(i));
        }
    }
}

TEST(CgatsReader, InvertedFileReadsLikePlainText)
{
    SetsTempDir dir;
    std::string inverted = kReferenceText;
    // Each byte b is stored as 255 - b, so the letter C, 67, becomes 188. The same step applied
    // again restores the text.
    for (char& ch : inverted)
        ch = char(255 - static_cast<unsigned char>(ch));
    Reader plain;
    Reader inv;
    ASSERT_EQ(plain.read(dir.write("plain.cie", kReferenceText)), 0);
    ASSERT_EQ(inv.read(dir.write("inv.ciex", inverted)), 0);
    ASSERT_EQ(inv.set->mCount, plain.set->mCount);
    EXPECT_EQ(inv.set->mDeviceSpace, plain.set->mDeviceSpace);
    for (int i = 0; i < plain.set->mCount; ++i) {
        const G_COLOR& a = inv.set->mEntries[i];
        const G_COLOR& b = plain.set->mEntries[i];
        EXPECT_STREQ(a.name, b.name);
        EXPECT_EQ(a.sampleID, b.sampleID);
        // Exact equality is right here: both files hold the same characters once the inversion is
        // undone, so the parsed floats must be identical.
        EXPECT_EQ(a.device[0], b.device[0]);
        EXPECT_EQ(a.Lab.L, b.Lab.L);
        EXPECT_EQ(a.XYZ.Z, b.XYZ.Z);
    }
}

TEST(CgatsReader, ColumnClassification)
{
    // A declared extra column adds a fourth channel but leaves the space at RGB, whereas MCLR_4
    // turns the set into a four-colour one. When a file has both XYZ and Lab beside its device
    // values, the group that comes last names the colour space. LCh alone fills the device space,
    // as Lab and XYZ do, with no channels.
    struct Case {
        const char* name;
        const char* header;
        const char* columns;
        const char* line;
        uint32_t deviceSpace;
        uint32_t colorSpace;
        int channels;
        int keywordCount;
    } cases[] = {
        {"KEYWORD column after RGB", "KEYWORD \"MY_COL\"\n", "SAMPLE_ID RGB_R RGB_G RGB_B MY_COL",
         "A 1 2 3 7.5", kSpaceRGB, kSpaceNone, 4, 1},
        {"MCLR_4 makes 4CLR", "", "SAMPLE_ID RGB_R RGB_G RGB_B MCLR_4", "A 1 2 3 4", kSpace4CLR,
         kSpaceNone, 4, 0},
        {"XYZ then Lab", "", "SAMPLE_ID RGB_R RGB_G RGB_B XYZ_X XYZ_Y XYZ_Z LAB_L LAB_A LAB_B",
         "A 1 2 3 10 11 12 50 1 2", kSpaceRGB, kSpaceLab, 3, 0},
        {"Lab then XYZ", "", "SAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B XYZ_X XYZ_Y XYZ_Z",
         "A 1 2 3 50 1 2 10 11 12", kSpaceRGB, kSpaceXYZ, 3, 0},
        {"CMYK", "", "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K", "A 1 2 3 4", kSpaceCMYK, kSpaceNone,
         4, 0},
        {"LCh only", "", "SAMPLE_ID LCH_L LCH_C LCH_H", "A 50 20 90", kSpaceLch, kSpaceNone, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetsTempDir dir;
        const std::string text = std::string("X\n") + c.header + "BEGIN_DATA_FORMAT\n" + c.columns +
                                 "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + c.line + "\nEND_DATA\n";
        Reader r;
        ASSERT_EQ(r.read(dir.write("c.pix", text)), 0);
        const CollectData& s = *r.set;
        ASSERT_EQ(s.mCount, 1);
        EXPECT_EQ(s.mDeviceSpace, c.deviceSpace);
        EXPECT_EQ(s.mColorSpace, c.colorSpace);
        EXPECT_EQ(s.mChannels, c.channels);
        EXPECT_EQ(s.mKeywordCount, c.keywordCount);
    }
}

TEST(CgatsReader, KeywordColumnValueAndName)
{
    SetsTempDir dir;
    Reader r;
    ASSERT_EQ(r.read(dir.write("k.pix",
        "X\nKEYWORD \"MY_COL\"\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B MY_COL\n"
        "END_DATA_FORMAT\nBEGIN_DATA\nA 1 2 3 7.5\nEND_DATA\n")), 0);
    // The declared column follows three RGB columns, so both its value and its name land at index
    // 3.
    EXPECT_FLOAT_EQ(r.set->mEntries[0].device[3], 7.5f);
    EXPECT_STREQ(r.set->mColumnNames[3], "MY_COL");
}

TEST(CgatsReader, XyYColumns)
{
    SetsTempDir dir;
    Reader r;
    ASSERT_EQ(r.read(dir.write("xyy.cie",
        "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID xyY_x xyY_y xyY_Y\nEND_DATA_FORMAT\nBEGIN_DATA\n"
        "A 0.3457 0.3585 50\nB 0.3 0 20\nEND_DATA\n")), 0);
    const CollectData& s = *r.set;
    // Chromaticity input is converted on reading, so the set reports plain XYZ.
    EXPECT_EQ(s.mDeviceSpace, kSpaceXYZ);
    // X is x / y * Y, here 0.3457 / 0.3585 * 50, about 48.2.
    EXPECT_NEAR(s.mEntries[0].XYZ.X, 0.3457f / 0.3585f * 50.0f, 1e-3f);
    EXPECT_NEAR(s.mEntries[0].XYZ.Y, 50.0f, 1e-4f);
    // y = 0 gives black instead of a division by zero.
    EXPECT_EQ(s.mEntries[1].XYZ.X, 0.0f);
    EXPECT_EQ(s.mEntries[1].XYZ.Z, 0.0f);
}

// ---- Bad and damaged files -------------------------------------------------

TEST(CgatsReader, RefusedFilesLeaveTheSetUntouched)
{
    // The limit is 120 spectral values. 61 values at 20 nm would become 121 at 10 nm, one too
    // many, although the columns in the file alone would fit.
    std::string tooMany20 = "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID";
    std::string line20 = "A";
    for (int w = 300; w <= 300 + 20 * 60; w += 20) {   // 61 values at 20 nm
        tooMany20 += " R_" + std::to_string(w);
        line20 += " 1";
    }
    tooMany20 += "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + line20 + "\nEND_DATA\n";
    // The spectral cases lack a usable wavelength step or need too many values. R_380 to R_382 is
    // 2 nm over three gaps, less than 1 nm for each. R_300, R_301 and R_500 start with a gap of 1
    // nm, and at that step 300 to 500 needs 201 values although the line has three columns. The
    // declared range 300 to 900 at 1 nm needs 601.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"ends inside the data format",
         "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G\n"},
        {"ends on the SAMPLE_ID line", "X\nSAMPLE_ID RGB_R RGB_G RGB_B"},
        {"one spectral column",
         "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID R_380\nEND_DATA_FORMAT\nBEGIN_DATA\nA 5\nEND_DATA\n"},
        {"spectral name without a number",
         "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID R_380 R_\nEND_DATA_FORMAT\nBEGIN_DATA\nA 5 6\nEND_DATA\n"},
        {"paired SPECTRAL_NM columns",
         "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID SPECTRAL_NM SPECTRAL_PCT\nEND_DATA_FORMAT\n"
         "BEGIN_DATA\nA 380 5\nEND_DATA\n"},
        {"same wavelength twice",
         "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID R_380 R_380\nEND_DATA_FORMAT\nBEGIN_DATA\nA 5 6\n"
         "END_DATA\n"},
        {"step rounds to 0",
         "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID R_380 R_381 R_381 R_382\nEND_DATA_FORMAT\nBEGIN_DATA\n"
         "A 1 2 3 4\nEND_DATA\n"},
        {"one spectral column on a SAMPLE_ID line", "X\nSAMPLE_ID R_380\nBEGIN_DATA\nA 5\nEND_DATA\n"},
        {"BEGIN_SPECTRUM with increment 0",
         "X\nBEGIN_SPECTRUM\nSPECTRUM_START 380\nSPECTRUM_END 730\nSPECTRUM_INC 0\n"
         "BEGIN_DATA_FORMAT\nSAMPLE_ID V1 V2\nEND_DATA_FORMAT\nBEGIN_DATA\nA 1 2\nEND_DATA\n"},
        {"20 nm spectrum too long for 10 nm", tooMany20},
        {"more than 120 spectral values on a SAMPLE_ID line",
         "X\nSAMPLE_ID R_300 R_301 R_500\nBEGIN_DATA\nA 1 2 3\nEND_DATA\n"},
        {"more than 120 declared spectral values",
         "X\nBEGIN_SPECTRUM\nSPECTRUM_START 300\nSPECTRUM_END 900\nSPECTRUM_INC 1\n"
         "BEGIN_DATA_FORMAT\nSAMPLE_ID V1 V2\nEND_DATA_FORMAT\nBEGIN_DATA\nA 1 2\nEND_DATA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetsTempDir dir;
        Reader r;
        EXPECT_EQ(r.read(dir.write("bad.cie", c.text)), -1);
        // A refused file must leave the set as it was created, with no entries, no colour space
        // and no spectral mark, so that nothing half-read reaches a caller.
        EXPECT_EQ(r.set->mCount, 0);
        EXPECT_EQ(r.set->mEntries, nullptr);
        EXPECT_EQ(r.set->mDeviceSpace, kSpaceNone);
        EXPECT_FALSE(r.set->mSpectral);
    }
    Reader missing;
    EXPECT_EQ(missing.read("/nonexistent/ostrel/none.cie"), -1);
    EXPECT_EQ(missing.set->mCount, 0);
}

TEST(CgatsReader, TruncatedDataLineKeepsWhatWasRead)
{
    SetsTempDir dir;
    Reader r;
    // The text stops after 10, with neither a line end nor END_DATA. That is no error once data
    // lines have begun, unlike a file that ends inside its data format.
    ASSERT_EQ(r.read(dir.write("t.cie",
        "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
        "A1 50 20 -30\nA2 60 10")), 0);
    const CollectData& s = *r.set;
    ASSERT_EQ(s.mCount, 2);
    EXPECT_NEAR(s.mEntries[0].XYZ.Y, 18.42f, 0.01f);
    const G_COLOR& cut = s.mEntries[1];
    EXPECT_STREQ(cut.name, "A2");
    EXPECT_FLOAT_EQ(cut.Lab.L, 60.0f);
    EXPECT_FLOAT_EQ(cut.Lab.a, 10.0f);
    EXPECT_EQ(cut.Lab.b, -999.0f);   // never read
    EXPECT_EQ(cut.sampleID, -1);     // no end-of-line steps
    EXPECT_EQ(cut.XYZ.X, -1.0f);     // no completion
}

TEST(CgatsReader, TruncatedSpectralFileAndShortLines)
{
    SetsTempDir dir;
    std::string text = spectralReference(380, 730, 10, 50.0, false);
    text.resize(text.size() - 60);   // cut inside the second data line
    Reader r;
    ASSERT_EQ(r.read(dir.write("ts.cie", text)), 0);
    ASSERT_EQ(r.set->mCount, 2);
    EXPECT_TRUE(r.set->mSpectral);
    EXPECT_NEAR(r.set->mEntries[0].XYZ.Y, 98.30f / 2, 0.02f);
    // The first patch gets its XYZ from its spectrum, but the cut one keeps the unset mark,
    // because its line never reached the end where the values are completed.
    EXPECT_EQ(r.set->mEntries[1].XYZ.Y, -1.0f);

    // A short line leaves its missing fields unset and does not eat the next line.
    Reader s;
    ASSERT_EQ(s.read(dir.write("short.pix",
        "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
        "A 1\nB 4 5 6\nEND_DATA\n")), 0);
    ASSERT_EQ(s.set->mCount, 2);
    // The line "A 1" fills one channel and ends. Had the reader gone on to the next fields, it
    // would have taken B's values for the first patch.
    EXPECT_FLOAT_EQ(s.set->mEntries[0].device[0], 1.0f);
    EXPECT_EQ(s.set->mEntries[0].device[1], -1.0f);
    EXPECT_STREQ(s.set->mEntries[1].name, "B");
    EXPECT_FLOAT_EQ(s.set->mEntries[1].device[2], 6.0f);

    // A short line before any spectral field in a spectral set keeps no spectrum.
    Reader t;
    // A bare SAMPLE_ID line serves as the data format here, without BEGIN_DATA_FORMAT around it.
    ASSERT_EQ(t.read(dir.write("shortspec.cie",
        "X\nSAMPLE_ID R_380 R_390 R_400\nBEGIN_DATA\nA\nB 10 20 30\nEND_DATA\n")), 0);
    ASSERT_EQ(t.set->mCount, 2);
    EXPECT_TRUE(t.set->mSpectral);
    // A step of 0 marks an entry without a spectrum, even though the set as a whole is spectral.
    EXPECT_EQ(t.set->mEntries[0].spectrum.step, 0);
    EXPECT_EQ(t.set->mEntries[1].spectrum.step, 10);
    // Three columns from 380 in steps of 10 end at 380 + 2 * 10 = 400.
    EXPECT_EQ(t.set->mEntries[1].spectrum.end, 400);
    EXPECT_DOUBLE_EQ(t.set->mEntries[1].spectrum.values[2], 30.0);
}

TEST(CgatsReader, LimitsAreEnforced)
{
    SetsTempDir dir;
    // 130 columns of which 12 are extra: 120 columns are kept, nine channels filled.
    std::string cols = "SAMPLE_ID";
    std::string line = "A";
    // Each value equals the number in its column name, so device[8] must be 8 and belong to
    // EXTRA8; a shift by one column would show at once.
    for (int k = 0; k < 129; ++k) {
        cols += " EXTRA" + std::to_string(k);
        line += " " + std::to_string(k);
    }
    const std::string longName(80, 'N');
    const std::string longField(200, 'F');
    // The second data line swaps the leading A for a 200-character name; substr(1) keeps the rest
    // of the line, so its values stay in place.
    const std::string text = "X\nBEGIN_DATA_FORMAT\n" + cols + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" +
                             line + "\n" + longField + line.substr(1) + "\nEND_DATA\n";
    Reader r;
    ASSERT_EQ(r.read(dir.write("wide.pix", text)), 0);
    const CollectData& s = *r.set;
    ASSERT_EQ(s.mCount, 2);
    EXPECT_EQ(s.mChannels, kMaxDeviceChannels);
    EXPECT_FLOAT_EQ(s.mEntries[0].device[8], 8.0f);
    EXPECT_STREQ(s.mColumnNames[8], "EXTRA8");
    EXPECT_EQ(std::strlen(s.mEntries[1].name), size_t(kPatchNameSize - 1));

    // Long column and keyword names are cut to 63 characters.
    Reader n;
    ASSERT_EQ(n.read(dir.write("long.pix", "X\nKEYWORD \"" + longName + "\"\nBEGIN_DATA_FORMAT\n"
                                "SAMPLE_ID " + longName + "\nEND_DATA_FORMAT\nBEGIN_DATA\n"
                                "A 5\nEND_DATA\n")), 0);
    EXPECT_EQ(n.set->mChannels, 1);
    EXPECT_EQ(std::string(n.set->mColumnNames[0]), longName.substr(0, 63));
    EXPECT_FLOAT_EQ(n.set->mEntries[0].device[0], 5.0f);

    // A long CONTROL code is cut to 11 characters.
    Reader c;
    // CONTROL has to be declared here, since without the KEYWORD line it would be read as a device
    // channel and the control field would stay empty.
    ASSERT_EQ(c.read(dir.write("ctl.pix", "X\nKEYWORD \"CONTROL\"\nBEGIN_DATA_FORMAT\n"
                                "SAMPLE_ID CONTROL\nEND_DATA_FORMAT\nBEGIN_DATA\nA " + longField +
                                "\nEND_DATA\n")), 0);
    EXPECT_EQ(std::strlen(c.set->mEntries[0].control), size_t(kControlSize - 1));

    // Many repeated device columns do not raise the channel count past nine.
    std::string rep = "SAMPLE_ID";
    std::string repLine = "A";
    // Two columns repeated 15 times make 30 device columns against nine places in the entry.
    for (int k = 0; k < 15; ++k) {
        rep += " RGB_R RGB_G";
        repLine += " 1 2";
    }
    Reader d;
    ASSERT_EQ(d.read(dir.write("rep.pix", "X\nBEGIN_DATA_FORMAT\n" + rep +
                                "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + repLine + "\nEND_DATA\n")), 0);
    EXPECT_EQ(d.set->mChannels, kMaxDeviceChannels);
}

TEST(CgatsReader, NumbersIgnoreNonNumericAndOverflowingFields)
{
    SetsTempDir dir;
    Reader r;
    // A field that gives no usable number repeats the last one read, and this carries over the
    // line end: x repeats 25, and so do 1e99 and nan on the next line. In "1,5" the number ends at
    // the comma.
    ASSERT_EQ(r.read(dir.write("num.pix",
        "X\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n"
        "A 1,5 +2.5e1 x\nB 1e99 nan -0.5\nEND_DATA\n")), 0);
    const G_COLOR* e = r.set->mEntries;
    EXPECT_FLOAT_EQ(e[0].device[0], 1.0f);
    EXPECT_FLOAT_EQ(e[0].device[1], 25.0f);
    EXPECT_FLOAT_EQ(e[0].device[2], 25.0f);   // not a number: the previous value
    EXPECT_FLOAT_EQ(e[1].device[0], 25.0f);   // too large for a float
    EXPECT_FLOAT_EQ(e[1].device[1], 25.0f);
    EXPECT_FLOAT_EQ(e[1].device[2], -0.5f);
}

TEST(CgatsReader, EmptyDataLinesCountWithLineFeedsOnly)
{
    // An empty line between two patches is an entry of its own with LF line ends but vanishes with
    // CR LF. This agrees with GetNextLine, which passes over a whole run of CR LF pairs but stops
    // at the second of two line feeds.
    struct Case {
        const char* name;
        const char* eol;
        int count;
    } cases[] = {{"LF", "\n", 3}, {"CR LF", "\r\n", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string e = c.eol;
        const std::string text = "X" + e + "BEGIN_DATA_FORMAT" + e + "SAMPLE_ID RGB_R RGB_G RGB_B" +
                                 e + "END_DATA_FORMAT" + e + "BEGIN_DATA" + e + "A 1 2 3" + e + e +
                                 "B 4 5 6" + e + "END_DATA" + e;
        SetsTempDir dir;
        Reader r;
        ASSERT_EQ(r.read(dir.write("e.pix", text)), 0);
        ASSERT_EQ(r.set->mCount, c.count);
        const G_COLOR& last = r.set->mEntries[c.count - 1];
        EXPECT_STREQ(last.name, "B");
        // The sampleID follows the position in the set, so with LF line ends the empty entry uses
        // up number 1 and B gets 2.
        EXPECT_EQ(last.sampleID, c.count - 1);
        if (c.count == 3) {
            EXPECT_TRUE(isUnsetEntry(r.set->mEntries[1]));
        }
    }
}

TEST(CgatsReader, BeginSpectrumDeclaration)
{
    SetsTempDir dir;
    std::string cols = "SAMPLE_ID";
    std::string line = "A";
    // The names V0 to V35 tell nothing about wavelengths, so the declaration has to make them
    // spectral. It needs 36 columns: 380 to 730 in steps of 10, both ends included.
    for (int k = 0; k < 36; ++k) {
        cols += " V" + std::to_string(k);
        line += " 30";
    }
    Reader r;
    ASSERT_EQ(r.read(dir.write("bs.cie",
        "X\nBEGIN_SPECTRUM\nSPECTRUM_START 380\nSPECTRUM_END 730\nSPECTRUM_INC 10\n"
        "BEGIN_DATA_FORMAT\n" + cols + "\nEND_DATA_FORMAT\nBEGIN_DATA\n" + line + "\nEND_DATA\n")), 0);
    const CollectData& s = *r.set;
    EXPECT_TRUE(s.mSpectral);
    EXPECT_EQ(s.mEntries[0].spectrum.start, 380);
    EXPECT_EQ(s.mEntries[0].spectrum.step, 10);
    EXPECT_NEAR(s.mEntries[0].XYZ.Y, 98.30f * 0.3f, 0.05f);
    // The columns went into the spectrum, so none is left over as a device channel.
    EXPECT_EQ(s.mChannels, 0);
}

// ---- Tokenizer -------------------------------------------------------------

TEST(CgatsTokenizer, GetNextLine)
{
    // An empty LF line is kept as a line of its own, while empty CR LF lines and blanks at the
    // start of the next line are skipped. Text with nothing but blanks after its last line end
    // counts as exhausted.
    struct Case {
        const char* name;
        const char* text;
        const char* landsOn;   // null: exhausted
    } cases[] = {
        {"LF", "ab\ncd", "cd"},
        {"CR LF", "ab\r\ncd", "cd"},
        {"CR LF and one empty CR LF line", "ab\r\n\r\ncd", "cd"},
        {"LF and an empty LF line", "ab\n\ncd", "\ncd"},
        {"leading blanks", "ab\n \t cd", "cd"},
        {"no line end", "abcd", nullptr},
        {"line end at the end", "ab\n", nullptr},
        {"blanks at the end", "ab\n  ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* p = c.text;
        long n = long(std::strlen(c.text));
        // True means that the text is used up, not that a line was found, so a caller has to stop
        // on true.
        const bool done = GetNextLine(&p, &n);
        EXPECT_EQ(done, c.landsOn == nullptr);
        if (c.landsOn) {
            EXPECT_STREQ(p, c.landsOn);
        }
        // Pointer and remaining length move together, so n is the length of the rest in all cases,
        // 0 at the end included.
        EXPECT_EQ(n, long(std::strlen(p)));
    }
}

TEST(CgatsTokenizer, GetThisString)
{
    // The keyword must match in full and must not be empty. An unquoted value ends at a blank or a
    // line end; tabs before it are skipped, one inside it stays and trailing ones are cut. A
    // keyword with nothing after it still counts as found, with an empty value.
    struct Case {
        const char* name;
        const char* line;
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"quoted", "KEYWORD \"MY COL\"\n", "KEYWORD", true, "MY COL"},
        {"plain", "DESCRIPTOR abc def\n", "DESCRIPTOR", true, "abc"},
        {"tabs are copied, trailing ones cut", "KEY\t\tva\tlue\t \n", "KEY", true, "va\tlue"},
        {"other keyword", "KEYS x\n", "KEYWORD", false, ""},
        {"empty keyword", "KEYWORD x\n", "", false, ""},
        {"keyword at the end of the text", "KEYWORD", "KEYWORD", true, ""},
        {"unterminated quote", "K \"abc", "K", true, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty so that the cases without a match can be compared in the same way as the
        // others.
        char value[kCgatsValueSize] = "";
        EXPECT_EQ(GetThisString(c.line, c.key, value, sizeof(value)), c.found);
        EXPECT_STREQ(value, c.value);
    }
    // The value is cut to the destination's capacity.
    const std::string longLine = "K " + std::string(600, 'v') + "\n";
    char small[8];
    // The fill makes a missing terminator visible: seven characters and the terminator must fill
    // the eight bytes.
    std::memset(small, 'x', sizeof(small));
    EXPECT_TRUE(GetThisString(longLine.c_str(), "K", small, sizeof(small)));
    EXPECT_STREQ(small, "vvvvvvv");
    char full[kCgatsValueSize];
    EXPECT_TRUE(GetThisString(longLine.c_str(), "K", full, sizeof(full)));
    // Of the 600 characters 255 remain.
    EXPECT_EQ(std::strlen(full), size_t(255));
}

TEST(CgatsTokenizer, TokensAndWhiteSpace)
{
    const char* text = "ab \t cd";
    const char* p = text;
    // The length of the text is 7. The first call passes "ab" and the white space after it, which
    // leaves 2; the second passes "cd", reaches the end and returns true.
    long n = 7;
    EXPECT_FALSE(GetNextToken(&p, &n));
    EXPECT_STREQ(p, "cd");
    EXPECT_TRUE(GetNextToken(&p, &n));
    EXPECT_EQ(n, 0);
    const char* q = " \t";
    long m = 2;
    // Nothing follows the blank and the tab, so skipping them uses up the text, which is again
    // reported as true.
    EXPECT_TRUE(SkipWhiteSpace(&q, &m));
}

} // namespace
