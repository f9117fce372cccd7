// DCPs written by the engine's writer read back through the colour library's
// reader to the values that were written.
#include "kvlr_ColorProfileDCP.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CollectData.h"
#include "DNG_CameraProfile.h"
#include "ICC_CameraProfile.h"
#include "PowMat.h"

namespace {

// A matrix model over a set with one white patch.
struct Model {
    CollectData set;
    PowMat* pow = nullptr;
    // Fills in by hand the few fields the DCP writer is given here: three RGB patches, the
    // matrix-fit flag and nine row-major coefficients. No fit is run, so the model matrix is
    // exactly m and the expected colour matrix is its inverse.
    explicit Model(const std::array<double, 9>& m)
    {
        short err = 0;
        pow = new PowMat(nullptr, &err);
        set.mAllocate(3);
        set.mDeviceSpace = kSpaceRGB;
        set.mChannels = 3;
        // The first patch, full device RGB with Lab 100, 0, 0, is the white one.
        const float dev[3][3] = {{255, 255, 255}, {128, 128, 128}, {200, 40, 30}};
        const LABCol lab[3] = {{100, 0, 0}, {50, 1, -1}, {45, 50, 30}};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(set.mEntries[i].name, kPatchNameSize, "P%d", i);
            std::strcpy(set.mEntries[i].control, "N");
            for (int k = 0; k < 3; ++k)
                set.mEntries[i].device[k] = dev[i][k];
            set.mEntries[i].Lab = lab[i];
        }
        // Points into this object's own member, so a Model has to stay where it was built for as
        // long as pow is used.
        pow->mData = &set;
        pow->mParams.numChannels = 3;
        pow->mParams.flags = kFitMatrix;
        for (int i = 0; i < 9; ++i)
            pow->mParams.matrix[i] = m[i];
    }
    ~Model() { delete pow; }
};

const std::array<double, 9> kCameraA = {0.6, 0.3, 0.1, 0.25, 0.7, 0.05, 0.02, 0.1, 0.8};
const std::array<double, 9> kCameraB = {0.7, 0.2, 0.1, 0.3, 0.65, 0.05, 0.05, 0.15, 0.85};

struct Extras {
    float forward[9], color[9], tone[kDCPCurvePoints], inverse[kDCPCurvePoints], factor;
};

// Asks the engine for the matrices and curve separately from the writer, so the tests have
// full-precision values to compare with the file. EXPECT is used because gtest's ASSERT macros
// need a void function.
Extras extrasOf(const Model& m)
{
    Extras e;
    EXPECT_EQ(mComputeDNGextras(m.pow, e.forward, e.color, e.tone, e.inverse, kDCPCurvePoints, &e.factor), 0);
    return e;
}

// The value an SRATIONAL entry stores for v: numerator truncated at 1/10000.
double rational(float v)
{
    // Truncation goes towards zero: 0.12347 is stored as 1234/10000 and gives 0.1234, where
    // rounding would give 0.1235; -0.12347 gives -0.1234.
    return std::trunc(double(v) * 10000.0) / 10000.0;
}

// Compares a 3x3 result with a flat row-major array. The 1e-9 tolerance is far below the 1/10000
// step, so a numerator off by one fails.
void expectMatrix(const double (&read)[3][3], const float* written, const char* what)
{
    SCOPED_TRACE(what);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(read[r][c], rational(written[r * 3 + c]), 1e-9) << r << "," << c;
}

// Exact comparison, because a matrix whose tag is absent must read as plain zeros and not as
// something merely small.
void expectZero(const double (&read)[3][3], const char* what)
{
    SCOPED_TRACE(what);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(read[r][c], 0.0);
}

// Colour matrix times model matrix is the identity within the rational step.
void expectInverseOf(const double (&cm)[3][3], const std::array<double, 9>& model)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += cm[r][k] * model[k * 3 + c];
            // Each stored entry is off by less than 1e-4 and the model's columns sum to at most
            // 1.1, so truncation adds less than about 1.1e-4 here, inside the 5e-4 allowed.
            EXPECT_NEAR(s, r == c ? 1.0 : 0.0, 5e-4) << r << "," << c;
        }
}

