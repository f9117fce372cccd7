/*
 * Checks the profile class on profiles built in memory, on installed profiles whose values two
 * command-line tools print independently, and on folders filled for the listing functions. A
 * global environment moves HOME to a temporary directory before the first test, and the folder
 * tests share it. The byte builders return whole tags, type signature included; these go into a
 * CmsProfile, whose bytes reach the tested class as a QByteArray or through a file. The tool
 * readers turn printed text into ToolValues, which the comparison test looks up by tag name.
 */
#include "kvlr_ColorProfile_OSX.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CmsProfile.h"
#include "CmsStatus.h"
#include "CmsTags.h"
#include "TestNumbers.h"

// Qt keeps process-lifetime allocations; these tests run without leak checks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using xyzColor = kvlr_ColorimetryIF::xyzColor;

const uint32_t kScnr = CmsSig('s', 'c', 'n', 'r');
const uint32_t kMntr = CmsSig('m', 'n', 't', 'r');
const uint32_t kSpac = CmsSig('s', 'p', 'a', 'c');
const uint32_t kRgb = CmsSig('R', 'G', 'B', ' ');
const uint32_t kGray = CmsSig('G', 'R', 'A', 'Y');

// One temporary HOME for the whole process: the folder caches keep the first
// folder they find.
QTemporaryDir* gHome = nullptr;

// googletest calls SetUp before the first test and TearDown after the last, so the directory
// outlives the tests that use it.
class HomeEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        gHome = new QTemporaryDir;
        // A fatal failure here keeps googletest from running the tests, so none of them writes
        // into the real home folder.
        ASSERT_TRUE(gHome->isValid());
        qputenv("HOME", QFile::encodeName(gHome->path()));
        // Under the XDG rules these variables win over HOME where they are set, and userFolder()
        // would then name the wrong place.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override
    {
        // Deleting the QTemporaryDir also removes the directory from disk, with the profiles the
        // tests left in it.
        delete gHome;
        gHome = nullptr;
    }
};
// Registered during static initialization, so it is in place before the tests start. googletest
// takes ownership of the object, which is why it is not deleted here.
const testing::Environment* const kHomeEnv = testing::AddGlobalTestEnvironment(new HomeEnvironment);

// Makes a deep copy, so the result stays usable after the vector is gone.
QByteArray toQ(const std::vector<uint8_t>& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size())); }

// Lays out four type bytes, four reserved zero bytes and then the body from offset 8. The type
// needs at least four characters, because exactly four are copied; "XYZ " therefore keeps its
// trailing space.
std::vector<uint8_t> tagBytes(const char* type, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> t(8, 0);
    std::memcpy(t.data(), type, 4);
    t.insert(t.end(), body.begin(), body.end());
    return t;
}

// Puts the signature at 0, the count at 8 and the text at 12, followed by its terminator and
// zeroed room for the Unicode and Macintosh parts. The count comes from the caller, so that a test
// can make it disagree with the text; a correct one includes the terminator, as 9 for "Camera A".
std::vector<uint8_t> descTag(const std::string& text, uint32_t count)
{
    std::vector<uint8_t> t(12 + text.size() + 1 + 8 + 3 + 67, 0);
    CmsPutU32(t.data(), CmsSig('d', 'e', 's', 'c'));
    CmsPutU32(t.data() + 8, count);
    std::memcpy(t.data() + 12, text.data(), text.size());
    return t;
}

// Writes a 16-byte head, one 12-byte record per text and then the texts as big-endian UTF-16. A
// record holds language and country, the length in bytes and the offset from the start of the tag.
// With two records the first text starts at 16 + 24 = 40; "English" takes 14 bytes, so the second
// starts at 54.
std::vector<uint8_t> mlucTag(const std::vector<std::pair<std::string, std::u16string>>& records)
{
    std::vector<uint8_t> t(16 + 12 * records.size(), 0);
    CmsPutU32(t.data(), CmsSig('m', 'l', 'u', 'c'));
    CmsPutU32(t.data() + 8, uint32_t(records.size()));
    CmsPutU32(t.data() + 12, 12);
    for (size_t i = 0; i < records.size(); ++i) {
        // Taken afresh for each record, and not used once the text is appended, because push_back
        // can move the vector's storage.
        uint8_t* r = t.data() + 16 + 12 * i;
        std::memcpy(r, records[i].first.data(), 4);
        CmsPutU32(r + 4, uint32_t(records[i].second.size() * 2));
        // Texts are appended in record order, so the present size is where this one will start.
        CmsPutU32(r + 8, uint32_t(t.size()));
        for (char16_t c : records[i].second) {
            t.push_back(uint8_t(c >> 8));
            t.push_back(uint8_t(c));
        }
    }
    return t;
}

// An sRGB-based profile with the given class, description and extra tags.
std::unique_ptr<CmsProfile> makeProfile(uint32_t cls, const std::vector<uint8_t>& desc)
{
    std::unique_ptr<CmsProfile> p = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    if (!p)
        return nullptr;
    CmsHeader h = p->header();
    h.deviceClass = cls;
    // A refused header stops the chain before the description is written. Either failure gives
    // null, which callers have to test before they use the profile.
    if (p->setHeader(h) != CmsOk || p->writeTag(CmsSig('d', 'e', 's', 'c'), desc.data(), desc.size()) != CmsOk)
        return nullptr;
    return p;
}

// Creates missing parent folders and replaces an existing file. The QFile closes when the function
// returns, so the caller can open the path right away.
bool writeFile(const QString& path, const std::vector<uint8_t>& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(toQ(bytes)) == int(bytes.size());
}

// Runs the command through the shell and collects its standard output. A command that cannot be
// started gives an empty string and the exit status is not passed on, so callers judge by the text
// alone.
std::string run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    // Appends by the count read and not by a terminator, so zero bytes in the output are kept.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// The shell's "command -v" prints something for a command it finds and nothing for one it does
// not, so empty output means the tool is absent.
bool haveTool(const char* name) { return !run(std::string("command -v ") + name).empty(); }

// ---- single profiles ---------------------------------------------------

