/*
 * Loads strip-based TIFF shots through libtiff and reads single tags from them. loadTiffImage
 * collects the layout tags, refuses what the row copy cannot handle, then decodes strip by strip
 * into rawImage, thinning pixels and rows when a smaller extent is asked for; profile, transfer
 * function, names and EXIF values follow if the load was not cancelled. createTransferFunction and
 * getUniqueModel read tags without decoding pixels, after checking the byte-order mark. A TIFF
 * handle is held by a unique_ptr with TiffCloser, so early returns close it too, and data that
 * libtiff owns must be copied before that.
 */
#include "Image.h"

#include <cstring>
#include <memory>
#include <new>

#include <QDebug>
#include <QFile>
#include <QSize>

#include <tiffio.h>

#include "kvlr_ColorImageIF.h"
#include "PlatformReadFile.h"
#include "TraceLog.h"

namespace {

// Stands for a missing photometric tag; it matches none of the tests in kindOf, so such an image
// becomes KindOther.
const uint16_t kPhotometricUnknown = 0xFFFF;
// Above this many samples per pixel a floating-point TIFF is a spectral image (kind 4).
const uint16_t kManySamples = 30;
// Transfer-function tables are read for sample depths up to this many bits.
const uint16_t kMaxTransferBits = 16;

struct TiffCloser
{
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// The starting values remain where a tag is absent. Width and height then stay 0, which
// loadTiffImage refuses as an empty image.
struct TiffInfo
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t photometric = kPhotometricUnknown;
    uint16_t planar = PLANARCONFIG_CONTIG;
};

TiffInfo readInfo(TIFF* tif)
{
    TiffInfo info;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &info.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &info.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &info.sampleFormat);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &info.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &info.planar);
    return info;
}

// 8- and 16-bit integers and 32-bit floats are the sample layouts the reader stores.
bool readableLayout(const TiffInfo& info)
{
    const bool integer = info.sampleFormat == SAMPLEFORMAT_UINT || info.sampleFormat == SAMPLEFORMAT_INT;
    if (integer)
        return info.bits == 8 || info.bits == 16;
    return info.sampleFormat == SAMPLEFORMAT_IEEEFP && info.bits == 32;
}

int kindOf(const TiffInfo& info)
{
    // Tested before the photometric tag, so a float image with 31 samples is KindManyFloat
    // whatever its photometric says, while one with 30 is classed by the tag.
    if (info.samples > kManySamples && info.sampleFormat == SAMPLEFORMAT_IEEEFP)
        return Image::KindManyFloat;
    if (info.photometric == PHOTOMETRIC_CIELAB || info.photometric == PHOTOMETRIC_ICCLAB)
        return Image::KindLab;
    if (info.photometric == PHOTOMETRIC_SEPARATED)
        return Image::KindSeparated;
    if (info.photometric == PHOTOMETRIC_RGB)
        return Image::KindRGB;
    return Image::KindOther;
}

// Copies every g-th pixel of a file row, keeping `channels` of `samples` samples and
// complementing channels from index 4 on when invert is set.
template <typename T>
void copyPixels(const unsigned char* src, unsigned char* dst, int outWidth, int samples, int channels, int g,
                bool invert, T full)
{
    const T* in = reinterpret_cast<const T*>(src);
    T* out = reinterpret_cast<T*>(dst);
    // Counted in samples of the file, not of the output: with 4 samples and g = 3, the input moves
    // 12 samples for each pixel kept.
    const size_t step = static_cast<size_t>(samples) * static_cast<size_t>(g);
    for (int k = 0; k < outWidth; ++k, in += step, out += channels) {
        for (int c = 0; c < channels; ++c)
            out[c] = invert && c >= 4 ? static_cast<T>(full - in[c]) : in[c];
    }
}

QString tagText(TIFF* tif, uint32_t tag)
{
    // The text belongs to the TIFF handle, so it is copied into a QString. A null result means the
    // tag is absent, which callers tell apart from empty text.
    const char* text = nullptr;
    if (TIFFGetField(tif, tag, &text) && text)
        return QString::fromLatin1(text);
    return QString();
}

} // namespace

