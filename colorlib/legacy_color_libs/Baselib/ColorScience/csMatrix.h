#pragma once

// Small 3x3 float matrix operations (row-major), cone-response transforms,
// chromatic adaptation transforms and CIE 1960 UCS conversions.

// Inverse by cofactors and determinant; a singular matrix is not detected.
void matinv(const float m[3][3], float out[3][3]);
// out = a * b; out may be a or b.
void matmul(const float a[3][3], const float b[3][3], float out[3][3]);
// out = m * v; out may be v.
void matvec(const float m[3][3], const float* v, float* out);
void matcpy(const float src[3][3], float dst[3][3]);

// Cone responses of an XYZ (3-vectors) and back.
void xyz2coneLinearBradford(const float* in, float* out);
void cone2xyzLinearBradford(const float* in, float* out);
void xyz2coneVonKries(const float* in, float* out);
void cone2xyzVonKries(const float* in, float* out);
void xyz2coneCAT02(const float* in, float* out);
void cone2xyzCAT02(const float* in, float* out);

// Chromatic adaptation of xyz from srcWhite to dstWhite; D is the degree of
// adaptation (1 = complete). The Bradford forms need a colour with Y != 0.
void catVonKriesHPE(const float* xyz, const float* srcWhite, const float* dstWhite, float* out);
void cat02(const float* xyz, const float* srcWhite, const float* dstWhite, float* out, float D);
void catLinearBradford(const float* xyz, const float* srcWhite, const float* dstWhite, float* out, float D);
void catBradford(const float* xyz, const float* srcWhite, const float* dstWhite, float* out, float D);

// CIE 1960 UCS.
void XYZ2UVW(double X, double Y, double Z, double* U, double* V, double* W);
void UVW2XYZ(double U, double V, double W, double* X, double* Y, double* Z);
// u = U / (U + V + W), v = V / (U + V + W); both 1/3 when the sum is 0.
void UVW2uv(double U, double V, double W, double* u, double* v);
