// The run driver of the engine: one profile computation from a run's two
// CGATS files, the profile check and the "_out.cie" comparison file.
#ifndef OSTREL_ENGINE_CREATESCANPROFILERUN_H
#define OSTREL_ENGINE_CREATESCANPROFILERUN_H

#include <string>

#include "RunRecords.h"

// Runs one profile computation. 0, or the first failing step's code.
short CreateScanProfile(SCAN_PROFILE* request);

// The comparison file of a reference file: the extension of its last path
// component replaced by "_out.cie" (appended when it has none). False for a
// path that is empty, ends in "/" or is longer than the path limit.
bool ComparisonPath(const char* referencePath, std::string* path);

#endif // OSTREL_ENGINE_CREATESCANPROFILERUN_H
