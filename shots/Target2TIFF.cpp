/*
 * Draws the patches of a chart text as a TIFF picture, and copies 8-bit TIFFs through one curve
 * per channel. The longer Target2TIFF makes a bordered 16-bit RGB chart with square patches, the
 * shorter one an 8-bit picture with one pixel per patch. Both load the chart with readSet(), let a
 * count in the file's comment line decide the columns, and write to a PendingFile that replaces
 * the target only after the TIFF is flushed and closed. A failure before that leaves an existing
 * target as it was. TIFF_CopyWithCurves works on handles that its caller opens and closes.
 */
#include "Target2TIFF.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <tiffio.h>
#include <unistd.h>

#include "CgatsProbes.h"
#include "CgatsReader.h"
#include "CollectData.h"
#include "ColorRecords.h"
#include "Curves.h"
#include "PlatformFiles.h"

namespace {

const int kBorder = 20;                // black pixels around the patches
const double kDefaultMaximum = 255.0;
const double kLeastMaxValue = 255.0;   // "MaxValue=" is raised to this
const double kWordMax = 65535.0;
const size_t kCameraTextSize = 64;     // camera name buffers, NUL included
const size_t kCommentSize = 256;
// Picture width of the shorter Target2TIFF when the comment line gives no count.
const int kOldFormColumns = 39;
const int kCurveEntries = 256;         // 8-bit samples index the curve tables
// Result of TIFF_CopyWithCurves for a source that does not have 8 bits per sample.
const int kNotEightBits = -32763;
const float kOldFormDefaultResolution = 72.0f;
// A chart TIFF read back, at most.
const uint64_t kMaxChartTiffBytes = uint64_t(1) << 30;

const char kKeyDataRange[] = "DataRange=";
const char kKeyMaxValue[] = "MaxValue=";
const char kKeyMake[] = "CameraMake=";
const char kKeyModel[] = "CameraModel=";
const char kKeyUniqueModel[] = "UniqueCameraModel=";
const char kKeyTopLeft[] = "TOP_LEFT";
const char kKeyByColumns[] = "BY_COLUMNS";

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFF_DeInit(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// A file made beside the target and renamed over it on commit; removed when
// the write did not get that far.
class PendingFile
{
public:
    explicit PendingFile(const char* target) : target_(target) {}
    ~PendingFile()
    {
        // An empty temp_ means that nothing was created or that commit() has already moved the
        // file.
        if (!temp_.empty())
            unlink(temp_.c_str());
    }
    // Two objects with the same temp_ would both remove it, so copying is barred.
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    bool create()
    {
        // mkstemp() overwrites the six X characters in its argument, hence a writable array. For
        // "chart.tif" the template is "chart.tif.XXXXXX"; staying in the target's directory lets
        // rename() work within one file system.
        std::vector<char> name(target_.begin(), target_.end());
        static const char kSuffix[] = ".XXXXXX";
        name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix); // with the NUL
        const int fd = mkstemp(name.data());
        if (fd < 0)
            return false;
        // Only the reserved name is needed, since the TIFF is opened by path afterwards.
        close(fd);
        temp_ = name.data();
        return true;
    }
    bool commit()
    {
        if (std::rename(temp_.c_str(), target_.c_str()) != 0)
            return false;
        // Clearing the name keeps the destructor from trying to unlink a file that has become the
        // target.
        temp_.clear();
        return true;
    }
    const char* path() const { return temp_.c_str(); }

private:
    std::string target_;
    std::string temp_;
};

const char* skipBlanks(const char* p)
{
    // The cast matters because isspace() is undefined for negative char values.
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// The number after key as "%f" reads it, without the locale's help.
bool readNumber(const char* path, const char* key, double* value)
{
    char text[kCameraTextSize] = {};
    if (CollectTheString(path, key, text, sizeof text) != 0)
        return false;
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over first.
    // It stops at the first character that does not fit: "+255 max" gives 255. On failure *value
    // keeps what the caller put there.
    const char* p = skipBlanks(text);
    if (*p == '+')
        ++p;
    double v = 0.0;
    if (std::from_chars(p, p + std::strlen(p), v).ec != std::errc())
        return false;
    *value = v;
    return true;
}

// The decimal count at the start of text, as "%d" reads it.
bool readCount(const char* text, int* count)
{
    const char* p = skipBlanks(text);
    if (*p == '+')
        ++p;
    // Text after the digits is ignored, so "24 columns" gives 24; a number too large for int
    // counts as a failure.
    int v = 0;
    if (std::from_chars(p, p + std::strlen(p), v).ec != std::errc())
        return false;
    *count = v;
    return true;
}

// The column count of the file's comment line, when it gives one.
bool commentColumns(const char* path, int* columns)
{
    char comment[kCommentSize] = {};
    return CollectTheComment(path, comment, sizeof comment) == 0 && readCount(comment, columns);
}

// text must hold kCameraTextSize bytes. When the lookup fails the whole buffer is zeroed, so
// callers can test text[0] alone.
void readText(const char* path, const char* key, char* text)
{
    if (CollectTheString(path, key, text, kCameraTextSize) != 0)
        std::memset(text, 0, kCameraTextSize);
}

// Truncates and clamps to 0..65535. The test is written as a negation so that a NaN also ends up
// as 0 and never reaches the cast.
uint16_t toWord(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= kWordMax)
        return 65535;
    return static_cast<uint16_t>(v);
}

uint8_t toByte(long v)
{
    return static_cast<uint8_t>(std::min(std::max(v, 0L), 255L));
}

// Halves go away from zero: 127.5 gives 128. The clamp to a million either way keeps lround()
// within long and changes nothing for toByte(), which cuts to 0..255 anyway.
long roundAway(double v)
{
    if (!std::isfinite(v))
        return 0;
    return std::lround(std::min(std::max(v, -1e6), 1e6));
}

// Truncated toward zero and clamped to lo..hi; not a number gives 0.
int truncClamped(double v, double lo, double hi)
{
    // Infinity leaves here too, so it gives 0 and not lo or hi.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::min(std::max(std::trunc(v), lo), hi));
}

// Reports the path the user asked for, not the temporary one, and returns the code so that callers
// can fail in one statement.
int cannotCreate(const char* path)
{
    std::fprintf(stderr, "Error, cannot create %s\n", path);
    return kTarget2TIFFCannotCreate;
}

// Reads the chart text into a new set; 0 or the reader's code.
int readSet(const char* path, std::unique_ptr<CollectData>& set)
{
    set.reset(new (std::nothrow) CollectData);
    if (!set)
        return kTarget2TIFFOutOfMemory;
    // CollectTheData wants the address of a pointer; it gets that of a local copy, and set remains
    // the owner.
    CollectData* raw = set.get();
    return CollectTheData(path, &raw);
}

} // namespace

