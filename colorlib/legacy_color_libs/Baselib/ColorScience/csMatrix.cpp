/*
 * Moves colours between XYZ and cone-like responses with fixed 3x3 matrices and adapts them from
 * one white to another. An adaptation takes the colour and both whites through a forward matrix,
 * scales the three channels by gains built from the white responses, and returns through the
 * stored inverse. The rest is general matrix arithmetic and the linear UVW form behind the
 * chromaticities. Nothing keeps state between calls.
 */
#include "csMatrix.h"

#include <cmath>

namespace {

// Each forward matrix has a rounded inverse written out as constants, not computed at run time. A
// change to one must be carried into its partner, or a colour no longer survives the trip there
// and back.
const float kBradford[3][3] = {
    { 0.8951f, 0.2664f, -0.1614f },
    { -0.7502f, 1.7135f, 0.0367f },
    { 0.0389f, -0.0685f, 1.0296f },
};
const float kBradfordInv[3][3] = {
    { 0.986993f, -0.147054f, 0.159963f },
    { 0.432305f, 0.51836f, 0.049291f },
    { -0.008529f, 0.040043f, 0.968487f },
};
const float kVonKries[3][3] = {
    { 0.40024f, 0.7076f, -0.08081f },
    { -0.2263f, 1.16532f, 0.0457f },
    { 0.0f, 0.0f, 0.91822f },
};
const float kVonKriesInv[3][3] = {
    { 1.859936f, -1.129382f, 0.219897f },
    { 0.361191f, 0.638812f, -0.000006f },
    { 0.0f, 0.0f, 1.089064f },
};
const float kCAT02[3][3] = {
    { 0.7328f, 0.4296f, -0.1624f },
    { -0.7036f, 1.6975f, 0.0061f },
    { 0.0030f, 0.0136f, 0.9834f },
};
const float kCAT02Inv[3][3] = {
    { 1.096124f, -0.278869f, 0.182745f },
    { 0.454369f, 0.473533f, 0.072098f },
    { -0.009628f, -0.005698f, 1.015326f },
};

// Cones of xyz scaled channel by channel by D * dst / src + 1 - D.
void adaptLinear(const float fwd[3][3], const float inv[3][3], const float* xyz, const float* srcWhite,
                 const float* dstWhite, float* out, float D)
{
    float c[3], cs[3], cd[3];
    matvec(fwd, xyz, c);
    matvec(fwd, srcWhite, cs);
    matvec(fwd, dstWhite, cd);
    // With D = 1 the gain is the plain ratio of the white responses, with D = 0 it is 1. For D =
    // 0.5, cs = 0.8 and cd = 1.0 it is 0.5 * 1.25 + 0.5 = 1.125. The source white must have no
    // zero response, since it is the divisor.
    for (int i = 0; i < 3; ++i)
        c[i] *= D * (cd[i] / cs[i]) + 1.0f - D;
    matvec(inv, c, out);
}

} // namespace

// The three first-row cofactors serve twice: in the determinant and, transposed, as the first
// column of the result. The local r lets out be the same array as m. For a diagonal of 2, 4, 5,
// c00 is 20 and det is 40, so r[0][0] is 0.5.
void matinv(const float m[3][3], float out[3][3])
{
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    float r[3][3];
    r[0][0] = c00 / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = c01 / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = c02 / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    matcpy(r, out);
}

void matmul(const float a[3][3], const float b[3][3], float out[3][3])
{
    float r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    matcpy(r, out);
}

void matvec(const float m[3][3], const float* v, float* out)
{
    const float r0 = m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2];
    const float r1 = m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2];
    const float r2 = m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2];
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
}