TEST(colorlib_icc_Profile, EmptyAndNonProfileBytesGiveEmptyObjects)
{
    // The 200 zero bytes are longer than the 128-byte profile header, so their refusal cannot rest
    // on length alone.
    const QByteArray inputs[] = {QByteArray(), QByteArray("not a profile at all, just text"),
                                 QByteArray(200, '\0')};
    for (const QByteArray& in : inputs) {
        kvlr_ColorProfile_OSX p(in);
        EXPECT_FALSE(p.isValid());
        EXPECT_EQ(p.profileLoc().kind, kvlr_ColorProfile_OSX::eLoc_None);
        EXPECT_EQ(p.profileRef(), nullptr);
        EXPECT_TRUE(p.buffer().isEmpty());
        EXPECT_EQ(p.dataColorSpace(), kvlr_ColorProfileIF::eCS_None);
        EXPECT_EQ(p.profileClass(), kvlr_ColorProfileIF::ePC_None);
    }
    // A path that never opened is not kept, unlike the path of a file that goes away after it was
    // opened.
    kvlr_ColorProfile_OSX missing(QStringLiteral("/nonexistent/p.icc"));
    EXPECT_FALSE(missing.isValid());
    EXPECT_TRUE(missing.path().isEmpty());
}

TEST(colorlib_icc_Profile, PathBasedProfileTurnsInvalidWhenItsFileGoes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/p.icc";
    std::unique_ptr<CmsProfile> made = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    ASSERT_TRUE(made && writeFile(path, made->bytes()));
    kvlr_ColorProfile_OSX p(path);
    ASSERT_TRUE(p.isValid());
    EXPECT_EQ(p.buffer(), toQ(made->bytes()));
    // The cast makes overload resolution see the interface type, so the copy is built through that
    // constructor and not through the class's own copy constructor.
    kvlr_ColorProfile_OSX copy(static_cast<const kvlr_ColorProfileIF&>(p));
    EXPECT_TRUE(copy.isValid());
    EXPECT_EQ(copy.path(), path);
    ASSERT_TRUE(QFile::remove(path));
    // Validity follows the file on disk at the time of the call and is not remembered from
    // opening. The path stays, so the caller can still tell which file it was.
    EXPECT_FALSE(p.isValid());
    EXPECT_EQ(p.path(), path);
}

TEST(colorlib_icc_Profile, DescriptionOfDescAndMlucTags)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> tag;
        QString expected;
    };
    // A description that cannot be read gives an empty string and leaves the profile valid. With
    // several 'mluc' records the first one wins, whatever its language.
    const std::vector<Case> cases = {
        {"desc", descTag("Camera A", 9), QStringLiteral("Camera A")},
        {"desc count 0", descTag("Camera A", 0), QString()},
        {"desc count past the tag", descTag("Camera A", 500), QString()},
        {"mluc enUS first", mlucTag({{"enUS", u"English"}, {"deDE", u"Deutsch"}}), QStringLiteral("English")},
        {"mluc deDE first", mlucTag({{"deDE", u"Deutsch"}, {"enUS", u"English"}}), QStringLiteral("Deutsch")},
        {"mluc text outside the tag", [] {
             std::vector<uint8_t> t = mlucTag({{"enUS", u"English"}});
             // Byte 24 is the text offset of the first record: 16 for the head plus 8 within the
             // record. The tag is 16 + 12 + 14 = 42 bytes long, so 4000 lies well past its end.
             CmsPutU32(t.data() + 24, 4000);
             return t;
         }(), QString()},
        {"text type", tagBytes("text", {'a', 'b', 'c', 0}), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CmsProfile> made = makeProfile(kMntr, c.tag);
        ASSERT_TRUE(made);
        kvlr_ColorProfile_OSX p(toQ(made->bytes()));
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(p.description(), c.expected);
    }
}

