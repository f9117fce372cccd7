// Result codes of the device tools beside the engine's own (ColorRecords.h).
#ifndef OSTREL_ENGINE_DEVICETOOLSCODES_H
#define OSTREL_ENGINE_DEVICETOOLSCODES_H

#include "ColorRecords.h"

// A black level without a usable grid, or a neighbour outside the set.
static const int kResultNoGrid = -1;
// More values than a table of the tool holds (100 distinct grid values, 100
// curve points, four curves); nothing is written past it.
static const int kResultTooManyValues = -32756;
// The last patch of an extracted grid is not at full value.
static const int kResultGridNotFull = -32755;

#endif // OSTREL_ENGINE_DEVICETOOLSCODES_H
