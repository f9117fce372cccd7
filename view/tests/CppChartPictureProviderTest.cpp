// The chart picture provider: pictures inside the templates folder only,
// regular files only, none above the pixel limit, and read where no end of
// the window waits for them.
#include <memory>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "CppChartPictureProvider.h"
#include "HungMount.h"
#include "ManageTestSupport.h"
#include "PictureBomb.h"
#include "ox_Application.h"
#include "ox_targetInfo.h"

namespace {

TEST(CppChartPictureProvider, OnlyPicturesInsideTheTemplatesFolderWithinTheLimit)
{
    ctltest::resetDataFolder();
    const QString templates = ox_Application::templatesDirPath() + QLatin1Char('/');
    mgtest::writePicture(QStringLiteral("Targets/cc & co #1.png"), QSize(120, 80));
    mgtest::writePicture(QStringLiteral("../outside.png"), QSize(30, 20));
    ASSERT_TRUE(
        ctltest::writeFile(templates + QStringLiteral("Targets/bomb.png"), testsupport::pictureBomb(8000, 8000)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(templates + QStringLiteral("Targets/fifo.png")).constData(), 0600), 0);
    ASSERT_TRUE(
        QFile::link(templates + QStringLiteral("../outside.png"), templates + QStringLiteral("Targets/link.png")));
    const QSize placeholder = QImage(QStringLiteral(":/images/missing-target.png")).size();
    ASSERT_TRUE(placeholder.isValid());

    struct Case {
        const char* file;  // as a job's TargetFullResFilePath holds it
        QSize expected;
    };
    const Case cases[] = {
        { "Targets/cc & co #1.png", QSize(120, 80) },
        { "../outside.png", placeholder },     // out of the templates folder
        { "Targets/link.png", placeholder },   // a link out of it
        { "Targets/fifo.png", placeholder },   // no regular file
        { "Targets/bomb.png", placeholder },   // 64 megapixels
        { "Targets/missing.png", placeholder },
        { "", placeholder },
    };
    const QString scheme = QStringLiteral("image://chartpictures/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ox_targetInfo info;
        info.fullResFilePath = QString::fromUtf8(c.file);
        // The window gets the provider's address, never a file address.
        const QString url = info.pictureUrl();
        ASSERT_TRUE(url.startsWith(scheme)) << qPrintable(url);
        EXPECT_TRUE(info.makeUIXMLString(true, false, 0, false).contains(QStringLiteral("<targetIcon>") + url));
        EXPECT_EQ(CppChartPictureProvider::picture(url.mid(scheme.size())).size(), c.expected);
    }
}

// A QML Image of the provider's address: a picture shows, and an engine
// whose picture lies on a folder whose server stopped answering goes at
// once (as at Quit), its read left to end on its own.
TEST(CppChartPictureProvider, PicturesAreReadWhereNoEndWaitsForThem)
{
    ctltest::resetDataFolder();
    const QString templates = ox_Application::templatesDirPath() + QLatin1Char('/');
    mgtest::writePicture(QStringLiteral("Targets/cc.png"), QSize(120, 80));
    testsupport::HungMount mount(QFile::encodeName(templates + QStringLiteral("Targets/hung")).toStdString(),
                                 "chart.png", 4096);
    struct Case {
        const char* file;
        bool hangs;
    };
    const Case cases[] = { { "Targets/cc.png", false }, { "Targets/hung/chart.png", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.hangs && !mount.ok()) {
            GTEST_SKIP() << "no FUSE mount here (needs root and /dev/fuse)";
        }
        ox_targetInfo info;
        info.fullResFilePath = QString::fromUtf8(c.file);
        // Neither the making of the picture (as the pages ask for it) nor the end of the engine waits.
        QElapsedTimer timer;
        timer.start();
        qint64 waited = 0;
        {
            QQmlEngine engine;
            engine.addImageProvider(QStringLiteral("chartpictures"), new CppChartPictureProvider);
            QQmlComponent component(&engine);
            component.setData("import QtQuick 2.0\nImage { asynchronous: true; source: \"" +
                                  info.pictureUrl().toUtf8() + "\" }",
                              QUrl());
            std::unique_ptr<QObject> image(component.create());
            waited = timer.elapsed();
            ASSERT_TRUE(image) << qPrintable(component.errorString());
            if (c.hangs) {
                ASSERT_TRUE(mount.waitForRead(60000));
            } else {
                QSignalSpy status(image.get(), SIGNAL(statusChanged(QQuickImageBase::Status)));
                while (image->property("status").toInt() == 2 /* Loading */)
                    ASSERT_TRUE(status.wait(60000));
                EXPECT_EQ(image->property("sourceSize").toSize(), QSize(120, 80));
            }
            timer.restart();
        }
        EXPECT_LT(waited, 30000);
        EXPECT_LT(timer.elapsed(), 30000);
    }
}

} // namespace
