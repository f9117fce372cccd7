/*
 * Shows a job's chart shot in a QML item and keeps a patch grid, colour profile and delta E
 * statistics in step with it. The drawing, zooming and measuring are done by a view object that
 * lives from one job binding to the next, so nearly every method first checks that view and job
 * exist. A loaded shot goes through catchImageLoaded, which tries four orientations, places the
 * grid, measures it and asks the controller for the next target. Once a profile is applied, all
 * targets are measured in turn and their statistics feed the quality slider and the texts. A job
 * must be bound by name before a shot can be loaded.
 */
#include "CppImageWidget.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QDebug>
#include <QFileInfo>
#include <QHoverEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QQuickWindow>
#include <QTransform>
#include <QUrl>

#include "CalculateMask.h"
#include "OstrelQt.h"
#include "PatchGridIF.h"
#include "RawImageIF.h"
#include "kvlr_ColorProfileDCPIF.h"
#include "kvlr_ColorProfileIF.h"
#include "patchif.h"
#include "targetif.h"
#include "ox_ImagePatchGridWidget.h"
#include "ox_Job.h"
#include "ox_JobListIF.h"
#include "ox_LoadImageWorker.h"
#include "ox_Settings.h"
#include "ox_ShownNumber.h"
#include "ox_Statistics.h"
#include "ox_jobExpertSettings.h"
#include "ox_targetInfo.h"
#include "TraceLog.h"

// Mean delta E of the quick profile below which a grid counts as lying on the chart. The
// comparison is strict, so 9.9 fits and 10.0 does not.
const double CppImageWidget::c_orientationScoreLimit = 10.0;
// The order matters: the search stops at the first angle that fits, so an upright shot costs one
// measurement. The last two angles reuse the corners found for the first two.
const int CppImageWidget::c_orientationAngles[4] = { 0, 90, 180, 270 };

namespace {

// Composed-text (input method) events.
const QQuickItem::Flag kAcceptsInputMethod = QQuickItem::Flag(2);
// The chart finder works on a copy whose shorter side is this many pixels or up to twice as many.
const int kFinderSide = 500;
// The preferred default RGB space, when installed in the user's profile folder.
const char kDefaultRGBProfileName[] = "NovaluxRGB.icc";
// Camera illuminant "D65 + Std. Illuminant A": each target is shot twice.
const int kDualIlluminant = 1;
// Quality slider ends: the show limit reaches just past the smallest and largest delta E.
const double kSliderEndOffset = 0.05;
// Patches whose means spread over more than this share of the brightest differ as a chart's do.
const double kVariedShare = 0.25;
// Show limit of an image profile loaded from the shot: every patch coloured.
const double kShowAllLimit = 1000.0;
// These two and the median make up the "10%/median/90%" line in catchStatistics; that text must
// change with them.
const double kLowQuantile = 0.1;
const double kHighQuantile = 0.9;
// Control points of the patch grid: corners, edge midpoints and centre.
const int kGridControlPoints = 9;

// Signatures of the controller's slots that the view reports to, connected when the controller has them.
const char kPatchInfoSignal[] =
    "patchInfo(bool,int,int,bool,QColor,QColor,double,double,double,double,double,double,double,double,double,"
    "double,double,double,double,double,double,double,double,double)";
const char kPatchInfoSlot[] =
    "catchPatchInfo(bool,int,int,bool,QColor,QColor,double,double,double,double,double,double,double,double,"
    "double,double,double,double,double,double,double,double,double,double)";
const char kPickerInfoSignal[] = "pickerInfo(int,int)";
const char kPickerInfoSlot[] = "catchColorPicker(int,int)";

// Calls a controller slot by name when this build's controller has it.
template <typename... Args>
void callController(const char* slot, Args... args)
{
    // The search starts at methodOffset, so methods inherited from the controller's base classes
    // are not considered. A name that is not there makes the call do nothing.
    QObject* controller = &OstrelSingleton;
    const QMetaObject* meta = controller->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == slot) {
            // A direct connection runs the slot before this returns, so the caller can rely on its
            // effects in the next line.
            QMetaObject::invokeMethod(controller, slot, Qt::DirectConnection, args...);
            return;
        }
    }
}

// Connects sender's signal to the controller's slot when the controller has that slot.
void connectToController(QObject* sender, const char* signal, const char* slot)
{
    // indexOfSlot compares normalised text, so the signature has to be normalised first or a stray
    // space would hide an existing slot.
    if (OstrelSingleton.metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot).constData()) < 0)
        return;
    // The leading "2" and "1" are the codes that Qt's SIGNAL and SLOT macros put before a
    // signature; the string form of connect rejects text without them.
    QObject::connect(sender, QByteArray(QByteArray("2") + signal).constData(), &OstrelSingleton,
                     QByteArray(QByteArray("1") + slot).constData());
}

// Gives null for a null job and for one that is no ox_Job, so callers test the result instead of
// the type.
ox_Job* asJob(ox_JobIF* job) { return qobject_cast<ox_Job*>(job); }

// Rows and columns of the job's current target entry.
void targetLayout(ox_JobIF* job, int& rows, int& columns)
{
    // Zero rows and columns are the answer for an entry whose layout is unusable. The job's meta
    // data are asked when there is no such entry, not when the entry is bad.
    rows = 0;
    columns = 0;
    if (ox_Job* j = asJob(job)) {
        if (const ox_targetInfo* info = j->m_targets.at(j->currentTarget())) {
            // A layout that is not the chart's patches finds no grid.
            if (info->hasUsableLayout()) {
                rows = info->rows;
                columns = info->columns;
            }
            return;
        }
    }
    const TargetMetaData meta = job->targetMetaData();
    rows = meta.rows;
    columns = meta.columns;
}

// A corner set of the unrotated class frame and the frame turned by half a turn
// map into each other by (x, y) -> (1 - x, 1 - y), top-left trading places with
// bottom-right and top-right with bottom-left.
void halfTurn(double x[4], double y[4])
{
    // With corners held as top-left, top-right, bottom-left, bottom-right, a top-left of (0.1,
    // 0.2) becomes (0.9, 0.8) and moves to index 3. Doing it twice gives the start values back, so
    // the same function serves for storing and for reading corners.
    for (int i = 0; i < 4; ++i) {
        x[i] = 1.0 - x[i];
        y[i] = 1.0 - y[i];
    }
    std::swap(x[0], x[3]);
    std::swap(y[0], y[3]);
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
}

