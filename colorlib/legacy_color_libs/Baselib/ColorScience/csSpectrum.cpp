/*
 * Holds a curve sampled at equal wavelength steps and does lookup, arithmetic and grid changes on
 * it. Each object owns its array; a change of grid builds a new array from the old one and hands
 * it to takeSamples. Operators on two spectra agree on a common grid through combine, resample
 * where needed and then work sample by sample. Single lookups interpolate linearly except at the
 * exact middle of an interval, whereas resampling to an equal or finer step uses a cubic. An empty
 * spectrum has a null array and reads as 0.
 */
#include "csSpectrum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

namespace {

// value() falls linearly to 0 between the first sample and this wavelength.
const unsigned kTaperFloorNM = 300;

// num must be at least 1, as num - 1 wraps around for 0; callers rule out an empty spectrum first.
unsigned endOf(unsigned num, unsigned start, unsigned inc)
{
    return start + (num - 1) * inc;
}

} // namespace

csSpectrum::csSpectrum()
    : values_(nullptr), num_(0), lStart_(0), lInc_(1)
{
}

csSpectrum::csSpectrum(const float* values, unsigned num, unsigned lStart, unsigned lInc)
    : values_(nullptr), num_(num), lStart_(lStart), lInc_(lInc)
{
    assert(num != 0 && "num != 0");
    assert(lInc != 0 && "lInc != 0");
    // A spectrum made here always has a sample and a step.
    if (num_ == 0)
        num_ = 1;
    if (lInc_ == 0)
        lInc_ = 1;
    values_ = new float[num_];
    // Null values give zeros. The test against the argument num, not num_, keeps the forced single
    // sample from reading an array of length 0.
    for (unsigned i = 0; i < num_; ++i)
        values_[i] = (values && i < num) ? values[i] : 0.0f;
}

csSpectrum::csSpectrum(const csSpectrum& other)
    : values_(nullptr), num_(other.num_), lStart_(other.lStart_), lInc_(other.lInc_)
{
    if (num_ > 0) {
        values_ = new float[num_];
        std::copy(other.values_, other.values_ + num_, values_);
    }
}

csSpectrum& csSpectrum::operator=(const csSpectrum& other)
{
    if (this == &other || values_ == other.values_)
        return *this;
    if (num_ != other.num_) {
        delete[] values_;
        values_ = other.num_ > 0 ? new float[other.num_] : nullptr;
        num_ = other.num_;
    }
    lStart_ = other.lStart_;
    lInc_ = other.lInc_;
    if (num_ > 0)
        std::copy(other.values_, other.values_ + num_, values_);
    return *this;
}

csSpectrum::~csSpectrum()
{
    delete[] values_;
}

// Cubic interpolation at the centre of interval i, with weights -1/16, 9/16, 9/16, -1/16; at
// either end the missing neighbour is replaced by the end sample. Samples 0.2, 0.4, 0.6, 0.4 with
// i = 1 give 0.5 + 0.4 / 16 = 0.525. Needs i + 1 < num_.
float csSpectrum::midpoint(unsigned i) const
{
    const float* s = values_;
    if (num_ == 2)
        return (s[0] + s[1]) / 2.0f;
    const float before = (i == 0) ? s[i] : s[i - 1];
    const float after = (i + 2 >= num_) ? s[i + 1] : s[i + 2];
    return (s[i] + s[i + 1]) / 2.0f + (s[i] - before + s[i + 1] - after) / 16.0f;
}

// Sample interval i (i + 1 < num_) at remainder r from its start.
float csSpectrum::interior(unsigned i, unsigned r) const
{
    if (r == 0)
        return values_[i];
    if (2 * r == lInc_)
        return midpoint(i);
    const float t = float(r) / float(lInc_);
    return t * values_[i + 1] + (1.0f - t) * values_[i];
}

float csSpectrum::value(unsigned nm) const
{
    if (num_ == 0 || nm <= kTaperFloorNM)
        return 0.0f;
    // nm is above 300 here, so lStart_ is too and the divisor cannot be 0. With a first sample at
    // 380 nm, 340 nm gets 40 / 80, half of that sample.
    if (nm < lStart_)
        return values_[0] * float(double(nm - kTaperFloorNM) / double(lStart_ - kTaperFloorNM));
    const unsigned i = (nm - lStart_) / lInc_;
    if (i >= num_ - 1)
        return values_[num_ - 1];
    return interior(i, (nm - lStart_) % lInc_);
}

