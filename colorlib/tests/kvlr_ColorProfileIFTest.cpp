/*
 * Checks the colour profile classes through their common interface: signature and channel tables,
 * the operations the base class builds on tag access, the factories, and the folder lookups.
 * Base-class tests fill the maps of a fake profile, call one public operation and compare the
 * result with hand-made values. Factory and real-profile tests read profiles installed on the
 * system instead, and fail when those are absent. A global environment redirects the home and data
 * folders before the first test runs, so the folder tests create and delete files only under a
 * temporary directory.
 */
#include "kvlr_ColorProfile.h"
#include "kvlr_ColorProfileDCP.h"
#include "kvlr_ColorProfileIF.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using IF = kvlr_ColorProfileIF;
using xyz = kvlr_ColorimetryIF::xyzColor;

// Both folders must be present on the test machine. The tests that read them assert on what they
// find, so a missing package shows up as a failure and not as a skipped test.
const char* const kRealDcpFolder = "/usr/share/rawtherapee/dcpprofiles";
const char* const kIccFolder = "/usr/share/color/icc";

// Points HOME and XDG_DATA_HOME at a temporary folder before any folder lookup.
class TempHome : public ::testing::Environment
{
public:
    // Runs once before the first test. A failed assertion here is fatal, which keeps GoogleTest
    // from running the tests against the real home folder.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("HOME", m_dir.path().toUtf8());
        // QStandardPaths prefers the XDG variables to HOME, so a value inherited from the user's
        // session would win if only HOME were changed.
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + QStringLiteral("/config")).toUtf8());
    }
    // Reads the variable back instead of storing the path, so the value is right only after SetUp
    // has run.
    static QString dataHome() { return QString::fromUtf8(qgetenv("XDG_DATA_HOME")); }

private:
    // Lives as long as the environment object; its destructor removes the folder with whatever the
    // tests left in it.
    QTemporaryDir m_dir;
};

// Initialising this variable registers the environment before RUN_ALL_TESTS. GoogleTest takes
// ownership and deletes the object, so it must not be deleted here.
const ::testing::Environment* const kTempHome = ::testing::AddGlobalTestEnvironment(new TempHome);

// Packs four characters into a big-endian signature, the first one in the top byte: "RGB " gives
// 0x52474220. The string needs at least four characters, so short codes are padded with spaces.
quint32 sig(const char* s)
{
    // The quint8 step stops a negative char from being sign-extended and setting the bits of the
    // other characters.
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
         | quint32(quint8(s[3]));
}

// An ICC profile whose tags are given by the test, for the operations the base class answers.
class FakeIcc : public kvlr_ColorProfile
{
public:
    // The maps are keyed by tag signature. An absent key means the profile lacks that tag, which
    // is how tests set up the failure cases.
    std::map<unsigned, QString> texts;
    std::map<unsigned, xyz> xyzTags;
    std::map<unsigned, std::vector<int>> curves;
    // An entry here wins over one in curves for the same tag, see getTRCTag.
    std::map<unsigned, double> gammas;
    // The profile's contents as buffer() hands them out. The save test sets either this or file,
    // or neither, to choose where the data comes from.
    QByteArray bytes;
    QString file;