TEST(colorlib_icc_Profile, XYZMatrixAndCurveTags)
{
    std::unique_ptr<CmsProfile> made = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    ASSERT_TRUE(made);
    const uint32_t xyzSig = CmsSig('w', 't', 'p', 't');
    // Numbers are signed 16.16 fixed point: 0x0000F6D6 is 63190, and 63190 / 65536 =
    // 0.964202880859375. Such fractions are exact in a double, which is why the checks below can
    // compare with EXPECT_EQ.
    const std::vector<uint8_t> d50 = tagBytes("XYZ ", {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D});
    struct Write {
        uint32_t sig;
        std::vector<uint8_t> bytes;
    };
    // The whole tag is 44 bytes: 8 for type and reserved bytes and 36 for nine numbers of four
    // bytes each.
    std::vector<uint8_t> matrix44 = tagBytes("sf32", std::vector<uint8_t>(36, 0));
    // Gives the nine places the values 1 to 9, so a matrix read by columns would show at once.
    for (int i = 0; i < 9; ++i)
        CmsPutU32(matrix44.data() + 8 + 4 * i, uint32_t((i + 1) * 65536));
    // Valid tags stand beside damaged ones. 'tes1' has the wrong type for an XYZ read, 'tes2'
    // holds one number where three are needed, and 'mt40' lacks the last matrix entry. The curves
    // cover the three meanings of the count: 1 is a lone exponent, here 0x0233 / 256 = 563 / 256 =
    // 2.19921875, 0 has no entries, and 3 is a table.
    const Write writes[] = {
        {xyzSig, d50},
        {CmsSig('t', 'e', 's', '1'), tagBytes("text", std::vector<uint8_t>(16, 'x'))},
        {CmsSig('t', 'e', 's', '2'), tagBytes("XYZ ", {0, 0, 0, 1})},
        {CmsSig('c', 'h', 'a', 'd'), matrix44},
        {CmsSig('m', 't', '4', '0'), std::vector<uint8_t>(matrix44.begin(), matrix44.end() - 4)},
        {CmsSig('r', 'T', 'R', 'C'), tagBytes("curv", {0, 0, 0, 1, 0x02, 0x33})},
        {CmsSig('g', 'T', 'R', 'C'), tagBytes("curv", {0, 0, 0, 0, 0, 0})},
        {CmsSig('b', 'T', 'R', 'C'), tagBytes("curv", {0, 0, 0, 3, 0, 0, 0x80, 0, 0xFF, 0xFF})},
    };
    for (const Write& w : writes)
        ASSERT_EQ(made->writeTag(w.sig, w.bytes.data(), w.bytes.size()), CmsOk);
    kvlr_ColorProfile_OSX p(toQ(made->bytes()));
    ASSERT_TRUE(p.isValid());

    xyzColor xyz;
    // Starts at a value other than 0, so the check after the call proves that success writes the
    // code.
    int err = -1;
    ASSERT_TRUE(p.getXYZTag(kvlr_ColorProfileIF::eTag_wtpt, xyz, &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(xyz.x, 0.964202880859375);
    EXPECT_EQ(xyz.y, 1.0);
    EXPECT_EQ(xyz.z, 0.8249053955078125);
    // The codes tell the failures apart: 3 for another tag type, 1 for a tag too short for three
    // numbers, and CmsErrTagMissing for a tag the profile does not have. The cast is needed
    // because these signatures are made up for the test.
    EXPECT_FALSE(p.getXYZTag(kvlr_ColorProfileIF::eTagID(CmsSig('t', 'e', 's', '1')), xyz, &err));
    EXPECT_EQ(err, 3);
    EXPECT_FALSE(p.getXYZTag(kvlr_ColorProfileIF::eTagID(CmsSig('t', 'e', 's', '2')), xyz, &err));
    EXPECT_EQ(err, 1);
    EXPECT_FALSE(p.getXYZTag(kvlr_ColorProfileIF::eTag_lumi, xyz, &err));
    EXPECT_EQ(err, CmsErrTagMissing);

    double m[3][3] = {};
    ASSERT_TRUE(p.getMatrixTag(kvlr_ColorProfileIF::eTag_chad, m));
    EXPECT_EQ(m[0][1], 2.0);  // row by row
    EXPECT_EQ(m[1][0], 4.0);
    EXPECT_EQ(m[2][2], 9.0);
    EXPECT_FALSE(p.getMatrixTag(kvlr_ColorProfileIF::eTagID(CmsSig('m', 't', '4', '0')), m));

    std::vector<int> table;
    double gamma = -1;
    ASSERT_TRUE(p.getTRCTag(kvlr_ColorProfileIF::eTag_rTRC, table, &gamma));
    EXPECT_EQ(gamma, 2.19921875);
    EXPECT_TRUE(table.empty());
    // A curve without entries counts as a failure, and gamma is set to 0 instead of keeping the
    // value from the call before.
    EXPECT_FALSE(p.getTRCTag(kvlr_ColorProfileIF::eTag_gTRC, table, &gamma));
    EXPECT_EQ(gamma, 0.0);
    ASSERT_TRUE(p.getTRCTag(kvlr_ColorProfileIF::eTag_bTRC, table, &gamma));
    EXPECT_EQ(table, (std::vector<int>{0, 32768, 65535}));

    // setTRCTag stores 563 (0x0233) for 2.2; setXYZTag rounds to 1/65536.
    ASSERT_TRUE(p.setTRCTag(kvlr_ColorProfileIF::eTag_bTRC, 2.2));
    // Read back through the getter: 2.2 * 256 = 563.2 loses its fraction, and 563 / 256 gives the
    // value expected here.
    ASSERT_TRUE(p.getTRCTag(kvlr_ColorProfileIF::eTag_bTRC, table, &gamma));
    EXPECT_EQ(gamma, 2.19921875);
    ASSERT_TRUE(p.setXYZTag(kvlr_ColorProfileIF::eTag_wtpt, xyzColor(0.9505, 1.0, 1.089), &err));
    ASSERT_TRUE(p.getXYZTag(kvlr_ColorProfileIF::eTag_wtpt, xyz, &err));
    // 0.9505 * 65536 = 62291.968 is stored as 62292, so the value read back is slightly above the
    // one set.
    EXPECT_EQ(xyz.x, std::floor(0.9505 * 65536 + 0.5) / 65536);
    // Only the open profile changed, not its buffer.
    EXPECT_EQ(p.buffer(), toQ(made->bytes()));
    // The setters change tags that are present and refuse those that are not; neither of these two
    // is in the profile.
    EXPECT_FALSE(p.setXYZTag(kvlr_ColorProfileIF::eTag_lumi, xyz, &err));
    EXPECT_FALSE(p.setTRCTag(kvlr_ColorProfileIF::eTagID(CmsSig('n', 'o', 'n', 'e')), 1.0));
}

TEST(colorlib_icc_Profile, RawTagsSizeFirstAndTooSmallBuffersAreRefused)
{
    std::unique_ptr<CmsProfile> made = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    ASSERT_TRUE(made);
    const std::vector<uint8_t> targ = tagBytes("text", {'C', 'G', 'A', 'T', 'S', 0});
    ASSERT_EQ(made->writeTag(CmsSig('t', 'a', 'r', 'g'), targ.data(), targ.size()), CmsOk);
    kvlr_ColorProfile_OSX p(toQ(made->bytes()));
    const unsigned sig = kvlr_ColorProfileIF::eTag_targ;

    unsigned size = 0;
    int err = -1;
    // A null buffer asks for the size alone, which lets a caller allocate before the second call.
    ASSERT_TRUE(p.getProfileTag(sig, &size, nullptr, &err));
    EXPECT_EQ(size, targ.size());
    // One byte too short for the tag. The fill value in the first byte would be lost if the
    // refused call copied even part of the data.
    std::vector<uint8_t> buf(size - 1, 0xEE);
    unsigned small = unsigned(buf.size());
    EXPECT_FALSE(p.getProfileTag(sig, &small, buf.data(), &err));
    EXPECT_EQ(small, targ.size());  // the needed size
    EXPECT_EQ(err, CmsErrSmallBuffer);
    EXPECT_EQ(buf[0], 0xEE);
    buf.resize(size);
    ASSERT_TRUE(p.getProfileTag(sig, &size, buf.data(), &err));
    EXPECT_EQ(buf, targ);
    // A missing tag fails with err at 0, unlike getXYZTag, so callers must go by the return value
    // here.
    EXPECT_FALSE(p.getProfileTag(CmsSig('n', 'o', 'n', 'e'), &size, nullptr, &err));
    EXPECT_EQ(err, 0);
}

TEST(colorlib_icc_Profile, SetProfileTagWritesBackToFileOrBuffer)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/p.icc";
    std::unique_ptr<CmsProfile> made = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    ASSERT_TRUE(made && writeFile(path, made->bytes()));
    std::vector<uint8_t> text = tagBytes("text", {'h', 'e', 'l', 'l', 'o', 0});
    unsigned size = unsigned(text.size());

    kvlr_ColorProfile_OSX onFile(path);
    ASSERT_TRUE(onFile.setProfileTag(kvlr_ColorProfileIF::eTag_wofl, &size, text.data()));
    // A second object opened from the same path proves that the tag reached the disk and not just
    // the open profile.
    kvlr_ColorProfile_OSX reread(path);
    QString s;
    ASSERT_TRUE(reread.getTextTag(kvlr_ColorProfileIF::eTag_wofl, s));
    EXPECT_EQ(s, QStringLiteral("hello"));

    kvlr_ColorProfile_OSX inMemory(toQ(made->bytes()));
    ASSERT_TRUE(inMemory.setProfileTag(kvlr_ColorProfileIF::eTag_wofl, &size, text.data()));
    // Built from the buffer alone, so the tag is found only if the write updated those bytes too.
    // setXYZTag and setTRCTag, by contrast, leave the buffer as it was.
    kvlr_ColorProfile_OSX fromBuffer(inMemory.buffer());
    ASSERT_TRUE(fromBuffer.getTextTag(kvlr_ColorProfileIF::eTag_wofl, s));
    EXPECT_EQ(s, QStringLiteral("hello"));
    // Writing a tag changes the buffer and can move its storage, so the recorded address has to
    // follow or it would point at freed memory.
    EXPECT_EQ(inMemory.profileLoc().bufferAddress, inMemory.buffer().constData());

    // Swapping exchanges paths, bytes and references; both stay valid.
    kvlr_ColorProfile_OSX a(path);
    kvlr_ColorProfile_OSX b(toQ(made->bytes()));
    // Kept from before the swap, to show that the open profile itself changes hands and is not
    // opened again from the path.
    CmsProfile* refA = a.profileRef();
    swap(a, b);
    EXPECT_TRUE(a.isValid());
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b.path(), path);
    EXPECT_TRUE(a.path().isEmpty());
    EXPECT_EQ(b.profileRef(), refA);
    // The file gained a tag earlier in this test, so its bytes differ from these and the check can
    // tell the two sources apart.
    EXPECT_EQ(a.buffer(), toQ(made->bytes()));
}

