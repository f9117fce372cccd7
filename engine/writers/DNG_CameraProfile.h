// DNG camera profiles: the options of a DCP, the DNG numbers of a fitted
// matrix model, the DCP file writer, and the pieces of the DCP branch of the
// matrix pipeline (two-shot split, second-illuminant fit, camera names).
#ifndef OSTREL_ENGINE_DNG_CAMERAPROFILE_H
#define OSTREL_ENGINE_DNG_CAMERAPROFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "RunRecords.h"

class CollectData;
class PowMat;
struct PROF_STRUCTURE;

// Result codes of the DCP writer and branch (beside 0, -108 and the DNG
// extras' codes).
static const short kDCPCannotCreate = 1001;   // destination cannot be created
static const short kDCPWriteFailed = 1002;    // writing the file fails
static const short kDCPTooLarge = -32753;     // larger than the 4,000,000-byte work area
static const short kDCPNoCameraName = -32744; // a DCP needs the camera's unique model name
static const short kDCPNoWhitePatch = -32766; // the model's set has no patch with L* above 0

static const unsigned long kDCPWorkAreaSize = 4000000;
// Room a DCP needs beside its private texts (header, tags, matrices, curves
// and the chart data's header), and the chart data of one patch at most
// (name, control, RGB and Lab), in bytes.
static const unsigned long kDCPFixedBytes = 64 * 1024;
static const unsigned long kDCPChartDataBytesPerPatch = 256;
static const int kDCPCurvePoints = 256;
static const int kDCPMaxNameLength = 255;

// EXIF light sources used by the branch.
static const int kDCPLightA = 17;
static const int kDCPLightD65 = 21;
static const int kDCPLightD50 = 23;

struct DCP_Options {
    uint8_t writeToneCurve;
    uint8_t linearToneCurve;
    float exposureScale;
    uint8_t twoIlluminants;
    int32_t calibrationIlluminant1;
    int32_t calibrationIlluminant2;
    uint8_t writeDefaultBlackRender;
    uint8_t writeForwardMatrix;
    float baselineExposureOffset;  // written when above 0
    uint8_t writeHueSatMap;
    uint8_t hueSatMapLinear;       // 0: value axis sRGB-encoded
    int32_t hueDivisions;
    int32_t saturationDivisions;
    int32_t valueDivisions;
};

// DNG numbers of a fitted matrix model (three inputs): forward and colour
// matrices (9 floats, row by row), tone curve and its inverse (n floats);
// *factor = 1.0. Writes diagnostics to stderr. 0, the matrix allocation or
// inversion code, or kDCPNoWhitePatch. The model is not changed.
short mComputeDNGextras(const PowMat* model, float* forward, float* colorMatrix, float* toneCurve,
                        float* toneCurveInverse, int n, float* factor);

// Writes a DCP from one model (second null) or two. path: a name ending in
// ".dcp" (any case) is used as it is; any other name goes to the DCP folder
// with its extension replaced by ".dcp". The file is written to a temporary
// file and renamed. profile (may be null) gives the chart text. Returns 0,
// kDCPCannotCreate, kDCPWriteFailed, kDCPTooLarge, -108 or the extras' code.
short mWriteDNGProfile(const PROF_STRUCTURE* profile, const char* path, const char* cameraModel,
                       uint32_t creator, const char* copyright, const char* imageInfoText,
                       const char* jobDataText, const PowMat* first, const PowMat* second,
                       DCP_Options* options);

// Whether a DCP that carries these texts and the chart data of patchCount
// patches stays within the work area: the check before a run.
bool DCP_TextsFit(size_t imageInfoBytes, size_t jobDataBytes, size_t copyrightBytes, unsigned long patchCount);

// Destination and profile name of a DCP path as mWriteDNGProfile uses them;
// false when no destination can be formed.
bool DCP_Destination(const char* path, std::string* destination, std::string* profileName);

// ---- the DCP branch of the matrix pipeline ----

// The options for a run (receivedMethod = the method before any change).
void DCP_InitOptions(DCP_Options* options, int receivedMethod, const PROF_CREATION_FLAGS* cf);
// True when a DCP run holds two shots of one chart (two charts, camera
// illuminant 1).
bool DCP_IsTwoShot(const PROF_CREATION_FLAGS* cf);
// Splits measurement and reference (each holding both shots) into the first
// shot (left in the two sets, reference XYZ under D65) and the second shot
// (new sets, reference XYZ under illuminant A) that the caller deletes.
// 0, kResultCountMismatch unless both sets hold exactly twice the per-shot
// count, -108, or the spectral conversion's code.
int DCP_SplitTwoShots(CollectData* measurement, CollectData* reference, const PROF_CREATION_FLAGS* cf,
                      DCP_Options* options, CollectData** secondMeasurement, CollectData** secondReference);
// Prepares the second shot's sets in place (merge, white and black; either
// pointer may be replaced) and fits the second model to them: the matrix
// alone, from the first model's fit. *second receives a new model that the
// caller deletes; it reads the reference set, so the caller keeps the sets
// until the model is gone.
int DCP_FitSecondIlluminant(CollectData** secondMeasurement, CollectData** secondReference, DATA_FLAGS* flags,
                            PROGRESS* progress, const PowMat* first, PowMat** second);
// The DCP camera name of a unique model name: known names replaced by the
// profile names of the raw converter. 0, or kDCPNoCameraName for an empty
// or missing name.
int DCP_CameraName(const char* cameraName, std::string* name);

#endif // OSTREL_ENGINE_DNG_CAMERAPROFILE_H
