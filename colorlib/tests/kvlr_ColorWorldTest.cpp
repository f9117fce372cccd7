/*
 * Tests color conversion between ICC profiles, comparing it with three independent references:
 * LittleCMS called directly, ArgyllCMS's xicclu and LittleCMS's tificc. The fixture opens two RGB
 * profiles from system paths and creates a Lab and an XYZ profile; world() joins two of them into
 * a one-way conversion. Colors then go through matchColors and images through matchImage, mostly
 * fed from the shared grid() and judged with dE76() or per-channel tolerances. The profile files
 * and both command line tools have to be installed, because the tests fail rather than skip
 * without them.
 */
#include "kvlr_ColorWorld_OSX.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <tiffio.h>

#include "kvlr_ColorImage.h"
#include "kvlr_ColorProfileIF.h"

namespace {

typedef kvlr_ColorimetryIF::rgbColor rgbColor;
typedef kvlr_ColorimetryIF::XYZColor XYZColor;
typedef kvlr_ColorimetryIF::LabColor LabColor;
typedef kvlr_ColorimetryIF::cmykColor cmykColor;

const char* const kSrgbPath = "/usr/share/color/icc/sRGB.icc";
const char* const kAdobePath = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const char* const kDcpPath = "/usr/share/rawtherapee/dcpprofiles/Canon EOS 5D Mark II.dcp";

const kvlr_ColorProfileIF::eColorSpace kRGB = kvlr_ColorProfileIF::eCS_RGB;

// Folds a failed creation and an invalid profile into one null result, so a caller needs a single
// pointer check. The DCP test calls createProfile directly instead, because it asks about the kind
// of profile.
std::unique_ptr<kvlr_ColorProfileIF> open(const char* path)
{
    std::unique_ptr<kvlr_ColorProfileIF> p(kvlr_ColorProfileIF::createProfile(QString::fromLatin1(path)));
    if (!p || !p->isValid())
        return nullptr;
    return p;
}

// The intent is a plain int so that tests can pass values outside the enum, such as 4 and -1. The
// returned world is owned by the caller, while the profiles stay with whoever passed them. A
// refused pair comes back as an empty pointer, which the factory test relies on.
std::unique_ptr<kvlr_ColorWorldIF> world(kvlr_ColorProfileIF const* in, kvlr_ColorProfileIF const* out, int intent)
{
    return std::unique_ptr<kvlr_ColorWorldIF>(
        kvlr_ColorWorldIF::createMatchWorld(in, out, static_cast<kvlr_ColorWorldIF::eRenderingIntent>(intent)));
}

// Five levels per channel (0, 0.25, 0.5, 0.75, 1) give 125 colors, including black, white and
// three greys between. Blue runs fastest, so the color with steps r=1, g=2, b=3 sits at 25 + 10 +
// 3 = 38. The levels are exact in binary and print exactly as short decimals, so no reference gets
// a rounded input.
std::vector<rgbColor> grid()
{
    std::vector<rgbColor> c;
    for (int r = 0; r <= 4; ++r)
        for (int g = 0; g <= 4; ++g)
            for (int b = 0; b <= 4; ++b)
                c.emplace_back(r / 4.0, g / 4.0, b / 4.0);
    return c;
}

// Plain Euclidean distance in Lab. A NaN component makes the result NaN, which fails both the
// EXPECT_LT and the EXPECT_EQ checks built on it, so broken output cannot pass as close.
double dE76(LabColor const& p, LabColor const& q)
{
    return std::sqrt((p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

class ColorWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srgb = open(kSrgbPath);
        adobe = open(kAdobePath);
        lab.reset(kvlr_ColorProfileIF::createLabProfile());
        xyz.reset(kvlr_ColorProfileIF::createXYZProfile());
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // these four pointers without checking them again.
        ASSERT_TRUE(srgb && adobe && lab && xyz);
    }

    // Worlds are locals of the test bodies, so they are destroyed before the profiles held here.
    // Keep that order if a world ever becomes a fixture member: declare it after the profiles.
    std::unique_ptr<kvlr_ColorProfileIF> srgb;
    std::unique_ptr<kvlr_ColorProfileIF> adobe;
    std::unique_ptr<kvlr_ColorProfileIF> lab;
    std::unique_ptr<kvlr_ColorProfileIF> xyz;
};

TEST_F(ColorWorld, FactoryNeedsTwoIccProfiles)
{
    std::unique_ptr<kvlr_ColorProfileIF> dcp(kvlr_ColorProfileIF::createProfile(QString::fromLatin1(kDcpPath)));
    ASSERT_TRUE(dcp && dcp->isDCP());
    // Each side is tried with null and with a DCP profile, paired with a usable profile on the
    // other side, so each refusal can be pinned on one argument.
    EXPECT_FALSE(world(nullptr, srgb.get(), 1));
    EXPECT_FALSE(world(srgb.get(), nullptr, 1));
    EXPECT_FALSE(world(dcp.get(), lab.get(), 1));
    EXPECT_FALSE(world(srgb.get(), dcp.get(), 1));
    auto w = world(srgb.get(), lab.get(), 1);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isValid());
    EXPECT_NE(kvlr_ColorWorldIF::mutex(), nullptr);
    // The interface and the implementation must hand out the same mutex object; with two objects,
    // code locking through one would not exclude code locking through the other.
    EXPECT_EQ(kvlr_ColorWorldIF::mutex(), kvlr_ColorWorld::mutex());
}

// Needs no profiles, hence TEST without the fixture. The suite has its own name because googletest
// does not allow TEST and TEST_F to share one.
TEST(ColorWorldCodes, LayoutCodesAndIntents)
{
    struct Row {
        kvlr_ColorProfileIF::eColorSpace space;
        int bytes;
        unsigned code;
    };
    // The three-channel spaces share a high byte per depth (0x21 for one byte, 0x69 for two) and
    // differ in the low byte. CMYK at one byte breaks that pattern, so codes must be looked up by
    // space and depth together, not computed from a neighbour. The last three rows expect 0, the
    // answer for a combination that has no code.
    const Row rows[] = {
        { kRGB, 1, 0x2101 },
        { kRGB, 2, 0x6901 },
        { kvlr_ColorProfileIF::eCS_XYZ, 1, 0x2106 },
        { kvlr_ColorProfileIF::eCS_XYZ, 2, 0x6906 },
        { kvlr_ColorProfileIF::eCS_Lab, 1, 0x2108 },
        { kvlr_ColorProfileIF::eCS_Lab, 2, 0x6908 },
        { kvlr_ColorProfileIF::eCS_CMYK, 1, 0x0802 },
        { kvlr_ColorProfileIF::eCS_CMYK, 2, 0x6A02 },
        { kvlr_ColorProfileIF::eCS_5CLR, 1, 0x2211 },
        { kvlr_ColorProfileIF::eCS_MCH6, 1, 0x2312 },
        { kvlr_ColorProfileIF::eCS_7CLR, 1, 0x2413 },
        { kvlr_ColorProfileIF::eCS_MCH8, 1, 0x2514 },
        { kvlr_ColorProfileIF::eCS_8CLR, 2, 0 },
        { kvlr_ColorProfileIF::eCS_GRAY, 1, 0 },
        { kRGB, 4, 0 },
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.space << " bytes " << r.bytes);
        EXPECT_EQ(kvlr_ColorWorld_OSX::convertColorSpace(r.space, r.bytes), r.code);
    }
    // Runs one step past both ends of the range: 0 to 3 map to themselves, while -1 and 4 both
    // become 0.
    for (int i = -1; i <= 4; ++i)
        EXPECT_EQ(kvlr_ColorWorld_OSX::convertRenderingIntent(static_cast<kvlr_ColorWorldIF::eRenderingIntent>(i)),
                  unsigned(i >= 0 && i <= 3 ? i : 0));
}

