/*
 * Checks how the decoded samples in an Image's rawImage turn into its two display pictures, pixmap
 * and the stretched prettyPixmap. The picture tests choose a kind, size rawImage with setup, write
 * samples with set, call createPixmapFromRawImage and compare single pixels with values worked out
 * by hand. The raw shots also check that convertToPrettyColor maps loose values the way the
 * stretched picture does, so it is called after the pictures are made. Progress and cancellation
 * run through callbacks that share one Progress object, and the colorant model is also tried
 * without an image.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Image.h"
#include "nColor2RGB.h"

namespace {

// Gives a three-channel, 16-bit image marked as raw, whose samples the caller must still fill in.
// The setup check is an EXPECT because gtest's ASSERT macros return without a value and so cannot
// be used in a function that returns an Image.
Image rawShot(int width, int height)
{
    Image image;
    image.isRaw = true;
    image.kind = Image::KindRGB;
    EXPECT_TRUE(image.rawImage.setup(static_cast<unsigned>(width), static_cast<unsigned>(height), 3, 16, nullptr,
                                     nullptr, nullptr, 0, 0));
    return image;
}

// Both callbacks get the object back through the untyped data pointer, so callbackData must point
// to a Progress that outlives the decoding call. Setting cancel beforehand makes the very first
// cancellation query answer yes.
struct Progress
{
    std::vector<double> values;
    bool cancel = false;
    static void progress(void* data, double v) { static_cast<Progress*>(data)->values.push_back(v); }
    static bool cancelled(void* data) { return static_cast<Progress*>(data)->cancel; }
};

} // namespace

TEST(DisplayImage, RawDecodeGetsDisplayAndStretchedPictures)
{
    Image image = rawShot(3, 2);
    // Channel 0 runs from 1000 to 41000, channels 1 and 2 from 0 to 65535.
    const uint16_t samples[2][3][3] = {
        { { 1000, 0, 0 }, { 21000, 30000, 65535 }, { 41000, 65535, 100 } },
        { { 1000, 0, 0 }, { 1000, 0, 0 }, { 1000, 0, 0 } },
    };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                image.rawImage.set(x, y, c, samples[y][x][c]);
    // The pixmap stage owns the span from 0.94 to 0.99, so its reports must be scaled into that
    // range and not start again at zero.
    Progress progress;
    image.progressHandler = Progress::progress;
    image.cancelHandler = Progress::cancelled;
    image.callbackData = &progress;
    image.decodeEndProgress = 0.94;
    image.pixmapEndProgress = 0.99;
    image.createPixmapFromRawImage();

    ASSERT_FALSE(image.pixmap.isNull());
    ASSERT_FALSE(image.prettyPixmap.isNull());
    EXPECT_TRUE(image.prettyMapped);
    // The stretch limits are taken per channel: channel 0 spans 1000 to 41000, which gives the
    // scale 1 / (41000 - 1000) = 1 / 40000.
    EXPECT_EQ(image.prettyMin[0], 1000);
    EXPECT_EQ(image.prettyMax[0], 41000);
    EXPECT_DOUBLE_EQ(image.prettyScale[0], 1.0 / 40000);
    EXPECT_DOUBLE_EQ(image.prettyExponent, 1.0 / 2.2);
    // The plain picture keeps the high byte without any stretch or gamma: 21000 >> 8 is 82, or
    // 0x52.
    const QRgb shown = image.pixmap.pixel(1, 0);
    EXPECT_EQ(qRed(shown), 0x52); // high byte of 21000
    EXPECT_EQ(qGreen(shown), 30000 >> 8);
    EXPECT_EQ(qBlue(shown), 255);
    const QRgb pretty = image.prettyPixmap.pixel(1, 0);
    EXPECT_EQ(qRed(pretty), 186); // (20000 / 40000)^(1/2.2) x 255
    EXPECT_EQ(qGreen(pretty), static_cast<int>(std::floor(std::pow(30000 / 65535.0, 1 / 2.2) * 255 + 0.5)));
    // The ends of channel 0 must land exactly on the ends of the display range: 41000 on 255 and
    // 1000 on 0.
    EXPECT_EQ(qRed(image.prettyPixmap.pixel(2, 0)), 255);
    EXPECT_EQ(qRed(image.prettyPixmap.pixel(0, 1)), 0);

    ASSERT_EQ(progress.values.size(), 2u);
    // The first report is halfway through the stage, 0.94 + 0.025 = 0.965, and the last one ends
    // exactly on pixmapEndProgress.
    EXPECT_DOUBLE_EQ(progress.values[0], 0.94 + 0.5 * 0.05);
    EXPECT_DOUBLE_EQ(progress.values[1], 0.99);

    // Values are fractions of full scale, converted in place with the limits found above: 21000 /
    // 65535 sits in the middle of channel 0, so it becomes 0.5^(1/2.2), while 0 and 1 are the
    // limits of the other channels and stay put.
    double values[3] = { 21000 / 65535.0, 0.0, 1.0 };
    ASSERT_TRUE(image.convertToPrettyColor(values, 3));
    EXPECT_NEAR(values[0], std::pow(0.5, 1 / 2.2), 1e-12);
    EXPECT_DOUBLE_EQ(values[1], 0.0);
    EXPECT_DOUBLE_EQ(values[2], 1.0);
    // A fourth channel has no stretch limits, so the call is refused; a count of zero succeeds
    // with nothing to do. Neither call may touch the array, which the check on four[0] confirms.
    double four[4] = { 0.5, 0.5, 0.5, 0.5 };
    EXPECT_FALSE(image.convertToPrettyColor(four, 4));
    EXPECT_TRUE(image.convertToPrettyColor(four, 0));
    EXPECT_DOUBLE_EQ(four[0], 0.5);
    EXPECT_FALSE(image.convertToPrettyColor(nullptr, 1));
}

// An even grey shot has nothing to stretch: it shows its own grey, not black.
TEST(DisplayImage, FlatShotShowsItsLevel)
{
    // With minimum equal to maximum the stretch would divide by zero, so only the gamma applies:
    // (20000 / 65535)^(1/2.2) x 255 is about 148.7, shown as 149.
    const struct {
        uint16_t level;
        int shown;
    } cases[] = { { 20000, 149 }, { 65535, 255 }, { 0, 0 } };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.level);
        Image image = rawShot(3, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c)
                    image.rawImage.set(x, y, c, k.level);
        image.createPixmapFromRawImage();
        ASSERT_FALSE(image.prettyPixmap.isNull());
        EXPECT_EQ(image.prettyPixmap.pixel(2, 1), qRgb(k.shown, k.shown, k.shown));
        double values[3] = { k.level / 65535.0, k.level / 65535.0, k.level / 65535.0 };
        ASSERT_TRUE(image.convertToPrettyColor(values, 3));
        // The unrounded value may differ from the displayed integer by up to half a step, as 148.7
        // does from 149.
        EXPECT_NEAR(values[1] * 255.0, k.shown, 0.5);
    }
}

// Eight-bit samples go to the screen unchanged, no second picture is made, and
// convertToPrettyColor reports failure because there is no mapping to apply.
TEST(DisplayImage, EightBitImagesHaveNoStretch)
{
    Image image;
    image.kind = Image::KindRGB;
    ASSERT_TRUE(image.rawImage.setup(2, 1, 3, 8, nullptr, nullptr, nullptr, 0, 0));
    image.rawImage.set(1, 0, 0, static_cast<uint8_t>(9));
    image.rawImage.set(1, 0, 1, static_cast<uint8_t>(99));
    image.rawImage.set(1, 0, 2, static_cast<uint8_t>(199));
    image.createPixmapFromRawImage();
    ASSERT_FALSE(image.pixmap.isNull());
    EXPECT_TRUE(image.prettyPixmap.isNull());
    EXPECT_EQ(image.pixmap.pixel(1, 0), qRgb(9, 99, 199));
    double v[1] = { 0.5 };
    EXPECT_FALSE(image.convertToPrettyColor(v, 1));
}

TEST(DisplayImage, MissingChannelsShowAsZero)
{
    // One channel under KindRGB fills red only; green and blue must read as 0 instead of repeating
    // the grey.
    Image grey;
    grey.kind = Image::KindRGB;
    ASSERT_TRUE(grey.rawImage.setup(1, 1, 1, 16, nullptr, nullptr, nullptr, 0, 0));
    grey.rawImage.set(0, 0, 0, static_cast<uint16_t>(0xAB00));
    grey.createPixmapFromRawImage();
    EXPECT_EQ(grey.pixmap.pixel(0, 0), qRgb(0xAB, 0, 0));

    Image cmy;
    cmy.kind = Image::KindSeparated;
    ASSERT_TRUE(cmy.rawImage.setup(1, 1, 3, 8, nullptr, nullptr, nullptr, 0, 0));
    cmy.rawImage.set(0, 0, 0, static_cast<uint8_t>(255));
    cmy.rawImage.set(0, 0, 1, static_cast<uint8_t>(0));
    cmy.rawImage.set(0, 0, 2, static_cast<uint8_t>(0));
    cmy.createPixmapFromRawImage();
    EXPECT_EQ(cmy.pixmap.pixel(0, 0), qRgb(0, 255, 255)); // cyan, no black channel

    Image floats;
    floats.kind = Image::KindRGB;
    ASSERT_TRUE(floats.rawImage.setup(1, 1, 3, 32, nullptr, nullptr, nullptr, 0, 0));
    floats.rawImage.set(0, 0, 0, 1.0f);
    floats.rawImage.set(0, 0, 1, 0.5f);
    // Floats count 1.0 as full scale. The negative sample must be clipped to 0 and not wrap round
    // to a bright value, and 0.5 must round up to 128.
    floats.rawImage.set(0, 0, 2, -3.0f);
    floats.createPixmapFromRawImage();
    EXPECT_EQ(floats.pixmap.pixel(0, 0), qRgb(255, 128, 0));
}

// Colorants are ink amounts, so 0 is bare paper and 65535 full ink. The paper is not pure white
// (green is 252), and the response is not linear: half cyan leaves red at 226, where a straight
// line would give about 127.
TEST(DisplayImage, SeparatedPreviewColours)
{
    struct Case
    {
        const char* name;
        uint16_t cmyk[4];
        int rgb[3];
    };
    const Case cases[] = {
        { "paper", { 0, 0, 0, 0 }, { 255, 252, 255 } },
        { "cyan", { 65535, 0, 0, 0 }, { 0, 255, 255 } },
        { "black", { 0, 0, 0, 65535 }, { 40, 40, 40 } },
        { "half cyan", { 32768, 0, 0, 0 }, { 226, 253, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        image.kind = Image::KindSeparated;
        ASSERT_TRUE(image.rawImage.setup(1, 1, 4, 16, nullptr, nullptr, nullptr, 0, 0));
        for (int ch = 0; ch < 4; ++ch)
            image.rawImage.set(0, 0, ch, c.cmyk[ch]);
        image.createPixmapFromRawImage();
        ASSERT_FALSE(image.pixmap.isNull());
        // Sixteen-bit depth alone is not enough to get a stretched picture.
        EXPECT_TRUE(image.prettyPixmap.isNull());
        const QRgb px = image.pixmap.pixel(0, 0);
        EXPECT_EQ(qRed(px), c.rgb[0]);
        EXPECT_EQ(qGreen(px), c.rgb[1]);
        EXPECT_EQ(qBlue(px), c.rgb[2]);
    }
}

// Index 3 is black, and a colorant beyond it prints like bare paper, 255, 252, 255, until
// setPrimary gives it a colour.
TEST(DisplayImage, ColorantModel)
{
    nColor2RGB model(5);
    const double blackOnly[5] = { 0, 0, 0, 1, 0 };
    int r = 0, g = 0, b = 0;
    EXPECT_EQ(model.convert(blackOnly, r, g, b), 5u);
    EXPECT_EQ(r, 80);
    EXPECT_EQ(g, 79);
    EXPECT_EQ(b, 89);
    const double fifth[5] = { 0, 0, 0, 0, 1 }; // further colorants are white
    model.convert(fifth, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 252);
    EXPECT_EQ(b, 255);
    // Primaries are given in percent, so 50 matches the 0.5 passed to xyz2rgb below. Index 9 lies
    // outside a model of five colorants and must leave it unchanged.
    model.setPrimary(4, 50.0, 50.0, 50.0);
    model.setPrimary(9, 0.0, 0.0, 0.0); // ignored
    double dr = 0, dg = 0, db = 0;
    model.convert(fifth, dr, dg, db);
    double er = 0, eg = 0, eb = 0;
    xyz2rgb(0.5, 0.5, 0.5, er, eg, eb);
    EXPECT_DOUBLE_EQ(dr, er);
    EXPECT_DOUBLE_EQ(db, eb);
    double x = 0, y = 0, z = 0;
    // Full RGB white maps to the model's own white point, not to XYZ 1, 1, 1.
    rgb2xyz(1.0, 1.0, 1.0, x, y, z);
    EXPECT_NEAR(x, 0.9691, 1e-12);
    EXPECT_NEAR(y, 0.9996, 1e-12);
    EXPECT_NEAR(z, 0.8231, 1e-12);
}

TEST(DisplayImage, OtherKindsAndCancel)
{
    // A Lab image still gets a valid pixmap, but a black one.
    Image lab;
    lab.kind = Image::KindLab;
    ASSERT_TRUE(lab.rawImage.setup(2, 2, 3, 16, nullptr, nullptr, nullptr, 0, 0));
    lab.createPixmapFromRawImage();
    ASSERT_FALSE(lab.pixmap.isNull());
    EXPECT_EQ(lab.pixmap.pixel(1, 1), qRgb(0, 0, 0));

    Image image = rawShot(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                image.rawImage.set(x, y, c, static_cast<uint16_t>(1000 * (x + y + c)));
    Progress progress;
    // Cancellation is seen after the first report, so one value is recorded, and neither picture
    // may be left behind half made.
    progress.cancel = true;
    image.progressHandler = Progress::progress;
    image.cancelHandler = Progress::cancelled;
    image.callbackData = &progress;
    image.createPixmapFromRawImage();
    EXPECT_TRUE(image.pixmap.isNull());
    EXPECT_TRUE(image.prettyPixmap.isNull());
    EXPECT_EQ(progress.values.size(), 1u);
}
