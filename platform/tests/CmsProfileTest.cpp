/*
 * Checks the reading, writing and making of ICC profiles, with LittleCMS opening the same bytes as
 * a second opinion. Profiles are made in memory, read from the system's colour folders or damaged
 * on purpose, one fault per case. Where the two are compared, a CmsProfile is queried or changed
 * first and its bytes() then go to an LcmsProfile. The fixture also compares the LittleCMS error
 * count before and after each of its tests, so an expected refusal has to be a quiet one. The tag
 * decoders come last and work on hand-built bytes, with neither a profile nor the fixture.
 */
#include "CmsProfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <lcms2.h>

#include "BoundedProbe.h"
#include "CmsStatus.h"
#include "CmsTags.h"

namespace {

// Returns a copy, so the result keeps the old bytes when the profile is written to afterwards; the
// tag writing test relies on that.
std::vector<uint8_t> bytesOf(const CmsProfile& p) { return p.bytes(); }

// LittleCMS reading the same bytes is the outside reference.
struct LcmsProfile {
    // Null when LittleCMS refuses the bytes. Opening reads the header and the tag table only, so a
    // valid handle says nothing yet about the contents of the tags.
    cmsHPROFILE h;
    explicit LcmsProfile(const std::vector<uint8_t>& b)
        : h(cmsOpenProfileFromMem(b.data(), cmsUInt32Number(b.size())))
    {
    }
    ~LcmsProfile()
    {
        // A refused profile has no handle to close.
        if (h)
            cmsCloseProfile(h);
    }
};

// Reads the description through LittleCMS's own decoder, so a tag written by CmsProfile is judged
// by other code than the code that wrote it. The bytes must be a profile LittleCMS can open, and
// text beyond 255 characters is cut to fit the buffer.
std::string lcmsDescription(const std::vector<uint8_t>& b)
{
    LcmsProfile p(b);
    char buf[256] = {};
    cmsGetProfileInfoASCII(p.h, cmsInfoDescription, "en", "US", buf, sizeof buf);
    return buf;
}

// Builds a complete 'desc' tag around an ASCII text. The sizes add up as 12 for signature,
// reserved word and count, the text with its NUL, 8 for the Unicode language and count, 3 for the
// ScriptCode code and count, and 67 for its fixed field. A text of 32 characters gives 123 bytes.
std::vector<uint8_t> descTag(const std::string& text)
{
    // textDescriptionType: ASCII part, empty Unicode and ScriptCode parts.
    std::vector<uint8_t> t(12 + text.size() + 1 + 8 + 3 + 67, 0);
    CmsPutU32(t.data(), CmsSig('d', 'e', 's', 'c'));
    // The stored count includes the terminating NUL, which the zero-filled vector already
    // supplies.
    CmsPutU32(t.data() + 8, uint32_t(text.size() + 1));
    std::memcpy(t.data() + 12, text.data(), text.size());
    return t;
}

// Notes the LittleCMS error count before a test and requires the same count after it. This also
// binds the tests that feed in bad input: the refusal must come without LittleCMS reporting an
// error. A test that provokes such an error on purpose would have to set mErrors anew before it
// ends.
class platform_CmsProfile : public testing::Test {
protected:
    void SetUp() override { mErrors = CmsErrorCount(); }
    void TearDown() override { EXPECT_EQ(CmsErrorCount(), mErrors) << "unexpected LittleCMS error"; }
    unsigned long mErrors = 0;
};

// Takes each made profile through its own bytes and back, so the maker and the parser are tested
// together, then compares the parsed header and tag table with what LittleCMS sees. The expected
// class and spaces are also spelled out per case, which catches a mistake both readers would agree
// on.
TEST_F(platform_CmsProfile, MadeProfilesAgreeWithLittleCmsOnHeaderAndTagTable)
{
    struct Case {
        const char* name;
        std::unique_ptr<CmsProfile> profile;
        uint32_t cls, space, pcs;
    };
    Case cases[] = {
        {"sRGB", CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB), CmsSig('m', 'n', 't', 'r'),
         CmsSig('R', 'G', 'B', ' '), CmsSig('X', 'Y', 'Z', ' ')},
        {"AdobeRGB1998", CmsProfile::makeStandardRgb(CmsStandardRgb::AdobeRGB1998), CmsSig('m', 'n', 't', 'r'),
         CmsSig('R', 'G', 'B', ' '), CmsSig('X', 'Y', 'Z', ' ')},
        {"Generic RGB", CmsProfile::makeStandardRgb(CmsStandardRgb::GenericRGB), CmsSig('m', 'n', 't', 'r'),
         CmsSig('R', 'G', 'B', ' '), CmsSig('X', 'Y', 'Z', ' ')},
        {"Lab v2", CmsProfile::makeLab(2, "Generic Lab Profile", "none", nullptr), CmsSig('a', 'b', 's', 't'),
         CmsSig('L', 'a', 'b', ' '), CmsSig('L', 'a', 'b', ' ')},
        {"Lab v4", CmsProfile::makeLab(4, "Generic Lab Profile", "", nullptr), CmsSig('a', 'b', 's', 't'),
         CmsSig('L', 'a', 'b', ' '), CmsSig('L', 'a', 'b', ' ')},
        {"XYZ", CmsProfile::makeXyz("Generic XYZ Profile", "none", nullptr), CmsSig('a', 'b', 's', 't'),
         CmsSig('X', 'Y', 'Z', ' '), CmsSig('X', 'Y', 'Z', ' ')},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.profile);
        // Read back from its own bytes.
        int status = 1;
        std::unique_ptr<CmsProfile> p = CmsProfile::fromBytes(c.profile->bytes().data(), c.profile->bytes().size(),
                                                              &status);
        ASSERT_TRUE(p);
        EXPECT_EQ(status, CmsOk);
        const CmsHeader& h = p->header();
        EXPECT_EQ(h.magic, CmsSig('a', 'c', 's', 'p'));
        // The size field in the header has to match the real length, since fromBytes refuses a
        // header size larger than the bytes it is given.
        EXPECT_EQ(h.size, p->bytes().size());
        EXPECT_EQ(h.deviceClass, c.cls);
        EXPECT_EQ(h.dataColorSpace, c.space);
        EXPECT_EQ(h.connectionSpace, c.pcs);

