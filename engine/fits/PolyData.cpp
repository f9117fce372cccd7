/*
 * Fits a polynomial matrix that takes linearised device values to XYZ, and applies such matrices.
 * mFit builds a column of monomials per patch for both sides, linearises the device side by
 * exponents, bias, gain or curves, solves the normal equations into mTransform and measures the
 * remaining colour difference. Two term orders exist: the generic one of the channels/degree
 * functions and the fixed tables of the colour space and termCount functions. A matrix must be
 * applied in the order it was fitted in. The constructor must have reported 0 before a fit.
 */
#include "PolyData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CollectData.h"
#include "ColorConversions.h"
#include "Curves.h"
#include "DeltaE.h"

namespace {

const short kOutOfMemory = -108;
const int kMaxGenericChannels = 16;
const int kMaxMatrixSize = 32767; // counts are 16-bit

// Bias parameter limits: above 0.9 acts as 0.9; 0.1 or less uses the steepest curve.
const float kMaxBiasParam = 0.9f;
const float kMinBiasParam = 0.1f;
const double kSteepestBias = 7.99999985; // 1 / 0.1f - 2 in double
const float kSteepestGain = 8.0f;

// Exponents of r, g, b of each term of the fixed three-channel layout.
const unsigned char kFixedTerms3[55][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
    {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},
    {3, 0, 0}, {0, 3, 0}, {0, 0, 3}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {0, 1, 2}, {2, 0, 1},
    {1, 0, 2}, {1, 1, 1},
    {4, 0, 0}, {0, 4, 0}, {0, 0, 4}, {3, 1, 0}, {3, 0, 1}, {1, 3, 0}, {0, 3, 1}, {1, 0, 3},
    {0, 1, 3}, {2, 2, 0}, {2, 0, 2}, {0, 2, 2}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2},
    {5, 0, 0}, {0, 5, 0}, {0, 0, 5}, {4, 1, 0}, {4, 0, 1}, {1, 4, 0}, {0, 4, 1}, {1, 0, 4},
    {0, 1, 4}, {3, 2, 0}, {3, 0, 2}, {2, 3, 0}, {0, 3, 2}, {2, 0, 3}, {0, 2, 3}, {3, 1, 1},
    {2, 2, 1}, {2, 1, 2}, {1, 3, 1}, {1, 2, 2}, {1, 1, 3},
};

