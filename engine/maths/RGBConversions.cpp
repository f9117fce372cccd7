/*
 * Converts colours between XYZ, several RGB encodings, HSV, HLS, an opponent split and a
 * seven-part split. Most XYZ routes scale the input to about 0..1, multiply by a fixed 3x3 matrix,
 * optionally rescale each row so that white lands on its target, then scale and limit the result.
 * The 16-bit gamma outputs share one worker and differ only in matrix and white point. HSV reaches
 * XYZ through linear ROMM RGB, and the opponent values return to XYZ or RGB through one helper
 * that rebuilds the raw differences. The only shared data are constants.
 */
#include "RGBConversions.h"

#include <algorithm>
#include <cmath>

namespace {

const float kDegreesPerRadian = 57.29582595825195f;
const float kRadiansPerDegree = 0.01745328f;
const float kPercentPerDegree = 0.27777777f;

using Matrix3 = float[3][3];

// RGB 0..100 to XYZ 0..100, and its inverse.
const Matrix3 kRGBToXYZ = {
    {0.66629f, 0.17101f, 0.1269f},
    {0.29337f, 0.72959f, -0.02296f},
    {-0.05023f, 0.02907f, 0.84607f},
};
const Matrix3 kXYZToRGB = {
    {1.6469f, -0.37577f, -0.25722f},
    {-0.65843f, 1.51938f, 0.13999f},
    {0.1204f, -0.07451f, 1.16186f},
};
// Gamma variants of the same pair.
const Matrix3 kRGB16GammaToXYZ = {
    {0.66629f, 0.171f, 0.1269f},
    {0.29337f, 0.72959f, -0.02296f},
    {-0.05023f, 0.02907f, 0.84606f},
};
// Each factor is the reciprocal of its matrix row sum: row one sums to 0.96419, and 1 / 0.96419 =
// 1.03714. Equal inputs of 1 then give 1 in every row. The other White arrays of factors are built
// the same way, so a changed matrix needs new factors.
const double kRGB16GammaWhite[3] = {1.03713997605404, 1.0000000596046483, 1.2122681956208756};
const Matrix3 kXYZToRGB16Gamma = {
    {1.6469f, -0.37577f, -0.25722f},
    {-0.65843f, 1.51938f, 0.13999f},
    {0.1204f, -0.07451f, 1.11619f},
};
const double kXYZToRGB16GammaWhite[3] = {0.9862807799471717, 0.9990609174568478, 0.8605260050718936};
const Matrix3 kXYZToRGB16Mon = {
    {2.48f, -1.14f, -0.33f},
    {-1.04f, 2.01f, 0.03f},
    {0.13f, -0.43f, 1.29f},
};
const double kXYZToRGB16MonWhite[3] = {0.9900990192498218, 1.0, 1.0101010611854955};
const Matrix3 kRGB16ToXYZ = {
    {0.407f, 0.253f, 0.099f},
    {0.221f, 0.534f, 0.045f},
    {0.023f, 0.118f, 0.495f},
};
const double kRGB16White[3] = {1.3175231543251535, 1.2499999813735487, 1.5723269520754317};
const Matrix3 kRGB8ToXYZ = {
    {0.25712f, 0.066193f, 0.049236f},
    {0.11517f, 0.28594f, -0.008957f},
    {-0.02633f, 0.01479f, 0.43821f},
};
// These factors include the scale to XYZ 0..100: the middle row sums to 0.392153, and times 255
// that gives Y = 100 for white.
const double kRGB8Scale[3] = {258.6889636516571, 255.0, 193.26117128133774};
const Matrix3 kXYZToRGB16 = {
    {3.269f, -1.4357f, -0.524f},
    {-1.369f, 2.512f, 0.047f},
    {0.175f, -0.532f, 2.035f},
};
const double kXYZToRGB16White[3] = {0.7637669299413905, 0.8403360098653185, 0.5959475237610458};
// XYZ to linear ROMM RGB, and the return matrix of HSVtoXYZ.
const Matrix3 kXYZToROMM = {
    {1.345183f, -0.2550558f, -0.050546274f},
    {-0.544119f, 1.507663f, 0.020445682f},
    {0.0f, 0.0f, 1.2121212f},
};
const Matrix3 kROMMToXYZ = {
    {0.798f, 0.135f, 0.031f},
    {0.288f, 0.712f, 0.0f},
    {0.0f, 0.0f, 0.825f},
};
// ATD to XYZ (e, T, D columns).
const Matrix3 kATDToXYZ = {
    {0.9642f, 0.50706f, -0.13414f},
    {0.9996f, 0.03137f, 0.02295f},
    {0.8249f, 0.16614f, -0.84616f},
};

const float kD50[3] = {96.422f, 100.0f, 82.521f};
const float kD65[3] = {95.047f, 100.0f, 108.883f};
const float kXYZLimit = 150.0f;
const double k16BitMax = 65535.0;

void multiply(const Matrix3 m, const float in[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2];
}

float clampf(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Power that keeps the sign of v.
float signedPow(float v, float p)
{
    // std::pow gives NaN for a negative base with a fractional exponent, so the magnitude is
    // raised and the sign put back.
    return v < 0.0f ? -float(std::pow(double(-v), double(p))) : float(std::pow(double(v), double(p)));
}

// Limits before the cast, since converting an out-of-range double to unsigned short is undefined.
// NaN fails the first test and gives 0. Fractions are dropped, not rounded.
unsigned short to16(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= k16BitMax)
        return 65535;
    return static_cast<unsigned short>(v);
}

void xyzToRGB16Gamma(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool normalize,
                     const float white[3], const Matrix3 m, const double rowScale[3])
{
    // Dividing by the white point makes white 1,1,1, the input for which the row factors are
    // computed.
    const float in[3] = {clampf(X / white[0], 0.0f, kXYZLimit), clampf(Y / white[1], 0.0f, kXYZLimit),
                         clampf(Z / white[2], 0.0f, kXYZLimit)};
    float rgb[3];
    multiply(m, in, rgb);
    float* out[3] = {R, G, B};
    for (int c = 0; c < 3; ++c) {
        float v = rgb[c];
        // The row factor must come before the power, because it corrects linear values. Negative
        // results of the matrix are kept through signedPow, so callers can receive values below 0.
        if (normalize)
            v = float(v * rowScale[c]);
        v = signedPow(v, 1.0f / gamma) * float(k16BitMax);
        *out[c] = v > float(k16BitMax) ? float(k16BitMax) : v;
    }
}

// Hue angle of (a, b) in degrees, 0 to under 360.
float hueAngle(float a, float b)
{
    // Handled apart because b / a would divide by 0; a neutral colour with both at 0 gets hue 0.
    if (a == 0.0f) {
        if (b > 0.0f)
            return 90.0f;
        return b < 0.0f ? 270.0f : 0.0f;
    }
    // atan of the magnitude gives an angle of 0 to 90, which the signs then move to the right
    // quadrant. For a = -1, b = -1: 45 becomes 135, then -135, then 225.
    const float g = std::atan(std::fabs(b / a)) * kDegreesPerRadian;
    float h = a < 0.0f ? 180.0f - g : g;
    if (b < 0.0f)
        h = -h;
    if (h < 0.0f)
        h += 360.0f;
    else if (h >= 360.0f)
        h -= 360.0f;
    return h;
}

} // namespace

