/*
 * Tests colour matching between two profiles, for arrays of colours, for colour images and for
 * QImages. Most expected values come from doing the same conversion another way: through a colour
 * world built from the same profiles, through the DCP and XYZ steps by hand, or colour by colour.
 * The fixture opens the profiles once per test, and the tests also establish that a match works on
 * its own copies, so temperatures and tags set on it do not reach the caller's profile. Outputs
 * are often preset to -1 to show that a refused call writes nothing.
 */
#include "kvlr_ColorMatch.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <QImage>
#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include "CmsProfile.h"
#include "kvlr_ColorImage.h"
#include "kvlr_ColorProfileDCP.h"
#include "kvlr_ColorProfile_OSX.h"

namespace {

typedef kvlr_ColorimetryIF::rgbColor rgbColor;
typedef kvlr_ColorimetryIF::XYZColor XYZColor;
typedef kvlr_ColorimetryIF::xyzColor xyzColor;
typedef kvlr_ColorimetryIF::LabColor LabColor;

const char* const kSrgbPath = "/usr/share/color/icc/sRGB.icc";
const char* const kAdobePath = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const char* const kDcpPath = "/usr/share/rawtherapee/dcpprofiles/Canon EOS 40D.dcp";
const kvlr_ColorProfileIF::eColorSpace kRGB = kvlr_ColorProfileIF::eCS_RGB;
const kvlr_ColorWorldIF::eRenderingIntent kRelative = kvlr_ColorWorldIF::eRI_RelativeColorimetric;

// The caller owns the profile; the fixture checks the result for null before a test uses it.
std::unique_ptr<kvlr_ColorProfileIF> open(const char* path)
{
    return std::unique_ptr<kvlr_ColorProfileIF>(kvlr_ColorProfileIF::createProfile(QString::fromLatin1(path)));
}

// LittleCMS's own sRGB (version 4, with a 'chad' tag for its D65 white).
std::unique_ptr<kvlr_ColorProfileIF> v4Srgb()
{
    std::unique_ptr<CmsProfile> ref = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    return std::unique_ptr<kvlr_ColorProfileIF>(ref ? new kvlr_ColorProfile_OSX(ref.get()) : nullptr);
}

// An ICC XYZType tag of one value.
std::vector<unsigned char> xyzTag(double x, double y, double z)
{
    // Twenty bytes: the type signature, four reserved zero bytes and three numbers of four bytes
    // each.
    std::vector<unsigned char> t(20, 0);
    std::memcpy(t.data(), "XYZ ", 4);
    const double v[3] = { x, y, z };
    for (int i = 0; i < 3; ++i) {
        // ICC stores signed 16.16 fixed point, so 1.0 becomes 0x00010000 and 160.0 becomes
        // 0x00A00000. Going through int32_t keeps the two's complement pattern for negative
        // values.
        const uint32_t f = uint32_t(int32_t(std::lround(v[i] * 65536.0)));
        // The most significant byte goes first, as ICC data is big-endian on any machine.
        for (int k = 0; k < 4; ++k)
            t[size_t(8 + 4 * i + k)] = uint8_t(f >> (24 - 8 * k));
    }
    return t;
}

// A version 4 sRGB profile with a luminance tag of y cd/m2, or null if the profile or the tag
// cannot be made.
std::unique_ptr<kvlr_ColorProfileIF> withLumi(double y)
{
    auto p = v4Srgb();
    std::vector<unsigned char> tag = xyzTag(y * 0.95, y, y * 0.8);
    unsigned int size = unsigned(tag.size());
    if (!p || !p->setProfileTag(kvlr_ColorProfileIF::eTag_lumi, &size, tag.data()))
        return nullptr;
    return p;
}

std::unique_ptr<kvlr_ColorMatchIF> match(kvlr_ColorProfileIF const& in, kvlr_ColorProfileIF const& out,
                                         kvlr_ColorWorldIF::eRenderingIntent intent = kRelative)
{
    return std::unique_ptr<kvlr_ColorMatchIF>(kvlr_ColorMatchIF::createColorMatch(in, out, intent));
}

// The order matters: tests take entry 0 as white and expect L* 100 or the full luminance there.
std::vector<rgbColor> samples()
{
    return { rgbColor(1, 1, 1), rgbColor(0, 0, 0), rgbColor(0.8, 0.2, 0.1), rgbColor(0.1, 0.6, 0.3),
             rgbColor(0.3, 0.3, 0.9), rgbColor(0.5, 0.5, 0.5) };
}

// Owns the profiles the tests share. They are passed to matches by reference and stay with the
// fixture.
class ColorMatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srgb = open(kSrgbPath);
        adobe = open(kAdobePath);
        lab.reset(kvlr_ColorProfileIF::createLabProfile());
        xyz.reset(kvlr_ColorProfileIF::createXYZProfile());
        dcp = open(kDcpPath);
        // A fatal failure here keeps the test body from running, so the tests use the pointers
        // without checking them again.
        ASSERT_TRUE(srgb && adobe && lab && xyz && dcp && dcp->isDCP());
    }
    std::unique_ptr<kvlr_ColorProfileIF> srgb, adobe, lab, xyz, dcp;
};

