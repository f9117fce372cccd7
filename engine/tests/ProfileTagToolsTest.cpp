/*
 * Tests the CS_ functions that read, convert and write ICC profile tags, mostly by comparing their
 * results with what the iccdump tool prints for the same file. Open yields a profile that closes
 * itself, Dump runs the tool, Section parses its tables into rows, and BE16 decodes the raw
 * big-endian bytes so that both sides meet on the 0..65535 scale. Tests that write do so in a
 * temporary folder made for each fixture test, then reopen or dump the file to see what reached
 * the disk. Installed profiles and iccdump are required.
 */
#include "ProfileTagTools.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "CmsProfile.h"
#include "CmsStatus.h"
#include "ColorWorld.h"
#include "Curves.h"
#include "EngineRunTestSupport.h"
#include "TestNumbers.h"

namespace {

const char kFree[] = "/usr/share/color/icc/";
const char kArgyll[] = "/usr/share/color/argyll/ref/";

std::string FreeProfile(const char* name)
{
    return std::string(kFree) + name;
}

// A unique_ptr does not call its deleter on null, so a holder from a failed open closes nothing.
struct ProfileCloser {
    void operator()(CMProfile* p) const { CMCloseProfile(p); }
};
typedef std::unique_ptr<CMProfile, ProfileCloser> ProfileHolder;

// Uses EXPECT because the fatal ASSERT macros need a function returning void. A failed open is
// therefore recorded but execution goes on, and callers that depend on the profile assert on the
// holder themselves.
ProfileHolder Open(const std::string& path)
{
    CMProfileRef ref = nullptr;
    const CMProfileLocation location = {cmPathBasedProfile, path.c_str(), nullptr, 0};
    EXPECT_EQ(CMOpenProfile(&ref, &location), 0) << path;
    return ProfileHolder(ref);
}

// Builds the profile in memory, so it depends on no installed file. It serves as the version 4
// profile and as the one with parametric curves.
ProfileHolder StandardSRGB()
{
    CMProfileRef ref = nullptr;
    EXPECT_EQ(CMOpenProfileFrom(&ref, CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB)), 0);
    return ProfileHolder(ref);
}

// iccdump's text of one tag; a missing tool fails the test.
std::string Dump(const std::string& path, const char* tag)
{
    // Starts as a failure value, so a run that never sets it is not taken for success.
    int status = -1;
    // Error output is merged into the text so that the tool's own message appears in the failure
    // report.
    const std::string out = enginerun::Shell("iccdump -v3 -t " + std::string(tag) + " '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << "iccdump (package argyll) failed on " << path << ":\n" << out;
    return out;
}

// Rows "k: v v v" of a section ("Input table:", "Output table:", "CLUT table:",
// "Curve:") as columns of values.
std::vector<std::vector<double>> Section(const std::string& dump, const std::string& title)
{
    // Stays empty when the title is not found, which callers notice by checking the number of
    // rows.
    std::vector<std::vector<double>> rows;
    const size_t at = dump.find(title);
    if (at == std::string::npos)
        return rows;
    std::istringstream lines(dump.substr(at + title.size()));
    std::string line;
    // Drops the rest of the title's own line, so that parsing starts on the line below it.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        // A row such as "3: 0.5 0.25 0.1" becomes {0.5, 0.25, 0.1}. The index before the colon is
        // discarded, so a row is known by its position alone.
        const size_t colon = line.find(':');
        if (line.find_first_not_of(" ") == std::string::npos)
            break;
        // Lines without a colon, or with an equals sign, are descriptions inside the section and
        // do not end it.
        if (colon == std::string::npos || line.find('=') != std::string::npos)
            continue;
        std::istringstream values(line.substr(colon + 1));
        // Makes the decimal point parse the same whatever global locale the process has set.
        values.imbue(std::locale::classic());
        std::vector<double> row;
        double v;
        while (values >> v)
            row.push_back(v);
        // A colon with no number after it is the heading of the next section.
        if (row.empty())
            break;
        rows.push_back(row);
    }
    return rows;
}

// The index counts 16-bit entries, not bytes: the bytes 12 34 (hex) at index 0 give 0x1234 = 4660.
unsigned BE16(const unsigned char* p, size_t index)
{
    return (unsigned(p[2 * index]) << 8) | p[2 * index + 1];
}

// Three two-entry curves ({first, last} per channel) as big-endian 16-bit
// entries, channel after channel.
void PutTwoEntryCurves(unsigned char* table, const unsigned ends[3][2])
{
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 2; ++k) {
            // Each channel takes 4 bytes, so the last entry of channel 2 starts at byte 4 x 2 + 2
            // = 10. The value 50000 is 0xC350 and is stored as C3, then 50.
            table[4 * ch + 2 * k] = static_cast<unsigned char>(ends[ch][k] >> 8);
            table[4 * ch + 2 * k + 1] = static_cast<unsigned char>(ends[ch][k] & 0xFF);
        }
}

// Header and tables share one block from the C allocator, so a single free releases a set. Sets
// returned by CS_ReadCurvesFromProfile are released the same way.
struct CurvesFree {
    void operator()(ProfCurves* c) const { std::free(c); }
};
typedef std::unique_ptr<ProfCurves, CurvesFree> CurvesHolder;

