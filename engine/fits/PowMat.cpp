/*
 * Models colour as an input curve per channel, a three-row matrix and an output curve per output,
 * and fits its parameters to measured patches. Layout fixes one packed order, which mInit uses to
 * gather parameters into a vector and mResults to spread them back. mComputeMatrix packs the start
 * values, runs the minimiser and unpacks the best vector; mFunc scores a trial and records the
 * best one in mBestVector. Trials work through the arrays mParams points to, so these change
 * during a fit. FitCache keeps input stages and colour differences between trials to avoid
 * repeating unchanged work.
 */
#include "PowMat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "CollectData.h"
#include "Curves.h"
#include "ColorConversions.h"
#include "DeltaE.h"
#include "FastPow.h"
#include "PowMatCurves.h"

namespace {

using powmat::Bias;
using powmat::Gain;
using powmat::Clamp01;

const short kOutOfMemory = -108;
const int kAborted = -1;
const double kPowellTolerance = 1e-6;

// Start values of the best criteria of a fit.
const float kStartBestMean = 100.0f;
const float kStartBestMax = 1000.0f;
const float kStartBestMixed = 100.0f;
const float kStartBestWeighted = 1000.0f;

// Objective 5: extra weight of large differences.
const float kLargeDeltaE = 10.0f;
const float kGroupComponentLimit = 2.0f;
const float kGroupDeltaELimit = 2.86f;

// Holding the anchor: halvings of the output stage's inverse, and the
// smallest input stage of the anchor that sets its row's coefficient.
const int kAnchorHalvings = 40;
const double kAnchorMinStage = 1e-3;

const unsigned kCurve8Entries = 256;
const unsigned kCurve16Entries = 65536;

// One packed group: where its values live and how many there are.
struct Segment {
    double* values;
    int count;
};

// Layout adds three matrix rows and up to 16 groups, 19 in total. Its add helper does not check
// the bound, so new groups must be counted here.
const int kMaxSegments = 20;

// The packed layout of p: the three matrix rows, then each selected group in
// flag order. Per-output groups hold at most the three outputs. Returns the
// number of segments, or -1 when a group's array is missing or a count
// exceeds the model's storage.
int Layout(const OptimParams* p, Segment* seg, int* total, int* groups)
{
    const uint32_t f = p->flags;
    const int n = p->numChannels > 0 ? p->numChannels : 0;
    // The parameter arrays have room for kPowMatMaxInputs channels, so a larger count is refused
    // before any pointer is formed.
    if (n > kPowMatMaxInputs)
        return -1;
    const int perOutput = std::min(n, kPowMatOutputs);
    int count = 0;
    *groups = 3;
    auto add = [&](double* values, int c) {
        seg[count].values = values;
        seg[count].count = c;
        ++count;
    };
    add(p->matrix, n);
    // With the flag set, row 1 packs at most three coefficients: four channels give 4 + 3 + 4 = 11
    // matrix values. A null matrix stays null instead of being offset, so the check further down
    // still finds it.
    add(p->matrix ? p->matrix + n : nullptr, (f & kFitRow1ThreeColumns) ? std::min(n, 3) : n);
    add(p->matrix ? p->matrix + 2 * n : nullptr, n);
    struct Group {
        uint32_t bit;
        double* values;
        int count;
    };
    const Group table[] = {
        {kFitInOffset, p->inOffset, n},
        {kFitSumOffset, p->sumOffset, n},
        {kFitOutOffset, p->outOffset, kPowMatOutputs},
        {kFitOutOffsetCommon, p->outOffset, 1},
        {kFitInBiasCommon, p->inBias, 1},
        {kFitInBias, p->inBias, n},
        {kFitInGainCommon, p->inGain, 1},
        {kFitInGain, p->inGain, n},
        {kFitInGammaCommon, p->inGamma, 1},
        {kFitInGamma, p->inGamma, n},
        {kFitOutBiasCommon, p->outBias, 1},
        {kFitOutBias, p->outBias, perOutput},
        {kFitOutGainCommon, p->outGain, 1},
        {kFitOutGain, p->outGain, perOutput},
        {kFitOutGammaCommon, p->outGamma, 1},
        {kFitOutGamma, p->outGamma, perOutput},
    };
    // If the common and the per-channel bit of one parameter are both set, two segments start at
    // the same array, and on unpacking the later table entry overwrites the earlier.
    for (const Group& g : table) {
        if (f & g.bit) {
            add(g.values, g.count);
            ++*groups;
        }
    }
    *total = 0;
    for (int i = 0; i < count; ++i) {
        if (seg[i].count > 0 && !seg[i].values)
            return -1;
        *total += seg[i].count;
    }
    // mBestVector has kPowMatMaxValues elements, so a longer layout would overrun it in mInit.
    if (*total > kPowMatMaxValues)
        return -1;
    return count;
}

bool IsGroup(const char* control, const char* code)
{
    // Two characters decide, so a code such as "LC12" belongs to LC. An empty code fails on the
    // first comparison and the second character is not read.
    return control[0] == code[0] && control[1] == code[1];
}

// Patch groups of the objective, by CONTROL code.
enum Group : uint8_t { kNoGroup, kGroupLC, kGroupBK, kGroupGB };

Group GroupOf(const char* control)
{
    if (IsGroup(control, "LC"))
        return kGroupLC;
    if (IsGroup(control, "BK"))
        return kGroupBK;
    if (IsGroup(control, "GB"))
        return kGroupGB;
    return kNoGroup;
}

// What no parameter changes of one patch (its inputs and reference
// colour), and its last trial: a component of X, Y, Z that stays keeps its
// CIELAB function, a colour that stays keeps its difference.
struct FitPatch {
    float in[kPowMatMaxInputs];   // device values / 255
    LABCol reference;
    // Depends on the reference colour alone, so it is prepared once per patch and reused in each
    // trial.
    DeltaE2000Reference reference2000;
    Group group;
    float xyz[3];                 // last trial, 0..100; NaN before the first
    float f[3];
    float dE;
    LCHCol parts;
};

const float kD50[3] = {kD50White.X, kD50White.Y, kD50White.Z};

// Entry e of set as a patch; false when it has no colorimetry.
bool MakePatch(CollectData* set, int e, int n, FitPatch* patch)
{
    // A failed lookup leaves the patch partly filled; callers skip it or overwrite it with the
    // next entry.
    if (set->mLAB_Entry(e, &patch->reference) != 0)
        return false;
    const G_COLOR& entry = set->mEntries[e];
    for (int j = 0; j < n; ++j)
        patch->in[j] = entry.device[j] / 255.0f;
    patch->reference2000 = DeltaE2000Prepare(patch->reference);
    patch->group = GroupOf(entry.control);
    // NaN equals nothing, itself included, so the first trial computes all three components.
    std::fill(patch->xyz, patch->xyz + 3, std::nanf(""));
    return true;
}

// The colour difference of formula 0 to 3 (others: CIEDE2000).
float PatchDeltaE(int formula, const LABCol& fitted, const FitPatch& patch, LCHCol* parts)
{
    switch (formula) {
    case 0:
        return DeltaE(fitted, patch.reference, parts);
    case 1:
        return DeltaE96(fitted, patch.reference, parts);
    case 3:
        return DeltaE2000(fitted, patch.reference2000, parts, true);
    default:
        return DeltaE2000(fitted, patch.reference2000, parts, false);
    }
}

// The colour difference of a patch for the model output out (0..1), with
// the components when parts is given.
float TrialDeltaE(int formula, const float* out, FitPatch* patch, LCHCol* parts)
{
    // Each component is compared with the last trial, so a step that moves only X recomputes one
    // CIELAB function instead of three. An output of 0.5 is held as 50.
    bool same = true;
    for (int k = 0; k < 3; ++k) {
        const float v = 100.0f * out[k];
        if (!(v == patch->xyz[k])) {
            patch->xyz[k] = v;
            patch->f[k] = XYZ2LabF(v, kD50[k]);
            same = false;
        }
    }
    // The stored difference is valid only for the same formula and the same choice of wanting
    // components or not. That is why mPrepareCache rebuilds when the formula or the objective
    // changes.
    if (!same) {
        LABCol lab;
        LabOfF(patch->f[0], patch->f[1], patch->f[2], &lab);
        patch->parts = {0, 0, 0};
        patch->dE = PatchDeltaE(formula, lab, *patch, parts ? &patch->parts : nullptr);
    }
    if (parts)
        *parts = patch->parts;
    return patch->dE;
}

// The exponent flags belong here although the key describes the stage before the exponent:
// mUpdateStages fills base only when an exponent is in use, so switching one on must count as a
// change.
const unsigned kInputStageFlags = kFitInOffset | kFitInBiasCommon | kFitInBias | kFitInGainCommon | kFitInGain
    | kFitInGammaCommon | kFitInGamma;

// What the input stage of one channel before its exponent depends on.
struct StageKey {
    // Compared by address, so editing the curves in place goes unnoticed until the cache is
    // rebuilt.
    const transferFunction* transfer;
    unsigned flags;
    double offset;
    double bias;
    double gain;

