// Targets of the current job in the controller: selection with multiplicity,
// the reference file of a chart, the tint of a target icon and the custom
// illuminant spectra.
#include "OstrelQt.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QUrl>

#include "OstrelQtItems.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_jobExpertSettings.h"
#include "ox_targetInfo.h"
#include "TraceLog.h"

namespace {

// applySet splits the result of getCustomIlluminants at this same character, so the two must
// change together.
const QChar kListSeparator = QLatin1Char('|');
// Camera illuminant "D65 + Std. Illuminant A".
const int kDualIlluminant = 1;
const char kTintBase[] = "blue";
const char kTintClone[] = "yellow";
const char kTintNone[] = "transparent";

} // namespace

// Matches the name exactly, case included, and returns the entry of m_availableTargets itself, not
// a copy: what a caller changes there changes the available chart. Null when no chart has the
// name.
ox_targetInfo* OstrelQt::findTargetObject(const QString& name) const
{
    for (ox_targetInfo* info : m_availableTargets) {
        if (info->name == name)
            return info;
    }
    return nullptr;
}

void OstrelQt::publishJobTargets(ox_Job* j, int currentTarget)
{
    publishExpertKeys(j);
    currentJob.insert(QStringLiteral("targetCount"), j->m_targets.size());
    currentJob.insert(QStringLiteral("targets"), j->m_targets.makeUIXMLString(currentTarget));
    // Without an image widget the shot list is built as if shot 0 were current.
    const int shot = m_imageWidget ? m_imageWidget->getCurrentShotIndex() : 0;
    currentJob.insert(QStringLiteral("currentTargetShots"), j->makeUIXMLString4CurrentTargetShots(shot));
}

// Adds or takes away one use of a chart in the current job. Selecting 3 times gives a multiplicity
// of 3; unselecting leads to 2, then 1, and the next time removes the target. It takes no lock, so
// targetSelected and targetUnselected hold m_mutex around it.
void OstrelQt::setSelectTarget(const QString& name, bool select)
{
    ox_Job* j = job();
    ox_targetInfo* found = j->m_targets.getTargetInfo(name);
    // Unselecting a chart that the job does not have changes nothing: nothing is published and
    // targetSelectionCompleted is not sent.
    if (!found && !select)
        return;

    if (select && found) {
        // Several entries may share the name and each carries the multiplicity, so all are raised
        // before checkCloneTargets runs once.
        for (ox_targetInfo* entry : j->m_targets.getTargetInfos(name))
            ++entry->targetMultiplicity;
        j->checkCloneTargets();
    } else if (select) {
        // A name that is not among the available charts adds nothing, yet the lists are still
        // published and the signal is sent.
        if (const ox_targetInfo* available = findTargetObject(name)) {
            ox_targetInfo* entry = new ox_targetInfo;
            // The job gets a copy of its own, so that its shots and multiplicity do not end up in
            // the available chart. The entry is handed to the job's list and not deleted here.
            entry->copyFrom(*available);
            j->m_targets.setTargetInfo(entry);
        }
    } else if (found->targetMultiplicity >= 2) {
        for (ox_targetInfo* entry : j->m_targets.getTargetInfos(name)) {
            // Entries never drop below 1 here; taking away the last use is the work of the branch
            // below.
            if (entry->targetMultiplicity >= 2)
                --entry->targetMultiplicity;
        }
        j->checkCloneTargets();
    } else {
        j->m_targets.removeTargetInfo(name);
    }

    publishJobTargets(j, 0);
    allJobs.insert(QStringLiteral("xml"), parseJobs(false));
    allEnabledJobs.insert(QStringLiteral("xml"), parseJobs(true));
    // Sent last, so that whoever reacts to it finds the maps already updated.
    emit targetSelectionCompleted();
}

void OstrelQt::targetSelected(QString name)
{
    qCDebug(lcTrace, "targetSelected\n");
    QMutexLocker lock(&m_mutex);
    setSelectTarget(name, true);
}