// Exponents of c, m, y, k of each term of the fixed four-channel layout.
const unsigned char kFixedTerms4[33][4] = {
    {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
    {2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}, {1, 1, 0, 0}, {1, 0, 1, 0},
    {1, 0, 0, 1}, {0, 1, 1, 0}, {0, 1, 0, 1}, {0, 0, 1, 1},
    {3, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 3}, {2, 1, 0, 0}, {1, 2, 0, 0},
    {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 0, 1}, {1, 0, 0, 2},
    {0, 2, 0, 1}, {0, 1, 0, 2}, {0, 0, 2, 1}, {0, 0, 1, 2}, {1, 1, 1, 0}, {1, 1, 0, 1},
    {0, 1, 1, 1},
};

// Term counts that the fixed three-channel evaluation forms in full.
bool IsFixedTermCount(int count)
{
    // These are PolyTermCount(3, degree) for degrees 2 to 5: 3 + 6 = 9, then + 10, + 15 and + 21.
    // The table is sorted by degree, so each count is a prefix of it that ends on a whole degree.
    return count == 9 || count == 19 || count == 34 || count == 55;
}

float IntPow(float x, int e)
{
    // An exponent of 0 gives 1 even for x = 0, so a channel that is absent from a term does not
    // cancel it.
    float r = 1.0f;
    for (int i = 0; i < e; ++i)
        r *= x;
    return r;
}

// Appends the higher-degree products of terms[0..n-1] in the generic order,
// writing at most limit terms in all. get/set address term t of the column.
template <class Get, class Set>
void GenericTerms(int n, int degree, int limit, Get get, Set set)
{
    if (n <= 0 || n > kMaxGenericChannels)
        return;
    // start[j] is the first term of the previous degree that holds no channel below j. Multiplying
    // channel j only by terms from there on forms each monomial once. For three channels degree 2
    // comes out as rr, rg, rb, gg, gb, bb, whereas the fixed table has rr, gg, bb, rg, rb, gb.
    int start[kMaxGenericChannels];
    int newStart[kMaxGenericChannels];
    for (int j = 0; j < n; ++j)
        start[j] = j;
    int prevEnd = n;
    int pos = n;
    for (int k = 2; k <= degree; ++k) {
        for (int j = 0; j < n; ++j) {
            newStart[j] = pos;
            for (int t = start[j]; t < prevEnd; ++t) {
                if (pos >= limit)
                    return;
                set(pos, get(j) * get(t));
                ++pos;
            }
        }
        // The starts move on only after the whole degree is written, because the loop above still
        // reads the old ones. For three channels they go from 0, 1, 2 to 3, 6, 8, with prevEnd at
        // 9.
        std::copy(newStart, newStart + n, start);
        prevEnd = pos;
    }
}

double BiasValue(double x, float p)
{
    float pp = std::min(p, kMaxBiasParam);
    // p = 0.5 gives k = 0 and leaves x unchanged. p = 0.25 gives k = 2, so x = 0.5 becomes 0.5 /
    // (0.5 * 2 + 1) = 0.25. With p capped at 0.9, k stays above -1 and the divisor stays positive
    // for x in 0..1; 0 and 1 map to themselves.
    double k = pp > kMinBiasParam ? 1.0 / double(pp) - 2.0 : kSteepestBias;
    double xs = float(x);
    return float(xs / ((1.0 - xs) * k + 1.0));
}

double GainValue(double x, float p)
{
    float pp = std::min(p, kMaxBiasParam);
    float k = pp > kMinBiasParam ? 1.0f / pp - 2.0f : kSteepestGain;
    float xs = float(x);
    float e = (1.0f - 2.0f * xs) * k;
    // The formula below divides by e - 1, so this case returns x itself. It is reached, for
    // example, with p = 0.25 and x = 0.25, where k = 2 and e = 0.5 * 2 = 1.
    if (e == 1.0f)
        return xs;
    return (e - xs) / (e - 1.0f);
}

bool Fits(const MATRIX* m, int rows, int cols)
{
    // Compares with the allocated size, not the current counts, since a matrix that holds nothing
    // yet may have rows set to 0 and can still take a copy.
    return m && m->data && rows <= m->allocRows && cols <= m->allocCols;
}

void CopyCounted(const MATRIX* src, MATRIX* dst)
{
    // Copies only the counted part, row by row. The caller must know that dst is allocated large
    // enough.
    dst->rows = src->rows;
    dst->cols = src->cols;
    for (int i = 0; i < src->rows; ++i)
        std::memcpy(dst->data[i], src->data[i], sizeof(double) * src->cols);
}

void CopyTable(const FLOAT_LUT& src, FLOAT_LUT* dst)
{
    // The count is clamped to 0..kMaxLutPairs before it becomes a byte length; a negative count
    // would otherwise turn into a huge size_t.
    int16_t count = std::max<int16_t>(0, std::min<int16_t>(src.count, kMaxLutPairs));
    dst->count = count;
    std::memcpy(dst->pairs, src.pairs, sizeof(FLOAT_PAIR) * size_t(count));
}

// Lets unique_ptr release the temporary matrices of mFit on each of its early returns.
struct MatrixDeleter {
    void operator()(MATRIX* m) const { MatrixDispose(m); }
};

} // namespace

// Number of monomials of degree 1 to degree, without a constant term: 3 channels and degree 2 give
// 3 + 6 = 9, 4 channels and degree 3 give 4 + 10 + 20 = 34. Non-positive arguments give 0. A total
// that does not fit 16 bits is returned as kMaxMatrixSize + 1, which mInit rejects.
int PolyTermCount(short channels, short degree)
{
    if (channels <= 0 || degree <= 0)
        return 0;
    double total = 0.0;
    for (int k = 1; k <= degree; ++k) {
        // (n + k - 1)! / (k! (n - 1)!)
        double c = 1.0;
        for (int i = 1; i <= k; ++i)
            c = c * (channels + i - 1) / i;
        // The small addend keeps truncation from losing one when the floating-point quotient lands
        // just below a whole number.
        total = std::trunc(total + c + 1e-9);
        if (total > kMaxMatrixSize)
            return kMaxMatrixSize + 1;
    }
    return int(total);
}

