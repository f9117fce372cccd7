/*
 * Turns a colour given as XYZ, Lab or a spectrum into both XYZ and Lab, and derives DIN99 values,
 * colour differences and a display colour from them. A spectrum goes through the context to XYZ
 * and from there to Lab in updateColorimetricData, which the setters for spectrum, context and
 * emission run again after a change. A colour given as XYZ or Lab is converted once, in its
 * constructor, and keeps those numbers when the context changes later. The differences read only
 * the Lab members, while asQColor reads only XYZ.
 */
#include "ciecolor.h"

#include "csContext.h"
#include "csSpectrum.h"

#include <QDebug>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>
#include "TraceLog.h"

const csContext* CIEColor::stdContext_ = new csContext();
const QString CIEColor::xyzName = QStringLiteral("XYZ");
const QString CIEColor::labName = QStringLiteral("Lab");
const QString CIEColor::specName = QStringLiteral("Spectrum");
const QString CIEColor::invalidName = QStringLiteral("invalid");

namespace {

const double kPi = 3.14159265358979323846;

// DIN99 rotation of the a, b plane, degrees.
const double kDin99Angle = 16.0;

double chroma(float a, float b)
{
    // Widening the first factor makes each product a double, so the squares are not rounded to
    // float.
    return std::sqrt(double(a) * a + double(b) * b);
}

double hueDegrees(double a, double b)
{
    // atan2 gives -180 to 180 degrees, and negative angles are moved up one turn: a 0, b -1 gives
    // -90 and so 270. A neutral colour with a and b both 0 gets hue 0.
    double h = std::atan2(b, a) * 180.0 / kPi;
    if (h < 0.0)
        h += 360.0;
    return h;
}

// Hue difference term shared by CMC and CIE94: the part of the CIE 1976
// difference that lightness and chroma do not explain.
double deltaHue(double dE, double dL, double dC)
{
    // With dE 5, dL 3 and dC 0 this leaves 16, a hue difference of 4. For colours of equal hue
    // rounding can push it slightly below zero, where the square root would give NaN.
    const double r = dE * dE - dL * dL - dC * dC;
    return r > 0.0 ? std::sqrt(r) : 0.0;
}

} // namespace

// White scales of 1 leave XYZ unchanged. The other constructors except the copy constructor start
// from this state and rely on spectrum_ being null.
CIEColor::CIEColor()
    : L_(0), a_(0), b_(0), X_(0), Y_(0), Z_(0), whiteScale_{ 1, 1, 1 }, emissive_(false), cs_(CSpaceLab),
      context_(stdContext_), spectrum_(nullptr)
{
}

CIEColor::CIEColor(ColorSpace cs, float first, float second, float third, const csContext* context)
    : CIEColor()
{
    assert(context != 0 && "context != 0");
    // With assertions off, a null context falls back to the standard one, so the conversions below
    // have a context to work on.
    context_ = context ? context : stdContext_;
    cs_ = cs;
    assert((cs_ == CSpaceLab || cs_ == CSpaceXYZ) && "cs_ == CSpaceLab || cs_ == CSpaceXYZ");
    if (cs_ == CSpaceXYZ) {
        X_ = first;
        Y_ = second;
        Z_ = third;
        context_->xyz2lab(X_, Y_, Z_, &L_, &a_, &b_);
    } else if (cs_ == CSpaceLab) {
        L_ = first;
        a_ = second;
        b_ = third;
        context_->lab2xyz(L_, a_, b_, &X_, &Y_, &Z_);
    } else {
        // Unsupported: the colour keeps its default values and reports the name
        // "invalid"; the program goes on.
        qCDebug(lcTrace, "CIEColor: unsupported colorspace!");
    }
}

CIEColor::CIEColor(const double* values, int count, int startNM, int stepNM, const csContext* context)
    : CIEColor()
{
    initSpectrum(values, count, startNM, stepNM, context);
}

