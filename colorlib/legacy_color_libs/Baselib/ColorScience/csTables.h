/*
 * Declares constant sample arrays that are defined elsewhere, observer functions first and
 * illuminants after them. A table holds samples only, so its reader must supply the start
 * wavelength and step: the Planck tests pair CIE_X2_Spectrum with 471 samples from 360 nm by 1 nm,
 * ending at 830 nm. Lengths differ between groups, so a loop bound from one group does not fit
 * another.
 */
#pragma once

// CIE colour-matching functions and illuminant spectra (relative spectral power).
// Grids are given beside each table in csTables.cpp.

extern const float CIE_X2_Spectrum[471];
extern const float CIE_Y2_Spectrum[471];
extern const float CIE_Z2_Spectrum[471];
extern const float CIE_X10_Spectrum[471];
extern const float CIE_Y10_Spectrum[471];
extern const float CIE_Z10_Spectrum[471];
extern const float CIE_DX_Spectrum[81];
extern const float CIE_DY_Spectrum[81];
extern const float CIE_DZ_Spectrum[81];
// Daylight components: a D illuminant is S0 + M1 * S1 + M2 * S2 taken sample by sample, so the
// three tables must keep one length and grid.
extern const float CIE_S0_Spectrum[107];
extern const float CIE_S1_Spectrum[107];
extern const float CIE_S2_Spectrum[107];
extern const float CIE_D65_Spectrum[531];
extern const float CIE_F1_Spectrum[81];
extern const float CIE_F2_Spectrum[81];
extern const float CIE_F3_Spectrum[81];
extern const float CIE_F4_Spectrum[81];
extern const float CIE_F5_Spectrum[81];
extern const float CIE_F6_Spectrum[81];
extern const float CIE_F7_Spectrum[81];
extern const float CIE_F8_Spectrum[81];
extern const float CIE_F9_Spectrum[81];
extern const float CIE_F10_Spectrum[81];
extern const float CIE_F11_Spectrum[81];
extern const float CIE_F12_Spectrum[81];
extern const float CIE_FL3_1_Spectrum[81];
extern const float CIE_FL3_2_Spectrum[81];
extern const float CIE_FL3_3_Spectrum[81];
extern const float CIE_FL3_4_Spectrum[81];
extern const float CIE_FL3_5_Spectrum[81];
extern const float CIE_FL3_6_Spectrum[81];
extern const float CIE_FL3_7_Spectrum[81];
extern const float CIE_FL3_8_Spectrum[81];
extern const float CIE_FL3_9_Spectrum[81];
extern const float CIE_FL3_10_Spectrum[81];
extern const float CIE_FL3_11_Spectrum[81];
extern const float CIE_FL3_12_Spectrum[81];
extern const float CIE_FL3_13_Spectrum[81];
extern const float CIE_FL3_14_Spectrum[81];
extern const float CIE_FL3_15_Spectrum[81];
extern const float CIE_HP1_Spectrum[81];
extern const float CIE_HP2_Spectrum[81];
extern const float CIE_HP3_Spectrum[81];
extern const float CIE_HP4_Spectrum[81];
extern const float CIE_HP5_Spectrum[81];
// With the 81 of the lamp tables above, a loop would drop the last 12 samples of this table and
// the last 22 of the next.
extern const float CIE_B_Spectrum[93];
extern const float CIE_C_Spectrum[103];
