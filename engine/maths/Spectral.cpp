#include "Spectral.h"

#include <cmath>

#include "ColorConversions.h"
#include "Curves.h"
#include "SysBeep.h"

namespace {

const short kBeepTicks = 1;
const long kMidpointCurveLength = 65536;
const double kMidpointCurveScale = 655.35;   // 16-bit table units per curve y unit

// Number of values a spectrum holds, or 0 when its range, step or size is unusable.
int valueCount(int start, int end, int step)
{
    if (step <= 0 || end < start)
        return 0;
    const long count = (long(end) - long(start)) / step + 1;
    return count <= kMaxSpectralValues ? int(count) : 0;
}

int valueCount(const SPECTRUM& s)
{
    return valueCount(s.start, s.end, s.step);
}

// Entry of a null-ended table, or null when the index passes its end.
template <typename T>
T* tableEntry(T** table, short index)
{
    if (table == nullptr || index < 0)
        return nullptr;
    for (short i = 0; i < index; ++i)
        if (table[i] == nullptr)
            return nullptr;
    return table[index];
}

// One sampled grid walked by wavelength.
struct Grid {
    int start;
    int end;
    int step;
    int count;

    // Index of the sample at wavelength w, or -1 when w is not on the grid.
    int indexAt(long w) const
    {
        if (w < start || w > end || (w - start) % step != 0)
            return -1;
        const long i = (w - start) / step;
        return i < count ? int(i) : -1;
    }
};

bool stepsPair(int a, int b)
{
    return a == b || a == 2 * b || b == 2 * a;
}

// Illuminant factor source of the weighted sum.
struct Weighting {
    enum Kind { None, Table, Spectrum } kind = None;
    const ILLUM_COEFFS* table = nullptr;
    const SPECTRUM* spectrum = nullptr;
    double divisor = 1.0;   // factor = value / divisor
};

// The weighted sum over spectrum, observer and illuminant grids. Returns false
// (output zero) when the steps cannot be paired.
bool weightedSum(const SPECTRUM& spd, const XYZ_COEFFS& obs, const Weighting& weight, XYZCol* xyz)
{
    xyz->X = xyz->Y = xyz->Z = 0.0f;
    const int specCount = valueCount(spd);
    if (specCount == 0 || obs.step <= 0 || obs.end < obs.start || obs.coeffs == nullptr)
        return false;
    if (!stepsPair(spd.step, obs.step))
        return false;
    const Grid specGrid = {spd.start, spd.end, spd.step, specCount};
    const Grid obsGrid = {obs.start, obs.end, obs.step, (obs.end - obs.start) / obs.step + 1};
    Grid illGrid = {0, 0, 1, 0};
    if (weight.kind == Weighting::Table) {
        const ILLUM_COEFFS& t = *weight.table;
        if (t.step <= 0 || t.end < t.start || t.coeffs == nullptr || !stepsPair(t.step, obs.step))
            return false;
        illGrid = {t.start, t.end, t.step, (t.end - t.start) / t.step + 1};
    } else if (weight.kind == Weighting::Spectrum) {
        const SPECTRUM& s = *weight.spectrum;
        const int n = valueCount(s);
        if (n == 0 || !stepsPair(s.step, obs.step) || weight.divisor == 0.0)
            return false;
        illGrid = {s.start, s.end, s.step, n};
    }

    // The walk runs from the smallest start in steps of the largest step; only
    // wavelengths inside every grid count, so it is entered where they overlap.
    long first = spd.start < obs.start ? spd.start : obs.start;
    long overlapStart = spd.start > obs.start ? spd.start : obs.start;
    long overlapEnd = spd.end < obs.end ? spd.end : obs.end;
    long walk = spd.step > obs.step ? spd.step : obs.step;
    if (weight.kind != Weighting::None) {
        first = illGrid.start < first ? illGrid.start : first;
        overlapStart = illGrid.start > overlapStart ? illGrid.start : overlapStart;
        overlapEnd = illGrid.end < overlapEnd ? illGrid.end : overlapEnd;
        walk = illGrid.step > walk ? illGrid.step : walk;
    }
    const long firstInside = first + (overlapStart - first + walk - 1) / walk * walk;

    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    for (long w = firstInside; w <= overlapEnd; w += walk) {
        const int si = specGrid.indexAt(w);
        const int oi = obsGrid.indexAt(w);
        if (si < 0 || oi < 0)
            continue;
        double f = 1.0;
        if (weight.kind != Weighting::None) {
            const int ii = illGrid.indexAt(w);
            if (ii < 0)
                continue;
            const double v = weight.kind == Weighting::Table ? double(weight.table->coeffs[ii])
                                                             : weight.spectrum->values[ii];
            f = v / weight.divisor;
        }
        const float* cmf = obs.coeffs + 3 * oi;
        const double v = spd.values[si];
        X = float(X + double(cmf[0]) * f * v);
        Y = float(Y + double(cmf[1]) * f * v);
        Z = float(Z + double(cmf[2]) * f * v);
        sx += cmf[0];
        sy += cmf[1];
        sz += cmf[2];
    }
    xyz->X = sx != 0.0f ? X / sx : 0.0f;
    xyz->Y = sy != 0.0f ? Y / sy : 0.0f;
    xyz->Z = sz != 0.0f ? Z / sz : 0.0f;
    return true;
}

// Linear midpoints: halves the step in place. False when the step is not
// `fromStep` or the result would not fit.
bool linearMidpoints(SPECTRUM* spd, int fromStep)
{
    const int n = valueCount(*spd);
    if (spd->step != fromStep || n == 0 || 2 * n - 1 > kMaxSpectralValues)
        return false;
    SPECTRUM out = *spd;
    out.step = fromStep / 2;
    for (int k = 0; k < n; ++k) {
        out.values[2 * k] = spd->values[k];
        if (k + 1 < n)
            out.values[2 * k + 1] = (spd->values[k] + spd->values[k + 1]) / 2.0;
    }
    *spd = out;
    return true;
}

enum MidpointResult { kMidpointsDone, kMidpointsRefused };

// The midpoint curve is the control-point curve of Curves (65536 entries, points
// at x = 100 k / (n - 1), y = value / 2, table units 655.35 per y unit). Its
// control-point pass samples each segment as a cubic Bezier at parameter steps
// of kBezierStep and writes entry k as the mean of the entry before and the
// samples that fell on k. Only the entries at segment midpoints are wanted, so
// each is followed from a little before it instead of tabulating the curve.
const float kBezierStep = 0.00001f;           // the curve's parameter step at 65536 entries
const int kBezierStepCapacity = 110000;       // parameter values in [0, 1.01]: about 101000
// Spectrum values up to this size keep every sum far inside float range; others
// take the tabulated curve.
const double kDirectMidpointLimit = 1.0e6;
// Bits by which the unknown mean before the first followed entry must have faded.
const double kFadeBits = 64.0;

// The parameter values of one segment's sampling, summed in float as the curve sums them.
struct BezierSteps {
    int count = 0;
    float t[kBezierStepCapacity];

