/*
 * Checks how a DCP profile turns camera RGB into XYZ: illuminant weighting, matrix blending,
 * hue/sat maps, the tone curve, 16-bit encoding and the handling of damaged tables. Most tests
 * assemble a small profile in memory with DcpBytes, have make() parse it, and send tiny images
 * through matchImage, where 32768 stands for 1.0. Expected values come from the small formulas
 * here, from LittleCMS, or from exiftool's reading of an installed profile. A temperature set on
 * the profile steers conversions without gains, while the converter path derives its own from the
 * shot's neutral.
 */
#include "kvlr_ColorProfileDCP.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <lcms2.h>

#include "kvlr_ColorImage.h"

namespace {

typedef std::array<std::array<double, 3>, 3> M3;
typedef kvlr_ColorProfileIF::eColorSpace eColorSpace;

const eColorSpace kRGB = kvlr_ColorProfileIF::eCS_RGB;
const eColorSpace kXYZ = kvlr_ColorProfileIF::eCS_XYZ;
const char* const kRealDcp = "/usr/share/rawtherapee/dcpprofiles/Canon EOS 40D.dcp";

// Little-endian DCP bytes from tags.
class DcpBytes
{
public:
    // Writes nine signed rationals over 10000, rounded to the nearest step: -0.06 becomes
    // -600/10000. The cast through a signed type keeps the two's complement bits of negative
    // numerators.
    DcpBytes& matrix(quint16 tag, M3 const& m)
    {
        QByteArray v;
        for (auto const& row : m)
            for (double x : row) {
                v += le32(static_cast<quint32>(static_cast<qint32>(std::lround(x * 10000))));
                v += le32(10000);
            }
        return add(tag, 10, 9, v);
    }
    // Copies the bit pattern, so NaN and infinity reach the reader unchanged, which the
    // damaged-table test relies on.
    DcpBytes& floats(quint16 tag, std::vector<float> const& f)
    {
        QByteArray v;
        for (float x : f) {
            quint32 bits;
            std::memcpy(&bits, &x, 4);
            v += le32(bits);
        }
        return add(tag, 11, static_cast<quint32>(f.size()), v);
    }
    DcpBytes& longs(quint16 tag, std::vector<quint32> const& l)
    {
        QByteArray v;
        for (quint32 x : l)
            v += le32(x);
        return add(tag, 4, static_cast<quint32>(l.size()), v);
    }
    // Two bytes, low byte first; build() pads them to the four-byte value field.
    DcpBytes& short1(quint16 tag, quint16 s)
    {
        QByteArray v(2, 0);
        v[0] = char(s & 0xff);
        v[1] = char(s >> 8);
        return add(tag, 3, 1, v);
    }
    // Lays out an 8-byte header, the directory, then the values too long for an entry. Entries are
    // written in the order they were added and are not sorted, so callers add tags in ascending
    // order, as TIFF asks.
    QByteArray build() const
    {
        // Two bytes of count, twelve per entry and four for the next-directory offset. A profile
        // with one matrix has an 18-byte directory, so its 72 bytes of data start at offset 8 + 18
        // = 26.
        const quint32 dirSize = 2 + 12 * static_cast<quint32>(entries.size()) + 4;
        QByteArray dir;
        QByteArray data;
        dir += char(entries.size() & 0xff);
        dir += char(entries.size() >> 8);
        for (Entry const& e : entries) {
            dir += char(e.tag & 0xff);
            dir += char(e.tag >> 8);
            dir += char(e.type & 0xff);
            dir += char(e.type >> 8);
            dir += le32(e.count);
            // TIFF keeps a value of up to four bytes inside the entry itself; a longer one is
            // replaced by its offset from the start of the file.
            if (e.value.size() <= 4) {
                dir += e.value + QByteArray(4 - e.value.size(), 0);
            } else {
                // Taken before the value is appended, so data.size() is still the position at
                // which this value will begin.
                dir += le32(8 + dirSize + static_cast<quint32>(data.size()));
                data += e.value;
            }
        }
        // An offset of zero ends the chain of directories.
        dir += le32(0);
        return QByteArray("IIRC") + le32(8) + dir + data;
    }

private:
    struct Entry {
        quint16 tag;
        quint16 type;
        quint32 count;
        QByteArray value;
    };
    // Returns the builder so that calls can be chained.
    DcpBytes& add(quint16 tag, quint16 type, quint32 count, QByteArray const& value)
    {
        entries.push_back({ tag, type, count, value });
        return *this;
    }
    static QByteArray le32(quint32 v)
    {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xff);
        return b;
    }
    // Held by value, so copying a DcpBytes gives an independent profile that can take more tags;
    // several tests extend a copy of a plain one.
    std::vector<Entry> entries;
};

// The inverse of a diagonal matrix is just its reciprocals, which lets the expected XYZ be worked
// out by hand.
M3 diag(double a, double b, double c)
{
    return M3{ { { a, 0, 0 }, { 0, b, 0 }, { 0, 0, c } } };
}

// A failed parse is recorded but doesn't stop the test, since a function returning a value can't
// use ASSERT; the returned pointer may then be null.
std::unique_ptr<kvlr_ColorProfileDCP> make(DcpBytes const& b)
{
    std::unique_ptr<kvlr_ColorProfileDCP> p(kvlr_ColorProfileDCP::createProfile(b.build()));
    EXPECT_TRUE(p && p->isValid());
    return p;
}

