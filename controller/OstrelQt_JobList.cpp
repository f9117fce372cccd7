// Job list management for the pages: enabling, the two orders, moving a job
// by drag and drop, saving the current job, the modified check, duplicating,
// re-reading and deleting jobs. Job display names become file base names in
// the jobs folder, so a name that could reach another folder is refused.
#include "OstrelQt.h"

#include <memory>

#include <unistd.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryFile>

#include "OstrelQtItems.h"
#include "OstrelQtSaveFailure.h"
#include "PlatformFileNames.h"
#include "PlatformSaveFile.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_jobExpertSettings.h"
#include "ox_targetInfo.h"
#include "TraceLog.h"

namespace {

const char kJobSuffix[] = ".xml";
const char kOriginSaveNew[] = "save new";
const char kOriginDuplicate[] = "duplicate";
// Camera illuminant "D65 + Std. Illuminant A".
const int kDualIlluminant = 1;

// A name that may stand for an existing job file: a valid file name that does
// not start with "." (no hidden file, no "." or "..").
bool isUsableJobName(const QString& name)
{
    return platform::isValidFileName(name) && !name.startsWith(QLatin1Char('.'));
}

// <jobs folder>/<name>.xml; empty when the name cannot be a job file name.
QString jobFilePathFor(const QString& name)
{
    if (!isUsableJobName(name))
        return QString();
    return ox_Application::jobsDirPath() + QLatin1Char('/') + name + QLatin1String(kJobSuffix);
}

// Whether path names a file directly inside the jobs folder.
bool isInJobsFolder(const QString& path)
{
    const QString folder = QFileInfo(ox_Application::jobsDirPath()).canonicalFilePath();
    return !folder.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == folder;
}

// The file a listed job was read from, else <jobs folder>/<name>.xml: a job
// goes back to its own file.
QString ownJobFilePath(const ox_Job* job, const QString& name)
{
    const QString own = job ? job->jobFilePath() : QString();
    return !own.isEmpty() && isInJobsFolder(own) ? own : jobFilePathFor(name);
}

// The job file text: the export text and one line end.
QByteArray jobFileBytes(const ox_Job& job) { return (job.makeExportXMLString() + QLatin1Char('\n')).toUtf8(); }

// Writes a new file through a temporary file in the same folder that is
// renamed to path only when no file of that name exists (the rename never
// replaces one). False, nothing left behind, otherwise.
bool writeNewFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    QTemporaryFile file(QFileInfo(path).absolutePath() + QStringLiteral("/.ostrel-XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // Renamed, the file is no longer temporary.
    if (!file.rename(path))
        return false;
    file.setAutoRemove(false);
    return true;
}

} // namespace

void OstrelQt::jobEnabled(QString name)
{
    int index = -1;
    int enabledIndex = -1;
    ox_Job* j = findJob(name, index, enabledIndex);
    if (!j)
        return;
    j->m_enabled = true;
    saveDisabledJobsList(false);
    refreshJobs4UI();
}

void OstrelQt::jobDisabled(QString name)
{
    int index = -1;
    int enabledIndex = -1;
    ox_Job* j = findJob(name, index, enabledIndex);
    if (!j)
        return;
    j->m_enabled = false;
    saveDisabledJobsList(false);
    refreshJobs4UI();
}

void OstrelQt::applySortedJobsList(bool refreshUI, bool onlyIfChanged)
{
    sortJobs();
    if (refreshUI && (!onlyIfChanged || sortedListChanged)) {
        refreshJobs4UI();
        sortedListChanged = false;
    }
}

void OstrelQt::setSortingJobsAuto(bool isAuto)
{
    sortingJobsAuto = isAuto;
    sortJobs();
    refreshJobs4UI();
    sortedListChanged = false;
    emit sortingJobsChanged();
    saveOptions();
}

void OstrelQt::justUsedJob(QString jobName)
{
    autoSortedList.removeAll(jobName);
    autoSortedList.prepend(jobName);
    if (sortingJobsAuto) {
        sortJobs();
        refreshJobs4UI();
        sortedListChanged = false;
    }
    saveSortedJobsList();
}

void OstrelQt::movedJobReset()
{
    movedJobName.clear();
    movedJobFrom = -1;
    movedJobTo = -1;
}

void OstrelQt::movedJobPrepare(QString jobName, int indexFrom, int indexTo)
{
    movedJobName = jobName;
    if (movedJobFrom < 0)
        movedJobFrom = indexFrom;
    movedJobTo = indexTo;
}

void OstrelQt::movedJobNow()
{
    if (!movedJobName.isEmpty() && movedJobFrom >= 0 && movedJobTo >= 0 && movedJobFrom != movedJobTo)
        movedJob(movedJobName, movedJobFrom, movedJobTo);
}

void OstrelQt::movedJob(QString jobName, int indexFrom, int indexTo)
{
    qCDebug(lcTrace) << (QStringLiteral("Moved ") + jobName + QStringLiteral(" from index ") + QString::number(indexFrom) +
                 QStringLiteral(" to ") + QString::number(indexTo) + QLatin1Char('\n'));
    const int size = fixedSortedList.size();
    if (indexFrom >= size || indexTo >= size || indexFrom < 0 || indexTo < 0) {
        qCDebug(lcTrace, "Indexes out of range\n");
        return;
    }
    if (indexFrom == indexTo)
        return;
    if (indexFrom < indexTo) {
        for (int i = indexFrom; i < indexTo; ++i)
            fixedSortedList[i] = fixedSortedList[i + 1];
    } else {
        for (int i = indexFrom; i > indexTo; --i)
            fixedSortedList[i] = fixedSortedList[i - 1];
    }
    fixedSortedList[indexTo] = jobName;
    sortJobs();
    saveSortedJobsList();
    // The front page and the job list show the new order at once.
    refreshJobs4UI();
    sortedListChanged = false;
}

void OstrelQt::clearJobsList()
{
    if (m_imageWidget)
        m_imageWidget->setJobByName(QString());
    m_currentJob = nullptr;
    delete m_jobList;
    m_jobList = nullptr;
}

void OstrelQt::rebuildJobsList()
{
    clearJobsList();
    m_jobList = ox_JobListIF::create(ox_Application::jobsDirPath(), ox_Application::filmCurvesDirPath(),
                                     ox_Application::tempDirPath());
}

void OstrelQt::deleteJob(QString name)
{
    qCDebug(lcTrace) << (QStringLiteral("DELETING JOB: ") + name + QLatin1Char('\n'));
    int index = -1;
    int enabledIndex = -1;
    ox_Job* j = findJob(name, index, enabledIndex);
    if (!j) {
        qCDebug(lcTrace, "job not found\n");
        return;
    }
    // Only a job file of the jobs folder is ever removed.
    const QString path = j->jobFilePath();
    QString error;
    if (!path.isEmpty() && isInJobsFolder(path) && QFileInfo(path).isFile()) {
        QFile file(path);
        if (!file.remove())
            error = file.errorString();
    }
    saveDisabledJobsList(false);
    rebuildJobsList();
    loadAndApplyDisabledJobsList();
    loadAndApplySortedJobsList(true);
    saveSortedJobsList();
    // The list was read again all the same: the job stays, and the user is told why.
    if (!error.isEmpty())
        alertWarning(tr("Delete Job"),
                     tr("The job file \"%1\" could not be removed: %2. The job stays.").arg(path, error));
}

bool OstrelQt::duplicateJob(QString name, QString newName)
{
    int index = -1;
    int enabledIndex = -1;
    ox_Job* j = findJob(name, index, enabledIndex);
    if (!j) {
        qCDebug(lcTrace) << (QStringLiteral("Could not duplicate job ") + name + QLatin1Char('\n'));
        return false;
    }
    if (!ox_Job::isValidJobName(newName)) {
        alertWarning(tr("Duplicate Job"), tr("\"%1\" cannot be the name of a job: a name may not be empty, contain "
                                             "\".\", \"/\", \"\\\" or control characters.")
                                              .arg(newName));
        return false;
    }
    const QString path = jobFilePathFor(newName);
    const QString oldName = j->humanReadableJobName();
    j->setHumandReadableJobName(newName);
    const QByteArray bytes = jobFileBytes(*j);
    j->setHumandReadableJobName(oldName);
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        alertWarning(tr("Duplicate Job"), tr("A job named \"%1\" exists already.").arg(newName));
        return false;
    }
    if (!writeNewFileAtomically(path, bytes)) {
        alertCritical(tr("Duplicate Job"), tr("The job file \"%1\" could not be written.").arg(path));
        return false;
    }
    rebuildJobsList();
    loadAndApplyDisabledJobsList();
    setCurrentJob(newName, QLatin1String(kOriginDuplicate), false);
    loadAndApplySortedJobsList(true);
    saveSortedJobsList();
    return true;
}