// ---- Debian's profiles against ArgyllCMS and exiftool -----------------------

struct ToolValues {
    std::string description;
    // Signatures as the profile header stores them. A printed name that sigOfName does not know
    // becomes 0, which then fails the comparison.
    uint32_t cls = 0, space = 0, pcs = 0;
    // A tag has an entry only when the tool's output gave all three numbers; the comparison passes
    // over the others.
    std::map<std::string, std::vector<double>> xyz;  // wtpt, rXYZ, gXYZ, bXYZ
    std::map<std::string, std::vector<double>> curve; // rTRC...: table / 65535
    // A curve that is a lone exponent goes here and a sampled one goes into curve. The comparison
    // looks here first.
    std::map<std::string, double> gamma;
};

// Translates the words iccdump prints into header signatures, for example "Display" into 'mntr'.
uint32_t sigOfName(const std::string& n)
{
    static const std::map<std::string, uint32_t> names = {
        {"Input", kScnr}, {"Display", kMntr}, {"Output", CmsSig('p', 'r', 't', 'r')},
        {"Abstract", CmsSig('a', 'b', 's', 't')}, {"Color Space", kSpac}, {"Link", CmsSig('l', 'i', 'n', 'k')},
        {"RGB", kRgb}, {"Lab", CmsSig('L', 'a', 'b', ' ')}, {"XYZ", CmsSig('X', 'Y', 'Z', ' ')},
        {"Gray", kGray}, {"CMYK", CmsSig('C', 'M', 'Y', 'K')}};
    auto it = names.find(n);
    return it == names.end() ? 0 : it->second;
}

// Returns what follows the first '=' without surrounding spaces, so "Device Class = Display" gives
// "Display". Without an '=', npos + 1 wraps to 0 and the whole line is used; a blank rest gives an
// empty string.
std::string afterEquals(const std::string& line)
{
    std::string v = line.substr(line.find('=') + 1);
    v.erase(0, v.find_first_not_of(' '));
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
}

ToolValues fromIccdump(const std::string& file)
{
    // One full dump; each tag's block starts with its "sig" line.
    ToolValues t;
    // The quotes keep a path with spaces together as one shell word, and the tool's messages are
    // dropped so that only the dump is parsed.
    std::istringstream in(run("iccdump -v3 '" + file + "' 2>/dev/null"));
    // Names the block being read and stays empty while the header lines pass; together with ascii
    // it is the whole state of the parser.
    std::string tag;
    bool ascii = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Device Class") != std::string::npos) {
            t.cls = sigOfName(afterEquals(line));
        } else if (tag.empty() && line.find("Color Space  =") != std::string::npos) {
            // Accepted only before the first tag block, so a similar line inside a tag cannot
            // replace the header's value.
            t.space = sigOfName(afterEquals(line));
        } else if (line.find("Conn. Space") != std::string::npos) {
            t.pcs = sigOfName(afterEquals(line));
        } else if (line.compare(0, 11, "  sig      ") == 0) {
            // Takes exactly four characters after the opening quote, so a signature that ends in a
            // space keeps it. A new block also ends any description text still being read.
            tag = line.substr(line.find('\'') + 1, 4);
            ascii = false;
        } else if (tag == "desc" && line.find("ASCII data") != std::string::npos) {
            ascii = true;
        } else if (ascii && line.compare(0, 6, "    0x") == 0) {
            // Cuts the offset and the first ": " from the line and appends the rest, which joins a
            // description that spans several lines.
            t.description += line.substr(line.find(": ") + 2);
        } else if (ascii) {
            // The first line without an offset ends the text, so later offset lines of the same
            // tag are not added to it.
            ascii = false;
        } else if ((tag == "wtpt" || tag == "rXYZ" || tag == "gXYZ" || tag == "bXYZ")
                   && line.compare(0, 8, "    0:  ") == 0) {
            // "    0:  x, y, z"
            const char* p = line.c_str() + 8;
            const char* end = p;
            double v[3];
            int n = 0;
            for (; n < 3; ++n) {
                // The parser moves end to where it stopped; if end is still at p, no number was
                // there and the loop gives up.
                v[n] = testnum::parse(p, &end);
                if (end == p)
                    break;
                // Steps over the comma between numbers; after the last one there is none to skip.
                p = *end == ',' ? end + 1 : end;
            }
            // A line with fewer than three numbers is dropped, so later code can index all three
            // without a check.
            if (n == 3)
                t.xyz[tag] = {v[0], v[1], v[2]};
        } else if (tag.size() == 4 && tag.compare(1, 3, "TRC") == 0) {
            // "Curve is gamma of g" or the entries as "   i:  v"
            const size_t colon = line.find(':');
            if (line.find("Curve is gamma of") != std::string::npos) {
                // The exponent is the last word of the line, so the search runs from the end.
                t.gamma[tag] = testnum::parse(line.c_str() + line.rfind(' ') + 1);
            } else if (line.find("No.") == std::string::npos && colon != std::string::npos && colon > 0
                       && line.find_first_not_of(" 0123456789") == colon) {
                // Only blanks and digits may stand before the colon to get here, which keeps
                // captions out: "   12:  0.5" is entry 0.5. The index is not used, because entries
                // are taken in printed order.
                const char* end = nullptr;
                const double v = testnum::parse(line.c_str() + colon + 1, &end);
                if (end != line.c_str() + colon + 1)
                    t.curve[tag].push_back(v);
            }
        }
    }
    return t;
}

