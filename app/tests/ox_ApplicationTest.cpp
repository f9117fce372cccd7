// Program folders with HOME and the XDG variables pointed at a test folder,
// and the command-line options.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "PlatformPaths.h"
#include "ox_Application.h"

namespace {

// Checks how the program folders follow from environment variables and how options are read from
// the argument list. The fixture gives each folder test a temporary home and clears the XDG
// variables, so the expected paths can be written out exactly. The tests then change variables
// within one process, which works because the path getters read the environment at call time. The
// resource and option tests use no fixture: they build a local QCoreApplication from an argv of
// their own, one at a time.
class Folders : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString home;

    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test goes on with paths
        // below an invalid folder.
        ASSERT_TRUE(dir.isValid());
        home = dir.path() + QStringLiteral("/home/user");
        ASSERT_TRUE(QDir().mkpath(home));
        qputenv("HOME", home.toLocal8Bit());
        // Values from the developer's session, or left behind by an earlier test in the same
        // process, would otherwise move the expected folders.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qputenv("TMPDIR", dir.path().toLocal8Bit());
    }
};

TEST_F(Folders, TreeFollowsHomeAndXdgDataHome)
{
    struct Case {
        const char* name;
        const char* dataHome; // null: unset; relative values are ignored
        QString shared;
    };
    const QString data = dir.path() + QStringLiteral("/data");
    const std::vector<Case> cases = {
        {"default", nullptr, home + QStringLiteral("/.local/share")},
        {"xdg", "data", data},
        {"relative xdg ignored", "relative/data", home + QStringLiteral("/.local/share")},
    };
    // The cases share one process, so a getter that kept its first answer would fail from the
    // second row on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text "data" stands for the absolute test path, which is known only at run time;
        // other texts go into the variable unchanged.
        if (!c.dataHome)
            qunsetenv("XDG_DATA_HOME");
        else if (QByteArray(c.dataHome) == "data")
            qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        else
            qputenv("XDG_DATA_HOME", c.dataHome);

        // In the default case this is the home folder plus "/.local/share/Korvelmark Jobs/Jobs
        // OstrelRAW"; the job and template folders below are expected inside it.
        const QString product = c.shared + QStringLiteral("/Korvelmark Jobs/Jobs OstrelRAW");
        EXPECT_EQ(ox_Application::homeDirPath(), home);
        EXPECT_EQ(ox_Application::tempDirPath(), dir.path());
        EXPECT_EQ(ox_Application::desktopDirPath(), home + QStringLiteral("/Desktop"));
        EXPECT_EQ(ox_Application::sharedDirPath(), c.shared);
        EXPECT_EQ(ox_Application::companySharedDirPath(), c.shared + QStringLiteral("/Korvelmark Jobs"));
        EXPECT_EQ(ox_Application::productSharedDirPath(), product);
        EXPECT_EQ(ox_Application::jobsDirPath(), product + QStringLiteral("/Jobs"));
        EXPECT_EQ(ox_Application::templatesDirPath(), product + QStringLiteral("/Templates"));
        EXPECT_EQ(ox_Application::filmCurvesDirPath(), product + QStringLiteral("/Templates/Film Curves"));
        EXPECT_EQ(ox_Application::illuminantsDirPath(), product + QStringLiteral("/Templates/Illuminants"));
        EXPECT_EQ(ox_Application::setsDirPath(), product + QStringLiteral("/Templates/Sets"));
        // The platform layer names the same folders (with a trailing "/").
        EXPECT_EQ(ox_Application::productSharedDirPath() + QLatin1Char('/'), platform::jobsBaseFolderPath());
        EXPECT_EQ(ox_Application::templatesDirPath() + QLatin1Char('/'), platform::templatesFolderPath());
        EXPECT_EQ(ox_Application::setsDirPath() + QLatin1Char('/'), platform::setsFolderPath());
        // Nothing is created.
        EXPECT_FALSE(QFileInfo::exists(c.shared + QStringLiteral("/Korvelmark Jobs")));
    }
}

TEST_F(Folders, QmlBaseHasFourSlashesAndNoPercentEncoding)
{
    // The space would show up as "%20" if the path went through URL encoding. The folder need not
    // exist, since only the text is compared.
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/with space")).toLocal8Bit());
    const QString templates = ox_Application::templatesDirPath();
    ASSERT_TRUE(templates.startsWith(QLatin1Char('/')));
    // The prefix ends in three slashes and the absolute path starts with the fourth, which is why
    // the leading "/" is asserted first.
    EXPECT_EQ(applicationDirPath4QML(), QStringLiteral("file:///") + templates + QLatin1Char('/'));
    EXPECT_TRUE(applicationDirPath4QML().startsWith(QStringLiteral("file:////")));
    EXPECT_TRUE(applicationDirPath4QML().contains(QStringLiteral("with space/Korvelmark Jobs/Jobs OstrelRAW")));
}

TEST(ResourceFolders, ManualsInsideResources)
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
    // locals declared before it.
    int argc = 1;
    char arg0[] = "/opt/ostrel/bin/ostrelraw";
    char* argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    const QString resources = ox_Application::translationsDirPath();
    // Only a non-empty result is asked for; the manuals folder is then checked relative to it.
    EXPECT_FALSE(resources.isEmpty());
    EXPECT_EQ(ox_Application::pdfManualsDirPath(), resources + QStringLiteral("/PDF Manuals"));
}

TEST(CommandLine, OptionTable)
{
    // An index of -1 means that the option is absent; an empty string means that it has no value.
    struct Case {
        const char* name;
        std::vector<const char*> args;
        QString chartImage, jobName;
        bool useLastJob;
        int jobNameIndex;
    };
    // In "value taken as is" the word after -chartImage is its value although it looks like an
    // option, and the same word at index 2 still counts as -jobName, with "Studio A" as its value.
    // In "option last" the index is 1 but nothing follows, so the name is empty.
    const std::vector<Case> cases = {
        {"no options", {"prog"}, QString(), QString(), false, -1},
        {"value taken as is", {"prog", "-chartImage", "-jobName", "Studio A"}, "-jobName", "Studio A", false, 2},
        {"option last", {"prog", "-jobName"}, QString(), QString(), false, 1},
        {"given twice", {"prog", "-jobName", "first", "-jobName", "second"}, QString(), "first", false, 1},
        {"other case is no option", {"prog", "-ChartImage", "a.nef", "-uselastjob"}, QString(), QString(), false, -1},
        {"use last job", {"prog", "x", "-useLastJob"}, QString(), QString(), true, -1},
        {"the program path counts", {"-jobName", "x"}, QString(), "x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The byte arrays own writable copies of the literals, and argv points into them, so they
        // have to outlive the application object.
        std::vector<QByteArray> storage;
        for (const char* a : c.args)
            storage.emplace_back(a);
        std::vector<char*> argv;
        for (QByteArray& s : storage)
            argv.push_back(s.data());
        // The closing null follows the argv convention and is not counted in argc.
        argv.push_back(nullptr);
        int argc = int(c.args.size());
        // Declared last and so destroyed first in each round: the strings are still there, and the
        // next round may create its own application.
        std::unique_ptr<QCoreApplication> app(new QCoreApplication(argc, argv.data()));
        EXPECT_EQ(ox_Application::argumentChartImage(), c.chartImage);
        EXPECT_EQ(ox_Application::argumentJobName(), c.jobName);
        EXPECT_EQ(ox_Application::argumentUseLastJob(), c.useLastJob);
        EXPECT_EQ(ox_Application::findArgumentIndex(QStringLiteral("-jobName")), c.jobNameIndex);
    }
}

} // namespace