void OstrelQt::reloadJob(QString name)
{
    qCDebug(lcTrace) << (QStringLiteral("Reloading job:") + name + QLatin1Char('\n'));
    int index = -1;
    int enabledIndex = -1;
    ox_Job* j = findJob(name, index, enabledIndex);
    const QString path = ownJobFilePath(j, name);
    if (!j || path.isEmpty()) {
        qCDebug(lcTrace) << (QStringLiteral("Could not find job ") + name + QLatin1Char('\n'));
        return;
    }
    qCDebug(lcTrace) << (QStringLiteral("path=") + path + QLatin1Char('\n'));
    // A file that no longer reads as a job leaves the job as it is, marked
    // unreadable (nothing of it is lost); a file that reads again clears the mark.
    std::unique_ptr<ox_Job> stored(new ox_Job(ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath()));
    stored->readFromXML(path);
    const bool unreadable = stored->jobID().isEmpty();
    j->setFileUnreadable(unreadable);
    if (unreadable) {
        qWarning().noquote() << "JOB FILE NOT READ, the job stays as last read:" << path;
    } else {
        j->m_targets.freeTargets();
        // Back to what a fresh read gives: settings and texts the file does not hold take their defaults.
        j->expertSettings()->resetDefaults();
        j->m_jobInfo = ox_jobInfo();
        j->readFromXML(path);
    }
    refreshJobs4UI();
    m_currentJob = j;
    // The pages show the job as read again (or as last read), its target count included.
    refreshCurrentJob4UI();
    if (unreadable)
        return;
    allTargets.insert(QStringLiteral("xml"), QString());
    allTargets.insert(QStringLiteral("xml"), makeAllTargetsUIXMLString());
    allTargets.insert(QStringLiteral("firstSelectedIndex"), firstSelectedTargetIndex());
}