// One-pixel images and their samples.
std::unique_ptr<kvlr_ColorImageIF> image(int w, int h, eColorSpace space, int bits, int channels = 3)
{
    return std::unique_ptr<kvlr_ColorImageIF>(
        kvlr_ColorImageIF::createColorImage(w, h, space, bits, channels, 0, false));
}

// Writes into row 0. Byte images keep the low eight bits of v; 16-bit samples are copied with
// memcpy, which needs no alignment of the image data.
void put(kvlr_ColorImageIF* img, int x, int c, unsigned v)
{
    if (img->isByteEntry())
        *img->data(0, x, c) = uint8_t(v);
    else {
        const uint16_t w = uint16_t(v);
        std::memcpy(img->data(0, x, c), &w, 2);
    }
}

// For 16-bit images only: it reads two bytes whatever the image's depth.
unsigned get(kvlr_ColorImageIF const* img, int x, int c)
{
    uint16_t w;
    std::memcpy(&w, img->data(0, x, c), 2);
    return w;
}

// Independent forms of the formulas.
M3 inverse(M3 const& m)
{
    const double d = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                     + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    M3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Cyclic indices yield the transposed cofactors with their signs built in. For i = 0,
            // j = 1 they give m[2][1] * m[0][2] - m[2][2] * m[0][1], which is already the negated
            // minor.
            const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, e = (i + 2) % 3;
            r[i][j] = (m[a][c] * m[b][e] - m[a][e] * m[b][c]) / d;
        }
    return r;
}

std::array<double, 3> times(M3 const& m, std::array<double, 3> const& v)
{
    std::array<double, 3> r{};
    for (int i = 0; i < 3; ++i)
        r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return r;
}

double clip(double v)
{
    return std::min(std::max(v, 0.0), 1.0);
}

// Weight of the calibration at t1, linear in 1/T: 1 at t1, 0 at t2, and held there beyond them.
// For 3000, 6500 and 5000 it is 0.00004615 / 0.00017949 = 0.2571. The temperatures must not be
// zero, nor t1 equal to t2.
double weight(double t1, double t2, double t)
{
    return std::min(std::max((1 / t - 1 / t2) / (1 / t1 - 1 / t2), 0.0), 1.0);
}

// The tags as exiftool prints them, in one run.
QJsonObject exifTags(QStringList const& tags, const char* file)
{
    // -n asks for raw numbers, -j for JSON and -b for the full contents of long tables in place of
    // a placeholder.
    QStringList args{ "-m", "-n", "-j", "-b" };
    for (QString const& t : tags)
        args << QStringLiteral("-") + t;
    args << QString::fromLatin1(file);
    QProcess p;
    // If the tool is missing or doesn't finish in time the result is an empty object, and the test
    // using it stops at its first assertion on a tag.
    p.start(QStringLiteral("exiftool"), args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000))
        return {};
    const QJsonArray all = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    return all.isEmpty() ? QJsonObject() : all.first().toObject();
}

