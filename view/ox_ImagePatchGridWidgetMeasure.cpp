// The measuring half of the patch-grid view: sampling, the neutralize, scale
// and shading preparation, the quick profile and the reference-order choice.
#include "ox_ImagePatchGridWidget.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ConfigIF.h"
#include "EngineLock.h"
#include "PatchGrid.h"
#include "PatchGridIF.h"
#include "QuickProfile.h"
#include "RawImageIF.h"
#include "kvlr_BezierLut.h"
#include "kvlr_ColorCurve.h"
#include "kvlr_ColorMatchIF.h"
#include "kvlr_Spline1.h"
#include "ox_JobIF.h"
#include "patchif.h"
#include "targetif.h"

namespace {

// Samples the chart's patches, derives per-channel factors from them and has the engine build a
// quick profile whose mean delta E tells how well the grid fits. measurePatches and
// measurePatchGrid call each other: the quick path hands both reference orders to
// measurePatchGrid(true), while measurePatchGrid(false) goes back through the plain sampling path,
// so the recursion ends there. The samples live in the target's patches, the factors in both
// target and widget. The prepare methods need fresh samples and must run before the device values
// are computed. m_quickProfileDirty and the best delta E so far decide whether a profile is built
// and taken.
const char kQuickProfileName[] = "QuickProfile";
const char kGreyBalancePrefix[] = "GB";
// A grey patch's reference lightness at which a light-control patch counts as white.
const double kBrightLightControl = 60.0;

// The engine's profile buffer is malloc'ed.
struct FreeBuffer {
    void operator()(unsigned char* p) const { std::free(p); }
};

// A converter image counts only when it exists and its type is not 0; otherwise sampling gets a
// null image and no film curve is derived.
bool takesPart(const RawImageIF* image)
{
    return image && image->type() != 0;
}

// The patches that neutralizing balances: the white grey-balance patches, else
// the bright light-control patches, else every grey-balance patch (fallback).
std::vector<PatchIF*> neutralPatches(PatchGridIF* grid, TargetIF* target, bool* fallback)
{
    std::vector<PatchIF*> whites;
    std::vector<PatchIF*> brightLightControls;
    std::vector<PatchIF*> greys;
    // One walk fills all three lists, because the choice between them depends on whether a better
    // list stayed empty at the end. The pointers are borrowed from the target and must not outlive
    // it.
    for (unsigned int c = 0; c < grid->columns(); ++c) {
        for (unsigned int r = 0; r < grid->rows(); ++r) {
            PatchIF* patch = target->patch(c, r);
            if (!patch || patch->type() == PatchIF::PatchIgnore)
                continue;
            if (patch->type() == PatchIF::PatchGreyBalance) {
                greys.push_back(patch);
                if (patch->primary() == PatchIF::PrimaryGBW)
                    whites.push_back(patch);
            } else if (patch->type() == PatchIF::PatchLC && patch->lab(0) >= kBrightLightControl) {
                brightLightControls.push_back(patch);
            }
        }
    }
    *fallback = whites.empty() && brightLightControls.empty();
    return !whites.empty() ? whites : !brightLightControls.empty() ? brightLightControls : greys;
}

// Per-channel factors that make the selected patches' samples neutral (the
// brightest patch, or their mean); false when a channel has no positive sample.
bool neutralFactors(const std::vector<PatchIF*>& selected, bool useBrightest, double (PatchIF::*sample)(int) const,
                    double factors[3])
{
    double mean[3] = { 0.0, 0.0, 0.0 };
    double brightest[3] = { 0.0, 0.0, 0.0 };
    double brightestSum = -1.0;
    for (PatchIF* patch : selected) {
        const double v[3] = { (patch->*sample)(0), (patch->*sample)(1), (patch->*sample)(2) };
        for (int k = 0; k < 3; ++k)
            mean[k] += v[k];
        // The strict comparison keeps the first of equally bright patches, and the start value of
        // -1 lets even an all-zero first patch be taken.
        if (v[0] + v[1] + v[2] > brightestSum) {
            brightestSum = v[0] + v[1] + v[2];
            std::copy(v, v + 3, brightest);
        }
    }
    const size_t n = selected.size();
    if (n > 0)
        for (double& m : mean)
            m /= double(n);
    // Both candidates must be positive in each channel, whichever one is used, since the chosen
    // one becomes a divisor below. On failure factors stays untouched, so the caller has to supply
    // its own fallback.
    const bool valid = n > 0 && mean[0] > 0.0 && mean[1] > 0.0 && mean[2] > 0.0 && brightest[0] > 0.0
                       && brightest[1] > 0.0 && brightest[2] > 0.0;
    if (!valid)
        return false;
    const double* reference = useBrightest ? brightest : mean;
    // The strongest channel keeps factor 1 and the others are raised to it, so no factor is below
    // 1. A reference of 20000, 25000, 12500 gives 1.25, 1.0, 2.0.
    const double m = std::max({ reference[0], reference[1], reference[2] });
    for (int k = 0; k < 3; ++k)
        factors[k] = m / reference[k];
    return true;
}

} // namespace