// Builds an empty set laid out like those the library returns: header, tables, then 4 more bytes.
// Three channels of two 16-bit entries need 3 x 2 x 2 = 12 table bytes. Channels and entries are
// stored as int16_t, so neither may exceed 32767.
CurvesHolder NewCurveSet(uint32_t type, int channels, int entries)
{
    const int bytes = type == CmsSig('m', 'f', 't', '1') ? 1 : 2;
    const uint32_t tableBytes = uint32_t(channels * entries * bytes);
    ProfCurves* c = static_cast<ProfCurves*>(std::calloc(1, sizeof(ProfCurves) + tableBytes + 4));
    c->tagType = type;
    c->channels = int16_t(channels);
    c->entries = int16_t(entries);
    c->tableBytes = tableBytes;
    return CurvesHolder(c);
}

const uint32_t kMft1 = CmsSig('m', 'f', 't', '1');
const uint32_t kMft2 = CmsSig('m', 'f', 't', '2');

// Gives each test a folder of its own and removes it afterwards, also when an assertion has
// failed.
class ProfileTagTools : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tagtoolsXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + mDir + "'").c_str()), 0); }
    // Lets a test modify a profile without touching the installed one. Both streams close on
    // return, so the copy is complete before anyone opens it.
    std::string Copy(const std::string& source, const std::string& name)
    {
        const std::string target = mDir + "/" + name;
        std::ifstream in(source, std::ios::binary);
        std::ofstream out(target, std::ios::binary);
        out << in.rdbuf();
        return target;
    }
    std::string mDir;
};

} // namespace

TEST_F(ProfileTagTools, CurvesOfLutTagsReadAsIccdumpPrintsThem)
{
    struct Case {
        std::string path;
        const char* tag;
        // Chooses the tag and the side of it that is read: true takes the input curves of A2B,
        // false the output curves of B2A.
        bool aToB;
        const char* section;
        uint32_t type;
        int channels, entries;
    };
    const Case cases[] = {
        {FreeProfile("CineLogCurve.icc"), "A2B0", true, "Input table:", kMft2, 3, 256},
        {FreeProfile("ITULab.icc"), "A2B0", true, "Input table:", kMft2, 3, 2},
        {FreeProfile("ITULab.icc"), "B2A0", false, "Output table:", kMft2, 3, 2},
        {std::string(kArgyll) + "lab2lab.icm", "A2B0", true, "Input table:", kMft2, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.tag);
        ProfileHolder profile = Open(c.path);
        ASSERT_TRUE(profile);
        ProfCurves* raw = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(CS_ReadCurvesFromProfile(profile.get(), 0, c.aToB, &raw, &size), 0);
        CurvesHolder curves(raw);
        ASSERT_TRUE(curves);
        EXPECT_EQ(curves->tagType, c.type);
        EXPECT_EQ(curves->channels, c.channels);
        EXPECT_EQ(curves->entries, c.entries);
        // The reported size covers the whole block, including the 4 bytes after the tables.
        EXPECT_EQ(size, sizeof(ProfCurves) + curves->tableBytes + 4);
        const std::vector<std::vector<double>> rows = Section(Dump(c.path, c.tag), c.section);
        ASSERT_EQ(int(rows.size()), c.entries);
        // The library stores channel after channel while iccdump prints one row per entry, hence
        // the swapped indices. With 2 entries, entry 1 of channel 2 is element 2 x 2 + 1 = 5 and
        // is compared with rows[1][2].
        const unsigned char* tables = ProfCurvesTables(curves.get());
        for (int k = 0; k < c.entries; ++k)
            for (int ch = 0; ch < c.channels; ++ch)
                ASSERT_NEAR(BE16(tables, size_t(ch) * c.entries + k), rows[k][ch] * 65535.0, 0.01)
                    << "entry " << k << " channel " << ch;
    }

    // No tag for the intent, or no intent: no curves.
    ProfileHolder itu = Open(FreeProfile("ITULab.icc"));
    for (short intent : {1, 2, 3, -1}) {
        // A non-null start value shows that the call itself writes null when it finds nothing.
        ProfCurves* raw = reinterpret_cast<ProfCurves*>(1);
        EXPECT_EQ(CS_ReadCurvesFromProfile(itu.get(), intent, true, &raw, nullptr), 0);
        EXPECT_EQ(raw, nullptr);
    }
}

