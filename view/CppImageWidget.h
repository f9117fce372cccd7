#ifndef CPPIMAGEWIDGET_H
#define CPPIMAGEWIDGET_H

#include <QImage>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QSet>
#include <QQuickPaintedItem>
#include <QSize>
#include <QString>
#include <QVector>

#include "kvlr_ColorWorldIF.h"
#include "kvlr_ColorimetryIF.h"
#include "ox_JobIF.h"

class ox_ImagePatchGridWidget;
class ox_Statistics;
class QTransform;

// The workbench of the profiling pages (QML type CppImageWidget, module
// "CppImage" 1.0). It paints nothing itself: it owns the shot view with its
// patch grid, hands it its size, paint calls and mouse events, and keeps the
// state of one profiling run around it: the bound job, the shots of this run
// with the rotation chosen for each, the chart corners found per rotation
// class, the statistics per camera illuminant and the quality texts that the
// pages read. When a shot has loaded it looks for the chart's orientation and
// places the patch grid. The constructor stores the item in the controller.
// GUI thread only.
class CppImageWidget : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString shot READ getShot WRITE addShot)
    Q_PROPERTY(QString action READ getAction WRITE setAction)
    Q_PROPERTY(bool greenDelta READ isGreenDeltaChecked WRITE setGreenDeltaChecked NOTIFY signalGreenDeltaChecked)
    Q_PROPERTY(bool yellowDelta READ isYellowDeltaChecked WRITE setYellowDeltaChecked NOTIFY signalYellowDeltaChecked)
    Q_PROPERTY(bool redDelta READ isRedDeltaChecked WRITE setRedDeltaChecked NOTIFY signalRedDeltaChecked)
    Q_PROPERTY(QString deltaEStatistics READ getDeltaEStatistics NOTIFY signalDeltaEChanged)
    Q_PROPERTY(bool deltaEIsGood READ deltaEIsGood NOTIFY signalDeltaEChanged)
    Q_PROPERTY(QString deltaEValue READ getDeltaEValue NOTIFY signalDeltaEChanged)
    Q_PROPERTY(QString deltaLabel READ getDeltaLabel NOTIFY signalDeltaEChanged)
    Q_PROPERTY(double qaSliderValue READ getQaSliderValue WRITE qaSliderChanged NOTIFY signalDeltaEChanged)
    Q_PROPERTY(bool isLastShot READ getIsLastShot NOTIFY signalIsLastShotChanged)
    Q_PROPERTY(bool isFilmCurveMissing READ getIsFilmCurveMissing NOTIFY signalIsFilmCurveMissingChanged)
    Q_PROPERTY(QString errorExtractFilmCurve READ getErrorExtractFilmCurve NOTIFY signalErrorExtractFilmCurveChanged)
    Q_PROPERTY(bool isMaskExtended READ getIsMaskExtended NOTIFY signalIsMaskExtendedChanged)
    Q_PROPERTY(bool isChartNotFound READ getIsChartNotFound NOTIFY signalIsChartNotFoundChanged)
    // With no chart found: the patches under the grid differ from one another, so the grid
    // lies on something like a chart whose colours do not match the reference.
    Q_PROPERTY(bool patchesUnlikeReference READ getPatchesUnlikeReference NOTIFY signalIsChartNotFoundChanged)
    // The pointer is over the shot, in a window that has it: the hover card and the loupe show only then.
    Q_PROPERTY(bool pointerOver READ isPointerOver NOTIFY signalPointerOverChanged)

