/*
 * Loads a picture file into rawImage together with its names, exposure data and colour profile.
 * The extension decides between the raw decoder and a look at the first bytes, which then picks
 * the TIFF reader or the general picture decoder; JPEGs get a second pass over their segments for
 * EXIF and the ICC profile. Each load starts from reset(), so nothing of the previous picture
 * survives. The profile is a plain heap array owned by the image, which copying, swapping and
 * destruction take care of. Progress and cancel requests go through handlers that the raw decoder
 * reaches by the two free functions at the end.
 */
#include "Image.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <QDebug>
#include <QFile>

#include <tiffio.h>

#include "PlatformPicture.h"
#include "PlatformReadFile.h"
#include "dcraw_main.h"
#include "TraceLog.h"

namespace {

// Extensions that are read by content instead of by the raw decoder.
const char* const kImageExtensions[] = { "bmp", "jpg", "jpeg", "png", "tif", "tiff" };
// Handed to the TIFF and raw decoders only; loadOtherImage keeps the full picture size.
const int kExtentGoal = 2000;
// Just enough to reach the four-letter identifier of a JPEG's first segment, which sits at offsets
// 6 to 9 after the start marker, segment marker and length.
const int kSignatureBytes = 10;
// Options for linear 16-bit camera RGB without white balance or brightening.
const char kRawOptions[] = "-v -T -4 -o 0 -r 1 1 1 1";

// JPEG markers (second byte after 0xFF) and the APP segment headers read from them.
const unsigned char kMarkerPrefix = 0xFF;
const unsigned char kMarkerSOI = 0xD8;
const unsigned char kMarkerEOI = 0xD9;
const unsigned char kMarkerSOS = 0xDA;
const unsigned char kMarkerAPP1 = 0xE1;
const unsigned char kMarkerAPP2 = 0xE2;
const char kExifHeader[] = "Exif\0";         // 5 bytes compared, then one pad byte
const char kIccHeader[] = "ICC_PROFILE\0";   // 12 bytes
const int kIccMinSegment = 16;               // length field + header + sequence + count

// Compares without regard to case. A path without a dot is compared whole, so a file named just
// "png" counts as an image.
bool hasImageExtension(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = (dot < 0 ? path : path.mid(dot + 1)).toLower();
    for (const char* word : kImageExtensions)
        if (extension == QLatin1String(word))
            return true;
    return false;
}

} // namespace

Image::Image() = default;

// Copies the profile into a buffer of its own, because both destructors free theirs. The progress
// and cancel handlers are not taken over, so a copy does not report to the source's listener.
Image::Image(const Image& other)
    : pixmap(other.pixmap)
    , prettyPixmap(other.prettyPixmap)
    , prettyMapped(other.prettyMapped)
    , prettyExponent(other.prettyExponent)
    , rawImage(other.rawImage)
    , make(other.make)
    , model(other.model)
    , uniqueModel(other.uniqueModel)
    , isRaw(other.isRaw)
    , imageTransferFunction(other.imageTransferFunction)
    , exif(other.exif)
    , source(other.source)
    , decodeEndProgress(other.decodeEndProgress)
    , pixmapEndProgress(other.pixmapEndProgress)
    , kind(other.kind)
{
    for (int c = 0; c < 3; ++c) {
        prettyMin[c] = other.prettyMin[c];
        prettyMax[c] = other.prettyMax[c];
        prettyScale[c] = other.prettyScale[c];
    }
    if (other.iccProfileData && other.iccProfileSize) {
        iccProfileData = new (std::nothrow) unsigned char[other.iccProfileSize];
        // When memory runs out the copy simply has no profile; the size is set only along with the
        // data so that the two stay in step.
        if (iccProfileData) {
            std::memcpy(iccProfileData, other.iccProfileData, other.iccProfileSize);
            iccProfileSize = other.iccProfileSize;
        }
    }
}

// The parameter is already a copy, so swapping it in is enough: the old contents, including the
// old profile, are freed with the parameter, and self-assignment works.
Image& Image::operator=(Image other)
{
    swap(other);
    return *this;
}

Image::~Image()
{
    delete[] iccProfileData;
}