CIEColor::CIEColor(const QVector<double>& values, int startNM, int stepNM, const csContext* context)
    : CIEColor()
{
    initSpectrum(values.constData(), values.size(), startNM, stepNM, context);
}

// Serves both spectrum constructors. It overwrites spectrum_ without deleting it, so it may run
// only on a freshly built colour.
void CIEColor::initSpectrum(const double* values, int count, int startNM, int stepNM, const csContext* context)
{
    assert(count > 0 && "count > 0");
    assert(values != 0 && "values != 0");
    assert(context != 0 && "context != 0");
    assert(stepNM > 0 && startNM >= 0 && "stepNM > 0 && startNM >= 0");
    context_ = context ? context : stdContext_;
    // With assertions off, bad input leaves an all-zero Lab colour without a spectrum, on the
    // context chosen above.
    if (!values || count <= 0 || stepNM <= 0 || startNM < 0)
        return;
    // The spectrum class takes float samples, so the doubles are narrowed in a temporary array
    // first.
    std::vector<float> samples(values, values + count);
    spectrum_ = new csSpectrum(samples.data(), unsigned(count), unsigned(startNM), unsigned(stepNM));
    cs_ = CSpaceSpectrum;
    emissive_ = false;
    updateColorimetricData();
}

// Copies the spectrum itself, since each colour deletes its own; the context pointer is shared.
CIEColor::CIEColor(const CIEColor& other)
    : L_(other.L_), a_(other.a_), b_(other.b_), X_(other.X_), Y_(other.Y_), Z_(other.Z_),
      whiteScale_{ other.whiteScale_[0], other.whiteScale_[1], other.whiteScale_[2] },
      emissive_(other.emissive_), cs_(other.cs_), context_(other.context_),
      spectrum_(other.spectrum_ ? new csSpectrum(*other.spectrum_) : nullptr)
{
}

CIEColor& CIEColor::operator=(const CIEColor& other)
{
    // Without this test a self-assignment would delete the spectrum and then copy from the deleted
    // object.
    if (this == &other)
        return *this;
    delete spectrum_;
    spectrum_ = other.spectrum_ ? new csSpectrum(*other.spectrum_) : nullptr;
    L_ = other.L_;
    a_ = other.a_;
    b_ = other.b_;
    X_ = other.X_;
    Y_ = other.Y_;
    Z_ = other.Z_;
    std::copy(other.whiteScale_, other.whiteScale_ + 3, whiteScale_);
    emissive_ = other.emissive_;
    cs_ = other.cs_;
    context_ = other.context_;
    return *this;
}

CIEColor::~CIEColor()
{
    delete spectrum_;
}

// Without a spectrum there is nothing to recompute from, and XYZ and Lab keep their values.
void CIEColor::updateColorimetricData()
{
    assert(context_ != 0 && "context_ != 0");
    if (!spectrum_ || !context_)
        return;
    if (emissive_)
        context_->spectrum2xyz(*spectrum_, &X_, &Y_, &Z_);
    else
        context_->remission2xyz(*spectrum_, &X_, &Y_, &Z_);
    // The white scales enter only the Lab conversion. X_, Y_ and Z_ stay unscaled, so running this
    // repeatedly does not multiply the scales up.
    context_->xyz2lab(X_ * whiteScale_[0], Y_ * whiteScale_[1], Z_ * whiteScale_[2], &L_, &a_, &b_);
}

void CIEColor::setEmissive(bool emissive)
{
    if (emissive == emissive_)
        return;
    emissive_ = emissive;
    updateColorimetricData();
}

void CIEColor::setEmissiveWhiteXYZ(double Xw, double Yw, double Zw)
{
    // The scales move the given white onto the context white: with a context Y of 100 and Yw 50
    // the scale is 2, and a measured Y of 25 enters the Lab conversion as 50. The three arguments
    // are divisors and must not be 0.
    const float scales[3] = { float(context_->whiteX_ / Xw), float(context_->whiteY_ / Yw),
                              float(context_->whiteZ_ / Zw) };
    // Equal scales alone are not enough to return, because a colour that is not emissive yet still
    // has to be switched over.
    if (emissive_ && std::equal(scales, scales + 3, whiteScale_))
        return;
    std::copy(scales, scales + 3, whiteScale_);
    emissive_ = true;
    updateColorimetricData();
}

