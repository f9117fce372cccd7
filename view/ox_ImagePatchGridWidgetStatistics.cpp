// The quality verdict of the patch-grid view: every measured patch through the
// profile under test against its reference, the statistics and the report record.
#include "ox_ImagePatchGridWidget.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "PatchGridIF.h"
#include "kvlr_ColorImageIF.h"
#include "kvlr_ColorMatchIF.h"
#include "kvlr_ColorimetryIF.h"
#include "ox_JobIF.h"
#include "ox_QualityRules.h"
#include "ox_jobExpertSettings.h"
#include "patchif.h"
#include "targetif.h"

namespace {

// Runs each measured patch through the Lab transform, compares the result with its reference and
// collects rows, group summaries and a pass verdict. updateStatistics first resets the widget's
// results and fills in the job's details, then makes one pass over the grid in which a patch
// becomes a device pixel, a Lab value and finally a report row. It relies on samples already
// stored in the target's patches and takes none itself. Summary gathers the delta E of a group,
// and displayColor supplies the colours shown beside the numbers.
const char kMetamorfoze[] = "Metamorfoze";
const char kLightnessTop[] = "E5";
const char kLightnessBottom[] = "J6";

// Running sums of one group of report rows.
struct Summary {
    double sum = 0.0;
    double sumSquares = 0.0;
    double maximum = 0.0;
    int count = 0;

    void add(double v)
    {
        sum += v;
        sumSquares += v * v;
        // The first value is taken as it is, so the maximum does not depend on the start value of
        // 0.
        maximum = count == 0 ? v : std::max(maximum, v);
        ++count;
    }
    ox_ReportSummary result() const
    {
        ox_ReportSummary s;
        s.count = count;
        s.maximum = maximum;
        if (count > 0) {
            s.mean = sum / count;
            // Mean of the squares minus square of the mean, over the whole group rather than count
            // - 1. Values 1, 2, 3 give 14 / 3 - 4 = 0.667 and a deviation of about 0.816. Rounding
            // can push equal values slightly below zero, hence the test before the root.
            const double variance = sumSquares / count - s.mean * s.mean;
            s.stdDev = variance > 0.0 ? std::sqrt(variance) : 0.0;
        }
        return s;
    }
};

// Lab to the display colour 0..1; zeros when there is no match or it fails.
void displayColor(const kvlr_ColorMatchIF* match, const double lab[3], double out[3])
{
    // Set first, so that both early returns leave defined values.
    out[0] = out[1] = out[2] = 0.0;
    if (!match)
        return;
    const kvlr_ColorimetryIF::LabColor in(lab[0], lab[1], lab[2]);
    kvlr_ColorimetryIF::rgbColor rgb;
    if (!match->matchColors(&in, &rgb, 1))
        return;
    // Lab colours outside the display's gamut may convert to values beyond 0..1 and are clipped.
    out[0] = std::min(std::max(rgb.r, 0.0), 1.0);
    out[1] = std::min(std::max(rgb.g, 0.0), 1.0);
    out[2] = std::min(std::max(rgb.b, 0.0), 1.0);
}

} // namespace

