#ifndef CPPCHARTPICTUREPROVIDER_H
#define CPPCHARTPICTUREPROVIDER_H

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// The image provider "chartpictures": every chart picture the window shows.
// "image://chartpictures/<path>" (ox_targetInfo::pictureUrl) is the picture at
// <path> inside the templates folder. A path that leads out of the folder, a
// file that is no regular file or too large, and a picture of more than
// ox_targetInfo::kMaxPicturePixels give the placeholder picture instead; none
// of them is opened or decoded. The QML engine owns the provider.
class CppChartPictureProvider : public QQuickImageProvider
{
public:
    CppChartPictureProvider();

    // id: the percent-encoded path in the templates folder. size (when given)
    // receives the returned image's size; requestedSize is not used.
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The picture of an id, or the placeholder.
    static QImage picture(const QString& id);
};

#endif // CPPCHARTPICTUREPROVIDER_H
