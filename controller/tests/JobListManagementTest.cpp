// Job list management on a data folder made by the tests: saving in place
// and as a new job, the modified check, the after-save block, duplicating,
// re-reading and deleting jobs, enabling, the two orders and moving, and
// names that must not reach a file outside the jobs folder.
#include <functional>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTime>

#include <gtest/gtest.h>

#include "ControllerTestSupport.h"
#include "FailingMount.h"
#include "FileSizeLimit.h"
#include "ManageTestSupport.h"
#include "OstrelQt.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_Settings.h"
#include "ox_targetInfo.h"

namespace {

// Reads the job list in memory, so a test can compare it with the stored orders of the settings
// and with the published XML.
QStringList listOrder(const OstrelQt& c)
{
    QStringList names;
    for (int i = 0; i < c.jobList()->size(); ++i)
        names << c.jobList()->getJob(i)->humanReadableJobName();
    return names;
}

// Returns the first job of that name, or nullptr when none is listed. Some tests use the result
// without a check and rely on the job being there.
ox_Job* jobNamed(const OstrelQt& c, const QString& name)
{
    for (int i = 0; i < c.jobList()->size(); ++i)
        if (c.jobList()->getJob(i)->humanReadableJobName() == name)
            return c.jobList()->getJob(i);
    return nullptr;
}

// Builds the key from the kind, so "Warning" reads alertWarningTitle. A missing key and a cleared
// title both give an empty string, so a test that wants to see a new alert has to clear the old
// one first.
QString alertTitle(const OstrelQt& c, const char* kind)
{
    return c.currentJob.value(QStringLiteral("alert%1Title").arg(QLatin1String(kind))).toString();
}

class JobListManagement : public ::testing::Test
{
protected:
    // Runs before each test, so files that one test writes, replaces or deletes do not reach the
    // next one. The reset has to come before the writes, or it would take the new jobs away.
    void SetUp() override
    {
        ctltest::resetDataFolder();
        mgtest::writePicture(QStringLiteral("Targets/cc.png"), QSize(60, 40));
        // The closing 2 of the IT8 entry puts that chart into the job twice. This is why the tests
        // count three targets in Alpha: ColorChecker, IT8 and the copy of IT8.
        mgtest::writeJob(QStringLiteral("Alpha"), { { QStringLiteral("ColorChecker"), QStringLiteral("Targets/cc.png") },
                                                    { QStringLiteral("IT8"), QString(), 4, 2 } });
        mgtest::writeJob(QStringLiteral("Beta"), { { QStringLiteral("ColorChecker"), QString() } });
        mgtest::writeJob(QStringLiteral("Gamma"), { { QStringLiteral("ColorChecker"), QString() } });
    }

    // Not part of SetUp, because several tests first add jobs, links or odd files that the
    // controller must find when init runs.
    std::unique_ptr<OstrelQt> start()
    {
        std::unique_ptr<OstrelQt> c(new OstrelQt);
        c->init(QStringLiteral("/usr/bin/OstrelRAW"));
        return c;
    }

    // Makes the job current as the pages do.
    void makeCurrent(OstrelQt& c, const QString& name)
    {
        // A failed ASSERT leaves this helper but not the test that called it. A caller that cannot
        // go on without the job has to ask HasFatalFailure itself.
        ASSERT_TRUE(c.setCurrentJob(name, QStringLiteral("test"), true));
        c.refreshCurrentJob4UI();
        ASSERT_NE(c.currentJobPtr(), nullptr);
    }
};

// The modified check compares the job in memory with its file, so it must turn true with the edit,
// false with the save, and true again once the file is gone.
TEST_F(JobListManagement, SaveInPlaceRewritesTheFileAndTheModifiedCheckFollows)
{
    auto c = start();
    makeCurrent(*c, QStringLiteral("Alpha"));
    ox_Job* alpha = c->currentJobPtr();
    EXPECT_FALSE(c->isJobModified(QStringLiteral("Alpha")));

    // Changes the job in memory; the file keeps its old value until the save below.
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("1.5"), false);
    EXPECT_TRUE(c->isJobModified(QStringLiteral("Alpha")));
    EXPECT_FALSE(c->isJobModified(QStringLiteral("Beta")));
    // A name that is not in the list counts as unmodified, unlike a listed job whose file is
    // missing, which is checked at the end.
    EXPECT_FALSE(c->isJobModified(QStringLiteral("Nobody")));

    c->saveCurrentJob(true);
    EXPECT_FALSE(c->isJobModified(QStringLiteral("Alpha")));
    // Saving in place must keep the same object and add no entry, since the name in currentJob is
    // still the job's own.
    EXPECT_EQ(c->currentJobPtr(), alpha);
    EXPECT_EQ(listOrder(*c).size(), 3);
    // The block belongs to saving under a new name; after a save in place the pages may change the
    // job at once.
    EXPECT_FALSE(c->afterSaveBlock);
    const QByteArray file = mgtest::readFile(mgtest::jobPath(QStringLiteral("Alpha")));
    // The exact end of the file is part of the expected format, so a writer that drops or adds a
    // line break fails here.
    EXPECT_TRUE(file.endsWith("</Job>\n\n"));
    EXPECT_TRUE(file.contains("<ExpertExposureOffset>1.5</ExpertExposureOffset>"));
    EXPECT_TRUE(file.contains("<Job_IsC1InsteadOfDCP>true</Job_IsC1InsteadOfDCP>"));
    QString lint;
    EXPECT_TRUE(ctltest::xmllintAccepts(QString::fromUtf8(file), &lint)) << qPrintable(lint);
    // The copy of IT8 is made again after reading the file back.
    EXPECT_EQ(alpha->m_targets.size(), 3);

    // A file that cannot be read differs from any job.
    QFile::remove(mgtest::jobPath(QStringLiteral("Alpha")));
    EXPECT_TRUE(c->isJobModified(QStringLiteral("Alpha")));
}

// A job file holds no shots, and a save in place reads the file back. The shots in memory must
// therefore be carried over to the targets made again, each list to its own target.
TEST_F(JobListManagement, SaveInPlaceKeepsTheShotsOfEveryTarget)
{
    auto c = start();
    makeCurrent(*c, QStringLiteral("Alpha"));
    ox_Job* alpha = c->currentJobPtr();
    // ColorChecker, IT8 and the copy of IT8, each with its own shots.
    const QVector<QStringList> shots = { { QStringLiteral("/shots/cc 1.dng"), QStringLiteral("/shots/cc 2.dng") },
                                         { QStringLiteral("/shots/it8.dng") },
                                         { QStringLiteral("/shots/it8 copy.dng") } };
    // Guards the at(i) calls below, which must not be given an index past the end.
    ASSERT_EQ(alpha->m_targets.size(), shots.size());
    for (int i = 0; i < shots.size(); ++i)
        for (const QString& shot : shots.at(i))
            alpha->m_targets.at(i)->addShot(shot);
    // Index 1 is the first IT8, whose single shot /shots/it8.dng is what the published list must
    // contain after the save.
    alpha->selectTarget(1);

    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("1.5"), false);
    c->saveCurrentJob(false);
    // The pointer is used again below, so the test stops here if the save put another object in
    // its place.
    ASSERT_EQ(c->currentJobPtr(), alpha);
    EXPECT_FALSE(c->isJobModified(QStringLiteral("Alpha")));
    EXPECT_TRUE(mgtest::readFile(mgtest::jobPath(QStringLiteral("Alpha"))).contains("1.5"));
    // Checked again because the save may have rebuilt the list; a lost copy of IT8 would leave two
    // targets and index 2 out of range.
    ASSERT_EQ(alpha->m_targets.size(), shots.size());
    for (int i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alpha->m_targets.at(i)->shots, shots.at(i));
    }
    // The pages list the current target's shots.
    c->refreshCurrentJob4UI();
    EXPECT_TRUE(c->currentJob.value(QStringLiteral("currentTargetShots")).toString().contains(
        QStringLiteral("/shots/it8.dng")));
}

