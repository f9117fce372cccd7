/*
 * Checks the integer RGB to HLS conversion and its reverse on 8-bit values, then the 16-bit form
 * that works on whole triples. Forward results must match exactly. Round trips may miss by 4
 * counts per channel, because both directions round to integers.
 */
#include "IntegerHLS.h"

#include <gtest/gtest.h>

TEST(IntegerHLS, ForwardCases)
{
    struct Case {
        unsigned r, g, b;
        int h, l, s;
    };
    const Case cases[] = {
        {255, 0, 0, 0, 127, 255},   {0, 255, 0, 85, 127, 255}, {0, 0, 255, 170, 127, 255},
        {255, 0, 1, 0, 127, 255},   {255, 1, 0, 0, 127, 255},  {128, 128, 128, 0, 128, 0},
        {0x1FF, 0x100, 0x100, 0, 127, 255},   // only the low bytes count
        {255, 128, 128, 0, 191, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        unsigned char h, l, s;
        rgb_to_hls(c.r, c.g, c.b, &h, &l, &s);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(s, c.s);
    }
}

TEST(IntegerHLS, BackwardCases)
{
    unsigned char r, g, b;
    // Forward conversion halves 255 to lightness 127 and drops the remainder, so pure red can only
    // come back as 2 * 127 = 254.
    hls_to_rgb(0, 127, 255, &r, &g, &b);
    EXPECT_EQ(r, 254);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    // With saturation 0 the hue of 40 must have no effect: each channel equals the lightness.
    hls_to_rgb(40, 77, 0, &r, &g, &b);
    EXPECT_EQ(r, 77);
    EXPECT_EQ(g, 77);
    EXPECT_EQ(b, 77);
    // Primaries and secondaries come back within rounding.
    const unsigned colours[][3] = {{0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {200, 100, 50}};
    for (const auto& c : colours) {
        SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2]);
        unsigned char h, l, s;
        rgb_to_hls(c[0], c[1], c[2], &h, &l, &s);
        hls_to_rgb(h, l, s, &r, &g, &b);
        EXPECT_NEAR(r, c[0], 4);
        EXPECT_NEAR(g, c[1], 4);
        EXPECT_NEAR(b, c[2], 4);
    }
}

TEST(IntegerHLS, SixteenBitForm)
{
    const uint16_t white[3] = {65535, 65535, 65535};
    uint16_t hsl[3];
    EXPECT_EQ(RGB2HSLa(white, hsl), 0);
    EXPECT_EQ(hsl[0], 0);
    EXPECT_EQ(hsl[1], 0);
    EXPECT_EQ(hsl[2], 65535);
    const uint16_t green[3] = {0, 65535, 0};
    // The 16-bit results are the 8-bit ones times 257, so 255 becomes 65535 and hue 85 becomes
    // 21845.
    EXPECT_EQ(RGB2HSLa(green, hsl), 255 * 257);
    EXPECT_EQ(hsl[0], 85 * 257);
    EXPECT_EQ(hsl[2], 127 * 257);
}
