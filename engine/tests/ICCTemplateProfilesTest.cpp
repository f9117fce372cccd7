/*
 * Checks the bytes of camera and generic ICC profiles against fixed template layouts, then lets
 * LittleCMS and ArgyllCMS read some of them back. The generic cases go through a file writer
 * straight from arguments, while the scanner cases fill a profile record by hand and pass it to
 * the file and buffer writers. Files are written in a temporary home, closed, and read back as
 * byte vectors, so offsets in the assertions count from the start of the profile. The tests share
 * no profile data: each builds its own record or cases, and the fixture supplies the folder and
 * the LittleCMS error handler.
 */
#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ICC_CameraProfile.h"
#include "IccTestUtil.h"
#include "ProfileFolders.h"

using icctest::be16;
using icctest::be32;

namespace {

const uint32_t kLut16 = FourCharCode('m', 'f', 't', '2');

// Turns an error LittleCMS reports while parsing or transforming into a test failure, even where
// the call's own result is not checked.
void failOnLcmsError(cmsContext, cmsUInt32Number code, const char* text)
{
    ADD_FAILURE() << "LittleCMS error " << code << ": " << text;
}

std::vector<unsigned char> writeGeneric(
    const std::string& path, bool xyz, const char* name, const char* copyright)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return {};
    // White is passed on a 0..100 scale; the profile stores it divided by 100.
    const XYZCol white = {96.42f, 100.0f, 82.49f};
    const short r = xyz ? ICC_Write_NullXYZProfile(f, name, white, copyright)
                        : ICC_Write_NullProfile(f, name, white, copyright);
    std::fclose(f);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
    // Callers must check the size before indexing, since a failed open gives an empty vector.
    EXPECT_EQ(0, r);
    return icctest::readFile(path);
}

// Reads up to the first zero byte, so a text cut by the writer must still be terminated or the
// comparison runs into the bytes behind it.
std::string descName(const std::vector<unsigned char>& b, uint32_t at)
{
    return std::string(reinterpret_cast<const char*>(&b[at]));
}

// A record as the polynomial path leaves it: 4096-entry tables and a
// 33-point RGB grid (identity-ish Lab values).
struct PolyRecord {
    PROF_STRUCTURE p;
    PolyRecord()
    {
        // Zeroing leaves the optional pointers, such as targetText, null until a test sets them.
        std::memset(&p, 0, sizeof p);
        std::snprintf(p.description, sizeof p.description, "Poly Camera");
        p.profileClass = FourCharCode('s', 'c', 'n', 'r');
        p.colorSpace = kSpaceRGB;
        p.pcs = kSpaceLab;
        p.deviceAttributes[0] = 5;
        p.mediaWhite = XYZCol {0.9642f, 1.0f, 0.8249f};
        for (int i = 0; i < 3; ++i) {
            p.colorant[i]
                = XYZCol {i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
            p.trcCount[i] = 1;
            p.trc[i] = static_cast<uint16_t*>(std::malloc(2));
            // With a count of 1 the entry is a gamma in thousandths: 2200 becomes 2200 x 256 /
            // 1000 = 563.2, stored as 0x0233 in the curve tag.
            p.trc[i][0] = 2200;
        }
        CLUT& t = p.a2b0;
        t.type = kLut16;
        t.inputChannels = 3;
        t.outputChannels = 3;
        t.gridPoints = 33;
        t.inputTableBytes = t.outputTableBytes = 8192;
        t.inputTables = static_cast<void**>(std::calloc(3, sizeof(void*)));
        t.outputTables = static_cast<void**>(std::calloc(3, sizeof(void*)));
        for (int i = 0; i < 3; ++i) {
            uint16_t* in = static_cast<uint16_t*>(std::malloc(8192));
            uint16_t* out = static_cast<uint16_t*>(std::malloc(8192));
            // Nearly the identity: the last entry is 4095 x 16 = 65520, not 65535, which is one
            // reason the transform test compares with a tolerance.
            for (int k = 0; k < 4096; ++k)
                in[k] = out[k] = uint16_t(k * 16);
            t.inputTables[i] = in;
            t.outputTables[i] = out;
        }
        t.clutBytes = 33 * 33 * 33 * 6;
        // Red drives L, green a and blue b, each alone, so a swapped channel or axis shows up in
        // the transform test. Blue varies fastest, as the lut16 grid order requires.
        uint16_t* d = static_cast<uint16_t*>(std::malloc(t.clutBytes));
        for (int r = 0; r < 33; ++r)
            for (int g = 0; g < 33; ++g)
                for (int b = 0; b < 33; ++b) {
                    *d++ = uint16_t(r * 2040);
                    *d++ = uint16_t(32768 + (g - 16) * 256);
                    *d++ = uint16_t(32768 + (b - 16) * 256);
                }
        // The loop has moved d past the end by clutBytes / 2 entries of 16 bits; stepping back
        // gives the address malloc returned, which is the one that can be freed.
        t.clutData = d - t.clutBytes / 2;
    }
    ~PolyRecord()
    {
        // The record is a member, not a heap object, so owner only borrows it for mDispose and
        // must let go of it before its own destructor runs.
        ICC_CamProf_DATA owner;
        owner.profile = &p;
        owner.mDispose();
        owner.profile = nullptr;
    }
};

} // namespace

