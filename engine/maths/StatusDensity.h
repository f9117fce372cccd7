// ISO Status T, E, I and A densities of a reflectance spectrum, and a
// plausible reflectance spectrum for an XYZ colour found by an iterative
// search. Stateless free functions.
#ifndef OSTREL_ENGINE_STATUSDENSITY_H
#define OSTREL_ENGINE_STATUSDENSITY_H

#include "ColorRecords.h"

struct XYZ_COEFFS;

// 400..700 nm at 10 nm; weights of the blue band, green band, red band and
// visual response, each column summing to 100,000 within 2.
static const int kStatusRows = 31;
extern const float StatusT_400_700[kStatusRows][4];
extern const float StatusE_400_700[kStatusRows][4];
extern const float StatusI_400_700[kStatusRows][4];
extern const float StatusA_400_700[kStatusRows][4];

// Densities of a spectrum in percent: C red band, M green band, Y blue band,
// K visual. Table wavelengths outside the spectrum's range count 0; between
// samples (steps other than a divisor of 10 nm) the spectrum is interpolated
// linearly. A band that receives no light reads kMaxStatusDensity. 0, or
// kResultBadSpace (density untouched) for a spectrum without a usable step.
static const float kMaxStatusDensity = 5.0f;
short Spectral2StatusT(SPECTRUM* spectrum, CMYKCol* density);
short Spectral2StatusE(SPECTRUM* spectrum, CMYKCol* density);
short Spectral2StatusI(SPECTRUM* spectrum, CMYKCol* density);
short Spectral2StatusA(SPECTRUM* spectrum, CMYKCol* density);

// A 400..700 nm, 10 nm reflectance spectrum whose colour under the
// illuminant spectrum and observers[observer] comes near xyz (white-relative,
// Y of the white 100): a flat start at the target's lightness, then passes
// over the blue, red and green bands until CIEDE2000 is 3.0 or less (at most
// 11 passes). The best spectrum met goes to out. 0, or kResultBadSpace when
// the illuminant gives no white.
short XYZ2Spectral_iterate(XYZCol* xyz, SPECTRUM* out, SPECTRUM* illuminant, XYZ_COEFFS** observers,
                           short observer);

#endif // OSTREL_ENGINE_STATUSDENSITY_H
