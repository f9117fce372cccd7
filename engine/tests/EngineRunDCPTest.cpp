// DNG camera profiles: the DNG numbers of a matrix model, the DCP file as
// exiftool reads it, destinations, camera names and the two-shot split.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CollectData.h"
#include "DNG_CameraProfile.h"
#include "ICC_CameraProfile.h"
#include "PowMat.h"
#include "TestNumbers.h"

namespace {

// Tests how a fitted matrix model becomes a DNG camera profile. A small Model supplies patches and
// matrix, mComputeDNGextras turns them into matrices and tone tables, and mWriteDNGProfile writes
// the DCP file, which is read back through exiftool and as raw TIFF bytes. Further tests cover the
// output path, the camera name, the option defaults and the splitting of a double chart into one
// set per illuminant. Those two sets correspond to the two models that a two-illuminant file
// takes.
struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp fills in the X characters in place, hence a writable array.
        char tmpl[] = "/tmp/enginerun-dcp-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// A model with the given 3 x 3 matrix over a set with one white patch.
struct Model {
    // pow keeps a pointer to this member. The destructor body deletes pow before members are
    // destroyed, so the set outlives its user. Keep a Model as a named local: a copy would share
    // pow and still point at the first object's set.
    CollectData set;
    PowMat* pow = nullptr;
    Model(const std::array<double, 9>& m, float whiteL = 100.0f)
    {
        short err = 0;
        pow = new PowMat(nullptr, &err);
        set.mAllocate(3);
        set.mDeviceSpace = kSpaceRGB;
        set.mChannels = 3;
        // Device values run from 0 to 255. The first patch is the white, and its lightness comes
        // from whiteL so that a test can take the white away.
        const float dev[3][3] = {{255, 255, 255}, {128, 128, 128}, {200, 40, 30}};
        const LABCol lab[3] = {{whiteL, 0, 0}, {50, 1, -1}, {45, 50, 30}};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(set.mEntries[i].name, kPatchNameSize, "P%d", i);
            std::strcpy(set.mEntries[i].control, i == 1 ? "GB5" : "N");
            for (int k = 0; k < 3; ++k)
                set.mEntries[i].device[k] = dev[i][k];
            set.mEntries[i].Lab = lab[i];
        }
        pow->mData = &set;
        pow->mParams.numChannels = 3;
        // Matrix alone, with no output stage. A test that wants an offset adds its flag and sets
        // the parameter itself.
        pow->mParams.flags = kFitMatrix;
        for (int i = 0; i < 9; ++i)
            pow->mParams.matrix[i] = m[i];
    }
    ~Model() { delete pow; }
};

const std::array<double, 9> kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// Stored row by row. It can be inverted and is not symmetric, so a transposed or wrongly ordered
// matrix would fail the checks.
const std::array<double, 9> kCamera = {0.6, 0.3, 0.1, 0.25, 0.7, 0.05, 0.02, 0.1, 0.8};

// Returns what the command prints, or an empty string if it cannot be started. Bytes are appended
// by count, so NUL bytes in the output survive.
std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::string exif(const std::string& file, const std::string& tag, bool binary = false)
{
    // -s3 prints the bare value and -n keeps numbers unconverted. The quotes allow spaces in the
    // file name, which must not itself contain a single quote. A tag that is absent comes back as
    // an empty string.
    std::string v = run(std::string("exiftool -s3 -n ") + (binary ? "-m -b " : "") + "-" + tag + " '" + file +
                        "' 2>/dev/null");
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
        v.pop_back();
    return v;
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so check the size before reading at
    // fixed offsets.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Neither reader checks bounds; the caller must make sure that the bytes from o onwards exist.
uint16_t le16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | (b[o + 1] << 8)); }
uint32_t le32(const std::vector<uint8_t>& b, size_t o)
{
    // Each byte is widened before the shift, since a high byte shifted by 24 could overflow a
    // signed int. Bytes 10 27 00 00 give 0x2710 = 10000.
    return uint32_t(b[o]) | (uint32_t(b[o + 1]) << 8) | (uint32_t(b[o + 2]) << 16) | (uint32_t(b[o + 3]) << 24);
}