QString OstrelQt::unreadableJobFiles()
{
    return m_jobList ? m_jobList->unreadableFiles().join(QStringLiteral(", ")) : QString();
}

bool OstrelQt::doesJobExist(QString name)
{
    qCDebug(lcTrace) << (QStringLiteral("Does Job Exist ? ") + name + QLatin1Char('\n'));
    int index = -1;
    int enabledIndex = -1;
    const ox_Job* j = findJob(name, index, enabledIndex);
    if (!j) {
        qCDebug(lcTrace, "Does Not exist in memory \n");
        return false;
    }
    const bool exists = !j->jobFilePath().isEmpty() && QFileInfo::exists(j->jobFilePath());
    qCDebug(lcTrace, exists ? "yes\n" : "No\n");
    return exists;
}

bool OstrelQt::isJobModified(QString name)
{
    int index = -1;
    int enabledIndex = -1;
    const ox_Job* j = findJob(name, index, enabledIndex);
    if (!j)
        return false;
    const QString path = ownJobFilePath(j, name);
    if (path.isEmpty())
        return true;
    std::unique_ptr<ox_Job> stored(new ox_Job(ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath()));
    stored->readFromXML(path);
    return j->makeExportXMLString() != stored->makeExportXMLString();
}

bool OstrelQt::isJobD65StdAWithoutSpectral(QString)
{
    ox_Job* j = job();
    if (!j)
        return false;
    return j->expertSettings()->illuminantCameraVal() == kDualIlluminant && !j->isReferenceSpectral();
}

