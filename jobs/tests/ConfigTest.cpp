// The work-folder configuration: folders after setPaths and the patch-grid
// file names in the private work folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "Config.h"
#include "JobsTestSupport.h"

using jobstest::TestHome;

namespace {

// The instance is shared by the whole process, so the empty paths hold only while no setPaths has
// run. This test and the next therefore have to stay ahead of those that call it; Google Test runs
// the tests of a suite in the order they are defined unless told to shuffle.
TEST(Config, OneInstanceReachedThroughTheInterface)
{
    Config* c = Config::instance();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ConfigIF::instance(), static_cast<ConfigIF*>(c));
    EXPECT_EQ(Config::instance(), c);
    EXPECT_TRUE(c->copyRightStr().isEmpty());
    EXPECT_TRUE(c->referencePath().isEmpty());
    EXPECT_TRUE(c->illuminantsPath().isEmpty());
    EXPECT_TRUE(c->vessikPath().isEmpty());
}

TEST(Config, NothingIsSavedBeforeSetPaths)
{
    TestHome home;
    // Starts non-empty, so an empty result shows that makeRestoreName cleared the string and did
    // not just leave it alone.
    QString name = QStringLiteral("unchanged");
    Config::makeRestoreName(QStringLiteral("/a/b/IMG_7.NEF"), name);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.root + QStringLiteral("/runtime/tmpostrel")));
}

TEST(Config, SetPathsJoinsTextAndUsesThePrivateWorkFolder)
{
    TestHome home;
    Config* c = Config::instance();
    c->setPaths(QStringLiteral("/tmp/x"), QStringLiteral("/T"), QStringLiteral("(c) Studio & Co"));
    EXPECT_EQ(c->copyRightStr(), QStringLiteral("(c) Studio & Co"));
    EXPECT_EQ(c->referencePath(), QStringLiteral("/T/References"));
    EXPECT_EQ(c->illuminantsPath(), QStringLiteral("/T/Illuminants"));
    EXPECT_EQ(c->vessikPath(), home.root + QStringLiteral("/runtime/tmpostrel"));
    EXPECT_FALSE(QFileInfo::exists(c->vessikPath())); // setPaths creates nothing

    c->setPaths(QStringLiteral("/tmp/y/"), QStringLiteral("/T2/"), QString());
    // The folder and "/References" are joined as plain text, so a trailing slash in the argument
    // stays and gives "/T2//References".
    EXPECT_EQ(c->referencePath(), QStringLiteral("/T2//References"));
    EXPECT_TRUE(c->copyRightStr().isEmpty());

    // Without XDG_RUNTIME_DIR the folder is per user below TMPDIR.
    qunsetenv("XDG_RUNTIME_DIR");
    // Called again after the environment changed, so that the path read next belongs to the new
    // setting. The user id at its end keeps users apart who share one temporary folder.
    c->setPaths(QStringLiteral("/tmp/x"), QStringLiteral("/T"), QString());
    EXPECT_EQ(c->vessikPath(), home.root + QStringLiteral("/tmp/tmpostrel-") + QString::number(getuid()));
}

