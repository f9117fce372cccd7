#ifndef CPPTARGETICONPROVIDER_H
#define CPPTARGETICONPROVIDER_H

#include <memory>

#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>

class QQuickImageResponse;

// The image provider "targets": "image://targets/<job name>.<target index>"
// shows that target's picture of the job of that display name. Pictures are
// scaled down to icon size once per job, target, picture file and the file's
// time, and kept. What an icon needs of its job is taken on the GUI thread;
// the picture is read and scaled on ox_targetInfo::pictureThreads(), which
// nobody waits for, so a picture file whose reads never return holds neither
// the window nor its end. The QML engine owns the provider.
class CppTargetIconProvider : public QQuickAsyncImageProvider
{
public:
    // Icons are scaled to fit this box; smaller pictures stay as they are.
    static const QSize c_iconBox;

    CppTargetIconProvider();

    // id: job display name, "." and target index; requestedSize is not used.
    // For any thread; the application's event loop takes the job's data.
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // Splits id at its last ".": the job name before it and the index after
    // it (0 when it is no decimal number or there is no ".").
    static void splitId(const QString& id, QString& jobName, int& targetIndex);

    // Icons made since construction (cache misses), for the tests.
    int iconsMade() const;

    struct Icons;

private:
    // Shared with reads that may end after the provider.
    std::shared_ptr<Icons> m_icons;
};

#endif // CPPTARGETICONPROVIDER_H
