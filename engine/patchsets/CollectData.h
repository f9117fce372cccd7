// The engine's patch set: a counted array of patch entries with a few set-wide
// properties (device and colorimetric spaces, spectra, gamut table, K levels).
#ifndef OSTREL_ENGINE_COLLECTDATA_H
#define OSTREL_ENGINE_COLLECTDATA_H

#include <cstdint>

#include "ColorRecords.h"

class Curves;

static const int kKLevelTableSize = 100;
static const int kMaxColumnNames = 18;
static const int kColumnNameSize = 64;     // 63 characters and the NUL
static const int kGamutRows = 21;          // lightness 0, 5, ... 100 percent
static const int kGamutColumns = 51;       // hue 0, 2, ... 100 percent of the turn
static const int kGamutCells = kGamutRows * kGamutColumns;

// Flags of the general writer mSave(path, flags, comment, extra).
enum {
    kSaveSampleLoc = 0x1,
    kSaveSampleID = 0x2,
    kSaveSpectral = 0x4,
    kSaveXYZ = 0x8,
    kSaveLab = 0x10,
    kSaveRGB = 0x20,
    kSaveCMYK = 0x40,
    kSaveCMY = 0x80,
    kSaveExtraChannels = 0x100,
    kSaveLCh = 0x200,
    kSaveControl = 0x400,
    kSaveDE2000 = 0x800,
    kSaveKeywordColumns = 0x1000,
    kSaveSkipIgnored = 0x2000
};

class CollectData {
public:
    int32_t mCount;
    int32_t mMaxCount;
    uint32_t mDeviceSpace;
    int16_t mChannels;
    uint32_t mColorSpace;
    int16_t mColorChannels;
    bool mSpectral;
    G_COLOR* mEntries;          // mCount entries, array new / delete
    float* mGamut;              // kGamutCells floats or null, malloc / free
    int32_t mKLevelStart[kKLevelTableSize];
    float mKLevelValue[kKLevelTableSize];
    int16_t mKLevelGrid[kKLevelTableSize];
    int16_t mKLevelCount;
    XYZCol mWhiteXYZ;
    XYZCol mBlackXYZ;
    float mBlackL;
    int16_t mKeywordCount;
    char mColumnNames[kMaxColumnNames][kColumnNameSize];

    CollectData();
    ~CollectData();
    CollectData(const CollectData&) = delete;
    CollectData& operator=(const CollectData&) = delete;

    // Housekeeping. Allocation failures give -108 and leave the set as it was.
    void mInit();
    void mDispose();
    int mAllocate(int n);                 // n zeroed entries; releases any old array
    int mAppend(int n);                   // resize to n; new entries zeroed
    int mAppend(CollectData* other);      // append copies of other's entries
    void mDeleteEntry(int i);             // bad index: nothing happens
    int mCopy(CollectData* destination);
    int mCopy_Entry(int source, int target);

    // Colour lookups: 0, -32764 bad index, -32766 no colorimetric data.
    int mLAB_Entry(int i, LABCol* lab);
    int mXYZ_Entry(int i, XYZCol* xyz);
    int mPut_LAB_Entry(int i, LABCol lab);
    int mPut_RGB_Entry(int i, RGBCol rgb);
    int mPut_CMYK_Entry(int i, CMYKCol cmyk);

    // CGATS writers: 0, -32761 empty set, -1 write failed (no file is left behind),
    // -32756 too many spectral values, -108 out of memory.
    int mSave(const char* path, int flags, int commentNumber, const char* extraLine);
    int mSave(const char* path);          // also -32765 / -32766 for unusable data
    int mSave(const char* path, int flag);

    // Gamut table and spectral conversions.
    int mComputeGamut();
    float mOutOfGamut(RGBCol rgb);
    int mAddGamut(CollectData* other);
    int mSpectralToXYZ();
    int mSpectralToXYZ(SPECTRUM* illuminant);
    int mSpectralToXYZ(SPECTRUM* illuminant, short observer);
    int mSpectralAlign();
    int mCMYtoRGB();
    int mRGBtoCMY();
    int mLabToXYZ();
    int mXYZToLab();

    // Removal, counting and classification.
    int mDeleteIgnoredEntries();
    int mNumLC();
    int mNumBlacks();
    int mCountPatches(int* count);
    int mIsWhite(int i, bool* white);
    int mIsSingleColor(int i, bool* single, int* channel);
    int mIsSingleKColor(int i, bool* single, int* channel);
    bool mIsEqual(G_COLOR* color, int i);
    bool mExists(G_COLOR* color, int* index);
    bool mRGBexists(RGBCol rgb);
    int mRemoveDuplicates();
    int mClearSelection();
    int mAddBW_ControlPatches(int n, bool withBlack);

    // Media white and black.
    int mGetMediaWhiteBlack(XYZCol* whiteXYZ, XYZCol* blackXYZ, LABCol* whiteLab,
                            LABCol* blackLab, CMYKCol* blackDevice);
    int mNormalizeToWhite(bool averageXZ);
    int mGetBlackOffset(XYZCol* offset);
    int mExpandBlack(XYZCol black);
    int mTranslateL(Curves* curve);

    // Grids and ramps.
    int mGetKLevels();
    int mFind3DGrid(int* steps);
    int mHaveRamp(int channel, bool* have);
    int mHaveKRamp(int channel, float k, bool* have);
};

#endif // OSTREL_ENGINE_COLLECTDATA_H
