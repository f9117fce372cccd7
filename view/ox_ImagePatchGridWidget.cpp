/*
 * Lays a grid of chart patches over the shown shot, lets the user drag its control points, and
 * colours the patches by how far their samples lie from the reference. The grid, the target and
 * its patches come from the job, and grid work is skipped without them. Samples become device
 * pixels through deviceRecipe and fillDevicePixel, pass through one of two transforms to Lab and
 * are compared with referenceLab, for hovering and painting alike. Setters store a switch and
 * request a repaint; paintContent then sizes the grid, measures if asked to, and draws outline,
 * handles, lines and patches.
 */
#include "ox_ImagePatchGridWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <QHoverEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include "PatchGridIF.h"
#include "RawImageIF.h"
#include "csContext.h"
#include "csSpectrum.h"
#include "kvlr_BezierLut.h"
#include "kvlr_ColorImageIF.h"
#include "kvlr_ColorMatchIF.h"
#include "kvlr_ColorimetryIF.h"
#include "kvlr_Spline1.h"
#include "ox_JobIF.h"
#include "ox_QualityRules.h"
#include "ox_jobExpertSettings.h"
#include "patchif.h"
#include "targetif.h"

namespace {

const char kLightningIconPath[] = ":/assets/icon-lightning2x.png";
const char kReflectionIconPath[] = ":/assets/icon-reflection.png";
// paintPatches compares this with the job's quality control setting; another text leaves its pass
// or fail checks off.
const char kMetamorfoze[] = "Metamorfoze";

// A handle is hit within this many view pixels on both axes.
const int kHandleReach = 10;
const QColor kHandleColor(53, 219, 144);
const double kHandlePenWidth = 2.0;
const int kHandleSize = 16;
const int kHandleDotSize = 2;

// Light-control (type 3) and black (type 4) uniformity bands: deviation limits in percent
// of full scale for green, yellow, orange; red above.
const double kLightBands[3] = { 1.0, 3.0, 5.0 };
const double kBlackBands[3] = { 0.1, 0.3, 1.5 };
// One colour more than there are limits, because the band search can end behind the last limit.
const QRgb kUniformityColors[4] = { qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(255, 100, 0), qRgb(255, 0, 0) };
// 16-bit full scale per percent.
const double kPercentOfFullScale = 655.35;
// Sample deviation (16-bit scale) above which a patch gets an outline.
const double kNoisyPatchDeviation = 3000.0;
// Half the icon's side as a share of the patch's shortest drawn side; the icon box is twice this.
const double kIconShare = 0.6;
// The D50 white of the connection space, Y 100.
const double kD50White[3] = { 96.422, 100.0, 82.521 };

// Quadrants of the grid lines: top-left, top-right, bottom-left, bottom-right control points.
const int kQuadrants[4][4] = { { 0, 1, 7, 8 }, { 1, 2, 8, 3 }, { 8, 3, 5, 4 }, { 7, 8, 6, 5 } };

// Works on tenths, so 2.96 and 3.04 both become 3.0; halves go away from zero.
double round1(double v)
{
    return std::round(v * 10.0) / 10.0;
}

double labL(const uint16_t* px)
{
    return px[0] * 100.0 / 65535.0;
}

// The code 32768 stands for zero, 0 for -128, and 65535 lands just under 128.
double labAB(uint16_t v)
{
    return (v / 32768.0 - 1.0) * 128.0;
}

// Expects a 16-bit Lab pixel, as both callers create it; the cast would misread an 8-bit one.
void decodeLab(const kvlr_ColorImageIF& pixel, double lab[3])
{
    const uint16_t* px = reinterpret_cast<const uint16_t*>(pixel.data(0));
    lab[0] = labL(px);
    lab[1] = labAB(px[1]);
    lab[2] = labAB(px[2]);
}

double chroma(const double lab[3])
{
    return std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]);
}

// Ranges from -180 to 180, not from 0 to 360: a = 0 with b = -10 gives -90.
double hueDegrees(const double lab[3])
{
    return std::atan2(lab[2], lab[1]) * 180.0 / M_PI;
}

// Lab colour to display RGB 0..255 through a Lab-input match; false when it fails.
bool labToDisplay(const kvlr_ColorMatchIF* match, const double lab[3], QColor* out)
{
    // Without a match, or when it fails, out is left untouched; callers rely on this and keep a
    // fallback colour or skip the drawing.
    if (!match)
        return false;
    const kvlr_ColorimetryIF::LabColor in(lab[0], lab[1], lab[2]);
    kvlr_ColorimetryIF::rgbColor rgb;
    if (!match->matchColors(&in, &rgb, 1))
        return false;
    // Values beyond the display's range are clipped, so 1.2 gives 255, while 0.5 gives 128.
    auto byte = [](double v) { return int(std::lround(std::min(std::max(v, 0.0), 1.0) * 255.0)); };
    *out = QColor(byte(rgb.r), byte(rgb.g), byte(rgb.b));
    return true;
}

// The control points run round the outline from 0 to 7 with the corners at the even numbers. 8 is
// the centre, so a plain test for even numbers would take it for a corner; -1, no selection, is no
// corner either.
bool isCorner(int i)
{
    return i == 0 || i == 2 || i == 4 || i == 6;
}

} // namespace

// A picture that cannot be loaded leaves a null pixmap, which paintPatches checks before it draws
// the icon.
ox_ImagePatchGridWidget::ox_ImagePatchGridWidget(QckWidget* parent, Qt::WindowFlags flags)
    : ox_ImageWidget(parent, flags)
    , m_lightningIcon(QString::fromLatin1(kLightningIconPath))
    , m_reflectionIcon(QString::fromLatin1(kReflectionIconPath))
{
}

ox_ImagePatchGridWidget::~ox_ImagePatchGridWidget()
{
    delete m_colorMatchLabToMonitor;
    delete m_colorMatchToLabRelative;
    delete m_colorMatchToLabAbsolute;
}

// ---- switches

void ox_ImagePatchGridWidget::setGridMovable(bool movable)
{
    // An unchanged value asks for no repaint, here and in the setters below, so the same value may
    // be set repeatedly.
    if (movable == m_gridMovable)
        return;
    m_gridMovable = movable;
    requestRepaint();
}

void ox_ImagePatchGridWidget::setLightnessControlVisible(bool visible)
{
    if (visible == m_lightnessControlVisible)
        return;
    m_lightnessControlVisible = visible;
    requestRepaint();
}

void ox_ImagePatchGridWidget::setSideBySide(bool sideBySide)
{
    if (sideBySide == m_sideBySide)
        return;
    m_sideBySide = sideBySide;
    requestRepaint();
}

