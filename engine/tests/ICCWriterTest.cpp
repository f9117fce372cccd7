/*
 * Exercises an ICC camera-profile writer end to end: a record is filled, written to a file or a
 * buffer, and the resulting bytes are checked at fixed offsets, through LittleCMS and through the
 * iccdump and exiftool commands. Content builds the record and its writer, so makeLab or makeXYZ
 * has to run before write or toBuffer. The ICCWriter fixture gives each test a fresh temporary
 * home and turns LittleCMS errors into test failures. The plain tests at the end compare the Lab
 * encoders with LittleCMS and check MD5 against known digests.
 */
#include <gtest/gtest.h>

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ICC_Bytes.h"
#include "ICC_CameraProfile.h"
#include "IccTestUtil.h"
#include "MD5.h"

using icctest::be16;
using icctest::be32;

namespace {

const uint32_t kLut16 = FourCharCode('m', 'f', 't', '2');
const uint32_t kCreator = FourCharCode('k', 'v', 'l', 'r');

// sRGB primaries adapted to D50 (rows X, Y, Z; columns R, G, B).
const float kSRGBtoXYZD50[9] = {0.4360747f, 0.3850649f, 0.1430804f, 0.2225045f, 0.7168786f,
    0.0606169f, 0.0139322f, 0.0971045f, 0.7141733f};

// ADD_FAILURE marks the running test as failed without returning from it, so the LittleCMS call
// still ends normally and the test goes on to its own checks.
void failOnLcmsError(cmsContext, cmsUInt32Number code, const char* text)
{
    ADD_FAILURE() << "LittleCMS error " << code << ": " << text;
}

// A record and its writer, as the pipelines make them.
struct Content {
    // The writer is built on the address of p and sees later changes to it: tests replace the
    // description or drop the grid after construction and expect the next write to reflect that.
    // The destructor body deletes the writer while p still exists.
    PROF_STRUCTURE p;
    ICC_CamProf_DATA* writer = nullptr;
    short error = 0;

    // Zero bytes leave pointers null and counts 0, so a test sets just the fields its profile
    // needs.
    Content() { std::memset(&p, 0, sizeof p); }
    ~Content() { delete writer; }

    // Version 2.0: Lab connection space, lut16 with 32 points whose grid
    // gives L* = 100 r, a* = 100 (g - 0.5), b* = 100 (b - 0.5).
    void makeLab(const char* description)
    {
        std::snprintf(p.description, sizeof p.description, "%s", description);
        p.colorSpace = kSpaceRGB;
        p.pcs = kSpaceLab;
        p.profileClass = FourCharCode('s', 'c', 'n', 'r');
        p.a2b0.type = kLut16;
        p.mediaWhite = XYZCol {0.9642f, 1.0f, 0.8249f};
        // The spaces and the table type are set before this call, and gridPoints and clutBytes are
        // read after it: the record started as zeros, so the constructor is what fills them in.
        // With 32 points the loops below write 32 x 32 x 32 x 3 x 2 = 196608 bytes.
        writer = new ICC_CamProf_DATA(&p, &error, true);
        ASSERT_EQ(0, error);
        CLUT& t = p.a2b0;
        t.clutData = std::malloc(t.clutBytes);
        ASSERT_NE(nullptr, t.clutData);
        uint16_t* d = static_cast<uint16_t*>(t.clutData);
        const int g = t.gridPoints;
        // Red varies slowest and blue fastest, the node order of an ICC table. At r = 31, L is 100
        // and the word is 65280 (0xFF00); a = 0 would be 128 x 256 = 32768, and the largest a, 50,
        // gives 178 x 256 = 45568, so no word overflows 16 bits.
        for (int r = 0; r < g; ++r)
            for (int gg = 0; gg < g; ++gg)
                for (int b = 0; b < g; ++b) {
                    const double L = 100.0 * r / (g - 1);
                    const double a = 100.0 * (double(gg) / (g - 1) - 0.5);
                    const double bb = 100.0 * (double(b) / (g - 1) - 0.5);
                    *d++ = uint16_t(std::lround(L * 652.80)); // version 2 Lab
                    *d++ = uint16_t(std::lround((a + 128.0) * 256.0));
                    *d++ = uint16_t(std::lround((bb + 128.0) * 256.0));
                }
        // The matrix is stored by rows, so the colorant of channel i is column i: elements i, 3 +
        // i and 6 + i. The single curve entry is a gamma times 1000, so 2200 means 2.2.
        for (int i = 0; i < 3; ++i) {
            p.colorant[i] = XYZCol {kSRGBtoXYZD50[i], kSRGBtoXYZD50[3 + i], kSRGBtoXYZD50[6 + i]};
            p.trc[i][0] = 2200;
        }
    }