TEST_F(JobListManagement, SaveAsNewJobKeepsTheWorkAndLeavesTheOldJobAsStored)
{
    auto c = start();
    makeCurrent(*c, QStringLiteral("Alpha"));
    ox_Job* alpha = c->currentJobPtr();
    // The shot exists in memory only. It has to follow the job to its new name and must appear
    // neither in the new file nor in the stored Alpha.
    alpha->m_targets.at(0)->addShot(QStringLiteral("/shots/one.dng"));
    c->expertParamChanged(QStringLiteral("observer"), QStringLiteral("10-Degree"), false);
    // The ampersand has to be escaped in the XML: the value must come back unchanged, and xmllint
    // must accept the file.
    c->infoParamChanged(QStringLiteral("CREATOR"), QStringLiteral("Ann & Bob"));
    const QByteArray alphaBefore = mgtest::readFile(mgtest::jobPath(QStringLiteral("Alpha")));

    // saveCurrentJob takes the name from this published map. A name other than the job's own turns
    // the save into a save as a new job.
    c->currentJob.insert(QStringLiteral("name"), QStringLiteral("Alpha Two"));
    EXPECT_TRUE(c->saveCurrentJob(false));

    // Compared byte by byte: the old file must not even be written again with the same meaning.
    EXPECT_EQ(mgtest::readFile(mgtest::jobPath(QStringLiteral("Alpha"))), alphaBefore);
    EXPECT_EQ(listOrder(*c), QStringList({ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma"),
                                           QStringLiteral("Alpha Two") }));
    // The job worked on is the new job: its loaded shots stay for a run started now.
    ox_Job* created = c->currentJobPtr();
    // The object that was Alpha becomes Alpha Two. The list gets a fresh object, read from the old
    // file, for the name Alpha, which is why the two pointers must differ further down.
    ASSERT_EQ(created, alpha);
    EXPECT_EQ(created->humanReadableJobName(), QStringLiteral("Alpha Two"));
    // Here the ID follows the new name, whereas duplicateJob leaves the ID of the source in the
    // copy.
    EXPECT_EQ(created->jobID(), QStringLiteral("Alpha Two"));
    EXPECT_EQ(created->jobFilePath(), mgtest::jobPath(QStringLiteral("Alpha Two")));
    EXPECT_EQ(created->expertSettings()->observer(), QStringLiteral("10-Degree"));
    EXPECT_EQ(created->m_jobInfo.creator, QStringLiteral("Ann & Bob"));
    ASSERT_EQ(created->m_targets.size(), 3);
    EXPECT_EQ(created->m_targets.at(0)->shots, QStringList({ QStringLiteral("/shots/one.dng") }));
    // Positions count from 0, so the fourth job has index 3.
    EXPECT_EQ(c->currentJob.value(QStringLiteral("index")).toInt(), 3);
    EXPECT_FALSE(c->isJobModified(QStringLiteral("Alpha Two")));
    EXPECT_FALSE(mgtest::readFile(mgtest::jobPath(QStringLiteral("Alpha Two"))).contains("one.dng"));
    // Alpha is the job of its file again, without the changes and the shot.
    ox_Job* stored = jobNamed(*c, QStringLiteral("Alpha"));
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, created);
    EXPECT_EQ(stored->expertSettings()->observer(), QStringLiteral("2-Degree"));
    EXPECT_TRUE(stored->m_targets.at(0)->shots.isEmpty());
    EXPECT_FALSE(c->isJobModified(QStringLiteral("Alpha")));
    QString lint;
    EXPECT_TRUE(ctltest::xmllintAccepts(QString::fromUtf8(mgtest::readFile(mgtest::jobPath(QStringLiteral("Alpha Two")))),
                                        &lint))
        << qPrintable(lint);
    // The stored orders are names joined by a bar. The new job must be at the end of both,
    // whichever of the two orders is in use.
    EXPECT_TRUE(ox_Settings::instance()->autoJobsList().endsWith(QStringLiteral("|Alpha Two")));
    EXPECT_TRUE(ox_Settings::instance()->fixedJobsList().endsWith(QStringLiteral("|Alpha Two")));

    // For 2000 ms after the save the pages cannot change the job.
    ASSERT_TRUE(c->afterSaveBlock);
    // Moving the start time back replaces waiting. At 1500 ms the block still holds, with 500 ms
    // to spare for a slow run.
    c->afterSaveTimer = QTime::currentTime().addMSecs(-1500);
    // The call answers true even while the block keeps the job, so the answer alone proves
    // nothing; the pointer and the published name have to be checked.
    EXPECT_TRUE(c->setCurrentJob(QStringLiteral("Beta"), QStringLiteral("test"), true));
    EXPECT_EQ(c->currentJobPtr(), created);
    EXPECT_EQ(c->currentJob.value(QStringLiteral("name")).toString(), QStringLiteral("Alpha Two"));
    // At 2500 ms the block is over, so the same call now changes the job and clears the flag.
    c->afterSaveTimer = QTime::currentTime().addMSecs(-2500);
    EXPECT_TRUE(c->setCurrentJob(QStringLiteral("Beta"), QStringLiteral("test"), true));
    ASSERT_NE(c->currentJobPtr(), nullptr);
    EXPECT_EQ(c->currentJobPtr()->humanReadableJobName(), QStringLiteral("Beta"));
    EXPECT_FALSE(c->afterSaveBlock);
}

// A disabled job saved under a new name stays disabled; the new job is enabled.
TEST_F(JobListManagement, SaveAsOfADisabledJobLeavesItDisabled)
{
    auto c = start();
    // Disabled before it becomes current, so the save starts from a job that is both current and
    // disabled.
    c->jobDisabled(QStringLiteral("Beta"));
    makeCurrent(*c, QStringLiteral("Beta"));
    c->currentJob.insert(QStringLiteral("name"), QStringLiteral("Beta Two"));
    ASSERT_TRUE(c->saveCurrentJob(false));

    // The stored list must name Beta alone: the old job keeps its state and the new name does not
    // inherit it.
    EXPECT_EQ(ox_Settings::instance()->disabledJobsList(), QStringLiteral("Beta"));
    // Beta is missing from the enabled jobs, and Beta Two comes last because a new job is added at
    // the end.
    EXPECT_EQ(ctltest::jobNamesInXml(c->allEnabledJobs.value(QStringLiteral("xml")).toString()),
              QStringList({ QStringLiteral("Alpha"), QStringLiteral("Gamma"), QStringLiteral("Beta Two") }));
}

