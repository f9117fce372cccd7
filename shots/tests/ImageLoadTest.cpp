/*
 * Tests how Image loads picture files: which reader is chosen, what pixels, ICC profile, EXIF
 * values and camera names come out, and how failure, cancelling and copying behave. The ImageLoad
 * fixture gives each test its own temporary directory, where the test writes its input before
 * loading it. The JPEG tests start from jpegWithMetadata, which needs exiftool and an installed
 * profile. They take the file apart with splitJpeg and put altered segments back together with
 * joinJpeg, or cut the bytes short.
 */
#include <cstring>
#include <string>
#include <vector>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Image.h"
#include "TestTools.h"

namespace {

// Has to be large enough to be split over at least three JPEG segments, and to carry the JPEG past
// the largest cut in TruncatedJpegSegmentsAreSafe.
const char kLargeProfile[] = "/usr/share/color/icc/ITULab.icc";

// Differs between neighbouring pixels and between channels, so swapped coordinates or channels
// show up. Pixel (5, 6) in channel 1 is 35 + 78 + 50 = 163.
double rgbPattern(uint32_t x, uint32_t y, int c)
{
    return (x * 7 + y * 13 + static_cast<uint32_t>(c) * 50) % 256;
}

// Splits a JPEG into its segments before the scan (each with marker and length) and the rest.
struct JpegParts
{
    std::vector<std::vector<uint8_t>> segments;
    std::vector<uint8_t> rest;
};

// Expects a well-formed JPEG: the first two bytes, the start marker, are skipped unread, and
// lengths are taken as they stand. The loop stops at the scan marker FF DA, so rest begins with
// it.
JpegParts splitJpeg(const std::vector<uint8_t>& d)
{
    JpegParts parts;
    size_t i = 2;
    while (i + 4 <= d.size() && !(d[i] == 0xFF && d[i + 1] == 0xDA)) {
        // The length is big-endian and counts its own two bytes but not the marker. FF E0 00 10
        // therefore starts a segment of 2 + 16 = 18 bytes.
        const size_t length = static_cast<size_t>(d[i + 2]) << 8 | d[i + 3];
        parts.segments.emplace_back(d.begin() + static_cast<long>(i), d.begin() + static_cast<long>(i + 2 + length));
        i += 2 + length;
    }
    parts.rest.assign(d.begin() + static_cast<long>(i), d.end());
    return parts;
}

// Puts back the start marker that splitJpeg dropped, so unchanged parts give the original bytes
// again.
std::vector<uint8_t> joinJpeg(const JpegParts& parts)
{
    std::vector<uint8_t> d = { 0xFF, 0xD8 };
    for (const auto& s : parts.segments)
        d.insert(d.end(), s.begin(), s.end());
    d.insert(d.end(), parts.rest.begin(), parts.rest.end());
    return d;
}

// Looks for an APP2 marker whose payload, after marker and length, starts with the ICC name. The
// 12 compared bytes include the terminating zero of the literal, and the size test keeps the
// comparison inside the segment.
bool isIccChunk(const std::vector<uint8_t>& s)
{
    return s.size() > 16 && s[1] == 0xE2 && std::memcmp(&s[4], "ICC_PROFILE", 12) == 0;
}

// A cancel callback that counts how often it is asked. With limit 10 the first ten calls return
// false and the eleventh returns true. The data pointer given to cancel must point to a
// CancelAfter.
struct CancelAfter
{
    int calls = 0;
    int limit = 0;
    static bool cancel(void* data)
    {
        CancelAfter* c = static_cast<CancelAfter*>(data);
        return ++c->calls > c->limit;
    }
};

class ImageLoad : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::string spath(const char* name) const { return path(name).toStdString(); }
    // Saves a small JPEG and has exiftool add the profile, exposure data and camera names. Returns
    // an empty string when the tool or the profile is missing or a step fails; the callers assert
    // on that, so such a test fails instead of being skipped. The model repeats the make and ends
    // in spaces to give the name cleaning something to do.
    QString jpegWithMetadata(const char* name)
    {
        if (!toolAvailable(QStringLiteral("exiftool")) || !QFile::exists(QString::fromLatin1(kLargeProfile)))
            return QString();
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(qRgb(200, 100, 50));
        const QString file = path(name);
        if (!picture.save(file, "JPEG", 95))
            return QString();
        const bool ok = runTool(QStringLiteral("exiftool"),
                                { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                  QStringLiteral("-ICC_Profile<=") + QString::fromLatin1(kLargeProfile),
                                  QStringLiteral("-ExposureTime=1/250"), QStringLiteral("-FNumber=8"),
                                  QStringLiteral("-ISO=400"), QStringLiteral("-FocalLength=35"),
                                  QStringLiteral("-Make=Canon"), QStringLiteral("-Model=Canon EOS 5D Mark II  "),
                                  file });
        return ok ? file : QString();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(ImageLoad, ReaderChosenByNameAndFirstBytes)
{
    TiffFixture tiff;
    ASSERT_TRUE(writeTiff(spath("tiff-content"), tiff, rgbPattern));
    const std::vector<uint8_t> tiffBytes = readFileBytes(spath("tiff-content"));
    struct Case
    {
        const char* name;
        int result;
        bool raw;
    };
    // TIFF bytes under several names: image extensions (any case) read by content, others go to the decoder.
    const Case cases[] = {
        { "shot.TIF", Image::LoadDone, false },  { "shot.tiff", Image::LoadDone, false },
        { "shot.jpg", Image::LoadDone, false },  { "shot.NEF", Image::LoadFailed, true },
        { "shot.txt", Image::LoadFailed, true }, { "noextension", Image::LoadFailed, true },
    };
    // The same bytes are written each time, so only the file name can change the outcome.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFileBytes(spath(c.name), tiffBytes));
        Image image;
        EXPECT_EQ(image.loadImage(path(c.name), false), c.result);
        if (!c.raw) {
            EXPECT_EQ(image.kind, Image::KindRGB);
            EXPECT_EQ(image.rawImage.width(), 64);
            EXPECT_EQ(image.rawImage.at8(5, 6, 1), static_cast<int>(rgbPattern(5, 6, 1)));
            EXPECT_FALSE(image.isRaw);
        }
    }
}

TEST_F(ImageLoad, UnreadableImageFiles)
{
    // Four bytes are too few to be opened as an image and count like a missing file. The 64 junk
    // bytes below get further and fail in loading instead.
    ASSERT_TRUE(writeFileBytes(spath("tiny.png"), { 0x89, 'P', 'N', 'G' }));
    Image image;
    EXPECT_EQ(image.loadImage(path("tiny.png"), false), Image::LoadNotOpened);
    EXPECT_EQ(image.loadImage(path("missing.png"), false), Image::LoadNotOpened);
    // A raw extension goes to the decoder, which reports a missing file as LoadFailed and not as
    // LoadNotOpened.
    EXPECT_EQ(image.loadImage(path("missing.cr2"), false), Image::LoadFailed);
    ASSERT_TRUE(writeFileBytes(spath("junk.bmp"), std::vector<uint8_t>(64, 'z')));
    EXPECT_EQ(image.loadImage(path("junk.bmp"), false), Image::LoadFailed);

    // 8-bit grey images arrive at 8 bits per pixel and are refused.
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(100);
    ASSERT_TRUE(grey.save(path("grey.png"), "PNG"));
    EXPECT_EQ(image.loadImage(path("grey.png"), false), Image::LoadFailed);
}

TEST_F(ImageLoad, QtImagesIncludingSixteenBitPng)
{
    QImage rgb(5, 4, QImage::Format_RGB32);
    rgb.fill(qRgb(10, 20, 30));
    rgb.setPixel(4, 3, qRgb(250, 128, 1));
    ASSERT_TRUE(rgb.save(path("rgb.bmp"), "BMP"));
    ASSERT_TRUE(rgb.save(path("rgb.png"), "PNG"));
    QImage deep(5, 4, QImage::Format_RGBX64);
    // Each 16-bit value repeats its byte, 0x0A0A being 10 x 257, so reducing it to 8 bits gives
    // exactly the colours of the 8-bit picture. One set of expectations then serves all three
    // files.
    deep.fill(QColor::fromRgba64(0x0A0A, 0x1414, 0x1E1E));
    deep.setPixelColor(4, 3, QColor::fromRgba64(0xFAFA, 0x8080, 0x0101));
    ASSERT_TRUE(deep.save(path("deep.png"), "PNG"));
    ASSERT_EQ(QImage(path("deep.png")).depth(), 64); // what Qt gives for a 16-bit PNG

    for (const char* name : { "rgb.bmp", "rgb.png", "deep.png" }) {
        SCOPED_TRACE(name);
        Image image;
        ASSERT_EQ(image.loadImage(path(name), true), Image::LoadDone);
        EXPECT_EQ(image.kind, Image::KindRGB);
        EXPECT_EQ(image.rawImage.bits(), 8);
        EXPECT_EQ(image.rawImage.channels(), 3);
        EXPECT_EQ(image.rawImage.orgWidth(), 5);
        EXPECT_EQ(image.rawImage.at8(0, 0, 0), 10);
        EXPECT_EQ(image.rawImage.at8(0, 0, 2), 30);
        // The last pixel of the last row differs from the fill, which reveals mistakes in row
        // offsets or pixel order.
        EXPECT_EQ(image.rawImage.at8(4, 3, 0), 250);
        EXPECT_EQ(image.rawImage.at8(4, 3, 1), 128);
        EXPECT_EQ(image.rawImage.at8(4, 3, 2), 1);
        EXPECT_EQ(image.iccProfileSize, 0u);
    }
}

TEST_F(ImageLoad, JpegWithIccInSeveralChunksAndExif)
{
    const QString file = jpegWithMetadata("chart.jpg");
    ASSERT_FALSE(file.isEmpty()) << "exiftool (libimage-exiftool-perl) could not write the test JPEG with "
                                 << kLargeProfile << " (icc-profiles-free)";
    const std::vector<uint8_t> profile = readFileBytes(kLargeProfile);
    JpegParts parts = splitJpeg(readFileBytes(file.toStdString()));
    int chunks = 0;
    for (const auto& s : parts.segments)
        chunks += isIccChunk(s) ? 1 : 0;
    // The steps below swap the first chunk with the third and remove the second, so three are
    // needed.
    ASSERT_GE(chunks, 3);

    Image image;
    ASSERT_EQ(image.loadImage(file, false), Image::LoadDone);
    EXPECT_EQ(image.kind, Image::KindRGB);
    ASSERT_EQ(image.iccProfileSize, profile.size());
    EXPECT_EQ(std::memcmp(image.iccProfileData, profile.data(), profile.size()), 0);
    EXPECT_EQ(image.exif.exposureTime, ExifInfo::Rational(1, 250));
    EXPECT_EQ(image.exif.fNumber, ExifInfo::Rational(8, 1));
    EXPECT_EQ(image.exif.isoSpeed, 400);
    EXPECT_EQ(image.exif.focalLength, ExifInfo::Rational(35, 1));
    EXPECT_EQ(image.make, QStringLiteral("Canon"));
    // The make at the front and the trailing spaces are gone from the model.
    EXPECT_EQ(image.model, QStringLiteral("EOS 5D Mark II"));

    // Chunks out of order still join in sequence order; a missing chunk gives no profile.
    JpegParts shuffled = parts;
    std::vector<size_t> icc;
    for (size_t i = 0; i < shuffled.segments.size(); ++i)
        if (isIccChunk(shuffled.segments[i]))
            icc.push_back(i);
    // Only the places in the file change. Each chunk keeps its own sequence number, by which the
    // loader must order them.
    std::swap(shuffled.segments[icc[0]], shuffled.segments[icc[2]]);
    ASSERT_TRUE(writeFileBytes(spath("shuffled.jpg"), joinJpeg(shuffled)));
    Image reordered;
    ASSERT_EQ(reordered.loadImage(path("shuffled.jpg"), false), Image::LoadDone);
    ASSERT_EQ(reordered.iccProfileSize, profile.size());
    EXPECT_EQ(std::memcmp(reordered.iccProfileData, profile.data(), profile.size()), 0);

    JpegParts missing = parts;
    // The remaining chunks still state the full count, which lets the loader notice the gap. The
    // load itself and the EXIF values must not suffer.
    missing.segments.erase(missing.segments.begin() + static_cast<long>(icc[1]));
    ASSERT_TRUE(writeFileBytes(spath("missing.jpg"), joinJpeg(missing)));
    Image incomplete;
    ASSERT_EQ(incomplete.loadImage(path("missing.jpg"), false), Image::LoadDone);
    EXPECT_EQ(incomplete.iccProfileSize, 0u);
    EXPECT_EQ(incomplete.iccProfileData, nullptr);
    EXPECT_EQ(incomplete.exif.isoSpeed, 400);

    // A JPEG (with its JFIF header) named .tif is read by the Qt reader.
    ASSERT_TRUE(QFile::copy(file, path("really-a-jpeg.tif")));
    Image renamed;
    ASSERT_EQ(renamed.loadImage(path("really-a-jpeg.tif"), false), Image::LoadDone);
    EXPECT_EQ(renamed.iccProfileSize, profile.size());
    EXPECT_EQ(renamed.exif.isoSpeed, 400);
}

TEST_F(ImageLoad, TruncatedJpegSegmentsAreSafe)
{
    const QString file = jpegWithMetadata("cut.jpg");
    ASSERT_FALSE(file.isEmpty()) << "exiftool (libimage-exiftool-perl) could not write the test JPEG with "
                                 << kLargeProfile << " (icc-profiles-free)";
    const std::vector<uint8_t> whole = readFileBytes(file.toStdString());
    // Cut the file inside the EXIF segment and inside the ICC chunks: no profile, no crash.
    for (size_t cut : { size_t(30), size_t(200), size_t(70000), size_t(300000) }) {
        SCOPED_TRACE(cut);
        // The file has to be at least as long as the largest cut, 300000 bytes, since the range is
        // built from the cut alone.
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        ASSERT_TRUE(writeFileBytes(spath("cut-part.jpg"), part));
        unsigned int size = 0;
        unsigned char* data = nullptr;
        ExifInfo exif;
        EXPECT_FALSE(Image::loadICCProfileFromJPEG(path("cut-part.jpg"), &size, &data, &exif, nullptr, nullptr));
        // A failed read must leave the pointer null, with no partly filled profile handed to the
        // caller.
        EXPECT_EQ(data, nullptr);
    }
}

TEST_F(ImageLoad, CameraNamesAreCleaned)
{
    struct Case
    {
        const char* make;
        const char* model;
        const char* cleanMake;
        const char* cleanModel;
    };
    // Trailing spaces go, and a make that starts the model is removed from it. "NIKON CORPORATION"
    // does not start "NIKON D800", so that model stays whole; a model equal to its make becomes
    // empty, and an empty make removes nothing.
    const Case cases[] = {
        { "Canon", "Canon EOS 5D Mark II  ", "Canon", "EOS 5D Mark II" },
        { "NIKON CORPORATION ", "NIKON D800", "NIKON CORPORATION", "NIKON D800" },
        { "Phase", "Phase", "Phase", "" },
        { "", "Solo  ", "", "Solo" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        TiffFixture fixture;
        fixture.make = c.make;
        fixture.model = c.model;
        ASSERT_TRUE(writeTiff(spath("named.tif"), fixture, rgbPattern));
        Image image;
        ASSERT_EQ(image.loadImage(path("named.tif"), false), Image::LoadDone);
        EXPECT_EQ(image.make, QString::fromLatin1(c.cleanMake));
        EXPECT_EQ(image.model, QString::fromLatin1(c.cleanModel));
        // For these files the lookup must leave the cleaned model as it is.
        image.getUniqueModel(path("named.tif"));
        EXPECT_EQ(image.model, QString::fromLatin1(c.cleanModel));
    }
}

TEST_F(ImageLoad, CancelledQtLoadFails)
{
    QImage picture(20, 50, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path("cancel.png"), "PNG"));
    CancelAfter cancel;
    cancel.limit = 10;
    Image image;
    image.cancelHandler = CancelAfter::cancel;
    image.callbackData = &cancel;
    EXPECT_EQ(image.loadImage(path("cancel.png"), false), Image::LoadFailed);
    // Ten refusals and one agreement: the loader must stop at the first true answer and not ask
    // again.
    EXPECT_EQ(cancel.calls, 11);
}

TEST_F(ImageLoad, CopySwapAndAssignKeepCallbacksApart)
{
    TiffFixture fixture;
    // Five arbitrary bytes are no real profile, which shows that the loader passes them on
    // unexamined.
    fixture.icc = { 1, 2, 3, 4, 5 };
    fixture.make = "Maker";
    ASSERT_TRUE(writeTiff(spath("copy.tif"), fixture, rgbPattern));
    int token = 0;
    Image loaded;
    loaded.callbackData = &token;
    loaded.cancelHandler = CancelAfter::cancel;
    CancelAfter never;
    never.limit = 1000000;
    // Replaces the token before loading, because CancelAfter::cancel casts callbackData to a
    // CancelAfter and counts in it. The high limit keeps the load from being cancelled.
    loaded.callbackData = &never;
    ASSERT_EQ(loaded.loadImage(path("copy.tif"), false), Image::LoadDone);
    // Gives the source a pixmap, so that the check on the copy's pixmap has something to find.
    loaded.createPixmapFromRawImage();

    // A copy starts without callbacks, as these belong to whoever set them on the source. The
    // profile must be a separate buffer with equal bytes, so that neither image depends on the
    // other's memory.
    Image copy(loaded);
    EXPECT_EQ(copy.callbackData, nullptr);
    EXPECT_EQ(copy.cancelHandler, nullptr);
    ASSERT_EQ(copy.iccProfileSize, 5u);
    EXPECT_NE(copy.iccProfileData, loaded.iccProfileData);
    EXPECT_EQ(copy.iccProfileData[4], 5);
    EXPECT_EQ(copy.rawImage.at8(3, 3, 0), loaded.rawImage.at8(3, 3, 0));
    EXPECT_FALSE(copy.pixmap.isNull());

    Image slot;
    slot.callbackData = &token;
    // Exchanges the picture data but not the callbacks: slot keeps its token and gets the make,
    // while copy is left with slot's empty raw image of type 0.
    slot.swap(copy);
    EXPECT_EQ(slot.callbackData, &token);
    EXPECT_EQ(slot.make, QStringLiteral("Maker"));
    EXPECT_EQ(copy.rawImage.type(), 0);

    Image assigned;
    assigned.callbackData = &token;
    // Assignment copies the data, with a profile buffer of its own, and keeps the target's
    // callbackData instead of clearing it as the copy constructor does.
    assigned = loaded;
    EXPECT_EQ(assigned.callbackData, &token);
    EXPECT_EQ(assigned.iccProfileSize, 5u);
    EXPECT_NE(assigned.iccProfileData, loaded.iccProfileData);
}
