// TIFF shots: the shot loader's TIFF reader (pixels, embedded profile, transfer
// function, names, EXIF directory) and the display picture made from the pixels.
#include <cstdint>
#include <memory>
#include <string>

#include <QSize>
#include <QString>

#include "FuzzSupport.h"
#include "Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQt();
    const std::string name = fuzz::writeInput(data, size, "shot.tif");
    if (name.empty())
        return 0;
    const QString path = QString::fromStdString(name);
    Image image;
    if (image.loadImage(path, true) == Image::LoadDone)
        image.createPixmapFromRawImage();
    image.getUniqueModel(path);
    QString make;
    QString model;
    QSize shotSize;
    std::unique_ptr<TransferFunction> transfer(Image::createTransferFunction(path, &make, &model, &shotSize));
    return 0;
}