void ox_ImagePatchGridWidget::setGreenDeltaColorsEnabled(bool enabled)
{
    if (enabled == m_greenDeltaColorsEnabled)
        return;
    m_greenDeltaColorsEnabled = enabled;
    // The overall switch is on as long as one band is; paintPatches tests it before it works out a
    // tolerance colour.
    m_deltaColorsEnabled = m_greenDeltaColorsEnabled || m_yellowDeltaColorsEnabled || m_redDeltaColorsEnabled;
    requestRepaint();
}

void ox_ImagePatchGridWidget::setYellowDeltaColorsEnabled(bool enabled)
{
    if (enabled == m_yellowDeltaColorsEnabled)
        return;
    m_yellowDeltaColorsEnabled = enabled;
    m_deltaColorsEnabled = m_greenDeltaColorsEnabled || m_yellowDeltaColorsEnabled || m_redDeltaColorsEnabled;
    requestRepaint();
}

void ox_ImagePatchGridWidget::setRedDeltaColorsEnabled(bool enabled)
{
    if (enabled == m_redDeltaColorsEnabled)
        return;
    m_redDeltaColorsEnabled = enabled;
    m_deltaColorsEnabled = m_greenDeltaColorsEnabled || m_yellowDeltaColorsEnabled || m_redDeltaColorsEnabled;
    requestRepaint();
}

void ox_ImagePatchGridWidget::setDeltaColorsEnabled(bool enabled)
{
    if (enabled == m_deltaColorsEnabled)
        return;
    // Switches the three bands along with the overall switch. When that already has the wanted
    // value, the return above leaves a separate choice of bands as it is.
    m_deltaColorsEnabled = m_greenDeltaColorsEnabled = m_yellowDeltaColorsEnabled = m_redDeltaColorsEnabled = enabled;
    requestRepaint();
}

double ox_ImagePatchGridWidget::shownDeltaE(double deltaE)
{
    // paintPatches compares this rounded value with the limit, so 3.04 counts as 3.0 and passes a
    // limit of 3.0, in agreement with the shown figure.
    return round1(deltaE);
}

void ox_ImagePatchGridWidget::setDeltaColorsLimitForShow(double limit)
{
    if (limit == m_deltaColorsLimitForShow)
        return;
    // A negative limit means no limit to paintPatches. A new limit also turns all bands on; the
    // same limit again has returned above and leaves them alone.
    m_deltaColorsLimitForShow = limit;
    m_deltaColorsEnabled = m_greenDeltaColorsEnabled = m_yellowDeltaColorsEnabled = m_redDeltaColorsEnabled = true;
    requestRepaint();
}

void ox_ImagePatchGridWidget::setMeasurementEnabled(bool enabled)
{
    if (enabled == m_measurementEnabled)
        return;
    m_measurementEnabled = enabled;
    // Measuring takes place within paintContent, so switching on needs a paint, while switching
    // off leaves nothing to redo.
    if (enabled)
        requestRepaint();
}

void ox_ImagePatchGridWidget::setMaskExtended(bool extended)
{
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    // The grid itself holds the mode, so it is read from there and not kept in this class.
    if (!grid || grid->stateTwo() == extended)
        return;
    if (extended) {
        grid->setStateTwo();
    } else {
        grid->setStateOne();
        // The -1 says that no corner is selected, the same value m_selectedPoint has after
        // setStartupMode.
        grid->setOtherPositions(-1);
    }
    requestRepaint();
}

bool ox_ImagePatchGridWidget::isMaskExtended() const
{
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    return grid && grid->stateTwo();
}

void ox_ImagePatchGridWidget::statistics(const ox_Statistics** statistics, bool* metamorfozePassed,
                                         bool* metamorfozeChecked) const
{
    // Each output is optional. The statistics are handed out as a pointer to the member, not as a
    // copy, so they change with later updates and last only as long as this widget.
    if (statistics)
        *statistics = &m_statistics;
    if (metamorfozePassed)
        *metamorfozePassed = m_metamorfozePassed;
    if (metamorfozeChecked)
        *metamorfozeChecked = m_metamorfozeChecked;
}

// ---- overrides of the view operations

void ox_ImagePatchGridWidget::setImageProfile(const kvlr_ColorProfileIF& profile)
{
    // The base class goes first because the transforms are built from m_imageProfile, which can
    // still be null after the call.
    ox_ImageWidget::setImageProfile(profile);
    if (!m_imageProfile)
        return;
    std::unique_ptr<kvlr_ColorProfileIF> lab(kvlr_ColorProfileIF::createLabProfile());
    if (!lab)
        return;
    // Both intents are prepared at once, so that setRenderingIntentToLab only has to choose
    // between them.
    m_colorMatchToLabAbsolute = kvlr_ColorMatchIF::createColorMatch(*m_imageProfile, *lab,
                                                                    kvlr_ColorWorldIF::eRI_AbsoluteColorimetric);
    m_colorMatchToLabRelative = kvlr_ColorMatchIF::createColorMatch(*m_imageProfile, *lab,
                                                                    kvlr_ColorWorldIF::eRI_RelativeColorimetric);
    if (labTransform()) {
        updateStatistics();
        requestRepaint();
    }
}

void ox_ImagePatchGridWidget::clearImageProfile()
{
    // labTransform hands these pointers out, so they are set to null before updateStatistics and
    // the repaint can ask for them.
    if (m_colorMatchToLabAbsolute || m_colorMatchToLabRelative) {
        delete m_colorMatchToLabAbsolute;
        m_colorMatchToLabAbsolute = nullptr;
        delete m_colorMatchToLabRelative;
        m_colorMatchToLabRelative = nullptr;
        updateStatistics();
        requestRepaint();
    }
    ox_ImageWidget::clearImageProfile();
}

void ox_ImagePatchGridWidget::setJob(ox_JobIF* job)
{
    ox_ImageWidget::setJob(job);
    // A maximum of zero turns the shading correction in paintPatches off, so values of the former
    // job do not act on the new one.
    m_shadingMaximum = 0.0;
    m_shadingChannel = 0;
    delete m_colorMatchLabToMonitor;
    // Null before the early return below, so that without a Lab profile labToDisplay fails instead
    // of using a deleted transform.
    m_colorMatchLabToMonitor = nullptr;
    std::unique_ptr<kvlr_ColorProfileIF> lab(kvlr_ColorProfileIF::createLabProfile());
    if (!lab)
        return;
    std::unique_ptr<kvlr_ColorProfileIF> display(kvlr_ColorProfileIF::createSysProfile());
    // Without a system display profile the default RGB profile stands in. With neither, the match
    // stays null and hovering shows the camera colour for both swatches.
    if (!display)
        display.reset(kvlr_ColorProfileIF::createProfile(m_defaultRGBProfilePath));
    if (display)
        m_colorMatchLabToMonitor = kvlr_ColorMatchIF::createColorMatch(*lab, *display,
                                                                       kvlr_ColorWorldIF::eRI_RelativeColorimetric);
}

