/*
 * Blends the two table entries around x by distance and holds the end values outside the table;
 * the pair table is searched by its x values, while the 16-bit tables take x itself as the index.
 */
#include "TableLookup.h"

namespace {

template <typename T>
float interpolate(float x, const T* values, short count)
{
    if (values == nullptr || count < 1)
        return 0.0f;
    const int last = count - 1;
    // A negative or oversized position reads the end values, never outside the table.
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > float(last))
        x = float(last);
    // For values 10 and 20, x = 0.25 gives k = 0 and f = 0.25, hence 12.5.
    const int k = int(x);
    const float f = x - float(k);
    const int k1 = k + 1 < last ? k + 1 : last;
    return f * float(values[k1]) + (1.0f - f) * float(values[k]);
}

} // namespace

float Interpolate_1D_Float(float x, FLOAT_LUT* lut)
{
    int count = lut->count;
    if (count < 1)
        return 0.0f;
    if (count > kMaxLutPairs)
        count = kMaxLutPairs;
    const FLOAT_PAIR* p = lut->pairs;
    int i = 0;
    while (i < count && !(x <= p[i].x))
        ++i;
    if (i == count)
        return p[count - 1].y;
    if (i == 0)
        return p[0].y;
    if (p[i].y == p[i - 1].y)
        return p[i].y;
    // The search leaves p[i - 1].x < x <= p[i].x, so the divisor is above zero even when the table
    // repeats an x.
    return p[i - 1].y + (p[i].y - p[i - 1].y) * (x - p[i - 1].x) / (p[i].x - p[i - 1].x);
}

float Interpolate_1D_LUT(float x, short* values, short count)
{
    return interpolate(x, values, count);
}

float CS_Interpolate_1D_LUT(float x, unsigned short* values, short count, unsigned long /*unused*/)
{
    return interpolate(x, values, count);
}