    BezierSteps()
    {
        for (float v = 0.0f; v <= 1.01f && count < kBezierStepCapacity; v += kBezierStep)
            t[count++] = v;
    }
};

const BezierSteps& bezierSteps()
{
    static const BezierSteps steps;
    return steps;
}

// One segment of the control-point curve, in table units.
struct BezierSegment {
    float x0, y0, c1x, c1y, c2x, c2y, x3, y3;

    // Sample at parameter t, evaluated as the curve evaluates it.
    float at(float t, float* yt) const
    {
        const float u = 1.0f - t;
        const float b0 = u * u * u, b1 = 3.0f * t * u * u, b2 = 3.0f * t * t * u, b3 = t * t * t;
        const float xt = b0 * x0 + b1 * c1x + b2 * c2x + b3 * x3;
        *yt = b0 * y0 + b1 * c1y + b2 * c2y + b3 * y3;
        return xt;
    }
};

// Table value of entry `entry` inside segment g: the running means are followed
// from far enough before it that the unknown mean they start from has faded out
// of the float sums.
float bezierEntry(const BezierSegment& g, long entry)
{
    const BezierSteps& steps = bezierSteps();
    float y;
    // First sample past the entry: x rises with t over the whole segment.
    int lo = 0;
    int hi = steps.count - 1;
    const float edge = float(entry) + 0.5f;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (g.at(steps.t[mid], &y) > edge)
            hi = mid;
        else
            lo = mid + 1;
    }
    // Samples an entry gets where x rises fastest (dx/dt = 1.125 (x3 - x0)), and
    // the samples needed for kFadeBits: a mean over p samples fades by log2(p).
    const double span = double(g.x3) - double(g.x0);
    const double perEntry = span > 0.0 ? 1.0 / (1.125 * span * double(kBezierStep)) : 2.0;
    const double p = perEntry > 2.0 ? perEntry : 2.0;
    const int follow = int(kFadeBits * p / std::log2(p)) + 64;
    int j = lo - follow;
    if (j < 0)
        j = 0;
    const float x = g.at(steps.t[j], &y);
    long k = long(std::ceil(double(x) - 0.5));
    float sum = y;
    long count = 1;
    for (++j; j < steps.count; ++j) {
        const float xt = g.at(steps.t[j], &y);
        if (xt > float(k) + 0.5f) {
            const float v = sum / float(count);
            if (k == entry)
                return v;
            ++k;
            sum = v;
            count = 1;
        } else {
            ++count;
            sum += y;
        }
    }
    return sum / float(count);
}