// Interpolates like value() inside the sampled range but gives 0 outside it, with no taper below
// and no held value above.
float csSpectrum::valueNull(unsigned nm) const
{
    if (num_ == 0 || nm < lStart_ || nm > endOf(num_, lStart_, lInc_))
        return 0.0f;
    const unsigned i = (nm - lStart_) / lInc_;
    const unsigned r = (nm - lStart_) % lInc_;
    if (i >= num_ - 1)
        return values_[num_ - 1];
    return interior(i, r);
}

void csSpectrum::setEntry(unsigned index, float value)
{
    if (index < num_)
        values_[index] = value;
}

float csSpectrum::findMinValue() const
{
    if (num_ == 0)
        return 0.0f;
    return *std::min_element(values_, values_ + num_);
}

float csSpectrum::findMaxValue() const
{
    if (num_ == 0)
        return 0.0f;
    return *std::max_element(values_, values_ + num_);
}

void csSpectrum::clipMinValue(float bound)
{
    for (unsigned i = 0; i < num_; ++i)
        if (values_[i] < bound)
            values_[i] = bound;
}

void csSpectrum::clipMaxValue(float bound)
{
    for (unsigned i = 0; i < num_; ++i)
        if (values_[i] > bound)
            values_[i] = bound;
}

void csSpectrum::toDensity()
{
    for (unsigned i = 0; i < num_; ++i)
        values_[i] = std::log10(values_[i]);
}

void csSpectrum::fromDensity()
{
    for (unsigned i = 0; i < num_; ++i)
        values_[i] = std::pow(10.0f, values_[i]);
}

// The common grid takes the lower start, the finer step and the later end. 400-700 by 10 with
// 380-730 by 5 gives start 380, step 5 and 350 / 5 + 1 = 71 samples. If the step does not divide
// the span, the last sample falls short of the end.
void csSpectrum::combine(const csSpectrum& other, unsigned* num, unsigned* start, unsigned* inc) const
{
    const unsigned s = std::min(lStart_, other.lStart_);
    const unsigned step = std::max(1u, std::min(lInc_, other.lInc_));
    unsigned end = s;
    if (num_ > 0)
        end = std::max(end, endOf(num_, lStart_, lInc_));
    if (other.num_ > 0)
        end = std::max(end, endOf(other.num_, other.lStart_, other.lInc_));
    if (num)
        *num = (end - s) / step + 1;
    if (start)
        *start = s;
    if (inc)
        *inc = step;
}

bool csSpectrum::sameGrid(unsigned num, unsigned start, unsigned inc) const
{
    return num_ == num && lStart_ == start && lInc_ == inc;
}

// Takes ownership of values, which must come from new[]. The old array is freed here, so callers
// do this last, once they have finished reading it.
void csSpectrum::takeSamples(float* values, unsigned num, unsigned start, unsigned inc)
{
    delete[] values_;
    values_ = values;
    num_ = num;
    lStart_ = start;
    lInc_ = inc;
}

void csSpectrum::resampleSelf(unsigned num, unsigned start, unsigned inc)
{
    if (!sameGrid(num, start, inc))
        resampleSelfAdv(num, start, inc, 0, 1);
}

