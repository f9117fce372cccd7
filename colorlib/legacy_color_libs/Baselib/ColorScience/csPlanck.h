#pragma once

class csSpectrum;

// Planck radiators (SI units; wavelengths in nm at the interface) and the
// correlated colour temperature of an XYZ.

// Spectral radiant exitance in W m^-3 at temperature T (K) and wavelength nm.
double spectralRadiantExitancePlanck(double T, double nm);
// Wavelength of the largest exitance, nm (Wien).
double maxExitanceWavelength(double T);
// The largest spectral exitance, W m^-3.
double maxExitance(double T);
// num samples from start by inc nm of the exitance at T, not normalised. The
// caller owns the spectrum.
csSpectrum* newPlanckSpectrum(double T, unsigned num, unsigned start, unsigned inc);

// CIE 1960 (u, v) of the Planck radiator at T and the slope of its isotemperature
// line (Mori's method).
void coeffMori(double T, double* slope, double* u, double* v);
// Correlated colour temperature in kelvin by Robertson's method.
double correlatedColorTempFromXYZ(double X, double Y, double Z);
// The same search from CIE 1960 (u, v). A point on a row's isotemperature line
// gives that row's temperature.
double correlatedColorTempFromUV(double u, double v);

// One row of the Robertson table: reciprocal megakelvin, (u, v) and slope.
struct csRobertsonRow {
    double RMK, u, v, t;
};
// The 127 rows, built once on first use (thread-safe).
const csRobertsonRow* robertsonTable();
const int kRobertsonRows = 127;
