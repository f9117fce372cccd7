// Correlated colour temperature and white points: McCamy's formula, a table
// of white points from 2000 K to 12000 K, the CIE daylight locus and
// Robertson's method with a tint (u, v of the CIE 1960 UCS). Stateless free
// functions; results go through the output pointers and references.
#ifndef OSTREL_ENGINE_COLORTEMPERATURE_H
#define OSTREL_ENGINE_COLORTEMPERATURE_H

#include "ColorRecords.h"

static const int kWhitePointRows = 20;
static const int kTempTableRows = 31;

// x, y and temperature (K), rows in falling x.
extern const float fWhitePoints[kWhitePointRows][3];

// Robertson's isotemperature lines: reciprocal megakelvin, u, v, slope t.
struct RobertsonRow {
    double r;
    double u;
    double v;
    double t;
};
extern const RobertsonRow kTempTable[kTempTableRows];

// McCamy's formula.
void xy2Kbb(float x, float y, float* K);
void xy2KD(double x, double y, double* K);
// Temperature from fWhitePoints by x alone (2000 K at and above row 0's x,
// extrapolated below row 19's x).
void xy2K(float x, float y, float* K);
// Chromaticity from fWhitePoints (clamped to 2000..12000 K).
void K2xy(float K, float* x, float* y);
// CIE daylight chromaticity; false (outputs untouched) outside 3000..25000 K.
bool DK2xy(double K, double* x, double* y);

// Robertson: XYZ to temperature and tint; X = Y = Z = 0 counts as x = y = 0.
void PlanckStrahlungsTemperaturRobertson(double& K, double& tint, XYZCol* xyz);
// Robertson: temperature and tint to x, y with Y = 100.
void PlanckStrahlungsXYZTripelRobertson(double K, double tint, xyYCol* xyY);

// Combined forms. u, v are u', v' of the CIE 1976 UCS; X, Y, Z with Y = 100;
// t the Robertson tint.
void K2xyuvXYZt(float& K, float& x, float& y, float& u, float& v, float& X, float& Y, float& Z, float& t);
void Kt2xyuvXYZ(float& K, float& t, float& x, float& y, float& u, float& v, float& X, float& Y, float& Z);
void xy2KuvXYZt(float& x, float& y, float& K, float& u, float& v, float& X, float& Y, float& Z, float& t);
void uv2KxyXYZt(float& u, float& v, float& K, float& x, float& y, float& X, float& Y, float& Z, float& t);

#endif // OSTREL_ENGINE_COLORTEMPERATURE_H