void CIEColor::setContext(const csContext* context)
{
    if (context == context_)
        return;
    context_ = context ? context : stdContext_;
    updateColorimetricData();
}

void CIEColor::copySpectrum(const csSpectrum& spectrum)
{
    if (&spectrum == spectrum_)
        return;
    // The copy is made before the old spectrum goes, so a failed allocation leaves the colour as
    // it was.
    csSpectrum* copy = new csSpectrum(spectrum);
    delete spectrum_;
    spectrum_ = copy;
    cs_ = CSpaceSpectrum;
    updateColorimetricData();
}

const QString& CIEColor::colorSpaceName() const
{
    switch (cs_) {
    case CSpaceXYZ:
        return xyzName;
    case CSpaceLab:
        return labName;
    case CSpaceSpectrum:
        return specName;
    }
    return invalidName;
}

int CIEColor::spectralStartNM() const
{
    return spectrum_ ? int(spectrum_->lStart_) : -1;
}

int CIEColor::spectralDeltaLambda() const
{
    return spectrum_ ? int(spectrum_->lInc_) : -1;
}

int CIEColor::spectralNumValues() const
{
    return spectrum_ ? int(spectrum_->num_) : -1;
}

int CIEColor::spectralEndNM() const
{
    if (!spectrum_)
        return -1;
    // The last sample lies num_ - 1 steps after the first: 36 values from 380 by 10 end at 730.
    return int(spectrum_->lStart_ + (spectrum_->num_ - 1) * spectrum_->lInc_);
}

double CIEColor::spectralValue(int nm) const
{
    // A negative wavelength is refused here because the conversion to unsigned would turn it into
    // a huge one.
    if (!spectrum_ || nm < 0)
        return 0.0;
    return spectrum_->value(unsigned(nm));
}

double CIEColor::spectralValueAtIndex(int idx) const
{
    if (!spectrum_)
        return 0.0;
    assert(idx >= 0 && "idx >= 0");
    assert((unsigned int)idx < spectrum_->numEntries() && "(unsigned int)idx < spectrum_->numEntries()");
    // Repeats the asserted range for builds without assertions, where a bad index reads as 0.0.
    if (idx < 0 || unsigned(idx) >= spectrum_->numEntries())
        return 0.0;
    return spectrum_->values_[idx];
}

QString CIEColor::asString() const
{
    const QString pattern = QStringLiteral("%1/%2/%3");
    switch (cs_) {
    // A spectral colour is printed by its computed Lab values.
    case CSpaceLab:
    case CSpaceSpectrum:
        return pattern.arg(double(L_)).arg(double(a_)).arg(double(b_));
    case CSpaceXYZ:
        return pattern.arg(double(X_)).arg(double(Y_)).arg(double(Z_));
    }
    qCDebug(lcTrace, "CIEColor::asString(): unsupported colorspace!");
    assert(!"CIEColor::asString(): unsupported colorspace!");
    return QString();
}

