// Device grids of printer and scanner charts: per black level a cube of the
// first three device channels. Extraction of complete cubes, smoothing of the
// colour values along wedges, lines or whole cubes, and blending of one grid
// set towards another. The colour values are the spectra of a spectral set,
// else the Lab values; XYZ (and for spectra Lab) follow them. An illuminant
// whose end is 0 or below means none (D50).
#ifndef OSTREL_ENGINE_DEVICEGRIDS_H
#define OSTREL_ENGINE_DEVICEGRIDS_H

class CollectData;
struct SPECTRUM;

// Device channels of a colour-space code: 4 for 'CMYK', n for '5CLR' to
// '8CLR', 3 for every other code.
int NumberOfChannels(int code);

// Appends to *destination, at the running *count, every complete cube of a
// black level of *source whose grid values include 0 and 100 (first channel
// outermost). 0; -32760 a 100th black value; -32756 a 100th grid value in a
// level; -32764 a count outside the destination; -108.
int FindKLevels(CollectData** source, CollectData** destination, int* count);
// *destination becomes a copy of source with every grid point smoothed in all
// three dimensions from the source's values. 0, the code of mCopy or
// mGetKLevels, or -32756 for a grid line with a step of 0 or a level that
// does not fit the set.
int Smooth3DGrids(CollectData* source, CollectData** destination, SPECTRUM* illuminant);
// Smooths every grid line of one dimension (0, 1 or 2) in place. 0, the code
// of mGetKLevels, or -32756 (nothing changed).
int SmoothDim_Grid(CollectData* set, int dimension, SPECTRUM* illuminant);
// Smooths each single-channel wedge with weight 0..1 and flags its interior
// members and their repeats (kEntryFlagWedgeSmoothed). Returns 0.
int Smooth1DWedges(CollectData* set, float weight, SPECTRUM* illuminant);
// Moves target's grid points towards source's by weight, less beyond the
// distance limit and near the neutral axis; a flagged point is skipped once.
// The code of mGetKLevels on the source (0 when it succeeded).
int Blend3DGrids(CollectData* target, CollectData* source, float weight, float limit, SPECTRUM* illuminant);

// XYZ and Lab of every entry of a spectral set from its spectrum, under the
// illuminant or D50, with the colour-space codes of mSpectralToXYZ.
void RefreshSpectralColors(CollectData* set, SPECTRUM* illuminant);

#endif // OSTREL_ENGINE_DEVICEGRIDS_H
