// Tools over open ICC profiles through the platform colour management:
// single tags, profiles held in memory handles, the description and 'targ'
// text, the curves and colour tables of lut8 ('mft1') and lut16 ('mft2')
// tags, display-profile statistics and tone tables, and a 3-D soft-proof
// table. Results are 16-bit: 0, the platform's CmsStatus codes, or the codes
// given per function. Tag bytes are big-endian, as stored.
#ifndef OSTREL_ENGINE_PROFILETAGTOOLS_H
#define OSTREL_ENGINE_PROFILETAGTOOLS_H

#include <cstddef>
#include <cstdint>

#include "ColorRecords.h"
#include "ColorWorld.h"

class Curves;

// Codes of the tag reads.
static const short kCSNullProfile = 1;
static const short kCSTagAbsent = 2;
static const short kCSTagSize = 3;
// A tone curve or lut tag of a kind the tools do not read.
static const short kCSUnsupportedCurve = -3;
// Fewer curves than the curve set has channels.
static const short kCSTooFewCurves = 93;
// Longest path CS_GetSystemProfilePath writes, its NUL included.
static const size_t kCSSystemPathSize = 512;
// Largest profile file read into a handle.
static const size_t kCSMaxProfileBytes = 64u * 1024u * 1024u;

// Bytes of a profile held in memory (malloc'd; CS_DisposeHandle).
struct CS_Handle {
    unsigned char* bytes;
    size_t size;
};
void CS_DisposeHandle(CS_Handle* handle);

// Curves moved between lut tags and callers: one malloc'd block of this
// record, tableBytes of tables (channel after channel, exactly as in the
// tag: bytes of 'mft1', big-endian 16-bit words of 'mft2') and 4 spare
// bytes. The caller frees it.
struct ProfCurves {
    uint32_t colorSpace; // data colour space of the profile
    uint32_t tagType;    // 'mft1' or 'mft2'
    int16_t channels;
    int16_t entries;     // per curve; 256 in 'mft1'
    uint32_t tableBytes;
};
inline unsigned char* ProfCurvesTables(ProfCurves* c)
{
    return reinterpret_cast<unsigned char*>(c) + sizeof(ProfCurves);
}

// A copy of the colour table of an A-to-B lut tag; the caller frees clut
// and the record.
struct CS_A2BxTable {
    uint32_t tagType;
    int16_t inputChannels;
    int16_t outputChannels;
    int16_t inputEntries;
    int16_t outputEntries;
    int16_t gridPoints;
    uint32_t clutBytes;
    unsigned char* clut;
};

// The tag's bytes into buffer (bufferSize bytes). expectedSize 0 takes a tag
// of any size that fits; otherwise it must equal the tag's size. 1 null
// profile, 2 tag absent, 3 size differs or the buffer is too small.
short CS_ProfReadTagIntoPtr(CMProfileRef profile, uint32_t tag, void* buffer, uint32_t expectedSize,
                            uint32_t bufferSize);
// Replaces the tag and writes a file-based profile back. 1 null profile.
short CS_ProfWriteTagPtr(CMProfileRef profile, uint32_t tag, const void* bytes, uint32_t size);

// The description into a length-prefixed string (name[0] the length, at
// most 255 bytes; trailing NULs not counted): the ASCII text of a 'desc'
// element, or the UTF-8 text of an 'mluc' one. 2 no description, -108.
short CS_GetRealProfileName(CMProfileRef profile, unsigned char* name);
// Replaces the existing 'desc' of the profile in handle by one with name (a
// length-prefixed string); the handle receives the changed profile. 1 null
// handle, 2 no 'desc', -108.
short CS_SetProfileName(CS_Handle* handle, const unsigned char* name);
// The text of the profile's 'targ' tag into a text file (replaced as a
// whole). -1 without 'targ' or when a file cannot be read or written.
short CS_SaveTargTagToTextFile(const char* profilePath, const char* textPath);

