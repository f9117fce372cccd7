/*
 * Estimates the screen colour of overlapping colorants on white. Each colorant has an XYZ
 * transmittance on a 0 to 1 scale, preset by the constructor and replaceable through setPrimary.
 * The double overload of convert multiplies the filters of the covered colorants together and
 * passes the product to xyz2rgb; the int overload rounds that result to 8 bits.
 */
#include "nColor2RGB.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Colorant XYZ at full coverage for the first four colorants; further ones are white (no effect).
const double kDefaultColorants[4][3] = {
    { 0.8, 0.0, 0.0 },
    { 0.0, 0.8, 0.0 },
    { 0.0, 0.0, 0.8 },
    { 0.08, 0.08, 0.08 },
};

// XYZ to linear sRGB, and linear sRGB to XYZ, of the preview model.
const double kXyzToRgb[3][3] = {
    { 3.122657, -1.6239623, -0.4892946 },
    { -0.9783196, 1.921132, 0.0335341 },
    { 0.0721107, -0.2289581, 1.4079524 },
};
const double kRgbToXyz[3][3] = {
    { 0.4384, 0.3876, 0.1431 },
    { 0.2230, 0.7162, 0.0604 },
    { 0.0138, 0.0966, 0.7127 },
};
const double kLinearLimit = 0.00304;

double encode(double v)
{
    return v <= kLinearLimit ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// Inverse of encode: dividing by 12.92 first lets the same linear limit pick the branch, so the
// switch falls at about 0.0393 encoded. An input of 0.5 gives about 0.214.
double decode(double c)
{
    return c / 12.92 <= kLinearLimit ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int to8Bit(double v)
{
    if (v < 0.0)
        return 0;
    if (v > 1.0)
        return 255;
    return static_cast<int>(std::floor(v * 255.0 + 0.5));
}

} // namespace

nColor2RGB::nColor2RGB(unsigned int count)
    : _count(count)
    , _x(new double[count ? count : 1])
    , _y(new double[count ? count : 1])
    , _z(new double[count ? count : 1])
{
    for (unsigned int i = 0; i < count; ++i) {
        _x[i] = i < 4 ? kDefaultColorants[i][0] : 1.0;
        _y[i] = i < 4 ? kDefaultColorants[i][1] : 1.0;
        _z[i] = i < 4 ? kDefaultColorants[i][2] : 1.0;
    }
}

nColor2RGB::~nColor2RGB()
{
    delete[] _x;
    delete[] _y;
    delete[] _z;
}

void nColor2RGB::setPrimary(unsigned int index, double x, double y, double z)
{
    if (index >= _count)
        return;
    _x[index] = x / 100.0;
    _y[index] = y / 100.0;
    _z[index] = z / 100.0;
}

// The argument types choose the overload: ints are taken as sRGB, doubles as XYZ. No division by
// 100 here, since rgb2xyz already yields the 0 to 1 scale.
void nColor2RGB::setPrimary(unsigned int index, int red, int green, int blue)
{
    if (index >= _count)
        return;
    rgb2xyz(red / 255.0, green / 255.0, blue / 255.0, _x[index], _y[index], _z[index]);
}

unsigned int nColor2RGB::convert(const double* coverages, double& red, double& green, double& blue) const
{
    double x = 1.0;
    double y = 1.0;
    double z = 1.0;
    for (unsigned int i = 0; i < _count; ++i) {
        // Squared coverage weights the filter against clear white: coverage 0.5 gives f = 0.25, so
        // a component of 0.8 passes 0.75 + 0.2 = 0.95 and one of 0 passes 0.75.
        const double f = coverages[i] * coverages[i];
        x *= (1.0 - f) + f * _x[i];
        y *= (1.0 - f) + f * _y[i];
        z *= (1.0 - f) + f * _z[i];
    }
    xyz2rgb(x, y, z, red, green, blue);
    return _count;
}

unsigned int nColor2RGB::convert(const double* coverages, int& red, int& green, int& blue) const
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    const unsigned int count = convert(coverages, r, g, b);
    red = to8Bit(r);
    green = to8Bit(g);
    blue = to8Bit(b);
    return count;
}

void xyz2rgb(double x, double y, double z, double& red, double& green, double& blue)
{
    double out[3];
    for (int i = 0; i < 3; ++i) {
        const double v = kXyzToRgb[i][0] * x + kXyzToRgb[i][1] * y + kXyzToRgb[i][2] * z;
        // Clamp before encoding: white (1, 1, 1) already gives about 1.25 in the blue row.
        out[i] = encode(std::min(std::max(v, 0.0), 1.0));
    }
    red = out[0];
    green = out[1];
    blue = out[2];
}

void rgb2xyz(double red, double green, double blue, double& x, double& y, double& z)
{
    const double lin[3] = { decode(red), decode(green), decode(blue) };
    double out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = kRgbToXyz[i][0] * lin[0] + kRgbToXyz[i][1] * lin[1] + kRgbToXyz[i][2] * lin[2];
    x = out[0];
    y = out[1];
    z = out[2];
}
