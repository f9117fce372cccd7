/*
 * Tests raw decoding from end to end. Synthetic DNG files go to a temporary folder, are decoded
 * through dcraw_main or through Image::loadImage, and the result is compared with LibRaw's command
 * line tools or with values computed from the same fixture. decode() and dcrawEmu() draw on one
 * option list, so both sides develop alike and pixels can be compared exactly. Recorder stands at
 * the far end of the progress and cancel callbacks: tests that call dcraw_main install it with
 * dcraw_initCallbacks before decoding, and tests of the loader set it in the fields of Image.
 */
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DngWriter.h"
#include "ExifInfo.h"
#include "Image.h"
#include "RawImage.h"
#include "TestTools.h"
#include "dcraw_main.h"

namespace {

// Order matters, since -r takes the four numbers after it. Linear 16-bit output (-4), raw camera
// colour (-o 0) and unit multipliers keep the samples in proportion to the sensor data, so that
// tests can predict them.
const char* const kOptions[] = { "-v", "-T", "-4", "-o", "0", "-r", "1", "1", "1", "1" };

// Runs the binding the way the loader does, with a given extent goal.
int decode(const std::string& path, RawImage* image, ExifInfo* exif, int extentGoal)
{
    // The first word takes the place of the program name, as in a normal argv.
    std::vector<std::string> words = { "dcraw" };
    words.insert(words.end(), std::begin(kOptions), std::end(kOptions));
    words.push_back(path);
    // argv points into the strings of words, so words must not grow or change from here on.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    // The closing null is not counted: one name, ten options and the path give an argc of 12 and
    // 13 pointers.
    argv.push_back(nullptr);
    return dcraw_main(static_cast<int>(words.size()), argv.data(), image, exif, extentGoal);
}

// dcraw_emu with the loader's options, written to a TIFF.
bool dcrawEmu(const std::string& path, const std::string& out)
{
    QStringList args;
    // -v concerns messages and not pixels, so the comparison stays fair without it.
    for (const char* o : kOptions)
        if (std::string(o) != "-v")
            args << QString::fromLatin1(o);
    // -Z names the output file; the raw file has to come last, after the options.
    args << QStringLiteral("-Z") << QString::fromStdString(out) << QString::fromStdString(path);
    return runTool(QStringLiteral("dcraw_emu"), args);
}

// Gives a test its own temporary folder. GoogleTest builds a new fixture object for each test, so
// files of one test can't be seen by another.
class RawDecode : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string file(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    std::string dng(const char* name, const DngFixture& fixture) const
    {
        // ASSERT macros need a function that returns void, so a failed write is recorded with
        // EXPECT and the path is returned all the same.
        const std::string path = file(name);
        std::string error;
        EXPECT_TRUE(writeDng(path, fixture, &error)) << error;
        return path;
    }
    QTemporaryDir dir;
};

// Callback target that keeps the reported progress and asks for a cancel once the latest value
// reaches cancelAt. The callbacks are static and get the object back through the void pointer.
// values has no lock, so one recorder must serve one load at a time.
struct Recorder
{
    std::vector<double> values;
    // Lies above the end values used here (0.94 to 0.99), so a recorder doesn't cancel unless a
    // test lowers it.
    double cancelAt = 2.0;
    std::atomic<int> polls { 0 };
    static void progress(void* data, double v) { static_cast<Recorder*>(data)->values.push_back(v); }
    static bool cancel(void* data)
    {
        Recorder* r = static_cast<Recorder*>(data);
        ++r->polls;
        // Without a report there is nothing to compare, so even a cancelAt of 0.0 takes effect
        // after the first report at the earliest.
        return !r->values.empty() && r->values.back() >= r->cancelAt;
    }
};

} // namespace