// c = 0 with d = 1 repeats the end samples outside the old range; other pairs fill with 0. A
// coarser step goes to resampleDown, which averages, because picking single points would skip the
// samples in between.
void csSpectrum::resampleSelfAdv(unsigned num, unsigned start, unsigned inc, unsigned c, unsigned d)
{
    if (sameGrid(num, start, inc) || num == 0 || inc == 0 || num_ == 0)
        return;
    if (lInc_ < inc) {
        resampleDown(num, start, inc, c, d);
        return;
    }
    const bool extend = (c == 0 && d == 1);
    const float below = extend ? values_[0] : 0.0f;
    const float above = extend ? values_[num_ - 1] : 0.0f;
    const unsigned oldEnd = endOf(num_, lStart_, lInc_);
    const unsigned h = lInc_;
    const double hf = double(float(h));
    const double h3 = hf * hf * hf;
    const float* s = values_;

    float* out = new float[num];
    for (unsigned j = 0; j < num; ++j) {
        const unsigned lambda = start + j * inc;
        if (lambda < lStart_) {
            out[j] = below;
            continue;
        }
        if (lambda > oldEnd) {
            out[j] = above;
            continue;
        }
        const unsigned i = (lambda - lStart_) / h;
        const unsigned r = (lambda - lStart_) % h;
        // A lambda equal to oldEnd has r = 0 and is settled here, so the branches below can read
        // s[i + 1].
        if (r == 0) {
            out[j] = s[i];
        } else if (2 * r == h) {
            out[j] = midpoint(i);
        } else {
            // Four-point Lagrange cubic through the nodes -h, 0, h, 2h.
            const double x = double(r);
            const double sm1 = (i == 0) ? s[i] : s[i - 1];
            const double s0 = s[i];
            const double s1 = s[i + 1];
            const double s2 = (i + 2 >= num_) ? s[i + 1] : s[i + 2];
            const double v = sm1 * (-x * (hf - x) * (2 * hf - x) / (6 * h3))
                + s0 * ((x + hf) * (hf - x) * (2 * hf - x) / (2 * h3))
                + s1 * ((x + hf) * x * (2 * hf - x) / (2 * h3))
                + s2 * (-(x + hf) * x * (hf - x) / (6 * h3));
            out[j] = float(v);
        }
    }
    takeSamples(out, num, start, inc);
}

void csSpectrum::resampleDown(unsigned num, unsigned start, unsigned inc, unsigned c, unsigned d)
{
    if (sameGrid(num, start, inc) || num == 0 || inc == 0 || num_ == 0)
        return;
    const bool extend = (c == 0 && d == 1);
    const float below = extend ? values_[0] : 0.0f;
    const float above = extend ? values_[num_ - 1] : 0.0f;
    // Signed arithmetic is needed because g - b can lie below the old start and n can be negative.
    const long oldStart = long(lStart_);
    const long oldEnd = long(endOf(num_, lStart_, lInc_));
    const long h = long(lInc_);
    const long b = long(inc);

    float* out = new float[num];
    for (unsigned j = 0; j < num; ++j) {
        const long g = long(start) + long(j) * b;
        if (g + b < oldStart) {
            out[j] = below;
            continue;
        }
        if (g - b > oldEnd) {
            out[j] = above;
            continue;
        }
        // Triangular window: old samples strictly inside (g - b, g + b).
        const long kFirst = (g - b - oldStart) / h;
        long kEnd = (g + b - oldStart) / h;
        // The sample exactly at g + b would have weight 0 and is left out. For an old grid from
        // 400 by 5 and a new point 420 with step 10, k runs from 2 to 4: samples 415, 420 and 425
        // with weights 0.5, 1 and 0.5.
        if ((g + b - oldStart) % h == 0)
            kEnd -= 1;
        double sumW = 0.0;
        double sum = 0.0;
        for (long k = kFirst; k < kEnd; ++k) {
            const long n = k + 1;
            const long wl = oldStart + n * h;
            const double w = double(b - std::labs(g - wl)) / double(b);
            double v;
            if (n < 0)
                v = below;
            else if (n >= long(num_))
                v = above;
            else
                v = values_[n];
            sumW += w;
            sum += w * v;
        }
        out[j] = sumW != 0.0 ? float(sum / sumW) : 0.0f;
    }
    takeSamples(out, num, start, inc);
}

// Reads single points through valueNull without averaging, so wavelengths outside the old range
// become 0 rather than a repeated end sample.
void csSpectrum::resampleSmooth(unsigned num, unsigned start, unsigned inc, unsigned)
{
    if (num == 0 || inc == 0 || num_ == 0)
        return;
    float* out = new float[num];
    for (unsigned j = 0; j < num; ++j)
        out[j] = valueNull(start + j * inc);
    takeSamples(out, num, start, inc);
}

csSpectrum csSpectrum::resampledCopy(unsigned num, unsigned start, unsigned inc) const
{
    csSpectrum copy(*this);
    if (!copy.sameGrid(num, start, inc))
        copy.resampleSelfAdv(num, start, inc, 0, 1);
    return copy;
}

