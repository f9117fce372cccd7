/*
 * Holds one illuminant and one observer, and converts spectra and XYZ to Lab, Luv and J, C, h
 * relative to their white. Every table is resampled to one preferred wavelength grid, so that
 * spectra can be multiplied sample by sample. Changing the observer, illuminant or grid ends in
 * updateWhite, which rebuilds the weighted tables, the white point and the white of cam_. The
 * conversions only read that state. The object owns its seven spectra through raw pointers, which
 * init must set to null before any setter runs.
 */
#include "csContext.h"

#include "csPlanck.h"
#include "csSpectrum.h"
#include "csTables.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

const unsigned kDefaultMin = 380;
const unsigned kDefaultMax = 730;
const unsigned kDefaultInc = 10;

// Lab: the CIE threshold (6/29)^3 and slope (29/6)^2 / 3.
const double kLabEpsilon = 0.008856451679035631;
// The two pieces of labF meet at the threshold: the cube root and 7.787 * 0.008856 + 16/116 both
// give about 0.2069.
const double kLabKappa = 7.787037037037037;

const double kPi = 3.14159265358979;

// A table spectrum: samples, count, start and step in nm.
struct TableSpectrum {
    // Points to the samples without owning them; the tables used here live as long as the program.
    const float* values;
    unsigned num, start, inc;
};

// First index is the table chosen in setObserver, second is x, y, z.
const TableSpectrum kObserverTables[3][3] = {
    { { CIE_X2_Spectrum, 471, 360, 1 }, { CIE_Y2_Spectrum, 471, 360, 1 }, { CIE_Z2_Spectrum, 471, 360, 1 } },
    { { CIE_X10_Spectrum, 471, 360, 1 }, { CIE_Y10_Spectrum, 471, 360, 1 }, { CIE_Z10_Spectrum, 471, 360, 1 } },
    { { CIE_DX_Spectrum, 81, 380, 5 }, { CIE_DY_Spectrum, 81, 380, 5 }, { CIE_DZ_Spectrum, 81, 380, 5 } },
};

// Daylight basis grid: 300-830 nm by 5 nm.
const unsigned kDaylightNum = 107;
const unsigned kDaylightStart = 300;
const unsigned kDaylightInc = 5;

// Illuminant A: 300-830 nm by 1 nm.
const unsigned kANum = 531;
const unsigned kAStart = 300;

// A flat spectrum needs only its two ends; tableSpectrum places them at 300 and 900 nm.
const float kEqualEnergy[2] = { 1.0f, 1.0f };

// Daylight temperatures use the current value of c2 against the one of the
// original definition (1.4388 / 1.4380).
const double kDaylightC2Ratio = 1.4388 / 1.4380;

// White X and Z imposed by updateWhite in place of the computed ones. Y has no column because it
// is scaled to 100 for every illuminant.
struct ForcedWhite {
    int illuminant;
    double x2, z2;   // 2 degree observer
    double x10, z10; // 10 degree observer
};
// The first column uses the numbers of kIlluminantNames, so 3 is D65 and 20 is C.
const ForcedWhite kForcedWhites[] = {
    { 1, 96.422, 82.521, 96.72, 81.427 },
    { 2, 109.85, 35.585, 111.144, 35.2 },
    { 3, 95.047, 108.883, 94.811, 107.304 },
    { 5, 99.186, 67.393, 103.279, 69.027 },
    { 10, 95.041, 108.747, 95.792, 107.686 },
    { 14, 100.962, 64.35, 103.863, 65.607 },
    { 17, 95.682, 92.149, 95.799, 90.926 },
    { 18, 94.972, 122.638, 94.416, 120.641 },
    { 20, 98.074, 118.232, 97.285, 116.145 },
};