// Must name each member the copy constructor copies, or assignment would silently drop it. The
// handlers are left out, so the target of an assignment keeps its own.
void Image::swap(Image& other) noexcept
{
    pixmap.swap(other.pixmap);
    prettyPixmap.swap(other.prettyPixmap);
    std::swap(prettyMapped, other.prettyMapped);
    std::swap(prettyMin, other.prettyMin);
    std::swap(prettyMax, other.prettyMax);
    std::swap(prettyScale, other.prettyScale);
    std::swap(prettyExponent, other.prettyExponent);
    rawImage.swap(other.rawImage);
    make.swap(other.make);
    model.swap(other.model);
    uniqueModel.swap(other.uniqueModel);
    std::swap(isRaw, other.isRaw);
    std::swap(iccProfileSize, other.iccProfileSize);
    std::swap(iccProfileData, other.iccProfileData);
    imageTransferFunction.swap(other.imageTransferFunction);
    std::swap(exif, other.exif);
    std::swap(source, other.source);
    std::swap(decodeEndProgress, other.decodeEndProgress);
    std::swap(pixmapEndProgress, other.pixmapEndProgress);
    std::swap(kind, other.kind);
}

// Leaves the handlers and the two end-progress values alone, since they belong to the caller's
// setup and not to the picture.
void Image::reset()
{
    make.clear();
    model.clear();
    uniqueModel.clear();
    isRaw = false;
    delete[] iccProfileData;
    // Needed because loading can fail later, and the destructor or the next reset would otherwise
    // free the same buffer again.
    iccProfileData = nullptr;
    iccProfileSize = 0;
    imageTransferFunction.clear();
    exif = ExifInfo();
    source = platform::FileStamp();
    kind = KindNone;
    rawImage.destroy();
    pixmap = QImage();
    prettyPixmap = QImage();
    prettyMapped = false;
    // Neutral display mapping: the full 16-bit range with scale and exponent 1.
    for (int c = 0; c < 3; ++c) {
        prettyMin[c] = 0;
        prettyMax[c] = 65535;
        prettyScale[c] = 1.0;
    }
    prettyExponent = 1.0;
}

void Image::reportProgress(double value) const
{
    if (progressHandler)
        progressHandler(callbackData, value);
}

// Without a handler the answer is false, so work runs to its end.
bool Image::cancelRequested() const
{
    return cancelHandler && cancelHandler(callbackData);
}

// Trims the maker's name first, since a trailing blank could keep the prefix test from matching.
// "ACME " and "ACME X1" become "ACME" and "X1"; a model equal to the maker ends up empty.
void Image::cleanNames()
{
    while (make.endsWith(QLatin1Char(' ')))
        make.chop(1);
    while (model.endsWith(QLatin1Char(' ')))
        model.chop(1);
    if (!make.isEmpty() && model.startsWith(make)) {
        model.remove(0, make.size());
        int blanks = 0;
        while (blanks < model.size() && model.at(blanks) == QLatin1Char(' '))
            ++blanks;
        model.remove(0, blanks);
    }
}

// Opens the file through the same size and regular-file check as the other readers and gives
// libtiff the descriptor instead of the path. Null stands for both a refused file and one libtiff
// rejects.
TIFF* Image::openTiff(const QString& path)
{
    int fd = -1;
    const QByteArray name = QFile::encodeName(path);
    if (platform::openRegularFile(name.constData(), uint64_t(kMaxImageFileSize), &fd) != platform::ReadFileOk)
        return nullptr;
    // TIFFClose closes the descriptor; a failed open leaves it to us.
    TIFF* tif = TIFFFdOpen(fd, name.constData(), "r");
    if (!tif)
        ::close(fd);
    return tif;
}

// LoadNotOpened is returned only for files with an image extension that cannot be opened or are
// shorter than the signature. Failures further on, including a raw file that cannot be read, give
// LoadFailed.
int Image::loadImage(const QString& path, bool autoExposure)
{
    reset();
    bool ok = false;
    if (hasImageExtension(path)) {
        QFile file;
        if (platform::openRegularFile(path, kMaxImageFileSize, &file) != platform::ReadFileOk)
            return LoadNotOpened;
        const QByteArray head = file.read(kSignatureBytes);
        file.close();
        if (head.size() < kSignatureBytes)
            return LoadNotOpened;

        // The byte-order mark of a TIFF, little or big endian. The content decides here, so a TIFF
        // named .jpg still takes this branch.
        if (head.startsWith("II") || head.startsWith("MM")) {
            TIFF* tif = openTiff(path);
            if (tif) {
                ok = loadTiffImage(tif, kExtentGoal, &path);
                if (ok && autoExposure)
                    rawImage.autoExposure(false);
            }
        } else if (head.mid(6, 4) == "JFIF" || head.mid(6, 4) == "Exif") {
            ok = loadOtherImage(path);
            // The result is ignored on purpose of the flow: a JPEG without a complete profile is
            // still loaded, and EXIF data may have been stored even when no profile was found.
            if (ok)
                loadICCProfileFromJPEG(path, &iccProfileSize, &iccProfileData, &exif, &make, &model);
        } else {
            // BMP, PNG and JPEGs starting with some other segment get their pixels only, without
            // EXIF or profile.
            ok = loadOtherImage(path);
        }
    } else {
        qCDebug(lcTrace, "QImage: name '%s'", qPrintable(path.left(path.size() - 4)));
        std::vector<std::string> words;
        words.emplace_back("dcraw");
        for (const QString& word : QString::fromLatin1(kRawOptions).split(QLatin1Char(' ')))
            words.push_back(word.toStdString());
        words.push_back(path.toUtf8().toStdString());
        // Built only once words is complete, because the pointers lead into its strings and
        // growing the vector could move them. The decoder gets 12 arguments: the program name, ten
        // option words and the path.
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);

        dcraw_initCallbacks(this, image_progressCallback, image_isCancelReqCallback, decodeEndProgress);
        dcraw_main(static_cast<int>(words.size()), argv.data(), &rawImage, &exif, kExtentGoal);
        // Unregisters this image so that a later decoder run cannot call back into an object that
        // may be gone.
        dcraw_initCallbacks(nullptr, nullptr, nullptr, 1.0);

        // Success is judged by the raw image having a non-zero type; the names are read from it
        // only then.
        ok = rawImage.type() != 0;
        if (ok) {
            kind = KindRGB;
            make = QString::fromLatin1(rawImage.make());
            model = QString::fromLatin1(rawImage.model());
            uniqueModel = QString::fromLatin1(rawImage.uniqueCameraModel());
            isRaw = true;
        }
    }
    cleanNames();
    return ok ? LoadDone : LoadFailed;
}

