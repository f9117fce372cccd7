// Grey and hue corrections of the matrix model.
#include "PowMat.h"

#include <algorithm>
#include <new>

#include "CollectData.h"
#include "ColorConversions.h"
#include "ColorCorrections.h"
#include "Curves.h"
#include "PolyData.h"
#include "RGBConversions.h"

namespace {

const int kGreyCurveLength = 4096;
const long kGreyCurveMax = 65535;
const short kGreyCurveType = 2;
const float kGreyCurveScale = 655.35f; // curve values 0..65535 to 0..100
// Two of a grey table's pairs are its fixed ends, 0 and 100, so a wedge can fill only the rest.
const int kMaxWedgePatches = kMaxLutPairs - 2;
const float kMaxModelXYZ = 200.0f;
const float kDegreesPerPercent = 3.6f;

float Clip(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// Model XYZ (0..200) of a patch's device values.
static XYZCol ModelXYZ(PowMat* model, const G_COLOR& entry)
{
    const short n = model->mParams.numChannels;
    float in[kPowMatMaxInputs];
    // Device values run 0..255 and the transform takes 0..1. Its output 1.0 becomes XYZ 100, so
    // 1.2 gives 120 and anything above 2.0 is held at 200.
    for (int j = 0; j < n && j < kPowMatMaxInputs; ++j)
        in[j] = entry.device[j] / 255.0f;
    float out[kPowMatOutputs];
    model->mExecuteTransform(n, in, out, model->mParams.flags, false);
    return {Clip(100.0f * out[0], 0.0f, kMaxModelXYZ), Clip(100.0f * out[1], 0.0f, kMaxModelXYZ),
            Clip(100.0f * out[2], 0.0f, kMaxModelXYZ)};
}

// Builds three tables, one each for X, Y and Z, that lead from the model's value of a wedge patch
// to the measured one. An empty wedge leaves just the two end pairs, which change nothing between
// 0 and 100.
short PowMat::mComputeGrayCorr(CollectData* wedge, bool makeCurve)
{
    if (!wedge)
        return kResultEmptyOrNotSpectral;
    // The old curve goes first. If the new one can't be allocated or reports an error, the pointer
    // ends up null and the tables are built from the plain measured values. Without makeCurve a
    // curve from an earlier call stays in use.
    if (makeCurve) {
        delete mGreyCurve;
        short err = 0;
        mGreyCurve = new (std::nothrow) Curves(kGreyCurveType, 1.0f, kGreyCurveLength, kGreyCurveMax, &err);
        if (mGreyCurve && err != 0) {
            delete mGreyCurve;
            mGreyCurve = nullptr;
        }
    }
    // Turns a 0..100 value into a curve index: with 4096 entries the scale is 40.95, so 50 reads
    // entry 2047.
    const float scale = mGreyCurve ? float(mGreyCurve->mLength - 1) / 100.0f : 1.0f;
    const int count = std::max(0, wedge->mCount);
    const int m = count + 2 > kMaxLutPairs ? kMaxWedgePatches : count;

    FLOAT_LUT* luts[3] = {&mGreyLutX, &mGreyLutY, &mGreyLutZ};
    // The tables are built aside and copied at the end, so a patch that can't be read leaves the
    // member tables as they were.
    FLOAT_LUT built[3];
    for (FLOAT_LUT& lut : built) {
        lut.count = int16_t(m + 2);
        lut.pairs[0] = {0.0f, 0.0f};
        lut.pairs[m + 1] = {100.0f, 100.0f};
    }
    for (int f = 1; f <= m; ++f) {
        // The wedge is read backwards: pair 1 takes patch m - 1 and pair m takes patch 0, next to
        // the (100, 100) end.
        const int patch = m - f;
        LABCol lab;
        int err = wedge->mLAB_Entry(patch, &lab);
        if (err != 0)
            return short(err);
        XYZCol model = ModelXYZ(this, wedge->mEntries[patch]);
        XYZCol ref;
        Lab2XYZ(&lab, &ref);
        float x[3] = {model.X, model.Y, model.Z};
        float y[3] = {ref.X, ref.Y, ref.Z};
        for (int c = 0; c < 3; ++c) {
            if (mGreyCurve && mGreyCurve->mTable16) {
                long index = long(y[c] * scale);
                index = std::max(0L, std::min(index, mGreyCurve->mLength - 1));
                y[c] = mGreyCurve->mTable16[index] / kGreyCurveScale;
            }
            built[c].pairs[f] = {x[c], y[c]};
        }
    }
    for (int c = 0; c < 3; ++c)
        *luts[c] = built[c];
    return 0;
}

// Fills the hue correction with one entry per patch, from the model's colour to the measured one.
// Patches past the table's size are ignored, and an empty set gives a count of 0.
short PowMat::mComputeColorCorr(CollectData* set)
{
    if (!set)
        return kResultEmptyOrNotSpectral;
    const int count = std::max(0, std::min<int>(set->mCount, kMaxColorCorrEntries));
    ColorCorrStruct table[kMaxColorCorrEntries] = {};
    for (int k = 0; k < count; ++k) {
        LABCol ref;
        int err = set->mLAB_Entry(k, &ref);
        if (err != 0)
            return short(err);
        XYZCol xyz = ModelXYZ(this, set->mEntries[k]);
        LABCol model;
        XYZ2LabNoLimit(&xyz, &model);
        float modelC, modelH, refC, refH;
        ab2ch(model.a, model.b, &modelC, &modelH);
        ab2ch(ref.a, ref.b, &refC, &refH);
        ColorCorrStruct& e = table[k];
        e.fromL = -1.0f;
        e.fromC = -1.0f;
        // The hue arrives as a percentage of the circle: 25 becomes 90 degrees.
        e.fromHue = modelH * kDegreesPerPercent;
        e.dL = ref.L - model.L;
        // A neutral model colour has no chroma to scale.
        e.chromaScale = modelC > 0.0f ? refC / modelC : 1.0f;
        e.toHue = refH * kDegreesPerPercent;
        e.power = 1.0f;
        e.refChroma = refC;
    }
    // The correction walks the entries as segments of ascending hue.
    std::stable_sort(table, table + count, [](const ColorCorrStruct& a, const ColorCorrStruct& b) {
        return a.fromHue < b.fromHue;
    });
    // The whole table is copied, zeroed tail included, so no entries of a longer earlier
    // correction remain.
    std::copy(table, table + kMaxColorCorrEntries, mHueCorr);
    mHueCorrCount = short(count);
    mRegionCorrCount = 0;
    return 0;
}

// Finds the patch where the model is furthest from the measurement and moves its target past the
// reference, away from the model's error. Returns the largest difference found, as it was before
// the move.
float PowMat::mCorrect(CollectData* measured, CollectData* target)
{
    if (!measured || !target || !mData)
        return 0.0f;
    // One index addresses the same patch in all three sets, so the shortest set limits the search.
    const int limit = std::min({measured->mCount, mData->mCount, target->mCount});
    float largest = 0.0f;
    int worst = 0;
    for (int e = 0; e < limit; ++e) {
        if (!(measured->mEntries[e].dE > 0.0f))
            continue;
        LABCol reference;
        if (measured->mLAB_Entry(e, &reference) != 0)
            continue;
        XYZCol xyz = ModelXYZ(this, mData->mEntries[e]);
        LABCol model;
        XYZ2Lab(&xyz, &model);
        float dE = deltaE_T(model, reference, mDeltaEFormula);
        if (dE > largest) {
            largest = dE;
            worst = e;
        }
    }
    if (limit <= 0)
        return largest;
    LABCol ref;
    if (mData->mLAB_Entry(worst, &ref) != 0)
        return largest;
    XYZCol xyz = ModelXYZ(this, mData->mEntries[worst]);
    LABCol model;
    XYZ2Lab(&xyz, &model);
    float Cm, hm, Cr, hr;
    ab2ch_360(model.a, model.b, &Cm, &hm);
    ab2ch_360(ref.a, ref.b, &Cr, &hr);
    LABCol moved;
    // Lightness overshoots by half the error: reference 50 and model 48 give 51. Chroma is scaled
    // by the full ratio: reference 40 and model 50 give 32.
    moved.L = ref.L + 0.5f * (ref.L - model.L);
    const float chroma = Cm > 0.0f ? Cr * Cr / Cm : Cr;
    ch2ab(chroma, 0.5f * (hr + hm), &moved.a, &moved.b);
    target->mPut_LAB_Entry(worst, moved);
    // A zero dE takes the patch out of the search above, so a further call turns to another one
    // until dE is set again.
    measured->mEntries[worst].dE = 0.0f;
    return largest;
}