class ICCTemplates : public ::testing::Test {
protected:
    // The handler is global to LittleCMS, so TearDown puts the default back for tests outside this
    // fixture.
    void SetUp() override { cmsSetLogErrorHandler(failOnLcmsError); }
    void TearDown() override { cmsSetLogErrorHandler(nullptr); }
    icctest::TempHome home;
};

TEST_F(ICCTemplates, GenericProfiles)
{
    struct Case {
        const char* name;
        bool xyz;
        uint32_t size;
        uint32_t lutSize;
        const char* profileName;
        const char* description;
        const char* creator;
    };
    // The table sizes follow from a 2-point grid: 52 bytes of head, 8 x 6 = 48 of grid, and three
    // input and three output tables. Lab has 8192 bytes per table, 52 + 48 + 6 x 8192 = 49252; XYZ
    // has 4, giving 124. The two tables start at 760, so the files take 760 + 2 x 49252 = 99264
    // and 760 + 2 x 124 = 1008 bytes.
    const Case cases[] = {
        {"Lab", false, 99264, 49252, "Generic Lab Profile.icc", "Generic Lab Profile.icc",
            "\0\0\0\0"},
        {"XYZ", true, 1008, 124, "Generic XYZ Profile.icc", "Generic XYZ Profile", "kvlr"},
        {"long name cut", true, 1008, 124, "A name far longer than thirty-one characters",
            "A name far longer than thirty-o", "kvlr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto b = writeGeneric(home.root() + "/g.icc", c.xyz, c.profileName,
            "Copyright text that is longer than seventy-nine characters, so it must be cut here: "
            "xxxxxxx");
        ASSERT_EQ(c.size, b.size());
        EXPECT_EQ(c.size, be32(b, 0));
        EXPECT_EQ("spac", icctest::sig(be32(b, 12)));
        const std::string space = c.xyz ? "XYZ " : "Lab ";
        EXPECT_EQ(space, icctest::sig(be32(b, 16)));
        EXPECT_EQ(space, icctest::sig(be32(b, 20)));
        // Compared as four raw bytes, since the Lab creator is all zeros and would look like an
        // empty string.
        EXPECT_EQ(0, std::memcmp(c.creator, &b[80], 4));
        const auto tags = icctest::tagTable(b);
        ASSERT_EQ(5u, tags.size());
        EXPECT_EQ("desc", tags[0].sig);
        EXPECT_EQ(492u, tags[0].offset);
        EXPECT_EQ(760u, tags[1].offset);
        EXPECT_EQ(c.lutSize, tags[1].size);
        EXPECT_EQ(760u + c.lutSize, tags[2].offset);
        EXPECT_EQ(384u, tags[3].offset);
        EXPECT_EQ(404u, tags[4].offset);
        // White 96.42, 100, 82.49 over 100.
        EXPECT_EQ(0x0000F6D6u, be32(b, 384 + 8));
        EXPECT_EQ(0x00010000u, be32(b, 384 + 12));
        EXPECT_EQ(0x0000D32Du, be32(b, 384 + 16));
        EXPECT_EQ(c.description, descName(b, 492 + 12));
        EXPECT_EQ(c.description, descName(b, 492 + 52));
        EXPECT_EQ(c.description, descName(b, 492 + 92));
        // The text starts at 412 and the description at 492, which leaves 80 bytes: 79 characters
        // and the terminator.
        EXPECT_EQ(79u, descName(b, 404 + 8).size());
        // The last grid corner maps onto itself.
        const size_t grid = 760 + 52 + 3 * (c.xyz ? 4 : 8192);
        EXPECT_EQ(65535, be16(b, grid + 42));
        EXPECT_EQ(65535, be16(b, grid + 46));
        EXPECT_EQ(0, be16(b, grid + 6));
        EXPECT_EQ(65535, be16(b, grid + 10)); // corner (0, 0, 1)

        cmsHPROFILE prof = cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size()));
        ASSERT_NE(nullptr, prof);
        EXPECT_TRUE(cmsIsTag(prof, cmsSigAToB0Tag));
        EXPECT_TRUE(cmsIsTag(prof, cmsSigBToA0Tag));
        cmsCloseProfile(prof);
    }
}

