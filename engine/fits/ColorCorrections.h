// Hue-wise and region-wise Lab corrections driven by a ColorCorrStruct table.
#ifndef OSTREL_ENGINE_COLORCORRECTIONS_H
#define OSTREL_ENGINE_COLORCORRECTIONS_H

#include <cstdint>

#include "ColorCorrStruct.h"
#include "ColorRecords.h"

// First entry of the region part of a correction table.
static const int kFirstRegionEntry = 6;

// Count word of a table: hue entries in the low 16 bits, region entries in the high 16.
inline uint32_t ColorCorrCountWord(int hueCount, int regionCount)
{
    return (uint32_t(uint16_t(regionCount)) << 16) | uint32_t(uint16_t(hueCount));
}

// Corrects colour in place; hue entries must be in ascending fromHue. Counts
// beyond the table are cut to it. A count word of 0 leaves the colour as it
// is. Returns the count word.
uint32_t Lab2Lab(LABCol* colour, const ColorCorrStruct* entries, uint32_t countWord);
uint32_t Lab2Lab(LABCol* colour, const ColorCorrTable* table);

// The polynomial path's correction: as Lab2Lab over the table's real hue
// count, and with a count word of 0 the colour still passes through the
// chroma/hue round trip and the output clamps.
void PD_Lab2Lab(LABCol* colour, const ColorCorrTable* table);

#endif // OSTREL_ENGINE_COLORCORRECTIONS_H
