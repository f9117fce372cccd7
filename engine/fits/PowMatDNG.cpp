// The DNG numbers of a fitted matrix model.
#include "DNG_CameraProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "CollectData.h"
#include "ColorConversions.h"
#include "MatrixToolkit.h"
#include "PlatformLocale.h"
#include "PolyData.h"
#include "PowMat.h"
#include "PowMatCurves.h"

namespace {

using powmat::Bias;
using powmat::Gain;
using powmat::Clamp01;

// D50 row sums of the forward matrix.
const double kD50X = 0.964219970703125;
const double kD50Z = 0.8252100372314453;
// Start value for the search for the least chroma; a patch has to be below it to count.
const float kNoChroma = 999.0f;
const double kSingularDeterminant = 1e-12;

double Mean3(const double* v)
{
    return (v[0] + v[1] + v[2]) / 3.0;
}

bool Begins(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The model's output stage on one neutral value t (0..1).
double NeutralOutput(const OptimParams& p, double t)
{
    // The three channels are reduced to one: a common parameter is used as it is, separate ones by
    // their mean. Offsets are halved as well, so 0.06, 0.12 and 0.18 add 0.06.
    const unsigned f = p.flags;
    if (f & kFitOutOffsetCommon)
        t += p.outOffset[0] / 2.0;
    else if (f & kFitOutOffset)
        t += (p.outOffset[0] + p.outOffset[1] + p.outOffset[2]) / 6.0;
    double w = Clamp01(t);
    // One common flag, bias or gain, is enough to switch off both separate curves.
    if (f & (kFitOutBiasCommon | kFitOutGainCommon)) {
        if (f & kFitOutBiasCommon)
            w = Bias(w, p.outBias[0]);
        if (f & kFitOutGainCommon)
            w = Gain(w, p.outGain[0]);
    } else {
        if (f & kFitOutBias)
            w = Bias(w, Mean3(p.outBias));
        if (f & kFitOutGain)
            w = Gain(w, Mean3(p.outGain));
    }
    // The clamp keeps a negative base away from pow, which would return NaN for a fractional
    // exponent.
    if (f & kFitOutGammaCommon)
        w = std::pow(Clamp01(w), p.outGamma[0]);
    else if (f & kFitOutGamma)
        w = std::pow(Clamp01(w), Mean3(p.outGamma));
    return Clamp01(w);
}

} // namespace

// Writes the tone curve pair first, then the colour matrix, then the forward matrix and the
// factor. An error return can therefore leave the earlier outputs filled. With n of 0 the curve
// pointers may be null.
short mComputeDNGextras(const PowMat* model, float* forward, float* colorMatrix, float* toneCurve,
                        float* toneCurveInverse, int n, float* factor)
{
    if (!model || !forward || !colorMatrix || !factor || (n > 0 && (!toneCurve || !toneCurveInverse)))
        return kResultEmptyOrNotSpectral;
    const OptimParams& p = model->mParams;
    const int stride = p.numChannels;
    // The matrix is stored by rows of numChannels values, and its first three columns are used
    // below.
    if (stride < 3 || !p.matrix)
        return kPowMatCountError;

    // Tone curve and its inverse.
    for (int j = 0; j < n; ++j) {
        const double t = n > 1 ? double(j) / (n - 1) : 0.0;
        toneCurve[j] = float(NeutralOutput(p, t));
    }
    int m = 0;
    for (int k = 0; k < n; ++k) {
        const double target = n > 1 ? std::floor(double(k) * 65535.0 / (n - 1)) : 0.0;
        int i = 0;
        // Takes the first curve entry that reaches the target, or the last entry if none does.
        // With the curve 0, 0.1, 0.4, 0.6, 1 and k = 2 the target is 32767, which entry 3 reaches
        // first.
        while (i < n - 1 && double(toneCurve[i]) * 65535.0 < target)
            ++i;
        m = std::max(m, i);
        toneCurveInverse[k] = float(m) / float(n);
    }

    // The white patch and a neutral reference.
    const CollectData* set = model->mData;
    int white = -1;
    int neutral = -1;
    float bestChroma = kNoChroma;
    for (int i = 0; set && i < set->mCount; ++i) {
        const G_COLOR& e = set->mEntries[i];
        // The greatest positive L* wins, and the first patch on a tie.
        if (e.Lab.L > 0.0f && (white < 0 || e.Lab.L > set->mEntries[white].Lab.L))
            white = i;
    }
    // A missing set also ends here, since the loop above then finds nothing; below this point set
    // is not null.
    if (white < 0)
        return kDCPNoWhitePatch;
    // The last GBW patch is taken. Without one, the GB patch of least chroma stands in. The index
    // may stay -1, as it serves only the printed factor.
    for (int i = 0; i < set->mCount; ++i)
        if (Begins(set->mEntries[i].control, "GBW"))
            neutral = i;
    if (neutral < 0)
        for (int i = 0; i < set->mCount; ++i) {
            const G_COLOR& e = set->mEntries[i];
            const float c = std::sqrt(e.Lab.a * e.Lab.a + e.Lab.b * e.Lab.b);
            if (Begins(e.control, "GB") && c < bestChroma) {
                bestChroma = c;
                neutral = i;
            }
        }
    const G_COLOR& w = set->mEntries[white];
    LABCol whiteLab = w.Lab;
    XYZCol whiteXYZ;
    Lab2XYZ(&whiteLab, &whiteXYZ);
    // Y is a divisor further down. The negated test turns away NaN as well as zero and negative
    // values.
    if (!(whiteXYZ.Y > 0.0f))
        return kDCPNoWhitePatch;

    // Colour matrix: the inverse of the model's 3 x 3 matrix.
    double mat[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            mat[r][c] = p.matrix[r * stride + c];
    // The inversion returns a pseudo-inverse for a singular matrix; a DCP
    // needs a true inverse.
    const double det = mat[0][0] * (mat[1][1] * mat[2][2] - mat[1][2] * mat[2][1]) -
                       mat[0][1] * (mat[1][0] * mat[2][2] - mat[1][2] * mat[2][0]) +
                       mat[0][2] * (mat[1][0] * mat[2][1] - mat[1][1] * mat[2][0]);
    // Written as a negation so that a NaN determinant is refused too.
    if (!(std::fabs(det) > kSingularDeterminant))
        return kMatrixNoConvergence;
    short err = 0;
    std::unique_ptr<PolyData> poly(new (std::nothrow) PolyData(1, &err));
    if (!poly)
        return kResultOutOfMemory;
    if (err != 0)
        return err;
    // From here on each way out has to dispose of inv; poly is released by its unique_ptr.
    MATRIX* inv = poly->mMatrixAllocate(3, 3, &err);
    if (err != 0) {
        poly->mMatrixDispose(inv);
        return err;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv->data[r][c] = mat[r][c];
    // The inversion works in place: inv holds the model matrix before the call and its inverse
    // after it.
    err = poly->mGetInverseMatrix(inv);
    if (err != 0) {
        poly->mMatrixDispose(inv);
        return err;
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            colorMatrix[r * 3 + c] = float(inv->data[r][c]);
    poly->mMatrixDispose(inv);

    // Diagnostics: the inversion check and the inverse.
    const platform::CNumericScope cNumbers;
    std::fputs("matrix x inverse:\n", stderr);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double s = 0.0;
            // Uses the single-precision values handed to the caller, so the printout shows how
            // near to the identity the rounded inverse comes.
            for (int k = 0; k < 3; ++k)
                s += mat[r][k] * colorMatrix[k * 3 + c];
            std::fprintf(stderr, "%8.5f\t", s);
        }
        std::fputs("\n", stderr);
    }
    std::fputs("inverse:\n", stderr);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            std::fprintf(stderr, "%8.5f\t", colorMatrix[r * 3 + c]);
        std::fputs("\n", stderr);
    }
    double shown = 0.0;
    if (neutral >= 0) {
        const float* d = set->mEntries[neutral].device;
        const double big = std::max(d[0], std::max(d[1], d[2]));
        // The neutral's Y from the matrix's second row, relative to its largest device value. A
        // channel at zero leaves shown at 0 and brings in the fallback below.
        if (d[0] > 0.0f && d[1] > 0.0f && d[2] > 0.0f)
            shown = (mat[1][0] * d[0] + mat[1][1] * d[1] + mat[1][2] * d[2]) / big;
    }
    if (shown == 0.0) {
        const double trace = colorMatrix[0] + colorMatrix[4] + colorMatrix[8];
        // The reciprocal of the mean diagonal: diagonal values 2, 1.5 and 2.5 give 3 / 6 = 0.5.
        // The value is only printed; the caller's factor is set to 1 at the end.
        shown = trace != 0.0 ? 3.0 / trace : 0.0;
    }
    std::fprintf(stderr, "factor = %8.5f\n", shown);

    // Forward matrix: columns scaled by the white's device values, rows to D50.
    double wn[3];
    for (int c = 0; c < 3; ++c)
        wn[c] = double(w.device[c]) * (100.0 / double(whiteXYZ.Y)) / 255.0;
    std::fprintf(stderr, "RGB white = %5.2f,%5.2f,%5.2f\n", wn[0], wn[1], wn[2]);
    double xyz[3];
    for (int r = 0; r < 3; ++r)
        xyz[r] = mat[r][0] * wn[0] + mat[r][1] * wn[1] + mat[r][2] * wn[2];
    std::fprintf(stderr, "XYZ white = %5.2f,%5.2f,%5.2f\n", xyz[0], xyz[1], xyz[2]);
    // Used only for the printed row sums, where a row that already matches D50 shows 1.
    const double rowScale[3] = {100.0 / 96.422, 1.0, 100.0 / 82.521};
    const double rowTarget[3] = {kD50X, 1.0, kD50Z};
    double divisor[3];
    float fm[3][3];
    for (int r = 0; r < 3; ++r) {
        double sum = 0.0;
        for (int c = 0; c < 3; ++c) {
            fm[r][c] = float(mat[r][c] * wn[c]);
            sum += fm[r][c];
            std::fprintf(stderr, "%5.4f\t", fm[r][c]);
        }
        std::fprintf(stderr, "\t%5.4f\t\n", sum * rowScale[r]);
        // Dividing a row by this makes it sum to its D50 value: an X row summing to 0.4821 has the
        // divisor 0.5 and ends at 0.9642. Equal inputs of 1 then give the D50 white.
        divisor[r] = sum / rowTarget[r];
    }
    const char* axis[3] = {"X", "Y", "Z"};
    for (int r = 0; r < 3; ++r)
        std::fprintf(stderr, "matrix scale factor for %s = %5.2f\n", axis[r], divisor[r]);
    // A row that sums to zero can't be scaled and is written as zeros.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            forward[r * 3 + c] = divisor[r] != 0.0 ? float(fm[r][c] / divisor[r]) : 0.0f;
    *factor = 1.0f;
    return 0;
}