// Of the four searched angles 180 and 270 are turned frames. Each shares its cache key with the
// angle half a turn before it: 180 with 0, 270 with 90.
bool inTurnedFrame(int angle) { return angle >= 180 || angle <= -180; }

// One decimal, as the user reads it in the chosen language.
QString fixed1(double v) { return ox_shownNumber(v, 1); }

// A measured score (-1 when nothing was measured) of a grid that sits on the chart.
bool fitsChart(float score) { return score >= 0.0f && score < CppImageWidget::c_orientationScoreLimit; }

} // namespace

// The item's own release signal is connected to its own slot, so a mouse release leads to a new
// measurement. The item then registers with the controller, and the destructor takes that back.
CppImageWidget::CppImageWidget(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    setFlag(kAcceptsInputMethod);
    connect(this, &CppImageWidget::signalMouseReleased, this, &CppImageWidget::catchMouseReleased);
    connectProfilingManager();
    OstrelSingleton.setImageWidget(this);
}

CppImageWidget::~CppImageWidget()
{
    clearStatDeltaE();
    disconnectJob();
    // Another widget may have registered since; its entry must not be cleared by this one's end.
    if (OstrelSingleton.imageWidget() == this)
        OstrelSingleton.setImageWidget(nullptr);
    delete m_view;
    m_view = nullptr;
}

void CppImageWidget::connectJob()
{
    // Unique connections keep a second call for the same job from delivering each load result
    // twice.
    if (!m_job)
        return;
    connect(m_job.data(), &ox_JobIF::chartImageLoaded, this, &CppImageWidget::catchImageLoaded,
            Qt::UniqueConnection);
    connect(m_job.data(), &ox_JobIF::chartC1TifLoaded, this, &CppImageWidget::catchC1TifLoaded,
            Qt::UniqueConnection);
}

void CppImageWidget::disconnectJob()
{
    if (!m_job)
        return;
    disconnect(m_job.data(), &ox_JobIF::chartImageLoaded, this, &CppImageWidget::catchImageLoaded);
    disconnect(m_job.data(), &ox_JobIF::chartC1TifLoaded, this, &CppImageWidget::catchC1TifLoaded);
}

void CppImageWidget::setJobByName(const QString& name)
{
    qCDebug(lcTrace) << "setJobByName:" << name;
    ox_JobListIF* list = OstrelSingleton.jobList();
    // An empty name, or no job list, unbinds the widget. The view stays and is told that it has no
    // job.
    if (!list || name.isEmpty()) {
        // Unbound: nothing of the old job may reach this item or its view any more.
        disconnectJob();
        m_job = nullptr;
        if (m_view)
            m_view->setJob(nullptr);
        return;
    }
    // Binding the same name again keeps the view, and with it zoom, rotation and grid settings.
    if (m_job && m_job->humanReadableJobName() == name) {
        qCDebug(lcTrace) << "already connected";
        return;
    }
    if (m_job) {
        qCDebug(lcTrace) << "disconnect";
        disconnectJob();
    }
    // The first job with the name wins. m_job has to be set before connectJob and
    // initializeWidget, since both work on it.
    for (int i = 0; i < list->size(); ++i) {
        ox_Job* candidate = list->getJob(i);
        if (!candidate || candidate->humanReadableJobName() != name)
            continue;
        qCDebug(lcTrace) << "found";
        m_job = candidate;
        connectJob();
        qCDebug(lcTrace) << "initializeWidget";
        initializeWidget();
        break;
    }
    qCDebug(lcTrace) << "done";
}

QString CppImageWidget::jobByName() const { return m_job ? m_job->humanReadableJobName() : QString(); }

void CppImageWidget::initializeWidget()
{
    // The previous view takes no further part: it goes now.
    delete m_view;
    // Each newly bound job gets a fresh view, so no zoom, angle or profile carries over from the
    // old one. Deleting the old view also ends its connections, which is why the connects below do
    // not pile up.
    m_view = new ox_ImagePatchGridWidget;
    m_view->hostItem = this;

    // The base path may come with or without a closing slash. An empty path means there is no
    // folder to look in, and the sRGB profile is used, as it is when the preferred file does not
    // exist.
    QString base = kvlr_ColorProfileIF::profileBasePath(kvlr_ColorProfileIF::ePD_User);
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString preferred = base + QLatin1String(kDefaultRGBProfileName);
    m_view->setDefaultRGBProfilePath(!base.isEmpty() && QFileInfo::exists(preferred)
                                         ? preferred
                                         : kvlr_ColorProfileIF::profileSRGBPath());

    m_view->setGridMovable(true);
    m_view->setImageMovable(true);
    m_view->setMeasurementEnabled(true);
    m_view->setJob(m_job.data());
    // Copied from the new view so that the member does not keep the state of the deleted one.
    m_isMaskExtended = m_view->isMaskExtended();

    // The three delta check boxes reach the view through signals. These connections have to be
    // made again for every new view.
    connect(this, &CppImageWidget::signalGreenDeltaChecked, m_view,
            &ox_ImagePatchGridWidget::setGreenDeltaColorsEnabled);
    connect(this, &CppImageWidget::signalYellowDeltaChecked, m_view,
            &ox_ImagePatchGridWidget::setYellowDeltaColorsEnabled);
    connect(this, &CppImageWidget::signalRedDeltaChecked, m_view,
            &ox_ImagePatchGridWidget::setRedDeltaColorsEnabled);
    connectToController(m_view, kPatchInfoSignal, kPatchInfoSlot);
    connectToController(m_view, kPickerInfoSignal, kPickerInfoSlot);
}

void CppImageWidget::addShot(const QString& shot)
{
    // The shot becomes current before the job gets its path, because the load result is booked
    // under m_shot.
    setCurrentShot(shot);
    m_shotPaths.append(shot);
    if (!m_job)
        return;
    const QUrl url(shot);
    const QString local = url.isLocalFile() ? url.toLocalFile() : shot;
    m_job->setChartImageFilePath(local);
}

void CppImageWidget::addC1Tif(const QString& path)
{
    if (ox_Job* j = asJob(m_job.data()))
        j->setChartC1TifFilePath(path);
}

