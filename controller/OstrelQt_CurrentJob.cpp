// The current job: choosing it by name from the pages and the command line,
// republishing its view keys, resetting its runtime state and passing its
// loading progress to the pages.
#include "OstrelQt.h"

#include <QDebug>
#include <QFileInfo>
#include <QTimer>

#include "OstrelQtItems.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_jobExpertSettings.h"
#include "ox_targetInfo.h"
#include "TraceLog.h"

namespace {

// setCurrentJob compares its origin with the first two of these: the front page starts the command
// line timer, a new job skips the list lookup. Any other origin, "dropped" included, takes the
// plain path.
const char kOriginFrontPage[] = "FrontPage";
const char kOriginNewJob[] = "new job";
const char kOriginDropped[] = "dropped";
// Saving a new job blocks job changes from the pages for this long.
const int kAfterSaveBlockMs = 2001;
// 86,400,000 ms, added to a negative time of day difference.
const int kMsPerDay = 24 * 60 * 60 * 1000;
// The command line acts this long after the front page first selects a job.
const int kCommandLineDelayMs = 100;
// Progress arrives as a fraction and is published in percent; the scale itself is the value for a
// finished load.
const int kProgressScale = 100;

} // namespace

// Walks the list and stops at the first job of that name. index is its place among all jobs,
// enabledIndex the number of enabled jobs before it: with A enabled, B disabled and C enabled, C
// gives 2 and 1. Without a match, or without a list, both are -1 and the result is null.
ox_Job* OstrelQt::findJob(const QString& name, int& index, int& enabledIndex) const
{
    index = -1;
    enabledIndex = -1;
    int enabledBefore = 0;
    for (int i = 0; m_jobList && i < m_jobList->size(); ++i) {
        ox_Job* candidate = m_jobList->getJob(i);
        if (candidate->humanReadableJobName() == name) {
            index = i;
            enabledIndex = enabledBefore;
            return candidate;
        }
        if (candidate->m_enabled)
            ++enabledBefore;
    }
    return nullptr;
}

// Makes the named job current and publishes its name and indexes, but not its other views: true
// asks the caller to run refreshCurrentJob4UI, as processCommandLineArgs does. True also comes
// back while the block after a save holds, so it is no proof that the job changed.
bool OstrelQt::setCurrentJob(QString name, QString origin, bool force)
{
    // The block comes before the test of force, so a forced call is held back too; saveCurrentJob
    // clears the flag before its own call. Saved at 23:59:59.500 and asked at 00:00:00.500,
    // msecsTo gives -86,399,000; a day added makes 1000, still under 2001.
    if (afterSaveBlock) {
        int elapsed = afterSaveTimer.msecsTo(QTime::currentTime());
        if (elapsed < 0)
            elapsed += kMsPerDay; // past midnight
        if (elapsed < kAfterSaveBlockMs)
            return true;
        afterSaveBlock = false;
    }
    qCDebug(lcTrace) << (QStringLiteral("SETCURRENTJOB origin(") + origin + QStringLiteral(") is:") + name +
                 QStringLiteral(" was:") + (m_currentJob ? m_currentJob->humanReadableJobName() : QStringLiteral("NONE")) +
                 QStringLiteral(" ORIGIN is:") + origin + QLatin1Char('\n'));
    // Stands before the early return below, so that the front page choosing the job that is
    // already current starts the command line as well. Repeated timers do no harm:
    // commandLineProcessed lets one run through.
    if (origin == QLatin1String(kOriginFrontPage))
        QTimer::singleShot(kCommandLineDelayMs, this, &OstrelQt::processCommandLineArgs);

    // The same job again needs a refresh only if its views were not published since it was chosen.
    if (!force && m_currentJob && m_currentJob->humanReadableJobName() == name) {
        qCDebug(lcTrace, "Job already set as current, no further action needed\n");
        return !currentJobRefreshed;
    }

    // Stays false until refreshCurrentJob4UI has run to its end; until then a second call with the
    // same name still returns true.
    currentJobRefreshed = false;
    m_currentJob = nullptr;
    int jobIndex = 0;
    int index = -1;
    int enabledIndex = -1;
    if (origin != QLatin1String(kOriginNewJob)) {
        m_currentJob = findJob(name, index, enabledIndex);
        // An unknown name gets the index one past the last job, 3 in a list of three, while the
        // currentIndex keys below get -1.
        jobIndex = m_currentJob ? index : (m_jobList ? m_jobList->size() : 0);
    } else {
        // m_currentJob stays null for a new job; saveCurrentJob takes that as the sign to build
        // the job from m_defaultJob. The targets are freed first because the strings below are
        // made from that job.
        qCDebug(lcTrace, "New job requiring freeing targets\n");
        m_defaultJob->m_targets.freeTargets();
        allTargets.insert(QStringLiteral("xml"), makeAllTargetsUIXMLString());
        currentJob.insert(QStringLiteral("targetCount"), 0);
        currentJob.insert(QStringLiteral("targets"), m_defaultJob->m_targets.makeUIXMLString(0));
        const int shot = m_imageWidget ? m_imageWidget->getCurrentShotIndex() : 0;
        currentJob.insert(QStringLiteral("currentTargetShots"), m_defaultJob->makeUIXMLString4CurrentTargetShots(shot));
    }

    // saveCurrentJob reads the name to save under from this key.
    currentJob.insert(QStringLiteral("name"), name);
    // Looked up again because the new job branch has not searched the list.
    findJob(name, index, enabledIndex);
    allJobs.insert(QStringLiteral("currentIndex"), index);
    allEnabledJobs.insert(QStringLiteral("currentIndex"), enabledIndex);
    currentJob.insert(QStringLiteral("index"), jobIndex);

    setTargets4UIAnimation(-1, 0);
    // No UI update here: the refresh is left to the caller, and the signal goes out once the keys
    // above are set.
    resetRuntime(false, false);
    emit currentJobNameChanged();
    return true;
}

