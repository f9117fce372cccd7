/*
 * Shifts a Lab colour by a table of hue and region entries. Correct turns the colour into
 * lightness, chroma and hue, runs HuePass and then RegionPass on the same three values, and
 * converts them back within fixed limits. Regions are therefore tested against the result of the
 * hue pass. Lab2Lab leaves a colour untouched when both counts are 0, while PD_Lab2Lab still
 * converts and clamps it.
 */
#include "ColorCorrections.h"

#include <algorithm>
#include <cmath>

namespace {

const float kDegreesPerRadian = 57.29582595825195f;
const float kRadiansPerDegree = 0.017453279346227646f;
const float kMaxChroma = 181.0f;
const float kMaxAB = 128.0f;
const float kMaxL = 100.0f;
const int kMaxHueEntries = kMaxColorCorrEntries;
const int kMaxRegionEntries = kMaxColorCorrEntries - kFirstRegionEntry;

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Hue in degrees, 0..360, with the quadrant rules of the correction.
float HueDegrees(float a, float b)
{
    if (a == 0.0f)
        return b > 0.0f ? 90.0f : (b < 0.0f ? 270.0f : 0.0f);
    // Finds the angle in the first quadrant and mirrors it by sign: a = -1, b = -1 gives 45, then
    // 135, then -135, and finally 225.
    float h = std::atan(std::fabs(b / a)) * kDegreesPerRadian;
    if (a < 0.0f)
        h = 180.0f - h;
    if (b < 0.0f)
        h = -h;
    while (h < 0.0f)
        h += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360 in float; this brings it back to 0.
    while (h >= 360.0f)
        h -= 360.0f;
    return h;
}

// Share of the way from `from` towards the box edge on the side of v.
float RegionWeight(float v, float from, float lo, float hi)
{
    // The weight is 1 at from and falls to 0 at the edge: with from 40 and edges 20 and 80, both
    // 30 and 60 give 0.5.
    float den = v < from ? from - lo : hi - from;
    float num = v < from ? v - lo : hi - v;
    return den != 0.0f ? num / den : 1.0f;
}

// Needs n of at least 1 and entries in rising order of fromHue, or the segment search can miss a
// hue.
void HuePass(const ColorCorrStruct* e, int n, float* L, float* ch, float* h)
{
    // Segment list: the last entry one turn down, the entries, the first one turn up.
    float FH[kMaxHueEntries + 2], TH[kMaxHueEntries + 2], CS[kMaxHueEntries + 2];
    float DL[kMaxHueEntries + 2], RC[kMaxHueEntries + 2];
    for (int k = 0; k < n; ++k) {
        FH[k + 1] = e[k].fromHue;
        TH[k + 1] = e[k].toHue;
        CS[k + 1] = e[k].chromaScale;
        DL[k + 1] = e[k].dL;
        RC[k + 1] = e[k].refChroma;
    }
    const ColorCorrStruct& last = e[n - 1];
    FH[0] = last.fromHue - 360.0f;
    TH[0] = last.toHue - 360.0f;
    CS[0] = last.chromaScale;
    DL[0] = last.dL;
    RC[0] = last.refChroma;
    FH[n + 1] = e[0].fromHue + 360.0f;
    TH[n + 1] = e[0].toHue + 360.0f;
    CS[n + 1] = e[0].chromaScale;
    DL[n + 1] = e[0].dL;
    RC[n + 1] = e[0].refChroma;

    int i = 0;
    while (i <= n && !(FH[i] <= *h && *h < FH[i + 1]))
        ++i;
    // A hue that no segment holds leaves the colour unchanged.
    if (i > n)
        return;
    // Greater than 0, since the search accepts a segment only if its start is at or below the hue
    // and its end above it.
    const float w = FH[i + 1] - FH[i];
    const float f = (*h - FH[i]) / w;
    // The second shift builds on the first. With 0 moving to 10, 100 moving to 120 and a hue of
    // 50, h1 is 55 and h2 is 55 + 0.55 * 20 = 66.
    const float h1 = *h + (1.0f - f) * (TH[i] - FH[i]);
    const float h2 = h1 + ((h1 - FH[i]) / w) * (TH[i + 1] - FH[i + 1]);
    const float span = TH[i + 1] - TH[i];
    const float g = span != 0.0f ? (h2 - TH[i]) / span : 0.0f;
    const float cs = CS[i] + g * (CS[i + 1] - CS[i]);
    const float rc = RC[i] + g * (RC[i + 1] - RC[i]);
    const float dl = DL[i] + g * (DL[i + 1] - DL[i]);
    // A table without a reference chroma has no lightness shift to scale.
    if (rc > 0.0f)
        *L += dl * *ch / rc;
    // The power comes from the entry at the segment's upper end, which is entry 0 in the last
    // segment.
    const float p = e[i < n ? i : 0].power;
    if (p == 1.0f)
        *ch = *ch * cs;
    else {
        // Low chroma receives less of the scaling: chroma 20, reference 40, scale 1.5 and power 2
        // give 20 + 10 * 0.25 = 22.5.
        const float share = rc > 0.0f ? std::min(1.0f, *ch / rc) : 1.0f;
        *ch = *ch + (*ch * cs - *ch) * std::pow(share, p);
    }
    *h = h2;
}

// Regions run in table order, each on the result of the one before. Here chromaScale and dL are
// target values: a chroma equal to fromC becomes chromaScale. The hue shift is applied in full,
// without a weight.
void RegionPass(const ColorCorrStruct* e, int m, float* L, float* ch, float* h)
{
    for (int k = 0; k < m; ++k) {
        const ColorCorrStruct& r = e[kFirstRegionEntry + k];
        // A box from 350 to 10 becomes 350 to 370; hue 5 then matches through the -360 shift, as
        // -10 to 10.
        const float maxHue = r.maxHue < r.minHue ? r.maxHue + 360.0f : r.maxHue;
        bool inHue = false;
        for (float shift : {0.0f, -360.0f, 360.0f})
            if (*h >= r.minHue + shift && *h <= maxHue + shift)
                inHue = true;
        if (!inHue || *L < r.minL || *L > r.maxL || *ch < r.minC || *ch > r.maxC)
            continue;
        *h += r.toHue - r.fromHue;
        const float tc = RegionWeight(*ch, r.fromC, r.minC, r.maxC);
        const float tl = RegionWeight(*L, r.fromL, r.minL, r.maxL);
        *ch += (r.chromaScale - r.fromC) * tc;
        *L += (r.dL - r.fromL) * tl;
    }
}

void Correct(LABCol* colour, const ColorCorrStruct* entries, uint32_t countWord, bool always)
{
    // The caps keep a large count from running past the table and the local arrays in HuePass.
    const int n = std::min<int>(countWord & 0xFFFF, kMaxHueEntries);
    const int m = std::min<int>(countWord >> 16, kMaxRegionEntries);
    if (n == 0 && m == 0 && !always)
        return;
    float L = Clamp(colour->L, 0.0f, kMaxL);
    float ch = std::sqrt(colour->a * colour->a + colour->b * colour->b);
    float h = HueDegrees(colour->a, colour->b);
    if (n > 0)
        HuePass(entries, n, &L, &ch, &h);
    if (m > 0)
        RegionPass(entries, m, &L, &ch, &h);
    // Must come before the conversion, because a negative chroma would turn the hue by 180
    // degrees.
    ch = Clamp(ch, 0.0f, kMaxChroma);
    colour->a = Clamp(ch * std::cos(h * kRadiansPerDegree), -kMaxAB, kMaxAB);
    colour->b = Clamp(ch * std::sin(h * kRadiansPerDegree), -kMaxAB, kMaxAB);
    colour->L = Clamp(L, 0.0f, kMaxL);
}

} // namespace

// Returns the count word unchanged, whether or not a correction took place.
uint32_t Lab2Lab(LABCol* colour, const ColorCorrStruct* entries, uint32_t countWord)
{
    if (colour && entries)
        Correct(colour, entries, countWord, false);
    return countWord;
}

uint32_t Lab2Lab(LABCol* colour, const ColorCorrTable* table)
{
    return table ? Lab2Lab(colour, table->entries, table->countWord) : 0;
}

void PD_Lab2Lab(LABCol* colour, const ColorCorrTable* table)
{
    if (colour && table)
        Correct(colour, table->entries, table->countWord, true);
}
