/*
 * Holds a set of colour patches in one array and gives checked access to single entries.
 * Allocating, resizing, joining and copying build the new array first and then release the old
 * one, so running out of memory there loses nothing. Colour lookups let mSpectral, mDeviceSpace
 * and mColorSpace decide whether the stored XYZ or Lab is returned or one is converted into the
 * other. Those fields must therefore describe the data before colours are read.
 */
#include "CollectData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ColorConversions.h"
#include "Spectral.h"

namespace {

const XYZCol kUnsetXYZ = {-1.0f, -1.0f, -1.0f};

bool isLabOrXYZ(uint32_t space)
{
    return space == kSpaceLab || space == kSpaceXYZ;
}

// A zero-filled array of n entries, or null when there is no memory.
G_COLOR* newEntries(int n)
{
    // The nothrow form returns null instead of throwing, which lets the callers report
    // kResultOutOfMemory.
    return new (std::nothrow) G_COLOR[size_t(n)]();
}

} // namespace

CollectData::CollectData()
    : mEntries(nullptr), mGamut(nullptr)
{
    // mInit does not touch the K level tables, the keyword count or the column names, so they are
    // cleared here.
    mInit();
    std::memset(mKLevelStart, 0, sizeof(mKLevelStart));
    std::memset(mKLevelValue, 0, sizeof(mKLevelValue));
    std::memset(mKLevelGrid, 0, sizeof(mKLevelGrid));
    mKLevelCount = 0;
    mKeywordCount = 0;
    std::memset(mColumnNames, 0, sizeof(mColumnNames));
}

CollectData::~CollectData()
{
    mDispose();
}

// Overwrites both array pointers without freeing them, so on a set in use mDispose must come
// first.
void CollectData::mInit()
{
    mCount = 0;
    mMaxCount = 0;
    mDeviceSpace = kSpaceNone;
    mColorSpace = kSpaceNone;
    mChannels = 0;
    mColorChannels = 0;
    mSpectral = false;
    mEntries = nullptr;
    mGamut = nullptr;
    mWhiteXYZ = kUnsetXYZ;
    mBlackXYZ = kUnsetXYZ;
    mBlackL = -1.0f;
}

// Nulls both pointers, so a second call does no harm. mCount keeps its value, and a caller that
// goes on using the set must replace it together with the array, as mCopy does.
void CollectData::mDispose()
{
    delete[] mEntries;
    mEntries = nullptr;
    std::free(mGamut);
    mGamut = nullptr;
}

int CollectData::mAllocate(int n)
{
    if (n < 0)
        return kResultBadIndex;
    G_COLOR* entries = nullptr;
    // An empty set is held as a null array.
    if (n > 0) {
        entries = newEntries(n);
        if (!entries)
            return kResultOutOfMemory;
    }
    delete[] mEntries;
    mEntries = entries;
    mCount = n;
    return kResultOK;
}

// n is the new total and not the number to add: on a set of 3, mAppend(5) adds two entries and
// mAppend(2) drops the last one.
int CollectData::mAppend(int n)
{
    if (n < 0)
        return kResultBadIndex;
    G_COLOR* entries = nullptr;
    if (n > 0) {
        entries = newEntries(n);
        if (!entries)
            return kResultOutOfMemory;
    }
    const int kept = std::min(n, mCount);
    if (kept > 0)
        std::copy(mEntries, mEntries + kept, entries);
    // New entries take over the wavelength range of the first one, so a set with one common
    // geometry keeps it.
    if (mSpectral && mCount > 0) {
        const SPECTRUM& first = mEntries[0].spectrum;
        for (int i = mCount; i < n; ++i) {
            entries[i].spectrum.start = first.start;
            entries[i].spectrum.end = first.end;
            entries[i].spectrum.step = first.step;
        }
    }
    delete[] mEntries;
    mEntries = entries;
    mCount = n;
    return kResultOK;
}

int CollectData::mAppend(CollectData* other)
{
    if (!other || other == this || other->mCount <= 0)
        return kResultOK;
    const int oldCount = mCount;
    // Summed in 64 bits so that the limit can be tested before the count is narrowed to int.
    const int64_t total = int64_t(oldCount) + other->mCount;
    if (total > INT32_MAX)
        return kResultOutOfMemory;
    G_COLOR* entries = newEntries(int(total));
    if (!entries)
        return kResultOutOfMemory;
    if (oldCount > 0)
        std::copy(mEntries, mEntries + oldCount, entries);
    std::copy(other->mEntries, other->mEntries + other->mCount, entries + oldCount);
    // One part without spectra makes the joined set non-spectral. Otherwise the added spectra are
    // brought to the geometry of the first entry.
    if (mSpectral && !other->mSpectral)
        mSpectral = false;
    if (mSpectral) {
        const SPECTRUM& first = entries[0].spectrum;
        for (int64_t i = oldCount; i < total; ++i)
            Spectral2Spectral(&entries[i].spectrum, short(first.start), short(first.end),
                              short(first.step));
    }
    delete[] mEntries;
    mEntries = entries;
    mCount = int(total);
    return kResultOK;
}

