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
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return false;
    if (!process.waitForFinished(300000))
        return false;
    const QByteArray text = process.readAll();
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), text.constData());
        return false;
    }
    return true;
}

uint16_t TiffPixels::at16(uint32_t x, uint32_t y, int c) const
{
    uint16_t v = 0;
    std::memcpy(&v, bytes.data() + ((static_cast<size_t>(y) * width + x) * samples + static_cast<size_t>(c)) * 2, 2);
    return v;
}

uint8_t TiffPixels::at8(uint32_t x, uint32_t y, int c) const
{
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
    pixels->bytes.assign(static_cast<size_t>(line) * pixels->height, 0);
    bool ok = true;
    for (uint32_t y = 0; y < pixels->height && ok; ++y)
        ok = TIFFReadScanline(tif, pixels->bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(line), y, 0) >= 0;
    TIFFClose(tif);
    return ok;
}

bool writeTiff(const std::string& path, const TiffSpec& spec, double (*value)(uint32_t x, uint32_t y, int c))
{
    TIFF* tif = TIFFOpen(path.c_str(), spec.bigEndian ? "wb" : "wl");
    if (!tif)
        return false;
    uint64_t exifOffset = 0;
    if (spec.exposureTime > 0.0) {
        TIFFCreateEXIFDirectory(tif);
        TIFFSetField(tif, EXIFTAG_EXPOSURETIME, spec.exposureTime);
        TIFFSetField(tif, EXIFTAG_FNUMBER, spec.fNumber);
        const uint16_t iso = static_cast<uint16_t>(spec.iso);
        TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, &iso);
        TIFFSetField(tif, EXIFTAG_FOCALLENGTH, spec.focalLength);
        TIFFWriteCustomDirectory(tif, &exifOffset);
        TIFFFreeDirectory(tif);
        TIFFCreateDirectory(tif);
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, spec.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, spec.sampleFormat);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, spec.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (spec.photometric == PHOTOMETRIC_SEPARATED && spec.samples > 4)
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_MULTIINK);
    if (spec.extraSamples) {
        std::vector<uint16_t> kinds(spec.extraSamples, EXTRASAMPLE_UNASSALPHA);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, spec.extraSamples, kinds.data());
    }
    if (spec.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 16);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
    }
    if (!spec.make.empty())
        TIFFSetField(tif, TIFFTAG_MAKE, spec.make.c_str());
    if (!spec.model.empty())
        TIFFSetField(tif, TIFFTAG_MODEL, spec.model.c_str());
    if (!spec.icc.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(spec.icc.size()), spec.icc.data());
    if (spec.transfer.size() == 1)
        TIFFSetField(tif, TIFFTAG_TRANSFERFUNCTION, spec.transfer[0].data());
    else if (spec.transfer.size() == 3)
        TIFFSetField(tif, TIFFTAG_TRANSFERFUNCTION, spec.transfer[0].data(), spec.transfer[1].data(),
                     spec.transfer[2].data());
    if (exifOffset)
        TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);

    const size_t sampleBytes = spec.bits / 8;
    const uint32_t planes = spec.planar == 2 ? spec.samples : 1;
    const uint32_t perPixel = spec.planar == 2 ? 1 : spec.samples;
    std::vector<uint8_t> buffer;
    bool ok = true;
    if (spec.tiled) {
        const tmsize_t tileSize = TIFFTileSize(tif);
        buffer.assign(static_cast<size_t>(tileSize), 0);
        for (uint32_t ty = 0; ty < spec.height && ok; ty += 16)
            for (uint32_t tx = 0; tx < spec.width && ok; tx += 16) {
                for (uint32_t y = 0; y < 16; ++y)
                    for (uint32_t x = 0; x < 16; ++x)
                        for (uint32_t c = 0; c < spec.samples; ++c) {
                            const size_t at = ((static_cast<size_t>(y) * 16 + x) * spec.samples + c) * sampleBytes;
                            const uint32_t px = tx + x;
                            const uint32_t py = ty + y;
                            const double v = px < spec.width && py < spec.height ? value(px, py, static_cast<int>(c)) : 0;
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
        buffer.assign((static_cast<size_t>(spec.width) * perPixel * spec.bits + 7) / 8, 0);
        for (uint32_t plane = 0; plane < planes && ok; ++plane)
            for (uint32_t y = 0; y < spec.height && ok; ++y) {
                for (uint32_t x = 0; x < spec.width && sampleBytes > 0; ++x)
                    for (uint32_t c = 0; c < perPixel; ++c) {
                        const int channel = static_cast<int>(spec.planar == 2 ? plane : c);
                        const double v = value(x, y, channel);
                        uint8_t* at = &buffer[(static_cast<size_t>(x) * perPixel + c) * sampleBytes];
                        if (spec.sampleFormat == 3 && sampleBytes == 4) {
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
    ok = ok && TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return ok;
}

std::vector<uint8_t> readFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
