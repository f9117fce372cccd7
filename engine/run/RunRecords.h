// Plain records that a profile run hands from stage to stage: the request, the
// data-preparation and profile-creation options, the fit report, the progress
// callbacks, and the records the callers pass in.
#ifndef OSTREL_ENGINE_RUNRECORDS_H
#define OSTREL_ENGINE_RUNRECORDS_H

#include <cstdint>

#include "ColorRecords.h"

static const int kMaxTargetCharts = 64;
static const int kTargetTextSize = 256;
static const int kAddedPointFileSize = 256;
static const int kCopyrightMaxLength = 255;

// Data-preparation options and outputs.
struct DATA_FLAGS {
    float whiteXYZ[3];          // out: white point of the prepared reference, 0..100
    float blackXYZ[3];          // out: black point
    float targetWhiteL;         // L* given to the white patch
    float targetWhiteRGB[3];    // target device values of the white patch
    int polyQuality;            // polynomial degree; 1 = matrix/shaper
    uint8_t mapRelative;        // "map_relative"
    uint8_t mapAbsolute;        // "map_absolute"
    uint8_t mapWhiteMaintainHue; // "map_white_maintain_hue"
    uint8_t mapBlackToZero;     // "map_black_to_zero"
    uint8_t mapBlackMaintainHue; // "map_black_maintain_hue"
    uint8_t mapInXYZ;           // "map_in_XYZ"
    uint8_t mapInLab;           // "map_in_LAB"
    uint8_t iterateOnGamma;     // "iterate_on_gamma"
    uint8_t iterateOnGammaBasic; // "iterate_on_gamma_basic"
    uint8_t addPointsOutOfGamut; // "add_points_out_of_gamut"
    uint8_t mergeTransformWithAlt; // "merge_transform_with_alt"
    uint8_t maintainOriginalGray; // "maintain_original_gray"
    uint8_t whiteToL100;        // white to L* 100, two anchor patches appended
    uint8_t whiteFixed98;       // white fixed at device 249 and L* 98
    uint8_t useTargetWhiteRGB;  // scale device values so the white reaches targetWhiteRGB
    uint8_t neutralGreyAxis;    // neutral grey axis of the polynomial lookup table
    uint8_t mapToD50Chromaticity; // move every chromaticity by the white's offset from D50
    char addedPointFile[kAddedPointFileSize]; // "added_point_file"
};

// The raw converter's transfer curves; all zero when there are none.
struct transferFunction {
    unsigned curveCount;
    unsigned entries;           // entries per curve
    unsigned short** curves;    // one table per curve
};

// Charts of one run, zeroed and filled by the job.
struct TARGET_DEFINITIONS {
    int chartCount;                     // at most kMaxTargetCharts
    int reserved[kMaxTargetCharts];     // left at 0
    int firstPatch[kMaxTargetCharts];   // first patch of each chart in the patch files
    char chartVendor[kMaxTargetCharts][kTargetTextSize];
    char chartName[kMaxTargetCharts][kTargetTextSize];
    int chartPatches[kMaxTargetCharts];
    int chartPages[kMaxTargetCharts];
    int chartRows[kMaxTargetCharts];
    int chartColumns[kMaxTargetCharts];
};

// Expert settings of a run, filled by the shot view.
struct EXPERT_SETTINGS {
    int cameraIlluminant;
    int observer;
    int method;
    int grayWeight;
    int reservedWord;
    float exposureOffset;
    uint8_t neutralWhite;
};

// Profile-creation options and run data.
struct PROF_CREATION_FLAGS {
    uint8_t transparency;       // transparent medium: device attribute bit 0
    uint8_t singleGammaFit;     // one common shaper value
    uint8_t negative;           // negative medium: device attribute bit 2
    uint8_t profileWritten;     // the chosen pipeline writes the profile itself
    SPECTRUM illuminant;        // start 0 = none
    int cameraIlluminant;
    int observer;               // 0 = 2 degree, 1 = 10 degree
    uint32_t creator;
    char* copyright;
    uint32_t connectionSpace;   // 'Lab ' or 'XYZ '
    int method;                 // 3 polynomial; other values the matrix path
    int grayWeight;
    int reservedWord;
    uint8_t makeDCP;
    float exposureOffset;
    uint8_t neutralWhite;
    uint8_t writeP1MX;
    int deltaEFormula;          // 0 dE76, 1 dE94, 2 dE2000, 3 dE2000 with SL = 1
    const char* cameraName;
    transferFunction transfer;
    TARGET_DEFINITIONS* targets;
    const char* tempFolder;     // null means "/tmp"
    const char* imageInfoText;
    const char* jobDataText;
};

// Colour differences of a fit or of a profile check.
struct DeltaE_Report {
    float meanDE;
    float maxDE;
    float stdDevDE;
    float greyMeanDE;
    float greyMaxDE;
    float controlMeanDE;        // mean over the "LC" patches
    float blackMeanDE;          // mean over the "BK" patches
};

typedef void (*ProgressProcPtr)(int done, int total);
typedef int (*AbortProcPtr)(); // non-zero = stop

// Progress and abort callbacks of a run; either may be null.
struct PROGRESS {
    ProgressProcPtr progressProc;
    AbortProcPtr abortProc;
    int rangeStart;
    int rangeEnd;
    int total;
};

// The request handed to the run driver.
struct SCAN_PROFILE {
    const char* measurementPath;
    const char* referencePath;
    int reserved;
    const char* profilePath;
    uint32_t creator;
    char* copyright;            // at most kCopyrightMaxLength characters
    DATA_FLAGS* dataFlags;
    PROF_CREATION_FLAGS* creationFlags;
    DeltaE_Report* report;
    PROGRESS* progress;
};

// Optional preferences of makeProfile; the jobs pass none.
struct MAKE_PROFILE_PREFS {
    uint8_t enable;
    uint8_t transparency;
    uint8_t negative;
    int kind;                   // 0 to 5
    int polyQuality;            // used by kind 3
    uint8_t whiteToL100;
    uint8_t maintainOriginalGray;
    uint8_t reserved1;
    uint8_t reserved2;
    uint8_t singleGammaFit;
    uint8_t reserved3;
    uint8_t mapRelative;
    uint8_t iterateOnGammaBasic;
    uint8_t iterateOnGamma;
    uint8_t mergeTransformWithAlt;
    uint8_t useTargetL;
    int targetL;
    uint8_t useWhiteValue;
    int whiteValue;
};

#endif // OSTREL_ENGINE_RUNRECORDS_H