TEST_F(ColorMatch, EmptyMatchConvertsNothingUntilProfilesAreSet)
{
    // Starts without profiles or intent, so each call before the setters has to fail or do
    // nothing.
    std::unique_ptr<kvlr_ColorMatchIF> m(kvlr_ColorMatchIF::createColorMatch());
    ASSERT_TRUE(m);
    std::vector<rgbColor> in = samples();
    std::vector<rgbColor> out(in.size(), rgbColor(-1, -1, -1));
    const int n = int(in.size());
    EXPECT_FALSE(m->matchColors(in.data(), out.data(), n));
    EXPECT_EQ(out[0].r, -1.0);
    EXPECT_EQ(m->temperature(), 0.0);
    m->setTemperature(5000); // no input profile: nothing happens
    EXPECT_EQ(m->temperature(), 0.0);
    xyzColor w;
    EXPECT_FALSE(m->getInputXYZTag(kvlr_ColorProfileIF::eTag_wtpt, w));
    EXPECT_FALSE(m->setOutputXYZTag(kvlr_ColorProfileIF::eTag_wtpt, w));

    // One profile is given as an object and the other as a path, which covers both kinds of
    // setter.
    m->setInputProfile(*srgb);
    m->setOutputProfile(QString::fromLatin1(kAdobePath));
    ASSERT_TRUE(m->matchColors(in.data(), out.data(), n));
    std::unique_ptr<kvlr_ColorWorldIF> world(kvlr_ColorWorldIF::createMatchWorld(srgb.get(), adobe.get(), kRelative));
    // The world converts this array in place, so it starts as a copy of the input.
    std::vector<rgbColor> ref = in;
    ASSERT_TRUE(world->matchColors(ref.data(), n));
    for (int i = 0; i < n; ++i) {
        // Exact equality is meant: the match has to take the same conversion as the world, not a
        // similar one.
        EXPECT_EQ(out[i].r, ref[i].r);
        EXPECT_EQ(out[i].b, ref[i].b);
    }
    // A path that does not open keeps the profile there is.
    m->setInputProfile(QStringLiteral("/nonexistent/profile.icc"));
    m->setRenderingIntent(kRelative);
    std::vector<rgbColor> again(in.size());
    ASSERT_TRUE(m->matchColors(in.data(), again.data(), n));
    EXPECT_EQ(again[2].g, out[2].g);
    // A match created from a bad path has no earlier profile to keep, so it is left without an
    // input and cannot convert.
    std::unique_ptr<kvlr_ColorMatchIF> bad(kvlr_ColorMatchIF::createColorMatch(
        QStringLiteral("/nonexistent/a.icc"), QString::fromLatin1(kAdobePath), kRelative));
    EXPECT_FALSE(bad->matchColors(in.data(), again.data(), n));
}

