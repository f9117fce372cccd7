/*
 * Measures how far apart two colours are by several formulas, from the plain Lab distance to
 * CIE94, CIEDE2000, CMC, Hunter and FMC-2, and compares two spectra value by value. The Lab
 * formulas share helpers for chroma, hue and distance. Overloads taking float triples convert them
 * and forward to the LABCol versions, while pairStats runs one formula over the pairs of a patch
 * list. Optional outputs may be null. CMC and FMC-2 take their weights from the first colour
 * alone, so swapping the arguments can change the result.
 */
#include "DeltaE.h"

#include <cmath>

#include "RGBConversions.h"

namespace {

const float kPercentPerDegree = 0.27777777f;
const float kDegreesPerPercent = 3.6f;
const float kRadiansPerDegreeF = 0.01745328f;
const double kDegreesPerRadian = 57.29577951308232;
// cos and sin of the angles of CIEDE2000's T.
const double kCos30 = 0.86602540378443865, kSin30 = 0.5;
const double kCos6 = 0.99452189536827329, kSin6 = 0.10452846326765347;
const double kCos63 = 0.45399049973954675, kSin63 = 0.89100652418836786;
// Below this length the sum of two hue vectors counts as opposite hues.
const double kOppositeHues = 1e-3;

float chroma(const LABCol& c)
{
    return std::sqrt(c.a * c.a + c.b * c.b);
}

// Hue angle passed through percent of a turn and back, in single precision.
float roundTripHue(const LABCol& c)
{
    float C, h;
    ab2ch_360(c.a, c.b, &C, &h);
    const float percent = h * kPercentPerDegree;
    return percent * kDegreesPerPercent;
}

float cie76(const LABCol& p, const LABCol& q)
{
    const float dL = p.L - q.L;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    return std::sqrt(dL * dL + da * da + db * db);
}

double power7(double x)
{
    // Lets c^7 / (c^7 + 25^7) be computed as 1 / ((25 / c)^7 + 1), with one power in place of two.
    const double x2 = x * x;
    return x2 * x2 * x2 * x;
}

double degCos(double deg)
{
    return std::cos(deg / kDegreesPerRadian);
}

double degSin(double deg)
{
    return std::sin(deg / kDegreesPerRadian);
}

// CIEDE2000 hue of (a', b): 0 for a neutral colour.
double hue2000(double ap, double b)
{
    if (ap == 0.0 && b == 0.0)
        return 0.0;
    double h = std::atan2(b, ap) * kDegreesPerRadian;
    if (h < 0.0)
        h += 360.0;
    return h;
}

// CIE94 over two colours; parts in weighted units with their signs.
float cie94(const LABCol& p, const LABCol& q, LCHCol* parts)
{
    const float c1 = chroma(p);
    const float c2 = chroma(q);
    // The weights use the geometric mean of both chromas, so neither colour acts as the reference.
    // For (50, 30, 0) and (50, 0, 30) it is 30: sh is 1.45, and the hue difference of 42.43 counts
    // as 29.26.
    const float cg = std::sqrt(c1 * c2);
    const float sc = 1.0f + 0.045f * cg;
    const float sh = 1.0f + 0.015f * cg;
    const float dL = p.L - q.L;
    const float dC = float((c1 - c2) / double(sc));
    // 2 (C1 C2 - a1 a2 - b1 b2) written as da^2 + db^2 - dC^2, so that equal
    // colours give exactly 0.
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    const float dCraw = c1 - c2;
    const float qv = da * da + db * db - dCraw * dCraw;
    // Rounding may leave q just below 0: the hue term is then the negative root.
    const float dHraw = qv > 0.0f ? std::sqrt(qv) : -std::sqrt(-qv);
    const float dH = float(dHraw / double(sh));
    if (parts != nullptr) {
        parts->L = dL;
        parts->C = c1 >= c2 ? std::fabs(dC) : -std::fabs(dC);
        parts->h = dHraw >= 0.0f ? std::fabs(dH) : -std::fabs(dH);
    }
    return std::sqrt(dL * dL + dC * dC + dH * dH);
}

// Hunter L, a, b of one sample.
void hunter(const XYZCol& c, const XYZCol& white, float* L, float* a, float* b)
{
    // y is a divisor in both a and b, so a sample needs Y above 0. A sample equal to the white
    // gives 100, 0, 0.
    const float y = c.Y / white.Y;
    *L = 100.0f * std::sqrt(y);
    *a = 175.0f * std::sqrt(0.0102f * white.X / y) * (c.X / white.X - y);
    *b = 70.0f * std::sqrt(0.00847f * white.Z / y) * (y - c.Z / white.Z);
}

template <typename Formula>
DeltaE_PairStats pairStats(G_COLOR* patches, short count, Formula formula)
{
    DeltaE_PairStats stats = {};
    float sum = 0.0f;
    int pairs = 0;
    // Each pair is taken once: four patches give six. The lower index goes in first, which matters
    // for DeltaE_CMC. Fewer than two patches leave max at 0 and mean at NaN.
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            const float d = formula(patches[i].Lab, patches[j].Lab);
            sum += d;
            if (d > stats.max)
                stats.max = d;
            ++pairs;
        }
    }
    stats.mean = pairs > 0 ? sum / float(pairs) : std::nanf("");
    return stats;
}