TIFF* TIFF_Init_Read(const char* path)
{
    int fd = -1;
    if (!path || platform::openRegularFile(path, kMaxChartTiffBytes, &fd) != platform::ReadFileOk)
        return nullptr;
    // From here a successful open makes libtiff responsible for the descriptor, and TIFFClose()
    // will close it. After a failed open it still belongs to this function.
    TIFF* tif = TIFFFdOpen(fd, path, "r");
    if (!tif)
        ::close(fd);
    return tif;
}

TIFF* TIFF_Init_Write(const char* path)
{
    return path ? TIFFOpen(path, "w") : nullptr;
}

void TIFF_DeInit(TIFF* tif)
{
    if (tif)
        TIFFClose(tif);
}

int TIFF_Check(TIFF* tif, uint32_t* space)
{
    uint16_t photometric = 0;
    uint32_t found = FourCharCode('?', '?', '?', '?');
    int result = kResultBadSpace;
    if (tif && TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1) {
        if (photometric == PHOTOMETRIC_RGB) {
            found = kSpaceRGB;
            result = 0;
        } else if (photometric == PHOTOMETRIC_SEPARATED) {
            found = kSpaceCMYK;
            result = 0;
        }
    }
    if (space)
        *space = found;
    return result;
}

// Returns 0 or an error code. Reading, range and layout checks and the memory requests all come
// before the temporary file is made, so a bad chart leaves nothing on disk.
int Target2TIFF(const char* textPath, const char* tiffPath, int columns, int rows, int patchSize)
{
    if (!textPath)
        return kResultFileError;
    if (!tiffPath)
        return kTarget2TIFFCannotCreate;
    std::unique_ptr<CollectData> set;
    const int read = readSet(textPath, set);
    if (read != 0)
        return read;

    // MaxValue wins over DataRange when both are present, and only MaxValue is raised to 255:
    // "DataRange=100" gives 100, but "MaxValue=100" gives 255.
    double maximum = kDefaultMaximum;
    double number = 0.0;
    if (readNumber(textPath, kKeyDataRange, &number))
        maximum = number;
    if (readNumber(textPath, kKeyMaxValue, &number))
        maximum = std::max(number, kLeastMaxValue);
    // The maximum becomes a divisor below. The negated comparison also turns away a NaN.
    if (!(maximum > 0.0) || !std::isfinite(maximum))
        return kTarget2TIFFBadRange;

    char make[kCameraTextSize] = {};
    char model[kCameraTextSize] = {};
    char uniqueModel[kCameraTextSize] = {};
    readText(textPath, kKeyMake, make);
    readText(textPath, kKeyModel, model);
    readText(textPath, kKeyUniqueModel, uniqueModel);

    const long long count = set->mCount;
    if (count <= 0 || !set->mEntries || columns <= 0 || patchSize <= 0)
        return kTarget2TIFFBadLayout;

    // Patch order: data given column by column from the top-left patch is
    // walked with a stride of the rows, wrapping back one place past the end.
    std::unique_ptr<long long[]> order(new (std::nothrow) long long[size_t(count)]);
    if (!order)
        return kTarget2TIFFOutOfMemory;
    for (long long i = 0; i < count; ++i)
        order[size_t(i)] = i;
    if (StringExists(textPath, kKeyTopLeft) && StringExists(textPath, kKeyByColumns)) {
        if (rows <= 0)
            return kTarget2TIFFBadLayout;
        long long b = 0;
        for (long long i = 0; i < count; ++i) {
            // With 6 patches and 2 rows this yields 0, 2, 4, 1, 3, 5, so the top row of the
            // picture takes the first entry of each column. After 4, b is 6 and wraps to (6 - 1) %
            // 5 + 1 = 1. The modulo keeps b below count even when rows is larger than count, and a
            // single patch avoids a modulo by 0.
            order[size_t(i)] = b;
            b += rows;
            if (b >= count)
                b = count > 1 ? (b - 1) % (count - 1) + 1 : 0;
        }
    }

    if (set->mDeviceSpace != kSpaceRGB)
        return kTarget2TIFFNotRGB;

    // The given rows count only if they match the patches exactly. Otherwise 100 patches in 24
    // columns give 4 full rows, whereas a 24 in the comment line rounds up to 5 and the last row
    // is padded with white.
    long long rowsUsed = rows;
    if (static_cast<long long>(columns) * rows != count)
        rowsUsed = count / columns;
    int commentCount = 0;
    if (commentColumns(textPath, &commentCount)) {
        if (commentCount <= 0)
            return kTarget2TIFFBadLayout;
        columns = commentCount;
        rowsUsed = count / columns + (count % columns ? 1 : 0);
    }
    // Fewer patches than columns end here, as the plain division then gives 0 rows.
    if (rowsUsed <= 0)
        return kTarget2TIFFBadLayout;

    // Scanline bytes must fit libtiff's signed sizes.
    const long long width = static_cast<long long>(patchSize) * columns + 2 * kBorder;
    const long long height = static_cast<long long>(patchSize) * rowsUsed + 2 * kBorder;
    // Each pixel takes 6 bytes, three samples of two. Patches of 10 pixels in 24 columns make a
    // line of 240 + 40 = 280 pixels, or 1680 bytes.
    if (width > INT_MAX / 6 || height > INT_MAX)
        return kTarget2TIFFBadLayout;

    std::unique_ptr<uint16_t[]> line(new (std::nothrow) uint16_t[size_t(width) * 3]);
    if (!line)
        return kTarget2TIFFOutOfMemory;

    // Declared before tif on purpose: destruction runs in reverse, so on an early return the TIFF
    // is closed before its temporary file is removed.
    PendingFile file(tiffPath);
    if (!file.create())
        return cannotCreate(tiffPath);
    TiffPtr tif(TIFF_Init_Write(file.path()));
    if (!tif)
        return cannotCreate(tiffPath);

    TIFF* t = tif.get();
    // libtiff needs the layout tags before the first scanline. The chain stops at the first tag
    // that is refused.
    bool ok = TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) == 1 &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width)) == 1 &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height)) == 1 &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16) == 1 && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3) == 1 &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW) == 1 &&
              TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1) == 1 && TIFFSetField(t, TIFFTAG_MAKE, make) == 1 &&
              TIFFSetField(t, TIFFTAG_MODEL, model) == 1;
    // Unlike make and model, which are written even when empty, this tag is left out when the
    // chart has no such text.
    if (ok && uniqueModel[0])
        ok = TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, uniqueModel) == 1;
    if (!ok)
        return cannotCreate(tiffPath);

    // A maximum of 255 gives a factor of 257, so 255 becomes 65535 and 128 becomes 32896.
    const double factor = kWordMax / maximum;
    uint32_t y = 0;
    // Advances y by itself, so the borders and patch rows follow one another without any row
    // arithmetic.
    auto writeLine = [&]() { return TIFFWriteScanline(t, line.get(), y++, 0) == 1; };

    std::fill(line.get(), line.get() + width * 3, uint16_t(0));
    for (int i = 0; ok && i < kBorder; ++i)
        ok = writeLine();
    for (long long r = 0; ok && r < rowsUsed; ++r) {
        // Writing starts after the left border and ends before the right one; both stay black from
        // the fill above and need no repainting for later rows.
        uint16_t* px = line.get() + kBorder * 3;
        for (long long c = 0; c < columns; ++c) {
            const long long index = r * columns + c;
            // White stays in place for positions after the last patch.
            uint16_t rgb[3] = {65535, 65535, 65535};
            if (index < count) {
                const G_COLOR& entry = set->mEntries[order[size_t(index)]];
                for (int k = 0; k < 3; ++k)
                    rgb[k] = toWord(double(entry.device[k]) * factor);
            }
            for (int p = 0; p < patchSize; ++p, px += 3)
                std::copy(rgb, rgb + 3, px);
        }
        // The line is built once for a row of patches and repeated patchSize times to give the
        // patches their height.
        for (int p = 0; ok && p < patchSize; ++p)
            ok = writeLine();
    }
    // The buffer still holds the last row of patches and has to be blackened for the bottom
    // border.
    std::fill(line.get(), line.get() + width * 3, uint16_t(0));
    for (int i = 0; ok && i < kBorder; ++i)
        ok = writeLine();
    // TIFFClose() returns no result, so the flush is the last point where a failed write can be
    // noticed before the rename.
    if (!ok || TIFFFlush(t) != 1)
        return cannotCreate(tiffPath);
    tif.reset();
    if (!file.commit())
        return cannotCreate(tiffPath);
    return 0;
}

