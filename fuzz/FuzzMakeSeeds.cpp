// Writes seed inputs for the fuzz targets with the program's own writers (and
// libtiff for plain TIFF shots): fuzz_make_seeds <folder> fills <folder>/<target>/.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QSize>
#include <QString>

#include <tiffio.h>

#include "DngWriter.h"
#include "PatchGrid.h"
#include "kvlr_ColorCurve.h"

namespace {

// Writes small, fixed input files into one folder per fuzz target. main creates the four folders
// first, then runs gridSeeds, curveSeeds and shotSeeds, which expect their folders to exist. Each
// helper reports success as a bool, and the chained && and || stop at the first failure, so files
// written before it stay behind. main returns 2 for a wrong argument count and 1 when a folder or
// seed cannot be written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure, as does a file that cannot be opened.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Saves the same edited grid without and with a shot record, then an untouched grid with an empty
// name and -1, so the seeds cover both full and sparse files.
bool gridSeeds(const QString& dir)
{
    PatchGrid g;
    g.setImageSize(QSize(64, 48));
    g.setTargetSize(4, 6);
    // The corners run top left, top right, bottom left, bottom right. They form a slightly skewed
    // quadrilateral inside the 64 by 48 image.
    g.setCorners({ 3, 2 }, { 60, 4 }, { 2, 45 }, { 61, 44 });
    g.setStateTwo();
    // The x of -4 lies left of the image, which puts a position outside its bounds into the seed.
    g.setPos(8, QPoint(-4, 30));
    g.setSelected(3);
    PatchGrid plain;
    PatchGridShot shot;
    shot.path = QStringLiteral("/photos/D65 light/IMG 0001.CR2");
    shot.stamp.device = 2049;
    shot.stamp.inode = 5242893;
    shot.stamp.bytes = 24000123;
    shot.stamp.modifiedNs = 1765432100123456789;
    shot.stamp.changedNs = 1765432100223456789;
    return g.saveToFile(dir + "/grid-full.txt", QStringLiteral("IMG 0001.CR2"), 90, false)
           && g.saveToFile(dir + "/grid-shot.txt", QStringLiteral("IMG 0001.CR2"), 90, false, &shot)
           && plain.saveToFile(dir + "/grid-plain.txt", QString(), -1, false);
}

bool curveSeeds(const QString& dir)
{
    kvlr_ColorCurve rgb;
    rgb.setType(QStringLiteral("rgb"));
    // The type is set before this loop because channels() is asked for its bound.
    for (int i = 0; i < rgb.channels(); ++i) {
        rgb.setRanges(0, 255, 0, 255, i);
        rgb.addPoint(0, 0, i);
        // The middle point moves with the channel, to x = 64, 72, 80 and so on, so that the
        // channels differ.
        rgb.addPoint(64 + 8 * i, 80, i);
        rgb.addPoint(255, 255, i);
    }
    kvlr_ColorCurve many;
    many.setType(kvlr_ColorCurve::cMultiChannelToken + QStringLiteral("5"));
    for (int i = 0; i < many.channels(); ++i) {
        many.setRanges(0, 100, 0, 100, i);
        many.addPoint(0, 5, i);
        many.addPoint(100, 95, i);
    }
    return rgb.save(dir + "/curve-rgb.xml") && many.save(dir + "/curve-multi.xml");
}

// A small strip TIFF of the given layout; extras adds names, an ICC profile and a transfer function.
bool writeTiff(const std::string& path, uint16_t samples, uint16_t bits, uint16_t photometric, uint16_t format,
               bool extras)
{
    const uint32_t width = 8;
    const uint32_t height = 6;
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Two rows per strip split the six rows into three strips, so a reader has to step from one
    // strip to the next.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2u);
    std::vector<uint16_t> curve;
    if (extras) {
        TIFFSetField(tif, TIFFTAG_MAKE, "Ostrel");
        TIFFSetField(tif, TIFFTAG_MODEL, "Ostrel TestCam 1");
        const char icc[] = "not a profile, only bytes for the reader to copy";
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(sizeof icc), icc);
        // libtiff takes 1 << bits entries per transfer curve, using the bit depth and sample count
        // already set on the file, so those fields must come first. Eight bits give 256 entries,
        // and entry 1 becomes 65535 / 255 = 257. The table grows with the depth, and the 32-bit
        // layout is written without extras.
        curve.resize(size_t(1) << bits);
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = uint16_t(i * 65535 / (curve.size() - 1));
        // libtiff expects three curve pointers for a colour image and one for a single-sample
        // image. The argument count has to agree, because the call is variadic and cannot check
        // it.
        if (samples >= 3)
            TIFFSetField(tif, TIFFTAG_TRANSFERFUNCTION, curve.data(), curve.data(), curve.data());
        else
            TIFFSetField(tif, TIFFTAG_TRANSFERFUNCTION, curve.data());
    }
    // The width of 8 keeps this a whole number of bytes: three 16-bit samples give 48.
    const size_t rowBytes = size_t(width) * samples * bits / 8;
    std::vector<uint8_t> row(rowBytes);
    bool ok = true;
    // A failed row ends the loop, but the file is still closed below.
    for (uint32_t y = 0; y < height && ok; ++y) {
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = uint8_t((i * 37 + y * 11) & 0xff);
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// A JPEG holding only an EXIF APP1 and an ICC APP2 segment.
QByteArray exifJpeg()
{
    // Little-endian TIFF block: Make, Model and an EXIF directory with exposure, f-number and ISO.
    auto u16 = [](QByteArray& b, unsigned v) { b += char(v & 0xff); b += char(v >> 8); };
    // Builds on u16, low half first, which keeps the little-endian order that the "II" mark
    // announces.
    auto u32 = [&](QByteArray& b, unsigned v) { u16(b, v & 0xffff); u16(b, v >> 16); };
    QByteArray t = "II";
    u16(t, 42);
    // The first directory starts at offset 8, right after the header. Its count, three 12-byte
    // entries and next-directory offset take 42 bytes, so the Make text lands at 50. Offsets count
    // from the start of this block and must be recalculated if an entry is added.
    u32(t, 8);
    u16(t, 3);
    u16(t, 0x010F); u16(t, 2); u32(t, 7); u32(t, 50);       // Make
    // Four bytes including the terminator fit in the value field, so no offset is needed.
    u16(t, 0x0110); u16(t, 2); u32(t, 4); t += "Cam";  t += char(0); // Model, in the value field
    u16(t, 0x8769); u16(t, 4); u32(t, 1); u32(t, 58);       // EXIF directory
    u32(t, 0);
    t += "Ostrel";
    // The terminator ends the seven-byte Make text at 57, and one more zero pads it to 58, where
    // the EXIF directory begins.
    t += char(0);
    t += char(0);
    u16(t, 3);
    u16(t, 0x829A); u16(t, 5); u32(t, 1); u32(t, 100);      // ExposureTime
    u16(t, 0x829D); u16(t, 5); u32(t, 1); u32(t, 108);      // FNumber
    u16(t, 0x8827); u16(t, 3); u32(t, 1); u32(t, 200);      // ISO
    u32(t, 0);
    // The EXIF directory's 42 bytes end at 100, the offset its ExposureTime entry names.
    while (t.size() < 100)
        t += char(0);
    // Two numerator and denominator pairs: 1/125 s at offset 100, and 56/10, or f/5.6, at 108.
    u32(t, 1); u32(t, 125);
    u32(t, 56); u32(t, 10);

    QByteArray jpeg("\xff\xd8", 2);
    // The length is given because the text contains zero bytes that would otherwise cut it short.
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + t;
    jpeg += "\xff\xe1";
    // A segment length is big-endian and counts its own two bytes but not the marker. Here 122
    // bytes of content give 124.
    jpeg += char((app1.size() + 2) >> 8);
    jpeg += char((app1.size() + 2) & 0xff);
    jpeg += app1;
    // The two bytes after the name say chunk 1 of 1, so the profile is complete in this segment.
    const QByteArray app2 = QByteArray("ICC_PROFILE\0", 12) + char(1) + char(1) + QByteArray(40, 'p');
    jpeg += "\xff\xe2";
    jpeg += char((app2.size() + 2) >> 8);
    jpeg += char((app2.size() + 2) & 0xff);
    jpeg += app2;
    jpeg += QByteArray("\xff\xd9", 2);
    return jpeg;
}

// Varies sample count, depth, colour model and number format across the TIFF files, then writes
// the same DNG fixture for both the TIFF and the EXIF target.
bool shotSeeds(const QString& tiffDir, const QString& exifDir)
{
    const std::string t = tiffDir.toStdString();
    bool ok = writeTiff(t + "/rgb8.tif", 3, 8, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, true)
              && writeTiff(t + "/rgb16.tif", 3, 16, PHOTOMETRIC_RGB, SAMPLEFORMAT_UINT, false)
              && writeTiff(t + "/lab8.tif", 3, 8, PHOTOMETRIC_CIELAB, SAMPLEFORMAT_UINT, false)
              && writeTiff(t + "/cmyk8.tif", 4, 8, PHOTOMETRIC_SEPARATED, SAMPLEFORMAT_UINT, false)
              && writeTiff(t + "/grey16.tif", 1, 16, PHOTOMETRIC_MINISBLACK, SAMPLEFORMAT_UINT, true)
              && writeTiff(t + "/float.tif", 3, 32, PHOTOMETRIC_RGB, SAMPLEFORMAT_IEEEFP, false);
    DngFixture dng;
    dng.width = 16;
    dng.height = 12;
    dng.linear = true;
    ok = ok && writeDng(t + "/linear.dng.tif", dng) && writeDng(exifDir.toStdString() + "/linear.dng", dng);
    return ok && writeBytes(exifDir + "/exif.jpg", exifJpeg());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // These names must match the folders passed to the seed functions below.
    const char* const targets[] = { "fuzz_patch_grid", "fuzz_curve_file", "fuzz_tiff", "fuzz_exif" };
    for (const char* t : targets) {
        // mkpath also succeeds when the folder already exists, so the program can be run again on
        // the same root.
        if (!QDir().mkpath(root + "/" + t)) {
            std::fprintf(stderr, "cannot make %s/%s\n", argv[1], t);
            return 1;
        }
    }
    if (!gridSeeds(root + "/fuzz_patch_grid") || !curveSeeds(root + "/fuzz_curve_file")
        || !shotSeeds(root + "/fuzz_tiff", root + "/fuzz_exif")) {
        std::fprintf(stderr, "cannot write the seeds\n");
        return 1;
    }
    return 0;
}