void ox_ImagePatchGridWidget::setPixmap(const QPixmap* pixmap, const RawImageIF* rawImage,
                                        const QPixmap* prettyPixmap)
{
    ox_ImageWidget::setPixmap(pixmap, rawImage, prettyPixmap);
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    // The grid's points are in image pixels, so it has to know the size of the new picture.
    if (grid)
        grid->setImageSize(pixmapSize());
    // A camera profile renders the shot with its own white balance, as a raw converter does.
    QVector<double> gains;
    if (m_job && m_job->isRawImage()) {
        const double* neutral = m_job->exifInfo().asShotNeutral;
        // The gains divide by these values, so all three must be above zero; otherwise gains stays
        // empty. Neutral values of 0.5, 1.0 and 0.8 give gains of 2.0, 1.0 and 1.25.
        if (neutral[0] > 0.0 && neutral[1] > 0.0 && neutral[2] > 0.0)
            gains = { 1.0 / neutral[0], 1.0 / neutral[1], 1.0 / neutral[2] };
    }
    // The base version is called by name: the override here would update the statistics too, and
    // they would be computed twice.
    ox_ImageWidget::setImageRGBFactor(gains);
    updateStatistics();
}

void ox_ImagePatchGridWidget::setImageRGBFactor(const QVector<double>& factors)
{
    ox_ImageWidget::setImageRGBFactor(factors);
    // Without a transform to Lab there are no Lab values that the factors could change, so the
    // work is skipped.
    if (labTransform()) {
        updateStatistics();
        requestRepaint();
    }
}

void ox_ImagePatchGridWidget::setRenderingIntentToLab(kvlr_ColorWorldIF::eRenderingIntent intent)
{
    if (int(intent) == m_renderingIntentToLab)
        return;
    m_renderingIntentToLab = intent;
    if (labTransform()) {
        updateStatistics();
        requestRepaint();
    }
}

void ox_ImagePatchGridWidget::setTemperature(double temperature)
{
    ox_ImageWidget::setTemperature(temperature);
    // Both transforms take the temperature, not just the chosen one, or a later change of intent
    // would bring back the old value.
    if (m_colorMatchToLabAbsolute)
        m_colorMatchToLabAbsolute->setTemperature(temperature);
    if (m_colorMatchToLabRelative)
        m_colorMatchToLabRelative->setTemperature(temperature);
    if (labTransform()) {
        updateStatistics();
        requestRepaint();
    }
}

void ox_ImagePatchGridWidget::setStartupMode()
{
    ox_ImageWidget::setStartupMode();
    // Startup painting hands this number to setOtherPositions, so a handle dragged earlier must no
    // longer count.
    m_selectedPoint = -1;
}

void ox_ImagePatchGridWidget::doMeasurement(float* avgDeltaE)
{
    // Stays -1 without a grid or target, which cannot be mistaken for an average, as colour
    // differences are not negative.
    float result = -1.0f;
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    TargetIF* target = m_job ? m_job->target() : nullptr;
    if (grid && target) {
        // Sizing comes first, so that the grid's rows and columns match the target before its
        // cells are measured.
        grid->setTargetSize(unsigned(target->rows()), unsigned(target->columns()));
        result = measurePatches(grid, target, true);
        measurePatchGrid(false);
        // The statistics and the report record follow the new samples.
        updateStatistics();
    }
    if (avgDeltaE)
        *avgDeltaE = result;
}

// ---- shared patch helpers

kvlr_ColorMatchIF* ox_ImagePatchGridWidget::labTransform() const
{
    // An intent other than absolute picks the relative transform. The result is null while no
    // transform has been made, so callers have to check it.
    return m_renderingIntentToLab == kvlr_ColorWorldIF::eRI_AbsoluteColorimetric ? m_colorMatchToLabAbsolute
                                                                                   : m_colorMatchToLabRelative;
}

int ox_ImagePatchGridWidget::deltaEType() const
{
    // Without a job the CIEDE2000 formula is used.
    return m_job ? m_job->expertSettings()->profileOptimizationVal() : int(kvlr_ColorimetryIF::dE_2000);
}

ox_ImagePatchGridWidget::DeviceRecipe ox_ImagePatchGridWidget::deviceRecipe(TargetIF* target) const
{
    DeviceRecipe r;
    // The patch in the first column and row decides the number of channels for the whole target;
    // three are assumed without it.
    PatchIF* first = target ? target->patch(0u, 0u) : nullptr;
    const int n = first ? first->numInputChannels() : 3;
    r.space = colorSpaceOfChannels(n);
    // fillDevicePixel branches on this depth, and callers must create the device image with the
    // same space, depth and channels.
    r.bits = kvlr_ColorProfileIF::isMultiChannelSpace(r.space) ? 8 : 16;
    r.channels = std::min(std::max(kvlr_ColorProfileIF::colorChannelsFromSpace(r.space), 1), 15);
    for (double& g : r.gains)
        g = 1.0;
    ox_JobIF* job = m_job.data();
    if (!job)
        return r;
    const bool photo = !job->isChartImageFileICC() && !job->isChartImageFileTxt();
    // Gains other than 1 need factors in the target for the full number of channels, and either C1
    // images or raw images that use C1 instead of DCP and are no chart file.
    if (target && target->hasNeutralizeFactors(unsigned(r.channels))
        && (job->isC1Images() || (job->isRawImages() && job->isC1InsteadOfDCP() && photo)))
        for (int i = 0; i < r.channels; ++i)
            r.gains[i] = target->neutralizeFactor(unsigned(i));
    r.scale = photo && target ? target->scaleRGBFactor() : 1.0;
    // The lookup table goes before the curve: gammaCurve is asked only when there is no table, so
    // at most one of the two is set.
    r.lut = job->gammaLut();
    r.spline = r.lut ? nullptr : job->gammaCurve();
    return r;
}

// Turns the 16-bit samples of a patch into one device pixel. Gains act on the sample before the
// tone curve and the scale acts after it; the order matters because a curve need not be linear.
void ox_ImagePatchGridWidget::fillDevicePixel(const DeviceRecipe& r, const PatchIF& patch, kvlr_ColorImageIF& pixel)
{
    for (int i = 0; i < r.channels; ++i) {
        const double v = patch.sampledColor(i);
        const double f = r.gains[i];
        if (r.bits == 8) {
            // 257 leads from 16-bit to 8-bit full scale, as 65535 / 257 = 255; with gain and scale
            // 1 a sample of 32896 gives 128. No curve is applied in this branch.
            pixel.data(0)[i] = uint8_t(std::min(std::max(std::lround(f * r.scale * v / 257.0), 0L), 255L));
            continue;
        }
        double out;
        // The table's input is clipped to 0..1, while the spline below gets the value as it is;
        // the result is clipped to 16 bits in either case.
        if (r.lut)
            out = r.lut->apply(std::min(std::max(f * v / 65535.0, 0.0), 1.0)) * 65535.0 * r.scale;
        else if (r.spline)
            out = r.spline->apply(f * v / 65535.0, 1.0) * 65535.0 * r.scale;
        else
            out = f * r.scale * v;
        const uint16_t word = uint16_t(std::min(std::max(std::lround(out), 0L), 65535L));
        // The image hands out a byte pointer, so the word for channel i is copied to offset 2 * i;
        // channel 2 starts at byte 4.
        std::memcpy(pixel.data(0) + 2 * i, &word, 2);
    }
}

