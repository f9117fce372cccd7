// The target icon provider: ids, the wrong-image picture, icon size, the
// icon cache that follows the picture file, and pictures read where neither
// the window nor its end waits for them.
#include <memory>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "CppTargetIconProvider.h"
#include "HungMount.h"
#include "ManageTestSupport.h"
#include "OstrelQt.h"
#include "ox_Application.h"

namespace {

const int kWaitMs = 60000;

// The icon the provider gives for id; error receives the response's error text.
QImage icon(CppTargetIconProvider& provider, const QString& id, QString* error = nullptr)
{
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(10, 10)));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    EXPECT_TRUE(finished.wait(kWaitMs));
    if (error)
        *error = response->errorString();
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    return texture ? texture->image() : QImage();
}

TEST(CppTargetIconProvider, IdsSplitAtTheLastDot)
{
    struct Case
    {
        const char* id;
        const char* job;
        int index;
    };
    const Case cases[] = {
        { "Studio.1", "Studio", 1 }, { "Studio", "Studio", 0 },     { "Studio 1.5.2", "Studio 1.5", 2 },
        { "Studio.x", "Studio", 0 }, { ".3", "", 3 },               { "Studio.", "Studio", 0 },
        { "", "", 0 },               { "A.b.12", "A.b", 12 },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        QString job;
        int index = -1;
        CppTargetIconProvider::splitId(QLatin1String(k.id), job, index);
        EXPECT_EQ(job, QLatin1String(k.job));
        EXPECT_EQ(index, k.index);
    }
}

class TargetIcons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::resetDataFolder();
        mgtest::writePicture(QStringLiteral("Targets/small.png"), QSize(120, 80));
        mgtest::writePicture(QStringLiteral("Targets/large.png"), QSize(2000, 1000));
        mgtest::writeJob(QStringLiteral("Studio"), { { QStringLiteral("Small"), QStringLiteral("Targets/small.png") },
                                                     { QStringLiteral("Large"), QStringLiteral("Targets/large.png") } });
        OstrelSingleton.init(QStringLiteral("/usr/bin/OstrelRAW"));
    }
    void TearDown() override { OstrelSingleton.shutdown(); }

    CppTargetIconProvider provider;
};

TEST_F(TargetIcons, JobTargetsAndTheWrongImage)
{
    struct Case
    {
        const char* id;
        QSize expected;
    };
    const Case cases[] = {
        { "Studio", QSize(120, 80) },        // target 0
        { "Studio.0", QSize(120, 80) },
        { "Studio.1", QSize(512, 256) },     // scaled down into the icon box
        { "Studio.zero", QSize(120, 80) },
        { "Studio.-1", QSize(120, 80) },     // the current target
        { ".1", QSize(100, 50) },            // the wrong-image picture
        { "Nobody.0", QSize(100, 50) },
        { "Studio.7", QSize(0, 0) },         // no such target
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        QString error;
        EXPECT_EQ(icon(provider, QLatin1String(k.id), &error).size(), k.expected);
        // No picture at all is an error, so that the pages show their stand-in.
        EXPECT_EQ(error.isEmpty(), k.expected.isValid() && !k.expected.isEmpty()) << qPrintable(error);
        EXPECT_EQ(icon(provider, QLatin1String(k.id)).size(), k.expected);
    }
}

TEST_F(TargetIcons, IconsAreMadeOncePerPictureFileAndTime)
{
    icon(provider, QStringLiteral("Studio.1"));
    const int made = provider.iconsMade();
    for (int i = 0; i < 5; ++i)
        icon(provider, QStringLiteral("Studio.1"));
    EXPECT_EQ(provider.iconsMade(), made);

    // A new picture in the same file is picked up.
    mgtest::writePicture(QStringLiteral("Targets/large.png"), QSize(1000, 1000));
    QFile picture(ox_Application::templatesDirPath() + QStringLiteral("/Targets/large.png"));
    ASSERT_TRUE(picture.open(QIODevice::ReadWrite));
    ASSERT_TRUE(picture.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    picture.close();
    EXPECT_EQ(icon(provider, QStringLiteral("Studio.1")).size(), QSize(256, 256));
    EXPECT_EQ(provider.iconsMade(), made + 1);
}

// The window's pages asking for the icon of a chart picture on a folder whose
// server stopped answering: the page is made at once, another job's icon
// asked for while that read waits still comes, and the engine goes at once
// (as at Quit).
TEST_F(TargetIcons, PictureThatHangsHoldsNeitherTheWindowNorOtherIcons)
{
    const QString templates = ox_Application::templatesDirPath() + QLatin1Char('/');
    testsupport::HungMount mount(QFile::encodeName(templates + QStringLiteral("Targets/hung")).toStdString(),
                                 "chart.png", 4096, 120);
    if (!mount.ok())
        GTEST_SKIP() << "no FUSE mount here (needs root and /dev/fuse)";
    OstrelSingleton.shutdown();
    mgtest::writeJob(QStringLiteral("Hung"), { { QStringLiteral("Far"), QStringLiteral("Targets/hung/chart.png") } });
    OstrelSingleton.init(QStringLiteral("/usr/bin/OstrelRAW"));

    QElapsedTimer timer;
    timer.start();
    qint64 made = 0;
    {
        QQmlEngine engine;
        engine.addImageProvider(QStringLiteral("targets"), new CppTargetIconProvider);
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.0\n"
                          "Item {\n"
                          "  property Image far: Image { asynchronous: true; source: \"image://targets/Hung.0\" }\n"
                          "  property Image near: Image { asynchronous: true }\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QObject> page(component.create());
        made = timer.elapsed();
        ASSERT_TRUE(page) << qPrintable(component.errorString());
        QObject* far = page->property("far").value<QObject*>();
        QObject* near = page->property("near").value<QObject*>();
        ASSERT_TRUE(far && near);

        // The event loop runs on while the read waits.
        QElapsedTimer waiting;
        waiting.start();
        bool reading = false;
        while (!reading && waiting.elapsed() < kWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            reading = mount.waitForRead(50);
        }
        ASSERT_TRUE(reading);
        near->setProperty("source", QStringLiteral("image://targets/Studio.0"));
        QSignalSpy status(near, SIGNAL(statusChanged(QQuickImageBase::Status)));
        while (near->property("status").toInt() == 2 /* Loading */)
            ASSERT_TRUE(status.wait(kWaitMs));
        EXPECT_EQ(near->property("sourceSize").toSize(), QSize(120, 80));
        EXPECT_EQ(far->property("status").toInt(), 2);
        timer.restart();
    }
    EXPECT_LT(made, 30000);
    EXPECT_LT(timer.elapsed(), 30000);
}

} // namespace