DCP_Options oneShotOptions()
{
    PROF_CREATION_FLAGS cf = {};
    cf.exposureOffset = 0.5f;
    DCP_Options o;
    // Method 0 switches on both the tone curve and the default black render. The exposure offset
    // of 0.5 passes through to the file's baseline exposure offset.
    DCP_InitOptions(&o, 0, &cf);
    return o;
}

} // namespace

TEST(EngineRunDNG, ExtrasOfIdentityModel)
{
    Model m(kIdentity);
    float fwd[9], cm[9], tone[256], inv[256], factor = 0;
    ASSERT_EQ(mComputeDNGextras(m.pow, fwd, cm, tone, inv, 256, &factor), 0);
    // The forward matrix has its rows scaled to sum to the D50 white. With an identity model each
    // row has one non-zero element, so that element is the D50 value itself.
    const float rowSum[3] = {0.96422f, 1.0f, 0.82521f};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(cm[r * 3 + c], r == c ? 1.0f : 0.0f, 1e-5);
            EXPECT_NEAR(fwd[r * 3 + c], r == c ? rowSum[r] : 0.0f, 1e-4);
        }
    EXPECT_FLOAT_EQ(factor, 1.0f);
    // No output stage: the tone curve is the ramp.
    for (int j = 0; j < 256; j += 51)
        EXPECT_NEAR(tone[j], j / 255.0f, 1e-6);
    // The inverse table may have flat stretches but must not fall.
    for (int k = 1; k < 256; ++k)
        EXPECT_GE(inv[k], inv[k - 1]);
}

TEST(EngineRunDNG, ExtrasInverseMatrixAndShortToneCurve)
{
    Model m(kCamera);
    m.pow->mParams.flags = kFitMatrix | kFitOutOffsetCommon;
    m.pow->mParams.outOffset[0] = -0.2;  // neutral offset -0.1: the curve ends at 0.9
    float fwd[9], cm[9], tone[256], inv[256], factor = 0;
    ASSERT_EQ(mComputeDNGextras(m.pow, fwd, cm, tone, inv, 256, &factor), 0);
    // colour matrix x model matrix = identity
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Element (r, c) of the product, computed by hand. The colour matrix stands on the
            // left, as it undoes the model.
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += cm[r * 3 + k] * kCamera[k * 3 + c];
            EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 1e-4);
        }
    // forward rows sum to D50
    const double d50[3] = {0.964219970703125, 1.0, 0.8252100372314453};
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(fwd[r * 3] + fwd[r * 3 + 1] + fwd[r * 3 + 2], d50[r], 1e-5);
    EXPECT_NEAR(tone[255], 0.9f, 1e-5);
    EXPECT_NEAR(tone[0], 0.0f, 1e-6);
    // The curve ends at 0.9, so inputs above that have no true inverse. The last entry is expected
    // at 255/256 = 0.99609375 and not at 1.
    EXPECT_FLOAT_EQ(inv[255], 255.0f / 256.0f);

    // A singular matrix and a set without a white give error codes.
    Model singular({1, 1, 1, 1, 1, 1, 1, 1, 1});
    // Three equal rows have determinant zero, so there is no inverse to use as colour matrix.
    EXPECT_NE(mComputeDNGextras(singular.pow, fwd, cm, tone, inv, 256, &factor), 0);
    Model dark(kIdentity, 0.0f);
    // whiteL reaches the first patch alone. The others have L = 50 and 45, so they are cleared
    // too, leaving no patch that could pass as white.
    for (int i = 0; i < dark.set.mCount; ++i)
        dark.set.mEntries[i].Lab.L = 0.0f;
    EXPECT_EQ(mComputeDNGextras(dark.pow, fwd, cm, tone, inv, 256, &factor), kDCPNoWhitePatch);
}