// Decodes to 32 bits per pixel and repacks the rows as 8-bit RGB in rawImage. A cancel request
// also ends in false, so loadImage reports it as LoadFailed.
bool Image::loadOtherImage(const QString& path)
{
    QFile file;
    if (platform::openRegularFile(path, kMaxImageFileSize, &file) != platform::ReadFileOk)
        return false;
    QImage image;
    if (platform::decodePicture(&file, kMaxOtherImagePixels, &image) != platform::PictureOk) {
        qCDebug(lcTrace, "Image::loadImage(): image not loaded!");
        return false;
    }
    // 16-bit PNGs arrive as 64-bit images.
    if (image.depth() == 64)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The loop below reads each pixel as a four-byte QRgb, so any other depth has to be refused
    // here.
    if (image.depth() != 32) {
        qCDebug(lcTrace, "Image::loadImage(): wrong image depth!");
        return false;
    }
    kind = KindRGB;
    const int width = image.width();
    const int height = image.height();
    if (!rawImage.setup(static_cast<unsigned int>(width), static_cast<unsigned int>(height), 3, 8, nullptr,
                        nullptr, nullptr, 0, 0))
        return false;
    for (int y = 0; y < height; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* dst = rawImage.scanLine8(y);
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel without padding between them: pixel 2 fills bytes 6, 7 and 8.
            // Alpha is dropped.
            dst[3 * x] = static_cast<uint8_t>(qRed(src[x]));
            dst[3 * x + 1] = static_cast<uint8_t>(qGreen(src[x]));
            dst[3 * x + 2] = static_cast<uint8_t>(qBlue(src[x]));
        }
        // Climbs to decodeEndProgress at the last row, leaving the rest of the scale to later
        // steps.
        reportProgress((y + 1) * decodeEndProgress / height);
        if (cancelRequested())
            return false;
    }
    return true;
}

