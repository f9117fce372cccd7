/*
 * Converts colours between XYZ and the appearance values J, C and h. The setters store the viewing
 * conditions and let calculateDerived turn them into shared terms, which the const conversions
 * then only read. A forward conversion adapts the sample to the white in CAT02 space, compresses
 * its Hunt-Pointer-Estevez responses in XYZ2RGBaprime, and derives hue, lightness and chroma from
 * them. The way back solves for the compressed responses and undoes the same steps in
 * RGBaprime2XYZ. The white itself goes through the forward path, because J is measured relative to
 * its response.
 */
#include "csCIECAM02.h"

#include <algorithm>
#include <cmath>

// Each row sums to 1, so equal X, Y and Z give equal R, G and B. The constructor's white of 100,
// 100, 100 therefore has the responses 100, 100, 100.
const double csCIECAM02::mrx = 0.7328, csCIECAM02::mry = 0.4296, csCIECAM02::mrz = -0.1624;
const double csCIECAM02::mgx = -0.7036, csCIECAM02::mgy = 1.6975, csCIECAM02::mgz = 0.0061;
const double csCIECAM02::mbx = 0.0030, csCIECAM02::mby = 0.0136, csCIECAM02::mbz = 0.9834;

const double csCIECAM02::mlx = 0.38971, csCIECAM02::mly = 0.68898, csCIECAM02::mlz = -0.07868;
const double csCIECAM02::mmx = -0.22981, csCIECAM02::mmy = 1.18340, csCIECAM02::mmz = 0.04641;
const double csCIECAM02::msx = 0.0, csCIECAM02::msy = 0.0, csCIECAM02::msz = 1.0;

// Inverse coefficients are written out, not computed. A change to a forward matrix needs the
// matching change here, or XYZ no longer survives a round trip.
const double csCIECAM02::imxr = 1.096123820835514, csCIECAM02::imxg = -0.2788690002182872,
             csCIECAM02::imxb = 0.18274517938277304;
const double csCIECAM02::imyr = 0.45436904197535916, csCIECAM02::imyg = 0.4735331543074118,
             csCIECAM02::imyb = 0.07209780371722913;
const double csCIECAM02::imzr = -0.009627608738429355, csCIECAM02::imzg = -0.00569803121611342,
             csCIECAM02::imzb = 1.0153256399545427;

const double csCIECAM02::imxl = 1.910196834052035, csCIECAM02::imxm = -1.112123892787875,
             csCIECAM02::imxs = 0.2019079567674994;
const double csCIECAM02::imyl = 0.3709500882486886, csCIECAM02::imym = 0.6290542573926132,
             csCIECAM02::imys = -8.055142184361326e-06;
const double csCIECAM02::imzl = 0.0, csCIECAM02::imzm = 0.0, csCIECAM02::imzs = 1.0;

namespace {

const double kPi = 3.14159265358979323846;

struct SurroundParams {
    double c, Nc, F;
};
// Dark, dim, average.
const SurroundParams kSurrounds[3] = {
    { 0.525, 0.8, 0.8 },
    { 0.59, 0.9, 0.9 },
    { 0.69, 1.0, 1.0 },
};

double nonNegative(double v)
{
    return v < 0.0 ? 0.0 : v;
}

void cat02(double X, double Y, double Z, double& R, double& G, double& B)
{
    R = csCIECAM02::mrx * X + csCIECAM02::mry * Y + csCIECAM02::mrz * Z;
    G = csCIECAM02::mgx * X + csCIECAM02::mgy * Y + csCIECAM02::mgz * Z;
    B = csCIECAM02::mbx * X + csCIECAM02::mby * Y + csCIECAM02::mbz * Z;
}

void cat02Inverse(double R, double G, double B, double& X, double& Y, double& Z)
{
    X = csCIECAM02::imxr * R + csCIECAM02::imxg * G + csCIECAM02::imxb * B;
    Y = csCIECAM02::imyr * R + csCIECAM02::imyg * G + csCIECAM02::imyb * B;
    Z = csCIECAM02::imzr * R + csCIECAM02::imzg * G + csCIECAM02::imzb * B;
}

void hpe(double X, double Y, double Z, double& L, double& M, double& S)
{
    L = csCIECAM02::mlx * X + csCIECAM02::mly * Y + csCIECAM02::mlz * Z;
    M = csCIECAM02::mmx * X + csCIECAM02::mmy * Y + csCIECAM02::mmz * Z;
    S = csCIECAM02::msx * X + csCIECAM02::msy * Y + csCIECAM02::msz * Z;
}

void hpeInverse(double L, double M, double S, double& X, double& Y, double& Z)
{
    X = csCIECAM02::imxl * L + csCIECAM02::imxm * M + csCIECAM02::imxs * S;
    Y = csCIECAM02::imyl * L + csCIECAM02::imym * M + csCIECAM02::imys * S;
    Z = csCIECAM02::imzl * L + csCIECAM02::imzm * M + csCIECAM02::imzs * S;
}

} // namespace