// A profile opened from the handle's bytes (the caller closes it). 1 null handle.
short CS_OpenProfileHandle(CS_Handle* handle, CMProfileRef* profile);
// A whole profile file into a new handle. -1 for a missing, unreadable,
// short (under 128 bytes) or too large file, -108.
short CS_ReadProfileIntoHandle(const char* path, CS_Handle** handle);
// The handle's bytes to a file (through a temporary file). -1 on failure.
short CS_SaveProfileToDisk(const char* path, CS_Handle* handle);
// The user's ICC profile folder (created when missing), ending in "/",
// into path (kCSSystemPathSize bytes). -1 when it cannot be formed or does
// not fit.
short CS_GetSystemProfilePath(char* path);

// Shaper curves of a lut tag by intent index 0..2: with aToB the entry
// curves of 'A2Bx', else the exit curves of 'B2Ax'. An absent tag or another
// index gives 0 and no curves. -108; kCSUnsupportedCurve for a tag of
// another type; CmsErrBadProfile for a tag whose counts run past it.
short CS_ReadCurvesFromProfile(CMProfileRef profile, short intent, bool aToB, ProfCurves** curves, uint32_t* size);
// Sets the header's rendering intent to intent; with aToB (index 0..3, 3
// meaning 1) the curves become the entry curves of 'A2Bx'; in every case
// they become the exit curves of 'B2Ax'. Absent tags are skipped; a
// file-based profile is written back. 1 when channel counts differ.
short CS_WriteCurvesToProfile(CMProfileRef profile, short intent, bool aToB, ProfCurves* curves);
// Converts curve tables between formats: 'mft1' 8-bit or 'mft2' 16-bit
// big-endian, resampled end to end by linear interpolation to the
// destination's entry count. 1 when the channel counts differ.
short CS_CopyLuts(short sourceChannels, uint32_t sourceType, long sourceEntries, const void* source,
                  short destinationChannels, uint32_t destinationType, long destinationEntries, void* destination);
// The colour table of 'A2B0', 'A2B1', 'A2B2' for index 0, 1, 2 (3 means 1);
// an absent 'A2B2' falls back to 'A2B1', an absent 'A2B1' to 'A2B0'. -1 bad
// index or no tag, -108, CmsErrBadProfile for a tag that runs short.
short CS_ReadA2BxFromProfile(CMProfileRef profile, short index, CS_A2BxTable** table);

// A new control-point curve of entries table entries through the source's
// points (the caller deletes it); the constructor's status.
short CS_ScaleCurves(Curves* source, Curves** scaled, long entries);
// Fills the set's tables from curves[0..channels-1]; with remap each entry
// is the curve taken at the value already stored there. 93 fewer curves than
// channels, 2 null set, -108.
short CS_PutCurvesIntoProfCurves(Curves** curves, short count, ProfCurves* set, bool remap);

// Statistics of a display's profile: the white (media white, or the
// luminance with the adaptation given), its chromaticity, the colorants,
// the 9 'chad' numbers (identity without 'chad') and whether 'B2A0' exists.
// Outputs may be null.
short CS_GetProfStats(unsigned long displayID, XYZCol* white, xyYCol* whiteXY, XYZCol* red, XYZCol* green,
                      XYZCol* blue, float* adaptation, bool* hasB2A0);
// Tone tables from 'rTRC', 'gTRC', 'bTRC' (channels 0..2 of table), their
// gammas, the light code of the 'lumi' temperature and the inverse of the
// colorant matrix (rows 'rXYZ', 'gXYZ', 'bXYZ'). kCSUnsupportedCurve for a
// curve of other than 1 or 256 entries (a parametric one included); 1, 2,
// 3 as for the tag reads; the inversion's status.
short CS_ComputeLUTs(CMProfileRef profile, float gamma[3], int* lightCode, float matrix[9],
                     unsigned char table[256][4], float* temperature);
// A soft-proof table of gridPoints^3 RGB triples (0..1, R slowest): display
// RGB through the profile at path and back to the display. kind is the
// rendering intent; kind 4 is relative colorimetric with the profile's
// black. CmsErrBadArgument for fewer than 2 or more than 256 points.
short CS_Create3DLut(unsigned long displayID, const char* profilePath, short kind, short gridPoints, float* out);

#endif // OSTREL_ENGINE_PROFILETAGTOOLS_H