// Writes entries in their stored order, in the chart's own colour space, without reading the
// range, camera or patch order keys that the longer form uses.
int Target2TIFF(const char* textPath, const char* tiffPath)
{
    if (!textPath)
        return kResultFileError;
    if (!tiffPath)
        return kTarget2TIFFCannotCreate;
    std::unique_ptr<CollectData> set;
    const int read = readSet(textPath, set);
    if (read != 0)
        return read;

    const uint32_t space = set->mDeviceSpace;
    if (space != kSpaceCMY && space != kSpaceCMYK && space != kSpaceLab && space != kSpaceRGB)
        return kTarget2TIFFNotRGB;
    const long long count = set->mCount;
    if (count <= 0 || !set->mEntries)
        return kTarget2TIFFBadLayout;

    // Without a count in the comment line, 100 patches give 100 / 39 = 2 rows. With a count of 24
    // they give 5 rows, whose last 20 pixels are filler.
    long long width = kOldFormColumns;
    long long height = count / width;
    int commentCount = 0;
    if (commentColumns(textPath, &commentCount)) {
        if (commentCount <= 0)
            return kTarget2TIFFBadLayout;
        width = commentCount;
        height = count / width + (count % width ? 1 : 0);
    }
    if (height <= 0 || height > INT_MAX)
        return kTarget2TIFFBadLayout;

    // CMY shares the three-sample RGB layout because its inks are inverted to light further down.
    const int samples = space == kSpaceCMYK ? 4 : 3;
    const uint16_t photometric = space == kSpaceLab    ? PHOTOMETRIC_CIELAB
                                 : space == kSpaceCMYK ? PHOTOMETRIC_SEPARATED
                                                       : PHOTOMETRIC_RGB;
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size_t(width) * size_t(samples)]);
    if (!line)
        return kTarget2TIFFOutOfMemory;

    PendingFile file(tiffPath);
    if (!file.create())
        return cannotCreate(tiffPath);
    TiffPtr tif(TIFF_Init_Write(file.path()));
    if (!tif)
        return cannotCreate(tiffPath);
    TIFF* t = tif.get();
    // The strip size comes last because TIFFDefaultStripSize() works from the width and sample
    // layout already set on the handle.
    bool ok = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width)) == 1 &&
              TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height)) == 1 &&
              TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
              TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples) == 1 &&
              TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric) == 1 &&
              TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
              TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == 1 &&
              TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0)) == 1;
    if (!ok)
        return cannotCreate(tiffPath);

    for (long long r = 0; ok && r < height; ++r) {
        uint8_t* px = line.get();
        for (long long c = 0; c < width; ++c, px += samples) {
            const long long index = r * width + c;
            if (index >= count) {
                // After the last patch: white, no ink, or L 100 neutral.
                const uint8_t fill = space == kSpaceCMYK ? 0 : 255;
                std::fill(px, px + samples, fill);
                if (space == kSpaceLab)
                    px[1] = px[2] = 0;
                continue;
            }
            const G_COLOR& entry = set->mEntries[index];
            const float* v = entry.device;
            if (space == kSpaceLab) {
                // L on 0..255; a and b as signed bytes.
                px[0] = static_cast<uint8_t>(truncClamped(entry.Lab.L * 255.0 / 100.0, 0.0, 255.0));
                // The signed value is stored as its two's complement byte: an a of -10 becomes
                // 246.
                px[1] = static_cast<uint8_t>(static_cast<int8_t>(truncClamped(entry.Lab.a, -128.0, 127.0)));
                px[2] = static_cast<uint8_t>(static_cast<int8_t>(truncClamped(entry.Lab.b, -128.0, 127.0)));
            } else {
                // Ink values are percentages: 40 gives 102 in CMYK and 255 - 102 = 153 in CMY. RGB
                // values are taken as 0..255 already and are only rounded and clamped.
                for (int k = 0; k < samples; ++k) {
                    if (space == kSpaceCMY)
                        px[k] = toByte(roundAway(255.0 - v[k] * 255.0 / 100.0));
                    else if (space == kSpaceCMYK)
                        px[k] = toByte(roundAway(v[k] * 255.0 / 100.0));
                    else
                        px[k] = toByte(roundAway(v[k]));
                }
            }
        }
        ok = TIFFWriteScanline(t, line.get(), uint32_t(r), 0) == 1;
    }
    if (!ok || TIFFFlush(t) != 1)
        return cannotCreate(tiffPath);
    tif.reset();
    if (!file.commit())
        return cannotCreate(tiffPath);
    return 0;
}