// exiftool over all files at once (three runs): header fields, colorants,
// the first description record and the raw tone-curve tags.
std::map<std::string, ToolValues> fromExiftool(const std::vector<std::string>& files)
{
    // Both passes below add to this map, so the file name in the verbose listing and SourceFile in
    // the JSON have to be the same string.
    std::map<std::string, ToolValues> out;
    if (files.empty())
        return out;
    std::string list;
    for (const std::string& f : files)
        list += " '" + f + "'";

    // The verbose listing shows the first description record first; bytes
    // outside ASCII appear as dots.
    std::istringstream verbose(run("exiftool -v2" + list + " 2>/dev/null"));
    std::string current;
    for (std::string line; std::getline(verbose, line);) {
        if (line.compare(0, 9, "======== ") == 0) {
            current = line.substr(9);
            continue;
        }
        // The first description found for a file is kept and later ones are ignored. The text
        // starts 21 characters on, the length of the searched words.
        const size_t at = line.find("ProfileDescription = ");
        if (at != std::string::npos && out[current].description.empty())
            out[current].description = line.substr(at + 21);
    }

    // With -n the header fields come as raw signatures such as "mntr" and not as words, -b
    // includes the binary curve tags, and -j puts everything into one JSON array with an object
    // per file.
    const QByteArray json = QByteArray::fromStdString(
        run("exiftool -j -n -b -ProfileClass -ColorSpaceData -ProfileConnectionSpace -MediaWhitePoint "
            "-RedMatrixColumn -GreenMatrixColumn -BlueMatrixColumn -RedTRC -GreenTRC -BlueTRC" + list + " 2>/dev/null"));
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    auto sig = [](const QString& s) {
        // Pads to the four bytes of a signature, so "Lab" becomes "Lab " with its space. A missing
        // field gives four spaces, and indexing stays within the array.
        const QByteArray b = s.toLatin1().leftJustified(4, ' ');
        return CmsSig(b[0], b[1], b[2], b[3]);
    };
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        ToolValues& t = out[o.value("SourceFile").toString().toStdString()];
        t.cls = sig(o.value("ProfileClass").toString());
        t.space = sig(o.value("ColorSpaceData").toString());
        t.pcs = sig(o.value("ProfileConnectionSpace").toString());
        const std::pair<const char*, const char*> xyzKeys[] = {
            {"wtpt", "MediaWhitePoint"}, {"rXYZ", "RedMatrixColumn"}, {"gXYZ", "GreenMatrixColumn"},
            {"bXYZ", "BlueMatrixColumn"}};
        for (const auto& k : xyzKeys) {
            // The three numbers arrive in one string separated by spaces. An absent tag splits
            // into an empty list and therefore gets no entry.
            const QStringList parts = o.value(k.second).toString().split(' ', Qt::SkipEmptyParts);
            if (parts.size() == 3)
                t.xyz[k.first] = {parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble()};
        }
        // Tone curves come raw (base64); a 'curv' is decoded here.
        const std::pair<const char*, const char*> trcKeys[] = {
            {"rTRC", "RedTRC"}, {"gTRC", "GreenTRC"}, {"bTRC", "BlueTRC"}};
        for (const auto& k : trcKeys) {
            QString value = o.value(k.second).toString();
            // An absent tag gives an empty string and ends here too, which leaves the curve out of
            // the comparison.
            if (!value.startsWith("base64:"))
                continue;
            const QByteArray raw = QByteArray::fromBase64(value.mid(7).toLatin1());
            // Twelve bytes hold the type, the reserved bytes and the count that is read next.
            // Parametric curves have another type and are passed over.
            if (raw.size() < 12 || !raw.startsWith("curv"))
                continue;
            const uint8_t* b = reinterpret_cast<const uint8_t*>(raw.constData());
            const uint32_t n = CmsGetU32(b + 8);
            // A lone entry is an exponent with eight fraction bits, so 563 becomes 2.19921875. A
            // count of 0 adds to neither map.
            if (n == 1)
                t.gamma[k.first] = CmsGetU16(b + 12) / 256.0;
            // The size test ends the loop where the data ends, even when the count promises more
            // entries.
            for (uint32_t i = 0; n > 1 && i < n && 12 + 2 * i + 2 <= uint32_t(raw.size()); ++i)
                t.curve[k.first].push_back(CmsGetU16(b + 12 + 2 * i) / 65535.0);
        }
    }
    return out;
}

// Works on UTF-8 bytes and not on letters: an e with an acute accent is two bytes and becomes two
// dots. This brings a description into the form that exiftool's verbose listing prints.
std::string dotted(const QString& s)
{
    std::string out = s.toStdString();
    for (char& c : out) {
        if (uint8_t(c) >= 0x80)
            c = '.';
    }
    return out;
}

