/*
 * Converts colours between XYZ, xyY, L*a*b* and HSV, maps whites, applies transfer curves and
 * measures colour differences. XYZ records use a scale of 100 and xyz records a scale of 1, and
 * the L*a*b* conversions of both rest on the same pair of curves. The illuminant and light source
 * lookups read static maps that are filled from constant tables on first use, under one mutex
 * taken separately for the fill and the lookup. The difference formulas work on single-precision
 * records; deltaE narrows its double input, picks a formula and hands back the total with its
 * parts.
 */
#include "kvlr_ColorimetryIF.h"

#include <cmath>
#include <mutex>

namespace {

// CIE 1976 L*a*b* constants.
const double kLabEpsilon = 0.008856451679035631; // (6/29)^3
// Slope of the straight part of the curve, 841/108. With the offset it meets the cube root at
// kLabEpsilon, where both give 6/29, about 0.2069.
const double kLabKappaSlope = 7.787037037037037;
const double kLabOffset = 0.13793103448275862;   // 16/116
const double kLabInvSlope = 0.12841854934601665; // 108/841
// kLabInvSlope times kLabOffset, so an input of 16/116 maps back to exactly the foot of the curve,
// 0.
const double kLabInvOffset = 0.017712903358071262;

// Degrees per radian as the hue-angle functions use it (single precision).
const float kHueDegPerRad = 57.29582595825195f;
// Full turn in hundredths and back.
const float kHueToHundredths = 0.27777777f;
const float kHundredthsToDeg = 3.6f;

// Bradford matrix from XYZ to cone-like responses, one response per row. getBradfordMapWhite
// scales whites in this space.
const double kBradford[3][3] = {
    { 0.8951, 0.2664, -0.1614 },
    { -0.7502, 1.7135, 0.0367 },
    { 0.0389, -0.0685, 1.0296 },
};

struct IlluminantRow {
    int id;
    const char* name;
    double kelvin;
};

// Rows with 0.0 kelvin have a name but no temperature; a caller cannot tell them from an unknown
// id, which also answers 0.0.
const IlluminantRow kIlluminants[] = {
    { kvlr_ColorimetryIF::eIllum_D50, "CIE D50", 5000.0 },
    { kvlr_ColorimetryIF::eIllum_A, "CIE A", 3000.0 },
    { kvlr_ColorimetryIF::eIllum_D65, "CIE D65", 6500.0 },
    { kvlr_ColorimetryIF::eIllum_F1, "CIE F1", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F2, "CIE F2", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F3, "CIE F3", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F4, "CIE F4", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F5, "CIE F5", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F6, "CIE F6", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F7, "CIE F7", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F8, "CIE F8", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F9, "CIE F9", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F10, "CIE F10", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F11, "CIE F11", 0.0 },
    { kvlr_ColorimetryIF::eIllum_F12, "CIE F12", 0.0 },
    { kvlr_ColorimetryIF::eIllum_E, "CIE E", 0.0 },
    { kvlr_ColorimetryIF::eIllum_D55, "CIE D55", 5500.0 },
    { kvlr_ColorimetryIF::eIllum_D75, "CIE D75", 7500.0 },
    { kvlr_ColorimetryIF::eIllum_B, "CIE B", 0.0 },
    { kvlr_ColorimetryIF::eIllum_C, "CIE C", 0.0 },
};

struct LightSourceRow {
    int code;
    double kelvin;
};

// Only these codes have a temperature; lightSourceTemperature answers 0.0 for the rest.
const LightSourceRow kLightSources[] = {
    { kvlr_ColorimetryIF::eLS_StandardLightA, 3000.0 },
    { kvlr_ColorimetryIF::eLS_D55, 5500.0 },
    { kvlr_ColorimetryIF::eLS_D65, 6500.0 },
    { kvlr_ColorimetryIF::eLS_D75, 7500.0 },
    { kvlr_ColorimetryIF::eLS_D50, 5000.0 },
};

// Guards the three lazily filled maps, so first lookups may come from any thread.
std::mutex& mapMutex()
{
    // Constructed on the first call, which the language makes thread-safe. It is not recursive, so
    // no function may call a fill function while holding it.
    static std::mutex m;
    return m;
}

double labF(double t)
{
    // The straight line replaces the cube root near zero, where the root is infinitely steep.
    // Black gives 16/116, from which xyz2lab gets L = 0.
    return t > kLabEpsilon ? std::cbrt(t) : kLabKappaSlope * t + kLabOffset;
}

double labFInv(double f)
{
    const double f3 = f * f * f;
    // Testing the cube against kLabEpsilon switches branches at f = 6/29, the same point as labF.
    // Negative f has a negative cube and so takes the line.
    return f3 > kLabEpsilon ? f3 : kLabInvSlope * f - kLabInvOffset;
}

// Hue angle in degrees, single precision, 0 <= h < 360.
float hueAngle(float a, float b)
{
    // Handled apart because b / a would divide by zero; a neutral colour gets hue 0.
    if (a == 0.0f) {
        if (b > 0.0f)
            return 90.0f;
        if (b < 0.0f)
            return 270.0f;
        return 0.0f;
    }
    // The arctangent of the absolute ratio gives an angle in the first quadrant, and the signs of
    // a and b then move it to the right one. For a = -1, b = -1: 45, then 180 - 45 = 135, then
    // -135, then 225.
    float h = static_cast<float>(std::atan(std::fabs(b / a))) * kHueDegPerRad;
    if (a < 0.0f)
        h = 180.0f - h;
    if (b < 0.0f)
        h = -h;
    if (h < 0.0f)
        h += 360.0f;
    else if (h >= 360.0f)
        h -= 360.0f;
    return h;
}

float chroma(float a, float b)
{
    return std::sqrt(a * a + b * b);
}

// Drops to single precision, in which the difference formulas take their input.
kvlr_ColorimetryIF::LABCol narrow(kvlr_ColorimetryIF::LabColor const& c)
{
    kvlr_ColorimetryIF::LABCol r;
    r.L = static_cast<float>(c.L);
    r.a = static_cast<float>(c.a);
    r.b = static_cast<float>(c.b);
    return r;
}

const double kPi = 3.14159265358979323846;
// Opposite hues (exactly 180 degrees apart) may round to either side of 180; they count as 180.
const double kHueTieDegrees = 1e-9;

double deg2rad(double d)
{
    return d * kPi / 180.0;
}

double rad2deg(double r)
{
    return r * 180.0 / kPi;
}

} // namespace