// Rebuilds the curve expected in the file from the engine's samples. With scaled set, samples are
// multiplied by scale and capped at 1; the first and last points are then fixed at 0 and 1
// whatever the samples say. The arithmetic stays in float, as EXPECT_EQ compares the widened
// results exactly.
void expectToneCurve(const kvlr_GradationCurve& curve, const float* tone, float scale, bool scaled)
{
    // Ends only this helper on a mismatch, which is enough to keep the loop from indexing past a
    // shorter curve.
    ASSERT_EQ(curve.size(), kDCPCurvePoints);
    for (int i = 0; i < kDCPCurvePoints; ++i) {
        SCOPED_TRACE(i);
        const float x = float(i) / float(kDCPCurvePoints - 1);
        float y = tone[i];
        if (scaled)
            y = std::min(1.0f, scale * tone[i]);
        if (i == 0)
            y = 0.0f;
        if (i == kDCPCurvePoints - 1)
            y = 1.0f;
        EXPECT_EQ(curve.x(i), double(x));
        EXPECT_EQ(curve.y(i), double(y));
    }
}

// Gives an empty array when the file can't be opened, so the failure shows up in the caller's
// checks on the profile.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// gtest builds a new fixture for each test, so each has its own data folder and output folder,
// both removed afterwards.
class DcpEngineRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        ASSERT_TRUE(m_out.isValid());
        // Redirects the profile folder before a test calls the writer or the reader; a profile
        // written under a bare name would otherwise go to the real home.
        setenv("HOME", m_home.path().toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME", (m_home.path() + "/data").toLocal8Bit().constData(), 1);
    }

    QTemporaryDir m_home;
    QTemporaryDir m_out;
};

} // namespace

