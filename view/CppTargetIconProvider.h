#ifndef CPPTARGETICONPROVIDER_H
#define CPPTARGETICONPROVIDER_H

#include <QCache>
#include <QPixmap>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// The image provider "targets": "image://targets/<job name>.<target index>"
// shows that target's picture of the job of that display name. Pictures are
// scaled down to icon size once per job, target, picture file and the file's
// time, and kept. The QML engine owns the provider and calls it on the GUI
// thread.
class CppTargetIconProvider : public QQuickImageProvider
{
public:
    // Icons are scaled to fit this box; smaller pictures stay as they are.
    static const QSize c_iconBox;

    CppTargetIconProvider();

    // id: job display name, "." and target index. size (when given) receives
    // the returned pixmap's size; requestedSize is not used.
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Splits id at its last ".": the job name before it and the index after
    // it (0 when it is no decimal number or there is no ".").
    static void splitId(const QString& id, QString& jobName, int& targetIndex);

    // Icons made since construction (cache misses), for the tests.
    int iconsMade() const { return m_iconsMade; }

private:
    QCache<QString, QPixmap> m_icons;
    int m_iconsMade = 0;
};

#endif // CPPTARGETICONPROVIDER_H
