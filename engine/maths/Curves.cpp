/*
 * Turns a gamma value or a set of control points into lookup tables, and copies, inverts and flips
 * them. Construction runs mInit, which sets identity points, allocates both tables and calls
 * mCompute. That fills the float table first, from a ramp or from Bezier segments; computeTable16
 * then derives the 16-bit table by clamping, an optional gamma and rounding. New points reach the
 * tables through mControls or a further mCompute. InvertCurves and FlipCurves change the 16-bit
 * entries directly, without recomputing.
 */
#include "Curves.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ColorRecords.h"
#include "SysBeep.h"

namespace {

const float kUnsetEntry = -999999.0f;
const float kUnsetLimit = -99999.0f;
const long kFlipScratchEntries = 65536;
const float kTable16Max = 65535.0f;
const short kBeepTicks = 1;

// Identity curve of mInit.
const float kDefaultPoints[] = {0.0f, 25.0f, 50.0f, 75.0f, 100.0f};
const short kDefaultPointCount = 5;

// Bezier sampling step by table length.
float controlPointStep(long length)
{
    // The segment loop in computeControlPoints fills at most one entry per sample, so a segment
    // needs more samples than entries: 0.001 gives about 1000 for a table of 256, and 65536
    // entries need 0.00001, about 100000.
    if (length < 257)
        return 0.001f;
    if (length < 4097)
        return 0.0001f;
    return 0.00001f;
}

// Whole part (towards zero) of v, kept inside [lo, hi] so that points outside
// the range never give an index outside the table.
long wholePart(double v, long lo, long hi)
{
    // The negated comparison also sends NaN to lo; converting NaN or a value too large for long
    // would be undefined.
    if (!(v > double(lo)))
        return lo;
    if (v >= double(hi))
        return hi;
    return long(v);
}

unsigned short toTable16(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= kTable16Max)
        return 65535;
    return static_cast<unsigned short>(v);
}

short clampPointCount(long n)
{
    if (n < 0)
        return 0;
    return short(n > kMaxCurvePoints ? kMaxCurvePoints : n);
}

} // namespace

// Both pointers must be null before mInit runs, since it starts by freeing whatever they hold.
Curves::Curves(long length, short* err)
    : mGamma(-1.0f), mType(0), mLength(length), mNumPoints(0), mTableMax(float(length - 1)),
      mTable16(nullptr), mTable(nullptr)
{
    *err = mInit();
}

Curves::Curves(short type, float gamma, long length, short* err)
    : mGamma(gamma), mType(type), mLength(length), mNumPoints(0), mTableMax(float(length - 1)),
      mTable16(nullptr), mTable(nullptr)
{
    *err = mInit();
}

Curves::Curves(short type, float gamma, long length, long tableMax, short* err)
    : mGamma(gamma), mType(type), mLength(length), mNumPoints(0), mTableMax(float(tableMax)),
      mTable16(nullptr), mTable(nullptr)
{
    *err = mInit();
}

Curves::~Curves()
{
    mDispose();
}

void Curves::mDispose()
{
    free(mTable16);
    mTable16 = nullptr;
    free(mTable);
    mTable = nullptr;
}

// A length below 1 is reported as lack of memory too. If the second allocation fails, mTable stays
// set until mDispose frees it, and mCompute does nothing meanwhile.
short Curves::allocateTables(long length)
{
    if (length < 1)
        return kResultOutOfMemory;
    mTable = static_cast<float*>(malloc(sizeof(float) * size_t(length)));
    if (mTable == nullptr)
        return kResultOutOfMemory;
    mTable16 = static_cast<unsigned short*>(malloc(sizeof(unsigned short) * size_t(length)));
    if (mTable16 == nullptr)
        return kResultOutOfMemory;
    return kResultOK;
}