void copyParts(const LCHCol& lch, float* parts)
{
    if (parts != nullptr) {
        parts[0] = lch.L;
        parts[1] = lch.C;
        parts[2] = lch.h;
    }
}

LABCol labOf(const float* v)
{
    return LABCol{v[0], v[1], v[2]};
}

} // namespace

// The hue part is a plain difference in degrees, not wrapped at 360: angles of 350 and 10 give
// 340.
LCHCol DeltaLCH(LABCol first, LABCol second)
{
    return LCHCol{first.L - second.L, chroma(first) - chroma(second), roundTripHue(first) - roundTripHue(second)};
}

float DeltaE(LABCol first, LABCol second, LCHCol* parts)
{
    if (parts != nullptr)
        *parts = DeltaLCH(first, second);
    return cie76(first, second);
}

// A literal nullptr would fit the LCHCol* and the float* overload equally well; this one settles
// the call.
float DeltaE(LABCol first, LABCol second, std::nullptr_t)
{
    return cie76(first, second);
}

// The hue part is what remains of the squared distance once lightness and chroma are taken out, so
// it has no sign. fabs prevents NaN when rounding pushes that remainder below 0.
float DeltaE(LABCol first, LABCol second, float* hue)
{
    const float e = cie76(first, second);
    const float dL = first.L - second.L;
    const float dC = chroma(first) - chroma(second);
    if (hue != nullptr)
        *hue = std::sqrt(std::fabs(e * e - dL * dL - dC * dC));
    return e;
}

float DeltaE96(LABCol first, LABCol second, LCHCol* parts)
{
    return cie94(first, second, parts);
}

// Keeps the second colour's chroma, so that comparing many colours with the same one computes it
// only once.
DeltaE2000Reference DeltaE2000Prepare(const LABCol& second)
{
    const double a = second.a, b = second.b;
    return DeltaE2000Reference{second.L, a, b, std::sqrt(a * a + b * b)};
}

float DeltaE2000(LABCol first, LABCol second, LCHCol* parts, bool unitLightness)
{
    return DeltaE2000(first, DeltaE2000Prepare(second), parts, unitLightness);
}

