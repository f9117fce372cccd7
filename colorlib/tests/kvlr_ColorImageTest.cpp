/*
 * Exercises the colour image interface from layout to pixel operations: sample addressing,
 * borrowed and wrapped memory, white balance, Lab encodings, row copies and tone curves. Images
 * are filled through small accessors that follow the layout the image reports, then changed in
 * place and read back the same way. Several tests run further operations on the image the previous
 * step left behind, so their order within a test matters. Refused calls are checked for their
 * result, and in places for leaving the caller's data as it was.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "kvlr_BezierLut.h"
#include "kvlr_ColorImageIF.h"
#include "kvlr_Spline1.h"

namespace {

using Space = kvlr_ColorProfileIF::eColorSpace;
const Space kRGB = kvlr_ColorProfileIF::eCS_RGB;
const Space kLab = kvlr_ColorProfileIF::eCS_Lab;

// The returned pointer owns the image object. With reversed set, the channels of a pixel run
// towards lower addresses.
std::unique_ptr<kvlr_ColorImageIF> make(int w, int h, Space space, int bits, int channels, int extra = 0,
                                        bool reversed = false)
{
    return std::unique_ptr<kvlr_ColorImageIF>(
        kvlr_ColorImageIF::createColorImage(w, h, space, bits, channels, extra, reversed));
}

// Values wider than the sample lose their high bits in the cast, so callers pass codes that fit
// the image's depth.
void set(kvlr_ColorImageIF* image, int row, int col, int c, unsigned int v)
{
    if (image->isByteEntry())
        *image->data(row, col, c) = static_cast<uint8_t>(v);
    else
        *reinterpret_cast<uint16_t*>(image->data(row, col, c)) = static_cast<uint16_t>(v);
}

unsigned int get(const kvlr_ColorImageIF* image, int row, int col, int c)
{
    if (image->isByteEntry())
        return *image->data(row, col, c);
    return *reinterpret_cast<const uint16_t*>(image->data(row, col, c));
}

// The vector needs at least as many values as the image has channels. Filler channels are not
// written.
void fill(kvlr_ColorImageIF* image, const std::vector<unsigned int>& pixel)
{
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            for (int c = 0; c < image->channels(); ++c)
                set(image, y, x, c, pixel[static_cast<size_t>(c)]);
}

} // namespace

TEST(ColorImage, ReversedLayoutPlacesSamplesInsideTheBuffer)
{
    auto image = make(2, 1, kRGB, 8, 3, 0, true);
    ASSERT_EQ(image->channelOffset(), -1);
    // Channel 2 has the lowest address of a reversed pixel. Counted from there, pixel 0 covers
    // bytes 0 to 2 and pixel 1 bytes 3 to 5, with channel 0 last in each.
    const uint8_t* lowest = image->data(0, 0, 2);
    EXPECT_EQ(image->data(0, 0, 0) - lowest, 2);
    EXPECT_EQ(image->data(0, 1, 2) - lowest, 3);
    EXPECT_EQ(image->data(0, 1, 0) - lowest, 5);
    fill(image.get(), { 1, 2, 3 }); // every sample is inside the allocation (ASan)
    EXPECT_EQ(get(image.get(), 0, 1, 0), 1u);
}

TEST(ColorImage, ExtraChannelsWidenThePixelAndAreAllocated)
{
    auto image = make(3, 2, kRGB, 16, 3, 1);
    // The strides include the filler: (3 + 1) * 2 = 8 bytes per pixel and 3 * 8 = 24 per row. The
    // size per pixel counts the colour channels alone, 3 * 2 = 6 bytes or 48 bits.
    EXPECT_EQ(image->columnOffset(), 8);
    EXPECT_EQ(image->rowOffset(), 24);
    EXPECT_EQ(image->bytesPerPixel(), 6);
    EXPECT_EQ(image->bitsPerPixel(), 48);
    EXPECT_TRUE(image->isWordEntry());
    // The filler of the last pixel belongs to the buffer.
    uint8_t* lastFiller = image->data(1, 2, 2) + 2;
    // The last sample starts at 24 + 16 + 4 = 44, so these are bytes 46 and 47 of a 48-byte
    // buffer.
    lastFiller[0] = 0xAB;
    lastFiller[1] = 0xCD;
    EXPECT_EQ(lastFiller[1], 0xCD);
}

TEST(ColorImage, BorrowedMemoryUsesGivenStrides)
{
    // Two pixels of four words each; the 99 stands in the filler position.
    uint16_t pixels[2][4] = { { 1, 2, 3, 99 }, { 4, 5, 6, 99 } };
    // The image works directly on the array, which therefore has to outlive it.
    std::unique_ptr<kvlr_ColorImageIF> image(
        kvlr_ColorImageIF::createColorImage(pixels, 2, 1, kRGB, 16, 3, 1, false));
    EXPECT_EQ(get(image.get(), 0, 1, 2), 6u);
    set(image.get(), 0, 0, 1, 42);
    // The write through the image shows up in the caller's array, and the filler beside it keeps
    // its value.
    EXPECT_EQ(pixels[0][1], 42);
    EXPECT_EQ(pixels[0][3], 99);
}

TEST(ColorImage, QImageWrapperReadsRedGreenBlue)
{
    // A QRgb holds blue in its lowest byte, so on a little-endian machine red is not the first
    // byte in memory. Channel 0 must still be red.
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    picture.setPixel(1, 1, qRgb(200, 100, 50));
    std::unique_ptr<kvlr_ColorImageIF> image(kvlr_ColorImageIF::createColorImage(picture, kRGB));
    EXPECT_EQ(get(image.get(), 0, 0, 0), 10u);
    EXPECT_EQ(get(image.get(), 0, 0, 2), 30u);
    EXPECT_EQ(get(image.get(), 1, 1, 0), 200u);
    EXPECT_EQ(get(image.get(), 1, 1, 1), 100u);
    EXPECT_EQ(get(image.get(), 1, 1, 2), 50u);
}

TEST(ColorImage, AutoWhiteBalance)
{
    // The 7s are markers that show whether a call has written the gains.
    double gains[3] = { 7, 7, 7 };
    auto grey = make(4, 3, kRGB, 8, 3);
    fill(grey.get(), { 128, 128, 128 });
    ASSERT_TRUE(grey->autoWhiteBalance(gains));
    for (double g : gains)
        EXPECT_DOUBLE_EQ(g, 1.0);

    auto tinted = make(4, 3, kRGB, 16, 3);
    fill(tinted.get(), { 20000, 40000, 10000 });
    ASSERT_TRUE(tinted->autoWhiteBalance(gains));
    // Just the products are compared, which leaves the overall level of the gains open. Here the
    // red gain has to be twice the green one and the blue gain four times.
    EXPECT_NEAR(gains[0] * 20000, gains[1] * 40000, 1e-6);
    EXPECT_NEAR(gains[2] * 10000, gains[1] * 40000, 1e-6);

    auto black = make(4, 3, kRGB, 8, 3);
    // A channel that is zero throughout cannot be brought level with the others by any gain. The
    // call fails and the markers stay.
    fill(black.get(), { 100, 0, 100 });
    gains[0] = gains[1] = gains[2] = 7;
    EXPECT_FALSE(black->autoWhiteBalance(gains));
    EXPECT_EQ(gains[0], 7);

    // These fractions enclose no area, so there is nothing to average.
    EXPECT_FALSE(grey->autoWhiteBalance(gains, 0.5, 0.5, 0.0, 1.0));
    EXPECT_FALSE(grey->autoWhiteBalance(nullptr));
    // The samples are not zero and the gains pointer is valid, so the refusal comes from the
    // colour space.
    auto lab = make(2, 2, kLab, 8, 3);
    fill(lab.get(), { 1, 1, 1 });
    EXPECT_FALSE(lab->autoWhiteBalance(gains));
}

TEST(ColorImage, LabEncodings)
{
    // 16-bit: L* 100 is 0xFFFF in TIFF CIELab and 0xFF00 in ICC Lab; a* -1 is 0xFF00 signed vs 0x7F00 offset.
    auto lab16 = make(1, 1, kLab, 16, 3);
    // L* is scaled by 0xFF00 / 0xFFFF, while a* and b* move by half the range modulo 65536: 0xFF00
    // + 0x8000 gives 0x7F00 and 0x0100 + 0x8000 gives 0x8100.
    fill(lab16.get(), { 65535, 0xFF00, 0x0100 });
    ASSERT_TRUE(lab16->convertLab_CIE2ICC());
    EXPECT_EQ(get(lab16.get(), 0, 0, 0), 0xFF00u);
    EXPECT_EQ(get(lab16.get(), 0, 0, 1), 0x7F00u);
    EXPECT_EQ(get(lab16.get(), 0, 0, 2), 0x8100u);
    ASSERT_TRUE(lab16->convertLab_ICC2CIE());
    EXPECT_EQ(get(lab16.get(), 0, 0, 0), 65535u);
    EXPECT_EQ(get(lab16.get(), 0, 0, 1), 0xFF00u);

    // 8-bit round trip over every a value is exact.
    auto lab8 = make(256, 1, kLab, 8, 3);
    // All 256 codes occur in each channel. For b* this holds because 7 is odd, so x * 7 modulo 256
    // repeats no value.
    for (int x = 0; x < 256; ++x) {
        set(lab8.get(), 0, x, 0, 255 - x);
        set(lab8.get(), 0, x, 1, x);
        set(lab8.get(), 0, x, 2, (x * 7) & 255);
    }
    ASSERT_TRUE(lab8->convertLab_CIE2ICC());
    EXPECT_EQ(get(lab8.get(), 0, 0, 1), 128u);  // a* 0
    EXPECT_EQ(get(lab8.get(), 0, 255, 1), 127u); // a* -1
    ASSERT_TRUE(lab8->convertLab_ICC2CIE());
    for (int x = 0; x < 256; ++x) {
        EXPECT_EQ(get(lab8.get(), 0, x, 0), static_cast<unsigned>(255 - x));
        EXPECT_EQ(get(lab8.get(), 0, x, 1), static_cast<unsigned>(x));
        EXPECT_EQ(get(lab8.get(), 0, x, 2), static_cast<unsigned>((x * 7) & 255));
    }

    // 16-bit L round trip is within one count.
    auto ramp = make(1000, 1, kLab, 16, 3);
    // The ramp ends at 999 * 65 = 64935, within the 16-bit range.
    for (int x = 0; x < 1000; ++x)
        set(ramp.get(), 0, x, 0, static_cast<unsigned>(x * 65));
    ramp->convertLab_CIE2ICC();
    ramp->convertLab_ICC2CIE();
    // The ICC range has 65281 codes for 65536 input codes, so some neighbours share a code and
    // cannot be told apart on the way back.
    for (int x = 0; x < 1000; ++x)
        EXPECT_NEAR(static_cast<int>(get(ramp.get(), 0, x, 0)), x * 65, 1);

    // Lab needs its three channels, and the conversion covers integer samples. The float array is
    // borrowed by its image, so its first value shows that the refused call wrote nothing.
    auto two = make(1, 1, kLab, 8, 2);
    EXPECT_FALSE(two->convertLab_CIE2ICC());
    float floats[3] = { 50.0f, 1.0f, 2.0f };
    std::unique_ptr<kvlr_ColorImageIF> fp(kvlr_ColorImageIF::createColorImage(floats, 1, 1, kLab, 32, 3, 0, false));
    EXPECT_FALSE(fp->convertLab_CIE2ICC());
    EXPECT_EQ(floats[0], 50.0f);
}

TEST(ColorImage, CopyRowsBetweenDepthsAndLayouts)
{
    struct Case
    {
        const char* name;
        int srcBits;
        int dstBits;
        unsigned int in;
        unsigned int out;
    };
    // Full scale maps to full scale, so the factor is 65535 / 255 = 257. Going down, 128 / 257 =
    // 0.498 rounds to 0 and 129 / 257 = 0.502 rounds to 1.
    const Case cases[] = {
        { "8 to 16 full", 8, 16, 255, 65535 },
        { "8 to 16 one", 8, 16, 1, 257 },
        { "16 to 8 full", 16, 8, 65535, 255 },
        { "16 to 8 half count", 16, 8, 128, 0 },
        { "16 to 8 rounds up", 16, 8, 129, 1 },
        { "8 to 8", 8, 8, 77, 77 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto src = make(3, 2, kRGB, c.srcBits, 3);
        // The target is reversed and has a filler channel, so a plain copy of the row's bytes
        // would put samples in the wrong place.
        auto dst = make(3, 2, kRGB, c.dstBits, 3, 1, true);
        fill(src.get(), { c.in, c.in, c.in });
        ASSERT_TRUE(dst->copyFrom(src.get()));
        EXPECT_EQ(get(dst.get(), 1, 2, 0), c.out);
        EXPECT_EQ(get(dst.get(), 0, 0, 2), c.out);
    }

    auto grey = make(2, 1, kvlr_ColorProfileIF::eCS_GRAY, 8, 1);
    fill(grey.get(), { 9 });
    auto rgb = make(2, 1, kRGB, 8, 3);
    // The target starts with values other than zero, so the zeros below show that channels absent
    // from the source are cleared and not left alone.
    fill(rgb.get(), { 1, 2, 3 });
    ASSERT_TRUE(rgb->copyRowFrom(grey.get(), 0, 0));
    EXPECT_EQ(get(rgb.get(), 0, 1, 0), 9u);
    EXPECT_EQ(get(rgb.get(), 0, 1, 1), 0u);
    EXPECT_EQ(get(rgb.get(), 0, 1, 2), 0u);

    // Rows of different width are not copied, not even in part.
    auto wide = make(3, 1, kRGB, 8, 3);
    EXPECT_FALSE(wide->copyRowFrom(rgb.get(), 0, 0));
    EXPECT_FALSE(rgb->copyRowFrom(grey.get(), 1, 0));
    EXPECT_FALSE(rgb->copyRowFrom(grey.get(), 0, -1));
    auto tall = make(2, 2, kRGB, 8, 3);
    // A plain copy needs equal heights. With explicit row arguments the same pair succeeds, even
    // though 5 lies beyond both images.
    EXPECT_FALSE(tall->copyFrom(rgb.get()));
    EXPECT_TRUE(tall->copyFrom(rgb.get(), 0, 5, 5));
}

TEST(ColorImage, NeutralizeAndGamma)
{
    auto image = make(256, 1, kRGB, 8, 3);
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 3; ++c)
            set(image.get(), 0, x, c, static_cast<unsigned>(x));
    // Without gains or curves, and with gamma and scale at 1, each code has to return exactly. The
    // next call relies on this, as it starts from the same ramp.
    ASSERT_TRUE(image->applyNeutralizeAndGamma(nullptr, nullptr, nullptr, 1.0, 1.0));
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(get(image.get(), 0, x, 1), static_cast<unsigned>(x));

    ASSERT_TRUE(image->applyNeutralizeAndGamma(nullptr, nullptr, nullptr, 2.2, 1.0));
    // Code 64 is 0.251 of full scale and becomes 0.5335, which is stored as 136. The two ends of
    // the range stay fixed.
    EXPECT_EQ(get(image.get(), 0, 64, 0), static_cast<unsigned>(std::lround(255 * std::pow(64 / 255.0, 1 / 2.2))));
    EXPECT_EQ(get(image.get(), 0, 255, 0), 255u);
    EXPECT_EQ(get(image.get(), 0, 0, 0), 0u);

    auto word = make(1, 1, kRGB, 16, 3);
    fill(word.get(), { 10000, 40000, 60000 });
    const double gains[3] = { 2.0, 1.0, 2.0 };
    // A gamma of 0 acts as no gamma at all. The first channel gives 10000 * 2 * 0.5 = 10000; the
    // third clips 120000 to 65535 before halving it to 32767.5, which rounds up.
    ASSERT_TRUE(word->applyNeutralizeAndGamma(gains, nullptr, nullptr, 0.0, 0.5));
    EXPECT_EQ(get(word.get(), 0, 0, 0), 10000u);
    EXPECT_EQ(get(word.get(), 0, 0, 1), 20000u);
    EXPECT_EQ(get(word.get(), 0, 0, 2), 32768u); // gain clipped at full scale, then halved
}

TEST(ColorImage, EmptyImagesAllocateNothing)
{
    // With no pixels the operations have nothing to do and report success.
    auto empty = make(0, 5, kRGB, 8, 3);
    EXPECT_EQ(empty->width(), 0);
    EXPECT_TRUE(empty->convertLab_CIE2ICC());
    EXPECT_TRUE(empty->applyNeutralizeAndGamma(nullptr, nullptr, nullptr, 2.2, 1.0));
}

TEST(ColorImage, NeutralizeThroughCurves)
{
    QMap<double, double> diagonal;
    diagonal.insert(0.0, 0.0);
    diagonal.insert(1.0, 1.0);
    // The line rises to 2 at input 1, so this curve doubles its input.
    QMap<double, double> steep;
    steep.insert(0.0, 0.0);
    steep.insert(1.0, 2.0);
    const kvlr_Spline1 identity(diagonal);
    const kvlr_Spline1 doubling(steep);
    const kvlr_BezierLut noCurve;

    auto image = make(256, 1, kRGB, 8, 3);
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 3; ++c)
            set(image.get(), 0, x, c, static_cast<unsigned>(x));
    // A straight spline leaves the samples as they are, whatever the gamma.
    ASSERT_TRUE(image->applyNeutralizeAndGamma(nullptr, nullptr, &identity, 2.2, 1.0));
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(get(image.get(), 0, x, 2), static_cast<unsigned>(x));

    // Values a curve pushes past full scale are stored at full scale.
    ASSERT_TRUE(image->applyNeutralizeAndGamma(nullptr, nullptr, &doubling, 1.0, 1.0));
    // The image still holds the ramp here. 64 doubles to 128, while 200 would become 400 and stops
    // at 255.
    EXPECT_EQ(get(image.get(), 0, 64, 0), 128u);
    EXPECT_EQ(get(image.get(), 0, 200, 0), 255u);

    // The lookup table comes before the spline: a table without a curve gives 0.
    ASSERT_TRUE(image->applyNeutralizeAndGamma(nullptr, &noCurve, &identity, 1.0, 1.0));
    // This sample was still 255 after the doubling, so the 0 shows that giving a spline does not
    // make the call skip the table.
    EXPECT_EQ(get(image.get(), 0, 255, 1), 0u);
}