// index counts enabled jobs only: with A disabled and B and C enabled, 1 chooses C. False means no
// such job, or, from setCurrentJob, that the job is current and already refreshed.
bool OstrelQt::setCurrentEnabledJobByIndex(int index, QString origin, bool force)
{
    if (index < 0)
        return false;
    int enabled = 0;
    for (int i = 0; m_jobList && i < m_jobList->size(); ++i) {
        ox_Job* candidate = m_jobList->getJob(i);
        if (!candidate->m_enabled)
            continue;
        if (enabled == index)
            return setCurrentJob(candidate->humanReadableJobName(), origin, force);
        ++enabled;
    }
    return false;
}

void OstrelQt::signalCurrentJobLostFocus() { emit currentJobLostFocus(); }

// Renews just the two expert strings, built the same way as in refreshCurrentJob4UI; a change to
// one belongs in both.
void OstrelQt::publishExpertKeys(ox_Job* j)
{
    const bool spectral = j->isReferenceSpectral();
    currentJob.insert(QStringLiteral("expert"), j->expertSettings()->makeUIXMLString(false, spectral, QString()));
    currentJob.insert(QStringLiteral("expertTrimmed"),
                      j->expertSettings()->makeUIXMLString(true, spectral, profileNameTag));
}

// Publishes all view keys of the job that job() gives, then binds the image widget to it by name.
// Setting currentJobRefreshed last lets setCurrentJob answer false for this job from then on.
void OstrelQt::refreshCurrentJob4UI()
{
    qCDebug(lcTrace) << (QStringLiteral("REFRESHCURRENTJOB4UI is:") +
                 (m_currentJob ? m_currentJob->humanReadableJobName() : QStringLiteral("NONE")) + QLatin1Char('\n'));
    ox_Job* j = job();
    j->checkCloneTargets();

    ox_jobExpertSettings* expert = j->expertSettings();
    const bool spectral = j->isReferenceSpectral();
    currentJob.insert(QStringLiteral("illuminantCamera"), expert->illuminantCamera());
    currentJob.insert(QStringLiteral("illuminantICC"), expert->illuminantICC());
    currentJob.insert(QStringLiteral("isC1InsteadOfDCP"), j->isC1InsteadOfDCP());
    currentJob.insert(QStringLiteral("expertSetName"), j->expertSetName());
    currentJob.insert(QStringLiteral("expert"), expert->makeUIXMLString(false, spectral, QString()));
    currentJob.insert(QStringLiteral("expertTrimmed"), expert->makeUIXMLString(true, spectral, profileNameTag));
    currentJob.insert(QStringLiteral("expertAllAllLocked"), expert->allAllLocked());
    currentJob.insert(QStringLiteral("expertRemoveAllTab"), true);
    currentJob.insert(QStringLiteral("expertIccAllLocked"), expert->iccAllLocked());
    currentJob.insert(QStringLiteral("expertCameraAllLocked"), expert->cameraAllLocked());
    currentJob.insert(QStringLiteral("expertC1AllLocked"), expert->c1AllLocked());
    currentJob.insert(QStringLiteral("info"), j->m_jobInfo.makeUIXMLString());
    currentJob.insert(QStringLiteral("targets"), j->m_targets.makeUIXMLString(j->currentTarget()));
    const int shot = m_imageWidget ? m_imageWidget->getCurrentShotIndex() : 0;
    currentJob.insert(QStringLiteral("currentTargetShots"), j->makeUIXMLString4CurrentTargetShots(shot));
    currentJob.insert(QStringLiteral("targetCount"), j->m_targets.size());
    currentJob.insert(QStringLiteral("currentTarget"), j->currentTarget());
    // Emptied so that alert titles published earlier do not outlive the refresh.
    currentJob.insert(QStringLiteral("alertCriticalTitle"), QString());
    currentJob.insert(QStringLiteral("alertWarningTitle"), QString());
    currentJob.insert(QStringLiteral("alertInformationTitle"), QString());

    setTargets4UIAnimation(-1, j->currentTarget());
    overwriteAllTargetReferenceFilesWithJob(j);
    allTargets.insert(QStringLiteral("xml"), makeAllTargetsUIXMLString());
    allTargets.insert(QStringLiteral("firstSelectedIndex"), firstSelectedTargetIndex());
    setCurrentJobToUI();

    if (m_currentJob) {
        // Each signal once per job, however often the job is refreshed.
        connect(m_currentJob, &ox_JobIF::chartC1TifProgress, this, &OstrelQt::catchC1TifProgress,
                Qt::UniqueConnection);
        connect(m_currentJob, &ox_JobIF::chartImageProgress, this, &OstrelQt::catchImageProgress,
                Qt::UniqueConnection);
        connect(m_currentJob, &ox_JobIF::chartImageLoading, this, &OstrelQt::catchImageLoading,
                Qt::UniqueConnection);
    }
    if (m_imageWidget)
        m_imageWidget->setJobByName(j->humanReadableJobName());

    currentJobRefreshed = true;
    qCDebug(lcTrace, "REFRESHCURRENTJOB4UI done\n");
}