TEST(Config, RestoreNamesLandInThePrivateFolder)
{
    TestHome home;
    Config::instance()->setPaths(QStringLiteral("/tmp/x"), home.templates, QString());
    const QString work = home.root + QStringLiteral("/runtime/tmpostrel");
    // The shot's complete base name, "-", a hash of its full path, ".rst".
    struct Case {
        const char* shot;
        const char* base;
    };
    // Only the last suffix is dropped: "chart.old.tif" keeps "chart.old", and a name without a dot
    // stays whole.
    const Case cases[] = {
        {"/a/b/IMG_7.NEF", "IMG_7"},
        {"/a/chart.old.tif", "chart.old"},
        {"/a/noextension", "noextension"},
        {"relative/IMG 8.CR2", "IMG 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        QString name;
        Config::makeRestoreName(QString::fromUtf8(c.shot), name);
        // Both parts are escaped so that the dot in "chart.old" matches only a dot. The
        // two-argument arg() fills both places in one pass, so a "%2" within the folder's path
        // would not be replaced.
        const QRegularExpression form(QStringLiteral("^%1/%2-[0-9a-f]{8}\\.rst$")
                                          .arg(QRegularExpression::escape(work),
                                               QRegularExpression::escape(QString::fromUtf8(c.base))));
        EXPECT_TRUE(form.match(name).hasMatch()) << qPrintable(name);
    }
    // One name per shot: the same shot always gets it, a shot of the same
    // name elsewhere another one.
    const auto restoreName = [](const QString& shot) {
        QString name;
        Config::makeRestoreName(shot, name);
        return name;
    };
    EXPECT_EQ(restoreName(QStringLiteral("/a/b/IMG_7.NEF")), restoreName(QStringLiteral("/a/b/IMG_7.NEF")));
    EXPECT_NE(restoreName(QStringLiteral("/a/b/IMG_7.NEF")), restoreName(QStringLiteral("/a/c/IMG_7.NEF")));
    EXPECT_NE(restoreName(QStringLiteral("/D65/chart.dng")), restoreName(QStringLiteral("/StdA/chart.dng")));
    // A relative shot is hashed by its absolute path, so its name depends on the current
    // directory.
    EXPECT_EQ(restoreName(QStringLiteral("relative/IMG 8.CR2")),
              restoreName(QDir::current().absoluteFilePath(QStringLiteral("relative/IMG 8.CR2"))));
    // A base name as long as a file name may be still leaves room for the rest.
    const QString longName = restoreName(QStringLiteral("/a/") + QString(200, QChar(0x00E4)) + QStringLiteral(".dng"));
    // In UTF-8 the 200 letters take 400 bytes, over the usual limit of 255 for a file name. "-",
    // eight digits and ".rst" need 13, which leaves 242 bytes or 121 such letters; the check asks
    // for at least the first 100.
    const QString fileName = QFileInfo(longName).fileName();
    EXPECT_LE(QFile::encodeName(fileName).size(), 255);
    EXPECT_TRUE(fileName.startsWith(QString(100, QChar(0x00E4)))) << qPrintable(fileName);
    EXPECT_TRUE(fileName.endsWith(QStringLiteral(".rst")));

    struct stat st;
    // lstat does not follow links, so a symbolic link to a folder would fail the S_ISDIR check.
    // The folder exists by now because makeRestoreName made it; setPaths does not.
    ASSERT_EQ(::lstat(work.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QString log;
    Config::makeLogName(QStringLiteral("/a/b/IMG_7.NEF"), log);
    // The log name differs from the restore name in its suffix only, so both files of a shot lie
    // side by side with the same hash.
    EXPECT_EQ(log, restoreName(QStringLiteral("/a/b/IMG_7.NEF")).replace(QStringLiteral(".rst"), QStringLiteral(".log")));
}

TEST(Config, UnsafeWorkFolderGivesNoName)
{
    TestHome home;
    Config::instance()->setPaths(QString(), home.templates, QString());
    const QString work = home.root + QStringLiteral("/runtime/tmpostrel");
    // A symbolic link in place of the folder (pointing at a folder of ours).
    ASSERT_TRUE(QDir().mkpath(home.root + QStringLiteral("/elsewhere")));
    // The link's target is a real folder, so merely testing for a directory through the link would
    // succeed; the name has to be refused because of the link itself.
    ASSERT_EQ(::symlink((home.root + QStringLiteral("/elsewhere")).toLocal8Bit().constData(),
                        work.toLocal8Bit().constData()),
              0);
    QString name = QStringLiteral("unchanged");
    Config::makeRestoreName(QStringLiteral("/a/IMG_1.NEF"), name);
    EXPECT_TRUE(name.isEmpty());

    // A folder that cannot be made (its parent is missing).
    qputenv("XDG_RUNTIME_DIR", (home.root + QStringLiteral("/missing/run")).toLocal8Bit());
    // Two levels are missing here, "missing" and "run". The empty name relies on makeRestoreName
    // not creating the folders above the work folder.
    Config::instance()->setPaths(QString(), home.templates, QString());
    Config::makeRestoreName(QStringLiteral("/a/IMG_1.NEF"), name);
    EXPECT_TRUE(name.isEmpty());
}

} // namespace