TEST_F(DcpEngineRoundTrip, OneIlluminantEveryTagReadsBack)
{
    Model m(kCameraA);
    const Extras e = extrasOf(m);
    PROF_CREATION_FLAGS cf = {};
    cf.exposureOffset = 0.5f;
    DCP_Options o;
    // Runs before the single fields are set, so that the assignments below override the defaults
    // and not the other way round.
    DCP_InitOptions(&o, 0, &cf);
    o.calibrationIlluminant1 = kDCPLightD50;
    o.writeToneCurve = 1;
    o.writeForwardMatrix = 1;
    o.writeHueSatMap = 1;
    o.hueSatMapLinear = 0;
    o.hueDivisions = 6;
    o.saturationDivisions = 3;
    o.valueDivisions = 2;
    PROF_STRUCTURE record;
    // Cleared first, so that targetText is the only field that carries anything into the writer.
    std::memset(&record, 0, sizeof record);
    char target[] = "chart text";
    record.targetText = target;

    const QString path = m_out.path() + "/Studio Portrait.dcp";
    ASSERT_EQ(mWriteDNGProfile(&record, path.toLocal8Bit().constData(), "Test Cam X", 0, "(c) someone", "image info",
                               "job data", m.pow, nullptr, &o),
              0);

    // Through the path and through the bytes (no file name to fall back on).
    std::unique_ptr<kvlr_ColorProfileDCP> fromPath(kvlr_ColorProfileDCP::createProfile(path));
    // Bytes carry no path, so the description checked below has to come from inside the file.
    std::unique_ptr<kvlr_ColorProfileDCP> fromBytes(kvlr_ColorProfileDCP::createProfile(fileBytes(path)));
    ASSERT_TRUE(fromPath);
    ASSERT_TRUE(fromBytes);
    for (const kvlr_ColorProfileDCP* p : {fromPath.get(), fromBytes.get()}) {
        SCOPED_TRACE(p == fromPath.get() ? "path" : "bytes");
        EXPECT_EQ(p->description(), QStringLiteral("Studio Portrait"));
        EXPECT_EQ(p->lightSource1(), kDCPLightD50);
        EXPECT_EQ(p->lightSource2(), 0);
        expectMatrix(p->colorMatrix1(), e.color, "ColorMatrix1");
        expectInverseOf(p->colorMatrix1(), kCameraA);
        expectZero(p->colorMatrix2(), "ColorMatrix2");
        expectMatrix(p->forwardMatrix1(), e.forward, "ForwardMatrix1");
        expectZero(p->forwardMatrix2(), "ForwardMatrix2");
        // Forward rows sum to D50.
        const double d50[3] = {0.96422, 1.0, 0.82521};
        // A balanced neutral of (1, 1, 1) maps to the sum of each row, hence the D50 white. Three
        // truncated entries lose under 3e-4 together, within the tolerance.
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(p->forwardMatrix1()[r][0] + p->forwardMatrix1()[r][1] + p->forwardMatrix1()[r][2], d50[r],
                        5e-4);
        expectToneCurve(p->toneCurve(), e.tone, e.factor, true);
        EXPECT_EQ(p->defaultBlackRender(), 1);
        EXPECT_EQ(p->hueSatMapEncoding(), 1);
        EXPECT_EQ(p->hueSatMapDims(), (QVector<int>{6, 3, 2}));
        // Exposure scale 1: every map entry is neutral.
        ASSERT_EQ(p->hueSatMap1().size(), 6 * 3 * 2 * 3);
        // Entries are triples of hue shift in degrees, saturation scale and value scale; neutral
        // means 0, 1, 1.
        for (int i = 0; i < p->hueSatMap1().size(); i += 3) {
            SCOPED_TRACE(i / 3);
            EXPECT_NEAR(p->hueSatMap1()[i], 0.0, 0.05);
            EXPECT_NEAR(p->hueSatMap1()[i + 1], 1.0, 1e-3);
            EXPECT_NEAR(p->hueSatMap1()[i + 2], 1.0, 1e-3);
        }
        EXPECT_TRUE(p->hueSatMap2().isEmpty());
        EXPECT_TRUE(p->lookTable().isEmpty());
        EXPECT_EQ(p->embedPolicy(), 0);
        // The explicit length of 57 is needed because the block contains zero bytes, at which a
        // plain C string would stop. After the leading name come pairs of a four-letter key and
        // its text, each ended by a zero.
        const QByteArray priv("Korvelmark\0Exif\0image info\0wofl\0job data\0targ\0chart text\0",
                              11 + 5 + 11 + 5 + 9 + 5 + 11);
        EXPECT_EQ(p->privateData(), priv);
    }
}

TEST_F(DcpEngineRoundTrip, TwoIlluminantsReadBack)
{
    // Two different matrices, so that a swap or a repeated matrix is noticed.
    Model first(kCameraA), second(kCameraB);
    const Extras e1 = extrasOf(first), e2 = extrasOf(second);
    DCP_Options o;
    DCP_InitOptions(&o, 7, nullptr);
    o.twoIlluminants = 1;
    o.calibrationIlluminant1 = 20;  // D55
    o.calibrationIlluminant2 = kDCPLightD65;
    o.writeForwardMatrix = 1;       // not written for two illuminants
    o.writeHueSatMap = 1;           // nor this
    o.hueDivisions = 4;
    o.saturationDivisions = 2;
    o.valueDivisions = 1;
    // Guards the premise of the curve check below: these start options must already switch the
    // tone curve on.
    ASSERT_TRUE(o.writeToneCurve);

    // The upper-case extension must be dropped from the profile name just like the lower-case one.
    const QString path = m_out.path() + "/Dual Light.DCP";
    ASSERT_EQ(mWriteDNGProfile(nullptr, path.toLocal8Bit().constData(), "Cam Two", 0, nullptr, nullptr, nullptr,
                               first.pow, second.pow, &o),
              0);
    std::unique_ptr<kvlr_ColorProfileDCP> p(kvlr_ColorProfileDCP::createProfile(fileBytes(path)));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->description(), QStringLiteral("Dual Light"));
    // The illuminant codes keep the order of the options, while the two matrices below change
    // places.
    EXPECT_EQ(p->lightSource1(), 20);
    EXPECT_EQ(p->lightSource2(), kDCPLightD65);
    // Matrix 1 belongs to the second model, matrix 2 to the first.
    expectMatrix(p->colorMatrix1(), e2.color, "ColorMatrix1");
    expectInverseOf(p->colorMatrix1(), kCameraB);
    expectMatrix(p->colorMatrix2(), e1.color, "ColorMatrix2");
    expectInverseOf(p->colorMatrix2(), kCameraA);
    expectZero(p->forwardMatrix1(), "ForwardMatrix1");
    expectZero(p->forwardMatrix2(), "ForwardMatrix2");
    // With two illuminants the curve is the first model's and is stored unscaled, unlike the
    // single-illuminant case, which applies the factor.
    expectToneCurve(p->toneCurve(), e1.tone, 1.0f, false);
    EXPECT_TRUE(p->hueSatMapDims().isEmpty());
    EXPECT_TRUE(p->hueSatMap1().isEmpty());
    EXPECT_EQ(p->defaultBlackRender(), 0);
    EXPECT_TRUE(p->privateData().isEmpty());
}