// A tag with one number arrives as a JSON number, a list as one string with spaces. toString()
// gives an empty string for anything but a string, so a number isn't added twice and a missing tag
// gives an empty vector.
std::vector<double> numbers(QJsonValue const& v)
{
    std::vector<double> out;
    if (v.isDouble())
        out.push_back(v.toDouble());
    for (QString const& s : v.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out.push_back(s.toDouble());
    return out;
}

// Missing entries stay zero and surplus ones are ignored; the test checks for nine numbers itself.
M3 toM3(std::vector<double> const& v)
{
    M3 m{};
    for (size_t i = 0; i < 9 && i < v.size(); ++i)
        m[i / 3][i % 3] = v[i];
    return m;
}

TEST(DcpImage, CalibrationWeight)
{
    // Codes 17 and 21 are standard light A and D65. The 0.2571 expected at 5000 K corresponds to
    // 3000 K for A and 6500 K for D65. Swapping the codes gives the weight to D65, hence 0 at 2000
    // K. A temperature of zero or below, code 1 as the first light, and two equal lights also give
    // 0, which selects the second matrix.
    struct Case {
        int ill1, ill2;
        double temp, weight;
    } const cases[] = {
        { 17, 21, 5000, 0.2571 }, { 17, 21, 6500, 0 }, { 17, 21, 3000, 1 }, { 17, 21, 10000, 0 },
        { 17, 21, 2000, 1 },      { 21, 17, 2000, 0 }, { 17, 21, 0, 0 },    { 17, 21, -4000, 0 },
        { 1, 21, 5000, 0 },       { 21, 21, 5000, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ill1 << " " << c.ill2 << " " << c.temp);
        DcpBytes b;
        // The inverses are 1 and 0.5 on the diagonal, so a blended entry shows the weight
        // directly: 0.2571 gives about 0.6286.
        b.matrix(50721, diag(1, 1, 1)).matrix(50722, diag(2, 2, 2)).short1(50778, quint16(c.ill1)).short1(50779, quint16(c.ill2));
        auto p = make(b);
        p->setTemperature(c.temp);
        EXPECT_NEAR(p->getWeightFromTemperature(), c.weight, 5e-5);
        // The inverses are blended: w * 1 + (1 - w) * 0.5 on the diagonal.
        kvlr_ColorProfileDCP::Matrix3x3 m;
        ASSERT_TRUE(p->getCam2xyzOLD(m));
        const double w = p->getWeightFromTemperature();
        EXPECT_NEAR(m[1][1], w + (1 - w) * 0.5, 1e-12);
        EXPECT_EQ(m[0][1], 0.0);
    }
    // Both lights are named but there is just one matrix, so the result must be its plain inverse,
    // 1/2 and 1/5 on the diagonal, at whatever temperature is set.
    DcpBytes only;
    only.matrix(50721, diag(2, 4, 5)).short1(50778, 17).short1(50779, 21);
    auto p = make(only);
    for (double t : { 0.0, 3000.0, 5000.0 }) {
        p->setTemperature(t);
        kvlr_ColorProfileDCP::Matrix3x3 m;
        ASSERT_TRUE(p->getCam2xyzOLD(m));
        EXPECT_DOUBLE_EQ(m[0][0], 0.5);
        EXPECT_DOUBLE_EQ(m[2][2], 0.2);
    }
}

// A two-illuminant profile of a camera seen exactly by its matrices under A
// and under D65, rendered as a raw converter does with a shot's As Shot
// neutral: the white found from the neutral is weighted by its own temperature
// (whatever temperature was set on the profile), the neutral comes out as the
// D50 white, and a colour under that light as its Bradford adaptation to D50
// (LittleCMS), scaled by the hue/sat maps' value scales blended at the same
// weight. Either calibration may come first. The colour matrices' scales take
// no part.
TEST(DcpImage, ConverterRendersAShotAtTheTemperatureOfItsOwnWhite)
{
    // Both matrices lead from XYZ to camera RGB, as DCP colour matrices do.
    const M3 underD65{ { { 0.75, -0.25, -0.06 }, { -0.40, 1.20, 0.20 }, { -0.05, 0.15, 0.60 } } };
    const M3 underA{ { { 0.95, -0.30, -0.10 }, { -0.35, 1.15, 0.25 }, { -0.02, 0.10, 0.95 } } };
    // The profile stores the A matrix at 0.6 of its size, while the expected values use the
    // unscaled one. A blend that let the stored size count would drift towards D65 and miss the
    // result.
    M3 storedA = underA;
    for (auto& row : storedA)
        for (double& x : row)
            x *= 0.6;
    // Maps that scale the value only: by 0.8 under A, by 1 under D65.
    const float valueA = 0.8f;
    const float valueD65 = 1.0f;
    // One triple for each of 6 hues and 2 saturations at a single value level: no hue shift,
    // saturation kept, value multiplied by the given scale.
    auto valueMap = [](float scale) {
        std::vector<float> m;
        for (int i = 0; i < 6 * 2; ++i)
            m.insert(m.end(), { 0.0f, 1.0f, scale });
        return m;
    };
    // Matrices, illuminant codes and maps change slots together, so aFirst alters only which slot
    // holds A and not the colours expected.
    auto profile = [&](bool aFirst) {
        DcpBytes b;
        b.matrix(50721, aFirst ? storedA : underD65).matrix(50722, aFirst ? underD65 : storedA);
        b.short1(50778, aFirst ? 17 : 21).short1(50779, aFirst ? 21 : 17);
        b.longs(50937, { 6, 2, 1 }).floats(50938, valueMap(aFirst ? valueA : valueD65));
        b.floats(50939, valueMap(aFirst ? valueD65 : valueA));
        auto p = make(b);
        // A temperature set on the profile that is not the shot's.
        if (p)
            p->setTemperature(2856.0);
        return p;
    };

    // Converts chromaticity to XYZ at Y = 1: X is x / y and Z is (1 - x - y) / y.
    auto whiteOf = [](double kelvin) {
        cmsCIExyY xyY;
        EXPECT_TRUE(cmsWhitePointFromTemp(&xyY, kelvin));
        return std::array<double, 3>{ xyY.x / xyY.y, 1.0, (1.0 - xyY.x - xyY.y) / xyY.y };
    };
    struct Case {
        const char* name;
        bool aFirst;   // calibration 1 is A (else D65)
        double kelvin; // of the light's white (daylight locus)
    };
    const Case cases[] = {
        { "A first, D65", true, 6504.0 },   { "A first, 4500 K", true, 4500.0 },
        { "A first, 5500 K", true, 5500.0 }, { "D65 first, D65", false, 6504.0 },
        { "D65 first, 4500 K", false, 4500.0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = profile(c.aFirst);
        ASSERT_TRUE(p);
        const std::array<double, 3> white = whiteOf(c.kelvin);
        // The camera matrix of that white, as the profile blends its matrices there
        // (weight of A from the white's temperature by LittleCMS).
        double kelvin = 0.0;
        const cmsCIExyY xyY = { white[0] / (white[0] + 1 + white[2]), 1 / (white[0] + 1 + white[2]), 1 };
        // The weight depends on the temperature estimated from the white, which can differ a
        // little from the one the daylight white was made with, so it is estimated again here.
        ASSERT_TRUE(cmsTempFromWhitePoint(&kelvin, &xyY));
        // Uses 2850 K for A. The weight of A is roughly 0.35 at 4500 K and 0.14 at 5500 K, and
        // clamps to 0 at 6504 K.
        const double w = weight(2850.0, 6500.0, kelvin);
        // Each matrix scaled so that D50's largest camera value is 1, as a converter blends them.
        auto scaled = [](M3 const& m) {
            // The row results are the camera's response to D50. Dividing by the largest removes
            // each matrix's overall size before blending.
            const std::array<double, 3> d50 = times(m, { cmsD50_XYZ()->X, 1.0, cmsD50_XYZ()->Z });
            return 1.0 / std::max(d50[0], std::max(d50[1], d50[2]));
        };
        const double sa = scaled(underA), sd = scaled(underD65);
        M3 camera;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                camera[i][j] = w * sa * underA[i][j] + (1 - w) * sd * underD65[i][j];
        // The camera's response to the light's own white, which is what a shot records as its
        // neutral.
        const std::array<double, 3> neutral = times(camera, white);

        kvlr_ColorProfileDCP::Matrix3x3 m;
        // Starts outside 0..1, so a weight that was never written would fail the comparison.
        double got = -1.0;
        ASSERT_TRUE(p->getConverterCam2xyz(neutral.data(), m, &got));
        // The weight is that of calibration 1.
        EXPECT_NEAR(got, c.aFirst ? w : 1.0 - w, 2e-3) << "light at " << kelvin << " K";
        // The neutral gives the D50 white.
        double out[3];
        kvlr_ColorimetryIF::mult(m, neutral.data(), out);
        // Only the ratios are compared here; the neutral's luminance out[1] enters the expected
        // colour further down.
        EXPECT_NEAR(out[0] / out[1], cmsD50_XYZ()->X, 5e-4);
        EXPECT_NEAR(out[2] / out[1], cmsD50_XYZ()->Z, 5e-4);

        // A colour under that light through matchImage with the shot's gains.
        const std::array<double, 3> colour = { 0.30, 0.25, 0.10 };
        const std::array<double, 3> rgb = times(camera, colour);
        auto src = image(1, 1, kRGB, 16);
        auto dst = image(1, 1, kXYZ, 16);
        for (int k = 0; k < 3; ++k)
            put(src.get(), 0, k, unsigned(std::lround(rgb[k] * 65535.0)));
        // These gains bring the neutral to (1, 1, 1), so they carry the same information as the
        // neutral handed over above.
        const double gains[3] = { 1.0 / neutral[0], 1.0 / neutral[1], 1.0 / neutral[2] };
        ASSERT_TRUE(p->matchImage(*src, *dst, gains));
        const cmsCIEXYZ source = { white[0], 1.0, white[2] };
        const cmsCIEXYZ value = { colour[0], colour[1], colour[2] };
        cmsCIEXYZ adapted;
        ASSERT_TRUE(cmsAdaptToIlluminant(&adapted, &source, cmsD50_XYZ(), &value));
        // At the neutral's luminance, times the maps' value scale.
        const double scale = out[1] * (w * valueA + (1 - w) * valueD65);
        const double want[3] = { adapted.X * scale, adapted.Y * scale, adapted.Z * scale };
        // With 32768 as 1.0, the tolerance of 2e-3 is about 66 steps.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(get(dst.get(), 0, k) / 32768.0, want[k], 2e-3) << k;
    }
    // The profile's own temperature does not change what the shot gives.
    auto p = profile(true);
    ASSERT_TRUE(p);
    const std::array<double, 3> d65 = whiteOf(6504.0);
    const std::array<double, 3> neutral = times(underD65, d65);
    kvlr_ColorProfileDCP::Matrix3x3 a, b;
    // The profile was built with 2856 K set; the second call follows a change to 6504 K, and the
    // matrices must still agree.
    ASSERT_TRUE(p->getConverterCam2xyz(neutral.data(), a));
    p->setTemperature(6504.0);
    ASSERT_TRUE(p->getConverterCam2xyz(neutral.data(), b));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_DOUBLE_EQ(a[i][j], b[i][j]);
}

TEST(DcpImage, EncodingClampsAndFailures)
{
    // The matrix is inverted first, so diag(0.4) multiplies by 2.5: 81920 doesn't fit and ends at
    // 65535. A negative result ends at 0. In the last case, 32768 of 65535 is about 0.5, halved to
    // 0.25, or 8192. Full input gives 32768 at either source depth.
    struct Case {
        M3 cm;
        int bits;
        unsigned in;
        unsigned expected;
    } const cases[] = {
        { diag(1, 1, 1), 8, 255, 32768 },
        { diag(1, 1, 1), 16, 65535, 32768 },
        { diag(0.4, 0.4, 0.4), 8, 255, 65535 }, // 2.5
        { diag(-1, -1, -1), 8, 255, 0 },
        { diag(2, 2, 2), 16, 32768, 8192 },
    };
    for (Case const& c : cases) {
        DcpBytes b;
        b.matrix(50721, c.cm);
        auto p = make(b);
        auto src = image(1, 1, kRGB, c.bits);
        auto dst = image(1, 1, kXYZ, 16);
        for (int k = 0; k < 3; ++k)
            put(src.get(), 0, k, c.in);
        ASSERT_TRUE(p->matchImage(*src, *dst, nullptr));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(get(dst.get(), 0, k), c.expected);
    }

    DcpBytes b;
    b.matrix(50721, diag(1, 1, 1));
    auto p = make(b);
    auto src = image(2, 1, kRGB, 8);
    auto dst8 = image(2, 1, kXYZ, 8);
    auto lab = image(2, 1, kvlr_ColorProfileIF::eCS_Lab, 8);
    auto dst = image(2, 1, kXYZ, 16);
    auto narrow = image(2, 1, kXYZ, 16, 2);
    auto twoChannel = image(2, 1, kRGB, 8, 2);
    auto wide = image(3, 1, kXYZ, 16);
    // Each call breaks one requirement: a 16-bit destination, an RGB source, three channels in the
    // destination, three in the source, and equal widths. The images are otherwise alike, so a
    // wrong acceptance can be traced to one of them.
    EXPECT_FALSE(p->matchImage(*src, *dst8, nullptr));
    EXPECT_FALSE(p->matchImage(*lab, *dst, nullptr));
    EXPECT_FALSE(p->matchImage(*src, *narrow, nullptr));
    EXPECT_FALSE(p->matchImage(*twoChannel, *dst, nullptr));
    EXPECT_FALSE(p->matchImage(*src, *wide, nullptr));
    // An illuminant without a matrix still makes a valid profile, as make() expects; it is the
    // conversion that has to refuse.
    DcpBytes none;
    none.short1(50778, 17);
    auto noMatrix = make(none);
    EXPECT_FALSE(noMatrix->matchImage(*src, *dst, nullptr));
}

TEST(DcpImage, WritesThroughTheDestinationLayout)
{
    DcpBytes b;
    // White becomes 1, 1/2 and 1/4, so X, Y and Z differ and a channel written to the wrong place
    // is seen.
    b.matrix(50721, diag(1, 2, 4));
    auto p = make(b);
    auto src = image(2, 1, kRGB, 8);
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c)
            put(src.get(), x, c, 255);
    // Reversed channels with a filler word: Z, Y, X, filler.
    std::vector<uint16_t> words(8, 0xABCD);
    // The image starts at word 2 and steps two bytes backwards per channel, putting X in word 2, Y
    // in word 1 and Z in word 0. The pixel step of 8 bytes leaves word 3 unused. The image lies on
    // the vector's memory, so words must stay alive and keep its size.
    std::unique_ptr<kvlr_ColorImageIF> dst(
        kvlr_ColorImageIF::createColorImage(reinterpret_cast<uint8_t*>(words.data()) + 4, 2, 1, kXYZ, 16, 3, 16, 8, -2));
    ASSERT_TRUE(p->matchImage(*src, *dst, nullptr));
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(words[size_t(x) * 4 + 2], 32768);
        EXPECT_EQ(words[size_t(x) * 4 + 1], 16384);
        EXPECT_EQ(words[size_t(x) * 4 + 0], 8192);
        // The filler must keep its starting pattern; a write of four channels, or one that assumed
        // packed pixels, would overwrite it.
        EXPECT_EQ(words[size_t(x) * 4 + 3], 0xABCD);
    }
}