csCIECAM02::csCIECAM02()
    : La_(100.0), Xw_(100.0), Yw_(100.0), Zw_(100.0), Yb_(20.0), surround_(2.0),
      c_(0.69), Nc_(1.0), F_(1.0), D_(1.0), Rw_(0), Gw_(0), Bw_(0), Aw_(0),
      FL_(0), n_(0), Nbb_(0), Ncb_(0), z_(0)
{
    // Replaces the zeros and the D_ of 1.0 set above. With La 100 and F 1, D_ becomes about 0.94.
    calculateDerived();
}

void csCIECAM02::initInverses()
{
}

void csCIECAM02::setAdaptingLuminance(double La)
{
    La_ = nonNegative(La);
    calculateDerived();
}

void csCIECAM02::setWhite(double X, double Y, double Z)
{
    Xw_ = nonNegative(X);
    Yw_ = nonNegative(Y);
    Zw_ = nonNegative(Z);
    calculateDerived();
}

void csCIECAM02::setRelativeLuminanceBackground(double Yb)
{
    Yb_ = nonNegative(Yb);
    calculateDerived();
}

void csCIECAM02::setRelativeLuminanceSurround(LuminanceSurround surround)
{
    // Any value other than dark or dim is treated as average.
    int idx = 2;
    if (surround == SurroundDark)
        idx = 0;
    else if (surround == SurroundDim)
        idx = 1;
    surround_ = idx;
    c_ = kSurrounds[idx].c;
    Nc_ = kSurrounds[idx].Nc;
    F_ = kSurrounds[idx].F;
    // Has to follow the assignment of F_, since D_ is computed from it.
    calculateDerived();
}

void csCIECAM02::setRelativeLuminanceSurround(double s)
{
    s = std::clamp(s, 0.0, 2.0);
    surround_ = s;
    // Linear between neighbouring rows of kSurrounds: s = 0.5 gives c = 0.5575 and Nc = F = 0.85.
    // Both branches agree at s = 1 (0.59 and 0.9), so there is no jump at dim.
    if (s < 1.0) {
        c_ = 0.59 * s + 0.525 * (1.0 - s);
        Nc_ = F_ = 0.9 * s + 0.8 * (1.0 - s);
    } else {
        c_ = 0.69 * (s - 1.0) + 0.59 * (2.0 - s);
        Nc_ = F_ = (s - 1.0) + 0.9 * (2.0 - s);
    }
    calculateDerived();
}

void csCIECAM02::setDiscountingIlluminant(double d)
{
    // calculateDerived is not called here because it would overwrite D_ at once.
    D_ = std::clamp(d, 0.0, 1.0);
}

