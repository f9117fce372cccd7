#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "CmsProfile.h"

// Classic-style colour management over CmsProfile and CmsTransform: opened
// profile references, header and element access, and colour worlds that
// convert arrays of 8-byte colour records in place. Every call returns 0 or
// a CmsStatus. References and worlds are not shared between threads.

struct CMProfile;
struct CMWorld;
typedef CMProfile* CMProfileRef;
typedef CMWorld* CMWorldRef;

// Kinds of profile location.
enum : short {
    cmHandleBasedProfile = 2,
    cmPathBasedProfile = 5,
    cmPtrBasedProfile = 6
};

struct CMProfileLocation {
    short locType;
    const char* path;   // cmPathBasedProfile
    const void* data;   // cmPtrBasedProfile, cmHandleBasedProfile
    size_t size;
};

// One colour: up to four 16-bit components. Device values 0..65535; XYZ with
// 65535 = 200 (white Y 100 = 32767.5); Lab with L = v / 65535 x 100 and
// a, b = v / 256 - 128.
struct CMColor {
    uint16_t c[4];
};
static_assert(sizeof(CMColor) == 8, "colour records are 8 bytes");

// Header flag bits 16-17: quality.
static const uint32_t cmQualityMask = 0x00030000;
static const uint32_t cmBestMode = 0x00020000;

int CMOpenProfile(CMProfileRef* ref, const CMProfileLocation* location);
// Takes an in-memory profile (not tied to a file); null profile is refused.
int CMOpenProfileFrom(CMProfileRef* ref, std::unique_ptr<CmsProfile> profile);
int CMCloseProfile(CMProfileRef ref);  // null is allowed

int CMGetProfileHeader(CMProfileRef ref, CmsHeader* header);
// Acts on the open reference only; the file is not changed.
int CMSetProfileHeader(CMProfileRef ref, const CmsHeader* header);

int CMProfileElementExists(CMProfileRef ref, uint32_t tag, bool* found);
// With a null buffer *size receives the element size; otherwise *size is the
// buffer size in and the bytes copied out.
int CMGetProfileElement(CMProfileRef ref, uint32_t tag, uint32_t* size, void* buffer);
int CMSetProfileElement(CMProfileRef ref, uint32_t tag, uint32_t size, const void* bytes);
// Writes a path-based reference back to its file (temporary file, rename).
int CMUpdateProfile(CMProfileRef ref);
// The open profile itself (for reading its bytes); null for a null reference.
const CmsProfile* CMProfileData(CMProfileRef ref);

// A world from source to destination with the source header's rendering
// intent and quality. Both references stay the caller's.
int NCWNewColorWorld(CMWorldRef* world, CMProfileRef source, CMProfileRef destination);
// A world through count profiles (at least 2); each link takes the intent of
// its source profile's header.
int NCWConcatColorWorld(CMWorldRef* world, const CMProfileRef* profiles, int count);
// Converts count records in place; count 0 is a success.
int CWMatchColors(CMWorldRef world, CMColor* colors, size_t count);
void CWDisposeColorWorld(CMWorldRef world);  // null is allowed