struct NamedIlluminant {
    const char* name;
    int number;
};
// The numbers select the branch in tableSpectrum and the row in kForcedWhites, so renumbering
// means changing all three. 17 and 18 have no table and are computed by setIlluminantD.
const NamedIlluminant kIlluminantNames[] = {
    { "D50", 1 }, { "D55", 17 }, { "D65", 3 }, { "D75", 18 }, { "A", 2 },
    { "F1", 4 }, { "F2", 5 }, { "F3", 6 }, { "F4", 7 }, { "F5", 8 }, { "F6", 9 },
    { "F7", 10 }, { "F8", 11 }, { "F9", 12 }, { "F10", 13 }, { "F11", 14 }, { "F12", 15 },
    { "E", 16 }, { "B", 19 }, { "C", 20 },
    { "FL3.1", 21 }, { "FL3.2", 22 }, { "FL3.3", 23 }, { "FL3.4", 24 }, { "FL3.5", 25 },
    { "FL3.6", 26 }, { "FL3.7", 27 }, { "FL3.8", 28 }, { "FL3.9", 29 }, { "FL3.10", 30 },
    { "FL3.11", 31 }, { "FL3.12", 32 }, { "FL3.13", 33 }, { "FL3.14", 34 }, { "FL3.15", 35 },
    { "HP1", 36 }, { "HP2", 37 }, { "HP3", 38 }, { "HP4", 39 }, { "HP5", 40 },
};

// Indexed by number - 4: F1 is 4 and takes entry 0, F12 is 15 and takes entry 11. The entries must
// stay in that order.
const float* const kFluorescent[] = {
    CIE_F1_Spectrum, CIE_F2_Spectrum, CIE_F3_Spectrum, CIE_F4_Spectrum, CIE_F5_Spectrum, CIE_F6_Spectrum,
    CIE_F7_Spectrum, CIE_F8_Spectrum, CIE_F9_Spectrum, CIE_F10_Spectrum, CIE_F11_Spectrum, CIE_F12_Spectrum,
};
const float* const kFL3[] = {
    CIE_FL3_1_Spectrum, CIE_FL3_2_Spectrum, CIE_FL3_3_Spectrum, CIE_FL3_4_Spectrum, CIE_FL3_5_Spectrum,
    CIE_FL3_6_Spectrum, CIE_FL3_7_Spectrum, CIE_FL3_8_Spectrum, CIE_FL3_9_Spectrum, CIE_FL3_10_Spectrum,
    CIE_FL3_11_Spectrum, CIE_FL3_12_Spectrum, CIE_FL3_13_Spectrum, CIE_FL3_14_Spectrum, CIE_FL3_15_Spectrum,
};
const float* const kHP[] = {
    CIE_HP1_Spectrum, CIE_HP2_Spectrum, CIE_HP3_Spectrum, CIE_HP4_Spectrum, CIE_HP5_Spectrum,
};

// CIE daylight of the given temperature on the 300-830 nm by 5 nm grid.
void daylight(double T, float* out)
{
    // First the chromaticity of the daylight, then the weights M1 and M2 that mix the three basis
    // spectra to match it. At 6504 K, xD is about 0.3127 and yD about 0.3291. The temperature
    // range is not checked here but in setIlluminantD.
    double xD;
    if (T < 7000.0)
        xD = 0.244063 + 99.11 / T + 2967800.0 / (T * T) - 4.607e9 / (T * T * T);
    else
        xD = 0.23704 + 247.48 / T + 1901800.0 / (T * T) - 2.0064e9 / (T * T * T);
    const double yD = -3.0 * xD * xD + 2.87 * xD - 0.275;
    const double M = 0.0241 + 0.2562 * xD - 0.7341 * yD;
    const double M1 = (-1.3515 - 1.7703 * xD + 5.9114 * yD) / M;
    const double M2 = (0.03 - 31.4424 * xD + 30.0717 * yD) / M;
    for (unsigned i = 0; i < kDaylightNum; ++i)
        out[i] = float(CIE_S0_Spectrum[i] + M1 * CIE_S1_Spectrum[i] + M2 * CIE_S2_Spectrum[i]);
}