// Rows 0..channels-1 must already hold the linear values; the rows after them are overwritten with
// products. A matrix with fewer rows than the full term count gets only the leading terms, and one
// that cannot even hold the linear rows is left as it is.
void GenerateDMatrix(MATRIX* m, short channels, short degree)
{
    if (!m || !m->data)
        return;
    const int limit = std::min<int>(PolyTermCount(channels, degree), m->rows);
    if (channels > limit)
        return;
    for (int c = 0; c < m->cols; ++c) {
        double** d = m->data;
        GenericTerms(
            channels, degree, limit, [&](int t) { return d[t][c]; },
            [&](int t, double v) { d[t][c] = v; });
    }
}

// Same task in the fixed term order, with CMYK using the four-channel table and any other space
// the three-channel one. Values are reduced to float before they are multiplied, as in the
// ExecuteTransform variants that take termCount.
void GenerateDMatrix(MATRIX* m, uint32_t colorSpace)
{
    if (!m || !m->data)
        return;
    if (colorSpace == kSpaceCMYK) {
        const int last = std::min(33, int(m->rows));
        for (int c = 0; c < m->cols; ++c) {
            float v[4];
            for (int j = 0; j < 4 && j < m->rows; ++j)
                v[j] = float(m->data[j][c]);
            // With fewer than four rows v is only partly filled, but then last is below 4 and this
            // loop does not run.
            for (int t = 4; t < last; ++t) {
                float p = 1.0f;
                for (int j = 0; j < 4; ++j)
                    p *= IntPow(v[j], kFixedTerms4[t][j]);
                m->data[t][c] = p;
            }
        }
        return;
    }
    const int last = std::min(55, int(m->rows));
    for (int c = 0; c < m->cols; ++c) {
        float v[3] = {0.0f, 0.0f, 0.0f};
        for (int j = 0; j < 3 && j < m->rows; ++j)
            v[j] = float(m->data[j][c]);
        for (int t = 3; t < last; ++t)
            m->data[t][c] = IntPow(v[0], kFixedTerms3[t][0]) * IntPow(v[1], kFixedTerms3[t][1]) *
                            IntPow(v[2], kFixedTerms3[t][2]);
    }
}