bool OstrelQt::isJobD65StdAWithSeveralCharts(QString)
{
    ox_Job* j = job();
    if (!j)
        return false;
    return j->expertSettings()->illuminantCameraVal() == kDualIlluminant && j->m_targets.chartCount() > 1;
}

bool OstrelQt::saveCurrentJob(bool isC1InsteadOfDCP)
{
    QMutexLocker lock(&m_mutex);
    const QString name = currentJob.value(QStringLiteral("name")).toString();
    qCDebug(lcTrace) << (QStringLiteral("SAVING JOB: ") + name + QLatin1Char('-') +
                 currentJob.value(QStringLiteral("illuminant")).toString() + QLatin1Char('\n'));

    const bool inPlace = m_currentJob && m_currentJob->humanReadableJobName() == name;
    // A new job's name becomes its file name: it must stay inside the jobs folder.
    if (!inPlace && !ox_Job::isValidJobName(name)) {
        alertWarning(tr("Save Job"), tr("\"%1\" cannot be the name of a job: a name may not be empty, contain "
                                        "\".\", \"/\", \"\\\" or control characters.")
                                         .arg(name));
        return false;
    }
    if (!m_jobList || !m_defaultJob)
        return false;
    // A job file that cannot be read is the user's to mend: it is never replaced.
    if (!inPlace && m_jobList->unreadableFiles().contains(name + QLatin1String(kJobSuffix))) {
        alertWarning(tr("Save Job"), tr("The job file \"%1\" cannot be read and is kept as it is. Save the job "
                                        "under another name.")
                                         .arg(name + QLatin1String(kJobSuffix)));
        return false;
    }

    const QString path = inPlace ? ownJobFilePath(m_currentJob, name) : jobFilePathFor(name);
    QString error;
    platform::SaveFailure failure = platform::SaveFailure::None;
    int err = 0;
    bool written = false;
    if (inPlace) {
        m_currentJob->setC1InsteadOfDCP(isC1InsteadOfDCP);
        m_currentJob->setTargetIlluminant(currentJob.value(QStringLiteral("illuminantCamera")).toString());
        written = !path.isEmpty() &&
                  platform::saveFileAtomically(path, jobFileBytes(*m_currentJob), &error, &failure, &err);
        if (written) {
            // Reading back makes new target entries; the shots loaded so far stay with their targets.
            const ox_jobTargets::ShotLists shots = m_currentJob->m_targets.shotLists();
            m_currentJob->readFromXML(path);
            m_currentJob->setFileUnreadable(false);
            m_currentJob->m_targets.restoreShotLists(shots);
        }
    } else if (m_currentJob) {
        written = saveCurrentJobAs(name, path, isC1InsteadOfDCP, &error);
    } else {
        // A job built with NEW: a copy of the default job, listed once its file is written.
        std::unique_ptr<ox_Job> created(
            new ox_Job(ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath()));
        created->setJobID(name);
        created->setHumandReadableJobName(name);
        created->setExpertSetName(m_defaultJob->expertSetName());
        *created->expertSettings() = *m_defaultJob->expertSettings();
        created->m_jobInfo = m_defaultJob->m_jobInfo;
        for (const ox_targetInfo* entry : m_defaultJob->m_targets) {
            // Copies stand for their target; the new job makes its own.
            if (!entry || entry->isClone)
                continue;
            ox_targetInfo* copy = new ox_targetInfo;
            copy->copyFrom(*entry);
            created->m_targets.setTargetInfo(copy);
        }
        created->initFromFirstTargetInfo();
        created->setC1InsteadOfDCP(isC1InsteadOfDCP);
        created->setTargetIlluminant(currentJob.value(QStringLiteral("illuminantCamera")).toString());
        written = !path.isEmpty() && platform::saveFileAtomically(path, jobFileBytes(*created), &error, &failure, &err);
        if (written) {
            saveDisabledJobsList(false);
            rebuildJobsList();
            loadAndApplyDisabledJobsList();
            saveSortedJobsList();
            loadAndApplySortedJobsList(false);
            // The block of an earlier save is for the pages, not for this call.
            afterSaveBlock = false;
            setCurrentJob(name, QLatin1String(kOriginSaveNew), true);
        }
    }
    if (!written) {
        // Nothing changed: the job being edited keeps its name and stays current.
        alertWarning(tr("Save Job"),
                     tr("The job file \"%1\" could not be written. %2")
                         .arg(path, saveFailureText(path, failure, error, err)));
        return false;
    }

    if (inPlace) {
        saveSortedJobsList();
        m_currentJob->checkCloneTargets();
    } else {
        afterSaveTimer = QTime::currentTime();
        afterSaveBlock = true;
    }
    qCDebug(lcTrace) << (QStringLiteral("DONE SAVING JOB: ") + name + QLatin1Char('\n'));
    refreshJobs4UI();
    return true;
}