void matcpy(const float src[3][3], float dst[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            dst[i][j] = src[i][j];
}

void xyz2coneLinearBradford(const float* in, float* out) { matvec(kBradford, in, out); }
void cone2xyzLinearBradford(const float* in, float* out) { matvec(kBradfordInv, in, out); }
void xyz2coneVonKries(const float* in, float* out) { matvec(kVonKries, in, out); }
void cone2xyzVonKries(const float* in, float* out) { matvec(kVonKriesInv, in, out); }
void xyz2coneCAT02(const float* in, float* out) { matvec(kCAT02, in, out); }
void cone2xyzCAT02(const float* in, float* out) { matvec(kCAT02Inv, in, out); }

void catVonKriesHPE(const float* xyz, const float* srcWhite, const float* dstWhite, float* out)
{
    adaptLinear(kVonKries, kVonKriesInv, xyz, srcWhite, dstWhite, out, 1.0f);
}

void cat02(const float* xyz, const float* srcWhite, const float* dstWhite, float* out, float D)
{
    adaptLinear(kCAT02, kCAT02Inv, xyz, srcWhite, dstWhite, out, D);
}

void catLinearBradford(const float* xyz, const float* srcWhite, const float* dstWhite, float* out, float D)
{
    const float Y = xyz[1];
    const float n[3] = { xyz[0] / Y, 1.0f, xyz[2] / Y };
    float r[3];
    // The whites go in unnormalised, unlike in catBradford, so a difference in their Y enters the
    // gain: with D = 1, a destination white of half the source white halves the result.
    adaptLinear(kBradford, kBradfordInv, n, srcWhite, dstWhite, r, D);
    for (int i = 0; i < 3; ++i)
        out[i] = r[i] * Y;
}

void catBradford(const float* xyz, const float* srcWhite, const float* dstWhite, float* out, float D)
{
    const float Y = xyz[1];
    const float n[3] = { xyz[0] / Y, 1.0f, xyz[2] / Y };
    const float ns[3] = { srcWhite[0] / srcWhite[1], 1.0f, srcWhite[2] / srcWhite[1] };
    const float nd[3] = { dstWhite[0] / dstWhite[1], 1.0f, dstWhite[2] / dstWhite[1] };
    float c[3], cs[3], cd[3];
    matvec(kBradford, n, c);
    matvec(kBradford, ns, cs);
    matvec(kBradford, nd, cd);
    const float p = std::pow(cs[2] / cd[2], 0.0834f);
    float adapted[3];
    adapted[0] = c[0] * (D * cd[0] / cs[0] + 1.0f - D) * Y;
    adapted[1] = c[1] * (D * cd[1] / cs[1] + 1.0f - D) * Y;
    // The destination scale divides by the source response raised to p, so that
    // the source white maps onto the destination white.
    const float sign = c[2] < 0.0f ? -1.0f : 1.0f;
    // The power is taken of the magnitude and the sign put back, because pow of a negative base
    // with a fractional exponent is NaN.
    adapted[2] = sign * std::pow(std::fabs(c[2]), p) * (D * cd[2] / std::pow(cs[2], p) + 1.0f - D) * Y;
    cone2xyzLinearBradford(adapted, out);
}

void XYZ2UVW(double X, double Y, double Z, double* U, double* V, double* W)
{
    *U = 2.0 * X / 3.0;
    *V = Y;
    *W = (-X + 3.0 * Y + Z) / 2.0;
}

// *Z is computed from the *X and *Y just written, so the pointers must be distinct. U = 2, V = 4,
// W = 7 gives X = 3, Y = 4 and Z = 14 + 3 - 12 = 5.
void UVW2XYZ(double U, double V, double W, double* X, double* Y, double* Z)
{
    *X = 1.5 * U;
    *Y = V;
    *Z = 2.0 * W + *X - 3.0 * *Y;
}

void UVW2uv(double U, double V, double W, double* u, double* v)
{
    const double sum = U + V + W;
    if (sum == 0.0) {
        *u = 1.0 / 3.0;
        *v = 1.0 / 3.0;
        return;
    }
    *u = U / sum;
    *v = V / sum;
}