TEST_F(ColorMatch, OperationsMustFitTheSpaces)
{
    auto m = match(*srgb, *lab);
    std::vector<rgbColor> in = samples();
    const int n = int(in.size());
    std::vector<XYZColor> x(in.size(), XYZColor(-1, -1, -1));
    std::vector<rgbColor> rgb(in.size(), rgbColor(-1, -1, -1));
    std::vector<LabColor> l(in.size(), LabColor(-1, -1, -1));
    // The match goes from RGB to Lab. XYZ output, Lab input and RGB output each contradict one
    // side of it and are refused.
    EXPECT_FALSE(m->matchColors(in.data(), x.data(), n, false, false));
    EXPECT_FALSE(m->matchColors(l.data(), rgb.data(), n));
    EXPECT_FALSE(m->matchColors(in.data(), rgb.data(), n));
    EXPECT_EQ(x[0].X, -1.0);
    EXPECT_EQ(rgb[0].r, -1.0);
    // A count of zero is reported as a failure, although the spaces fit.
    EXPECT_FALSE(m->matchColors(in.data(), l.data(), 0));
    ASSERT_TRUE(m->matchColors(in.data(), l.data(), n));
    EXPECT_NEAR(l[0].L, 100.0, 0.01);
}

TEST_F(ColorMatch, ChromaticAdaptationAndLuminance)
{
    auto v4 = v4Srgb();
    // The tests below need a chromatic adaptation tag to act on. The null argument asks just
    // whether it is present.
    ASSERT_TRUE(v4 && v4->getMatrixTag(kvlr_ColorProfileIF::eTag_chad, nullptr));
    auto m = match(*v4, *xyz);
    const rgbColor white(1, 1, 1);
    const std::vector<rgbColor> in = samples();
    const int n = int(in.size());
    std::vector<XYZColor> plain(in.size()), flagged(in.size());
    // The two flags select chromatic adaptation and luminance scaling. With both off, the result
    // has to equal the plain conversion of the world.
    ASSERT_TRUE(m->matchColors(in.data(), plain.data(), n, false, false));
    std::unique_ptr<kvlr_ColorWorldIF> world(kvlr_ColorWorldIF::createMatchWorld(v4.get(), xyz.get(), kRelative));
    std::vector<XYZColor> ref(in.size());
    ASSERT_TRUE(world->matchColors(in.data(), ref.data(), n));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(plain[i].Y, ref[i].Y);

    // Without a 'lumi' tag the flag changes nothing; with Y = 160 cd/m2 it scales by 1.6.
    ASSERT_TRUE(m->matchColors(in.data(), flagged.data(), n, false, true));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(flagged[i].Y, plain[i].Y);
    // XYZ values are on a scale where white has Y = 100, so the factor is 160 / 100 = 1.6 for all
    // three components.
    auto lumi = withLumi(160.0);
    ASSERT_TRUE(lumi);
    auto ml = match(*lumi, *xyz);
    ASSERT_TRUE(ml->matchColors(in.data(), flagged.data(), n, false, true));
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(flagged[i].X, plain[i].X * 1.6, 1e-6);
        EXPECT_NEAR(flagged[i].Z, plain[i].Z * 1.6, 1e-6);
    }
    // A changed tag on the match's own copy reaches the next conversion.
    ASSERT_TRUE(ml->setInputXYZTag(kvlr_ColorProfileIF::eTag_lumi, xyzColor(76.0, 80.0, 64.0)));
    xyzColor read;
    ASSERT_TRUE(ml->getInputXYZTag(kvlr_ColorProfileIF::eTag_lumi, read));
    EXPECT_NEAR(read.y, 80.0, 1e-4);
    ASSERT_TRUE(ml->matchColors(in.data(), flagged.data(), n, false, true));
    EXPECT_NEAR(flagged[0].Y, plain[0].Y * 0.8, 1e-6);

    // chad: XYZ relative to the profile's own white, D65.
    XYZColor d65;
    // Without the flag, white would be the D50 white of the profile connection space with Z near
    // 82.5. A Z of 108.9 shows that the adaptation was undone.
    ASSERT_TRUE(m->matchColors(&white, &d65, 1, true, false));
    EXPECT_NEAR(d65.X, 95.05, 0.1);
    EXPECT_NEAR(d65.Y, 100.0, 0.05);
    EXPECT_NEAR(d65.Z, 108.9, 0.15);

    // The way back undoes both with the same profile, and leaves the caller's array as it was.
    auto back = match(*xyz, *lumi);
    auto there = match(*lumi, *xyz);
    std::vector<XYZColor> both(in.size());
    ASSERT_TRUE(there->matchColors(in.data(), both.data(), n, true, true));
    EXPECT_NEAR(both[0].Y, 160.0, 0.1);
    // The inverse steps change XYZ before the conversion. This copy shows whether that happened in
    // the caller's array.
    const std::vector<XYZColor> kept = both;
    std::vector<rgbColor> rgb(in.size());
    ASSERT_TRUE(back->matchColors(both.data(), rgb.data(), n, true, true));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(both[i].X, kept[i].X);
        // The tolerance of 0.002 is about half a step of an 8-bit channel.
        EXPECT_NEAR(rgb[i].r, in[i].r, 2e-3);
        EXPECT_NEAR(rgb[i].g, in[i].g, 2e-3);
        EXPECT_NEAR(rgb[i].b, in[i].b, 2e-3);
    }
}

