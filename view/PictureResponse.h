#ifndef PICTURERESPONSE_H
#define PICTURERESPONSE_H

#include <functional>
#include <memory>

#include <QImage>
#include <QQuickImageResponse>
#include <QString>

class QQuickTextureFactory;

// The answer of an asynchronous image provider, ended from any thread by the
// function finisher() gives. `finished` is emitted on the response's own
// thread, so never before the engine has connected to it; an end that comes
// after the engine dropped the response is dropped too. A null image ends
// the response with an error, as a provider's null pixmap does.
class PictureResponse : public QQuickImageResponse
{
public:
    // image, and the id named in the error when it is null.
    using Finisher = std::function<void(const QImage& image, const QString& id)>;

    PictureResponse();
    ~PictureResponse() override;

    // Takes the first image handed to it; for any thread, as often as wanted.
    Finisher finisher() const;

    QQuickTextureFactory* textureFactory() const override;
    QString errorString() const override;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

#endif // PICTURERESPONSE_H