QMap<int, QString> kvlr_ColorimetryIF::sIlluminantNameMap;
QMap<int, double> kvlr_ColorimetryIF::sIlluminantTempMap;
QMap<int, double> kvlr_ColorimetryIF::sLightSourceTempMap;

// ---- record conversions ----

kvlr_ColorimetryIF::xyzColor kvlr_ColorimetryIF::XYZColor::toxyz() const
{
    return xyzColor(X / 100.0, Y / 100.0, Z / 100.0);
}

kvlr_ColorimetryIF::xyYColor kvlr_ColorimetryIF::XYZColor::toxyY(xyYColor const& fallback) const
{
    const double s = X + Y + Z;
    // Black has no chromaticity, so the caller's fallback supplies x and y with a luminance of 0.
    // Otherwise (50, 100, 50) has the sum 200 and gives x = 0.25, y = 0.5, Y = 100.
    if (s == 0.0)
        return xyYColor(fallback.x, fallback.y, 0.0);
    return xyYColor(X / s, Y / s, Y);
}

kvlr_ColorimetryIF::LabColor kvlr_ColorimetryIF::XYZColor::toLab(XYZColor const& white) const
{
    return toxyz().toLab(white.toxyz());
}

kvlr_ColorimetryIF::XYZColor kvlr_ColorimetryIF::xyzColor::toXYZ() const
{
    return XYZColor(x * 100.0, y * 100.0, z * 100.0);
}

