// The engine override file "ScanPrefs" and the process-wide data options that
// a profile path uses when its caller gives none.
#ifndef OSTREL_ENGINE_SCANPREFS_H
#define OSTREL_ENGINE_SCANPREFS_H

#include "RunRecords.h"

// Data options of a profile path run without the caller's DATA_FLAGS.
extern DATA_FLAGS fLin_Prefs;

// Reads "ScanPrefs" from the current directory into fLin_Prefs; a missing,
// empty or oversized file changes nothing.
void CMB_ReadLin_Prefs();
// Resets fLin_Prefs to the built-in override defaults; returns 0.
int CreateScanDefaults();
// Copies fLin_Prefs into *flags.
void GetScanDefaults(DATA_FLAGS* flags);

#endif // OSTREL_ENGINE_SCANPREFS_H
