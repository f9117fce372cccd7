// Gamut table of an RGB or CMYK patch set: the largest HSL saturation seen per
// (lightness, hue) cell, with the gaps of each lightness row interpolated.
#include "CollectData.h"

#include <cstdlib>
#include <cstring>

#include "IntegerHLS.h"
#include "SysBeep.h"

namespace {

// Lies below the stored saturations of 0 to 100, so a negative cell means that no patch fell
// there.
const float kEmptyCell = -1.0f;
const int kLastCell = kGamutCells - 1;

struct HSLPercent {
    float hue;
    float saturation;
    float lightness;
};

HSLPercent hslOf(float r16, float g16, float b16)
{
    // The casts drop the fraction and need values in 0..65535, which the callers ensure with
    // clamp16.
    const uint16_t rgb[3] = {uint16_t(r16), uint16_t(g16), uint16_t(b16)};
    uint16_t hsl[3];
    RGB2HSLa(rgb, hsl);
    return {hsl[0] / 65535.0f * 100.0f, hsl[1] / 65535.0f * 100.0f, hsl[2] / 65535.0f * 100.0f};
}

// 16-bit value of a device value, kept inside 0..65535.
float clamp16(double v)
{
    // The negated test also sends NaN to 0.
    if (!(v > 0.0))
        return 0.0f;
    return v > 65535.0 ? 65535.0f : float(int(v));
}

int cellOf(const HSLPercent& hsl)
{
    // Rounds to the nearest 5 percent of lightness and 2 percent of hue. Lightness 47 and hue 32
    // give row 9, column 16 and cell 9 * 51 + 16 = 475; 100 and 100 give the last cell, 1070.
    const int row = int(hsl.lightness * 0.2f + 0.5f);
    const int column = int(hsl.hue * 0.5f + 0.5f);
    return row * kGamutColumns + column;
}

} // namespace

int CollectData::mComputeGamut()
{
    if (mCount <= 0 || !mEntries)
        return kResultEmptyOrNotSpectral;
    if (mDeviceSpace != kSpaceRGB && mDeviceSpace != kSpaceCMYK)
        return kResultBadSpace;
    // The former table is gone from here on, so a failed allocation leaves mGamut null.
    std::free(mGamut);
    mGamut = static_cast<float*>(std::malloc(sizeof(float) * kGamutCells));
    if (!mGamut)
        return kResultOutOfMemory;
    for (int k = 0; k < kGamutCells; ++k)
        mGamut[k] = kEmptyCell;

    for (int i = 0; i < mCount; ++i) {
        const float* d = mEntries[i].device;
        float rgb[3];
        if (mDeviceSpace == kSpaceRGB) {
            // The factor 257 spreads 0..255 over the whole 16-bit range: 255 * 257 = 65535.
            for (int c = 0; c < 3; ++c)
                rgb[c] = clamp16(double(d[c]) * 257.0);
        } else {
            // K dims what the ink leaves: C 20 and K 50 give 80 * 50 / 100 = 40 percent, which is
            // 26214.
            for (int c = 0; c < 3; ++c)
                rgb[c] = clamp16((100.0 - d[c]) * (100.0 - d[3]) / 100.0 * 65535.0 / 100.0);
        }
        const HSLPercent hsl = hslOf(rgb[0], rgb[1], rgb[2]);
        const int cell = cellOf(hsl);
        if (cell >= 0 && cell <= kLastCell)
            mGamut[cell] = float(int(hsl.saturation + 0.5f));
        else
            SysBeep(1);
    }

    // Fill the gaps of each row between filled cells; rows do not wrap in hue.
    for (int r = 0; r < kGamutRows; ++r) {
        // Cells before the first and after the last filled one stay empty. Between 40 in column 10
        // and 60 in column 14, the gap becomes 45, 50 and 55.
        float* row = mGamut + r * kGamutColumns;
        int j = 0;
        while (j < kGamutColumns && row[j] < 0.0f)
            ++j;
        while (j < kGamutColumns) {
            int k = j + 1;
            while (k < kGamutColumns && row[k] < 0.0f)
                ++k;
            if (k >= kGamutColumns)
                break;
            for (int m = j + 1; m < k; ++m)
                row[m] = row[j] + float(m - j) * (row[k] - row[j]) / float(k - j);
            j = k;
        }
    }
    return kResultOK;
}

// Takes RGB in 0..255 and returns -1 without a table, 0 inside the gamut and otherwise the excess
// saturation as a fraction: 70 against a stored 55 gives 0.15.
float CollectData::mOutOfGamut(RGBCol rgb)
{
    if (!mGamut)
        return -1.0f;
    const HSLPercent hsl = hslOf(clamp16(double(rgb.R) * 257.0), clamp16(double(rgb.G) * 257.0),
                                 clamp16(double(rgb.B) * 257.0));
    const int cell = cellOf(hsl);
    if (cell < 0 || cell > kLastCell)
        return 0.0f;
    const float t = mGamut[cell];
    if (t >= hsl.saturation)
        return 0.0f;
    return (hsl.saturation - t) / 100.0f;
}

// Replaces this table with a copy of the other one and does not merge them. If other has no table,
// this set loses its own.
int CollectData::mAddGamut(CollectData* other)
{
    if (!other || other == this)
        return kResultOK;
    float* table = nullptr;
    if (other->mGamut) {
        table = static_cast<float*>(std::malloc(sizeof(float) * kGamutCells));
        if (!table)
            return kResultOutOfMemory;
        std::memcpy(table, other->mGamut, sizeof(float) * kGamutCells);
    }
    std::free(mGamut);
    mGamut = table;
    return kResultOK;
}
