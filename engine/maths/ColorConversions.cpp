/*
 * Converts single colours between XYZ and the other spaces, keeping no state beyond constants, so
 * calls may come in any order. The forward Lab functions share one path: each component is divided
 * by its white, passed through labF, combined by labOfF, then clamped or left as it is. The
 * inverse runs labG and, in some variants, clampXYZ. A zero white, sum or y is caught before it
 * divides and gives 0 in place of infinity or NaN.
 */
#include "ColorConversions.h"

#include <cmath>

#include "FastPow.h"
#include "Spectral.h"

const XYZCol kD50White = {96.422f, 100.0f, 82.521f};

namespace {

// u'v' chromaticity of the D50 white.
const float kUnD50 = 0.20916004f;
// Follows from kD50White: 900 / (96.422 + 1500 + 247.563) = 0.48807. A changed white needs both
// constants recomputed.
const float kVnD50 = 0.48807338f;

// Forward Lab segment: t^(1/3) above the threshold, else 7.787 t + 16/116.
const float kLabThreshold = 0.008856f;
// The segments meet at the threshold: 7.787 * 0.008856 + 0.13793 = 0.20689, the cube root of
// 0.008856.
const float kLabSlope = 7.787f;
const float kLabOffset = 0.13793103f;   // 16/116
const float kLabThird = 0.33333334f;
// Inverse Lab segment on f: f^3 at or above 6/29, else (f - 16/116) * 3 (6/29)^2.
const float kLabInvThreshold = 0.20689656f;
const float kLabInvSlope = 0.12841855f;

const float kLMin = 0.0f;
const float kLMax = 100.0f;
const float kABMin = -128.0f;
const float kABMax = 127.996f;
const float kXYZMin = 0.0f;
const float kXYZMax = 200.0f;

// Hunt-Pointer-Estevez cone matrix (to three decimals) and its inverse, with row sums.
const double kXYZToLMS[3][3] = {
    {0.400, 0.708, -0.081},
    {-0.226, 1.165, 0.046},
    {0.0, 0.0, 0.918},
};
// Each entry is the sum of its matrix row, as 0.400 + 0.708 - 0.081 = 1.027; change the two
// together.
const double kXYZToLMSRowSum[3] = {1.027, 0.985, 0.918};
const double kLMSToXYZ[3][3] = {
    {1.861, -1.131, 0.221},
    {0.361, 0.639, -0.00016},
    {0.0, 0.0, 1.089},
};
const double kLMSToXYZRowSum[3] = {0.951, 0.99984, 1.089};

const double kLuvPi = 3.14159;  // the hue formula's own value of pi

float ratio(float v, float white)
{
    // A white component of 0 counts that channel as black.
    return white != 0.0f ? v / white : 0.0f;
}

float labF(float t)
{
    // Zero and negative ratios take the straight line, so the power never gets a negative base.
    if (t > kLabThreshold)
        return PowAsFloat(double(t), double(kLabThird));
    return kLabSlope * t + kLabOffset;
}

float labG(float f)
{
    if (f >= kLabInvThreshold)
        return float(double(f) * f * f);
    // Below 16/116 this turns negative: f = 0.1 gives about -0.0049, which only the clamping
    // callers raise to 0.
    return (f - kLabOffset) * kLabInvSlope;
}

float clampf(float v, float lo, float hi)
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    // NaN fails both comparisons and passes through unchanged.
    return v;
}

void labOfF(float fx, float fy, float fz, LABCol* lab)
{
    lab->L = float(116.0 * fy - 16.0);
    lab->a = 500.0f * (fx - fy);
    lab->b = 200.0f * (fy - fz);
}

void xyzToLab(const XYZCol& xyz, const XYZCol& white, LABCol* lab)
{
    // Half the white in every component gives t = 0.5 and f = 0.7937 three times, so L is 76.07
    // and a and b are 0.
    labOfF(labF(ratio(xyz.X, white.X)), labF(ratio(xyz.Y, white.Y)), labF(ratio(xyz.Z, white.Z)), lab);
}

void clampL(LABCol* lab)
{
    lab->L = clampf(lab->L, kLMin, kLMax);
}

void clampLab(LABCol* lab)
{
    // a and b are cut separately, so a colour beyond one limit can change hue as well as chroma.
    clampL(lab);
    // a and b at or above the top limit take the limit.
    lab->a = lab->a < kABMin ? kABMin : (lab->a >= kABMax ? kABMax : lab->a);
    lab->b = lab->b < kABMin ? kABMin : (lab->b >= kABMax ? kABMax : lab->b);
}

void labToXYZ(const LABCol& lab, const XYZCol& white, XYZCol* xyz)
{
    // L alone fixes fy; a and b then shift fx and fz away from it. L = 50 gives fy = 0.569 and,
    // cubed, Y = 18.42 for a white Y of 100.
    const float fy = (lab.L + 16.0f) / 116.0f;
    const float fx = fy + lab.a / 500.0f;
    const float fz = fy - lab.b / 200.0f;
    xyz->X = white.X * labG(fx);
    xyz->Y = white.Y * labG(fy);
    xyz->Z = white.Z * labG(fz);
}