TEST(colorlib_icc_Debian, ProfilesReadAsArgyllAndExiftoolPrintThem)
{
    // A missing tool fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    ASSERT_TRUE(haveTool("iccdump")) << "iccdump is missing: install the Debian package argyll";
    ASSERT_TRUE(haveTool("exiftool")) << "exiftool is missing: install the Debian package libimage-exiftool-perl";
    QStringList files;
    // The search does not go into subfolders, which is why the colord folder is named on its own.
    const QString folders[] = {"/usr/share/color/icc", "/usr/share/color/icc/colord", "/usr/share/color/argyll/ref"};
    for (const QString& f : folders) {
        for (const QFileInfo& fi : QDir(f).entryInfoList({"*.icc", "*.icm", "*.ICM"}, QDir::Files))
            files << fi.absoluteFilePath();
    }
    // Without this floor an empty set of folders would let the loops below pass with nothing
    // compared.
    ASSERT_GT(files.size(), 40);
    std::vector<std::string> v4Files;
    for (const QString& file : files) {
        kvlr_ColorProfile_OSX p(file);
        CmsHeader h;
        // The top byte is the major version: 0x04300000 >> 24 is 4. These files are gathered first
        // so that exiftool starts for all of them together and not once per file.
        if (p.getHeader(&h) && (h.version >> 24) != 2)
            v4Files.push_back(file.toStdString());
    }
    const std::map<std::string, ToolValues> v4Values = fromExiftool(v4Files);
    int v2 = 0, v4 = 0, compared = 0;
    const char* xyzTags[] = {"wtpt", "rXYZ", "gXYZ", "bXYZ"};
    const kvlr_ColorProfileIF::eTagID xyzIds[] = {kvlr_ColorProfileIF::eTag_wtpt, kvlr_ColorProfileIF::eTag_rXYZ,
                                                  kvlr_ColorProfileIF::eTag_gXYZ, kvlr_ColorProfileIF::eTag_bXYZ};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        kvlr_ColorProfile_OSX p(file);
        ASSERT_TRUE(p.isValid());
        CmsHeader h;
        ASSERT_TRUE(p.getHeader(&h));
        const bool version2 = (h.version >> 24) == 2;
        // iccdump runs once per version 2 file, while the other values were read in advance. at()
        // throws for a file exiftool did not report, which fails the test instead of comparing
        // with empty values.
        const ToolValues t = version2 ? fromIccdump(file.toStdString()) : v4Values.at(file.toStdString());
        (version2 ? v2 : v4)++;

        if (version2)
            EXPECT_EQ(p.description().toStdString(), t.description);
        else
            EXPECT_EQ(dotted(p.description()), t.description);
        EXPECT_EQ(uint32_t(p.profileClass()), t.cls);
        EXPECT_EQ(uint32_t(p.dataColorSpace()), t.space);
        EXPECT_EQ(uint32_t(p.profileConnectionSpace()), t.pcs);
        // iccdump prints 8 decimals, exiftool 5 significant digits.
        const double tol = version2 ? 1e-7 : 1e-5;
        for (int i = 0; i < 4; ++i) {
            // Only what the tool printed is compared. The count of comparisons is checked at the
            // end, so a parser that finds nothing cannot pass.
            auto it = t.xyz.find(xyzTags[i]);
            xyzColor xyz;
            if (it == t.xyz.end()) {
                continue;
            }
            ASSERT_TRUE(p.getXYZTag(xyzIds[i], xyz)) << xyzTags[i];
            EXPECT_NEAR(xyz.x, it->second[0], tol) << xyzTags[i];
            EXPECT_NEAR(xyz.y, it->second[1], tol) << xyzTags[i];
            EXPECT_NEAR(xyz.z, it->second[2], tol) << xyzTags[i];
            ++compared;
        }
        if (t.xyz.count("rXYZ")) {
            xyzColor rgb[3];
            ASSERT_TRUE(p.getColorants(rgb));
            // Pins the order of the array: element 1 is green, between red and blue.
            EXPECT_NEAR(rgb[1].y, t.xyz.at("gXYZ")[1], tol);
        }
        const char* trcTags[] = {"rTRC", "gTRC", "bTRC"};
        const kvlr_ColorProfileIF::eTagID trcIds[] = {kvlr_ColorProfileIF::eTag_rTRC, kvlr_ColorProfileIF::eTag_gTRC,
                                                      kvlr_ColorProfileIF::eTag_bTRC};
        for (int i = 0; i < 3; ++i) {
            std::vector<int> table;
            double gamma = 0;
            // An exponent has to leave the table empty; that is how a caller tells it from a
            // sampled curve.
            if (t.gamma.count(trcTags[i])) {
                ASSERT_TRUE(p.getTRCTag(trcIds[i], table, &gamma)) << trcTags[i];
                EXPECT_NEAR(gamma, t.gamma.at(trcTags[i]), 1e-6) << trcTags[i];
                EXPECT_TRUE(table.empty());
                ++compared;
            } else if (t.curve.count(trcTags[i])) {
                ASSERT_TRUE(p.getTRCTag(trcIds[i], table, &gamma)) << trcTags[i];
                const std::vector<double>& expected = t.curve.at(trcTags[i]);
                ASSERT_EQ(table.size(), expected.size()) << trcTags[i];
                // Table entries are integers from 0 to 65535 and the tools' values are scaled to
                // 1, so 32768 is compared as about 0.50001. ASSERT ends the test at the first
                // wrong entry, which spares a message for each of a long table.
                for (size_t k = 0; k < table.size(); ++k)
                    ASSERT_NEAR(table[k] / 65535.0, expected[k], 1e-7) << trcTags[i] << " " << k;
                ++compared;
            }
        }
    }
    // These floors fail the test when either version group is nearly absent or the tools' output
    // no longer parses.
    EXPECT_GT(v2, 10);
    EXPECT_GT(v4, 10);
    EXPECT_GT(compared, 150);
}

// ---- installed profiles and folders ---------------------------------------

QString userFolder() { return gHome->path() + "/.local/share/icc/"; }

