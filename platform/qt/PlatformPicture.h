#pragma once

#include <QByteArray>
#include <QtGlobal>

class QIODevice;
class QImage;

// The one gate for pictures decoded from the user's files: only PNG, JPEG and
// BMP, told by their first bytes and read by that format's reader alone, and
// only when the picture itself (for PNG its IHDR) is within a pixel bound.
// SVG, ICO and every other format Qt could read are refused: they may name
// other files or hold a picture larger than their header says.
namespace platform {

enum PictureResult : int {
    PictureOk = 0,
    PictureNotAPicture = 1,  // no PNG, JPEG or BMP, or a header without a size
    PictureTooLarge = 2,     // more pixels than the bound
    PictureNotDecoded = 3    // the reader failed (damaged or cut short)
};

// The reader format of a picture's first bytes: "png", "jpeg" or "bmp";
// empty for anything else.
QByteArray pictureFormat(const QByteArray& head);

// Decodes the picture that device (open for reading, at its start) holds
// into image when it has at most maxPixels pixels; image is null otherwise.
int decodePicture(QIODevice* device, qint64 maxPixels, QImage* image);
int decodePicture(const QByteArray& bytes, qint64 maxPixels, QImage* image);

} // namespace platform