TEST_F(DcpEngineRoundTrip, ShortNamesAndTheDcpFolder)
{
    Model m(kCameraA);
    const Extras e = extrasOf(m);
    DCP_Options o;
    DCP_InitOptions(&o, 1, nullptr);
    // Makes sure the empty tone curve expected in the loop follows from the options.
    ASSERT_FALSE(o.writeToneCurve);
    // Names of one to three characters fit into the entry's value field.
    for (const char* name : {"A", "AB", "ABC", "ABCD"}) {
        // With its ending zero "ABC" takes four bytes and still fits the entry; "ABCD" takes five
        // and has to be stored elsewhere, which covers the other side of the limit.
        SCOPED_TRACE(name);
        const QString path = m_out.path() + "/" + name + ".dcp";
        ASSERT_EQ(mWriteDNGProfile(nullptr, path.toLocal8Bit().constData(), "Cam", 0, nullptr, nullptr, nullptr,
                                   m.pow, nullptr, &o),
                  0);
        std::unique_ptr<kvlr_ColorProfileDCP> fromPath(kvlr_ColorProfileDCP::createProfile(path));
        std::unique_ptr<kvlr_ColorProfileDCP> fromBytes(kvlr_ColorProfileDCP::createProfile(fileBytes(path)));
        ASSERT_TRUE(fromPath);
        ASSERT_TRUE(fromBytes);
        EXPECT_EQ(fromPath->description(), QString::fromLatin1(name));
        EXPECT_EQ(fromBytes->description(), QString::fromLatin1(name));
        expectMatrix(fromBytes->colorMatrix1(), e.color, "ColorMatrix1");
        EXPECT_TRUE(fromBytes->toneCurve().isEmpty());
        EXPECT_EQ(fromBytes->defaultBlackRender(), 0);
    }

    // A bare name goes to the folder the colour library lists.
    ASSERT_EQ(mWriteDNGProfile(nullptr, "Folder Profile.icc", "Cam", 0, nullptr, nullptr, nullptr, m.pow, nullptr, &o),
              0);
    // The path ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(kvlr_ColorProfileDCPIF::dcpProfileBasePath(), m_home.path() + "/data/OstrelRAW/CameraProfiles/");
    const kvlr_ColorProfileIF::ProfileList list = kvlr_ColorProfileDCPIF::getDcpProfileList();
    // The four profiles above went to m_out and must not be listed. The assertion also protects
    // the front() calls that follow.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.front().name, QStringLiteral("Folder Profile"));
    std::unique_ptr<kvlr_ColorProfileDCP> p(kvlr_ColorProfileDCP::createProfile(list.front().path));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->description(), QStringLiteral("Folder Profile"));
    expectMatrix(p->colorMatrix1(), e.color, "ColorMatrix1");
}