// The reference: LittleCMS itself on the same profile, in doubles.
TEST_F(ColorWorld, SrgbToLabAtFourIntentsAgreesWithLittleCms)
{
    cmsHPROFILE in = cmsOpenProfileFromFile(kSrgbPath, "r");
    cmsHPROFILE out = cmsCreateLab4Profile(nullptr);
    ASSERT_TRUE(in && out);
    const std::vector<rgbColor> colors = grid();
    // The same integer selects the intent on both sides, so this loop also checks that the
    // numbering agrees with LittleCMS.
    for (int intent = 0; intent < 4; ++intent) {
        SCOPED_TRACE(intent);
        // cmsFLAGS_NOOPTIMIZE stops LittleCMS from replacing the profile's pipeline with a
        // precalculated one, so the reference carries no interpolation error of its own.
        cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_DBL, out, TYPE_Lab_DBL, intent, cmsFLAGS_NOOPTIMIZE);
        ASSERT_TRUE(t);
        auto w = world(srgb.get(), lab.get(), intent);
        ASSERT_TRUE(w);
        std::vector<LabColor> got(colors.size());
        ASSERT_TRUE(w->matchColors(colors.data(), got.data(), int(colors.size())));
        for (size_t i = 0; i < colors.size(); ++i) {
            // Copied into a plain array because TYPE_RGB_DBL reads three packed doubles; this way
            // the reference does not depend on how rgbColor is laid out. TYPE_Lab_DBL likewise
            // writes three doubles, which is what cmsCIELab holds.
            const double rgb[3] = { colors[i].r, colors[i].g, colors[i].b };
            cmsCIELab ref;
            cmsDoTransform(t, rgb, &ref, 1);
            EXPECT_LT(dE76(got[i], LabColor(ref.L, ref.a, ref.b)), 0.05) << colors[i].r << " " << colors[i].g << " "
                                                                          << colors[i].b;
        }
        cmsDeleteTransform(t);
    }
    cmsCloseProfile(in);
    cmsCloseProfile(out);
}