public:
    // A chart found with a quick-profile mean delta E below this ends the orientation search.
    static const double c_orientationScoreLimit;
    // Angles tried by the orientation search, in this order.
    static const int c_orientationAngles[4];

    explicit CppImageWidget(QQuickItem* parent = nullptr);
    // Clears the statistics, then deletes the shot view.
    ~CppImageWidget() override;

    // Binds the job of that display name (a fresh shot view shows it); an
    // empty name unbinds the job.
    void setJobByName(const QString& name);
    // The bound job's display name, "" without one.
    QString jobByName() const;
    ox_JobIF* job() const { return m_job.data(); }
    ox_ImagePatchGridWidget* view() const { return m_view; }

    QString getShot() const { return m_shot; }
    // Adds the shot to this run and has the job load it (a file URL is turned into its path).
    void addShot(const QString& shot);
    // Hands a Capture One TIFF to the job, which starts loading it.
    void addC1Tif(const QString& path);
    // Position of the current shot in the current target's shot list, 0 when it is not there.
    int getCurrentShotIndex() const;
    const QVector<QString>& shots() const { return m_shotPaths; }
    const QMap<QString, int>& shotRotations() const { return m_shotRotations; }
    const QMap<int, QPolygonF>& cornerPolygons() const { return m_cornerPolygons; }

    // Back to the start of a run; unless imageOnly the rotations are forgotten too.
    void resetRuntime(bool imageOnly);
    void setImageProfileFromShot();
    // Shows the named profile over every target of the job and rebuilds the statistics.
    void setImageProfile(const QString& name);
    virtual void selectShot(const QString& path, kvlr_ColorimetryIF::eIlluminant illuminant);
    void updatePixmapToImage(kvlr_ColorimetryIF::eIlluminant illuminant);
    void setGridMovable(bool movable);
    void setLightnessControlVisible(bool visible);
    void setRenderingIntentToLab(kvlr_ColorWorldIF::eRenderingIntent intent);
    // From the view; empty vector and null image without one.
    QVector<double> relativeRGB(QPoint p, int radius);
    QImage zoomedImage(QPoint p, QSize size);

    QString getAction() const { return m_action; }
    // Stores the command and runs it (exact, case-sensitive match; unknown commands do nothing).
    void setAction(const QString& action);

    bool isGreenDeltaChecked() const { return m_greenDelta; }
    bool isYellowDeltaChecked() const { return m_yellowDelta; }
    bool isRedDeltaChecked() const { return m_redDelta; }
    void setGreenDeltaChecked(bool checked);
    void setYellowDeltaChecked(bool checked);
    void setRedDeltaChecked(bool checked);

    QString getDeltaEStatistics() const { return m_deltaEStatistics; }
    // The median of the last statistics is within the overall threshold of the preferences.
    bool deltaEIsGood() const;
    QString getDeltaEValue() const { return m_deltaEValue; }
    QString getDeltaLabel() const { return m_deltaLabel; }
    double getQaSliderValue() const { return m_qaSliderValue; }
    void qaSliderChanged(double value);
    bool getIsLastShot() const { return m_isLastShot; }
    bool getIsFilmCurveMissing() const { return m_isFilmCurveMissing; }
    QString getErrorExtractFilmCurve() const { return m_errorExtractFilmCurve; }
    bool getIsMaskExtended() const { return m_isMaskExtended; }
    // The orientation search found no chart in the current shot, and no grid placed since fits one.
    bool getIsChartNotFound() const { return m_chartsNotFound.contains(m_shot); }
    bool getPatchesUnlikeReference() const { return getIsChartNotFound() && m_variedPatches.contains(m_shot); }
    bool isPointerOver() const { return m_pointerOver; }
    bool isMetamorfozePassed() const { return m_metamorfozePassed; }
    bool isMetamorfozeChecked() const { return m_metamorfozeChecked; }
    double medianDeltaE() const { return m_medianDeltaE; }
    const QVector<ox_Statistics*>& statisticsSets() const { return m_statisticsSets; }
    // The neutral patch (white-balance patch or grey) farthest from its
    // reference under the shown profile, over every target; deltaE -1 without one.
    struct WorstNeutral
    {
        QString name;
        double deltaE = -1.0;
    };
    const WorstNeutral& worstNeutral() const { return m_worstNeutral; }
    // The kind of profile a run of the bound job makes: "C1" (ICC for Capture
    // One), "DCP" or "ICC"; empty without a job.
    QString outputTag() const;
    const ox_Statistics* currentStatistics() const { return m_currentStatistics; }

    // Places the patch grid for the view's rotation: a stored grid for that
    // angle, else the chart finder's corners (cached per rotation class) on a
    // reduced copy of the shot; then measures. *score (when given) receives the
    // quick profile's mean delta E, and keeps its value when nothing was measured.
    virtual void updateMaskToImage(float* score);
    // End of a drop sequence: output tag, profile name, first target for profiling.
    void lastShotDropped();
    void clearStatDeltaE();

    // ---- Profiling runs and the report ----
    // What a run is started with, worked out from the bound job's settings.
    struct ProfilingSettings
    {
        // The engine's expert-settings record, field by field.
        int cameraIlluminant = 0;
        int observer = 0;
        int profileType = 0;
        int grayWeight = 0;
        float exposureOffset = 0.0f;
        // The chart is an ICC profile or a chart text file.
        bool syntheticChart = false;
        bool neutralize = false;
        double gamma = 1.0;
        bool xyz = false;
        int deltaEFormula = 0;
        csContext::Illuminant iccIlluminant = csContext::IllumD50;
        // The custom illuminant spectrum chosen as ICC illuminant, or empty.
        QString illuminantFilePath;
    };
    // Defaults without a bound job.
    ProfilingSettings profilingSettings() const;
    // The first readable file of the illuminants folder (directory order) whose
    // base name is name; empty for an empty name or none.
    static QString illuminantFilePath(const QString& name);
    // The colouring limit for the slider's delta E v at slider position sliderValue: v as
    // shown (one decimal, *shown its text), just past it at the slider's ends, never below 0.
    static double sliderColourLimit(double v, double sliderValue, QString* shown);
    bool patchesVaried() const;
    // The progress key's text of a run value 0..1 ("33.3" for 0.333).
    static QString progressText(double value);

    // Prepares and starts a run of the bound job (needs a job and a view);
    // "progressValue" of the controller's current job goes to 0.
    void startProfiling();
    // Asks the running run to stop; its end arrives as a result signal.
    void cancelProfiling();
    // The alert (if any) for a result of the job's prepare; profileFileName is what prepare stored.
    void reportPrepareResult(int code, const QString& profileFileName);
    // The alert for input files not written, by the cause (an ox_JobIF::ePrepareWriteFailure).
    void reportWriteFailure(int failure, const QString& profileFileName);
    // Asks for the report's file name (".pdf" added where it does not end so;
    // an existing file is replaced only when the user says so), then
    // writeReportTo.
    void writeReport();
    // Writes the view's report record as PDF to path and shows it; a failure
    // is a critical alert and nothing is shown. False when nothing was written.
    bool writeReportTo(const QString& path);
    // Reveals the file in the file manager and opens it in its default application.
    void showReport(const QString& path) const;

