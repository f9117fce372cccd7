/*
 * Carries one picture from any thread to the image response the engine holds. The response and its
 * finishers share one State, whose mutex guards its fields; the first finisher call stores the
 * picture and posts the finished signal, after which the engine can fetch the texture or the
 * error.
 */
#include "PictureResponse.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QQuickTextureFactory>

struct PictureResponse::State
{
    QMutex mutex;
    bool ended = false;
    QImage image;
    QString error;
    PictureResponse* response = nullptr;
};

PictureResponse::PictureResponse()
    : m_state(std::make_shared<State>())
{
    m_state->response = this;
}

PictureResponse::~PictureResponse()
{
    // Waits out a finisher that is just posting; later ones find null and post nothing.
    QMutexLocker lock(&m_state->mutex);
    m_state->response = nullptr;
}

PictureResponse::Finisher PictureResponse::finisher() const
{
    std::shared_ptr<State> state = m_state;
    return [state](const QImage& image, const QString& id) {
        QMutexLocker lock(&state->mutex);
        // A second call must not replace an image the engine may be reading.
        if (state->ended)
            return;
        state->ended = true;
        state->image = image;
        if (image.isNull())
            state->error = QStringLiteral("Failed to get image from provider: %1").arg(id);
        // Posted while the response cannot go: it is delivered only if the response is still there.
        if (PictureResponse* response = state->response)
            QMetaObject::invokeMethod(response, [response]() { emit response->finished(); }, Qt::QueuedConnection);
    };
}

QQuickTextureFactory* PictureResponse::textureFactory() const
{
    QMutexLocker lock(&m_state->mutex);
    return QQuickTextureFactory::textureFactoryForImage(m_state->image);
}

QString PictureResponse::errorString() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->error;
}