void OstrelQt::targetUnselected(QString name)
{
    qCDebug(lcTrace, "targetUnselected\n");
    QMutexLocker lock(&m_mutex);
    setSelectTarget(name, false);
}

int OstrelQt::targetMultiplicity(QString name)
{
    QMutexLocker lock(&m_mutex);
    // Counts the job's entries of that name, not their targetMultiplicity field.
    return job()->m_targets.getTargetInfos(name).size();
}

void OstrelQt::changeTargetReferenceFile(QString targetName, QString url)
{
    ox_targetInfo* available = findTargetObject(targetName);
    if (!available)
        return;
    // Only a file that loads as this chart's reference replaces the one it has.
    if (!available->isReferenceFileFor(url)) {
        // Address and path serve only the alert. When the path has no file name, as with a
        // trailing "/", the whole path is shown.
        const QUrl address(url, QUrl::TolerantMode);
        const QString path = address.isLocalFile() ? address.toLocalFile() : url;
        const QString name = QFileInfo(path).fileName();
        alertWarning(tr("Reference File"),
                     tr("\"%1\" is not a reference file for %2: it does not hold the measured colours of that "
                        "chart's patches. The chart keeps its reference.")
                         .arg(name.isEmpty() ? path : name, targetName));
        return;
    }
    // The available chart takes the file first, so that later selections copy it; then each entry
    // of that name in the current job follows, so that both use the same reference.
    available->changeReferenceFile(url);
    ox_Job* j = job();
    for (ox_targetInfo* entry : j->m_targets.getTargetInfos(targetName))
        entry->changeReferenceFile(url);
    allTargets.insert(QStringLiteral("xml"), makeAllTargetsUIXMLString());
    allTargets.insert(QStringLiteral("firstSelectedIndex"), firstSelectedTargetIndex());
    qCDebug(lcTrace) << (QStringLiteral("Changed target is spectral=") +
                 (j->isReferenceSpectral() ? QStringLiteral("yes") : QStringLiteral("no")));
    // The new reference may be spectral where the old one was not, or the reverse, so the expert
    // entries are published again.
    publishExpertKeys(j);
}

void OstrelQt::overwriteAllTargetReferenceFilesWithJob(ox_Job* j)
{
    qCDebug(lcTrace, "overwriteAllTargetReferenceFilesWithJob\n");
    if (!j)
        return;
    for (const ox_targetInfo* entry : j->m_targets) {
        // Clones are skipped, so an available chart takes its reference from an entry that is no
        // clone.
        if (!entry || entry->isClone)
            continue;
        qCDebug(lcTrace) << "looking for target:" << entry->name;
        ox_targetInfo* available = findTargetObject(entry->name);
        // A link that gives no reference data would leave the chart without one in every job.
        if (!available || !entry->hasUsableReference())
            continue;
        // A proper file URL: "file:///" before an absolute path would make a path starting "//".
        const QString address = QUrl::fromLocalFile(entry->referenceFilePath).toString();
        qCDebug(lcTrace) << "changing to:" << address;
        available->changeReferenceFile(address);
    }
}

QString OstrelQt::getTargetTint(QString jobName, int targetIndex)
{
    int index = -1;
    int enabledIndex = -1;
    ox_Job* j = findJob(jobName, index, enabledIndex);
    // Tints tell targets apart only under the dual illuminant; an unknown job or any other
    // illuminant gives "transparent".
    if (!j || j->expertSettings()->illuminantCameraVal() != kDualIlluminant)
        return QLatin1String(kTintNone);
    const ox_targetInfo* entry = j->m_targets.at(targetIndex);
    if (!entry)
        return QLatin1String(kTintNone);
    return QLatin1String(entry->isClone ? kTintClone : kTintBase);
}

QString OstrelQt::getCustomIlluminants()
{
    QDir folder(ox_Application::illuminantsDirPath());
    QStringList names;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    // The name ends at the first dot, not the last: "Lamp.warm.sp" is listed as "Lamp". Without
    // files the result is an empty string.
    for (const QFileInfo& file : files)
        names << file.fileName().section(QLatin1Char('.'), 0, 0);
    return names.join(kListSeparator);
}