// imageOnly spares the job's own runtime state and is passed on to the image widget. With updateUI
// the keys are renewed before currentJobReset is emitted, so its receivers find them fresh.
void OstrelQt::resetRuntime(bool imageOnly, bool updateUI)
{
    qCDebug(lcTrace, "RESET RUNTIME\n");
    if (!imageOnly && m_currentJob)
        m_currentJob->resetRuntime();
    if (m_imageWidget)
        m_imageWidget->resetRuntime(imageOnly);
    if (updateUI) {
        refreshCurrentJob4UI();
        emit currentJobReset();
    }
}

void OstrelQt::catchImageProgress(double value)
{
    // The cast cuts off the fraction: 0.456 becomes 45.
    currentJob.insert(QStringLiteral("imageProgress"), int(value * kProgressScale));
}

void OstrelQt::catchC1TifProgress(double value)
{
    currentJob.insert(QStringLiteral("C1TifProgress"), int(value * kProgressScale));
}

// Only the end of a load counts: it sets the progress to 100 whatever was reported last.
// Connections to earlier jobs are not cut here, so the shot list is renewed only when the sender
// is the current job.
void OstrelQt::catchImageLoading(bool loading)
{
    if (loading)
        return;
    currentJob.insert(QStringLiteral("imageProgress"), kProgressScale);
    // A shot that failed to load has left its target's list.
    if (m_imageWidget && m_currentJob && sender() == m_currentJob)
        currentJob.insert(QStringLiteral("currentTargetShots"),
                          m_currentJob->makeUIXMLString4CurrentTargetShots(m_imageWidget->getCurrentShotIndex()));
}

void OstrelQt::setIntroShown(bool shown)
{
    // Only the change from shown to hidden starts a waiting command line; hiding the intro twice
    // does nothing more.
    const bool left = introShown && !shown;
    introShown = shown;
    if (left && commandLineWaiting) {
        commandLineWaiting = false;
        QTimer::singleShot(kCommandLineDelayMs, this, &OstrelQt::processCommandLineArgs);
    }
}

// Drops the shot given on the command line on the named job, or else on the current one. It may be
// called many times, by the timers of setCurrentJob and setIntroShown, but gets past the intro
// check once.
void OstrelQt::processCommandLineArgs()
{
    if (commandLineProcessed)
        return;
    // The shot would open the grid page over the intro.
    if (introShown) {
        // Not yet marked as processed: setIntroShown starts it again when the intro goes.
        commandLineWaiting = true;
        return;
    }
    // Set before the checks below, so a refused or missing shot uses up the one run too.
    commandLineProcessed = true;
    const QString chartImage = ox_Application::argumentChartImage();
    if (chartImage.isEmpty())
        return;
    QString name = ox_Application::argumentJobName();
    if (name.isEmpty()) {
        if (!m_currentJob) {
            // No job to drop the shot on: the default job is no job of the list.
            qCDebug(lcTrace, "-chartImage without -jobName and without a current job: ignored\n");
            return;
        }
        name = m_currentJob->humanReadableJobName();
    } else {
        // Checked before setCurrentJob, which would leave no current job for an unknown name.
        int index = -1;
        int enabledIndex = -1;
        if (!findJob(name, index, enabledIndex)) {
            refuseShot(tr("No Such Job"),
                       tr("No job is named \"%1\": the shot \"%2\" was not loaded. Give -jobName the name of a "
                          "job as the front page shows it.")
                           .arg(name, QFileInfo(chartImage).fileName()));
            return;
        }
    }
    if (setCurrentJob(name, QLatin1String(kOriginDropped), false))
        refreshCurrentJob4UI();
    // Comes after the refresh, which binds the image widget to the job.
    dropShot(chartImage);
}