QColor CIEColor::asQColor() const
{
    // The stored XYZ run to about 100 for white, while the matrix and the power below work on a
    // scale of 1.
    const double x = X_ / 100.0, y = Y_ / 100.0, z = Z_ / 100.0;
    // Bradford responses, adapted from D50 towards D65 with a blue nonlinearity.
    const double R = 0.8951 * x + 0.2664 * y - 0.1614 * z;
    const double G = -0.7502 * x + 1.7135 * y + 0.0367 * z;
    const double B = 0.0389 * x - 0.0685 * y + 1.0296 * z;
    const double Rp = 0.94 * R;
    const double Gp = 1.02 * G;
    // A negative base with a fractional exponent would give NaN, so the power is taken of the
    // magnitude and the sign is put back.
    const double Bp = B > 0.0 ? 1.33 * std::pow(B, 0.98) : -1.33 * std::pow(-B, 0.98);
    const double Xp = 100.0 * (0.98699 * Rp - 0.14705 * Gp + 0.15996 * Bp);
    const double Yp = 100.0 * (0.43231 * Rp + 0.51836 * Gp + 0.04929 * Bp);
    const double Zp = 100.0 * (-0.00853 * Rp + 0.04004 * Gp + 0.96849 * Bp);
    double rgb[3] = {
        0.0324 * Xp - 0.0154 * Yp - 0.00499 * Zp,
        -0.00969 * Xp + 0.0188 * Yp + 0.000416 * Zp,
        0.000556 * Xp - 0.00204 * Yp + 0.0106 * Zp,
    };
    int out[3];
    for (int i = 0; i < 3; ++i) {
        // Colours outside the display range are clipped channel by channel before the tone curve.
        const double v = std::clamp(rgb[i], 0.0, 1.0);
        // sRGB-like tone curve on a 0..100 scale.
        const double t = v <= 0.00304 ? 1292.0 * v : 105.5 * std::pow(v, 1.0 / 2.4) - 5.5;
        // t runs from 0 to 100, so 2.55 stretches it to 0 to 255 and the added 0.5 rounds to
        // nearest. A linear 0.5 gives t of about 73.5 and the output 188.
        out[i] = std::clamp(int(std::floor(t * 2.55 + 0.5)), 0, 255);
    }
    return QColor(out[0], out[1], out[2], 255);
}

double CIEColor::Lab_L99() const
{
    // Pins both ends of the scale: L_ 0 gives 0 and L_ 100 gives about 100.
    return 105.51 * std::log(1.0 + 0.0158 * L_);
}

// Turns the a, b plane by 16 degrees, shrinks the second axis to 0.7 and returns chroma and hue in
// polar form. Either pointer may be null when that value is not wanted.
void CIEColor::Lab_Par99(double* C99, double* h99) const
{
    const double e = a_ * cosGrad(kDin99Angle) + b_ * sinGrad(kDin99Angle);
    const double f = 0.7 * (-a_ * sinGrad(kDin99Angle) + b_ * cosGrad(kDin99Angle));
    const double G = std::sqrt(e * e + f * f);
    double h = 0.0;
    // atan covers only half a turn, so the sign of e selects the quadrant. For e above 0 and f
    // exactly 0 the hue comes out as 360, the same direction as 0.
    if (e > 0.0) {
        h = toGrad(std::atan(f / e));
        if (f <= 0.0)
            h += 360.0;
    } else if (e < 0.0) {
        h = toGrad(std::atan(f / e)) + 180.0;
    } else {
        // e is 0 here and cannot be a divisor; the hue is straight up, straight down, or 0 for a
        // neutral colour.
        h = f < 0.0 ? 270.0 : (f > 0.0 ? 90.0 : 0.0);
    }
    // Compresses large chroma: a G of 100 becomes about 37.9, while small values stay nearly
    // unchanged.
    if (C99)
        *C99 = std::log(1.0 + 0.045 * G) / 0.045;
    if (h99)
        *h99 = h;
}

double CIEColor::Lab_C99() const
{
    double C = 0.0;
    Lab_Par99(&C, nullptr);
    return C;
}

double CIEColor::Lab_a99() const
{
    double C = 0.0, h = 0.0;
    Lab_Par99(&C, &h);
    return C * cosGrad(h);
}

double CIEColor::Lab_b99() const
{
    double C = 0.0, h = 0.0;
    Lab_Par99(&C, &h);
    return C * sinGrad(h);
}

double CIEColor::deltaE(const CIEColor& other) const
{
    const double dL = double(L_) - other.L_;
    const double da = double(a_) - other.a_;
    const double db = double(b_) - other.b_;
    return std::sqrt(dL * dL + da * da + db * db);
}