void ab2ch_360(float a, float b, float* C, float* h)
{
    *C = std::sqrt(a * a + b * b);
    *h = hueAngle(a, b);
}

// The hue is in percent here, so 90 degrees gives 25. ch2ab expects degrees, so this hue has to be
// multiplied by 3.6 before it goes there.
void ab2ch(float a, float b, float* C, float* h)
{
    *C = std::sqrt(a * a + b * b);
    *h = hueAngle(a, b) * kPercentPerDegree;
}

void ch2ab(float C, float h, float* a, float* b)
{
    *a = C * std::cos(h * kRadiansPerDegree);
    *b = C * std::sin(h * kRadiansPerDegree);
}

double sRGB_Gamma_forward(double x)
{
    // The straight segment near 0 also takes negative input, which keeps it away from std::pow.
    return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
}

double sRGB_Gamma_inverse(double x)
{
    // The limit is the forward curve's own break point, 12.92 * 0.0031308 = 0.040449936, so both
    // directions switch segment at the same place.
    return x <= 0.040449936 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

double Rec709_Gamma_forward(double x)
{
    return x <= 0.018 ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099;
}

double Rec709_Gamma_inverse(double x)
{
    // Again the forward break point: 4.5 * 0.018 = 0.081.
    return x <= 0.081 ? x / 4.5 : std::pow((x + 0.099) / 1.099, 1.0 / 0.45);
}

void RGB2XYZ(float R, float G, float B, float* X, float* Y, float* Z)
{
    const float in[3] = {R, G, B};
    float out[3];
    multiply(kRGBToXYZ, in, out);
    *X = out[0];
    *Y = out[1];
    *Z = out[2];
}

void XYZ2RGB(float X, float Y, float Z, float* R, float* G, float* B)
{
    const float in[3] = {X, Y, Z};
    float out[3];
    multiply(kXYZToRGB, in, out);
    *R = out[0];
    *G = out[1];
    *B = out[2];
}

void RGB162XYZGamma(float R, float G, float B, float* X, float* Y, float* Z, float power, bool normalize)
{
    const float in[3] = {signedPow(R / float(k16BitMax), power), signedPow(G / float(k16BitMax), power),
                         signedPow(B / float(k16BitMax), power)};
    float xyz[3];
    multiply(kRGB16GammaToXYZ, in, xyz);
    float* out[3] = {X, Y, Z};
    // With normalize, full-scale RGB gives 96.422, 100, 82.521; without it X would be about 92.97.
    for (int c = 0; c < 3; ++c) {
        float v = xyz[c];
        if (normalize)
            v = float(v * kRGB16GammaWhite[c]);
        *out[c] = clampf(v * kD50[c], 0.0f, kXYZLimit);
    }
}

void RGB162XYZ(unsigned short R, unsigned short G, unsigned short B, float* X, float* Y, float* Z, bool normalize)
{
    const float in[3] = {float(R / k16BitMax), float(G / k16BitMax), float(B / k16BitMax)};
    float xyz[3];
    multiply(kRGB16ToXYZ, in, xyz);
    float* out[3] = {X, Y, Z};
    // Unlike RGB162XYZGamma, normalize here brings white to 100,100,100 rather than to D50;
    // without it white gives about 75.9, 80, 63.6. Nothing is clamped.
    for (int c = 0; c < 3; ++c) {
        float v = xyz[c];
        if (normalize)
            v = float(v * kRGB16White[c]);
        *out[c] = v * 100.0f;
    }
}

void RGB82XYZ(float R, float G, float B, float* X, float* Y, float* Z)
{
    const float in[3] = {R / 255.0f, G / 255.0f, B / 255.0f};
    float xyz[3];
    multiply(kRGB8ToXYZ, in, xyz);
    float* out[3] = {X, Y, Z};
    for (int c = 0; c < 3; ++c)
        *out[c] = clampf(float(xyz[c] * kRGB8Scale[c]), 0.0f, kXYZLimit);
}

void XYZ2RGB16(float X, float Y, float Z, unsigned short* R, unsigned short* G, unsigned short* B, bool normalize)
{
    // Negative XYZ is cut before the matrix, but its negative coefficients can still produce
    // negative RGB, which to16 turns into 0.
    const float in[3] = {std::max(X, 0.0f) * 0.01f, std::max(Y, 0.0f) * 0.01f, std::max(Z, 0.0f) * 0.01f};
    float rgb[3];
    multiply(kXYZToRGB16, in, rgb);
    unsigned short* out[3] = {R, G, B};
    for (int c = 0; c < 3; ++c) {
        double v = rgb[c];
        if (normalize)
            v *= kXYZToRGB16White[c];
        *out[c] = to16(v * k16BitMax);
    }
}

void XYZ2RGB16Gamma(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool normalize)
{
    xyzToRGB16Gamma(X, Y, Z, R, G, B, gamma, normalize, kD50, kXYZToRGB16Gamma, kXYZToRGB16GammaWhite);
}

void XYZ2RGB16GammaD65(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool normalize)
{
    // Only the white that divides the input changes; matrix and row factors are those of the D50
    // version.
    xyzToRGB16Gamma(X, Y, Z, R, G, B, gamma, normalize, kD65, kXYZToRGB16Gamma, kXYZToRGB16GammaWhite);
}

void XYZ2RGB16MonGamma(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool normalize)
{
    xyzToRGB16Gamma(X, Y, Z, R, G, B, gamma, normalize, kD50, kXYZToRGB16Mon, kXYZToRGB16MonWhite);
}

void RGBtoHSV(RGBCol* rgb, HSVCol* hsv)
{
    const float mx = std::max(rgb->R, std::max(rgb->G, rgb->B));
    const float mn = std::min(rgb->R, std::min(rgb->G, rgb->B));
    hsv->V = mx;
    // Black leaves before the division by mx. Its H of -1 is harmless to HSVtoRGB, which ignores H
    // when S is 0.
    if (mx == 0.0f) {
        hsv->S = 0.0f;
        hsv->H = -1.0f;
        return;
    }
    const float delta = mx - mn;
    hsv->S = delta / mx;
    if (delta == 0.0f) {
        // A grey has no hue; give 0 rather than 0/0.
        hsv->H = 0.0f;
        return;
    }
    float h;
    // Hue is counted in sixths of a turn from the largest channel: red covers -1..1, green 1..3,
    // blue 3..5. For 1, 0, 0.5 this is -0.5, so -30 degrees, wrapped to 330.
    if (rgb->R == mx)
        h = (rgb->G - rgb->B) / delta;
    else if (rgb->G == mx)
        h = (rgb->B - rgb->R) / delta + 2.0f;
    else
        h = (rgb->R - rgb->G) / delta + 4.0f;
    h *= 60.0f;
    if (h < 0.0f)
        h += 360.0f;
    hsv->H = h;
}

void HSVtoRGB(HSVCol* hsv, RGBCol* rgb)
{
    const float v = hsv->V;
    if (hsv->S == 0.0f) {
        rgb->R = rgb->G = rgb->B = v;
        return;
    }
    const float c = hsv->H / 60.0f;
    const float fi = std::floor(c);
    const float f = c - fi;
    // p is the lowest channel, q falls and t rises across the sector. With H 90, S 1, V 1 the
    // sector is 1 and f is 0.5, so q is 0.5 and the result 0.5, 1, 0.
    const float p = (1.0f - hsv->S) * v;
    const float q = (1.0f - hsv->S * f) * v;
    const float t = (1.0f - hsv->S * (1.0f - f)) * v;
    const int i = fi >= 0.0f && fi <= 6.0f ? int(fi) : 5;
    switch (i) {
    case 0:
        *rgb = {v, t, p};
        break;
    case 1:
        *rgb = {q, v, p};
        break;
    case 2:
        *rgb = {p, v, t};
        break;
    case 3:
        *rgb = {p, q, v};
        break;
    case 4:
        *rgb = {t, p, v};
        break;
    default:
        *rgb = {v, p, q};
        break;
    }
}

void XYZtoHSV(XYZCol* xyz, HSVCol* hsv, bool encode)
{
    const float in[3] = {xyz->X / 100.0f, xyz->Y / 100.0f, xyz->Z / 100.0f};
    float lin[3];
    multiply(kXYZToROMM, in, lin);
    // Colours outside the ROMM range are clipped, so they do not survive a round trip through
    // HSVtoXYZ.
    RGBCol rgb = {clampf(lin[0], 0.0f, 1.0f), clampf(lin[1], 0.0f, 1.0f), clampf(lin[2], 0.0f, 1.0f)};
    RGBtoHSV(&rgb, hsv);
    // Only V goes through the curve; H and S stay those of linear RGB. HSVtoXYZ applies the
    // opposite curve, so both calls need the same encode value.
    if (encode)
        hsv->V = float(sRGB_Gamma_inverse(hsv->V));
}

void HSVtoXYZ(HSVCol* hsv, XYZCol* xyz, bool encode)
{
    // V is changed in a copy, leaving the caller's record as it was.
    HSVCol in = *hsv;
    if (encode)
        in.V = float(sRGB_Gamma_forward(in.V));
    RGBCol rgb;
    HSVtoRGB(&in, &rgb);
    const float lin[3] = {clampf(rgb.R, 0.0f, 1.0f), clampf(rgb.G, 0.0f, 1.0f), clampf(rgb.B, 0.0f, 1.0f)};
    float out[3];
    multiply(kROMMToXYZ, lin, out);
    xyz->X = out[0] * 100.0f;
    xyz->Y = out[1] * 100.0f;
    xyz->Z = out[2] * 100.0f;
}

void RGB2HLS(RGBCol* rgb, float* H, float* L, float* S)
{
    const float mx = std::max(rgb->R, std::max(rgb->G, rgb->B));
    const float mn = std::min(rgb->R, std::min(rgb->G, rgb->B));
    const float lightness = (mx + mn) / 2.0f / 2.55f;
    *L = lightness;
    if (mx == mn) {
        *H = 0.0f;
        *S = 0.0f;
        return;
    }
    const float d = mx - mn;
    *S = lightness < 50.0f ? 100.0f * d / (mx + mn) : 100.0f * d / (510.0f - mx - mn);
    // The 1 added to the numerator shifts the hue slightly: pure red 255,0,0 gives 1 / 510, about
    // 0.002 degrees, not exactly 0. The shift grows as the spread d shrinks, to half a degree at d
    // = 1.
    float h;
    if (rgb->R == mx)
        h = ((rgb->G - rgb->B) * 120.0f + 1.0f) / (2.0f * d);
    else if (rgb->G == mx)
        h = ((rgb->B - rgb->R) * 120.0f + 1.0f) / (2.0f * d) + 120.0f;
    else
        h = ((rgb->R - rgb->G) * 120.0f + 1.0f) / (2.0f * d) + 240.0f;
    if (h < 0.0f)
        h += 360.0f;
    *H = h;
}

namespace {

// One channel as a function of hue: a 60-degree rise from m1 to m2, a plateau to 180, a fall until
// 240, then the floor m1. Both levels arrive times 100, so the ramps divide by 120 * 100. The 50
// adds about 0.004 on the ramps only.
float hlsComponent(float e, float m1, float m2)
{
    if (e < 0.0f)
        e += 360.0f;
    else if (e > 360.0f)
        e -= 360.0f;
    if (e < 60.0f)
        return (e * 2.0f * (m2 - m1) + 120.0f * m1 + 50.0f) / 12000.0f;
    if (e < 180.0f)
        return m2 / 100.0f;
    if (e < 240.0f)
        return ((240.0f - e) * 2.0f * (m2 - m1) + 120.0f * m1 + 50.0f) / 12000.0f;
    return m1 / 100.0f;
}

} // namespace

void HLS2RGB(float H, float L, float S, RGBCol* rgb)
{
    if (S == 0.0f) {
        rgb->R = rgb->G = rgb->B = L;
        return;
    }
    // m2 is the upper level and m1 its mirror about L, both times 100. For H 120, L 50, S 100 they
    // are 10000 and 0, which gives R 0, G 100 and B about 0.004. RGB2HLS takes 0..255, so a round
    // trip must scale these percentages by 2.55.
    const float m2 = L < 50.0f ? L * (100.0f + S) : (L + S) * 100.0f - L * S;
    const float m1 = 200.0f * L - m2;
    rgb->R = hlsComponent(H + 120.0f, m1, m2);
    rgb->G = hlsComponent(H, m1, m2);
    rgb->B = hlsComponent(H - 120.0f, m1, m2);
}

void RGB162ATD(float R, float G, float B, float* A, float* T, float* D, float* ratio, float* C, float* H)
{
    const float r = std::max(R / float(k16BitMax), 0.0f);
    const float g = std::max(G / float(k16BitMax), 0.0f);
    const float b = std::max(B / float(k16BitMax), 0.0f);
    const float a0 = (r + 3.0f * g) / 4.0f;
    const float a = std::sqrt(a0);
    const float tt = r - g;
    const float dd = (r + g) / 2.0f - b;
    const float den = r + 1.5f * g + b;
    float t = 0.0f;
    float d = 0.0f;
    float hue = 0.0f;
    // den is 0 only for black, since the inputs were cut at 0 above. T and D receive the raw
    // differences, while C and H come from the versions scaled by a / den; ratio is what lets the
    // way back undo that scaling.
    if (den != 0.0f) {
        t = a * tt / den;
        d = a * dd / den;
        hue = hueAngle(t, d);
    }
    *A = a * 100.0f;
    *T = tt;
    *D = dd;
    *C = std::sqrt(t * t + d * d) * 100.0f;
    *H = hue;
    // No luminance (pure blue or black) has no ratio; give 0 rather than divide by 0.
    *ratio = a0 != 0.0f ? den / a0 : 0.0f;
}

namespace {

void atdOpponents(float A, float C, float H, float ratio, float* e, float* T, float* D)
{
    const float a = A / 100.0f;
    *e = a * a;
    // k divides by a, so A = 0 has to leave with both differences at 0.
    if (a == 0.0f) {
        *T = 0.0f;
        *D = 0.0f;
        return;
    }
    const float k = ratio * *e * (C / 100.0f) / a;
    *T = k * std::cos(H * kRadiansPerDegree);
    *D = k * std::sin(H * kRadiansPerDegree);
}

} // namespace

void ATD2XYZ(float A, float C, float H, float ratio, float* X, float* Y, float* Z)
{
    float e, t, d;
    atdOpponents(A, C, H, ratio, &e, &t, &d);
    const float in[3] = {e, t, d};
    float xyz[3];
    multiply(kATDToXYZ, in, xyz);
    *X = clampf(xyz[0] * 100.0f, 0.0f, kXYZLimit);
    *Y = clampf(xyz[1] * 100.0f, 0.0f, kXYZLimit);
    *Z = clampf(xyz[2] * 100.0f, 0.0f, kXYZLimit);
}

void ATD2RGB16(float A, float C, float H, float ratio, float* R, float* G, float* B)
{
    float e, t, d;
    atdOpponents(A, C, H, ratio, &e, &t, &d);
    // Solves the forward definitions e = (r + 3g) / 4, t = r - g and d = (r + g) / 2 - b for r, g
    // and b. A change to those weights in RGB162ATD must be matched here.
    const float max16 = float(k16BitMax);
    *R = clampf((e + 0.75f * t) * max16, 0.0f, max16);
    *G = clampf((e - 0.25f * t) * max16, 0.0f, max16);
    *B = clampf((e + 0.25f * t - d) * max16, 0.0f, max16);
}

namespace {

// Splits the inverted channels into black, at most one of R, G, B and at most one of C, M, Y. For
// 200, 100, 50 the inverses are 55, 155, 205, giving K 55, R 100 and Y 50; adding back, K + R =
// 155 and K + R + Y = 205.
void sevenColours(const RGBCol& rgb, float out[7])
{
    const float c = 255.0f - rgb.R;
    const float m = 255.0f - rgb.G;
    const float y = 255.0f - rgb.B;
    out[0] = std::max(0.0f, std::min(m, y) - c);   // R
    out[1] = std::max(0.0f, y - std::max(m, c));   // Y
    out[2] = std::max(0.0f, std::min(c, y) - m);   // G
    out[3] = std::max(0.0f, c - std::max(m, y));   // C
    out[4] = std::max(0.0f, std::min(m, c) - y);   // B
    out[5] = std::max(0.0f, m - std::max(c, y));   // M
    out[6] = std::min(c, std::min(m, y));          // K
}

} // namespace

void RGB2RYGCBMK(RGBCol* rgb, RYGCBMKCol* out)
{
    float v[7];
    sevenColours(*rgb, v);
    *out = {v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

void RGB2RYGCBMK(RGBCol* rgb, MCCol* out)
{
    float v[7];
    sevenColours(*rgb, v);
    // Fills v[0] to v[6] in the order R, Y, G, C, B, M, K and touches nothing else in the record.
    for (int i = 0; i < 7; ++i)
        out->v[i] = v[i];
}
