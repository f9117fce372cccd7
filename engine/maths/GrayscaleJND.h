// Grayscale standard display function: luminance (cd/m2) to just-noticeable-
// difference indices and back.
#ifndef OSTREL_ENGINE_GRAYSCALEJND_H
#define OSTREL_ENGINE_GRAYSCALEJND_H

// JND index of a luminance; negative indices (and luminances <= 0) give 0.
float Luminance2JND(float luminance);
// Smallest luminance on a 0.01 cd/m2 grid whose index reaches jnd; the search
// stops at the function's upper end, 4000 cd/m2.
float JND2Luminance(int jnd);
// Luminance of a device fraction between the luminances at fraction 0 and 1,
// interpolated in JND indices.
float Device2LumJND(float fraction, float lumHigh, float lumLow);

#endif // OSTREL_ENGINE_GRAYSCALEJND_H