    bool isValid() const override { return true; }
    eColorSpace dataColorSpace() const override { return eCS_RGB; }
    eColorSpace profileConnectionSpace() const override { return eCS_XYZ; }
    eProfileClass profileClass() const override { return ePC_Input; }
    QString description() const override { return QString(); }
    QByteArray buffer() const override { return bytes; }
    QString path() const override { return file; }
    bool getMatrixTag(eTagID, double (*)[3]) const override { return false; }
    bool getTextTag(eTagID tag, QString& text) const override
    {
        auto it = texts.find(tag);
        if (it == texts.end())
            return false;
        text = it->second;
        return true;
    }
    // Reports 1 through err for a missing tag and 0 for a found one; out keeps its old value on a
    // miss.
    bool getXYZTag(eTagID tag, xyz& out, int* err) const override
    {
        auto it = xyzTags.find(tag);
        if (err)
            *err = it == xyzTags.end() ? 1 : 0;
        if (it == xyzTags.end())
            return false;
        out = it->second;
        return true;
    }
    // The setters refuse everything, so a test changes tags by writing to the maps directly.
    bool setXYZTag(eTagID, xyz const&, int*) override { return false; }
    bool getTRCTag(eTagID tag, std::vector<int>& table, double* gamma) const override
    {
        // Both outputs are reset first, so a miss leaves an empty table and gamma 0. A true result
        // with an empty table stands for a pure gamma curve, while a filled table comes with gamma
        // 0 and leaves the estimate to the base class.
        table.clear();
        if (gamma)
            *gamma = 0.0;
        auto g = gammas.find(tag);
        if (g != gammas.end()) {
            if (gamma)
                *gamma = g->second;
            return true;
        }
        auto c = curves.find(tag);
        if (c == curves.end())
            return false;
        table = c->second;
        return true;
    }
    bool setTRCTag(eTagID, double) override { return false; }
    bool getProfileTag(unsigned, unsigned*, void*, int*) override { return false; }
    bool setProfileTag(unsigned, unsigned*, void*, int*) override { return false; }
};

// Builds an n-entry curve from 0 to 65535 that follows CIE lightness; n must be at least 2 because
// of the division by n - 1. With n = 256, entry 1 has L = 0.392, y = 0.000434 and the value 28.45,
// stored as 28.
std::vector<int> lstarTable(int n)
{
    std::vector<int> t(n);
    for (int j = 0; j < n; ++j) {
        // CIE lightness L = 100 u back to luminance.
        const double L = 100.0 * j / (n - 1);
        // The two branches meet at L = 8. With 256 entries, index 20 (L = 7.84) is still on the
        // straight part and index 21 (L = 8.24) is on the cubic.
        const double y = L > 8.0 ? std::pow((L + 16.0) / 116.0, 3.0) : L / 903.2962962962963;
        t[j] = static_cast<int>(std::floor(65535.0 * y + 0.5));
    }
    return t;
}

// Gives an empty array when the file can't be opened, so a comparison with non-empty expected
// bytes also catches a missing file.
QByteArray readFile(QString const& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening write-only truncates, so existing contents are replaced. A partial or failed write
// returns a count other than the size and gives false.
bool writeFile(QString const& path, QByteArray const& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Sorting by name makes the choice repeatable on one machine. An empty string means that the
// folder or its profiles are missing, and the caller has to check for it.
QString firstRealDcp()
{
    const QStringList names =
        QDir(QString::fromLatin1(kRealDcpFolder)).entryList(QStringList() << "*.dcp", QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : QString::fromLatin1(kRealDcpFolder) + "/" + names.first();
}

} // namespace

TEST(ProfileColorSpaces, TableOfChannels)
{
    struct Row {
        const char* code;
        int channels;
        bool multi;
    };
    // The digit in the nCLR codes is hexadecimal, so "ACLR" has 10 channels and "FCLR" 15. CMYK
    // has more than three channels and still isn't a multi-channel space. Blank, "HSV " and "MCH9"
    // cover the codes that must give 0.
    const Row rows[] = { { "GRAY", 1, false }, { "RGB ", 3, false }, { "Lab ", 3, false }, { "XYZ ", 3, false },
                         { "CMY ", 3, false }, { "CMYK", 4, false }, { "5CLR", 5, true },  { "9CLR", 9, true },
                         { "ACLR", 10, true }, { "FCLR", 15, true }, { "MCH5", 5, true },  { "MCH7", 7, true },
                         { "MCH8", 8, true },  { "    ", 0, false }, { "HSV ", 0, false }, { "MCH9", 0, false } };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.code);
        const auto space = static_cast<IF::eColorSpace>(sig(r.code));
        EXPECT_EQ(IF::colorChannelsFromSpace(space), r.channels);
        EXPECT_EQ(IF::isMultiChannelSpace(space), r.multi);
    }
    // The enumeration holds the big-endian signatures.
    EXPECT_EQ(IF::eCS_Lab, sig("Lab "));
    EXPECT_EQ(IF::eCS_MCH6, sig("MCH6"));
    EXPECT_EQ(IF::ePC_ColorSpace, sig("spac"));
    EXPECT_EQ(IF::eTag_targ, sig("targ"));

    // One answer is given only for 1 channel and for the nCLR counts. Three channels fit four
    // spaces and give the blank code; 4 gives it too, although the set version below answers CMYK.
    // Negative and too large counts are blank as well.
    const std::pair<int, const char*> single[] = { { 0, "    " }, { 1, "GRAY" }, { 2, "    " }, { 3, "    " },
                                                    { 4, "    " }, { 5, "5CLR" }, { 9, "9CLR" }, { 10, "ACLR" },
                                                    { 15, "FCLR" }, { 16, "    " }, { -3, "    " } };
    for (auto const& s : single)
        EXPECT_EQ(IF::colorSpaceFromChannels(s.first), sig(s.second)) << s.first;

    using Set = std::set<IF::eColorSpace>;
    auto set = [](std::initializer_list<const char*> codes) {
        Set s;
        for (const char* c : codes)
            s.insert(static_cast<IF::eColorSpace>(sig(c)));
        return s;
    };
    EXPECT_EQ(IF::colorSpacesFromChannels(0), set({ "    " }));
    EXPECT_EQ(IF::colorSpacesFromChannels(1), set({ "GRAY" }));
    EXPECT_EQ(IF::colorSpacesFromChannels(2), set({ "    " }));
    EXPECT_EQ(IF::colorSpacesFromChannels(3), set({ "XYZ ", "Lab ", "RGB ", "CMY " }));
    EXPECT_EQ(IF::colorSpacesFromChannels(4), set({ "CMYK" }));
    // Counts 5 to 8 have two families of codes, so 6 must give both; 9 gives a single code because
    // "MCH9" is no known space.
    EXPECT_EQ(IF::colorSpacesFromChannels(6), set({ "MCH6", "6CLR" }));
    EXPECT_EQ(IF::colorSpacesFromChannels(9), set({ "9CLR" }));
    EXPECT_EQ(IF::colorSpacesFromChannels(12), set({ "CCLR" }));
    EXPECT_EQ(IF::colorSpacesFromChannels(16), set({ "    " }));
}

