/*
 * Turns a reflectance spectrum into four densities by weighting it with one of four tables, and
 * works backwards from an XYZ colour to a spectrum by trial. The density entry points share one
 * routine and differ only in the table handed to it. The search raises a flat spectrum to the
 * target's lightness, then shifts three wavelength bands up or down, measuring the colour after
 * each change and keeping the closest candidate. Since all slots of a band get the same shift, the
 * result is a staircase of at most three levels.
 */
#include "StatusDensity.h"

#include <algorithm>
#include <cmath>

#include "ColorConversions.h"
#include "DeltaE.h"
#include "Spectral.h"

const float StatusT_400_700[kStatusRows][4] = {
    {1166, 0, 0, 1}, {2498, 0, 0, 2}, {5569, 0, 0, 8}, {8479, 0, 0, 27},
    {11446, 0, 0, 62}, {13194, 0, 0, 118}, {14004, 0, 0, 212}, {13591, 8, 0, 366},
    {11893, 151, 0, 627}, {9102, 943, 0, 1053}, {5646, 5226, 0, 1814}, {2596, 12116, 0, 3102},
    {757, 17037, 0, 4752}, {58, 18826, 0, 6307}, {-2, 16962, 0, 7586}, {1, 12986, 0, 8554},
    {0, 8450, 2, 9203}, {0, 4564, -96, 9436}, {0, 1953, 613, 9201}, {0, 594, 10708, 8532},
    {0, 154, 29979, 7539}, {0, 27, 27166, 6350}, {0, 2, 17561, 5080}, {0, 2, 8276, 3721},
    {0, 0, 3346, 2571}, {0, 0, 1578, 1649}, {0, 0, 525, 983}, {0, 0, 167, 541},
    {0, 0, 93, 295}, {0, 0, 49, 149}, {0, 0, 33, 158},
};

const float StatusE_400_700[kStatusRows][4] = {
    {3155, 0, 0, 1}, {5865, 0, 0, 2}, {11259, 0, 0, 8}, {15604, 0, 0, 27},
    {18654, 0, 0, 62}, {17295, 0, 0, 118}, {14262, 0, 0, 212}, {8912, 8, 0, 366},
    {3619, 151, 0, 627}, {1174, 943, 0, 1053}, {191, 5226, 0, 1814}, {8, 12116, 0, 3102},
    {1, 17037, 0, 4752}, {2, 18826, 0, 6307}, {0, 16962, 0, 7586}, {0, 12986, 0, 8554},
    {0, 8450, 2, 9203}, {0, 4564, -96, 9436}, {0, 1953, 613, 9201}, {0, 594, 10708, 8532},
    {0, 154, 29979, 7539}, {0, 27, 27166, 6350}, {0, 2, 17561, 5080}, {0, 2, 8276, 3721},
    {0, 0, 3346, 2571}, {0, 0, 1578, 1649}, {0, 0, 525, 983}, {0, 0, 167, 541},
    {0, 0, 93, 295}, {0, 0, 49, 149}, {0, 0, 33, 158},
};

const float StatusI_400_700[kStatusRows][4] = {
    {0, 0, 0, 1}, {529, 0, 0, 2}, {25224, 0, 0, 8}, {48494, 0, 0, 27},
    {25224, 0, 0, 62}, {529, 0, 0, 118}, {0, 0, 0, 212}, {0, 0, 0, 366},
    {0, 0, 0, 627}, {0, 0, 0, 1053}, {0, 0, 0, 1814}, {0, 0, 0, 3102},
    {0, 7800, 0, 4752}, {0, 42200, 0, 6307}, {0, 42200, 0, 7586}, {0, 7800, 0, 8554},
    {0, 0, 0, 9203}, {0, 0, 0, 9436}, {0, 0, 0, 9201}, {0, 0, 0, 8532},
    {0, 0, 0, 7539}, {0, 0, 7800, 6350}, {0, 0, 42200, 5080}, {0, 0, 42200, 3721},
    {0, 0, 7800, 2571}, {0, 0, 0, 1649}, {0, 0, 0, 983}, {0, 0, 0, 541},
    {0, 0, 0, 295}, {0, 0, 0, 149}, {0, 0, 0, 158},
};

