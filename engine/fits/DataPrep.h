// Bringing a run's measurement and reference sets together and extracting the
// control, primary and grey-balance patches that the fits treat apart.
#ifndef OSTREL_ENGINE_DATAPREP_H
#define OSTREL_ENGINE_DATAPREP_H

class CollectData;

// Copies device values and CONTROL codes of the measurement into the
// reference, which takes the measurement's device space. 0, or -32767 (no
// change) when the counts differ.
int MergeData(CollectData* measurement, CollectData* reference);

// The extractions fill the caller's empty *output set (its pointer is not
// replaced). Results: 0; -32756 a device space the function does not take;
// -32764 no reference patch at a selected index; -32766 no colorimetry; an
// append failure as it came.

// "LC" patches; -2 when their L* values span more than 2.5 (the set is complete).
int ExtractControlData(CollectData* measurement, CollectData* reference, CollectData** output);
// Primary patches ("P" and a colour letter) in the order red, (orange,)
// yellow, green, cyan, blue, magenta.
int ExtractPrimaryData(CollectData* measurement, CollectData* reference, CollectData** output);
// Grey-balance patches ("GB"), lightest first.
int ExtractGrayBalScanData(CollectData* measurement, CollectData* reference, CollectData** output);

#endif // OSTREL_ENGINE_DATAPREP_H