TEST(ProfileBase, PrivateData)
{
    FakeIcc p;
    EXPECT_TRUE(p.privateData().isEmpty());
    p.texts[IF::eTag_wofl] = QStringLiteral("abc");
    // The length is passed explicitly because the text holds zero bytes, at which a plain C string
    // would end: 10 + 1 + 4 + 1 + 3 = 19.
    EXPECT_EQ(p.privateData(), QByteArray("Korvelmark\0wofl\0abc", 19));
    p.texts[IF::eTag_targ] = QString::fromUtf8("chart \xc3\xa9");
    p.texts[IF::eTag_Exif] = QStringLiteral("x");
    const QByteArray all = p.privateData();
    // The blocks come out as Exif, wofl, targ, which is neither the order of insertion nor that of
    // the signatures, so the method has a fixed order of its own. The maker name appears once, and
    // the accented letter counts as two UTF-8 bytes towards the 40.
    EXPECT_EQ(all, QByteArray("Korvelmark\0Exif\0x\0wofl\0abc\0targ\0chart \xc3\xa9", 40));
    EXPECT_EQ(all.count('\0'), 6);
}

TEST(ProfileBase, Colorants)
{
    FakeIcc p;
    p.xyzTags[IF::eTag_rXYZ] = xyz(0.43, 0.22, 0.01);
    p.xyzTags[IF::eTag_gXYZ] = xyz(0.38, 0.71, 0.09);
    double m[3][3];
    for (auto& row : m)
        std::fill(row, row + 3, -1.0);
    // Blue missing: false, matrix untouched.
    EXPECT_FALSE(p.getColorants(m));
    EXPECT_EQ(m[0][0], -1.0);
    xyz r, g, b;
    EXPECT_FALSE(p.getColorants(&r, &g, &b));
    EXPECT_EQ(g.y, 0.71); // written before the failing one
    // A null pointer means that this colorant isn't wanted, so the missing blue tag no longer
    // causes a failure.
    EXPECT_TRUE(p.getColorants(&r, &g, nullptr));
    EXPECT_TRUE(p.getColorants(nullptr, nullptr, nullptr));
    // The casts pick the overload, since a bare nullptr would fit both. Unlike the separate
    // pointers above, a null array is refused.
    EXPECT_FALSE(p.getColorants(static_cast<xyz*>(nullptr)));
    EXPECT_FALSE(p.getColorants(static_cast<double(*)[3]>(nullptr)));

    p.xyzTags[IF::eTag_bXYZ] = xyz(0.14, 0.06, 0.71);
    ASSERT_TRUE(p.getColorants(m));
    // Columns are the colorants: m[1][0] is the red colorant's Y.
    EXPECT_EQ(m[1][0], 0.22);
    EXPECT_EQ(m[0][1], 0.38);
    EXPECT_EQ(m[2][2], 0.71);
}

