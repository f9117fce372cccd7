// Editing the job's expert settings, their locks and its information texts,
// and whether the expert step has anything left to change.
#include "OstrelQt.h"

#include <QDebug>
#include <QMutexLocker>

#include "ox_Job.h"
#include "ox_jobExpertSettings.h"
#include "TraceLog.h"

namespace {

// These texts are matched against profileNameTag, case included. With the tag "ICC" the camera and
// C1 settings are ignored and the ICC ones count; an empty tag ignores none, and a tag that is
// none of the three ignores all of them.
const char kTagCamera[] = "DCP";
const char kTagC1[] = "C1";
const char kTagIcc[] = "ICC";

// An output tag ignores a kind of settings unless it is that kind's tag or empty.
bool ignores(const QString& tag, const char* kindTag) { return !tag.isEmpty() && tag != QLatin1String(kindTag); }

const char* yesNo(bool value) { return value ? "yes" : "no"; }

} // namespace

// Copies the state of the job's expert settings into the currentJob map. It takes no lock and does
// not check j, so callers pass a job that exists. It has to run after a change to values or locks,
// or the map keeps showing the old state.
void OstrelQt::publishExpertSettings(ox_Job* j)
{
    ox_jobExpertSettings* expert = j->expertSettings();
    const bool spectral = j->isReferenceSpectral();
    currentJob.insert(QStringLiteral("expert"), expert->makeUIXMLString(false, spectral, QString()));
    // This entry depends on the output tag as well, which is why setProfileNameTag rebuilds it
    // when the tag changes; "expert" above is made with an empty tag.
    currentJob.insert(QStringLiteral("expertTrimmed"), expert->makeUIXMLString(true, spectral, profileNameTag));
    currentJob.insert(QStringLiteral("expertAllAllLocked"), expert->allAllLocked());
    currentJob.insert(QStringLiteral("expertRemoveAllTab"), expert->removeAllTab());
    currentJob.insert(QStringLiteral("expertIccAllLocked"), expert->iccAllLocked());
    currentJob.insert(QStringLiteral("expertCameraAllLocked"), expert->cameraAllLocked());
    currentJob.insert(QStringLiteral("expertC1AllLocked"), expert->c1AllLocked());
}

void OstrelQt::expertParamChanged(QString name, QString value, bool temporaryChange)
{
    QMutexLocker lock(&m_mutex);
    ox_Job* j = job();
    if (!j)
        return;
    j->expertSettings()->valueChanged(name, value, temporaryChange);
    // Edited settings are no longer those of the named set.
    j->setExpertSetName(QString());
    // The name is cleared in the job and in the map together, so that both agree that no named set
    // is in force.
    currentJob.insert(QStringLiteral("expertSetName"), QString());
    publishExpertSettings(j);
}

void OstrelQt::expertParamLockChanged(QString name, bool locked)
{
    QMutexLocker lock(&m_mutex);
    ox_Job* j = job();
    if (!j)
        return;
    // A lock change alters no value, so unlike in expertParamChanged the set name stays.
    j->expertSettings()->lockChanged(name, locked);
    publishExpertSettings(j);
}

void OstrelQt::infoParamChanged(QString name, QString value)
{
    QMutexLocker lock(&m_mutex);
    ox_Job* j = job();
    if (!j)
        return;
    // The information texts are kept apart from the expert settings: neither the set name nor the
    // expert entries are touched.
    j->m_jobInfo.valueChanged(name, value);
    currentJob.insert(QStringLiteral("info"), j->m_jobInfo.makeUIXMLString());
}

bool OstrelQt::isExpertModeLocked()
{
    const bool ignoreCamera = ignores(profileNameTag, kTagCamera);
    const bool ignoreC1 = ignores(profileNameTag, kTagC1);
    const bool ignoreIcc = ignores(profileNameTag, kTagIcc);
    qCDebug(lcTrace, "ignore Camera=%s" "ignore C1=%s" " ignore ICC=%s" "\n", yesNo(ignoreCamera), yesNo(ignoreC1),
           yesNo(ignoreIcc));
    // Without a job there is nothing to edit, which is reported as locked.
    ox_Job* j = job();
    if (!j)
        return true;
    // Kinds of settings that the output tag ignores are passed along, so that they need not be
    // locked for the whole to count as locked.
    return j->expertSettings()->isAllLocked(ignoreCamera, ignoreC1, ignoreIcc, j->isReferenceSpectral());
}