void ox_ImagePatchGridWidget::samplePatches(PatchGridIF* grid, TargetIF* target)
{
    ox_JobIF* job = m_job.data();
    if (!job || !grid || !target)
        return;
    const RawImageIF* c1 = job->rawChartC1Tif();
    const bool withC1 = takesPart(c1);
    // Sampling starts from grid positions in the view and needs them in image pixels, hence the
    // inverse; the converter image has its own transform, because transformRaw(true) may differ
    // from the one for the raw shot.
    const QTransform toRaw = transformRaw(false).inverted();
    const QTransform toC1 = withC1 ? transformRaw(true).inverted() : QTransform();
    samplePatchGrid(grid, target, job->rawChartImage(), withC1 ? c1 : nullptr, job->rawWhiteImage(), toRaw, toC1);
}

float ox_ImagePatchGridWidget::measurePatches(PatchGridIF* grid, TargetIF* target, bool quick)
{
    if (!m_job || !grid || !target)
        return -1.0f;
    // Plain sampling yields no delta E, so -1 here means no mean rather than an error.
    if (!quick) {
        samplePatches(grid, target);
        return -1.0f;
    }
    float means[2] = { -1.0f, -1.0f };
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 loads the normal order and pass 1 the re-ordered one. The target must be loaded
        // before sampling, because measurePatchGrid then compares the samples with the references
        // of job->target().
        m_job->loadTarget(pass == 1);
        samplePatches(grid, target);
        means[pass] = measurePatchGrid(true);
        // The job is checked again after each pass, since it is used once more for the next load
        // and for the final one.
        if (!m_job)
            return -1.0f;
    }
    const bool reordered = reorderedFitsBetter(means[0], means[1]);
    // Pass 1 leaves the re-ordered target loaded, so the winner is loaded explicitly even when it
    // is the normal order.
    m_job->loadTarget(reordered);
    return reordered ? means[1] : means[0];
}

bool ox_ImagePatchGridWidget::reorderedFitsBetter(float normalMean, float reorderedMean)
{
    // A grid that fits in neither order (no chart under it) keeps the chart's own order.
    return reorderedMean >= 0.0f && reorderedMean < c_quickDeltaELimit
           && (normalMean < 0.0f || normalMean > reorderedMean);
}