TEST(EngineRunDNG, OneIlluminantFileAsExiftoolReadsIt)
{
    TempDir dir;
    Model m(kCamera);
    m.pow->mParams.matrix[0] = 0.6;
    DCP_Options o = oneShotOptions();
    o.writeToneCurve = 1;
    const std::string path = dir.path + "/Studio Camera.dcp";
    ASSERT_EQ(mWriteDNGProfile(nullptr, path.c_str(), "Test Cam X", 0, nullptr, nullptr, nullptr, m.pow, nullptr,
                               &o),
              0);
    EXPECT_EQ(exif(path, "UniqueCameraModel"), "Test Cam X");
    // The profile name is the file name without folder and extension; the space in it is kept.
    EXPECT_EQ(exif(path, "ProfileName"), "Studio Camera");
    // 17 is the EXIF light source code for standard light A, the default first illuminant.
    EXPECT_EQ(exif(path, "CalibrationIlluminant1"), "17");
    EXPECT_EQ(exif(path, "DefaultBlackRender"), "1");
    EXPECT_EQ(exif(path, "BaselineExposureOffset"), "0.5");
    // ColorMatrix1 is the inverse of the model matrix, 4 decimals.
    float fwd[9], cm[9], tone[256], inv[256], factor;
    ASSERT_EQ(mComputeDNGextras(m.pow, fwd, cm, tone, inv, 256, &factor), 0);
    const std::string cm1 = exif(path, "ColorMatrix1");
    std::vector<double> values;
    for (const char* p = cm1.c_str(); *p;) {
        const char* end;
        values.push_back(testnum::parse(p, &end));
        // Nothing was parsed, so p would not move and the loop would never end.
        if (end == p)
            break;
        p = end;
    }
    ASSERT_EQ(values.size(), 9u);
    // The matrix is stored in steps of 1/10000, and the tolerance is one and a half steps.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(values[i], cm[i], 1.5e-4);
    // Tone curve: 256 pairs from (0, 0) to (1, 1).
    const std::string curve = exif(path, "ProfileToneCurve", true);
    EXPECT_EQ(curve.substr(0, 4), "0 0 ");
    EXPECT_EQ(curve.substr(curve.size() - 4), " 1 1");
    // 256 pairs are 512 numbers, with 511 spaces between them.
    EXPECT_EQ(std::count(curve.begin(), curve.end(), ' '), 511);

    // The seven entries in their order.
    const std::vector<uint8_t> b = readAll(path);
    ASSERT_GE(b.size(), 14u);
    // II marks little-endian order, and RC stands where a plain TIFF has the number 42.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "IIRC");
    // The directory starts at byte 8 with a 2-byte entry count. Entries follow from byte 10, 12
    // bytes each: tag (2), type (2), count (4), then the value or its offset (4).
    const uint16_t n = le16(b, 8);
    const uint16_t order[] = {50708, 50721, 50778, 50936, 50940, 51109, 51110};
    // Must stop the test on a mismatch, because the loop below indexes order with n. TIFF wants
    // the tags in ascending order.
    ASSERT_EQ(n, 7);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(le16(b, 10 + 12 * i), order[i]);
}