// Triples of hue shift 0, saturation scale 1 and value scale 1, which leave a colour as it is
// apart from clipping on the way through the map.
std::vector<float> neutralMap(int h, int s, int v)
{
    std::vector<float> m;
    for (int i = 0; i < h * s * v; ++i) {
        m.push_back(0.0f);
        m.push_back(1.0f);
        m.push_back(1.0f);
    }
    return m;
}

TEST(DcpImage, NeutralHueSatMapKeepsColoursAndClipsOthers)
{
    DcpBytes plain;
    plain.matrix(50721, diag(0.5, 0.5, 0.5)); // XYZ = 2 * camera RGB
    // Copied from the plain profile, so the map is the only difference between the two results.
    DcpBytes mapped = plain;
    mapped.longs(50937, { 6, 4, 1 }).floats(50938, neutralMap(6, 4, 1));
    auto a = make(plain);
    auto b = make(mapped);
    // XYZ inside ProPhoto RGB, and one brighter than its white.
    const unsigned in[][3] = { { 20000, 21000, 15000 }, { 30000, 32000, 20000 }, { 10000, 9000, 12000 },
                               { 40000, 40000, 40000 } };
    // Doubling and the 32768 scale nearly cancel the division by 65535, so an unmapped result is
    // about its input: 20000 gives 20000. The last pixel becomes about 1.22 and lies above 1.0.
    const int n = 4;
    auto src = image(n, 1, kRGB, 16);
    for (int x = 0; x < n; ++x)
        for (int c = 0; c < 3; ++c)
            put(src.get(), x, c, in[x][c]);
    auto ref = image(n, 1, kXYZ, 16);
    auto got = image(n, 1, kXYZ, 16);
    ASSERT_TRUE(a->matchImage(*src, *ref, nullptr));
    ASSERT_TRUE(b->matchImage(*src, *got, nullptr));
    // The first three pixels pass through ProPhoto RGB and back, so they may differ by a rounding
    // step or two; the bright one is checked separately.
    for (int x = 0; x < n - 1; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(double(get(got.get(), x, c)), double(get(ref.get(), x, c)), 2.0) << x << " " << c;
    EXPECT_GT(get(ref.get(), n - 1, 0), 32768u); // 2.0 without a map
    EXPECT_LE(get(got.get(), n - 1, 0), 32768u); // clipped to 1.0 with one
}

// A dark grey (1/51, where the sRGB curve differs most from a plain gamma) through
// a map whose value scale depends on the value index.
TEST(DcpImage, ValueAxisEncodingIsUndoneOnlyWhereApplied)
{
    const double d50[3] = { 0.96422, 1.0, 0.82521 };
    // Camera white is taken to D50 white, so an equal RGB stays neutral and its Y equals the
    // camera value.
    const M3 cm = diag(1 / d50[0], 1 / d50[1], 1 / d50[2]);
    // Sends the grey through a map with one hue, two saturations and the given number of value
    // levels, with encoding 1 (sRGB) requested, and returns the resulting Y.
    auto run = [&](int valDivs, std::vector<float> const& map) {
        DcpBytes b;
        b.matrix(50721, cm).longs(50937, { 1, 2, quint32(valDivs) }).floats(50938, map).longs(51107, { 1 });
        auto p = make(b);
        auto src = image(1, 1, kRGB, 16);
        for (int c = 0; c < 3; ++c)
            put(src.get(), 0, c, 1285); // 1/51
        auto dst = image(1, 1, kXYZ, 16);
        EXPECT_TRUE(p->matchImage(*src, *dst, nullptr));
        return get(dst.get(), 0, 1) / 32768.0;
    };
    // Value scales 1, 0.5, 0.5 at the three value indexes.
    std::vector<float> three;
    // Value is the outermost index of the table, so both saturation entries of one value level
    // stand together.
    for (float scale : { 1.0f, 0.5f, 0.5f })
        for (int s = 0; s < 2; ++s) {
            three.push_back(0.0f);
            three.push_back(1.0f);
            three.push_back(scale);
        }
    // The published sRGB curve.
    auto srgbEncode = [](double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; };
    auto srgbDecode = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double grey = 1.0 / 51.0;
    // The grey encodes to about 0.150. With three levels it sits at 0.150 * 2 = 0.30 between the
    // first two, so the scale is 1 - 0.5 * 0.30 = 0.85. The scale applies to the encoded value:
    // 0.1275 decodes to about 0.0148, where scaling the linear grey would give 0.0167.
    const double ve = srgbEncode(grey);
    const double f = ve * 2;
    const double expected = srgbDecode(ve * (1.0 - 0.5 * f));
    EXPECT_NEAR(run(3, three), expected, 3e-4);
    // One value division: nothing was encoded, so nothing is decoded.
    EXPECT_NEAR(run(1, neutralMap(1, 2, 1)), grey, 3e-4);
}

// Damaged tables in a profile that is otherwise sound: the damaged part is left out
// when the profile is read, and a conversion through the rest ends with the image
// it would give without that part.
TEST(DcpImage, DamagedTablesAreLeftOut)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Damages one number of a neutral map. Positions run in triples: 0 and 9 are hue shifts, 4 is
    // a saturation scale and 5 a value scale.
    auto mapWith = [](int at, float v) {
        std::vector<float> m = neutralMap(6, 2, 1);
        m[size_t(at)] = v;
        return m;
    };
    // These dimensions multiply to 2^65 + 1, so 3 entries is their count modulo 2^64.
    const std::vector<quint32> wrapping = { 1229673u, 3935371u, 7623851u };
    // mapKept separates tables that must be dropped from those that remain usable. A shift of
    // exactly one turn and a negative scale are kept; a shift beyond a turn, a number that isn't
    // finite, and dimensions that don't match the data are not.
    struct Case {
        const char* name;
        std::vector<quint32> dims;
        std::vector<float> map;
        bool mapKept;
    } const cases[] = {
        { "hue shift of 1e30 degrees", { 6, 2, 1 }, mapWith(9, 1e30f), false },
        { "hue shift past a turn", { 6, 2, 1 }, mapWith(0, -361.0f), false },
        { "saturation scale not a number", { 6, 2, 1 }, mapWith(4, nan), false },
        { "infinite value scale", { 6, 2, 1 }, mapWith(5, inf), false },
        { "dimensions overflowing 64 bits", wrapping, { 0.0f, 1.0f, 1.0f }, false },
        { "dimension larger than the file", { 1, 2, 100000 }, neutralMap(1, 2, 1), false },
        { "negative scale, kept as 0", { 6, 2, 1 }, mapWith(4, -2.0f), true },
        { "hue shift of a full turn", { 6, 2, 1 }, mapWith(0, 360.0f), true },
    };
    DcpBytes plain;
    plain.matrix(50721, diag(0.5, 0.5, 0.5));
    // The same matrix without tables gives the image that a profile with dropped tables must
    // reproduce.
    auto reference = make(plain);
    const unsigned in[][3] = { { 20000, 21000, 15000 }, { 30000, 12000, 20000 }, { 5000, 9000, 12000 } };
    const int n = 3;
    auto src = image(n, 1, kRGB, 16);
    for (int x = 0; x < n; ++x)
        for (int c = 0; c < 3; ++c)
            put(src.get(), x, c, in[x][c]);
    auto ref = image(n, 1, kXYZ, 16);
    ASSERT_TRUE(reference->matchImage(*src, *ref, nullptr));

    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DcpBytes b = plain;
        // The same table goes into both hue/sat maps and, below, into the look table, so each of
        // the three readers meets the damage.
        b.longs(50937, c.dims).floats(50938, c.map).floats(50939, c.map);
        b.longs(50981, c.dims).floats(50982, c.map);
        auto p = make(b);
        ASSERT_TRUE(p);
        EXPECT_EQ(!p->hueSatMap1().isEmpty(), c.mapKept);
        EXPECT_EQ(!p->hueSatMap2().isEmpty(), c.mapKept);
        EXPECT_EQ(!p->lookTable().isEmpty(), c.mapKept);
        // For a kept map, confirms that the reader hands on only finite numbers; a dropped map is
        // empty and skips the loop.
        for (double v : p->hueSatMap1())
            EXPECT_TRUE(std::isfinite(v) && v >= -360.0);
        auto dst = image(n, 1, kXYZ, 16);
        ASSERT_TRUE(p->matchImage(*src, *dst, nullptr));
        // A kept map may rightly change the colours, so for it a successful conversion is enough.
        if (c.mapKept)
            continue;
        EXPECT_EQ(p->createHueSatMap(), nullptr);
        // Compared exactly, because leaving the tables out must give the same calculation, not
        // just a similar one.
        for (int x = 0; x < n; ++x)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(get(dst.get(), x, k), get(ref.get(), x, k)) << x << " " << k;
    }

    // A caller's own map is applied as given: a huge hue shift still ends.
    std::vector<double> own(6 * 2 * 3);
    // Goes straight to applyHueSatMap and so past the checks made when a profile is read. A hue
    // brought back into range by subtracting one turn at a time would not finish at 1e30, since
    // the subtraction is lost in rounding.
    for (size_t i = 0; i < own.size(); i += 3) {
        own[i] = 1e30;
        own[i + 1] = 1.0;
        own[i + 2] = 1.0;
    }
    kvlr_ColorimetryIF::xyzColor xyz(0.3, 0.25, 0.1);
    reference->applyHueSatMap(6, 2, 1, own.data(), xyz);
    // A NaN fails both comparisons, so this also shows that the result is a number.
    EXPECT_TRUE(xyz.x >= 0.0 && xyz.x <= 1.0);
    EXPECT_TRUE(xyz.y >= 0.0 && xyz.y <= 1.0);
}