// The shots XML marks entries of the current target's list, so the position
// is looked up there (the run's own list spans every target).
int CppImageWidget::getCurrentShotIndex() const
{
    if (ox_Job* j = asJob(m_job.data())) {
        if (const ox_targetInfo* info = j->m_targets.at(j->currentTarget())) {
            // A shot that is not in the list gives 0 and not -1, so the caller gets the first
            // position. When the target entry exists, the run's own list is not consulted.
            const int index = info->shots.indexOf(m_shot);
            return index < 0 ? 0 : index;
        }
    }
    const int index = m_shotPaths.indexOf(m_shot);
    return index < 0 ? 0 : index;
}

void CppImageWidget::resetRuntime(bool imageOnly)
{
    m_isLastShot = false;
    m_isFilmCurveMissing = false;
    // With imageOnly the remembered angles and not-found marks of the shots survive; without it
    // they go and the view returns to angle 0.
    if (!imageOnly) {
        m_shotRotations.clear();
        m_variedPatches.clear();
        // The signal is sent when there was something to clear, so a reset of a clean run causes
        // no notice.
        if (!m_chartsNotFound.isEmpty()) {
            m_chartsNotFound.clear();
            emit signalIsChartNotFoundChanged();
        }
        if (m_view)
            m_view->setRotationAngle(0);
    }
    // Replaces a profile left from before by the one the current shot brings, or clears it.
    setImageProfileFromShot();
}

void CppImageWidget::setAction(const QString& action)
{
    m_action = action;
    qCDebug(lcTrace) << "Called setAction:" << action;
    if (action == QLatin1String("zoomIn")) {
        if (m_view)
            m_view->setIncZoom();
    } else if (action == QLatin1String("zoomOut")) {
        if (m_view)
            m_view->setDecZoom();
    } else if (action == QLatin1String("rotateCCW") || action == QLatin1String("rotateCW")) {
        if (!m_view)
            return;
        // Both values must be taken before the turn: the old transform is needed to map the grid,
        // and the fit is measured on the grid as it still lies.
        const QTransform before = m_view->transformRaw(false);
        const bool onChart = gridFitsChart();
        if (action == QLatin1String("rotateCCW"))
            m_view->setRotateCCW();
        else
            m_view->setRotateCW();
        // Has to follow the turn, since it stores the view's present angle for selectShot to bring
        // back later.
        rememberRotation();
        // A grid on the chart turns with the shot, every patch keeping its
        // reference; otherwise it is placed anew for the new angle, and the
        // page tells when that grid does not fit the chart either.
        if (onChart) {
            turnGrid(before);
        } else {
            // The score stays -1 when nothing could be measured, and fitsChart takes that as not
            // on the chart.
            float score = -1.0f;
            updateMaskToImage(&score);
            setChartFound(fitsChart(score));
        }
        // The turned shot is fitted into the view and centred, as a loaded one.
        m_view->setStartupMode();
        update();
    } else if (action == QLatin1String("toggleMaskExtended")) {
        if (!m_view)
            return;
        // The state is read back from the view, so the property shows what the view holds.
        m_view->setMaskExtended(!m_view->isMaskExtended());
        m_isMaskExtended = m_view->isMaskExtended();
        emit signalIsMaskExtendedChanged();
    } else if (action == QLatin1String("togglePicker")) {
        callController("toggleColorPicker", Q_ARG(bool, false));
    } else if (action == QLatin1String("startProfiling")) {
        startProfiling();
    } else if (action == QLatin1String("cancelProfiling")) {
        cancelProfiling();
    } else if (action == QLatin1String("writeReport")) {
        writeReport();
    }
    // "enablePickerW", "enablePickerRGB", "toggleGrid" and any other text: stored only.
}

void CppImageWidget::rememberRotation()
{
    // One angle is kept for each shot; a later turn of the same shot replaces the earlier one.
    if (m_view)
        m_shotRotations.insert(m_shot, m_view->rotationAngle());
}

bool CppImageWidget::gridFitsChart()
{
    // Measures anew, so the call also refreshes the patch samples of the current target.
    if (!m_job || !m_view)
        return false;
    // The grid as it lies now: the best quick profile so far may be of a grid
    // that has been dragged off the chart since.
    float score = -1.0f;
    m_view->doMeasurement(&score);
    return fitsChart(score);
}

void CppImageWidget::turnGrid(const QTransform& before)
{
    // Moves all nine control points, so a grid bent by hand keeps its shape. In a product of Qt
    // transforms the left factor applies first: the inverse undoes the old rotation, then the new
    // one is applied.
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    if (!grid || !m_view)
        return;
    // Old rotated pixels back to the shot's, then into the new rotation.
    const QTransform turn = before.inverted() * m_view->transformRaw(false);
    for (int i = 0; i < kGridControlPoints; ++i)
        grid->setPos(i, turn.map(grid->pos(i)));
    // The patches are sampled again at their new places. No score is asked for, because the grid
    // was on the chart before the turn.
    m_view->doMeasurement(nullptr);
}

void CppImageWidget::setGreenDeltaChecked(bool checked)
{
    m_greenDelta = checked;
    // The view hears this through the connection made in initializeWidget. Before a job is bound,
    // the member alone records the choice.
    emit signalGreenDeltaChecked(checked);
    qCDebug(lcTrace) << "green delta toggled to: " << (checked ? "true" : "false");
}

void CppImageWidget::setYellowDeltaChecked(bool checked)
{
    m_yellowDelta = checked;
    emit signalYellowDeltaChecked(checked);
    qCDebug(lcTrace) << "yellow delta toggled to: " << (checked ? "true" : "false");
}

void CppImageWidget::setRedDeltaChecked(bool checked)
{
    m_redDelta = checked;
    emit signalRedDeltaChecked(checked);
    qCDebug(lcTrace) << "red delta toggled to: " << (checked ? "true" : "false");
}

void CppImageWidget::setGridMovable(bool movable)
{
    if (m_view)
        m_view->setGridMovable(movable);
}

void CppImageWidget::setLightnessControlVisible(bool visible)
{
    if (m_view)
        m_view->setLightnessControlVisible(visible);
}

void CppImageWidget::setRenderingIntentToLab(kvlr_ColorWorldIF::eRenderingIntent intent)
{
    if (m_view)
        m_view->setRenderingIntentToLab(intent);
}

QVector<double> CppImageWidget::relativeRGB(QPoint p, int radius)
{
    // Without a view the result is an empty vector, so the caller must check the size before
    // reading a channel.
    return m_view ? m_view->relativeRGB(p, radius) : QVector<double>();
}

QImage CppImageWidget::zoomedImage(QPoint p, QSize size) { return m_view ? m_view->zoomedImage(p, size) : QImage(); }