TEST(ProfileBase, ToneCurves)
{
    const IF::eTagID tags[] = { IF::eTag_rTRC, IF::eTag_gTRC, IF::eTag_bTRC };
    {
        FakeIcc p;
        // 563 / 256 is 2.19921875 exactly in binary, which lets the checks below use equality.
        for (auto t : tags)
            p.gammas[t] = 563 / 256.0;
        // Red starts with leftover entries to show that a pure gamma curve clears the caller's
        // table.
        std::vector<int> trcs[3] = { { 1, 2 }, {}, {} };
        double gammas[3];
        bool isGamma[3], isLstar[3];
        ASSERT_TRUE(p.getTRCs(trcs, gammas, isGamma, isLstar));
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(trcs[c].empty());
            EXPECT_EQ(gammas[c], 2.19921875);
            EXPECT_TRUE(isGamma[c]);
            EXPECT_FALSE(isLstar[c]);
        }
    }
    {
        FakeIcc p;
        p.curves[IF::eTag_rTRC] = lstarTable(256);
        std::vector<int> offByOne = lstarTable(256);
        // One entry that is off by 1 in 65535 must be enough to lose the L* flag, so the match has
        // no tolerance.
        offByOne[100] += 1;
        p.curves[IF::eTag_gTRC] = offByOne;
        // Raw entries k^2 at raw positions k: the estimate is exactly 2.
        std::vector<int> square(101);
        // The estimate works on unscaled numbers: at k = 50, ln 2500 / ln 50 = 2. Scaled to 0..1,
        // the same entry would give ln(2500 / 65535) / ln(0.5), about 4.7.
        for (int k = 0; k <= 100; ++k)
            square[k] = k * k;
        p.curves[IF::eTag_bTRC] = square;
        std::vector<int> trcs[3];
        double gammas[3];
        bool isGamma[3], isLstar[3];
        ASSERT_TRUE(p.getTRCs(trcs, gammas, isGamma, isLstar));
        EXPECT_TRUE(isLstar[0]);
        EXPECT_FALSE(isLstar[1]);
        EXPECT_FALSE(isLstar[2]);
        EXPECT_FALSE(isGamma[0]);
        EXPECT_NEAR(gammas[2], 2.0, 1e-12);
        EXPECT_EQ(trcs[0].size(), 256u);
        // Optional outputs may be left out.
        ASSERT_TRUE(p.getTRCs(trcs, nullptr, nullptr, nullptr));
    }
    {
        FakeIcc p;
        p.curves[IF::eTag_rTRC] = { 0, 65535 };
        std::vector<int> trcs[3];
        // Starting from true shows that the flags are reset even when the call fails on the
        // missing green curve.
        bool isGamma[3] = { true, true, true };
        EXPECT_FALSE(p.getTRCs(trcs, nullptr, isGamma, nullptr));
        EXPECT_EQ(trcs[0].size(), 2u); // curves read before the missing one stay
        EXPECT_FALSE(isGamma[1]);
        EXPECT_FALSE(p.getTRCs(nullptr, nullptr, isGamma, nullptr));
    }
}