TEST_F(ProfileTagTools, ColourTableCopiesWithFallback)
{
    const std::string path = FreeProfile("ITULab.icc");
    ProfileHolder profile = Open(path);
    ASSERT_TRUE(profile);
    const std::vector<std::vector<double>> clut = Section(Dump(path, "A2B0"), "CLUT table:");
    ASSERT_EQ(clut.size(), 33u * 33u * 33u);
    // The previous test finds no curves for intents 1 to 3 in this profile, yet each index here
    // must deliver the A2B0 table.
    for (short index : {0, 1, 2, 3}) {
        SCOPED_TRACE(index);
        CS_A2BxTable* table = nullptr;
        ASSERT_EQ(CS_ReadA2BxFromProfile(profile.get(), index, &table), 0);
        // The grid and the record are separate blocks, both owned by the caller. This holder keeps
        // its own copy of the grid pointer, so it does not matter that the record, declared later,
        // is freed first.
        std::unique_ptr<unsigned char, void (*)(void*)> data(table->clut, std::free);
        std::unique_ptr<CS_A2BxTable, void (*)(void*)> record(table, std::free);
        EXPECT_EQ(table->tagType, kMft2);
        EXPECT_EQ(table->gridPoints, 33);
        EXPECT_EQ(table->inputChannels, 3);
        EXPECT_EQ(table->outputChannels, 3);
        EXPECT_EQ(table->inputEntries, 2);
        // 35937 nodes with 3 outputs of 2 bytes make 215622 bytes.
        ASSERT_EQ(table->clutBytes, 33u * 33u * 33u * 3u * 2u);
        // iccdump prints the grid indices before the colon.
        for (size_t node : {size_t(0), size_t(1), size_t(1234), clut.size() - 1})
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(BE16(table->clut, node * 3 + k), clut[node][k] * 65535.0, 0.01) << node;
    }
    CS_A2BxTable* none = nullptr;
    // An index past 3 is refused, and so is a profile with no table to fall back on. In both cases
    // the output pointer is left null.
    EXPECT_EQ(CS_ReadA2BxFromProfile(profile.get(), 4, &none), -1);
    ProfileHolder matrixShaper = Open(FreeProfile("sRGB.icc"));
    EXPECT_EQ(CS_ReadA2BxFromProfile(matrixShaper.get(), 0, &none), -1);
    EXPECT_EQ(none, nullptr);
}

TEST(ProfileTagToolsLuts, CopyBetweenFormatsAndLengths)
{
    // Two channels of 256 8-bit entries.
    std::vector<unsigned char> lut8(512);
    // One channel rises and the other falls, so swapped channels or a wrong offset between them
    // would show.
    for (int k = 0; k < 256; ++k) {
        lut8[k] = static_cast<unsigned char>(k);
        lut8[256 + k] = static_cast<unsigned char>(255 - k);
    }
    std::vector<unsigned char> same(512 * 2);
    ASSERT_EQ(CS_CopyLuts(2, kMft1, 256, lut8.data(), 2, kMft2, 256, same.data()), 0);
    for (int k = 0; k < 256; ++k) {
        // Widening multiplies by 256 and not by 257, so 255 becomes 65280 and the top of the
        // 16-bit range is not reached.
        EXPECT_EQ(BE16(same.data(), k), unsigned(k * 256));
        EXPECT_EQ(BE16(same.data(), 256 + k), unsigned((255 - k) * 256));
    }
    // Stretched end to end: entry 1023 is entry 255, each step over about 4 entries.
    std::vector<unsigned char> longer(2 * 1024 * 2);
    ASSERT_EQ(CS_CopyLuts(2, kMft1, 256, lut8.data(), 2, kMft2, 1024, longer.data()), 0);
    for (int k = 0; k < 1024; ++k) {
        // Position in the source curve. Entry 512 lies at 512 x 255 / 1023 = 127.62 and gets about
        // 32672, a blend of its two neighbours.
        const double at = k * 255.0 / 1023.0;
        ASSERT_NEAR(BE16(longer.data(), k), at * 256.0, 0.5) << k;
        ASSERT_NEAR(BE16(longer.data(), 1024 + k), (255.0 - at) * 256.0, 0.5) << k;
    }
    // The end of channel 0 and the start of channel 1 are neighbours in memory. Both must hold
    // exact end values, so interpolation may not run across the boundary.
    EXPECT_EQ(BE16(longer.data(), 1023), 255u * 256u);
    EXPECT_EQ(BE16(longer.data(), 1024), 255u * 256u);
    EXPECT_EQ(BE16(longer.data(), 2047), 0u);

    // Back: resampled to 256 entries, high bytes.
    std::vector<unsigned char> shorter(512);
    // The round trip has to give back the 8-bit curves exactly, not just closely.
    ASSERT_EQ(CS_CopyLuts(2, kMft2, 1024, longer.data(), 2, kMft1, 256, shorter.data()), 0);
    EXPECT_EQ(shorter, lut8);
    std::vector<unsigned char> copy(512);
    ASSERT_EQ(CS_CopyLuts(2, kMft1, 256, lut8.data(), 2, kMft1, 256, copy.data()), 0);
    EXPECT_EQ(copy, lut8);
    // Differing channel counts are refused with 1.
    EXPECT_EQ(CS_CopyLuts(2, kMft1, 256, lut8.data(), 3, kMft1, 256, copy.data()), 1);
}