TEST(EngineRunDNG, TwoIlluminantsTextsAndEncodings)
{
    TempDir dir;
    Model first(kCamera), second(kIdentity);
    DCP_Options o = oneShotOptions();
    o.twoIlluminants = 1;
    o.baselineExposureOffset = 0.0f;
    PROF_STRUCTURE record;
    // Clears the text pointers and other fields that this test does not set.
    std::memset(&record, 0, sizeof record);
    char target[] = "CGATS.17 chart";
    record.targetText = target;
    const std::string path = dir.path + "/Two.DCP";
    // The first model belongs to D65 and the second to light A, the same order in which
    // DCP_SplitTwoShots returns its sets. Since light A is illuminant 1 in the file, the second
    // model supplies ColorMatrix1.
    ASSERT_EQ(mWriteDNGProfile(&record, path.c_str(), "Cam", 0, "(c) test", "exif text", "job text", first.pow,
                               second.pow, &o),
              0);
    EXPECT_EQ(exif(path, "CalibrationIlluminant1"), "17");
    EXPECT_EQ(exif(path, "CalibrationIlluminant2"), "21");
    EXPECT_EQ(exif(path, "ProfileCopyright"), "(c) test");
    EXPECT_EQ(exif(path, "ColorMatrix1").substr(0, 7), "1 0 0 0");  // from the second model
    EXPECT_FALSE(exif(path, "ColorMatrix2").empty());
    EXPECT_TRUE(exif(path, "ForwardMatrix1").empty());

    const std::vector<uint8_t> b = readAll(path);
    const uint16_t n = le16(b, 8);
    bool sawPrivate = false, sawModel = false;
    for (int i = 0; i < n; ++i) {
        const size_t e = 10 + 12 * i;
        if (le16(b, e) == 50708) {
            // "Cam" and its NUL stand in the entry.
            EXPECT_EQ(le32(b, e + 4), 4u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[e + 8])), "Cam");
            sawModel = true;
        }
        if (le16(b, e) == 50721) {
            const uint32_t off = le32(b, e + 8);
            // TIFF requires values to start on an even byte. Each rational is a 4-byte numerator
            // followed by its denominator, so off + 4 is the first denominator.
            EXPECT_EQ(off % 2, 0u);
            EXPECT_EQ(le32(b, off + 4), 10000u);
        }
        if (le16(b, e) == 50740) {
            const uint32_t count = le32(b, e + 4), off = le32(b, e + 8);
            ASSERT_LE(size_t(off) + count, b.size());
            const std::string block(b.begin() + off, b.begin() + off + count);
            // The text has NUL bytes inside, so its length must be given; without it the string
            // would stop at the first one. The terms add up to 60 bytes, each part counted with
            // its NUL. Change them together with the text.
            const std::string expect = std::string("Korvelmark\0Exif\0exif text\0wofl\0job text\0targ\0CGATS.17 chart\0",
                                                   10 + 1 + 5 + 10 + 5 + 9 + 5 + 15);
            EXPECT_EQ(block, expect);
            sawPrivate = true;
        }
    }
    // Without these flags the test would pass even if the loop never met the entries.
    EXPECT_TRUE(sawPrivate);
    EXPECT_TRUE(sawModel);
}

TEST(EngineRunDNG, RationalsAndLongModelName)
{
    TempDir dir;
    Model m(kIdentity);
    // Colour matrix -0.12345 at [0][1]: the model matrix is its inverse.
    m.pow->mParams.matrix[1] = 0.12345;
    DCP_Options o = oneShotOptions();
    const std::string path = dir.path + "/r.dcp";
    ASSERT_EQ(mWriteDNGProfile(nullptr, path.c_str(), "ABCD", 0, nullptr, nullptr, nullptr, m.pow, nullptr, &o), 0);
    const std::vector<uint8_t> b = readAll(path);
    for (int i = 0; i < le16(b, 8); ++i) {
        const size_t e = 10 + 12 * i;
        if (le16(b, e) == 50708) {
            // Four letters and the NUL make 5 bytes, one too many for the entry, so here the value
            // field is an offset. This is the counterpart of the "Cam" case.
            EXPECT_EQ(le32(b, e + 4), 5u);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[le32(b, e + 8)])), "ABCD");
        }
        if (le16(b, e) == 50721) {
            // Rationals take 8 bytes, so 8 past the start is the numerator of element [0][1]. It
            // is signed, hence the cast. -0.12345 x 10000 = -1234.5, which must be stored as -1234
            // and not -1235.
            EXPECT_EQ(int32_t(le32(b, le32(b, e + 8) + 8)), -1234);
        }
    }
}

