// Colour worlds of the engine over the platform colour management: device
// colours to the generic Lab and XYZ profiles (the profile check and the
// comparison file of a run), the other world kinds, one-shot conversions and
// the generic profiles. Worlds and generic profiles are process-wide and
// unguarded: only the holder of the engine mutex uses them.
#ifndef OSTREL_ENGINE_COLORSYNC_UTILS_H
#define OSTREL_ENGINE_COLORSYNC_UTILS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "ColorRecords.h"
#include "ColorWorld.h"
#include "RunRecords.h"

static const int kCSNameSize = 256;
static const size_t kCSPathSize = 1024;

extern CMProfileRef gCS_NullProfile;
extern CMProfileRef gCS_NullXYZProfile;
extern char gCS_NullProfileName[kCSNameSize];
extern char gCS_NullXYZProfileName[kCSNameSize];
extern std::string gDesiredNullProfilePath;

extern CMWorldRef gCS_Device2LabCW;
extern CMWorldRef gCS_Device2XYZCW;
extern CMWorldRef gCS_XYZ2DeviceCW;
extern CMWorldRef gCS_Lab2DestCW;
extern CMWorldRef gCS_Device2DeviceCW;
extern CMWorldRef gCS_Lab2SystemCW;
extern CMWorldRef gCS_XYZ2SystemCW;
extern CMWorldRef gCS_System2LabCW;
extern CMWorldRef gCS_Lab2Dest2LabCW;
extern CMWorldRef gCS_Dev2Dev2LabCW;

// All functions return 0 or the platform status (CmsStatus); the generic
// profile writers also 1 when the file cannot be created. Profiles passed in
// by reference stay the caller's.

// Device profile (at path, or in a memory block) to generic Lab / XYZ, with
// the given intent and best quality; *dataSpace = the device profile's data
// colour space. The run passes intent 3.
int CS_InitDevice2Lab(const char* path, uint32_t* dataSpace, const char* copyright, short intent);
int CS_InitDevice2XYZ(const char* path, uint32_t* dataSpace, const char* copyright, short intent);
int CS_InitDevice2Lab(const void* block, unsigned long size, uint32_t* dataSpace, const char* copyright,
                      short intent);
int CS_InitDevice2XYZ(const void* block, unsigned long size, uint32_t* dataSpace, const char* copyright,
                      short intent);
// Copies count records from src to dst and converts dst; without a world
// nothing happens and the result is 0.
int CS_Device2Lab(const CMColor* src, CMColor* dst, long count);
int CS_Device2XYZ(const CMColor* src, CMColor* dst, long count);
void CS_DeInitDevice2Lab();
void CS_DeInitDevice2XYZ();

// Generic profiles. The paths name where the generic profiles are written by
// the make functions (dst holds dstSize bytes). The prepare steps make the
// profiles in memory.
int CS_GetNullProfilePath(char* dst, size_t dstSize);
int CS_GetNullXYZProfilePath(char* dst, size_t dstSize);
int CS_MakeNullProfile(const char* copyright);
int CS_MakeNullXYZProfile(const char* copyright);
int CS_PrepareNullProfile(const char* copyright);
int CS_PrepareNullXYZProfile(const char* copyright);
void CS_SetNullProfileFolder(const char* folder);
// A new reference to a generic Lab profile with best quality (the caller
// closes it), or null.
CMProfileRef CS_NullProfile(const char* copyright);
// *ref = null, then the profile at path.
int CS_OpenProfilePath(const char* path, CMProfileRef* ref);

// The other worlds.
int CS_InitXYZ2Device(const char* path, uint32_t* dataSpace, const char* copyright, short intent);
int CS_XYZ2Device(const CMColor* src, CMColor* dst, long count);
void CS_DeInitXYZ2Device();
int CS_InitLab2Dest(const char* path, uint32_t* dataSpace, const char* copyright, short intent, bool D50white);
int CS_InitLab2Dest(CMProfileRef destination, bool D50white);
int CS_Lab2Dest(const CMColor* src, CMColor* dst, long count);  // no guard
void CS_DeInitLab2Dest();
int CS_InitDevice2Device(const char* path1, const char* path2, uint32_t* dataSpace, short intent);
int CS_InitDevice2Device(const char* path1, const char* path2, uint32_t* dataSpace, short intent1,
                         short intent2);
int CS_Device2Device(const CMColor* src, CMColor* dst, long count);
void CS_DeInitDevice2Device();
int CS_InitDevice2Device2Lab(const char* path1, const char* path2, uint32_t* dataSpace, const char* copyright,
                             short intent1, short intent2);