void CppImageWidget::catchDeltaEThresholdsChanged()
{
    if (m_view) {
        // During the orientation search the repaint is put off by setting a mark, and
        // orientationSearchDone makes up for it.
        if (m_view->updatesBlocked)
            m_view->updatePending = true;
        else
            update();
    }
    // Sent even without a view: deltaEIsGood compares with a threshold from the settings, so its
    // answer can change while the statistics stay the same.
    emit signalDeltaEChanged();
}

// ---- Shot loaded: orientation and grid ------------------------------------------------------------------------

void CppImageWidget::catchImageLoaded(bool ok, const QString& missingFilmCurve)
{
    // A result of a job that is no longer bound (or gone) is not this run's.
    ox_JobIF* from = qobject_cast<ox_JobIF*>(sender());
    // A null sender means that the call did not come from a job's signal; it is accepted as long
    // as a job is bound.
    if (!m_job || (from && from != m_job.data()))
        return;
    // A failed load ends here, so the next target is not selected and the same target still waits
    // for its shot.
    if (!ok) {
        tellLoadFailure();
        return;
    }
    // A target that cannot be loaded is reported, yet the steps below still run and the drop
    // sequence moves on.
    if (!m_job->updateTarget())
        tellTargetNotLoaded();
    // Without its film curve the shot is not measured. Once the Capture One TIFF has loaded,
    // catchC1TifLoaded calls this method again with an empty name, and the search runs then.
    if (missingFilmCurve.isEmpty() && m_view)
        findOrientation();

    // The answer tells whether another target still needs a shot. The closing work of
    // lastShotDropped is done before the signal, so listeners find it finished.
    const bool more = OstrelSingleton.selectNextTarget4Drop();
    m_isLastShot = !more;
    if (!more)
        lastShotDropped();
    emit signalIsLastShotChanged();
    if (!missingFilmCurve.isEmpty()) {
        m_isFilmCurveMissing = true;
        emit signalIsFilmCurveMissingChanged();
    }
}

// A chart whose rows and columns do not make its patches has no grid: the
// user learns which chart of which job it is.
void CppImageWidget::tellTargetNotLoaded()
{
    const ox_Job* j = asJob(m_job.data());
    const ox_targetInfo* info = j ? j->m_targets.at(j->currentTarget()) : nullptr;
    // An entry with 4 rows and 5 columns but 24 patches is an example: 4 x 5 is 20. All other
    // failures get the general text below.
    if (info && !info->hasUsableLayout()) {
        // The five values go into one arg call, which fills them in together. With chained calls a
        // chart name containing "%2" would itself be replaced.
        OstrelSingleton.alertWarning(
            tr("Error loading Job"),
            tr("The chart \"%1\" of the job \"%2\" cannot be used: its %3 rows and %4 columns do not make its %5 "
               "patches. Choose the chart again for the job, or mend its template.")
                .arg(info->name, j->humanReadableJobName(), QString::number(info->rows),
                     QString::number(info->columns), QString::number(info->patches)));
        return;
    }
    OstrelSingleton.alertWarning(tr("Error loading Job"),
                                 tr("Error, either targetdefinition or reference data are malformed"));
}

// A load that was cancelled for another shot, or by the user, says nothing;
// a file that did not load leaves the target's shots.
void CppImageWidget::tellLoadFailure()
{
    const QString name = QFileInfo(m_job->chartImageFilePath(-1)).fileName();
    QString why;
    // The codes pick a sentence with a place for the file name. One that is not listed returns at
    // once and leaves m_shotPaths as it is.
    switch (m_job->chartImageLoadFailure()) {
    case ox_LoadImageWorker::FailureMissing:
        why = tr("\"%1\" cannot be found: it was moved or deleted.");
        break;
    case ox_LoadImageWorker::FailureUnreadable:
        why = tr("\"%1\" cannot be opened: you may not have the right to read it.");
        break;
    case ox_LoadImageWorker::FailureNotRegular:
        why = tr("\"%1\" is not a regular file (it is a folder, a named pipe or a device), so it is no shot. Drop "
                 "the shot file itself.");
        break;
    case ox_LoadImageWorker::FailureTooLarge:
        why = tr("\"%1\" is far too large for a shot (more than 4 GB). Drop the chart shot as it came from the "
                 "camera.");
        break;
    case ox_LoadImageWorker::FailureEmpty:
        why = tr("\"%1\" is empty (0 bytes). Copy the shot from the camera's card again.");
        break;
    case ox_LoadImageWorker::FailureNotDecoded:
        why = tr("\"%1\" cannot be read as a camera raw shot: the file is damaged or cut short, or it is no raw "
                 "file. Copy the shot from the camera's card again.");
        break;
    default:
        return;
    }
    // The job takes a failed shot out of its target's list; the view forgets it too.
    m_shotPaths.removeAll(m_shot);
    // The name goes in after translation, so the translated texts must keep their "%1".
    OstrelSingleton.refuseShot(tr("Shot Not Loaded"), why.arg(name));
}

void CppImageWidget::findOrientation()
{
    // The cached corners belong to the previous shot; kept, they would put the new grid in the
    // wrong place.
    m_cornerPolygons.clear();
    // Holds back repaints asked for by catchDeltaEThresholdsChanged until orientationSearchDone,
    // so the trial angles do not set them off.
    m_view->updatesBlocked = true;
    m_view->setTemperature(kvlr_ColorimetryIF::illuminantTemperature(kvlr_ColorimetryIF::eIlluminant(0)));
    {
        // The pixmaps are local to this block and the view gets their addresses, or null for an
        // empty pixmap.
        const QPixmap chart = m_job->chartPixmap();
        const QPixmap pretty = m_job->chartPixmapPretty();
        m_view->setPixmap(chart.isNull() ? nullptr : &chart, m_job->rawChartImage(),
                          pretty.isNull() ? nullptr : &pretty);
    }
    update();

    bool found = false;
    float best = 0.0f;
    int chosen = 0;
    // Scores of 24, 6 at 0 and 90 degrees end the loop at 90. Scores of 24, 13, 13 and none
    // measured give 180 with 13, which is over the limit, so the chart counts as not found and the
    // angle goes back to 0.
    for (int angle : c_orientationAngles) {
        m_view->setRotationAngle(angle);
        float score = -1.0f;
        updateMaskToImage(&score);
        // Measuring may have unbound the job or removed the view, so both are checked before the
        // next use.
        if (!m_job || !m_view)
            return;
        // A negative score means that nothing was measured at this angle, so it must not win as
        // the lowest value.
        if (score < 0.0f)
            continue;
        // The lowest score wins; on a tie the later angle.
        if (!found || score <= best) {
            best = score;
            chosen = angle;
            found = true;
        }
        if (score < c_orientationScoreLimit)
            break;
    }
    const bool chartFound = found && best < c_orientationScoreLimit;
    setChartFound(chartFound);
    if (!chartFound) {
        chosen = 0;
        qCDebug(lcTrace, "chart not found in any orientation\n");
    } else {
        qCDebug(lcTrace, "chart orientation: %d degrees, quick-profile mean delta E %.2f\n", chosen, double(best));
    }

    // The loop leaves view and grid at the last angle tried, which need not be the chosen one. The
    // angle is set again and the grid placed once more, with cached corners where the finder has
    // already run.
    m_view->setRotationAngle(chosen);
    rememberRotation();
    updateMaskToImage(nullptr);
    setImageProfileFromShot();
    orientationSearchDone();
}