TEST(EngineRunDNG, DestinationsAndFailures)
{
    TempDir dir;
    // Moves the per-user data folder into the temporary one, so that the test does not write into
    // the real one. It has to come before the first call that works out a destination.
    setenv("XDG_DATA_HOME", (dir.path + "/data").c_str(), 1);
    struct Case {
        const char* path;
        const char* destination;  // relative to the DCP folder when it starts without '/'
        const char* name;
    } cases[] = {
        {"Camera.icc", "Camera.dcp", "Camera"},
        {"Camera Profile", "Camera Profile.dcp", "Camera Profile"},
        {"/some/where/Camera.icc", "Camera.dcp", "Camera"},
        {"shot.DcP", "!shot.DcP", "shot"},
        {"/x/y/My.dcp", "!/x/y/My.dcp", "My"},
        {"/x/dcp/Name.icc", "Name.dcp", "Name"},
    };
    const std::string folder = dir.path + "/data/OstrelRAW/CameraProfiles/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string dest, name;
        ASSERT_TRUE(DCP_Destination(c.path, &dest, &name));
        // A leading '!' in the table means that the rest is the expected path unchanged. This is
        // the case for inputs that already end in .dcp, in upper or lower case. Other inputs lose
        // their folder and an .icc extension and go to the DCP folder: /some/where/Camera.icc
        // becomes Camera.dcp there.
        EXPECT_EQ(dest, c.destination[0] == '!' ? std::string(c.destination + 1) : folder + c.destination);
        EXPECT_EQ(name, c.name);
    }
    std::string dest, name;
    EXPECT_FALSE(DCP_Destination("", &dest, &name));
    // The last path component is "..", which gives no usable file name.
    EXPECT_FALSE(DCP_Destination("/x/..", &dest, &name));

    // A bare name goes to the DCP folder, created on the way.
    Model m(kCamera);
    DCP_Options o = oneShotOptions();
    ASSERT_EQ(mWriteDNGProfile(nullptr, "Bare.icc", "Cam", 0, nullptr, nullptr, nullptr, m.pow, nullptr, &o), 0);
    struct stat st;
    EXPECT_EQ(stat((folder + "Bare.dcp").c_str(), &st), 0);
    // An unwritable destination: 1001, nothing written.
    EXPECT_EQ(mWriteDNGProfile(nullptr, "/proc/nope/x.dcp", "Cam", 0, nullptr, nullptr, nullptr, m.pow, nullptr, &o),
              kDCPCannotCreate);
    // A failing model leaves no file.
    Model singular({1, 1, 1, 1, 1, 1, 1, 1, 1});
    const std::string bad = dir.path + "/bad.dcp";
    EXPECT_NE(mWriteDNGProfile(nullptr, bad.c_str(), "Cam", 0, nullptr, nullptr, nullptr, singular.pow, nullptr, &o),
              0);
    // Tests for absence with stat, so a partly written or empty file would also fail.
    EXPECT_NE(stat(bad.c_str(), &st), 0);
    unsetenv("XDG_DATA_HOME");
}

TEST(EngineRunDNG, CameraNames)
{
    // The pairs cover model names swapped for fixed ones, trailing text dropped, a doubled maker
    // name reduced, a regional name mapped to another, and an unknown name passed through
    // unchanged.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Hasselblad H5D-60 extra", "Hasselblad 60-14-Coated5"},
        {"Hasselblad H5D-50", "Hasselblad 50-15-Coated5"},
        {"Hasselblad H4D-60", "Hasselblad 60-Coated"},
        {"Hasselblad H4D-50c", "Hasselblad 50-Coated"},
        {"Sinar eShutter_ Sinarback eXact", "Sinarback eXact"},
        {"Canon EOS REBEL T5i", "Canon EOS 700D"},
        {"NIKON CORPORATION NIKON D850", "NIKON D850"},
        {"Leaf Aptus-II 7", "Leaf AFi-II 7"},
        {"Some Camera", "Some Camera"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string name;
        ASSERT_EQ(DCP_CameraName(c.in, &name), 0);
        EXPECT_EQ(name, c.out);
    }
    // Starts with a value so that the last check shows a failing call clears the output.
    std::string name = "old";
    EXPECT_EQ(DCP_CameraName("", &name), kDCPNoCameraName);
    EXPECT_EQ(DCP_CameraName(nullptr, &name), kDCPNoCameraName);
    EXPECT_TRUE(name.empty());
}