TEST_F(JobListManagement, NewJobUnderAnExistingNameReplacesThatJob)
{
    auto c = start();
    // With "new job" as the second argument the controller has no current job object, although a
    // job named Beta exists. The object is made by the save.
    c->setCurrentJob(QStringLiteral("Beta"), QStringLiteral("new job"), true);
    ASSERT_EQ(c->currentJobPtr(), nullptr);
    // There is no job object yet, so the value has to be kept until the save creates one; the
    // check of exposureOffset below proves that it arrives.
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("2"), false);
    c->saveCurrentJob(false);

    // One entry, not two: the old Beta has to leave the list when the new one enters it.
    EXPECT_EQ(listOrder(*c).count(QStringLiteral("Beta")), 1);
    EXPECT_TRUE(mgtest::readFile(mgtest::jobPath(QStringLiteral("Beta"))).contains("<ExpertExposureOffset>2<"));
    ASSERT_NE(c->currentJobPtr(), nullptr);
    EXPECT_EQ(c->currentJobPtr()->expertSettings()->exposureOffset(), QStringLiteral("2"));
    // The Beta of the fixture has a ColorChecker. A count of 0 shows that the new job took nothing
    // over from the job it replaced.
    EXPECT_EQ(c->currentJobPtr()->m_targets.size(), 0);
}

TEST_F(JobListManagement, DuplicateWritesACopyAndNeverReplacesAFile)
{
    auto c = start();
    // Stored orders, as after any earlier change of them.
    c->saveSortedJobsList();
    // The answer tells the dialog whether it may close.
    EXPECT_TRUE(c->duplicateJob(QStringLiteral("Alpha"), QStringLiteral("Alpha Copy")));

    const QByteArray copy = mgtest::readFile(mgtest::jobPath(QStringLiteral("Alpha Copy")));
    EXPECT_TRUE(copy.contains("<Job_HumanReadable>Alpha Copy</Job_HumanReadable>"));
    // The copy differs from the source in its readable name and keeps the ID, so two job files can
    // carry the same ID. Code that looks for one job must not rely on the ID alone.
    EXPECT_TRUE(copy.contains("<Job_ID>id-Alpha</Job_ID>"));
    QString lint;
    EXPECT_TRUE(ctltest::xmllintAccepts(QString::fromUtf8(copy), &lint)) << qPrintable(lint);
    // The copy is made current, so edits after a duplicate go to the copy and not to the source.
    ASSERT_NE(c->currentJobPtr(), nullptr);
    EXPECT_EQ(c->currentJobPtr()->humanReadableJobName(), QStringLiteral("Alpha Copy"));
    EXPECT_EQ(listOrder(*c).last(), QStringLiteral("Alpha Copy"));
    EXPECT_TRUE(ox_Settings::instance()->autoJobsList().endsWith(QStringLiteral("|Alpha Copy")));
    EXPECT_TRUE(ox_Settings::instance()->fixedJobsList().endsWith(QStringLiteral("|Alpha Copy")));
    EXPECT_TRUE(c->doesJobExist(QStringLiteral("Alpha Copy")));

    const QByteArray beta = mgtest::readFile(mgtest::jobPath(QStringLiteral("Beta")));
    // Beta exists already. The call must refuse, raise the alert and leave the bytes of that file
    // alone.
    EXPECT_FALSE(c->duplicateJob(QStringLiteral("Alpha"), QStringLiteral("Beta")));
    EXPECT_EQ(mgtest::readFile(mgtest::jobPath(QStringLiteral("Beta"))), beta);
    EXPECT_FALSE(alertTitle(*c, "Warning").isEmpty());
    // Four are the three jobs of the fixture and Alpha Copy; the refused duplicate added none.
    EXPECT_EQ(listOrder(*c).size(), 4);

    // Empties the collected messages, so the text found below can only come from the next call.
    ctltest::takeDebugMessages();
    EXPECT_FALSE(c->duplicateJob(QStringLiteral("Nobody"), QStringLiteral("Other")));
    EXPECT_TRUE(ctltest::takeDebugMessages().join(QString()).contains(QStringLiteral("Could not duplicate job Nobody")));
    // A failed duplicate must not leave an empty or partial file behind.
    EXPECT_FALSE(QFileInfo::exists(mgtest::jobPath(QStringLiteral("Other"))));
}

TEST_F(JobListManagement, DeleteRemovesFileJobAndStoredNames)
{
    auto c = start();
    makeCurrent(*c, QStringLiteral("Alpha"));
    c->deleteJob(QStringLiteral("Alpha"));

    EXPECT_FALSE(QFileInfo::exists(mgtest::jobPath(QStringLiteral("Alpha"))));
    // Deleting the current job leaves no current job; the controller does not move on to a
    // neighbour. Code that runs after a delete has to expect nullptr.
    EXPECT_EQ(c->currentJobPtr(), nullptr);
    EXPECT_EQ(listOrder(*c), QStringList({ QStringLiteral("Beta"), QStringLiteral("Gamma") }));
    // Both stored orders must lose the name, not just the one in use, or the deleted job would
    // still be named there.
    EXPECT_EQ(ox_Settings::instance()->autoJobsList(), QStringLiteral("Beta|Gamma"));
    EXPECT_EQ(ox_Settings::instance()->fixedJobsList(), QStringLiteral("Beta|Gamma"));
    // The published XML has to follow too, since the pages read that and not the list in memory.
    EXPECT_EQ(ctltest::jobNamesInXml(c->allJobs.value(QStringLiteral("xml")).toString()),
              QStringList({ QStringLiteral("Beta"), QStringLiteral("Gamma") }));
    EXPECT_FALSE(c->doesJobExist(QStringLiteral("Alpha")));
}

TEST_F(JobListManagement, ReloadForgetsChangesInMemory)
{
    auto c = start();
    makeCurrent(*c, QStringLiteral("Beta"));
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("1"), false);
    ASSERT_TRUE(c->isJobModified(QStringLiteral("Beta")));

    c->reloadJob(QStringLiteral("Beta"));
    EXPECT_FALSE(c->isJobModified(QStringLiteral("Beta")));
    // The job stays current through the reload, so the page that asked for it can go on. The
    // pointer is fetched anew instead of being kept from before.
    ASSERT_NE(c->currentJobPtr(), nullptr);
    // "None" is the value in the fixture's file; the 1 set above existed in memory only.
    EXPECT_EQ(c->currentJobPtr()->expertSettings()->exposureOffset(), QStringLiteral("None"));
    EXPECT_EQ(c->currentJobPtr()->m_targets.size(), 1);
}

