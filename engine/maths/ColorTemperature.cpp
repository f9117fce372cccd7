/*
 * Converts between colour temperature and chromaticity by several methods whose kelvins can differ
 * for the same colour. One interpolates in fWhitePoints, one evaluates a cubic, one a daylight
 * polynomial, and the Robertson pair works on isotherms in the 1960 UCS, which also yields a tint,
 * the signed distance from the black-body curve. The functions with long parameter lists chain
 * these: they settle x and y, derive X and Z at Y = 100, and take the remaining values from there.
 */
#include "ColorTemperature.h"

#include <algorithm>
#include <cmath>

// Rows hold x, y and kelvin. Kelvin must rise and x must fall from row to row, since K2xy searches
// by one and xy2K by the other.
const float fWhitePoints[kWhitePointRows][3] = {
    {0.5267f, 0.4133f, 2000.0f},  {0.4770f, 0.4137f, 2500.0f},  {0.4413f, 0.4002f, 3000.0f},
    {0.4147f, 0.3964f, 3500.0f},  {0.3823f, 0.3838f, 4000.0f},  {0.3621f, 0.3709f, 4500.0f},
    {0.3457f, 0.3587f, 5000.0f},  {0.3325f, 0.3476f, 5500.0f},  {0.3217f, 0.3378f, 6000.0f},
    {0.3128f, 0.3292f, 6500.0f},  {0.3054f, 0.3216f, 7000.0f},  {0.2991f, 0.3150f, 7500.0f},
    {0.2938f, 0.3092f, 8000.0f},  {0.2892f, 0.3041f, 8500.0f},  {0.2853f, 0.2996f, 9000.0f},
    {0.2848f, 0.2932f, 9300.0f},  {0.2818f, 0.2956f, 9500.0f},  {0.2788f, 0.2920f, 10000.0f},
    {0.2737f, 0.2858f, 11000.0f}, {0.2697f, 0.2808f, 12000.0f},
};

// Columns are 1e6/K, the u and v of the black-body point, and the slope of its isotherm. r must
// ascend for the searches; row 0 stands for infinite temperature.
const RobertsonRow kTempTable[kTempTableRows] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},
    {20, 0.18133, 0.26846, -0.26876},  {30, 0.18208, 0.27119, -0.28539},
    {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},
    {80, 0.18740, 0.28668, -0.40955},  {90, 0.18880, 0.28997, -0.44278},
    {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901},
    {200, 0.21142, 0.32312, -1.0182},  {225, 0.21807, 0.32909, -1.2168},
    {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},
    {350, 0.25591, 0.34951, -2.9641},  {375, 0.26400, 0.35200, -3.5814},
    {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},
    {500, 0.30505, 0.35907, -11.324},  {525, 0.31320, 0.35968, -15.628},
    {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};

namespace {

// Tint units per unit of distance from the locus in the 1960 UCS.
const double kTintScale = -3000.0;

const double kMcCamyXe = 0.332;
const double kMcCamyYe = 0.1858;

// Daylight locus ranges (K).
const double kDaylightMin = 3000.0;
const double kDaylightSplit = 7000.0;
const double kDaylightMax = 25000.0;

double McCamy(double x, double y)
{
    // n is the negated inverse slope of the line from the fixed point to the colour. x = 0.3128, y
    // = 0.3292 gives n = 0.1339 and about 6498 K.
    const double n = (x - kMcCamyXe) / (kMcCamyYe - y);
    return 449.0 * n * n * n + 3525.0 * n * n + 6823.3 * n + 5520.33;
}

float Lerp(float a, float b, float f)
{
    return a + (b - a) * f;
}

// X, Z of Y = 100 at chromaticity x, y; 0 when y is 0.
void XZFromxy(float x, float y, float* X, float* Z)
{
    if (y == 0.0f) {
        *X = *Z = 0.0f;
        return;
    }
    *X = 100.0f * x / y;
    *Z = 100.0f / y - *X - 100.0f;
}

// u', v' of X, Y, Z with negative components counted as 0.
void UVPrime(float X, float Y, float Z, float* u, float* v)
{
    // These are 1976 coordinates; the Robertson code uses the 1960 ones, where v is two thirds of
    // this v'.
    const float Xp = std::max(X, 0.0f), Yp = std::max(Y, 0.0f), Zp = std::max(Z, 0.0f);
    const float den = Xp + 15.0f * Yp + 3.0f * Zp;
    *u = den != 0.0f ? 4.0f * Xp / den : 0.0f;
    *v = den != 0.0f ? 9.0f * Yp / den : 0.0f;
}

float RobertsonTint(float X, float Y, float Z)
{
    XYZCol xyz = {X, Y, Z};
    double K = 0.0, tint = 0.0;
    // K is dropped because the callers already have a temperature on the fWhitePoints scale; only
    // the tint comes from Robertson.
    PlanckStrahlungsTemperaturRobertson(K, tint, &xyz);
    return float(tint);
}

} // namespace