// 16-bit table value as the curve stores it.
unsigned short table16(float entry)
{
    double v = entry;
    if (v < 0.0)
        v = 0.0;
    if (v > double(kMidpointCurveLength - 1))
        v = double(kMidpointCurveLength - 1);
    v = std::round(v);
    if (!(v > 0.0))
        return 0;
    return v >= 65535.0 ? 65535 : static_cast<unsigned short>(v);
}

// Midpoint values (n - 1 of them) straight from the curve's segments; false when
// a value lies beyond kDirectMidpointLimit or is not a number.
bool directMidpoints(const SPECTRUM& spd, int n, double* mid)
{
    for (int k = 0; k < n; ++k)
        if (!(std::fabs(spd.values[k]) <= kDirectMidpointLimit))
            return false;
    // Points in table units, as the curve scales them.
    const long last = kMidpointCurveLength - 1;
    const float yScale = float(last) / 100.0f;
    float X[kMaxCurvePoints];
    float Y[kMaxCurvePoints];
    for (int k = 0; k < n; ++k) {
        const float mx = float(100.0 * k / (n - 1));
        const float my = float(spd.values[k] / 2.0);
        const float yy = float(my * 100.0 / 100.0 + 0.0);
        X[k] = mx * float(last) / 100.0f;
        Y[k] = (yy + 0.0f) * yScale + 0.0f;
    }
    for (int s = 0; s + 1 < n; ++s) {
        BezierSegment g;
        g.x0 = X[s];
        g.y0 = Y[s];
        g.x3 = X[s + 1];
        g.y3 = Y[s + 1];
        const float xm = s > 0 ? X[s - 1] : g.x0;
        const float ym = s > 0 ? Y[s - 1] : g.y0;
        const float xn = s + 2 < n ? X[s + 2] : g.x3;
        const float yn = s + 2 < n ? Y[s + 2] : g.y3;
        g.c1x = g.x0 + 0.25f * (g.x3 - g.x0);
        g.c1y = g.x3 == xm ? g.y0 : g.y0 + (g.y3 - ym) * (g.c1x - g.x0) / (g.x3 - xm);
        g.c2x = g.x0 + 0.75f * (g.x3 - g.x0);
        g.c2y = xn == g.x0 ? g.y3 : g.y3 - (yn - g.y0) * (g.x3 - g.c2x) / (xn - g.x0);
        const long entry = (s * last / (n - 1) + (s + 1) * last / (n - 1)) / 2;
        mid[s] = table16(bezierEntry(g, entry)) / kMidpointCurveScale * 2.0;
    }
    return true;
}