    bool operator==(const StageKey& o) const
    {
        return transfer == o.transfer && flags == o.flags && offset == o.offset && bias == o.bias && gain == o.gain;
    }
};

} // namespace

// The patches of one set and, per channel, each patch's input stage with
// what it was computed from.
struct PowMat::FitCache {
    const CollectData* set = nullptr;
    const G_COLOR* entries = nullptr;
    int count = 0;
    int channels = 0;
    int formula = 0;
    int objective = 0;
    int patches = 0;                     // entries with colorimetry
    std::unique_ptr<FitPatch[]> patch;
    std::unique_ptr<float[]> stage;      // patches x channels
    // Per channel and patch, the stage before the exponent clamped to 0..1.
    std::unique_ptr<double[]> base;      // channels x patches
    StageKey key[kPowMatMaxInputs];
    double gamma[kPowMatMaxInputs];      // exponent of the stage; NaN without one
    // While this is false, key and gamma of the channel hold nothing usable and its stage must be
    // computed.
    bool known[kPowMatMaxInputs];
};

// Sets up a three-channel model on the object's own arrays. The allocation does not throw: the
// caller learns of a failure through *err, and mInit and mComputeMatrix refuse to run without the
// vector.
PowMat::PowMat(PROGRESS* progress, short* err)
    : mBestVector(new (std::nothrow) double[kPowMatMaxValues]()), mProgress(progress),
      mProgressFrom(0), mProgressTo(100), mLineSize(0), mLinePoint(nullptr), mLineDir(nullptr),
      mData(nullptr), mBestMean(kStartBestMean), mBestMax(kStartBestMax),
      mBestMixed(kStartBestMixed), mBestWeighted(kStartBestWeighted), mDeltaEFormula(2),
      mObjective(0), mGreyCurve(nullptr), mHueCorrCount(0), mRegionCorrCount(0),
      mTransfer(nullptr), mAnchored(false)
{
    *err = mBestVector ? 0 : kOutOfMemory;
    std::memset(mOwnMatrix, 0, sizeof(mOwnMatrix));
    std::memset(mOwnSumOffset, 0, sizeof(mOwnSumOffset));
    std::memset(mOwnInOffset, 0, sizeof(mOwnInOffset));
    std::memset(mOwnOutOffset, 0, sizeof(mOwnOutOffset));
    // Bias and gain 0.5 and exponent 1 leave a value unchanged.
    std::fill(mOwnInBias, mOwnInBias + kPowMatMaxInputs, 0.5);
    std::fill(mOwnInGain, mOwnInGain + kPowMatMaxInputs, 0.5);
    std::fill(mOwnInGamma, mOwnInGamma + kPowMatMaxInputs, 1.0);
    std::fill(mOwnOutBias, mOwnOutBias + kPowMatOutputs, 0.5);
    std::fill(mOwnOutGain, mOwnOutGain + kPowMatOutputs, 0.5);
    std::fill(mOwnOutGamma, mOwnOutGamma + kPowMatOutputs, 1.0);
    mParams.numValues = 0;
    mParams.numChannels = 3;
    mParams.numGroups = 3;
    mParams.flags = kFitMatrix;
    // These point at the object's own arrays until mComputeMatrix replaces mParams with the
    // caller's structure.
    mParams.matrix = mOwnMatrix;
    mParams.sumOffset = mOwnSumOffset;
    mParams.inOffset = mOwnInOffset;
    mParams.outOffset = mOwnOutOffset;
    mParams.inBias = mOwnInBias;
    mParams.inGain = mOwnInGain;
    mParams.inGamma = mOwnInGamma;
    mParams.outBias = mOwnOutBias;
    mParams.outGain = mOwnOutGain;
    mParams.outGamma = mOwnOutGamma;
    mGreyLutX.count = 0;
    mGreyLutY.count = 0;
    mGreyLutZ.count = 0;
    std::memset(mHueCorr, 0, sizeof(mHueCorr));
    std::fill(mAnchorIn, mAnchorIn + kPowMatMaxInputs, 0.0f);
    std::fill(mAnchorXYZ, mAnchorXYZ + kPowMatOutputs, 0.0);
}