void CollectData::mDeleteEntry(int i)
{
    if (i < 0 || i >= mCount)
        return;
    // Later entries move down one place, so an index above i now refers to a different patch. The
    // array is not reallocated.
    std::copy(mEntries + i + 1, mEntries + mCount, mEntries + i);
    --mCount;
}

int CollectData::mCopy(CollectData* destination)
{
    if (!destination || destination == this)
        return kResultOK;
    G_COLOR* entries = nullptr;
    if (mCount > 0) {
        entries = newEntries(mCount);
        if (!entries)
            return kResultOutOfMemory;
        std::copy(mEntries, mEntries + mCount, entries);
    }
    destination->mDispose();
    destination->mEntries = entries;
    destination->mCount = mCount;
    destination->mDeviceSpace = mDeviceSpace;
    destination->mColorSpace = mColorSpace;
    destination->mChannels = mChannels;
    destination->mColorChannels = mColorChannels;
    destination->mSpectral = mSpectral;
    std::memcpy(destination->mKLevelStart, mKLevelStart, sizeof(mKLevelStart));
    std::memcpy(destination->mKLevelValue, mKLevelValue, sizeof(mKLevelValue));
    std::memcpy(destination->mKLevelGrid, mKLevelGrid, sizeof(mKLevelGrid));
    destination->mKLevelCount = mKLevelCount;
    destination->mWhiteXYZ = mWhiteXYZ;
    destination->mBlackXYZ = mBlackXYZ;
    destination->mBlackL = mBlackL;
    // The gamut table is rebuilt from the copied device values. An error from this step is
    // returned after the rest has been copied.
    if (mGamut)
        return destination->mComputeGamut();
    return kResultOK;
}

int CollectData::mCopy_Entry(int source, int target)
{
    if (source < 0 || source >= mCount || target < 0 || target >= mCount)
        return kResultBadIndex;
    mEntries[target] = mEntries[source];
    return kResultOK;
}

int CollectData::mLAB_Entry(int i, LABCol* lab)
{
    if (i < 0 || i >= mCount)
        return kResultBadIndex;
    G_COLOR& e = mEntries[i];
    // A spectral set is tested first and its Lab is returned as stored, so it must have been
    // computed from the spectra before.
    if (mSpectral || mDeviceSpace == kSpaceLab) {
        *lab = e.Lab;
    } else if (mDeviceSpace == kSpaceXYZ) {
        XYZ2Lab(&e.XYZ, lab);
    } else if (mColorSpace == kSpaceLab) {
        *lab = e.Lab;
    } else if (mColorSpace == kSpaceXYZ) {
        XYZ2Lab(&e.XYZ, lab);
    } else {
        return kResultNoColorimetry;
    }
    return kResultOK;
}

int CollectData::mXYZ_Entry(int i, XYZCol* xyz)
{
    if (i < 0 || i >= mCount)
        return kResultBadIndex;
    G_COLOR& e = mEntries[i];
    if (mSpectral || mDeviceSpace == kSpaceXYZ)
        *xyz = e.XYZ;
    else if (mDeviceSpace == kSpaceLab || mColorSpace == kSpaceLab)
        Lab2XYZ(&e.Lab, xyz);
    else if (mColorSpace == kSpaceXYZ)
        *xyz = e.XYZ;
    else
        return kResultNoColorimetry;
    return kResultOK;
}

int CollectData::mPut_LAB_Entry(int i, LABCol lab)
{
    if (i < 0 || i >= mCount)
        return kResultBadIndex;
    if (!mSpectral && !isLabOrXYZ(mDeviceSpace) && !isLabOrXYZ(mColorSpace))
        return kResultNoColorimetry;
    G_COLOR& e = mEntries[i];
    // Both forms are stored so that later lookups agree, whichever one the spaces select.
    e.Lab = lab;
    Lab2XYZ(&lab, &e.XYZ);
    return kResultOK;
}

int CollectData::mPut_RGB_Entry(int i, RGBCol rgb)
{
    if (i < 0 || i >= mCount)
        return kResultBadIndex;
    float* d = mEntries[i].device;
    d[0] = rgb.R;
    d[1] = rgb.G;
    d[2] = rgb.B;
    // RGB has no fourth channel. Since -1 is not above 0, mIsWhite and mIsSingleColor take it as
    // no ink.
    d[3] = -1.0f;
    return kResultOK;
}

int CollectData::mPut_CMYK_Entry(int i, CMYKCol cmyk)
{
    if (i < 0 || i >= mCount)
        return kResultBadIndex;
    float* d = mEntries[i].device;
    d[0] = cmyk.C;
    d[1] = cmyk.M;
    d[2] = cmyk.Y;
    d[3] = cmyk.K;
    return kResultOK;
}