float ox_ImagePatchGridWidget::measurePatchGrid(bool justSampled)
{
    ox_JobIF* job = m_job.data();
    PatchGridIF* grid = job ? job->patchGrid() : nullptr;
    TargetIF* target = job ? job->target() : nullptr;
    if (!grid || !target)
        return -1.0f;
    if (!justSampled)
        measurePatches(grid, target, false);
    // The factors are refreshed even when no profile is due, so the early return below still
    // leaves them matching the latest samples.
    prepareNeutralize(grid, target);
    prepareScaleRGB(grid, target);
    prepareShading(grid, target);
    if (!m_quickProfileDirty && !justSampled)
        return -1.0f;
    // Cleared before the engine runs; only a busy engine sets it again, so a profile that fails
    // for another reason is not retried until something marks it dirty.
    m_quickProfileDirty = false;

    const bool synthetic = job->isChartImageFileICC() || job->isChartImageFileTxt();
    double factors[3] = { 1.0, 1.0, 1.0 };
    // Neutralizing applies only to converter images, or to raw images in C1 mode that do not come
    // from an ICC or text file. In the other cases the factors stay 1 and the samples enter the
    // profile unbalanced.
    if (target->hasNeutralizeFactors(3)
        && (job->isC1Images() || (job->isRawImages() && job->isC1InsteadOfDCP() && !synthetic)))
        for (int k = 0; k < 3; ++k)
            factors[k] = target->neutralizeFactor(unsigned(k));
    // The Bezier table takes precedence; the spline is fetched only when there is no table, so
    // never more than one curve is applied.
    const kvlr_BezierLut* lut = job->gammaLut();
    const kvlr_Spline1* spline = lut ? nullptr : job->gammaCurve();
    const double scale = synthetic ? 1.0 : target->scaleRGBFactor();
    const RawImageIF* c1 = job->rawChartC1Tif();
    // Both passes of the quick order choice skip the film curve, since they call with justSampled
    // set.
    const bool filmInputs = !justSampled && takesPart(c1);
    // The converter's values are neutralized on the same patches as the raw
    // ones, so that a converter without white balance gives its tone curve
    // and not the white balance.
    double c1Factors[3] = { 1.0, 1.0, 1.0 };
    if (filmInputs) {
        bool fallback = false;
        const std::vector<PatchIF*> selected = neutralPatches(grid, target, &fallback);
        if (!neutralFactors(selected, c1->type() == 1 || fallback, &PatchIF::sampledC1Tif, c1Factors))
            std::fill(c1Factors, c1Factors + 3, 1.0);
    }

    const unsigned int rows = grid->rows();
    const unsigned int columns = grid->columns();
    const size_t n = size_t(rows) * columns;
    // The engine takes the count as int and the arrays hold three entries per patch, so a grid
    // whose 3 * n would not fit an int is refused.
    if (n > size_t(INT_MAX / 3))
        return -1.0f;
    // A plain bool array, because std::vector<bool> packs its bits and cannot hand out a bool
    // pointer. The trailing parentheses start all entries as false, and one element is kept for an
    // empty grid.
    std::unique_ptr<bool[]> exclude(new bool[n ? n : 1]());
    std::vector<char> control(3 * n, ' ');
    std::vector<double> device(3 * n, 0.0);
    std::vector<double> xyz(3 * n, 0.0);
    std::vector<double> c1Values(filmInputs ? 3 * n : 0, 0.0);
    std::vector<double> rawValues(filmInputs ? 3 * n : 0, 0.0);
    for (unsigned int column = 0; column < columns; ++column) {
        for (unsigned int row = 0; row < rows; ++row) {
            // Patches are numbered down each column. With 6 rows, column 2 and row 1 give i = 13,
            // so its three values sit at 39 to 41 in each array.
            const size_t i = size_t(column) * rows + row;
            PatchIF* patch = target->patch(column, row);
            if (!patch || patch->type() == PatchIF::PatchIgnore) {
                // An ignored patch keeps its slot so that the indexes of the others stay aligned;
                // its device and reference values remain 0 and the exclude flag takes it out.
                exclude[i] = true;
                control[3 * i] = 'I';
                control[3 * i + 1] = 0;
                continue;
            }
            const QByteArray code = patch->control().toLatin1();
            // Codes shorter than three characters are filled up with zero bytes, longer ones are
            // cut.
            for (int k = 0; k < 3; ++k)
                control[3 * i + size_t(k)] = k < code.size() ? code.at(k) : 0;
            for (int k = 0; k < 3; ++k) {
                const double s = patch->sampledColor(k) / 65535.0;
                double v = s;
                // Clipping at 1 comes before the curve, so the curve is not asked for values above
                // its range. A sample of 39321 is 0.6; factor 1.5 makes it 0.9, and without curve
                // or scale it enters the profile as 229.5. Factor 2 would give 1.2, clipped to 1
                // and stored as 255.
                if (factors[k] != 1.0)
                    v = std::min(v * factors[k], 1.0);
                if (lut)
                    v = lut->apply(v);
                else if (spline)
                    v = spline->apply(v, 1.0);
                if (scale != 1.0)
                    v *= scale;
                device[3 * i + size_t(k)] = std::min(v, 1.0) * 255.0;
                xyz[3 * i + size_t(k)] = patch->xyz(k);
                if (filmInputs) {
                    c1Values[3 * i + size_t(k)] =
                        std::min(patch->sampledC1Tif(k) / 65535.0 * c1Factors[k], 1.0) * 255.0;
                    // The raw side of the film curve is balanced but passes neither gamma curve
                    // nor scale, because the curve to be found is the one between these values and
                    // the converter's.
                    rawValues[3 * i + size_t(k)] = std::min(s * factors[k], 1.0) * 255.0;
                }
            }
        }
    }

    QByteArray copyright = ConfigIF::instance()->copyRightStr().toLatin1();
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    float mean = -1.0f;
    float max = -1.0f;
    const int code = CreateInputProfile(&bytes, &size, kQuickProfileName, copyright.data(), int(n), exclude.get(),
                                        control.data(), device.data(), xyz.data(), nullptr, true, &mean, &max,
                                        nullptr, nullptr, nullptr);
    // Takes ownership before any result is checked, so every return below frees the engine's
    // buffer.
    const std::unique_ptr<unsigned char, FreeBuffer> buffer(bytes);
    if (code == kEngineBusy) {
        // A full profile run holds the engine: try again at the next measurement.
        m_quickProfileDirty = true;
        return -1.0f;
    }
    // Without a usable profile neither the film curve nor the shown quick profile changes. mean
    // started at -1, so that is what the caller gets if the engine wrote no value.
    if (!buffer || code != 0 || size == 0 || size > unsigned(INT_MAX) || mean < 0.0f || max < 0.0f)
        return mean;

    // Only a grid that fits well may define the film curve, and only while the camera has none, so
    // an existing curve is not overwritten here.
    if (filmInputs && mean < c_quickDeltaELimit && !job->hasFilmCurve(job->cameraName())) {
        kvlr_ColorCurve curve;
        curve.setType(QStringLiteral("n"));
        curve.setRanges(0.0, 1.0, 0.0, 1.0, 0);
        curve.addPoint(0.0, 0.0, 0);
        for (size_t i = 0; i < n; ++i) {
            if (exclude[i] || control[3 * i] != kGreyBalancePrefix[0] || control[3 * i + 1] != kGreyBalancePrefix[1])
                continue;
            // Three channels of up to 255 add up to 765, which brings the average back to 0..1.
            // Converter values of 153 in each channel give 459 / 765 = 0.6.
            const double x = (c1Values[3 * i] + c1Values[3 * i + 1] + c1Values[3 * i + 2]) / 765.0;
            const double y = (rawValues[3 * i] + rawValues[3 * i + 1] + rawValues[3 * i + 2]) / 765.0;
            curve.addPoint(x, y, 0);
        }
        curve.addPoint(1.0, 1.0, 0);
        // The order matters: the curve is written with converter values on x and raw values on y,
        // and only then transposed for the table and spline used by the job.
        job->writeFilmCurve(curve, QString());
        curve.transpose(0);
        job->setGammaLut(curve.toBezierLut(0));
        job->setGammaCurve(curve.toSpline1(0));
        requestRepaint();
    }

    // Only a strictly better mean replaces the quick profile now shown; an equal one leaves it in
    // place.
    if (m_quickProfileBestDeltaE > mean) {
        // QByteArray copies the bytes, so the profile outlives the engine's buffer.
        const QByteArray profileBytes(reinterpret_cast<const char*>(buffer.get()), int(size));
        std::unique_ptr<kvlr_ColorProfileIF> quick(kvlr_ColorProfileIF::createProfile(profileBytes));
        std::unique_ptr<kvlr_ColorProfileIF> defaultProfile(
            kvlr_ColorProfileIF::createProfile(m_defaultRGBProfilePath));
        std::unique_ptr<kvlr_ColorProfileIF> display(kvlr_ColorProfileIF::createSysProfile());
        if (!display)
            display.reset(kvlr_ColorProfileIF::createProfile(m_defaultRGBProfilePath));
        if (quick) {
            m_quickDefaultImage = QImage();
            m_quickMonitorImage = QImage();
            delete m_quickColorMatchToDefault;
            // Set to null at once, because the new match is created only if its destination
            // profile could be opened; otherwise a deleted pointer would remain.
            m_quickColorMatchToDefault = nullptr;
            delete m_quickColorMatchToMonitor;
            m_quickColorMatchToMonitor = nullptr;
            if (defaultProfile)
                m_quickColorMatchToDefault = kvlr_ColorMatchIF::createColorMatch(
                    *quick, *defaultProfile, kvlr_ColorWorldIF::eRI_RelativeColorimetric);
            if (display)
                m_quickColorMatchToMonitor =
                    kvlr_ColorMatchIF::createColorMatch(*quick, *display, kvlr_ColorWorldIF::eRI_RelativeColorimetric);
            // The best value moves only after the profile could be opened, so unreadable bytes do
            // not block a later, slightly worse one.
            m_quickProfileBestDeltaE = mean;
            m_quickProfileBytes = profileBytes;
            job->savePatchGrid(m_rotationAngle);
            requestRepaint();
        }
    }
    return mean;
}