kvlr_ColorimetryIF::xyYColor kvlr_ColorimetryIF::xyzColor::toxyY(xyYColor const& fallback) const
{
    const double s = x + y + z;
    if (s == 0.0)
        return xyYColor(fallback.x, fallback.y, 0.0);
    // Y in xyY stays on the scale of 100, hence the factor for a record on the scale of 1.
    return xyYColor(x / s, y / s, y * 100.0);
}

kvlr_ColorimetryIF::LabColor kvlr_ColorimetryIF::xyzColor::toLab(xyzColor const& white) const
{
    LabColor out;
    xyz2lab(*this, out, white);
    return out;
}

kvlr_ColorimetryIF::xyzColor kvlr_ColorimetryIF::xyYColor::toxyz() const
{
    // With y = 0 the divisions below have no result, so a default-constructed record is returned.
    if (y == 0.0)
        return xyzColor();
    return xyzColor(x / y * Y / 100.0, Y / 100.0, (1.0 - x - y) / y * Y / 100.0);
}

kvlr_ColorimetryIF::XYZColor kvlr_ColorimetryIF::xyYColor::toXYZ() const
{
    if (y == 0.0)
        return XYZColor();
    // x = 0.25, y = 0.5, Y = 100 gives X = 0.25 / 0.5 * 100 = 50 and Z = 0.25 / 0.5 * 100 = 50,
    // undoing toxyY.
    return XYZColor(x / y * Y, Y, (1.0 - x - y) / y * Y);
}

kvlr_ColorimetryIF::LabColor kvlr_ColorimetryIF::xyYColor::toLab(xyYColor const& white) const
{
    return toxyz().toLab(white.toxyz());
}

kvlr_ColorimetryIF::xyzColor kvlr_ColorimetryIF::LabColor::toxyz(xyzColor const& white) const
{
    xyzColor out;
    lab2xyz(*this, out, white);
    return out;
}

kvlr_ColorimetryIF::XYZColor kvlr_ColorimetryIF::LabColor::toXYZ(XYZColor const& white) const
{
    const double fy = (L + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    // The curve yields ratios to the white, so the result takes the white's scale and needs no
    // factor of 100. L = 100 with a = b = 0 returns the white itself.
    return XYZColor(labFInv(fx) * white.X, labFInv(fy) * white.Y, labFInv(fz) * white.Z);
}

void kvlr_ColorimetryIF::xyz2lab(xyzColor const& in, LabColor& out, xyzColor const& white)
{
    // Each component of the white must be nonzero. Input and white must share a scale, as only
    // their ratio counts: a ratio of 0.18 in y gives a cube root of about 0.5646 and L of about
    // 49.5.
    const double fx = labF(in.x / white.x);
    const double fy = labF(in.y / white.y);
    const double fz = labF(in.z / white.z);
    out.L = 116.0 * fy - 16.0;
    out.a = 500.0 * (fx - fy);
    out.b = 200.0 * (fy - fz);
}

void kvlr_ColorimetryIF::xyz2lab(xyzColor const* in, LabColor* out, int n, xyzColor const& white)
{
    for (int i = 0; i < n; ++i)
        xyz2lab(in[i], out[i], white);
}

void kvlr_ColorimetryIF::lab2xyz(LabColor const& in, xyzColor& out, xyzColor const& white)
{
    const double fy = (in.L + 16.0) / 116.0;
    const double fx = fy + in.a / 500.0;
    const double fz = fy - in.b / 200.0;
    // The result is complete before out is assigned, so out may be the same object as white.
    const xyzColor r(labFInv(fx) * white.x, labFInv(fy) * white.y, labFInv(fz) * white.z);
    out = r;
}

void kvlr_ColorimetryIF::lab2xyz(LabColor const* in, xyzColor* out, int n, xyzColor const& white)
{
    for (int i = 0; i < n; ++i)
        lab2xyz(in[i], out[i], white);
}

// ---- HSV ----

kvlr_ColorimetryIF::rgbColor& kvlr_ColorimetryIF::rgbColor::setFromHsv(double h, double s, double v)
{
    // Without saturation the hue has no meaning; the colour is a grey of value v, whatever h
    // holds.
    if (s <= 0.0) {
        r = g = b = v;
        return *this;
    }
    // Wrapped in one step: a loop of +-6 never ends once |h| is past 2^55.
    if (std::isfinite(h)) {
        // Hue counts sextants, 0 to 6 for a full turn. 7.5 wraps to 1.5, so i = 1 and f = 0.5;
        // with s = v = 1 that gives q = 0.5, p = 0 and the colour (0.5, 1, 0).
        h = std::fmod(h, 6.0);
        if (h < 0.0)
            h += 6.0;
        // Adding 6 to a tiny negative remainder can round to exactly 6.0, which would name a
        // seventh sextant and fall into the default case.
        if (h >= 6.0)
            h -= 6.0;
    }
    const double fi = std::floor(h);
    // Converting an infinite or NaN value to int is undefined, so such a hue is sent to -1 and
    // comes out black.
    const int i = std::isfinite(fi) ? static_cast<int>(fi) : -1;
    const double f = h - fi;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    case 5: r = v; g = p; b = q; break;
    default: r = g = b = 0.0; break;
    }
    return *this;
}