TEST(colorlib_icc_Folders, FoldersFollowHomeAndAreLookedUpOnce)
{
    EXPECT_EQ(kvlr_ColorProfile_OSX::profileBasePath_User(), userFolder());
    // A value that is no known domain falls back to the user folder.
    EXPECT_EQ(kvlr_ColorProfile_OSX::profileBasePath(kvlr_ColorProfileIF::eProfileDomain(7)), userFolder());
    EXPECT_EQ(kvlr_ColorProfile_OSX::profileBasePath_System(), QStringLiteral("/usr/share/color/icc/"));
    EXPECT_EQ(kvlr_ColorProfile_OSX::profileBasePath(kvlr_ColorProfileIF::ePD_System),
              QStringLiteral("/usr/share/color/icc/"));
    char buf[512];
    // This form returns 0 for success and writes the path without the final slash that the QString
    // form has.
    ASSERT_EQ(kvlr_ColorProfile_OSX::profileBasePath(2, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "/usr/share/color/icc");
    // Five bytes cannot hold the path, and the caller has to learn that from a nonzero result.
    EXPECT_NE(kvlr_ColorProfile_OSX::profileBasePath(2, buf, 5), 0);

    // Filled safely from several threads, then never looked up again.
    std::vector<QString> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes to its own element and the vector is not resized meanwhile, so the
    // captured references stay valid and need no lock.
    for (QString& s : seen)
        threads.emplace_back([&s] { s = kvlr_ColorProfile_OSX::profileBasePath_Local() + kvlr_ColorProfile_OSX::profileBasePath_User(); });
    // The results may be read only after the joins, and a std::thread destroyed while still
    // joinable would end the process.
    for (auto& t : threads)
        t.join();
    for (const QString& s : seen)
        EXPECT_EQ(s, seen[0]);
    qputenv("HOME", "/elsewhere");
    EXPECT_EQ(kvlr_ColorProfile_OSX::profileBasePath_User(), userFolder());
    // Put back for the tests that run later in the same process.
    qputenv("HOME", QFile::encodeName(gHome->path()));
}

TEST(colorlib_icc_Folders, ListsAreFilteredAndSortedByName)
{
    const QString dir = userFolder() + "listing/";
    ASSERT_TRUE(QDir().mkpath(dir));
    // A space of 0 keeps the RGB of the base profile; any other value replaces the header field.
    auto install = [&](const QString& name, uint32_t cls, const std::vector<uint8_t>& desc, uint32_t space = 0) {
        std::unique_ptr<CmsProfile> p = makeProfile(cls, desc);
        // An ASSERT inside a lambda leaves only the lambda. The test itself runs on, with the
        // failure already recorded.
        ASSERT_TRUE(p);
        if (space) {
            CmsHeader h = p->header();
            h.dataColorSpace = space;
            // LittleCMS still opens it: the header alone changed.
            ASSERT_EQ(p->setHeader(h), CmsOk);
        }
        ASSERT_TRUE(writeFile(dir + name, p->bytes()));
    };
    install("b.icc", kScnr, descTag("Same Name", 10));
    install("a.icc", kScnr, descTag("Same Name", 10));
    // Has an empty description, so its list name comes from the file name up to the first dot:
    // "My.Profile.icc" is listed as "My".
    install("My.Profile.icc", kScnr, descTag("", 0));
    install("gray.icc", kScnr, descTag("Grey Input", 11), kGray);
    install("display.icc", kMntr, descTag("A Display", 10));
    install("space.icc", kSpac, descTag("A Space", 8));
    ASSERT_TRUE(writeFile(dir + "notes.txt", std::vector<uint8_t>(300, 'x')));

    // The lists can also hold profiles from other folders of the machine, so only entries below
    // this test's folder are kept, with the folder cut off.
    auto mine = [&](const kvlr_ColorProfileIF::ProfileList& list) {
        std::vector<std::pair<QString, QString>> out;
        for (const auto& e : list) {
            if (e.path.startsWith(dir))
                out.push_back({e.name, e.path.mid(dir.size())});
        }
        return out;
    };
    using V = std::vector<std::pair<QString, QString>>;
    // Equal names put b.icc before a.icc, so ties do not follow ascending paths. The text file is
    // absent, and an empty filter lets gray and RGB through alike.
    EXPECT_EQ(mine(kvlr_ColorProfile_OSX::getInputProfileList({})),
              (V{{"Grey Input", "gray.icc"}, {"My", "My.Profile.icc"}, {"Same Name", "b.icc"}, {"Same Name", "a.icc"}}));
    EXPECT_EQ(mine(kvlr_ColorProfile_OSX::getInputProfileList({kvlr_ColorProfileIF::eCS_RGB})),
              (V{{"My", "My.Profile.icc"}, {"Same Name", "b.icc"}, {"Same Name", "a.icc"}}));
    // This list takes in display profiles as well as those of the color space class.
    EXPECT_EQ(mine(kvlr_ColorProfile_OSX::getColorSpaceProfileList({})),
              (V{{"A Display", "display.icc"}, {"A Space", "space.icc"}}));
    EXPECT_TRUE(mine(kvlr_ColorProfile_OSX::getOutputProfileList({})).empty());

    // The whole list is sorted and every entry has the asked class.
    const auto all = kvlr_ColorProfile_OSX::getInputProfileList({});
    for (auto it = all.begin(); it != all.end(); ++it) {
        auto next = std::next(it);
        if (next != all.end()) {
            // Asks only that the next name is not smaller, because equal names may stand side by
            // side.
            EXPECT_FALSE(next->name < it->name);
        }
        kvlr_ColorProfile_OSX p(it->path);
        // Listing reads less of a file than opening does, so an entry that does not open is passed
        // over here.
        if (p.isValid()) {
            EXPECT_EQ(p.profileClass(), kvlr_ColorProfileIF::ePC_Input) << it->path.toStdString();
        }
    }
    const QStringList paths = kvlr_ColorProfile_OSX::getProfilePathList({kScnr}, {});
    // Unlike the lists above, this one holds bare paths and is ordered by path, not by
    // description.
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    EXPECT_TRUE(paths.contains(dir + "a.icc"));
}

// The list reads a profile's header, tag table and description alone: a
// profile cut short or whose tag table points past its end is not listed,
// and a 500 MB profile is listed by its description without being read.
TEST(colorlib_icc_Folders, DamagedProfilesAreNotListed)
{
    const QString dir = userFolder() + "damaged/";
    ASSERT_TRUE(QDir().mkpath(dir));
    std::unique_ptr<CmsProfile> whole = makeProfile(kScnr, descTag("Whole", 6));
    std::unique_ptr<CmsProfile> large = makeProfile(kScnr, descTag("Large", 6));
    ASSERT_TRUE(whole && large);
    const std::vector<uint8_t>& bytes = whole->bytes();
    ASSERT_TRUE(writeFile(dir + "whole.icc", bytes));
    // The header still declares the full size, so the half that remains contradicts it.
    ASSERT_TRUE(writeFile(dir + "cut.icc", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)));
    std::vector<uint8_t> pastEnd = bytes;
    // The offset field is at byte 136: the 128-byte header, the 4-byte tag count and the 4-byte
    // signature come before it.
    CmsPutU32(pastEnd.data() + 128 + 4 + 4, uint32_t(bytes.size()));  // first tag's offset: the end
    ASSERT_TRUE(writeFile(dir + "past-end.icc", pastEnd));
    std::vector<uint8_t> declared = large->bytes();
    const uint32_t largeSize = 500u << 20;
    // The size in the header and the length of the file must agree for the profile to count as
    // whole, so both are set to 500 * 1048576 = 524288000 bytes.
    CmsPutU32(declared.data(), largeSize);
    ASSERT_TRUE(writeFile(dir + "large.icc", declared));
    {
        QFile file(dir + "large.icc");
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Moves the end of the file without writing data, so on file systems with sparse files it
        // takes up little disk space.
        ASSERT_TRUE(file.resize(largeSize));
    }

    std::vector<std::pair<QString, QString>> listed;
    for (const auto& e : kvlr_ColorProfile_OSX::getInputProfileList({})) {
        if (e.path.startsWith(dir))
            listed.push_back({e.name, e.path.mid(dir.size())});
    }
    using V = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(listed, (V{{"Large", "large.icc"}, {"Whole", "whole.icc"}}));
    // Removed at once, so that lists made later in this process do not find these files.
    QDir(dir).removeRecursively();
}