// The weights SL, SC and SH come from this colour alone, so swapping the two colours can change
// the result.
double CIEColor::deltaECMC(const CIEColor& other) const
{
    const double L1 = L_;
    const double C1 = chroma(a_, b_);
    const double C2 = chroma(other.a_, other.b_);
    const double h1 = hueDegrees(a_, b_);
    const double dL = L1 - other.L_;
    const double dC = C1 - C2;
    const double dH = deltaHue(deltaE(other), dL, dC);
    // Dark references below L 16 share one fixed weight; L 50 gives about 1.09.
    const double SL = L1 < 16.0 ? 0.511 : 0.040975 * L1 / (1.0 + 0.01765 * L1);
    const double SC = 0.0638 * C1 / (1.0 + 0.0131 * C1) + 0.638;
    const double C14 = C1 * C1 * C1 * C1;
    // F is 0 for a neutral reference, which makes SH equal to SC, and nears 1 as chroma grows,
    // which brings in the hue-dependent T.
    const double F = std::sqrt(C14 / (C14 + 1900.0));
    const double T = (h1 > 164.0 && h1 < 345.0) ? 0.56 + std::fabs(0.2 * cosGrad(h1 + 168.0))
                                                : 0.36 + std::fabs(0.4 * cosGrad(h1 + 35.0));
    const double SH = SC * (F * T + 1.0 - F);
    // The factor 2 is the lightness part of the 2:1 ratio and halves the effect of lightness
    // differences.
    const double tL = dL / (2.0 * SL);
    const double tC = dC / SC;
    const double tH = dH / SH;
    return std::sqrt(tL * tL + tC * tC + tH * tH);
}

// The hue factor kH comes before the chroma factor kC in the argument list. kL and kL2 are
// multiplied, so either can scale lightness.
double CIEColor::deltaE94(const CIEColor& other, double kL, double kH, double kC, double kL2) const
{
    const double C1 = chroma(a_, b_);
    const double C2 = chroma(other.a_, other.b_);
    // The geometric mean treats both colours alike, so the result does not depend on which one is
    // the reference.
    const double Cm = std::sqrt(C1 * C2);
    const double dL = double(L_) - other.L_;
    const double dC = C1 - C2;
    const double dH = deltaHue(deltaE(other), dL, dC);
    const double tC = dC / ((1.0 + 0.045 * Cm) * kC);
    const double tL = dL / (kL * kL2);
    const double tH = dH / ((1.0 + 0.015 * Cm) * kH);
    return std::sqrt(tC * tC + tL * tL + tH * tH);
}

double CIEColor::deltaE94(const CIEColor& other) const
{
    return deltaE94(other, 1.0, 1.0, 1.0, 1.0);
}

double CIEColor::deltaE94Tex(const CIEColor& other) const
{
    // A lightness factor of 2 halves that term: two colours that differ only by 4 in L give 2.
    return deltaE94(other, 2.0, 1.0, 1.0, 1.0);
}

