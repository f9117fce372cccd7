// Lab lookup-table fills of the polynomial model.
#include "PolyData.h"

#include <algorithm>
#include <cmath>

#include "ColorConversions.h"
#include "ColorCorrections.h"
#include "ICC_Bytes.h"
#include "DeltaE.h"
#include "ICC_CameraProfile.h"
#include "PolyDataTables.h"
#include "RGBConversions.h"
#include "TableLookup.h"

namespace {

// Ceiling on the 0..100 XYZ scale, which leaves room above white: a raw model value of 1.3 becomes
// 130, one of 2.5 is held at 200.
const float kMaxModelXYZ = 200.0f;
const float kGreyWeightStart = 1.15f;
const float kGreyWeightChroma = 128.0f;
const float kBlendDeltaE = 15.0f;     // ΔE2000 from which the alternative colour is taken whole
const int kNodeScale = 256;           // node values 0..256, device value v / 256
const LABCol kGamutWarning = {65.0f, -127.0f, 0.0f};

float Clip(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

XYZCol Scaled(const XYZCol& xyz)
{
    return {Clip(100.0f * xyz.X, 0.0f, kMaxModelXYZ), Clip(100.0f * xyz.Y, 0.0f, kMaxModelXYZ),
            Clip(100.0f * xyz.Z, 0.0f, kMaxModelXYZ)};
}

// Pulls a colour towards the grey-correction tables, fully for neutral
// colours and less as the corrected colour's chroma grows.
void GreyCorrect(FLOAT_LUT* tables, XYZCol* xyz)
{
    // Just the first table's count is tested, so the three tables have to be filled or left empty
    // together.
    if (tables[0].count <= 0)
        return;
    XYZCol g = {Interpolate_1D_Float(xyz->X, &tables[0]),
                Interpolate_1D_Float(xyz->Y, &tables[1]),
                Interpolate_1D_Float(xyz->Z, &tables[2])};
    // Chroma is taken from the corrected colour g, not from the input, so a colour that the tables
    // bring close to grey gets a high weight.
    LABCol lab;
    XYZ2Lab(&g, &lab);
    const float C = std::sqrt(lab.a * lab.a + lab.b * lab.b);
    // The cap of 1 gives full correction up to chroma 19.2, since 1.15 - 19.2 / 128 = 1. At chroma
    // 64 the base is 0.65 and the weight 0.65^5, about 0.12; from chroma 147.2 on the correction
    // is gone.
    const float base = std::min(kGreyWeightStart - C / kGreyWeightChroma, 1.0f);
    // Without the cut at zero the odd power would turn a negative base into a negative weight and
    // push the colour away from the tables.
    const float w = base < 0.0f ? 0.0f : std::pow(base, 5.0f);
    xyz->X += w * (g.X - xyz->X);
    xyz->Y += w * (g.Y - xyz->Y);
    xyz->Z += w * (g.Z - xyz->Z);
}

// The grid block holds points^dims nodes of three 16-bit values.
bool GridFits(const CLUT* lut, int dims)
{
    const int g = lut->gridPoints;
    // At least two points per axis, because the node step divides by gridPoints - 1.
    if (g < 2 || !lut->clutData)
        return false;
    // The product is formed in 64 bits: a four-dimensional grid of 255 points needs about 25 *
    // 10^9 bytes, which would wrap in 32 bits and pass the test.
    unsigned long long nodes = 1;
    for (int d = 0; d < dims; ++d)
        nodes *= unsigned(g);
    return nodes * 3 * sizeof(uint16_t) <= lut->clutBytes;
}

// Checks what an evaluation touches: three coefficient rows for X, Y and Z, count columns in them,
// and a work vector with room for count terms.
bool HasMatrix(const MATRIX* m, const VECTOR* terms, int count)
{
    return m && m->data && m->rows >= 3 && terms && terms->data && count <= terms->count && count <= m->cols;
}

// Terms the fixed layout forms for a column count.
int FixedTermCount(int cols)
{
    // 9, 19, 34 and 55 are the term counts of degrees 2 to 5 in three variables without the
    // constant. Other column counts fall back to the three linear terms.
    return (cols == 9 || cols == 19 || cols == 34 || cols == 55) ? cols : 3;
}

// Calls f(r, g, b) for every node value triple, R slowest.
template <class F>
void ForEachNode(int points, F f)
{
    // Integer step: 17 points give 16, so the last node is exactly 256, device value 1.0. The end
    // is met exactly where gridPoints - 1 divides 256.
    const int step = kNodeScale / (points - 1);
    for (int r = 0; r < points; ++r)
        for (int g = 0; g < points; ++g)
            for (int b = 0; b < points; ++b)
                f(r * step, g * step, b * step);
}

RGBCol Device(int r, int g, int b)
{
    return {float(r) / kNodeScale, float(g) / kNodeScale, float(b) / kNodeScale};
}

} // namespace

// Entry with external linkage to the file-local correction, so that other files weight the grey
// tables in the same way.
void PolyGreyCorrect(FLOAT_LUT* tables, XYZCol* xyz)
{
    GreyCorrect(tables, xyz);
}

short PolyData::mComputeCLUT(CollectData* /*device*/, CLUT* lut, float* exponents, uint32_t colorSpace)
{
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    if (!lut || !GridFits(lut, 3))
        return kResultBadIndex;
    // This form evaluates mTransform in the generic layout of mDegree, while the alternative below
    // is evaluated in the fixed layout picked by its column count.
    const int terms = PolyTermCount(3, mDegree);
    if (!HasMatrix(mTransform, mTerms, terms) || !exponents)
        return kResultBadIndex;
    // An alternative that is not set or does not fit the work vector is ignored, and the grid then
    // holds the model's own colours; it is not an error.
    const bool alt = mAltTransform && mAltTransform->rows > 0 &&
                     HasMatrix(mAltTransform, mTerms, FixedTermCount(mAltTransform->cols));
    uint16_t* dst = static_cast<uint16_t*>(lut->clutData);
    ForEachNode(lut->gridPoints, [&](int r, int g, int b) {
        RGBCol rgb = Device(r, g, b);
        XYZCol raw;
        // mTerms is scratch storage shared by both transforms and overwritten by an evaluation, so
        // the nodes cannot be computed in parallel on one object.
        ExecuteTransform(mDegree, &rgb, &raw, mTransform->data, mTerms->data, exponents);
        XYZCol xyz = Scaled(raw);
        GreyCorrect(mGrayCorrection, &xyz);
        LABCol lab;
        XYZ2Lab(&xyz, &lab);
        if (alt) {
            XYZCol rawAlt;
            ExecuteTransform(&rgb, &rawAlt, mAltTransform->data, mTerms->data, mAltGamma,
                             short(mAltTransform->cols));
            XYZCol xyzAlt = Scaled(rawAlt);
            GreyCorrect(mAltGrayCorrection, &xyzAlt);
            LABCol labAlt;
            XYZ2Lab(&xyzAlt, &labAlt);
            if (mColorCorrection.countWord != 0)
                PD_Lab2Lab(&labAlt, &mColorCorrection);
            // The further the two predictions lie apart, the more the alternative counts: a
            // difference of 6 gives f = 0.4, so 40 % alternative and 60 % model, and from 15 on f
            // is 1. The mix is made in XYZ and then converted to Lab again.
            const float f = std::min(DeltaE2000(lab, labAlt, nullptr, false), kBlendDeltaE) / kBlendDeltaE;
            xyz = {f * xyzAlt.X + (1.0f - f) * xyz.X, f * xyzAlt.Y + (1.0f - f) * xyz.Y,
                   f * xyzAlt.Z + (1.0f - f) * xyz.Z};
            XYZ2Lab(&xyz, &lab);
        }
        // Done after blending, which could otherwise bring a tint back onto the grey diagonal. The
        // node at 256 on the three axes also gets L* 100, so device white maps to exact white.
        if (mNeutralAxis && r == g && g == b) {
            lab.a = lab.b = 0.0f;
            if (r == kNodeScale)
                lab.L = 100.0f;
        }
        ICC_EncodeLabV2(lab, dst);
        dst += 3;
    });
    return 0;
}

short PolyData::mComputeCLUT(CLUT* lut, float* exponents, uint32_t colorSpace)
{
    if (colorSpace != kSpaceRGB && colorSpace != kSpaceCMYK)
        return kResultBadSpace;
    const bool cmyk = colorSpace == kSpaceCMYK;
    if (!lut || !GridFits(lut, cmyk ? 4 : 3) || !mTransform || !exponents)
        return kResultBadIndex;
    // The column count alone selects the term layout here; mDegree is not consulted.
    const int cols = mTransform->cols;
    if (!HasMatrix(mTransform, mTerms, FixedTermCount(cols)))
        return kResultBadIndex;
    uint16_t* dst = static_cast<uint16_t*>(lut->clutData);
    // Writes at dst and moves it on by one node, so the calls must come in grid order with the
    // last channel fastest.
    auto node = [&](RGBCol rgb) {
        XYZCol raw;
        ExecuteTransform(&rgb, &raw, mTransform->data, mTerms->data, exponents, short(cols));
        XYZCol xyz = Scaled(raw);
        LABCol lab;
        XYZ2Lab(&xyz, &lab);
        ICC_EncodeLabV2(lab, dst);
        dst += 3;
    };
    const int points = lut->gridPoints;
    if (!cmyk) {
        ForEachNode(points, [&](int r, int g, int b) { node(Device(r, g, b)); });
        return 0;
    }
    const int step = kNodeScale / (points - 1);
    // The products below combine two values of 0..256, so 65536 brings them to 0..1.
    const float scale = float(kNodeScale) * kNodeScale;
    for (int c = 0; c < points; ++c)
        for (int m = 0; m < points; ++m)
            for (int y = 0; y < points; ++y)
                for (int k = 0; k < points; ++k) {
                    // Ink amounts become remaining light, and black scales the three channels: no
                    // ink gives 256 * 256 / 65536 = 1, half cyan with half black gives 128 * 128 /
                    // 65536 = 0.25 for the first channel.
                    const float ck = float(kNodeScale - c * step), mk = float(kNodeScale - m * step);
                    const float yk = float(kNodeScale - y * step), kk = float(kNodeScale - k * step);
                    node({ck * kk / scale, mk * kk / scale, yk * kk / scale});
                }
    return 0;
}

short PolyData::mComputeCLUT(CollectData* /*device*/, CLUT* lut, float* exponents, uint32_t colorSpace,
                             bool /*flag*/)
{
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    if (!lut || !GridFits(lut, 3) || !mTransform || !exponents)
        return kResultBadIndex;
    const int cols = mTransform->cols;
    if (!HasMatrix(mTransform, mTerms, FixedTermCount(cols)))
        return kResultBadIndex;
    const bool alt = mAltTransform && mAltTransform->rows > 0 &&
                     HasMatrix(mAltTransform, mTerms, FixedTermCount(mAltTransform->cols));
    uint16_t* dst = static_cast<uint16_t*>(lut->clutData);
    ForEachNode(lut->gridPoints, [&](int r, int g, int b) {
        RGBCol rgb = Device(r, g, b);
        LABCol lab;
        // Stays 0 when there is no usable alternative, so no node is marked and the grid holds the
        // plain model colours.
        float outside = 0.0f;
        if (alt) {
            XYZCol rawAlt;
            ExecuteTransform(&rgb, &rawAlt, mAltTransform->data, mTerms->data, exponents,
                             short(mAltTransform->cols), &outside);
        }
        if (outside != 0.0f) {
            lab = kGamutWarning;
        } else {
            XYZCol raw;
            ExecuteTransform(&rgb, &raw, mTransform->data, mTerms->data, exponents, short(cols));
            XYZCol xyz = Scaled(raw);
            GreyCorrect(mGrayCorrection, &xyz);
            XYZ2Lab(&xyz, &lab);
        }
        ICC_EncodeLabV2(lab, dst);
        dst += 3;
    });
    return 0;
}

short PolyData::myComputeCLUT(CollectData* /*device*/, CLUT* lut, float* exponents, uint32_t colorSpace)
{
    // Tested before the colour space, so a missing map gives -1 whatever space is asked for. The
    // gamut compression methods release mGamutMap, so a hull has to be created again after them.
    if (!mGamutMap.entries || mGamutMap.lightnessCount <= 0 || mGamutMap.hueCount <= 0)
        return -1;
    if (colorSpace != kSpaceRGB)
        return kResultBadSpace;
    // A null mAltTransform is refused, but one with zero rows is accepted and switches the
    // boundary step off.
    if (!lut || !GridFits(lut, 3) || !mTransform || !exponents || !mAltTransform)
        return kResultBadIndex;
    const int cols = mTransform->cols;
    const int altCols = mAltTransform->cols;
    if (!HasMatrix(mTransform, mTerms, FixedTermCount(cols)) ||
        (mAltTransform->rows > 0 && !HasMatrix(mAltTransform, mTerms, FixedTermCount(altCols))))
        return kResultBadIndex;
    const bool alt = mAltTransform->rows > 0;
    const int hues = mGamutMap.hueCount;
    const long cells = long(mGamutMap.lightnessCount) * hues;
    // Boundary chroma of the cell at the nearest whole L* and hue; -1 off the map.
    auto boundary = [&](float L, float hue) {
        // The index treats rows as whole L* values and columns as whole degrees, the spacing
        // mCreateHull produces; a map with coarser steps would be read at wrong cells.
        const long index = long(L + 0.5f) * hues + long(hue + 0.5f);
        return (index >= 0 && index < cells) ? mGamutMap.entries[index].chroma : -1.0f;
    };
    uint16_t* dst = static_cast<uint16_t*>(lut->clutData);
    ForEachNode(lut->gridPoints, [&](int r, int g, int b) {
        RGBCol rgb = Device(r, g, b);
        bool replaced = false;
        if (alt) {
            XYZCol rawAlt;
            ExecuteTransform(&rgb, &rawAlt, mAltTransform->data, mTerms->data, mAltGamma, short(altCols));
            XYZCol xyzAlt = Scaled(rawAlt);
            LABCol labAlt;
            XYZ2Lab(&xyzAlt, &labAlt);
            float C, h;
            ab2ch(labAlt.a, labAlt.b, &C, &h);
            // ab2ch gives hue on a 0..100 scale, while the map index and ch2ab work in degrees.
            h *= 3.6f;
            const float c0 = boundary(labAlt.L, h);
            // A boundary of 0, a cell without a boundary (-1) and a position off the map leave the
            // node unchanged.
            if (c0 > 0.0f && c0 <= C) {
                float largest = -1.0f;
                int row = 0;
                // For L* 42.3 this scans rows 0 to 42 and leaves row at 43, which becomes the new
                // lightness; the new chroma is the largest boundary met on the way.
                for (; float(row) <= labAlt.L; ++row)
                    largest = std::max(largest, boundary(float(row), h));
                // The cell tested above is rounded while the scan stops at the whole part: L* 42.6
                // tests row 43 but scans up to 42, so the scan can end without a boundary.
                if (largest >= 0.0f) {
                    LABCol moved;
                    moved.L = float(row);
                    ch2ab(largest, h, &moved.a, &moved.b);
                    XYZCol xyz;
                    Lab2XYZ(&moved, &xyz);
                    float R, G, B;
                    XYZ2RGB(xyz.X, xyz.Y, xyz.Z, &R, &G, &B);
                    // XYZ2RGB results are divided by 100 and clamped, because the model takes
                    // device values of 0..1.
                    rgb = {Clip(R / 100.0f, 0.0f, 1.0f), Clip(G / 100.0f, 0.0f, 1.0f), Clip(B / 100.0f, 0.0f, 1.0f)};
                    replaced = true;
                }
            }
        }
        XYZCol raw;
        float outside = 0.0f;
        ExecuteTransform(&rgb, &raw, mTransform->data, mTerms->data, exponents, short(cols), &outside);
        XYZCol xyz = Scaled(raw);
        GreyCorrect(mGrayCorrection, &xyz);
        LABCol lab;
        XYZ2Lab(&xyz, &lab);
        // Moved nodes alone are blended. The alternative has to be evaluated again, since rgb no
        // longer holds the node's own device values.
        if (replaced) {
            XYZCol rawAlt;
            ExecuteTransform(&rgb, &rawAlt, mAltTransform->data, mTerms->data, mAltGamma, short(altCols));
            XYZCol xyzAlt = Scaled(rawAlt);
            GreyCorrect(mAltGrayCorrection, &xyzAlt);
            LABCol labAlt;
            XYZ2Lab(&xyzAlt, &labAlt);
            if (mColorCorrection.countWord != 0)
                PD_Lab2Lab(&labAlt, &mColorCorrection);
            const float f = std::min(DeltaE2000(lab, labAlt, nullptr, false), kBlendDeltaE) / kBlendDeltaE;
            xyz = {f * xyzAlt.X + (1.0f - f) * xyz.X, f * xyzAlt.Y + (1.0f - f) * xyz.Y,
                   f * xyzAlt.Z + (1.0f - f) * xyz.Z};
            XYZ2Lab(&xyz, &lab);
        }
        ICC_EncodeLabV2(lab, dst);
        dst += 3;
    });
    return 0;
}
