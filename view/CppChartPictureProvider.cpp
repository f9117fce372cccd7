#include "CppChartPictureProvider.h"

#include <memory>

#include <QMutex>
#include <QMutexLocker>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QRunnable>
#include <QThreadPool>
#include <QUrl>

#include "ox_targetInfo.h"

// The resources of the view library (a static library: initialised by name).
static void initChartPictureResources() { Q_INIT_RESOURCE(view_images); }

namespace {

const char kPlaceholder[] = ":/images/missing-target.png";
const int kPictureThreads = 2;

// Never destroyed, so that no exit waits for a read that does not return.
QThreadPool& pictureThreads()
{
    static QThreadPool* pool = [] {
        QThreadPool* threads = new QThreadPool;
        threads->setMaxThreadCount(kPictureThreads);
        return threads;
    }();
    return *pool;
}

// What a read hands to its response; the response may be gone first.
struct PictureState
{
    QMutex mutex;
    QImage image;
    QQuickImageResponse* response = nullptr;
};

class PictureResponse : public QQuickImageResponse
{
public:
    explicit PictureResponse(const QString& id)
        : m_state(std::make_shared<PictureState>())
    {
        m_state->response = this;
        std::shared_ptr<PictureState> state = m_state;
        pictureThreads().start(QRunnable::create([state, id]() {
            const QImage image = CppChartPictureProvider::picture(id);
            QMutexLocker lock(&state->mutex);
            state->image = image;
            if (state->response)
                emit state->response->finished();
        }));
    }

    ~PictureResponse() override
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->response = nullptr;
    }

    QQuickTextureFactory* textureFactory() const override
    {
        QMutexLocker lock(&m_state->mutex);
        return QQuickTextureFactory::textureFactoryForImage(m_state->image);
    }

private:
    std::shared_ptr<PictureState> m_state;
};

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
    return new PictureResponse(id);
}