TEST(ProfileBase, SaveWritesWholeFileAndKeepsOwnFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QByteArray bytes(3000, 'p');
    {
        FakeIcc p;
        p.bytes = bytes;
        const QString dest = tmp.filePath("out.icc");
        // The old file is there to show that saving replaces existing contents.
        ASSERT_TRUE(writeFile(dest, "old contents that are longer than nothing"));
        EXPECT_TRUE(p.save(dest));
        EXPECT_EQ(readFile(dest), bytes);
        // A folder that does not exist: false, nothing written.
        EXPECT_FALSE(p.save(tmp.filePath("missing/out.icc")));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("missing")));
    }
    {
        FakeIcc p;
        // Here bytes stays empty and only the path is set, so save has to take the data from the
        // file. The "src" ending tells it apart from the data saved above.
        p.file = tmp.filePath("source.icc");
        ASSERT_TRUE(writeFile(p.file, bytes + "src"));
        EXPECT_TRUE(p.save(tmp.filePath("copy.icc")));
        EXPECT_EQ(readFile(tmp.filePath("copy.icc")), bytes + "src");
        // Onto its own file, also through another spelling of the path.
        EXPECT_TRUE(p.save(p.file));
        // The "/./" spelling defeats a plain string comparison of the paths. If save missed that
        // both name one file, it could truncate the source before reading it.
        EXPECT_TRUE(p.save(tmp.path() + "/./source.icc"));
        EXPECT_EQ(readFile(p.file), bytes + "src");
    }
    {
        // With neither bytes nor a path there is nothing to save; the call must fail without
        // creating an empty file.
        FakeIcc p;
        EXPECT_FALSE(p.save(tmp.filePath("nothing.icc")));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("nothing.icc")));
    }
    // No temporary files are left behind.
    const QStringList left = QDir(tmp.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, QStringList({ "copy.icc", "out.icc", "source.icc" }));
}

TEST(ProfileBase, IccDefaults)
{
    FakeIcc p;
    EXPECT_FALSE(p.isDCP());
    EXPECT_EQ(p.lightSource1(), 0);
    EXPECT_EQ(p.lightSource2(), 0);
    // The temperature belongs to DCP profiles; for others the setter has no effect and the getter
    // stays at 0.
    p.setTemperature(5000);
    EXPECT_EQ(p.temperature(), 0.0);
}

TEST(ProfileFactories, DispatchOnBytesAndNames)
{
    const QString realDcp = firstRealDcp();
    ASSERT_FALSE(realDcp.isEmpty());
    const QByteArray dcpBytes = readFile(realDcp);

    // Exactly "IIRC" goes to the ICC class and is no profile.
    EXPECT_EQ(IF::createProfile(QByteArray("IIRC", 4)), nullptr);
    EXPECT_EQ(IF::createProfile(QByteArray()), nullptr);
    // The factories return a raw pointer that the caller owns, hence the unique_ptr around each
    // successful result.
    std::unique_ptr<IF> fromBytes(IF::createProfile(dcpBytes));
    ASSERT_TRUE(fromBytes);
    EXPECT_TRUE(fromBytes->isDCP());

    std::unique_ptr<IF> fromPath(IF::createProfile(realDcp));
    ASSERT_TRUE(fromPath);
    EXPECT_TRUE(fromPath->isDCP());

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The same bytes load from memory and from a lower-case path, so only the case-sensitive
    // suffix test can make this one fail.
    const QString upper = tmp.filePath("Camera.DCP");
    ASSERT_TRUE(writeFile(upper, dcpBytes));
    // Upper-case suffix: read as ICC, which these bytes are not.
    EXPECT_EQ(IF::createProfile(upper), nullptr);
    EXPECT_EQ(IF::createProfile(tmp.filePath("missing.dcp")), nullptr);
    EXPECT_EQ(IF::createProfile(tmp.filePath("missing.icc")), nullptr);
    // The suffix alone selects the DCP class; the contents still have to parse, or the result is
    // null.
    const QString textDcp = tmp.filePath("text.dcp");
    ASSERT_TRUE(writeFile(textDcp, "not a profile"));
    EXPECT_EQ(IF::createProfile(textDcp), nullptr);

    // Set before copying, to show that the copy carries the state of the object and isn't just
    // read again from the file.
    fromPath->setTemperature(6500);
    std::unique_ptr<IF> copy(IF::createProfile(*fromPath));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isDCP());
    EXPECT_EQ(copy->temperature(), 6500.0);
    EXPECT_EQ(copy->description(), fromPath->description());
    // The ICC class makes no copy of a DCP.
    EXPECT_EQ(kvlr_ColorProfile::createProfile(*fromPath), nullptr);

    const QString icc = QString::fromLatin1(kIccFolder) + "/sRGB.icc";
    std::unique_ptr<IF> iccProfile(IF::createProfile(icc));
    ASSERT_TRUE(iccProfile) << "icc-profiles-free sRGB.icc expected";
    EXPECT_FALSE(iccProfile->isDCP());
    std::unique_ptr<IF> iccCopy(IF::createProfile(*iccProfile));
    ASSERT_TRUE(iccCopy);
    EXPECT_FALSE(iccCopy->isDCP());
    std::unique_ptr<IF> iccFromBytes(IF::createProfile(readFile(icc)));
    ASSERT_TRUE(iccFromBytes);
    EXPECT_EQ(iccFromBytes->description(), iccProfile->description());
}