void kvlr_ColorimetryIF::rgbColor::setToHsv(double* h, double* s, double* v) const
{
    const double mx = std::max(r, std::max(g, b));
    const double mn = std::min(r, std::min(g, b));
    const double d = mx - mn;
    double hh = 0.0;
    double ss = 0.0;
    // A grey keeps hue and saturation at 0, which also avoids dividing by a zero spread.
    if (d > 0.0) {
        ss = d / mx;
        if (r == mx) {
            // Each branch measures the hue from its largest channel: red at 0, green at 2, blue at
            // 4. (0.5, 1, 0) gives (0 - 0.5) / 1 + 2 = 1.5, the hue setFromHsv started from.
            // Between red and blue the result is negative and is moved up: (1, 0, 0.5) gives -0.5,
            // then 5.5.
            hh = (g - b) / d;
            if (hh < 0.0)
                hh += 6.0;
        } else if (g == mx) {
            hh = (b - r) / d + 2.0;
        } else {
            hh = (r - g) / d + 4.0;
        }
    }
    if (h)
        *h = hh;
    if (s)
        *s = ss;
    if (v)
        *v = mx;
}

// ---- illuminants ----

void kvlr_ColorimetryIF::fillIlluminantNameMap()
{
    std::lock_guard<std::mutex> lock(mapMutex());
    // Tested under the lock, so when several threads arrive together one fills the map and the
    // others leave it alone.
    if (!sIlluminantNameMap.isEmpty())
        return;
    for (IlluminantRow const& row : kIlluminants)
        sIlluminantNameMap.insert(row.id, QString::fromLatin1(row.name));
}

void kvlr_ColorimetryIF::fillIlluminantTempMap()
{
    std::lock_guard<std::mutex> lock(mapMutex());
    if (!sIlluminantTempMap.isEmpty())
        return;
    for (IlluminantRow const& row : kIlluminants)
        sIlluminantTempMap.insert(row.id, row.kelvin);
}

void kvlr_ColorimetryIF::fillLightSourceTempMap()
{
    std::lock_guard<std::mutex> lock(mapMutex());
    if (!sLightSourceTempMap.isEmpty())
        return;
    for (LightSourceRow const& row : kLightSources)
        sLightSourceTempMap.insert(row.code, row.kelvin);
}

QString kvlr_ColorimetryIF::illuminantName(eIlluminant illum)
{
    // The fill takes and releases the mutex itself, so it has to finish before the lock below is
    // taken. An unknown id yields a null string, and value() adds no entry to the map.
    fillIlluminantNameMap();
    std::lock_guard<std::mutex> lock(mapMutex());
    return sIlluminantNameMap.value(illum);
}