TEST(EngineRunDNG, OptionsAndTwoShotSplit)
{
    PROF_CREATION_FLAGS cf = {};
    cf.exposureOffset = 0.25f;
    // Reused for the cases below, so DCP_InitOptions has to set both switches either way; a value
    // left from the case before would show.
    DCP_Options o;
    struct Case {
        int method;
        bool tone;
        bool black;
    } cases[] = {{0, true, true}, {1, false, false}, {4, false, false}, {7, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        DCP_InitOptions(&o, c.method, &cf);
        EXPECT_EQ(o.writeToneCurve != 0, c.tone);
        EXPECT_EQ(o.writeDefaultBlackRender != 0, c.black);
        EXPECT_EQ(o.calibrationIlluminant1, kDCPLightA);
        EXPECT_EQ(o.calibrationIlluminant2, kDCPLightD65);
        EXPECT_FLOAT_EQ(o.baselineExposureOffset, 0.25f);
        EXPECT_FLOAT_EQ(o.exposureScale, 1.0f);
    }

    TARGET_DEFINITIONS targets;
    std::memset(&targets, 0, sizeof targets);
    targets.chartCount = 2;
    // The second chart starts at entry 3, so six entries split into 0 to 2 and 3 to 5.
    targets.firstPatch[1] = 3;
    cf.targets = &targets;
    cf.makeDCP = 1;
    cf.cameraIlluminant = 1;
    EXPECT_TRUE(DCP_IsTwoShot(&cf));
    // Two charts and makeDCP are not enough; the camera illuminant must be set as well. It is
    // switched back on for the split below.
    cf.cameraIlluminant = 0;
    EXPECT_FALSE(DCP_IsTwoShot(&cf));
    cf.cameraIlluminant = 1;

    // Two shots of a 3-patch chart with flat spectra.
    CollectData meas, ref;
    meas.mAllocate(6);
    ref.mAllocate(6);
    ref.mSpectral = true;
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 3; ++k) {
            // The value encodes its origin: entry 4, channel 2 gives 10 x 4 + 2 = 42, which the
            // check after the split looks for.
            meas.mEntries[i].device[k] = float(10 * i + k);
            ref.mEntries[i].device[k] = float(100 + i);
        }
        SPECTRUM& s = ref.mEntries[i].spectrum;
        s.start = 380;
        s.end = 730;
        s.step = 10;
        // 380 to 730 in steps of 10 makes 36 values. Index 18 is 560, so the first patch is 20 up
        // to there and 50 from 570 on, which makes it reddish.
        for (int w = 0; w < 36; ++w)
            s.values[w] = 20.0 + 10.0 * (i % 3) + (w > 18 ? 30.0 : 0.0);
    }
    CollectData *m2 = nullptr, *r2 = nullptr;
    // meas and ref are cut down in place to the first shot. The second shot comes back in two new
    // sets, which the caller must delete.
    ASSERT_EQ(DCP_SplitTwoShots(&meas, &ref, &cf, &o, &m2, &r2), 0);
    EXPECT_EQ(o.twoIlluminants, 1);
    EXPECT_EQ(meas.mCount, 3);
    EXPECT_EQ(ref.mCount, 3);
    ASSERT_EQ(m2->mCount, 3);
    EXPECT_FLOAT_EQ(m2->mEntries[1].device[2], 42.0f);  // entry 3 + 1
    EXPECT_FLOAT_EQ(r2->mEntries[0].device[0], 103.0f);
    // The spectra have been turned into XYZ, each shot under its own light, so neither set counts
    // as spectral any longer.
    EXPECT_FALSE(ref.mSpectral);
    EXPECT_FALSE(r2->mSpectral);
    // The reddish spectrum is warmer under A than under D65.
    EXPECT_GT(r2->mEntries[0].XYZ.X / r2->mEntries[0].XYZ.Z, ref.mEntries[0].XYZ.X / ref.mEntries[0].XYZ.Z);
    delete m2;
    delete r2;

    // Not exactly two shots: refused, sets untouched.
    CollectData odd, oddRef;
    odd.mAllocate(5);
    oddRef.mAllocate(6);
    EXPECT_EQ(DCP_SplitTwoShots(&odd, &oddRef, &cf, &o, &m2, &r2), kResultCountMismatch);
    EXPECT_EQ(odd.mCount, 5);
    // m2 still held the address deleted above, so null here shows that a refused split also resets
    // its output pointer.
    EXPECT_EQ(m2, nullptr);
}