TEST_F(ColorMatch, SingularChadActsAsIdentity)
{
    auto v4 = v4Srgb();
    ASSERT_TRUE(v4);
    // Eight header bytes and nine four-byte numbers, all left at zero. Such a matrix has no
    // inverse.
    std::vector<unsigned char> tag(44, 0);
    std::memcpy(tag.data(), "sf32", 4);
    unsigned int size = unsigned(tag.size());
    ASSERT_TRUE(v4->setProfileTag(kvlr_ColorProfileIF::eTag_chad, &size, tag.data()));
    auto m = match(*v4, *xyz);
    const std::vector<rgbColor> in = samples();
    const int n = int(in.size());
    std::vector<XYZColor> a(in.size()), b(in.size());
    ASSERT_TRUE(m->matchColors(in.data(), a.data(), n, false, false));
    ASSERT_TRUE(m->matchColors(in.data(), b.data(), n, true, false));
    // With the flag on, the result equals the one without it, so the unusable matrix changes
    // nothing and the call still succeeds.
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(a[i].Z, b[i].Z);
}

TEST_F(ColorMatch, DcpInputGoesThroughXyz)
{
    // A DCP describes camera RGB and leads to XYZ, so a second conversion has to take the image on
    // to Lab.
    auto m = match(*dcp, *lab);
    m->setTemperature(5000);
    EXPECT_EQ(m->temperature(), 5000.0);
    EXPECT_EQ(dcp->temperature(), 0.0); // the caller's profile is not touched

    const int w = 100, h = 50;
    std::unique_ptr<kvlr_ColorImageIF> src(kvlr_ColorImageIF::createColorImage(w, h, kRGB, 16, 3, 0, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // Varies all three channels and stays below 40000, well short of 16-bit full
                // scale.
                const uint16_t v = uint16_t((x * 613 + y * 1301 + c * 9001) % 40000);
                std::memcpy(src->data(y, x, c), &v, 2);
            }
    std::unique_ptr<kvlr_ColorImageIF> out(
        kvlr_ColorImageIF::createColorImage(w, h, kvlr_ColorProfileIF::eCS_Lab, 16, 3, 0, false));
    ASSERT_TRUE(m->matchImage(*src, *out, nullptr));

    // The same two steps by hand: DCP to 16-bit XYZ, then XYZ to Lab.
    std::unique_ptr<kvlr_ColorProfileIF> copy(kvlr_ColorProfileIF::createProfile(*dcp));
    // The copy needs the same temperature as the match, since the camera conversion depends on it.
    copy->setTemperature(5000);
    // The intermediate image has 16 bits, as the byte comparison below leaves no room for
    // different rounding on the way.
    std::unique_ptr<kvlr_ColorImageIF> xyzImg(
        kvlr_ColorImageIF::createColorImage(w, h, kvlr_ColorProfileIF::eCS_XYZ, 16, 3, 0, false));
    ASSERT_TRUE(dynamic_cast<kvlr_ColorProfileDCPIF*>(copy.get())->matchImage(*src, *xyzImg, nullptr));
    std::unique_ptr<kvlr_ColorWorldIF> world(kvlr_ColorWorldIF::createMatchWorld(xyz.get(), lab.get(), kRelative));
    std::unique_ptr<kvlr_ColorImageIF> ref(
        kvlr_ColorImageIF::createColorImage(w, h, kvlr_ColorProfileIF::eCS_Lab, 16, 3, 0, false));
    ASSERT_TRUE(world->matchImage(*xyzImg, *ref));
    // Three channels of two bytes make 6 bytes per pixel. Rows are compared one at a time, so a
    // failure names its row.
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(out->data(y), ref->data(y), size_t(w) * 6), 0) << y;

    // Camera RGB is no colour for the colour arrays.
    const std::vector<rgbColor> in = samples();
    std::vector<LabColor> l(in.size(), LabColor(-1, -1, -1));
    // Refused even though the input is three-channel RGB: the array calls do not run the camera
    // step.
    EXPECT_FALSE(m->matchColors(in.data(), l.data(), int(in.size())));
    EXPECT_EQ(l[0].L, -1.0);

    // A source whose space is not the input's.
    std::unique_ptr<kvlr_ColorImageIF> labSrc(
        kvlr_ColorImageIF::createColorImage(w, h, kvlr_ColorProfileIF::eCS_Lab, 16, 3, 0, false));
    // The size and depth fit; the colour space alone makes this fail.
    EXPECT_FALSE(m->matchImage(*labSrc, *out, nullptr));
}