double kvlr_ColorimetryIF::illuminantTemperature(eIlluminant illum)
{
    fillIlluminantTempMap();
    std::lock_guard<std::mutex> lock(mapMutex());
    return sIlluminantTempMap.value(illum, 0.0);
}

double kvlr_ColorimetryIF::lightSourceTemperature(eExifLightSource ls)
{
    fillLightSourceTempMap();
    std::lock_guard<std::mutex> lock(mapMutex());
    return sLightSourceTempMap.value(ls, 0.0);
}

// ---- white mapping and matrices ----

void kvlr_ColorimetryIF::getBradfordMapWhite(double const srcWhite[3], double const dstWhite[3], double out[3][3])
{
    // Both whites are turned into cone responses, and the ratio of each pair becomes a gain. The
    // whites must use the same scale, otherwise the scale difference ends up in the gains.
    double s[3];
    double d[3];
    mult(kBradford, srcWhite, s);
    mult(kBradford, dstWhite, d);
    double k[3];
    for (int i = 0; i < 3; ++i) {
        if (s[i] < 0.0)
            s[i] = 0.0;
        if (d[i] < 0.0)
            d[i] = 0.0;
        // Gains stay within 0.1 to 10: a response going from 0.5 to 1.0 gives 2, one going from
        // 0.02 to 1.0 would give 50 and is held at 10. A zero source response takes the upper
        // limit instead of dividing by zero.
        k[i] = s[i] != 0.0 ? d[i] / s[i] : 10.0;
        k[i] = std::min(10.0, std::max(0.1, k[i]));
    }
    double inv[3][3];
    // The result needs no check because the matrix is constant, with a determinant of about 1.79.
    invert(kBradford, inv);
    double diag[3][3];
    setDiag(k, diag);
    double tmp[3][3];
    mult(diag, kBradford, tmp);
    // Read from right to left for a column vector: into cone space, scale, and back to XYZ. Equal
    // whites with positive responses give gains of 1 and so the identity, up to rounding.
    mult(inv, tmp, out);
}

void kvlr_ColorimetryIF::mult(double const m[3][3], double const v[3], double out[3])
{
    // The vector is read before out is written, so both may be the same array.
    const double v0 = v[0], v1 = v[1], v2 = v[2];
    for (int i = 0; i < 3; ++i)
        out[i] = m[i][0] * v0 + m[i][1] * v1 + m[i][2] * v2;
}

void kvlr_ColorimetryIF::mult(double const a[3][3], double const b[3][3], double out[3][3])
{
    // Built in a local matrix because out may be a or b, whose elements are still needed for later
    // cells.
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    copy(r, out);
}

