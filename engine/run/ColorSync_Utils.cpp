/*
 * Holds the engine's colour worlds, one process-wide slot for each direction of conversion, and
 * prepares and starts the profile-creation run. An init call empties its slot, opens the profiles,
 * adjusts their headers where needed and builds the world; the convert call of the same name sends
 * records through it, and the de-init call empties the slot again. Generic Lab and XYZ profiles,
 * made in memory and kept in two further globals, form the device-independent end of the worlds,
 * except for device to device. The conversion functions take no lock on this shared state, while
 * makeProfile holds EngineMutex for its whole run.
 */
#include "ColorSync_Utils.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "CmsStatus.h"
#include "CmsTags.h"
#include "CreateScanProfileRun.h"
#include "DNG_CameraProfile.h"
#include "EngineLock.h"
#include "csSpectrum.h"
#include "ICC_CameraProfile.h"
#include "PlatformFolders.h"
#include "ProfileFolders.h"

// Null until first prepared. Preparing again closes the old profile, so a copy of this reference
// must not be kept across a prepare call.
CMProfileRef gCS_NullProfile = nullptr;
CMProfileRef gCS_NullXYZProfile = nullptr;
// Serves both as the name given to the profile when it is made and as the file name in the
// null-profile folder.
char gCS_NullProfileName[kCSNameSize] = "Generic Lab Profile.icc";
char gCS_NullXYZProfileName[kCSNameSize] = "Generic XYZ Profile.icc";
// Empty means the system ICC folder. CS_SetNullProfileFolder stores it with a final separator.
std::string gDesiredNullProfilePath;

// A null slot means that no world is set up. Some convert calls then do nothing, others hand the
// null on to CWMatchColors, as their last argument to convert decides.
CMWorldRef gCS_Device2LabCW = nullptr;
CMWorldRef gCS_Device2XYZCW = nullptr;
CMWorldRef gCS_XYZ2DeviceCW = nullptr;
CMWorldRef gCS_Lab2DestCW = nullptr;
CMWorldRef gCS_Device2DeviceCW = nullptr;
CMWorldRef gCS_Lab2SystemCW = nullptr;
CMWorldRef gCS_XYZ2SystemCW = nullptr;
CMWorldRef gCS_System2LabCW = nullptr;
CMWorldRef gCS_Lab2Dest2LabCW = nullptr;
CMWorldRef gCS_Dev2Dev2LabCW = nullptr;

