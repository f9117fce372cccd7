/*
 * Checks the Rational type of ExifInfo and the EXIF readers of Image against TIFF structures built
 * byte by byte in memory. Bytes appends numbers in the chosen byte order, and exifDirectory uses
 * it to lay out one small directory with known values. The reader tests pass that directory to the
 * buffer and file readers, cut it short, or place it inside a whole TIFF, where its offsets have
 * to be rebuilt. Members preset before a call show whether a reader leaves them alone when it
 * finds nothing usable.
 */
#include <cstring>
#include <limits>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ExifInfo.h"
#include "Image.h"

namespace {

using Rational = ExifInfo::Rational;

// Little helper that lays out TIFF structures in either byte order.
struct Bytes
{
    // Fixed when the object is made, since mixing byte orders within one buffer would make it
    // unreadable.
    bool big;
    std::vector<unsigned char> data;
    void u16(unsigned v)
    {
        if (big) {
            data.push_back(static_cast<unsigned char>(v >> 8));
            data.push_back(static_cast<unsigned char>(v));
        } else {
            data.push_back(static_cast<unsigned char>(v));
            data.push_back(static_cast<unsigned char>(v >> 8));
        }
    }
    // The order of the two halves has to follow the byte order too: big-endian writes the high
    // half first, little-endian the low half.
    void u32(unsigned long v)
    {
        if (big) {
            u16(static_cast<unsigned>(v >> 16));
            u16(static_cast<unsigned>(v & 0xFFFF));
        } else {
            u16(static_cast<unsigned>(v & 0xFFFF));
            u16(static_cast<unsigned>(v >> 16));
        }
    }
    // Appends one 12-byte directory entry. The value goes out as a 32-bit number, which suits
    // offsets in both byte orders, but an inline SHORT only in little-endian, where its two bytes
    // come first.
    void entry(unsigned tag, unsigned type, unsigned long count, unsigned long value)
    {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    }
};

// EXIF directory at offset 0: exposure 1/125, f/5.6, ISO (given count), focal 50/1, rationals after it.
Bytes exifDirectory(bool big, unsigned long isoCount)
{
    Bytes b { big, {} };
    // Offset of the first rational: the 2-byte entry count, four 12-byte entries and the 4-byte
    // next-directory offset make 54. The three rationals follow at 54, 62 and 70, so the buffer is
    // 78 bytes long.
    const unsigned long values = 2 + 4 * 12 + 4;
    b.u16(4);
    b.entry(33434, 5, 1, values);
    b.entry(33437, 5, 1, values + 8);
    // Through entry(), 400 would become 00 00 01 90 here, and a reader taking the first two bytes
    // would see 0.
    if (big) {
        // A SHORT sits in the first two bytes of the value field.
        b.u16(34855);
        b.u16(3);
        b.u32(isoCount);
        b.u16(400);
        b.u16(0);
    } else {
        b.entry(34855, 3, isoCount, 400);
    }
    b.entry(37386, 5, 1, values + 16);
    // A next-directory offset of 0 ends the chain.
    b.u32(0);
    b.u32(1);
    b.u32(125);
    b.u32(56);
    b.u32(10);
    b.u32(50);
    b.u32(1);
    return b;
}

} // namespace