// ArgyllCMS's lookup of the same profile, relative colorimetric.
TEST_F(ColorWorld, SrgbToLabAgreesWithXicclu)
{
    const std::vector<rgbColor> colors = grid();
    QByteArray input;
    // One color per line, three numbers apart by blanks. The default six significant digits are
    // enough, since 0.25 and 0.75 need only two.
    for (rgbColor const& c : colors)
        input += QByteArray::number(c.r) + ' ' + QByteArray::number(c.g) + ' ' + QByteArray::number(c.b) + '\n';
    QProcess p;
    // -ff asks for the forward lookup (device to connection space), -ir for relative colorimetric
    // and -pl for Lab values, matching the world built below. -v0 drops the chatter, so stdout has
    // just one result line per color.
    p.start(QStringLiteral("xicclu"), { "-v0", "-ff", "-ir", "-pl", QString::fromLatin1(kSrgbPath) });
    ASSERT_TRUE(p.waitForStarted(10000)) << "xicclu (argyll) is needed";
    p.write(input);
    // xicclu reads until its input ends. Without closing the channel it would keep waiting for
    // colors and waitForFinished would run into its 30 seconds.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    // Trimming comes before splitting; otherwise the final newline would add an empty entry and
    // the count would be 126 instead of 125.
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), int(colors.size()));

    auto w = world(srgb.get(), lab.get(), kvlr_ColorWorldIF::eRI_RelativeColorimetric);
    ASSERT_TRUE(w);
    std::vector<LabColor> got(colors.size());
    ASSERT_TRUE(w->matchColors(colors.data(), got.data(), int(colors.size())));
    for (size_t i = 0; i < colors.size(); ++i) {
        // simplified() squeezes runs of blanks into one, so padded columns still split into
        // exactly three fields.
        const QList<QByteArray> v = lines[int(i)].simplified().split(' ');
        ASSERT_EQ(v.size(), 3) << lines[int(i)].constData();
        const LabColor ref(v[0].toDouble(), v[1].toDouble(), v[2].toDouble());
        EXPECT_LT(dE76(got[i], ref), 0.05) << lines[int(i)].constData();
    }
}