void CppImageWidget::setCurrentShot(const QString& shot)
{
    // The not-found state is that of the current shot, so changing the shot can flip it without
    // any new measurement.
    const bool notFound = getIsChartNotFound();
    m_shot = shot;
    if (getIsChartNotFound() != notFound)
        emit signalIsChartNotFoundChanged();
}

void CppImageWidget::setChartFound(bool found)
{
    // One signal serves both properties. Both old values are taken before the sets change, so that
    // either difference is noticed.
    const bool before = getIsChartNotFound();
    const bool variedBefore = getPatchesUnlikeReference();
    if (found) {
        m_chartsNotFound.remove(m_shot);
    } else {
        m_chartsNotFound.insert(m_shot);
        // The variation mark is renewed at each failure, since the grid may have sampled other
        // places than last time. It lets the page tell a chart unlike its reference from a shot
        // without varied patches.
        if (patchesVaried())
            m_variedPatches.insert(m_shot);
        else
            m_variedPatches.remove(m_shot);
    }
    if (getIsChartNotFound() != before || getPatchesUnlikeReference() != variedBefore)
        emit signalIsChartNotFoundChanged();
}

// Whether the sampled patches of the current target differ from one another as a
// chart's do: in some channel the spread of their means is a good part of the brightest.
bool CppImageWidget::patchesVaried() const
{
    TargetIF* target = m_job ? m_job->target() : nullptr;
    if (!target)
        return false;
    // The lows start at the 16-bit maximum and the highs at zero, so the first patch sets both.
    double low[3] = { 65535.0, 65535.0, 65535.0 };
    double high[3] = { 0.0, 0.0, 0.0 };
    int count = 0;
    // The first null patch ends the loop; patch numbers are taken to run without gaps.
    for (unsigned int i = 0; PatchIF* patch = target->patch(i); ++i) {
        ++count;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], patch->sampledColor(c));
            high[c] = std::max(high[c], patch->sampledColor(c));
        }
    }
    if (count < 2)
        return false;
    // With a brightest mean of 40000 the spread has to exceed 10000: a darkest mean of 32000 is
    // not varied, one of 20000 is. One channel is enough.
    for (int c = 0; c < 3; ++c)
        if (high[c] > 0.0 && high[c] - low[c] > kVariedShare * high[c])
            return true;
    return false;
}

void CppImageWidget::orientationSearchDone()
{
    m_view->updatesBlocked = false;
    // One repaint covers all requests that came in during the search.
    if (m_view->updatePending) {
        update();
        m_view->updatePending = false;
    }
}

void CppImageWidget::updateMaskToImage(float* score)
{
    if (!m_job || !m_view)
        return;
    const int angle = m_view->rotationAngle();
    // A grid that the job can load for this angle takes precedence: it is measured as it is, and
    // the finder does not run.
    if (m_job->loadPatchGrid(angle)) {
        m_view->doMeasurement(score);
        return;
    }

    QPixmap source = m_job->chartPixmapPretty();
    if (source.isNull())
        source = m_job->chartPixmap();
    // This and the other early returns leave the score untouched, so callers set it to -1
    // beforehand to recognise that nothing was measured.
    if (source.isNull())
        return;

    const int w = source.width();
    const int h = source.height();
    // A 6000 x 4000 shot gives 4000 / 500 = 8 and a copy of 750 x 500. Whole-number division keeps
    // the shorter side from 500 to just under 1000, and the outer maximum keeps small shots at
    // their own size.
    const int factor = std::max(1, std::max(1, std::min(w, h)) / kFinderSide);
    const int sw = int(std::lround(double(w) / factor));
    const int sh = int(std::lround(double(h) / factor));
    // Qt applies the operation added last first, so the picture is rotated and then scaled along
    // the new axes. The conversion to raw pixels at the end depends on this order.
    QTransform transform;
    transform.scale(double(sw) / w, double(sh) / h);
    transform.rotate(angle);
    // The finder reads the bits as 32-bit pixels, hence the RGB32 format.
    QImage working = source.transformed(QPixmap::trueMatrix(transform, w, h), Qt::FastTransformation)
                         .toImage()
                         .convertToFormat(QImage::Format_RGB32);
    if (working.isNull())
        return;

    // Corners are fractions of the rotated picture, in the order top-left, top-right, bottom-left,
    // bottom-right. The start values are the full frame.
    double x[4] = { 0.0, 1.0, 0.0, 1.0 };
    double y[4] = { 0.0, 0.0, 1.0, 1.0 };
    // Angles half a turn apart share a key, so the finder runs at most twice for the four angles,
    // once upright and once on its side.
    const int key = angle % 180;
    const bool turned = inTurnedFrame(angle);
    auto entry = m_cornerPolygons.constFind(key);
    if (entry == m_cornerPolygons.constEnd()) {
        int rows = 0;
        int columns = 0;
        targetLayout(m_job.data(), rows, columns);
        CalculateMask(reinterpret_cast<uint32_t*>(working.bits()), working.width(), working.height(), x, y, 4, rows,
                      columns);
        // Corners are cached in the unturned frame whichever angle came first. The half turn is
        // done on a copy, because x and y are still needed for this angle's grid.
        double cx[4];
        double cy[4];
        std::copy(x, x + 4, cx);
        std::copy(y, y + 4, cy);
        if (turned)
            halfTurn(cx, cy);
        QPolygonF corners;
        for (int i = 0; i < 4; ++i)
            corners << QPointF(cx[i], cy[i]);
        m_cornerPolygons.insert(key, corners);
    } else {
        for (int i = 0; i < 4 && i < entry->size(); ++i) {
            x[i] = entry->at(i).x();
            y[i] = entry->at(i).y();
        }
        // The cache holds the unturned frame, so a turned angle has to convert what it reads.
        if (turned)
            halfTurn(x, y);
    }

    const RawImageIF* raw = m_job->rawChartImage();
    PatchGridIF* grid = m_job->patchGrid();
    if (!raw || !grid || raw->width() <= 0 || raw->height() <= 0)
        return;
    // These are the unrotated sizes, also for a shot on its side. For 6000 x 4000 at 90 degrees
    // the copy is 500 x 750, and x = 0.5 gives 500 * 0.5 * 6000 / 750 = 2000, half of the 4000
    // pixels that now lie across.
    const double W = raw->width();
    const double H = raw->height();
    QPoint corner[4];
    for (int i = 0; i < 4; ++i)
        corner[i] = QPoint(int(std::lround(working.width() * x[i] * W / sw)),
                           int(std::lround(working.height() * y[i] * H / sh)));
    grid->setCorners(corner[0], corner[1], corner[2], corner[3]);
    // The measurement must follow setCorners, as it samples the patches where the grid now lies.
    m_view->doMeasurement(score);
}