TEST_F(ICCTemplates, TemplateLutProfile)
{
    PolyRecord r;
    const std::string path = home.root() + "/poly.icc";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(0, ICC_Write_Scanner_CLUT_toFile(f, &r.p, "(c) 2026", nullptr, nullptr));
    std::fclose(f);
    const auto b = icctest::readFile(path);
    const uint32_t cprt = 20; // 'text' of 8 characters: 8 + 8 + 1, rounded
    ASSERT_EQ(2392u + 264826u + cprt, b.size());
    EXPECT_EQ(b.size(), be32(b, 0));
    EXPECT_EQ(b.size(), ICC_GetSize_Scanner_CLUT(&r.p, "(c) 2026", nullptr, nullptr));
    EXPECT_EQ(5u, be32(b, 56)); // device attributes
    EXPECT_EQ("kvlr", icctest::sig(be32(b, 80)));
    const auto tags = icctest::tagTable(b);
    std::vector<std::string> order;
    for (const auto& t : tags)
        order.push_back(t.sig);
    const std::vector<std::string> expected
        = {"desc", "rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC", "wtpt", "cprt", "A2B0"};
    EXPECT_EQ(expected, order);
    EXPECT_EQ(2124u, tags[0].offset);
    // A description tag takes 91 bytes besides its characters; "Poly Camera" has 11.
    EXPECT_EQ(11u + 91u, tags[0].size);
    EXPECT_EQ(14u, tags[4].size);
    EXPECT_EQ(0x0233, be16(b, 444 + 12));
    EXPECT_EQ(0x0233, be16(b, 1492 + 12));
    EXPECT_EQ(2392u + 264826u, tags[8].offset);
    EXPECT_EQ(264826u, tags[9].size);
    EXPECT_EQ(4096, be16(b, 2392 + 48));
    EXPECT_EQ(33, b[2392 + 10]);

    // ArgyllCMS reads the lut16 and its 33-point grid.
    const std::string dump = icctest::runCommand("iccdump -v3 -t A2B0 '" + path + "' 2>&1");
    EXPECT_NE(std::string::npos, dump.find("CLUT resolution = 33")) << dump.substr(0, 2000);
    EXPECT_NE(std::string::npos, dump.find("Input Table entries = 4096"));
    // Matches both "Error" and "error"; the command also sends stderr into the dump.
    EXPECT_EQ(std::string::npos, dump.find("rror"));

    cmsHPROFILE prof = cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size()));
    ASSERT_NE(nullptr, prof);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM x
        = cmsCreateTransform(prof, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(nullptr, x);
    const double rgb[3] = {0.5, 1.0, 0.0};
    cmsCIELab out;
    cmsDoTransform(x, rgb, &out, 1);
    // Red 0.5 falls on grid index 16: 16 x 2040 = 32640, half of 65280, which stands for L = 100.
    // Green 1 and blue 0 reach indexes 32 and 0, 16 steps of 256 either side of 32768, hence a =
    // 16 and b = -16.
    EXPECT_NEAR(50.0, out.L, 0.5); // r x 2040 of 65280
    EXPECT_NEAR(16.0, out.a, 0.5);
    EXPECT_NEAR(-16.0, out.b, 0.5);
    cmsDeleteTransform(x);
    cmsCloseProfile(lab);
    cmsCloseProfile(prof);
}

