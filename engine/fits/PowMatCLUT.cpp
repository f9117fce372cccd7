// Lookup-table content of the matrix model: the lutAtoB of an XYZ profile and
// the lut16 of a Lab profile.
#include "PowMat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CollectData.h"
#include "ColorConversions.h"
#include "ColorCorrections.h"
#include "ICC_Bytes.h"
#include "ICC_CameraProfile.h"
#include "PlatformLocale.h"
#include "RGBConversions.h"
#include "TableLookup.h"
#include "PowMatCurves.h"

namespace {

using powmat::Bias;
using powmat::Gain;
using powmat::Clamp01;

const short kUnsupported = -1;
const uint32_t kSpaceGRAY = FourCharCode('G', 'R', 'A', 'Y');
const float kMaxModelXYZ = 200.0f;
const float kD50X = 0.96422f;
const float kD50Z = 0.82521f;
const float kWhiteXYZ[3] = {kD50X, 1.0f, kD50Z}; // the D50 white, Y 1
const int kKneeSteps = 40;                       // bisection steps for where the output stage reaches the white
const double kKneeSlack = 1e-9;                  // a knee this close to an entry lies on it
const float kGreyChromaLimit = 10.0f;   // grey-correction trace below this chroma
const float kGreyWeightStart = 1.15f;
const float kGreyWeightChroma = 128.0f;
const float kGreyWeightMin = 0.1f;      // lutAtoB grid: smaller weights change nothing
const unsigned kCurve8Entries = 256;
const unsigned kCurve16Entries = 65536;
const int32_t kFixedOne = 65536;        // 1.0 as s15Fixed16
// The white's grid coordinate: below the first it keeps the even axis, above
// 1 - kWhiteAtTop it becomes the last point.
const double kMinWhiteCoordinate = 0.1;
const double kWhiteAtTop = 1e-3;

// Last 256-entry transfer-curve value of the lutAtoB A curves, kept across calls.
float lastValue = -1.0f;

float Clip(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The model's input stage for one table entry. A value of a 256-entry
// transfer curve below the previous one is reported when traceReversal is set.
// Without withTransfer t has been through the transfer curves already.
double InputStage(const PowMat& m, int j, double t, bool traceReversal, bool withTransfer = true)
{
    const transferFunction* tf = withTransfer ? m.mTransfer : nullptr;
    if (tf && tf->curves && (tf->curveCount == 1 || tf->curveCount == 3)) {
        const unsigned short* curve = tf->curveCount == 1 ? tf->curves[0] : (j < 3 ? tf->curves[j] : nullptr);
        if (curve && tf->entries == kCurve8Entries) {
            double c = 255.0 * t;
            int d = int(c);
            double f = c - d;
            int i0 = std::max(0, std::min(d, 255));
            int i1 = std::max(0, std::min(d + 1, 255));
            double v = std::max(0.0, std::min((1.0 - f) * curve[i0] + f * curve[i1], 65535.0));
            float whole = float(static_cast<unsigned short>(v));
            if (traceReversal) {
                if (whole < lastValue)
                    std::fputs("we have a reversal\n", stderr);
                lastValue = whole;
            }
            t = whole / 65535.0;
        } else if (curve && tf->entries == kCurve16Entries) {
            long idx = long(65535.0 * t) % 65536;
            t = curve[idx < 0 ? idx + 65536 : idx] / 65535.0;
        }
    }
    const unsigned flags = m.mParams.flags;
    const OptimParams& p = m.mParams;
    if (flags & kFitInOffset)
        t += p.inOffset[j];
    if (flags & (kFitInBiasCommon | kFitInGainCommon)) {
        t = Clamp01(t);
        if (flags & kFitInBiasCommon)
            t = Bias(t, p.inBias[0]);
        if (flags & kFitInGainCommon)
            t = Gain(t, p.inGain[0]);
    } else if (flags & (kFitInBias | kFitInGain)) {
        t = Clamp01(t);
        if (flags & kFitInBias)
            t = Bias(t, p.inBias[j]);
        if (flags & kFitInGain)
            t = Gain(t, p.inGain[j]);
    }
    if (flags & kFitInGammaCommon)
        t = std::pow(Clamp01(t), p.inGamma[0]);
    else if (flags & kFitInGamma)
        t = std::pow(Clamp01(t), p.inGamma[j]);
    return t;
}

uint16_t ToTable(double v)
{
    return uint16_t(Clamp01(v) * 65535.0);
}

float GreyWeight(const LABCol& corrected)
{
    float C, h;
    ab2ch(corrected.a, corrected.b, &C, &h);
    float base = std::min(1.0f, kGreyWeightStart - C / kGreyWeightChroma);
    return std::max(0.0f, std::pow(base, 5.0f));
}

bool HasGrey(const PowMat& m)
{
    return m.mGreyLutX.count > 0;
}

// Grey correction of a model XYZ (0..200): blended by the corrected colour's
// chroma and clamped to 0..100.
void BlendGrey(PowMat& m, XYZCol* xyz)
{
    XYZCol corrected = {Interpolate_1D_Float(xyz->X, &m.mGreyLutX), Interpolate_1D_Float(xyz->Y, &m.mGreyLutY),
                        Interpolate_1D_Float(xyz->Z, &m.mGreyLutZ)};
    LABCol lab;
    XYZ2Lab(&corrected, &lab);
    const float F = GreyWeight(lab);
    xyz->X = Clip(xyz->X + F * (corrected.X - xyz->X), 0.0f, 100.0f);
    xyz->Y = Clip(xyz->Y + F * (corrected.Y - xyz->Y), 0.0f, 100.0f);
    xyz->Z = Clip(xyz->Z + F * (corrected.Z - xyz->Z), 0.0f, 100.0f);
}

// Where Y has reached the white (the model clips it there), X and Z go no
// further than the D50 white's: brighter neutrals stay the white.
void HoldAboveWhite(XYZCol* xyz)
{
    if (xyz->Y < 100.0f)
        return;
    xyz->X = std::min(xyz->X, 100.0f * kD50X);
    xyz->Z = std::min(xyz->Z, 100.0f * kD50Z);
}

// A lutAtoB grid point (0..65535 each) read as D50-scaled XYZ.
XYZCol PointToXYZ(const uint16_t* v)
{
    return {v[0] * 100.0f / 65535.0f * kD50X, v[1] * 100.0f / 65535.0f, v[2] * 100.0f / 65535.0f * kD50Z};
}

void XYZToPoint(const XYZCol& xyz, uint16_t* v)
{
    const float scaled[3] = {xyz.X / kD50X, xyz.Y, xyz.Z / kD50Z};
    for (int k = 0; k < 3; ++k)
        v[k] = uint16_t(Clip(scaled[k] * 65535.0f / 100.0f, 0.0f, 65535.0f));
}

void GreyCorrectPoint(PowMat& m, uint16_t* v)
{
    const platform::CNumericScope cNumbers; // log numbers with a decimal point
    XYZCol xyz = PointToXYZ(v);
    if (xyz.X > 100.0f || xyz.Y > 100.0f || xyz.Z > 100.0f)
        return;
    LABCol lab;
    XYZ2Lab(&xyz, &lab);
    float C0, h;
    ab2ch(lab.a, lab.b, &C0, &h);
    XYZCol corrected = {Interpolate_1D_Float(xyz.X, &m.mGreyLutX), Interpolate_1D_Float(xyz.Y, &m.mGreyLutY),
                        Interpolate_1D_Float(xyz.Z, &m.mGreyLutZ)};
    LABCol lab2;
    XYZ2Lab(&corrected, &lab2);
    if (C0 <= kGreyChromaLimit)
        std::fprintf(stderr, "Lab = %3.1f, %3.1f, %3.1f, LAB corr = %3.1f, %3.1f, %3.1f\n", lab.L, lab.a, lab.b,
                     lab2.L, lab2.a, lab2.b);
    const float F = GreyWeight(lab2);
    if (F == 1.0f)
        std::fputs("neutral\n", stderr);
    if (F > kGreyWeightMin) {
        xyz.X += F * (corrected.X - xyz.X);
        xyz.Y += F * (corrected.Y - xyz.Y);
        xyz.Z += F * (corrected.Z - xyz.Z);
        XYZToPoint(xyz, v);
    }
}

void HueCorrectPoint(PowMat& m, uint16_t* v)
{
    XYZCol xyz = PointToXYZ(v);
    if (xyz.X > 100.0f || xyz.Y > 100.0f || xyz.Z > 100.0f)
        return;
    LABCol lab;
    XYZ2Lab(&xyz, &lab);
    Lab2Lab(&lab, m.mHueCorr, ColorCorrCountWord(m.mHueCorrCount, m.mRegionCorrCount));
    Lab2XYZ(&lab, &xyz);
    XYZToPoint(xyz, v);
}

// Grid of points^channels points of three 16-bit values must fit the block.
bool GridFits(int points, int channels, uint32_t bytes)
{
    if (points < 2 || channels < 1)
        return false;
    unsigned long long total = 1;
    for (int c = 0; c < channels; ++c)
        total *= unsigned(points);
    return total * 3 * sizeof(uint16_t) <= bytes;
}

// Model XYZ (0..200) of one grid point.
XYZCol ModelXYZ(PowMat& m, short n, float* in, unsigned flags, bool cube)
{
    float out[kPowMatOutputs];
    m.mExecuteTransform(n, in, out, flags, cube);
    return {Clip(100.0f * out[0], 0.0f, kMaxModelXYZ), Clip(100.0f * out[1], 0.0f, kMaxModelXYZ),
            Clip(100.0f * out[2], 0.0f, kMaxModelXYZ)};
}

// One input axis of the lut16 grid. Coordinates are cube roots of the input
// stage (0..1); the white's coordinate c lands on grid point k. Below it the
// points keep their even spacing in c, the points above it share the rest.
struct WhiteAxis {
    double c = 1.0;
    int k = -1; // -1: the last point

    double Coordinate(double v, int g) const
    {
        const int last = g - 1;
        const int at = k < 0 ? last : k;
        if (v <= c || at == last)
            return double(at) / last * (c > 0.0 ? v / c : 0.0);
        return (at + (last - at) * (v - c) / (1.0 - c)) / last;
    }
    // The coordinate of grid point i.
    double Point(int i, int g) const
    {
        const int last = g - 1;
        const int at = k < 0 ? last : k;
        if (i <= at)
            return at > 0 ? c * i / at : 0.0;
        return c + (1.0 - c) * (i - at) / (last - at);
    }
};

// Coordinates of the fitted set's white (its first patch of the greatest
// L*); without a set every axis spans 0..1 evenly.
void PlaceWhite(const PowMat& m, int g, int n, WhiteAxis* axis)
{
    CollectData* set = m.mData;
    if (!set || set->mCount <= 0 || !set->mEntries)
        return;
    int white = -1;
    float bestL = 0.0f;
    for (int e = 0; e < set->mCount; ++e) {
        LABCol lab;
        if (set->mLAB_Entry(e, &lab) == 0 && (white < 0 || lab.L > bestL)) {
            white = e;
            bestL = lab.L;
        }
    }
    if (white < 0)
        return;
    const int last = g - 1;
    for (int j = 0; j < n; ++j) {
        // The fitted set's device values have been through the transfer curves.
        const double t = set->mEntries[white].device[j] / 255.0;
        const double c = std::cbrt(Clamp01(InputStage(m, j, Clamp01(t), false, false)));
        if (!(c > kMinWhiteCoordinate))
            continue;
        axis[j].c = std::min(c, 1.0);
        // The nearest point below the last, or the last for a white at the top.
        const int k = int(std::lround(c * last));
        axis[j].k = c >= 1.0 - kWhiteAtTop ? -1 : std::max(1, std::min(last - 1, k));
    }
}

} // namespace

short PowMat::mComputeCLUT_XYZ(CLUT_mAB* lut, uint32_t colorSpace, unsigned /*flags*/)
{
    if (!lut || colorSpace != kSpaceRGB)
        return kUnsupported;
    const int g = lut->gridPoints;
    if (!lut->clutData || !GridFits(g, 3, lut->clutBytes))
        return kUnsupported;
    const OptimParams& p = mParams;
    const unsigned f = p.flags;
    const int n = p.numChannels;

    for (int k = 0; k < 9; ++k)
        lut->matrix[k] = float(0.5 * p.matrix[k]);
    float sum = 0.0f;
    for (int j = 0; j < n; ++j)
        sum += float(p.sumOffset[j]);
    for (int i = 0; i < kPowMatOutputs; ++i) {
        double o = 0.0;
        if (f & kFitOutOffset)
            o = 0.5 * p.outOffset[i];
        else if (f & kFitOutOffsetCommon)
            o = 0.5 * p.outOffset[0];
        if (f & kFitSumOffset)
            o += 0.5 * sum;
        lut->offset[i] = float(o);
    }

    // Identity grid, corrected where the model carries corrections.
    const int step = 65536 / (g - 1);
    const bool grey = HasGrey(*this);
    const bool hue = mHueCorrCount > 0;
    uint16_t* dst = lut->clutData;
    for (int r = 0; r < g; ++r)
        for (int gg = 0; gg < g; ++gg)
            for (int b = 0; b < g; ++b) {
                const int c[3] = {r * step, gg * step, b * step};
                for (int k = 0; k < 3; ++k)
                    dst[k] = uint16_t(std::min(c[k], 65535));
                if (grey)
                    GreyCorrectPoint(*this, dst);
                if (hue)
                    HueCorrectPoint(*this, dst);
                dst += 3;
            }

    if (lut->aCurveBytes >= 2 && lut->aCurves) {
        const int entries = lut->aCurveBytes / 2;
        for (int i = 0; i < lut->inputChannels; ++i) {
            uint16_t* curve = lut->aCurves[i];
            if (!curve)
                continue;
            for (int j = 0; j < entries; ++j) {
                const double t = entries > 1 ? double(j) / (entries - 1) : 0.0;
                curve[j] = ToTable(InputStage(*this, i, t, true));
            }
        }
    }
    // The lutAtoB matrix gives half-scaled XYZ (the connection space's 1.0
    // sits at half the range), so the output stage is read at 2t and halved.
    // Each output is held at the D50 white's value from where the stage
    // reaches it (or from 1, where the model clips), so that neutrals above
    // the white stay the white. Its row of the matrix is scaled so that this
    // knee falls on a curve entry: the white comes out exactly and the curve
    // never falls back.
    if (lut->bCurveBytes >= 2 && lut->bCurves) {
        const int entries = lut->bCurveBytes / 2;
        const CombineTerms output = mCombineTerms(0, mParams.flags);
        for (int k = 0; k < lut->outputChannels && k < kPowMatOutputs; ++k) {
            uint16_t* curve = lut->bCurves[k];
            if (!curve)
                continue;
            const double atOne = OutputCurveWith(output, k, 1.0);
            const double held = std::min<double>(kWhiteXYZ[k], atOne);
            double knee = 1.0;
            if (atOne > held) {
                double lo = 0.0, hi = 1.0;
                for (int i = 0; i < kKneeSteps; ++i) {
                    const double mid = 0.5 * (lo + hi);
                    (OutputCurveWith(output, k, mid) < held ? lo : hi) = mid;
                }
                knee = hi;
            }
            // The first entry at or above the knee, and the scale that puts
            // the knee on it.
            double scale = 1.0;
            int kneeEntry = entries;
            if (entries > 1 && knee > 0.0) {
                kneeEntry = std::max(1, int(std::ceil(0.5 * knee * (entries - 1) - kKneeSlack)));
                scale = 2.0 * kneeEntry / ((entries - 1) * knee);
                for (int j = 0; j < 3; ++j)
                    lut->matrix[3 * k + j] = float(scale * lut->matrix[3 * k + j]);
                lut->offset[k] = float(scale * lut->offset[k]);
            }
            for (int j = 0; j < entries; ++j) {
                const double w = entries > 1 ? 2.0 * double(j) / ((entries - 1) * scale) : 0.0;
                const double v = j < kneeEntry ? std::min(held, OutputCurveWith(output, k, w)) : held;
                curve[j] = ToTable(0.5 * v);
            }
        }
    }
    return 0;
}

short PowMat::mComputeCLUT_Lab(CLUT* lut, uint32_t colorSpace, unsigned /*flags*/)
{
    if (!lut || (colorSpace != kSpaceRGB && colorSpace != kSpaceGRAY))
        return kUnsupported;
    const int g = lut->gridPoints;
    if (!lut->clutData || !GridFits(g, 3, lut->clutBytes))
        return kUnsupported;
    for (int k = 0; k < 9; ++k)
        lut->matrix[k] = (k % 4 == 0) ? kFixedOne : 0;

    // Each axis puts the fitted set's white on a grid point, so that the
    // points around it never mix in colours clipped above it.
    const short n = short(std::min<int>(3, mParams.numChannels));
    WhiteAxis axis[3];
    PlaceWhite(*this, g, n, axis);

    if (lut->inputTableBytes >= 2 && lut->inputTables) {
        const int entries = lut->inputTableBytes / 2;
        for (int s = 0; s < lut->inputChannels; ++s) {
            uint16_t* table = static_cast<uint16_t*>(lut->inputTables[s]);
            if (!table)
                continue;
            const WhiteAxis& a = axis[s < 3 ? s : 2];
            for (int i = 0; i < entries; ++i) {
                const double t = entries > 1 ? double(i) / (entries - 1) : 0.0;
                const double c = std::cbrt(Clamp01(InputStage(*this, s, t, false)));
                table[i] = uint16_t(Clamp01(a.Coordinate(c, g)) * 65535.0);
            }
        }
    }
    // The transfer curves now live in the input tables.
    mTransfer = nullptr;

    // The grid runs the matrix and the output stage on cubed coordinates. The
    // offsets are applied as fitted, so the table reproduces the model.
    const unsigned f = mParams.flags;
    unsigned gridFlags = kFitMatrix | (f & (kFitSumOffset | kFitOutOffset | kFitOutOffsetCommon));
    gridFlags |= (f & kFitOutGammaCommon) ? kFitOutGammaCommon : (f & kFitOutGamma);
    gridFlags |= (f & kFitOutGainCommon) ? kFitOutGainCommon : (f & kFitOutGain);
    gridFlags |= (f & kFitOutBiasCommon) ? kFitOutBiasCommon : (f & kFitOutBias);

    const bool grey = HasGrey(*this);
    uint16_t* dst = static_cast<uint16_t*>(lut->clutData);
    for (int r = 0; r < g; ++r)
        for (int gg = 0; gg < g; ++gg)
            for (int b = 0; b < g; ++b) {
                float in[3] = {float(axis[0].Point(r, g)), float(axis[1].Point(gg, g)), float(axis[2].Point(b, g))};
                XYZCol xyz = ModelXYZ(*this, n, in, gridFlags, true);
                if (grey)
                    BlendGrey(*this, &xyz);
                HoldAboveWhite(&xyz);
                LABCol lab;
                XYZ2LabNoLimit(&xyz, &lab);
                if (colorSpace == kSpaceGRAY)
                    lab.a = lab.b = 0.0f;
                ICC_EncodeLabV2(lab, dst);
                dst += 3;
            }
    return 0;
}

short PowMat::mComputeCLUT_Lab(CLUT_mAB* lut, uint32_t colorSpace, unsigned /*flags*/)
{
    int channels = 0;
    if (colorSpace == kSpaceRGB)
        channels = 3;
    else if (colorSpace == kSpace4CLR)
        channels = 4;
    else if (colorSpace == kSpace5CLR)
        channels = 5;
    else if (colorSpace == kSpace6CLR)
        channels = 6;
    if (!lut || channels == 0)
        return kUnsupported;
    const int g = lut->gridPoints;
    if (!lut->clutData || !GridFits(g, channels, lut->clutBytes))
        return kUnsupported;
    for (int k = 0; k < 9; ++k)
        lut->matrix[k] = (k % 4 == 0) ? 1.0f : 0.0f;
    for (float& o : lut->offset)
        o = 0.0f;

    const float step = 65535.0f / float(g - 1);
    const bool grey = HasGrey(*this);
    const uint32_t countWord = ColorCorrCountWord(mHueCorrCount, mRegionCorrCount);
    const short n = short(std::min<int>(channels, mParams.numChannels));
    int index[6] = {0, 0, 0, 0, 0, 0};
    uint16_t* dst = lut->clutData;
    for (;;) {
        float in[6];
        for (int c = 0; c < channels; ++c)
            in[c] = std::min(65535.0f, index[c] * step) / 65535.0f;
        XYZCol xyz = ModelXYZ(*this, n, in, mParams.flags, false);
        if (grey)
            BlendGrey(*this, &xyz);
        HoldAboveWhite(&xyz);
        LABCol lab;
        XYZ2LabNoLimit(&xyz, &lab);
        Lab2Lab(&lab, mHueCorr, countWord);
        ICC_EncodeLabV4(lab, dst);
        dst += 3;
        // Last channel fastest.
        int c = channels - 1;
        while (c >= 0 && ++index[c] == g)
            index[c--] = 0;
        if (c < 0)
            break;
    }
    return 0;
}

short PowMat::mComputeCLUT(CLUT* lut, uint32_t colorSpace, unsigned flags)
{
    if (!lut || colorSpace != kSpaceRGB)
        return kUnsupported;
    const int g = lut->gridPoints;
    if (!lut->clutData || !GridFits(g, 3, lut->clutBytes))
        return kUnsupported;
    const int step = 256 / (g - 1);
    const short n = short(std::min<int>(3, mParams.numChannels));
    uint16_t* dst = static_cast<uint16_t*>(lut->clutData);
    for (int r = 0; r < g; ++r)
        for (int gg = 0; gg < g; ++gg)
            for (int b = 0; b < g; ++b) {
                float in[3] = {std::min(256, r * step) / 256.0f, std::min(256, gg * step) / 256.0f,
                               std::min(256, b * step) / 256.0f};
                XYZCol xyz = ModelXYZ(*this, n, in, flags, false);
                HoldAboveWhite(&xyz);
                LABCol lab;
                XYZ2LabNoLimit(&xyz, &lab);
                ICC_EncodeLabV2(lab, dst);
                dst += 3;
            }
    return 0;
}
