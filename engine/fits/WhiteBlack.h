// Normalisation of a run's data to the chart's white patch, and the search
// for the white and black patches whose colours go into the profile.
#ifndef OSTREL_ENGINE_WHITEBLACK_H
#define OSTREL_ENGINE_WHITEBLACK_H

#include "RunRecords.h"

class CollectData;

// Rescales the reference (and optionally the measured device values) as
// flags select; writes flags->whiteXYZ and blackXYZ on success. Results: 0;
// -32765 a device space without a white rule; -32766 a reference patch
// without colorimetry in a rescaling loop; -32767 different patch counts
// (nothing changed); an append failure under whiteToL100.
int LinData(CollectData** measurement, CollectData** reference, DATA_FLAGS* flags);
// Maps the reference white to D50 and the measured white to targetWhiteRGB,
// channel by channel. Results as LinData.
int LinData_neutral(CollectData** measurement, CollectData** reference, DATA_FLAGS* flags);
// One set holding device values and colorimetry together; 0, -32765 or -32766.
int LinData(CollectData** set, DATA_FLAGS* flags);

#endif // OSTREL_ENGINE_WHITEBLACK_H