// Rows 0..2 through f, rows 3..channels-1 copied.
template <class F>
static void LinearizeRows(MATRIX* src, MATRIX* dst, int channels, F f)
{
    // At least three rows are handled even for fewer channels, within what both matrices hold. The
    // product rows of dst are not touched here, so GenerateDMatrix has to follow, and it must run
    // on linearised values.
    const int rows = std::min<int>(std::max(channels, 3), std::min(src->rows, dst->rows));
    const int cols = std::min(src->cols, dst->cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            dst->data[r][c] = r < 3 ? f(r, src->data[r][c]) : src->data[r][c];
}

void ApplyGamma(MATRIX* src, MATRIX* dst, float* exponents, short channels, short degree)
{
    if (!src || !dst || !src->data || !dst->data)
        return;
    LinearizeRows(src, dst, channels, [&](int r, double x) { return std::pow(x, double(exponents[r])); });
    GenerateDMatrix(dst, channels, degree);
}

void ApplyGamma(MATRIX* src, MATRIX* dst, float* exponents, uint32_t colorSpace)
{
    if (!src || !dst || !src->data || !dst->data)
        return;
    LinearizeRows(src, dst, 4, [&](int r, double x) { return std::pow(x, double(exponents[r])); });
    GenerateDMatrix(dst, colorSpace);
}

// params holds one bias or gain parameter for each of the first three rows. Any type other than
// kPolyGammaGain is treated as bias.
void ApplyBiasGain(MATRIX* src, MATRIX* dst, float* params, short channels, short degree, int type)
{
    if (!src || !dst || !src->data || !dst->data)
        return;
    LinearizeRows(src, dst, channels, [&](int r, double x) {
        return type == kPolyGammaGain ? GainValue(x, params[r]) : BiasValue(x, params[r]);
    });
    GenerateDMatrix(dst, channels, degree);
}

void ApplyLUTs(MATRIX* src, MATRIX* dst, Curves** curves, short channels, short degree)
{
    if (!src || !dst || !src->data || !dst->data || !curves || !curves[0] || !curves[1] || !curves[2])
        return;
    // Length and maximum of the first curve serve all three, so the curves must share both. An
    // input of 0..1 becomes a table position: with length 256, 0.5 reads at 127.5. A maximum of 0
    // is replaced by 1 to avoid dividing by zero.
    const float length = float(curves[0]->mLength);
    const float tableMax = curves[0]->mTableMax != 0.0f ? curves[0]->mTableMax : 1.0f;
    LinearizeRows(src, dst, channels, [&](int r, double x) {
        return double(curves[r]->mInterpolate(float(x) * (length - 1.0f)) / tableMax);
    });
    GenerateDMatrix(dst, channels, degree);
}

void ExecuteTransform(short degree, RGBCol* device, XYZCol* xyz, double** rows, double* terms,
                      float* exponents)
{
    // terms is scratch space for at least three values and for PolyTermCount(3, degree) if that is
    // more; each row needs as many coefficients. The generic order used here is the one mFit
    // builds its three-channel matrices in.
    terms[0] = std::pow(double(device->R), double(exponents[0]));
    terms[1] = std::pow(double(device->G), double(exponents[1]));
    terms[2] = std::pow(double(device->B), double(exponents[2]));
    const int count = PolyTermCount(3, degree);
    GenericTerms(
        3, degree, count, [&](int t) { return terms[t]; }, [&](int t, double v) { terms[t] = v; });
    float out[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < count; ++k)
            out[i] = float(out[i] + terms[k] * rows[i][k]);
        // Negative results are cut to 0, but values above 1 pass through.
        if (out[i] < 0.0f)
            out[i] = 0.0f;
    }
    *xyz = {out[0], out[1], out[2]};
}

void ExecuteTransform(RGBCol* device, XYZCol* xyz, double** rows, double* terms, float* exponents,
                      short termCount, float* outOfRange)
{
    const float v[3] = {float(std::pow(double(device->R), double(exponents[0]))),
                        float(std::pow(double(device->G), double(exponents[1]))),
                        float(std::pow(double(device->B), double(exponents[2])))};
    // Other counts form only the linear terms.
    const int count = IsFixedTermCount(termCount) ? termCount : 3;
    for (int t = 0; t < count; ++t)
        terms[t] = IntPow(v[0], kFixedTerms3[t][0]) * IntPow(v[1], kFixedTerms3[t][1]) *
                   IntPow(v[2], kFixedTerms3[t][2]);
    float out[3] = {0.0f, 0.0f, 0.0f};
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < count; ++k)
            out[i] = float(out[i] + terms[k] * rows[i][k]);
        // The range is judged before the cut below, so a result of -0.02 is returned as 0 yet
        // still flagged. A result of 1.05 is flagged and returned unchanged.
        if (out[i] < 0.0f || out[i] > 1.0f)
            outside = true;
        if (out[i] < 0.0f)
            out[i] = 0.0f;
    }
    if (outOfRange)
        *outOfRange = outside ? 1.0f : 0.0f;
    *xyz = {out[0], out[1], out[2]};
}

void ExecuteTransform(RGBCol* device, XYZCol* xyz, double** rows, double* terms, float* exponents,
                      short termCount)
{
    ExecuteTransform(device, xyz, rows, terms, exponents, termCount, nullptr);
}