namespace {

const uint32_t kTagWtpt = CmsSig('w', 't', 'p', 't');
const uint32_t kTypeXYZ = CmsSig('X', 'Y', 'Z', ' ');
// D50 as written into a replaced media white.
const double kD50White[3] = {0.9642, 1.0, 0.8249};
const char kDisplayCopyright[] = "Copyright OstrelRAW";
// The full word stands for 200, so a Y of 100 lies in the middle of the range, near 32767.
const double kXYZScale = 200.0 / 65535.0;

// Lets unique_ptr close a profile on each return path; unique_ptr does not call it for a null
// pointer.
struct ProfileCloser {
    void operator()(CMProfile* p) const { CMCloseProfile(p); }
};
typedef std::unique_ptr<CMProfile, ProfileCloser> ProfileHolder;

void disposeWorld(CMWorldRef* slot)
{
    // The slot is cleared along with the world, so that guarded conversions see it as empty and do
    // not use a disposed world.
    CWDisposeColorWorld(*slot);
    *slot = nullptr;
}

// Rendering intent (sign-extended; unless setIntent is false) and best
// quality on the open reference's header.
int setIntentBest(CMProfileRef ref, short intent, bool setIntent)
{
    // The header is read, changed and written back whole, so the fields not touched here keep
    // their values.
    CmsHeader h;
    int st = CMGetProfileHeader(ref, &h);
    if (st != CmsOk)
        return st;
    // The detour over int32_t keeps the sign: an intent of -1 becomes 0xFFFFFFFF, not 0x0000FFFF.
    if (setIntent)
        h.renderingIntent = uint32_t(int32_t(intent));
    // The old quality bits are cleared first, as a plain OR would mix them with the new mode. The
    // other flag bits stay.
    h.flags = (h.flags & ~cmQualityMask) | cmBestMode;
    return CMSetProfileHeader(ref, &h);
}

int dataSpaceOf(CMProfileRef ref, uint32_t* dataSpace)
{
    CmsHeader h;
    const int st = CMGetProfileHeader(ref, &h);
    // Callers may pass null when they do not need the data space. On failure the caller's variable
    // is left alone.
    if (st == CmsOk && dataSpace)
        *dataSpace = h.dataColorSpace;
    return st;
}

int openPath(const char* path, ProfileHolder* holder)
{
    CMProfileLocation loc = {cmPathBasedProfile, path, nullptr, 0};
    CMProfileRef ref = nullptr;
    const int st = CMOpenProfile(&ref, &loc);
    // Handed over before the status is looked at, so whatever reference the call left is closed
    // with the holder.
    holder->reset(ref);
    return st;
}

int openMemory(const void* block, unsigned long size, ProfileHolder* holder)
{
    CMProfileLocation loc = {cmPtrBasedProfile, nullptr, block, size};
    CMProfileRef ref = nullptr;
    const int st = CMOpenProfile(&ref, &loc);
    holder->reset(ref);
    return st;
}

// Copies count records and converts them; a guarded conversion without a
// world does nothing.
int convert(CMWorldRef world, const CMColor* src, CMColor* dst, long count, bool guard)
{
    if (guard && !world)
        return CmsOk;
    // A count of zero or less skips the copy and the pointer check and reaches CWMatchColors as 0
    // records.
    if (count > 0) {
        if (!src || !dst)
            return CmsErrBadArgument;
        // Callers convert in place with src equal to dst, which memmove allows and memcpy does
        // not.
        std::memmove(dst, src, size_t(count) * sizeof(CMColor));
    }
    return CWMatchColors(world, dst, count > 0 ? size_t(count) : 0);
}

// A generic profile made in memory into *slot (any old one closed).
int prepareGeneric(bool xyz, const char* copyright)
{
    CMProfileRef* slot = xyz ? &gCS_NullXYZProfile : &gCS_NullProfile;
    // The old profile goes before the new one is made. If a later step fails, the slot stays null
    // and the next ensureGeneric tries again.
    CMCloseProfile(*slot);
    *slot = nullptr;
    const std::string name = xyz ? gCS_NullXYZProfileName : gCS_NullProfileName;
    const std::string cprt = copyright ? copyright : "";
    int st = CmsOk;
    std::unique_ptr<CmsProfile> p = xyz ? CmsProfile::makeXyz(name, cprt, &st)
                                        : CmsProfile::makeLab(2, name, cprt, &st);
    // A missing profile has to yield an error even if the maker left the status at CmsOk;
    // otherwise the caller would go on with a null slot.
    if (!p)
        return st != CmsOk ? st : CmsErrMakeProfile;
    CMProfileRef ref = nullptr;
    st = CMOpenProfileFrom(&ref, std::move(p));
    if (st != CmsOk)
        return st;
    st = setIntentBest(ref, 0, false);
    if (st != CmsOk) {
        // The reference is still a bare pointer here, in neither a holder nor the slot, so it has
        // to be closed by hand.
        CMCloseProfile(ref);
        return st;
    }
    *slot = ref;
    return CmsOk;
}

// The road: device profile (open) to a generic profile.
int initDeviceTo(CMWorldRef* slot, bool xyz, ProfileHolder& device, int openStatus, uint32_t* dataSpace,
                 short intent)
{
    // The status of opening comes in as an argument, so that the path and memory variants share
    // one failure check.
    if (openStatus != CmsOk)
        return openStatus;
    int st = dataSpaceOf(device.get(), dataSpace);
    if (st == CmsOk)
        st = setIntentBest(device.get(), intent, true);
    // Source first, destination second. The device profile is closed when the caller's holder goes
    // out of scope, while the world stays in its slot.
    if (st == CmsOk)
        st = NCWNewColorWorld(slot, device.get(), xyz ? gCS_NullXYZProfile : gCS_NullProfile);
    return st;
}

int initPath(CMWorldRef* slot, bool xyz, const char* path, uint32_t* dataSpace, const char* copyright,
             short intent)
{
    // Emptied before anything can fail: after a failed init no world of an earlier profile is left
    // that could convert with the wrong data.
    disposeWorld(slot);
    int st = xyz ? CS_PrepareNullXYZProfile(copyright) : CS_PrepareNullProfile(copyright);
    if (st != CmsOk)
        return st;
    ProfileHolder device;
    st = openPath(path, &device);
    return initDeviceTo(slot, xyz, device, st, dataSpace, intent);
}

int initMemory(CMWorldRef* slot, bool xyz, const void* block, unsigned long size, uint32_t* dataSpace,
               const char* copyright, short intent)
{
    disposeWorld(slot);
    int st = xyz ? CS_PrepareNullXYZProfile(copyright) : CS_PrepareNullProfile(copyright);
    if (st != CmsOk)
        return st;
    ProfileHolder device;
    st = openMemory(block, size, &device);
    return initDeviceTo(slot, xyz, device, st, dataSpace, intent);
}

int ensureGeneric(bool xyz)
{
    // Keeps a profile that is already there, including any intent an earlier init wrote into its
    // header.
    const CMProfileRef ref = xyz ? gCS_NullXYZProfile : gCS_NullProfile;
    if (ref)
        return CmsOk;
    return xyz ? CS_PrepareNullXYZProfile(kDisplayCopyright) : CS_PrepareNullProfile(kDisplayCopyright);
}

// The display profile: the engine knows no display list, so sRGB.
int openDisplay(unsigned long /*displayID*/, ProfileHolder* holder)
{
    int st = CmsOk;
    std::unique_ptr<CmsProfile> p = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB, &st);
    // Same rule as in prepareGeneric: no profile means an error, whatever the status says.
    if (!p)
        return st != CmsOk ? st : CmsErrMakeProfile;
    CMProfileRef ref = nullptr;
    st = CMOpenProfileFrom(&ref, std::move(p));
    holder->reset(ref);
    return st;
}

int pathWithName(const std::string& folder, const char* name, char* dst, size_t dstSize)
{
    const std::string path = folder + name;
    // One byte more than the text for the terminator: a path of 10 characters needs a buffer of
    // 11. A null buffer gets the same status.
    if (!dst || path.size() + 1 > dstSize)
        return CmsErrSmallBuffer;
    std::memcpy(dst, path.c_str(), path.size() + 1);
    return CmsOk;
}

uint16_t toWord(double v)
{
    // NaN fails the comparison and becomes 0, like negative values. Fractions are cut off, not
    // rounded.
    if (!(v > 0.0))
        return 0;
    return v >= 65535.0 ? uint16_t(65535) : uint16_t(v);
}

int writeD50White(CMProfileRef ref)
{
    // An ICC XYZ element has 20 bytes: type signature, four zero bytes and three s15Fixed16
    // numbers. X of 0.9642 * 65536 = 63189.8 is stored as 63190.
    uint8_t element[20] = {};
    CmsPutU32(element, kTypeXYZ);
    for (int i = 0; i < 3; ++i)
        CmsPutU32(element + 8 + 4 * i, uint32_t(int32_t(std::lround(kD50White[i] * 65536.0))));
    return CMSetProfileElement(ref, kTagWtpt, sizeof element, element);
}

