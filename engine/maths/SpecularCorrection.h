// Correction of a reflectance spectrum measured with the specular component
// included to one without it.
#ifndef OSTREL_ENGINE_SPECULARCORRECTION_H
#define OSTREL_ENGINE_SPECULARCORRECTION_H

#include "ColorRecords.h"
#include "Spectral.h"

// Specular share in percent, 380..780 nm in 5 nm steps.
extern ILLUM_COEFFS Spin2Spex_tbl;

// Copies src to dst and removes the specular share where both ranges meet.
// A source whose range does not fit a SPECTRUM is copied only. Returns 0.
int Spin2Spex(SPECTRUM* src, SPECTRUM* dst);

#endif // OSTREL_ENGINE_SPECULARCORRECTION_H