void clampXYZ(XYZCol* xyz)
{
    xyz->X = clampf(xyz->X, kXYZMin, kXYZMax);
    xyz->Y = clampf(xyz->Y, kXYZMin, kXYZMax);
    xyz->Z = clampf(xyz->Z, kXYZMin, kXYZMax);
}

} // namespace

void XYZ2Lab(XYZCol* xyz, LABCol* lab)
{
    xyzToLab(*xyz, kD50White, lab);
    clampLab(lab);
}

void XYZ2Lab(XYZCol* xyz, LABCol* lab, XYZCol* white)
{
    xyzToLab(*xyz, *white, lab);
    clampLab(lab);
}

void XYZ2LabNoLimit(XYZCol* xyz, LABCol* lab)
{
    xyzToLab(*xyz, kD50White, lab);
}

void XYZ2LabNoLimit(XYZCol* xyz, LABCol* lab, XYZCol* white)
{
    xyzToLab(*xyz, *white, lab);
    clampL(lab);
}

float XYZ2LabF(float value, float white)
{
    return labF(ratio(value, white));
}

void LabOfF(float fx, float fy, float fz, LABCol* lab)
{
    labOfF(fx, fy, fz, lab);
}

void XYZ2Lab(float X, float Y, float Z, float* L, float* a, float* b)
{
    LABCol lab;
    xyzToLab(XYZCol{X, Y, Z}, kD50White, &lab);
    *L = lab.L;
    *a = lab.a;
    *b = lab.b;
}

void Lab2XYZ(LABCol* lab, XYZCol* xyz)
{
    labToXYZ(*lab, kD50White, xyz);
    clampXYZ(xyz);
}

void Lab2XYZ(LABCol* lab, XYZCol* xyz, XYZCol* white)
{
    labToXYZ(*lab, *white, xyz);
    clampXYZ(xyz);
}

void Lab2XYZ(float L, float a, float b, float* X, float* Y, float* Z)
{
    XYZCol xyz;
    labToXYZ(LABCol{L, a, b}, kD50White, &xyz);
    *X = xyz.X;
    *Y = xyz.Y;
    *Z = xyz.Z;
}

void Lab2XYZ(LABCol* lab, XYZCol* xyz, SPECTRUM* illuminant, XYZ_COEFFS** observers, short observer)
{
    // The white is the illuminant's unweighted XYZ, used without rescaling.
    XYZCol white = {0.0f, 0.0f, 0.0f};
    Spectral2XYZ(illuminant, &white, observers, observer);
    labToXYZ(*lab, white, xyz);
    clampXYZ(xyz);
}

void XYZ2HunterLab(XYZCol* xyz, LABCol* lab, XYZCol* white)
{
    const float r = ratio(xyz->Y, white->Y);
    lab->L = 100.0f * std::sqrt(r > 0.0f ? r : 0.0f);
    if (r <= 0.0f) {
        // Black: no chromatic component.
        lab->a = 0.0f;
        lab->b = 0.0f;
        return;
    }
    // r is above 0 here, which the division under the root needs. The factor grows as the colour
    // darkens, and a neutral with equal X and Y ratios gives a = 0.
    lab->a = 175.0f * std::sqrt(0.0102f * white->X / r) * (ratio(xyz->X, white->X) - r);
    lab->b = 70.0f * std::sqrt(0.00847f * white->Z / r) * (r - ratio(xyz->Z, white->Z));
}

void HunterLab2XYZ(LABCol* lab, XYZCol* xyz, XYZCol* white)
{
    // Undoes L = 100 sqrt(r): L = 50 gives r = 0.25. The factors of XYZ2HunterLab are rebuilt from
    // r, and a and b are then divided by them.
    const float r = (lab->L / 100.0f) * (lab->L / 100.0f);
    const float ka = 175.0f * std::sqrt(r > 0.0f ? 0.0102f * white->X / r : 0.0f);
    const float kb = 70.0f * std::sqrt(r > 0.0f ? 0.00847f * white->Z / r : 0.0f);
    xyz->Y = r * white->Y;
    xyz->X = ka != 0.0f ? (ka * r + lab->a) / ka * white->X : 0.0f;
    xyz->Z = kb != 0.0f ? (kb * r - lab->b) / kb * white->Z : 0.0f;
}

void XYZ2u1v1(float X, float Y, float Z, float* u1, float* v1)
{
    // With negatives cut to 0, the divisor below can be 0 only when all three are.
    X = X < 0.0f ? 0.0f : X;
    Y = Y < 0.0f ? 0.0f : Y;
    Z = Z < 0.0f ? 0.0f : Z;
    const float d = X + 15.0f * Y + 3.0f * Z;
    if (d == 0.0f) {
        *u1 = 0.0f;
        *v1 = 0.0f;
        return;
    }
    *u1 = 4.0f * X / d;
    *v1 = 9.0f * Y / d;
}

