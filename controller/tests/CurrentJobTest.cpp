// The current job in the controller: choosing it by name and by enabled
// index, the published indexes, the after-save block, the progress keys and
// the command line.
#include <memory>

#include <QSignalSpy>
#include <QTest>
#include <QTime>

#include <gtest/gtest.h>

#include "CppImageWidget.h"
#include "OstrelQt.h"
#include "WorkbenchTestSupport.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_targetInfo.h"

namespace {

// Every test starts with a running controller and three saved jobs. In the full list Archive,
// Museum and Studio have the indexes 0, 1 and 2; among the enabled jobs Archive is 0 and Studio is
// 1. The expected indexes in the tests rest on this set-up.
class CurrentJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wbtest::resetDataFolder();
        wbtest::writeColorCheckerTemplate();
        // List order is the folder's name order: Archive, Museum (disabled), Studio.
        wbtest::writeJob(QStringLiteral("Archive"), { QStringLiteral("ColorChecker") });
        // The last argument disables the job. Placed between two enabled jobs, it makes the full
        // and the enabled numbering differ for Studio.
        wbtest::writeJob(QStringLiteral("Museum"), { QStringLiteral("ColorChecker") }, false, true);
        wbtest::writeJob(QStringLiteral("Studio"), { QStringLiteral("ColorChecker") });
        wbtest::initController();
        item.reset(new CppImageWidget);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the item was made while the controller ran, and it goes before
        // the controller shuts down.
        item.reset();
        wbtest::shutdownController();
    }

    // A key that is not in the map gives an invalid QVariant, which converts to 0, false or an
    // empty string. An expectation of such a value therefore does not show that the key was
    // published.
    QVariant key(const QQmlPropertyMap& map, const char* name) const { return map.value(QLatin1String(name)); }

    std::unique_ptr<CppImageWidget> item;
};

TEST_F(CurrentJob, NamesPublishTheirPositions)
{
    struct Case {
        const char* name;
        const char* origin;
        // Whether currentJobPtr() gives a job; if not, job() must be the default job.
        bool current;
        // The "index" key of currentJob. It can differ from the position in the full list: the
        // unknown name gives 3, one past the last of the three jobs, and the new job gives 0
        // although a saved Studio sits at 2.
        int index;
        // Position by name in the full list, -1 when no job has the name. The published
        // currentIndex and findJob must both give it.
        int allIndex;
        // Number of enabled jobs before the named one, -1 for an unknown name. Studio has only
        // Archive before it, as Museum does not count: 1.
        int enabledIndex;
    };
    const Case cases[] = {
        { "Studio", "tileView", true, 2, 2, 1 },
        // A disabled job counts the enabled jobs before it, as the next enabled job does.
        { "Museum", "edit", true, 1, 1, 1 },
        { "Archive", "summary", true, 0, 0, 0 },
        // A name no job has: the default job stands in.
        { "Nobody", "tileView", false, 3, -1, -1 },
        // A new job is no job of the list, even when a saved job has its name.
        { "Studio", "new job", false, 0, 2, 1 },
    };
    // The cases share one controller, so each one also starts from the job the case before it
    // left. The last argument of setCurrentJob is true to get the name signal whatever was
    // current.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.origin);
        QSignalSpy named(&OstrelSingleton, &OstrelQt::currentJobNameChanged);
        EXPECT_TRUE(OstrelSingleton.setCurrentJob(QLatin1String(c.name), QLatin1String(c.origin), true));
        EXPECT_EQ(named.size(), 1);
        EXPECT_EQ(OstrelSingleton.currentJobPtr() != nullptr, c.current);
        if (c.current)
            EXPECT_EQ(OstrelSingleton.currentJobPtr()->humanReadableJobName(), QLatin1String(c.name));
        else
            EXPECT_EQ(OstrelSingleton.job(), OstrelSingleton.defaultJob());
        // The requested name is published even where the default job stands in for it.
        EXPECT_EQ(key(OstrelSingleton.currentJob, "name").toString(), QLatin1String(c.name));
        EXPECT_EQ(key(OstrelSingleton.currentJob, "index").toInt(), c.index);
        EXPECT_EQ(key(OstrelSingleton.allJobs, "currentIndex").toInt(), c.allIndex);
        EXPECT_EQ(key(OstrelSingleton.allEnabledJobs, "currentIndex").toInt(), c.enabledIndex);
        // Starting at 0 makes the -1 of the unknown name proof that findJob writes its output
        // arguments.
        int index = 0;
        int enabled = 0;
        const ox_Job* found = OstrelSingleton.findJob(QLatin1String(c.name), index, enabled);
        EXPECT_EQ(index, c.allIndex);
        EXPECT_EQ(enabled, c.enabledIndex);
        // The search goes by name alone: for the "new job" case it still finds the saved Studio,
        // though no job is current.
        EXPECT_EQ(found == nullptr, c.allIndex < 0);
    }
}