// curves needs four entries for a CMYK source and three for RGB. Neither handle is flushed or
// closed here, and a read or write error part way leaves the lines already written in target.
int TIFF_CopyWithCurves(TIFF* source, TIFF* target, Curves** curves)
{
    if (!source || !target || !curves)
        return kResultFileError;
    uint16_t photometric = 0;
    // A missing tag leaves the 0, which matches neither case and is refused as a bad space.
    TIFFGetField(source, TIFFTAG_PHOTOMETRIC, &photometric);
    int channels = 0;
    if (photometric == PHOTOMETRIC_SEPARATED)
        channels = 4;
    else if (photometric == PHOTOMETRIC_RGB)
        channels = 3;
    else
        return kResultBadSpace;
    uint16_t bits = 0;
    // The defaulted getter supplies TIFF's default of 1 bit when the tag is absent, so such a file
    // is refused too.
    TIFFGetFieldDefaulted(source, TIFFTAG_BITSPERSAMPLE, &bits);
    if (bits != 8)
        return kNotEightBits;
    // Checked once up front, so that any byte value can index the tables in the inner loop.
    for (int k = 0; k < channels; ++k)
        if (!curves[k] || !curves[k]->mTable16 || curves[k]->mLength < kCurveEntries)
            return kResultFileError;

    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 0;
    if (TIFFGetField(source, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(source, TIFFTAG_IMAGELENGTH, &height) != 1)
        return kResultFileError;
    TIFFGetFieldDefaulted(source, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // samples is the divisor that assigns bytes to channels below.
    if (samples == 0)
        return kResultFileError;
    // TIFFGetField() leaves its variable alone when a tag is absent, so these initial values serve
    // as the defaults.
    float xResolution = kOldFormDefaultResolution;
    float yResolution = kOldFormDefaultResolution;
    uint16_t unit = RESUNIT_INCH;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = 0;
    TIFFGetField(source, TIFFTAG_XRESOLUTION, &xResolution);
    TIFFGetField(source, TIFFTAG_YRESOLUTION, &yResolution);
    TIFFGetField(source, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(source, TIFFTAG_PLANARCONFIG, &planar);
    const bool hasOrientation = TIFFGetField(source, TIFFTAG_ORIENTATION, &orientation) == 1;

    bool ok = TIFFSetField(target, TIFFTAG_IMAGEWIDTH, width) == 1 &&
              TIFFSetField(target, TIFFTAG_IMAGELENGTH, height) == 1 &&
              TIFFSetField(target, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
              TIFFSetField(target, TIFFTAG_SAMPLESPERPIXEL, samples) == 1 &&
              TIFFSetField(target, TIFFTAG_PHOTOMETRIC, photometric) == 1 &&
              TIFFSetField(target, TIFFTAG_XRESOLUTION, xResolution) == 1 &&
              TIFFSetField(target, TIFFTAG_YRESOLUTION, yResolution) == 1 &&
              TIFFSetField(target, TIFFTAG_RESOLUTIONUNIT, unit) == 1 &&
              TIFFSetField(target, TIFFTAG_PLANARCONFIG, planar) == 1 &&
              TIFFSetField(target, TIFFTAG_COMPRESSION, COMPRESSION_LZW) == 1 &&
              TIFFSetField(target, TIFFTAG_ROWSPERSTRIP, 1) == 1;
    // Copied only if the source states it, since the 0 above is not a valid orientation.
    if (ok && hasOrientation)
        ok = TIFFSetField(target, TIFFTAG_ORIENTATION, orientation) == 1;
    if (!ok)
        return kResultFileError;

    // One buffer serves both files because target was given the same width, depth, sample count
    // and planar layout.
    const tmsize_t lineSize = TIFFScanlineSize(source);
    if (lineSize <= 0)
        return kResultFileError;
    std::unique_ptr<uint8_t[]> line(new (std::nothrow) uint8_t[size_t(lineSize)]);
    if (!line)
        return kResultOutOfMemory;

    // Contiguous samples cycle through the channels; a separate plane is one channel.
    const int planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    for (int plane = 0; plane < planes; ++plane) {
        // Lines are taken in order within each plane, as libtiff's decoders expect for compressed
        // data.
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(source, line.get(), y, uint16_t(plane)) != 1)
                return kResultFileError;
            for (tmsize_t i = 0; i < lineSize; ++i) {
                // In contiguous RGB with a fourth sample, byte 4 goes through curve 0, byte 5
                // through curve 1, and byte 7 is channel 3, which has no curve and is copied
                // unchanged.
                const int channel = planes > 1 ? plane : int(i % samples);
                if (channel < channels)
                    line[size_t(i)] = uint8_t(curves[channel]->mTable16[line[size_t(i)]] & 0xff);
            }
            if (TIFFWriteScanline(target, line.get(), y, uint16_t(plane)) != 1)
                return kResultFileError;
        }
    }
    return 0;
}