short Curves::mInit()
{
    mDispose();
    memset(mX, 0, sizeof(mX));
    memset(mY, 0, sizeof(mY));
    for (short k = 0; k < kDefaultPointCount; ++k) {
        mX[k] = kDefaultPoints[k];
        mY[k] = kDefaultPoints[k];
    }
    mNumPoints = kDefaultPointCount;
    mXMin = 0.0f;
    mXMax = 100.0f;
    mYMin = 0.0f;
    mYMax = 100.0f;
    mOutMin = 0.0f;
    mOutMax = 100.0f;
    mTableMin = 0.0f;
    const short err = allocateTables(mLength);
    if (err != kResultOK)
        return err;
    mCompute();
    return kResultOK;
}

void Curves::mCompute()
{
    if (mTable == nullptr || mTable16 == nullptr)
        return;
    // Type 1 is a straight ramp up to mTableMax and ignores the points; the other types follow
    // them. Only type 0 skips the gamma. A single entry divides by 1, not 0.
    if (mType == 1) {
        const double last = mLength > 1 ? double(mLength - 1) : 1.0;
        for (long i = 0; i < mLength; ++i)
            mTable[i] = float(i / last * mTableMax);
    } else {
        computeControlPoints();
    }
    computeTable16(mType != 0);
}

void Curves::mCompute(bool global)
{
    mCompute();
    if (global && mTable != nullptr && mTable16 != nullptr)
        computeGlobal();
}

void Curves::computeControlPoints()
{
    if (mType == 0)
        mGamma = -1.0f;
    const short n = clampPointCount(mNumPoints);
    const float dt = controlPointStep(mLength);
    const long last = mLength - 1;

    float yy[kMaxCurvePoints];
    float X[kMaxCurvePoints];
    float Y[kMaxCurvePoints];
    const float yScale = (mTableMax - mTableMin) / (mYMax - mYMin);
    for (short k = 0; k < n; ++k) {
        // Percent becomes output range and then table units, while x becomes a fractional index.
        // With 256 entries, mTableMax 255 and mInit's ranges, (25, 25) lands at index 63.75 with
        // value 63.75.
        yy[k] = float(mY[k] * (double(mOutMax) - mOutMin) / 100.0 + mOutMin);
        X[k] = mX[k] * float(last) / (mXMax - mXMin);
        Y[k] = (yy[k] + mYMin) * yScale + mTableMin;
    }
    for (long i = 0; i < mLength; ++i)
        mTable[i] = kUnsetEntry;
    if (n < 1)
        return;

    // Flat start up to the first point.
    const long k0 = wholePart(X[0], -1, mLength);
    if (k0 >= 0) {
        const float start = mTableMin + float(wholePart(double(mYMin) + yy[0], -1000000, 1000000)) * yScale;
        for (long i = 0; i <= k0 && i < mLength; ++i)
            mTable[i] = start;
    }
    if (n < 2)
        return;

    // k is the next entry to fill and only grows across the segments, so points should come in
    // rising x.
    long k = k0;
    for (short s = 0; s + 1 < n; ++s) {
        const float x0 = X[s], y0 = Y[s], x3 = X[s + 1], y3 = Y[s + 1];
        const float xm = s > 0 ? X[s - 1] : x0;
        const float ym = s > 0 ? Y[s - 1] : y0;
        const float xn = s + 2 < n ? X[s + 2] : x3;
        const float yn = s + 2 < n ? Y[s + 2] : y3;
        // The slope at each point is taken between its two neighbours, (y3 - ym) / (x3 - xm) at
        // the start, so adjoining segments share it and meet without a kink. An end point stands
        // in for its absent neighbour. Equal x values give a flat slope and avoid a division by
        // zero.
        const float c1x = x0 + 0.25f * (x3 - x0);
        const float c1y = x3 == xm ? y0 : y0 + (y3 - ym) * (c1x - x0) / (x3 - xm);
        const float c2x = x0 + 0.75f * (x3 - x0);
        const float c2y = xn == x0 ? y3 : y3 - (yn - y0) * (x3 - c2x) / (xn - x0);
        float sum = 0.0f;
        long count = 0;
        // t runs a little past 1 because the summed float steps may miss it, and the last entries
        // must still be passed.
        for (float t = 0.0f; t <= 1.01f; t += dt) {
            const float u = 1.0f - t;
            const float b0 = u * u * u, b1 = 3.0f * t * u * u, b2 = 3.0f * t * t * u, b3 = t * t * t;
            const float xt = b0 * x0 + b1 * c1x + b2 * c2x + b3 * x3;
            const float yt = b0 * y0 + b1 * c1y + b2 * c2y + b3 * y3;
            if (xt > float(k) + 0.5f) {
                // Entry k takes the mean of the samples up to k + 0.5, including the mean carried
                // over from the entry before.
                const float v = count > 0 ? sum / float(count) : yt;
                if (k < mLength) {
                    if (k >= 0)
                        mTable[k] = v;
                    ++k;
                }
                sum = v;
                count = 1;
            } else {
                ++count;
                sum += yt;
            }
        }
    }
    // Flat end from the last point.
    for (long i = wholePart(X[n - 1], 0, mLength); i < mLength; ++i)
        mTable[i] = Y[n - 1];
}

