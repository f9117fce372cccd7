// The quick profile of the live view, the polynomial profile path of the
// engine, its exponent search and the matrix/shaper profile writer.
#ifndef OSTREL_ENGINE_QUICKPROFILE_H
#define OSTREL_ENGINE_QUICKPROFILE_H

#include "RunRecords.h"

class CollectData;
class PolyData;
struct PROF_STRUCTURE;

typedef void (*QuickProgressProcPtr)(void* userData, int done, int total);
typedef int (*QuickAbortProcPtr)();

// Code of an exponent search stopped by the abort callback.
static const short kPolyAborted = -32747;
// Capacity of the quick profile's buffer.
static const unsigned long kQuickProfileBufferSize = 200000;

// A profile in memory from n patches (device values 0..255 and XYZ 0..100,
// three doubles each). exclude (may be null) leaves patches out; control
// (may be null) holds three characters per patch. With polynomial set a
// version 4.3 matrix/shaper profile, else the matrix pipeline's. *buffer is
// malloc'ed and belongs to the caller. Returns 0; -1 for n <= 0 or a null
// array; kEngineBusy while a full run holds the engine mutex;
// kEngineBadWorkFolder when the matrix form has no private work folder; else the code
// of the failing stage. meanDE and maxDE (may be null) receive the fit's
// colour differences on success.
int CreateInputProfile(unsigned char** buffer, unsigned long* size, const char* name, char* copyright, int n,
                       bool* exclude, char* control, double* device, double* xyz, double* ignored,
                       bool polynomial, float* meanDE, float* maxDE, void* userData,
                       QuickProgressProcPtr progress, QuickAbortProcPtr abort);

// Trampolines from a run's PROGRESS to the quick profile's callbacks.
void CreateInputProfileProgressProc(int done, int total);
int CreateInputProfileAbortProc();
// Sets (or, with nulls, clears) the three callback slots the trampolines
// call. Only the holder of the engine mutex sets them.
void SetQuickProfileCallbacks(void* userData, QuickProgressProcPtr progress, QuickAbortProcPtr abort);

// The polynomial path: fits a polynomial model to the two sets (taken over
// and deleted) and fills record (matrix/shaper data for polyQuality 1, else
// a 33-point Lab grid in A2B0). dataFlags and progress may be null. 0 or
// the failing stage's code; on failure the A2B0 grid is freed.
short CreateScanPolyProfileInStruct(CollectData* measurement, CollectData* reference, PROF_STRUCTURE& record,
                                    const char* profilePath, float* shaperValues, DATA_FLAGS* dataFlags,
                                    PROF_CREATION_FLAGS* creationFlags, DeltaE_Report* report,
                                    PROGRESS* progress);
// Searches the per-channel exponents (shaperValues 0..2 receive the best);
// the last fit's code, or kPolyAborted.
short ComputePolyIterateGamma(CollectData* measurement, CollectData* reference, PolyData* poly,
                              float* shaperValues, DeltaE_Report* report, int formula, PROGRESS* progress);
// Writes the matrix/shaper profile of record: into a new malloc'ed buffer
// (version 4.3, lutAtoB) when buffer and size are given, else to the file
// (version 2.0 matrix/TRC). 0, -108 or the writer's code; a buffer that
// cannot be allocated gives 0 with size 0.
short CreateICC_ScanProfile_Basic(PROF_STRUCTURE& record, const char* profilePath, uint32_t creator,
                                  PROF_CREATION_FLAGS* creationFlags, float* shaperValues,
                                  unsigned char** buffer, unsigned long* size);

#endif // OSTREL_ENGINE_QUICKPROFILE_H