void XYZ2LuvCh(float X, float Y, float Z, float* L, float* u, float* v, float* C, float* h)
{
    X = X < 0.0f ? 0.0f : X;
    Y = Y < 0.0f ? 0.0f : Y;
    Z = Z < 0.0f ? 0.0f : Z;
    // Lightness is taken against Y = 100 and has no upper clamp.
    const float lightness = float(116.0 * labF(Y / 100.0f) - 16.0);
    float u1 = 0.0f;
    float v1 = 0.0f;
    XYZ2u1v1(X, Y, Z, &u1, &v1);
    const float us = 13.0f * lightness * (u1 - kUnD50);
    const float vs = 13.0f * lightness * (v1 - kVnD50);
    *L = lightness;
    *u = us;
    *v = vs;
    *C = std::sqrt(us * us + vs * vs);
    if (us == 0.0f) {
        *h = 0.0f;
        return;
    }
    // The absolute quotient gives an angle in the first quadrant, which the signs then unfold: us
    // = vs = -10 goes 45, 135, -135, 225.
    double hue = std::atan(std::fabs(double(vs) / double(us))) * 180.0 / kLuvPi;
    if (us < 0.0f)
        hue = 180.0 - hue;
    if (vs < 0.0f)
        hue = -hue;
    if (hue < 0.0)
        hue += 360.0;
    else if (hue >= 360.0)
        hue -= 360.0;
    *h = float(hue);
}

void Luv2XYZ(float L, float u, float v, float* X, float* Y, float* Z)
{
    const float fy = (L + 16.0f) / 116.0f;
    const float y100 = 100.0f * fy * fy * fy;
    *Y = y100;
    // Leaves before the divisions by 13 L; Y is already written.
    if (L == 0.0f) {
        *X = 0.0f;
        *Z = 0.0f;
        return;
    }
    const float u1 = u / (13.0f * L) + kUnD50;
    const float v1 = v / (13.0f * L) + kVnD50;
    // Turns u'v' into xy; for the D50 pair e is 5.446, giving x = 0.3457 and y = 0.3585.
    const float e = 6.0f * u1 - 16.0f * v1 + 12.0f;
    const float x = e != 0.0f ? 9.0f * u1 / e : 0.0f;
    const float y = e != 0.0f ? 4.0f * v1 / e : 0.0f;
    if (y == 0.0f) {
        *X = 0.0f;
        *Z = 0.0f;
        return;
    }
    *X = y100 * x / y;
    *Z = y100 / y - *X - y100;
}

void u1v12XYZ(float u1, float v1, float* X, float* Y, float* Z)
{
    *Y = 100.0f;
    const float e = 6.0f * u1 - 16.0f * v1 + 12.0f;
    const float x = e != 0.0f ? 9.0f * u1 / e : 0.0f;
    const float y = e != 0.0f ? 4.0f * v1 / e : 0.0f;
    if (y == 0.0f) {
        *X = 0.0f;
        *Z = 0.0f;
        return;
    }
    *X = 100.0f * x / y;
    *Z = 100.0f / y - *X - 100.0f;
}

void XYZ2LMS(float X, float Y, float Z, float* L, float* M, float* S, bool normalize)
{
    // With normalize, each row is divided by its own sum, so equal X, Y and Z come out as equal L,
    // M and S: 100, 100, 100 stays as it is. Without it, that L would be 102.7.
    const double in[3] = {X / 100.0, Y / 100.0, Z / 100.0};
    float* out[3] = {L, M, S};
    for (int r = 0; r < 3; ++r) {
        double v = kXYZToLMS[r][0] * in[0] + kXYZToLMS[r][1] * in[1] + kXYZToLMS[r][2] * in[2];
        if (normalize)
            v /= kXYZToLMSRowSum[r];
        *out[r] = float(v * 100.0);
    }
}

void LMS2XYZ(float L, float M, float S, float* X, float* Y, float* Z, bool normalize)
{
    const double in[3] = {L / 100.0, M / 100.0, S / 100.0};
    float* out[3] = {X, Y, Z};
    for (int r = 0; r < 3; ++r) {
        double v = kLMSToXYZ[r][0] * in[0] + kLMSToXYZ[r][1] * in[1] + kLMSToXYZ[r][2] * in[2];
        if (normalize)
            v /= kLMSToXYZRowSum[r];
        *out[r] = float(v * 100.0);
    }
}

void XYZ2xyY(float X, float Y, float Z, float* x, float* y, float* Yout)
{
    const float sum = X + Y + Z;
    // Black has no chromaticity; give 0, 0.
    *x = sum != 0.0f ? X / sum : 0.0f;
    *y = sum != 0.0f ? Y / sum : 0.0f;
    *Yout = Y;
}

void xyY2XYZ(float x, float y, float Y, float* X, float* Yout, float* Z)
{
    if (y == 0.0f) {
        // No luminance can be carried at y = 0.
        *X = 0.0f;
        *Yout = 0.0f;
        *Z = 0.0f;
        return;
    }
    *X = x * Y / y;
    *Z = Y / y - *X - Y;
    *Yout = Y;
}
