// Grey-balance and grey-curve tools of the printer and scanner side: neutral
// device values interpolated from clusters of grey-balance patches, lightness
// curves of the equal-channel patches, the CMYK secondaries, and removal of a
// run of patches. Output sets are the caller's (empty) sets; their header
// takes the source's device space and channel count and colour space 'Lab '.
#ifndef OSTREL_ENGINE_GRAYBALANCETOOLS_H
#define OSTREL_ENGINE_GRAYBALANCETOOLS_H

class CollectData;
class Curves;

// Results: 0; -108 out of memory; -32756 a device space the tool does not
// take, or a curve of more than 100 points (nothing changed); -32764 an index
// outside the set; -32765 not a CMYK set; -32766 no colorimetry; -32767
// counts differ.

// "GB" patches of the measurement with the reference's Lab, then one neutral
// per cluster (device values interpolated from the patch nearest the neutral
// axis in each quadrant of a*b*, Lab (L*, 0, 0)); a quadrant without a patch
// beeps.
int ExtractGrayBalData(CollectData* measurement, CollectData* reference, CollectData** output);
// One neutral per group "GB1", "GB2", ... and the "MAX" patches, lightest
// first, dropping any within 2 L* of the one before.
int ExtractGrayBalScanData(CollectData* set, CollectData** output);
// The lightness curve through the patches with equal device channels (RGB,
// CMY) or without colour ink (CMYK), and its mirror.
int ExtractGrayCurves(CollectData* set, Curves* curve, Curves* inverse);
// MergeData, then the curves of the reference.
int ExtractGrayCurves(CollectData* measurement, CollectData* reference, Curves* curve, Curves* inverse);
// The CMYK patches equal to the six secondaries, red, yellow, green, cyan,
// blue, magenta, each in patch order.
int ExtractPrimaryCMYKData(CollectData* set, CollectData** output);
// Removes patches first .. first + count - 1.
int DeleteData(CollectData** set, int first, int count);

#endif // OSTREL_ENGINE_GRAYBALANCETOOLS_H