float DeltaE2000(const LABCol& first, const DeltaE2000Reference& second, LCHCol* parts, bool unitLightness)
{
    const double L1 = first.L, a1 = first.a, b1 = first.b;
    const double L2 = second.L, a2 = second.a, b2 = second.b;
    const double cab = (std::sqrt(a1 * a1 + b1 * b1) + second.C) / 2.0;
    // w rises from 0 for greys towards 1 for strong colours, so factor stretches a by up to 1.5
    // near the neutral axis and hardly at all far from it. Zero chroma is caught before the
    // division.
    const double w = cab == 0.0 ? 0.0 : std::sqrt(1.0 / (power7(25.0 / cab) + 1.0));
    const double factor = 1.0 + (1.0 - w) / 2.0;
    const double a1p = a1 * factor;
    const double a2p = a2 * factor;
    const double c1p = std::sqrt(a1p * a1p + b1 * b1);
    const double c2p = std::sqrt(a2p * a2p + b2 * b2);

    // The hues as unit vectors (a neutral colour has hue 0). Their mean H' is
    // the direction of their sum, T takes its cosine and sine, and dH' the
    // sine of half their difference: only the rotation term forms an angle.
    const double u1a = c1p > 0.0 ? a1p / c1p : 1.0, u1b = c1p > 0.0 ? b1 / c1p : 0.0;
    // With a neutral colour c1p * c2p is 0 and so is dHp, so the hue assumed for it does not
    // affect the result.
    const double u2a = c2p > 0.0 ? a2p / c2p : 1.0, u2b = c2p > 0.0 ? b2 / c2p : 0.0;
    const double ma = u1a + u2a, mb = u1b + u2b;
    const double m = std::sqrt(ma * ma + mb * mb);
    double hMean, cosH, sinH, dHp;
    // m equals 2 cos(dh'/2), so the other branch is taken only within about 0.06 degrees of
    // opposite hues, where the sum has no reliable direction and 1 + cosDh is close to 0.
    if (m > kOppositeHues) {
        cosH = ma / m;
        sinH = mb / m;
        hMean = std::atan2(sinH, cosH) * kDegreesPerRadian;
        if (hMean < 0.0)
            hMean += 360.0;
        // Hues across 0 average above 360 (for the rotation term only).
        if (hMean < 180.0 && ((b1 < 0.0 && a1p > 0.0) || (b2 < 0.0 && a2p > 0.0)))
            hMean += 360.0;
        // sin(dh'/2) from sin dh' and cos dh' of the two hue vectors.
        const double sinDh = u1a * u2b - u1b * u2a;
        const double cosDh = u1a * u2a + u1b * u2b;
        // The quotient equals sin(dh'/2), signed as second minus first. Hues 90 degrees apart give
        // 1 / sqrt(2) = 0.7071, the sine of 45 degrees.
        dHp = 2.0 * std::sqrt(c1p * c2p) * sinDh / std::sqrt(2.0 * (1.0 + cosDh));
    } else {
        // Opposite hues: the mean follows the angles themselves.
        const double h1p = hue2000(a1p, b1);
        const double h2p = hue2000(a2p, b2);
        // Hues of 10 and 190 average to 100. With 10 and 190.02 the gap exceeds 180, so 360 is
        // added before halving and the mean is 280.01.
        hMean = std::fabs(h1p - h2p) <= 180.0 ? (h1p + h2p) / 2.0 : (h1p + h2p + 360.0) / 2.0;
        cosH = degCos(hMean);
        sinH = degSin(hMean);
        double dhp = h2p - h1p;
        if (std::fabs(dhp) > 180.0)
            dhp += h1p >= h2p ? 360.0 : -360.0;
        dHp = 2.0 * std::sqrt(c1p * c2p) * degSin(dhp / 2.0);
    }
    // cos and sin of 2H', 3H' and 4H'.
    const double cos2 = cosH * cosH - sinH * sinH, sin2 = 2.0 * sinH * cosH;
    const double cos3 = cos2 * cosH - sin2 * sinH, sin3 = sin2 * cosH + cos2 * sinH;
    const double cos4 = cos2 * cos2 - sin2 * sin2, sin4 = 2.0 * sin2 * cos2;
    // The brackets are cos(H' - 30), cos(3H' + 6) and cos(4H' - 63), expanded by the addition
    // theorems to avoid further cosine calls.
    const double T = 1.0 - 0.17 * (cosH * kCos30 + sinH * kSin30) + 0.24 * cos2 +
                     0.32 * (cos3 * kCos6 - sin3 * kSin6) - 0.20 * (cos4 * kCos63 + sin4 * kSin63);
    const double dLp = double(float(second.L) - first.L);
    const double dCp = c2p - c1p;
    const double cmp = (c1p + c2p) / 2.0;

    double sl = 1.0;
    // The weight is 1 at a mean L of 50 and grows towards both ends, to about 1.75 at 100.
    // unitLightness holds it at 1.
    if (!unitLightness) {
        const double lm = (L1 + L2) / 2.0 - 50.0;
        sl = 1.0 + 0.015 * lm * lm / std::sqrt(20.0 + lm * lm);
    }
    const double sc = 1.0 + 0.045 * cmp;
    const double sh = 1.0 + 0.015 * cmp * T;
    // The rotation term acts mainly on hues around 275 degrees: there dTheta is 30 and rt is
    // -0.866 * rc, while 25 degrees away dTheta has dropped to about 11.
    const double z = (hMean - 275.0) / 25.0;
    const double dTheta = 30.0 * std::exp(-z * z);
    const double rc = cmp == 0.0 ? 0.0 : 2.0 * std::sqrt(1.0 / (power7(25.0 / cmp) + 1.0));
    const double rt = -degSin(2.0 * dTheta) * rc;

    const double l = dLp / sl;
    const double c = dCp / sc;
    const double h = dHp / sh;
    if (parts != nullptr) {
        // The differences so far are second minus first; the signs are turned so that parts read
        // first minus second, as in DeltaLCH. Because of the rt term, the squares of the parts
        // need not add up to the squared result.
        parts->L = float(-l);
        parts->C = float(-c);
        parts->h = float(-h);
    }
    return float(std::sqrt(l * l + c * c + h * h + rt * c * h));
}