const float StatusA_400_700[kStatusRows][4] = {
    {0, 0, 0, 1}, {0, 0, 0, 2}, {2834, 0, 0, 8}, {20882, 0, 0, 27},
    {31698, 0, 0, 62}, {26371, 0, 0, 118}, {13828, 0, 0, 212}, {3968, 0, 0, 366},
    {429, 0, 0, 627}, {-7, 0, 0, 1053}, {-2, 14, 0, 1814}, {0, 3189, 0, 3102},
    {0, 19048, 0, 4752}, {0, 30748, 0, 6307}, {0, 25534, 0, 7586}, {0, 14266, 0, 8554},
    {0, 5558, 0, 9203}, {0, 1422, 0, 9436}, {0, 210, 0, 9201}, {0, 12, 0, 8532},
    {0, 0, 1436, 7539}, {0, 0, 15312, 6350}, {0, 0, 32156, 5080}, {0, 0, 25453, 3721},
    {0, 0, 14010, 2571}, {0, 0, 6721, 1649}, {0, 0, 2820, 983}, {0, 0, 1230, 541},
    {0, 0, 515, 295}, {0, 0, 209, 149}, {0, 0, 137, 158},
};
namespace {

const int kTableStart = 400;
const int kTableStep = 10;
const double kWeightScale = 10000000.0; // weight sum 100,000 times 100 %
// Reflectance floor of 0.00001, whose density is 5; it keeps the logarithm finite when a band sums
// to zero or less.
const double kMinReflectance = std::pow(10.0, -double(kMaxStatusDensity));

// The spectrum's value at a wavelength inside its range.
double ValueAt(const SPECTRUM& s, int count, int wavelength)
{
    // With start 400 and step 20, wavelength 410 gives pos 0.5, so the result is the mean of the
    // first two samples.
    const double pos = double(wavelength - s.start) / s.step;
    const int i = std::min(int(pos), count - 1);
    const double f = pos - i;
    if (f <= 0.0 || i + 1 >= count)
        return s.values[i];
    return s.values[i] + f * (s.values[i + 1] - s.values[i]);
}

// Sums the weighted reflectance per column, then takes the base 10 logarithm of its reciprocal. A
// flat 50 % spectrum over 400 to 700 nm sums to about 0.5 and reads about 0.30 in each band.
short StatusDensity(SPECTRUM* spectrum, CMYKCol* density, const float (*table)[4])
{
    if (!spectrum || !density || spectrum->step <= 0 || spectrum->end < spectrum->start)
        return kResultBadSpace;
    // The usable range follows from the samples that fit the array, not from end: 400 to 705 in
    // steps of 10 yields 31 samples and stops at 700.
    const int count = std::min((spectrum->end - spectrum->start) / spectrum->step + 1, kMaxSpectralValues);
    const int lastWavelength = spectrum->start + (count - 1) * spectrum->step;
    double R[4] = {0.0, 0.0, 0.0, 0.0};
    for (int row = 0; row < kStatusRows; ++row) {
        const int w = kTableStart + row * kTableStep;
        // The remaining rows are not rescaled to make up for skipped ones, so a shorter range
        // generally lowers the sums and raises the densities.
        if (w < spectrum->start || w > lastWavelength)
            continue;
        const double v = ValueAt(*spectrum, count, w);
        for (int c = 0; c < 4; ++c)
            R[c] += v * table[row][c] / kWeightScale;
    }
    float d[4];
    for (int c = 0; c < 4; ++c) {
        // Negative table weights can pull a sum below zero, and reflectances above 100 % can push
        // it past 1. The clamp holds the densities between 0 and 5.
        const double r = std::min(std::max(R[c], kMinReflectance), 1.0);
        d[c] = float(std::log10(1.0 / r));
    }
    density->Y = d[0];
    density->M = d[1];
    density->C = d[2];
    density->K = d[3];
    return kResultOK;
}

// Working spectrum of the reconstruction: 400..700 nm and one more slot
// (710 nm) that the red band carries along.
const int kWorkSlots = 32;
const int kMaxFlatLevel = 1000;
const int kMaxPasses = 11;
const float kGoodEnough = 3.0f;
const int kMaxBandSteps = 1000;
const float kComponentLimit = 150.0f;
const float kComponentTolerance = 1.0f;

// A run of neighbouring slots in the working spectrum and the XYZ component it is tuned against.
// Slots 0 to 9, 20 to 31 and 10 to 19 together cover all 32 without overlap.
struct Band {
    int first;
    int count;
    int component; // 0 X, 1 Y, 2 Z
};
// Blue against Z, red against X, green against Y, in this order.
const Band kBands[3] = {{0, 10, 2}, {20, 12, 0}, {10, 10, 1}};

float Component(const XYZCol& c, int k)
{
    return k == 0 ? c.X : (k == 1 ? c.Y : c.Z);
}

} // namespace

