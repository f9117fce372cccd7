/*
 * Models black-body radiation and finds the black-body temperature that best matches a colour. The
 * forward side evaluates Planck's law at one wavelength or fills a spectrum with it. The inverse
 * side weights such spectra with the matching functions to build a table of (u, v) points and
 * isotemperature slopes, running from infinite temperature down to 500 K. A query looks for two
 * neighbouring rows whose lines enclose the point and interpolates between them in reciprocal
 * temperature.
 */
#include "csPlanck.h"

#include "csMatrix.h"
#include "csSpectrum.h"
#include "csTables.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

const double kC1 = 3.7418e-16; // W m^2
const double kC2 = 0.014388;   // m K
const double kWien = 0.002897791; // m K
const double kMaxExitanceFactor = 1.288673e-5;

// Grid of the 1 nm colour-matching functions.
const unsigned kCmfStart = 360;
const unsigned kCmfCount = 471;

// Temperatures of the table rows 1 .. 126 that do not follow a step rule.
const unsigned kListedKelvin[] = {
    7460, 6880, 6500, 6200, 5940, 5680, 5440, 5210, 5000, 4790, 4590, 4390, 4200, 4010, 3820, 3630, 3440,
    3245, 3050, 2850, 2650, 2470, 2300, 2150, 2020, 1910, 1805, 1715, 1630, 1620, 1555, 1490, 1430, 1370,
    1315, 1265, 1215, 1170, 1128, 1088, 1050, 1015, 985, 955, 925, 900, 874, 848, 824, 800, 777, 755, 734,
    714, 695, 677, 660, 644, 628, 612, 597, 582, 567, 552, 538, 525, 512, 500,
};

// Temperatures must fall from row to row, since the search interpolates between neighbours. The
// groups fill 1 + 6 + 39 + 13 + 68 = 127 entries; the static_assert below holds the loop counts as
// literals, so a changed loop range must be matched there.
std::array<double, kRobertsonRows> rowKelvin()
{
    std::array<double, kRobertsonRows> T{};
    int n = 0;
    T[n++] = std::numeric_limits<double>::infinity();
    for (double t : { 1000000.0, 100000.0, 50000.0, 40000.0, 30000.0, 25000.0 })
        T[n++] = t;
    // 24666 .. 12000 K in steps of 1000/3 K, truncated to whole kelvin.
    for (int k = 1; k <= 39; ++k)
        T[n++] = double((75000 - 1000 * k) / 3);
    for (int t = 11700; t >= 8100; t -= 300)
        T[n++] = t;
    for (unsigned t : kListedKelvin)
        T[n++] = t;
    return T;
}

struct RobertsonTable {
    csRobertsonRow rows[kRobertsonRows];
    RobertsonTable()
    {
        const std::array<double, kRobertsonRows> T = rowKelvin();
        // Row 0 is written as constants because Planck's law divides by zero at infinite
        // temperature, where exp(0) - 1 is 0. correlatedColorTempFromUV repeats these numbers in
        // its first distance, so the two places must agree.
        rows[0] = { 0.0, 0.18006, 0.26352, -0.24341 };
        for (int i = 1; i < kRobertsonRows; ++i) {
            csRobertsonRow& r = rows[i];
            r.RMK = 1.0e6 / T[i];
            coeffMori(T[i], &r.t, &r.u, &r.v);
        }
    }
};

} // namespace

static_assert(1 + 6 + 39 + 13 + sizeof(kListedKelvin) / sizeof(kListedKelvin[0]) == kRobertsonRows,
              "Robertson table rows");

double spectralRadiantExitancePlanck(double T, double nm)
{
    const double lambda = nm * 1.0e-9;
    return kC1 / (std::pow(lambda, 5.0) * (std::exp(kC2 / (lambda * T)) - 1.0));
}

double maxExitanceWavelength(double T)
{
    return kWien / T * 1.0e9;
}

double maxExitance(double T)
{
    return kMaxExitanceFactor * std::pow(T, 5.0);
}

csSpectrum* newPlanckSpectrum(double T, unsigned num, unsigned start, unsigned inc)
{
    csSpectrum* s = new csSpectrum(nullptr, num, start, inc);
    for (unsigned i = 0; i < s->num_; ++i)
        s->values_[i] = float(spectralRadiantExitancePlanck(T, double(s->lStart_ + i * s->lInc_)));
    return s;
}