float DeltaE2000L(LABCol first, LABCol second, LCHCol* parts)
{
    return DeltaE2000(first, second, parts, true);
}

float DeltaE_CMC_lc(LABCol reference, LABCol sample, float* dL, float* dC, float* dH, float* dHraw, float l,
                    float c)
{
    const float c1 = chroma(reference);
    const float c2 = chroma(sample);
    const float h1 = roundTripHue(reference);
    const double L1 = reference.L;
    const float sl = L1 < 16.0 ? 0.511f : float(0.040975 * L1 / (1.0 + 0.01765 * L1));
    const float sc = float(0.0638 * c1 / (1.0 + 0.0131 * c1) + 0.638);
    const double c14 = double(c1) * c1 * c1 * c1;
    // f is 0 for a grey reference, which makes sh equal to sc whatever the hue; for strong colours
    // it nears 1 and sh approaches sc * t.
    const float f = float(std::sqrt(c14 / (c14 + 1900.0)));
    float t;
    if (h1 >= 164.0f && h1 < 345.0f)
        t = 0.56f + std::fabs(0.2f * std::cos((h1 + 168.0f) * kRadiansPerDegreeF));
    else
        t = 0.36f + std::fabs(0.4f * std::cos((h1 + 35.0f) * kRadiansPerDegreeF));
    const float sh = sc * (f * t + 1.0f - f);
    const float e76 = cie76(reference, sample);
    const float dl = reference.L - sample.L;
    const float dc = c1 - c2;
    const float hraw = std::sqrt(std::fabs(e76 * e76 - dl * dl - dc * dc));
    const float wl = dl / (l * sl);
    const float wc = dc / (c * sc);
    const float wh = hraw / sh;
    // dL and dC run sample minus reference, opposite to the parts of CIE94 and CIEDE2000. dH and
    // dHraw are roots and carry no sign.
    if (dL != nullptr)
        *dL = (sample.L - reference.L) / l / sl;
    if (dC != nullptr)
        *dC = (c2 - c1) / c / sc;
    if (dH != nullptr)
        *dH = wh;
    if (dHraw != nullptr)
        *dHraw = hraw;
    return std::sqrt(wl * wl + wc * wc + wh * wh);
}

float DeltaE_CMC(LABCol reference, LABCol sample, float* dL, float* dC, float* dH, float* dHraw)
{
    // With l = 2 a lightness difference counts half as much as it would with l = 1.
    return DeltaE_CMC_lc(reference, sample, dL, dC, dH, dHraw, 2.0f, 1.0f);
}

float DeltaE_CMC(LABCol reference, LABCol sample)
{
    return DeltaE_CMC_lc(reference, sample, nullptr, nullptr, nullptr, nullptr, 2.0f, 1.0f);
}

float DeltaE_Hunter(XYZCol first, XYZCol second, XYZCol white)
{
    float L1, a1, b1, L2, a2, b2;
    hunter(first, white, &L1, &a1, &b1);
    hunter(second, white, &L2, &a2, &b2);
    const float dL = L1 - L2, da = a1 - a2, db = b1 - b2;
    return std::sqrt(dL * dL + da * da + db * db);
}

