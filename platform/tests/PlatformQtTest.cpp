/*
 * Runs the platform functions for folders, file names, saving and the display profile against real
 * files and compares what they report with what is left on disk. The fixture gives each of its
 * tests a fresh temporary directory and points the home, data and runtime variables into it, so
 * the folder functions resolve there. The save tests provoke failures (a callback that gives up, a
 * name already taken, a size limit, links, a pipe) and check that the old contents survive. The
 * clean-up test plants aged files and checks which ones go. The file name and display tests work
 * without the fixture.
 */
#include "PlatformDisplayProfile.h"
#include "PlatformFileNames.h"
#include "PlatformFolders.h"
#include "PlatformPaths.h"
#include "PlatformSaveFile.h"

#include <cstdlib>
#include <iterator>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include "CmsProfile.h"
#include "CmsTags.h"
#include "FileSizeLimit.h"

// Qt keeps process-lifetime allocations; Qt tests run without leak checks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class platform_Qt : public testing::Test {
protected:
    // The variables must be set before a test body asks for a folder. They stay set after the
    // test, and the next SetUp overwrites them with its own directory.
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test runs with paths
        // built from an invalid directory.
        ASSERT_TRUE(mDir.isValid());
        qputenv("HOME", QFile::encodeName(mDir.path() + "/home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(mDir.path() + "/data"));
        // The runtime directory is the temporary root itself, which is why the private work folder
        // is expected directly below it as tmpostrel.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mDir.path()));
    }
    // Removes the directory and its contents when the fixture object is destroyed after each test.
    QTemporaryDir mDir;
};

TEST_F(platform_Qt, JobFoldersAreCreatedWithAllParents)
{
    const QString base = mDir.path() + "/data/Korvelmark Jobs/Jobs OstrelRAW/";
    EXPECT_EQ(platform::jobsBaseFolderPath(), base);
    // Nothing exists below the temporary root yet, not even data, so success here means the whole
    // chain of parents was made.
    ASSERT_TRUE(platform::createJobFolders());
    const QString expected[] = {base + "Jobs/", base + "Templates/Targets/", base + "Templates/Film Curves/",
                                base + "Templates/Illuminants/", base + "Templates/Sets/",
                                base + "Templates/References/"};
    // Same order as expected, since the loop pairs the two arrays by index. The paths end in a
    // slash, and other tests append file names to them directly.
    const QString got[] = {platform::jobsFolderPath(), platform::targetsFolderPath(),
                           platform::filmCurvesFolderPath(), platform::illuminantsFolderPath(),
                           platform::setsFolderPath(), platform::referencesFolderPath()};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        EXPECT_EQ(got[i], expected[i]);
        EXPECT_TRUE(QFileInfo(expected[i]).isDir());
    }
    // These three are compared as paths only, without checking that the folders exist.
    EXPECT_EQ(platform::dcpFolderPath(), mDir.path() + "/data/OstrelRAW/CameraProfiles/");
    EXPECT_EQ(platform::userIccFolderPath(), mDir.path() + "/data/icc/");
    EXPECT_EQ(platform::privateWorkFolderPath(), mDir.path() + "/tmpostrel/");
}

TEST_F(platform_Qt, WorkFolderSymlinkIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(mDir.path() + "/other"));
    // The link takes the work folder's name before the first request for it. Its target is a real,
    // usable directory, so a refusal can only come from the name being a link.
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
    // Names of dots only fail for one and two dots, which mean folders; three dots are an ordinary
    // name. The backslash is refused as well as the slash. The row with an embedded null passes
    // the length 3 explicitly, because otherwise the string would end after "a" and be a valid
    // name. The last two rows are single control characters, 0x7F and 0x85.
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
    // The callback writes some bytes and then returns false, which must abandon the save: the old
    // contents stay and the directory listing shows no second file.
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
    // A save does not create a missing parent folder; it fails.
    EXPECT_FALSE(platform::saveFileAtomically(mDir.path() + "/missing/f.xml", QByteArray("x"), &error));

    // The last step, the rename onto the name, fails: a folder took the name while the file was written.
    const QString taken = mDir.path() + "/taken.xml";
    // Emptied so that the text left by the earlier failures cannot satisfy the check below.
    error.clear();
    // The callback returns true only if all 7 bytes of "written" were accepted and the folder was
    // made, so the failure has to come from a step after it.
    EXPECT_FALSE(platform::saveFileAtomically(
        taken,
        [&taken](QIODevice& out) { return out.write("written") == 7 && QDir().mkdir(taken); },
        &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(taken).isDir());
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.xml")});
}

