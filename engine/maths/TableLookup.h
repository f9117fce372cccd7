// Piecewise-linear lookups in FLOAT_LUT tables and in tables of 16-bit values.
#ifndef OSTREL_ENGINE_TABLELOOKUP_H
#define OSTREL_ENGINE_TABLELOOKUP_H

#include "ColorRecords.h"

// First y at or below the first x, last y above the last x, linear between.
// A table without pairs gives 0; counts above the table's capacity are cut to it.
float Interpolate_1D_Float(float x, FLOAT_LUT* lut);
// Linear between values[trunc(x)] and the next; x is clamped to 0..count-1.
float Interpolate_1D_LUT(float x, short* values, short count);
float CS_Interpolate_1D_LUT(float x, unsigned short* values, short count, unsigned long unused);

#endif // OSTREL_ENGINE_TABLELOOKUP_H