// ---- Image profiles and statistics ----------------------------------------------------------------------------

void CppImageWidget::setImageProfileFromShot()
{
    if (!m_view)
        return;
    std::unique_ptr<kvlr_ColorProfileIF> profile;
    // A chart image that is itself an ICC file supplies the profile directly. Otherwise the
    // profile embedded in the shot is used, except for Capture One images, which end up with none
    // here.
    if (m_job) {
        if (m_job->isChartImageFileICC()) {
            profile.reset(kvlr_ColorProfileIF::createProfile(m_job->chartImageFilePath(-1)));
        } else if (!m_job->isC1Image()) {
            ox_Job* j = asJob(m_job.data());
            const QByteArray icc = j ? j->chartImageIccProfile() : QByteArray();
            if (!icc.isEmpty())
                profile.reset(kvlr_ColorProfileIF::createProfile(icc));
        }
    }
    if (!profile) {
        m_view->clearImageProfile();
        return;
    }
    // Slider, limit and colouring are set together: with the slider at its upper end and a limit
    // of 1000, the patches show their colours before any statistics exist.
    m_qaSliderValue = 1.0;
    m_view->setDeltaColorsLimitForShow(kShowAllLimit);
    m_view->setDeltaColorsEnabled(true);
    m_view->setImageProfile(*profile);
}

void CppImageWidget::updateProfileToImage(const QString& name)
{
    if (!m_view)
        return;
    if (name.isEmpty()) {
        m_view->clearImageProfile();
        return;
    }
    // A profile just created is taken from its bytes in memory when the name matches its path. If
    // the bytes make no profile, the search goes on with the files.
    if (name == m_createdProfilePath && !m_createdProfileBytes.isEmpty()) {
        std::unique_ptr<kvlr_ColorProfileIF> created(kvlr_ColorProfileIF::createProfile(m_createdProfileBytes));
        if (created) {
            m_view->setImageProfile(*created);
            return;
        }
    }
    // For raw shots, and for text charts meant for DCP, the DCP of the same base name is
    // preferred: "cam.v2.icc" looks for "cam.v2.dcp" in the DCP folder. If that file does not
    // exist the given name is tried, and without a usable result the general case below decides.
    if (m_job && ((m_job->isRawImages() && !m_job->isC1InsteadOfDCP()) || m_job->isChartImageFileTxtForDCP())) {
        const QString candidate =
            kvlr_ColorProfileDCPIF::dcpProfileBasePath() + QFileInfo(name).completeBaseName() + QStringLiteral(".dcp");
        std::unique_ptr<kvlr_ColorProfileIF> dcp(
            kvlr_ColorProfileIF::createProfile(QFileInfo::exists(candidate) ? candidate : name));
        if (dcp) {
            m_view->setImageProfile(*dcp);
            return;
        }
    }
    std::unique_ptr<kvlr_ColorProfileIF> profile(kvlr_ColorProfileIF::createProfile(name));
    if (profile)
        m_view->setImageProfile(*profile);
    else
        m_view->clearImageProfile();
}

void CppImageWidget::setImageProfile(const QString& name)
{
    updateProfileToImage(name);
    if (m_view)
        m_view->setDeltaColorsEnabled(true);
    ox_Job* j = asJob(m_job.data());
    if (!j)
        return;

    // The old sets must go first, since statistics are added up and would otherwise mix with those
    // of the previous profile. Clearing also sets the passed mark to false, so it is set to true
    // after it.
    clearStatDeltaE();
    m_metamorfozePassed = true;
    int set = 0;
    const bool dual = j->expertSettings()->illuminantCameraVal() == kDualIlluminant;
    for (int t = 0; t < j->m_targets.size(); ++t) {
        if (!j->m_targets.at(t))
            continue;
        // With the dual illuminant, target 0 fills set 0 and target 1 set 1, the set that
        // selectShot takes for illuminant A. Otherwise every target adds to set 0.
        if (t > 0 && dual)
            ++set;
        while (m_statisticsSets.size() <= set)
            m_statisticsSets.append(new ox_Statistics);
        OstrelSingleton.selectTarget4Profiling(t);
        // Selecting a target goes through the controller, which may bind another job or drop the
        // view; the loop must not go on with the old one.
        if (!m_view || m_job.data() != j)
            return;
        const ox_Statistics* shown = nullptr;
        bool passed = true;
        bool checked = false;
        m_view->statistics(&shown, &passed, &checked);
        for (const ox_ReportPatch& row : m_view->reportRecord().patches) {
            // The comparison is strict, so of equally bad neutral patches the first one is kept.
            if (row.neutral && row.deltaE > m_worstNeutral.deltaE) {
                m_worstNeutral.name = row.name;
                m_worstNeutral.deltaE = row.deltaE;
            }
        }
        if (shown && !shown->isEmpty()) {
            m_statisticsSets[set]->add(*shown);
            // One failing target fails the whole job, and one checked target is enough to show the
            // verdict.
            if (!passed)
                m_metamorfozePassed = false;
            if (checked)
                m_metamorfozeChecked = true;
        }
    }
    // An empty set becomes a null entry instead of being removed, so the index of the second set
    // keeps its meaning. Readers must therefore test the pointer.
    for (ox_Statistics*& s : m_statisticsSets) {
        if (s && s->isEmpty()) {
            delete s;
            s = nullptr;
        }
    }
    if (!m_statisticsSets.isEmpty()) {
        m_currentStatistics = m_statisticsSets.first();
        if (m_currentStatistics)
            catchStatistics(m_currentStatistics->quantile(kLowQuantile), m_currentStatistics->median(),
                            m_currentStatistics->quantile(kHighQuantile), m_metamorfozePassed,
                            m_metamorfozeChecked);
    }
    // The loop leaves the last target selected, so the first one is selected again for display.
    if (!j->m_targets.isEmpty() && j->m_targets.at(0))
        OstrelSingleton.selectTarget4Profiling(0);
}