// The reverse direction: the polynomial is formed on plain XYZ and the curve is applied to the
// results, so exponents here encode device values instead of linearising them. The range flag
// refers to the linear results before that encoding.
void ExecuteTransform(XYZCol* xyz, RGBCol* device, double** rows, double* terms, float* exponents,
                      short termCount, float* outOfRange)
{
    const float v[3] = {xyz->X, xyz->Y, xyz->Z};
    const int count = IsFixedTermCount(termCount) ? termCount : 3;
    for (int t = 0; t < count; ++t)
        terms[t] = IntPow(v[0], kFixedTerms3[t][0]) * IntPow(v[1], kFixedTerms3[t][1]) *
                   IntPow(v[2], kFixedTerms3[t][2]);
    float out[3] = {0.0f, 0.0f, 0.0f};
    bool outside = false;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < count; ++k)
            out[i] = float(out[i] + terms[k] * rows[i][k]);
        if (out[i] < 0.0f || out[i] > 1.0f)
            outside = true;
    }
    if (outOfRange)
        *outOfRange = outside ? 1.0f : 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A first exponent of 0 or less selects the CIE lightness curve, scaled to 0..1, for all
        // three channels. A linear 0.18 has cube root 0.565 and becomes (116 * 0.565 - 16) / 100,
        // about 0.495.
        if (exponents[0] <= 0.0f) {
            const float t = std::min(std::max(out[i], 0.0f), 1.0f);
            const float f = t <= 0.008856f ? 7.787f * t + 16.0f / 116.0f : std::cbrt(t);
            out[i] = (116.0f * f - 16.0f) / 100.0f;
        } else {
            // A fractional power of a negative number is NaN, so the power is taken of the
            // magnitude and the sign put back: -0.04 with exponent 0.5 gives -0.2.
            const float p = std::pow(std::fabs(out[i]), exponents[i]);
            out[i] = out[i] < 0.0f ? -p : p;
        }
    }
    *device = {out[0], out[1], out[2]};
}

float deltaE_T(LABCol first, LABCol second, int type)
{
    switch (type) {
    case 0:
        return DeltaE(first, second, nullptr);
    case 1:
        return DeltaE96(first, second, nullptr);
    case 3:
        return DeltaE2000L(first, second, nullptr);
    default:
        // Any type other than 0, 1 and 3 ends here, including 2.
        return DeltaE2000(first, second, nullptr, false);
    }
}

PolyData::PolyData(short degree, short* err) : PolyData(degree, 3, err) {}

PolyData::PolyData(short degree, short channels, short* err)
    : mDegree(degree), mReserved(0), mChannels(channels), mNumTerms(0), mAllocTerms(0),
      mGammaType(kPolyGammaPower), mTerms(nullptr), mWork1(nullptr), mWork2(nullptr),
      mWork3(nullptr), mWork4(nullptr), mWorkVector(nullptr), mTransform(nullptr),
      mAltTransform(nullptr), mInverseTransform(nullptr), mNeutralAxis(0)
{
    // The records must be zero before mInit runs, because mInit passes mGamutMap.entries to free.
    std::memset(mGrayCorrection, 0, sizeof(mGrayCorrection));
    std::memset(mAltGrayCorrection, 0, sizeof(mAltGrayCorrection));
    std::memset(&mColorCorrection, 0, sizeof(mColorCorrection));
    std::memset(&mGamutMap, 0, sizeof(mGamutMap));
    mNumTerms = PolyTermCount(channels, degree);
    mAllocTerms = mNumTerms;
    *err = mInit();
}

PolyData::~PolyData()
{
    mDispose();
}

// Allocates the work space and sets neutral defaults. On failure the blocks obtained so far stay
// in their members and are released by mDispose. The object exists even then, so the caller has to
// look at *err.
short PolyData::mInit()
{
    // Checked before the count is narrowed to short, where 32768 would no longer fit.
    if (mAllocTerms > kMaxMatrixSize)
        return kMatrixSizeError;
    const short t = short(mAllocTerms);
    short err = 0;
    mTerms = VectorAllocate(t, &err);
    if (err != 0)
        return kOutOfMemory;
    mWorkVector = VectorAllocate(t, &err);
    if (err != 0)
        return kOutOfMemory;
    MATRIX** matrices[] = {&mWork1, &mWork2, &mWork3, &mWork4, &mTransform, &mAltTransform,
                           &mInverseTransform};
    for (MATRIX** m : matrices) {
        *m = MatrixAllocate(t, t, &err);
        if (err != 0)
            return kOutOfMemory;
    }
    // Zero rows mark these two as not set, although their memory is allocated; mAddAlt relies on
    // this for the inverse.
    mAltTransform->rows = 0;
    mInverseTransform->rows = 0;
    mGammaType = kPolyGammaPower;
    for (int i = 0; i < kPolyExponents; ++i)
        mGamma[i] = mAltGamma[i] = mInverseGamma[i] = 1.0f;
    for (int i = 0; i < 3; ++i)
        mGrayCorrection[i].count = mAltGrayCorrection[i].count = 0;
    mColorCorrection.countWord = 0;
    std::free(mGamutMap.entries);
    std::memset(&mGamutMap, 0, sizeof(mGamutMap));
    return 0;
}