// Walks the JPEG segments up to the image data, passing EXIF on as it is met and gathering the ICC
// profile, which may be split over several APP2 segments. Returns true only for a complete
// profile; the caller then owns the array and frees it with delete[]. The old pointer in data is
// overwritten, not freed.
bool Image::loadICCProfileFromJPEG(const QString& path, unsigned int* size, unsigned char** data, ExifInfo* exif,
                                   QString* make, QString* model)
{
    std::vector<QByteArray> chunks;
    std::vector<bool> filled;
    size_t filledCount = 0;

    QFile file;
    if (platform::openRegularFile(path, kMaxImageFileSize, &file) == platform::ReadFileOk) {
        const QByteArray soi = file.read(2);
        if (soi.size() == 2 && static_cast<unsigned char>(soi[0]) == kMarkerPrefix
            && static_cast<unsigned char>(soi[1]) == kMarkerSOI) {
            for (;;) {
                const QByteArray marker = file.read(2);
                if (marker.size() < 2)
                    break;
                const unsigned char m0 = static_cast<unsigned char>(marker[0]);
                const unsigned char m1 = static_cast<unsigned char>(marker[1]);
                // Compressed data follows the scan marker and has no length fields, so the walk
                // cannot go on past it.
                if (m0 == kMarkerPrefix && (m1 == kMarkerEOI || m1 == kMarkerSOS))
                    break;
                const QByteArray lengthBytes = file.read(2);
                if (lengthBytes.size() < 2)
                    break;
                // Big endian and counting its own two bytes: 0x01 0x00 means 256, with 254 bytes
                // still to read. A length below 2 would make the remainder negative.
                const int length = (static_cast<unsigned char>(lengthBytes[0]) << 8)
                                   | static_cast<unsigned char>(lengthBytes[1]);
                if (length < 2)
                    break;
                qint64 remaining = length - 2;

                if (m0 == kMarkerPrefix && m1 == kMarkerAPP1 && remaining >= 6) {
                    const QByteArray header = file.read(6);
                    if (header.size() < 6)
                        break;
                    remaining -= 6;
                    if (std::memcmp(header.constData(), kExifHeader, 5) == 0) {
                        const QByteArray payload = file.read(remaining);
                        if (payload.size() < remaining)
                            break;
                        loadExifFromTiffBuffer(exif, reinterpret_cast<const unsigned char*>(payload.constData()),
                                               static_cast<unsigned long>(payload.size()), make, model);
                        // The payload has been read in full, so the file already stands at the
                        // next marker and the seek below must be skipped.
                        continue;
                    }
                } else if (m0 == kMarkerPrefix && m1 == kMarkerAPP2 && length >= kIccMinSegment) {
                    const QByteArray header = file.read(12);
                    if (header.size() < 12)
                        break;
                    remaining -= 12;
                    if (std::memcmp(header.constData(), kIccHeader, 12) == 0) {
                        const QByteArray numbers = file.read(2);
                        if (numbers.size() < 2)
                            break;
                        remaining -= 2;
                        const int sequence = static_cast<unsigned char>(numbers[0]);
                        const int count = static_cast<unsigned char>(numbers[1]);
                        // The first profile segment fixes the number of slots. A count of 0 leaves
                        // the table empty, which finds no slot and ends the walk.
                        if (chunks.empty()) {
                            chunks.resize(static_cast<size_t>(count));
                            filled.resize(static_cast<size_t>(count), false);
                        }
                        const int slotCount = static_cast<int>(chunks.size());
                        int slot = -1;
                        // Sequence numbers start at 1, and a length of exactly 16 would carry no
                        // profile bytes.
                        if (length > kIccMinSegment && sequence >= 1 && sequence <= slotCount) {
                            if (!filled[static_cast<size_t>(sequence - 1)]) {
                                slot = sequence - 1;
                            } else {
                                // A repeated number goes to the first free slot, so three segments
                                // all numbered 1 fill slots 0, 1 and 2 in file order.
                                for (int i = 0; i < count && i < slotCount; ++i)
                                    if (!filled[static_cast<size_t>(i)]) {
                                        slot = i;
                                        break;
                                    }
                            }
                        }
                        if (slot < 0)
                            break;
                        const QByteArray bytes = file.read(remaining);
                        if (bytes.size() < remaining)
                            break;
                        chunks[static_cast<size_t>(slot)] = bytes;
                        filled[static_cast<size_t>(slot)] = true;
                        // Each slot is filled once, so this count reaches the table size exactly
                        // when the profile is complete.
                        if (++filledCount == chunks.size())
                            break;
                        continue;
                    }
                }
                // Skips what is left of a segment; remaining has already been reduced by any
                // header bytes read above.
                if (!file.seek(file.pos() + remaining))
                    break;
            }
        }
        file.close();
    }

    // A profile with a gap is useless, so it is dropped as a whole.
    if (chunks.empty() || filledCount != chunks.size())
        return false;
    size_t total = 0;
    for (const QByteArray& chunk : chunks)
        total += static_cast<size_t>(chunk.size());
    if (total == 0 || !size || !data)
        return false;
    unsigned char* profile = new (std::nothrow) unsigned char[total];
    if (!profile)
        return false;
    size_t at = 0;
    // Joins the chunks in slot order, which may differ from their order in the file.
    for (const QByteArray& chunk : chunks) {
        std::memcpy(profile + at, chunk.constData(), static_cast<size_t>(chunk.size()));
        at += static_cast<size_t>(chunk.size());
    }
    *data = profile;
    *size = static_cast<unsigned int>(total);
    return true;
}

// The decoder's data pointer is the Image itself, while the handler expects that image's own
// callbackData, so the one is exchanged for the other here.
void image_progressCallback(void* data, double value)
{
    const Image* image = static_cast<const Image*>(data);
    if (image && image->progressHandler)
        image->progressHandler(image->callbackData, value);
}

// Polled by the raw decoder; a null image or a missing handler means no cancel.
bool image_isCancelReqCallback(void* data)
{
    const Image* image = static_cast<const Image*>(data);
    if (!image || !image->cancelHandler)
        return false;
    return image->cancelHandler(image->callbackData);
}