void CppImageWidget::selectShot(const QString& path, kvlr_ColorimetryIF::eIlluminant illuminant)
{
    setCurrentShot(path);
    const int set = illuminant == kvlr_ColorimetryIF::eIllum_A ? 1 : 0;
    // When the set does not exist, the statistics shown before stay. The set exists but may be
    // null, and then no text is made.
    if (set < m_statisticsSets.size()) {
        m_currentStatistics = m_statisticsSets.at(set);
        if (m_currentStatistics)
            catchStatistics(m_currentStatistics->quantile(kLowQuantile), m_currentStatistics->median(),
                            m_currentStatistics->quantile(kHighQuantile), m_metamorfozePassed,
                            m_metamorfozeChecked);
    }
    // The shot was measured at its stored angle: its samples stay for the statistics.
    if (m_view && m_shotRotations.contains(path))
        m_view->restoreRotationAngle(m_shotRotations.value(path));
    // Comes after the angle is restored, so the new pixmap is shown in the shot's own orientation.
    updatePixmapToImage(illuminant);
}

void CppImageWidget::updatePixmapToImage(kvlr_ColorimetryIF::eIlluminant illuminant)
{
    if (!m_view || !m_job)
        return;
    m_view->setTemperature(kvlr_ColorimetryIF::illuminantTemperature(illuminant));
    const QPixmap chart = m_job->chartPixmap();
    const QPixmap pretty = m_job->chartPixmapPretty();
    m_view->setPixmap(chart.isNull() ? nullptr : &chart, m_job->rawChartImage(), pretty.isNull() ? nullptr : &pretty);
    update();
}

double CppImageWidget::sliderColourLimit(double v, double sliderValue, QString* shown)
{
    // The figure and the patches are compared as shown, both with one decimal.
    const double figure = ox_ImagePatchGridWidget::shownDeltaE(v);
    if (shown)
        *shown = fixed1(figure);
    // The small step makes the ends of the slider clear-cut. A smallest value of 1.2 gives 1.15,
    // which colours no patch, and a largest of 8.7 gives 8.75, which takes in every one.
    double offset = 0.0;
    if (sliderValue <= 0.0)
        offset = -kSliderEndOffset;
    else if (sliderValue >= 1.0)
        offset = kSliderEndOffset;
    // A smallest value of 0.0 with the slider at 0 would give -0.05; the limit is held at zero.
    return std::max(figure + offset, 0.0);
}

void CppImageWidget::applySliderValue()
{
    // The slider position from 0 to 1 is the share of patches: 0.9 asks for the delta E that 90
    // percent stay within. Without statistics the figure is left empty, so no zero is shown as if
    // measured.
    const double v = m_currentStatistics ? m_currentStatistics->quantile(m_qaSliderValue) : 0.0;
    QString shown;
    const double limit = sliderColourLimit(v, m_qaSliderValue, &shown);
    if (m_view)
        m_view->setDeltaColorsLimitForShow(limit);
    m_deltaEValue = m_currentStatistics ? shown : QString();
}

void CppImageWidget::catchStatistics(double low, double middle, double high, bool passed, bool metamorfoze)
{
    // Brings the slider's figure up to date first, because the single signal at the end announces
    // all the texts together.
    applySliderValue();
    const QString optimisation =
        m_job ? m_job->expertSettings()->profileOptimization() : QString::fromUtf8("\xce\x94" "E");
    m_deltaLabel = optimisation + QLatin1Char(':');
    // Kept unrounded for deltaEIsGood, while the text gets one decimal.
    m_medianDeltaE = middle;
    QString text = tr("10%/median/90% ΔE:") + QLatin1Char(' ') + fixed1(low) + QLatin1String(" / ") + fixed1(middle) +
                   QLatin1String(" / ") + fixed1(high) + QLatin1Char('\n');
    if (metamorfoze)
        text += passed ? tr("Metamorfoze Quality Criteria Passed") : tr("Metamorfoze Quality Criteria Failed");
    else
        text += QLatin1Char('(') + (m_job ? optimisation : QString()) + QLatin1Char(')');
    m_deltaEStatistics = text;
    emit signalDeltaEChanged();
}

void CppImageWidget::qaSliderChanged(double value)
{
    qCDebug(lcTrace) << "qaSliderChanged=" << value;
    m_qaSliderValue = value;
    applySliderValue();
    emit signalDeltaEChanged();
}

bool CppImageWidget::deltaEIsGood() const
{
    // The median decides, and a value equal to the threshold still counts as good.
    return m_medianDeltaE <= ox_Settings::instance()->overallDeltaEThreshold();
}

void CppImageWidget::clearStatDeltaE()
{
    m_worstNeutral = WorstNeutral();
    m_metamorfozePassed = false;
    m_metamorfozeChecked = false;
    // This pointer refers to an entry of m_statisticsSets and owns nothing; it is cleared before
    // the sets it may point to are deleted.
    m_currentStatistics = nullptr;
    qDeleteAll(m_statisticsSets);
    m_statisticsSets.clear();
}

// ---- End of a drop sequence and Capture One TIFFs -------------------------------------------------------------

QString CppImageWidget::outputTag() const
{
    ox_JobIF* j = m_job.data();
    if (!j)
        return QString();
    // A text chart for DCP keeps raw shots from being tagged C1, even when Capture One is chosen
    // instead of DCP. What matches neither of the two tests gets ICC.
    const bool txtForDCP = j->isChartImageFileTxtForDCP();
    if (j->isC1Images() || (j->isRawImages() && j->isC1InsteadOfDCP() && !txtForDCP))
        return QStringLiteral("C1");
    if ((j->isRawImages() && !j->isC1InsteadOfDCP()) || txtForDCP)
        return QStringLiteral("DCP");
    return QStringLiteral("ICC");
}