short Spectral2StatusT(SPECTRUM* spectrum, CMYKCol* density)
{
    return StatusDensity(spectrum, density, StatusT_400_700);
}

short Spectral2StatusE(SPECTRUM* spectrum, CMYKCol* density)
{
    return StatusDensity(spectrum, density, StatusE_400_700);
}

short Spectral2StatusI(SPECTRUM* spectrum, CMYKCol* density)
{
    return StatusDensity(spectrum, density, StatusI_400_700);
}

short Spectral2StatusA(SPECTRUM* spectrum, CMYKCol* density)
{
    return StatusDensity(spectrum, density, StatusA_400_700);
}

short XYZ2Spectral_iterate(XYZCol* xyz, SPECTRUM* out, SPECTRUM* illuminant, XYZ_COEFFS** observers,
                           short observer)
{
    if (!xyz || !out || !illuminant)
        return kResultBadSpace;
    XYZCol white;
    if (Spectral2XYZ(illuminant, &white, observers, observer) != kResultOK || white.Y <= 0.0f)
        return kResultBadSpace;
    white = {100.0f * white.X / white.Y, 100.0f, 100.0f * white.Z / white.Y};
    LABCol targetLab;
    XYZ2Lab(xyz, &targetLab, &white);

    SPECTRUM work = {};
    work.start = kTableStart;
    work.end = kTableStart + (kStatusRows - 1) * kTableStep;
    work.step = kTableStep;
    XYZCol current = {0.0f, 0.0f, 0.0f};
    LABCol currentLab = {0.0f, 0.0f, 0.0f};
    // Has to run after each change to work, since current and currentLab otherwise describe the
    // previous spectrum.
    auto measure = [&]() {
        if (Spectral2XYZLAB(&work, &current, &currentLab, illuminant, observers, observer) != kResultOK)
            return false;
        return true;
    };

    // Flat start at the target's lightness.
    for (int level = 0; level <= kMaxFlatLevel; ++level) {
        // Levels are percent and rise by 1 from 0. The loop stops at the first one that is not
        // darker than the target; the negated comparison also stops it when a lightness is NaN.
        std::fill(work.values, work.values + kWorkSlots, double(level));
        if (!measure())
            return kResultBadSpace;
        if (!(currentLab.L < targetLab.L))
            break;
    }
    float best = DeltaE2000(currentLab, targetLab, nullptr, false);
    SPECTRUM bestSpectrum = work;

    for (int pass = 0; pass < kMaxPasses; ++pass) {
        // The first pass runs whatever the flat start achieved; later ones need a difference above
        // 3.0.
        if (pass > 0 && !(best > kGoodEnough))
            break;
        for (const Band& band : kBands) {
            double* v = work.values + band.first;
            const float target = Component(*xyz, band.component);
            // The direction is settled once, from the colour the previous band left behind, and
            // holds for all steps of this band.
            const double d = target > Component(current, band.component) ? 1.0 : -1.0;
            for (int step = 0; step < kMaxBandSteps; ++step) {
                if (std::none_of(v, v + band.count, [](double x) { return x > 0.0; }))
                    break;
                for (int k = 0; k < band.count; ++k)
                    v[k] = std::max(v[k] + d, 0.0);
                if (!measure())
                    return kResultBadSpace;
                const float c = Component(current, band.component);
                // Checked after the shift, so a band with light in it moves by at least one step
                // even when it already matches. A NaN component fails the test and ends the
                // stepping.
                if (!(c >= 0.0f && c < kComponentLimit && std::fabs(c - target) > kComponentTolerance))
                    break;
            }
            const float dE = DeltaE2000(currentLab, targetLab, nullptr, false);
            if (dE < best) {
                best = dE;
                bestSpectrum = work;
            }
        }
    }
    *out = bestSpectrum;
    // Slot 31 was shifted along with the red band but lies beyond the declared end of 700 nm, so
    // it is cleared with the unused rest.
    std::fill(out->values + kStatusRows, out->values + kMaxSpectralValues, 0.0);
    // Success is reported even when the best difference found stays above 3.0.
    return kResultOK;
}