        LcmsProfile ref(p->bytes());
        ASSERT_TRUE(ref.h);
        EXPECT_EQ(h.deviceClass, uint32_t(cmsGetDeviceClass(ref.h)));
        EXPECT_EQ(h.version, cmsGetEncodedICCversion(ref.h));
        // Fatal on a mismatch because the loop below indexes tagTable() by the LittleCMS count.
        ASSERT_EQ(p->tagTable().size(), size_t(cmsGetTagCount(ref.h)));
        // Compares position by position, so the order of the rows counts as well as the set of
        // signatures.
        for (cmsInt32Number i = 0; i < cmsGetTagCount(ref.h); ++i)
            EXPECT_EQ(p->tagTable()[size_t(i)].signature, uint32_t(cmsGetTagSignature(ref.h, cmsUInt32Number(i))));
    }
}

// Runs the parser over whatever profiles the system has installed. Folders that don't exist are
// skipped, and the search doesn't descend, which is why the colord folder is listed by itself.
TEST_F(platform_CmsProfile, InstalledProfilesParseLikeLittleCms)
{
    const char* folders[] = {"/usr/share/color/icc/", "/usr/share/color/icc/colord/", "/usr/share/color/argyll/ref/"};
    int seen = 0;
    for (const char* folder : folders) {
        DIR* d = opendir(folder);
        if (!d)
            continue;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The length test must come first: for a name such as "..", size() - 4 would wrap
            // around and substr would throw.
            if (name.size() < 4 || (name.substr(name.size() - 4) != ".icc" && name.substr(name.size() - 4) != ".icm"
                                    && name.substr(name.size() - 4) != ".ICM"))
                continue;
            const std::string path = folder + name;
            SCOPED_TRACE(path);
            int status = 1;
            std::unique_ptr<CmsProfile> p = CmsProfile::fromFile(path, &status);
            ASSERT_TRUE(p) << status;
            LcmsProfile ref(p->bytes());
            ASSERT_TRUE(ref.h);
            EXPECT_EQ(p->header().dataColorSpace, uint32_t(cmsGetColorSpace(ref.h)));
            EXPECT_EQ(p->header().connectionSpace, uint32_t(cmsGetPCS(ref.h)));
            EXPECT_EQ(p->tagTable().size(), size_t(cmsGetTagCount(ref.h)));
            // Together with the equal counts above, finding each of our signatures in LittleCMS
            // shows that neither side has a tag the other lacks.
            for (const CmsTagEntry& t : p->tagTable())
                EXPECT_TRUE(cmsIsTag(ref.h, cmsTagSignature(t.signature)));
            ++seen;
        }
        closedir(d);
    }
    // Without this the test would pass on a machine with no profiles at all. At least 21 must have
    // been compared.
    EXPECT_GT(seen, 20);
}

