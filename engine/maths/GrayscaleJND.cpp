/*
 * Evaluates a polynomial in log10 of luminance and inverts it by search, as it has no closed
 * inverse here. Both inverse functions feed a target index to the same upward scan, which calls
 * the forward function at each step.
 */
#include "GrayscaleJND.h"

#include <cmath>

namespace {

// Coefficients A..I of the display function, in single precision.
const float kJndCoeffs[9] = {
    71.4980697631836f,     94.59305572509766f,   41.912052154541016f,
    9.824700355529785f,    0.2817540764808655f,  -1.1878454685211182f,
    -0.18014349043369293f, 0.1471089869737625f,  -0.017046844586730003f,
};

const float kSearchStep = 0.01f;          // cd/m2
const float kSearchLimit = 4000.0f;       // upper end of the function, cd/m2

float jnd(float luminance)
{
    // The negated test also sends NaN to 0, before log10 sees it.
    if (!(luminance > 0.0f))
        return 0.0f;
    const double l = std::log10(double(luminance));
    double sum = 0.0;
    double power = 1.0;
    for (float c : kJndCoeffs) {
        sum += c * power;
        power *= l;
    }
    return sum < 0.0 ? 0.0f : float(sum);
}

float searchLuminance(float target)
{
    float lum = 0.0f;
    // The step comes before the test, so a target of 0 or less returns 0.01, not 0.
    do {
        lum += kSearchStep;
    } while (jnd(lum) < target && lum < kSearchLimit);
    return lum;
}

} // namespace

float Luminance2JND(float luminance)
{
    return jnd(luminance);
}

float JND2Luminance(int index)
{
    return searchLuminance(float(index));
}

float Device2LumJND(float fraction, float lumHigh, float lumLow)
{
    const float j0 = jnd(lumLow);
    const float j1 = jnd(lumHigh);
    const float target = std::trunc((j1 - j0) * fraction + j0);
    return searchLuminance(target);
}