// Returns a marker instead of empty bytes when the file cannot be opened, so a missing file is not
// mistaken for an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST_F(platform_Qt, SaveFileOnAFullDiskFailsAndKeepsTheOldFile)
{
    const QString path = mDir.path() + "/job.xml";
    // At 3000 bytes the old file fits under the 4096 limit used below, and it is saved before that
    // limit applies.
    const QByteArray old(3000, 'o');
    ASSERT_TRUE(platform::saveFileAtomically(path, old));
    // Below QSaveFile's buffer: every byte waits for the last flush. Above it: written at once.
    for (const int size : { 6000, 100000 }) {
        SCOPED_TRACE(size);
        const QByteArray data(size, 'n');
        // The outcome is packed into bits: 1 for a save that claimed success, 2 for a failure kind
        // other than DiskFull, 4 for a missing error text. The expected result is 0; a wrong kind
        // without a text would give 2 + 4 = 6.
        const int result = testsupport::runWithFileSizeLimit(4096, [&] {
            platform::SaveFailure failure = platform::SaveFailure::None;
            QString error;
            const bool saved = platform::saveFileAtomically(path, data, &error, &failure);
            return (saved ? 1 : 0) | (failure == platform::SaveFailure::DiskFull ? 0 : 2) | (error.isEmpty() ? 4 : 0);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(fileBytes(path), old);
        EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files), QStringList{ QStringLiteral("job.xml") });
    }
}

TEST_F(platform_Qt, SaveFileNeverWritesThroughALink)
{
    const QString folder = mDir.path() + "/Jobs";
    const QString outside = mDir.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(platform::saveFileAtomically(outside + "/user.txt", QByteArray("user's own")));
    const QString fifo = outside + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        const char* name;
        QString target;
        platform::SaveFailure failure;
    };
    // Each row expects Link whatever lies behind the link, so the target's kind must not decide
    // the answer. The pipe shows the difference: through a link it gives Link, named directly
    // further down it gives NotAFile. The name also becomes the link's file name, so it must be
    // unique and free of slashes.
    const Case cases[] = {
        { "to a file outside", outside + "/user.txt", platform::SaveFailure::Link },
        { "dangling", outside + "/autostart/evil.desktop", platform::SaveFailure::Link },
        { "dangling, folder exists", outside + "/created.desktop", platform::SaveFailure::Link },
        { "to a pipe", fifo, platform::SaveFailure::Link },
        { "to a folder", outside, platform::SaveFailure::Link },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = folder + "/" + c.name + ".xml";
        ASSERT_TRUE(QFile::link(c.target, link));
        platform::SaveFailure failure = platform::SaveFailure::None;
        QString error;
        EXPECT_FALSE(platform::saveFileAtomically(link, QByteArray("<job/>"), &error, &failure));
        EXPECT_EQ(failure, c.failure);
        EXPECT_FALSE(error.isEmpty());
        // The link must survive with its old target; replacing it by a regular file would also
        // count as a failure.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), c.target);
    }
    EXPECT_EQ(fileBytes(outside + "/user.txt"), QByteArray("user's own"));
    EXPECT_FALSE(QFileInfo::exists(outside + "/autostart"));
    EXPECT_FALSE(QFileInfo::exists(outside + "/created.desktop"));
    struct stat st;
    // lstat looks at the pipe without opening it; opening a pipe for reading would wait for a
    // writer.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A pipe or a folder where the file should be is no file to replace either.
    platform::SaveFailure failure = platform::SaveFailure::None;
    EXPECT_FALSE(platform::saveFileAtomically(fifo, QByteArray("x"), nullptr, &failure));
    EXPECT_EQ(failure, platform::SaveFailure::NotAFile);
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The System filter is needed to list the dangling links. The count equals the number of rows,
    // so any leftover temporary file in the folder would show.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              int(std::size(cases)));
}