bool Image::loadTiffImage(TIFF* tif, int extentGoal, const QString* path)
{
    if (!tif)
        return false;
    // Takes ownership at once, so each return below closes the handle, as the caller expects even
    // on failure.
    std::unique_ptr<TIFF, TiffCloser> guard(tif);
    const TiffInfo info = readInfo(tif);

    // The row copy needs the samples of one pixel next to each other, which separate planes do not
    // give.
    if (info.planar != PLANARCONFIG_CONTIG) {
        qCDebug(lcTrace, "Planes: not contiguous, bad.");
        return false;
    }
    if (TIFFIsTiled(tif)) {
        qCDebug(lcTrace, "TIFF: tiled images are not read.");
        return false;
    }
    // Leaves 8, 16 or 32 bits per sample, so the division by 8 below is exact and never gives 0.
    if (!readableLayout(info)) {
        qCDebug(lcTrace, "TIFF: %d-bit samples of format %d are not read.", info.bits, info.sampleFormat);
        return false;
    }
    // Also keeps fileRowBytes above 0, which the strip loop divides by.
    if (info.width == 0 || info.height == 0 || info.samples == 0) {
        qCDebug(lcTrace, "TIFF: empty image.");
        return false;
    }

    const uint32_t strips = TIFFNumberOfStrips(tif);
    uint32_t rowsPerStrip = info.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // An absent tag reads as the largest 32-bit number, meaning one strip for the whole image, so
    // it is cut down to the height.
    if (rowsPerStrip == 0 || rowsPerStrip > info.height)
        rowsPerStrip = info.height;

    const uint32_t longer = info.width > info.height ? info.width : info.height;
    uint32_t g = 1;
    // Whole-number thinning: a longer side of 6000 with a goal of 1000 keeps every 6th pixel. The
    // division rounds down, so 1999 with the same goal stays at full size; the result can exceed
    // the goal but is less than twice as long.
    if (extentGoal > 0 && longer > static_cast<uint32_t>(extentGoal))
        g = longer / static_cast<uint32_t>(extentGoal);
    const uint32_t outWidth = info.width / g;
    const uint32_t outHeight = info.height / g;
    const size_t sampleBytes = info.bits / 8;
    const size_t fileRowBytes = static_cast<size_t>(info.width) * info.samples * sampleBytes;

    const tmsize_t stripSize = TIFFStripSize(tif);
    if (stripSize <= 0) {
        qCDebug(lcTrace, "allocation of strip memory failed (%d bytes)\n", static_cast<int>(stripSize));
        return false;
    }
    // One buffer of full strip size serves all strips in turn. nothrow makes a lack of memory a
    // failed load instead of an exception.
    std::unique_ptr<unsigned char[]> strip(new (std::nothrow) unsigned char[static_cast<size_t>(stripSize)]);
    if (!strip) {
        qCDebug(lcTrace, "allocation of strip memory failed (%d bytes)\n", static_cast<int>(stripSize));
        return false;
    }

    // Extra samples of an RGB image, such as alpha, are dropped; other kinds keep all their
    // samples.
    const int channels = info.photometric == PHOTOMETRIC_RGB && info.samples > 3 ? 3 : info.samples;
    const bool invert = info.photometric == PHOTOMETRIC_SEPARATED && info.samples > 4;
    if (!rawImage.setup(outWidth, outHeight, static_cast<uint16_t>(channels), info.bits, nullptr, nullptr, nullptr,
                        info.width, info.height)) {
        qCDebug(lcTrace, "TIFF: no memory for a %u x %u image.", outWidth, outHeight);
        return false;
    }
    // File row and output row then have identical bytes, so a whole row can be copied at once.
    const bool plainCopy = g == 1 && channels == info.samples && !invert;
    const bool float32 = info.sampleFormat == SAMPLEFORMAT_IEEEFP;
    const bool toIccLab = info.photometric == PHOTOMETRIC_CIELAB;

    bool cancelled = false;
    uint32_t fileRow = 0;
    uint32_t taken = 0;
    for (uint32_t s = 0; s < strips && fileRow < info.height; ++s) {
        const tmsize_t read = TIFFReadEncodedStrip(tif, s, strip.get(), stripSize);
        if (read < 1) {
            qCDebug(lcTrace, "TIFF: strip %u could not be read.", s);
            return false;
        }
        // The last strip may hold fewer rows: 1000 rows in strips of 64 leave 40 for the 16th.
        const uint32_t rowsInStrip = info.height - fileRow < rowsPerStrip ? info.height - fileRow : rowsPerStrip;
        // Only rows that lie completely within the decoded bytes are used.
        const size_t whole = static_cast<size_t>(read) / fileRowBytes;
        const uint32_t rows = whole < rowsInStrip ? static_cast<uint32_t>(whole) : rowsInStrip;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t i = fileRow + r;
            // Keeps rows 0, g, 2g and so on. With 10 rows and g = 3, outHeight is 3 but row 9
            // would be a fourth match, so the first test stops the write past the last output row.
            if (taken >= outHeight || i % g != 0)
                continue;
            const unsigned char* src = strip.get() + static_cast<size_t>(r) * fileRowBytes;
            unsigned char* dst = rawImage.scanLine8(static_cast<int>(taken));
            // Floats are moved as 32-bit integers, which keeps their bits unchanged; they are
            // never complemented. For integer samples the last argument is the full-scale value,
            // so an 8-bit 200 in a fifth ink channel becomes 55.
            if (plainCopy)
                std::memcpy(dst, src, fileRowBytes);
            else if (float32)
                copyPixels<uint32_t>(src, dst, static_cast<int>(outWidth), info.samples, channels,
                                     static_cast<int>(g), false, 0);
            else if (info.bits == 8)
                copyPixels<uint8_t>(src, dst, static_cast<int>(outWidth), info.samples, channels,
                                    static_cast<int>(g), invert, 255);
            else
                copyPixels<uint16_t>(src, dst, static_cast<int>(outWidth), info.samples, channels,
                                     static_cast<int>(g), invert, 65535);
            // Converts the row just written, in place, through a view one row high. ICC Lab files
            // skip this step.
            if (toIccLab) {
                std::unique_ptr<kvlr_ColorImageIF> view(kvlr_ColorImageIF::createColorImage(
                    dst, static_cast<int>(outWidth), 1, kvlr_ColorProfileIF::eCS_None, info.bits, channels, 0,
                    false));
                view->convertLab_CIE2ICC();
            }
            ++taken;
        }
        // Advances by the rows the strip should hold, not by those decoded, so that i keeps
        // matching the row's position in the file after a short strip.
        fileRow += rowsInStrip;
        reportProgress((s + 1.0) / strips * decodeEndProgress);
        if (cancelRequested()) {
            cancelled = true;
            break;
        }
    }
    // Missing rows fail the load, but a cancelled one is expected to be incomplete and goes on to
    // set its kind.
    if (!cancelled && taken < outHeight) {
        qCDebug(lcTrace, "TIFF: the strips hold %u of %u rows.", fileRow, info.height);
        return false;
    }

    if (cancelled) {
        imageTransferFunction.clear();
    } else {
        uint32_t iccSize = 0;
        void* iccData = nullptr;
        if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccSize, &iccData) && iccData && iccSize > 0) {
            // libtiff owns iccData and frees it with the handle, hence the copy. The old profile
            // is deleted only once the new memory is there, so a failed allocation keeps the old
            // pair of pointer and size.
            unsigned char* copy = new (std::nothrow) unsigned char[iccSize];
            if (copy) {
                std::memcpy(copy, iccData, iccSize);
                delete[] iccProfileData;
                iccProfileData = copy;
                iccProfileSize = iccSize;
            }
        }

        uint16_t* curves[3] = { nullptr, nullptr, nullptr };
        if (info.bits <= kMaxTransferBits
            && TIFFGetField(tif, TIFFTAG_TRANSFERFUNCTION, &curves[0], &curves[1], &curves[2]) && curves[0]) {
            // libtiff fills in one curve or three, depending on the samples per pixel. The second
            // and third are passed on together or not at all.
            const bool three = curves[1] && curves[2];
            // A table has one entry per sample value: 256 for 8 bits, 65536 for 16.
            imageTransferFunction = TransferFunction(1 << info.bits, curves[0], three ? curves[1] : nullptr,
                                                     three ? curves[2] : nullptr);
        } else {
            imageTransferFunction.clear();
        }

        const QString tagMake = tagText(tif, TIFFTAG_MAKE);
        if (!tagMake.isNull())
            make = tagMake;
        const QString tagModel = tagText(tif, TIFFTAG_MODEL);
        if (!tagModel.isNull())
            model = tagModel;

        toff_t exifOffset = 0;
        // The tag holds the Exif directory's offset in the file, so the file is opened a second
        // time to read it directly. Without a path there are no EXIF values.
        if (path && TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset)) {
            QFile file;
            if (platform::openRegularFile(*path, kMaxImageFileSize, &file) == platform::ReadFileOk)
                loadExifFromTiffFile(&exif, &file, static_cast<unsigned long>(exifOffset), TIFFIsBigEndian(tif));
        }
    }

    kind = kindOf(info);
    // A cancelled load returns false like a failed one, but rawImage then holds the rows taken so
    // far.
    return !cancelled;
}

