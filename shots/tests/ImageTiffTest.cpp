/*
 * Checks that TIFF files are read into an Image with the right size, samples, kind and metadata,
 * and that unreadable ones fail. Files come from writeTiff fixtures, from command-line tools or
 * from bytes put together by hand, and live in a temporary directory made for each test. They are
 * then read either through loadTiffImage, by way of the load helper that also sets the reduction
 * goal, or through loadImage, the entry point for a path. Pattern functions give the sample at any
 * position, so the same function fills a file and predicts what must be read back.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QFile>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "Image.h"
#include "TestTools.h"

namespace {

const char kSmallProfile[] = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

// All three patterns share one signature so that any of them can be handed to writeTiff. The
// different factors for x, y and channel make swapped axes, shifted rows or mixed-up channels show
// as wrong values.
double pattern8(uint32_t x, uint32_t y, int c)
{
    return (x * 3 + y * 5 + static_cast<uint32_t>(c) * 40) % 256;
}

double pattern16(uint32_t x, uint32_t y, int c)
{
    return (x * 301 + y * 517 + static_cast<uint32_t>(c) * 4099) % 65536;
}

// The channel number forms the whole part and the position the fraction, so in a 40 x 20 picture a
// sample of one channel can never equal one of another.
double patternFloat(uint32_t x, uint32_t y, int c)
{
    return x * 0.01 + y * 0.001 + c;
}

struct Progress
{
    std::vector<double> values;
    // The number of reports to let pass before cancelling; -1 means never. With 2, the answer
    // turns to yes once a third value has been recorded, so exactly three reports arrive.
    int cancelAfter = -1;
    static void progress(void* data, double v) { static_cast<Progress*>(data)->values.push_back(v); }
    static bool cancel(void* data)
    {
        Progress* p = static_cast<Progress*>(data);
        return p->cancelAfter >= 0 && static_cast<int>(p->values.size()) > p->cancelAfter;
    }
};

class ImageTiff : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without a usable
    // directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string file(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    // The handle from TIFFOpen goes straight to loadTiffImage and is not kept or closed here. The
    // goal is the size that the longer side should not fall below when the picture is reduced; 0
    // turns reduction off.
    bool load(Image* image, const std::string& path, int goal = 2000)
    {
        const QString qpath = QString::fromStdString(path);
        return image->loadTiffImage(TIFFOpen(path.c_str(), "r"), goal, &qpath);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ImageTiff, ToolMadeTiffsAreReducedWhileRead)
{
    ASSERT_TRUE(toolAvailable(QStringLiteral("convert"))) << "convert is missing: install the Debian package imagemagick";
    struct Case
    {
        int width, height, outW, outH, g;
        const char* depth;
    };
    // The factor g is the longer side divided by the goal of 2000, rounded down: 5000 gives 2,
    // 3999 stays at 1 and 6000 gives 3. Incomplete blocks at the edge are dropped, so 200 rows
    // become 66.
    const Case cases[] = {
        { 5000, 3000, 2500, 1500, 2, "8" }, { 3999, 2000, 3999, 2000, 1, "8" },
        { 2000, 2000, 2000, 2000, 1, "16" }, { 6000, 200, 2000, 66, 3, "16" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::string path = file("made.tif");
        // Strips of 7 rows do not line up with factors of 2 or 3, so the rows to keep fall at
        // changing places within the strips and some strips end in the middle of a block.
        ASSERT_TRUE(runTool(QStringLiteral("convert"),
                            { QStringLiteral("-size"), QStringLiteral("%1x%2").arg(c.width).arg(c.height),
                              QStringLiteral("gradient:red-blue"), QStringLiteral("-depth"),
                              QString::fromLatin1(c.depth), QStringLiteral("-compress"), QStringLiteral("lzw"),
                              QStringLiteral("-define"), QStringLiteral("tiff:rows-per-strip=7"),
                              QString::fromStdString(path) }));
        // The reference is an independent full-size reading of the same file. Its bit depth
        // decides which accessor is used, so the test does not depend on the depth that convert
        // really wrote.
        TiffPixels reference;
        ASSERT_TRUE(readTiff(path, &reference));
        Image image;
        ASSERT_TRUE(load(&image, path));
        EXPECT_EQ(image.kind, Image::KindRGB);
        ASSERT_EQ(image.rawImage.width(), c.outW);
        ASSERT_EQ(image.rawImage.height(), c.outH);
        // The size before reduction must stay available next to the reduced one.
        EXPECT_EQ(image.rawImage.orgWidth(), c.width);
        EXPECT_EQ(image.rawImage.orgHeight(), c.height);
        EXPECT_EQ(image.rawImage.bits(), reference.bits);
        // Differences are counted and checked once, because an expectation per sample could flood
        // the log with thousands of failures.
        int mismatches = 0;
        for (int y = 0; y < c.outH; y += 7)
            for (int x = 0; x < c.outW; x += 5)
                for (int ch = 0; ch < 3; ++ch) {
                    // Reduction picks the first pixel of each g x g block and does not average:
                    // with g = 3, output (5, 7) must equal file pixel (15, 21).
                    const uint32_t fx = static_cast<uint32_t>(x * c.g);
                    const uint32_t fy = static_cast<uint32_t>(y * c.g);
                    const int expected = reference.bits == 8 ? reference.at8(fx, fy, ch) : reference.at16(fx, fy, ch);
                    const int actual = reference.bits == 8 ? image.rawImage.at8(x, y, ch) : image.rawImage.at(x, y, ch);
                    mismatches += expected != actual;
                }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(ImageTiff, EmbeddedProfileAndRestripedCopies)
{
    ASSERT_TRUE(toolAvailable(QStringLiteral("convert"))) << "convert is missing: install the Debian package imagemagick";
    ASSERT_TRUE(toolAvailable(QStringLiteral("tiffcp"))) << "tiffcp is missing: install the Debian package libtiff-tools";
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(kSmallProfile)))
        << kSmallProfile << " is missing: install the Debian package icc-profiles-free";
    TiffFixture fixture;
    fixture.width = 300;
    fixture.height = 100;
    fixture.bits = 16;
    ASSERT_TRUE(writeTiff(file("plain.tif"), fixture, pattern16));
    // tiffset sets only text tags from a file; ImageMagick embeds the profile.
    ASSERT_TRUE(runTool(QStringLiteral("convert"), { QString::fromStdString(file("plain.tif")), QStringLiteral("-profile"),
                                                     QString::fromLatin1(kSmallProfile),
                                                     QString::fromStdString(file("plain.tif")) }));
    ASSERT_TRUE(runTool(QStringLiteral("tiffset"), { QStringLiteral("-s"), QStringLiteral("271"), QStringLiteral("Canon"),
                                                     QString::fromStdString(file("plain.tif")) }));
    ASSERT_TRUE(runTool(QStringLiteral("tiffset"), { QStringLiteral("-s"), QStringLiteral("272"),
                                                     QStringLiteral("Canon EOS 5D Mark II  "),
                                                     QString::fromStdString(file("plain.tif")) }));
    ASSERT_TRUE(runTool(QStringLiteral("tiffcp"), { QStringLiteral("-c"), QStringLiteral("lzw"), QStringLiteral("-r"),
                                                    QStringLiteral("3"), QString::fromStdString(file("plain.tif")),
                                                    QString::fromStdString(file("lzw.tif")) }));
    const std::vector<uint8_t> profile = readFileBytes(kSmallProfile);
    for (const char* name : { "plain.tif", "lzw.tif" }) {
        SCOPED_TRACE(name);
        Image image;
        ASSERT_TRUE(load(&image, file(name), 100)); // reduced by 3 while read
        EXPECT_EQ(image.rawImage.width(), 100);
        EXPECT_EQ(image.rawImage.height(), 33);
        // 300 / 100 gives a factor of 3, so (7, 9) comes from file pixel (21, 27), and the last of
        // the 100 rows is dropped to leave 33.
        EXPECT_EQ(image.rawImage.at(7, 9, 2), static_cast<int>(pattern16(21, 27, 2)));
        // The sizes must match before memcmp runs, or it could read past the end of the shorter
        // profile.
        ASSERT_EQ(image.iccProfileSize, profile.size());
        EXPECT_EQ(std::memcmp(image.iccProfileData, profile.data(), profile.size()), 0);
        Image loaded;
        ASSERT_EQ(loaded.loadImage(QString::fromStdString(file(name)), false), Image::LoadDone);
        EXPECT_EQ(loaded.make, QStringLiteral("Canon"));
        // loadImage removes the repeated make in front and the trailing blanks: "Canon EOS 5D Mark
        // II  " becomes "EOS 5D Mark II".
        EXPECT_EQ(loaded.model, QStringLiteral("EOS 5D Mark II"));
        EXPECT_EQ(loaded.iccProfileSize, profile.size());
    }
}

TEST_F(ImageTiff, ChannelLayoutsAndKinds)
{
    struct Case
    {
        const char* name;
        uint16_t samples, bits, format, photometric, extra;
        int channels;
        int kind;
    };
    // An extra sample such as alpha is dropped, so four samples give three channels, while
    // separated files keep every colorant. One grey channel is KindOther, but 31 float channels
    // with the same photometric tag are KindManyFloat.
    const Case cases[] = {
        { "rgba", 4, 8, 1, PHOTOMETRIC_RGB, 1, 3, Image::KindRGB },
        { "rgba16", 4, 16, 1, PHOTOMETRIC_RGB, 1, 3, Image::KindRGB },
        { "cmyk", 4, 8, 1, PHOTOMETRIC_SEPARATED, 0, 4, Image::KindSeparated },
        { "six colorants", 6, 16, 1, PHOTOMETRIC_SEPARATED, 0, 6, Image::KindSeparated },
        { "grey", 1, 8, 1, PHOTOMETRIC_MINISBLACK, 0, 1, Image::KindOther },
        { "float rgb", 3, 32, 3, PHOTOMETRIC_RGB, 0, 3, Image::KindRGB },
        { "spectral floats", 31, 32, 3, PHOTOMETRIC_MINISBLACK, 0, 31, Image::KindManyFloat },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffFixture fixture;
        fixture.width = 40;
        fixture.height = 20;
        fixture.samples = c.samples;
        fixture.bits = c.bits;
        fixture.sampleFormat = c.format;
        fixture.photometric = c.photometric;
        fixture.extraSamples = c.extra;
        auto value = c.format == 3 ? patternFloat : c.bits == 8 ? pattern8 : pattern16;
        ASSERT_TRUE(writeTiff(file("layout.tif"), fixture, value));
        // The goal of 10 reduces the 40 x 20 picture by 4 to 10 x 5, which still contains the
        // pixel (3, 2) checked below; it then comes from file pixel (12, 8).
        for (int goal : { 0, 10 }) {
            SCOPED_TRACE(goal);
            const int g = goal ? 4 : 1;
            Image image;
            ASSERT_TRUE(load(&image, file("layout.tif"), goal));
            EXPECT_EQ(image.kind, c.kind);
            ASSERT_EQ(image.rawImage.channels(), c.channels);
            EXPECT_EQ(image.rawImage.width(), 40 / g);
            for (int ch = 0; ch < c.channels; ++ch) {
                const uint32_t fx = static_cast<uint32_t>(3 * g);
                const uint32_t fy = static_cast<uint32_t>(2 * g);
                // In files with more than four colorants, those from index 4 on are stored
                // inverted, while the first four stay as they are. For six colorants without
                // reduction, channel 4 at (3, 2) is 18333 in the file and must read as 65535 -
                // 18333 = 47202.
                const bool complement = c.photometric == PHOTOMETRIC_SEPARATED && c.samples > 4 && ch >= 4;
                if (c.format == 3) {
                    EXPECT_FLOAT_EQ(image.rawImage.atFP(3, 2, ch), static_cast<float>(patternFloat(fx, fy, ch)));
                } else if (c.bits == 8) {
                    const int v = static_cast<int>(pattern8(fx, fy, ch));
                    EXPECT_EQ(image.rawImage.at8(3, 2, ch), complement ? 255 - v : v);
                } else {
                    const int v = static_cast<int>(pattern16(fx, fy, ch));
                    EXPECT_EQ(image.rawImage.at(3, 2, ch), complement ? 65535 - v : v);
                }
            }
        }
    }
}

TEST_F(ImageTiff, LabTiffsAreStoredInIccEncoding)
{
    struct Case
    {
        uint16_t photometric;
        uint16_t bits;
        int in[3];
        int out[3];
    };
    // CIELab: L* 100 = 0xFFFF (16 bit), a* and b* signed; ICCLab: offset encoding, stored unchanged.
    const Case cases[] = {
        { PHOTOMETRIC_CIELAB, 16, { 65535, 0xFF00, 0x0100 }, { 0xFF00, 0x7F00, 0x8100 } },
        { PHOTOMETRIC_CIELAB, 16, { 32768, 0, 0 }, { 32640, 0x8000, 0x8000 } },
        { PHOTOMETRIC_CIELAB, 8, { 255, 0xFF, 0x01 }, { 255, 0x7F, 0x81 } },
        { PHOTOMETRIC_ICCLAB, 16, { 0xFF00, 0x7F00, 0x8100 }, { 0xFF00, 0x7F00, 0x8100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photometric << "/" << c.bits << "/" << c.in[0]);
        // A lambda can use a static array without capturing it and therefore still converts to a
        // plain function pointer. The array is shared by all cases, so it must be refilled before
        // each writeTiff call.
        static int values[3];
        std::memcpy(values, c.in, sizeof values);
        TiffFixture fixture;
        fixture.width = 6;
        fixture.height = 4;
        fixture.bits = c.bits;
        fixture.photometric = c.photometric;
        ASSERT_TRUE(writeTiff(file("lab.tif"), fixture, [](uint32_t, uint32_t, int ch) { return double(values[ch]); }));
        Image image;
        ASSERT_TRUE(load(&image, file("lab.tif")));
        EXPECT_EQ(image.kind, Image::KindLab);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(c.bits == 8 ? image.rawImage.at8(5, 3, ch) : image.rawImage.at(5, 3, ch), c.out[ch]);
    }
}

TEST_F(ImageTiff, TransferFunctionNamesAndExif)
{
    struct Case
    {
        const char* name;
        uint16_t samples;
        uint16_t photometric;
        size_t curves;
    };
    // An RGB file carries one curve per channel and a grey file a single one, and the count must
    // survive loading.
    const Case cases[] = {
        { "rgb", 3, PHOTOMETRIC_RGB, 3 },
        { "grey", 1, PHOTOMETRIC_MINISBLACK, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffFixture fixture;
        fixture.samples = c.samples;
        fixture.photometric = c.photometric;
        fixture.make = "Maker";
        fixture.model = "Maker Model";
        // Only the grey file is big-endian, so one of the two cases has a byte order that differs
        // from the machine's, whichever that is.
        fixture.bigEndian = c.samples == 1;
        fixture.exposureTime = 1.0 / 60;
        fixture.fNumber = 11;
        fixture.iso = 800;
        fixture.focalLength = 85;
        for (size_t i = 0; i < c.curves; ++i) {
            std::vector<uint16_t> curve(256);
            // Curve i ends at 65535 / (i + 1), so the three can be told apart: 65535, 32767 and
            // 21845. Checking the last entry of the last curve proves that the curves were not all
            // read from the first one.
            for (int v = 0; v < 256; ++v)
                curve[static_cast<size_t>(v)] = static_cast<uint16_t>(v * 257 / (i + 1));
            fixture.transfer.push_back(curve);
        }
        ASSERT_TRUE(writeTiff(file("tf.tif"), fixture, pattern8));
        Image image;
        ASSERT_TRUE(load(&image, file("tf.tif")));
        ASSERT_EQ(image.imageTransferFunction.count(), static_cast<int>(c.curves));
        EXPECT_EQ(image.imageTransferFunction.size(), 256);
        EXPECT_EQ(image.imageTransferFunction.transferFunction(static_cast<int>(c.curves) - 1)[255],
                  static_cast<uint16_t>(255 * 257 / c.curves));
        EXPECT_EQ(image.make, QStringLiteral("Maker"));
        // Read through loadTiffImage, the model keeps the make in front.
        EXPECT_EQ(image.model, QStringLiteral("Maker Model"));
        // 1/60 has no exact binary form and needs a tolerance; 11 and 85 are exact.
        EXPECT_NEAR(image.exif.exposureTime.toDouble(), 1.0 / 60, 1e-6);
        EXPECT_DOUBLE_EQ(image.exif.fNumber.toDouble(), 11.0);
        EXPECT_EQ(image.exif.isoSpeed, 800);
        EXPECT_DOUBLE_EQ(image.exif.focalLength.toDouble(), 85.0);

        QString make;
        QSize size;
        // The caller owns the returned object, hence the unique_ptr. The output pointers are
        // optional, as the null model argument here and the three nulls further down show.
        std::unique_ptr<TransferFunction> f(
            Image::createTransferFunction(QString::fromStdString(file("tf.tif")), &make, nullptr, &size));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->count(), static_cast<int>(c.curves));
        EXPECT_EQ(make, QStringLiteral("Maker"));
        EXPECT_EQ(size, QSize(64, 48));
    }
    TiffFixture plain;
    ASSERT_TRUE(writeTiff(file("plain.tif"), plain, pattern8));
    // A file without curves gives a null pointer, not an empty function.
    EXPECT_EQ(Image::createTransferFunction(QString::fromStdString(file("plain.tif")), nullptr, nullptr, nullptr),
              nullptr);
}

TEST_F(ImageTiff, ProgressPerStripAndCancel)
{
    TiffFixture fixture;
    // 100 rows in strips of 16 make 7 strips, the last with only 4 rows. Each reports once, so the
    // first value is 0.94 / 7 and the last exactly decodeEndProgress.
    fixture.height = 100;
    fixture.rowsPerStrip = 16;
    fixture.make = "Maker";
    fixture.exposureTime = 0.5;
    fixture.iso = 100;
    fixture.transfer.assign(3, std::vector<uint16_t>(256, 7));
    ASSERT_TRUE(writeTiff(file("strips.tif"), fixture, pattern8));

    Progress progress;
    Image image;
    image.progressHandler = Progress::progress;
    image.cancelHandler = Progress::cancel;
    image.callbackData = &progress;
    image.decodeEndProgress = 0.94;
    ASSERT_TRUE(load(&image, file("strips.tif")));
    ASSERT_EQ(progress.values.size(), 7u);
    EXPECT_DOUBLE_EQ(progress.values.back(), 0.94);
    EXPECT_DOUBLE_EQ(progress.values.front(), 0.94 / 7);

    Progress cancel;
    cancel.cancelAfter = 2;
    Image cancelled;
    cancelled.progressHandler = Progress::progress;
    cancelled.cancelHandler = Progress::cancel;
    cancelled.callbackData = &cancel;
    // The file does hold curves, a make and an ISO speed, but a cancelled load must leave none of
    // them in the image, so callers never see metadata without a finished picture.
    EXPECT_FALSE(load(&cancelled, file("strips.tif")));
    EXPECT_EQ(cancel.values.size(), 3u);
    EXPECT_EQ(cancelled.imageTransferFunction.count(), 0);
    EXPECT_TRUE(cancelled.make.isEmpty());
    EXPECT_EQ(cancelled.exif.isoSpeed, 0);
    EXPECT_EQ(cancelled.iccProfileSize, 0u);
}

TEST_F(ImageTiff, LayoutsThatAreNotReadFail)
{
    struct Case
    {
        const char* name;
        uint16_t bits;
        uint16_t format;
        uint16_t planar;
        bool tiled;
    };
    // Bit depth and sample format have to be judged together: 32 bits are readable as floats but
    // not as integers, and 16 bits as integers but not as floats. Tiles and separate planes are
    // refused even at 8 bits, a depth that is otherwise read.
    const Case cases[] = {
        { "separate planes", 8, 1, 2, false }, { "tiled", 8, 1, 1, true },
        { "4-bit samples", 4, 1, 1, false },   { "32-bit integers", 32, 1, 1, false },
        { "64-bit floats", 64, 3, 1, false },  { "16-bit floats", 16, 3, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiffFixture fixture;
        fixture.bits = c.bits;
        fixture.sampleFormat = c.format;
        fixture.planar = c.planar;
        fixture.tiled = c.tiled;
        fixture.samples = 1;
        fixture.photometric = PHOTOMETRIC_MINISBLACK;
        writeTiff(file("bad.tif"), fixture, [](uint32_t, uint32_t, int) { return 1.0; });
        Image image;
        EXPECT_FALSE(load(&image, file("bad.tif")));
        // The failure must also reach callers of loadImage, as LoadFailed.
        EXPECT_EQ(image.loadImage(QString::fromStdString(file("bad.tif")), false), Image::LoadFailed);
    }
}

TEST_F(ImageTiff, TruncatedStripDataFails)
{
    // A hand-made little-endian RGB TIFF: directory first, then one strip of 20 x 10 pixels,
    // of which the file holds only part.
    const uint16_t width = 20;
    const uint16_t height = 10;
    const uint32_t stripBytes = width * height * 3;
    std::vector<uint8_t> d = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    // Both writers put the low byte first, as the "II" header demands, whatever the byte order of
    // the machine.
    auto u16 = [&d](uint32_t v) {
        d.push_back(static_cast<uint8_t>(v));
        d.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    const uint32_t entries = 9;
    // The header takes 8 bytes, the entry count 2, nine entries 12 each and the link to the next
    // directory 4, so the bit depths start at 122. Those are three 16-bit numbers, too long for an
    // entry's 4-byte value field, and fill 6 bytes; the strip starts at 128. A new entry must also
    // raise the entries constant, or both offsets are wrong.
    const uint32_t bitsAt = 8 + 2 + entries * 12 + 4;
    const uint32_t dataAt = bitsAt + 6;
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    };
    u16(entries);
    // TIFF wants the entries in ascending tag order. A 16-bit value written as 32 bits, low byte
    // first, ends up at the start of the value field, where readers look for it.
    entry(256, 3, 1, width);
    entry(257, 3, 1, height);
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, dataAt);
    entry(277, 3, 1, 3);
    entry(278, 3, 1, height);
    entry(279, 4, 1, stripBytes);
    // A zero link marks this as the last directory.
    u32(0);
    u16(8);
    u16(8);
    u16(8);
    std::vector<uint8_t> whole = d;
    for (uint32_t i = 0; i < stripBytes; ++i)
        whole.push_back(static_cast<uint8_t>(i));
    ASSERT_TRUE(writeFileBytes(file("whole.tif"), whole));
    // The complete file has to load first; otherwise the failures below could come from a mistake
    // in the hand-made directory. The last of the 600 bytes is 599 modulo 256 = 87, and it is the
    // last sample of the last pixel.
    Image complete;
    ASSERT_EQ(complete.loadImage(QString::fromStdString(file("whole.tif")), false), Image::LoadDone);
    EXPECT_EQ(complete.rawImage.at8(19, 9, 2), static_cast<uint8_t>(stripBytes - 1));

    // Each cut keeps the header and directory whole, so the file still opens and promises 600
    // bytes of pixels. Losing a single byte must be enough to fail, as 599 checks.
    for (uint32_t kept : { 0u, 1u, stripBytes / 2, stripBytes - 1 }) {
        SCOPED_TRACE(kept);
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(dataAt + kept));
        ASSERT_TRUE(writeFileBytes(file("cut.tif"), cut));
        Image image;
        EXPECT_EQ(image.loadImage(QString::fromStdString(file("cut.tif")), false), Image::LoadFailed);
    }
}

TEST_F(ImageTiff, AutoExposureScalesTiffsByOneFactor)
{
    TiffFixture fixture;
    fixture.width = 4;
    fixture.height = 2;
    fixture.bits = 16;
    // Samples grow with x and channel and do not depend on the row: x 0, channel 2 holds 4096, and
    // x 3, channel 0 holds about 5461.
    ASSERT_TRUE(writeTiff(file("dark.tif"), fixture, [](uint32_t x, uint32_t, int c) { return (x + 1) * 4096.0 * (c + 1) / 3; }));
    Image image;
    ASSERT_EQ(image.loadImage(QString::fromStdString(file("dark.tif")), true), Image::LoadDone);
    // Largest sample 16384 (x 3, channel 2) becomes full scale; the others keep their ratios.
    EXPECT_EQ(image.rawImage.at(3, 0, 2), 65535);
    // One factor of 65535 / 16384, nearly 4, serves all channels: 5461 becomes about 21845.
    // Scaling each channel by its own maximum would push this sample to 65535 and change the
    // colour. The tolerance of 1 covers the rounding to whole samples.
    EXPECT_NEAR(image.rawImage.at(3, 0, 0), 65535 / 3.0, 1);
    EXPECT_NEAR(image.rawImage.at(0, 1, 2), 65535 / 4.0, 1);
}