TEST_F(ColorWorld, WhiteStaysWhiteAndValuesRoundTrip)
{
    // A world runs in one direction only, so each round trip needs two of them with the profiles
    // swapped.
    auto same = world(srgb.get(), srgb.get(), 1);
    auto toXyz = world(srgb.get(), xyz.get(), 1);
    auto fromXyz = world(xyz.get(), srgb.get(), 1);
    auto toLab = world(srgb.get(), lab.get(), 1);
    auto fromLab = world(lab.get(), srgb.get(), 1);
    ASSERT_TRUE(same && toXyz && fromXyz && toLab && fromLab);

    rgbColor white(1.0, 1.0, 1.0);
    // White has to come back as exactly 1.0, not just close to it. The same variable then serves
    // as input for the Lab and XYZ checks.
    ASSERT_TRUE(same->matchColors(&white, 1));
    EXPECT_EQ(white.r, 1.0);
    EXPECT_EQ(white.g, 1.0);
    EXPECT_EQ(white.b, 1.0);

    LabColor labWhite;
    ASSERT_TRUE(toLab->matchColors(&white, &labWhite, 1));
    EXPECT_NEAR(labWhite.L, 100.0, 0.01);
    EXPECT_NEAR(labWhite.a, 0.0, 0.01);
    EXPECT_NEAR(labWhite.b, 0.0, 0.01);
    XYZColor xyzWhite;
    ASSERT_TRUE(toXyz->matchColors(&white, &xyzWhite, 1));
    // Relative colorimetric maps the profile's white to the D50 white of the connection space. On
    // the 0..100 scale used by XYZColor that is about 96.42, 100, 82.49.
    EXPECT_NEAR(xyzWhite.X, 96.42, 0.02);
    EXPECT_NEAR(xyzWhite.Y, 100.0, 0.02);
    EXPECT_NEAR(xyzWhite.Z, 82.49, 0.05);

    const std::vector<rgbColor> colors = grid();
    const int n = int(colors.size());
    std::vector<XYZColor> x(colors.size());
    std::vector<LabColor> l(colors.size());
    // back1 returns by way of XYZ and back2 by way of Lab, both compared with the same originals.
    // The tolerance of 2e-3 is about half an 8-bit step (1/255 is roughly 0.0039), so a round trip
    // cannot shift a color by a full 8-bit code.
    std::vector<rgbColor> back1(colors.size()), back2(colors.size());
    ASSERT_TRUE(toXyz->matchColors(colors.data(), x.data(), n));
    ASSERT_TRUE(fromXyz->matchColors(x.data(), back1.data(), n));
    ASSERT_TRUE(toLab->matchColors(colors.data(), l.data(), n));
    ASSERT_TRUE(fromLab->matchColors(l.data(), back2.data(), n));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(back1[i].r, colors[i].r, 2e-3);
        EXPECT_NEAR(back1[i].g, colors[i].g, 2e-3);
        EXPECT_NEAR(back1[i].b, colors[i].b, 2e-3);
        EXPECT_NEAR(back2[i].r, colors[i].r, 2e-3);
        EXPECT_NEAR(back2[i].g, colors[i].g, 2e-3);
        EXPECT_NEAR(back2[i].b, colors[i].b, 2e-3);
    }
}

TEST_F(ColorWorld, IntentOutsideRangeActsAsPerceptual)
{
    const std::vector<rgbColor> colors = grid();
    const int n = int(colors.size());
    std::vector<LabColor> ref(colors.size());
    ASSERT_TRUE(world(adobe.get(), lab.get(), 0)->matchColors(colors.data(), ref.data(), n));
    // One value just above the range and one just below. The results must equal those of intent 0
    // exactly, since the fallback has to select the same conversion and not merely a similar one.
    for (int intent : { 4, -1 }) {
        auto w = world(adobe.get(), lab.get(), intent);
        ASSERT_TRUE(w);
        std::vector<LabColor> got(colors.size());
        ASSERT_TRUE(w->matchColors(colors.data(), got.data(), n));
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(dE76(got[i], ref[i]), 0.0);
    }
}

