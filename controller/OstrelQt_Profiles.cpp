// Profile names and the comparison list: the output tag and the name parts
// that the profiling pages show, the question whether a profile of that name
// exists, the created profile and the one chosen for comparison, and the
// reveal of the created profile in the file manager.
#include "OstrelQt.h"

#include <algorithm>

#include <QDebug>

#include "OstrelQtItems.h"
#include "PlatformReveal.h"
#include "ox_Job.h"
#include "ox_jobExpertSettings.h"
#include "TraceLog.h"

void OstrelQt::setProfileNameTag(QString tag)
{
    qCDebug(lcTrace, "setProfileNameTag\n");
    profileNameTag = tag;
    currentJob.insert(QStringLiteral("profileNameTag"), tag);
    if (m_currentJob) {
        currentJob.insert(QStringLiteral("expertTrimmed"),
                          m_currentJob->expertSettings()->makeUIXMLString(true, m_currentJob->isReferenceSpectral(),
                                                                          tag));
        // The job's kind of profile is known now: the comparison offers only that kind.
        makeCompareProfilesList();
    }
}

void OstrelQt::setProfileName(QString profileName, int prefixLength)
{
    qCDebug(lcTrace, "setProfileName\n");
    const int split = std::max(0, std::min(prefixLength, profileName.size()));
    currentJob.insert(QStringLiteral("profileNamePrefix"), profileName.left(split));
    currentJob.insert(QStringLiteral("profileName"), profileName.mid(split));
    if (m_currentJob)
        m_currentJob->setProfileName(profileName);
}

bool OstrelQt::doesProfileExist(QString profileName)
{
    currentJob.insert(QStringLiteral("compareProfileName"), profileName);
    // The job refuses names that cannot be file names (they name no file).
    return m_currentJob && m_currentJob->doesProfileExist(profileName);
}

void OstrelQt::setCompareProfileActiveChecked(bool active)
{
    qCDebug(lcTrace, "setCompareProfileActiveChecked:%s\n", active ? "yes" : "no");
    compareActive = active;
    if (m_imageWidget)
        m_imageWidget->setImageProfile(active ? compareProfilePath : createdProfilePath);
    publishComparedProfile();
}

void OstrelQt::publishComparedProfile()
{
    // The hover card says whose values it shows.
    qaPatchInfo.insert(QStringLiteral("comparedProfile"),
                       compareActive ? currentJob.value(QStringLiteral("compareProfileName")).toString() : QString());
}

void OstrelQt::setCreatedProfile(const QString& path)
{
    createdProfilePath = path;
    compareProfilePath = path;
}

void OstrelQt::showProfileInFinder(QString)
{
    if (createdProfilePath.isEmpty())
        return;
    const QString path = createdProfilePath;
    platform::revealFile(path, [this, path]() { pathNotOpened(path); });
}
