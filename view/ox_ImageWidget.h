#ifndef OX_IMAGEWIDGET_H
#define OX_IMAGEWIDGET_H

#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QMutex>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>
#include <QVector>

#include "QckWidget.h"
#include "kvlr_ColorProfileIF.h"
#include "ox_JobIF.h"

class QPixmap;
class RawImageIF;
class kvlr_BezierLut;
class kvlr_ColorMatchIF;
class kvlr_Spline1;

// The painted view of one shot of a job: the job's display pixmap rotated,
// scaled and colour-matched from the shot's camera profile (or, without one,
// from the live quick profile) to the display, with panning, zoom, rotation
// and picking. It is no item of the QML scene: an owner item sets its size,
// calls paint, forwards mouse and hover events and repaints on its behalf
// (hostItem). GUI thread only.
//
// The shown image is cached at the view's resolution. When the whole scaled
// image would exceed maxWholeCachePixels(), only the part around the visible
// area is cached; it is rebuilt when panning or picking leaves it.
class ox_ImageWidget : public QckWidget
{
    Q_OBJECT

public:
    // Fills every area that the shot does not cover.
    static QColor contentBgrColor;
    // Starting value of the best quick-profile mean delta E.
    static const double c_quickDeltaELimit;

    // Both arguments are ignored: the view has no parent item.
    explicit ox_ImageWidget(QckWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ox_ImageWidget() override;

    // The item that repaints on the view's behalf (not owned).
    QPointer<QQuickPaintedItem> hostItem;
    // Set by the owner around a batch of changes; repaint requests then only mark updatePending.
    bool updatesBlocked = false;
    bool updatePending = false;

    virtual void setImageRGBFactor(const QVector<double>& factors);
    virtual void setTemperature(double temperature);
    virtual void setStartupMode();
    virtual void paintContent(QPainter* painter, bool startup);

    void paint(QPainter* painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    QString defaultRGBProfilePath() const { return m_defaultRGBProfilePath; }
    bool isImageMovable() const { return m_imageMovable; }
    int rotationAngle() const { return m_rotationAngle; }
    // Back to the angle a shot was measured at: unlike setRotationAngle the
    // current target is not reloaded, so its samples stay.
    void restoreRotationAngle(int angle);
    // Mean delta E of the quick profile the view shows (the limit while none fits);
    // not yet known while a new one is due.
    double quickProfileBestDeltaE() const { return m_quickProfileBestDeltaE; }
    double scaleFactor() const { return m_scaleFactor; }
    ox_JobIF* job() const { return m_job.data(); }
    // Owned by the view; may be null.
    kvlr_ColorProfileIF* imageProfile() const { return m_imageProfile; }
    kvlr_ColorMatchIF* colorMatchToDefault() const { return m_colorMatchToDefault; }
    kvlr_ColorMatchIF* colorMatchToMonitor() const { return m_colorMatchToMonitor; }
    QVector<double> imageRGBFactor() const { return m_imageRGBFactor; }
    // The three factors, or null unless exactly three are set.
    const double* imageRGBFactorPtr() const;
    // Size of the stored pixmap; (-1, -1) without one.
    QSize pixmapSize();

    // Image pixel (rotated, unscaled) to view position.
    QPointF visiblePos(QPoint p) const;
    double visibleX(int x) const;
    double visibleY(int y) const;
    // Pixmap pixels to rotated pixels; for forC1Tif Capture One TIFF pixels to rotated raw pixels.
    QTransform transformRaw(bool forC1Tif) const;
    // Raw camera values (0..1) under view point p; empty outside the image or without raw data.
    QVector<double> relativeRaw(QPoint p);
    // Mean shown R, G, B (0..1) over the square of the radius (at most 50) around p; empty outside the image.
    QVector<double> relativeRGB(QPoint p, int radius);
    // Cut-out of the shown image centred on p.
    QImage zoomedImage(QPoint p, QSize size);

    // The shown image (its cached part) matched through match.
    QImage matchPixmap(const kvlr_ColorMatchIF* match, const double* gains, const kvlr_BezierLut* lut,
                       const kvlr_Spline1* spline, double gamma, double scale);
    // Rebuilds the shown images for the current zoom and rotation; nothing while updatesBlocked.
    void scalePixmap();
    // Zoom that fits the turned pixmap into the view in steps of 1.25 from 1.0.
    double autoScaleFactor();
    // Clamped to 0.05..4.0; false when that is the current zoom. keepCentre keeps the
    // image point under the view's centre in place.
    bool setScaleFactor(double factor, bool keepCentre);

    void setNeutralizeFactor(unsigned int i, double factor);
    void resetNeutralizeFactors();
    void setScaleRGBFactor(double factor);
    void resetScaleRGBFactor();

    // Colour space of raw camera data by channel count: 4 'CMYK', 5..15 the n-colour
    // spaces, anything else 'RGB '.
    static kvlr_ColorProfileIF::eColorSpace colorSpaceOfChannels(int channels);

    // Pixel limit of a whole cached image at one zoom.
    static qint64 maxWholeCachePixels();
    static void setMaxWholeCachePixels(qint64 pixels);
    // The part of the scaled image that the caches hold, in scaled-image pixels.
    QRect cachedRect() const;
    // Size of the whole scaled image; empty without one.
    QSize scaledImageSize() const { return m_scaledFullSize; }

signals:
    void signalFileDropped(QString path);

public slots:
    void setDefaultRGBProfilePath(const QString& path);
    void setImageMovable(bool movable);
    virtual void clearImageProfile();
    // The view keeps its own copy of the profile.
    virtual void setImageProfile(const kvlr_ColorProfileIF& profile);
    virtual void setJob(ox_JobIF* job);
    // Copies of the shot; any pointer may be null.
    virtual void setPixmap(const QPixmap* pixmap, const RawImageIF* rawImage, const QPixmap* prettyPixmap);
    void setPixmap(const QPixmap* pixmap);
    void setPixmap(const QPixmap* pixmap, const RawImageIF* rawImage);
    void setRotateCCW();
    void setRotateCW();
    void setRotationAngle(int angle);
    void setIncZoom();
    void setDecZoom();
    void setScaleFactor(double factor);

protected:
    // The tone and gain parameters of the shown image, read from the job now.
    struct DisplayParameters {
        const double* gains = nullptr;
        const kvlr_BezierLut* lut = nullptr;
        const kvlr_Spline1* spline = nullptr;
        double gamma = 0.0;
        double scale = 1.0;
    };
    DisplayParameters displayParameters() const;

    // The repaint request: marks updatePending while updatesBlocked, else repaints the host.
    void requestRepaint();
    // Repaints the host at once, whatever updatesBlocked says.
    void repaintNow();
    // Drops the quick profile's transforms and caches and makes a new one due.
    void resetQuickProfile();
    // Makes the caches cover rect (scaled-image pixels) when the image is cached in parts.
    void ensureCached(const QRect& rect);

    QPointer<ox_JobIF> m_job;
    QMetaObject::Connection m_jobConnection;
    bool m_imageMovable = false;
    bool m_startupMode = false;
    bool m_imageDragging = false;
    int m_rotationAngle = 0;
    double m_scaleFactor = 1.0;
    QMutex pixmapMutex;
    RawImageIF* m_rawImage = nullptr;
    RawImageIF* m_scaledRawImage = nullptr;
    QPixmap* m_pixmap = nullptr;
    QPixmap* m_prettyPixmap = nullptr;
    QImage m_scaledImage;
    QImage m_scaledPrettyImage;
    QImage m_monitorImage;
    QImage m_defaultImage;
    QPoint m_offset;
    QPoint m_lastMousePos;
    QString m_defaultRGBProfilePath;
    kvlr_ColorProfileIF* m_imageProfile = nullptr;
    QVector<double> m_imageRGBFactor;
    kvlr_ColorMatchIF* m_colorMatchToDefault = nullptr;
    kvlr_ColorMatchIF* m_colorMatchToMonitor = nullptr;
    double m_neutralizeFactors[3] = { 0.0, 0.0, 0.0 };
    double m_scaleRGBFactor = 1.0;
    QImage m_quickDefaultImage;
    QImage m_quickMonitorImage;
    kvlr_ColorMatchIF* m_quickColorMatchToDefault = nullptr;
    kvlr_ColorMatchIF* m_quickColorMatchToMonitor = nullptr;
    bool m_quickProfileDirty = false;
    double m_quickProfileBestDeltaE;

    // Whole scaled image size and the top-left of its cached part.
    QSize m_scaledFullSize;
    QPoint m_scaledOrigin;

private slots:
    void jobDestroyed();

private:
    void scalePixmapAround(const QRect& focus);
    void dropScaledImages();
    void buildScaledRaw(const QTransform& toPixmap, double fx, double fy, const QRect& region);
    // Fills cache (when null) through match; the source of picking and painting.
    const QImage& matched(QImage& cache, const kvlr_ColorMatchIF* match, const DisplayParameters& p);

    static qint64 s_maxWholeCachePixels;
};

#endif // OX_IMAGEWIDGET_H