TEST(ProfileTagToolsLuts, ShortCurvesSpanTheWholeTable)
{
    // Two-entry curves (as 'mft2' tags hold them) into longer tables.
    const unsigned ends[3][2] = {{0, 65535}, {65535, 0}, {1000, 50000}};
    std::vector<unsigned char> two(3 * 2 * 2);
    PutTwoEntryCurves(two.data(), ends);
    struct Case {
        const char* name;
        uint32_t type;
        long entries;
    } cases[] = {{"8-bit, 256 entries", kMft1, 256}, {"16-bit, 256 entries", kMft2, 256},
                 {"16-bit, 4096 entries", kMft2, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int bytes = c.type == kMft1 ? 1 : 2;
        std::vector<unsigned char> table(size_t(3 * c.entries * bytes));
        ASSERT_EQ(CS_CopyLuts(3, kMft2, 2, two.data(), 3, c.type, c.entries, table.data()), 0);
        for (int ch = 0; ch < 3; ++ch)
            for (long k : {0L, c.entries / 4, c.entries / 2, c.entries * 3 / 4, c.entries - 1}) {
                // Dividing by entries - 1 puts the last entry exactly on the curve's end value.
                // The cast to double is needed because the ends are unsigned, and the falling
                // curve's 0 - 65535 would wrap.
                const double want = ends[ch][0] + (double(ends[ch][1]) - ends[ch][0]) * k / (c.entries - 1);
                const size_t at = size_t(ch * c.entries + k);
                // An 8-bit entry holds the high byte, so 65535 / 256 = 255.996 may be stored as
                // 255. The tolerance of 1 covers truncation as well as rounding.
                if (bytes == 1)
                    EXPECT_NEAR(table[at], want / 256.0, 1.0) << "channel " << ch << " entry " << k;
                else
                    EXPECT_NEAR(BE16(table.data(), at), want, 0.5) << "channel " << ch << " entry " << k;
            }
    }
}

TEST_F(ProfileTagTools, TwoEntryCurvesWrittenIntoAnEightBitLut)
{
    // An 8-bit lut profile: an sRGB to Lab device link saved as 'mft1'.
    const std::string path = mDir + "/lut8.icc";
    {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
        cmsHTRANSFORM xform = cmsCreateTransform(srgb, TYPE_RGB_8, lab, TYPE_Lab_8, INTENT_PERCEPTUAL, 0);
        ASSERT_NE(xform, nullptr);
        // A version below 4 gives the older lut tags instead of 'mAB ', and the flag asks for the
        // 8-bit kind.
        cmsHPROFILE link = cmsTransform2DeviceLink(xform, 2.1, cmsFLAGS_8BITS_DEVICELINK);
        ASSERT_NE(link, nullptr);
        ASSERT_TRUE(cmsSaveProfileToFile(link, path.c_str()));
        cmsCloseProfile(link);
        cmsDeleteTransform(xform);
        cmsCloseProfile(lab);
        cmsCloseProfile(srgb);
    }
    // Confirms the precondition: with a 16-bit table the conversion to 8 bits would not be
    // exercised.
    ASSERT_NE(Dump(path, "A2B0").find("Lut8"), std::string::npos);
    {
        // The inner scope closes the profile before iccdump reads the file.
        ProfileHolder profile = Open(path);
        ASSERT_TRUE(profile);
        CurvesHolder set = NewCurveSet(kMft2, 3, 2);
        const unsigned ends[3][2] = {{0, 65535}, {65535, 0}, {1000, 50000}};
        PutTwoEntryCurves(ProfCurvesTables(set.get()), ends);
        ASSERT_EQ(CS_WriteCurvesToProfile(profile.get(), 0, true, set.get()), 0);
    }
    // iccdump prints the 8-bit entries as v / 255: a ramp from end to end.
    const std::vector<std::vector<double>> in = Section(Dump(path, "A2B0"), "Input table:");
    // An 'mft1' tag has a fixed 256 entries per curve, so the two-entry curves must be stretched
    // rather than stored as they are.
    ASSERT_EQ(in.size(), 256u);
    for (int k : {0, 64, 128, 192, 254, 255}) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(in[size_t(k)][0] * 255.0, k, 1.0);
        EXPECT_NEAR(in[size_t(k)][1] * 255.0, 255 - k, 1.0);
        // For entry 128 this is (1000 + 24596) / 256, close to 100.
        EXPECT_NEAR(in[size_t(k)][2] * 255.0, (1000.0 + 49000.0 * k / 255.0) / 256.0, 1.0);
    }
}