// Leaving the target selection re-reads the job; the pages then show it as
// read, not with the targets of the abandoned edit.
TEST_F(JobListManagement, ReloadPublishesTheJobsTargetsAgain)
{
    struct Case
    {
        const char* name;
        bool select;
        int countWhileEditing;
    };
    // Beta has one ColorChecker. Unselecting it gives 0 targets and selecting it again gives 2,
    // and from both the reload must come back to 1.
    const Case cases[] = { { "its one target removed", false, 0 }, { "a second instance added", true, 2 } };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new controller for each case. The edits are never saved, so both cases start from the
        // same file.
        auto c = start();
        makeCurrent(*c, QStringLiteral("Beta"));
        if (k.select)
            c->targetSelected(QStringLiteral("ColorChecker"));
        else
            c->targetUnselected(QStringLiteral("ColorChecker"));
        // Proves that the edit was published first; without this, a reload that does nothing could
        // pass.
        ASSERT_EQ(c->currentJob.value(QStringLiteral("targetCount")).toInt(), k.countWhileEditing);

        c->reloadJob(QStringLiteral("Beta"));
        EXPECT_EQ(c->currentJob.value(QStringLiteral("targetCount")).toInt(), 1);
        // The space or bracket after the word keeps the enclosing targets element out of the
        // count: "<target>" and "<target id" match, "<targets>" does not.
        EXPECT_EQ(c->currentJob.value(QStringLiteral("targets")).toString().count(QRegularExpression(QStringLiteral("<target[ >]"))), 1);
        // Editing it again, as the manage page does, keeps what was published.
        if (c->setCurrentJob(QStringLiteral("Beta"), QStringLiteral("edit"), false))
            c->refreshCurrentJob4UI();
        EXPECT_EQ(c->currentJob.value(QStringLiteral("targetCount")).toInt(), 1);
    }
}

TEST_F(JobListManagement, UnwritableJobFileRaisesAnAlertAndNothingChanges)
{
    auto c = start();
    makeCurrent(*c, QStringLiteral("Beta"));
    ox_Job* beta = c->currentJobPtr();
    // A folder where the file should go: the write fails whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(mgtest::jobPath(QStringLiteral("Beta New"))));
    c->currentJob.insert(QStringLiteral("name"), QStringLiteral("Beta New"));
    EXPECT_FALSE(c->saveCurrentJob(false));
    EXPECT_FALSE(alertTitle(*c, "Warning").isEmpty());
    // The new name and path must not stick to the job when the write fails, or the next save would
    // go to the wrong file. The object, its name, its path and the list are checked one by one.
    EXPECT_EQ(c->currentJobPtr(), beta);
    EXPECT_EQ(beta->humanReadableJobName(), QStringLiteral("Beta"));
    EXPECT_EQ(beta->jobFilePath(), mgtest::jobPath(QStringLiteral("Beta")));
    EXPECT_EQ(listOrder(*c), QStringList({ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") }));
    // The block starts with a successful save as a new job, so after a failure the user can go on
    // at once.
    EXPECT_FALSE(c->afterSaveBlock);

    // A job built with NEW is not listed while its file is not written.
    c->currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
    c->setCurrentJob(QStringLiteral("Beta New"), QStringLiteral("new job"), true);
    EXPECT_FALSE(c->saveCurrentJob(false));
    EXPECT_FALSE(alertTitle(*c, "Warning").isEmpty());
    // The job was never written, so it becomes neither current nor listed.
    EXPECT_EQ(c->currentJobPtr(), nullptr);
    EXPECT_EQ(listOrder(*c).size(), 3);

    c->currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
    makeCurrent(*c, QStringLiteral("Gamma"));
    // The file is replaced by a folder of the same name, which makes the save in place fail as
    // well. Here the job must stay current and listed, although its file is gone.
    ASSERT_TRUE(QFile::remove(mgtest::jobPath(QStringLiteral("Gamma"))));
    ASSERT_TRUE(QDir().mkpath(mgtest::jobPath(QStringLiteral("Gamma"))));
    EXPECT_FALSE(c->saveCurrentJob(false));
    EXPECT_FALSE(alertTitle(*c, "Warning").isEmpty());
    EXPECT_EQ(c->currentJobPtr()->humanReadableJobName(), QStringLiteral("Gamma"));
    EXPECT_TRUE(listOrder(*c).contains(QStringLiteral("Gamma")));
}

// A disk that fills during the save (files may not grow past 512 bytes): the
// job saved in place and as a new job, and a set saved over its old file, all
// fail with the alert a failed save gives, and every old file stays as it was.
TEST_F(JobListManagement, SavesOnAFullDiskFailAndKeepTheOldFiles)
{
    auto c = start();
    makeCurrent(*c, QStringLiteral("Alpha"));
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("2"), false);
    // Writes the old set file with the offset 2. The change to 1 that follows makes the later
    // saves differ from what is on disk.
    c->saveSet(QStringLiteral("Studio"));
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("1"), false);
    // Taken after the set was written, so this state is the one each failed save must leave.
    const auto before = mgtest::snapshotTree();
    // The limit bites only if a file is larger than 512 bytes. A smaller set would be saved
    // without trouble and the case would test nothing.
    ASSERT_GT(mgtest::readFile(mgtest::setPath(QStringLiteral("Studio"))).size(), 512);
    struct Case {
        const char* name;
        std::function<bool(OstrelQt&)> save;
        const char* alertKind;
    };
    const Case cases[] = {
        { "job in place", [](OstrelQt& o) { return o.saveCurrentJob(false); }, "Warning" },
        { "job as a new job",
          [](OstrelQt& o) {
              o.currentJob.insert(QStringLiteral("name"), QStringLiteral("Alpha Full"));
              return o.saveCurrentJob(false);
          },
          "Warning" },
        { "set", [](OstrelQt& o) { return o.saveSet(QStringLiteral("Studio")); }, "Critical" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The outcome is packed into one number: 1 is added if the save claims success and 2 if
        // the alert does not say that the disk is full. A result of 0 means refused with the right
        // words, 3 means wrong on both counts.
        const int result = testsupport::runWithFileSizeLimit(512, [&] {
            const bool saved = k.save(*c);
            // A message without a title counts as no message, because an alert needs both.
            const QString message = alertTitle(*c, k.alertKind).isEmpty()
                                        ? QString()
                                        : c->currentJob.value(QStringLiteral("alert%1Message").arg(QLatin1String(k.alertKind))).toString();
            return (saved ? 1 : 0) | (message.contains(QStringLiteral("The disk is full: \"")) ? 0 : 2);
        });
        EXPECT_EQ(result, 0);
        // Compares the whole tree, so a temporary file left beside the old one is noticed as well
        // as a changed file.
        EXPECT_EQ(mgtest::snapshotTree(), before);
    }
}

// A disk that reports an error (EIO) for every write, or for the sync of
// what was written: the job saved in place and a set saved over its old
// file fail with words that name the file, call it a disk error and say that
// the old file was kept, and it stays as it was. The folder is a file system
// of the test's own (FUSE), mounted by root in a child process.
TEST_F(JobListManagement, SavesOnADiskErrorSayItAndKeepTheOldFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file system of the test's own is mounted by root only";
    auto c = start();
    makeCurrent(*c, QStringLiteral("Alpha"));
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("2"), false);
    ASSERT_TRUE(c->saveSet(QStringLiteral("Studio")));
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("1"), false);
    // The save runs in a child process whose memory the test cannot read, so the alert text comes
    // back through a file.
    const QString messageFile = ctltest::root() + QStringLiteral("/message.txt");
    // Returned by the child when the file system cannot be mounted. It differs from 0 and 1, the
    // results of a child that got as far as the save.
    const int kNoDisk = 77;
    using Fault = testsupport::FailingMount::Fault;
    struct Case {
        const char* name;
        QString path;
        std::function<bool(OstrelQt&)> save;
        const char* alertKind;
        const char* lead;
    };
    const Case cases[] = {
        { "job in place", mgtest::jobPath(QStringLiteral("Alpha")),
          [](OstrelQt& o) { return o.saveCurrentJob(false); }, "Warning", "The job file" },
        { "set", mgtest::setPath(QStringLiteral("Studio")),
          [](OstrelQt& o) { return o.saveSet(QStringLiteral("Studio")); }, "Critical", "The set file" },
    };
    for (const Case& k : cases) {
        // Both moments matter: a failed write shows at once, while a failed sync comes after all
        // writes seemed to succeed.
        for (const Fault fault : { Fault::Write, Fault::Sync }) {
            SCOPED_TRACE(std::string(k.name) + (fault == Fault::Write ? ", write fails" : ", sync fails"));
            // Removes the text of the previous round, so a child that writes nothing cannot pass
            // with it.
            QFile::remove(messageFile);
            const int result = testsupport::runInChildProcess([&] {
                // Read before the mount, which then covers the folder; the same bytes are given to
                // the failing file system as its old file.
                const QByteArray old = mgtest::readFile(k.path);
                // Has to come before the mount, so that the mount stays inside the child and does
                // not reach the rest of the system.
                if (!testsupport::ownMountNamespace())
                    return kNoDisk;
                testsupport::FailingMount disk(QFile::encodeName(QFileInfo(k.path).path()).toStdString(),
                                               QFile::encodeName(QFileInfo(k.path).fileName()).toStdString(),
                                               old.toStdString(), fault);
                if (!disk.ok())
                    return kNoDisk;
                const QString key = QStringLiteral("alert%1Message").arg(QLatin1String(k.alertKind));
                // The child starts with the alerts of the parent, so the message is cleared to be
                // sure that the text comes from this save.
                c->currentJob.insert(key, QString());
                const bool saved = k.save(*c);
                // Findings are added to the alert text. One comparison in the parent then covers
                // the words, the return value and the old file, and a failure shows which of them
                // was wrong.
                QString told = c->currentJob.value(key).toString();
                if (saved)
                    told += QStringLiteral(" [saved]");
                // Read while the disk is still mounted, so this is the file as the failing file
                // system holds it after the save.
                if (mgtest::readFile(k.path) != old)
                    told += QStringLiteral(" [the old file was changed]");
                // The message goes to the test's root folder, not to the folder that has just been
                // made to fail.
                return ctltest::writeFile(messageFile, told.toUtf8()) ? 0 : 1;
            });
            if (result == kNoDisk)
                GTEST_SKIP() << "no FUSE file system can be mounted here (/dev/fuse)";
            EXPECT_EQ(result, 0);
            // The full text is compared, not a part of it. %2 stands twice in the pattern, so the
            // path must appear both at the start and in the reason.
            EXPECT_EQ(QString::fromUtf8(mgtest::readFile(messageFile)),
                      QStringLiteral("%1 \"%2\" could not be written. The disk reported an error while \"%2\" was "
                                     "written; it may be damaged or have been removed. The file written there "
                                     "before was kept as it was.")
                          .arg(QLatin1String(k.lead), k.path));
        }
    }
}

