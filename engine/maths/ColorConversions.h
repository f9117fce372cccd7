// Conversions between CIE XYZ (0..100), CIELAB, Hunter Lab, CIELUV, u'v', LMS
// and xyY. Stateless free functions; results go through the output pointers.
#ifndef OSTREL_ENGINE_COLORCONVERSIONS_H
#define OSTREL_ENGINE_COLORCONVERSIONS_H

#include "ColorRecords.h"

struct XYZ_COEFFS;

// The engine's fixed D50 white.
extern const XYZCol kD50White;

// Lab family. Variants without a white use D50.
void XYZ2Lab(XYZCol* xyz, LABCol* lab);                   // L 0..100, a/b -128..127.996
void XYZ2Lab(XYZCol* xyz, LABCol* lab, XYZCol* white);    // clamped as above
void XYZ2LabNoLimit(XYZCol* xyz, LABCol* lab);            // unclamped
void XYZ2LabNoLimit(XYZCol* xyz, LABCol* lab, XYZCol* white); // L clamped only
// The two halves of XYZ2LabNoLimit, for callers that keep the first: the
// CIELAB function of one component over the white's, and Lab from the three.
float XYZ2LabF(float value, float white);
void LabOfF(float fx, float fy, float fz, LABCol* lab);
void XYZ2Lab(float X, float Y, float Z, float* L, float* a, float* b); // unclamped
void Lab2XYZ(LABCol* lab, XYZCol* xyz);                   // X/Y/Z 0..200
void Lab2XYZ(LABCol* lab, XYZCol* xyz, XYZCol* white);    // X/Y/Z 0..200
void Lab2XYZ(float L, float a, float b, float* X, float* Y, float* Z); // unclamped
// White from the illuminant spectrum under observers[observer]; X/Y/Z 0..200.
void Lab2XYZ(LABCol* lab, XYZCol* xyz, SPECTRUM* illuminant, XYZ_COEFFS** observers, short observer);

// Other spaces.
void XYZ2HunterLab(XYZCol* xyz, LABCol* lab, XYZCol* white);
void HunterLab2XYZ(LABCol* lab, XYZCol* xyz, XYZCol* white);
void XYZ2LuvCh(float X, float Y, float Z, float* L, float* u, float* v, float* C, float* h);
void XYZ2u1v1(float X, float Y, float Z, float* u1, float* v1);
void Luv2XYZ(float L, float u, float v, float* X, float* Y, float* Z);
void u1v12XYZ(float u1, float v1, float* X, float* Y, float* Z);
void XYZ2LMS(float X, float Y, float Z, float* L, float* M, float* S, bool normalize);
void LMS2XYZ(float L, float M, float S, float* X, float* Y, float* Z, bool normalize);
void XYZ2xyY(float X, float Y, float Z, float* x, float* y, float* Yout);
void xyY2XYZ(float x, float y, float Y, float* X, float* Yout, float* Z);

#endif // OSTREL_ENGINE_COLORCONVERSIONS_H
