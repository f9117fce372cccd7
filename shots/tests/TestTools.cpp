/*
 * Lets tests run external programs, write TIFF files with chosen tags and sample values, and read
 * TIFFs back for comparison. writeTiff turns a TiffFixture and a value function into a file;
 * readTiff loads a file into TiffPixels, whose at8 and at16 pick out single samples. Both go
 * through libtiff, which converts 16-bit samples to the host's byte order on reading, so
 * big-endian and little-endian fixtures compare alike. A failed TIFF open, read or write comes
 * back as false.
 */
#include "TestTools.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QProcess>
#include <QStandardPaths>

#include <tiffio.h>

bool toolAvailable(const QString& program)
{
    // findExecutable looks a bare name up in PATH and returns an empty string when it finds
    // nothing executable.
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    // Merging stderr into stdout lets the single readAll below pick up error messages too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    // Waits up to five minutes. On this timeout, as on a failed start, *output stays untouched,
    // and the QProcess destructor kills a program that is still running.
    if (!process.waitForFinished(300000))
        return false;
    const QByteArray text = process.readAll();
    // Filled before the exit check, so the caller also gets the text of a failing run.
    if (output)
        *output = text;
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), text.constData());
        return false;
    }
    return true;
}

uint16_t TiffPixels::at16(uint32_t x, uint32_t y, int c) const
{
    uint16_t v = 0;
    // Rows lie back to back with interleaved samples: at width 64 with 3 samples, x=2, y=1, c=1 is
    // sample (64+2)*3+1 = 199, so byte 398. memcpy avoids an unaligned 16-bit read. The caller
    // keeps x, y and c in range.
    std::memcpy(&v, bytes.data() + ((static_cast<size_t>(y) * width + x) * samples + static_cast<size_t>(c)) * 2, 2);
    return v;
}

uint8_t TiffPixels::at8(uint32_t x, uint32_t y, int c) const
{
    // With 8-bit samples the sample index is the byte offset; there is no range check.
    return bytes[(static_cast<size_t>(y) * width + x) * samples + static_cast<size_t>(c)];
}

bool readTiff(const std::string& path, TiffPixels* pixels)
{
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return false;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &pixels->width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &pixels->height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &pixels->samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &pixels->bits);
    const tmsize_t line = TIFFScanlineSize(tif);
    // line is the byte length of one decoded row, so row y starts at y*line. Rows after a failed
    // read stay zero.
    pixels->bytes.assign(static_cast<size_t>(line) * pixels->height, 0);
    bool ok = true;
    for (uint32_t y = 0; y < pixels->height && ok; ++y)
        ok = TIFFReadScanline(tif, pixels->bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(line), y, 0) >= 0;
    TIFFClose(tif);
    return ok;
}