// Job and set files that are links (to a file elsewhere, or dangling)
// are never written through: the save is refused with a message that says the
// file is a link, and nothing outside the folders is changed or created.
TEST_F(JobListManagement, SavesNeverWriteThroughALink)
{
    const QString outside = ctltest::root() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    // A job handed over as a link to its file elsewhere.
    mgtest::writeJob(QStringLiteral("Linked"), { { QStringLiteral("ColorChecker"), QString() } });
    // The real file moves out of the jobs folder and a link with the job's name takes its place,
    // so the job can still be read but must not be saved through the link.
    ASSERT_TRUE(QFile::rename(mgtest::jobPath(QStringLiteral("Linked")), outside + QStringLiteral("/Linked.xml")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/Linked.xml"), mgtest::jobPath(QStringLiteral("Linked"))));
    // The link points to a file in a folder that does not exist. Neither of them may appear later,
    // which the end of the test checks.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/autostart/evil.desktop"), mgtest::jobPath(QStringLiteral("Evil"))));
    // The links for the sets are made before the controller starts, so their folder has to be
    // created here.
    ASSERT_TRUE(QDir().mkpath(ctltest::root() + QStringLiteral("/data/Korvelmark Jobs/Jobs OstrelRAW/Templates/Sets")));
    ASSERT_TRUE(ctltest::writeFile(outside + QStringLiteral("/notes.txt"), "the user's notes"));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/notes.txt"), mgtest::setPath(QStringLiteral("Notes"))));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/evil.desktop"), mgtest::setPath(QStringLiteral("Evil"))));

    auto c = start();
    makeCurrent(*c, QStringLiteral("Linked"));
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("2"), false);
    // Taken once the links are in place and before any save; one comparison after the loop covers
    // all four refusals.
    const auto before = mgtest::snapshotTree();
    const QByteArray linkedBefore = mgtest::readFile(outside + QStringLiteral("/Linked.xml"));
    struct Case {
        const char* name;
        std::function<bool(OstrelQt&)> save;
        const char* alertKind;
    };
    const Case cases[] = {
        { "job in place", [](OstrelQt& o) { return o.saveCurrentJob(false); }, "Warning" },
        { "job as a dangling link",
          [](OstrelQt& o) {
              o.currentJob.insert(QStringLiteral("name"), QStringLiteral("Evil"));
              return o.saveCurrentJob(false);
          },
          "Warning" },
        { "set over a user's file", [](OstrelQt& o) { return o.saveSet(QStringLiteral("Notes")); }, "Critical" },
        { "set as a dangling link", [](OstrelQt& o) { return o.saveSet(QStringLiteral("Evil")); }, "Critical" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Two cases share each kind of alert, so the title is cleared before each save.
        c->currentJob.insert(QStringLiteral("alert%1Title").arg(QLatin1String(k.alertKind)), QString());
        EXPECT_FALSE(k.save(*c));
        EXPECT_FALSE(alertTitle(*c, k.alertKind).isEmpty());
        EXPECT_TRUE(c->currentJob.value(QStringLiteral("alert%1Message").arg(QLatin1String(k.alertKind)))
                        .toString()
                        .contains(QStringLiteral("is a link to another place")));
        // The second case leaves the name Evil in the map. Putting Linked back keeps the later
        // cases independent of it.
        c->currentJob.insert(QStringLiteral("name"), QStringLiteral("Linked"));
    }
    EXPECT_EQ(mgtest::snapshotTree(), before);
    // The link targets are compared on their own by content, because a write through a link would
    // change the file outside and not the link.
    EXPECT_EQ(mgtest::readFile(outside + QStringLiteral("/Linked.xml")), linkedBefore);
    EXPECT_EQ(mgtest::readFile(outside + QStringLiteral("/notes.txt")), QByteArray("the user's notes"));
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/autostart")));
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/evil.desktop")));
    EXPECT_EQ(c->currentJobPtr()->humanReadableJobName(), QStringLiteral("Linked"));
}

