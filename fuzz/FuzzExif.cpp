// EXIF readers of the shot loader: the TIFF-structured EXIF block (as JPEG APP1
// carries it), an EXIF directory read from a file, and the JPEG segment walk that
// collects EXIF and the ICC profile.
#include <cstdint>
#include <string>

#include <QFile>
#include <QString>

#include "FuzzSupport.h"
#include "Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    ExifInfo exif;
    QString make;
    QString model;
    Image::loadExifFromTiffBuffer(&exif, data, static_cast<unsigned long>(size), &make, &model);
    if (size >= 8)
        Image::loadExifFromIfdBuffer(&exif, data, data[4] | (data[5] << 8), static_cast<unsigned long>(size),
                                     data[0] == 'M');

    const std::string name = fuzz::writeInput(data, size, "shot.jpg");
    if (name.empty())
        return 0;
    const QString path = QString::fromStdString(name);
    unsigned int iccSize = 0;
    unsigned char* icc = nullptr;
    if (Image::loadICCProfileFromJPEG(path, &iccSize, &icc, &exif, &make, &model))
        delete[] icc;
    QFile file(path);
    if (size >= 8 && file.open(QIODevice::ReadOnly))
        Image::loadExifFromTiffFile(&exif, &file, data[4] | (data[5] << 8), data[0] == 'M');
    return 0;
}