TEST_F(ColorWorld, BadArgumentsAndUnfittingSpacesWriteNothing)
{
    auto w = world(srgb.get(), adobe.get(), 1);
    ASSERT_TRUE(w);
    rgbColor in[2] = { rgbColor(0.2, 0.4, 0.6), rgbColor(0.9, 0.1, 0.3) };
    // Results are clamped to the normal range, so -7 can only mean that the element was not
    // written.
    const rgbColor sentinel(-7.0, -7.0, -7.0);
    rgbColor out[2] = { sentinel, sentinel };
    EXPECT_FALSE(w->matchColors(in, out, 0));
    // The casts give nullptr a type so that a matchColors overload can be chosen. Count 0, null
    // output and null input are tried one at a time with the other arguments valid.
    EXPECT_FALSE(w->matchColors(in, static_cast<rgbColor*>(nullptr), 2));
    EXPECT_FALSE(w->matchColors(static_cast<rgbColor const*>(nullptr), out, 2));
    EXPECT_EQ(out[0].r, -7.0);
    LabColor lab2[2] = { LabColor(-1, -1, -1), LabColor(-1, -1, -1) };
    // An RGB to RGB world cannot give Lab.
    EXPECT_FALSE(w->matchColors(in, lab2, 2));
    EXPECT_EQ(lab2[1].L, -1.0);
    cmykColor cmyk[1];
    // Here neither side fits: the input is Lab and the output CMYK, but the world takes RGB and
    // gives RGB.
    EXPECT_FALSE(w->matchColors(lab2, cmyk, 1));
}