signals:
    void signalDeltaEChanged();
    void signalIsLastShotChanged();
    void signalIsFilmCurveMissingChanged();
    void signalErrorExtractFilmCurveChanged();
    void signalIsMaskExtendedChanged();
    void signalGreenDeltaChecked(bool checked);
    void signalYellowDeltaChecked(bool checked);
    void signalRedDeltaChecked(bool checked);
    void signalMouseReleased();
    void signalIsChartNotFoundChanged();
    void signalPointerOverChanged();

public slots:
    void catchDeltaEThresholdsChanged();
    void catchImageLoaded(bool ok, const QString& missingFilmCurve);
    void catchC1TifLoaded(int code);
    void catchErrorExtractFilmCurve(int code);
    void catchMouseReleased();
    void catchStatistics(double low, double middle, double high, bool passed, bool metamorfoze);
    // Results of the profiling-thread manager (on the GUI thread).
    void catchProfileCreationAborted();
    void catchProfileCreationDone(const QString& profile);
    void catchProfileCreationError(int code);
    void catchProfileCreationProgress(double value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    // The pointer left the shot (also when the window lost it to a menu or a dialog).
    void hoverLeaveEvent(QHoverEvent* event) override;
    // A hidden item or a window that is no longer active has no pointer over the shot.
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // A shot shown whole is fitted again to the new size.
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

public:
    void paint(QPainter* painter) override;

protected:
    // Makes a fresh shot view for the bound job; the previous one is deleted.
    void initializeWidget();
    // Tries the four angles and keeps the first whose score is at least 0 and below the limit (else 0).
    void findOrientation();
    void tellLoadFailure();
    void tellTargetNotLoaded();
    void updateProfileToImage(const QString& name);
    // The rotation of the current shot from the view.
    void rememberRotation();
    // The grid fits the chart: its quick profile scores below the orientation limit.
    bool gridFitsChart();
    // Carries the grid's control points from the rotation of before (pixmap
    // to rotated pixels) into the view's rotation, then measures.
    void turnGrid(const QTransform& before);
    void connectJob();
    void disconnectJob();
    // The four result signals of the profiling-thread manager to their slots.
    void connectProfilingManager();

private:
    void orientationSearchDone();
    // Makes shot the current one; signals when its chart's not-found state differs.
    void setCurrentShot(const QString& shot);
    // Marks the current shot's chart as found or not; signals a change.
    void setChartFound(bool found);
    // v at the slider, the view's show limit and deltaEValue (steps shared by the slider and statistics).
    void applySliderValue();
    void setPointerOver(bool over);

    QVector<QString> m_shotPaths;
    QString m_shot;
    QString m_action;
    QPointer<ox_JobIF> m_job;
    ox_ImagePatchGridWidget* m_view = nullptr;
    QMap<QString, int> m_shotRotations;
    QMap<int, QPolygonF> m_cornerPolygons;
    bool m_greenDelta = true;
    bool m_yellowDelta = true;
    bool m_redDelta = true;
    bool m_metamorfozePassed = false;
    bool m_pointerOver = false;
    QMetaObject::Connection m_windowActive;
    bool m_metamorfozeChecked = false;
    QVector<ox_Statistics*> m_statisticsSets;
    ox_Statistics* m_currentStatistics = nullptr;
    QString m_deltaEStatistics;
    double m_medianDeltaE = 0.0;
    QString m_deltaEValue;
    QString m_deltaLabel;
    double m_qaSliderValue = 0.5;
    bool m_isLastShot = false;
    bool m_isMaskExtended = false;
    bool m_isFilmCurveMissing = false;
    QString m_errorExtractFilmCurve;
    QSet<QString> m_chartsNotFound;
    // Shots whose patches under the grid differ from one another.
    QSet<QString> m_variedPatches;
    WorstNeutral m_worstNeutral;
    // The profile the last run wrote, read once after the run: the view takes
    // it from these bytes, not from its file again.
    QString m_createdProfilePath;
    QByteArray m_createdProfileBytes;
};

#endif // CPPIMAGEWIDGET_H