// Two copies of the program change the disabled jobs at once (the other copy
// is a child process started from the same state): each keeps the other's
// change, and this copy's list follows the stored one.
TEST_F(JobListManagement, TwoCopiesChangingTheDisabledJobsKeepBothChanges)
{
    auto c = start();
    const auto stored = [] {
        // The other process wrote the settings, so this copy's values are out of date until they
        // are read again. Sorting follows because the order of the names is not what is tested.
        ox_Settings::instance()->reload();
        QStringList names = ox_Settings::instance()->disabledJobsList().split(QLatin1Char('|'), Qt::SkipEmptyParts);
        names.sort();
        return names;
    };
    struct Round {
        const char* name;
        std::function<void(OstrelQt&)> other;
        std::function<void(OstrelQt&)> mine;
        QStringList expected;
    };
    // The second round starts from the result of the first. From Beta and Gamma, the child enables
    // Gamma and this copy disables Alpha, which leaves Alpha and Beta.
    const Round rounds[] = {
        { "both disable", [](OstrelQt& o) { o.jobDisabled(QStringLiteral("Gamma")); },
          [](OstrelQt& o) { o.jobDisabled(QStringLiteral("Beta")); },
          { QStringLiteral("Beta"), QStringLiteral("Gamma") } },
        { "one enables, one disables", [](OstrelQt& o) { o.jobEnabled(QStringLiteral("Gamma")); },
          [](OstrelQt& o) { o.jobDisabled(QStringLiteral("Alpha")); },
          { QStringLiteral("Alpha"), QStringLiteral("Beta") } },
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        // The child has ended before this copy makes its change. The test is therefore about a
        // list in memory that is out of date, not about two writes at the same moment.
        ASSERT_EQ(testsupport::runInChildProcess([&] {
                      r.other(*c);
                      return 0;
                  }),
                  0);
        r.mine(*c);
        EXPECT_EQ(stored(), r.expected);
        // Looks at the jobs in memory: after the first round Gamma must be disabled here too,
        // although this copy never disabled it itself.
        for (const char* name : { "Alpha", "Beta", "Gamma" })
            EXPECT_EQ(jobNamed(*c, QLatin1String(name))->m_enabled, !r.expected.contains(QLatin1String(name))) << name;
    }
}

TEST_F(JobListManagement, SaveAsTheNameOfAnotherJobReplacesThatJob)
{
    auto c = start();
    makeCurrent(*c, QStringLiteral("Alpha"));
    ox_Job* alpha = c->currentJobPtr();
    c->expertParamChanged(QStringLiteral("exposureOffset"), QStringLiteral("2"), false);
    // Beta is already a listed job, so this save has to replace it, not add a second entry of that
    // name.
    c->currentJob.insert(QStringLiteral("name"), QStringLiteral("Beta"));
    EXPECT_TRUE(c->saveCurrentJob(false));

    // Still three names in the old order: the saved job takes the place of Beta, and Alpha is read
    // from its file again and keeps its own place.
    EXPECT_EQ(listOrder(*c), QStringList({ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") }));
    EXPECT_EQ(c->currentJobPtr(), alpha);
    EXPECT_EQ(jobNamed(*c, QStringLiteral("Beta")), alpha);
    EXPECT_TRUE(mgtest::readFile(mgtest::jobPath(QStringLiteral("Beta"))).contains("<ExpertExposureOffset>2<"));
    // The offset 2 went to Beta. Alpha shows the value of its file, as after a save under an
    // unused name.
    EXPECT_EQ(jobNamed(*c, QStringLiteral("Alpha"))->expertSettings()->exposureOffset(), QStringLiteral("None"));
}

TEST_F(JobListManagement, HostileNamesAreRefusedAndNothingIsTouched)
{
    auto c = start();
    makeCurrent(*c, QStringLiteral("Alpha"));
    // A file outside the jobs folder with the name that the first two entries aim at.
    ASSERT_TRUE(ctltest::writeFile(ctltest::root() + QStringLiteral("/data/outside.xml"), "keep"));
    // Built from parts so that the zero character really stands inside the string and the b after
    // it is kept.
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // Path separators of both kinds, leading dots, control characters and blank names. "Studio
    // 1.5" is refused as a new name too, while the test after this one shows that an existing job
    // file with a dot is still saved in place.
    const QStringList names = { QStringLiteral("../outside"), QStringLiteral("../../data/outside"),
                                QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral(".hidden"),
                                QStringLiteral(".."), QStringLiteral("."), QString(), QStringLiteral("tab\there"),
                                nul, QStringLiteral("Studio 1.5"), QStringLiteral(" "), QStringLiteral("  ") };
    const auto before = mgtest::snapshotTree();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        c->currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
        c->currentJob.insert(QStringLiteral("name"), name);
        c->saveCurrentJob(false);
        EXPECT_FALSE(alertTitle(*c, "Warning").isEmpty());
        // Cleared between the two calls, so that saving and duplicating must each raise an alert
        // of their own.
        c->currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
        c->duplicateJob(QStringLiteral("Alpha"), name);
        EXPECT_FALSE(alertTitle(*c, "Warning").isEmpty());
        // Deleting and reloading are not asked for an alert; they only must not touch a file,
        // which the snapshot after the loop shows.
        c->deleteJob(name);
        c->reloadJob(name);
        EXPECT_FALSE(c->doesJobExist(name));
        EXPECT_FALSE(c->isJobModified(name));
    }
    EXPECT_EQ(mgtest::snapshotTree(), before);
    EXPECT_EQ(listOrder(*c).size(), 3);
    // The map still holds the last refused name here, but the job object must have kept its own.
    EXPECT_EQ(c->currentJobPtr()->humanReadableJobName(), QStringLiteral("Alpha"));
}

// Job files whose names differ after a dot are two jobs: each is listed, saved
// in place, re-read and deleted on its own file.
TEST_F(JobListManagement, NamesThatDifferAfterADotAreTwoJobs)
{
    const QString longer = QStringLiteral("Studio v1.2");
    const QString shorter = QStringLiteral("Studio v1");
    mgtest::writeJob(longer, { { QStringLiteral("ColorChecker"), QString() } });
    mgtest::writeJob(shorter, { { QStringLiteral("ColorChecker"), QString() } });
    auto c = start();
    EXPECT_TRUE(listOrder(*c).contains(longer));
    EXPECT_TRUE(listOrder(*c).contains(shorter));
    // The three jobs of the fixture and the two added here. Four would mean that cutting a name at
    // its dot had merged the two.
    EXPECT_EQ(listOrder(*c).size(), 5);
    EXPECT_EQ(c->unreadableJobFiles(), QString());
    struct Case
    {
        QString name, other;
        const char* offset;
    };
    // Each job gets another offset, so a value that lands in the wrong file is seen. The second
    // round also finds the first job already changed and must leave it so.
    const Case cases[] = { { longer, shorter, "1.2" }, { shorter, longer, "1" } };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name.toStdString());
        makeCurrent(*c, k.name);
        // makeCurrent can leave only itself on a failure; without this return the loop would go on
        // with the wrong job.
        if (HasFatalFailure())
            return;
        // Read again in each round, because the other file may have been saved in the round
        // before.
        const QByteArray other = mgtest::readFile(mgtest::jobPath(k.other));
        c->expertParamChanged(QStringLiteral("exposureOffset"), QLatin1String(k.offset), false);
        EXPECT_TRUE(c->isJobModified(k.name));
        EXPECT_TRUE(c->saveCurrentJob(false));
        EXPECT_FALSE(c->isJobModified(k.name));
        EXPECT_TRUE(mgtest::readFile(mgtest::jobPath(k.name))
                        .contains("<ExpertExposureOffset>" + QByteArray(k.offset) + "</ExpertExposureOffset>"));
        EXPECT_EQ(mgtest::readFile(mgtest::jobPath(k.other)), other);
        // The reload has to find the job's own file: taking the other one would give another
        // offset than the one just saved.
        c->reloadJob(k.name);
        ASSERT_NE(c->currentJobPtr(), nullptr);
        EXPECT_EQ(c->currentJobPtr()->expertSettings()->exposureOffset(), QLatin1String(k.offset));
    }
    // The longer name is deleted because cutting it at the last dot gives the shorter one, whose
    // file must survive.
    c->deleteJob(longer);
    EXPECT_FALSE(QFileInfo::exists(mgtest::jobPath(longer)));
    EXPECT_TRUE(QFileInfo::exists(mgtest::jobPath(shorter)));
    EXPECT_FALSE(listOrder(*c).contains(longer));
    EXPECT_TRUE(listOrder(*c).contains(shorter));
}