TEST_F(ProfileTagTools, CurvesWrittenIntoLutTagsReachTheFile)
{
    const std::string path = Copy(FreeProfile("ITULab.icc"), "itu.icc");
    {
        ProfileHolder profile = Open(path);
        ASSERT_TRUE(profile);
        CurvesHolder set = NewCurveSet(kMft2, 3, 2);
        const unsigned values[3][2] = {{1000, 50000}, {0, 65535}, {300, 40000}};
        PutTwoEntryCurves(ProfCurvesTables(set.get()), values);
        // One call with intent 0 changes the input curves of A2B0 and the output curves of B2A0,
        // so that both directions stay matched.
        ASSERT_EQ(CS_WriteCurvesToProfile(profile.get(), 0, true, set.get()), 0);
        // A set whose channel count differs from the tag's is refused with 1. The checks on the
        // file below also show that it changed nothing.
        CurvesHolder wrongChannels = NewCurveSet(kMft2, 2, 2);
        EXPECT_EQ(CS_WriteCurvesToProfile(profile.get(), 0, true, wrongChannels.get()), 1);
    }
    // A fresh look at the file: both tags changed, as iccdump reads them.
    ProfileHolder reread = Open(path);
    CmsHeader header;
    ASSERT_EQ(CMGetProfileHeader(reread.get(), &header), 0);
    EXPECT_EQ(header.renderingIntent, 0u);
    const std::vector<std::vector<double>> in = Section(Dump(path, "A2B0"), "Input table:");
    const std::vector<std::vector<double>> out = Section(Dump(path, "B2A0"), "Output table:");
    ASSERT_EQ(in.size(), 2u);
    ASSERT_EQ(out.size(), 2u);
    // The row is the entry and the column the channel: in[1][0] is the end of channel 0 and
    // in[0][2] the start of channel 2.
    EXPECT_NEAR(in[1][0] * 65535.0, 50000.0, 0.01);
    EXPECT_NEAR(in[0][2] * 65535.0, 300.0, 0.01);
    EXPECT_NEAR(out[1][0] * 65535.0, 50000.0, 0.01);
    EXPECT_NEAR(out[1][2] * 65535.0, 40000.0, 0.01);

    // Intent 3 writes the header; index 1 has no tags here.
    ProfCurves* raw = nullptr;
    ASSERT_EQ(CS_ReadCurvesFromProfile(reread.get(), 0, true, &raw, nullptr), 0);
    CurvesHolder curves(raw);
    // Having no tables for this intent is not an error: the call still returns 0 and sets the
    // header.
    ASSERT_EQ(CS_WriteCurvesToProfile(reread.get(), 3, false, curves.get()), 0);
    // Opened while the earlier handle is still open, so the header change must have reached the
    // file without waiting for a close.
    ProfileHolder third = Open(path);
    ASSERT_EQ(CMGetProfileHeader(third.get(), &header), 0);
    EXPECT_EQ(header.renderingIntent, 3u);
}

TEST(ProfileTagToolsLuts, CurvesIntoCurveSets)
{
    short err = 0;
    Curves identity(101, &err);
    ASSERT_EQ(err, 0);
    // The curves are set up by mInit and then mCompute before anything reads values from them.
    ASSERT_EQ(identity.mInit(), 0);
    identity.mCompute();
    Curves* scaled = nullptr;
    ASSERT_EQ(CS_ScaleCurves(&identity, &scaled, 256), 0);
    // CS_ScaleCurves returns a new object that the caller deletes. The length changes, but the
    // number of points is kept.
    std::unique_ptr<Curves> owned(scaled);
    EXPECT_EQ(scaled->mLength, 256);
    EXPECT_EQ(scaled->mNumPoints, identity.mNumPoints);
    EXPECT_NEAR(scaled->mInterpolate(128.0f), 128.0f, 0.5f);

    Curves* three[3] = {&identity, &identity, &identity};
    CurvesHolder set16 = NewCurveSet(kMft2, 3, 256);
    // With false as the last argument the curves' own values fill the set; with true the entries
    // already there are passed through the curves.
    ASSERT_EQ(CS_PutCurvesIntoProfCurves(three, 3, set16.get(), false), 0);
    const unsigned char* t = ProfCurvesTables(set16.get());
    // Reads the third channel, which starts at entry 512. The tolerance of 130 is about half of
    // 257, one 8-bit step on the 16-bit scale.
    for (int k : {0, 1, 100, 255})
        EXPECT_NEAR(BE16(t, 256 * 2 + k), k * 257.0, 130.0) << k;
    // Remapping through the identity keeps the values.
    std::vector<unsigned char> before(t, t + set16->tableBytes);
    ASSERT_EQ(CS_PutCurvesIntoProfCurves(three, 3, set16.get(), true), 0);
    // Steps by two bytes, one entry at a time. The tolerance is a little over one 8-bit step of
    // 257.
    for (size_t k = 0; k < before.size(); k += 2)
        EXPECT_NEAR(BE16(t, k / 2), BE16(before.data(), k / 2), 260.0);

    CurvesHolder set8 = NewCurveSet(kMft1, 3, 256);
    ASSERT_EQ(CS_PutCurvesIntoProfCurves(three, 3, set8.get(), false), 0);
    EXPECT_NEAR(ProfCurvesTables(set8.get())[200], 200, 1);
    // A curve count that differs from the set's channels gives 93, and a null set gives 2.
    EXPECT_EQ(CS_PutCurvesIntoProfCurves(three, 2, set8.get(), false), 93);
    EXPECT_EQ(CS_PutCurvesIntoProfCurves(three, 3, nullptr, false), 2);
}

