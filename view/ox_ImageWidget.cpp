/*
 * Draws a pixmap in a Qt Quick item, scaled, rotated and colour matched, and reads colours back
 * from what is shown. Setters replace the sources; scalePixmapAround then renders the needed
 * region of the rotated, scaled picture and, where possible, the camera data beneath it.
 * Colour-matched copies of that region are made on demand by painting, picking and the loupe, and
 * are dropped whenever the region is rebuilt. An item position minus m_offset is a position in the
 * whole scaled picture; subtracting m_scaledOrigin as well gives the cached pixel. pixmapMutex is
 * held while the sources or the scaled region are replaced.
 */
#include "ox_ImageWidget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHoverEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "RawImageIF.h"
#include "kvlr_ColorImageIF.h"
#include "kvlr_ColorMatchIF.h"
#include "ox_JobIF.h"
#include "targetif.h"

// Shown wherever the picture does not reach: around it in the view, in the corners left by an
// oblique rotation, and in the loupe beyond the picture's edge.
QColor ox_ImageWidget::contentBgrColor(100, 100, 100, 255);
const double ox_ImageWidget::c_quickDeltaELimit = 10.0;
// 8 M pixels: a 32 MB image per cache at most.
qint64 ox_ImageWidget::s_maxWholeCachePixels = 8 * 1024 * 1024;

