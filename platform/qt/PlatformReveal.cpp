/*
 * Asks a file manager on the session bus to show a file, with the desktop's URL opener as the
 * second way. fileManagerOnBus picks the way; the request itself is asynchronous, so its failure
 * is handled later in a lambda that holds its own copies of the folder URL and the callback.
 */
#include "PlatformReveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

const char kFileManagerService[] = "org.freedesktop.FileManager1";
const char kFileManagerPath[] = "/org/freedesktop/FileManager1";
const char kFileManagerInterface[] = "org.freedesktop.FileManager1";
const char kShowItems[] = "ShowItems";

// A file manager counts when it is running or when the bus can start it on demand. Both questions
// are blocking calls to the bus daemon, not to the file manager.
bool fileManagerOnBus(QDBusConnection& bus)
{
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return false;
    const QString service = QLatin1String(kFileManagerService);
    const QDBusReply<bool> running = daemon->isServiceRegistered(service);
    if (running.isValid() && running.value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

} // namespace

namespace platform {

void revealFile(const QString& path, const std::function<void()>& notShown)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // The path is made absolute because another process reads the URL, and its working directory
    // may differ.
    const QUrl fileUrl = QUrl::fromLocalFile(info.absoluteFilePath());
    const QUrl folderUrl = QUrl::fromLocalFile(info.absolutePath());

    QDBusConnection bus = QDBusConnection::sessionBus();
    QCoreApplication* app = QCoreApplication::instance();
    if (app && bus.isConnected() && fileManagerOnBus(bus)) {
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kFileManagerService),
                                                           QLatin1String(kFileManagerPath),
                                                           QLatin1String(kFileManagerInterface),
                                                           QLatin1String(kShowItems));
        // The URLs to show and a start-up notification id (none).
        call << QStringList(fileUrl.toString(QUrl::FullyEncoded)) << QString();
        // app is both parent and context: the watcher is freed with it, and the lambda does not
        // run once app is gone.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), app);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, app,
                         [folderUrl, notShown](QDBusPendingCallWatcher* done) {
                             // The order matters: the folder is opened only after an error, and
                             // notShown runs only if that fails too.
                             if (done->isError() && !QDesktopServices::openUrl(folderUrl) && notShown)
                                 notShown();
                             // Deletion is deferred because the watcher is still emitting the
                             // signal.
                             done->deleteLater();
                         });
        return;
    }
    if (!QDesktopServices::openUrl(folderUrl) && notShown)
        notShown();
}

} // namespace platform