// The return value tells the page whether to refresh. It stays true for a repeated choice until
// refreshCurrentJob4UI has run, then turns false, unless the last argument forces the change.
TEST_F(CurrentJob, SecondCallForTheSameJobAsksForNoRefresh)
{
    EXPECT_TRUE(OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("tileView"), false));
    // Not yet republished: the page is asked again to refresh.
    EXPECT_TRUE(OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("tileView"), false));
    OstrelSingleton.refreshCurrentJob4UI();
    // Drops the messages of the calls above, so that the one looked for below can only come from
    // the next call.
    wbtest::takeDebugMessages();
    QSignalSpy named(&OstrelSingleton, &OstrelQt::currentJobNameChanged);
    EXPECT_FALSE(OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("tileView"), false));
    EXPECT_FALSE(wbtest::findDebugMessage(QStringLiteral("Job already set as current, no further action needed"))
                     .isEmpty());
    EXPECT_EQ(named.size(), 0);
    // Forced: the same job is announced again, and the page is asked to refresh.
    EXPECT_TRUE(OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("tileView"), true));
    EXPECT_EQ(named.size(), 1);
}

// Index 1 means Studio, since Museum is skipped. With two enabled jobs, 2 is one past the end; it
// and -1 are refused, and the current job stays.
TEST_F(CurrentJob, EnabledIndexSkipsDisabledJobs)
{
    EXPECT_TRUE(OstrelSingleton.setCurrentEnabledJobByIndex(1, QStringLiteral("tileView"), false));
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->humanReadableJobName(), QStringLiteral("Studio"));
    EXPECT_FALSE(OstrelSingleton.setCurrentEnabledJobByIndex(2, QStringLiteral("tileView"), false));
    EXPECT_FALSE(OstrelSingleton.setCurrentEnabledJobByIndex(-1, QStringLiteral("tileView"), false));
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->humanReadableJobName(), QStringLiteral("Studio"));
}

TEST_F(CurrentJob, AfterSaveBlockHoldsTwoSeconds)
{
    OstrelSingleton.setCurrentJob(QStringLiteral("Archive"), QStringLiteral("tileView"), false);
    // Puts the controller into the state right after a save by setting the flag and its start time
    // directly.
    OstrelSingleton.afterSaveBlock = true;
    OstrelSingleton.afterSaveTimer = QTime::currentTime();
    wbtest::takeDebugMessages();
    // While the block holds, the call still returns true, but it leaves Archive current and logs
    // nothing. The return value alone does not show that the job changed.
    EXPECT_TRUE(OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("afterSave"), false));
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->humanReadableJobName(), QStringLiteral("Archive"));
    EXPECT_TRUE(wbtest::takeDebugMessages().isEmpty());
    // Moves the start back to 2001 ms ago, just past the two seconds, instead of waiting.
    OstrelSingleton.afterSaveTimer = QTime::currentTime().addMSecs(-2001);
    EXPECT_TRUE(OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("afterSave"), false));
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->humanReadableJobName(), QStringLiteral("Studio"));
    // The first call after the time is up also lifts the block, so later calls are not held back.
    EXPECT_FALSE(OstrelSingleton.afterSaveBlock);
}