TEST_F(ICCTemplates, AppendedTextsAndBuffer)
{
    PolyRecord r;
    r.p.targetText = strdup("CGATS.17");
    const std::string longDesc(300, 'd');
    std::snprintf(r.p.description, sizeof r.p.description, "%s", longDesc.c_str());
    for (int i = 0; i < 3; ++i) {
        // Replacement curves must come from malloc like the first ones, because the record's
        // destructor disposes of them the same way.
        std::free(r.p.trc[i]);
        r.p.trcCount[i] = 256;
        r.p.trc[i] = static_cast<uint16_t*>(std::malloc(512));
        for (int k = 0; k < 256; ++k)
            r.p.trc[i][k] = uint16_t(k);
    }
    const std::string path = home.root() + "/texts.icc";
    std::vector<unsigned char> b, mem;
    // Bytes 24 to 35 of the header hold the creation time. If the clock ticks between the two
    // writes they differ, so the pair is written again, up to three times, before the full
    // comparison.
    for (int attempt = 0; attempt < 3; ++attempt) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        ASSERT_EQ(0, ICC_Write_Scanner_CLUT_toFile(f, &r.p, "c", "exif", "job data"));
        std::fclose(f);
        mem.assign(600000, 0);
        ASSERT_EQ(
            0, ICC_Write_Scanner_CLUT_toBuf(mem.data(), mem.size(), &r.p, "c", "exif", "job data"));
        b = icctest::readFile(path);
        mem.resize(b.size());
        if (std::equal(b.begin() + 24, b.begin() + 36, mem.begin() + 24))
            break;
    }
    EXPECT_EQ(b, mem);
    const auto tags = icctest::tagTable(b);
    ASSERT_EQ(13u, tags.size());
    EXPECT_EQ("Exif", tags[10].sig);
    EXPECT_EQ("wofl", tags[11].sig);
    EXPECT_EQ("targ", tags[12].sig);
    EXPECT_EQ(12u, tags[8].size);
    // Each text takes 8 + length + 1 bytes, rounded up to a multiple of 4: "c" 12, "exif" 16, "job
    // data" and "CGATS.17" 20 each. A null text counts as an empty one, 9 rounded to 12.
    EXPECT_EQ(ICC_GetSize_dynamicalPart(&r.p, "c", "exif", "job data"), 12u + 16u + 20u + 20u);
    EXPECT_EQ(12u, ICC_GetSize_dynamicalText(nullptr));
    // The description is cut to the template's room, 177 characters.
    EXPECT_EQ(177u + 91u, tags[0].size);
    // The stored count includes the terminator, 177 + 1.
    EXPECT_EQ(178u, be32(b, 2124 + 8));
    // 256-entry curves take the low byte of each entry, times 256.
    EXPECT_EQ(524u, tags[4].size);
    EXPECT_EQ(uint16_t(200 * 256), be16(b, 444 + 12 + 2 * 200));
    cmsHPROFILE prof = cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size()));
    EXPECT_NE(nullptr, prof);
    cmsCloseProfile(prof);

    // A buffer takes whole pieces only: the header and template block fit.
    std::vector<unsigned char> small(3000, 0xEE);
    EXPECT_EQ(
        0, ICC_Write_Scanner_CLUT_toBuf(small.data(), small.size(), &r.p, "c", "exif", "job data"));
    // The block ends at 2392 + 52 = 2444, after the lut16 head. The 556 bytes left cannot hold an
    // 8192-byte input table, so the fill value stays from there on, and the call still returns 0.
    // The first 128 bytes are skipped because they carry the creation time.
    EXPECT_EQ(0, std::memcmp(small.data() + 128, b.data() + 128, 2444 - 128));
    EXPECT_EQ(0xEE, small[2444]);
}

TEST_F(ICCTemplates, ShapeOtherThanTheTemplateIsRefused)
{
    PolyRecord r;
    // Only the grid count changes; the tables keep their sizes, so the record can still be
    // disposed of normally.
    r.p.a2b0.gridPoints = 32;
    const std::string path = home.root() + "/bad.icc";
    icctest::writeFile(path, "old");
    FILE* f = nullptr;
    // The target already exists when the file is opened, so the checks below show that opening and
    // a refused write leave its contents alone.
    ASSERT_EQ(0, Create_ICC_File(&f, path.c_str(), 0, true, kProfileFolderCamera));
    EXPECT_EQ(kICCBadContent, ICC_Write_Scanner_CLUT_toFile(f, &r.p, "c", nullptr, nullptr));
    std::fclose(f);
    // The old file stays and no partial one is left.
    const auto b = icctest::readFile(path);
    EXPECT_EQ("old", std::string(b.begin(), b.end()));
    EXPECT_EQ(std::vector<std::string> {"bad.icc"}, icctest::listFolder(home.root()));
}
