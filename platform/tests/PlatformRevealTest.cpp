// Revealing a file: the file manager's D-Bus call with the file's URL (a file
// manager of the test's own on a private session bus), and the folder opened
// through the desktop services without one or when the call fails.
#include "PlatformReveal.h"

#include <cstdlib>
#include <memory>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The fake registers under this name and path, so the code under test finds it as it would a
// desktop's file manager.
const char kService[] = "org.freedesktop.FileManager1";
const char kPath[] = "/org/freedesktop/FileManager1";

// Created on first use and removed at program exit, after TearDown has ended the daemon whose
// socket lies inside.
QTemporaryDir& tempRoot()
{
    static QTemporaryDir dir;
    return dir;
}

// A session bus of the tests' own: no service files, so nothing is activated.
const char kBusConfig[] = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen>"
                          "<auth>EXTERNAL</auth><policy context=\"default\">"
                          "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                          "<allow own=\"*\"/></policy></busconfig>\n";

// Starts the private bus before any connection is made, then the application.
class BusEnvironment : public ::testing::Environment
{
public:
    // The order matters: the address must be in the environment before the application or a test
    // opens the session bus, or they would reach the user's own bus or none.
    void SetUp() override
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        ASSERT_FALSE(program.isEmpty()) << "dbus-daemon is missing (Debian package dbus-daemon; ./test.sh installs it)";
        const QString config = tempRoot().path() + QStringLiteral("/bus.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString::fromLatin1(kBusConfig).arg(tempRoot().path()).toUtf8());
        // QFile buffers its writes, so without the close the daemon could read an incomplete
        // configuration.
        file.close();
        daemon_.reset(new QProcess);
        // With --nofork the daemon stays the direct child, so kill() in TearDown reaches it; the
        // address goes to its standard output, which is read below.
        daemon_->start(program, { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                  QStringLiteral("--print-address=1") });
        ASSERT_TRUE(daemon_->waitForStarted(10000));
        // Waits for a whole line, since a partial read would give a cut address; each wait has its
        // own 10 s.
        while (!daemon_->canReadLine())
            ASSERT_TRUE(daemon_->waitForReadyRead(10000)) << "dbus-daemon gave no address";
        address = QString::fromUtf8(daemon_->readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        // QGuiApplication keeps references to argc and argv, so they must outlive this method.
        static int argc = 1;
        static char name[] = "platform_reveal_tests";
        static char* argv[] = { name, nullptr };
        app_.reset(new QGuiApplication(argc, argv));
    }
    void TearDown() override
    {
        // The application goes first, while the bus it may be connected to still runs. The daemon
        // pointer is null when SetUp stopped early.
        app_.reset();
        if (daemon_) {
            daemon_->kill();
            daemon_->waitForFinished(10000);
        }
    }

    static QString address;

private:
    std::unique_ptr<QProcess> daemon_;
    std::unique_ptr<QGuiApplication> app_;
};
QString BusEnvironment::address;
::testing::Environment* const kBus = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

// The file manager's interface as the desktop offers it; it can be told to fail.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // When set, ShowItems answers with a D-Bus error but still emits shown.
    bool fail = false;
public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        if (fail)
            sendErrorReply(QDBusError::Failed, QStringLiteral("no window"));
        emit shown(uris, startupId);
    }
signals:
    void shown(const QStringList& uris, const QString& startupId);
};

// Receives the addresses handed to the desktop services.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url)
    {
        // Stored before the signal, so a test woken by opened finds the address in the list.
        urls << url;
        emit opened();
    }
signals:
    void opened();
};

// Takes over the file scheme of the desktop services, so no real folder window opens. The fake
// file manager is absent until a test calls offerFileManager, which lets a test cover both cases.
class Reveal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Qt calls the slot by its name, so "open" must remain a slot that takes one QUrl.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The flag is set last in offerFileManager, so a registration that failed halfway is not
        // undone here. The inner scope drops the connection object before the disconnect, which
        // closes the connection once no reference is left.
        if (registered) {
            QDBusConnection fm(QStringLiteral("fake-file-manager"));
            fm.unregisterObject(QLatin1String(kPath));
            fm.unregisterService(QLatin1String(kService));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    }

    // The fake file manager on a connection of its own.
    void offerFileManager()
    {
        // A separate connection sends the call through the daemon, as it would go to another
        // process.
        QDBusConnection fm = QDBusConnection::connectToBus(BusEnvironment::address, QStringLiteral("fake-file-manager"));
        ASSERT_TRUE(fm.isConnected());
        // The object comes before the service name: whoever sees the name can then call the object
        // at once.
        ASSERT_TRUE(fm.registerObject(QLatin1String(kPath), &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(fm.registerService(QLatin1String(kService)));
        registered = true;
    }

    QString file(const QString& name)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir;
    FakeFileManager manager;
    UrlCatcher catcher;
    bool registered = false;
};

TEST_F(Reveal, FileManagerGetsTheUrlOfTheFile)
{
    offerFileManager();
    // Quotes, backslash, hash, blank and a non-ASCII letter reach it as the same file.
    const QString path = file(QStringLiteral("Report \"A\" \\ #1 \u00e9.pdf"));
    // The spy must exist before the call, or a signal emitted during it would be lost.
    QSignalSpy shown(&manager, &FakeFileManager::shown);
    platform::revealFile(path);
    // The signal may already have come inside revealFile; wait() alone would then look for a
    // second one and time out.
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    const QStringList uris = shown.first().at(0).toStringList();
    ASSERT_EQ(uris.size(), 1);
    // Strict parsing rejects characters that should have been encoded, where the tolerant mode
    // would quietly repair them.
    const QUrl url(uris.first(), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << qPrintable(uris.first());
    EXPECT_EQ(url.scheme(), QStringLiteral("file"));
    EXPECT_EQ(url.toLocalFile(), path);
    // A bare # would start the URL's fragment and cut the file name short at that point.
    EXPECT_FALSE(uris.first().contains(QLatin1Char('#')));
    EXPECT_FALSE(uris.first().contains(QLatin1Char('"')));
    EXPECT_TRUE(shown.first().at(1).toString().isEmpty());
    // Gives a folder opening that was merely queued the chance to show up before the list is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(catcher.urls.isEmpty());
}

TEST_F(Reveal, FolderIsOpenedWithoutAFileManagerOrWhenItFails)
{
    const QString path = file(QStringLiteral("profile #2.dcp"));
    platform::revealFile(path);
    // Checked without waiting: with no file manager on the bus, the folder must be opened before
    // revealFile returns.
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first().toLocalFile(), dir.path());

    offerFileManager();
    manager.fail = true;
    QSignalSpy opened(&catcher, &UrlCatcher::opened);
    platform::revealFile(path);
    // The fake lives in this thread and answers while events are processed, so the error and the
    // folder opening that follows it arrive during this wait.
    ASSERT_TRUE(opened.wait(10000));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls.at(1).toLocalFile(), dir.path());

    // An empty path does nothing.
    platform::revealFile(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(catcher.urls.size(), 2);
}

} // namespace

#include "PlatformRevealTest.moc"
