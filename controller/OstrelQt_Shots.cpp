// Shots of the current job: dropped shots through their filter onto the
// current target, the move to the next target with its animation, Capture
// One TIFFs, and the target and shot shown for profiling.
#include "OstrelQt.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>
#include <QUrl>

#include "OstrelQtItems.h"
#include "ox_Job.h"
#include "ox_jobExpertSettings.h"
#include "ox_targetInfo.h"
#include "TraceLog.h"

namespace {

// Endings of files that are no camera raw shots (compared in lower case).
const char* const kIgnoredShotSuffixes[] = { ".bmp", ".dcp", ".icc", ".jpg", ".jpeg", ".png", ".tif", ".tiff", ".txt" };
// Time in milliseconds between imagePreLoaded and imageLoaded when selectNextTarget4Drop moves on.
const int kNextTargetDelayMs = 100;
// Camera illuminant "D65 + Std. Illuminant A": target 0 under D65, the others under A.
const int kDualIlluminant = 1;

bool isIgnoredShot(const QString& path)
{
    // The list names what is refused, not what is accepted: "chart.TIF" is caught as ".tif", while
    // "IMG_1.CR2" or a file with an unknown ending passes.
    const QString lower = path.toLower();
    for (const char* suffix : kIgnoredShotSuffixes) {
        if (lower.endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

} // namespace

void OstrelQt::dropShot(QString shotPath)
{
    qCDebug(lcTrace, "dropShot\n");
    if (isIgnoredShot(shotPath)) {
        // The shot may arrive as a file URL or as a plain path. A plain path has no scheme, so
        // isLocalFile is false and the text itself is used. This serves only the name in the
        // alert.
        const QUrl url(shotPath, QUrl::TolerantMode);
        const QString name = QFileInfo(url.isLocalFile() ? url.toLocalFile() : shotPath).fileName();
        refuseShot(tr("Not a Raw Shot"),
                   tr("\"%1\" is no camera raw file. Drop the chart shot as it came from the camera "
                      "(.CR2, .NEF, .ARW, .DNG ...).")
                       .arg(name));
        return;
    }
    // The lock is taken only after the refusal above, so m_mutex is not held by this method while
    // the user is told.
    QMutexLocker lock(&m_mutex);
    ox_Job* j = job();
    const int t = j->currentTarget();
    ox_targetInfo* entry = j->m_targets.at(t);
    if (t < 0 || t >= j->m_targets.size() || !entry)
        return;
    // The job's target records the shot even when there is no image widget; only loading and
    // publishing need one.
    entry->addShot(shotPath);
    if (!m_imageWidget)
        return;
    // The shot just chosen is the one loaded, whatever the list held before.
    m_imageWidget->addShot(shotPath);
    // Published after the widget has taken the shot, because the shot list marks the index that
    // the widget reports as current.
    currentJob.insert(QStringLiteral("targets"), j->m_targets.makeUIXMLString(t));
    currentJob.insert(QStringLiteral("currentTargetShots"),
                      j->makeUIXMLString4CurrentTargetShots(m_imageWidget->getCurrentShotIndex()));
}

void OstrelQt::dropC1Tif(QString path)
{
    const QUrl url(path, QUrl::TolerantMode);
    // Only file URLs get through: a plain path without a scheme is not a local file to QUrl and is
    // passed over silently.
    if (url.isLocalFile() && m_imageWidget)
        m_imageWidget->addC1Tif(url.toLocalFile());
}

bool OstrelQt::selectNextTarget4Drop()
{
    qCDebug(lcTrace, "selectNextTarget4Drop\n");
    qCDebug(lcTrace, " selectNextTarget4Drop called \n");
    ox_Job* j = job();
    const int t = j->currentTarget();
    // With three targets and index 2 current, 2 + 1 reaches the count: the last target stays
    // selected and the caller gets false.
    if (t + 1 >= j->m_targets.size())
        return false;
    // The job moves first, then the animation learns the old and the new index, then
    // imagePreLoaded goes out. imageLoaded follows from the event loop after the delay, so it has
    // not been sent yet when this method returns true.
    j->selectTarget(t + 1);
    setTargets4UIAnimation(t, t + 1);
    emit imagePreLoaded();
    QTimer::singleShot(kNextTargetDelayMs, this, &OstrelQt::readyToSelectNextTarget);
    return true;
}

void OstrelQt::readyToSelectNextTarget() { emit imageLoaded(); }

void OstrelQt::selectTarget4Profiling(int index)
{
    QMutexLocker lock(&m_mutex);
    ox_Job* j = job();
    qCDebug(lcTrace) << "SELECT TARGET 4 PROFILING:" << index << " existing count:" << j->m_targets.size();
    // Target 0 is the fallback: an index outside the list, or one without an entry, leaves it
    // selected and loads no shot.
    j->selectTarget(0);
    if (index >= 0 && index < j->m_targets.size() && j->m_targets.at(index)) {
        j->selectTarget(index);
        // Called with m_mutex held; loadShot4Profiling takes no lock of its own.
        loadShot4Profiling(0);
    }
}

void OstrelQt::loadShot4Profiling(int index)
{
    qCDebug(lcTrace, "loadShot4Profiling\n");
    ox_Job* j = m_currentJob;
    if (!j)
        return;
    const int t = j->currentTarget();
    const ox_targetInfo* entry = j->m_targets.at(t);
    if (t < 0 || t >= j->m_targets.size() || !entry)
        return;
    qCDebug(lcTrace) << "LOAD SHOT FOR PROFILING index:" << index << " existing count:" << entry->shots.size();
    // A target without shots ends here too, since index 0 is not below a size of 0; the published
    // lists then stay as they were.
    if (index < 0 || index >= entry->shots.size() || !m_imageWidget)
        return;
    // D50 holds unless the dual camera illuminant is set. In that case target 0 is read under D65
    // and targets 1, 2 and so on under A.
    kvlr_ColorimetryIF::eIlluminant illuminant = kvlr_ColorimetryIF::eIllum_D50;
    if (j->expertSettings()->illuminantCameraVal() == kDualIlluminant)
        illuminant = t == 0 ? kvlr_ColorimetryIF::eIllum_D65 : kvlr_ColorimetryIF::eIllum_A;
    m_imageWidget->selectShot(entry->shots.at(index), illuminant);
    // The widget has to select the shot first, because the list below is built with the index it
    // reports.
    currentJob.insert(QStringLiteral("targets"), j->m_targets.makeUIXMLString(t));
    currentJob.insert(QStringLiteral("currentTargetShots"),
                      j->makeUIXMLString4CurrentTargetShots(m_imageWidget->getCurrentShotIndex()));
}
