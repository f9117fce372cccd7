// Viewing conditions of a colour-appearance computation in the manner of
// CIECAM97s: one process-wide record with a setter and a test preset, and
// XYZ to RGB through a caller's matrix. fCC is unguarded: one caller sets it
// at a time.
#ifndef OSTREL_ENGINE_VIEWINGCONDITIONS_H
#define OSTREL_ENGINE_VIEWINGCONDITIONS_H

#include "ColorRecords.h"

struct CC_ViewingConditions {
    float ccNbb;           // background induction factor
    float ccNcb;           // chromatic induction factor
    float ccN;             // background Y / white Y
    xyYCol ccWhite;
    xyYCol ccBackground;
    float ccConst[3];      // 0.333, 100, 0.333
    float ccLA;            // adapting luminance, white Y / 5
    float ccK;             // 1 / (5 LA + 1)
    float ccFL;            // luminance-level adaptation factor
    float ccSurround[4];   // F, c, FLL, Nc
};

extern CC_ViewingConditions fCC;

// Surround types 1 average, 2 dim, 3 dark, 4 cut-sheet; any other: average
// with FLL 0.
void CC_SetWhite(xyYCol white, xyYCol background, short surround);
// Illuminant A white of Y 90 on a background of Y 18, average surround.
void CC_Test();
// The appearance transform is not part of the engine: does nothing.
void CC_XYZ2Lab(XYZCol xyz, LABCol* lab);
// out = M (max(0, X/Y), max(0, Y/Y), max(0, Z/Y)), M of nine floats row by
// row. Callers pass Y > 0.
void CC_XYZ2RGB(XYZCol xyz, RGBCol* out, float* M);

#endif // OSTREL_ENGINE_VIEWINGCONDITIONS_H