// Pointers are cleared after release, so the destructor can follow an earlier call without freeing
// twice. Afterwards mSetTransform and mFit return kMatrixSizeError and mExecuteTransform yields
// zeros.
void PolyData::mDispose()
{
    VectorDispose(mTerms);
    VectorDispose(mWorkVector);
    mTerms = mWorkVector = nullptr;
    MATRIX** matrices[] = {&mWork1, &mWork2, &mWork3, &mWork4, &mTransform, &mAltTransform,
                           &mInverseTransform};
    for (MATRIX** m : matrices) {
        MatrixDispose(*m);
        *m = nullptr;
    }
    std::free(mGamutMap.entries);
    mGamutMap.entries = nullptr;
    mGamutMap.lightnessCount = mGamutMap.hueCount = 0;
}

MATRIX* PolyData::mMatrixAllocate(short rows, short cols, short* err)
{
    return MatrixAllocate(rows, cols, err);
}

void PolyData::mMatrixDispose(MATRIX* m)
{
    MatrixDispose(m);
}

VECTOR* PolyData::mVectorAllocate(short count, short* err)
{
    return VectorAllocate(count, err);
}

void PolyData::mVectorDispose(VECTOR* v)
{
    VectorDispose(v);
}

// Replaces m by its inverse. The work members are scratch for this and mTerms is also written by
// mExecuteTransform, so one object must not do both at the same time from different threads.
short PolyData::mGetInverseMatrix(MATRIX* m)
{
    if (!m || m->rows > mAllocTerms)
        return kMatrixSizeError;
    return InvertMatrixSVD(m, mTerms, mWorkVector, mWork1, mWork2, mWork3, mWork4);
}

void PolyData::mSetGammaType(int type)
{
    if (type >= kPolyGammaPower && type <= kPolyGammaGain)
        mGammaType = type;
}

short PolyData::mSetTransform(MATRIX* m, float* exponents)
{
    if (!m || !m->data || !Fits(mTransform, m->rows, m->cols))
        return kMatrixSizeError;
    CopyCounted(m, mTransform);
    // exponents must hold kPolyExponents values. An exponent of 0 would turn every input into 1,
    // so it is stored as 1, meaning no curve.
    for (int i = 0; i < kPolyExponents; ++i)
        mGamma[i] = exponents[i] == 0.0f ? 1.0f : exponents[i];
    return 0;
}

void PolyData::mExecuteTransform(RGBCol* device, XYZCol* xyz, float* exponents)
{
    const int needed = PolyTermCount(3, mDegree);
    // The term count follows from mDegree for three channels, so a smaller matrix set by
    // mSetTransform would be read past its columns; black is returned instead. The exponents come
    // from the caller, not from mGamma.
    if (!mTransform || !mTerms || needed > mTerms->count || needed > mTransform->cols ||
        mTransform->rows < 3) {
        *xyz = {0.0f, 0.0f, 0.0f};
        return;
    }
    ExecuteTransform(mDegree, device, xyz, mTransform->data, mTerms->data, exponents);
}

void PolyData::mSetGrayCorrection(FLOAT_LUT* tables)
{
    if (!tables)
        return;
    for (int i = 0; i < 3; ++i)
        CopyTable(tables[i], &mGrayCorrection[i]);
}