// Midpoint values through the tabulated curve. kResultOK, or -108 without memory.
short tabulatedMidpoints(const SPECTRUM& spd, int n, double* mid)
{
    short err = kResultOK;
    Curves curve(kMidpointCurveLength, &err);
    if (err != kResultOK)
        return err;
    for (int k = 0; k < n; ++k) {
        curve.mX[k] = float(100.0 * k / (n - 1));
        curve.mY[k] = float(spd.values[k] / 2.0);
    }
    curve.mNumPoints = short(n);
    curve.mCompute();
    const long last = kMidpointCurveLength - 1;
    for (int k = 0; k + 1 < n; ++k) {
        const long i = (k * last / (n - 1) + (k + 1) * last / (n - 1)) / 2;
        mid[k] = curve.mTable16[i] / kMidpointCurveScale * 2.0;
    }
    return kResultOK;
}

// Curve midpoints: the values stay, and between each pair goes the curve's value.
short curveMidpoints(SPECTRUM* spd, int fromStep, MidpointResult* outcome)
{
    *outcome = kMidpointsRefused;
    const int n = valueCount(*spd);
    if (spd->step != fromStep || n == 0 || 2 * n - 1 > kMaxSpectralValues || n > kMaxCurvePoints)
        return kResultOK;
    SPECTRUM out = *spd;
    out.step = fromStep / 2;
    if (n == 1) {
        *spd = out;
        *outcome = kMidpointsDone;
        return kResultOK;
    }
    double mid[kMaxCurvePoints];
    if (!directMidpoints(*spd, n, mid)) {
        const short err = tabulatedMidpoints(*spd, n, mid);
        if (err != kResultOK)
            return err;
    }
    for (int k = 0; k < n; ++k) {
        out.values[2 * k] = spd->values[k];
        if (k + 1 < n)
            out.values[2 * k + 1] = mid[k];
    }
    *spd = out;
    *outcome = kMidpointsDone;
    return kResultOK;
}

// Brings a copy to 5 nm: 20 nm by curve midpoints, then 10 nm by linear ones.
// False when a step refuses (the result would not fit, or no memory).
bool to5nm(SPECTRUM* spd)
{
    if (spd->step == 20) {
        MidpointResult outcome;
        if (curveMidpoints(spd, 20, &outcome) != kResultOK || outcome != kMidpointsDone)
            return false;
    }
    if (spd->step == 10)
        return linearMidpoints(spd, 10);
    return true;
}

// Range extension to [start, end] at the spectrum's own step, repeating edge values.
bool expandRange(SPECTRUM* spd, int start, int end)
{
    const int n = valueCount(*spd);
    if (n == 0)
        return false;
    const int newStart = start < spd->start ? start : spd->start;
    const int newEnd = end > spd->end ? end : spd->end;
    const int count = valueCount(newStart, newEnd, spd->step);
    if (count == 0)
        return false;
    SPECTRUM out = *spd;
    out.start = newStart;
    out.end = newEnd;
    for (int k = 0; k < count; ++k) {
        const long w = newStart + long(k) * spd->step;
        long i = (w - spd->start) / spd->step;
        if (w < spd->start)
            i = 0;
        else if (i >= n)
            i = n - 1;
        out.values[k] = spd->values[i];
    }
    *spd = out;
    return true;
}

// XYZ under an illuminant spectrum; also gives the illuminant's white scaled to Y = 100.
bool illuminantSum(const SPECTRUM& sample, const SPECTRUM& illuminant, const XYZ_COEFFS& obs,
                   XYZCol* xyz, XYZCol* white)
{
    xyz->X = xyz->Y = xyz->Z = 0.0f;
    SPECTRUM spd = sample;
    SPECTRUM ill = illuminant;
    if (!to5nm(&spd))
        return false;
    if (ill.step == 10 && !linearMidpoints(&ill, 10))
        return false;
    XYZCol w;
    if (!weightedSum(ill, obs, Weighting(), &w) || w.Y == 0.0f)
        return false;
    Weighting weight;
    weight.kind = Weighting::Spectrum;
    weight.spectrum = &ill;
    weight.divisor = w.Y;
    if (!weightedSum(spd, obs, weight, xyz))
        return false;
    white->X = 100.0f * w.X / w.Y;
    white->Y = 100.0f;
    white->Z = 100.0f * w.Z / w.Y;
    return true;
}

// The sample extended over the observer's range when the observer starts first.
bool extendedSample(const SPECTRUM& sample, const XYZ_COEFFS& obs, SPECTRUM* out)
{
    *out = sample;
    if (obs.start < sample.start)
        return expandRange(out, obs.start, obs.end);
    return true;
}

} // namespace