void ox_ImagePatchGridWidget::prepareNeutralize(PatchGridIF* grid, TargetIF* target)
{
    bool fallback = false;
    const std::vector<PatchIF*> selected = neutralPatches(grid, target, &fallback);
    const RawImageIF* chart = m_job ? m_job->rawChartImage() : nullptr;
    // The fallback greys may include dark patches, whose samples would pull down the mean, so the
    // brightest one serves as reference there.
    const bool useBrightest = (chart && chart->type() == 1) || fallback;
    double factors[3];
    if (!neutralFactors(selected, useBrightest, &PatchIF::sampledColor, factors)) {
        // Target and widget are reset together; factors from an earlier shot would otherwise stay
        // in use for this one.
        target->resetNeutralizeFactors();
        resetNeutralizeFactors();
        return;
    }
    target->setNumInputChannels(3);
    for (unsigned int k = 0; k < 3; ++k) {
        target->setNeutralizeFactor(k, factors[k]);
        setNeutralizeFactor(k, factors[k]);
    }
}

void ox_ImagePatchGridWidget::prepareScaleRGB(PatchGridIF*, TargetIF* target)
{
    // Any earlier scale is dropped in both places, so the scale read afterwards by
    // measurePatchGrid is the reset one. The grid has no influence.
    target->resetScaleRGBFactor();
    resetScaleRGBFactor();
}

void ox_ImagePatchGridWidget::prepareShading(PatchGridIF* grid, TargetIF* target)
{
    double maxima[3] = { 0.0, 0.0, 0.0 };
    for (unsigned int c = 0; c < grid->columns(); ++c) {
        for (unsigned int r = 0; r < grid->rows(); ++r) {
            PatchIF* patch = target->patch(c, r);
            if (!patch || patch->type() == PatchIF::PatchIgnore)
                continue;
            for (int k = 0; k < 3; ++k)
                maxima[k] = std::max(maxima[k], patch->sampledShading(k));
        }
    }
    m_shadingMaximum = 0.0;
    m_shadingChannel = 0;
    for (int k = 0; k < 3; ++k) {
        // The strict comparison gives a tie to the lower channel: maxima of 0.8, 0.9, 0.9 select
        // channel 1. Without a positive sample, maximum and channel both stay 0.
        if (maxima[k] > m_shadingMaximum) {
            m_shadingMaximum = maxima[k];
            m_shadingChannel = qint16(k);
        }
    }
}