// Each argument is optional, and a null one leaves the stored part as it was. Matrices that do not
// fit are skipped, and the result is 0 in that case too.
int PolyData::mAddAlt(MATRIX* alt, float* exponents, ColorCorrTable* correction, FLOAT_LUT* tables,
                      MATRIX* inverse)
{
    if (alt && alt->data && Fits(mAltTransform, alt->rows, alt->cols))
        CopyCounted(alt, mAltTransform);
    if (exponents)
        std::copy(exponents, exponents + kPolyExponents, mAltGamma);
    // Only the first inverse is kept: once mInverseTransform has rows, from here or from a fit
    // with withInverse, later ones are ignored together with their exponents. The stored exponents
    // are reciprocals, so 2.2 becomes about 0.4545.
    if (inverse && inverse->data && inverse->rows > 0 && mInverseTransform->rows == 0 &&
        Fits(mInverseTransform, inverse->rows, inverse->cols)) {
        CopyCounted(inverse, mInverseTransform);
        for (int i = 0; i < kPolyExponents; ++i)
            mInverseGamma[i] = (exponents && exponents[i] != 0.0f) ? 1.0f / exponents[i] : 1.0f;
    }
    if (correction && correction->countWord != 0)
        mColorCorrection = *correction;
    if (tables) {
        if (tables[0].count == 0) {
            mAltGrayCorrection[0].count = 0;
        } else {
            for (int i = 0; i < 3; ++i)
                CopyTable(tables[i], &mAltGrayCorrection[i]);
        }
    }
    return 0;
}

// The three exponents serve as bias or gain parameters instead when mGammaType says so. This
// variant stores them in mGamma, while the one with curves leaves mGamma alone.
short PolyData::mComputePoly(CollectData* device, CollectData* reference, float* exponents,
                             DeltaE_Report* report, int deltaEType, bool withInverse)
{
    return mFit(device, reference, exponents, nullptr, report, deltaEType, withInverse);
}

short PolyData::mComputePoly(CollectData* device, CollectData* reference, Curves** curves,
                             DeltaE_Report* report, int deltaEType, bool withInverse)
{
    return mFit(device, reference, nullptr, curves, report, deltaEType, withInverse);
}