// A private copy of a profile with the given rendering intent.
int copyWithIntent(const CmsProfile* source, short intent, ProfileHolder* holder)
{
    if (!source)
        return CmsErrBadArgument;
    // The nothrow form turns a failed allocation into a null pointer, which is reported as a
    // status like the other errors.
    std::unique_ptr<CmsProfile> copy(new (std::nothrow) CmsProfile(*source));
    if (!copy)
        return CmsErrNoMemory;
    CMProfileRef ref = nullptr;
    int st = CMOpenProfileFrom(&ref, std::move(copy));
    // The holder takes the reference before the check, so the failure returns below need no close
    // of their own.
    holder->reset(ref);
    if (st != CmsOk)
        return st;
    CmsHeader h;
    st = CMGetProfileHeader(ref, &h);
    if (st == CmsOk) {
        // Only the intent changes here; the quality flags stay as in the source, unlike in
        // setIntentBest.
        h.renderingIntent = uint32_t(int32_t(intent));
        st = CMSetProfileHeader(ref, &h);
    }
    return st;
}

} // namespace

// ---- the road ----

int CS_InitDevice2Lab(const char* path, uint32_t* dataSpace, const char* copyright, short intent)
{
    return initPath(&gCS_Device2LabCW, false, path, dataSpace, copyright, intent);
}

int CS_InitDevice2XYZ(const char* path, uint32_t* dataSpace, const char* copyright, short intent)
{
    return initPath(&gCS_Device2XYZCW, true, path, dataSpace, copyright, intent);
}

int CS_InitDevice2Lab(const void* block, unsigned long size, uint32_t* dataSpace, const char* copyright,
                      short intent)
{
    return initMemory(&gCS_Device2LabCW, false, block, size, dataSpace, copyright, intent);
}

int CS_InitDevice2XYZ(const void* block, unsigned long size, uint32_t* dataSpace, const char* copyright,
                      short intent)
{
    return initMemory(&gCS_Device2XYZCW, true, block, size, dataSpace, copyright, intent);
}

int CS_Device2Lab(const CMColor* src, CMColor* dst, long count)
{
    // Guarded: without a world this reports CmsOk and leaves dst untouched, so a caller has to
    // check the status of the init call to know that a conversion took place.
    return convert(gCS_Device2LabCW, src, dst, count, true);
}

int CS_Device2XYZ(const CMColor* src, CMColor* dst, long count)
{
    return convert(gCS_Device2XYZCW, src, dst, count, true);
}

void CS_DeInitDevice2Lab() { disposeWorld(&gCS_Device2LabCW); }
void CS_DeInitDevice2XYZ() { disposeWorld(&gCS_Device2XYZCW); }

// ---- generic profiles ----

int CS_GetNullProfilePath(char* dst, size_t dstSize)
{
    // A folder set by the caller already ends in a separator; only the system folder may need one
    // added.
    std::string folder = gDesiredNullProfilePath;
    if (folder.empty()) {
        folder = platform::systemIccFolder();
        if (folder.empty())
            return CmsErrFile;
        if (folder.back() != '/')
            folder += '/';
    }
    return pathWithName(folder, gCS_NullProfileName, dst, dstSize);
}

int CS_GetNullXYZProfilePath(char* dst, size_t dstSize)
{
    std::string folder = gDesiredNullProfilePath.empty() ? platform::systemIccFolder() : gDesiredNullProfilePath;
    if (folder.empty())
        return CmsErrFile;
    folder += '/';
    return pathWithName(folder, gCS_NullXYZProfileName, dst, dstSize);
}

namespace {

// Writes a generic profile file through a temporary file beside it.
int makeGenericFile(bool xyz, const char* copyright)
{
    char path[kCSPathSize];
    int st = xyz ? CS_GetNullXYZProfilePath(path, sizeof path) : CS_GetNullProfilePath(path, sizeof path);
    if (st != CmsOk)
        return st;
    // The old file goes first, so after a failure no earlier profile is left under this name to be
    // taken for the new one.
    std::remove(path);
    FILE* file = nullptr;
    // Failure to create the file is reported as a plain 1, not as one of the CmsErr codes.
    if (Create_ICC_File(&file, path, 0, false, 0) != 0 || !file)
        return 1;
    const char* name = xyz ? gCS_NullXYZProfileName : gCS_NullProfileName;
    const XYZCol white = {96.42f, 100.0f, 82.49f};
    st = xyz ? ICC_Write_NullXYZProfile(file, name, white, copyright ? copyright : "")
             : ICC_Write_NullProfile(file, name, white, copyright ? copyright : "");
    // Called after a failed write too, with the outcome as its flag, so the file is closed in
    // either case. A write error takes precedence over the status of closing.
    const int closed = Close_ICC_File(file, st == 0);
    return st != 0 ? st : closed;
}

} // namespace

int CS_MakeNullProfile(const char* copyright) { return makeGenericFile(false, copyright); }
int CS_MakeNullXYZProfile(const char* copyright) { return makeGenericFile(true, copyright); }

int CS_PrepareNullProfile(const char* copyright) { return prepareGeneric(false, copyright); }
int CS_PrepareNullXYZProfile(const char* copyright) { return prepareGeneric(true, copyright); }

void CS_SetNullProfileFolder(const char* folder)
{
    // Null or empty keeps the folder in force, so this call cannot switch back to the system
    // folder.
    if (!folder || !*folder)
        return;
    gDesiredNullProfilePath = folder;
    const char last = gDesiredNullProfilePath.back();
    if (last != '/' && last != '\\')
        gDesiredNullProfilePath += '/';
}