TEST(colorlib_icc_Folders, DefaultAndNamedProfiles)
{
    // The create functions hand over a new object that the caller has to delete, hence the smart
    // pointer.
    std::unique_ptr<kvlr_ColorProfile_OSX> xyz(kvlr_ColorProfile_OSX::createXYZProfile());
    ASSERT_TRUE(xyz && xyz->isValid());
    EXPECT_EQ(xyz->dataColorSpace(), kvlr_ColorProfileIF::eCS_XYZ);
    std::unique_ptr<kvlr_ColorProfile_OSX> lab(kvlr_ColorProfile_OSX::createLabProfile());
    ASSERT_TRUE(lab && lab->isValid());
    EXPECT_EQ(lab->profileConnectionSpace(), kvlr_ColorProfileIF::eCS_Lab);

    // A missing override file falls back to the default profile; a file
    // that is no profile gives an invalid object.
    QTemporaryDir dir;
    // The override is shared by the whole process, so it has to be cleared again before the
    // default paths are checked.
    kvlr_ColorProfile_OSX::setOverride_XYZ_Profile_Path(dir.path() + "/missing.icc");
    xyz.reset(kvlr_ColorProfile_OSX::createXYZProfile());
    ASSERT_TRUE(xyz && xyz->isValid());
    ASSERT_TRUE(writeFile(dir.path() + "/junk.icc", std::vector<uint8_t>(500, 1)));
    kvlr_ColorProfile_OSX::setOverride_XYZ_Profile_Path(dir.path() + "/junk.icc");
    xyz.reset(kvlr_ColorProfile_OSX::createXYZProfile());
    // Holds for a null result as well as for an object that is not valid.
    EXPECT_FALSE(xyz && xyz->isValid());
    // An empty string lifts the override. Otherwise profileXYZPath would not name the default file
    // in the table below.
    kvlr_ColorProfile_OSX::setOverride_XYZ_Profile_Path(QString());
    kvlr_ColorProfile_OSX::setOverride_LAB_Profile_Path("/no/such/lab.icc");
    // The path comes back as it was set, with no check that such a file exists.
    EXPECT_EQ(kvlr_ColorProfile_OSX::profileLabPath(), QStringLiteral("/no/such/lab.icc"));
    kvlr_ColorProfile_OSX::setOverride_LAB_Profile_Path(QString());

    // Named standard profiles are files made by LittleCMS.
    struct Named {
        QString path;
        const char* fileName;
        const char* description;
    };
    // The path functions run while this table is built, so both overrides have to be lifted before
    // it.
    const Named named[] = {
        {kvlr_ColorProfile_OSX::profileSRGBPath(), "sRGB Profile.icc", "sRGB Profile"},
        {kvlr_ColorProfile_OSX::profileAdobeRGBPath(), "AdobeRGB1998.icc", "AdobeRGB1998"},
        {kvlr_ColorProfile_OSX::profileGenericRGBPath(), "Generic RGB Profile.icc", "Generic RGB Profile"},
        {kvlr_ColorProfile_OSX::profileLabPath(), "Generic Lab Profile.icc", "Generic Lab Profile"},
        {kvlr_ColorProfile_OSX::profileXYZPath(), "Generic XYZ Profile.icc", "Generic XYZ Profile"},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.fileName);
        EXPECT_EQ(QFileInfo(n.path).fileName(), QString::fromLatin1(n.fileName));
        kvlr_ColorProfile_OSX p(n.path);
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(p.description(), QString::fromLatin1(n.description));
    }
    // Only the name is checked for this one; the profile is not opened.
    EXPECT_TRUE(kvlr_ColorProfile_OSX::profileIsoCoatedCMYKPath().endsWith("ISOcoated_v2_kor.ICC"));

    // The made Adobe RGB space has the colorants Debian's copy has.
    if (haveTool("exiftool")) {
        const std::string debian = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
        const ToolValues ref = fromExiftool({debian}).at(debian);
        kvlr_ColorProfile_OSX adobe(kvlr_ColorProfile_OSX::profileAdobeRGBPath());
        double m[3][3];
        ASSERT_TRUE(adobe.getColorants(m));
        // The matrix has the colorants as columns and X, Y, Z as rows, so the column picks the tag
        // and the row the number within it.
        for (int c = 0; c < 3; ++c) {
            const char* tags[] = {"rXYZ", "gXYZ", "bXYZ"};
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(m[r][c], ref.xyz.at(tags[c])[size_t(r)], 2e-3) << tags[c] << r;
        }
    }

    // No display, no file path of a display profile.
    QString path = QStringLiteral("unchanged");
    int err = 0;
    // A failed call must leave the caller's path as it was.
    EXPECT_FALSE(kvlr_ColorProfile_OSX::getSysProfile(0, &path, &err));
    EXPECT_EQ(path, QStringLiteral("unchanged"));
    // With no display profile to be had, this still gives a usable object: it falls back to sRGB
    // and not to null.
    std::unique_ptr<kvlr_ColorProfile_OSX> sys(kvlr_ColorProfile_OSX::createSysProfile());
    ASSERT_TRUE(sys && sys->isValid());
    EXPECT_EQ(sys->description(), QStringLiteral("sRGB Profile"));
}

} // namespace