TEST_F(CurrentJob, RefreshPublishesTheViewKeys)
{
    OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("tileView"), false);
    QSignalSpy indexes(&OstrelSingleton, &OstrelQt::currentJobIndexChanged);
    // Planted so that the empty title expected below shows that the refresh clears an earlier
    // alert.
    OstrelSingleton.currentJob.insert(QStringLiteral("alertWarningTitle"), QStringLiteral("old"));
    OstrelSingleton.refreshCurrentJob4UI();
    EXPECT_EQ(indexes.size(), 1);
    EXPECT_EQ(key(OstrelSingleton.currentJob, "illuminantCamera").toString(), QStringLiteral("As Shot"));
    EXPECT_EQ(key(OstrelSingleton.currentJob, "targetCount").toInt(), 1);
    EXPECT_EQ(key(OstrelSingleton.currentJob, "currentTarget").toInt(), 0);
    EXPECT_TRUE(key(OstrelSingleton.currentJob, "targets").toString().contains(QStringLiteral("<target current='true'>")));
    EXPECT_TRUE(key(OstrelSingleton.currentJob, "expert").toString().startsWith(QStringLiteral("<expertSettings>")));
    EXPECT_TRUE(key(OstrelSingleton.currentJob, "expertRemoveAllTab").toBool());
    EXPECT_EQ(key(OstrelSingleton.currentJob, "alertWarningTitle").toString(), QString());
    EXPECT_EQ(key(OstrelSingleton.allTargets, "firstSelectedIndex").toInt(), 0);
    EXPECT_TRUE(key(OstrelSingleton.allTargets, "xml").toString().contains(QStringLiteral("<target selected='true'>")));
    // Nothing in the test hands the item to the controller, yet the refresh must reach it with the
    // job's name.
    EXPECT_EQ(item->jobByName(), QStringLiteral("Studio"));
    EXPECT_TRUE(OstrelSingleton.currentJobRefreshed);
}

TEST_F(CurrentJob, ProgressReachesTheKeys)
{
    OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("tileView"), false);
    OstrelSingleton.refreshCurrentJob4UI();
    // A second refresh of the same job: the progress signals must still reach the keys afterwards.
    OstrelSingleton.refreshCurrentJob4UI();
    ox_Job* studio = OstrelSingleton.currentJobPtr();
    emit studio->chartImageProgress(0.999);
    // The fraction becomes whole percent by cutting off, not rounding: 0.999 gives 99, so progress
    // just short of the end does not read as finished.
    EXPECT_EQ(key(OstrelSingleton.currentJob, "imageProgress").toInt(), 99);
    emit studio->chartC1TifProgress(0.5);
    EXPECT_EQ(key(OstrelSingleton.currentJob, "C1TifProgress").toInt(), 50);
    // The start of loading leaves the percentage alone; the end of loading, below, is what sets it
    // to 100.
    emit studio->chartImageLoading(true);
    EXPECT_EQ(key(OstrelSingleton.currentJob, "imageProgress").toInt(), 99);
    emit studio->chartImageLoading(false);
    EXPECT_EQ(key(OstrelSingleton.currentJob, "imageProgress").toInt(), 100);
}