void coeffMori(double T, double* slope, double* u, double* v)
{
    csSpectrum* P = newPlanckSpectrum(T, kCmfCount, kCmfStart, 1);
    csSpectrum dP(nullptr, kCmfCount, kCmfStart, 1);
    csSpectrum U(nullptr, kCmfCount, kCmfStart, 1);
    csSpectrum V(CIE_Y2_Spectrum, kCmfCount, kCmfStart, 1);
    csSpectrum W(nullptr, kCmfCount, kCmfStart, 1);
    for (unsigned i = 0; i < kCmfCount; ++i) {
        const double lambda = double(kCmfStart + i) * 1.0e-9;
        const double b = kC2 / (lambda * T);
        // d/dT of Planck's law: P * b / T * e^b / (e^b - 1).
        dP.values_[i] = float(double(P->values_[i]) * b / T / (1.0 - std::exp(-b)));
        U.values_[i] = 2.0f / 3.0f * CIE_X2_Spectrum[i];
        W.values_[i] = -0.5f * CIE_X2_Spectrum[i] + 1.5f * CIE_Y2_Spectrum[i] + 0.5f * CIE_Z2_Spectrum[i];
    }
    const double Us = U.innerProduct(*P), Vs = V.innerProduct(*P), Ws = W.innerProduct(*P);
    const double Ud = U.innerProduct(dP), Vd = V.innerProduct(dP), Wd = W.innerProduct(dP);
    delete P;
    const double S = Us + Vs + Ws;
    const double Sd = Ud + Vd + Wd;
    // As u = Us / S, its temperature derivative is (S * Ud - Us * Sd) / S^2, and likewise for v.
    // S^2 cancels in dv/du, and the negative reciprocal turns the direction of the locus into that
    // of the line perpendicular to it.
    UVW2uv(Us, Vs, Ws, u, v);
    *slope = -1.0 / ((S * Vd - Vs * Sd) / (S * Ud - Sd * Us));
}

const csRobertsonRow* robertsonTable()
{
    static const RobertsonTable table;
    return table.rows;
}

double correlatedColorTempFromXYZ(double X, double Y, double Z)
{
    double U, V, W, u, v;
    XYZ2UVW(X, Y, Z, &U, &V, &W);
    UVW2uv(U, V, W, &u, &v);
    return correlatedColorTempFromUV(u, v);
}

double correlatedColorTempFromUV(double u, double v)
{
    const csRobertsonRow* rows = robertsonTable();
    double prev = ((v - 0.26352) + 0.24341 * (u - 0.18006)) / 1.0291979537970333;
    if (prev == 0.0)
        return std::numeric_limits<double>::infinity();
    int i = 1;
    double d = 0.0;
    for (; i < kRobertsonRows; ++i) {
        const csRobertsonRow& r = rows[i];
        // For a negative slope both branches give the same signed distance; dividing by r.t keeps
        // the terms moderate where the line is steep.
        if (std::fabs(r.t) <= 1.0)
            d = ((v - r.v) - r.t * (u - r.u)) / std::sqrt(1.0 + r.t * r.t);
        else
            d = ((u - r.u) - (v - r.v) / r.t) / std::sqrt(1.0 + 1.0 / (r.t * r.t));
        // On an isotemperature line: the answer is this row.
        if (d == 0.0)
            return 1.0e6 / r.RMK;
        if ((prev < 0.0) != (d < 0.0))
            break;
        // prev stays at the second-last row when the last one is reached, so without a sign change
        // the formula below extrapolates from the last two rows instead of dividing by prev - d =
        // 0.
        if (i + 1 < kRobertsonRows)
            prev = d;
    }
    if (i >= kRobertsonRows)
        i = kRobertsonRows - 1;
    // Distances of 0.001 at 5000 K (RMK 200) and -0.003 at 4790 K (RMK 208.77) give 200 + 8.77 *
    // 0.25 = 202.19, which is about 4946 K.
    const double rmk = rows[i - 1].RMK + (rows[i].RMK - rows[i - 1].RMK) * prev / (prev - d);
    return 1.0e6 / rmk;
}