// The caller owns the result. Points come from value(), so the curve tapers below the first
// sample, where resampledCopy would repeat it. The loop uses the new object's fields because the
// constructor replaces a count or step of 0 by 1.
csSpectrum* csSpectrum::newResample(unsigned num, unsigned start, unsigned inc) const
{
    csSpectrum* out = new csSpectrum(nullptr, num, start, inc);
    for (unsigned i = 0; i < out->num_; ++i)
        out->values_[i] = value(out->lStart_ + i * out->lInc_);
    return out;
}

// With either operand empty this spectrum stays as it is. Otherwise it ends up on the grid from
// combine, possibly with a new array, so pointers into values_ may not survive. A separate right
// operand is resampled only as a copy.
template <typename Op>
csSpectrum& csSpectrum::combineWith(const csSpectrum& other, Op op)
{
    if (num_ == 0 || other.num_ == 0)
        return *this;
    unsigned num = 0, start = 0, inc = 1;
    combine(other, &num, &start, &inc);
    if (sameGrid(num, start, inc) && other.sameGrid(num, start, inc)) {
        // Also covers a spectrum combined with itself.
        for (unsigned i = 0; i < num_; ++i)
            values_[i] = op(values_[i], other.values_[i]);
        return *this;
    }
    const csSpectrum right = other.resampledCopy(num, start, inc);
    resampleSelfAdv(num, start, inc, 0, 1);
    for (unsigned i = 0; i < num_; ++i)
        values_[i] = op(values_[i], right.values_[i]);
    return *this;
}

csSpectrum& csSpectrum::operator+=(const csSpectrum& other)
{
    return combineWith(other, [](float a, float b) { return a + b; });
}

csSpectrum& csSpectrum::operator-=(const csSpectrum& other)
{
    return combineWith(other, [](float a, float b) { return a - b; });
}

csSpectrum& csSpectrum::operator*=(const csSpectrum& other)
{
    return combineWith(other, [](float a, float b) { return a * b; });
}

csSpectrum& csSpectrum::operator/=(const csSpectrum& other)
{
    return combineWith(other, [](float a, float b) { return a / b; });
}

csSpectrum& csSpectrum::operator*=(float factor)
{
    for (unsigned i = 0; i < num_; ++i)
        values_[i] *= factor;
    return *this;
}

csSpectrum& csSpectrum::operator/=(float divisor)
{
    for (unsigned i = 0; i < num_; ++i)
        values_[i] /= divisor;
    return *this;
}

// A bare sum of products, not multiplied by the step, so halving the step roughly doubles the
// result. Different grids are read point by point with value() over the combined range, without
// building new arrays.
float csSpectrum::innerProduct(const csSpectrum& other) const
{
    if (num_ == 0 || other.num_ == 0)
        return 0.0f;
    float sum = 0.0f;
    if (sameGrid(other.num_, other.lStart_, other.lInc_)) {
        for (unsigned i = 0; i < num_; ++i)
            sum += values_[i] * other.values_[i];
        return sum;
    }
    unsigned num = 0, start = 0, inc = 1;
    combine(other, &num, &start, &inc);
    for (unsigned i = 0; i < num; ++i) {
        const unsigned nm = start + i * inc;
        sum += value(nm) * other.value(nm);
    }
    return sum;
}

// Works on a copy of the left operand, so neither argument changes. The result has the combined
// grid, or equals a when b is empty.
csSpectrum operator+(const csSpectrum& a, const csSpectrum& b)
{
    csSpectrum r(a);
    r += b;
    return r;
}

csSpectrum operator-(const csSpectrum& a, const csSpectrum& b)
{
    csSpectrum r(a);
    r -= b;
    return r;
}

csSpectrum operator*(const csSpectrum& a, const csSpectrum& b)
{
    csSpectrum r(a);
    r *= b;
    return r;
}

csSpectrum operator/(const csSpectrum& a, const csSpectrum& b)
{
    csSpectrum r(a);
    r /= b;
    return r;
}

csSpectrum operator*(const csSpectrum& s, float factor)
{
    csSpectrum r(s);
    r *= factor;
    return r;
}

csSpectrum operator*(float factor, const csSpectrum& s)
{
    return s * factor;
}

csSpectrum operator/(const csSpectrum& s, float divisor)
{
    csSpectrum r(s);
    r /= divisor;
    return r;
}

csSpectrum operator/(float divisor, const csSpectrum& s)
{
    return s / divisor;
}

float innerProduct(const csSpectrum& a, const csSpectrum& b)
{
    return a.innerProduct(b);
}