void CppImageWidget::lastShotDropped()
{
    ox_Job* j = asJob(m_job.data());
    if (!j)
        return;
    callController("setProfileNameTag", Q_ARG(QString, outputTag()));
    // The prefix length goes along with the name, so the receiver can tell the prefix from the
    // rest.
    callController("setProfileName", Q_ARG(QString, j->profileName()), Q_ARG(int, j->profilePrefix().size()));
    if (!j->m_targets.isEmpty() && j->m_targets.at(0))
        OstrelSingleton.selectTarget4Profiling(0);
    // A target taken from a template holds no reference text of its own: its file is the reference then.
    const ox_targetInfo* current = j->m_targets.at(j->currentTarget());
    // The reference file is read when the entry holds no text of its own; the alert appears when
    // both are empty or there is no entry.
    if (m_job && (!current || (current->referenceData.isEmpty() && current->readRefData().isEmpty())))
        OstrelSingleton.alertCritical(tr("Error"), tr("No Reference Data in job!"));
}

void CppImageWidget::catchC1TifLoaded(int code)
{
    ox_JobIF* from = qobject_cast<ox_JobIF*>(sender());
    if (!m_job || (from && from != m_job.data()))
        return;
    // Code 0 means that the film curve is there, so the shot now takes the normal path with
    // orientation search and next target. The other codes become a message.
    if (code == 0)
        catchImageLoaded(true, QString());
    else
        catchErrorExtractFilmCurve(code);
}

void CppImageWidget::catchErrorExtractFilmCurve(int code)
{
    QString text;
    switch (code) {
    // A title line, then what is wrong and what to do.
    case 1:
        text = tr("Could not read the Capture One TIFF!") + QLatin1Char('\n') +
               tr("The file cannot be read as a TIFF image: it is damaged or cut short. Export the TIFF from "
                  "Capture One again.");
        break;
    case 2:
        text = tr("File is not a Capture One TIFF!") + QLatin1Char('\n') +
               tr("The TIFF carries no film curve (transfer function): develop the shot in Capture One with ICC "
                  "Profile \"Embed camera profile\" and Curve \"Linear Response\".");
        break;
    case 3:
        text = tr("File is from wrong camera!") + QLatin1Char('\n') +
               tr("The TIFF's camera data name another camera than the chart shot's (%1), or none at all. Develop "
                  "this chart shot in Capture One and export it as TIFF with its camera data (EXIF).")
                   .arg(m_job ? m_job->cameraName() : QString());
        break;
    case 4:
        text = tr("File has wrong aspect ratio!") + QLatin1Char('\n') +
               tr("The TIFF's width and height do not match the chart shot's. Export the chart shot from Capture "
                  "One uncropped.");
        break;
    // An unknown code keeps the previous text and sends no signal.
    default: return;
    }
    m_errorExtractFilmCurve = text;
    emit signalErrorExtractFilmCurveChanged();
}

// ---- Events ---------------------------------------------------------------------------------------------------

void CppImageWidget::catchMouseReleased()
{
    if (!m_view)
        return;
    float score = -1.0f;
    // Every release measures again, also one that moved nothing. A poor score does not bring the
    // not-found notice back; here it can only be taken away.
    m_view->doMeasurement(&score);
    // A grid placed by hand that fits the chart ends the not-found notice.
    if (fitsChart(score))
        setChartFound(true);
}

void CppImageWidget::paint(QPainter* painter)
{
    if (!m_view)
        return;
    // The view learns the item's size here and nowhere else in this class, so it is passed on
    // before each drawing.
    m_view->setWidth(width());
    m_view->setHeight(height());
    m_view->paint(painter);
}

// Only a shot at the zoom that fits the view is fitted again: a zoom of the
// user's own stays. The view still has the old size until the next paint.
void CppImageWidget::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    // A mere move of the item changes nothing in the fit.
    if (!m_view || newGeometry.size() == oldGeometry.size())
        return;
    // The view's size is that of the last paint, so the zoom is compared with the fit for the old
    // size. A view without a size yet is skipped.
    if (m_view->width() > 0 && m_view->height() > 0 && m_view->scaleFactor() == m_view->autoScaleFactor()) {
        m_view->setStartupMode();
        update();
    }
}

void CppImageWidget::mousePressEvent(QMouseEvent* event)
{
    // The base class is left out on purpose of its default: QQuickItem's handler ignores the
    // press, and the item would then receive neither moves nor the release.
    if (m_view)
        m_view->mousePressEvent(event);
}

void CppImageWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_view)
        m_view->mouseMoveEvent(event);
}

void CppImageWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_view)
        return;
    // The view finishes the drag before the signal goes out, because the slot measures the grid at
    // its final place.
    m_view->mouseReleaseEvent(event);
    emit signalMouseReleased();
}

void CppImageWidget::hoverMoveEvent(QHoverEvent* event)
{
    // Set on moves as well as on entering, so the state recovers after it was cleared while the
    // pointer stayed over the item.
    setPointerOver(true);
    if (m_view)
        m_view->hoverMoveEvent(event);
}

void CppImageWidget::hoverEnterEvent(QHoverEvent* event)
{
    CppImageWidget::hoverMoveEvent(event);
}

void CppImageWidget::hoverLeaveEvent(QHoverEvent*)
{
    setPointerOver(false);
}

void CppImageWidget::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    // An item hidden under the pointer cannot count on a leave event, so the state is cleared
    // here.
    if (change == ItemVisibleHasChanged && !value.boolValue) {
        setPointerOver(false);
    } else if (change == ItemSceneChange) {
        // The connection to the former window is cut first; otherwise its activation changes would
        // still act on this item. The new window is null when the item leaves the scene.
        disconnect(m_windowActive);
        if (QQuickWindow* w = value.window)
            m_windowActive = connect(w, &QWindow::activeChanged, this, [this, w]() {
                // A window that loses activity clears the state until the next hover event sets it
                // again.
                if (!w->isActive())
                    setPointerOver(false);
            });
    }
}

void CppImageWidget::setPointerOver(bool over)
{
    // Hover moves arrive in quick succession, so the signal is limited to real changes.
    if (over == m_pointerOver)
        return;
    m_pointerOver = over;
    emit signalPointerOverChanged();
}