void xy2Kbb(float x, float y, float* K)
{
    *K = float(McCamy(x, y));
}

// Same cubic as xy2Kbb in double precision; the daylight formula of DK2xy plays no part.
void xy2KD(double x, double y, double* K)
{
    *K = McCamy(x, y);
}

void xy2K(float x, float /*y*/, float* K)
{
    const int last = kWhitePointRows - 1;
    if (x >= fWhitePoints[0][0]) {
        *K = fWhitePoints[0][2];
        return;
    }
    for (int k = 0; k < last; ++k) {
        const float* a = fWhitePoints[k];
        const float* b = fWhitePoints[k + 1];
        // Each interval includes its upper x only, so an x on a row matches once. x = 0.3391 lies
        // halfway between 0.3457 and 0.3325 and gives 5250 K.
        if (x > b[0] && x <= a[0]) {
            *K = a[0] == b[0] ? a[2] : Lerp(a[2], b[2], (a[0] - x) / (a[0] - b[0]));
            return;
        }
    }
    // At or below the last row: along rows 18 and 19.
    const float* a = fWhitePoints[last - 1];
    // Continues at about 250000 K per unit of x without a ceiling: x = 0.2687 gives 12250 K.
    const float* b = fWhitePoints[last];
    *K = b[2] + (b[0] - x) * (b[2] - a[2]) / (a[0] - b[0]);
}

void K2xy(float K, float* x, float* y)
{
    const int last = kWhitePointRows - 1;
    if (K <= fWhitePoints[0][2]) {
        *x = fWhitePoints[0][0];
        *y = fWhitePoints[0][1];
        return;
    }
    if (K > fWhitePoints[last][2]) {
        *x = fWhitePoints[last][0];
        *y = fWhitePoints[last][1];
        return;
    }
    int b = 1;
    while (b < last && fWhitePoints[b][2] < K)
        ++b;
    const float* lo = fWhitePoints[b - 1];
    const float* hi = fWhitePoints[b];
    if (hi[2] == lo[2]) {
        *x = hi[0];
        *y = hi[1];
        return;
    }
    const float f = (K - lo[2]) / (hi[2] - lo[2]);
    *x = Lerp(lo[0], hi[0], f);
    *y = Lerp(lo[1], hi[1], f);
}

bool DK2xy(double K, double* x, double* y)
{
    // The negated range test refuses NaN too; x and y stay untouched.
    if (!(K >= kDaylightMin && K <= kDaylightMax))
        return false;
    const double K2 = K * K, K3 = K2 * K;
    double xd;
    // 7000 K itself uses the first polynomial. 6500 K gives x = 0.3128 and y = 0.3292, as in
    // fWhitePoints.
    if (K <= kDaylightSplit)
        xd = -4.607e9 / K3 + 2.9678e6 / K2 + 99.11 / K + 0.244063;
    else
        xd = -2.0064e9 / K3 + 1.9018e6 / K2 + 247.48 / K + 0.23704;
    *x = xd;
    *y = -3.0 * xd * xd + 2.87 * xd - 0.275;
    return true;
}

void PlanckStrahlungsTemperaturRobertson(double& K, double& tint, XYZCol* xyz)
{
    const double s = double(xyz->X) + xyz->Y + xyz->Z;
    const double x = s > 0.0 ? xyz->X / s : 0.0;
    const double y = s > 0.0 ? xyz->Y / s : 0.0;
    const double u = 2.0 * x / (1.5 - x + 6.0 * y);
    const double v = 3.0 * y / (1.5 - x + 6.0 * y);

    double lastD = 0.0, lastDu = 0.0, lastDv = 0.0;
    for (int i = 1; i < kTempTableRows; ++i) {
        const RobertsonRow& row = kTempTable[i];
        const double len = std::sqrt(1.0 + row.t * row.t);
        double du = 1.0 / len;
        double dv = row.t / len;
        // Signed distance from isotherm i, positive while the colour lies on its cooler side
        // (larger r). The first value at or below 0 therefore places the colour between rows i - 1
        // and i.
        double d = (v - row.v) * du - (u - row.u) * dv;
        if (d <= 0.0 || i == kTempTableRows - 1) {
            // If the last row is reached with d still positive, d and f become 0 and K is held at
            // 1e6/600 = 1667.
            d = -std::min(d, 0.0);
            // f is the weight of the previous row: distances 0.003 before and 0.001 after give
            // 0.25. At i == 1 no previous distance exists, so row 1 counts alone, which caps K at
            // 100000 and avoids dividing by row 0's r of 0.
            const double f = i == 1 ? 0.0 : d / (lastD + d);
            const RobertsonRow& prev = kTempTable[i - 1];
            K = 1.0e6 / (prev.r * f + row.r * (1.0 - f));
            const double lu = prev.u * f + row.u * (1.0 - f);
            const double lv = prev.v * f + row.v * (1.0 - f);
            du = du * (1.0 - f) + lastDu * f;
            dv = dv * (1.0 - f) + lastDv * f;
            const double dl = std::sqrt(du * du + dv * dv);
            du /= dl;
            dv /= dl;
            // du is positive and dv negative, so the negative scale gives colours above the curve
            // (larger v) a positive tint; a distance of 0.01 is 30.
            tint = ((u - lu) * du + (v - lv) * dv) * kTintScale;
            return;
        }
        lastD = d;
        lastDu = du;
        lastDv = dv;
    }
}