TEST_F(ColorMatch, QImageMatchingKeepsFormatAndDetaches)
{
    auto m = match(*srgb, *adobe);
    QImage a(7, 3, QImage::Format_ARGB32);
    // All components stay within 0 to 255, and alpha differs from column to column so that a lost
    // or shifted alpha shows.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            a.setPixel(x, y, qRgba(x * 36, y * 100, 200 - x * 20, 17 + x));
    // A deep copy, which keeps the first pixels even if a is written later.
    const QImage original = a.copy();
    QImage shared = a; // shares a's pixels
    // Both images point to the same pixel data at this moment, so the match has to detach the
    // target before it writes.
    ASSERT_TRUE(m->matchImage(a, shared));
    EXPECT_EQ(a, original) << "the source was written through shared pixels";
    EXPECT_EQ(shared.size(), a.size());
    EXPECT_EQ(shared.format(), QImage::Format_ARGB32);

    std::vector<rgbColor> ref;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            ref.emplace_back(qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0);
        }
    // The reference is computed in floating point from the source pixels, in place.
    ASSERT_TRUE(m->matchColors(ref.data(), int(ref.size())));
    // Runs through the pixels in the order in which the reference was filled, row by row.
    int k = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x, ++k) {
            const QRgb p = shared.pixel(x, y);
            // One count is allowed, as the image path works with 8-bit samples and rounds.
            EXPECT_NEAR(qRed(p), ref[size_t(k)].r * 255, 1.0);
            EXPECT_NEAR(qGreen(p), ref[size_t(k)].g * 255, 1.0);
            EXPECT_NEAR(qBlue(p), ref[size_t(k)].b * 255, 1.0);
            // Alpha is no colour and passes through unchanged.
            EXPECT_EQ(qAlpha(p), 17 + x);
        }

    // In place on one image gives the same.
    QImage self = original.copy();
    ASSERT_TRUE(m->matchImage(self, self));
    EXPECT_EQ(self, shared);

    QImage small(7, 2, QImage::Format_ARGB32);
    QImage eightBit(7, 3, QImage::Format_Grayscale8);
    // Refused in turn: a target of another height, a one-byte format on both sides, and a one-byte
    // format as the target alone.
    EXPECT_FALSE(m->matchImage(a, small));
    EXPECT_FALSE(m->matchImage(eightBit, eightBit));
    EXPECT_FALSE(m->matchImage(a, eightBit));
}