short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, XYZ_COEFFS** observers, short observer)
{
    const XYZ_COEFFS* obs = tableEntry(observers, observer);
    if (obs == nullptr) {
        xyz->X = xyz->Y = xyz->Z = 0.0f;
        return kResultBadIndex;
    }
    return weightedSum(*spd, *obs, Weighting(), xyz) ? kResultOK : kResultBadSpace;
}

short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, ILLUM_COEFFS** illuminants, short illuminant,
                   XYZ_COEFFS** observers, short observer)
{
    const ILLUM_COEFFS* ill = tableEntry(illuminants, illuminant);
    if (ill == nullptr)
        return kResultBadIndex;
    xyz->X = xyz->Y = xyz->Z = 0.0f;
    const XYZ_COEFFS* obs = tableEntry(observers, observer);
    SPECTRUM copy = *spd;
    if (obs == nullptr || !to5nm(&copy))
        return kResultBadSpace;
    Weighting weight;
    weight.kind = Weighting::Table;
    weight.table = ill;
    weight.divisor = 100.0;
    return weightedSum(copy, *obs, weight, xyz) ? kResultOK : kResultBadSpace;
}

short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz)
{
    return Spectral2XYZ(spd, xyz, Illuminants, kIlluminantD50, Observers, kObserver2);
}

short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, ILLUM_COEFFS** illuminants, short illuminant,
                   XYZ_COEFFS** observers, short observer, bool ownStep)
{
    ILLUM_COEFFS* ill = tableEntry(illuminants, illuminant);
    if (ill == nullptr)
        return kResultBadIndex;
    if (!ownStep) {
        SPECTRUM illSpec = {};
        Illu2Spectral(ill, &illSpec);
        if (valueCount(illSpec) == 0) {
            xyz->X = xyz->Y = xyz->Z = 0.0f;
            return kResultBadSpace;
        }
        return Spectral2XYZ(spd, xyz, &illSpec, observers, observer);
    }
    xyz->X = xyz->Y = xyz->Z = 0.0f;
    const XYZ_COEFFS* obs = tableEntry(observers, observer);
    SPECTRUM copy = *spd;
    if (obs == nullptr)
        return kResultBadIndex;
    if (copy.step == 20) {
        MidpointResult outcome;
        if (curveMidpoints(&copy, 20, &outcome) != kResultOK || outcome != kMidpointsDone)
            return kResultBadSpace;
    }
    Weighting weight;
    weight.kind = Weighting::Table;
    weight.table = ill;
    weight.divisor = 100.0;
    return weightedSum(copy, *obs, weight, xyz) ? kResultOK : kResultBadSpace;
}

short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, bool ownStep)
{
    return Spectral2XYZ(spd, xyz, Illuminants, kIlluminantD50, Observers, kObserver2, ownStep);
}

short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, SPECTRUM* illuminant, XYZ_COEFFS** observers,
                   short observer)
{
    xyz->X = xyz->Y = xyz->Z = 0.0f;
    const XYZ_COEFFS* obs = tableEntry(observers, observer);
    if (obs == nullptr || illuminant == nullptr)
        return kResultBadIndex;
    XYZCol white;
    return illuminantSum(*spd, *illuminant, *obs, xyz, &white) ? kResultOK : kResultBadSpace;
}

short Spectral2XYZLAB(SPECTRUM* spd, XYZCol* xyz, LABCol* lab, SPECTRUM* illuminant,
                      XYZ_COEFFS** observers, short observer)
{
    xyz->X = xyz->Y = xyz->Z = 0.0f;
    const XYZ_COEFFS* obs = tableEntry(observers, observer);
    if (obs == nullptr || illuminant == nullptr)
        return kResultBadIndex;
    SPECTRUM sample;
    XYZCol white;
    if (!extendedSample(*spd, *obs, &sample) || !illuminantSum(sample, *illuminant, *obs, xyz, &white))
        return kResultBadSpace;
    XYZ2Lab(xyz, lab, &white);
    return kResultOK;
}

