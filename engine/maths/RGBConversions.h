// Conversions between XYZ, fixed RGB spaces, HSV, HLS, the opponent-colour
// (ATD) split and the seven-colour split; Lab chroma and hue; sRGB and Rec. 709
// transfer curves. Stateless free functions; results go through the pointers.
#ifndef OSTREL_ENGINE_RGBCONVERSIONS_H
#define OSTREL_ENGINE_RGBCONVERSIONS_H

#include "ColorRecords.h"

// Chroma and hue angle in degrees, 0 to under 360.
void ab2ch_360(float a, float b, float* C, float* h);
// Chroma and hue in percent of a full turn (0..100).
void ab2ch(float a, float b, float* C, float* h);
// a, b from chroma and hue in degrees.
void ch2ab(float C, float h, float* a, float* b);

double sRGB_Gamma_forward(double x);   // linear to encoded
double sRGB_Gamma_inverse(double x);   // encoded to linear
double Rec709_Gamma_forward(double x);
double Rec709_Gamma_inverse(double x);

// RGB 0..100 <-> XYZ 0..100.
void RGB2XYZ(float R, float G, float B, float* X, float* Y, float* Z);
void XYZ2RGB(float X, float Y, float Z, float* R, float* G, float* B);
// RGB 0..65535 raised to power (sign kept) to XYZ 0..100, clamped to 0..150;
// normalize brings RGB white to the D50 white.
void RGB162XYZGamma(float R, float G, float B, float* X, float* Y, float* Z, float power, bool normalize);
void RGB162XYZ(unsigned short R, unsigned short G, unsigned short B, float* X, float* Y, float* Z, bool normalize);
// RGB 0..255 to XYZ, clamped to 0..150.
void RGB82XYZ(float R, float G, float B, float* X, float* Y, float* Z);
void XYZ2RGB16(float X, float Y, float Z, unsigned short* R, unsigned short* G, unsigned short* B, bool normalize);
// XYZ to RGB 0..65535 through the power 1/gamma (sign kept); only the top is clamped.
void XYZ2RGB16Gamma(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool normalize);
void XYZ2RGB16GammaD65(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool normalize);
void XYZ2RGB16MonGamma(float X, float Y, float Z, float* R, float* G, float* B, float gamma, bool normalize);

// HSV: H in degrees, S and V 0..1. A grey gives H 0 (black H -1).
void RGBtoHSV(RGBCol* rgb, HSVCol* hsv);
void HSVtoRGB(HSVCol* hsv, RGBCol* rgb);
// Through linear ROMM RGB; encode applies the sRGB curve to V.
void XYZtoHSV(XYZCol* xyz, HSVCol* hsv, bool encode);
void HSVtoXYZ(HSVCol* hsv, XYZCol* xyz, bool encode);

// HLS: RGB 0..255; H in degrees, L and S in percent.
void RGB2HLS(RGBCol* rgb, float* H, float* L, float* S);
// Outputs in percent (0..100).
void HLS2RGB(float H, float L, float S, RGBCol* rgb);

// Opponent colours.
void RGB162ATD(float R, float G, float B, float* A, float* T, float* D, float* ratio, float* C, float* H);
void ATD2XYZ(float A, float C, float H, float ratio, float* X, float* Y, float* Z);
void ATD2RGB16(float A, float C, float H, float ratio, float* R, float* G, float* B);

// Seven-colour split of an RGB value 0..255.
void RGB2RYGCBMK(RGBCol* rgb, RYGCBMKCol* out);
void RGB2RYGCBMK(RGBCol* rgb, MCCol* out);

#endif // OSTREL_ENGINE_RGBCONVERSIONS_H
