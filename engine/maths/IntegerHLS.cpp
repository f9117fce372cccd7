/*
 * Converts between RGB and hue, lightness, saturation in integer arithmetic, with truncating
 * divisions. Both RGB entry points scale or mask their input to 0..255 and share one forward
 * routine; the way back evaluates one piecewise curve three times, a third of a turn apart. Round
 * trips are close, not exact: 255,0,0 gives H 0, L 127, S 255 and returns as 254,0,0.
 */
#include "IntegerHLS.h"

#include <algorithm>

namespace {

const int kThird = 85;          // hue units per third of a turn
const int kByteTo16 = 257;

void toHLS(int r, int g, int b, int* h, int* l, int* s)
{
    const int mx = std::max(r, std::max(g, b));
    const int mn = std::min(r, std::min(g, b));
    const int sum = mx + mn;
    *l = sum / 2;
    // Greys leave here because the hue below divides by the spread d.
    if (mx == mn) {
        *h = 0;
        *s = 0;
        return;
    }
    const int d = mx - mn;
    *s = d * 255 / (sum < 256 ? sum : 510 - sum);
    int hue;
    if (r == mx)
        hue = ((g - b) * kThird + 1) / (2 * d);
    else if (g == mx)
        hue = ((b - r) * kThird + 1) / (2 * d) + kThird;
    else
        hue = ((r - g) * kThird + 1) / (2 * d) + 2 * kThird;
    // Only the red case goes negative, down to -42, which wraps to 213.
    if (hue < 0)
        hue += 255;
    *h = hue % 256;
}

int hlsValue(int q, int m1, int m2)
{
    // m1 and m2 carry a factor of 255, so the ramps divide by 85 * 255 = 21675, with 127 added
    // before truncation.
    int v;
    if (q <= 42)
        v = (85 * m1 + 2 * q * (m2 - m1) + 127) / 21675;
    else if (q <= 127)
        v = m2 / 255;
    else if (q <= 169)
        v = (85 * m1 + 2 * (170 - q) * (m2 - m1) + 127) / 21675;
    else
        v = m1 / 255;
    return std::min(255, std::max(0, v));
}

} // namespace

int RGB2HSLa(const uint16_t rgb[3], uint16_t hsl[3])
{
    int h, l, s;
    toHLS(rgb[0] / kByteTo16, rgb[1] / kByteTo16, rgb[2] / kByteTo16, &h, &l, &s);
    hsl[0] = uint16_t(h * kByteTo16);
    hsl[1] = uint16_t(s * kByteTo16);
    hsl[2] = uint16_t(l * kByteTo16);
    return hsl[1];
}

void rgb_to_hls(unsigned r, unsigned g, unsigned b, unsigned char* h, unsigned char* l, unsigned char* s)
{
    int hh, ll, ss;
    toHLS(int(r & 0xFF), int(g & 0xFF), int(b & 0xFF), &hh, &ll, &ss);
    *h = static_cast<unsigned char>(hh);
    *l = static_cast<unsigned char>(ll);
    *s = static_cast<unsigned char>(ss);
}

void hls_to_rgb(unsigned h, unsigned l, unsigned s, unsigned char* r, unsigned char* g, unsigned char* b)
{
    const int hh = int(h & 0xFF);
    const int ll = int(l & 0xFF);
    const int ss = int(s & 0xFF);
    if (ss == 0) {
        *r = *g = *b = static_cast<unsigned char>(ll);
        return;
    }
    // m2 is the upper channel level and m1 its mirror about the lightness, both times 255.
    const int m2 = ll < 128 ? ll * (255 + ss) : (ll + ss) * 255 - ll * ss;
    const int m1 = 510 * ll - m2;
    const int qr = hh >= 171 ? hh - 2 * kThird : hh + kThird;
    const int qg = hh;
    const int qb = hh >= kThird ? hh - kThird : hh + 2 * kThird;
    *r = static_cast<unsigned char>(hlsValue(qr, m1, m2));
    *g = static_cast<unsigned char>(hlsValue(qg, m1, m2));
    *b = static_cast<unsigned char>(hlsValue(qb, m1, m2));
}