double CIEColor::deltaE2000(const CIEColor& other) const
{
    const double pow25_7 = std::pow(25.0, 7.0);
    const double L1 = L_, a1 = a_, b1 = b_;
    const double L2 = other.L_, a2 = other.a_, b2 = other.b_;
    const double Cbar = (chroma(a_, b_) + chroma(other.a_, other.b_)) / 2.0;
    const double Cbar7 = std::pow(Cbar, 7.0);
    // G stretches the a axis for weak colours: it is near 0.5 close to neutral, about 0.146 at a
    // mean chroma of 25 and almost 0 for strong colours.
    const double G = 0.5 * (1.0 - std::sqrt(Cbar7 / (Cbar7 + pow25_7)));
    const double a1p = a1 * (1.0 + G);
    const double a2p = a2 * (1.0 + G);
    const double C1p = std::sqrt(a1p * a1p + b1 * b1);
    const double C2p = std::sqrt(a2p * a2p + b2 * b2);
    const double h1p = hueDegrees(a1p, b1);
    const double h2p = hueDegrees(a2p, b2);

    // |h1' - h2'| > 180, decided from the signs of the hue vectors where both
    // exist, so that hues exactly 180 degrees apart are not split by rounding.
    bool wraps;
    // Positive when the second hue lies less than half a turn counterclockwise from the first. If
    // its angle is nevertheless the smaller one, the short way between them crosses 0 degrees.
    const double cross = a1p * b2 - b1 * a2p;
    // A neutral colour makes dHp zero, so the hue choice here does not affect the result.
    if (C1p == 0.0 || C2p == 0.0)
        wraps = std::fabs(h1p - h2p) > 180.0;
    else if (cross > 0.0)
        wraps = h2p < h1p;
    else if (cross < 0.0)
        wraps = h2p > h1p;
    else
        wraps = false;
    // Brings the difference onto the short way round. Hues 350 and 10 give -340, corrected to 20,
    // and their mean below becomes 360 instead of 180.
    double dhp = h2p - h1p;
    if (wraps && h2p > h1p)
        dhp -= 360.0;
    else if (wraps && h2p <= h1p)
        dhp += 360.0;
    const double dHp = 2.0 * std::sqrt(C1p * C2p) * sinGrad(dhp / 2.0);
    const double hbar = wraps ? (h1p + h2p + 360.0) / 2.0 : (h1p + h2p) / 2.0;

    const double T = 1.0 - 0.17 * cosGrad(hbar - 30.0) + 0.24 * cosGrad(2.0 * hbar)
        + 0.32 * cosGrad(3.0 * hbar + 6.0) - 0.20 * cosGrad(4.0 * hbar - 63.0);
    // A bell curve centred on hue 275, in the blues, with a peak of 30 degrees. Far from it RT is
    // almost 0 and the cross term below drops out.
    const double dTheta = 30.0 * std::exp(-((hbar - 275.0) / 25.0) * ((hbar - 275.0) / 25.0));
    const double Cbarp = (C1p + C2p) / 2.0;
    const double Cbarp7 = std::pow(Cbarp, 7.0);
    const double RC = 2.0 * std::sqrt(Cbarp7 / (Cbarp7 + pow25_7));
    const double RT = -RC * sinGrad(2.0 * dTheta);

    const double Lbar = (L1 + L2) / 2.0;
    const double l50 = (Lbar - 50.0) * (Lbar - 50.0);
    // The lightness weight is smallest, 1, at a mean L of 50 and grows towards both ends, to about
    // 1.75 at 100.
    const double SL = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double SC = 1.0 + 0.045 * Cbarp;
    const double SH = 1.0 + 0.015 * Cbarp * T;

    const double tL = (L2 - L1) / SL;
    const double tC = (C2p - C1p) / SC;
    const double tH = dHp / SH;
    // The RT term can be negative, but the size of RT stays below 2, so the sum cannot fall below
    // zero.
    return std::sqrt(tL * tL + tC * tC + tH * tH + RT * tC * tH);
}

// Plain distance in DIN99 coordinates; both colours are converted first, so no weights by chroma
// or hue are needed.
double CIEColor::deltaEDin99(const CIEColor& other) const
{
    const double dL = Lab_L99() - other.Lab_L99();
    const double da = Lab_a99() - other.Lab_a99();
    const double db = Lab_b99() - other.Lab_b99();
    const double sum = dL * dL + da * da + db * db;
    return sum > 0.0 ? std::sqrt(sum) : 0.0;
}

double CIEColor::toRad(double degrees)
{
    return degrees * kPi / 180.0;
}

double CIEColor::toGrad(double radians)
{
    return radians * 180.0 / kPi;
}

// Takes degrees, not gradians: cosGrad(60) is 0.5.
double CIEColor::cosGrad(double degrees)
{
    return std::cos(toRad(degrees));
}

double CIEColor::sinGrad(double degrees)
{
    return std::sin(toRad(degrees));
}

double CIEColor::myMin(double a, double b)
{
    return a < b ? a : b;
}
