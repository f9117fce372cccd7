// The chart picture provider: pictures inside the templates folder only,
// regular files only, and none above the pixel limit.
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "CppChartPictureProvider.h"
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
    CppChartPictureProvider provider;
    const QString scheme = QStringLiteral("image://chartpictures/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ox_targetInfo info;
        info.fullResFilePath = QString::fromUtf8(c.file);
        // The window gets the provider's address, never a file address.
        const QString url = info.pictureUrl();
        ASSERT_TRUE(url.startsWith(scheme)) << qPrintable(url);
        EXPECT_TRUE(info.makeUIXMLString(true, false, 0, false).contains(QStringLiteral("<targetIcon>") + url));
        QSize size(-5, -5);
        const QImage image = provider.requestImage(url.mid(scheme.size()), &size, QSize());
        EXPECT_EQ(image.size(), c.expected);
        EXPECT_EQ(size, c.expected);
    }
}

} // namespace