// Finds the reference colour by trying three sources in turn: the light given by the profile's
// temperature, the job's illuminant, and the patch's Lab values as they stand. The first two need
// a spectrum.
void ox_ImagePatchGridWidget::referenceLab(PatchIF& patch, double lab[3]) const
{
    if (patch.hasSpectrum()) {
        const double t = m_imageProfile && m_imageProfile->isDCP() ? m_imageProfile->temperature() : 0.0;
        // Temperatures from 4500 to 5500 go on to the illuminant below. 2850 selects IllumA and
        // 6500 IllumD65; the 5000 in the next step only tells the two sides apart.
        if (t > 0.0 && (t < 4500.0 || t > 5500.0)) {
            // The patch under that light, adapted to D50 as a raw converter
            // renders the shot (Bradford from the light's white).
            const csContext context(t < 5000.0 ? csContext::IllumA : csContext::IllumD65, csContext::Observer2Degree);
            // The patch is given the address of a local context, so its values are read and the
            // context is taken away again before that goes out of scope.
            patch.setContext(&context);
            const double xyz[3] = { patch.xyz(0), patch.xyz(1), patch.xyz(2) };
            patch.setContext(nullptr);
            const double white[3] = { context.whiteX_, context.whiteY_, context.whiteZ_ };
            double bradford[3][3];
            double adapted[3];
            // The map carries the light's white onto kD50White, so a patch as white as the light
            // itself ends at L = 100 with a and b at zero.
            kvlr_ColorimetryIF::getBradfordMapWhite(white, kD50White, bradford);
            kvlr_ColorimetryIF::mult(bradford, xyz, adapted);
            const kvlr_ColorimetryIF::XYZColor d50(kD50White[0], kD50White[1], kD50White[2]);
            const kvlr_ColorimetryIF::LabColor l =
                kvlr_ColorimetryIF::XYZColor(adapted[0], adapted[1], adapted[2]).toLab(d50);
            lab[0] = l.L;
            lab[1] = l.a;
            lab[2] = l.b;
            return;
        }
        const csSpectrum* illuminant = m_job ? m_job->illuminantSpectrum() : nullptr;
        if (illuminant) {
            csContext context;
            context.setIlluminantSpectrum(*illuminant);
            patch.setContext(&context);
            for (int k = 0; k < 3; ++k)
                lab[k] = patch.lab(k);
            patch.setContext(nullptr);
            return;
        }
    }
    // Reached by patches without a spectrum, and by the others when neither the temperature nor an
    // illuminant applies.
    for (int k = 0; k < 3; ++k)
        lab[k] = patch.lab(k);
}

// ---- hit tests

bool ox_ImagePatchGridWidget::isInsideTarget(QPoint p) const
{
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    if (!grid)
        return false;
    // The box around the grid's outline: a grid turned with the shot may have
    // its first corner anywhere.
    int left = grid->pos(0).x();
    int right = left;
    int top = grid->pos(0).y();
    int bottom = top;
    // Points 1 to 7 complete the outline; the centre, 8, cannot widen the box of a regular grid
    // and is left out.
    for (int i = 1; i < 8; ++i) {
        const QPoint& q = grid->pos(i);
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
    }
    // A position on the box's edge counts as outside. The box of a turned grid also covers area
    // beside it, so findPatch still has to test the cells.
    return visibleX(left) < p.x() && p.x() < visibleX(right) && visibleY(top) < p.y() && p.y() < visibleY(bottom);
}