short PolyData::mFit(CollectData* device, CollectData* reference, float* exponents, Curves** curves,
                     DeltaE_Report* report, int deltaEType, bool withInverse)
{
    using MatrixPtr = std::unique_ptr<MATRIX, MatrixDeleter>;
    const int T = mNumTerms;
    const int N = reference->mCount;
    // Three terms are the minimum because rows 0..2 carry X, Y and Z. The limits also ensure that
    // T and N survive the narrowing to short below.
    if (T < 3 || T > mAllocTerms || !mTransform || N > kMaxMatrixSize || N < 0)
        return kMatrixSizeError;
    // Patches are paired by index; surplus device entries are ignored.
    if (device->mCount < N)
        return kResultCountMismatch;
    if (curves ? (!curves[0] || !curves[1] || !curves[2]) : !exponents)
        return kMatrixSizeError;

    short err = 0;
    const short t = short(T), n = short(N);
    MatrixPtr X(MatrixAllocate(t, n, &err));
    if (err != 0)
        return kOutOfMemory;
    MatrixPtr D(MatrixAllocate(t, n, &err));
    if (err != 0)
        return kOutOfMemory;

    // Reference design: XYZ / 100 and its monomials.
    for (int i = 0; i < N; ++i) {
        XYZCol xyz;
        int e = reference->mXYZ_Entry(i, &xyz);
        if (e != 0)
            return short(e);
        X->data[0][i] = xyz.X / 100.0;
        X->data[1][i] = xyz.Y / 100.0;
        X->data[2][i] = xyz.Z / 100.0;
        // Channels beyond the third have no XYZ counterpart. Their zeros make every product that
        // contains them zero, while the row layout stays equal to that of the device side.
        for (int r = 3; r < mChannels && r < T; ++r)
            X->data[r][i] = 0.0;
    }
    GenerateDMatrix(X.get(), mChannels, mDegree);

    // Device design: values / 255.
    for (int i = 0; i < N; ++i) {
        const float* v = device->mEntries[i].device;
        for (int r = 0; r < T; ++r)
            D->data[r][i] = 0.0;
        if (device->mDeviceSpace == kSpaceRGB) {
            for (int r = 0; r < 3; ++r)
                D->data[r][i] = v[r] / 255.0;
        } else if (device->mDeviceSpace == kSpaceCMYK) {
            // CMYK percentages are folded into three RGB-like values, with black scaling each one:
            // c = 20 and k = 50 give 80 * 50 / 100 = 40, times 2.55 is 102, divided by 255 is 0.4.
            // The other rows stay 0.
            for (int r = 0; r < 3; ++r)
                D->data[r][i] = float((100.0f - v[r]) * (100.0f - v[3]) / 100.0f * 2.55f) / 255.0;
        } else {
            const int rows = std::min(std::min<int>(device->mChannels, mChannels), T);
            for (int r = 0; r < rows && r < kMaxDeviceChannels; ++r)
                D->data[r][i] = v[r] / 255.0;
        }
    }

    MatrixPtr Dt(MatrixAllocate(n, t, &err));
    if (err != 0)
        return kOutOfMemory;
    MatrixPtr Dl(MatrixAllocate(t, n, &err));
    if (err != 0)
        return kOutOfMemory;
    MatrixPtr A(MatrixAllocate(t, t, &err));
    if (err != 0)
        return kOutOfMemory;
    MatrixPtr B(MatrixAllocate(t, t, &err));
    if (err != 0)
        return kOutOfMemory;
    MatrixPtr P(MatrixAllocate(t, n, &err));
    if (err != 0)
        return kOutOfMemory;

    if (curves) {
        ApplyLUTs(D.get(), Dl.get(), curves, mChannels, mDegree);
    } else {
        if (mGammaType == kPolyGammaPower)
            ApplyGamma(D.get(), Dl.get(), exponents, mChannels, mDegree);
        else
            ApplyBiasGain(D.get(), Dl.get(), exponents, mChannels, mDegree, mGammaType);
        for (int r = 0; r < 3; ++r)
            mGamma[r] = exponents[r];
    }

    // Least squares by normal equations: with B = X * Dt and A = Dl * Dt, the matrix B *
    // inverse(A) minimises the squared error of X - M * Dl. For 19 terms and 200 patches both
    // products are 19 x 19, so the patch count no longer matters for the inversion.
    TransposeMatrix(Dt.get(), Dl.get());
    if ((err = MulMatrix(X.get(), n, Dt.get(), t, B.get(), t)) != 0)
        return err;
    if ((err = MulMatrix(Dl.get(), n, Dt.get(), t, A.get(), t)) != 0)
        return err;
    // A is overwritten by its inverse, so this must come after A is formed and before it is
    // multiplied with B. With fewer patches than terms A has a rank of at most N and no exact
    // inverse.
    if ((err = mGetInverseMatrix(A.get())) != 0)
        return err;
    // mSetTransform may have left other counts, so they are set again for the product. From here
    // on the previous transform is lost, even if a later step fails.
    mTransform->rows = t;
    mTransform->cols = t;
    if ((err = MulMatrix(B.get(), t, A.get(), t, mTransform, t)) != 0)
        return err;
    if ((err = MulMatrix(mTransform, t, Dl.get(), n, P.get(), t)) != 0)
        return err;

    // The inversion is possible because X holds the monomials of XYZ too, which makes the fitted
    // matrix square. Rows 0..2 predict XYZ and the others predict its higher terms.
    if (withInverse) {
        CopyCounted(mTransform, mInverseTransform);
        if ((err = mGetInverseMatrix(mInverseTransform)) != 0)
            return err;
    }

    float sum = 0.0f, maxDE = 0.0f;
    for (int i = 0; i < N; ++i) {
        LABCol ref;
        int e = reference->mLAB_Entry(i, &ref);
        if (e != 0)
            return short(e);
        // Only the first three rows are compared, scaled back to 0..100. They come from the
        // patches used in the fit, so the figures show how well it matches its own data.
        XYZCol fitted = {float(P->data[0][i] * 100.0), float(P->data[1][i] * 100.0),
                         float(P->data[2][i] * 100.0)};
        LABCol lab;
        XYZ2Lab(&fitted, &lab);
        float dE = deltaE_T(lab, ref, deltaEType);
        if (dE > maxDE)
            maxDE = dE;
        sum += dE;
    }
    // The report is written only when all patches succeeded; without patches both figures are 0.
    if (report) {
        report->maxDE = maxDE;
        report->meanDE = N > 0 ? sum / float(N) : 0.0f;
    }
    return 0;
}