TransferFunction* Image::createTransferFunction(const QString& path, QString* make, QString* model, QSize* size)
{
    QFile file;
    if (platform::openRegularFile(path, kMaxImageFileSize, &file) != platform::ReadFileOk)
        return nullptr;
    // Fewer than 10 bytes or another byte-order mark ends the call before libtiff is involved,
    // with the output arguments untouched.
    const QByteArray head = file.read(10);
    file.close();
    if (head.size() < 10 || !(head.startsWith("II") || head.startsWith("MM")))
        return nullptr;
    std::unique_ptr<TIFF, TiffCloser> tif(openTiff(path));
    if (!tif)
        return nullptr;

    TransferFunction* function = nullptr;
    uint16_t bits = 0;
    uint16_t* curves[3] = { nullptr, nullptr, nullptr };
    // The depth is checked first because it sets the table length in the shift below.
    if (TIFFGetField(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits) && bits >= 1 && bits <= kMaxTransferBits
        && TIFFGetField(tif.get(), TIFFTAG_TRANSFERFUNCTION, &curves[0], &curves[1], &curves[2]) && curves[0]) {
        const bool three = curves[1] && curves[2];
        function = new (std::nothrow)
            TransferFunction(1 << bits, curves[0], three ? curves[1] : nullptr, three ? curves[2] : nullptr);
    }
    // Names and size are filled in even when there is no transfer function, so a null result does
    // not mean they are unset. An absent tag leaves the caller's value alone.
    if (make) {
        const QString text = tagText(tif.get(), TIFFTAG_MAKE);
        if (!text.isNull())
            *make = text;
    }
    if (model) {
        const QString text = tagText(tif.get(), TIFFTAG_MODEL);
        if (!text.isNull())
            *model = text;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    if (size && TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
        *size = QSize(static_cast<int>(width), static_cast<int>(height));
    return function;
}

void Image::getUniqueModel(const QString& path)
{
    // Cleared first, so a file that cannot be read or is not a TIFF leaves both names empty
    // instead of keeping those of an earlier shot.
    make.clear();
    model.clear();
    QFile file;
    if (platform::openRegularFile(path, kMaxImageFileSize, &file) != platform::ReadFileOk)
        return;
    const QByteArray head = file.read(2);
    file.close();
    if (head != "II" && head != "MM")
        return;
    std::unique_ptr<TIFF, TiffCloser> tif(openTiff(path));
    if (!tif)
        return;
    const QString tagMake = tagText(tif.get(), TIFFTAG_MAKE);
    if (!tagMake.isEmpty())
        make = tagMake;
    const QString tagModel = tagText(tif.get(), TIFFTAG_MODEL);
    if (!tagModel.isEmpty())
        model = tagModel;
    // Runs after both names are set and is not reached when the file was refused above.
    cleanNames();
}
