/*
 * Tests the RawImage container without a decoder: setup and its refusals, the agreement of its
 * accessors on one interleaved layout, copying, and the exposure functions. A test calls setup
 * first, since size, depth and names come from there, then fills the pixels through one accessor
 * and reads them through others. Failures are expected as false or a null pointer, with the image
 * left empty.
 */
#include <cstring>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "RawImage.h"

TEST(RawImage, SetupRecordsSizesTypesAndNames)
{
    struct Case
    {
        uint16_t bits;
        int type;
        int bytes;
    };
    // Depths of 8, 16 and 32 bits map to types 1, 2 and 3 with 1, 2 and 4 bytes per sample; type 0
    // is kept for the empty image.
    const Case cases[] = { { 8, 1, 1 }, { 16, 2, 2 }, { 32, 3, 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        RawImage image;
        // The null model reads back as an empty string, and original sizes of 0 are replaced by
        // the actual 7 and 5.
        ASSERT_TRUE(image.setup(7, 5, 3, c.bits, "Make", nullptr, "Unique", 0, 0));
        EXPECT_EQ(image.type(), c.type);
        EXPECT_EQ(image.bits(), c.bits);
        EXPECT_EQ(image.bytes(), c.bytes);
        // Rows have no padding: 7 pixels of 3 channels take 21, 42 or 84 bytes.
        EXPECT_EQ(image.scanLineSize(), 7 * 3 * c.bytes);
        EXPECT_EQ(image.orgWidth(), 7);
        EXPECT_EQ(image.orgHeight(), 5);
        EXPECT_STREQ(image.make(), "Make");
        EXPECT_STREQ(image.model(), "");
        EXPECT_STREQ(image.uniqueCameraModel(), "Unique");
        // scanLine8 counts in bytes at any of the three depths, so two rows lie two scan line
        // sizes apart.
        EXPECT_EQ(image.scanLine8(2) - image.scanLine8(0), 2 * image.scanLineSize());
    }
    RawImage reduced;
    ASSERT_TRUE(reduced.setup(10, 20, 1, 8, nullptr, nullptr, nullptr, 30, 60));
    EXPECT_EQ(reduced.orgWidth(), 30);
    EXPECT_EQ(reduced.orgHeight(), 60);
}

TEST(RawImage, EmptyImageAndBadSetups)
{
    RawImage image;
    EXPECT_EQ(image.type(), 0);
    // An empty image still reports 8 bits and 1 byte, so type() is what tells it from a real one.
    EXPECT_EQ(image.bits(), 8);
    EXPECT_EQ(image.bytes(), 1);
    // With no pixels to free, destroy returns false.
    EXPECT_FALSE(image.destroy());
    EXPECT_FALSE(image.autoExposure(false));
    const double one = 1.0;
    EXPECT_FALSE(image.adjustExposure(&one, 1));

    // Unsupported depth and sizes that overflow fail without an exception and leave the image empty.
    EXPECT_FALSE(image.setup(4, 4, 3, 12, nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(image.type(), 0);
    const unsigned int huge = std::numeric_limits<unsigned int>::max();
    EXPECT_FALSE(image.setup(huge, huge, 65535, 32, nullptr, nullptr, nullptr, 0, 0));
    EXPECT_EQ(image.type(), 0);
    EXPECT_EQ(image.width(), 0);
    // The factory returns null instead of an empty object.
    EXPECT_EQ(std::unique_ptr<RawImageIF>(RawImageIF::create(huge, huge, 3, 16, nullptr, nullptr, nullptr, 0, 0)),
              nullptr);
}

TEST(RawImage, LongNamesAreCut)
{
    // 99 characters and the terminator; the names keep 63 of them.
    char name[100];
    std::memset(name, 'x', sizeof name - 1);
    name[99] = 0;
    RawImage image;
    ASSERT_TRUE(image.setup(1, 1, 1, 8, name, name, name, 0, 0));
    EXPECT_EQ(std::strlen(image.make()), 63u);
    EXPECT_EQ(std::strlen(image.uniqueCameraModel()), 63u);
}

TEST(RawImage, AccessorsAgreeOnLayout)
{
    RawImage image;
    ASSERT_TRUE(image.setup(4, 3, 3, 16, nullptr, nullptr, nullptr, 0, 0));
    // Channel, row and column each get a hex digit of their own, so a wrong index shows in the
    // value: 0x2102 is channel 2, row 1, column 2.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                image.set(x, y, c, static_cast<uint16_t>(0x1000 * c + 0x100 * y + x));
    EXPECT_EQ(image.at(2, 1, 2), 0x2102);
    // The flat index is channel + channels * (x + y * width), here 2 + 3 * 6 = 20.
    EXPECT_EQ(image.at(2 + 3 * (2 + 1 * 4)), 0x2102);
    EXPECT_EQ(image.scanLine(1)[2 * 3 + 2], 0x2102);
    EXPECT_EQ(image.at(2, 1)[2], 0x2102);
    image.set(0, 0, 0, static_cast<uint16_t>(0x1234));
    // The 8-bit view takes the high byte of a 16-bit sample.
    EXPECT_EQ(image.atto8(0, 0, 0), 0x12);

    RawImage floats;
    ASSERT_TRUE(floats.setup(2, 2, 2, 32, nullptr, nullptr, nullptr, 0, 0));
    floats.set(1, 1, 1, 0.25f);
    EXPECT_FLOAT_EQ(floats.atFP(1, 1, 1), 0.25f);
    // Index 7 is 1 + 2 * (1 + 1 * 2), the same sample as above.
    EXPECT_FLOAT_EQ(floats.atFP(7), 0.25f);

    const uint8_t bytes[6] = { 1, 2, 3, 4, 5, 6 };
    RawImage small;
    ASSERT_TRUE(small.setup(2, 1, 3, 8, nullptr, nullptr, nullptr, 0, 0));
    // insert takes packed samples in the image's own layout; the sixth byte is pixel 1, channel 2.
    small.insert(bytes);
    EXPECT_EQ(small.at8(1, 0, 2), 6);
    EXPECT_STREQ(small.getInfo(), "image width=2, height=1, channels=3, bits=8\n");
}

TEST(RawImage, CopiesAreDeepAndFactoriesCheckTheirArgument)
{
    RawImage image;
    ASSERT_TRUE(image.setup(3, 2, 3, 8, "A", "B", "C", 9, 6));
    image.set(2, 1, 2, static_cast<uint8_t>(77));
    RawImage copy(image);
    // Changing the source after the copy shows that the pixels aren't shared.
    image.set(2, 1, 2, static_cast<uint8_t>(1));
    EXPECT_EQ(copy.at8(2, 1, 2), 77);
    EXPECT_EQ(copy.orgWidth(), 9);
    EXPECT_STREQ(copy.model(), "B");

    // The cast picks the factory that takes the interface.
    std::unique_ptr<RawImageIF> viaFactory(RawImageIF::create(static_cast<const RawImageIF&>(copy)));
    ASSERT_NE(viaFactory, nullptr);
    EXPECT_EQ(viaFactory->at8(2, 1, 2), 77);

    RawImage empty;
    RawImage emptyCopy(empty);
    EXPECT_EQ(emptyCopy.type(), 0);
}

TEST(RawImage, ExtremeValues)
{
    RawImage grey;
    ASSERT_TRUE(grey.setup(2, 2, 1, 16, nullptr, nullptr, nullptr, 0, 0));
    int lo[3];
    int hi[3];
    // One channel can't fill three entries, so the call is refused.
    EXPECT_FALSE(grey.extremeValues(lo, hi, 3));

    RawImage four;
    ASSERT_TRUE(four.setup(2, 2, 4, 16, nullptr, nullptr, nullptr, 0, 0));
    // Runs through both rows from the first pointer, which relies on rows lying back to back.
    // Channel 0 gets samples 0, 4, 8 and 12, hence its maximum of 12000.
    for (int i = 0; i < 16; ++i)
        four.scanLine(0)[i] = static_cast<uint16_t>(1000 * i);
    int lo4[4] = { -1, -1, -1, -1 };
    int hi4[4] = { -1, -1, -1, -1 };
    ASSERT_TRUE(four.extremeValues(lo4, hi4, 3));
    EXPECT_EQ(lo4[0], 0);
    EXPECT_EQ(hi4[0], 12000);
    EXPECT_EQ(lo4[2], 2000);
    EXPECT_EQ(hi4[2], 14000);
    EXPECT_EQ(lo4[3], -1); // only three entries written
    // A null pointer for the minima is accepted.
    EXPECT_TRUE(four.extremeValues(nullptr, hi4, 2));
}

TEST(RawImage, AutoExposure)
{
    struct Case
    {
        const char* name;
        bool perChannel;
        uint16_t in[3];
        uint16_t out[3];
    };
    // Each image holds one pixel with `in` and one at half of it.
    const Case cases[] = {
        { "common factor doubles every channel", false, { 32768, 16000, 8000 }, { 65535, 32000, 16000 } },
        { "per channel to its own maximum", true, { 32768, 16000, 8000 }, { 65535, 65535, 65535 } },
        { "a dark channel stays dark", true, { 0, 16000, 8000 }, { 0, 65535, 65535 } },
    };
    // The common factor is 65535 / 32768, just under 2. 16000 becomes 31999.5 and is rounded to
    // 32000, where cutting would give 31999.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawImage image;
        ASSERT_TRUE(image.setup(2, 1, 3, 16, nullptr, nullptr, nullptr, 0, 0));
        for (int ch = 0; ch < 3; ++ch) {
            image.set(0, 0, ch, c.in[ch]);
            image.set(1, 0, ch, static_cast<uint16_t>(c.in[ch] / 2));
        }
        ASSERT_TRUE(image.autoExposure(c.perChannel));
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_EQ(image.at(0, 0, ch), c.out[ch]);
            EXPECT_NEAR(image.at(1, 0, ch), c.out[ch] / 2, 1);
        }
    }

    RawImage black;
    ASSERT_TRUE(black.setup(2, 2, 3, 8, nullptr, nullptr, nullptr, 0, 0));
    // Clears the 2 * 2 * 3 samples explicitly, because black pixels are what the test is about.
    // With a maximum of 0 there is no factor to apply.
    std::memset(black.scanLine8(0), 0, 12);
    EXPECT_FALSE(black.autoExposure(false));
    EXPECT_EQ(black.at8(1, 1, 1), 0);
}

TEST(RawImage, AdjustExposureClampsToFullScale)
{
    RawImage image;
    ASSERT_TRUE(image.setup(1, 1, 4, 8, nullptr, nullptr, nullptr, 0, 0));
    const uint8_t px[4] = { 200, 100, 10, 50 };
    image.insert(px);
    const double factors[3] = { 2.0, 1.5, 0.5 };
    // Three factors leave the fourth channel at 50. In the first channel 200 * 2.0 = 400 is held
    // at 255 and doesn't wrap round.
    ASSERT_TRUE(image.adjustExposure(factors, 3));
    EXPECT_EQ(image.at8(0, 0, 0), 255);
    EXPECT_EQ(image.at8(0, 0, 1), 150);
    EXPECT_EQ(image.at8(0, 0, 2), 5);
    EXPECT_EQ(image.at8(0, 0, 3), 50);
    // More factors than channels must be refused before they are read, since the array holds
    // three.
    EXPECT_FALSE(image.adjustExposure(factors, 5));
}