// The order matters: XYZ2RGBaprime, called near the end, already reads D_, FL_ and the white's
// responses, and Aw_ also needs Nbb_.
void csCIECAM02::calculateDerived()
{
    D_ = F_ * (1.0 - std::exp((-La_ - 42.0) / 92.0) / 3.6);
    const double k = 1.0 / (5.0 * La_ + 1.0);
    const double k4 = k * k * k * k;
    // For La = 100, k4 is almost 0 and FL_ is about 0.1 * cbrt(500) = 0.79.
    FL_ = 0.2 * k4 * (5.0 * La_) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * La_);
    // With Yb 20 and Yw 100, n_ is 0.2, Nbb_ about 1.0 and z_ about 1.93.
    n_ = Yb_ / Yw_;
    Nbb_ = Ncb_ = 0.725 * std::pow(1.0 / n_, 0.2);
    z_ = 1.48 + std::sqrt(n_);
    double R, G, B;
    cat02(Xw_, Yw_, Zw_, R, G, B);
    Rw_ = float(R);
    Gw_ = float(G);
    Bw_ = float(B);
    float Ra, Ga, Ba;
    XYZ2RGBaprime(float(Xw_), float(Yw_), float(Zw_), Ra, Ga, Ba);
    // 0.305 is the 0.1 offset of each response times the weights: 0.1 * (2 + 1 + 1/20). Removing
    // it makes black give 0. xyz2jch uses the same expression, so the two must change together.
    Aw_ = (2.0 * Ra + Ga + Ba / 20.0 - 0.305) * Nbb_;
}

void csCIECAM02::XYZ2RGBaprime(float X, float Y, float Z, float& Ra, float& Ga, float& Ba) const
{
    double R, G, B;
    cat02(X, Y, Z, R, G, B);
    // Full adaptation (D_ = 1) scales the white's response to 100; D_ = 0 leaves the sample
    // unchanged. Values between blend the two.
    const double Rc = (100.0 * D_ / Rw_ + 1.0 - D_) * R;
    const double Gc = (100.0 * D_ / Gw_ + 1.0 - D_) * G;
    const double Bc = (100.0 * D_ / Bw_ + 1.0 - D_) * B;
    double x, y, z;
    cat02Inverse(Rc, Gc, Bc, x, y, z);
    double rgbp[3];
    hpe(x, y, z, rgbp[0], rgbp[1], rgbp[2]);
    float out[3];
    for (int i = 0; i < 3; ++i) {
        // Responses at or below 0 become 0, since a negative base has no real power of 0.42. The
        // output then is the bare offset 0.1, and every output stays below 400.1.
        const double t = rgbp[i] > 0.0 ? std::pow(FL_ * rgbp[i] / 100.0, 0.42) : 0.0;
        out[i] = float(400.0 * t / (t + 27.13) + 0.1);
    }
    Ra = out[0];
    Ga = out[1];
    Ba = out[2];
}

void csCIECAM02::RGBaprime2XYZ(float Ra, float Ga, float Ba, float& X, float& Y, float& Z) const
{
    const double a[3] = { Ra, Ga, Ba };
    double p[3];
    for (int i = 0; i < 3; ++i) {
        const double x = a[i] - 0.1;
        const double sign = x < 0.0 ? -1.0 : 1.0;
        // Solves the forward compression for the response. With FL_ 0.794, an input of 13.05 gives
        // x = 12.95, then 0.9075, and returns to about 100. The power is taken of the magnitude
        // and the sign put back, so inputs under 0.1 yield negative responses.
        p[i] = sign * (100.0 / FL_) * std::pow(std::fabs(27.13 * x / (400.0 - x)), 1.0 / 0.42);
    }
    // Back through HPE to XYZ, then to CAT02 responses (the inverse of the forward path).
    double x, y, z;
    hpeInverse(p[0], p[1], p[2], x, y, z);
    double Rc, Gc, Bc;
    cat02(x, y, z, Rc, Gc, Bc);
    const double R = Rc / (100.0 * D_ / Rw_ + 1.0 - D_);
    const double G = Gc / (100.0 * D_ / Gw_ + 1.0 - D_);
    const double B = Bc / (100.0 * D_ / Bw_ + 1.0 - D_);
    double Xd, Yd, Zd;
    cat02Inverse(R, G, B, Xd, Yd, Zd);
    X = float(Xd);
    Y = float(Yd);
    Z = float(Zd);
}

