#ifndef CPPCHARTPICTUREPROVIDER_H
#define CPPCHARTPICTUREPROVIDER_H

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>

class QQuickImageResponse;

// The image provider "chartpictures": every chart picture the window shows.
// "image://chartpictures/<path>" (ox_targetInfo::pictureUrl) is the picture at
// <path> inside the templates folder. A path that leads out of the folder, a
// file that is no regular file or too large, and a picture that is no PNG,
// JPEG or BMP within ox_targetInfo::kMaxPicturePixels give the placeholder
// picture instead; none of them is decoded. Pictures are read on
// ox_targetInfo::pictureThreads(), which nobody waits for, so a read that
// never returns (a network folder whose server went away) holds neither the
// window nor its end. The QML engine owns the provider.
class CppChartPictureProvider : public QQuickAsyncImageProvider
{
public:
    CppChartPictureProvider();

    // id: the percent-encoded path in the templates folder; requestedSize is
    // not used. The response ends with picture(id).
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The picture of an id, or the placeholder.
    static QImage picture(const QString& id);
};

#endif // CPPCHARTPICTUREPROVIDER_H