TEST(RawReduction, FactorFromTheLongSide)
{
    struct Case
    {
        int width, height, goal, g, outW, outH;
    };
    // The factor is the long side divided by the goal, rounded down and at least 1, so the long
    // side doesn't fall below a goal it had reached. 3888 / 2000 gives 1, because halving would
    // leave 1944; 7360 / 2000 gives 3 and a width of 2453. Portrait shots count by their height. A
    // goal of 0 or less turns the reduction off.
    const Case cases[] = {
        { 6000, 4000, 2000, 3, 2000, 1333 }, { 3888, 2592, 2000, 1, 3888, 2592 },
        { 7360, 4912, 2000, 3, 2453, 1637 }, { 4000, 3000, 2000, 2, 2000, 1500 },
        { 4000, 6000, 2000, 3, 1333, 2000 }, { 2000, 1000, 2000, 1, 2000, 1000 },
        { 500, 300, 0, 1, 500, 300 },        { 500, 300, -5, 1, 500, 300 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const int g = dcraw_reductionFactor(c.width, c.height, c.goal);
        EXPECT_EQ(g, c.g);
        // Integer division drops an incomplete last step: 4000 / 3 gives 1333 rows.
        EXPECT_EQ(c.width / g, c.outW);
        EXPECT_EQ(c.height / g, c.outH);
    }
}

TEST_F(RawDecode, PixelsNamesAndExifAgreeWithLibRawTools)
{
    // Missing tools fail the test instead of skipping it, so the comparison can't drop out
    // unnoticed.
    ASSERT_TRUE(toolAvailable(QStringLiteral("dcraw_emu")) && toolAvailable(QStringLiteral("raw-identify")))
        << "dcraw_emu or raw-identify is missing: install the Debian package libraw-bin";
    struct Case
    {
        const char* name;
        int width, height;
        bool linear;
        int orientation;
        int goal;
        int outW, outH, g;
    };
    // Output sizes apply after rotation. Orientation 6 turns 600x400 into 400x600, and a goal of
    // 250 gives 600 / 250 = 2, hence 200x300. For cfa_reduced, 640 / 200 = 3 leads to 213x160.
    const Case cases[] = {
        { "cfa_full", 600, 400, false, 1, 2000, 600, 400, 1 },
        { "linear_full", 300, 200, true, 1, 2000, 300, 200, 1 },
        { "cfa_reduced", 640, 480, false, 1, 200, 213, 160, 3 },
        { "cfa_portrait", 600, 400, false, 6, 250, 200, 300, 2 },
        { "linear_upside_down_reduced", 500, 300, true, 3, 240, 250, 150, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DngFixture fixture;
        fixture.width = c.width;
        fixture.height = c.height;
        fixture.linear = c.linear;
        fixture.orientation = c.orientation;
        const std::string path = dng((std::string(c.name) + ".dng").c_str(), fixture);

        RawImage image;
        ExifInfo exif;
        ASSERT_EQ(decode(path, &image, &exif, c.goal), 0);
        // Type 2 is the 16-bit image that at() reads below; an empty image has type 0.
        ASSERT_EQ(image.type(), 2);
        EXPECT_EQ(image.bits(), 16);
        EXPECT_EQ(image.channels(), 3);
        EXPECT_EQ(image.width(), c.outW);
        EXPECT_EQ(image.height(), c.outH);
        EXPECT_EQ(exif.exposureTime, ExifInfo::Rational(1, 125));
        EXPECT_EQ(exif.fNumber, ExifInfo::Rational(56, 10));
        EXPECT_EQ(exif.isoSpeed, 200);
        EXPECT_EQ(exif.focalLength, ExifInfo::Rational(50, 1));
        EXPECT_FALSE(exif.shutterSpeedValue.isValid());

        const std::string emu = path + ".emu.tiff";
        ASSERT_TRUE(dcrawEmu(path, emu));
        TiffPixels reference;
        ASSERT_TRUE(readTiff(emu, &reference));
        ASSERT_EQ(reference.samples, 3);
        ASSERT_EQ(reference.bits, 16);
        // The original size is the full size after rotation, before reduction, which is what
        // dcraw_emu writes.
        EXPECT_EQ(image.orgWidth(), static_cast<int>(reference.width));
        EXPECT_EQ(image.orgHeight(), static_cast<int>(reference.height));
        // Counting keeps a broken decode to one message; the first case alone compares 720000
        // samples. Reduction picks pixels without averaging, so output pixel x must equal
        // reference pixel x * g exactly.
        int mismatches = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                for (int ch = 0; ch < 3; ++ch)
                    if (image.at(x, y, ch)
                        != reference.at16(static_cast<uint32_t>(x * c.g), static_cast<uint32_t>(y * c.g), ch))
                        ++mismatches;
        EXPECT_EQ(mismatches, 0);

        QByteArray identify;
        ASSERT_TRUE(runTool(QStringLiteral("raw-identify"), { QStringLiteral("-v"), QString::fromStdString(path) },
                            &identify));
        const QString text = QString::fromLatin1(identify);
        // A dot doesn't match a line break by default, so the capture stays within the Camera
        // line.
        const QRegularExpressionMatch camera = QRegularExpression(QStringLiteral("Camera: (.*) ID:")).match(text);
        ASSERT_TRUE(camera.hasMatch());
        EXPECT_EQ(camera.captured(1).trimmed(),
                  QString::fromLatin1(image.make()) + QLatin1Char(' ') + QString::fromLatin1(image.model()));
        const QRegularExpressionMatch unique =
            QRegularExpression(QStringLiteral("UniqueCameraModel: =(.*)=")).match(text);
        // The equals signs enclose the value, so it is compared untrimmed and a stray blank would
        // show.
        ASSERT_TRUE(unique.hasMatch());
        EXPECT_EQ(unique.captured(1), QString::fromLatin1(image.uniqueCameraModel()));
    }
}

TEST_F(RawDecode, ScaledValuesOfALinearDng)
{
    // Linear raw needs no demosaic: each output sample is (raw - black) scaled so that white is 65535.
    DngFixture fixture;
    fixture.width = 64;
    fixture.height = 32;
    fixture.linear = true;
    // With black at 0 and white at 65535 the scaling factor is 1, so the expected output is the
    // raw value itself.
    fixture.black = 0;
    fixture.white = 65535;
    // The last column of channel 2 is 64/64 * 3/3 = 1.0, so the data reach the white level.
    fixture.scene = [](int x, int, int c) { return (x + 1) / 64.0 * (c + 1) / 3.0; };
    const std::string path = dng("levels.dng", fixture);
    RawImage image;
    ExifInfo exif;
    ASSERT_EQ(decode(path, &image, &exif, 0), 0);
    // Steps of 9 end on column 63, so the brightest column is among those tested.
    for (int x = 0; x < 64; x += 9)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(image.at(x, 5, c), dngRawValue(fixture, (x + 1) / 64.0 * (c + 1) / 3.0), 1);
}

TEST_F(RawDecode, LargeShotIsReducedToTheGoal)
{
    // One full-size shot (24 megapixels, linear so that no demosaic runs) through the loader.
    DngFixture fixture;
    fixture.width = 6000;
    fixture.height = 4000;
    fixture.linear = true;
    fixture.make = "Ostrel";
    fixture.model = "Ostrel BigCam";
    // One white pixel puts the data maximum at the white level.
    fixture.scene = [&fixture](int x, int y, int c) { return x == 0 && y == 0 ? 1.0 : dngDefaultScene(fixture, x, y, c); };
    // The scene holds a reference to fixture, so the file has to be written while fixture exists.
    const std::string path = dng("big.dng", fixture);
    Image image;
    ASSERT_EQ(image.loadImage(QString::fromStdString(path), false), Image::LoadDone);
    // 6000 / 2000 gives a factor of 3; 4000 / 3 is cut to 1333 rows.
    EXPECT_EQ(image.rawImage.width(), 2000);
    EXPECT_EQ(image.rawImage.height(), 1333);
    EXPECT_EQ(image.rawImage.orgWidth(), 6000);
    EXPECT_EQ(image.rawImage.orgHeight(), 4000);
    EXPECT_EQ(image.rawImage.bits(), 16);
    EXPECT_EQ(image.rawImage.channels(), 3);
    EXPECT_TRUE(image.isRaw);
    EXPECT_EQ(image.kind, Image::KindRGB);
    EXPECT_EQ(image.make, QStringLiteral("Ostrel"));
    // The loader drops the make where the model name repeats it: "Ostrel BigCam" becomes "BigCam".
    EXPECT_EQ(image.model, QStringLiteral("BigCam"));
    EXPECT_EQ(image.uniqueModel, QStringLiteral("Ostrel TestCam 1 Unique"));
    EXPECT_EQ(image.exif.isoSpeed, 200);
    // Pixel k of the stored image is pixel 3k of the shot: compare the scene values.
    for (int y : { 1, 700, 1332 })
        for (int x : { 1, 999, 1999 })
            for (int c = 0; c < 3; ++c) {
                const double v = dngDefaultScene(fixture, 3 * x, 3 * y, c);
                // Black is subtracted and the rest stretched so that white lands on 65535; the
                // tolerance of 2 covers rounding on the way.
                const double expected = (dngRawValue(fixture, v) - fixture.black) * 65535.0 / (fixture.white - fixture.black);
                EXPECT_NEAR(image.rawImage.at(x, y, c), expected, 2.0) << x << "," << y << "," << c;
            }
}

TEST_F(RawDecode, ProgressRisesToTheEndValue)
{
    DngFixture fixture;
    fixture.width = 800;
    fixture.height = 600;
    const std::string path = dng("progress.dng", fixture);
    Recorder recorder;
    // The last argument is the progress value that stands for a finished decode.
    dcraw_initCallbacks(&recorder, Recorder::progress, Recorder::cancel, 0.94);
    RawImage image;
    ExifInfo exif;
    ASSERT_EQ(decode(path, &image, &exif, 2000), 0);
    // The registration lasts beyond the decode, so it is cleared before the local recorder goes
    // away.
    dcraw_initCallbacks(nullptr, nullptr, nullptr, 1.0);
    ASSERT_EQ(image.type(), 2);
    ASSERT_FALSE(recorder.values.empty());
    // Equal neighbours are allowed; a step back is not.
    for (size_t i = 1; i < recorder.values.size(); ++i)
        ASSERT_GE(recorder.values[i], recorder.values[i - 1]) << i;
    EXPECT_DOUBLE_EQ(recorder.values.back(), 0.94);
    // Compares with a small tolerance, since reported values may be computed and not exact
    // literals.
    auto seen = [&](double v) {
        for (double x : recorder.values)
            if (std::fabs(x - v) < 1e-9)
                return true;
        return false;
    };
    for (double milestone : { 0.05, 0.06, 0.07, 0.08, 0.09, 0.10, 0.90, 0.92 })
        EXPECT_TRUE(seen(milestone)) << milestone;
    // Reading the raw data and writing the rows report on the way.
    int loading = 0;
    int writing = 0;
    for (double x : recorder.values) {
        // Each comparison adds 0 or 1. The open intervals leave out the milestones, so what counts
        // is progress between them.
        loading += x > 0.0 && x < 0.05;
        writing += x > 0.92 && x < 0.94;
    }
    EXPECT_GT(loading, 2);
    EXPECT_GT(writing, 100);
    // Cancel has to be polled at least as often as progress is reported, or a cancel could go
    // unnoticed for long.
    EXPECT_GE(recorder.polls.load(), static_cast<int>(recorder.values.size()));
}

TEST_F(RawDecode, CancelAtAnyStageLeavesNoImage)
{
    DngFixture fixture;
    fixture.width = 400;
    fixture.height = 300;
    const std::string path = dng("cancel.dng", fixture);
    // Stops at the first report, at several milestones, between two of them (0.5) and while the
    // rows are written (0.93).
    for (double at : { 0.0, 0.05, 0.08, 0.10, 0.5, 0.92, 0.93 }) {
        SCOPED_TRACE(at);
        Recorder recorder;
        recorder.cancelAt = at;
        Image image;
        image.callbackData = &recorder;
        image.progressHandler = Recorder::progress;
        image.cancelHandler = Recorder::cancel;
        image.decodeEndProgress = 0.94;
        EXPECT_EQ(image.loadImage(QString::fromStdString(path), false), Image::LoadFailed);
        EXPECT_EQ(image.rawImage.type(), 0);
        EXPECT_FALSE(image.isRaw);
        // From 0.92 on the exif data may already be filled in, so it is checked for earlier stops
        // alone.
        if (at < 0.92) {
            EXPECT_FALSE(image.exif.exposureTime.isValid());
            EXPECT_EQ(image.exif.isoSpeed, 0);
        }
        ASSERT_FALSE(recorder.values.empty());
        // The end value would tell the receiver that the decode had finished.
        EXPECT_LT(recorder.values.back(), 0.94);
    }
}

TEST_F(RawDecode, FilesWithoutRawDataAndStaleNames)
{
    DngFixture named;
    named.width = 64;
    named.height = 64;
    DngFixture plain = named;
    plain.uniqueModel.clear();
    RawImage image;
    ExifInfo exif;
    ASSERT_EQ(decode(dng("named.dng", named), &image, &exif, 0), 0);
    EXPECT_STREQ(image.uniqueCameraModel(), "Ostrel TestCam 1 Unique");
    // Decodes into the same image on purpose: the name from the first file must not survive a file
    // that has none.
    ASSERT_EQ(decode(dng("plain.dng", plain), &image, &exif, 0), 0);
    EXPECT_STREQ(image.uniqueCameraModel(), "");

    ASSERT_TRUE(writeFileBytes(file("notes.nef"), std::vector<uint8_t>(4096, 'x')));
    // One loader takes several failures in a row, with wrong content, a missing file and a name
    // without extension.
    Image loader;
    EXPECT_EQ(loader.loadImage(QString::fromStdString(file("notes.nef")), false), Image::LoadFailed);
    EXPECT_EQ(loader.rawImage.type(), 0);
    EXPECT_EQ(loader.loadImage(QString::fromStdString(file("missing.nef")), false), Image::LoadFailed);
    EXPECT_EQ(loader.loadImage(QString::fromStdString(file("missing")), false), Image::LoadFailed);

    RawImage untouched;
    // The casts fit the char** parameter. These literals must not be written to, whereas the
    // option and file name below live in writable strings.
    char* noFiles[] = { const_cast<char*>("dcraw"), const_cast<char*>("-v"), nullptr };
    EXPECT_NE(dcraw_main(2, noFiles, &untouched, nullptr, 0), 0);
    std::string unknown = "-Q";
    std::string name = file("named.dng");
    char* badOption[] = { const_cast<char*>("dcraw"), &unknown[0], &name[0], nullptr };
    EXPECT_NE(dcraw_main(3, badOption, &untouched, nullptr, 0), 0);
    EXPECT_EQ(untouched.type(), 0);
}

TEST_F(RawDecode, ConcurrentLoadsKeepTheirOwnCallbacks)
{
    DngFixture fixture;
    fixture.width = 300;
    fixture.height = 200;
    const QString path = QString::fromStdString(dng("shared.dng", fixture));
    Recorder recorders[2];
    Image images[2];
    int results[2] = { -1, -1 };
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        images[i].callbackData = &recorders[i];
        images[i].progressHandler = Recorder::progress;
        images[i].cancelHandler = Recorder::cancel;
        // Different end values show whose callback was called: a mix-up would leave 0.99 in the
        // first recorder or 0.95 in the second.
        images[i].decodeEndProgress = i == 0 ? 0.95 : 0.99;
        // i is captured by value because the loop changes it. The arrays are captured by
        // reference, and each thread touches its own elements, so no lock is needed.
        threads.emplace_back([&, i] { results[i] = images[i].loadImage(path, false); });
    }
    // Both threads must be done before the results are read.
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i], Image::LoadDone);
        EXPECT_EQ(images[i].rawImage.width(), 300);
        ASSERT_FALSE(recorders[i].values.empty());
        EXPECT_DOUBLE_EQ(recorders[i].values.back(), i == 0 ? 0.95 : 0.99);
        for (size_t k = 1; k < recorders[i].values.size(); ++k)
            EXPECT_GE(recorders[i].values[k], recorders[i].values[k - 1]);
    }
    for (int y = 0; y < 200; y += 17)
        EXPECT_EQ(images[0].rawImage.at(150, y, 1), images[1].rawImage.at(150, y, 1));
}