// What a save killed between Qt's link and rename leaves (<file>.XXXXXX) goes
// at the next start when it is a day old and carries the name of a file the
// program saves in that folder; a user's files, recent saves, links and
// other folders stay.
TEST_F(platform_Qt, LeftSaveFilesOfOurOwnNamesGoAtStart)
{
    ASSERT_TRUE(platform::createJobFolders());
    const QString sets = platform::setsFolderPath();
    const QString jobs = platform::jobsFolderPath();
    const QString dcp = platform::dcpFolderPath();
    const QString icc = platform::cameraIccProfileFolderPath();
    const QString standard = QFile::decodeName(QByteArray::fromStdString(platform::standardIccFolder()));
    const QString outside = mDir.path() + "/outside/";
    for (const QString& folder : { dcp, icc, standard, outside })
        ASSERT_TRUE(QDir().mkpath(folder));
    // One reading of the clock serves all ages and the cutoff. With the cutoff at 24 hours, the
    // two-day files lie a full day beyond it and the hour-old ones 23 hours inside it.
    const time_t now = time(nullptr);
    const time_t twoDays = now - 2 * 24 * 3600;
    const time_t hourAgo = now - 3600;
    struct Case {
        QString path;
        time_t mtime;
        bool removed;
    };
    // A name to remove is a saved file's name plus a dot and six letters of mixed case, as in
    // Studio.xml plus fIKszy. The kind must also suit the folder: an .icc leftover goes from the
    // icc folder but stays in the dcp one. Each row that stays breaks one of these conditions or
    // is too recent.
    const Case cases[] = {
        { sets + "Studio.xml.fIKszy", twoDays, true },
        { jobs + "Demo Job.xml.QwErTy", twoDays, true },
        { dcp + "Cam Studio.dcp.AbCdEf", twoDays, true },
        { icc + "Cam Studio.icc.xYzWvU", twoDays, true },
        { icc + "Cam Studio.icm.PqRsTu", twoDays, true },
        { standard + "sRGB.icc.MnOpQr", twoDays, true },
        // A save at work now, or one of the last day.
        { sets + "Studio.xml.gHiJkL", hourAgo, false },
        { sets + "Studio.xml.gHiJkM", now, false },
        // The user's names: one case, other lengths, digits, other kinds, the file itself.
        { sets + "Studio.xml", twoDays, false },
        { sets + "Studio.xml.backup", twoDays, false },
        { sets + "Studio.xml.BEFORE", twoDays, false },
        { sets + "Studio.xml.AbCdE", twoDays, false },
        { sets + "Studio.xml.AbCdEfG", twoDays, false },
        { sets + "Studio.xml.AbCd3f", twoDays, false },
        { sets + ".xml.AbCdEf", twoDays, false },
        { sets + "notes.txt.AbCdEf", twoDays, false },
        { sets + "Studio.XML.AbCdEf", twoDays, false },
        { dcp + "Cam.icc.AbCdEf", twoDays, false },
        { jobs + "Demo.dcp.AbCdEf", twoDays, false },
        // Not a folder of ours.
        { outside + "Studio.xml.AbCdEf", twoDays, false },
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::saveFileAtomically(c.path, QByteArray("x"))) << qPrintable(c.path);
        // Set after the save, because writing the file gives it the current time.
        struct utimbuf times = { c.mtime, c.mtime };
        ASSERT_EQ(::utime(QFile::encodeName(c.path).constData(), &times), 0);
    }
    // A link of that name (its target kept) and a folder of that name.
    ASSERT_TRUE(QFile::link(outside + "Studio.xml.AbCdEf", sets + "Link.xml.AbCdEf"));
    ASSERT_TRUE(QDir().mkpath(sets + "Folder.xml.AbCdEf"));
    for (const char* name : { "Link.xml.AbCdEf", "Folder.xml.AbCdEf" }) {
        // AT_SYMLINK_NOFOLLOW ages the link itself rather than its target. Both entries are then
        // old enough to go, so only their type can keep them.
        struct timespec times[2] = { { twoDays, 0 }, { twoDays, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sets + name).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    // Another user's file there (as root only).
    const QString foreign = sets + "Foreign.xml.AbCdEf";
    // Giving a file to another user needs root. Without it the file is not created, and the
    // matching check at the end is skipped too.
    if (geteuid() == 0) {
        ASSERT_TRUE(platform::saveFileAtomically(foreign, QByteArray("x")));
        struct utimbuf times = { twoDays, twoDays };
        ASSERT_EQ(::utime(QFile::encodeName(foreign).constData(), &times), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 12345, 12345), 0);
    }

    // Six is the number of rows marked true. A new row to be removed must raise it.
    EXPECT_EQ(platform::removeStaleSaveFiles(now - 24 * 3600), 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(QFileInfo::exists(c.path), !c.removed);
    }
    // isSymLink examines the link itself; the target is covered by the last row of the table.
    EXPECT_TRUE(QFileInfo(sets + "Link.xml.AbCdEf").isSymLink());
    EXPECT_TRUE(QFileInfo(sets + "Folder.xml.AbCdEf").isDir());
    if (geteuid() == 0) {
        EXPECT_TRUE(QFileInfo::exists(foreign));
    }
}

TEST(platform_DisplayProfile, WithoutX11TheDisplayIsSrgb)
{
    // QGuiApplication keeps a reference to argc and uses argv, so these variables are declared
    // first and outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // The platform plugin is chosen when the application object is built, so this must come before
    // it. A platform already set by the caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    EXPECT_TRUE(platform::x11RootIccProfile().isEmpty());
    // With no root window profile the function must still return a complete profile, which is
    // parsed here to identify it by its description tag.
    const QByteArray bytes = platform::displayProfileBytes();
    std::unique_ptr<CmsProfile> p = CmsProfile::fromBytes(bytes.constData(), size_t(bytes.size()));
    ASSERT_TRUE(p);
    std::vector<uint8_t> desc;
    // The raw tag bytes come first, with 0 meaning success; the next call decodes them into text.
    ASSERT_EQ(p->readTag(CmsSig('d', 'e', 's', 'c'), &desc), 0);
    std::string text;
    ASSERT_TRUE(CmsReadDescriptionUtf8(desc.data(), desc.size(), &text));
    EXPECT_EQ(text, "sRGB Profile");
}

} // namespace