void csCIECAM02::xyz2jch(float X, float Y, float Z, float& J, float& C, float& h) const
{
    float Ra, Ga, Ba;
    XYZ2RGBaprime(X, Y, Z, Ra, Ga, Ba);
    // Equal responses cancel in both a and b, so greys end up at the origin.
    const double a = Ra - 12.0 * Ga / 11.0 + Ba / 11.0;
    const double b = (Ra + Ga - 2.0 * Ba) / 9.0;
    double hd = std::atan2(b, a) * 180.0 / kPi;
    // atan2 returns -180 to 180; the shift brings h to 0 to 360, for example -90 to 270.
    if (hd < 0.0)
        hd += 360.0;
    const double et = (std::cos(hd * kPi / 180.0 + 2.0) + 3.8) / 4.0;
    const double A = (2.0 * Ra + Ga + Ba / 20.0 - 0.305) * Nbb_;
    // The white gives A = Aw_ and so J = 100.
    const double Jd = 100.0 * std::pow(A / Aw_, c_ * z_);
    // The divisor cannot reach zero: each response is at least 0.1, which makes it about 0.305 or
    // more.
    const double t = (50000.0 / 13.0 * Nc_ * Ncb_ * et * std::sqrt(a * a + b * b))
        / (Ra + Ga + 21.0 / 20.0 * Ba);
    const double Cd = std::pow(t, 0.9) * std::sqrt(Jd / 100.0) * std::pow(1.64 - std::pow(0.29, n_), 0.73);
    J = float(Jd);
    C = float(Cd);
    h = float(hd);
}

void csCIECAM02::jch2xyz(float J, float C, float h, float& X, float& Y, float& Z) const
{
    double t = 0.0;
    double A = 0.0;
    // Skipped at J = 0, where t would divide by zero. A = 0 leads to p2 = 0.305 and to responses
    // of 460 * 0.305 / 1403 = 0.1, which is black.
    if (J > 0.0f) {
        t = std::pow(C / (std::sqrt(J / 100.0) * std::pow(1.64 - std::pow(0.29, n_), 0.73)), 1.0 / 0.9);
        A = Aw_ * std::pow(J / 100.0, 1.0 / (c_ * z_));
    }
    const double hr = h * kPi / 180.0;
    const double et = (std::cos(hr + 2.0) + 3.8) / 4.0;
    const double p2 = A / Nbb_ + 0.305;
    const double p3 = 21.0 / 20.0;
    double a = 0.0;
    double b = 0.0;
    // Zero chroma means t = 0; a and b stay 0 and the division by t is avoided.
    if (t > 0.0) {
        const double p1 = (50000.0 / 13.0 * Nc_ * Ncb_ * et) / t;
        const double sh = std::sin(hr);
        const double ch = std::cos(hr);
        // Divides by the larger of sine and cosine, whose magnitude is at least about 0.707, so
        // hues near the axes do not divide by almost zero.
        if (std::fabs(sh) >= std::fabs(ch)) {
            const double p4 = p1 / sh;
            b = p2 * (2.0 + p3) * (460.0 / 1403.0)
                / (p4 + (2.0 + p3) * (220.0 / 1403.0) * (ch / sh) - 27.0 / 1403.0 + p3 * (6300.0 / 1403.0));
            a = b * (ch / sh);
        } else {
            const double p5 = p1 / ch;
            a = p2 * (2.0 + p3) * (460.0 / 1403.0)
                / (p5 + (2.0 + p3) * (220.0 / 1403.0) - (27.0 / 1403.0 - p3 * (6300.0 / 1403.0)) * (sh / ch));
            b = a * (sh / ch);
        }
    }
    const float Ra = float((460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0);
    const float Ga = float((460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0);
    const float Ba = float((460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0);
    RGBaprime2XYZ(Ra, Ga, Ba, X, Y, Z);
}