void Curves::computeTable16(bool withGamma)
{
    for (long i = 0; i < mLength; ++i) {
        double v = mTable[i];
        // Only the 16-bit entry is clamped and bent by the gamma; mTable keeps the plain curve.
        // With mTableMax 255 and gamma 2, 128 becomes (128 / 255)^2 * 255 = 64.25, stored as 64.
        if (v < mTableMin)
            v = mTableMin;
        if (v > mTableMax)
            v = mTableMax;
        if (withGamma)
            v = std::pow(v / mTableMax, double(mGamma)) * mTableMax;
        mTable16[i] = toTable16(std::round(v));
    }
}

// Evaluates one polynomial of degree n - 1 in Bernstein form, so inner points pull the curve
// without having to lie on it. The gamma is left out.
void Curves::computeGlobal()
{
    mGamma = -1.0f;
    for (long i = 0; i < mLength; ++i)
        mTable[i] = kUnsetEntry;
    const short n = clampPointCount(mNumPoints);
    if (n >= 1) {
        const int m = n - 1;
        double binom[kMaxCurvePoints];
        binom[0] = 1.0;
        for (int j = 1; j <= m; ++j)
            binom[j] = binom[j - 1] * (m - j + 1) / j;
        const float dt = mLength < 4097 ? 0.0001f : 0.00001f;
        const double yScale = (double(mTableMax) - mTableMin) / (double(mYMax) - mYMin);
        for (float t = 0.0f; t <= 1.01f; t += dt) {
            double x = 0.0, y = 0.0;
            for (int j = 0; j <= m; ++j) {
                const double w = binom[j] * std::pow(double(t), j) * std::pow(1.0 - t, m - j);
                x += w * mX[j];
                y += w * mY[j];
            }
            const long idx = wholePart((mLength - 1) * x / (double(mXMax) - mXMin), 0, mLength - 1);
            mTable[idx] = float((y + mYMin) * yScale + mTableMin);
        }
    }
    // Steep stretches can step over entries. Each one left unset sounds a beep and is clamped to
    // mTableMin in the 16-bit table.
    for (long i = 0; i < mLength; ++i)
        if (mTable[i] < kUnsetLimit)
            SysBeep(kBeepTicks);
    computeTable16(false);
}

void Curves::mControls(float* x, float* y, short count)
{
    const short n = clampPointCount(count);
    for (short k = 0; k < n; ++k) {
        mX[k] = x[k];
        mY[k] = y[k];
    }
    mNumPoints = n;
    mCompute();
}