TEST_F(ColorWorld, InPlaceEqualsSeparateAndLargeValuesClamp)
{
    auto w = world(srgb.get(), adobe.get(), 1);
    ASSERT_TRUE(w);
    std::vector<rgbColor> colors = grid();
    colors.emplace_back(1.5, -0.5, 0.5); // clamped into the word range
    const int n = int(colors.size());
    std::vector<rgbColor> out(colors.size());
    // The separate call has to come first, because the in-place call on the next line overwrites
    // the input both of them need.
    ASSERT_TRUE(w->matchColors(colors.data(), out.data(), n));
    ASSERT_TRUE(w->matchColors(colors.data(), n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(out[i].r, colors[i].r);
        EXPECT_EQ(out[i].g, colors[i].g);
        EXPECT_EQ(out[i].b, colors[i].b);
    }
    // 1.5 clamps to 1, -0.5 to 0, and 0.5 stays, so this color must convert to the same result as
    // the out-of-range one. By now colors.back() holds that converted result, not the input.
    rgbColor clamped(1.0, 0.0, 0.5);
    ASSERT_TRUE(w->matchColors(&clamped, 1));
    EXPECT_EQ(clamped.r, colors.back().r);
    EXPECT_EQ(clamped.b, colors.back().b);
}

TEST_F(ColorWorld, MatchImageSizesDepthsAndLayouts)
{
    auto w = world(srgb.get(), adobe.get(), 1);
    ASSERT_TRUE(w);
    std::unique_ptr<kvlr_ColorImageIF> a(kvlr_ColorImageIF::createColorImage(4, 2, kRGB, 16, 3, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> b(kvlr_ColorImageIF::createColorImage(4, 3, kRGB, 16, 3, 0, false));
    // Heights 2 and 3 differ, so the call is refused; source and destination must have the same
    // size.
    EXPECT_FALSE(w->matchImage(*a, *b));
    std::unique_ptr<kvlr_ColorImageIF> e1(kvlr_ColorImageIF::createColorImage(4, 0, kRGB, 16, 3, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> e2(kvlr_ColorImageIF::createColorImage(4, 0, kRGB, 8, 3, 0, false));
    // Two empty images of equal size count as success even though their depths differ: there is
    // nothing to convert.
    EXPECT_TRUE(w->matchImage(*e1, *e2));

    // 16-bit source into 8-bit and into reversed 8-bit pixels with a filler byte.
    const std::vector<rgbColor> colors = grid();
    const int n = int(colors.size());
    std::unique_ptr<kvlr_ColorImageIF> src(kvlr_ColorImageIF::createColorImage(n, 1, kRGB, 16, 3, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> dst16(kvlr_ColorImageIF::createColorImage(n, 1, kRGB, 16, 3, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> dst8(kvlr_ColorImageIF::createColorImage(n, 1, kRGB, 8, 3, 0, false));
    std::vector<uint8_t> bgrx(size_t(n) * 4, 0xAB);
    // The pointer starts at byte 2 of the first pixel and the channel step is -1, so channel 0
    // lands at offset 2, channel 1 at offset 1 and channel 2 at offset 0, with 4 bytes from pixel
    // to pixel. The image writes straight into bgrx, which therefore has to outlive it.
    std::unique_ptr<kvlr_ColorImageIF> dstRev(
        kvlr_ColorImageIF::createColorImage(bgrx.data() + 2, n, 1, kRGB, 8, 3, 4 * n, 4, -1));
    for (int i = 0; i < n; ++i) {
        // Rounding moves some inputs slightly: 0.25 * 65535 = 16383.75 is stored as 16384. The
        // image therefore starts from a marginally different color than matchColors does, which
        // the tolerance of one code below allows for.
        const uint16_t v[3] = { uint16_t(std::lround(colors[i].r * 65535)), uint16_t(std::lround(colors[i].g * 65535)),
                                uint16_t(std::lround(colors[i].b * 65535)) };
        for (int c = 0; c < 3; ++c)
            std::memcpy(src->data(0, i, c), &v[c], 2);
    }
    ASSERT_TRUE(w->matchImage(*src, *dst16));
    ASSERT_TRUE(w->matchImage(*src, *dst8));
    ASSERT_TRUE(w->matchImage(*src, *dstRev));
    // A copy, because the in-place matchColors overwrites it while the loop below needs the
    // converted values as reference.
    std::vector<rgbColor> ref(colors.begin(), colors.end());
    ASSERT_TRUE(w->matchColors(ref.data(), n));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const double r[3] = { ref[i].r, ref[i].g, ref[i].b };
        for (int c = 0; c < 3; ++c) {
            uint16_t v16;
            std::memcpy(&v16, dst16->data(0, i, c), 2);
            EXPECT_NEAR(v16, r[c] * 65535.0, 1.0);
            EXPECT_NEAR(*dst8->data(0, i, c), r[c] * 255.0, 1.0);
            // The layout may change only where a byte goes, not its value, so this comparison is
            // exact. For pixel 0 and channel 0 the index is 2.
            EXPECT_EQ(bgrx[size_t(i) * 4 + 2 - c], *dst8->data(0, i, c));
        }
        EXPECT_EQ(bgrx[size_t(i) * 4 + 3], 0xAB); // the filler byte is not written
    }
}

TEST_F(ColorWorld, EightBitIdentityRoundTrips)
{
    auto w = world(srgb.get(), srgb.get(), 1);
    ASSERT_TRUE(w);
    std::unique_ptr<kvlr_ColorImageIF> img(kvlr_ColorImageIF::createColorImage(256, 3, kRGB, 8, 3, 0, false));
    // In each row and each channel every byte value occurs once. The shift of 85 per channel and
    // row makes mixed colors instead of greys: at x = 200 in row 0 the channels are 200, 29 (285 -
    // 256) and 114 (370 - 256).
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c)
                *img->data(y, x, c) = uint8_t((x + 85 * (c + y)) & 0xFF);
    std::unique_ptr<kvlr_ColorImageIF> out(kvlr_ColorImageIF::createColorImage(256, 3, kRGB, 8, 3, 0, false));
    // Converting a profile to itself must return every 8-bit code unchanged. The check below uses
    // ASSERT_EQ so that one fault stops at the first of 2304 samples instead of flooding the log.
    ASSERT_TRUE(w->matchImage(*img, *out));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(*out->data(y, x, c), *img->data(y, x, c)) << x << " " << c;
}

// LittleCMS's own TIFF tool on a 16-bit RGB TIFF made here, at the same (best) precalculation.
TEST_F(ColorWorld, SixteenBitTiffAgreesWithTificc)
{
    // The directory and both TIFF files are removed when this object goes out of scope, also when
    // an ASSERT leaves the test early.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int width = 64;
    const int height = 16;
    std::vector<uint16_t> pixels(size_t(width) * height * 3);
    // A fixed pattern that spreads over the 16-bit range and wraps, so every run sees the same
    // pixels. For x=63, y=15, c=2 the sum is 261793, and the remainder after 65536 is 65185.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(size_t(y) * width + x) * 3 + c] = uint16_t((x * 1031 + y * 4099 + c * 21845 + x * y * 97) % 65536);
    const QByteArray inPath = QFile::encodeName(dir.filePath("in.tif"));
    const QByteArray outPath = QFile::encodeName(dir.filePath("out.tif"));
    {
        TIFF* t = TIFFOpen(inPath.constData(), "w");
        ASSERT_TRUE(t);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(TIFFWriteScanline(t, &pixels[size_t(y) * width * 3], uint32_t(y), 0), 1);
        // Closing writes out the remaining data and the TIFF directory, so it has to happen before
        // tificc opens the file.
        TIFFClose(t);
    }
    QProcess p;
    // -t1 selects the same intent as the world built below, and -w16 keeps the result at 16 bits
    // so that it can be compared code by code.
    p.start(QStringLiteral("tificc"), { QStringLiteral("-t1"), QStringLiteral("-w16"), QStringLiteral("-c2"), QStringLiteral("-i") + QString::fromLatin1(kSrgbPath),
                                        QStringLiteral("-o") + QString::fromLatin1(kAdobePath),
                                        QFile::decodeName(inPath), QFile::decodeName(outPath) });
    ASSERT_TRUE(p.waitForStarted(10000)) << "tificc (liblcms2-utils) is needed";
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();

    std::vector<uint16_t> ref(pixels.size());
    {
        TIFF* t = TIFFOpen(outPath.constData(), "r");
        ASSERT_TRUE(t);
        uint16_t bits = 0;
        uint16_t spp = 0;
        TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
        ASSERT_EQ(bits, 16);
        ASSERT_EQ(spp, 3);
        // 64 pixels of 6 bytes make 384 bytes, exactly one row of ref. TIFFReadScanline writes a
        // whole scanline without knowing the buffer size, so the depth, channel count and line
        // size are checked before the first read.
        ASSERT_EQ(TIFFScanlineSize(t), tmsize_t(width) * 6);
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(TIFFReadScanline(t, &ref[size_t(y) * width * 3], uint32_t(y), 0), 1);
        TIFFClose(t);
    }

    auto w = world(srgb.get(), adobe.get(), 1);
    ASSERT_TRUE(w);
    // Uses the same pixel values that were written to the TIFF, so both converters start from
    // identical input.
    std::unique_ptr<kvlr_ColorImageIF> src(
        kvlr_ColorImageIF::createColorImage(pixels.data(), width, height, kRGB, 16, 3, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> dst(kvlr_ColorImageIF::createColorImage(width, height, kRGB, 16, 3, 0, false));
    ASSERT_TRUE(w->matchImage(*src, *dst));
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                uint16_t v;
                std::memcpy(&v, dst->data(y, x, c), 2);
                // Widened to int first so that the difference can be negative before abs. Keeping
                // only the largest of the 3072 differences yields one verdict; up to 2 steps out
                // of 65535 are accepted.
                worst = std::max(worst, std::abs(int(v) - int(ref[(size_t(y) * width + x) * 3 + c])));
            }
    EXPECT_LE(worst, 2);
}

TEST_F(ColorWorld, SeveralThreadsShareOneWorld)
{
    auto w = world(srgb.get(), lab.get(), 1);
    ASSERT_TRUE(w);
    const std::vector<rgbColor> colors = grid();
    const int n = int(colors.size());
    std::vector<LabColor> ref(colors.size());
    ASSERT_TRUE(w->matchColors(colors.data(), ref.data(), n));
    // All result vectors get their full size before any thread starts. Each thread writes only to
    // its own one, and the color list is shared read-only, so the world is the one object they all
    // work on at once.
    std::vector<std::vector<LabColor>> got(4, std::vector<LabColor>(colors.size()));
    std::vector<std::thread> threads;
    // The output pointer is captured by value, because g names a different vector in each round of
    // the loop.
    for (auto& g : got)
        threads.emplace_back([&, out = g.data()] {
            for (int k = 0; k < 20; ++k)
                w->matchColors(colors.data(), out, n);
        });
    // The results may be read only after every thread has been joined.
    for (auto& t : threads)
        t.join();
    for (auto const& g : got)
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(dE76(g[i], ref[i]), 0.0);
    // Never left locked.
    ASSERT_TRUE(kvlr_ColorWorldIF::mutex()->tryLock());
    // Gives back the lock just taken by tryLock; otherwise the next user of this process-wide
    // mutex would block.
    kvlr_ColorWorldIF::mutex()->unlock();
}

} // namespace