// Files the lists cannot show are named at start, never silently dropped or
// touched: names that are no text in the system's encoding, and a second file
// of a name (the file named exactly "<name>.xml" keeps it).
TEST_F(JobListManagement, FilesTheListsCannotShowAreNamed)
{
    const QString jobs = ox_Application::jobsDirPath();
    const QString sets = ox_Application::setsDirPath();
    const QString targets = ox_Application::templatesDirPath() + QStringLiteral("/Targets");
    const QByteArray set = "<Set><ExpertSettings></ExpertSettings></Set>\n";
    // The content of a good job file, so that nothing but the file name can be the reason for
    // leaving it out.
    const QByteArray job = mgtest::readFile(mgtest::jobPath(QStringLiteral("Beta")));
    const QByteArray chart = "<target><name>ColorChecker</name><patches>24</patches><rows>4</rows>"
                             "<columns>6</columns></target>\n";
    // Differs from Beta.xml only in the case of its ending, so both files claim the name Beta.
    ASSERT_TRUE(ctltest::writeFile(jobs + QStringLiteral("/Beta.XML"), job));
    ASSERT_TRUE(ctltest::writeFile(targets + QStringLiteral("/ColorChecker.xml"), chart));
    // For charts the name inside the file counts. Both files say ColorChecker, so the second one
    // is a duplicate although its file name is different.
    ASSERT_TRUE(ctltest::writeFile(targets + QStringLiteral("/Copy of ColorChecker.xml"), chart));
    // There is no Loud.xml beside it, yet the set is not listed: the ending in capitals is enough
    // to have it reported.
    ASSERT_TRUE(ctltest::writeFile(sets + QStringLiteral("/Loud.XML"), set));

    // Qt's folder walks do not see these names: they are written and removed by their bytes.
    const QByteArray notText = "/Studio \xff\xfe.xml";
    struct Undecodable
    {
        std::vector<QByteArray> paths;
        // A destructor does the cleaning, so the files also go when an ASSERT leaves the test
        // early.
        ~Undecodable()
        {
            for (const QByteArray& path : paths)
                std::remove(path.constData());
        }
    } undecodable;
    const std::pair<QString, QByteArray> files[] = { { jobs, job }, { sets, set }, { targets, chart } };
    for (const auto& f : files) {
        // The path is noted before the file is opened, so a failure in any later step still has it
        // removed.
        undecodable.paths.push_back(QFile::encodeName(f.first) + notText);
        std::FILE* out = std::fopen(undecodable.paths.back().constData(), "wb");
        ASSERT_NE(out, nullptr);
        const bool written = std::fwrite(f.second.constData(), 1, size_t(f.second.size()), out) == size_t(f.second.size());
        // The file is closed before the result of the write is judged, so a short write does not
        // leave it open.
        ASSERT_EQ(std::fclose(out), 0);
        ASSERT_TRUE(written);
    }

    auto c = start();
    // Decoded the way Qt shows such a name; mid(1) takes off the slash that served to join it to
    // the folder.
    const QString shown = QFile::decodeName(notText.mid(1));
    EXPECT_EQ(c->unreadableJobFiles(), QStringLiteral("Beta.XML, ") + shown);
    // Sets and charts share one text, so each name carries its folder, which the job files do not
    // need.
    EXPECT_EQ(c->unreadableTemplateAndSetFiles(), QStringLiteral("Sets/Loud.XML, Sets/") + shown +
                                                      QStringLiteral(", Targets/Copy of ColorChecker.xml, Targets/") + shown);
    EXPECT_EQ(listOrder(*c).size(), 3);
    ASSERT_NE(jobNamed(*c, QStringLiteral("Beta")), nullptr);
    EXPECT_EQ(jobNamed(*c, QStringLiteral("Beta"))->jobFilePath(), mgtest::jobPath(QStringLiteral("Beta")));
    // Neither of the two set files can be shown, so the list of sets is empty.
    EXPECT_EQ(c->parseSets(), QString());
    // One chart remains of the three files: the one named exactly like its chart.
    EXPECT_EQ(c->availableTargets().size(), 1u);
    EXPECT_EQ(mgtest::readFile(jobs + QStringLiteral("/Beta.XML")), job);
    EXPECT_EQ(mgtest::readFile(sets + QStringLiteral("/Loud.XML")), set);
}