TEST_F(ProfileTagTools, ToneTablesAndColorantsOfRealProfiles)
{
    // Gamma curve: u8Fixed8 read with the fraction over 255.
    const std::string adobe = FreeProfile("compatibleWithAdobeRGB1998.icc");
    ProfileHolder profile = Open(adobe);
    ASSERT_TRUE(profile);
    const std::string trc = Dump(adobe, "rTRC");
    const size_t at = trc.find("gamma of ");
    ASSERT_NE(at, std::string::npos) << trc;
    // Skips the 9 characters of "gamma of " to reach the number.
    const double dumped = testnum::parse(trc.c_str() + at + 9);
    // Recovers the stored fraction byte from the printed value, then applies it over 255. A gamma
    // printed as 2.199219 has the fraction 51 / 256 and becomes 2 + 51 / 255 = 2.2.
    const double fraction = std::round((dumped - std::floor(dumped)) * 256.0);
    const float expectedGamma = float(std::floor(dumped) + fraction / 255.0);
    float gamma[3] = {0, 0, 0}, matrix[9] = {}, K = 0.0f;
    int light = 0;
    unsigned char table[256][4] = {};
    ASSERT_EQ(CS_ComputeLUTs(profile.get(), gamma, &light, matrix, table, &K), 0);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_FLOAT_EQ(gamma[ch], expectedGamma);
    EXPECT_EQ(K, 5000.0f);
    EXPECT_EQ(light, 4);
    // The table applies the inverse gamma, with the index divided by 256 and the result scaled to
    // 255. With gamma 2.2, entry 128 is 255 x 0.5^(1 / 2.2) = 186.08, stored as 186.
    for (int i : {0, 1, 64, 128, 255})
        EXPECT_EQ(table[i][1], int(255.0 * std::pow(i / 256.0, 1.0 / expectedGamma) + 0.5)) << i;

    // The colorants as iccdump prints them sum to the D50 white, and the
    // matrix inverts them.
    double colorants[3][3];
    const char* tags[3] = {"rXYZ", "gXYZ", "bXYZ"};
    for (int k = 0; k < 3; ++k) {
        const std::string d = Dump(adobe, tags[k]);
        const size_t p = d.find("0:");
        ASSERT_NE(p, std::string::npos);
        std::istringstream s(d.substr(p + 2));
        s.imbue(std::locale::classic());
        // Swallows the commas between the three printed numbers.
        char comma;
        s >> colorants[k][0] >> comma >> colorants[k][1] >> comma >> colorants[k][2];
    }
    const double d50[3] = {0.9642, 1.0, 0.8249};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(colorants[0][c] + colorants[1][c] + colorants[2][c], d50[c], 1e-3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Rows are colorants and columns X, Y, Z, so a colorant taken as a row vector times
            // the matrix gives its own channel as 1 and the others as 0.
            double v = 0.0;
            for (int k = 0; k < 3; ++k)
                v += colorants[r][k] * matrix[3 * k + c];
            EXPECT_NEAR(v, r == c ? 1.0 : 0.0, 1e-4);
        }

    // A 256-entry curve gives the inverse table.
    const std::string lstar = FreeProfile("LStar-RGB.icc");
    ProfileHolder lstarProfile = Open(lstar);
    ASSERT_EQ(CS_ComputeLUTs(lstarProfile.get(), gamma, &light, matrix, table, &K), 0);
    const std::vector<std::vector<double>> curve = Section(Dump(lstar, "gTRC"), "Curve:");
    ASSERT_EQ(curve.size(), 256u);
    // Builds the expected inverse: for each output level, the curve entry that reaches it. Levels
    // above the curve's highest would keep 0.
    int previous = 0;
    std::vector<int> expected(256, 0);
    for (int i = 0; i < 256; ++i) {
        const int level = std::min(int(curve[i][0] * 255.0 + 0.5), 255);
        // Starts at the previous level again, so a later entry overwrites the shared one. If entry
        // 10 reaches level 3 and entry 11 level 5, then levels 3, 4 and 5 all hold 11.
        for (int l = previous; l <= level; ++l)
            expected[l] = i;
        // Keeps the highest level so far, so a dip in the curve cannot reassign levels already
        // passed.
        previous = std::max(previous, level);
    }
    for (int l = 0; l < 256; ++l)
        EXPECT_EQ(table[l][1], expected[l]) << l;

    // Other curves: 1024 entries and a parametric curve.
    struct Unsupported {
        const char* name;
        ProfileHolder profile;
    };
    Unsupported others[] = {{"1024 entries", Open(FreeProfile("sRGB.icc"))}, {"parametric", StandardSRGB()}};
    // A curve length other than those handled above and a parametric curve must both be reported
    // as unsupported, not approximated.
    for (Unsupported& u : others) {
        SCOPED_TRACE(u.name);
        EXPECT_EQ(CS_ComputeLUTs(u.profile.get(), gamma, &light, matrix, table, &K), kCSUnsupportedCurve);
    }
    EXPECT_EQ(CS_ComputeLUTs(nullptr, gamma, &light, matrix, table, &K), 1);
}