CMProfileRef CS_NullProfile(const char* copyright)
{
    int st = CmsOk;
    // A fresh profile apart from the global one. The caller owns it and has to close it, as
    // CS_Lab2Dest does through its holder.
    std::unique_ptr<CmsProfile> p = CmsProfile::makeLab(2, gCS_NullProfileName, copyright ? copyright : "", &st);
    if (!p)
        return nullptr;
    CMProfileRef ref = nullptr;
    if (CMOpenProfileFrom(&ref, std::move(p)) != CmsOk)
        return nullptr;
    if (setIntentBest(ref, 0, false) != CmsOk) {
        CMCloseProfile(ref);
        return nullptr;
    }
    return ref;
}

int CS_OpenProfilePath(const char* path, CMProfileRef* ref)
{
    if (!ref)
        return CmsErrBadArgument;
    *ref = nullptr;
    // A reference opened here belongs to the caller, who closes it with CMCloseProfile.
    CMProfileLocation loc = {cmPathBasedProfile, path, nullptr, 0};
    return CMOpenProfile(ref, &loc);
}

// ---- the other worlds ----

int CS_InitXYZ2Device(const char* /*path*/, uint32_t* /*dataSpace*/, const char* copyright, short /*intent*/)
{
    // Path, data space and intent are ignored: the destination is the display profile from
    // openDisplay, and the caller's data space variable is not written.
    disposeWorld(&gCS_XYZ2DeviceCW);
    int st = CS_PrepareNullXYZProfile(copyright);
    if (st != CmsOk)
        return st;
    ProfileHolder system;
    st = openDisplay(0, &system);
    if (st != CmsOk)
        return st;
    st = setIntentBest(gCS_NullXYZProfile, 0, false);
    if (st == CmsOk)
        st = NCWNewColorWorld(&gCS_XYZ2DeviceCW, gCS_NullXYZProfile, system.get());
    return st;
}

int CS_XYZ2Device(const CMColor* src, CMColor* dst, long count)
{
    return convert(gCS_XYZ2DeviceCW, src, dst, count, true);
}

void CS_DeInitXYZ2Device() { disposeWorld(&gCS_XYZ2DeviceCW); }

int CS_InitLab2Dest(const char* path, uint32_t* dataSpace, const char* copyright, short intent, bool D50white)
{
    disposeWorld(&gCS_Lab2DestCW);
    int st = CS_PrepareNullProfile(copyright);
    if (st != CmsOk)
        return st;
    ProfileHolder dest;
    st = openPath(path, &dest);
    if (st != CmsOk)
        return st;
    st = dataSpaceOf(dest.get(), dataSpace);
    // The intent goes onto the generic Lab profile, the source of this world. That header is
    // shared, so the value stays there until another init changes it or the profile is made anew.
    if (st == CmsOk)
        st = setIntentBest(gCS_NullProfile, intent, true);
    // Has to come before the world is built, so that the world is made from the replaced media
    // white.
    if (st == CmsOk && D50white)
        st = writeD50White(dest.get());
    if (st == CmsOk)
        st = NCWNewColorWorld(&gCS_Lab2DestCW, gCS_NullProfile, dest.get());
    return st;
}

int CS_InitLab2Dest(CMProfileRef destination, bool D50white)
{
    disposeWorld(&gCS_Lab2DestCW);
    int st = ensureGeneric(false);
    if (st == CmsOk)
        st = setIntentBest(gCS_NullProfile, 0, false);
    // This changes the media white in the caller's own open reference, and the change stays after
    // the call. Ownership remains with the caller.
    if (st == CmsOk && D50white)
        st = writeD50White(destination);
    if (st == CmsOk)
        st = NCWNewColorWorld(&gCS_Lab2DestCW, gCS_NullProfile, destination);
    return st;
}

int CS_Lab2Dest(const CMColor* src, CMColor* dst, long count)
{
    // Unguarded: an empty slot is passed on to CWMatchColors instead of being skipped.
    return convert(gCS_Lab2DestCW, src, dst, count, false);
}

void CS_DeInitLab2Dest() { disposeWorld(&gCS_Lab2DestCW); }

namespace {

int openPair(const char* path1, const char* path2, ProfileHolder* p1, ProfileHolder* p2)
{
    // The second profile is opened only when the first one succeeded; the caller's holders close
    // whatever was opened.
    int st = openPath(path1, p1);
    if (st == CmsOk)
        st = openPath(path2, p2);
    return st;
}

} // namespace

int CS_InitDevice2Device(const char* path1, const char* path2, uint32_t* dataSpace, short intent)
{
    disposeWorld(&gCS_Device2DeviceCW);
    ProfileHolder p1, p2;
    int st = openPair(path1, path2, &p1, &p2);
    // Only the first profile gets intent and best quality here; the second keeps its header as
    // opened.
    if (st == CmsOk)
        st = setIntentBest(p1.get(), intent, true);
    // Reports the data space of the first profile, the source. The variant with two intents
    // reports that of the second.
    if (st == CmsOk)
        st = dataSpaceOf(p1.get(), dataSpace);
    if (st == CmsOk)
        st = NCWNewColorWorld(&gCS_Device2DeviceCW, p1.get(), p2.get());
    return st;
}

int CS_InitDevice2Device(const char* path1, const char* path2, uint32_t* dataSpace, short intent1,
                         short intent2)
{
    disposeWorld(&gCS_Device2DeviceCW);
    ProfileHolder p1, p2;
    int st = openPair(path1, path2, &p1, &p2);
    if (st == CmsOk)
        st = setIntentBest(p1.get(), intent1, true);
    if (st == CmsOk)
        st = setIntentBest(p2.get(), intent2, true);
    // The data space comes from the second profile here, the destination, unlike in the variant
    // with one intent.
    if (st == CmsOk)
        st = dataSpaceOf(p2.get(), dataSpace);
    if (st == CmsOk)
        st = NCWNewColorWorld(&gCS_Device2DeviceCW, p1.get(), p2.get());
    return st;
}

