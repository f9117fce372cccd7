// Profile runs of the engine: the matrix camera-profile pipeline (and, beside
// it, the run driver and the quick profile).
#ifndef OSTREL_ENGINE_CREATESCANPROFILE_H
#define OSTREL_ENGINE_CREATESCANPROFILE_H

#include "RunRecords.h"

class CollectData;
struct PROF_STRUCTURE;

// --- Matrix camera-profile pipeline ---------------------------------------

// Name of the chart file written beside a run's work files.
static const char kCamDataFileName[] = "CamData.CIE";
// Capacity of a profile buffer made by the pipeline.
static const unsigned long kScanProfileBufferSize = 600000;
// Longest camera name put into the chart file's DESCRIPTOR line.
static const int kMaxCameraNameLength = 63;
// A DNG request in a build without the DNG branch (kept for callers that test for it).
static const short kScanNoDCPBranch = -32765;

// Fits the matrix camera model to measurement and reference (both taken over
// and deleted) and writes an ICC profile into record and to profilePath, or,
// with buffer and bufferSize both given, into a new malloc'ed buffer that the
// caller frees. shaperValues (4 floats) are read as the start shaper and
// receive the chosen one. dataFlags and progress may be null. Returns 0, -1
// (file error or aborted), -108, or the code of the failing stage.
short CreateScanPowProfile(CollectData* measurement, CollectData* reference, PROF_STRUCTURE& record,
                           const char* profilePath, float* shaperValues, DATA_FLAGS* dataFlags,
                           PROF_CREATION_FLAGS* creationFlags, DeltaE_Report* report, PROGRESS* progress,
                           unsigned char** buffer, unsigned long* bufferSize);

// Camera name as it may stand inside the chart file's quoted DESCRIPTOR
// value: control characters and quotes dropped, at most maxLength characters
// kept. dst holds maxLength + 1 bytes.
void CleanCameraName(const char* name, char* dst, int maxLength);

#endif // OSTREL_ENGINE_CREATESCANPROFILE_H