void ox_ImagePatchGridWidget::updateStatistics()
{
    m_reportRecord.clear();
    m_statistics.clear();
    m_metamorfozeChecked = false;
    // Starts as passed; within this method the verdict can only be withdrawn, by a failing patch
    // or by the average.
    m_metamorfozePassed = true;
    m_reportDue = true;
    ox_JobIF* job = m_job.data();
    if (job) {
        m_reportRecord.profileName = job->profileName();
        m_reportRecord.profileType = job->profileTypeString();
        m_reportRecord.deltaEType = job->expertSettings()->profileOptimizationVal();
        m_reportRecord.cameraName = job->cameraName();
        m_reportRecord.shotFileNames = job->chartImageFileNames();
        m_reportRecord.exifData = job->exifInfos();
        m_metamorfozeChecked = job->expertSettings()->qualityControl() == QLatin1String(kMetamorfoze);
    }
    PatchGridIF* grid = job ? job->patchGrid() : nullptr;
    TargetIF* target = job ? job->target() : nullptr;
    kvlr_ColorMatchIF* toLab = labTransform();
    // The job's details are already in the record at this point, so a shot that cannot be judged
    // still names its profile and camera but has no patch rows.
    if (!grid || !target || !toLab)
        return;

    // Used only for the display colours of the rows. If a profile cannot be opened, the match
    // stays null, the colours become zero and the measurement goes on.
    std::unique_ptr<kvlr_ColorMatchIF> labToDisplay;
    {
        std::unique_ptr<kvlr_ColorProfileIF> lab(kvlr_ColorProfileIF::createLabProfile());
        std::unique_ptr<kvlr_ColorProfileIF> display(kvlr_ColorProfileIF::createProfile(m_defaultRGBProfilePath));
        if (lab && display)
            labToDisplay.reset(
                kvlr_ColorMatchIF::createColorMatch(*lab, *display, kvlr_ColorWorldIF::eRI_RelativeColorimetric));
    }
    const DeviceRecipe recipe = deviceRecipe(target);
    // One device pixel and one Lab pixel are reused for all patches; fillDevicePixel must
    // therefore run before each matchImage.
    std::unique_ptr<kvlr_ColorImageIF> device(
        kvlr_ColorImageIF::createColorImage(1, 1, recipe.space, recipe.bits, recipe.channels, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> labPixel(
        kvlr_ColorImageIF::createColorImage(1, 1, kvlr_ColorProfileIF::eCS_Lab, 16, 3, 0, false));
    if (!device || !labPixel)
        return;
    const kvlr_ColorimetryIF::dE_type type = kvlr_ColorimetryIF::dE_type(m_reportRecord.deltaEType);
    const QTransform toRaw = transformRaw(false).inverted();

    Summary all, black, lightControl;
    bool haveTop = false, haveBottom = false;
    double measuredTop = 0.0, measuredBottom = 0.0, referenceTop = 0.0, referenceBottom = 0.0;
    for (unsigned int r = 0; r < grid->rows(); ++r) {
        for (unsigned int c = 0; c < grid->columns(); ++c) {
            PatchIF* patch = target->patch(c, r);
            if (!patch || patch->type() == PatchIF::PatchIgnore)
                continue;
            grid->calcColorPoints(c, r, 0.5);
            grid->calcRawColorPoints(toRaw);
            // A patch whose three samples are exactly zero is left out of rows, sums and verdict
            // instead of being judged as black.
            if (patch->sampledColor(0) == 0.0 && patch->sampledColor(1) == 0.0 && patch->sampledColor(2) == 0.0)
                continue;
            fillDevicePixel(recipe, *patch, *device);
            if (!toLab->matchImage(*device, *labPixel, imageRGBFactorPtr()))
                continue;

            ox_ReportPatch row;
            // Counts the rows written so far, so skipped patches leave no gaps in the numbering,
            // which starts at 1.
            row.index = m_reportRecord.patches.size() + 1;
            row.name = patch->name();
            row.neutral = patch->type() == PatchIF::PatchGreyBalance;
            for (int k = 0; k < 3; ++k)
                row.deviceColor[k] = patch->sampledColor(k) / 65535.0;
            // The cast fits because labPixel was created with 16 bits and three channels.
            const uint16_t* px = reinterpret_cast<const uint16_t*>(labPixel->data(0));
            row.measuredLab[0] = px[0] * 100.0 / 65535.0;
            // The a and b channels are stored with an offset, 32768 being neutral: 49152 gives
            // (1.5 - 1) * 128 = 64, and 0 gives -128.
            row.measuredLab[1] = (px[1] / 32768.0 - 1.0) * 128.0;
            row.measuredLab[2] = (px[2] / 32768.0 - 1.0) * 128.0;
            referenceLab(*patch, row.referenceLab);
            displayColor(labToDisplay.get(), row.measuredLab, row.measuredDisplayColor);
            displayColor(labToDisplay.get(), row.referenceLab, row.referenceDisplayColor);
            const double* m = row.measuredLab;
            const double* ref = row.referenceLab;
            // Besides the total, the call fills in the lightness, chroma and hue differences,
            // which the tolerance colour and the pass rule below need.
            row.deltaE = kvlr_ColorimetryIF::deltaE(kvlr_ColorimetryIF::LabColor(m[0], m[1], m[2]),
                                                    kvlr_ColorimetryIF::LabColor(ref[0], ref[1], ref[2]), type,
                                                    &row.deltaL, &row.deltaC, &row.deltaH);
            row.deltaA = m[1] - ref[1];
            row.deltaB = m[2] - ref[2];
            row.toleranceColor = ox_QualityRules::toleranceColor(patch->type(), row.deltaE, row.deltaL, row.deltaC,
                                                                 ox_QualityRules::Thresholds::fromSettings());

            // The tolerance colour above follows the thresholds from the settings; this verdict is
            // not passed them, so colour and verdict can differ.
            row.passed = ox_QualityRules::metamorfozePatchPasses(patch->type(), row.deltaE, row.deltaL, row.deltaC);
            const bool top = row.name == QLatin1String(kLightnessTop);
            if ((top || row.name == QLatin1String(kLightnessBottom)) && m[0] > 0.0) {
                (top ? measuredTop : measuredBottom) = m[0];
                (top ? referenceTop : referenceBottom) = ref[0];
                (top ? haveTop : haveBottom) = true;
                // The ratio needs both patches, so it is computed at whichever comes second in the
                // walk, and a failure is charged to that patch's row. A ratio of 0 or less is not
                // judged.
                if (haveTop && haveBottom) {
                    const double ratio =
                        ox_QualityRules::lightnessRatio(measuredTop, measuredBottom, referenceTop, referenceBottom);
                    if (ratio > 0.0)
                        row.passed = row.passed && ox_QualityRules::lightnessRatioPasses(ratio);
                }
            }
            if (m_metamorfozeChecked && !row.passed)
                m_metamorfozePassed = false;

            // The overall sum takes each row, while the black and light-control groups take theirs
            // in addition.
            all.add(row.deltaE);
            if (patch->type() == PatchIF::PatchBK)
                black.add(row.deltaE);
            else if (patch->type() == PatchIF::PatchLC)
                lightControl.add(row.deltaE);
            m_statistics.add(row.deltaE, 1);
            m_reportRecord.patches.append(row);
        }
    }
    // The average is known only after the last patch, so this limit is tested here and fails the
    // shot even if each patch passed on its own.
    if (m_statistics.average() > ox_QualityRules::cMetamorfozeMaxAverage)
        m_metamorfozePassed = false;
    m_reportRecord.all = all.result();
    m_reportRecord.black = black.result();
    m_reportRecord.lightControl = lightControl.result();
    m_reportRecord.passed = m_metamorfozePassed;
    m_reportRecord.metamorfoze = m_metamorfozeChecked;
}