int CS_Device2Device(const CMColor* src, CMColor* dst, long count)
{
    return convert(gCS_Device2DeviceCW, src, dst, count, true);
}

void CS_DeInitDevice2Device() { disposeWorld(&gCS_Device2DeviceCW); }

int CS_InitDevice2Device2Lab(const char* path1, const char* path2, uint32_t* dataSpace, const char* copyright,
                             short intent1, short intent2)
{
    disposeWorld(&gCS_Dev2Dev2LabCW);
    int st = CS_PrepareNullProfile(copyright);
    if (st != CmsOk)
        return st;
    ProfileHolder p1, p2;
    st = openPair(path1, path2, &p1, &p2);
    if (st == CmsOk)
        st = setIntentBest(p1.get(), intent1, true);
    if (st == CmsOk)
        st = setIntentBest(p2.get(), intent2, true);
    if (st == CmsOk)
        st = dataSpaceOf(p2.get(), dataSpace);
    if (st == CmsOk) {
        // The order of the array is the order of conversion: first device, second device, then
        // Lab.
        const CMProfileRef chain[3] = {p1.get(), p2.get(), gCS_NullProfile};
        st = NCWConcatColorWorld(&gCS_Dev2Dev2LabCW, chain, 3);
    }
    return st;
}

int CS_Device2Device2Lab(const CMColor* src, CMColor* dst, long count)
{
    return convert(gCS_Dev2Dev2LabCW, src, dst, count, false);
}

void CS_DeInitDevice2Device2Lab() { disposeWorld(&gCS_Dev2Dev2LabCW); }

int CS_InitLab2Dest2Lab(CMProfileRef destination)
{
    disposeWorld(&gCS_Lab2Dest2LabCW);
    const int st = ensureGeneric(false);
    if (st != CmsOk)
        return st;
    // A round trip: Lab into the destination's device values and back to Lab. The intents are
    // those the headers hold at this moment.
    const CMProfileRef chain[3] = {gCS_NullProfile, destination, gCS_NullProfile};
    return NCWConcatColorWorld(&gCS_Lab2Dest2LabCW, chain, 3);
}

int CS_InitLab2Dest2Lab(CMProfileRef destination, short intent, short /*unused*/)
{
    disposeWorld(&gCS_Lab2Dest2LabCW);
    int st = ensureGeneric(false);
    if (st != CmsOk)
        return st;
    const CmsProfile* dest = CMProfileData(destination);
    if (!dest)
        return CmsErrBadArgument;
    // The intents act through private copies, so neither the caller's
    // reference nor the generic profile changes.
    ProfileHolder destCopy, labCopy;
    // The given intent acts on the destination copy only; the Lab copy gets intent 0 whatever the
    // caller passes.
    st = copyWithIntent(dest, intent, &destCopy);
    if (st == CmsOk)
        st = copyWithIntent(CMProfileData(gCS_NullProfile), 0, &labCopy);
    if (st != CmsOk)
        return st;
    // Both copies stand twice, so the way into the destination and the way back each have their
    // own pair of profiles. The copies are closed on return, the world stays.
    const CMProfileRef chain[4] = {labCopy.get(), destCopy.get(), destCopy.get(), labCopy.get()};
    return NCWConcatColorWorld(&gCS_Lab2Dest2LabCW, chain, 4);
}

int CS_Lab2Dest2Lab(const CMColor* src, CMColor* dst, long count)
{
    return convert(gCS_Lab2Dest2LabCW, src, dst, count, false);
}

void CS_DeInitLab2Dest2Lab() { disposeWorld(&gCS_Lab2Dest2LabCW); }

int CS_InitLab2System(CMProfileRef display)
{
    disposeWorld(&gCS_Lab2SystemCW);
    int st = ensureGeneric(false);
    // Intent 0 is written outright, because ensureGeneric may hand back a profile in which
    // CS_InitLab2Dest left another intent.
    if (st == CmsOk)
        st = setIntentBest(gCS_NullProfile, 0, true);
    if (st == CmsOk)
        st = NCWNewColorWorld(&gCS_Lab2SystemCW, gCS_NullProfile, display);
    return st;
}

int CS_Lab2System(const CMColor* src, CMColor* dst, long count)
{
    return convert(gCS_Lab2SystemCW, src, dst, count, false);
}

void CS_DeInitLab2System() { disposeWorld(&gCS_Lab2SystemCW); }

int CS_InitXYZ2System(CMProfileRef display)
{
    disposeWorld(&gCS_XYZ2SystemCW);
    int st = ensureGeneric(true);
    // Sets the quality only; the intent in the shared generic XYZ header stays as it is found.
    if (st == CmsOk)
        st = setIntentBest(gCS_NullXYZProfile, 0, false);
    if (st == CmsOk)
        st = NCWNewColorWorld(&gCS_XYZ2SystemCW, gCS_NullXYZProfile, display);
    return st;
}

int CS_XYZ2System(const CMColor* src, CMColor* dst, long count)
{
    return convert(gCS_XYZ2SystemCW, src, dst, count, false);
}

void CS_DeInitXYZ2System() { disposeWorld(&gCS_XYZ2SystemCW); }

int CS_InitSystem2Lab(CMProfileRef display)
{
    disposeWorld(&gCS_System2LabCW);
    int st = ensureGeneric(false);
    if (st == CmsOk)
        st = setIntentBest(gCS_NullProfile, 0, false);
    // The display is the source here and the generic profile the destination, the reverse of
    // CS_InitLab2System.
    if (st == CmsOk)
        st = NCWNewColorWorld(&gCS_System2LabCW, display, gCS_NullProfile);
    return st;
}

int CS_System2Lab(const CMColor* src, CMColor* dst, long count)
{
    return convert(gCS_System2LabCW, src, dst, count, false);
}

void CS_DeInitSystem2Lab() { disposeWorld(&gCS_System2LabCW); }