TEST_F(ProfileTagTools, DisplayStatistics)
{
    XYZCol white, red, green, blue;
    xyYCol xy;
    float chad[9];
    // Starts true so that the expected false proves the call wrote it.
    bool b2a0 = true;
    ASSERT_EQ(CS_GetProfStats(0, &white, &xy, &red, &green, &blue, chad, &b2a0), 0);
    EXPECT_NEAR(red.X + green.X + blue.X, 0.9642, 1e-3);
    EXPECT_NEAR(red.Y + green.Y + blue.Y, 1.0, 1e-3);
    EXPECT_NEAR(red.Z + green.Z + blue.Z, 0.8249, 1e-3);
    EXPECT_FALSE(b2a0);
    // The display's white: D50 in the profile, its 'chad' from D65.
    EXPECT_NEAR(xy.x, 0.3457, 1e-3);
    EXPECT_NEAR(xy.y, 0.3585, 1e-3);
    const double d65[3] = {0.9505, 1.0, 1.0890};
    const double d50[3] = {0.9642, 1.0, 0.8249};
    // The adaptation matrix is stored row by row, and applied to the D65 white it must yield D50.
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(chad[3 * r] * d65[0] + chad[3 * r + 1] * d65[1] + chad[3 * r + 2] * d65[2], d50[r], 2e-3);
    // All the output pointers are optional.
    EXPECT_EQ(CS_GetProfStats(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(ProfileTagTools, NamesTagsAndHandles)
{
    const std::string adobe = FreeProfile("compatibleWithAdobeRGB1998.icc");
    ProfileHolder profile = Open(adobe);
    // Names are Pascal strings: byte 0 holds the length and the text starts at byte 1, so 256
    // bytes hold the longest possible name.
    unsigned char name[256] = {};
    ASSERT_EQ(CS_GetRealProfileName(profile.get(), name), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Compatible with Adobe RGB (1998)");
    ProfileHolder v4 = StandardSRGB();
    ASSERT_EQ(CS_GetRealProfileName(v4.get(), name), 0);
    EXPECT_GT(name[0], 0);

    // Tag reads.
    struct ReadCase {
        const char* name;
        CMProfileRef profile;
        // An expected size of 0 accepts any element, otherwise the sizes must be equal; buffer is
        // the room available. The 'wtpt' element takes 20 bytes: 8 of type header and three 4-byte
        // numbers.
        uint32_t tag, expected, buffer;
        short code;
    };
    const uint32_t wtpt = CmsSig('w', 't', 'p', 't');
    const ReadCase reads[] = {
        {"any size", profile.get(), wtpt, 0, 64, 0},
        {"the right size", profile.get(), wtpt, 20, 20, 0},
        {"another size", profile.get(), wtpt, 24, 64, 3},
        {"a buffer too small", profile.get(), wtpt, 0, 19, 3},
        {"absent", profile.get(), CmsSig('t', 'a', 'r', 'g'), 0, 64, 2},
        {"no profile", nullptr, wtpt, 0, 64, 1},
    };
    for (const ReadCase& c : reads) {
        SCOPED_TRACE(c.name);
        unsigned char buffer[64] = {};
        EXPECT_EQ(CS_ProfReadTagIntoPtr(c.profile, c.tag, buffer, c.expected, c.buffer), c.code);
        if (c.code == 0) {
            // The element is delivered with its type signature in front, not just its values.
            EXPECT_EQ(std::memcmp(buffer, "XYZ ", 4), 0);
        }
    }

    // A handle renamed, saved and read by iccdump; a long name stays inside its tag.
    CS_Handle* handle = nullptr;
    ASSERT_EQ(CS_ReadProfileIntoHandle(adobe.c_str(), &handle), 0);
    // Keeps the handle until the end of the test, where it is needed again for the failing save.
    // Profiles opened from it in the loop are closed before it is disposed of.
    std::unique_ptr<CS_Handle, void (*)(CS_Handle*)> held(handle, CS_DisposeHandle);
    for (const std::string& text : {std::string("Camera of the studio"), std::string(200, 'n')}) {
        SCOPED_TRACE(text.size());
        unsigned char pascal[256];
        pascal[0] = static_cast<unsigned char>(text.size());
        std::memcpy(pascal + 1, text.data(), text.size());
        ASSERT_EQ(CS_SetProfileName(handle, pascal), 0);
        CMProfileRef ref = nullptr;
        ASSERT_EQ(CS_OpenProfileHandle(handle, &ref), 0);
        ProfileHolder renamed(ref);
        ASSERT_EQ(CS_GetRealProfileName(ref, name), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), text);
        const std::string saved = mDir + "/renamed.icc";
        ASSERT_EQ(CS_SaveProfileToDisk(saved.c_str(), handle), 0);
        const std::string dump = Dump(saved, "desc");
        // The stored length counts the terminating zero: 21 for the first name and 201 for the
        // second.
        EXPECT_NE(dump.find("ASCII data, length " + std::to_string(text.size() + 1) + " chars"), std::string::npos)
            << dump;
        EXPECT_NE(dump.find(text.substr(0, 40)), std::string::npos);
    }
    EXPECT_EQ(CS_SetProfileName(nullptr, name), 1);

    // Without 'desc' (its tag-table entry renamed).
    CS_Handle* bare = nullptr;
    ASSERT_EQ(CS_ReadProfileIntoHandle(adobe.c_str(), &bare), 0);
    std::unique_ptr<CS_Handle, void (*)(CS_Handle*)> bareHeld(bare, CS_DisposeHandle);
    // The tag count is a big-endian number right after the 128-byte header. Entries of 12 bytes
    // follow from byte 132, each starting with its signature.
    const uint32_t count = (uint32_t(bare->bytes[128]) << 24) | (uint32_t(bare->bytes[129]) << 16) |
                           (uint32_t(bare->bytes[130]) << 8) | bare->bytes[131];
    for (uint32_t i = 0; i < count; ++i)
        if (std::memcmp(bare->bytes + 132 + 12 * i, "desc", 4) == 0)
            bare->bytes[132 + 12 * i] = 'x';
    // A profile with no name tag to change gives 2, as opposed to 1 for a null handle.
    EXPECT_EQ(CS_SetProfileName(bare, name), 2);

    // Files that cannot be handles, and a handle that cannot be saved.
    CS_Handle* none = reinterpret_cast<CS_Handle*>(1);
    EXPECT_EQ(CS_ReadProfileIntoHandle((mDir + "/missing.icc").c_str(), &none), -1);
    EXPECT_EQ(none, nullptr);
    // The temporary stream closes at the end of this statement, so the file is complete when it is
    // read.
    std::ofstream(mDir + "/short.icc") << "too short";
    EXPECT_EQ(CS_ReadProfileIntoHandle((mDir + "/short.icc").c_str(), &none), -1);
    EXPECT_EQ(CS_SaveProfileToDisk((mDir + "/no/folder.icc").c_str(), handle), -1);
}

TEST_F(ProfileTagTools, TargetTextToAFile)
{
    const std::string path = Copy(FreeProfile("compatibleWithAdobeRGB1998.icc"), "targ.icc");
    const std::string text = mDir + "/targ.txt";
    // The profile has no 'targ' tag yet, so there is nothing to save.
    EXPECT_EQ(CS_SaveTargTagToTextFile(path.c_str(), text.c_str()), -1);
    {
        ProfileHolder profile = Open(path);
        const std::string body = "CGATS.17\nBEGIN_DATA\n1 2 3\nEND_DATA\n";
        // A text element is the type signature, 4 reserved zero bytes, the text and a terminating
        // zero. The vector starts zeroed, so just the signature and the text need copying.
        std::vector<unsigned char> element(8 + body.size() + 1, 0);
        std::memcpy(element.data(), "text", 4);
        std::memcpy(element.data() + 8, body.data(), body.size());
        ASSERT_EQ(CS_ProfWriteTagPtr(profile.get(), CmsSig('t', 'a', 'r', 'g'), element.data(),
                                     uint32_t(element.size())),
                  0);
    }
    ASSERT_EQ(CS_SaveTargTagToTextFile(path.c_str(), text.c_str()), 0);
    // The text file receives the body alone, without the 8 header bytes or the final zero.
    EXPECT_EQ(enginerun::ReadText(text), "CGATS.17\nBEGIN_DATA\n1 2 3\nEND_DATA\n");
    EXPECT_EQ(CS_SaveTargTagToTextFile(path.c_str(), (mDir + "/no/t.txt").c_str()), -1);
}

TEST_F(ProfileTagTools, SystemProfileFolder)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", mDir.c_str(), 1);
    char path[kCSSystemPathSize];
    // The result is kept and checked later, so that a failing assertion cannot leave the changed
    // variable behind for other tests.
    const short code = CS_GetSystemProfilePath(path);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(code, 0);
    EXPECT_EQ(std::string(path), mDir + "/icc/");
    struct stat st;
    // The temporary folder starts empty, so finding the directory shows that the call created it.
    EXPECT_EQ(stat(path, &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(ProfileTagTools, SoftProofTableOfTheDisplayItself)
{
    const std::string path = mDir + "/srgb.icc";
    ASSERT_EQ(CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB)->save(path), 0);
    const unsigned long errors = CmsErrorCount();
    const int points = 5;
    for (short kind : {0, 1, 3, 4}) {
        SCOPED_TRACE(kind);
        // Filled with -1, a value far outside the expected range, so a node left unwritten fails
        // the comparison.
        std::vector<float> out(points * points * points * 3, -1.0f);
        ASSERT_EQ(CS_Create3DLut(0, path.c_str(), kind, points, out.data()), 0);
        // With 5 points the step is 64 and the nodes are 0, 64, 128, 192 and 256, the last of them
        // capped at 255.
        const int step = 256 / (points - 1);
        for (int r = 0; r < points; ++r)
            for (int g = 0; g < points; ++g)
                for (int b = 0; b < points; ++b) {
                    // Red varies slowest and blue fastest: node (1, 2, 3) starts at ((1 x 5 + 2) x
                    // 5 + 3) x 3 = 114.
                    const float* v = &out[((r * points + g) * points + b) * 3];
                    const int node[3] = {std::min(r * step, 255), std::min(g * step, 255), std::min(b * step, 255)};
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(v[k], node[k] / 255.0f, 0.01f) << r << " " << g << " " << b;
                }
    }
    // Catches colour management errors that were raised on the way although the calls returned 0.
    EXPECT_EQ(CmsErrorCount(), errors);
    std::vector<float> out(27);
    // A grid needs at least two points per axis, since the spacing divides by points - 1.
    EXPECT_EQ(CS_Create3DLut(0, path.c_str(), 1, 1, out.data()), CmsErrBadArgument);
    EXPECT_EQ(CS_Create3DLut(0, (mDir + "/missing.icc").c_str(), 1, 3, out.data()) != 0, true);
}