TEST(Rational, CreateFromDouble)
{
    struct Case
    {
        double value;
        int32_t num;
        int32_t den;
    };
    // Fractions are expected unreduced, as 25/10 for 2.5. Below 1 the expected pairs are the
    // reciprocal turned over: 1 / 0.3 is about 3.3333, which gives 10000/33333, and 1 / 0.0125
    // gives 1/80.
    const Case cases[] = {
        { 5.6, 56, 10 },   { 50.0, 50, 1 },    { 1.0 / 3.0, 1, 3 }, { 0.3, 10000, 33333 },
        { 2.5, 25, 10 },   { 1.0, 1, 1 },      { 0.5, 1, 2 },       { 0.004, 1, 250 },
        { 1.0 / 125, 1, 125 }, { 0.0125, 1, 80 }, { 123.456, 123456, 1000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Rational r = Rational::createFromDouble(c.value);
        EXPECT_EQ(r.num, c.num);
        EXPECT_EQ(r.den, c.den);
        // The factory, the member function and the constructor must agree on each value.
        Rational viaMember;
        EXPECT_EQ(viaMember.fromDouble(c.value), r);
        EXPECT_EQ(Rational(c.value), r);
    }
    // Unknown or unrepresentable values give something isValid rejects.
    for (double bad : { 0.0, 1e300, -1e300, 1e-300, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Rational::createFromDouble(bad).isValid());
    }
}

TEST(Rational, SmallOperations)
{
    EXPECT_FALSE(Rational(0, 1).isValid());
    EXPECT_FALSE(Rational(1, 0).isValid());
    EXPECT_FALSE(Rational().isValid());
    EXPECT_TRUE(Rational(1, 125).isValid());
    EXPECT_DOUBLE_EQ(Rational(56, 10).toDouble(), 5.6);
    EXPECT_EQ(Rational(1, 125).invers(), Rational(125, 1));
    Rational r(3, 4);
    // The chain works on r itself: 3/4 becomes 6/4 and then 6/20. If multiplyWith returned a copy,
    // divideBy would miss r and leave it at 6/4.
    r.multiplyWith(2).divideBy(5);
    EXPECT_EQ(r, Rational(6, 20));
    Rational other(1, 2);
    r.swap(other);
    EXPECT_EQ(r, Rational(1, 2));
    EXPECT_EQ(other, Rational(6, 20));
}

TEST(ExifReaders, DirectoryInBothByteOrders)
{
    for (bool big : { false, true }) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes b = exifDirectory(big, 1);
        ExifInfo exif;
        ASSERT_TRUE(Image::loadExifFromIfdBuffer(&exif, b.data.data(), 0, b.data.size(), big));
        EXPECT_EQ(exif.exposureTime, Rational(1, 125));
        EXPECT_EQ(exif.fNumber, Rational(56, 10));
        EXPECT_EQ(exif.isoSpeed, 400);
        EXPECT_EQ(exif.focalLength, Rational(50, 1));
        // The directory has no aperture entry, so this member must keep its invalid default.
        EXPECT_FALSE(exif.apertureValue.isValid());

        // The file reader gives the same values.
        QTemporaryDir dir;
        // Declared after dir, so the file is closed before the directory is removed.
        QFile file(dir.filePath("exif.bin"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(reinterpret_cast<const char*>(b.data.data()), static_cast<qint64>(b.data.size()));
        ExifInfo fromFile;
        ASSERT_TRUE(Image::loadExifFromTiffFile(&fromFile, &file, 0, big));
        EXPECT_EQ(fromFile.exposureTime, Rational(1, 125));
        EXPECT_EQ(fromFile.fNumber, Rational(56, 10));
        EXPECT_EQ(fromFile.isoSpeed, 400);
        EXPECT_EQ(fromFile.focalLength, Rational(50, 1));
        // Offset 100000 lies far past the 78 bytes of the file.
        EXPECT_FALSE(Image::loadExifFromTiffFile(&fromFile, &file, 100000, big));
    }
}

TEST(ExifReaders, IgnoresMultiValueIsoAndOutOfRangeValues)
{
    // The ISO entry claims two values, and the reader is expected to skip it and leave isoSpeed at
    // 0.
    const Bytes b = exifDirectory(false, 2);
    ExifInfo exif;
    ASSERT_TRUE(Image::loadExifFromIfdBuffer(&exif, b.data.data(), 0, b.data.size(), false));
    EXPECT_EQ(exif.isoSpeed, 0);

    // Cut the buffer so the rationals lie outside it: the members stay as they were.
    ExifInfo cut;
    // A value the directory does not hold, so an unwanted write would show.
    cut.fNumber = Rational(7, 1);
    // The length of 58 ends in the middle of the exposure time, after its numerator at 54, and
    // before the f-number at 62. The directory itself still fits, so the call succeeds.
    ASSERT_TRUE(Image::loadExifFromIfdBuffer(&cut, b.data.data(), 0, 2 + 4 * 12 + 4 + 4, false));
    EXPECT_EQ(cut.fNumber, Rational(7, 1));
    EXPECT_FALSE(cut.exposureTime.isValid());

    // A directory offset beyond the buffer, or a count that runs past it.
    EXPECT_FALSE(Image::loadExifFromIfdBuffer(&cut, b.data.data(), b.data.size() - 1, b.data.size(), false));
    Bytes runaway { false, {} };
    // Claims 65535 entries but supplies one. The complete entry must still be read and the call
    // succeed.
    runaway.u16(0xFFFF);
    runaway.entry(34855, 3, 1, 99);
    ExifInfo partial;
    ASSERT_TRUE(Image::loadExifFromIfdBuffer(&partial, runaway.data.data(), 0, runaway.data.size(), false));
    EXPECT_EQ(partial.isoSpeed, 99);
    EXPECT_FALSE(Image::loadExifFromIfdBuffer(nullptr, b.data.data(), 0, b.data.size(), false));
}

TEST(ExifReaders, TiffBufferWithNamesAndExifDirectory)
{
    for (bool big : { false, true }) {
        SCOPED_TRACE(big ? "MM" : "II");
        Bytes t { big, {} };
        t.data = { static_cast<unsigned char>(big ? 'M' : 'I'), static_cast<unsigned char>(big ? 'M' : 'I') };
        t.u16(42);
        t.u32(8);
        // IFD0 at 8: Make "Ab" held in the entry, Model at an offset, EXIF pointer.
        const unsigned long modelAt = 8 + 2 + 3 * 12 + 4;
        const unsigned long exifAt = modelAt + 12;
        t.u16(3);
        t.u16(271);
        t.u16(2);
        // "Ab" with its terminator is three bytes, which fit in the 4-byte value field; the fourth
        // is padding.
        t.u32(3);
        t.data.push_back('A');
        t.data.push_back('b');
        t.data.push_back(0);
        t.data.push_back(0);
        t.entry(272, 2, 12, modelAt);
        t.entry(34665, 13, 1, exifAt);
        t.u32(0);
        const char model[12] = "Model X 100";
        t.data.insert(t.data.end(), model, model + 12);
        Bytes exif = exifDirectory(big, 1);
        // Shift the rational offsets of the EXIF directory to its place in the buffer.
        Bytes placed { big, {} };
        const unsigned long values = exifAt + 2 + 4 * 12 + 4;
        placed.u16(4);
        placed.entry(33434, 5, 1, values);
        placed.entry(33437, 5, 1, values + 8);
        // Copies the ISO entry, bytes 26 to 37, unchanged: its value is inline, so there is no
        // offset to shift.
        placed.data.insert(placed.data.end(), exif.data.begin() + 2 + 24, exif.data.begin() + 2 + 36);
        placed.entry(37386, 5, 1, values + 16);
        // Skips the old focal length entry and takes everything from byte 50 on, the
        // next-directory offset and the rationals.
        placed.data.insert(placed.data.end(), exif.data.begin() + 2 + 48, exif.data.end());
        t.data.insert(t.data.end(), placed.data.begin(), placed.data.end());

        ExifInfo info;
        QString make;
        QString modelText;
        ASSERT_TRUE(Image::loadExifFromTiffBuffer(&info, t.data.data(), t.data.size(), &make, &modelText));
        EXPECT_EQ(make, QStringLiteral("Ab"));
        EXPECT_EQ(modelText, QStringLiteral("Model X 100"));
        EXPECT_EQ(info.exposureTime, Rational(1, 125));
        EXPECT_EQ(info.fNumber, Rational(56, 10));
        EXPECT_EQ(info.isoSpeed, 400);
        EXPECT_EQ(info.focalLength, Rational(50, 1));
    }
}

TEST(ExifReaders, TiffBufferRejectsOtherData)
{
    ExifInfo exif;
    // Must still be 5 after all four calls below.
    exif.isoSpeed = 5;
    const unsigned char notTiff[] = { 'X', 'X', 42, 0, 8, 0, 0, 0, 0, 0 };
    EXPECT_FALSE(Image::loadExifFromTiffBuffer(&exif, notTiff, sizeof notTiff, nullptr, nullptr));
    const unsigned char wrongMagic[] = { 'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0 };
    EXPECT_FALSE(Image::loadExifFromTiffBuffer(&exif, wrongMagic, sizeof wrongMagic, nullptr, nullptr));
    const unsigned char shortBuffer[] = { 'I', 'I', 42, 0 };
    EXPECT_FALSE(Image::loadExifFromTiffBuffer(&exif, shortBuffer, sizeof shortBuffer, nullptr, nullptr));
    // The header is valid but its directory offset 65535 lies past the 10 bytes. That counts as a
    // TIFF without EXIF values: true, with nothing changed.
    const unsigned char farIfd[] = { 'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0, 0, 0 };
    EXPECT_TRUE(Image::loadExifFromTiffBuffer(&exif, farIfd, sizeof farIfd, nullptr, nullptr));
    EXPECT_EQ(exif.isoSpeed, 5);

    QString text;
    const unsigned char bytes[] = { 'a', 'b', 0, 'c' };
    // The text ends at the first zero byte, or at the given length when there is none, as in the
    // one-byte call below.
    ASSERT_TRUE(Image::getStringFromTiffBuf(bytes, 4, &text));
    EXPECT_EQ(text, QStringLiteral("ab"));
    ASSERT_TRUE(Image::getStringFromTiffBuf(bytes, 1, &text));
    EXPECT_EQ(text, QStringLiteral("a"));
    EXPECT_FALSE(Image::getStringFromTiffBuf(nullptr, 1, &text));
}
