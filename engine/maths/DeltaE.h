// Colour-difference formulas: CIE 1976, CIE 1994 with a symmetric chroma,
// CIEDE2000 (with and without lightness weighting), CMC l:c, Hunter, FMC-2, a
// spectral difference and pairwise statistics. Differences read first minus
// second unless noted; a null component pointer means the parts are not wanted.
#ifndef OSTREL_ENGINE_DELTAE_H
#define OSTREL_ENGINE_DELTAE_H

#include <cstddef>

#include "ColorRecords.h"

// Mean and maximum over all pairs of a patch array; the other five stay 0.
struct DeltaE_PairStats {
    float mean;
    float max;
    float unused[5];
};

// Kind codes of callers that let a setting choose the formula.
enum DeltaEKind { kDeltaE76 = 0, kDeltaE94 = 1, kDeltaE2000 = 2, kDeltaE2000L = 3 };

float DeltaE(LABCol first, LABCol second, LCHCol* parts);
float DeltaE(LABCol first, LABCol second, std::nullptr_t);
// CIE76; hue receives the unsigned metric hue difference.
float DeltaE(LABCol first, LABCol second, float* hue);
// Differences of L, chroma and hue angle (degrees, not wrapped).
LCHCol DeltaLCH(LABCol first, LABCol second);
float DeltaE96(LABCol first, LABCol second, LCHCol* parts);
// unitLightness set forces SL = 1.
float DeltaE2000(LABCol first, LABCol second, LCHCol* parts, bool unitLightness);
// The second colour of CIEDE2000 prepared once for many differences.
struct DeltaE2000Reference {
    double L;
    double a;
    double b;
    double C; // chroma of a and b
};
DeltaE2000Reference DeltaE2000Prepare(const LABCol& second);
float DeltaE2000(const LABCol& first, const DeltaE2000Reference& second, LCHCol* parts, bool unitLightness);
float DeltaE2000L(LABCol first, LABCol second, LCHCol* parts);

// CMC: the reference sets the weights. Outputs: (L2-L1)/l/SL, (C2-C1)/c/SC,
// dH/SH and the unweighted dH.
float DeltaE_CMC(LABCol reference, LABCol sample);
float DeltaE_CMC_lc(LABCol reference, LABCol sample, float* dL, float* dC, float* dH, float* dHraw, float l,
                    float c);
float DeltaE_CMC(LABCol reference, LABCol sample, float* dL, float* dC, float* dH, float* dHraw);

// Black samples (Y = 0, or P = Q = 0 for FMC-2) give a result that is not a number.
float DeltaE_Hunter(XYZCol first, XYZCol second, XYZCol white);
float DeltaE_FMC2(XYZCol first, XYZCol second);
// Outputs: red-green, yellow-blue, lightness and total chroma terms.
float DeltaE_FMC2(XYZCol first, XYZCol second, float* dCrg, float* dCyb, float* dL, float* dC);

// Over every unordered pair; fewer than two entries give max 0 and mean NaN.
DeltaE_PairStats DeltaE(G_COLOR* patches, short count);
DeltaE_PairStats DeltaE96(G_COLOR* patches, short count);
DeltaE_PairStats DeltaE_CMC(G_COLOR* patches, short count);

// Mean absolute difference over the first spectrum's values.
float DeltaSp(SPECTRUM* first, SPECTRUM* second);

// Float-array forms: L, a, b in; the L, C, h parts copied to parts when given.
float DeltaE(float* first, float* second, float* parts);
float DeltaE96(float* first, float* second, float* parts);
float DeltaE2000(float* first, float* second, float* parts);
float DeltaE2000L(float* first, float* second, float* parts);

#endif // OSTREL_ENGINE_DELTAE_H
