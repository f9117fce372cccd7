#ifndef IMAGE_H
#define IMAGE_H

#include <cstdint>

#include <QImage>
#include <QString>

#include "ExifInfo.h"
#include "PlatformFiles.h"
#include "RawImage.h"
#include "TransferFunction.h"

class QFile;
class QSize;
typedef struct tiff TIFF;

// One loaded shot: pixels, display pictures, camera names, embedded profile, transfer function, EXIF values.
// The display pictures are QImages, so a load may run on any thread; the GUI makes QPixmaps from them.
class Image
{
public:
    typedef bool (*CancelHandler)(void* data);
    typedef void (*ProgressHandler)(void* data, double value);

    // loadImage results.
    enum LoadResult { LoadNotOpened = 0, LoadFailed = 1, LoadDone = 2 };
    // Kind codes: what was read.
    enum Kind { KindNone = 0, KindRGB = 1, KindSeparated = 2, KindLab = 3, KindManyFloat = 4, KindOther = 5 };

    Image();
    // Deep copy; callbacks and callback data start empty.
    Image(const Image& other);
    // Keeps this image's callbacks.
    Image& operator=(Image other);
    ~Image();

    // Exchanges everything but the callbacks and callback data.
    void swap(Image& other) noexcept;

    // Shot files are read through the read gate up to this size.
    static const qint64 kMaxImageFileSize = qint64(4) << 30;
    // Opens a regular file of at most kMaxImageFileSize for reading with libtiff; null when refused.
    static TIFF* openTiff(const QString& path);

    // 0: an image-named file that cannot be read, 1: nothing usable (failed or cancelled), 2: loaded.
    int loadImage(const QString& path, bool autoExposure);
    // Reads an open TIFF (closed here on every path); extentGoal <= 0 keeps the full size.
    bool loadTiffImage(TIFF* tif, int extentGoal, const QString* path);
    // PNG, JPEG and BMP shots of at most this many pixels are decoded
    // (the largest camera sensors give about 150 megapixels).
    static const qint64 kMaxOtherImagePixels = 160 * 1000 * 1000;
    // A PNG, JPEG or BMP of at most kMaxOtherImagePixels (platform::decodePicture)
    // at full size; false for any other content.
    bool loadOtherImage(const QString& path);
    // On success *data is a new[] array of *size bytes owned by the caller.
    static bool loadICCProfileFromJPEG(const QString& path, unsigned int* size, unsigned char** data,
                                       ExifInfo* exif, QString* make, QString* model);
    void getUniqueModel(const QString& path);
    // New transfer function owned by the caller, or null.
    static TransferFunction* createTransferFunction(const QString& path, QString* make, QString* model,
                                                    QSize* size);

    // Display pictures (pixmap, and prettyPixmap for a 16-bit raw decode).
    void createPixmapFromRawImage();
    bool convertToPrettyColor(double* values, int count) const;

    // EXIF readers.
    static bool loadExifFromTiffFile(ExifInfo* exif, QFile* file, unsigned long offset, bool bigEndian);
    static bool loadExifFromIfdBuffer(ExifInfo* exif, const unsigned char* bytes, unsigned long offset,
                                      unsigned long length, bool bigEndian);
    static bool loadExifFromTiffBuffer(ExifInfo* exif, const unsigned char* bytes, unsigned long length,
                                       QString* make, QString* model);
    static bool getStringFromTiffBuf(const unsigned char* bytes, unsigned long count, QString* text);
    static bool getRationalFromTiffBuf(const unsigned char* bytes, bool bigEndian, int count,
                                       ExifInfo::Rational* values);
    static bool getSRationalFromTiffBuf(const unsigned char* bytes, bool bigEndian, int count,
                                        ExifInfo::Rational* values);
    static bool getRationalFromTiffFile(QFile* file, qint64 offset, bool bigEndian, int count,
                                        ExifInfo::Rational* values);
    static bool getSRationalFromTiffFile(QFile* file, qint64 offset, bool bigEndian, int count,
                                         ExifInfo::Rational* values);

    QImage pixmap;
    QImage prettyPixmap;
    bool prettyMapped = false;
    int prettyMin[3] = { 0, 0, 0 };
    int prettyMax[3] = { 65535, 65535, 65535 };
    double prettyScale[3] = { 1.0, 1.0, 1.0 };
    double prettyExponent = 1.0;
    RawImage rawImage;
    QString make;
    QString model;
    QString uniqueModel;
    bool isRaw = false;
    unsigned int iccProfileSize = 0;
    unsigned char* iccProfileData = nullptr;
    TransferFunction imageTransferFunction;
    ExifInfo exif;
    // The version of the file the picture was read from; invalid when the file
    // changed while it was read. Set by the loader's caller.
    platform::FileStamp source;
    double decodeEndProgress = 1.0;
    double pixmapEndProgress = 1.0;
    int kind = 0;
    CancelHandler cancelHandler = nullptr;
    ProgressHandler progressHandler = nullptr;
    void* callbackData = nullptr;

private:
    void reset();
    void cleanNames();
    void reportProgress(double value) const;
    bool cancelRequested() const;
};

void image_progressCallback(void* data, double value);
bool image_isCancelReqCallback(void* data);

#endif