short Spectral2XYZLAB(SPECTRUM* spd, XYZCol* xyz, LABCol* lab, SPECTRUM* illuminant)
{
    return Spectral2XYZLAB(spd, xyz, lab, illuminant, Observers, kObserver2);
}

short Spectral2XYZLAB(SPECTRUM* spd, XYZCol* xyz, LABCol* lab)
{
    SPECTRUM d50 = {};
    Illu2Spectral(&IlluminantD50, &d50);
    return Spectral2XYZLAB(spd, xyz, lab, &d50, Observers, kObserver2);
}

short Spectral2XYZHunterLAB(SPECTRUM* spd, XYZCol* xyz, LABCol* lab, SPECTRUM* illuminant,
                            XYZ_COEFFS** observers, short observer)
{
    xyz->X = xyz->Y = xyz->Z = 0.0f;
    const XYZ_COEFFS* obs = tableEntry(observers, observer);
    if (obs == nullptr || illuminant == nullptr)
        return kResultBadIndex;
    SPECTRUM sample;
    XYZCol white;
    if (!extendedSample(*spd, *obs, &sample) || !illuminantSum(sample, *illuminant, *obs, xyz, &white))
        return kResultBadSpace;
    XYZ2HunterLab(xyz, lab, &white);
    return kResultOK;
}

short Spectral2XYZ(float* values, XYZCol* xyz, short /*unused*/)
{
    double X = 0.0, Y = 0.0, Z = 0.0;
    for (int i = 0; i < kWeightRows; ++i) {
        X += double(values[i]) * Ill_D50_2deg_400_700[i][0];
        Y += double(values[i]) * Ill_D50_2deg_400_700[i][1];
        Z += double(values[i]) * Ill_D50_2deg_400_700[i][2];
    }
    xyz->X = float(X / 100000.0);
    xyz->Y = float(Y / 100000.0);
    xyz->Z = float(Z / 100000.0);
    return kResultOK;
}

void Spectral20toSpectral10(SPECTRUM* spd)
{
    if (!linearMidpoints(spd, 20))
        SysBeep(kBeepTicks);
}

void Spectral10toSpectral5(SPECTRUM* spd)
{
    if (!linearMidpoints(spd, 10))
        SysBeep(kBeepTicks);
}

short Spectral20toSpectral10c(SPECTRUM* spd)
{
    MidpointResult outcome;
    const short err = curveMidpoints(spd, 20, &outcome);
    if (err == kResultOK && outcome != kMidpointsDone)
        SysBeep(kBeepTicks);
    return err;
}

short Spectral10toSpectral5c(SPECTRUM* spd)
{
    MidpointResult outcome;
    const short err = curveMidpoints(spd, 10, &outcome);
    if (err == kResultOK && outcome != kMidpointsDone)
        SysBeep(kBeepTicks);
    return err;
}

void SpectralExpand(SPECTRUM* spd, short start, short end, short /*unused*/)
{
    if (!expandRange(spd, start, end))
        SysBeep(kBeepTicks);
}

void Spectral2Spectral(SPECTRUM* spd, short start, short end, short step)
{
    const int oldCount = valueCount(*spd);
    if (oldCount == 0 || step <= 0 || step / spd->step < 1)
        return;
    const int count = valueCount(start, end, step);
    if (count == 0) {
        // The new range would not fit a SPECTRUM.
        SysBeep(kBeepTicks);
        return;
    }
    const Grid old = {spd->start, spd->end, spd->step, oldCount};
    SPECTRUM out = *spd;
    out.start = start;
    out.end = end;
    out.step = step;
    for (int k = 0; k < count; ++k) {
        const int i = old.indexAt(long(start) + long(k) * step);
        out.values[k] = i >= 0 ? spd->values[i] : 0.0;
    }
    *spd = out;
}

void Illu2Spectral(ILLUM_COEFFS* illuminant, SPECTRUM* spd)
{
    const int count = valueCount(illuminant->start, illuminant->end, illuminant->step);
    if (count == 0 || illuminant->coeffs == nullptr) {
        SysBeep(kBeepTicks);
        return;
    }
    spd->start = illuminant->start;
    spd->end = illuminant->end;
    spd->step = illuminant->step;
    for (int k = 0; k < count; ++k)
        spd->values[k] = illuminant->coeffs[k];
}
