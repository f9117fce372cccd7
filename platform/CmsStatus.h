#pragma once

#include <cstdint>
#include <string>

// Result codes of the colour-management layer: 0 success, negative failure.
enum CmsStatus : int {
    CmsOk = 0,
    CmsErrNoMemory = -108,    // allocation failed
    CmsErrFile = -170,        // file missing, unreadable or not writable
    CmsErrBadProfile = -171,  // bytes are not a well-formed ICC profile
    CmsErrTagMissing = -172,  // the profile has no such tag
    CmsErrSmallBuffer = -173, // buffer too small; the needed size is reported
    CmsErrBadArgument = -174, // null pointer, bad size or unknown format
    CmsErrTransform = -175,   // LittleCMS could not build the transform
    CmsErrMakeProfile = -176  // LittleCMS could not make a profile
};

// Last message of LittleCMS on the calling thread (our context's log handler
// keeps it). Returns false when nothing was logged since the last clear.
bool CmsLastError(unsigned* code, std::string* text);
void CmsClearLastError();
// Number of LittleCMS errors logged by any thread since start-up.
unsigned long CmsErrorCount();