// The current job is saved under a new name: it becomes that job and keeps
// what was loaded for it (shots, grid, the workbench's binding), so that a
// run started right after the save finds it. The job under its old name is
// read again from its file; a job listed under the new name is replaced.
bool OstrelQt::saveCurrentJobAs(const QString& name, const QString& path, bool isC1InsteadOfDCP, QString* error)
{
    ox_Job* j = m_currentJob;
    const QString oldName = j->humanReadableJobName();
    const QString oldID = j->jobID();
    const QString oldPath = j->jobFilePath();
    const bool oldC1 = j->isC1InsteadOfDCP();
    j->setJobID(name);
    j->setHumandReadableJobName(name);
    j->setC1InsteadOfDCP(isC1InsteadOfDCP);
    platform::SaveFailure failure = platform::SaveFailure::None;
    int err = 0;
    if (path.isEmpty() || !platform::saveFileAtomically(path, jobFileBytes(*j), error, &failure, &err)) {
        if (error)
            *error = saveFailureText(path, failure, *error, err);
        j->setJobID(oldID);
        j->setHumandReadableJobName(oldName);
        j->setC1InsteadOfDCP(oldC1);
        return false;
    }
    j->setTargetIlluminant(currentJob.value(QStringLiteral("illuminantCamera")).toString());
    j->setJobFilePath(path);
    for (int i = m_jobList->size() - 1; i >= 0; --i) {
        ox_Job* other = m_jobList->getJob(i);
        if (other == j || other->humanReadableJobName() != name)
            continue;
        if (m_imageWidget && m_imageWidget->job() == other)
            m_imageWidget->setJobByName(QString());
        m_jobList->removeJob(i);
    }
    if (!oldPath.isEmpty() && isInJobsFolder(oldPath) && QFileInfo(oldPath).isFile()) {
        m_jobList->addJob();
        ox_Job* old = m_jobList->getJob(m_jobList->size() - 1);
        old->readFromXML(oldPath);
        // Disabling belongs to the old name; the new job starts enabled.
        old->m_enabled = j->m_enabled;
    }
    j->m_enabled = true;
    saveDisabledJobsList(false);
    loadAndApplyDisabledJobsList();
    saveSortedJobsList();
    loadAndApplySortedJobsList(false);
    int index = -1;
    int enabledIndex = -1;
    findJob(name, index, enabledIndex);
    currentJob.insert(QStringLiteral("index"), index);
    emit currentJobNameChanged();
    return true;
}