PowMat::~PowMat()
{
    delete[] mBestVector;
    delete mGreyCurve;
}

// Packs the selected parameters into mBestVector in Layout's order and records the counts in p.
// The vector then serves both as the start of a fit and as the fallback if no trial improves on
// the starting criterion.
short PowMat::mInit(OptimParams* p)
{
    Segment seg[kMaxSegments];
    int total = 0, groups = 0;
    int count = Layout(p, seg, &total, &groups);
    if (count < 0 || !mBestVector)
        return kPowMatCountError;
    double* dst = mBestVector;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < seg[i].count; ++k)
            *dst++ = seg[i].values[k];
    p->numValues = short(total);
    p->numGroups = short(groups);
    return 0;
}

// The inverse of mInit. No length is passed, so v must hold at least as many values as Layout
// counts for these flags and channels.
short PowMat::mResults(OptimParams* p, const double* v)
{
    Segment seg[kMaxSegments];
    int total = 0, groups = 0;
    int count = Layout(p, seg, &total, &groups);
    if (count < 0 || !v)
        return kPowMatCountError;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < seg[i].count; ++k)
            seg[i].values[k] = *v++;
    const int n = p->numChannels;
    // The columns of row 1 left out of the vector are zeroed so that old values cannot take part:
    // with four channels this clears matrix[7].
    if ((p->flags & kFitRow1ThreeColumns) && p->matrix)
        for (int j = 3; j < n; ++j)
            p->matrix[n + j] = 0.0;
    return 0;
}

short PowMat::mSetVector(double* v, int /*ignored*/, int n, unsigned flags)
{
    // Checked before the count is narrowed to short and stored.
    if (n > kPowMatMaxInputs)
        return kPowMatCountError;
    mParams.flags = flags;
    mParams.numChannels = short(n);
    short err = mResults(&mParams, v);
    if (err != 0)
        return err;
    // Holding the anchor can change a coefficient in each row, so the arrays are packed again and
    // mBestVector agrees with them.
    mHoldAnchor();
    return mInit(&mParams);
}

// Passing null for either array, or a count of zero or less, switches the anchor off. Otherwise
// both arrays are copied, so the caller need not keep them.
void PowMat::mSetAnchor(const float* in, int n, const double* xyz)
{
    mAnchored = in && xyz && n > 0;
    if (!mAnchored)
        return;
    n = std::min(n, kPowMatMaxInputs);
    std::fill(mAnchorIn, mAnchorIn + kPowMatMaxInputs, 0.0f);
    std::copy(in, in + n, mAnchorIn);
    std::copy(xyz, xyz + kPowMatOutputs, mAnchorXYZ);
}