void PlanckStrahlungsXYZTripelRobertson(double K, double tint, xyYCol* xyY)
{
    const double r = 1.0e6 / K;
    const double offset = tint * (1.0 / kTintScale);
    int i = 0;
    // Stops at the last pair, so below 1667 K its line is extended. 5000 K is r = 200, which
    // selects row 14 with f = 1 and, at tint 0, gives x = 0.3451, y = 0.3516.
    while (i < kTempTableRows - 2 && !(r < kTempTable[i + 1].r))
        ++i;
    const RobertsonRow& a = kTempTable[i];
    const RobertsonRow& b = kTempTable[i + 1];
    const double f = (b.r - r) / (b.r - a.r);
    double u = a.u * f + b.u * (1.0 - f);
    double v = a.v * f + b.v * (1.0 - f);
    const double la = std::sqrt(1.0 + a.t * a.t);
    const double lb = std::sqrt(1.0 + b.t * b.t);
    double du = (1.0 / la) * f + (1.0 / lb) * (1.0 - f);
    double dv = (a.t / la) * f + (b.t / lb) * (1.0 - f);
    const double len = std::sqrt(du * du + dv * dv);
    du /= len;
    dv /= len;
    u += du * offset;
    v += dv * offset;
    const double den = u - 4.0 * v + 2.0;
    xyY->x = float(1.5 * u / den);
    xyY->y = float(v / den);
    xyY->Y = 100.0f;
}

void K2xyuvXYZt(float& K, float& x, float& y, float& u, float& v, float& X, float& Y, float& Z, float& t)
{
    // Outside 2000..12000 x and y are held at the table's end while K stays as passed. Table
    // points can lie off the black-body curve: 5000 K gives a tint of about 10.
    K2xy(K, &x, &y);
    Y = 100.0f;
    XZFromxy(x, y, &X, &Z);
    UVPrime(X, Y, Z, &u, &v);
    t = RobertsonTint(X, Y, Z);
}

void Kt2xyuvXYZ(float& K, float& t, float& x, float& y, float& u, float& v, float& X, float& Y, float& Z)
{
    xyYCol c;
    PlanckStrahlungsXYZTripelRobertson(K, t, &c);
    x = c.x;
    y = c.y;
    Y = 100.0f;
    XZFromxy(x, y, &X, &Z);
    UVPrime(X, Y, Z, &u, &v);
}

void xy2KuvXYZt(float& x, float& y, float& K, float& u, float& v, float& X, float& Y, float& Z, float& t)
{
    xy2K(x, y, &K);
    Y = 100.0f;
    XZFromxy(x, y, &X, &Z);
    UVPrime(X, Y, Z, &u, &v);
    t = RobertsonTint(X, Y, Z);
}

void uv2KxyXYZt(float& u, float& v, float& K, float& x, float& y, float& X, float& Y, float& Z, float& t)
{
    const float den = 6.0f * u - 16.0f * v + 12.0f;
    x = den != 0.0f ? 9.0f * u / den : 0.0f;
    y = den != 0.0f ? 4.0f * v / den : 0.0f;
    Y = 100.0f;
    XZFromxy(x, y, &X, &Z);
    // The chromaticity once more from the tristimulus values.
    const float s = X + Y + Z;
    if (s != 0.0f) {
        // y must be renewed before x, which is computed from it.
        y = Y / s;
        x = y * X / Y;
    }
    xy2K(x, y, &K);
    XZFromxy(x, y, &X, &Z);
    t = RobertsonTint(X, Y, Z);
}