short Curves::mCopy(Curves* dst)
{
    if (dst == this)
        return kResultOK;
    // Both new tables are obtained before the old ones go, so a failure leaves dst untouched. A
    // longer dst keeps its buffers but takes the smaller mLength, so a later copy of a longer
    // curve allocates again.
    if (dst->mLength < mLength || dst->mTable == nullptr || dst->mTable16 == nullptr) {
        float* table = static_cast<float*>(malloc(sizeof(float) * size_t(mLength > 0 ? mLength : 1)));
        unsigned short* table16 =
            static_cast<unsigned short*>(malloc(sizeof(unsigned short) * size_t(mLength > 0 ? mLength : 1)));
        if (table == nullptr || table16 == nullptr) {
            free(table);
            free(table16);
            return kResultOutOfMemory;
        }
        dst->mDispose();
        dst->mTable = table;
        dst->mTable16 = table16;
    }
    dst->mGamma = mGamma;
    dst->mType = mType;
    dst->mLength = mLength;
    dst->mNumPoints = mNumPoints;
    dst->mXMin = mXMin;
    dst->mXMax = mXMax;
    dst->mYMin = mYMin;
    dst->mYMax = mYMax;
    dst->mOutMin = mOutMin;
    dst->mOutMax = mOutMax;
    dst->mTableMin = mTableMin;
    memcpy(dst->mX, mX, sizeof(mX));
    memcpy(dst->mY, mY, sizeof(mY));
    if (mLength > 0 && mTable != nullptr && mTable16 != nullptr) {
        memcpy(dst->mTable, mTable, sizeof(float) * size_t(mLength));
        memcpy(dst->mTable16, mTable16, sizeof(unsigned short) * size_t(mLength));
    }
    return kResultOK;
}

float Curves::mInterpolate(float i)
{
    if (mTable == nullptr || mLength < 1)
        return 0.0f;
    const long last = mLength - 1;
    // NaN ends at 0 as well. An index of 2.25 gives 0.75 of entry 2 plus 0.25 of entry 3.
    if (!(i > 0.0f))
        i = 0.0f;
    if (i > float(last))
        i = float(last);
    const long a = long(i);
    const float f = i - float(a);
    const long b = a + 1 < last ? a + 1 : last;
    return (1.0f - f) * mTable[a] + f * mTable[b];
}

long InvertCurves(Curves** src, Curves** dst, short count)
{
    long length = 0;
    for (short i = 0; i < count; ++i) {
        Curves* s = src[i];
        Curves* d = dst[i];
        // A failed copy skips the pair; the length returned is that of the last pair that
        // succeeded, or 0.
        if (s->mCopy(d) != kResultOK)
            continue;
        for (short k = 0; k < clampPointCount(s->mNumPoints); ++k) {
            d->mX[k] = s->mY[k];
            d->mY[k] = s->mX[k];
        }
        for (long e = 0; e < d->mLength; ++e)
            d->mTable16[e] = toTable16(std::trunc(double(d->mTableMax) - d->mTable16[e]));
        length = d->mLength;
    }
    return length;
}

short FlipCurves(Curves** c, short count)
{
    long scratchEntries = kFlipScratchEntries;
    for (short i = 0; i < count; ++i)
        if (c[i]->mLength > scratchEntries)
            scratchEntries = c[i]->mLength;
    // One buffer, long enough for the longest curve, serves them all. It is obtained before any
    // curve changes, so a failure leaves them as they were.
    unsigned short* scratch = static_cast<unsigned short*>(malloc(sizeof(unsigned short) * size_t(scratchEntries)));
    if (scratch == nullptr)
        return kResultOutOfMemory;
    for (short i = 0; i < count; ++i) {
        Curves* curve = c[i];
        const long length = curve->mLength;
        if (curve->mTable16 != nullptr && length > 0) {
            memcpy(scratch, curve->mTable16, sizeof(unsigned short) * size_t(length));
            // A half turn needs the old entry from the opposite end, mirrored about mTableMax;
            // hence the copy in scratch.
            for (long k = 0; k < length; ++k)
                curve->mTable16[k] = toTable16(std::trunc(double(curve->mTableMax) - scratch[length - 1 - k]));
        }
        const short n = clampPointCount(curve->mNumPoints);
        float x[kMaxCurvePoints];
        float y[kMaxCurvePoints];
        // The order is reversed too, so that x still rises: with five points on 0..100, (25, 40)
        // at index 1 becomes (75, 60) at index 3.
        for (short k = 0; k < n; ++k) {
            x[k] = curve->mXMax - curve->mX[n - 1 - k];
            y[k] = curve->mYMax - curve->mY[n - 1 - k];
        }
        memcpy(curve->mX, x, sizeof(float) * size_t(n));
        memcpy(curve->mY, y, sizeof(float) * size_t(n));
    }
    free(scratch);
    return kResultOK;
}