// Adjusts the coefficient of input i in row i so that the model sends the anchor's inputs to the
// anchor's XYZ. It must run after each change of the parameters, since any of them can move that
// result.
void PowMat::mHoldAnchor()
{
    // The anchor's inputs are those of the fit, before any transfer curve.
    if (!mAnchored || mTransfer)
        return;
    const unsigned flags = mParams.flags;
    const int n = std::max(0, std::min<int>(mParams.numChannels, kPowMatMaxInputs));
    float stage[kPowMatMaxInputs];
    for (int j = 0; j < n; ++j)
        stage[j] = mInputStage(j, mAnchorIn[j], flags, false);
    const CombineTerms c = mCombineTerms(n, flags);
    for (int i = 0; i < kPowMatOutputs; ++i) {
        // A row is left alone if it has no input of its own or if that input's stage is too small
        // to divide by. The negated comparison also catches NaN.
        if (i >= n || !(std::fabs(stage[i]) > kAnchorMinStage))
            continue;
        // The sum that the output stage turns into the anchor's value: the
        // stage rises with its input, so halving finds it.
        const double want = Clamp01(mAnchorXYZ[i]);
        // Without an output curve the required sum is the wanted value itself.
        double w = want;
        if (c.bias[i] || c.gain[i] || c.gamma[i]) {
            double lo = 0.0, hi = 1.0;
            // Forty halvings narrow the interval to about 9e-13. With an exponent of 2 and a
            // wanted value of 0.25, the search closes in on 0.5.
            for (int k = 0; k < kAnchorHalvings; ++k) {
                const double mid = 0.5 * (lo + hi);
                (OutputCurveWith(c, i, mid) < want ? lo : hi) = mid;
            }
            w = 0.5 * (lo + hi);
        }
        // Row i's own coefficient takes up the rest: the other parameters
        // stay free, and a fit sees that coefficient as a flat axis.
        double* row = mParams.matrix + i * c.stride;
        double others = 0.0;
        for (int j = 0; j < n; ++j)
            if (j != i)
                others += double(stage[j]) * row[j];
        // Solves the row's sum for its own coefficient: w = 0.9, other terms 0.3, no offsets and a
        // stage of 0.8 give 0.6 / 0.8 = 0.75.
        row[i] = (w - c.sumOffsets - (c.offset[i] ? c.outOffset[i] : 0.0) - others) / double(stage[i]);
    }
}

int PowMat::mGetVector(double* dst, int* numValues, int* n, unsigned* flags)
{
    *numValues = mParams.numValues;
    *n = mParams.numChannels;
    *flags = mParams.flags;
    // A null dst asks for the counts alone. Otherwise dst must have room for numValues doubles.
    if (dst && mParams.numValues > 0 && mBestVector)
        std::memcpy(dst, mBestVector, sizeof(double) * size_t(mParams.numValues));
    return mParams.numValues;
}

void PowMat::mSetIdentityMatrix()
{
    const int n = mParams.numChannels;
    // Writes the first three columns; with more channels the remaining coefficients keep their
    // values.
    for (int i = 0; i < kPowMatOutputs; ++i)
        for (int j = 0; j < 3 && j < n; ++j)
            mParams.matrix[i * n + j] = (i == j) ? 1.0 : 0.0;
}

// Accepts null, no curves, one shared curve or three. The pointer is kept rather than the curves,
// so the structure must stay alive while the model uses it. Null curves are refused here because
// mStageTerms does not check for them.
short PowMat::mSetTransferFunction(transferFunction* t)
{
    if (t && t->curveCount != 0 &&
        (!t->curves || (t->curveCount != 1 && t->curveCount != 3)))
        return kPowMatCountError;
    if (t && t->curves)
        for (unsigned i = 0; i < t->curveCount; ++i)
            if (!t->curves[i])
                return kPowMatCountError;
    mTransfer = t;
    return 0;
}

float PowMat::mInputStage(int j, float value, unsigned flags, bool cube) const
{
    const double t = mStageBase(j, value, flags, cube);
    // The base is clamped before std::pow because a negative base with a fractional exponent gives
    // NaN. Without an exponent the value is returned unclamped.
    if (flags & kFitInGammaCommon)
        return float(std::pow(Clamp01(t), mParams.inGamma[0]));
    if (flags & kFitInGamma)
        return float(std::pow(Clamp01(t), mParams.inGamma[j]));
    return float(t);
}

PowMat::StageTerms PowMat::mStageTerms(int j, unsigned flags) const
{
    StageTerms s = {};
    if (mTransfer && mTransfer->curves && (mTransfer->curveCount == 1 || mTransfer->curveCount == 3)) {
        // One curve serves all channels, whereas three curves serve channels 0 to 2 and leave any
        // further channel without one.
        if (mTransfer->curveCount == 1)
            s.curve = mTransfer->curves[0];
        else if (j < 3)
            s.curve = mTransfer->curves[j];
        s.entries = mTransfer->entries;
    }
    s.offset = flags & kFitInOffset;
    s.inOffset = s.offset ? mParams.inOffset[j] : 0.0;
    // If either common flag is set, the per-channel bias and gain flags are ignored. mUpdateStages
    // chooses its key values by the same test, and the two must stay in step.
    if (flags & (kFitInBiasCommon | kFitInGainCommon)) {
        s.bias = flags & kFitInBiasCommon;
        s.gain = flags & kFitInGainCommon;
        s.biasFactor = s.bias ? powmat::BiasFactor(mParams.inBias[0]) : 0.0;
        s.gainFactor = s.gain ? powmat::GainFactor(mParams.inGain[0]) : 0.0f;
    } else {
        s.bias = flags & kFitInBias;
        s.gain = flags & kFitInGain;
        s.biasFactor = s.bias ? powmat::BiasFactor(mParams.inBias[j]) : 0.0;
        s.gainFactor = s.gain ? powmat::GainFactor(mParams.inGain[j]) : 0.0f;
    }
    return s;
}