TEST_F(CurrentJob, CommandLineDropsTheShotOnceOnItsJob)
{
    struct Case {
        const char* name;
        QStringList arguments;
        const char* job;
        // 1 when the path must arrive at the expected job, 0 when that job must be left without a
        // shot.
        int shots;
        // Words of the message that the window shows; null: none.
        const char* refusal;
    };
    // Studio is the front page's choice in each case, so Archive as the expected job means that
    // the command line switched to it. A job name without a chart image switches nothing. The
    // refused TIFF still switches to Archive, while the mistyped name leaves Studio current.
    const Case cases[] = {
        { "named job", { "-jobName", "Archive", "-chartImage", "/shots/a.NEF" }, "Archive", 1, nullptr },
        { "no job name: the job the front page chose", { "-chartImage", "/shots/a.CR2" }, "Studio", 1, nullptr },
        { "a TIFF is no shot", { "-jobName", "Archive", "-chartImage", "/shots/a.tif" }, "Archive", 0,
          "\"a.tif\" is no camera raw file" },
        { "a mistyped job name: the front page's job keeps no shot",
          { "-jobName", "Archve", "-chartImage", "/shots/a.NEF" }, "Studio", 0, "No job is named \"Archve\"" },
        { "no chart image", { "-jobName", "Archive" }, "Studio", 0, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture has already started a controller with other arguments; each case needs a
        // fresh start with its own.
        wbtest::shutdownController();
        // The flag allows the command line to be handled once per process, so it is cleared by
        // hand for each case.
        OstrelSingleton.commandLineProcessed = false;
        wbtest::setArguments(c.arguments);
        wbtest::initController();
        item.reset(new CppImageWidget);
        QSignalSpy refused(&OstrelSingleton, &OstrelQt::shotRefused);
        EXPECT_TRUE(OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("FrontPage"), false));
        OstrelSingleton.refreshCurrentJob4UI();
        // Choosing the job and refreshing it do not handle the arguments at once. That happens
        // later from the event loop, which the next line keeps running for up to 60 seconds.
        EXPECT_FALSE(OstrelSingleton.commandLineProcessed);
        QTRY_VERIFY_WITH_TIMEOUT(OstrelSingleton.commandLineProcessed, 60000);
        ASSERT_NE(OstrelSingleton.currentJobPtr(), nullptr);
        EXPECT_EQ(OstrelSingleton.currentJobPtr()->humanReadableJobName(), QLatin1String(c.job));
        // The shot handed to the workbench (these paths do not exist: their loads fail later).
        EXPECT_EQ(OstrelSingleton.currentJobPtr()->chartImageFilePath(-1),
                  c.shots ? c.arguments.last() : QString());
        // The made-up paths can also bring a "Shot Not Loaded" signal when their load fails. It is
        // left out by its title, the first signal argument, so that only refusals of the command
        // line are counted.
        QStringList refusals;
        for (const QList<QVariant>& signal : refused)
            if (signal.at(0).toString() != QLatin1String("Shot Not Loaded"))
                refusals << signal.at(1).toString();
        // Must stop the test on a mismatch, since first() below needs a non-empty list.
        ASSERT_EQ(refusals.size(), c.refusal ? 1 : 0);
        if (c.refusal) {
            EXPECT_TRUE(refusals.first().contains(QLatin1String(c.refusal))) << refusals.first().toStdString();
            // A refusal goes to the log as well as to the window.
            EXPECT_FALSE(wbtest::findDebugMessage(QLatin1String(c.refusal)).isEmpty());
        }
        // Once per process: another front-page choice does not drop it again.
        wbtest::takeDebugMessages();
        OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("FrontPage"), true);
        // Gives a delayed drop time to happen, since right after the call its absence would prove
        // nothing.
        QTest::qWait(300);
        EXPECT_TRUE(wbtest::findDebugMessage(QStringLiteral("dropShot")).isEmpty());
    }
}

// On a first start the intro is on screen: the command line's shot waits
// until the intro is left, so that it does not open the grid page over it.
TEST_F(CurrentJob, CommandLineShotWaitsUntilTheIntroIsLeft)
{
    wbtest::shutdownController();
    OstrelSingleton.commandLineProcessed = false;
    wbtest::setArguments({ QStringLiteral("-jobName"), QStringLiteral("Archive"), QStringLiteral("-chartImage"),
                           QStringLiteral("/shots/a.NEF") });
    wbtest::initController();
    item.reset(new CppImageWidget);
    // Set before the job is chosen, because that choice is what would otherwise lead to the drop.
    OstrelSingleton.setIntroShown(true);
    EXPECT_TRUE(OstrelSingleton.setCurrentJob(QStringLiteral("Studio"), QStringLiteral("FrontPage"), false));
    // The event loop runs during this wait, so a drop that did not wait for the intro would show
    // here.
    QTest::qWait(400);
    EXPECT_FALSE(OstrelSingleton.commandLineProcessed);
    // The intro holds back just the command line; the front page's own choice has taken effect.
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->humanReadableJobName(), QStringLiteral("Studio"));
    // Another intro page is still the intro.
    OstrelSingleton.setIntroShown(true);
    QTest::qWait(300);
    EXPECT_FALSE(OstrelSingleton.commandLineProcessed);
    // Leaving the intro is enough to release the waiting shot: no job is chosen again before
    // Archive becomes current.
    OstrelSingleton.setIntroShown(false);
    QTRY_VERIFY_WITH_TIMEOUT(OstrelSingleton.commandLineProcessed, 60000);
    ASSERT_NE(OstrelSingleton.currentJobPtr(), nullptr);
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->humanReadableJobName(), QStringLiteral("Archive"));
    EXPECT_EQ(OstrelSingleton.currentJobPtr()->chartImageFilePath(-1), QStringLiteral("/shots/a.NEF"));
    OstrelSingleton.setIntroShown(false);
}

} // namespace