float DeltaE_FMC2(XYZCol first, XYZCol second, float* dCrg, float* dCyb, float* dL, float* dC)
{
    const float p1 = 0.724f * first.X + 0.382f * first.Y - 0.098f * first.Z;
    const float q1 = -0.48f * first.X + 1.37f * first.Y + 0.1276f * first.Z;
    const float s1 = 0.686f * first.Z;
    const float p2 = 0.724f * second.X + 0.382f * second.Y - 0.098f * second.Z;
    const float q2 = -0.48f * second.X + 1.37f * second.Y + 0.1276f * second.Z;
    const float s2 = 0.686f * second.Z;
    const float dp = p2 - p1, dq = q2 - q1, ds = s2 - s1;
    const float pq2 = p1 * p1 + q1 * q1;
    const float a = std::sqrt(1.73056e-5f * pq2 / (1.0f + 2.73f * p1 * p1 * q1 * q1 / (p1 * p1 * p1 * p1 + q1 * q1 * q1 * q1)));
    const float y1 = 0.4489f * first.Y;
    const float b = std::sqrt(3.0976e-4f * (s1 * s1 + y1 * y1));
    // Both scales grow with the cube root of the first colour's Y: at 27, k1 = 0.054 + 0.46 * 3 =
    // 1.434 and k2 is about 0.605.
    const float k1 = 0.054f + 0.46f * std::cbrt(first.Y);
    const float k2 = 0.465f * k1 - 0.062f;
    // rg measures the change across the first colour's direction in p and q, l the change along
    // it. If second has X, Y and Z all 10 percent higher, rg and yb are 0 up to rounding and only
    // l remains. pq2 is a divisor, so first must not be black.
    const float rg = k1 * (q1 * dp - p1 * dq) / (a * std::sqrt(pq2));
    const float yb = k1 * (s1 * (p1 * dp + q1 * dq) / pq2 - ds) / b;
    const float l = k2 * 0.279f * (p1 * dp + q1 * dq) / (a * std::sqrt(pq2));
    if (dCrg != nullptr)
        *dCrg = rg;
    if (dCyb != nullptr)
        *dCyb = yb;
    if (dL != nullptr)
        *dL = l;
    if (dC != nullptr)
        *dC = std::sqrt(rg * rg + yb * yb);
    return std::sqrt(l * l + rg * rg + yb * yb);
}

float DeltaE_FMC2(XYZCol first, XYZCol second)
{
    return DeltaE_FMC2(first, second, nullptr, nullptr, nullptr, nullptr);
}

DeltaE_PairStats DeltaE(G_COLOR* patches, short count)
{
    return pairStats(patches, count, [](const LABCol& p, const LABCol& q) { return cie76(p, q); });
}

DeltaE_PairStats DeltaE96(G_COLOR* patches, short count)
{
    return pairStats(patches, count, [](const LABCol& p, const LABCol& q) { return cie94(p, q, nullptr); });
}

DeltaE_PairStats DeltaE_CMC(G_COLOR* patches, short count)
{
    // The lambda is needed because DeltaE_CMC is overloaded, and its bare name could not be
    // deduced as a template argument.
    return pairStats(patches, count, [](const LABCol& p, const LABCol& q) { return DeltaE_CMC(p, q); });
}

float DeltaSp(SPECTRUM* first, SPECTRUM* second)
{
    if (first->step <= 0 || first->end < first->start)
        return 0.0f;
    // Both ends count: 380 to 730 in steps of 10 gives 36 values. The layout is read from first
    // alone, so second must share its start and step. The cap keeps k inside the values array.
    int n = (first->end - first->start) / first->step + 1;
    if (n > kMaxSpectralValues)
        n = kMaxSpectralValues;
    float sum = 0.0f;
    for (int k = 0; k < n; ++k)
        sum += float(std::fabs(first->values[k] - second->values[k]));
    return sum / float(n);
}

float DeltaE(float* first, float* second, float* parts)
{
    LCHCol lch;
    // The address of the local lch selects the LCHCol* overload; parts itself may be null, since
    // copyParts checks it.
    const float e = DeltaE(labOf(first), labOf(second), &lch);
    copyParts(lch, parts);
    return e;
}

float DeltaE96(float* first, float* second, float* parts)
{
    LCHCol lch;
    const float e = DeltaE96(labOf(first), labOf(second), &lch);
    copyParts(lch, parts);
    return e;
}

float DeltaE2000(float* first, float* second, float* parts)
{
    LCHCol lch;
    const float e = DeltaE2000(labOf(first), labOf(second), &lch, false);
    copyParts(lch, parts);
    return e;
}

float DeltaE2000L(float* first, float* second, float* parts)
{
    LCHCol lch;
    const float e = DeltaE2000L(labOf(first), labOf(second), &lch);
    copyParts(lch, parts);
    return e;
}
