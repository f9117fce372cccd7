/*
 * Turns known scene values into an uncompressed 16-bit DNG through libtiff. writeDng checks the
 * fixture, writes the EXIF directory, then sets the tags of the image directory and fills it row
 * by row. Each sample comes from the fixture's scene function, or from dngDefaultScene when there
 * is none, and dngRawValue turns it into a stored level. Once the file is open, a failure closes
 * it and passes its reason through fail; what was written so far stays on disk.
 */
#include "DngWriter.h"

#include <cmath>
#include <vector>

#include <tiffio.h>

namespace {

const uint8_t kDngVersion[4] = { 1, 4, 0, 0 };
const uint8_t kDngBackwardVersion[4] = { 1, 1, 0, 0 };
const uint16_t kCfaRepeat[2] = { 2, 2 };
const uint8_t kCfaPlaneColor[3] = { 0, 1, 2 };
const uint16_t kPhotometricCfa = 32803;
const uint16_t kPhotometricLinearRaw = 34892;
const uint16_t kIlluminantD65 = 21;
const int kRowsPerStrip = 16;

// Band colours of the default scene (linear RGB).
const double kBands[6][3] = {
    { 0.60, 0.20, 0.10 }, { 0.15, 0.55, 0.20 }, { 0.10, 0.20, 0.70 },
    { 0.80, 0.80, 0.80 }, { 0.05, 0.05, 0.05 }, { 0.70, 0.60, 0.15 },
};

// Returns false so that a caller can set the reason and leave in one statement; a null error drops
// the text.
bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

uint16_t dngRawValue(const DngFixture& fixture, double v)
{
    const double range = fixture.white - fixture.black;
    // With the default levels 256 and 16383, v = 0.5 gives 256 + floor(8064.0) = 8320.
    double raw = fixture.black + std::floor(v * range + 0.5);
    // The lower clip is 0 and not black, so slightly negative values such as noise stay below
    // black: v = -0.01 gives 95 at the default levels.
    if (raw < 0)
        raw = 0;
    if (raw > fixture.white)
        raw = fixture.white;
    return static_cast<uint16_t>(raw);
}

double dngDefaultScene(const DngFixture& fixture, int x, int y, int c)
{
    // At height 400, rows 0 to 66 fall in band 0 and row 399 in band 5 (2394 / 400). The % 6 below
    // wraps rows past the bottom back to the first band.
    const int band = fixture.height > 0 ? (y * 6) / fixture.height : 0;
    const double ramp = fixture.width > 1 ? 0.4 + 0.6 * x / (fixture.width - 1) : 1.0;
    return kBands[band % 6][c] * ramp;
}

bool writeDng(const std::string& path, const DngFixture& fixture, std::string* error)
{
    // Checked before TIFFOpen, whose "w" mode would empty an existing file. Two by two pixels hold
    // one whole CFA cell, and white above black keeps the raw range positive.
    if (fixture.width < 2 || fixture.height < 2 || fixture.white <= fixture.black)
        return fail(error, "bad DNG geometry or levels");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return fail(error, "cannot create " + path);

    // The EXIF directory goes first; the image directory then points at it.
    uint64_t exifOffset = 0;
    // Returns 0 on success, unlike TIFFWriteCustomDirectory below, which returns 0 on failure.
    if (TIFFCreateEXIFDirectory(tif) != 0) {
        TIFFClose(tif);
        return fail(error, "cannot create the EXIF directory");
    }
    TIFFSetField(tif, EXIFTAG_EXPOSURETIME, fixture.exposureTime);
    TIFFSetField(tif, EXIFTAG_FNUMBER, fixture.fNumber);
    const uint16_t iso = static_cast<uint16_t>(fixture.iso);
    TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, &iso);
    TIFFSetField(tif, EXIFTAG_FOCALLENGTH, fixture.focalLength);
    if (!TIFFWriteCustomDirectory(tif, &exifOffset)) {
        TIFFClose(tif);
        return fail(error, "cannot write the EXIF directory");
    }
    // Drops the EXIF fields and starts a fresh directory; without this the image tags would be set
    // on the EXIF directory.
    TIFFFreeDirectory(tif);
    TIFFCreateDirectory(tif);

    const int samples = fixture.linear ? 3 : 1;
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(fixture.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(fixture.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, fixture.linear ? kPhotometricLinearRaw : kPhotometricCfa);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, fixture.orientation);
    TIFFSetField(tif, TIFFTAG_MAKE, fixture.make.c_str());
    TIFFSetField(tif, TIFFTAG_MODEL, fixture.model.c_str());
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "DngWriter");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, kDngVersion);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, kDngBackwardVersion);
    if (!fixture.uniqueModel.empty())
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, fixture.uniqueModel.c_str());
    if (!fixture.linear) {
        TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, kCfaRepeat);
        TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, fixture.cfa.data());
        TIFFSetField(tif, TIFFTAG_CFAPLANECOLOR, 3, kCfaPlaneColor);
        TIFFSetField(tif, TIFFTAG_CFALAYOUT, 1);
    }
    // libtiff reads this tag through a float pointer, so the 16-bit level needs a converted copy.
    const float black = fixture.black;
    TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, &black);
    const uint32_t white = fixture.white;
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, fixture.colorMatrix.data());
    TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, kIlluminantD65);
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, fixture.asShotNeutral.data());
    TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);

    std::vector<uint16_t> row(static_cast<size_t>(fixture.width) * static_cast<size_t>(samples));
    for (int y = 0; y < fixture.height; ++y) {
        for (int x = 0; x < fixture.width; ++x) {
            if (fixture.linear) {
                for (int c = 0; c < 3; ++c) {
                    const double v = fixture.scene ? fixture.scene(x, y, c) : dngDefaultScene(fixture, x, y, c);
                    row[static_cast<size_t>(x) * 3 + static_cast<size_t>(c)] = dngRawValue(fixture, v);
                }
            } else {
                // The parities of y and x pick the cell's entry: pixel (3, 2) takes cfa[1], green
                // by default. Only that channel is asked of the scene.
                const int c = fixture.cfa[static_cast<size_t>((y & 1) * 2 + (x & 1))];
                const double v = fixture.scene ? fixture.scene(x, y, c) : dngDefaultScene(fixture, x, y, c);
                row[static_cast<size_t>(x)] = dngRawValue(fixture, v);
            }
        }
        if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) {
            TIFFClose(tif);
            return fail(error, "cannot write row data");
        }
    }
    // Written explicitly because TIFFClose returns nothing that could report a failure.
    if (!TIFFWriteDirectory(tif)) {
        TIFFClose(tif);
        return fail(error, "cannot write the image directory");
    }
    TIFFClose(tif);
    return true;
}