    // Version 4.3: XYZ connection space, lutAtoB with the sRGB matrix.
    void makeXYZ(const char* description, bool fullGrid)
    {
        std::snprintf(p.description, sizeof p.description, "%s", description);
        p.colorSpace = kSpaceRGB;
        p.pcs = kSpaceXYZ;
        p.a2b0Mab.present = 1;
        p.mediaWhite = XYZCol {0.9642f, 1.0f, 0.8249f};
        // Colorants and curves stay zero in this record; the colour conversion comes from the
        // table made by mSetCLUT_XYZ below.
        writer = new ICC_CamProf_DATA(&p, &error, fullGrid);
        ASSERT_EQ(0, error);
        std::memcpy(p.matrix, kSRGBtoXYZD50, sizeof p.matrix);
        ASSERT_EQ(0, writer->mSetCLUT_XYZ(&p.a2b0Mab, kSpaceRGB));
    }

    short write(const std::string& path, bool version4, bool p1mx = false,
        const char* exif = nullptr, const char* job = nullptr, bool matrixOnly = false)
    {
        return writer->mWriteProfile(path.c_str(), kCreator, "\xC2\xA9 2026 Test", exif, job,
            matrixOnly, p1mx, version4, nullptr, nullptr);
    }

    // The length goes in as the capacity and comes back as the number of bytes written. The vector
    // is cut to that length on success; after a failure it keeps its full capacity, and the 0xEE
    // fill shows whether the writer touched it.
    short toBuffer(std::vector<unsigned char>* out, bool version4, unsigned long capacity = 600000)
    {
        out->assign(capacity, 0xEE);
        unsigned long length = capacity;
        const short r = writer->mWriteProfile("unused", kCreator, "\xC2\xA9 2026 Test", nullptr,
            nullptr, false, false, version4, out->data(), &length);
        if (r == 0)
            out->resize(length);
        return r;
    }
};

// Comparing this list with an expected one checks both which tags are present and their order in
// the table.
std::vector<std::string> tagOrder(const std::vector<unsigned char>& b)
{
    std::vector<std::string> order;
    for (const auto& t : icctest::tagTable(b))
        order.push_back(t.sig);
    return order;
}

// The caller closes the handle. A profile that LittleCMS refuses gives null, so tests assert on
// the result before using it.
cmsHPROFILE openProfile(const std::vector<unsigned char>& b)
{
    return cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size()));
}

} // namespace

// GoogleTest makes a new fixture object for each test, so the fixed file names used below cannot
// collide between tests. The error handler is global to LittleCMS, which is why TearDown puts the
// default back for tests outside this fixture.
class ICCWriter : public ::testing::Test {
protected:
    void SetUp() override { cmsSetLogErrorHandler(failOnLcmsError); }
    void TearDown() override { cmsSetLogErrorHandler(nullptr); }
    icctest::TempHome home;
};