namespace {

// Zoom limits, 5 % to 400 %, applied by clampScale.
const double kMinScale = 0.05;
const double kMaxScale = 4.0;
// One zoom step. autoScaleFactor multiplies and divides by it too, so a fitted scale is a power of
// 1.25 before clamping.
const double kZoomStep = 1.25;
// Cached margin around the visible part, in scaled pixels at least.
const int kMinCacheMargin = 256;
// Cached part when the view has no size yet.
const int kFallbackCacheSide = 1024;
// Largest picker radius sampled: a stored setting may hold any int, and each
// sample is read on the window thread at every move of the pointer.
const int kMaxPickerRadius = 50;

// Indexed by channel count minus 5, so the order and the eleven entries must agree with the 5 to
// 15 range tested in colorSpaceOfChannels.
const kvlr_ColorProfileIF::eColorSpace kNColorSpaces[] = {
    kvlr_ColorProfileIF::eCS_5CLR, kvlr_ColorProfileIF::eCS_6CLR, kvlr_ColorProfileIF::eCS_7CLR,
    kvlr_ColorProfileIF::eCS_8CLR, kvlr_ColorProfileIF::eCS_9CLR, kvlr_ColorProfileIF::eCS_ACLR,
    kvlr_ColorProfileIF::eCS_BCLR, kvlr_ColorProfileIF::eCS_CCLR, kvlr_ColorProfileIF::eCS_DCLR,
    kvlr_ColorProfileIF::eCS_ECLR, kvlr_ColorProfileIF::eCS_FCLR,
};

// A NaN passes through unchanged, because both comparisons with it are false; setScaleFactor
// therefore rejects NaN before calling this.
double clampScale(double f)
{
    return std::min(std::max(f, kMinScale), kMaxScale);
}

// trueMatrix adds the shift that puts the rotated bounding box at (0, 0). A 100 x 50 picture
// turned by 90 degrees thus covers 50 x 100 from the origin instead of lying at negative x.
QTransform rotationTo(int angle, const QSize& size)
{
    QTransform r;
    r.rotate(angle);
    return QPixmap::trueMatrix(r, size.width(), size.height());
}

// Each side is rounded on its own, so the real factor can differ per axis: 101 x 51 at 0.5 becomes
// 51 x 26. Callers that map positions derive the factors from the rounded size. A very small side
// can round to 0, which callers treat as no picture.
QSize scaledSize(const QSize& rotated, double f)
{
    return QSize(int(std::lround(rotated.width() * f)), int(std::lround(rotated.height() * f)));
}

// The part region of src rotated by angle and scaled by f, as a 32-bit image.
// Shrinking averages the source (after an exact quarter turn, or over a rotated
// canvas otherwise); enlarging samples it bilinearly for the region's pixels only.
QImage scaledPart(const QImage& src, int angle, double f, const QRect& region)
{
    const QTransform t = rotationTo(angle, src.size());
    const QSize rotated = t.mapRect(src.rect()).size();
    const QSize full = scaledSize(rotated, f);
    if (rotated.isEmpty() || full.isEmpty() || region.isEmpty())
        return QImage();
    QImage result;
    // Taken when neither side grows, which includes scale 1. The whole picture is scaled here and
    // the region cut out afterwards.
    if (full.width() <= rotated.width() && full.height() <= rotated.height()) {
        QImage scaled;
        if (angle % 90 == 0) {
            // The source is scaled before it is turned, so a quarter turn needs the sides swapped.
            // A 400 x 200 source at 90 degrees and 0.5 has a full size of 100 x 200: it is scaled
            // to 200 x 100, then turned.
            const QSize unrotated = angle % 180 == 0 ? full : full.transposed();
            scaled = src.scaled(unrotated, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (angle != 0)
                scaled = scaled.transformed(QTransform().rotate(angle));
        } else {
            // The canvas has the unscaled rotated size. It is filled first because an oblique
            // rotation leaves its corners uncovered, and the smooth scaling then blends the
            // picture's edges with the background.
            QImage canvas(rotated, QImage::Format_ARGB32);
            if (canvas.isNull())
                return QImage();
            canvas.fill(ox_ImageWidget::contentBgrColor);
            QPainter painter(&canvas);
            painter.setWorldTransform(t);
            painter.drawImage(0, 0, src);
            painter.end();
            scaled = canvas.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        scaled = scaled.convertToFormat(QImage::Format_ARGB32);
        result = region == QRect(QPoint(0, 0), full) ? scaled : scaled.copy(region);
    } else {
        result = QImage(region.size(), QImage::Format_ARGB32);
        if (result.isNull())
            return QImage();
        result.fill(ox_ImageWidget::contentBgrColor);
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Qt applies the factors from left to right: rotate, scale to the rounded full size, then
        // move the region's corner to (0, 0). Only region.size() pixels are allocated, however
        // large the enlarged picture would be.
        painter.setWorldTransform(t * QTransform::fromScale(double(full.width()) / rotated.width(),
                                                            double(full.height()) / rotated.height())
                                  * QTransform::fromTranslate(-region.x(), -region.y()));
        painter.drawImage(0, 0, src);
    }
    // drawImage divides an image's size by its pixel ratio, so a ratio inherited from the source
    // would shrink the result when painted.
    result.setDevicePixelRatio(1.0);
    return result;
}

} // namespace

ox_ImageWidget::ox_ImageWidget(QckWidget*, Qt::WindowFlags)
    : QckWidget(nullptr)
    , m_quickProfileBestDeltaE(c_quickDeltaELimit)
{
}

// The connection goes first, so that a job destroyed later cannot call into this object. The
// images, profile and matches are owned here; the job is not.
ox_ImageWidget::~ox_ImageWidget()
{
    disconnect(m_jobConnection);
    delete m_prettyPixmap;
    delete m_pixmap;
    delete m_scaledRawImage;
    delete m_rawImage;
    delete m_quickColorMatchToDefault;
    delete m_quickColorMatchToMonitor;
    delete m_colorMatchToMonitor;
    delete m_colorMatchToDefault;
    delete m_imageProfile;
}

// Counts other than 4 to 15 give RGB, so 1 and 3 channels are treated alike. Seven channels read
// entry 2, eCS_7CLR.
kvlr_ColorProfileIF::eColorSpace ox_ImageWidget::colorSpaceOfChannels(int channels)
{
    if (channels == 4)
        return kvlr_ColorProfileIF::eCS_CMYK;
    if (channels >= 5 && channels <= 15)
        return kNColorSpaces[channels - 5];
    return kvlr_ColorProfileIF::eCS_RGB;
}

qint64 ox_ImageWidget::maxWholeCachePixels()
{
    return s_maxWholeCachePixels;
}

// The limit is shared by every widget and is read at the next rebuild; existing caches stay as
// they are. Zero and negative values become 1, so that larger pictures are cached in part.
void ox_ImageWidget::setMaxWholeCachePixels(qint64 pixels)
{
    s_maxWholeCachePixels = std::max<qint64>(pixels, 1);
}

// In coordinates of the whole scaled picture. Without a cache the rectangle is empty and contains
// nothing.
QRect ox_ImageWidget::cachedRect() const
{
    return m_scaledImage.isNull() ? QRect() : QRect(m_scaledOrigin, m_scaledImage.size());
}

// ---- repaint requests

void ox_ImageWidget::requestRepaint()
{
    // While updates are blocked the request is only noted in updatePending.
    if (updatesBlocked) {
        updatePending = true;
        return;
    }
    if (hostItem)
        hostItem->update();
    updatePending = false;
}

// Unlike requestRepaint this ignores updatesBlocked, so a drag stays visible while other updates
// are held back.
void ox_ImageWidget::repaintNow()
{
    if (hostItem)
        hostItem->update();
    updatePending = false;
}

// ---- shot, profile and job

void ox_ImageWidget::resetQuickProfile()
{
    // These images must go together with their matches: matched() reuses any image that is not
    // null, so one left here would be shown for the next quick profile.
    m_quickDefaultImage = QImage();
    m_quickMonitorImage = QImage();
    delete m_quickColorMatchToDefault;
    m_quickColorMatchToDefault = nullptr;
    delete m_quickColorMatchToMonitor;
    m_quickColorMatchToMonitor = nullptr;
    m_quickProfileDirty = true;
    m_quickProfileBestDeltaE = c_quickDeltaELimit;
}

// Every image here covers the same cached region, so they are valid only together.
// m_scaledFullSize and m_scaledOrigin are not touched; the callers reset them.
void ox_ImageWidget::dropScaledImages()
{
    m_scaledImage = QImage();
    m_scaledPrettyImage = QImage();
    m_monitorImage = QImage();
    m_defaultImage = QImage();
    m_quickDefaultImage = QImage();
    m_quickMonitorImage = QImage();
    delete m_scaledRawImage;
    m_scaledRawImage = nullptr;
}

void ox_ImageWidget::setPixmap(const QPixmap* pixmap)
{
    setPixmap(pixmap, nullptr, nullptr);
}

void ox_ImageWidget::setPixmap(const QPixmap* pixmap, const RawImageIF* rawImage)
{
    setPixmap(pixmap, rawImage, nullptr);
}

// Copies are kept, so the caller retains its own objects, and a null argument clears that source.
// Nothing is scaled here: startup mode makes the next paint choose the zoom, render and centre the
// picture.
void ox_ImageWidget::setPixmap(const QPixmap* pixmap, const RawImageIF* rawImage, const QPixmap* prettyPixmap)
{
    {
        QMutexLocker lock(&pixmapMutex);
        delete m_rawImage;
        m_rawImage = rawImage ? RawImageIF::create(*rawImage) : nullptr;
        delete m_pixmap;
        m_pixmap = pixmap ? new QPixmap(*pixmap) : nullptr;
        delete m_prettyPixmap;
        m_prettyPixmap = prettyPixmap ? new QPixmap(*prettyPixmap) : nullptr;
        dropScaledImages();
        m_scaledFullSize = QSize();
        m_scaledOrigin = QPoint();
        m_offset = QPoint();
        resetQuickProfile();
    }
    setStartupMode();
    requestRepaint();
}

void ox_ImageWidget::setJob(ox_JobIF* job)
{
    // Done even when the job stays the same, so setting it again discards the quick profile.
    resetQuickProfile();
    // The connection is renewed only for a different job, which keeps jobDestroyed from being
    // connected twice to one job.
    if (m_job.data() != job) {
        disconnect(m_jobConnection);
        m_jobConnection = QMetaObject::Connection();
        m_job = job;
        if (job)
            m_jobConnection = connect(job, &QObject::destroyed, this, &ox_ImageWidget::jobDestroyed);
    }
    requestRepaint();
}

// setJob(nullptr) finds m_job already null and skips its connection branch, so the stored
// connection has to be cleared here. The call still resets the quick profile and asks for a
// repaint.
void ox_ImageWidget::jobDestroyed()
{
    // The job is gone already (m_job reads null): forget it like an explicit unset.
    m_jobConnection = QMetaObject::Connection();
    setJob(nullptr);
}

// Only stored; the path is read at the next setImageProfile.
void ox_ImageWidget::setDefaultRGBProfilePath(const QString& path)
{
    m_defaultRGBProfilePath = path;
}

void ox_ImageWidget::setImageMovable(bool movable)
{
    m_imageMovable = movable;
}

void ox_ImageWidget::setStartupMode()
{
    m_startupMode = true;
}

// The quick matches are left alone, so the view falls back to them if they exist. A repaint is
// requested only if a match was removed, since otherwise the shown picture does not change.
void ox_ImageWidget::clearImageProfile()
{
    m_monitorImage = QImage();
    m_defaultImage = QImage();
    if (m_colorMatchToDefault || m_colorMatchToMonitor) {
        delete m_colorMatchToDefault;
        m_colorMatchToDefault = nullptr;
        delete m_colorMatchToMonitor;
        m_colorMatchToMonitor = nullptr;
        requestRepaint();
    }
    delete m_imageProfile;
    m_imageProfile = nullptr;
}

// Builds up to two matches from the image profile: one to the default RGB profile, which
// relativeRGB prefers, and one to the display, which painting uses. Each may be missing; if the
// profile itself cannot be created, neither is made and the widget stays as clearImageProfile left
// it.
void ox_ImageWidget::setImageProfile(const kvlr_ColorProfileIF& profile)
{
    clearImageProfile();
    m_imageProfile = kvlr_ColorProfileIF::createProfile(profile);
    if (!m_imageProfile)
        return;
    std::unique_ptr<kvlr_ColorProfileIF> defaultProfile(kvlr_ColorProfileIF::createProfile(m_defaultRGBProfilePath));
    if (defaultProfile)
        m_colorMatchToDefault = kvlr_ColorMatchIF::createColorMatch(*m_imageProfile, *defaultProfile,
                                                                    kvlr_ColorWorldIF::eRI_RelativeColorimetric);
    // The system's display profile comes first; without one the default RGB profile stands in for
    // the display.
    std::unique_ptr<kvlr_ColorProfileIF> display(kvlr_ColorProfileIF::createSysProfile());
    if (!display)
        display.reset(kvlr_ColorProfileIF::createProfile(m_defaultRGBProfilePath));
    if (display)
        m_colorMatchToMonitor = kvlr_ColorMatchIF::createColorMatch(*m_imageProfile, *display,
                                                                    kvlr_ColorWorldIF::eRI_RelativeColorimetric);
    if (m_colorMatchToDefault || m_colorMatchToMonitor)
        requestRepaint();
}

void ox_ImageWidget::setTemperature(double temperature)
{
    if (m_imageProfile)
        m_imageProfile->setTemperature(temperature);
    if (m_colorMatchToDefault)
        m_colorMatchToDefault->setTemperature(temperature);
    if (m_colorMatchToMonitor)
        m_colorMatchToMonitor->setTemperature(temperature);
    if (m_colorMatchToDefault || m_colorMatchToMonitor)
        requestRepaint();
}

void ox_ImageWidget::setImageRGBFactor(const QVector<double>& factors)
{
    bool differs = factors.size() != m_imageRGBFactor.size();
    for (int i = 0; !differs && i < factors.size(); ++i)
        differs = !(factors.at(i) == m_imageRGBFactor.at(i));
    if (differs)
        m_imageRGBFactor = factors;
    if (m_colorMatchToDefault || m_colorMatchToMonitor)
        requestRepaint();
}

// Null unless there are exactly three factors. The pointer refers to the vector's own data and is
// valid only until m_imageRGBFactor changes.
const double* ox_ImageWidget::imageRGBFactorPtr() const
{
    return m_imageRGBFactor.size() == 3 ? m_imageRGBFactor.constData() : nullptr;
}

// An index above 2 is ignored; a negative argument becomes a large unsigned value and is ignored
// too.
void ox_ImageWidget::setNeutralizeFactor(unsigned int i, double factor)
{
    if (i < 3)
        m_neutralizeFactors[i] = factor;
}

void ox_ImageWidget::resetNeutralizeFactors()
{
    std::fill(std::begin(m_neutralizeFactors), std::end(m_neutralizeFactors), 0.0);
}

void ox_ImageWidget::setScaleRGBFactor(double factor)
{
    m_scaleRGBFactor = factor;
}

void ox_ImageWidget::resetScaleRGBFactor()
{
    m_scaleRGBFactor = 1.0;
}

// Without a pixmap this is (-1, -1), which QSize regards as invalid, as opposed to an empty 0 x 0
// size.
QSize ox_ImageWidget::pixmapSize()
{
    QMutexLocker lock(&pixmapMutex);
    return m_pixmap ? m_pixmap->size() : QSize(-1, -1);
}

// ---- geometry

QPointF ox_ImageWidget::visiblePos(QPoint p) const
{
    // Takes a position in the rotated but unscaled picture and returns item coordinates. With an
    // offset of 30 and a scale of 0.5, x = 200 lies at 130.
    return QPointF(visibleX(p.x()), visibleY(p.y()));
}

double ox_ImageWidget::visibleX(int x) const
{
    return m_offset.x() + x * m_scaleFactor;
}

double ox_ImageWidget::visibleY(int y) const
{
    return m_offset.y() + y * m_scaleFactor;
}

// Maps unrotated positions to the rotated picture. For the C1 image it also brings that image to
// the raw chart's pixel size. Missing or empty images give the identity.
QTransform ox_ImageWidget::transformRaw(bool forC1Tif) const
{
    if (!m_pixmap || m_pixmap->isNull())
        return QTransform();
    if (!forC1Tif)
        return rotationTo(m_rotationAngle, m_pixmap->size());
    if (!m_job)
        return QTransform();
    const RawImageIF* raw = m_job->rawChartImage();
    const RawImageIF* c1 = m_job->rawChartC1Tif();
    if (!raw || !c1 || raw->type() == 0 || c1->type() == 0 || c1->width() <= 0 || c1->height() <= 0)
        return QTransform();
    // A later call on a QTransform acts on the points first, so positions are scaled before they
    // are rotated. A raw width of 6000 over a C1 width of 3000 gives a factor of 2 along the
    // unrotated x axis.
    QTransform r;
    r.rotate(m_rotationAngle);
    r.scale(double(raw->width()) / c1->width(), double(raw->height()) / c1->height());
    return QPixmap::trueMatrix(r, c1->width(), c1->height());
}

// ---- scaled images

void ox_ImageWidget::scalePixmap()
{
    if (updatesBlocked)
        return;
    // The item's top left corner lies at -m_offset in the scaled picture: with an offset of (-300,
    // -200), an 800 x 600 item shows the rectangle starting at (300, 200).
    scalePixmapAround(QRect(-m_offset, QSize(int(width()), int(height()))));
}

void ox_ImageWidget::ensureCached(const QRect& rect)
{
    if (updatesBlocked || m_scaledImage.isNull())
        return;
    // Clipped to the picture first, because a view reaching past its edge would otherwise never
    // count as cached and would cause a rebuild at each paint.
    const QRect wanted = rect & QRect(QPoint(0, 0), m_scaledFullSize);
    if (wanted.isEmpty() || cachedRect().contains(wanted))
        return;
    scalePixmapAround(wanted);
}

void ox_ImageWidget::scalePixmapAround(const QRect& focus)
{
    QMutexLocker lock(&pixmapMutex);
    dropScaledImages();
    m_scaledFullSize = QSize();
    m_scaledOrigin = QPoint();
    // Written as a negated comparison so that a NaN scale is turned away as well.
    if (!(m_scaleFactor > 0.0) || !m_pixmap || m_pixmap->isNull())
        return;
    const QTransform t = rotationTo(m_rotationAngle, m_pixmap->size());
    const QSize rotated = t.mapRect(m_pixmap->rect()).size();
    const QSize full = scaledSize(rotated, m_scaleFactor);
    if (rotated.isEmpty() || full.isEmpty())
        return;
    m_scaledFullSize = full;

    const QRect whole(QPoint(0, 0), full);
    QRect region = whole;
    // Multiplied in 64 bits, since 50000 x 50000 pixels would overflow an int.
    if (qint64(full.width()) * full.height() > s_maxWholeCachePixels) {
        // Only the part around the focus, with a margin for panning.
        QRect wanted = focus & whole;
        // Happens when the view has no size or the picture has been moved out of sight; the top
        // left part is cached then.
        if (wanted.isEmpty())
            wanted = QRect(QPoint(0, 0), QSize(kFallbackCacheSide, kFallbackCacheSide)) & whole;
        // Half a view on each side, but at least 256 pixels. An 800 x 400 view gets margins of 400
        // and 256, so it can be panned that far before ensureCached has to render again.
        const int mx = std::max(int(width()) / 2, kMinCacheMargin);
        const int my = std::max(int(height()) / 2, kMinCacheMargin);
        region = wanted.adjusted(-mx, -my, mx, my) & whole;
    }
    m_scaledOrigin = region.topLeft();

    m_scaledImage = scaledPart(m_pixmap->toImage(), m_rotationAngle, m_scaleFactor, region);
    // Size and origin are reset with the image, so that later position tests find no picture.
    if (m_scaledImage.isNull()) {
        m_scaledFullSize = QSize();
        m_scaledOrigin = QPoint();
        return;
    }
    if (m_prettyPixmap && !m_prettyPixmap->isNull())
        m_scaledPrettyImage = scaledPart(m_prettyPixmap->toImage(), m_rotationAngle, m_scaleFactor, region);
    // The inverse transform leads from the rotated picture back to the pixmap. The factors come
    // from the rounded size, so the camera samples line up with the pixels of m_scaledImage.
    if (m_rawImage)
        buildScaledRaw(t.inverted(), double(full.width()) / rotated.width(), double(full.height()) / rotated.height(),
                       QRect(region.topLeft(), m_scaledImage.size()));
}

// Nearest-neighbour copy of the camera data under every pixel centre of the
// cached region, aligned with the shown image. 32-bit float data is not copied:
// the view then matches its display pixels.
void ox_ImageWidget::buildScaledRaw(const QTransform& toPixmap, double fx, double fy, const QRect& region)
{
    const RawImageIF& raw = *m_rawImage;
    const int type = raw.type();
    // Leaving m_scaledRawImage null is a valid outcome: matchPixmap then works on the display
    // pixels and relativeRaw returns an empty list.
    if ((type != 1 && type != 2) || raw.width() <= 0 || raw.height() <= 0 || raw.channels() <= 0)
        return;
    m_scaledRawImage = RawImageIF::create(unsigned(region.width()), unsigned(region.height()), uint16_t(raw.channels()),
                                          uint16_t(raw.bits()), nullptr, nullptr, nullptr, 0, 0);
    if (!m_scaledRawImage)
        return;
    const size_t pixelBytes = size_t(raw.channels()) * size_t(raw.bytes());
    // Rows follow each other without padding in both images.
    const uint8_t* source = raw.scanLine8(0);
    const size_t sourceRow = size_t(raw.scanLineSize());
    uint8_t* target = m_scaledRawImage->scanLine8(0);
    const size_t targetRow = size_t(m_scaledRawImage->scanLineSize());
    const int maxX = raw.width() - 1;
    const int maxY = raw.height() - 1;
    // Pixmap position of scaled pixel (x, y): a linear map of x along each row.
    const double du = toPixmap.m11() / fx;
    const double dv = toPixmap.m12() / fx;
    for (int y = 0; y < region.height(); ++y) {
        // The added 0.5 aims at pixel centres. Unrotated at factor 0.5, column 0 maps to 1.0 and
        // du is 2, so columns 0, 1 and 2 read samples 1, 3 and 5. After a quarter turn du is 0 and
        // dv carries the step, so a row walks down a source column.
        const QPointF start = toPixmap.map(QPointF((region.x() + 0.5) / fx, (region.y() + y + 0.5) / fy));
        uint8_t* out = target + size_t(y) * targetRow;
        for (int x = 0; x < region.width(); ++x) {
            // Clamping is needed because the corners of an obliquely rotated picture map outside
            // the source; they repeat the nearest edge sample. Positions are pixmap pixels used
            // directly as camera pixels, so the two line up only if both have the same size.
            const int u = std::min(std::max(int(std::floor(start.x() + du * x)), 0), maxX);
            const int v = std::min(std::max(int(std::floor(start.y() + dv * x)), 0), maxY);
            std::memcpy(out + size_t(x) * pixelBytes, source + size_t(v) * sourceRow + size_t(u) * pixelBytes,
                        pixelBytes);
        }
    }
}

// Collects the corrections for matchPixmap from the current job. Without a job the defaults of
// DisplayParameters apply.
ox_ImageWidget::DisplayParameters ox_ImageWidget::displayParameters() const
{
    DisplayParameters p;
    ox_JobIF* job = m_job.data();
    if (!job)
        return p;
    const bool photo = !job->isChartImageFileICC() && !job->isChartImageFileTxt();
    const bool c1FromRaw = job->isRawImages() && job->isC1InsteadOfDCP() && photo;
    TargetIF* target = job->target();
    // gains points at the member array rather than a copy, so later changes to the factors show
    // through it. It is set only if the target has three neutralize factors and the pictures are
    // C1 images or C1 is used for raw photos.
    if (target && target->hasNeutralizeFactors(3) && (job->isC1Images() || c1FromRaw))
        p.gains = m_neutralizeFactors;
    p.lut = job->gammaLut();
    p.spline = job->gammaCurve();
    p.gamma = 0.0;
    p.scale = c1FromRaw ? m_scaleRGBFactor : 1.0;
    return p;
}

QImage ox_ImageWidget::matchPixmap(const kvlr_ColorMatchIF* match, const double* gains, const kvlr_BezierLut* lut,
                                   const kvlr_Spline1* spline, double gamma, double scale)
{
    // Display pixels are the starting value, so each early return below still yields a picture,
    // merely an unmatched one.
    QImage result = m_scaledImage.convertToFormat(QImage::Format_ARGB32);
    if (!match || result.isNull())
        return result;
    // Without camera samples the display pixels are matched in place and the gains, curves and
    // scale are not applied.
    if (!m_scaledRawImage) {
        match->matchImage(result, result);
        return result;
    }
    // The colour image below writes result's pixels: it must own them.
    result.bits();
    RawImageIF& raw = *m_scaledRawImage;
    const kvlr_ColorProfileIF::eColorSpace space = colorSpaceOfChannels(raw.channels());
    std::unique_ptr<kvlr_ColorImageIF> src(kvlr_ColorImageIF::createColorImage(
        raw.scanLine8(0), raw.width(), raw.height(), space, raw.bits(), raw.channels(), 0, false));
    std::unique_ptr<kvlr_ColorImageIF> dst(kvlr_ColorImageIF::createColorImage(result, kvlr_ColorProfileIF::eCS_RGB));
    if (!src || !dst)
        return result;
    const int depth = kvlr_ColorProfileIF::isMultiChannelSpace(space) ? 8 : 16;
    // Gamma 0 and 1 both leave the samples as they are.
    const bool plain = !gains && !lut && !spline && (gamma == 0.0 || gamma == 1.0) && scale == 1.0
                       && src->bitsPerChannel() == depth;
    // Samples that need neither correction nor another depth go straight to the match. An 8-bit
    // RGB image does not qualify, because its working depth is 16; it takes the path through the
    // work image.
    if (plain) {
        match->matchImage(*src, *dst, imageRGBFactorPtr());
        return result;
    }
    std::unique_ptr<kvlr_ColorImageIF> work(
        kvlr_ColorImageIF::createColorImage(raw.width(), raw.height(), space, depth, raw.channels(), 0, false));
    if (!work || !work->copyFrom(src.get()))
        return result;
    // The corrections act on the work image, so m_scaledRawImage keeps the uncorrected samples
    // that relativeRaw reports.
    work->applyNeutralizeAndGamma(gains, lut, spline, gamma, scale);
    match->matchImage(*work, *dst, nullptr);
    return result;
}

const QImage& ox_ImageWidget::matched(QImage& cache, const kvlr_ColorMatchIF* match, const DisplayParameters& p)
{
    // Only an empty cache is computed; a filled one is returned whatever p holds. If the
    // computation gives a null image, the next call tries again.
    if (cache.isNull())
        cache = matchPixmap(match, p.gains, p.lut, p.spline, p.gamma, p.scale);
    return cache;
}

// ---- painting

void ox_ImageWidget::paintContent(QPainter* painter, bool)
{
    painter->fillRect(QRect(0, 0, int(width()), int(height())), contentBgrColor);
    if (m_scaledImage.isNull())
        return;
    // The cached part is drawn at its place within the picture: an offset of (-5000, -100) and an
    // origin of (4600, 0) put it at (-400, -100).
    const QPoint at = m_offset + m_scaledOrigin;
    // The image profile's match wins over the quick one, and both win over the pretty picture.
    // zoomedImage follows the same order so that the loupe agrees with the view.
    if (m_colorMatchToMonitor)
        painter->drawImage(at, matched(m_monitorImage, m_colorMatchToMonitor, displayParameters()));
    else if (m_quickColorMatchToMonitor)
        painter->drawImage(at, matched(m_quickMonitorImage, m_quickColorMatchToMonitor, displayParameters()));
    else
        painter->drawImage(at, m_scaledPrettyImage.isNull() ? m_scaledImage : m_scaledPrettyImage);
}

void ox_ImageWidget::paint(QPainter* painter)
{
    // The order matters: the scale decides the full size, and centring needs that size. An 800
    // pixel wide picture in a 1000 pixel view gets an offset of 100; a larger picture gets a
    // negative one.
    if (m_startupMode) {
        m_scaleFactor = clampScale(autoScaleFactor());
        scalePixmap();
        if (!m_scaledImage.isNull())
            m_offset = QPoint(int((width() - m_scaledFullSize.width()) * 0.5),
                              int((height() - m_scaledFullSize.height()) * 0.5));
    }
    // The offset may have moved since the last rendering, through a drag or the centring above, so
    // the visible part is checked at every paint.
    ensureCached(QRect(-m_offset, QSize(int(width()), int(height()))));
    paintContent(painter, m_startupMode);
    m_startupMode = false;
}

double ox_ImageWidget::autoScaleFactor()
{
    QMutexLocker lock(&pixmapMutex);
    double f = 1.0;
    const double w = width();
    const double h = height();
    // A zero-sized view would shrink the factor until it underflows and an infinite one would grow
    // it without bound, so both get 1.0, as does a missing pixmap.
    if (!(w > 0.0) || !(h > 0.0) || !std::isfinite(w) || !std::isfinite(h) || !m_pixmap)
        return f;
    // A quarter turn shows the pixmap with its sides swapped.
    const bool quarter = m_rotationAngle % 180 != 0;
    const double pw = quarter ? m_pixmap->height() : m_pixmap->width();
    const double ph = quarter ? m_pixmap->width() : m_pixmap->height();
    if (pw <= 0.0 || ph <= 0.0)
        return f;
    // Grows until one side reaches the view, then shrinks until both fit. A 400 x 300 pixmap in a
    // 1000 x 800 view grows to 3.05, where it is 1221 wide, and steps back to 2.44, where it
    // measures about 977 x 732.
    while (w > pw * f && h > ph * f)
        f *= kZoomStep;
    while (pw * f > w || ph * f > h)
        f /= kZoomStep;
    return f;
}

// ---- zoom and rotation

bool ox_ImageWidget::setScaleFactor(double factor, bool keepCentre)
{
    // A NaN would survive the clamping and differ from the current scale, and so would be stored.
    if (std::isnan(factor))
        return false;
    const double g = clampScale(factor);
    if (g == m_scaleFactor)
        return false;
    // Keeps the picture point under the view's centre in place. In an 800 pixel wide view, an
    // offset of -100 and a change from 1 to 2 give (-100 - 400) * 2 + 400 = -600; the centre shows
    // picture position 500 before and after.
    if (keepCentre && m_scaleFactor > 0.0) {
        const double cx = width() * 0.5;
        const double cy = height() * 0.5;
        m_offset = QPoint(int((m_offset.x() - cx) * g / m_scaleFactor + cx),
                          int((m_offset.y() - cy) * g / m_scaleFactor + cy));
    }
    // Only the numbers change here; the caller has to render the picture again when this returns
    // true.
    m_scaleFactor = g;
    return true;
}

void ox_ImageWidget::setScaleFactor(double factor)
{
    // An unchanged scale is skipped only while a rendered picture exists; otherwise rendering is
    // tried again.
    if (!setScaleFactor(factor, true) && !m_scaledImage.isNull())
        return;
    scalePixmap();
    requestRepaint();
}

void ox_ImageWidget::setIncZoom()
{
    setScaleFactor(m_scaleFactor * kZoomStep);
}

void ox_ImageWidget::setDecZoom()
{
    setScaleFactor(m_scaleFactor / kZoomStep);
}

void ox_ImageWidget::setRotationAngle(int angle)
{
    // The remainder keeps the sign of a negative angle, hence the added turn: -90 becomes 270, and
    // 450 becomes 90.
    const int normalised = ((angle % 360) + 360) % 360;
    if (normalised == m_rotationAngle)
        return;
    m_rotationAngle = normalised;
    // Called after the new angle is stored, so the job can already see it. restoreRotationAngle
    // leaves this call out and otherwise does the same.
    if (m_job)
        m_job->loadTarget(false);
    resetQuickProfile();
    scalePixmap();
    requestRepaint();
}

void ox_ImageWidget::restoreRotationAngle(int angle)
{
    const int normalised = ((angle % 360) + 360) % 360;
    if (normalised == m_rotationAngle)
        return;
    m_rotationAngle = normalised;
    resetQuickProfile();
    scalePixmap();
    requestRepaint();
}

void ox_ImageWidget::setRotateCW()
{
    setRotationAngle(m_rotationAngle + 90);
}

void ox_ImageWidget::setRotateCCW()
{
    setRotationAngle(m_rotationAngle - 90);
}

// ---- picking

QVector<double> ox_ImageWidget::relativeRaw(QPoint p)
{
    const QPoint q = p - m_offset;
    if (m_scaledImage.isNull() || !QRect(QPoint(0, 0), m_scaledFullSize).contains(q))
        return QVector<double>();
    // The position can be inside the picture but outside the cached part, so that part is rendered
    // before the sample is read.
    ensureCached(QRect(q, QSize(1, 1)));
    if (!m_scaledRawImage)
        return QVector<double>();
    const QPoint local = q - m_scaledOrigin;
    // Still needed after ensureCached, which does nothing while updates are blocked.
    if (local.x() < 0 || local.y() < 0 || local.x() >= m_scaledRawImage->width()
        || local.y() >= m_scaledRawImage->height())
        return QVector<double>();
    const int channels = m_scaledRawImage->channels();
    QVector<double> values;
    if (m_scaledRawImage->type() == 1) {
        // Samples of a pixel lie side by side, so the column is multiplied by the channel count.
        // Values are divided by the type's maximum, 255 or 65535, to give 0 to 1.
        const uint8_t* px = m_scaledRawImage->scanLine8(local.y()) + size_t(local.x()) * size_t(channels);
        for (int c = 0; c < channels; ++c)
            values.append(px[c] / 255.0);
    } else if (m_scaledRawImage->type() == 2) {
        const uint16_t* px = m_scaledRawImage->scanLine(local.y()) + size_t(local.x()) * size_t(channels);
        for (int c = 0; c < channels; ++c)
            values.append(px[c] / 65535.0);
    }
    return values;
}

QVector<double> ox_ImageWidget::relativeRGB(QPoint p, int radius)
{
    const QPoint q = p - m_offset;
    const QRect whole(QPoint(0, 0), m_scaledFullSize);
    if (m_scaledImage.isNull() || !whole.contains(q))
        return QVector<double>();
    // Caps the radius only from above. A negative radius makes the loops below run zero times and
    // yields three zeros.
    radius = std::min(radius, kMaxPickerRadius);
    // Must come before the source is chosen: a rebuild clears the matched images that the pointer
    // below would refer to.
    if (radius >= 0)
        ensureCached(QRect(q - QPoint(radius, radius), q + QPoint(radius, radius)));
    const DisplayParameters params = displayParameters();
    // The default-profile images are not needed for painting, so they are computed here on first
    // use. The monitor images are used only if they already exist.
    if (m_colorMatchToDefault)
        matched(m_defaultImage, m_colorMatchToDefault, params);
    if (m_quickColorMatchToDefault)
        matched(m_quickDefaultImage, m_quickColorMatchToDefault, params);
    // Colours matched to the default profile come first, so that the reading does not depend on
    // the display when such a match exists.
    const QImage* source = &m_scaledImage;
    if (m_colorMatchToDefault && !m_defaultImage.isNull())
        source = &m_defaultImage;
    else if (m_colorMatchToMonitor && !m_monitorImage.isNull())
        source = &m_monitorImage;
    else if (m_quickColorMatchToDefault && !m_quickDefaultImage.isNull())
        source = &m_quickDefaultImage;
    else if (m_quickColorMatchToMonitor && !m_quickMonitorImage.isNull())
        source = &m_quickMonitorImage;
    else if (!m_scaledPrettyImage.isNull())
        source = &m_scaledPrettyImage;

    double sum[3] = { 0.0, 0.0, 0.0 };
    int count = 0;
    for (int y = q.y() - radius; y <= q.y() + radius; ++y) {
        // The inner clamp holds the row within the picture, the outer one within the cached part.
        // With an origin of 4000, row 4005 reads cached row 5; rows above the picture repeat row 0
        // and still count towards the mean.
        const int iy = std::min(std::max(std::min(std::max(y, 0), whole.height() - 1) - m_scaledOrigin.y(), 0),
                                source->height() - 1);
        for (int x = q.x() - radius; x <= q.x() + radius; ++x) {
            const int ix = std::min(std::max(std::min(std::max(x, 0), whole.width() - 1) - m_scaledOrigin.x(), 0),
                                    source->width() - 1);
            const QRgb px = source->pixel(ix, iy);
            sum[0] += qRed(px) / 255.0;
            sum[1] += qGreen(px) / 255.0;
            sum[2] += qBlue(px) / 255.0;
            ++count;
        }
    }
    // A radius of 2 averages 25 pixels. The test avoids a division by zero when nothing was
    // sampled.
    if (count > 0)
        for (double& s : sum)
            s /= count;
    return QVector<double>{ sum[0], sum[1], sum[2] };
}

QImage ox_ImageWidget::zoomedImage(QPoint p, QSize size)
{
    // The rectangle is centred on p in the scaled picture and has the size of the result, so the
    // loupe copies pixels one to one without enlarging them.
    const QRect cut(p.x() - m_offset.x() - size.width() / 2, p.y() - m_offset.y() - size.height() / 2, size.width(),
                    size.height());
    QImage result(size, QImage::Format_RGB32);
    if (result.isNull())
        return result;
    result.fill(contentBgrColor);
    if (m_scaledImage.isNull())
        return result;
    ensureCached(cut);
    // The loupe shows what is painted: the same display parameters as the view.
    const DisplayParameters params = displayParameters();
    const QImage* source = &m_scaledImage;
    if (m_colorMatchToMonitor)
        source = &matched(m_monitorImage, m_colorMatchToMonitor, params);
    else if (m_quickColorMatchToMonitor)
        source = &matched(m_quickMonitorImage, m_quickColorMatchToMonitor, params);
    else if (!m_scaledPrettyImage.isNull())
        source = &m_scaledPrettyImage;
    QPainter painter(&result);
    // copy() fills the parts beyond the image with transparent pixels, so the background already
    // in result stays visible there.
    painter.drawImage(0, 0, source->copy(cut.translated(-m_scaledOrigin)));
    return result;
}

// ---- mouse and drops

void ox_ImageWidget::mousePressEvent(QMouseEvent* event)
{
    // The event is kept from the base class, whose handler ignores it; the item would then not
    // receive the moves and the release of the drag.
    if (m_pixmap && !m_pixmap->isNull() && m_imageMovable) {
        m_imageDragging = true;
        m_lastMousePos = event->localPos().toPoint();
        return;
    }
    QQuickItem::mousePressEvent(event);
}

void ox_ImageWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pixmap && !m_pixmap->isNull() && m_imageMovable && m_imageDragging) {
        const QPoint pos = event->localPos().toPoint();
        // Only the offset changes while dragging. The next paint renders a new part if the view
        // has left the cached one.
        m_offset += pos - m_lastMousePos;
        m_lastMousePos = pos;
        repaintNow();
        return;
    }
    QQuickItem::mouseMoveEvent(event);
}

void ox_ImageWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Tests the drag alone, so a drag ends properly even if the image was made immovable
    // meanwhile.
    if (m_imageDragging) {
        m_imageDragging = false;
        return;
    }
    QQuickItem::mouseReleaseEvent(event);
}

void ox_ImageWidget::hoverMoveEvent(QHoverEvent* event)
{
    QQuickItem::hoverMoveEvent(event);
}

void ox_ImageWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // A coarse test that only decides whether the drag is welcome; dropEvent parses the text and
    // makes the final choice.
    if (event->mimeData() && event->mimeData()->hasText()
        && event->mimeData()->text().startsWith(QLatin1String("file")))
        event->acceptProposedAction();
}

void ox_ImageWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasText()
        && event->mimeData()->text().startsWith(QLatin1String("file")))
        event->acceptProposedAction();
}

void ox_ImageWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void ox_ImageWidget::dropEvent(QDropEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasText())
        return;
    // The whole text is taken as one URL. Text without a file scheme, such as filename.txt, passes
    // the drag test but is turned away below without a signal.
    const QUrl url(event->mimeData()->text(), QUrl::TolerantMode);
    if (!url.isLocalFile())
        return;
    event->acceptProposedAction();
    emit signalFileDropped(url.toLocalFile());
}