int ox_ImagePatchGridWidget::findSelectedPoint(QPoint p) const
{
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    if (!grid)
        return -1;
    static const int kCorners[] = { 0, 2, 4, 6 };
    static const int kAll[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    // In state one only the corners can be grabbed, matching the handles that paintContent draws.
    const bool two = grid->stateTwo();
    const int* points = two ? kAll : kCorners;
    const int count = two ? 9 : 4;
    for (int k = 0; k < count; ++k) {
        const QPoint& q = grid->pos(points[k]);
        // The reach is exclusive: 9 pixels away still hits, 10 does not. Where handles overlap,
        // the lowest number wins.
        if (std::fabs(visibleX(q.x()) - p.x()) < kHandleReach && std::fabs(visibleY(q.y()) - p.y()) < kHandleReach)
            return points[k];
    }
    return -1;
}

PatchIF* ox_ImagePatchGridWidget::findPatch(QPoint p)
{
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    TargetIF* target = m_job ? m_job->target() : nullptr;
    if (!grid || !target || grid->columns() == 0)
        return nullptr;
    for (unsigned int c = 0; c < grid->columns(); ++c) {
        for (unsigned int r = 0; r < grid->rows(); ++r) {
            PatchIF* patch = target->patch(c, r);
            // Ignored patches are not found, so hovering treats them like the space beside the
            // chart.
            if (!patch || patch->type() == PatchIF::PatchIgnore)
                continue;
            QPolygonF cell;
            // A grid of n columns has n + 1 lines of points, so c + 1 is valid in the last column.
            // The corners go round the cell; a zigzag order would give a crossed polygon.
            cell << visiblePos(grid->point(c, r)) << visiblePos(grid->point(c + 1, r))
                 << visiblePos(grid->point(c + 1, r + 1)) << visiblePos(grid->point(c, r + 1));
            if (cell.containsPoint(QPointF(p), Qt::WindingFill)) {
                // A side effect of the search: the grid's colour points are left set to the patch
                // found. The raw points follow the shown ones, the order used in paintPatches too.
                grid->calcColorPoints(c, r, 0.5);
                grid->calcRawColorPoints(transformRaw(false).inverted());
                return patch;
            }
        }
    }
    return nullptr;
}

// ---- mouse and hover

void ox_ImagePatchGridWidget::mousePressEvent(QMouseEvent* event)
{
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    if (!grid || !m_gridMovable) {
        ox_ImageWidget::mousePressEvent(event);
        return;
    }
    const QPoint p = event->localPos().toPoint();
    const int i = findSelectedPoint(p);
    // Handles are tested first, because they also lie in or near the grid's box and a drag of the
    // whole grid would otherwise take their place.
    if (i >= 0) {
        m_pointDragging = true;
        m_selectedPoint = i;
    } else if (isInsideTarget(p) && m_sideBySide) {
        // The whole grid can be dragged only in the side-by-side view; elsewhere the press goes to
        // the base class.
        m_gridDragging = true;
    } else {
        ox_ImageWidget::mousePressEvent(event);
        return;
    }
    m_gridMousePos = p;
}

void ox_ImagePatchGridWidget::mouseMoveEvent(QMouseEvent* event)
{
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    if (!grid || !m_gridMovable) {
        ox_ImageWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint p = event->localPos().toPoint();
    emit patchInfo(false, p.x(), p.y(), false, QColor(Qt::black), QColor(Qt::black));
    if (m_pointDragging || m_gridDragging) {
        // The mouse moves in view pixels and the grid is kept in image pixels: 8 pixels at a scale
        // of 0.5 are 16 in the image.
        const QPoint d(int(std::lround((p.x() - m_gridMousePos.x()) / m_scaleFactor)),
                       int(std::lround((p.y() - m_gridMousePos.y()) / m_scaleFactor)));
        if (m_pointDragging) {
            grid->setPos(m_selectedPoint, grid->pos(m_selectedPoint) + d);
        } else {
            // All nine points get the same shift, so the grid keeps its shape.
            for (int i = 0; i < 9; ++i)
                grid->setPos(i, grid->pos(i) + d);
        }
        // Each step is measured from the last event, not from the press, since the points have
        // already taken up the earlier shifts.
        m_gridMousePos = p;
        repaintNow();
        return;
    }
    // Over a handle or a grid that can be dragged, the move ends here and does not reach the base
    // class.
    if (findSelectedPoint(p) >= 0 || (isInsideTarget(p) && m_sideBySide))
        return;
    ox_ImageWidget::mouseMoveEvent(event);
}

void ox_ImagePatchGridWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class did not see the press that began either kind of drag, so it does not get the
    // release.
    if (m_pointDragging) {
        m_pointDragging = false;
        m_quickProfileDirty = true;
        repaintNow();
        return;
    }
    if (m_gridDragging) {
        m_gridDragging = false;
        return;
    }
    ox_ImageWidget::mouseReleaseEvent(event);
}

void ox_ImagePatchGridWidget::hoverMoveEvent(QHoverEvent* event)
{
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    if (!grid) {
        ox_ImageWidget::hoverMoveEvent(event);
        return;
    }
    const QPoint p = event->posF().toPoint();
    // The box test spares the walk over all cells while the mouse is off the grid.
    PatchIF* patch = isInsideTarget(p) ? findPatch(p) : nullptr;
    if (!patch) {
        emit patchInfo(false, p.x(), p.y(), false, QColor(Qt::black), QColor(Qt::black));
        emit pickerInfo(p.x(), p.y());
        ox_ImageWidget::hoverMoveEvent(event);
        return;
    }
    const bool isGrey = patch->type() == PatchIF::PatchGreyBalance;
    const DeviceRecipe recipe = deviceRecipe(m_job ? m_job->target() : nullptr);
    std::unique_ptr<kvlr_ColorImageIF> device(
        kvlr_ColorImageIF::createColorImage(1, 1, recipe.space, recipe.bits, recipe.channels, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> measured(
        kvlr_ColorImageIF::createColorImage(1, 1, kvlr_ColorProfileIF::eCS_Lab, 16, 3, 0, false));
    kvlr_ColorMatchIF* toLab = labTransform();
    bool ok = device && measured && toLab;
    if (ok) {
        // The same steps as in paintPatches, on images of one pixel, so hovering and painting work
        // from the same measured Lab colour.
        fillDevicePixel(recipe, *patch, *device);
        ok = toLab->matchImage(*device, *measured, imageRGBFactorPtr());
    }
    if (!ok) {
        emit patchInfo(false, p.x(), p.y(), isGrey, QColor(Qt::black), QColor(Qt::black));
    } else {
        double prof[3];
        double ref[3];
        decodeLab(*measured, prof);
        referenceLab(*patch, ref);
        // The camera colour of the first three channels is the fallback for both swatches when the
        // match to the monitor is missing or fails.
        auto camera = [&](int k) { return int(std::min(std::max(std::lround(patch->sampledColor(k) / 257.0), 0L), 255L)); };
        QColor profColor(camera(0), camera(1), camera(2));
        QColor refColor = profColor;
        QColor matchedColor;
        if (labToDisplay(m_colorMatchLabToMonitor, prof, &matchedColor))
            profColor = matchedColor;
        if (labToDisplay(m_colorMatchLabToMonitor, ref, &matchedColor))
            refColor = matchedColor;
        double dL = 0.0, dC = 0.0, dH = 0.0;
        // Measured colour first, reference second, as in paintPatches; the differences in a and b
        // sent below are measured minus reference.
        const double dE = kvlr_ColorimetryIF::deltaE(
            kvlr_ColorimetryIF::LabColor(prof[0], prof[1], prof[2]), kvlr_ColorimetryIF::LabColor(ref[0], ref[1], ref[2]),
            kvlr_ColorimetryIF::dE_type(deltaEType()), &dL, &dC, &dH);
        double avgDE = 0.0, maxDE = 0.0;
        // With Alt held, the median and the maximum over the statistics are sent too; otherwise
        // both stay 0.
        if ((event->modifiers() & Qt::AltModifier) && !m_statistics.isEmpty()) {
            avgDE = m_statistics.quantile(0.5);
            maxDE = m_statistics.quantile(1.0);
        }
        emit patchInfo(true, p.x(), p.y(), isGrey, refColor, profColor, ref[0], ref[1], ref[2], chroma(ref),
                       hueDegrees(ref), prof[0], prof[1], prof[2], chroma(prof), hueDegrees(prof), dL,
                       prof[1] - ref[1], prof[2] - ref[2], dC, dH, dE, avgDE, maxDE);
    }
    emit pickerInfo(p.x(), p.y());
    ox_ImageWidget::hoverMoveEvent(event);
}

// ---- painting

void ox_ImagePatchGridWidget::paintContent(QPainter* painter, bool startup)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The picture goes down first, as the grid lines are drawn by inverting what is already there.
    ox_ImageWidget::paintContent(painter, startup);
    PatchGridIF* grid = m_job ? m_job->patchGrid() : nullptr;
    TargetIF* target = m_job ? m_job->target() : nullptr;
    if (!grid || !target)
        return;
    // Runs at each paint, so that a changed target gets a grid of matching size before any cell is
    // used.
    grid->setTargetSize(unsigned(target->rows()), unsigned(target->columns()));
    if (startup) {
        // Only a grid without a selected point gets the initial positions, so one already adjusted
        // stays where it is.
        if (grid->noneSelected())
            grid->setInitialPositions();
        if (grid->stateOne()) {
            grid->setOtherPositions(m_selectedPoint);
            grid->setCenterPoint();
        }
    }
    // Measured before the drawing, so that the patches below show samples from the grid's present
    // position.
    if (m_measurementEnabled)
        measurePatchGrid(false);

    QPen thinPen(Qt::white, 1);
    QPen widePen(Qt::white, 2);
    painter->setPen(thinPen);
    // White in Difference mode inverts what lies below, so lines show on light and dark shots
    // alike. A line drawn twice would cancel itself out.
    painter->setCompositionMode(QPainter::CompositionMode_Difference);

    // A dragged corner acts on the other points here, ahead of the centre and of all grid drawing,
    // so the lines follow the mouse within the same paint.
    if (isCorner(m_selectedPoint))
        grid->setOtherPositions(m_selectedPoint);
    if (grid->stateOne())
        grid->setCenterPoint();
    if (m_selectedPoint >= 0)
        grid->setSelected(m_selectedPoint);

    // The modulo closes the outline from point 7 back to 0.
    for (int i = 0; i < 8; ++i)
        painter->drawLine(visiblePos(grid->pos(i)), visiblePos(grid->pos((i + 1) % 8)));
    if (m_gridMovable) {
        for (int j = 0; j < 9; ++j) {
            if ((grid->stateOne() && isCorner(j)) || grid->stateTwo()) {
                drawSelectionPoint(painter, grid->pos(j).x(), grid->pos(j).y());
                // drawSelectionPoint leaves its own pen behind, which the lines must not use.
                painter->setPen(thinPen);
            }
        }
    }
    paintLines(painter, grid, target);
    paintPatches(painter, grid, target, thinPen, widePen);
}

void ox_ImagePatchGridWidget::drawSelectionPoint(QPainter* painter, int x, int y) const
{
    // Handles have a colour of their own, so inverting is switched off here and on again at the
    // end, where the line drawing expects it.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPointF c = visiblePos(QPoint(x, y));
    QPen pen(QBrush(kHandleColor), kHandlePenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(kHandleColor);
    // The size is in view pixels, so a handle looks the same at any zoom; its radius of 8 lies
    // just within the reach of findSelectedPoint.
    painter->drawEllipse(QRectF(c.x() - kHandleSize / 2.0, c.y() - kHandleSize / 2.0, kHandleSize, kHandleSize));
    pen.setColor(Qt::black);
    pen.setBrush(QBrush(Qt::black));
    painter->setPen(pen);
    painter->setBrush(Qt::black);
    painter->drawEllipse(
        QRectF(c.x() - kHandleDotSize / 2.0, c.y() - kHandleDotSize / 2.0, kHandleDotSize, kHandleDotSize));
    painter->setBrush(Qt::NoBrush);
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
}

void ox_ImagePatchGridWidget::paintLines(QPainter* painter, PatchGridIF* grid, TargetIF* target) const
{
    // The quadrants run clockwise from the top left, which is what q + 1 means to the overload: 2
    // and 3 are the right half, 3 and 4 the bottom.
    for (int q = 0; q < 4; ++q) {
        const int* k = kQuadrants[q];
        paintLines(painter, grid->pos(k[0]), grid->pos(k[1]), grid->pos(k[2]), grid->pos(k[3]), target->columns(),
                   target->rows(), q + 1);
    }
}

// Draws the inner lines of one quadrant, which spans half of the n columns and m rows. A step of 2
// out of n is therefore one column, and a middle column split between two quadrants still works
// out in whole numbers.
void ox_ImagePatchGridWidget::paintLines(QPainter* painter, QPoint tl, QPoint tr, QPoint bl, QPoint br, int n, int m,
                                         int quadrant) const
{
    if (n <= 0 || m <= 0)
        return;
    const bool right = quadrant == 2 || quadrant == 3;
    const bool bottom = quadrant == 3 || quadrant == 4;
    for (int i = right ? n % 2 : 2; i < n; i += 2) {
        const QPoint a(tl.x() + (tr.x() - tl.x()) * i / n, tl.y() + (tr.y() - tl.y()) * i / n);
        const QPoint b(bl.x() + (br.x() - bl.x()) * i / n, bl.y() + (br.y() - bl.y()) * i / n);
        painter->drawLine(visiblePos(a), visiblePos(b));
    }
    // Rows follow the same rule, with the bottom half drawing the horizontal centre line when m is
    // even.
    for (int j = bottom ? m % 2 : 2; j < m; j += 2) {
        const QPoint a(tl.x() + (bl.x() - tl.x()) * j / m, tl.y() + (bl.y() - tl.y()) * j / m);
        const QPoint b(tr.x() + (br.x() - tr.x()) * j / m, tr.y() + (br.y() - tr.y()) * j / m);
        painter->drawLine(visiblePos(a), visiblePos(b));
    }
}

// Goes through the patches row by row and works out colour, difference, fill and, when due, the
// report line in one pass. The light and black averages need a pass of their own beforehand, since
// each such patch is compared with the average of its kind. dE stays -1 for a patch without a
// match to Lab, and the later steps test for that.
void ox_ImagePatchGridWidget::paintPatches(QPainter* painter, PatchGridIF* grid, TargetIF* target,
                                           const QPen& thinPen, const QPen& widePen)
{
    ox_JobIF* job = m_job.data();
    const int dEType = deltaEType();
    kvlr_ColorMatchIF* toLab = labTransform();
    const DeviceRecipe recipe = deviceRecipe(target);
    std::unique_ptr<kvlr_ColorImageIF> device(
        kvlr_ColorImageIF::createColorImage(1, 1, recipe.space, recipe.bits, recipe.channels, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> lab(
        kvlr_ColorImageIF::createColorImage(1, 1, kvlr_ColorProfileIF::eCS_Lab, 16, 3, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> rgb16(
        kvlr_ColorImageIF::createColorImage(1, 1, kvlr_ColorProfileIF::eCS_RGB, 16, 3, 0, false));
    if (!device || !lab || !rgb16)
        return;
    const ox_QualityRules::Thresholds thresholds = ox_QualityRules::Thresholds::fromSettings();

    // Shading-corrected light-control and black averages.
    auto shadingDivisor = [&](const PatchIF& patch) {
        // Relative light at the patch: a shading of 40000 with a maximum of 50000 gives 0.8, and a
        // sample of 32000 is lifted to 40000. Without a usable value the divisor is 1 and nothing
        // is corrected.
        double t = m_shadingMaximum > 0.0 ? patch.sampledShading(m_shadingChannel) / m_shadingMaximum : 0.0;
        return t <= 0.0 ? 1.0 : t;
    };
    // With no patch of the type the average stays 0, and then no patch asks for it either.
    auto average = [&](int type, double out[3]) {
        int n = 0;
        out[0] = out[1] = out[2] = 0.0;
        for (unsigned int c = 0; c < grid->columns(); ++c)
            for (unsigned int r = 0; r < grid->rows(); ++r) {
                PatchIF* patch = target->patch(c, r);
                if (!patch || patch->type() != type)
                    continue;
                const double t = shadingDivisor(*patch);
                for (int k = 0; k < 3; ++k)
                    out[k] += patch->sampledColor(k) / t;
                ++n;
            }
        if (n > 0)
            for (int k = 0; k < 3; ++k)
                out[k] /= n;
    };
    double lightAverage[3];
    double blackAverage[3];
    average(PatchIF::PatchLC, lightAverage);
    average(PatchIF::PatchBK, blackAverage);

    const bool metamorfoze = job && job->expertSettings()->qualityControl() == QLatin1String(kMetamorfoze);
    // The report is written once. Without a transform m_reportDue stays set, so the report waits
    // for a paint that has one.
    const bool report = toLab && m_reportDue;
    QString text;
    if (report) {
        // A channel beyond the third takes seven characters in the rows, a blank and a field of
        // six, so the header grows by seven for each.
        const int extra = std::max(recipe.channels - 3, 0);
        text += QStringLiteral("ID    CTL       measured RGB    %1      matched to Lab         reference Lab       deltaE\n")
                    .arg(QString(QStringLiteral("       ")).repeated(extra));
        text += QStringLiteral("---   ---   --------------------%1   --------------------   --------------------   ------\n")
                    .arg(QString(QStringLiteral("-------")).repeated(extra));
    }

    bool passed = true;
    int counted = 0;
    double minimum = 0.0, maximum = 0.0, sum = 0.0;
    bool haveE5 = false, haveJ6 = false;
    double measuredE5 = 0.0, measuredJ6 = 0.0, referenceE5 = 0.0, referenceJ6 = 0.0;
    double gainModulation = 0.0;
    const QTransform toRaw = transformRaw(false).inverted();

    for (unsigned int r = 0; r < grid->rows(); ++r) {
        for (unsigned int k = 0; k < grid->columns(); ++k) {
            PatchIF* patch = target->patch(k, r);
            if (!patch)
                continue;
            // An ignored patch gets a diagonal, but no fill, no report line and no share in the
            // statistics.
            if (patch->type() == PatchIF::PatchIgnore) {
                painter->setPen(widePen);
                painter->drawLine(visiblePos(grid->point(k, r)), visiblePos(grid->point(k + 1, r + 1)));
                painter->setPen(thinPen);
                continue;
            }
            if (report)
                text += QString::asprintf("%3s  %3s", patch->name().toUtf8().constData(),
                                          patch->control().toUtf8().constData());
            grid->calcColorPoints(k, r, 0.5);
            grid->calcRawColorPoints(toRaw);
            double ref[3];
            referenceLab(*patch, ref);
            double dE = -1.0, dL = 0.0, dC = 0.0, dH = 0.0;
            double rgb[3];
            // Three zero samples count as not measured; the patch is then filled from devColor,
            // which is on a 0..255 scale.
            const bool measuredPatch =
                patch->sampledColor(0) != 0.0 || patch->sampledColor(1) != 0.0 || patch->sampledColor(2) != 0.0;
            if (measuredPatch) {
                fillDevicePixel(recipe, *patch, *device);
                // The starting colour, kept when neither a display match nor the job's conversion
                // delivers one.
                for (int c = 0; c < 3; ++c)
                    rgb[c] = patch->sampledColor(c) / 65535.0;
                if (report) {
                    text += QStringLiteral("  ");
                    for (int c = 0; c < recipe.channels; ++c)
                        text += QString::asprintf(
                            " %6.2lf", std::min(std::max(recipe.gains[c] * patch->sampledColor(c) / 257.0, 0.0), 255.0));
                }
                // The full match to the monitor goes before the quick one.
                const kvlr_ColorMatchIF* display = m_colorMatchToMonitor ? m_colorMatchToMonitor
                                                                          : m_quickColorMatchToMonitor;
                if (display) {
                    if (display->matchImage(*device, *rgb16, imageRGBFactorPtr())) {
                        const uint16_t* px = reinterpret_cast<const uint16_t*>(rgb16->data(0));
                        for (int c = 0; c < 3; ++c)
                            rgb[c] = px[c] / 65535.0;
                    }
                } else if (job) {
                    // A copy is converted, so a failed conversion cannot leave rgb half changed.
                    double pretty[3] = { rgb[0], rgb[1], rgb[2] };
                    if (job->convertToPrettyColor(pretty, 3))
                        std::copy(pretty, pretty + 3, rgb);
                }
                if (toLab && toLab->matchImage(*device, *lab, imageRGBFactorPtr())) {
                    double prof[3];
                    decodeLab(*lab, prof);
                    dE = kvlr_ColorimetryIF::deltaE(kvlr_ColorimetryIF::LabColor(prof[0], prof[1], prof[2]),
                                                    kvlr_ColorimetryIF::LabColor(ref[0], ref[1], ref[2]),
                                                    kvlr_ColorimetryIF::dE_type(dEType), &dL, &dC, &dH);
                    if (report)
                        text += QString::asprintf("   %6.2lf %6.2lf %6.2lf   %6.2lf %6.2lf %6.2lf   %6.2lf", prof[0],
                                                  prof[1], prof[2], ref[0], ref[1], ref[2], dE);
                    // The first matched patch sets both ends; starting from 0 would hold the
                    // minimum there.
                    minimum = counted == 0 ? dE : std::min(minimum, dE);
                    maximum = counted == 0 ? dE : std::max(maximum, dE);
                    sum += dE;
                    ++counted;
                    // The ratio needs both patches with a lightness above 0, so gainModulation
                    // stays 0 until the later of the two is reached.
                    if (patch->name() == QLatin1String("E5") || patch->name() == QLatin1String("J6")) {
                        const bool e5 = patch->name() == QLatin1String("E5");
                        (e5 ? measuredE5 : measuredJ6) = prof[0];
                        (e5 ? referenceE5 : referenceJ6) = ref[0];
                        (e5 ? haveE5 : haveJ6) = true;
                        if (haveE5 && haveJ6 && measuredE5 > 0.0 && measuredJ6 > 0.0)
                            gainModulation = ox_QualityRules::lightnessRatio(measuredE5, measuredJ6, referenceE5,
                                                                             referenceJ6);
                    }
                }
            } else {
                for (int c = 0; c < 3; ++c)
                    rgb[c] = patch->devColor(c) / 255.0;
            }

            QPointF q[4];
            for (int i = 0; i < 4; ++i)
                q[i] = visiblePos(grid->colorPoint(i));
            QPainterPath path;
            path.moveTo(q[0]);
            path.lineTo(q[1]);
            path.lineTo(q[2]);
            path.lineTo(q[3]);
            path.closeSubpath();
            painter->setPen(widePen);
            // The shortest side decides, so that the icon suits narrow patches: with 40 pixels s
            // is 24 and the icon's box 48 wide.
            const int s = int(std::lround(std::min({ QLineF(q[0], q[1]).length(), QLineF(q[1], q[2]).length(),
                                                     QLineF(q[2], q[3]).length(), QLineF(q[3], q[0]).length() })
                                          * kIconShare));
            // Source replaces what lies below; Difference would mix the fill with the shot.
            painter->setCompositionMode(QPainter::CompositionMode_Source);

            const int type = patch->type();
            if ((type == PatchIF::PatchLC || type == PatchIF::PatchBK) && m_lightnessControlVisible) {
                const double* avg = type == PatchIF::PatchLC ? lightAverage : blackAverage;
                const double* bands = type == PatchIF::PatchLC ? kLightBands : kBlackBands;
                const double t = shadingDivisor(*patch);
                double deviation = 0.0;
                // The channel farthest from the average decides. A distance of 1310.7 is 2
                // percent, which is yellow for light control but red for black.
                for (int c = 0; c < 3; ++c)
                    deviation = std::max(deviation, std::fabs(patch->sampledColor(c) / t - avg[c]) / kPercentOfFullScale);
                int b = 0;
                // A deviation equal to a limit stays in the better band; above all three, b ends
                // at 3, the last colour.
                while (b < 3 && deviation > bands[b])
                    ++b;
                painter->fillPath(path, QColor(kUniformityColors[b]));
                const QPixmap& icon = type == PatchIF::PatchLC ? m_lightningIcon : m_reflectionIcon;
                if (!icon.isNull()) {
                    const QPointF centre = path.boundingRect().center();
                    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
                    painter->drawPixmap(QPointF(centre.x() - s, centre.y() - s),
                                        icon.scaled(2 * s, 2 * s, Qt::KeepAspectRatio, Qt::SmoothTransformation));
                    painter->setCompositionMode(QPainter::CompositionMode_Source);
                }
            } else {
                // Rounded like the shown figures, so that a patch's band cannot contradict the
                // number the user reads.
                const double shownE = shownDeltaE(dE);
                const double shownL = round1(dL);
                const double shownC = round1(dC);
                auto byte = [](double v) { return int(std::lround(std::min(std::max(v, 0.0), 1.0) * 255.0)); };
                QColor fill(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
                if (dE >= 0.0 && m_deltaColorsEnabled
                    && (m_deltaColorsLimitForShow < 0.0 || shownE <= m_deltaColorsLimitForShow)) {
                    ox_QualityRules::ToleranceBand band;
                    // The band comes back through the last argument. A patch whose band is
                    // switched off keeps its own colour.
                    const QColor tolerance =
                        ox_QualityRules::toleranceColor(type, shownE, shownL, shownC, thresholds, &band);
                    if ((band == ox_QualityRules::eBandGreen && m_greenDeltaColorsEnabled)
                        || (band == ox_QualityRules::eBandYellow && m_yellowDeltaColorsEnabled)
                        || (band == ox_QualityRules::eBandRed && m_redDeltaColorsEnabled))
                        fill = tolerance;
                }
                painter->fillPath(path, fill);
                QColor refColor;
                // Without a transform there is no difference to show, so the half of the patch
                // next to q[0] takes the reference colour for comparison by eye.
                if (!toLab && labToDisplay(m_colorMatchLabToMonitor, ref, &refColor)) {
                    QPainterPath upper;
                    upper.moveTo(q[0]);
                    upper.lineTo(q[1]);
                    upper.lineTo(q[3]);
                    upper.closeSubpath();
                    painter->fillPath(upper, refColor);
                }
            }

            // The verdict uses the exact differences, not the rounded ones. The limits in the
            // report texts are written out, so they have to change together with the constants in
            // ox_QualityRules.
            if (metamorfoze && dE >= 0.0) {
                // Grey patches are judged by lightness and chroma apart, the others by the whole
                // difference.
                if (type == PatchIF::PatchGreyBalance) {
                    if (std::fabs(dL) > ox_QualityRules::cMetamorfozeGreyLimit) {
                        if (report)
                            text += QString::asprintf(" !!! deltaL = %.2lf > 2.0", dL);
                        passed = false;
                    }
                    if (std::fabs(dC) > ox_QualityRules::cMetamorfozeGreyLimit) {
                        if (report)
                            text += QString::asprintf(" !!! deltaC = %.2lf > 2.0", dC);
                        passed = false;
                    }
                } else if (dE > ox_QualityRules::cMetamorfozeColorLimit) {
                    if (report)
                        text += QString::asprintf(" !!! deltaE = %.2lf > 10.0", dE);
                    passed = false;
                }
                // Takes effect at the later of E5 and J6, as the ratio is still 0 at the earlier
                // one.
                if ((patch->name() == QLatin1String("E5") || patch->name() == QLatin1String("J6"))
                    && gainModulation > 0.0 && !ox_QualityRules::lightnessRatioPasses(gainModulation)) {
                    if (report)
                        text += QString::asprintf(" !!! gainMod = %.2lf not in 80..108", gainModulation);
                    passed = false;
                }
            }

            painter->setCompositionMode(QPainter::CompositionMode_Difference);
            // The mode is back to Difference, so the outline inverts the fill just drawn.
            // Light-control patches get it whatever their deviation.
            if (patch->stddev() > kNoisyPatchDeviation || type == PatchIF::PatchLC) {
                painter->setBrush(Qt::NoBrush);
                painter->drawPath(path);
            }
            painter->setPen(thinPen);
            if (report)
                text += QLatin1Char('\n');
        }
    }

    const double mean = counted > 0 ? sum / counted : 0.0;
    // This can clear the verdict for any job, but it is printed for Metamorfoze only.
    if (counted > 0 && mean > ox_QualityRules::cMetamorfozeMaxAverage)
        passed = false;
    // Without a transform no patch was counted, so the receivers keep the last statistics instead
    // of getting zeros.
    if (!toLab)
        return;
    if (report) {
        text += QString::asprintf("Statistics: deltaE = %.2lf ... %.2lf ... %.2lf%s\n", minimum, mean, maximum,
                                  metamorfoze && mean > ox_QualityRules::cMetamorfozeMaxAverage ? " !!! avg > 4.0" : "");
        if (metamorfoze)
            text += QString::asprintf("Metamorfoze (dE_type = %s) %s\n", ox_QualityRules::deltaETypeName(dEType),
                                      passed ? "PASSED" : "FAILED");
        const QByteArray bytes = text.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        m_reportDue = false;
    }
    // Emitted only on a change, because this runs in every paint and a receiver that repaints
    // would otherwise set off the next round.
    if (minimum != m_lastStatistics[0] || mean != m_lastStatistics[1] || maximum != m_lastStatistics[2]) {
        m_lastStatistics[0] = minimum;
        m_lastStatistics[1] = mean;
        m_lastStatistics[2] = maximum;
        emit statisticsChanged(minimum, mean, maximum);
    }
}