TEST(ProfileBase, RealIccProfilesThroughTheBase)
{
    const QString dir = QString::fromLatin1(kIccFolder);
    // Colorants as iccdump prints them for icc-profiles-free sRGB.icc.
    std::unique_ptr<IF> srgb(IF::createProfile(dir + "/sRGB.icc"));
    ASSERT_TRUE(srgb);
    double m[3][3];
    ASSERT_TRUE(srgb->getColorants(m));
    // Rows are X, Y, Z and columns red, green, blue. The rows add up to about 0.9642, 1.0000 and
    // 0.8249, the D50 white point, which is a quick check when changing these numbers.
    const double expected[3][3] = { { 0.43585205, 0.38533020, 0.14302063 },
                                    { 0.22238159, 0.71704102, 0.06059265 },
                                    { 0.01391602, 0.09713745, 0.71383667 } };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], expected[i][j], 1e-8) << i << j;

    // Gamma 2.19921875 curves (iccdump), and 256-entry L* curves.
    std::unique_ptr<IF> adobe(IF::createProfile(dir + "/compatibleWithAdobeRGB1998.icc"));
    ASSERT_TRUE(adobe);
    std::vector<int> trcs[3];
    double gammas[3];
    bool isGamma[3], isLstar[3];
    ASSERT_TRUE(adobe->getTRCs(trcs, gammas, isGamma, isLstar));
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(isGamma[c]);
        EXPECT_EQ(gammas[c], 2.19921875);
        EXPECT_TRUE(trcs[c].empty());
        EXPECT_FALSE(isLstar[c]);
    }
    std::unique_ptr<IF> lstar(IF::createProfile(dir + "/LStar-RGB.icc"));
    ASSERT_TRUE(lstar);
    // The arrays still hold the results of the previous profile, with the gamma flags true, so the
    // call has to overwrite them all.
    ASSERT_TRUE(lstar->getTRCs(trcs, gammas, isGamma, isLstar));
    for (int c = 0; c < 3; ++c) {
        EXPECT_FALSE(isGamma[c]);
        EXPECT_EQ(trcs[c].size(), 256u);
        EXPECT_EQ(trcs[c][1], 28); // 0.00042725 x 65535 in iccdump
        // A gamma estimate is given for table curves too, so a positive value alone doesn't mean a
        // pure gamma curve; isGamma tells them apart.
        EXPECT_GT(gammas[c], 0.0);
        // Every entry of the shipped curves is the rounded CIE lightness curve.
        EXPECT_TRUE(isLstar[c]) << c;
    }
    // The sRGB tables are no L* curves.
    ASSERT_TRUE(srgb->getTRCs(trcs, gammas, isGamma, isLstar));
    for (int c = 0; c < 3; ++c) {
        EXPECT_FALSE(isGamma[c]) << c;
        EXPECT_FALSE(trcs[c].empty()) << c;
        EXPECT_FALSE(isLstar[c]) << c;
    }
}