// ---- display worlds ----

int CS_Prepare_Lab2System(unsigned long displayID)
{
    ProfileHolder display;
    int st = openDisplay(displayID, &display);
    // Makes the generic profile anew, so the ensureGeneric call inside the init finds it ready and
    // with a fresh header.
    if (st == CmsOk)
        st = CS_PrepareNullProfile(kDisplayCopyright);
    if (st == CmsOk)
        st = CS_InitLab2System(display.get());
    return st;
}

int CS_Prepare_Lab2System() { return CS_Prepare_Lab2System(0); }

int CS_Prepare_XYZ2System()
{
    ProfileHolder display;
    int st = openDisplay(0, &display);
    if (st == CmsOk)
        st = CS_PrepareNullXYZProfile(kDisplayCopyright);
    if (st == CmsOk)
        st = CS_InitXYZ2System(display.get());
    return st;
}

int CS_Prepare_System2Lab()
{
    ProfileHolder display;
    int st = openDisplay(0, &display);
    if (st == CmsOk)
        st = CS_PrepareNullProfile(kDisplayCopyright);
    if (st == CmsOk)
        st = CS_InitSystem2Lab(display.get());
    return st;
}

int CS_OpenDisplayProfile(unsigned long displayID, CMProfileRef* ref)
{
    if (!ref)
        return CmsErrBadArgument;
    ProfileHolder display;
    const int st = openDisplay(displayID, &display);
    *ref = st == CmsOk ? display.release() : nullptr;
    return st;
}

int CS_GetSystemProfilePath(unsigned long displayID, char* /*path*/, size_t /*pathSize*/)
{
    // No path is written. The status only tells whether a display profile can be made.
    ProfileHolder display;
    return openDisplay(displayID, &display);
}

// ---- one-shot conversions ----

int CS_RGB2XYZ(unsigned long displayID, const RGBCol* rgb, XYZCol* xyz)
{
    if (!rgb || !xyz)
        return CmsErrBadArgument;
    ProfileHolder display;
    int st = openDisplay(displayID, &display);
    if (st != CmsOk)
        return st;
    // The bytes belong to the profile in the display holder, so the holder has to live until the
    // init below has read them.
    const std::vector<uint8_t>& bytes = CMProfileData(display.get())->bytes();
    // Uses the shared device-to-XYZ slot: a world that another caller had set up there is disposed
    // and is not put back afterwards.
    st = CS_InitDevice2XYZ(bytes.data(), bytes.size(), nullptr, nullptr, 0);
    if (st != CmsOk)
        return st;
    // RGB runs from 0 to 255 here: 255 * 257 = 65535.
    CMColor c = {{toWord(rgb->R * 257.0), toWord(rgb->G * 257.0), toWord(rgb->B * 257.0), 0}};
    st = CS_Device2XYZ(&c, &c, 1);
    if (st == CmsOk)
        CS_DecodeXYZ(c, xyz);
    else
        *xyz = XYZCol{0.0f, 0.0f, 0.0f};
    // Reached after a failed conversion too, in which case the result has been set to zero.
    CS_DeInitDevice2XYZ();
    return st;
}

int CS_RGB2Lab(unsigned long displayID, const RGBCol* rgb, LABCol* lab)
{
    if (!rgb || !lab)
        return CmsErrBadArgument;
    ProfileHolder display;
    int st = openDisplay(displayID, &display);
    if (st != CmsOk)
        return st;
    const std::vector<uint8_t>& bytes = CMProfileData(display.get())->bytes();
    st = CS_InitDevice2Lab(bytes.data(), bytes.size(), nullptr, nullptr, 0);
    if (st != CmsOk)
        return st;
    // RGB runs from 0 to 1 here, not to 255 as in CS_RGB2XYZ: 0.5 gives the word 32767.
    CMColor c = {{toWord(rgb->R * 65535.0), toWord(rgb->G * 65535.0), toWord(rgb->B * 65535.0), 0}};
    st = CS_Device2Lab(&c, &c, 1);
    // On failure *lab keeps its old content, so the caller has to look at the status first.
    if (st == CmsOk)
        CS_DecodeLab(c, lab);
    CS_DeInitDevice2Lab();
    return st;
}

int CS_XYZ2RGB(unsigned long displayID, const XYZCol* xyz, RGBCol* rgb)
{
    if (!xyz || !rgb)
        return CmsErrBadArgument;
    // Only tests that a display profile can be made; CS_InitXYZ2Device opens its own.
    int st = CS_GetSystemProfilePath(displayID, nullptr, 0);
    if (st != CmsOk)
        return st;
    st = CS_InitXYZ2Device(nullptr, nullptr, nullptr, 0);
    if (st != CmsOk)
        return st;
    // The inverse of the scale in CS_DecodeXYZ: a Y of 100 becomes 32767. Values too large for a
    // word are held at 65535 by toWord.
    CMColor c = {{toWord(xyz->X * 327.67), toWord(xyz->Y * 327.67), toWord(xyz->Z * 327.67), 0}};
    st = CS_XYZ2Device(&c, &c, 1);
    if (st == CmsOk) {
        // Back to 0 to 255 as float, without rounding: the word 32896 gives 128.
        rgb->R = float(c.c[0] / 257.0);
        rgb->G = float(c.c[1] / 257.0);
        rgb->B = float(c.c[2] / 257.0);
    }
    CS_DeInitXYZ2Device();
    return st;
}

