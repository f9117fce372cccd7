#include "CppChartPictureProvider.h"

#include <QRunnable>
#include <QThreadPool>
#include <QUrl>

#include "PictureResponse.h"
#include "ox_targetInfo.h"

// The resources of the view library (a static library: initialised by name).
static void initChartPictureResources() { Q_INIT_RESOURCE(view_images); }

namespace {

const char kPlaceholder[] = ":/images/missing-target.png";

} // namespace

CppChartPictureProvider::CppChartPictureProvider()
{
    initChartPictureResources();
}

QImage CppChartPictureProvider::picture(const QString& id)
{
    // The engine hands the id over partly decoded; what is left encoded is decoded here.
    const QString relative = QUrl::fromPercentEncoding(id.toUtf8());
    const QString path = ox_targetInfo::picturePathInTemplates(relative);
    QImage image = path.isEmpty() ? QImage() : ox_targetInfo::readPictureFile(path);
    if (image.isNull())
        image = QImage(QString::fromLatin1(kPlaceholder));
    return image;
}

QQuickImageResponse* CppChartPictureProvider::requestImageResponse(const QString& id, const QSize&)
{
    PictureResponse* response = new PictureResponse;
    const PictureResponse::Finisher finish = response->finisher();
    ox_targetInfo::pictureThreads().start(QRunnable::create([finish, id]() { finish(picture(id), id); }));
    return response;
}
