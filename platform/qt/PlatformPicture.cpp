#include "PlatformPicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSize>

namespace platform {

namespace {

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
const int kPngSignatureSize = 8;
// The first chunk of every PNG: length 13, "IHDR", width, height (big-endian).
const int kPngHeadSize = 24;
const quint32 kPngHeaderLength = 13;
const char kBmpSignature[] = "BM";
// JPEG start of image, then the first marker's prefix.
const char kJpegSignature[] = "\xff\xd8\xff";

quint32 bigEndian32(const QByteArray& bytes, int offset)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// The size the PNG's IHDR gives; invalid when the first chunk is no IHDR.
QSize pngSize(const QByteArray& head)
{
    if (head.size() < kPngHeadSize || bigEndian32(head, 8) != kPngHeaderLength || head.mid(12, 4) != "IHDR")
        return QSize();
    const quint32 width = bigEndian32(head, 16);
    const quint32 height = bigEndian32(head, 20);
    // PNG limits both to 2^31 - 1.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return QSize();
    return QSize(int(width), int(height));
}

} // namespace

QByteArray pictureFormat(const QByteArray& head)
{
    if (head.startsWith(QByteArray(kPngSignature, kPngSignatureSize)))
        return QByteArrayLiteral("png");
    if (head.startsWith(kJpegSignature))
        return QByteArrayLiteral("jpeg");
    if (head.startsWith(kBmpSignature))
        return QByteArrayLiteral("bmp");
    return QByteArray();
}

int decodePicture(QIODevice* device, qint64 maxPixels, QImage* image)
{
    *image = QImage();
    if (!device)
        return PictureNotAPicture;
    const QByteArray head = device->peek(kPngHeadSize);
    const QByteArray format = pictureFormat(head);
    if (format.isEmpty())
        return PictureNotAPicture;
    QImageReader reader(device, format);
    // Only the reader of the format found: none is chosen by content or name.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    const QSize size = format == "png" ? pngSize(head) : reader.size();
    if (!size.isValid())
        return PictureNotAPicture;
    if (qint64(size.width()) * size.height() > maxPixels)
        return PictureTooLarge;
    QImage read = reader.read();
    // What was decoded is what was bounded.
    if (read.isNull() || read.size() != size)
        return PictureNotDecoded;
    image->swap(read);
    return PictureOk;
}

int decodePicture(const QByteArray& bytes, qint64 maxPixels, QImage* image)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        *image = QImage();
        return PictureNotAPicture;
    }
    return decodePicture(&buffer, maxPixels, image);
}

} // namespace platform
