/*
 * Checks the arithmetic and memory layout of colour images at the level of single samples. The
 * images come from a factory as raw pointers and are owned by the helper that makes them, while
 * two accessors hide whether a sample takes one byte or two. Each test writes a known pattern,
 * runs one operation and compares the stored codes with values worked out independently, so a
 * rounding difference of one count fails.
 */
#include "kvlr_ColorImage.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

namespace {

const kvlr_ColorProfileIF::eColorSpace kRGB = kvlr_ColorProfileIF::eCS_RGB;

// Takes ownership of the factory's raw pointer. The extra channels are filler behind the colour
// channels of each pixel.
std::unique_ptr<kvlr_ColorImageIF> make(int w, int h, int bits, int channels = 3, int extra = 0)
{
    return std::unique_ptr<kvlr_ColorImageIF>(
        kvlr_ColorImageIF::createColorImage(w, h, kRGB, bits, channels, extra, false));
}

void put(kvlr_ColorImageIF* img, int y, int x, int c, unsigned v)
{
    if (img->isByteEntry())
        *img->data(y, x, c) = uint8_t(v);
    else {
        // Narrowed first so that memcpy takes the two bytes of a 16-bit value, whatever the byte
        // order. Depths of 12 and 16 bits both come this way.
        const uint16_t w = uint16_t(v);
        std::memcpy(img->data(y, x, c), &w, 2);
    }
}

unsigned get(kvlr_ColorImageIF const* img, int y, int x, int c)
{
    if (img->isByteEntry())
        return *img->data(y, x, c);
    uint16_t w;
    std::memcpy(&w, img->data(y, x, c), 2);
    return w;
}

// Images with more pixels than codes go through per-channel tables; each sample must come out
// as the formula gives it for that sample alone.
TEST(ColorImageTables, NeutralizeAndGammaTablesMatchTheFormula)
{
    // Each size has more pixels than its depth has codes: 800 against 256, 75000 against 65536 and
    // 4800 against 4096.
    struct Case {
        int bits, w, h;
        double gamma, scale;
    } const cases[] = { { 8, 40, 20, 2.2, 1.0 }, { 16, 300, 250, 2.2, 0.9 }, { 12, 80, 60, 1.8, 1.2 } };
    const double gains[3] = { 1.7, 1.0, 0.6 };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.bits);
        auto img = make(k.w, k.h, k.bits);
        const unsigned max = (1u << k.bits) - 1;
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w; ++x)
                for (int c = 0; c < 3; ++c)
                    put(img.get(), y, x, c, unsigned(x * 977 + y * 131 + c * 4001) % (max + 1));
        // The operation works in place, so the inputs for the formula have to be kept in a second
        // image.
        auto before = make(k.w, k.h, k.bits);
        ASSERT_TRUE(before->copyFrom(img.get()));
        ASSERT_TRUE(img->applyNeutralizeAndGamma(gains, nullptr, nullptr, k.gamma, k.scale));
        for (int y = 0; y < k.h; y += 7)
            for (int x = 0; x < k.w; x += 3)
                for (int c = 0; c < 3; ++c) {
                    // The gain is clipped before the gamma: an 8-bit 200 with gain 1.7 gives 1.33
                    // and continues as 1.0. The second clip matters for the 12-bit case, whose
                    // scale of 1.2 exceeds full scale.
                    double v = std::min(get(before.get(), y, x, c) / double(max) * gains[c], 1.0);
                    v = std::min(std::pow(v, 1.0 / k.gamma) * k.scale, 1.0);
                    ASSERT_EQ(get(img.get(), y, x, c), unsigned(std::floor(v * max + 0.5))) << x << " " << y;
                }
    }
}

// Each pixel's filler bytes follow its channels without reaching the next
// pixel's, and the last pixel's belong to the buffer (the sanitizer sees any
// overrun).
TEST(ColorImageTables, LastPixelExtraChannelsAreInTheBuffer)
{
    for (int bits : { 8, 16 }) {
        SCOPED_TRACE(bits);
        auto img = make(3, 2, bits, 3, 2);
        const int bpc = bits / 8;
        // Three channels and two fillers make a pixel of 5 bytes at 8 bits and 10 at 16 bits, so
        // rows take 15 and 30 bytes.
        EXPECT_EQ(img->columnOffset(), 5 * bpc);
        EXPECT_EQ(img->rowOffset(), 3 * 5 * bpc);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c)
                    put(img.get(), y, x, c, unsigned(1 + c + 3 * x + 9 * y));
        // The fillers are written after the samples, so a filler overlapping the next pixel would
        // change a value read back below.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                std::memset(img->data(y, x, 2) + bpc, 0x5A, size_t(2 * bpc));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(get(img.get(), y, x, c), unsigned(1 + c + 3 * x + 9 * y)) << x << " " << y;
    }
}

// A packed three-byte format is refused with null instead of being wrapped.
TEST(ColorImageTables, QImageWrapperNeedsFourBytesPerPixel)
{
    QImage rgb888(4, 4, QImage::Format_RGB888);
    QImage argb(4, 4, QImage::Format_ARGB32);
    EXPECT_EQ(kvlr_ColorImageIF::createColorImage(rgb888, kRGB), nullptr);
    std::unique_ptr<kvlr_ColorImageIF> ok(kvlr_ColorImageIF::createColorImage(argb, kRGB));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->columnOffset(), 4);
}

TEST(ColorImageTables, CopyRowRescalesBetweenDepths)
{
    auto src = make(2, 1, 12);
    // The filler channel gives the target a wider pixel than the source, so the copy has to step
    // through each row by its own stride.
    auto dst = make(2, 1, 16, 3, 1);
    put(src.get(), 0, 0, 0, 4095);
    put(src.get(), 0, 0, 1, 1);
    put(src.get(), 0, 0, 2, 2048);
    ASSERT_TRUE(dst->copyRowFrom(src.get(), 0, 0));
    EXPECT_EQ(get(dst.get(), 0, 0, 0), 65535u);
    EXPECT_EQ(get(dst.get(), 0, 0, 1), 16u);   // 65535 / 4095 = 16.004
    EXPECT_EQ(get(dst.get(), 0, 0, 2), 32776u); // 2048 * 16.0037 = 32775.6
    // Both images have a single row, so 1 and -1 are out of range for either of them.
    EXPECT_FALSE(dst->copyRowFrom(src.get(), 1, 0));
    EXPECT_FALSE(dst->copyRowFrom(src.get(), 0, -1));
}

} // namespace