bool writeTiff(const std::string& path, const TiffFixture& fixture, double (*value)(uint32_t x, uint32_t y, int c))
{
    TIFF* tif = TIFFOpen(path.c_str(), fixture.bigEndian ? "wb" : "wl");
    if (!tif)
        return false;
    uint64_t exifOffset = 0;
    // The EXIF directory goes out first because the main directory needs its file offset. It is
    // then freed and an empty main directory started, so the tags set below don't land in the EXIF
    // one.
    if (fixture.exposureTime > 0.0) {
        TIFFCreateEXIFDirectory(tif);
        TIFFSetField(tif, EXIFTAG_EXPOSURETIME, fixture.exposureTime);
        TIFFSetField(tif, EXIFTAG_FNUMBER, fixture.fNumber);
        const uint16_t iso = static_cast<uint16_t>(fixture.iso);
        TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, &iso);
        TIFFSetField(tif, EXIFTAG_FOCALLENGTH, fixture.focalLength);
        TIFFWriteCustomDirectory(tif, &exifOffset);
        TIFFFreeDirectory(tif);
        TIFFCreateDirectory(tif);
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, fixture.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, fixture.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, fixture.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, fixture.samples);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, fixture.sampleFormat);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, fixture.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, fixture.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (fixture.photometric == PHOTOMETRIC_SEPARATED && fixture.samples > 4)
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_MULTIINK);
    // Extra samples are counted within samples, not added to it: RGB with one alpha channel needs
    // samples 4 and extraSamples 1.
    if (fixture.extraSamples) {
        std::vector<uint16_t> kinds(fixture.extraSamples, EXTRASAMPLE_UNASSALPHA);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, fixture.extraSamples, kinds.data());
    }
    if (fixture.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, fixture.rowsPerStrip);
    }
    if (!fixture.make.empty())
        TIFFSetField(tif, TIFFTAG_MAKE, fixture.make.c_str());
    if (!fixture.model.empty())
        TIFFSetField(tif, TIFFTAG_MODEL, fixture.model.c_str());
    if (!fixture.icc.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(fixture.icc.size()), fixture.icc.data());
    // libtiff reads 2^bits entries from each curve and takes bits and samples from the tags
    // already set, so this must come after them. With a curve count other than 1 or 3 the tag is
    // left out.
    if (fixture.transfer.size() == 1)
        TIFFSetField(tif, TIFFTAG_TRANSFERFUNCTION, fixture.transfer[0].data());
    else if (fixture.transfer.size() == 3)
        TIFFSetField(tif, TIFFTAG_TRANSFERFUNCTION, fixture.transfer[0].data(), fixture.transfer[1].data(),
                     fixture.transfer[2].data());
    if (exifOffset)
        TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);

    // This is 0 for depths below 8 bits; the strip branch then skips value and writes zero rows.
    const size_t sampleBytes = fixture.bits / 8;
    // Separate planes are written one after the other as images with one sample per pixel;
    // contiguous data is one plane holding the samples side by side.
    const uint32_t planes = fixture.planar == 2 ? fixture.samples : 1;
    const uint32_t perPixel = fixture.planar == 2 ? 1 : fixture.samples;
    std::vector<uint8_t> buffer;
    bool ok = true;
    if (fixture.tiled) {
        const tmsize_t tileSize = TIFFTileSize(tif);
        buffer.assign(static_cast<size_t>(tileSize), 0);
        for (uint32_t ty = 0; ty < fixture.height && ok; ty += 16)
            for (uint32_t tx = 0; tx < fixture.width && ok; tx += 16) {
                // Tiles are full 16x16 blocks even at the image edge. At width 20 the tile at
                // tx=16 has four real columns; the other twelve are set to 0 without calling
                // value.
                for (uint32_t y = 0; y < 16; ++y)
                    for (uint32_t x = 0; x < 16; ++x)
                        for (uint32_t c = 0; c < fixture.samples; ++c) {
                            const size_t at = ((static_cast<size_t>(y) * 16 + x) * fixture.samples + c) * sampleBytes;
                            const uint32_t px = tx + x;
                            const uint32_t py = ty + y;
                            const double v = px < fixture.width && py < fixture.height ? value(px, py, static_cast<int>(c)) : 0;
                            if (sampleBytes == 1)
                                buffer[at] = static_cast<uint8_t>(v);
                            else {
                                const uint16_t w = static_cast<uint16_t>(v);
                                std::memcpy(&buffer[at], &w, 2);
                            }
                        }
                ok = TIFFWriteTile(tif, buffer.data(), tx, ty, 0, 0) >= 0;
            }
    } else {
        // Rounds up to whole bytes: ten 1-bit samples take (10+7)/8 = 2.
        buffer.assign((static_cast<size_t>(fixture.width) * perPixel * fixture.bits + 7) / 8, 0);
        for (uint32_t plane = 0; plane < planes && ok; ++plane)
            for (uint32_t y = 0; y < fixture.height && ok; ++y) {
                // The row is refilled before each write, since libtiff may swap the buffer's bytes
                // in place for the other byte order.
                for (uint32_t x = 0; x < fixture.width && sampleBytes > 0; ++x)
                    for (uint32_t c = 0; c < perPixel; ++c) {
                        const int channel = static_cast<int>(fixture.planar == 2 ? plane : c);
                        const double v = value(x, y, channel);
                        uint8_t* at = &buffer[(static_cast<size_t>(x) * perPixel + c) * sampleBytes];
                        if (fixture.sampleFormat == 3 && sampleBytes == 4) {
                            const float f = static_cast<float>(v);
                            std::memcpy(at, &f, 4);
                        } else if (sampleBytes == 8) {
                            std::memcpy(at, &v, 8);
                        } else if (sampleBytes == 1) {
                            *at = static_cast<uint8_t>(static_cast<int>(v));
                        } else {
                            const uint16_t w = static_cast<uint16_t>(static_cast<int>(v));
                            std::memcpy(at, &w, 2);
                        }
                    }
                ok = TIFFWriteScanline(tif, buffer.data(), y, static_cast<uint16_t>(plane)) >= 0;
            }
    }
    // The directory follows the pixels because it stores their strip or tile offsets.
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok;
}

std::vector<uint8_t> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty vector, just like an empty file.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open turns the write into a no-op and shows up here as false.
    return static_cast<bool>(out);
}