double PowMat::StageBaseWith(const StageTerms& s, double t)
{
    if (s.curve && s.entries == kCurve8Entries) {
        // Interpolates between neighbouring entries: t = 0.5 gives c = 127.5, the average of
        // entries 127 and 128. The clamp on t keeps the conversion to int in range, and the index
        // clamps keep both reads inside the table.
        double c = 255.0 * std::max(-1.0, std::min(t, 256.0));
        int d = int(c);
        double f = c - d;
        int i0 = std::max(0, std::min(d, 255));
        int i1 = std::max(0, std::min(d + 1, 255));
        double v = (1.0 - f) * s.curve[i0] + f * s.curve[i1];
        // Clamped so that the narrowing to 16 bits, which drops the fraction, cannot overflow.
        v = std::max(0.0, std::min(v, 65535.0));
        t = double(static_cast<unsigned short>(v)) / 65535.0;
    } else if (s.curve && s.entries == kCurve16Entries) {
        long long idx = static_cast<long long>(65535.0 * std::max(-1e6, std::min(t, 1e6)));
        // In C++ the remainder keeps the sign of the dividend, so 65536 is added and the remainder
        // taken again: index -1 becomes 65535.
        idx = ((idx % 65536) + 65536) % 65536;
        t = s.curve[idx] / 65535.0;
    }
    // The order offset, bias, gain is part of the model; fitted parameters have meaning only in
    // this order.
    if (s.offset)
        t += s.inOffset;
    if (s.bias)
        t = powmat::BiasWith(t, s.biasFactor);
    if (s.gain)
        t = powmat::GainWith(t, s.gainFactor);
    return t;
}

double PowMat::mStageBase(int j, float value, unsigned flags, bool cube) const
{
    double t = value;
    // Cubing comes before the transfer curve, so an input of 0.5 enters the curve as 0.125.
    if (cube)
        t = t * t * t;
    return StageBaseWith(mStageTerms(j, flags), t);
}

void PowMat::mExecuteTransform(short n, float* in, float* out, unsigned flags, bool cube)
{
    // The parameter arrays hold numChannels inputs.
    const int stride = mParams.numChannels;
    n = short(std::max(0, std::min<int>(n, std::min(stride, kPowMatMaxInputs))));
    // The stages go to a separate buffer before out is written, so in and out may be the same
    // array. out receives three values whatever n is.
    float stage[kPowMatMaxInputs];
    for (int j = 0; j < n; ++j)
        stage[j] = mInputStage(j, in[j], flags, cube);
    mCombine(n, stage, out, flags);
}

// Works out everything the output side needs that does not depend on the patch, so mFunc pays for
// the bias and gain factors once per trial instead of once per patch.
PowMat::CombineTerms PowMat::mCombineTerms(int n, unsigned flags) const
{
    CombineTerms c = {};
    c.matrix = mParams.matrix;
    c.stride = mParams.numChannels;
    c.n = n;
    // The input-side sums collapse into one number that is added to all three outputs alike.
    if (flags & kFitSumOffset)
        for (int j = 0; j < n; ++j)
            c.sumOffsets += mParams.sumOffset[j];
    for (int i = 0; i < kPowMatOutputs; ++i) {
        c.offset[i] = (flags & (kFitOutOffset | kFitOutOffsetCommon)) != 0;
        // The per-output offset takes precedence over the common one; for the exponent below it is
        // the other way round.
        c.outOffset[i] = (flags & kFitOutOffset) ? mParams.outOffset[i]
                                                 : c.offset[i] ? mParams.outOffset[0] : 0.0;
        const bool common = flags & (kFitOutBiasCommon | kFitOutGainCommon);
        const int k = common ? 0 : i;
        c.bias[i] = common ? (flags & kFitOutBiasCommon) : (flags & kFitOutBias);
        c.gain[i] = common ? (flags & kFitOutGainCommon) : (flags & kFitOutGain);
        c.biasFactor[i] = c.bias[i] ? powmat::BiasFactor(mParams.outBias[k]) : 0.0;
        c.gainFactor[i] = c.gain[i] ? powmat::GainFactor(mParams.outGain[k]) : 0.0f;
        c.gamma[i] = flags & (kFitOutGammaCommon | kFitOutGamma);
        c.outGamma[i] = (flags & kFitOutGammaCommon) ? mParams.outGamma[0]
                                                     : c.gamma[i] ? mParams.outGamma[i] : 1.0;
    }
    return c;
}

double PowMat::OutputCurveWith(const CombineTerms& c, int i, double w)
{
    // The result of the matrix may lie outside 0..1, so it is clamped even when no curve follows.
    // The second clamp before std::pow guards against what bias and gain return.
    w = Clamp01(w);
    if (c.bias[i])
        w = powmat::BiasWith(w, c.biasFactor[i]);
    if (c.gain[i])
        w = powmat::GainWith(w, c.gainFactor[i]);
    if (c.gamma[i])
        w = std::pow(Clamp01(w), c.outGamma[i]);
    return w;
}