TEST_F(ICCWriter, Version2LabLut16)
{
    Content c;
    c.makeLab("Camera Lab");
    const std::string path = home.root() + "/v2.icc";
    ASSERT_EQ(0, c.write(path, false));
    const auto b = icctest::readFile(path);
    // be32 and be16 do not check bounds, so the size is asserted before any header or table byte
    // is read.
    ASSERT_GT(b.size(), 360u);

    // The header has fixed offsets: profile size at 0, version at 8, device class at 12, colour
    // space at 16, connection space at 20, the 'acsp' mark at 36 and the creator at 80.
    EXPECT_EQ(b.size(), be32(b, 0));
    EXPECT_EQ("appl", icctest::sig(be32(b, 4)));
    EXPECT_EQ(0x02000000u, be32(b, 8));
    EXPECT_EQ("scnr", icctest::sig(be32(b, 12)));
    EXPECT_EQ("RGB ", icctest::sig(be32(b, 16)));
    EXPECT_EQ("Lab ", icctest::sig(be32(b, 20)));
    EXPECT_EQ("acsp", icctest::sig(be32(b, 36)));
    EXPECT_EQ("APPL", icctest::sig(be32(b, 40)));
    // The D50 white as s15Fixed16 numbers: 0.9642 x 65536 = 63189.8, rounded to 63190 (0xF6D6),
    // and 0.8249 x 65536 = 54060.6, rounded to 54061 (0xD32D).
    EXPECT_EQ(0x0000F6D6u, be32(b, 68));
    EXPECT_EQ(0x00010000u, be32(b, 72));
    EXPECT_EQ(0x0000D32Du, be32(b, 76));
    EXPECT_EQ("kvlr", icctest::sig(be32(b, 80)));
    // Version 4 keeps its profile ID in bytes 84 to 99; in version 2 that range and the rest of
    // the header stay zero.
    for (int i = 84; i < 128; ++i)
        ASSERT_EQ(0, b[i]) << "byte " << i;

    // Without texts, make and model: 12 tags, data from byte 132 + 12 x 19.
    const std::vector<std::string> expected = {"desc", "cprt", "wtpt", "bkpt", "rXYZ", "gXYZ",
        "bXYZ", "rTRC", "gTRC", "bTRC", "A2B0", "A2B1"};
    EXPECT_EQ(expected, tagOrder(b));
    // The table has room for 19 entries but 12 are used, so the entries end at 132 + 12 x 12 = 276
    // and the data still starts at 360.
    const auto tags = icctest::tagTable(b);
    EXPECT_EQ(360u, tags[0].offset);
    // The loop stops before the last entry, because A2B1 points back at the data of A2B0 and so
    // does not follow it.
    for (size_t i = 1; i + 1 < tags.size(); ++i)
        EXPECT_EQ(tags[i - 1].offset + tags[i - 1].size, tags[i].offset) << tags[i].sig;
    // A2B1 shares A2B0's data, which ends the profile.
    EXPECT_EQ(tags[10].offset, tags[11].offset);
    EXPECT_EQ(tags[10].size, tags[11].size);
    EXPECT_EQ(b.size(), tags[10].offset + tags[10].size);
    // lut16 header: 3 in, 3 out, 32 points; 256-entry tables.
    const size_t lut = tags[10].offset;
    EXPECT_EQ("mft2", icctest::sig(be32(b, lut)));
    EXPECT_EQ(3, b[lut + 8]);
    EXPECT_EQ(3, b[lut + 9]);
    EXPECT_EQ(32, b[lut + 10]);
    // The channel counts and the grid size are followed by a matrix of nine 4-byte numbers from
    // byte 12, which puts the input and output table lengths at 48 and 50.
    EXPECT_EQ(256, be16(b, lut + 48));
    EXPECT_EQ(256, be16(b, lut + 50));
    // 2.2 as u8Fixed8 in the one-entry curves.
    EXPECT_EQ(0x0233, be16(b, tags[7].offset + 12));
    // Type, reserved bytes and count take 12 bytes and the gamma 2, and the 14 bytes are padded to
    // 16.
    EXPECT_EQ(16u, tags[7].size);

    // LittleCMS opens it and maps device colours through the lut.
    cmsHPROFILE prof = openProfile(b);
    ASSERT_NE(nullptr, prof);
    EXPECT_NEAR(2.0, cmsGetProfileVersion(prof), 1e-9);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM x
        = cmsCreateTransform(prof, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(nullptr, x);
    // By the formula of makeLab this colour is L* = 100 x 0.25 = 25, a* = 100 x (0.75 - 0.5) = 25
    // and b* = 0. It lies between grid nodes, but the table is linear, so interpolation adds no
    // error beyond rounding.
    const double rgb[3] = {0.25, 0.75, 0.5};
    cmsCIELab out;
    cmsDoTransform(x, rgb, &out, 1);
    EXPECT_NEAR(25.0, out.L, 0.2);
    EXPECT_NEAR(25.0, out.a, 0.2);
    EXPECT_NEAR(0.0, out.b, 0.2);
    cmsDeleteTransform(x);
    cmsCloseProfile(lab);
    cmsCloseProfile(prof);
}

TEST_F(ICCWriter, Version2ReadByArgyll)
{
    Content c;
    c.makeLab("Camera Lab");
    const std::string path = home.root() + "/argyll.icc";
    ASSERT_EQ(0, c.write(path, false, true, "exif text", "job text"));
    // Standard error is merged in, so tool messages are searched as well. Without iccdump the
    // expected lines are missing and the test fails instead of being skipped.
    const std::string dump = icctest::runCommand("iccdump -v3 '" + path + "' 2>&1");
    for (const char* line : {"Version      = 2.0.0", "Device Class = Input", "Color Space  = RGB",
             "Conn. Space  = Lab", "Creator      = 'kvlr'", "Rndrng Intnt = Perceptual"})
        EXPECT_NE(std::string::npos, dump.find(line)) << line;
    // Tag signatures in the order of the table.
    std::vector<std::string> sigs;
    // The search text is 12 characters long, so the four-letter signature starts at at + 12.
    for (size_t at = dump.find("  sig      '"); at != std::string::npos;
         at = dump.find("  sig      '", at + 1))
        sigs.push_back(dump.substr(at + 12, 4));
    const std::vector<std::string> expected = {"desc", "cprt", "Exif", "wofl", "wtpt", "bkpt",
        "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC", "A2B0", "A2B1", "P1MX"};
    EXPECT_EQ(expected, sigs);
    const size_t a2b0 = dump.find("  sig      'A2B0'");
    ASSERT_NE(std::string::npos, a2b0);
    // The signature line is 17 characters plus a line break, so offset 18 means that the type line
    // follows directly and belongs to this tag, not to a later one.
    EXPECT_EQ(a2b0 + 18, dump.find("  type     'mft2'", a2b0));
    EXPECT_NE(std::string::npos, dump.find("CLUT resolution = 32", a2b0));
    EXPECT_NE(std::string::npos, dump.find("Input Table entries = 256", a2b0));
    // The stored gamma is 563 / 256 = 2.19921875, not exactly 2.2.
    EXPECT_NE(std::string::npos, dump.find("Curve is gamma of 2.199"));
    // Leaving out the initial letter matches both "Error" and "error".
    EXPECT_EQ(std::string::npos, dump.find("rror"));
}

TEST_F(ICCWriter, Version4XYZLutAtoB)
{
    Content c;
    c.makeXYZ("Kamera \xC2\xA9 XYZ", true);
    const std::string target = "CGATS.17\nNUMBER_OF_SETS 0\n";
    icctest::writeFile(home.root() + "/CamData.CIE", target);
    // The target is read from a file and has to be set before the write; it then appears as the
    // 'targ' tag right after the description.
    ASSERT_EQ(0, c.writer->mSetTarget((home.root() + "/CamData.CIE").c_str()));
    const std::string path = home.root() + "/v4.icc";
    ASSERT_EQ(0, c.write(path, true, false, "exif"));
    auto b = icctest::readFile(path);
    ASSERT_GT(b.size(), 132u);

    EXPECT_EQ(0x04300000u, be32(b, 8));
    EXPECT_EQ("XYZ ", icctest::sig(be32(b, 20)));
    const std::vector<std::string> expected
        = {"desc", "targ", "cprt", "Exif", "wtpt", "bkpt", "A2B0", "A2B1"};
    EXPECT_EQ(expected, tagOrder(b));
    const auto tags = icctest::tagTable(b);
    EXPECT_EQ(132u + 12 * 21, tags[0].offset); // 19 + version 4 + 'targ'
    EXPECT_EQ("mluc", icctest::sig(be32(b, tags[0].offset)));
    EXPECT_EQ("mAB ", icctest::sig(be32(b, tags[6].offset)));
    // The text follows 8 bytes of type signature and reserved space.
    EXPECT_EQ(target,
        std::string(
            b.begin() + tags[1].offset + 8, b.begin() + tags[1].offset + 8 + target.size()));

    // The ID is the MD5 of the profile with the ID zeroed, as LittleCMS computes it.
    std::vector<unsigned char> zeroed(b);
    // The digest cannot cover its own value, so bytes 84 to 99 are cleared in a copy while b keeps
    // the stored ID for the comparison.
    std::memset(&zeroed[84], 0, 16);
    MD5_CTX md5;
    unsigned char digest[16];
    MD5Init(&md5);
    MD5Update(&md5, zeroed.data(), zeroed.size());
    MD5Final(digest, &md5);
    EXPECT_EQ(0, std::memcmp(digest, &b[84], 16));

    cmsHPROFILE prof = openProfile(b);
    ASSERT_NE(nullptr, prof);
    EXPECT_NEAR(4.3, cmsGetProfileVersion(prof), 1e-9);
    // This reads the ID back from the header as LittleCMS parsed it and computes nothing.
    cmsUInt8Number stored[16];
    cmsGetHeaderProfileID(prof, stored);
    EXPECT_EQ(0, std::memcmp(stored, &b[84], 16));
    // LittleCMS's own MD5 over the same bytes (cmsMD5computeID would digest its
    // re-serialised copy, whose header names LittleCMS as creator).
    cmsHANDLE lcmsMd5 = cmsMD5alloc(nullptr);
    ASSERT_NE(nullptr, lcmsMd5);
    cmsMD5add(lcmsMd5, zeroed.data(), cmsUInt32Number(zeroed.size()));
    cmsProfileID lcmsId;
    cmsMD5finish(&lcmsId, lcmsMd5);
    EXPECT_EQ(0, std::memcmp(lcmsId.ID8, &b[84], 16));

    // Device white, red and grey through the lutAtoB give the matrix columns.
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    // Relative colorimetric: a version 4 perceptual transform moves the black.
    cmsHTRANSFORM x = cmsCreateTransform(
        prof, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_NE(nullptr, x);
    const double rgb[3][3] = {{1, 1, 1}, {1, 0, 0}, {0.5, 0.5, 0.5}};
    // White is the sum of each matrix row, for X 0.4361 + 0.3851 + 0.1431 = 0.9642. Red is the
    // first column, and grey is half of white because the conversion is linear in the device
    // values.
    const double want[3][3]
        = {{0.9642, 1.0, 0.8249}, {0.4361, 0.2225, 0.0139}, {0.4821, 0.5, 0.41245}};
    for (int k = 0; k < 3; ++k) {
        cmsCIEXYZ out;
        cmsDoTransform(x, rgb[k], &out, 1);
        EXPECT_NEAR(want[k][0], out.X, 2e-3) << k;
        EXPECT_NEAR(want[k][1], out.Y, 2e-3) << k;
        EXPECT_NEAR(want[k][2], out.Z, 2e-3) << k;
    }
    cmsDeleteTransform(x);
    cmsCloseProfile(xyz);

    // The UTF-8 description survives as UTF-16.
    wchar_t text[64];
    ASSERT_GT(cmsGetProfileInfo(prof, cmsInfoDescription, "en", "US", text, 64), 0u);
    EXPECT_EQ(std::wstring(L"Kamera \u00A9 XYZ"), std::wstring(text));
    cmsCloseProfile(prof);
}

TEST_F(ICCWriter, Version4ReadByExiftool)
{
    Content c;
    c.makeXYZ("Kamera \xC2\xA9 XYZ", false);
    const std::string path = home.root() + "/v4tool.icc";
    ASSERT_EQ(0, c.write(path, true));
    const auto b = icctest::readFile(path);
    const std::string out = icctest::runCommand(
        "exiftool -s -ProfileVersion -ProfileClass -ColorSpaceData -ProfileConnectionSpace "
        "-ProfileDescription -ProfileCopyright -ProfileID '"
        + path + "' 2>&1");
    // 32 hex digits and the terminator. Each snprintf writes two digits and a zero byte, which the
    // next round overwrites.
    char id[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(id + 2 * i, 3, "%02x", b[84 + i]);
    // The spacing matters: exiftool pads the tag name to a fixed width before the colon, and the
    // lines are matched literally.
    for (const std::string& line : {std::string("ProfileVersion                  : 4.3.0"),
             std::string("ProfileClass                    : Input Device Profile"),
             std::string("ColorSpaceData                  : RGB"),
             std::string("ProfileConnectionSpace          : XYZ"),
             std::string("ProfileDescription              : Kamera \xC2\xA9 XYZ"),
             std::string("ProfileCopyright                : \xC2\xA9 2026 Test"),
             std::string("ProfileID                       : ") + id})
        EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
}

TEST_F(ICCWriter, BufferAndFileAreByteIdentical)
{
    for (bool version4 : {false, true}) {
        SCOPED_TRACE(version4 ? "4.3" : "2.0");
        Content c;
        if (version4)
            c.makeXYZ("same", true);
        else
            c.makeLab("same");
        // The date is taken at each write: retry across a second boundary.
        std::vector<unsigned char> file, mem;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string path = home.root() + "/same.icc";
            ASSERT_EQ(0, c.write(path, version4));
            ASSERT_EQ(0, c.toBuffer(&mem, version4));
            file = icctest::readFile(path);
            // Bytes 24 to 35 hold the creation date. If the two writes fall in different seconds
            // these bytes differ, and in version 4 the ID computed over them differs too, so the
            // pair is written again. After three unequal pairs the comparison below fails.
            if (std::equal(file.begin() + 24, file.begin() + 36, mem.begin() + 24))
                break;
        }
        EXPECT_EQ(file, mem);
    }
}

TEST_F(ICCWriter, TagLayoutEdgeCases)
{
    struct DescCase {
        const char* name;
        size_t length;
        bool version4;
        uint32_t size;
        uint32_t scriptCount;
    };
    // A version 2 description takes 12 bytes, the text with its terminator, 10 bytes of Unicode
    // and script fields, a count byte and 67 script bytes, padded to 4. Empty gives 12 + 1 + 10 +
    // 1 + 67 = 91, so 92; 70 characters give 161, so 164. The script count includes the terminator
    // and stops at 67. An empty version 4 text is a 16-byte header and one 12-byte record, 28 in
    // total.
    const DescCase descs[] = {{"empty 2.0", 0, false, 92, 1},
        {"70 characters 2.0", 70, false, 164, 67}, {"empty 4.3", 0, true, 28, 0}};
    for (const DescCase& d : descs) {
        SCOPED_TRACE(d.name);
        Content c;
        c.makeXYZ("", false);
        std::string text(d.length, 'x');
        // Cycling letters make a shifted copy visible, which a run of equal characters would hide.
        for (size_t i = 0; i < d.length; ++i)
            text[i] = char('A' + i % 26);
        std::snprintf(c.p.description, sizeof c.p.description, "%s", text.c_str());
        std::vector<unsigned char> b;
        ASSERT_EQ(0, c.toBuffer(&b, d.version4));
        const auto tags = icctest::tagTable(b);
        ASSERT_EQ("desc", tags[0].sig);
        EXPECT_EQ(d.size, tags[0].size);
        if (!d.version4) {
            // This is the position of the script count byte: past the 12-byte start, the text with
            // its terminator and the 10 bytes of Unicode and script fields.
            const size_t script = tags[0].offset + 12 + d.length + 1 + 10;
            EXPECT_EQ(d.length + 1, be32(b, tags[0].offset + 8));
            EXPECT_EQ(d.scriptCount, b[script]);
            // For 70 characters, 66 are kept and the 67th script byte is the terminator checked
            // below.
            const size_t kept = d.scriptCount - 1;
            EXPECT_EQ(text.substr(0, kept),
                std::string(b.begin() + script + 1, b.begin() + script + 1 + kept));
            EXPECT_EQ(0, b[script + 1 + kept]);
        } else {
            EXPECT_EQ(0u, be32(b, tags[0].offset + 20)); // string length
        }
    }

    // 'text' tags of 3, 4 and 5 characters.
    const struct {
        const char* text;
        uint32_t size;
    } texts[] = {{"abc", 12}, {"abcd", 16}, {"abcde", 16}};
    // The size is 8 bytes of header plus the text and its terminator, rounded up to 4: three
    // characters fill 12 exactly, while four need 13 and five need 14, both padded to 16.
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        Content c;
        c.makeLab("t");
        const std::string path = home.root() + "/t.icc";
        ASSERT_EQ(0, c.write(path, false, false, t.text));
        const auto b = icctest::readFile(path);
        const auto tags = icctest::tagTable(b);
        const auto* exif = icctest::findTag(tags, "Exif");
        ASSERT_NE(nullptr, exif);
        EXPECT_EQ(t.size, exif->size);
    }

    // One-entry curves as u8Fixed8Number gamma.
    const struct {
        uint16_t value;
        uint16_t fixed;
    } gammas[] = {{1000, 0x0100}, {2200, 0x0233}, {1800, 0x01CD}};
    // The fixed value is the gamma times 256 rounded to nearest: 1800 means 1.8, and 1.8 x 256 =
    // 460.8 becomes 461 (0x01CD).
    for (const auto& g : gammas) {
        unsigned char d[16];
        uint32_t size = 0;
        CreateTRC(d, 1, &g.value, &size);
        EXPECT_EQ(16u, size);
        EXPECT_EQ(g.fixed, (d[12] << 8) | d[13]) << g.value;
    }

    // s15Fixed16Number colorants.
    unsigned char x[20];
    uint32_t size = 0;
    // After 8 bytes of header come three signed numbers in units of 1/65536: -1.0 is 0xFFFF0000 in
    // two's complement and 0.5 is 0x00008000.
    CreateXYZ(XYZCol {-1.0f, 0.5f, 0.0f}, x, &size);
    EXPECT_EQ(20u, size);
    const std::vector<unsigned char> bytes(x + 8, x + 20);
    EXPECT_EQ(
        (std::vector<unsigned char> {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0, 0, 0, 0}),
        bytes);
}

TEST_F(ICCWriter, MatrixOnlyAndMakeAndModel)
{
    Content c;
    c.makeLab("matrix");
    CameraMakeAndModel mm = {0x4B564C52, 7, 8, 9};
    c.writer->mSetMakeAndModel(mm);
    const std::string path = home.root() + "/basic.icc";
    ASSERT_EQ(0, c.write(path, false, true, nullptr, nullptr, true));
    // The writer stores the change in the record itself: a matrix profile connects through XYZ, so
    // the Lab space set by makeLab is replaced.
    EXPECT_EQ(kSpaceXYZ, c.p.pcs);
    const auto b = icctest::readFile(path);
    EXPECT_EQ("XYZ ", icctest::sig(be32(b, 20)));
    const std::vector<std::string> expected
        = {"desc", "mmod", "cprt", "wtpt", "bkpt", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};
    EXPECT_EQ(expected, tagOrder(b));
    const auto tags = icctest::tagTable(b);
    // 'P1MX' was requested and is counted in the table room, yet the matrix-only profile leaves it
    // out together with A2B0 and A2B1. The data therefore starts at 384 although 11 entries are
    // used.
    EXPECT_EQ(132u + 12 * 21, tags[0].offset); // 19 + 'P1MX' asked + make and model
    EXPECT_EQ(40u, tags[1].size);
    // The first field of the record sits at byte 8 of the tag, so the second, 7, is at byte 12.
    EXPECT_EQ(7u, be32(b, tags[1].offset + 12));
    cmsHPROFILE prof = openProfile(b);
    ASSERT_NE(nullptr, prof);
    // This holds when the colorant and curve tags are all there.
    EXPECT_TRUE(cmsIsMatrixShaper(prof));
    cmsCloseProfile(prof);
}

TEST_F(ICCWriter, FailuresLeaveNoPartialProfile)
{
    const std::string path = home.root() + "/keep.icc";
    icctest::writeFile(path, "old profile");
    // Checks that the earlier file kept its content and that a failed write left no other entry,
    // such as a temporary file, beside it.
    auto unchanged = [&] {
        const auto b = icctest::readFile(path);
        EXPECT_EQ("old profile", std::string(b.begin(), b.end()));
        EXPECT_EQ(std::vector<std::string> {"keep.icc"}, icctest::listFolder(home.root()));
    };

    {
        SCOPED_TRACE("grid missing");
        Content c;
        c.makeLab("bad");
        std::free(c.p.a2b0.clutData);
        // Clearing the pointer after the free makes the grid count as missing instead of leaving a
        // dangling address in the record.
        c.p.a2b0.clutData = nullptr;
        EXPECT_EQ(kICCBadContent, c.write(path, false));
        unchanged();
    }
    {
        SCOPED_TRACE("grid size not of its points");
        Content c;
        c.makeXYZ("bad", false);
        // The table was made for another grid size, so its data no longer matches the point count
        // and the write has to refuse it.
        c.p.a2b0Mab.gridPoints = 3;
        EXPECT_EQ(kICCBadContent, c.write(path, true));
        unchanged();
    }
    {
        SCOPED_TRACE("larger than the work area");
        Content c;
        c.p.colorSpace = kSpace5CLR;
        c.p.pcs = kSpaceXYZ;
        c.p.a2b0Mab.present = 1;
        c.writer = new ICC_CamProf_DATA(&c.p, &c.error, true);
        ASSERT_EQ(0, c.error);
        const std::string big(1500000, 'x');
        c.p.targetText = strdup(big.c_str());
        EXPECT_EQ(kICCDoesNotFit, c.write(path, true, false, big.c_str(), big.c_str()));
        unchanged();
    }
    {
        SCOPED_TRACE("caller's buffer too small");
        Content c;
        c.makeLab("small");
        std::vector<unsigned char> b;
        // The Lab grid alone takes 196608 bytes, far beyond 1000. The first byte keeping its 0xEE
        // fill shows that the profile start was not written to the caller's buffer.
        EXPECT_EQ(kICCDoesNotFit, c.toBuffer(&b, false, 1000));
        EXPECT_EQ(0xEE, b[0]);
    }
    {
        // A file in place of the folder stops root as well.
        SCOPED_TRACE("folder cannot be written");
        Content c;
        c.makeLab("ro");
        EXPECT_EQ(kICCWriteFailed, c.write(path + "/inside.icc", false));
        unchanged();
    }
}

TEST_F(ICCWriter, EmbeddedTextsAreBounded)
{
    Content c;
    c.makeLab("texts");
    const std::string big(kICCMaxEmbeddedText + 5000, 't');
    c.p.targetText = strdup(big.c_str());
    const std::string path = home.root() + "/texts.icc";
    // An overlong text is cut, not refused, so the write succeeds. The target comes from the
    // record, the other two from the arguments.
    ASSERT_EQ(0, c.write(path, false, false, big.c_str(), big.c_str()));
    const auto b = icctest::readFile(path);
    const auto tags = icctest::tagTable(b);
    for (const char* s : {"targ", "Exif", "wofl"}) {
        const auto* t = icctest::findTag(tags, s);
        ASSERT_NE(nullptr, t) << s;
        // Header, the longest permitted text and its terminator, rounded up to a multiple of 4 by
        // adding 3 before the integer division.
        EXPECT_EQ((8 + kICCMaxEmbeddedText + 1 + 3) / 4 * 4, t->size) << s;
        EXPECT_EQ(0, b[t->offset + 8 + kICCMaxEmbeddedText]) << s;
    }
    cmsHPROFILE prof = openProfile(b);
    EXPECT_NE(nullptr, prof);
    cmsCloseProfile(prof);
}

// 16-bit Lab of lookup tables as LittleCMS encodes and decodes it: version 2
// for lut16 (L* 100 is 0xFF00), version 4 for lutAtoB.
TEST(ICCLabEncoding, AgreesWithLittleCms)
{
    // Beside ordinary colours, the list has values at and past the ends of the ranges, where the
    // encoders must clamp: a* = 128 would give 256 x 256 = 65536 in version 2, one more than a
    // word holds.
    const LABCol cases[] = {
        {0.0f, 0.0f, 0.0f},       {50.0f, 0.0f, 0.0f},      {100.0f, 0.0f, 0.0f},    {50.0f, 127.0f, -127.0f},
        {50.0f, -127.0f, 127.0f}, {73.21f, 12.34f, -56.78f}, {100.39f, -128.0f, 128.0f}, {-3.0f, 200.0f, -200.0f},
        {120.0f, 0.0f, 0.0f},
    };
    for (const LABCol& c : cases) {
        SCOPED_TRACE(testing::Message() << c.L << " " << c.a << " " << c.b);
        const cmsCIELab lab = {c.L, c.a, c.b};
        cmsUInt16Number v2[3], v4[3];
        // The two encodings differ in scale: a* = 0 is 128 x 256 = 0x8000 in version 2 and 128 x
        // 257 = 0x8080 in version 4, so mixing them up shifts even neutral colours.
        cmsFloat2LabEncodedV2(v2, &lab);
        cmsFloat2LabEncoded(v4, &lab);
        uint16_t ours2[3], ours4[3];
        ICC_EncodeLabV2(c, ours2);
        ICC_EncodeLabV4(c, ours4);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(ours2[k], v2[k]) << k;
            EXPECT_EQ(ours4[k], v4[k]) << k;
        }
        // Decoding gives what LittleCMS reads from the same words.
        cmsCIELab back;
        cmsLabEncoded2FloatV2(&back, v2);
        LABCol decoded;
        ICC_DecodeLabV2(ours2, &decoded);
        EXPECT_NEAR(decoded.L, back.L, 1e-4);
        EXPECT_NEAR(decoded.a, back.a, 1e-4);
        EXPECT_NEAR(decoded.b, back.b, 1e-4);
        // A round trip is exact to half a step, 1/652.8 for L* and 1/256 for a* and b*. Colours
        // outside these limits may have been clamped and are left out.
        if (c.L >= 0.0f && c.L <= 100.0f && std::fabs(c.a) <= 127.0f && std::fabs(c.b) <= 127.0f) {
            EXPECT_NEAR(decoded.L, c.L, 0.5 / 652.8);
            EXPECT_NEAR(decoded.a, c.a, 0.5 / 256.0);
            EXPECT_NEAR(decoded.b, c.b, 0.5 / 256.0);
        }
    }
}

TEST(MD5, Rfc1321TestSuite)
{
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
            "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Whole, and fed in pieces of 7 bytes.
        for (size_t piece : {size_t(0), size_t(7)}) {
            MD5_CTX ctx;
            MD5Init(&ctx);
            const size_t n = std::strlen(c.text);
            const unsigned char* t = reinterpret_cast<const unsigned char*>(c.text);
            if (piece == 0)
                MD5Update(&ctx, t, n);
            else
                for (size_t i = 0; i < n; i += piece)
                    MD5Update(&ctx, t + i, std::min(piece, n - i));
            unsigned char d[16];
            MD5Final(d, &ctx);
            char hex[33];
            for (int i = 0; i < 16; ++i)
                std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
            EXPECT_STREQ(c.digest, hex);
        }
    }
}