int CS_Device2Device2Lab(const CMColor* src, CMColor* dst, long count);  // no guard
void CS_DeInitDevice2Device2Lab();
int CS_InitLab2Dest2Lab(CMProfileRef destination);
int CS_InitLab2Dest2Lab(CMProfileRef destination, short intent, short unused);
int CS_Lab2Dest2Lab(const CMColor* src, CMColor* dst, long count);  // no guard
void CS_DeInitLab2Dest2Lab();
int CS_InitLab2System(CMProfileRef display);
int CS_Lab2System(const CMColor* src, CMColor* dst, long count);  // no guard
void CS_DeInitLab2System();
int CS_InitXYZ2System(CMProfileRef display);
int CS_XYZ2System(const CMColor* src, CMColor* dst, long count);  // no guard
void CS_DeInitXYZ2System();
int CS_InitSystem2Lab(CMProfileRef display);
int CS_System2Lab(const CMColor* src, CMColor* dst, long count);  // no guard
void CS_DeInitSystem2Lab();

// Display worlds. The engine has no display list: every display's profile is
// sRGB made by LittleCMS.
int CS_Prepare_Lab2System(unsigned long displayID);
int CS_Prepare_Lab2System();
int CS_Prepare_XYZ2System();
int CS_Prepare_System2Lab();
// A display profile has no file: the buffer is left unchanged, result 0.
int CS_GetSystemProfilePath(unsigned long displayID, char* path, size_t pathSize);
// A new reference to a display's profile (the caller closes it).
int CS_OpenDisplayProfile(unsigned long displayID, CMProfileRef* ref);

// One-shot conversions through a display's profile; a failed conversion
// gives its status.
int CS_RGB2XYZ(unsigned long displayID, const RGBCol* rgb, XYZCol* xyz);
int CS_RGB2Lab(unsigned long displayID, const RGBCol* rgb, LABCol* lab);
int CS_XYZ2RGB(unsigned long displayID, const XYZCol* xyz, RGBCol* rgb);
int CS_Lab2Dest(const char* path, uint32_t* dataSpace, const char* copyright, const CMColor* src, CMColor* dst,
                long count, short intent);

// 16-bit colour records and engine values.
void CS_DecodeXYZ(const CMColor& c, XYZCol* xyz);   // v / 65535 x 200
void CS_DecodeLab(const CMColor& c, LABCol* lab);   // L = v / 65535 x 100, a, b = v / 256 - 128

// ---- the engine's entry point ----

class csSpectrum;

// Result code of a run whose work folder is missing or not the private work
// folder of the program.
static const int kEngineBadWorkFolder = -32743;

typedef void (*MakeProfileProgressProc)(int done, int total);
typedef int (*MakeProfileAbortProc)();

// One complete camera profile (ICC or DCP) from a reference and a measurement
// CGATS file. Holds the engine mutex for the whole run. Returns 0 or the
// first failing stage's code; kEngineBadWorkFolder for a temporary folder
// that is neither the private work folder nor this process's folder in it;
// kDCPNoCameraName for a DCP without a camera name.
int makeProfile(const char* referencePath, const char* measurementPath, const char* profilePath,
                bool transparency, bool negative, bool maintainOriginalGray, bool whiteToL100, bool xyzSpace,
                bool makeDCP, bool writeP1MX, int deltaEFormula, const char* cameraName,
                const csSpectrum* illuminant, MAKE_PROFILE_PREFS* prefs, const transferFunction* transfer,
                MakeProfileProgressProc progressProc, MakeProfileAbortProc abortProc, TARGET_DEFINITIONS* targets,
                EXPERT_SETTINGS* expert, const char* tempFolder, const char* copyright, const char* imageInfoText,
                const char* jobDataText);

// The records of one run as makeProfile fills them.
struct MakeProfileRecords {
    SCAN_PROFILE request;
    DATA_FLAGS dataFlags;
    PROF_CREATION_FLAGS creationFlags;
    DeltaE_Report report;
    PROGRESS progress;
    char copyright[kCopyrightMaxLength + 1];
};
void FillMakeProfileRecords(MakeProfileRecords* records, const char* referencePath, const char* measurementPath,
                            const char* profilePath, bool transparency, bool negative, bool maintainOriginalGray,
                            bool whiteToL100, bool xyzSpace, bool makeDCP, bool writeP1MX, int deltaEFormula,
                            const char* cameraName, const csSpectrum* illuminant, MAKE_PROFILE_PREFS* prefs,
                            const transferFunction* transfer, MakeProfileProgressProc progressProc,
                            MakeProfileAbortProc abortProc, TARGET_DEFINITIONS* targets, EXPERT_SETTINGS* expert,
                            const char* tempFolder, const char* copyright, const char* imageInfoText,
                            const char* jobDataText);

// At most kMaxSpectralValues samples of a spectrum (start 0 when none).
void CopyIlluminantSpectrum(const csSpectrum* spectrum, SPECTRUM* out);

#endif // OSTREL_ENGINE_COLORSYNC_UTILS_H