// Starts from one good profile and damages a fresh copy of it per case, so a refusal can only come
// from that case's change. Each case must give CmsErrBadProfile, while a null pointer and a
// missing file have codes of their own.
TEST_F(platform_CmsProfile, MalformedBytesAreRefused)
{
    std::unique_ptr<CmsProfile> good = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    ASSERT_TRUE(good);
    const std::vector<uint8_t> base = good->bytes();
    // The tag count follows the 128-byte header. Two rows are needed because the duplicate case
    // copies the first signature over the second.
    const uint32_t count = CmsGetU32(base.data() + 128);
    ASSERT_GE(count, 2u);
    // Rows start after the count, at 128 + 4, and take 12 bytes each: signature at +0, offset at
    // +4, size at +8. The cases below write to r + 4 and r + 8 on that basis.
    const size_t row1 = 132;      // first tag row
    const size_t row2 = 132 + 12; // second tag row

    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture; the row positions are passed in
        // instead.
        void (*mutate)(std::vector<uint8_t>&, size_t, size_t);
    };
    // The cases aim at limits that are easy to miss. With a count of 0xFFFFFFFF, 132 + 12 * count
    // comes to 120 in 32-bit arithmetic and would seem to fit. A count of size / 12 rows leaves no
    // room for the 132 bytes ahead of them. An offset equal to the size is already outside, and
    // offset 128 would place a tag over the count itself.
    const Case cases[] = {
        {"shorter than header and count", [](std::vector<uint8_t>& b, size_t, size_t) { b.resize(131); }},
        {"header size beyond the bytes",
         [](std::vector<uint8_t>& b, size_t, size_t) { CmsPutU32(b.data(), uint32_t(b.size() + 1)); }},
        {"header size below the tag table", [](std::vector<uint8_t>& b, size_t, size_t) { CmsPutU32(b.data(), 100); }},
        {"truncated file", [](std::vector<uint8_t>& b, size_t, size_t) { b.resize(b.size() - 10); }},
        {"bad magic", [](std::vector<uint8_t>& b, size_t, size_t) { b[36] = 'x'; }},
        {"tag count huge", [](std::vector<uint8_t>& b, size_t, size_t) { CmsPutU32(b.data() + 128, 0xFFFFFFFFu); }},
        {"tag count past the bytes",
         [](std::vector<uint8_t>& b, size_t, size_t) { CmsPutU32(b.data() + 128, uint32_t(b.size() / 12)); }},
        {"tag offset past the end",
         [](std::vector<uint8_t>& b, size_t r, size_t) { CmsPutU32(b.data() + r + 4, uint32_t(b.size())); }},
        {"tag size past the end",
         [](std::vector<uint8_t>& b, size_t r, size_t) { CmsPutU32(b.data() + r + 8, uint32_t(b.size())); }},
        {"offset plus size wraps", [](std::vector<uint8_t>& b, size_t r, size_t) {
             // In 32 bits 0xFFFFFFF0 + 0x20 is 0x10, which looks like an end well inside the
             // profile. The bounds check has to hold without relying on that sum.
             CmsPutU32(b.data() + r + 4, 0xFFFFFFF0u);
             CmsPutU32(b.data() + r + 8, 0x20u);
         }},
        {"tag inside the tag table", [](std::vector<uint8_t>& b, size_t r, size_t) { CmsPutU32(b.data() + r + 4, 128); }},
        {"tag shorter than its type header",
         [](std::vector<uint8_t>& b, size_t r, size_t) { CmsPutU32(b.data() + r + 8, 4); }},
        {"duplicate signature",
         [](std::vector<uint8_t>& b, size_t r1, size_t r2) { std::memcpy(b.data() + r2, b.data() + r1, 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b = base;
        c.mutate(b, row1, row2);
        int status = 0;
        EXPECT_FALSE(CmsProfile::fromBytes(b.data(), b.size(), &status));
        EXPECT_EQ(status, CmsErrBadProfile);
    }
    int status = 0;
    EXPECT_FALSE(CmsProfile::fromBytes(nullptr, 0, &status));
    EXPECT_EQ(status, CmsErrBadArgument);
    EXPECT_FALSE(CmsProfile::fromFile("/nonexistent/x.icc", &status));
    EXPECT_EQ(status, CmsErrFile);
}

// A profile is read only from a regular file: a FIFO in its place is refused
// at once, never waited on (a reader at start-up would stop the window).
TEST_F(platform_CmsProfile, ProfilesAreReadOnlyFromRegularFiles)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/cmsfileXXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = tmpl;
    ASSERT_EQ(mkfifo((dir + "/fifo.icc").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir + "/folder.icc").c_str(), 0700), 0);
    // The link covers a check that looks at the link alone: what it leads to is still a FIFO and
    // must be refused as one.
    ASSERT_EQ(symlink((dir + "/fifo.icc").c_str(), (dir + "/fifo-link.icc").c_str()), 0);
    // An empty file is a regular file, so it gets past the file check and is refused as a profile,
    // with CmsErrBadProfile instead of CmsErrFile.
    FILE* empty = std::fopen((dir + "/empty.icc").c_str(), "wb");
    ASSERT_TRUE(empty);
    std::fclose(empty);
    struct Case {
        const char* name;
        int status;
    };
    const Case cases[] = {
        {"fifo.icc", CmsErrFile},
        {"fifo-link.icc", CmsErrFile},
        {"folder.icc", CmsErrFile},
        {"empty.icc", CmsErrBadProfile},
        {"missing.icc", CmsErrFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        // The status (negative) as the child's exit code; -1 when it waited.
        const int code = testsupport::exitCodeWithin(
            [&path] {
                int s = 0;
                // An accepted profile gives 0, which differs from each expected code. Exit codes
                // carry 8 bits, so the statuses compared this way must stay above -256.
                return CmsProfile::fromFile(path, &s) ? 0 : -s;
            },
            10);
        EXPECT_EQ(code, -c.status);
    }
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

TEST_F(platform_CmsProfile, TagsAreReadAsStoredAndTooSmallBuffersReportTheSize)
{
    std::unique_ptr<CmsProfile> p = CmsProfile::fromFile("/usr/share/color/icc/sRGB.icc");
    ASSERT_TRUE(p);
    const uint32_t wtpt = CmsSig('w', 't', 'p', 't');
    size_t size = 0;
    ASSERT_EQ(p->tagSize(wtpt, &size), CmsOk);
    // 8 bytes of type header and three 4-byte numbers.
    EXPECT_EQ(size, 20u);

    // One byte too small, and filled with a pattern so that a partial copy would show.
    std::vector<uint8_t> buf(size - 1, 0xAB);
    size_t n = buf.size();
    // The size argument works both ways: it goes in as the room available and comes back as the
    // size needed, so a caller can grow the buffer and ask again.
    EXPECT_EQ(p->readTag(wtpt, buf.data(), &n), CmsErrSmallBuffer);
    EXPECT_EQ(n, size);
    EXPECT_EQ(buf[0], 0xAB);  // nothing copied

    buf.resize(size);
    n = buf.size();
    ASSERT_EQ(p->readTag(wtpt, buf.data(), &n), CmsOk);
    double xyz[3];
    ASSERT_EQ(CmsReadXYZType(buf.data(), n, xyz), CmsTagOk);
    // iccdump: media white 0.950455, 1.000000, 1.089050 (v2 sRGB keeps D65)
    LcmsProfile ref(p->bytes());
    // The result belongs to the LittleCMS profile, so ref has to stay open while w is used.
    const cmsCIEXYZ* w = static_cast<const cmsCIEXYZ*>(cmsReadTag(ref.h, cmsSigMediaWhitePointTag));
    ASSERT_TRUE(w);
    EXPECT_DOUBLE_EQ(xyz[0], w->X);
    EXPECT_DOUBLE_EQ(xyz[1], w->Y);
    EXPECT_DOUBLE_EQ(xyz[2], w->Z);

    EXPECT_EQ(p->readTag(CmsSig('n', 'o', 'n', 'e'), buf.data(), &n), CmsErrTagMissing);
}

// Replaces one tag with a longer one and adds another, which forces the tag data to be laid out
// anew. Then it checks both through LittleCMS or readTag, and the remaining tags against a profile
// parsed from the bytes saved beforehand.
TEST_F(platform_CmsProfile, WrittenTagsReachLittleCmsAndKeepTheOtherTags)
{
    std::unique_ptr<CmsProfile> p = CmsProfile::fromFile("/usr/share/color/icc/sRGB.icc");
    ASSERT_TRUE(p);
    const std::vector<uint8_t> before = bytesOf(*p);
    const uint32_t desc = CmsSig('d', 'e', 's', 'c');
    const uint32_t targ = CmsSig('t', 'a', 'r', 'g');

    const std::vector<uint8_t> newDesc = descTag("A longer description than before");
    ASSERT_EQ(p->writeTag(desc, newDesc.data(), newDesc.size()), CmsOk);
    // 14 bytes: the type header, "CGATS" and a NUL. As this isn't a multiple of 4, it also shows
    // that readTag returns the stored size without padding.
    std::vector<uint8_t> text(8 + 6, 0);
    CmsPutU32(text.data(), CmsSig('t', 'e', 'x', 't'));
    std::memcpy(text.data() + 8, "CGATS", 5);
    ASSERT_EQ(p->writeTag(targ, text.data(), text.size()), CmsOk);

    EXPECT_EQ(lcmsDescription(p->bytes()), "A longer description than before");
    std::vector<uint8_t> back;
    ASSERT_EQ(p->readTag(targ, &back), CmsOk);
    EXPECT_EQ(back, text);

    // Every other tag keeps its bytes; the header's size follows the bytes.
    std::unique_ptr<CmsProfile> old = CmsProfile::fromBytes(before.data(), before.size());
    ASSERT_TRUE(old);
    // One more row, not two: 'desc' was replaced and only 'targ' is new.
    EXPECT_EQ(p->tagTable().size(), old->tagTable().size() + 1);
    for (const CmsTagEntry& t : old->tagTable()) {
        if (t.signature == desc)
            continue;
        std::vector<uint8_t> a, b;
        ASSERT_EQ(old->readTag(t.signature, &a), CmsOk);
        ASSERT_EQ(p->readTag(t.signature, &b), CmsOk);
        EXPECT_EQ(a, b);
    }
    EXPECT_EQ(p->header().size, p->bytes().size());
    EXPECT_EQ(p->bytes().size() % 4, 0u);

    // Too short to be a tag.
    EXPECT_EQ(p->writeTag(targ, text.data(), 7), CmsErrBadArgument);
}

TEST_F(platform_CmsProfile, HeaderChangesReachLittleCms)
{
    std::unique_ptr<CmsProfile> p = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    ASSERT_TRUE(p);
    CmsHeader h = p->header();
    h.renderingIntent = 3;
    // Clears bits 16 and 17 and sets them to 2, giving 0x20000 in that field, while the other flag
    // bits stay as they were.
    h.flags = (h.flags & ~0x30000u) | (2u << 16);
    // h is a copy, so its changes reach the profile's bytes only through setHeader.
    ASSERT_EQ(p->setHeader(h), CmsOk);
    LcmsProfile ref(p->bytes());
    EXPECT_EQ(cmsGetHeaderRenderingIntent(ref.h), 3u);
    EXPECT_EQ(cmsGetHeaderFlags(ref.h), h.flags);
    EXPECT_EQ(p->header().renderingIntent, 3u);
}

TEST_F(platform_CmsProfile, SaveWritesTheBytesAndLeavesNoTemporaryFile)
{
    char dir[] = "/tmp/cmsprofileXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/p.icc";
    std::unique_ptr<CmsProfile> p = CmsProfile::makeLab(2, "Generic Lab Profile", "c", nullptr);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->save(path), CmsOk);
    std::unique_ptr<CmsProfile> back = CmsProfile::fromFile(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytes(), p->bytes());
    EXPECT_EQ(p->save(std::string(dir) + "/missing/p.icc"), CmsErrFile);
    // Counted after the failed save too, so neither the good nor the refused one may leave a file
    // beside p.icc. Skipping names that begin with a dot leaves out the folder's own two entries.
    int files = 0;
    DIR* d = opendir(dir);
    while (dirent* e = readdir(d))
        files += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(files, 1);
    // rmdir removes only an empty folder, so the file goes first.
    unlink(path.c_str());
    rmdir(dir);
}

// Feeds the decoders small tags whose counts, lengths and offsets disagree with the bytes present.
// Each decoder has to rely on the size it is passed and answer with a code.
TEST(platform_CmsTags, DecodersStayWithinTheirTag)
{
    // Puts a tag together from a four-character type, four reserved zero bytes and the body, so
    // offsets in a body are 8 less than in the tag.
    auto tag = [](const char* type, std::vector<uint8_t> body) {
        std::vector<uint8_t> t(8, 0);
        std::memcpy(t.data(), type, 4);
        t.insert(t.end(), body.begin(), body.end());
        return t;
    };
    double xyz[3];
    // D50 stored as 63190, 65536, 54061.
    const std::vector<uint8_t> d50 = tag("XYZ ", {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D});
    ASSERT_EQ(CmsReadXYZType(d50.data(), d50.size(), xyz), CmsTagOk);
    // Exact comparison is right here, as a division by 65536 loses nothing in a double.
    EXPECT_EQ(xyz[0], 0.964202880859375);
    EXPECT_EQ(xyz[1], 1.0);
    EXPECT_EQ(xyz[2], 0.8249053955078125);
    EXPECT_EQ(CmsReadXYZType(d50.data(), 12, xyz), CmsTagShort);
    // 20 bytes, the length of a real XYZ tag, so only its type can make CmsReadXYZType refuse it.
    // The NUL after "ab" serves the text test further down.
    const std::vector<uint8_t> text = tag("text", {'a', 'b', 0, 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'});
    EXPECT_EQ(CmsReadXYZType(text.data(), text.size(), xyz), CmsTagWrongType);

    std::vector<uint16_t> table;
    double gamma = 0;
    // A count of 1 means one gamma value in 8.8 fixed point: 0x0233 is 563, and 563 / 256 is
    // 2.19921875. No table is returned.
    const std::vector<uint8_t> g = tag("curv", {0, 0, 0, 1, 0x02, 0x33});
    ASSERT_EQ(CmsReadCurveType(g.data(), g.size(), &table, &gamma), CmsTagOk);
    EXPECT_EQ(gamma, 2.19921875);
    EXPECT_TRUE(table.empty());
    const std::vector<uint8_t> zero = tag("curv", {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(CmsReadCurveType(zero.data(), zero.size(), &table, &gamma), CmsTagBadContent);
    // Claims three entries, 6 bytes, with only 4 present.
    const std::vector<uint8_t> overrun = tag("curv", {0, 0, 0, 3, 0, 1, 0, 2});
    EXPECT_EQ(CmsReadCurveType(overrun.data(), overrun.size(), &table, &gamma), CmsTagBadContent);

    std::string s;
    ASSERT_EQ(CmsReadTextType(text.data(), text.size(), &s), CmsTagOk);
    EXPECT_EQ(s, "ab");
    // Without a NUL the text ends where the tag ends.
    const std::vector<uint8_t> unterminated = tag("text", {'x', 'y', 'z'});
    ASSERT_EQ(CmsReadTextType(unterminated.data(), unterminated.size(), &s), CmsTagOk);
    EXPECT_EQ(s, "xyz");

    const std::vector<uint8_t> desc0 = tag("desc", {0, 0, 0, 0, 'a', 0});
    EXPECT_EQ(CmsReadDescType(desc0.data(), desc0.size(), &s), CmsTagBadContent);
    // A count of 9 with three bytes left must not be read past the end.
    const std::vector<uint8_t> descLong = tag("desc", {0, 0, 0, 9, 'a', 'b', 0});
    EXPECT_EQ(CmsReadDescType(descLong.data(), descLong.size(), &s), CmsTagBadContent);

    // mluc: one record whose text lies past the tag.
    std::vector<uint8_t> mluc = tag("mluc", {0, 0, 0, 1, 0, 0, 0, 12, 'e', 'n', 'U', 'S', 0, 0, 0, 4, 0, 0, 0, 28,
                                             0, 'H', 0, 'i'});
    ASSERT_TRUE(CmsReadDescriptionUtf8(mluc.data(), mluc.size(), &s));
    EXPECT_EQ(s, "Hi");
    // Byte 27 is the low byte of the text offset. At 28 the 4 bytes of text end at 32, the tag's
    // length; at 30 they would end at 34.
    mluc[27] = 30;
    EXPECT_FALSE(CmsReadDescriptionUtf8(mluc.data(), mluc.size(), &s));
}

} // namespace