// Calibration-illuminant codes beyond the light-source list (the tag allows
// 0..65535) are kept as read and have no temperature.
TEST(DcpImage, UnknownIlluminantCodesHaveNoTemperature)
{
    // 254 fits into one byte and the others don't; cut to a byte, 256 would become 0 and 300 would
    // become 44, which the comparison below would reveal.
    for (quint16 code : { quint16(254), quint16(256), quint16(300), quint16(65535) }) {
        SCOPED_TRACE(code);
        DcpBytes b;
        b.matrix(50721, diag(1, 1, 1)).matrix(50722, diag(2, 2, 2)).short1(50778, code).short1(50779, 21);
        auto p = make(b);
        EXPECT_EQ(p->lightSource1(), int(code));
        p->setTemperature(5000);
        // Without a temperature for the first light there is nothing to interpolate, so the weight
        // is 0 and the result is the second matrix's inverse, 0.5.
        EXPECT_EQ(p->getWeightFromTemperature(), 0.0);
        kvlr_ColorProfileDCP::Matrix3x3 m;
        ASSERT_TRUE(p->getCam2xyzOLD(m));
        EXPECT_EQ(m[0][0], 0.5);
    }
}

// The real profile at 5000 K against the formulas computed here from exiftool's numbers.
TEST(DcpImage, RealProfileAgreesWithExiftoolNumbers)
{
    const QJsonObject tags = exifTags({ "CalibrationIlluminant1", "CalibrationIlluminant2", "ColorMatrix1",
                                        "ColorMatrix2", "ProfileHueSatMapDims", "ProfileHueSatMapData1",
                                        "ProfileHueSatMapData2", "ProfileToneCurve" },
                                      kRealDcp);
    const std::vector<double> ill1 = numbers(tags["CalibrationIlluminant1"]);
    const std::vector<double> ill2 = numbers(tags["CalibrationIlluminant2"]);
    const std::vector<double> cm1 = numbers(tags["ColorMatrix1"]);
    const std::vector<double> cm2 = numbers(tags["ColorMatrix2"]);
    const std::vector<double> dims = numbers(tags["ProfileHueSatMapDims"]);
    const std::vector<double> map1 = numbers(tags["ProfileHueSatMapData1"]);
    const std::vector<double> map2 = numbers(tags["ProfileHueSatMapData2"]);
    const std::vector<double> curve = numbers(tags["ProfileToneCurve"]);
    // The first check on exiftool's output: without the tool or the profile the vector is empty,
    // and the message says what to install.
    ASSERT_EQ(ill1, std::vector<double>{ 17 }) << "exiftool and rawtherapee-data are needed";
    ASSERT_EQ(ill2, std::vector<double>{ 21 });
    ASSERT_EQ(cm1.size(), 9u);
    ASSERT_EQ(cm2.size(), 9u);
    ASSERT_EQ(dims.size(), 3u);
    const int hd = int(dims[0]), sd = int(dims[1]), vd = int(dims[2]);
    // The reference below interpolates over hue and saturation only, which is complete just when
    // there is a single value level.
    ASSERT_EQ(vd, 1);
    ASSERT_EQ(map1.size(), size_t(hd * sd * vd * 3));
    ASSERT_EQ(map2.size(), map1.size());
    ASSERT_GE(curve.size(), 4u);

    const double w = weight(3000, 6500, 5000);
    EXPECT_NEAR(w, 0.2571, 5e-5);
    const M3 i1 = inverse(toM3(cm1));
    const M3 i2 = inverse(toM3(cm2));
    // The two inverses are blended, not the colour matrices themselves; inverting a blend would
    // give other numbers.
    M3 m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = w * i1[r][c] + (1 - w) * i2[r][c];
    // Leads from XYZ relative to D50 to linear ProPhoto RGB, the space in which the hue/sat map is
    // applied.
    const M3 toProPhoto{ { { 1.3457530096, -0.25560312, -0.0510246682 },
                           { -0.5444259963, 1.5080962194, 0.0204718467 },
                           { 0, 0, 1.2119675456 } } };
    const M3 fromProPhoto = inverse(toProPhoto);
    // The curve is a flat list of x, y pairs. Outside its range the end values hold; inside, the
    // search stops at the first point not below v, and two points with the same x give the earlier
    // y instead of a division by zero.
    auto tone = [&](double v) {
        const size_t n = curve.size() / 2;
        if (v <= curve[0])
            return curve[1];
        if (v >= curve[2 * (n - 1)])
            return curve[2 * n - 1];
        size_t k = 1;
        while (curve[2 * k] < v)
            ++k;
        const double x0 = curve[2 * k - 2], y0 = curve[2 * k - 1], x1 = curve[2 * k], y1 = curve[2 * k + 1];
        return x1 == x0 ? y0 : y0 + (y1 - y0) * (v - x0) / (x1 - x0);
    };
    // Saturation runs fastest, then hue, with three numbers per entry. The two maps are mixed with
    // the same weight as the matrices.
    auto entry = [&](int h, int s, int k) {
        const size_t i = (size_t(h) * sd + s) * 3 + k;
        return w * map1[i] + (1 - w) * map2[i];
    };
    // Works in the order the profile is expected to follow: matrix, tone curve on XYZ, ProPhoto
    // RGB clipped to 0..1, hue/sat map, then back to XYZ and encoding. Moving the clipping or the
    // curve would change the bright and dark samples.
    auto expected = [&](std::array<double, 3> const& cam) {
        std::array<double, 3> xyz = times(m, cam);
        for (double& v : xyz)
            v = tone(v);
        std::array<double, 3> rgb = times(toProPhoto, xyz);
        for (double& v : rgb)
            v = clip(v);
        const double mx = std::max({ rgb[0], rgb[1], rgb[2] });
        const double mn = std::min({ rgb[0], rgb[1], rgb[2] });
        double h = 0, s = 0;
        const double v = mx;
        // Greys and black keep hue and saturation 0, which also avoids dividing by zero. After
        // clipping, mx > mn implies mx > 0.
        if (mx > mn) {
            s = (mx - mn) / mx;
            // Hue is counted in sixths of a turn. Between red and magenta the difference is
            // negative, and adding 6 moves it to the upper end of the range: -0.5 becomes 5.5.
            if (rgb[0] == mx)
                h = std::fmod((rgb[1] - rgb[2]) / (mx - mn) + 6.0, 6.0);
            else if (rgb[1] == mx)
                h = (rgb[2] - rgb[0]) / (mx - mn) + 2;
            else
                h = (rgb[0] - rgb[1]) / (mx - mn) + 4;
        }
        const double hf = h * hd / 6.0, sf = s * (sd - 1);
        // Hue is a circle, so the neighbour of the last division is the first one. With 90
        // divisions, a position of 89.4 mixes entries 89 and 0.
        const int h0 = std::min(int(hf), hd - 1), h1 = int(hf) >= hd - 1 ? 0 : h0 + 1;
        // Saturation has real ends. At s = 1 the position is sd - 1, so the lower index is held at
        // sd - 2 and fs becomes 1, which reads the last entry and none beyond it.
        const int s0 = std::min(int(sf), sd - 2), s1 = s0 + 1;
        const double fh = hf - h0, fs = sf - s0;
        double e[3];
        for (int k = 0; k < 3; ++k)
            e[k] = (1 - fh) * ((1 - fs) * entry(h0, s0, k) + fs * entry(h0, s1, k))
                   + fh * ((1 - fs) * entry(h1, s0, k) + fs * entry(h1, s1, k));
        // The shift is in degrees, 60 to one unit of h. One correction by 6 is enough for shifts
        // of up to a full turn.
        double h2 = h + e[0] / 60;
        h2 = h2 >= 6 ? h2 - 6 : (h2 < 0 ? h2 + 6 : h2);
        const double s2 = std::min(s * e[1], 1.0), v2 = clip(v * e[2]);
        // Hexcone back to RGB.
        auto channel = [&](double n) {
            // The offsets 5, 3 and 1 select red, green and blue. For hue 0 at full saturation and
            // value, k is 5, 3 and 1, giving 1, 0 and 0, which is pure red.
            const double k = std::fmod(n + h2, 6.0);
            return v2 - v2 * s2 * std::max(0.0, std::min({ k, 4 - k, 1.0 }));
        };
        const std::array<double, 3> out{ channel(5), channel(3), channel(1) };
        std::array<double, 3> r = times(fromProPhoto, out);
        for (double& c : r)
            c = std::min(std::max(std::round(clip(c) * 32768), 0.0), 65535.0);
        return r;
    };

    std::unique_ptr<kvlr_ColorProfileDCP> p(kvlr_ColorProfileDCP::createProfile(QString::fromLatin1(kRealDcp)));
    ASSERT_TRUE(p && p->isValid());
    // matchImage gets no gains below, so this temperature decides the weight of the matrices and
    // maps.
    p->setTemperature(5000);
    EXPECT_NEAR(p->getWeightFromTemperature(), w, 1e-12);
    std::vector<std::array<unsigned, 3>> cams;
    // A grid of 5 * 4 * 5 = 100 pixels, from black through strongly coloured samples to ones near
    // full scale, so both grey handling and clipping are reached.
    for (unsigned r : { 0u, 3000u, 12000u, 30000u, 65535u })
        for (unsigned g : { 0u, 8000u, 25000u, 50000u })
            for (unsigned b : { 0u, 5000u, 20000u, 40000u, 65535u })
                cams.push_back({ r, g, b });
    const int n = int(cams.size());
    auto src = image(n, 1, kRGB, 16);
    auto dst = image(n, 1, kXYZ, 16);
    for (int x = 0; x < n; ++x)
        for (int c = 0; c < 3; ++c)
            put(src.get(), x, c, cams[size_t(x)][size_t(c)]);
    ASSERT_TRUE(p->matchImage(*src, *dst, nullptr));
    // One step of tolerance allows for differing precision and rounding between the two
    // calculations; a wrong table entry or weight would generally show as more.
    for (int x = 0; x < n; ++x) {
        const auto& cam = cams[size_t(x)];
        const auto ref = expected({ cam[0] / 65535.0, cam[1] / 65535.0, cam[2] / 65535.0 });
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(double(get(dst.get(), x, c)), ref[size_t(c)], 1.0)
                << cam[0] << " " << cam[1] << " " << cam[2] << " channel " << c;
    }
}

} // namespace