inline float PowMat::OutputWith(const CombineTerms& c, int i, double o)
{
    o += c.sumOffsets;
    if (c.offset[i])
        o += c.outOffset[i];
    return float(OutputCurveWith(c, i, float(o)));
}

void PowMat::CombineWith(const CombineTerms& c, const float* stage, float* out)
{
    // The three sums side by side, each in input order.
    const double* row0 = c.matrix;
    // Rows lie stride apart, which is the model's channel count and not n: with four channels and
    // three inputs in use, row 1 still starts at element 4.
    const double* row1 = c.matrix + c.stride;
    const double* row2 = c.matrix + 2 * c.stride;
    double o0 = 0.0, o1 = 0.0, o2 = 0.0;
    for (int j = 0; j < c.n; ++j) {
        const double s = stage[j];
        o0 += s * row0[j];
        o1 += s * row1[j];
        o2 += s * row2[j];
    }
    out[0] = OutputWith(c, 0, o0);
    out[1] = OutputWith(c, 1, o1);
    out[2] = OutputWith(c, 2, o2);
}

void PowMat::mCombine(int n, const float* stage, float* out, unsigned flags) const
{
    CombineWith(mCombineTerms(n, flags), stage, out);
}

void PowMat::mApplyCurves(short n, float* in, float* out, unsigned flags, bool cube)
{
    n = short(std::max(0, std::min<int>(n, std::min<int>(mParams.numChannels, kPowMatMaxInputs))));
    for (int i = 0; i < n; ++i)
        out[i] = mInputStage(i, in[i], flags, cube);
}

// Makes the cache match the current set, channel count, formula and objective. False means there
// was no memory, and mFunc then works without it. Changes made inside the same entries array are
// not detected; rebuild = true covers those.
bool PowMat::mPrepareCache(bool rebuild)
{
    CollectData* set = mData;
    const int count = set && set->mEntries ? set->mCount : 0;
    const int n = std::max(0, std::min<int>(mParams.numChannels, kPowMatMaxInputs));
    if (!rebuild && mCache && mCache->set == set && mCache->entries == (set ? set->mEntries : nullptr)
        && mCache->count == count && mCache->channels == n && mCache->formula == mDeltaEFormula
        && mCache->objective == mObjective)
        return true;
    if (!mCache) {
        mCache.reset(new (std::nothrow) FitCache());
        if (!mCache)
            return false;
    }
    FitCache& c = *mCache;
    // Cleared before the arrays are replaced, so that a failed allocation cannot leave a cache
    // that passes for a match with this set on the next call.
    c.set = nullptr;
    c.patches = 0;
    const size_t values = size_t(count) * size_t(n);
    c.patch.reset(count > 0 ? new (std::nothrow) FitPatch[size_t(count)] : nullptr);
    c.stage.reset(values > 0 ? new (std::nothrow) float[values] : nullptr);
    c.base.reset(values > 0 ? new (std::nothrow) double[values] : nullptr);
    if ((count > 0 && !c.patch) || (values > 0 && (!c.stage || !c.base)))
        return false;
    // The index advances only on success, so the kept patches lie without gaps and an entry
    // without colorimetry is overwritten by the next.
    for (int e = 0; e < count; ++e)
        if (MakePatch(set, e, n, &c.patch[c.patches]))
            ++c.patches;
    std::fill(c.known, c.known + kPowMatMaxInputs, false);
    c.set = set;
    c.entries = set ? set->mEntries : nullptr;
    c.count = count;
    c.channels = n;
    c.formula = mDeltaEFormula;
    c.objective = mObjective;
    return true;
}

// Recomputes the input stage of those channels whose parameters changed since the last trial. A
// step that moves matrix or output parameters alone costs nothing here.
void PowMat::mUpdateStages()
{
    FitCache& c = *mCache;
    const unsigned flags = mParams.flags;
    const int n = c.channels;
    const bool commonCurve = flags & (kFitInBiasCommon | kFitInGainCommon);
    const bool hasGamma = flags & (kFitInGammaCommon | kFitInGamma);
    for (int j = 0; j < n; ++j) {
        const StageKey key = {mTransfer,
                              flags & kInputStageFlags,
                              (flags & kFitInOffset) ? mParams.inOffset[j] : 0.0,
                              commonCurve ? mParams.inBias[0] : mParams.inBias[j],
                              commonCurve ? mParams.inGain[0] : mParams.inGain[j]};
        const double gamma = !hasGamma ? std::nan("")
                                       : (flags & kFitInGammaCommon) ? mParams.inGamma[0] : mParams.inGamma[j];
        const bool sameBase = c.known[j] && c.key[j] == key;
        // NaN stands for no exponent and does not equal itself, so the unchanged case without an
        // exponent needs the separate isnan test.
        if (sameBase && (gamma == c.gamma[j] || (!hasGamma && std::isnan(c.gamma[j]))))
            continue;
        double* base = &c.base[size_t(j) * c.patches];
        const StageTerms terms = mStageTerms(j, flags);
        if (!hasGamma) {
            for (int i = 0; i < c.patches; ++i)
                c.stage[size_t(i) * n + j] = float(StageBaseWith(terms, c.patch[i].in[j]));
        } else {
            // t^g as exp(g log t); the base stays while only the exponent moves.
            if (!sameBase)
                for (int i = 0; i < c.patches; ++i)
                    base[i] = Clamp01(StageBaseWith(terms, c.patch[i].in[j]));
            // An exponent of 0 gives 1 for any base, as std::pow does in mInputStage; going
            // through the logarithm would fail for a base of 0.
            for (int i = 0; i < c.patches; ++i)
                c.stage[size_t(i) * n + j] = gamma == 0.0 ? 1.0f : ExpLogAsFloat(base[i], gamma);
        }
        c.key[j] = key;
        c.gamma[j] = gamma;
        c.known[j] = true;
    }
}