struct D50Table {
    float v[kDaylightNum];
    // 5000 K becomes about 5002.8 K after the c2 correction.
    D50Table() { daylight(5000.0 * kDaylightC2Ratio, v); }
};

// CIE illuminant A from its definition (Planck's law, c2 = 1.435e-2 m K,
// T = 2848 K), 100 at 560 nm.
struct ATable {
    float v[kANum];
    ATable()
    {
        // In nm K, so the wavelengths below can stay in nm.
        const double c2 = 1.435e7; // nm K
        const double T = 2848.0;
        const double at560 = std::exp(c2 / (T * 560.0)) - 1.0;
        for (unsigned i = 0; i < kANum; ++i) {
            const double nm = double(kAStart + i);
            v[i] = float(100.0 * std::pow(560.0 / nm, 5.0) * at560 / (std::exp(c2 / (T * nm)) - 1.0));
        }
    }
};

const float* d50Table()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static const D50Table table;
    return table.v;
}

const float* aTable()
{
    static const ATable table;
    return table.v;
}

// The spectrum of a numbered illuminant, or false for 0, D55, D75 and unknown numbers.
bool tableSpectrum(int number, TableSpectrum* t)
{
    // Each range must match the length of the array it indexes: 12 entries for 4 to 15, 15 for 21
    // to 35 and 5 for 36 to 40.
    if (number == 1) {
        *t = { d50Table(), kDaylightNum, kDaylightStart, kDaylightInc };
    } else if (number == 2) {
        *t = { aTable(), kANum, kAStart, 1 };
    } else if (number == 3) {
        *t = { CIE_D65_Spectrum, 531, 300, 1 };
    } else if (number >= 4 && number <= 15) {
        *t = { kFluorescent[number - 4], 81, 380, 5 };
    } else if (number == 16) {
        *t = { kEqualEnergy, 2, 300, 600 };
    } else if (number == 19) {
        *t = { CIE_B_Spectrum, 93, 320, 5 };
    } else if (number == 20) {
        *t = { CIE_C_Spectrum, 103, 320, 5 };
    } else if (number >= 21 && number <= 35) {
        *t = { kFL3[number - 21], 81, 380, 5 };
    } else if (number >= 36 && number <= 40) {
        *t = { kHP[number - 36], 81, 380, 5 };
    } else {
        return false;
    }
    return true;
}

float labF(float t)
{
    if (t > kLabEpsilon)
        return std::cbrt(t);
    return float(kLabKappa * t + 16.0 / 116.0);
}

float labFInv(float f)
{
    // The cube is tested against the same threshold as in labF, so each value returns through the
    // piece it came from. f = 16/116, which is L = 0, gives exactly the foot of the line, about 0.
    const float f3 = f * f * f;
    if (f3 > kLabEpsilon)
        return f3;
    return float((f - 16.0 / 116.0) / kLabKappa);
}

