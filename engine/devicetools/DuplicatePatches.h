// Patches paired by equal device values (as many channels as
// NumberOfChannels gives for the device space): averaging repeated
// measurements and comparing a measured set with its reference.
#ifndef OSTREL_ENGINE_DUPLICATEPATCHES_H
#define OSTREL_ENGINE_DUPLICATEPATCHES_H

class CollectData;
struct SPECTRUM;

// Every group of patches with equal device values gets the mean of its
// spectra (spectral set) or XYZ; then the set's colours are refreshed (from
// the spectra under the illuminant, or D50 when its end is 0 or below; else
// Lab from XYZ). No patch is removed. Returns 0.
int AverageDoublettes(CollectData* set, SPECTRUM* illuminant);
// CIE76 differences of the stored Lab over every pair of a reference patch
// and a measured patch with its device values: their mean (0 without a pair),
// the number of pairs, the largest and its reference index (0 and 0 before
// the first pair). Returns 0.
int CompareToRef(CollectData* measured, CollectData* reference, float* mean, int* count, float* largest,
                 int* largestIndex);

#endif // OSTREL_ENGINE_DUPLICATEPATCHES_H
