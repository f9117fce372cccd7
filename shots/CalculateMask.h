#ifndef CALCULATEMASK_H
#define CALCULATEMASK_H

#include <cstdint>

struct PatchSequence;
class TargetDef;

// Finds the chart in a 32-bit preview (0xAARRGGBB, rewritten by the white balance) and writes its corners,
// normalised by the preview size, to x[4], y[4] (top-left, top-right, bottom-left, bottom-right).
// cornerCount is not used. Returns -1 when fewer than two square patches were found, else 0. Corners that
// cannot be computed, are not finite or lie far outside the preview leave the caller's values.
int CalculateMask(uint32_t* pixels, int width, int height, double* x, double* y, int cornerCount, int rows,
                  int columns);

// Links the regions of a group to their right and down neighbours, walking from region start. With estimate
// set the grid directions are estimated first and kept in the layout for this and later walks.
void findRightAndDownRegions(PatchSequence* group, int start, int count, bool estimate, TargetDef* layout);

#endif