TEST_F(JobListManagement, EnableDisableAndJustUsedStoreTheirLists)
{
    auto c = start();
    c->jobDisabled(QStringLiteral("Beta"));
    EXPECT_EQ(ox_Settings::instance()->disabledJobsList(), QStringLiteral("Beta"));
    EXPECT_EQ(ctltest::jobNamesInXml(c->allEnabledJobs.value(QStringLiteral("xml")).toString()),
              QStringList({ QStringLiteral("Alpha"), QStringLiteral("Gamma") }));
    c->jobEnabled(QStringLiteral("Beta"));
    // An unknown name must not enter the stored list. Beta was enabled again just before, so the
    // list has to be empty.
    c->jobDisabled(QStringLiteral("Nobody"));
    EXPECT_EQ(ox_Settings::instance()->disabledJobsList(), QString());

    // Automatic order: Gamma moves to the front of the list and of the stored order.
    c->justUsedJob(QStringLiteral("Gamma"));
    EXPECT_EQ(listOrder(*c), QStringList({ QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta") }));
    EXPECT_EQ(ctltest::jobNamesInXml(c->allJobs.value(QStringLiteral("xml")).toString()), listOrder(*c));
    // Reads the settings file itself, which proves that the order was written and not just kept in
    // memory.
    const QString afterAuto = mgtest::settingsFileText();
    EXPECT_TRUE(afterAuto.contains(QStringLiteral("autoJobsList=Gamma|Alpha|Beta"))) << qPrintable(afterAuto);

    // Manual order: only the stored automatic order changes.
    QSignalSpy sorting(c.get(), &OstrelQt::sortingJobsChanged);
    c->setSortingJobsAuto(false);
    EXPECT_EQ(sorting.count(), 1);
    // Gamma came first in the automatic order. Switching to manual brings back the user's order,
    // which the use of Gamma had left alone.
    EXPECT_EQ(listOrder(*c), QStringList({ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") }));
    c->justUsedJob(QStringLiteral("Beta"));
    EXPECT_EQ(listOrder(*c), QStringList({ QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma") }));
    const QString stored = mgtest::settingsFileText();
    // Beta moves to the front of the earlier Gamma|Alpha|Beta, so the automatic order is kept up
    // to date while the manual one is shown.
    EXPECT_TRUE(stored.contains(QStringLiteral("autoJobsList=Beta|Gamma|Alpha"))) << qPrintable(stored);
    EXPECT_TRUE(stored.contains(QStringLiteral("fixedJobsList=Alpha|Beta|Gamma"))) << qPrintable(stored);
    EXPECT_TRUE(stored.contains(QStringLiteral("sortingJobsAuto=false"))) << qPrintable(stored);
}

TEST_F(JobListManagement, DragMovesOnceInTheUsersOrder)
{
    mgtest::writeJob(QStringLiteral("Delta"), { { QStringLiteral("ColorChecker"), QString() } });
    auto c = start();
    c->setSortingJobsAuto(false);
    // This variable hides the fixture's start() from here on, so the controller has to be created
    // above it.
    const QStringList start = { QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"),
                                QStringLiteral("Gamma") };
    // The cases below work with indexes, so they hold only for exactly this order.
    ASSERT_EQ(c->fixedSortedList, start);

    struct Case
    {
        const char* name;
        // Pairs of old and new index, one for each item that the dragged job passes over.
        QVector<QPair<int, int>> enters;
        QStringList expected;
    };
    // In the first case Beta goes from 1 to 2, giving Alpha, Delta, Beta, Gamma, and then from 2
    // to 3, giving Alpha, Delta, Gamma, Beta. In the last case the second step undoes the first.
    const Case cases[] = {
        { "from 1 over 2 to 3", { { 1, 2 }, { 2, 3 } },
          { QStringLiteral("Alpha"), QStringLiteral("Delta"), QStringLiteral("Gamma"), QStringLiteral("Beta") } },
        { "from 3 back to 0", { { 3, 0 } },
          { QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta") } },
        { "released where it started", { { 1, 2 }, { 2, 1 } }, start },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts from the same order, and movedJobReset drops what the previous drag had
        // prepared.
        c->fixedSortedList = start;
        c->applySortedJobsList(false, false);
        c->movedJobReset();
        // The job is named by the index where the drag began; the name stays the same while the
        // indexes change on the way.
        const QString moved = start[k.enters.first().first];
        for (const auto& enter : k.enters)
            c->movedJobPrepare(moved, enter.first, enter.second);
        c->movedJobNow();
        EXPECT_EQ(c->fixedSortedList, k.expected);
        EXPECT_EQ(listOrder(*c), k.expected);
    }

    ctltest::takeDebugMessages();
    c->fixedSortedList = start;
    // With four jobs the valid indexes are 0 to 3, so 4 is one past the end and -1 is before the
    // start. Both calls must report it and leave the order alone.
    c->movedJob(QStringLiteral("Alpha"), 0, 4);
    c->movedJob(QStringLiteral("Alpha"), -1, 2);
    EXPECT_EQ(ctltest::takeDebugMessages().filter(QStringLiteral("Indexes out of range")).size(), 2);
    EXPECT_EQ(c->fixedSortedList, start);

    // The pages show the new order at once, and the current job at its new place.
    c->applySortedJobsList(true, false);
    makeCurrent(*c, QStringLiteral("Gamma"));
    ASSERT_EQ(c->allEnabledJobs.value(QStringLiteral("currentIndex")).toInt(), 3);
    // Gamma is the current job and moves from the last place to the first, so the published index
    // must change from 3 to 0 while the job stays current.
    c->movedJob(QStringLiteral("Gamma"), 3, 0);
    const QStringList moved = { QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                QStringLiteral("Delta") };
    EXPECT_EQ(ctltest::jobNamesInXml(c->allJobs.value(QStringLiteral("xml")).toString()), moved);
    EXPECT_EQ(ctltest::jobNamesInXml(c->allEnabledJobs.value(QStringLiteral("xml")).toString()), moved);
    EXPECT_EQ(c->allEnabledJobs.value(QStringLiteral("currentIndex")).toInt(), 0);
    // The move has already been stored, as the next line shows, so no change may be left pending.
    EXPECT_FALSE(c->sortedListChanged);
    EXPECT_EQ(ox_Settings::instance()->fixedJobsList(), QStringLiteral("Gamma|Alpha|Beta|Delta"));
}

TEST_F(JobListManagement, DualIlluminantWithoutSpectralDataIsFlagged)
{
    // The entry differs from the one of Beta in the name of the job and in the 40, and this job
    // must not be flagged.
    mgtest::writeJob(QStringLiteral("Spectral"), { { QStringLiteral("ColorChecker"), QString(), 40 } });
    auto c = start();
    // No job is current yet, and the answer without one must be false.
    EXPECT_FALSE(c->isJobD65StdAWithoutSpectral(QString()));
    for (const char* name : { "Beta", "Spectral" }) {
        SCOPED_TRACE(name);
        makeCurrent(*c, QLatin1String(name));
        c->expertParamChanged(QStringLiteral("cameraIlluminant"), QStringLiteral("D65 + Std. Illuminant A"), false);
        // The check looks at the current job and not at the name it is given, so any text will do
        // as the argument.
        EXPECT_EQ(c->isJobD65StdAWithoutSpectral(QStringLiteral("ignored")), QLatin1String(name) == QLatin1String("Beta"));
    }
}

// Two illuminants are made from one chart shot under each light: a job of
// more charts (another chart, or one chart chosen twice) is refused at its save.
TEST_F(JobListManagement, DualIlluminantWithSeveralChartsIsFlagged)
{
    mgtest::writeJob(QStringLiteral("One"), { { QStringLiteral("ColorChecker"), QString(), 40 } });
    // The closing 2 chooses the same chart twice, which counts as two charts just like two
    // different ones.
    mgtest::writeJob(QStringLiteral("Twice"), { { QStringLiteral("ColorChecker"), QString(), 40, 2 } });
    mgtest::writeJob(QStringLiteral("Two"), { { QStringLiteral("ColorChecker"), QString(), 40 },
                                              { QStringLiteral("IT8"), QString(), 40 } });
    auto c = start();
    const struct {
        const char* job;
        const char* illuminant;
        bool flagged;
    } cases[] = {
        { "One", "D65 + Std. Illuminant A", false },
        { "Twice", "D65 + Std. Illuminant A", true },
        { "Two", "D65 + Std. Illuminant A", true },
        { "Two", "As Shot", false },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.job) + ", " + k.illuminant);
        makeCurrent(*c, QLatin1String(k.job));
        c->expertParamChanged(QStringLiteral("cameraIlluminant"), QLatin1String(k.illuminant), false);
        // Each chart here has the 40 that kept Spectral unflagged above, so a flag in the next
        // check can come only from the number of charts.
        EXPECT_FALSE(c->isJobD65StdAWithoutSpectral(QString()));
        EXPECT_EQ(c->isJobD65StdAWithSeveralCharts(QStringLiteral("ignored")), k.flagged);
    }
}

} // namespace
