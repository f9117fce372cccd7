/*
 * Scales down a reflectance spectrum by a percentage that depends on wavelength, from 3.57 at 380
 * nm to 3.75 at 780 nm. The whole record is copied first, so a sample the walk does not reach
 * keeps its source value. The walk then crosses the range shared by spectrum and table and scales
 * the samples it finds on both grids.
 */
#include "SpecularCorrection.h"

namespace {

// Specular share in percent at 380, 385, ..., 780 nm.
const float kSpin2SpexCoeffs[81] = {
    3.57f, 3.57f, 3.57f, 3.57f, 3.57f, 3.57f, 3.57f,   // 380-410
    3.58f, 3.58f, 3.58f, 3.58f, 3.58f,                 // 415-435
    3.59f, 3.59f,                                      // 440-445
    3.60f, 3.60f, 3.60f, 3.60f,                        // 450-465
    3.61f, 3.61f, 3.61f, 3.61f,                        // 470-485
    3.62f, 3.62f,                                      // 490-495
    3.63f, 3.63f, 3.63f, 3.63f,                        // 500-515
    3.64f, 3.64f, 3.64f, 3.64f,                        // 520-535
    3.65f, 3.65f,                                      // 540-545
    3.66f, 3.66f, 3.66f, 3.66f,                        // 550-565
    3.67f, 3.67f, 3.67f,                               // 570-580
    3.68f, 3.68f, 3.68f, 3.68f,                        // 585-600
    3.69f, 3.69f, 3.69f, 3.69f,                        // 605-620
    3.70f, 3.70f, 3.70f,                               // 625-635
    3.71f, 3.71f, 3.71f, 3.71f,                        // 640-655
    3.72f, 3.72f, 3.72f, 3.72f,                        // 660-675
    3.73f, 3.73f,                                      // 680-685
    3.74f, 3.74f, 3.74f, 3.74f,                        // 690-705
    3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f,   // 710-740
    3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f, 3.75f,   // 745-775
    3.75f,                                             // 780
};

} // namespace

// The share for wavelength w sits at index (w - 380) / 5, so the range, the step and the 81
// entries must change together.
ILLUM_COEFFS Spin2Spex_tbl = {"Spin2Spex", 380, 780, 5, kSpin2SpexCoeffs};

int Spin2Spex(SPECTRUM* src, SPECTRUM* dst)
{
    *dst = *src;
    const SPECTRUM& s = *src;
    const ILLUM_COEFFS& t = Spin2Spex_tbl;
    // The step is tested first because the count divides by it.
    if (s.step <= 0 || s.end < s.start || (s.end - s.start) / s.step + 1 > kMaxSpectralValues)
        return 0;
    // Only wavelengths inside both ranges change a value: enter the walk there.
    const long first = s.start < t.start ? s.start : t.start;
    const long overlapStart = s.start > t.start ? s.start : t.start;
    const long overlapEnd = s.end < t.end ? s.end : t.end;
    const long walk = s.step > t.step ? s.step : t.step;
    // Rounds up to the first walk point not below overlapStart: a source from 400 at step 10 gives
    // 380 + (20 + 9) / 10 * 10 = 400.
    const long firstInside = first + (overlapStart - first + walk - 1) / walk * walk;
    for (long w = firstInside; w <= overlapEnd; w += walk) {
        if (w < s.start || w > s.end || w < t.start || w > t.end)
            continue;
        // Off-grid wavelengths have no exact index: a source from 380 at step 3 skips 385 but uses
        // 395.
        if ((w - s.start) % s.step != 0 || (w - t.start) % t.step != 0)
            continue;
        const long si = (w - s.start) / s.step;
        const long ti = (w - t.start) / t.step;
        // With a share of 3.57, a value of 50 becomes 96.43 * 50 / 100 = 48.215.
        dst->values[si] = (100.0 - t.coeffs[ti]) * s.values[si] / 100.0;
    }
    return 0;
}
