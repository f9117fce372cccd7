// Check of a written ICC camera profile: the measured device values go
// through the profile and are compared with the chart's reference colours;
// one report line per patch on stderr and the run's statistics.
#ifndef OSTREL_ENGINE_CHECKICC_SCANPROFILE_H
#define OSTREL_ENGINE_CHECKICC_SCANPROFILE_H

#include "RunRecords.h"

class CollectData;

// Profile at a path (a name without "/" is looked for in the camera-profile
// folder). Fills meanDE, maxDE, stdDevDE, greyMeanDE and greyMaxDE and each
// counted measurement entry's dE. formula 0 dE76, 1 dE94, 2 dE2000, 3 dE2000
// with SL = 1. Returns 0, a platform status, -1 for a profile path that
// cannot be formed, or kResultNoColorimetry for a reference that holds
// neither Lab nor XYZ.
int CheckICC_ScanProfile(const char* profile, CollectData* measurement, CollectData* reference, int formula,
                         DeltaE_Report* report, char* copyright);
// The same for a profile in memory and one set holding device values and
// reference colours.
int CheckICC_ScanProfile(unsigned char* profile, unsigned long size, CollectData* set, int formula,
                         DeltaE_Report* report, char* copyright);
// One patch: out receives a copy of in with the calculated XYZ (XYZ
// profiles) and Lab, and for formulas 0 to 3 the dE.
int CheckICC_ScanProfile(unsigned char* profile, unsigned long size, G_COLOR* in, G_COLOR* out, int formula,
                         char* copyright);

#endif // OSTREL_ENGINE_CHECKICC_SCANPROFILE_H