int CS_Lab2Dest(const char* path, uint32_t* dataSpace, const char* copyright, const CMColor* src, CMColor* dst,
                long count, short intent)
{
    // This one-shot form works with its own Lab profile and a local world, so the global slots and
    // the generic profile stay as they are.
    ProfileHolder lab(CS_NullProfile(copyright));
    if (!lab)
        return CmsErrMakeProfile;
    ProfileHolder dest;
    int st = openPath(path, &dest);
    if (st == CmsOk)
        st = dataSpaceOf(dest.get(), dataSpace);
    if (st == CmsOk)
        st = setIntentBest(lab.get(), intent, true);
    CMWorldRef world = nullptr;
    if (st == CmsOk)
        st = NCWNewColorWorld(&world, lab.get(), dest.get());
    if (st == CmsOk)
        st = convert(world, src, dst, count, false);
    // Runs on the failure paths too, where world may still be null because it was not built.
    CWDisposeColorWorld(world);
    return st;
}

void CS_DecodeXYZ(const CMColor& c, XYZCol* xyz)
{
    xyz->X = float(c.c[0] * kXYZScale);
    xyz->Y = float(c.c[1] * kXYZScale);
    xyz->Z = float(c.c[2] * kXYZScale);
}

void CS_DecodeLab(const CMColor& c, LABCol* lab)
{
    // L spreads 0 to 100 over the whole word.
    lab->L = float(c.c[0] / 65535.0 * 100.0);
    // 255.99609375 is 65535 / 256, so this equals word / 256 - 128: the word 32768 is exactly 0, 0
    // is -128 and 65535 is just under 128.
    lab->a = float(c.c[1] / 65535.0 * 255.99609375 - 128.0);
    lab->b = float(c.c[2] / 65535.0 * 255.99609375 - 128.0);
}

// ---- the engine's entry point ----

std::mutex& EngineMutex()
{
    // A local static is built on the first call, and the language makes that first call
    // thread-proof, so the mutex can be used even during static initialisation elsewhere.
    static std::mutex m;
    return m;
}

namespace {

const char kBuiltInCopyright[] = "Copyright Korvelmark. All rights reserved.";
const uint32_t kCreator = FourCharCode('k', 'v', 'l', 'r');
// Spectra with fewer values than this are copied whole. From here on they are thinned, and the
// step limit below leaves at most 120 values.
const unsigned kWholeSpectrumLimit = 121;
const unsigned kFirstStride = 5;
const unsigned kMaxStrideSteps = 119;

// A folder is private when it is the private work folder or this process's
// folder in it (the same directory).
bool IsPrivateWorkFolder(const char* folder)
{
    if (!folder || !*folder)
        return false;
    char given[PATH_MAX], known[PATH_MAX];
    // Resolves links and relative parts, so two spellings of one directory compare equal. It fails
    // for a folder that does not exist, which then counts as not private.
    if (!realpath(folder, given))
        return false;
    std::string work;
    // The known folder is prepared before it is resolved, since realpath needs it to exist. The
    // given folder has to match exactly; a subfolder of the work folder does not pass here.
    if (platform::preparePrivateWorkFolder(&work) && realpath(work.c_str(), known) && std::strcmp(given, known) == 0)
        return true;
    return platform::prepareProcessWorkFolder(&work) && realpath(work.c_str(), known) &&
           std::strcmp(given, known) == 0;
}

} // namespace

void CopyIlluminantSpectrum(const csSpectrum* spectrum, SPECTRUM* out)
{
    // Cleared first, so a missing or empty spectrum gives a record of zeros and not leftover
    // memory.
    std::memset(out, 0, sizeof *out);
    if (!spectrum || spectrum->num_ == 0 || !spectrum->values_)
        return;
    const unsigned c = spectrum->num_;
    unsigned s = 1;
    if (c >= kWholeSpectrumLimit) {
        s = kFirstStride;
        // Doubles the stride until the values fit: with 401 values 400 / 5 = 80 passes at once,
        // with 1001 values 200 is too many and the stride becomes 10, which keeps 101.
        while ((c - 1) / s > kMaxStrideSteps)
            s *= 2;
    }
    const unsigned n = s == 1 ? c : (c - 1) / s + 1;
    out->start = int32_t(spectrum->lStart_);
    out->step = int32_t(spectrum->lInc_ * s);
    // The end is that of the last value kept, which may lie below the end of the source: of 404
    // values at stride 5 the last one kept is index 400.
    out->end = out->start + out->step * int32_t(n - 1);
    for (unsigned i = 0; i < n && i < unsigned(kMaxSpectralValues); ++i)
        out->values[i] = double(spectrum->values_[std::min(i * s, c - 1)]);
}