namespace {

// Sums of one objective evaluation.
struct Totals {
    double sum = 0.0, maxDE = 0.0;
    // Indexed by the Group value, so the size must cover its four enumerators; element 0 stays
    // unused because ungrouped patches return early in add.
    double groupSum[4] = {0.0, 0.0, 0.0, 0.0};
    int groupCount[4] = {0, 0, 0, 0};
    int count = 0;

    void add(double dE, Group group, const LCHCol& parts, int objective)
    {
        ++count;
        sum += dE;
        // In objective 5 a large difference counts three times in the sum but once in the count:
        // 12 adds 36.
        if (objective == 5 && dE > kLargeDeltaE)
            sum += 2.0 * dE;
        if (dE > maxDE)
            maxDE = dE;
        if (group == kNoGroup)
            return;
        double& g = groupSum[group];
        ++groupCount[group];
        g += dE;
        // The three tests add up. With dE = 3, an L component of 2.5 and a C component of 1, the
        // first and last apply and the group receives 3 + 6 + 6 = 15.
        if (objective == 5) {
            if (std::fabs(parts.L) > kGroupComponentLimit)
                g += 2.0 * dE;
            if (std::fabs(parts.C) > kGroupComponentLimit)
                g += 2.0 * dE;
            if (dE > kGroupDeltaELimit)
                g += 2.0 * dE;
        }
    }
    double mean(Group group) const
    {
        return groupCount[group] > 0 ? groupSum[group] / groupCount[group] : 0.0;
    }
};

} // namespace

// Scores one trial vector. It also leaves the trial's parameters in the arrays of mParams and,
// when the trial is the best so far, saves the vector in mBestVector.
double PowMat::mFunc(const NRVec<double>& v)
{
    mResults(&mParams, v.data);
    // The anchor is applied before scoring, so each trial is judged as the model that would be
    // delivered.
    mHoldAnchor();
    const unsigned flags = mParams.flags;
    const short n = mParams.numChannels;
    const bool wantParts = mObjective == 5;

    Totals t;
    LCHCol parts = {0, 0, 0};
    if (mPrepareCache(false)) {
        mUpdateStages();
        const FitCache& c = *mCache;
        const CombineTerms terms = mCombineTerms(c.channels, flags);
        for (int i = 0; i < c.patches; ++i) {
            FitPatch& patch = c.patch[i];
            float out[kPowMatOutputs];
            CombineWith(terms, &c.stage[size_t(i) * c.channels], out);
            // Components are requested for grouped patches in objective 5 alone. For others parts
            // may still hold an earlier patch's values, which is harmless because add returns
            // before reading them.
            LCHCol* p = wantParts && patch.group != kNoGroup ? &parts : nullptr;
            t.add(TrialDeltaE(mDeltaEFormula, out, &patch, p), patch.group, parts, mObjective);
        }
    } else {
        // Without room for the cache every patch is read from the set.
        const int entries = mData && mData->mEntries ? mData->mCount : 0;
        const int channels = std::max(0, std::min<int>(n, kPowMatMaxInputs));
        for (int e = 0; e < entries; ++e) {
            FitPatch patch;
            if (!MakePatch(mData, e, channels, &patch))
                continue;
            float stage[kPowMatMaxInputs], out[kPowMatOutputs];
            for (int j = 0; j < channels; ++j)
                stage[j] = mInputStage(j, patch.in[j], flags, false);
            mCombine(channels, stage, out, flags);
            LCHCol* p = wantParts && patch.group != kNoGroup ? &parts : nullptr;
            t.add(TrialDeltaE(mDeltaEFormula, out, &patch, p), patch.group, parts, mObjective);
        }
    }

    // Means of empty groups count 0.
    const double mean = t.count > 0 ? t.sum / t.count : 0.0;
    const double lcMean = t.mean(kGroupLC);
    const double bkMean = t.mean(kGroupBK);
    const double gbMean = t.mean(kGroupGB);
    const double mixed = 0.5 * mean + 0.5 * t.maxDE;

    double criterion = mixed;
    // criterion decides which vector is kept and returned is what the caller gets. They differ in
    // objective 5, which returns the mixed value but keeps the best weighted one.
    double returned = mixed;
    float* best = nullptr;
    switch (mObjective) {
    case 0:
        criterion = returned = mean;
        best = &mBestMean;
        break;
    case 1:
        criterion = returned = t.maxDE;
        best = &mBestMax;
        break;
    case 2:
        best = &mBestMixed;
        break;
    case 3:
        criterion = returned = mixed + 0.5 * lcMean;
        best = &mBestMixed;
        break;
    case 4:
        criterion = returned = mixed + 0.5 * lcMean + 0.5 * bkMean;
        best = &mBestMixed;
        break;
    case 5:
        // With BK patches present lcMean enters twice: a mean of 1, LC 2, BK 3 and GB 0 give 1 + 2
        // + 5 + 0 = 8.
        criterion = mean + lcMean + (t.groupCount[kGroupBK] > 0 ? bkMean + lcMean : 0.0) + gbMean;
        best = &mBestWeighted;
        break;
    case kPowMatObjectiveGreyBalance:
        criterion = returned = mixed + gbMean;
        // Shares its best value with objective 5. That works because mComputeMatrix resets all the
        // best values before a fit.
        best = &mBestWeighted;
        break;
    default:
        break;
    }
    // The strict comparison keeps the earlier of two equal trials and ignores a NaN criterion. An
    // objective not listed above has no best value, so mBestVector keeps the start vector.
    if (best && criterion < *best) {
        *best = float(criterion);
        const int values = std::min(v.size, kPowMatMaxValues);
        std::memcpy(mBestVector, v.data, sizeof(double) * size_t(values));
    }
    return returned;
}

