#include "PlatformDisplayProfile.h"
#include "PlatformFileNames.h"
#include "PlatformPaths.h"
#include "PlatformSaveFile.h"

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "CmsProfile.h"
#include "CmsTags.h"

// Qt keeps process-lifetime allocations; Qt tests run without leak checks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class platform_Qt : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        qputenv("HOME", QFile::encodeName(mDir.path() + "/home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(mDir.path() + "/data"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mDir.path()));
    }
    QTemporaryDir mDir;
};

TEST_F(platform_Qt, JobFoldersAreCreatedWithAllParents)
{
    const QString base = mDir.path() + "/data/Korvelmark Jobs/Jobs OstrelRAW/";
    EXPECT_EQ(platform::jobsBaseFolderPath(), base);
    ASSERT_TRUE(platform::createJobFolders());
    const QString expected[] = {base + "Jobs/", base + "Templates/Targets/", base + "Templates/Film Curves/",
                                base + "Templates/Illuminants/", base + "Templates/Sets/",
                                base + "Templates/References/"};
    const QString got[] = {platform::jobsFolderPath(), platform::targetsFolderPath(),
                           platform::filmCurvesFolderPath(), platform::illuminantsFolderPath(),
                           platform::setsFolderPath(), platform::referencesFolderPath()};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        EXPECT_EQ(got[i], expected[i]);
        EXPECT_TRUE(QFileInfo(expected[i]).isDir());
    }
    EXPECT_EQ(platform::dcpFolderPath(), mDir.path() + "/data/OstrelRAW/CameraProfiles/");
    EXPECT_EQ(platform::userIccFolderPath(), mDir.path() + "/data/icc/");
    EXPECT_EQ(platform::privateWorkFolderPath(), mDir.path() + "/tmpostrel/");
}

TEST_F(platform_Qt, WorkFolderSymlinkIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(mDir.path() + "/other"));
    ASSERT_TRUE(QFile::link(mDir.path() + "/other", mDir.path() + "/tmpostrel"));
    QString error;
    EXPECT_TRUE(platform::privateWorkFolderPath(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(platform_FileNames, NamesThatBecomeFileNames)
{
    struct Case {
        QString name;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("Job 1"), true},
        {QStringLiteral("Ünïcødé ✓"), true},
        {QStringLiteral(".hidden"), true},
        {QStringLiteral("..."), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QString(QLatin1String("a\0b", 3)), false},
        {QStringLiteral("tab\there"), false},
        {QStringLiteral("line\n"), false},
        {QString(QChar(0x7F)), false},
        {QString(QChar(0x85)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(platform::isValidFileName(c.name), c.valid);
    }
}

TEST_F(platform_Qt, SaveFileKeepsTheOldFileOnFailure)
{
    const QString path = mDir.path() + "/f.xml";
    ASSERT_TRUE(platform::saveFileAtomically(path, QByteArray("old")));
    QString error;
    EXPECT_FALSE(platform::saveFileAtomically(
        path,
        [](QIODevice& out) {
            out.write("partial");
            return false;
        },
        &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.xml")});
    EXPECT_FALSE(platform::saveFileAtomically(mDir.path() + "/missing/f.xml", QByteArray("x"), &error));
}

TEST(platform_DisplayProfile, WithoutX11TheDisplayIsSrgb)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    EXPECT_TRUE(platform::x11RootIccProfile().isEmpty());
    const QByteArray bytes = platform::displayProfileBytes();
    std::unique_ptr<CmsProfile> p = CmsProfile::fromBytes(bytes.constData(), size_t(bytes.size()));
    ASSERT_TRUE(p);
    std::vector<uint8_t> desc;
    ASSERT_EQ(p->readTag(CmsSig('d', 'e', 's', 'c'), &desc), 0);
    std::string text;
    ASSERT_TRUE(CmsReadDescriptionUtf8(desc.data(), desc.size(), &text));
    EXPECT_EQ(text, "sRGB Profile");
}

} // namespace
