#ifndef OX_IMAGEPATCHGRIDWIDGET_H
#define OX_IMAGEPATCHGRIDWIDGET_H

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QPoint>

#include "kvlr_ColorWorldIF.h"
#include "ox_ImageWidget.h"
#include "ox_ReportRecord.h"
#include "ox_Statistics.h"

class PatchGridIF;
class PatchIF;
class QPen;
class TargetIF;
class kvlr_ColorImageIF;

// The shot view with the chart's patch grid: the grid drawn through its nine
// control points, draggable handles, every patch filled with its colour or its
// delta E colour, hover read-outs (patchInfo, pickerInfo), and the measuring
// half: patch sampling, the in-memory quick profile, the neutralize, scale and
// shading preparation, the statistics and the report record of the profile
// under test. GUI thread only.
class ox_ImagePatchGridWidget : public ox_ImageWidget
{
    Q_OBJECT

public:
    explicit ox_ImagePatchGridWidget(QckWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ox_ImagePatchGridWidget() override;

    using ox_ImageWidget::setPixmap;

    void setImageRGBFactor(const QVector<double>& factors) override;
    void setTemperature(double temperature) override;
    void setStartupMode() override;
    void paintContent(QPainter* painter, bool startup) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;

    bool isGridMovable() const { return m_gridMovable; }
    bool isLightnessControlVisible() const { return m_lightnessControlVisible; }
    bool isSideBySide() const { return m_sideBySide; }
    // The job's patch grid is in stage two (nine points).
    bool isMaskExtended() const;
    const ox_ReportRecord& reportRecord() const { return m_reportRecord; }
    // Each out pointer may be null.
    void statistics(const ox_Statistics** statistics, bool* metamorfozePassed, bool* metamorfozeChecked) const;
    // Bytes of the quick profile now shown; empty without one.
    const QByteArray& quickProfileBytes() const { return m_quickProfileBytes; }

    // Samples every patch; with quick, one pass per reference order with a quick profile each,
    // the better order reloaded, and its mean returned (-1 when neither pass gave one).
    float measurePatches(PatchGridIF* grid, TargetIF* target, bool quick);
    // Re-samples unless justSampled, prepares the factors and computes (and may show) a quick
    // profile when one is due or justSampled; the engine's mean delta E, -1 without a profile.
    float measurePatchGrid(bool justSampled);
    void prepareNeutralize(PatchGridIF* grid, TargetIF* target);
    void prepareScaleRGB(PatchGridIF* grid, TargetIF* target);
    void prepareShading(PatchGridIF* grid, TargetIF* target);
    // Judges the current shot against the image profile: statistics, verdict and report record.
    void updateStatistics();

signals:
    void patchInfo(bool show, int x, int y, bool isGrey = false, QColor refColor = QColor(),
                   QColor profColor = QColor(), double refL = 0.0, double refA = 0.0, double refB = 0.0,
                   double refC = 0.0, double refH = 0.0, double profL = 0.0, double profA = 0.0,
                   double profB = 0.0, double profC = 0.0, double profH = 0.0, double delL = 0.0,
                   double delA = 0.0, double delB = 0.0, double delC = 0.0, double delH = 0.0,
                   double delE = 0.0, double avgDE = 0.0, double maxDE = 0.0);
    void pickerInfo(int x, int y);
    // Minimum, mean and maximum delta E of the painted patches.
    void statisticsChanged(double minimum, double mean, double maximum);

public slots:
    void clearImageProfile() override;
    void setImageProfile(const kvlr_ColorProfileIF& profile) override;
    void setJob(ox_JobIF* job) override;
    void setPixmap(const QPixmap* pixmap, const RawImageIF* rawImage, const QPixmap* prettyPixmap) override;
    virtual void setRenderingIntentToLab(kvlr_ColorWorldIF::eRenderingIntent intent);

    void setGridMovable(bool movable);
    void setLightnessControlVisible(bool visible);
    void setMaskExtended(bool extended);
    void setSideBySide(bool sideBySide);
    void setGreenDeltaColorsEnabled(bool enabled);
    void setYellowDeltaColorsEnabled(bool enabled);
    void setRedDeltaColorsEnabled(bool enabled);
    void setDeltaColorsEnabled(bool enabled);
    // Patches whose delta E as shown (shownDeltaE) is at most limit get their delta E colour.
    void setDeltaColorsLimitForShow(double limit);
    // A delta E as the patch is shown and coloured: rounded to one decimal.
    static double shownDeltaE(double deltaE);
    void setMeasurementEnabled(bool enabled);
    // Measures the current target from scratch; *avgDeltaE (when given) receives the better
    // quick-profile mean, -1 when nothing was measured.
    void doMeasurement(float* avgDeltaE = nullptr);

protected:
    // Whether the re-ordered reference fits better: only a pass whose quick profile
    // fits (mean at least 0 and below the quick limit) wins, and a tie keeps the normal order.
    static bool reorderedFitsBetter(float normalMean, float reorderedMean);

    // How a patch's samples become one device pixel for the Lab transform.
    struct DeviceRecipe {
        kvlr_ColorProfileIF::eColorSpace space = kvlr_ColorProfileIF::eCS_RGB;
        int bits = 16;
        int channels = 3;
        double gains[16] = {};
        double scale = 1.0;
        const kvlr_BezierLut* lut = nullptr;
        const kvlr_Spline1* spline = nullptr;
    };
    // The recipe for the current job and target; channels from the patch at (0, 0).
    DeviceRecipe deviceRecipe(TargetIF* target) const;
    static void fillDevicePixel(const DeviceRecipe& recipe, const PatchIF& patch, kvlr_ColorImageIF& pixel);
    // The reference L*, a*, b* of a patch under the context the image profile and the job ask for.
    void referenceLab(PatchIF& patch, double lab[3]) const;
    kvlr_ColorMatchIF* labTransform() const;
    int deltaEType() const;

    bool isInsideTarget(QPoint p) const;
    int findSelectedPoint(QPoint p) const;
    PatchIF* findPatch(QPoint p);
    void drawSelectionPoint(QPainter* painter, int x, int y) const;
    void paintLines(QPainter* painter, PatchGridIF* grid, TargetIF* target) const;
    void paintLines(QPainter* painter, QPoint topLeft, QPoint topRight, QPoint bottomLeft, QPoint bottomRight,
                    int columns, int rows, int quadrant) const;
    void paintPatches(QPainter* painter, PatchGridIF* grid, TargetIF* target, const QPen& thinPen,
                      const QPen& widePen);

    bool m_gridMovable = false;
    bool m_lightnessControlVisible = false;
    bool m_sideBySide = false;
    bool m_greenDeltaColorsEnabled = false;
    bool m_yellowDeltaColorsEnabled = false;
    bool m_redDeltaColorsEnabled = false;
    bool m_deltaColorsEnabled = false;
    double m_deltaColorsLimitForShow = -1.0;
    bool m_measurementEnabled = false;
    bool m_pointDragging = false;
    int m_selectedPoint = -1;
    QPoint m_gridMousePos;
    bool m_gridDragging = false;
    ox_ReportRecord m_reportRecord;
    ox_Statistics m_statistics;
    bool m_metamorfozeChecked = false;
    bool m_metamorfozePassed = false;
    int m_renderingIntentToLab = kvlr_ColorWorldIF::eRI_AbsoluteColorimetric;
    kvlr_ColorMatchIF* m_colorMatchToLabAbsolute = nullptr;
    kvlr_ColorMatchIF* m_colorMatchToLabRelative = nullptr;
    kvlr_ColorMatchIF* m_colorMatchLabToMonitor = nullptr;
    double m_shadingMaximum = 0.0;
    qint16 m_shadingChannel = 0;
    QPixmap m_lightningIcon;
    QPixmap m_reflectionIcon;

    // The quality report goes to standard error once per measurement or evaluation.
    bool m_reportDue = false;
    QByteArray m_quickProfileBytes;
    double m_lastStatistics[3] = { -1.0, -1.0, -1.0 };

private:
    void samplePatches(PatchGridIF* grid, TargetIF* target);
};

#endif // OX_IMAGEPATCHGRIDWIDGET_H
