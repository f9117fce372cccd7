// Spectral colorimetry: built-in illuminant and observer tables, spectrum to
// XYZ/Lab conversions and spectrum resampling. Stateless free functions.
#ifndef OSTREL_ENGINE_SPECTRAL_H
#define OSTREL_ENGINE_SPECTRAL_H

#include "ColorRecords.h"

// A built-in illuminant: (end - start) / step + 1 relative powers.
struct ILLUM_COEFFS {
    const char* name;
    int start;
    int end;
    int step;
    const float* coeffs;
};

// A built-in observer: one (x, y, z) triple per wavelength.
struct XYZ_COEFFS {
    const char* name;
    int start;
    int end;
    int step;
    const float* coeffs;
};

// Indices into Illuminants and Observers.
enum {
    kIlluminantE = 0,
    kIlluminantA = 1,
    kIlluminantB = 2,
    kIlluminantC = 3,
    kIlluminantD50 = 4,
    kIlluminantD55 = 5,
    kIlluminantD65 = 6,
    kIlluminantD75 = 7,
    kIlluminantF2 = 8,
    kIlluminantUV = 9,
    kIlluminantCount = 10
};
enum { kObserver2 = 0, kObserver10 = 1, kObserverCount = 2 };

extern ILLUM_COEFFS IlluminantE;
extern ILLUM_COEFFS IlluminantA;
extern ILLUM_COEFFS IlluminantB;
extern ILLUM_COEFFS IlluminantC;
extern ILLUM_COEFFS IlluminantD50;
extern ILLUM_COEFFS IlluminantD55;
extern ILLUM_COEFFS IlluminantD65;
extern ILLUM_COEFFS IlluminantD75;
extern ILLUM_COEFFS IlluminantF2;
extern ILLUM_COEFFS IlluminantUV;
extern XYZ_COEFFS Observer2;
extern XYZ_COEFFS Observer10;

// Null-ended pointer arrays, indexed by the enums above.
extern ILLUM_COEFFS* Illuminants[kIlluminantCount + 1];
extern XYZ_COEFFS* Observers[kObserverCount + 1];

// D50 x 2 degree weights for 400..700 nm at 10 nm (31 rows of X, Y, Z).
static const int kWeightRows = 31;
extern const float Ill_D50_2deg_400_700[kWeightRows][3];

// Spectrum to colour. The return values carry no meaning; callers use the records.
// Unusable steps give X = Y = Z = 0; a null illuminant leaves the output untouched.
short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, XYZ_COEFFS** observers, short observer);
short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, ILLUM_COEFFS** illuminants, short illuminant,
                   XYZ_COEFFS** observers, short observer);
short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz);
short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, ILLUM_COEFFS** illuminants, short illuminant,
                   XYZ_COEFFS** observers, short observer, bool ownStep);
short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, bool ownStep);
short Spectral2XYZ(SPECTRUM* spd, XYZCol* xyz, SPECTRUM* illuminant, XYZ_COEFFS** observers,
                   short observer);
short Spectral2XYZLAB(SPECTRUM* spd, XYZCol* xyz, LABCol* lab, SPECTRUM* illuminant,
                      XYZ_COEFFS** observers, short observer);
short Spectral2XYZLAB(SPECTRUM* spd, XYZCol* xyz, LABCol* lab, SPECTRUM* illuminant);
short Spectral2XYZLAB(SPECTRUM* spd, XYZCol* xyz, LABCol* lab);
short Spectral2XYZHunterLAB(SPECTRUM* spd, XYZCol* xyz, LABCol* lab, SPECTRUM* illuminant,
                            XYZ_COEFFS** observers, short observer);
// 31 values for 400..700 nm at 10 nm against Ill_D50_2deg_400_700.
short Spectral2XYZ(float* values, XYZCol* xyz, short unused);

// Resampling in place. A spectrum at the wrong source step, or one whose
// result would pass the capacity of a SPECTRUM, beeps and stays unchanged.
void Spectral20toSpectral10(SPECTRUM* spd);
void Spectral10toSpectral5(SPECTRUM* spd);
// Curve midpoints: 0, or -108 when the temporary curve gets no memory.
short Spectral20toSpectral10c(SPECTRUM* spd);
short Spectral10toSpectral5c(SPECTRUM* spd);
void SpectralExpand(SPECTRUM* spd, short start, short end, short unused);
void Spectral2Spectral(SPECTRUM* spd, short start, short end, short step);
void Illu2Spectral(ILLUM_COEFFS* illuminant, SPECTRUM* spd);

#endif // OSTREL_ENGINE_SPECTRAL_H