void kvlr_ColorimetryIF::mult(double s, double const m[3][3], double out[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = s * m[i][j];
}

void kvlr_ColorimetryIF::mult(double s, double const v[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = s * v[i];
}

double kvlr_ColorimetryIF::det(double const m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
         - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
         + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool kvlr_ColorimetryIF::invert(double const m[3][3], double out[3][3])
{
    const double d = det(m);
    // Only a determinant of exactly zero is refused, and out is then left as it was, so callers
    // with arbitrary matrices must check the result.
    if (d == 0.0)
        return false;
    // Transposed cofactors over the determinant, collected locally so that a matrix can be
    // inverted in place.
    double r[3][3];
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
    copy(r, out);
    return true;
}

void kvlr_ColorimetryIF::addWeighted(double a, double const A[3][3], double b, double const B[3][3], double out[3][3])
{
    // Each cell depends only on the same cell of A and B, so out may be either of them.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a * A[i][j] + b * B[i][j];
}

void kvlr_ColorimetryIF::copy(double const m[3][3], double out[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = m[i][j];
}

bool kvlr_ColorimetryIF::isNull(double const m[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (m[i][j] != 0.0)
                return false;
    return true;
}

void kvlr_ColorimetryIF::setNull(double m[3][3])
{
    // The literal has to be a double; a plain 0 would convert equally well to a null pointer and
    // make the call ambiguous between the two setDiag overloads.
    setDiag(0.0, m);
}

void kvlr_ColorimetryIF::setUnity(double m[3][3])
{
    setDiag(1.0, m);
}

void kvlr_ColorimetryIF::setDiag(double d, double m[3][3])
{
    const double v[3] = { d, d, d };
    setDiag(v, m);
}

void kvlr_ColorimetryIF::setDiag(double const d[3], double m[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? d[i] : 0.0;
}

double kvlr_ColorimetryIF::maxV(double const v[3])
{
    return std::max(v[0], std::max(v[1], v[2]));
}

double kvlr_ColorimetryIF::minV(double const v[3])
{
    return std::min(v[0], std::min(v[1], v[2]));
}

double kvlr_ColorimetryIF::normV(double const v[3])
{
    return std::sqrt(smult(v, v));
}

double kvlr_ColorimetryIF::smult(double const u[3], double const v[3])
{
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

// ---- transfer functions ----

double kvlr_ColorimetryIF::sRGB_Gamma_forward(double v)
{
    // Linear light to encoded value: 0.18 gives about 0.461. Negative input takes the straight
    // part, so pow never sees a negative base.
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

double kvlr_ColorimetryIF::sRGB_Gamma_inverse(double v)
{
    // The threshold is the forward one carried through the straight part, 12.92 * 0.0031308 =
    // 0.040449936, so both directions change branch at the same colour.
    return v <= 0.040449936 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double kvlr_ColorimetryIF::Rec709_Gamma_forward(double v)
{
    // The same shape with the Rec. 709 constants: 0.18 gives about 0.409. The inverse switches at
    // 4.5 * 0.018 = 0.081.
    return v <= 0.018 ? 4.5 * v : 1.099 * std::pow(v, 0.45) - 0.099;
}

double kvlr_ColorimetryIF::Rec709_Gamma_inverse(double v)
{
    return v <= 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45);
}

// ---- colour differences ----

void kvlr_ColorimetryIF::ab2ch(float a, float b, float* c, float* h)
{
    if (c)
        *c = chroma(a, b);
    // Hue leaves on a scale of 100 per turn, not in degrees: a = 0, b = 10 gives chroma 10 and hue
    // 25.
    if (h)
        *h = hueAngle(a, b) * kHueToHundredths;
}

kvlr_ColorimetryIF::LCHCol kvlr_ColorimetryIF::DeltaLCH(LABCol const& p, LABCol const& q)
{
    LCHCol d;
    d.L = p.L - q.L;
    d.C = chroma(p.a, p.b) - chroma(q.a, q.b);
    // Hue through the hundredths scale and back, both steps in single precision.
    const float hp100 = hueAngle(p.a, p.b) * kHueToHundredths;
    const float hq100 = hueAngle(q.a, q.b) * kHueToHundredths;
    const float hp = hp100 * kHundredthsToDeg;
    const float hq = hq100 * kHundredthsToDeg;
    // This is a difference of angles in degrees, unlike the weighted hue distance that DeltaE96
    // and DeltaE2000 put in the same field.
    d.H = hp - hq;
    return d;
}

double kvlr_ColorimetryIF::DeltaEStd(LABCol const& p, LABCol const& q, LCHCol* parts)
{
    const float dL = p.L - q.L;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    // Plain Euclidean distance: differences of 3, 4 and 0 give 5. The parts are for reporting and
    // do not enter the total.
    const float sum = dL * dL + da * da + db * db;
    if (parts)
        *parts = DeltaLCH(p, q);
    return std::sqrt(static_cast<double>(sum));
}

double kvlr_ColorimetryIF::DeltaE96(LABCol const& p, LABCol const& q, LCHCol* parts)
{
    const float cp = chroma(p.a, p.b);
    const float cq = chroma(q.a, q.b);
    // The weights use the geometric mean of both chromas, so swapping p and q leaves the distance
    // unchanged.
    const float cg = std::sqrt(cp * cq);
    const float sc = 1.0f + 0.045f * cg;
    const float sh = 1.0f + 0.015f * cg;
    const float dL = p.L - q.L;
    const double dCw = (static_cast<double>(cp) - static_cast<double>(cq)) / sc;
    const float dC2 = static_cast<float>(dCw * dCw);
    // dH^2 = 2(Cp*Cq - ap*aq - bp*bq) = da^2 + db^2 - dC^2; the second form in double does not
    // cancel into noise, so equal colours give 0.
    const double da = static_cast<double>(p.a) - q.a;
    const double db = static_cast<double>(p.b) - q.b;
    const double dCd = std::sqrt(static_cast<double>(p.a) * p.a + static_cast<double>(p.b) * p.b)
                     - std::sqrt(static_cast<double>(q.a) * q.a + static_cast<double>(q.b) * q.b);
    const float dH2 = static_cast<float>(da * da + db * db - dCd * dCd);
    // Rounding can push the squared hue difference slightly below zero; the root of its magnitude
    // avoids NaN. For (a, b) = (10, 0) against (0, 10), the chromas match, dH2 = 200, sh = 1.15,
    // and the hue term is about 12.3.
    const float dH = dH2 > 0.0f ? std::sqrt(dH2) : -std::sqrt(-dH2);
    const float dHw = dH / sh;
    const float sum = dL * dL + dC2 + dHw * dHw;
    if (parts) {
        parts->L = dL;
        const float absC = static_cast<float>(std::fabs(dCw));
        // The sign tells which colour is more chromatic: positive when it is p.
        parts->C = cp >= cq ? absC : -absC;
        parts->H = dH >= 0.0f ? std::fabs(dHw) : -std::fabs(dHw);
    }
    return std::sqrt(static_cast<double>(sum));
}

double kvlr_ColorimetryIF::DeltaE2000(LABCol const& p, LABCol const& q, LCHCol* parts, bool noLightnessWeight)
{
    const double L1 = p.L, a1 = p.a, b1 = p.b;
    const double L2 = q.L, a2 = q.a, b2 = q.b;

    const double C1 = std::sqrt(a1 * a1 + b1 * b1);
    const double C2 = std::sqrt(a2 * a2 + b2 * b2);
    const double Cbar = (C1 + C2) / 2.0;
    // Equals sqrt(C^7 / (C^7 + 25^7)), rewritten with 25 / C, which is why zero chroma is handled
    // apart. A mean chroma of 25 gives sqrt(0.5), about 0.707, and G of about 0.146.
    const double g7 = Cbar == 0.0 ? 0.0 : std::sqrt(1.0 / (std::pow(25.0 / Cbar, 7.0) + 1.0));
    const double G = 0.5 * (1.0 - g7);
    // Stretches a by up to half for colours near grey and hardly at all for strong ones; b is left
    // alone, so chroma and hue have to be computed anew from the new a.
    const double a1p = (1.0 + G) * a1;
    const double a2p = (1.0 + G) * a2;
    const double C1p = std::sqrt(a1p * a1p + b1 * b1);
    const double C2p = std::sqrt(a2p * a2p + b2 * b2);

    // atan2 returns -180 to 180 and gives 0 for a neutral colour; negative angles are moved up by
    // a full turn.
    double h1p = rad2deg(std::atan2(b1, a1p));
    if (h1p < 0.0)
        h1p += 360.0;
    double h2p = rad2deg(std::atan2(b2, a2p));
    if (h2p < 0.0)
        h2p += 360.0;

    const double dLp = L2 - L1;
    const double dCp = C2p - C1p;
    double dhp = h2p - h1p;
    // Takes the short way round the circle: from 340 to 10 the raw difference is -330, and adding
    // 360 makes it 30.
    if (std::fabs(dhp) > 180.0 + kHueTieDegrees)
        dhp += h1p >= h2p ? 360.0 : -360.0;
    // If either colour is neutral this is 0, which also removes the rotation term, so the
    // arbitrary hue of a grey does not affect the result.
    const double dHp = 2.0 * std::sqrt(C1p * C2p) * std::sin(deg2rad(dhp / 2.0));

    const double Lbarp = (L1 + L2) / 2.0;
    const double Cbarp = (C1p + C2p) / 2.0;
    // The mean must lie on the same short arc: 340 and 10 give (350 + 360) / 2 = 355, where a
    // plain average would give 175 on the opposite side. The tolerance matches the one for dhp, so
    // both take the same branch.
    const double hbarp = std::fabs(h1p - h2p) > 180.0 + kHueTieDegrees ? (h1p + h2p + 360.0) / 2.0 : (h1p + h2p) / 2.0;

    const double T = 1.0 - 0.17 * std::cos(deg2rad(hbarp - 30.0)) + 0.24 * std::cos(deg2rad(2.0 * hbarp))
                   + 0.32 * std::cos(deg2rad(3.0 * hbarp + 6.0)) - 0.20 * std::cos(deg2rad(4.0 * hbarp - 63.0));
    // A bell around hue 275, the blues, peaking at 30 degrees. At hue 100 it is practically 0, and
    // RT with it, so the rotation matters only near blue.
    const double dTheta = 30.0 * std::exp(-std::pow((hbarp - 275.0) / 25.0, 2.0));
    const double RC = Cbarp == 0.0 ? 0.0 : 2.0 * std::sqrt(1.0 / (std::pow(25.0 / Cbarp, 7.0) + 1.0));
    const double l50 = (Lbarp - 50.0) * (Lbarp - 50.0);
    // Lightness differences weigh fully at a mean L of 50 and less towards both ends: at 100, SL
    // is 1 + 37.5 / 50.2, about 1.75. The flag fixes SL at 1.
    const double SL = noLightnessWeight ? 1.0 : 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double SC = 1.0 + 0.045 * Cbarp;
    const double SH = 1.0 + 0.015 * Cbarp * T;
    const double RT = -std::sin(deg2rad(2.0 * dTheta)) * RC;

    const double tL = dLp / SL;
    const double tC = dCp / SC;
    const double tH = dHp / SH;
    // dTheta is at most 30 and RC stays below 2, so RT stays above -1.74; the cross term therefore
    // cannot outweigh tC and tH squared, and the root has no negative argument.
    const double dE = std::sqrt(tL * tL + tC * tC + tH * tH + RT * tC * tH);
    if (parts) {
        // The formula works with q minus p, while the parts are reported as p minus q like those
        // of the other formulas, hence the reversed signs. Their squares do not add up to dE
        // squared where the rotation term is not 0.
        parts->L = static_cast<float>((L1 - L2) / SL);
        parts->C = static_cast<float>((C1p - C2p) / SC);
        parts->H = static_cast<float>(-tH);
    }
    return dE;
}

double kvlr_ColorimetryIF::DeltaE2000L(LABCol const& p, LABCol const& q, LCHCol* parts)
{
    return DeltaE2000(p, q, parts, true);
}

double kvlr_ColorimetryIF::deltaE(LabColor const& p, LabColor const& q, dE_type type, double* dL, double* dC, double* dH)
{
    // All formulas see the narrowed values, so differences below single precision vanish.
    const LABCol lp = narrow(p);
    const LABCol lq = narrow(q);
    LCHCol parts;
    double d;
    switch (type) {
    case dE_1976:
        d = DeltaEStd(lp, lq, &parts);
        break;
    case dE_94:
        d = DeltaE96(lp, lq, &parts);
        break;
    case dE_2000L:
        d = DeltaE2000(lp, lq, &parts, true);
        break;
    // Any type not listed above is computed as the full 2000 formula with lightness weighting.
    default:
        d = DeltaE2000(lp, lq, &parts, false);
        break;
    }
    // The parts depend on the formula: dE_1976 gives unweighted differences with the hue in
    // degrees, while the others give weighted terms. Null pointers skip a part.
    if (dL)
        *dL = parts.L;
    if (dC)
        *dC = parts.C;
    if (dH)
        *dH = parts.H;
    return d;
}