// Scores the parameters now in mParams without using the cache. Both report and perPatch may be
// null.
void PowMat::mComputeDeltaE(DeltaE_Report* report, double* perPatch, int perPatchCount)
{
    const unsigned flags = mParams.flags;
    const int n = std::max(0, std::min<int>(mParams.numChannels, kPowMatMaxInputs));
    double sum = 0.0, maxDE = 0.0, lcSum = 0.0, bkSum = 0.0;
    int count = 0, lcCount = 0, bkCount = 0;
    const int entries = mData && mData->mEntries ? mData->mCount : 0;
    for (int e = 0; e < entries; ++e) {
        FitPatch patch;
        if (!MakePatch(mData, e, n, &patch))
            continue;
        float stage[kPowMatMaxInputs], out[kPowMatOutputs];
        for (int j = 0; j < n; ++j)
            stage[j] = mInputStage(j, patch.in[j], flags, false);
        mCombine(n, stage, out, flags);
        const double dE = TrialDeltaE(mDeltaEFormula, out, &patch, nullptr);
        // Indexed by the entry's place in the set, not by the count of usable patches; entries
        // without colorimetry leave their element untouched.
        if (perPatch && e < perPatchCount)
            perPatch[e] = dE;
        ++count;
        sum += dE;
        if (dE > maxDE)
            maxDE = dE;
        if (patch.group == kGroupLC) {
            lcSum += dE;
            ++lcCount;
        } else if (patch.group == kGroupBK) {
            bkSum += dE;
            ++bkCount;
        }
    }
    if (!report)
        return;
    report->meanDE = count > 0 ? float(sum / count) : 0.0f;
    report->maxDE = float(maxDE);
    // -1 marks a group without patches, which a mean of 0 would not distinguish from a perfect
    // match.
    report->controlMeanDE = lcCount > 0 ? float(lcSum / lcCount) : -1.0f;
    report->blackMeanDE = bkCount > 0 ? float(bkSum / bkCount) : -1.0f;
}

// Fits the parameters selected in p to the set and writes the result into the arrays p points to.
// Returns 0 on success and otherwise the first error met.
int PowMat::mComputeMatrix(CollectData* set, OptimParams* p, DeltaE_Report* report,
                           double* perPatch, int perPatchCount)
{
    if (!set || !p || !mBestVector)
        return kPowMatCountError;
    if (set->mCount <= 0 || !set->mEntries)
        return kResultEmptyOrNotSpectral;
    // A fit requires colorimetry for the whole set, so the first entry without it stops the call
    // before anything in p is changed.
    for (int e = 0; e < set->mCount; ++e) {
        LABCol lab;
        int err = set->mLAB_Entry(e, &lab);
        if (err != 0)
            return err;
    }
    // The set decides the channel count and must do so before mInit, which sizes the packed vector
    // by it.
    p->numChannels = set->mChannels;
    short err = mInit(p);
    if (err != 0)
        return err;
    const int n = p->numValues;
    NRVec<double> start(n);
    NRMat<double> xi(n, n);
    if (n > 0 && (start.size != n || xi.rows != n))
        return kOutOfMemory;
    // The search starts from the caller's parameters, with one unit direction along each of them.
    for (int i = 0; i < n; ++i) {
        start[i] = mBestVector[i];
        for (int j = 0; j < n; ++j)
            xi[i][j] = (i == j) ? 1.0 : 0.0;
    }
    // Copied after mInit so that the counts come along. The pointers are shared with p, so its
    // arrays must outlive later use of this object.
    mParams = *p;
    mBestMean = kStartBestMean;
    mBestMax = kStartBestMax;
    mBestMixed = kStartBestMixed;
    mBestWeighted = kStartBestWeighted;
    mData = set;
    // Forced, because the entries may have been edited since the last fit without a change of
    // address.
    if (!mPrepareCache(true))
        return kOutOfMemory;

    int iter = 0;
    double fret = 0.0;
    int result = mPowell(start, xi, kPowellTolerance, iter, fret);
    if (result == kAborted)
        return kAborted;
    // On an abort or any other failure the arrays keep the values of the last trial evaluated,
    // since the unpacking below is not reached.
    if (result != 0)
        return result;
    // The arrays still hold the last trial, which need not be the best one. mBestVector stores
    // trial vectors as they were before the anchor was applied, so the anchor has to be held again
    // before the report is computed.
    mResults(&mParams, mBestVector);
    mHoldAnchor();
    mComputeDeltaE(report, perPatch, perPatchCount);
    return 0;
}