TEST_F(ColorMatch, CreateMatchedMakesAPackedImageInTheTarget)
{
    // The source is reversed and has a filler byte, which makes its layout differ from the packed
    // result expected below.
    std::unique_ptr<kvlr_ColorImageIF> img(kvlr_ColorImageIF::createColorImage(5, 2, kRGB, 8, 3, 1, true));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 3; ++c)
                *img->data(y, x, c) = uint8_t(40 * x + 60 * c + y);
    // Without a profile the meaning of the source samples is unknown, and no image is made.
    EXPECT_EQ(img->createMatched(*lab, kRelative, nullptr), nullptr); // no profile attached
    img->setColorProfile(srgb.get());

    std::unique_ptr<kvlr_ColorImageIF> out(img->createMatched(*lab, kRelative, nullptr));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), 5);
    EXPECT_EQ(out->height(), 2);
    EXPECT_EQ(out->bitsPerChannel(), 8);
    EXPECT_EQ(out->colorSpace(), kvlr_ColorProfileIF::eCS_Lab);
    EXPECT_EQ(out->channels(), 3);
    // The result does not inherit the source's layout: channels run forwards and a pixel takes
    // three bytes without filler.
    EXPECT_EQ(out->channelOffset(), 1);
    EXPECT_EQ(out->columnOffset(), 3);
    ASSERT_TRUE(out->colorProfile());
    // The new image carries a profile of the target space, so it can be matched again without
    // setting one.
    EXPECT_EQ(out->colorProfile()->dataColorSpace(), kvlr_ColorProfileIF::eCS_Lab);

    auto m = match(*srgb, *lab);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x) {
            const rgbColor c(*img->data(y, x, 0) / 255.0, *img->data(y, x, 1) / 255.0, *img->data(y, x, 2) / 255.0);
            LabColor l;
            ASSERT_TRUE(m->matchColors(&c, &l, 1));
            // In 8 bits, L* 0 to 100 is spread over 0 to 255, and a* and b* are stored with an
            // offset of 128, so a neutral colour has 128 in both.
            EXPECT_NEAR(*out->data(y, x, 0), l.L * 255.0 / 100.0, 1.0);
            EXPECT_NEAR(*out->data(y, x, 1), l.a + 128.0, 1.0);
            EXPECT_NEAR(*out->data(y, x, 2), l.b + 128.0, 1.0);
        }
    // A DCP converts from the camera and cannot serve as the target of a match.
    std::unique_ptr<kvlr_ColorImageIF> dcpTarget(img->createMatched(*dcp, kRelative, nullptr));
    EXPECT_EQ(dcpTarget, nullptr);
}

// The diagnostic dumps print one line per row.
QStringList gLines;
// Qt calls a plain function without any context pointer, so the text has to go into a list outside
// the test.
void collect(QtMsgType, QMessageLogContext const&, QString const& text)
{
    gLines << text;
}

TEST(ColorMatchDiagnostics, DumpImagePrintsRows)
{
    const uint8_t bytes[] = { 1, 2, 3, 4, 0xAA, 0xBB, 0xCC, 0xDD };
    gLines.clear();
    // The dumps are debug messages of this logging category and appear only while it is enabled.
    QLoggingCategory::setFilterRules(QStringLiteral("ostrel.trace.debug=true"));
    QtMessageHandler old = qInstallMessageHandler(collect);
    kvlr_ColorMatch::dumpImage("img", bytes, 2, 1, 8);
    // The pointer starts at byte 2 and the channels step back by one, so the first pixel reads 03
    // 02 01. The second starts four bytes on, at CC. The bytes 04 and DD belong to no channel and
    // are not printed.
    std::unique_ptr<kvlr_ColorImageIF> img(
        kvlr_ColorImageIF::createColorImage(const_cast<uint8_t*>(bytes) + 2, 2, 1, kRGB, 8, 3, 8, 4, -1));
    kvlr_ColorMatch::dumpImage("rev", *img);
    // Null data prints nothing, which the count of two lines below confirms.
    kvlr_ColorMatch::dumpImage("none", nullptr, 2, 1, 8);
    // Restored before the assertions, so that a failing one cannot leave the collector installed
    // for later tests.
    qInstallMessageHandler(old);
    ASSERT_EQ(gLines.size(), 2);
    EXPECT_EQ(gLines[0], QStringLiteral("img(0):  01 02 03 04  AA BB CC DD"));
    EXPECT_EQ(gLines[1], QStringLiteral("rev(0):  03 02 01  CC BB AA"));
}

} // namespace
