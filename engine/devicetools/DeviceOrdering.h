// Sorting, grid extraction and counting for printer and scanner targets whose
// device values form a regular grid (RGB 0..255, CMY and CMYK in percent).
// Device values are compared exactly.
#ifndef OSTREL_ENGINE_DEVICEORDERING_H
#define OSTREL_ENGINE_DEVICEORDERING_H

class CollectData;

// A list of levels. The functions that fill it release the array it holds
// (start from {0, nullptr}) and malloc a new one; the caller frees it.
struct FLOAT_ARRAY {
    int count;
    float* values;
};

// Results: 0; -108 out of memory; -32755 the grid's last patch is not at full
// value; -32764 a channel or counter outside the set; -32765 a device space
// the operation does not take; -32767 counts differ (two-set forms).

// Orders an RGB, CMY or CMYK set by its packed device value and drops the
// "GB" patches; each patch keeps its old index as sampleID.
int SortData(CollectData** set);
int SortData(CollectData** measurement, CollectData** reference);
// Replaces the set's patches by its largest complete device grid (per black
// level for CMYK).
int ExtractTargetGrid(CollectData** set);
int ExtractTargetGrid(CollectData** measurement, CollectData** reference);
// Sorted distinct values of one device channel, of all patches or of the CMYK
// patches with the given black.
int CountColors(CollectData** set, FLOAT_ARRAY* list, short channel);
int CountColors(CollectData** set, FLOAT_ARRAY* list, short channel, float black);
// Always -32765.
int CountColors_nD(CollectData** set, FLOAT_ARRAY* list, short channel, float black);
// Sorted distinct black values of a CMYK set.
int CountBlacks(CollectData** set, FLOAT_ARRAY* list);
// Prunes the level list until every combination of levels in the first three
// channels exists (with the given black for CMYK) and copies those patches
// into grid at *counter, first channel outermost; *counter counts on.
int CopyGrid(CollectData** set, CollectData** grid, FLOAT_ARRAY* list, float black, int* counter);
// How often value occurs among the first three device values (RGB, CMY), or
// among cyan, magenta and yellow of the CMYK patches with the given black.
int CountOccurrence(CollectData** set, float value, int* count);
int CountOccurrence(CollectData** set, float value, int* count, float black);
// Moves ramp patches whose level no mixed patch uses, then repeated device
// values, to the end of the set; *count receives the number of repeats moved.
int MoveSingleColors(CollectData** set, int* count);
int MoveSingleColors(CollectData** measurement, CollectData** reference, int* count);
// Lighting map of a 14 x 10 chart (column by column, 10 patches a column) from
// the 20 "LC" patches of the control set: stored as the fourth device value of
// each chart patch and printed as deviations on standard error. The control
// set keeps only its "LC" patches. Returns 0.
int ShadeData(CollectData* control, CollectData* chart);

#endif // OSTREL_ENGINE_DEVICEORDERING_H