// A temperature after a leading letter, read without the locale.
bool parseKelvin(const char* text, float* out)
{
    const char* end = text + std::strlen(text);
    float v = 0.0f;
    // Accepts neither leading blanks nor a plus sign. Reading stops at the first character that is
    // not part of the number, and what follows is ignored. Text such as "inf" parses but fails the
    // isfinite test.
    const std::from_chars_result r = std::from_chars(text, end, v);
    if (r.ec != std::errc() || r.ptr == text || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

} // namespace

csContext::csContext()
{
    // Comes first because setObserver deletes the old tables. The white stays at 1 until
    // setIlluminant supplies the second half of what updateWhite needs.
    init();
    setObserver(Observer2Degree);
    setIlluminant(IllumD50);
}

csContext::csContext(Illuminant illuminant, Observer observer)
{
    init();
    setObserver(observer);
    setIlluminant(illuminant);
}

csContext::csContext(const csSpectrum& illuminant, Observer observer)
{
    init();
    // The grid is taken from the spectrum itself: 36 samples from 380 by 10 end at 730. The test
    // also keeps num_ - 1 from wrapping below zero. An empty spectrum keeps the default grid, sets
    // no illuminant and leaves the white at 1.
    if (illuminant.num_ > 0) {
        spMin_ = illuminant.lStart_;
        spMax_ = illuminant.lStart_ + (illuminant.num_ - 1) * illuminant.lInc_;
        spInc_ = illuminant.lInc_;
    }
    illuminant_ = IllumCustom;
    setObserver(observer);
    setIlluminant(illuminant);
}

csContext::csContext(const csContext& other)
{
    init();
    observer_ = other.observer_;
    illuminant_ = other.illuminant_;
    spMin_ = other.spMin_;
    spMax_ = other.spMax_;
    spInc_ = other.spInc_;
    whiteX_ = other.whiteX_;
    whiteY_ = other.whiteY_;
    whiteZ_ = other.whiteZ_;
    // Deep copies, since both objects delete their own spectra. The white was copied as well, so
    // only cam_ has to be told about it.
    copySpectra(other);
    cam_.setWhite(whiteX_, whiteY_, whiteZ_);
}

csContext& csContext::operator=(const csContext& other)
{
    // Without this test, self-assignment would free the spectra it is about to copy.
    if (this == &other)
        return *this;
    freeSpectra();
    observer_ = other.observer_;
    illuminant_ = other.illuminant_;
    spMin_ = other.spMin_;
    spMax_ = other.spMax_;
    spInc_ = other.spInc_;
    whiteX_ = other.whiteX_;
    whiteY_ = other.whiteY_;
    whiteZ_ = other.whiteZ_;
    copySpectra(other);
    cam_.setWhite(whiteX_, whiteY_, whiteZ_);
    return *this;
}

csContext::~csContext()
{
    freeSpectra();
}

void csContext::init()
{
    observer_ = Observer2Degree;
    illuminant_ = IllumD50;
    spMin_ = kDefaultMin;
    spMax_ = kDefaultMax;
    spInc_ = kDefaultInc;
    xBar_ = yBar_ = zBar_ = nullptr;
    illuminantSpectrum_ = nullptr;
    xWeighted_ = yWeighted_ = zWeighted_ = nullptr;
    whiteX_ = whiteY_ = whiteZ_ = 1.0;
}

void csContext::freeSpectra()
{
    // Pointers are reset to null after deletion, so a second call does no harm. copySpectra
    // overwrites them without deleting, so it must run after this or after init.
    csSpectrum** all[] = { &xBar_, &yBar_, &zBar_, &illuminantSpectrum_, &xWeighted_, &yWeighted_, &zWeighted_ };
    for (csSpectrum** s : all) {
        delete *s;
        *s = nullptr;
    }
}

void csContext::copySpectra(const csContext& other)
{
    auto dup = [](const csSpectrum* s) { return s ? new csSpectrum(*s) : nullptr; };
    xBar_ = dup(other.xBar_);
    yBar_ = dup(other.yBar_);
    zBar_ = dup(other.zBar_);
    illuminantSpectrum_ = dup(other.illuminantSpectrum_);
    xWeighted_ = dup(other.xWeighted_);
    yWeighted_ = dup(other.yWeighted_);
    zWeighted_ = dup(other.zWeighted_);
}

unsigned csContext::preferredCount() const
{
    // 380 to 730 by 10 gives 36 samples. A step that does not divide the range evenly drops the
    // rest: 380 to 735 also gives 36. applyGrid refuses a zero step and a maximum below the
    // minimum, which would break this calculation.
    return (spMax_ - spMin_) / spInc_ + 1;
}

void csContext::setObserver(Observer observer)
{
    observer_ = observer;
    // Any other observer value uses the 2 degree tables.
    int table = 0;
    if (observer == Observer10Degree)
        table = 1;
    else if (observer == ObserverDEV)
        table = 2;
    csSpectrum** bars[3] = { &xBar_, &yBar_, &zBar_ };
    for (int i = 0; i < 3; ++i) {
        const TableSpectrum& t = kObserverTables[table][i];
        // Starts from the full table each time rather than from the current curve, so repeated
        // grid changes do not add up resampling losses.
        csSpectrum* s = new csSpectrum(t.values, t.num, t.start, t.inc);
        s->resampleSelf(preferredCount(), spMin_, spInc_);
        delete *bars[i];
        *bars[i] = s;
    }
    updateWhite();
}

void csContext::setIlluminant(Illuminant illuminant)
{
    // Set before the spectrum is installed, because updateWhite looks up the forced white by this
    // number.
    illuminant_ = illuminant;
    if (illuminant == IllumD55 || illuminant == IllumD75) {
        const double base = illuminant == IllumD55 ? 5500.0 : 7500.0;
        setIlluminantD(float(base * kDaylightC2Ratio));
        // setIlluminantD marks the illuminant as custom. The number is restored and the white
        // computed again, so that the D55 or D75 row of kForcedWhites applies.
        illuminant_ = illuminant;
        updateWhite();
        return;
    }
    TableSpectrum t;
    if (tableSpectrum(illuminant, &t)) {
        setIlluminant(csSpectrum(t.values, t.num, t.start, t.inc));
    } else if (illuminantSpectrum_) {
        // Custom: the current spectrum stays, brought to the preferred grid.
        const csSpectrum current(*illuminantSpectrum_);
        // Passes a copy because the overload deletes illuminantSpectrum_ while its argument is
        // still in scope.
        setIlluminant(current);
    } else {
        tableSpectrum(IllumD50, &t);
        setIlluminant(csSpectrum(t.values, t.num, t.start, t.inc));
    }
    updateWhite();
}

// Installs the samples only and leaves illuminant_ alone; callers set that first. An empty
// spectrum changes nothing.
void csContext::setIlluminant(const csSpectrum& spectrum)
{
    if (spectrum.num_ == 0)
        return;
    csSpectrum* s = spectrum.newResample(preferredCount(), spMin_, spInc_);
    delete illuminantSpectrum_;
    illuminantSpectrum_ = s;
    updateWhite();
}

void csContext::setIlluminantSpectrum(const csSpectrum& spectrum)
{
    illuminant_ = IllumCustom;
    setIlluminant(spectrum);
}

void csContext::setIlluminantD(float tc)
{
    assert((tc >= 4000. && tc <= 25000.) && "tc >= 4000. && tc <= 25000.");
    // Written as a negated range so that NaN is refused too. With asserts disabled, a bad
    // temperature leaves the context unchanged.
    if (!(tc >= 4000.0f && tc <= 25000.0f))
        return;
    // Must have kDaylightNum samples, as daylight fills that many.
    csSpectrum s(nullptr, kDaylightNum, kDaylightStart, kDaylightInc);
    daylight(double(tc), s.values_);
    illuminant_ = IllumCustom;
    setIlluminant(s);
}

void csContext::setIlluminantPlanck(float tc)
{
    assert(tc >= 0. && "tc >= 0.");
    // A radiator at 0 K or at no finite temperature has no usable spectrum.
    if (!(tc > 0.0f) || !std::isfinite(tc))
        return;
    illuminant_ = IllumCustom;
    // Computed directly on the preferred grid. The caller owns the result, and setIlluminant keeps
    // its own resampled spectrum, so it is deleted here.
    csSpectrum* s = newPlanckSpectrum(tc, preferredCount(), spMin_, spInc_);
    setIlluminant(*s);
    delete s;
}

int csContext::setObserverByName(const char* name)
{
    if (!name)
        return -1;
    if (std::strcmp(name, "2") == 0)
        setObserver(Observer2Degree);
    else if (std::strcmp(name, "10") == 0)
        setObserver(Observer10Degree);
    else if (std::strcmp(name, "DEV") == 0)
        setObserver(ObserverDEV);
    else
        return -1;
    return 0;
}

int csContext::setIlluminantByName(const char* name)
{
    if (!name)
        return -1;
    // Exact names win over temperatures, so "D50" is the table with its forced white, while
    // "D5000" is a custom daylight at 5000 K without the c2 correction.
    for (const NamedIlluminant& n : kIlluminantNames) {
        if (std::strcmp(name, n.name) == 0) {
            setIlluminant(Illuminant(n.number));
            return 0;
        }
    }
    float t = 0.0f;
    if (name[0] == 'K' && parseKelvin(name + 1, &t) && t > 0.0f) {
        setIlluminantPlanck(t);
        return 0;
    }
    // The range is checked first so that setIlluminantD does not assert. "D60" reads as 60 K and
    // returns -1, with the context unchanged.
    if (name[0] == 'D' && parseKelvin(name + 1, &t) && t >= 4000.0f && t <= 25000.0f) {
        setIlluminantD(t);
        return 0;
    }
    return -1;
}

bool csContext::applyGrid(unsigned min, unsigned max, unsigned inc)
{
    // Checked against the stored other bound too when one bound is set alone. From 380 to 730, a
    // minimum of 800 is refused, so moving past the old range takes
    // setPreferredSpectralResolution.
    if (inc == 0 || max < min)
        return false;
    if (min == spMin_ && max == spMax_ && inc == spInc_)
        return false;
    spMin_ = min;
    spMax_ = max;
    spInc_ = inc;
    // The new grid must be stored before these calls, as both resample to it. A numbered
    // illuminant is rebuilt from its source, a custom one from its current samples.
    setObserver(observer_);
    setIlluminant(illuminant_);
    return true;
}

void csContext::setPreferredSpectralResolution(unsigned min, unsigned max, unsigned inc)
{
    applyGrid(min, max, inc);
}

void csContext::refinePreferredSpectralResolution(unsigned min, unsigned max, unsigned inc)
{
    // A grid that already covers the range at least as finely is kept: 380 to 730 by 10 serves a
    // request for 400 to 700 by 20.
    if (spMin_ <= min && spMax_ >= max && spInc_ <= inc)
        return;
    applyGrid(min, max, inc);
}

void csContext::setPreferredSpMin(unsigned min)
{
    applyGrid(min, spMax_, spInc_);
}

void csContext::setPreferredSpMax(unsigned max)
{
    applyGrid(spMin_, max, spInc_);
}

void csContext::setPreferredSpInc(unsigned inc)
{
    applyGrid(spMin_, spMax_, inc);
}

void csContext::updateWhite()
{
    // Reached while a constructor has set the observer but no illuminant yet.
    if (!illuminantSpectrum_ || !xBar_ || !yBar_ || !zBar_) {
        whiteX_ = whiteY_ = whiteZ_ = 1.0;
        cam_.setWhite(1.0, 1.0, 1.0);
        return;
    }
    const csSpectrum& I = *illuminantSpectrum_;
    const float Sx = I.innerProduct(*xBar_);
    const float Sy = I.innerProduct(*yBar_);
    const float Sz = I.innerProduct(*zBar_);
    // Scales the white's Y to 100.
    const float k = 100.0f / Sy;
    float kx = k, ky = k, kz = k;
    if (observer_ == Observer2Degree || observer_ == Observer10Degree) {
        for (const ForcedWhite& f : kForcedWhites) {
            if (f.illuminant != illuminant_)
                continue;
            const bool ten = observer_ == Observer10Degree;
            // Separate factors bring X and Z to the listed values; D65 with the 10 degree observer
            // ends at X = 94.811. Illuminants without a row, and the DEV observer, keep the common
            // factor k.
            kx = float((ten ? f.x10 : f.x2) / Sx);
            kz = float((ten ? f.z10 : f.z2) / Sz);
            break;
        }
    }
    delete xWeighted_;
    delete yWeighted_;
    delete zWeighted_;
    // Illuminant, observer and scale are combined once here, so remission2xyz needs just one
    // product per channel.
    xWeighted_ = new csSpectrum(I * *xBar_ * kx);
    yWeighted_ = new csSpectrum(I * *yBar_ * ky);
    zWeighted_ = new csSpectrum(I * *zBar_ * kz);

    // A remission of 1 at every wavelength. Its XYZ is the white, so a perfect reflector comes out
    // of remission2xyz as the white point.
    csSpectrum unit(nullptr, I.num_, I.lStart_, I.lInc_);
    for (unsigned i = 0; i < unit.num_; ++i)
        unit.values_[i] = 1.0f;
    whiteX_ = xWeighted_->innerProduct(unit);
    whiteY_ = yWeighted_->innerProduct(unit);
    whiteZ_ = zWeighted_->innerProduct(unit);
    cam_.setWhite(whiteX_, whiteY_, whiteZ_);
}

double csContext::xwhite() const
{
    // For D50 and the 2 degree observer: 96.422 / (96.422 + 100 + 82.521) = 0.3457. A zero sum
    // falls back to 1/3 instead of dividing by zero.
    const double sum = whiteX_ + whiteY_ + whiteZ_;
    return sum == 0.0 ? 1.0 / 3.0 : whiteX_ / sum;
}

double csContext::ywhite() const
{
    const double sum = whiteX_ + whiteY_ + whiteZ_;
    return sum == 0.0 ? 1.0 / 3.0 : whiteY_ / sum;
}

double csContext::upwhite() const
{
    // For the same D50 white, d is about 1844, which gives u' = 0.209 and v' = 0.488.
    const double d = whiteX_ + 15.0 * whiteY_ + 3.0 * whiteZ_;
    return d == 0.0 ? 1.0 / 3.0 : 4.0 * whiteX_ / d;
}

double csContext::vpwhite() const
{
    const double d = whiteX_ + 15.0 * whiteY_ + 3.0 * whiteZ_;
    return d == 0.0 ? 1.0 / 3.0 : 9.0 * whiteY_ / d;
}

void csContext::xyz2lab(float X, float Y, float Z, float* L, float* a, float* b) const
{
    // Dividing by the white first makes the white itself L = 100 with a = b = 0.
    const float fx = labF(float(X / whiteX_));
    const float fy = labF(float(Y / whiteY_));
    const float fz = labF(float(Z / whiteZ_));
    *L = 116.0f * fy - 16.0f;
    *a = 500.0f * (fx - fy);
    *b = 200.0f * (fy - fz);
}

void csContext::xyz2lab(const float* xyz, float* lab) const
{
    float L, a, b;
    xyz2lab(xyz[0], xyz[1], xyz[2], &L, &a, &b);
    lab[0] = L;
    lab[1] = a;
    lab[2] = b;
}

void csContext::xyz2lab(unsigned long count, const float* xyz, float* lab) const
{
    // count is the number of colours, not of floats. Each triple is read before it is written, so
    // xyz and lab may be the same buffer.
    for (unsigned long i = 0; i < count; ++i)
        xyz2lab(xyz + 3 * i, lab + 3 * i);
}

void csContext::lab2xyz(float L, float a, float b, float* X, float* Y, float* Z) const
{
    // Undoes xyz2lab step by step. L = 50 gives fy = 0.569 and, cubed, Y = 18.4 for a white of
    // 100.
    const float fy = (L + 16.0f) / 116.0f;
    const float fx = fy + a / 500.0f;
    const float fz = fy - b / 200.0f;
    *X = float(labFInv(fx) * whiteX_);
    *Y = float(labFInv(fy) * whiteY_);
    *Z = float(labFInv(fz) * whiteZ_);
}

void csContext::lab2xyz(const float* lab, float* xyz) const
{
    float X, Y, Z;
    lab2xyz(lab[0], lab[1], lab[2], &X, &Y, &Z);
    xyz[0] = X;
    xyz[1] = Y;
    xyz[2] = Z;
}

void csContext::lab2xyz(unsigned long count, const float* lab, float* xyz) const
{
    for (unsigned long i = 0; i < count; ++i)
        lab2xyz(lab + 3 * i, xyz + 3 * i);
}

void csContext::xyz2luv(float X, float Y, float Z, float* L, float* u, float* v) const
{
    // L is the same as in xyz2lab; u and v measure the distance from the white's u', v', scaled by
    // L, so a colour with the white's chromaticity gets 0 for both.
    const float fy = labF(float(Y / whiteY_));
    const float Ls = 116.0f * fy - 16.0f;
    const float d = X + 15.0f * Y + 3.0f * Z;
    const float up = 4.0f * X / d;
    const float vp = 9.0f * Y / d;
    *L = Ls;
    *u = float(13.0 * Ls * (up - upwhite()));
    *v = float(13.0 * Ls * (vp - vpwhite()));
}

// For light that carries its own power: the observer curves are used without illuminant or scale,
// so Y is not tied to 100 as it is in remission2xyz.
void csContext::spectrum2xyz(const csSpectrum& spectrum, float* X, float* Y, float* Z) const
{
    *X = spectrum.innerProduct(*xBar_);
    *Y = spectrum.innerProduct(*yBar_);
    *Z = spectrum.innerProduct(*zBar_);
}

void csContext::remission2xyz(const csSpectrum& spectrum, float* X, float* Y, float* Z) const
{
    *X = spectrum.innerProduct(*xWeighted_);
    *Y = spectrum.innerProduct(*yWeighted_);
    *Z = spectrum.innerProduct(*zWeighted_);
}

void csContext::remission2lab(const csSpectrum& spectrum, float* L, float* a, float* b) const
{
    float X, Y, Z;
    remission2xyz(spectrum, &X, &Y, &Z);
    xyz2lab(X, Y, Z, L, a, b);
}

void csContext::remission2luv(const csSpectrum& spectrum, float* L, float* u, float* v) const
{
    float X, Y, Z;
    remission2xyz(spectrum, &X, &Y, &Z);
    xyz2luv(X, Y, Z, L, u, v);
}

void csContext::xyz2jch(float X, float Y, float Z, float* J, float* C, float* h) const
{
    cam_.xyz2jch(X, Y, Z, *J, *C, *h);
}

void csContext::jch2xyz(float J, float C, float h, float* X, float* Y, float* Z) const
{
    cam_.jch2xyz(J, C, h, *X, *Y, *Z);
}

void csContext::lab2jabch(float L, float a, float b, float* J, float* ja, float* jb, float* C, float* h) const
{
    float X, Y, Z;
    // Passes through XYZ, so Lab and cam_ refer to the same white, which updateWhite gives to
    // both.
    lab2xyz(L, a, b, &X, &Y, &Z);
    float j, c, hue;
    cam_.xyz2jch(X, Y, Z, j, c, hue);
    *J = j;
    *ja = float(c * std::cos(hue * kPi / 180.0));
    *jb = float(c * std::sin(hue * kPi / 180.0));
    // C and h are optional and may be null; the other outputs are written unconditionally.
    if (C)
        *C = c;
    if (h)
        *h = hue;
}

void csContext::jab2lab(float J, float ja, float jb, float* L, float* a, float* b) const
{
    const float C = std::sqrt(ja * ja + jb * jb);
    // May be negative, which needs no shift, since jch2xyz uses h only inside sines and cosines. A
    // grey with ja = jb = 0 gives C = 0 and h = 0.
    const float h = float(std::atan2(jb, ja) * 180.0 / kPi);
    float X, Y, Z;
    cam_.jch2xyz(J, C, h, X, Y, Z);
    xyz2lab(X, Y, Z, L, a, b);
}