void FillMakeProfileRecords(MakeProfileRecords* r, const char* referencePath, const char* measurementPath,
                            const char* profilePath, bool transparency, bool negative, bool maintainOriginalGray,
                            bool whiteToL100, bool xyzSpace, bool makeDCP, bool writeP1MX, int deltaEFormula,
                            const char* cameraName, const csSpectrum* illuminant, MAKE_PROFILE_PREFS* prefs,
                            const transferFunction* transfer, MakeProfileProgressProc progressProc,
                            MakeProfileAbortProc abortProc, TARGET_DEFINITIONS* targets, EXPERT_SETTINGS* expert,
                            const char* tempFolder, const char* copyright, const char* imageInfoText,
                            const char* jobDataText)
{
    // Whatever is not set below stays zero, null or false. Clearing bytes like this requires the
    // records to remain plain data without constructors or virtual functions.
    std::memset(r, 0, sizeof *r);
    DATA_FLAGS& d = r->dataFlags;
    PROF_CREATION_FLAGS& c = r->creationFlags;

    // Copied into the record and cut to the size of its array when too long, always with a
    // terminator.
    std::snprintf(r->copyright, sizeof r->copyright, "%s", copyright ? copyright : kBuiltInCopyright);
    // The request keeps the path pointers, not copies, so the caller's strings have to live until
    // the run is over. The same holds for the camera name, temp folder and text pointers below.
    r->request.measurementPath = measurementPath;
    r->request.referencePath = referencePath;
    r->request.reserved = 0;
    r->request.profilePath = profilePath;
    r->request.creator = kCreator;
    // From here the request points into the same record it is part of, so a filled record must not
    // be copied or moved: the pointers would still lead to the old one.
    r->request.copyright = r->copyright;
    r->request.dataFlags = &d;
    r->request.creationFlags = &c;
    r->request.report = &r->report;
    r->request.progress = &r->progress;

    if (transfer)
        c.transfer = *transfer;
    c.targets = targets;
    if (expert) {
        c.cameraIlluminant = expert->cameraIlluminant;
        c.observer = expert->observer;
        c.method = expert->method;
        c.grayWeight = expert->grayWeight;
        c.reservedWord = expert->reservedWord;
        c.exposureOffset = expert->exposureOffset;
        c.neutralWhite = expert->neutralWhite;
    }
    r->progress = PROGRESS{progressProc, abortProc, 0, 100, 100};

    c.transparency = transparency;
    c.negative = negative;
    d.maintainOriginalGray = maintainOriginalGray;
    d.whiteToL100 = whiteToL100;
    c.makeDCP = makeDCP;
    c.writeP1MX = writeP1MX;
    c.profileWritten = 1;
    // A DCP run is forced to XYZ even when the caller asked for Lab.
    c.connectionSpace = (xyzSpace || makeDCP) ? kSpaceXYZ : kSpaceLab;

    // Defaults for a run without preferences. They have to be set before the prefs block below,
    // which replaces some of them.
    d.targetWhiteL = 100.0f;
    for (float& v : d.targetWhiteRGB)
        v = 255.0f;
    d.polyQuality = 5;
    d.mapWhiteMaintainHue = 1;
    d.mapInXYZ = 1;
    d.iterateOnGamma = 1;
    d.iterateOnGammaBasic = 1;
    d.mergeTransformWithAlt = 1;
    d.neutralGreyAxis = 1;

    c.cameraName = cameraName;
    c.tempFolder = tempFolder;
    c.imageInfoText = imageInfoText;
    c.jobDataText = jobDataText;
    CopyIlluminantSpectrum(illuminant, &c.illuminant);

    // Enabled preferences take precedence over the function arguments for transparency, negative,
    // white and grey handling; disabled ones are ignored entirely.
    if (prefs && prefs->enable) {
        c.transparency = prefs->transparency;
        c.negative = prefs->negative;
        d.whiteToL100 = prefs->whiteToL100;
        d.maintainOriginalGray = prefs->maintainOriginalGray;
        c.singleGammaFit = prefs->singleGammaFit;
        d.mapRelative = prefs->mapRelative;
        d.iterateOnGammaBasic = prefs->iterateOnGammaBasic;
        d.iterateOnGamma = prefs->iterateOnGamma;
        d.mergeTransformWithAlt = prefs->mergeTransformWithAlt;
        if (prefs->useTargetL)
            d.targetWhiteL = float(prefs->targetL);
        if (prefs->useWhiteValue) {
            for (float& v : d.targetWhiteRGB)
                v = float(prefs->whiteValue) / 255.0f;
            d.useTargetWhiteRGB = 1;
        }
        // Kinds 0 and 1 lower the polynomial quality to 1, kind 2 keeps 5 and kind 3 takes the
        // caller's number. The other kinds leave the default of 5.
        switch (prefs->kind) {
        case 0:
        case 1:
            d.polyQuality = 1;
            break;
        case 2:
            d.polyQuality = 5;
            break;
        case 3:
            d.polyQuality = prefs->polyQuality;
            break;
        case 4:
            d.mapInXYZ = 1;
            break;
        case 5:
            c.profileWritten = 1;
            break;
        default:
            break;
        }
    }
    // A negative number means that the caller made no choice and selects formula 2; other numbers
    // pass unchecked.
    c.deltaEFormula = deltaEFormula < 0 ? 2 : deltaEFormula;
}

int makeProfile(const char* referencePath, const char* measurementPath, const char* profilePath,
                bool transparency, bool negative, bool maintainOriginalGray, bool whiteToL100, bool xyzSpace,
                bool makeDCP, bool writeP1MX, int deltaEFormula, const char* cameraName,
                const csSpectrum* illuminant, MAKE_PROFILE_PREFS* prefs, const transferFunction* transfer,
                MakeProfileProgressProc progressProc, MakeProfileAbortProc abortProc, TARGET_DEFINITIONS* targets,
                EXPERT_SETTINGS* expert, const char* tempFolder, const char* copyright, const char* imageInfoText,
                const char* jobDataText)
{
    // Held until the run has returned, so runs go one after another. The mutex is not recursive: a
    // progress or abort callback must not call makeProfile on the same thread.
    std::lock_guard<std::mutex> lock(EngineMutex());
    // Work files go to the private work folder only, never a shared one.
    if (!IsPrivateWorkFolder(tempFolder))
        return kEngineBadWorkFolder;
    // Checked before any record is made, so a DCP request without a name ends without work being
    // started.
    if (makeDCP && (!cameraName || !*cameraName))
        return kDCPNoCameraName;
    // The records keep one address until the run returns, as the pointers inside the request need.
    // A failed allocation becomes a status instead of an exception.
    std::unique_ptr<MakeProfileRecords> records(new (std::nothrow) MakeProfileRecords);
    if (!records)
        return kResultOutOfMemory;
    FillMakeProfileRecords(records.get(), referencePath, measurementPath, profilePath, transparency, negative,
                           maintainOriginalGray, whiteToL100, xyzSpace, makeDCP, writeP1MX, deltaEFormula,
                           cameraName, illuminant, prefs, transfer, progressProc, abortProc, targets, expert,
                           tempFolder, copyright, imageInfoText, jobDataText);
    return CreateScanProfile(&records->request);
}