TEST(ProfileFolders, MakerFolderOnlyWhenItExists)
{
    const QString user = IF::profileBasePath(IF::ePD_User);
    ASSERT_FALSE(user.isEmpty());
    EXPECT_TRUE(user.endsWith('/'));
    EXPECT_TRUE(user.startsWith(TempHome::dataHome()));
    // An unknown domain falls back to the user folder.
    EXPECT_EQ(IF::profileBasePath(static_cast<IF::eProfileDomain>(7)), user);

    // Must run before the folder is created below: without a maker folder the plain user path is
    // the answer.
    EXPECT_EQ(IF::profileBasePath_kvlr(IF::ePT_Camera), user);
    // Creates the parent as well, so the base type is found too, while the printer type has no
    // folder and still falls back.
    ASSERT_TRUE(QDir().mkpath(user + "Korvelmark Profiles/Camera Profiles"));
    EXPECT_EQ(IF::profileBasePath_kvlr(IF::ePT_Camera), user + "Korvelmark Profiles/Camera Profiles/");
    EXPECT_EQ(IF::profileBasePath_kvlr(IF::ePT_Base), user + "Korvelmark Profiles/");
    EXPECT_EQ(IF::profileBasePath_kvlr(IF::ePT_Printer), user);
    // Values past both ends of the enumeration must fall back as well, and not index outside a
    // table of folder names.
    EXPECT_EQ(IF::profileBasePath_kvlr(static_cast<IF::eProfileType>(9)), user);
    EXPECT_EQ(IF::profileBasePath_kvlr(static_cast<IF::eProfileType>(-1)), user);
}

TEST(ProfileFolders, DcpListCompleteAndSorted)
{
    const QString base = kvlr_ColorProfileDCPIF::dcpProfileBasePath();
    EXPECT_EQ(base, TempHome::dataHome() + "/OstrelRAW/CameraProfiles/");
    // Starts from a folder that doesn't exist, which must give an empty list and no error.
    QDir(base).removeRecursively();
    EXPECT_TRUE(kvlr_ColorProfileDCPIF::getDcpProfileList().empty());
    ASSERT_TRUE(QDir().mkpath(base));

    // Every real profile, and names whose order tests case and the last suffix.
    QStringList expectedNames;
    const QStringList real =
        QDir(QString::fromLatin1(kRealDcpFolder)).entryList(QStringList() << "*.dcp", QDir::Files, QDir::Name);
    // Guards against a nearly empty source folder, with which the comparison below would prove
    // little.
    ASSERT_GT(real.size(), 20);
    for (QString const& name : real) {
        ASSERT_TRUE(QFile::copy(QString::fromLatin1(kRealDcpFolder) + "/" + name, base + name));
        expectedNames << QFileInfo(name).completeBaseName();
    }
    for (const char* extra : { "b.dcp", "A.dcp", "a.x.dcp" }) {
        // One byte is no valid profile, yet these names are expected in the list: it goes by file
        // name and doesn't check contents.
        ASSERT_TRUE(writeFile(base + extra, "x"));
        // completeBaseName cuts at the last dot only, so "a.x.dcp" is listed as "a.x".
        expectedNames << QFileInfo(QString::fromLatin1(extra)).completeBaseName();
    }
    // Two entries that must stay out of the list: a file with another suffix, and a folder whose
    // name ends in .dcp.
    ASSERT_TRUE(writeFile(base + "other.icc", "x"));
    ASSERT_TRUE(QDir().mkpath(base + "folder.dcp"));
    // QString's operator< compares character codes, so upper case sorts before lower case: "A"
    // (65) comes before "a.x" (97).
    std::sort(expectedNames.begin(), expectedNames.end());

    const IF::ProfileList list = kvlr_ColorProfileDCPIF::getDcpProfileList();
    QStringList names;
    for (IF::ProfileListEntry const& e : list) {
        names << e.name;
        EXPECT_TRUE(QFileInfo(e.path).isAbsolute());
        EXPECT_EQ(QFileInfo(e.path).completeBaseName(), e.name);
        // absolutePath leaves off the trailing slash that the base path has, so it is added back
        // for the comparison.
        EXPECT_EQ(QFileInfo(e.path).absolutePath() + "/", base);
    }
    EXPECT_EQ(names, expectedNames);
    // The fixed order A, a.x, b is checked separately, because the expected list above comes from
    // a sort and not from written-out names.
    const int a = names.indexOf("A"), ax = names.indexOf("a.x"), b = names.indexOf("b");
    EXPECT_LT(a, ax);
    EXPECT_LT(ax, b);
}
