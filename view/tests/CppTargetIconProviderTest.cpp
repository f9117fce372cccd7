// The target icon provider: ids, the wrong-image picture, icon size and the
// icon cache that follows the picture file.
#include <QDateTime>
#include <QFile>
#include <QPixmap>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "CppTargetIconProvider.h"
#include "ManageTestSupport.h"
#include "OstrelQt.h"
#include "ox_Application.h"

namespace {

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
        QSize size(-5, -5);
        const QPixmap pixmap = provider.requestPixmap(QLatin1String(k.id), &size, QSize(10, 10));
        EXPECT_EQ(pixmap.size(), k.expected);
        EXPECT_EQ(size, k.expected);
        EXPECT_EQ(provider.requestPixmap(QLatin1String(k.id), nullptr, QSize()).size(), k.expected);
    }
}

TEST_F(TargetIcons, IconsAreMadeOncePerPictureFileAndTime)
{
    provider.requestPixmap(QStringLiteral("Studio.1"), nullptr, QSize());
    const int made = provider.iconsMade();
    for (int i = 0; i < 5; ++i)
        provider.requestPixmap(QStringLiteral("Studio.1"), nullptr, QSize());
    EXPECT_EQ(provider.iconsMade(), made);

    // A new picture in the same file is picked up.
    mgtest::writePicture(QStringLiteral("Targets/large.png"), QSize(1000, 1000));
    QFile picture(ox_Application::templatesDirPath() + QStringLiteral("/Targets/large.png"));
    ASSERT_TRUE(picture.open(QIODevice::ReadWrite));
    ASSERT_TRUE(picture.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    picture.close();
    EXPECT_EQ(provider.requestPixmap(QStringLiteral("Studio.1"), nullptr, QSize()).size(), QSize(256, 256));
    EXPECT_EQ(provider.iconsMade(), made + 1);
}

} // namespace
