// Profile content of an ICC camera profile under construction and the ICC
// writers: the camera profile (version 2.0 lut16 / Lab, version 4.3 lutAtoB /
// XYZ), the generic Lab and XYZ profiles and the template-based lut profile.
// Tables, curves and grids hanging from the records are malloc / free blocks.
#ifndef OSTREL_ENGINE_ICC_CAMERAPROFILE_H
#define OSTREL_ENGINE_ICC_CAMERAPROFILE_H

#include <cstdint>
#include <cstdio>

#include "ColorRecords.h"

// Result codes of the writers (beside 0 and -108).
static const short kICCWriteFailed = 1;      // file cannot be created or written
static const short kICCTooManyTags = -32757; // more tags than reserved table slots
static const short kICCDoesNotFit = -32753;  // larger than the work area or the caller's buffer
static const short kICCBadContent = -32752;  // a table, curve or grid missing or of the wrong size

// Largest profile the camera-profile writer builds (its work area).
static const unsigned long kICCWorkAreaSize = 4000000;
// Longest 'targ', 'Exif', 'wofl' or copyright text put into a profile; longer
// texts are cut.
static const unsigned long kICCMaxEmbeddedText = 1000000;

static const int kProfDescriptionSize = 256;
static const int kMaxCLUTChannels = 8;

// One lut8 ('mft1') or lut16 ('mft2') table.
struct CLUT {
    uint32_t type;       // 'mft1' or 'mft2'
    int16_t reserved[2]; // copied, not read
    int16_t inputChannels;
    int16_t outputChannels;
    int16_t inputTableBytes; // 256 in a lut8, 2 x entries in a lut16
    int16_t outputTableBytes;
    int16_t gridPoints;  // per input dimension
    void** inputTables;  // inputChannels tables
    void** outputTables; // outputChannels tables
    void* clutData;      // last input fastest, outputChannels values a point
    uint32_t clutBytes;
    int32_t matrix[9]; // copied; the writer writes the identity
    uint8_t spareFlag;
    uint32_t spareWords[2];
    uint8_t present; // wanted and allocated
};

// One lutAtoB ('mAB ') table.
struct CLUT_mAB {
    int16_t inputChannels;
    int16_t outputChannels;
    int16_t aCurveBytes; // bytes of each A curve (2 x entries)
    int16_t bCurveBytes; // bytes of each B and each M curve
    int16_t gridPoints;
    uint16_t** bCurves; // outputChannels curves
    uint16_t** mCurves; // outputChannels curves
    uint16_t** aCurves; // inputChannels curves
    uint16_t* clutData; // last input fastest, outputChannels values a point
    uint32_t clutBytes;
    float matrix[9]; // row by row
    float offset[3];
    uint8_t present; // wanted (a2b0Mab: A2B0 is a lutAtoB)
};

// A profile under construction. Callers zero the record before use; it owns
// every table, curve and grid that hangs from it.
struct PROF_STRUCTURE {
    char description[kProfDescriptionSize]; // NUL-ended
    uint32_t profileClass;                  // 'scnr'
    uint32_t colorSpace;                    // 'RGB ', 'CMY ', 'CMYK', 'Lab ', '3CLR'..'8CLR'
    uint32_t pcs;                           // 'Lab ' or 'XYZ '
    int16_t spareShort;
    uint32_t deviceAttributes[2];
    XYZCol minimumBlack;
    uint32_t trcCount[3];
    uint16_t* trc[3];  // a one-entry curve holds gamma x 1000
    XYZCol mediaWhite; // 0..1 scale (Y of white 1.0)
    XYZCol mediaBlack;
    XYZCol colorant[3]; // red, green, blue
    float matrix[9];    // 'P1MX', row by row
    uint8_t spareFlag;
    CLUT_mAB a2b0Mab;
    CLUT_mAB a2b1Mab;
    CLUT a2b0;
    CLUT b2a0;
    CLUT a2b1;
    CLUT b2a1;
    CLUT a2b2;
    CLUT b2a2;
    CLUT gamut;
    CLUT preview[3];
    int16_t spareShorts[4];
    uint32_t spareWords[5]; // the first two preset to 65535
    char* targetText;       // 'targ' text, owned
    char* spareTexts[2];
    uint32_t spareWord;
};

// The platform's make-and-model words ('mmod').
struct CameraMakeAndModel {
    uint32_t manufacturer;
    uint32_t model;
    uint32_t serialNumber;
    uint32_t manufactureDate;
};

// Completes a PROF_STRUCTURE, obtains its tables and writes it. The caller
// owns the record; the object releases the record's tables in mDispose.
class ICC_CamProf_DATA {
public:
    PROF_STRUCTURE* profile;
    CameraMakeAndModel makeAndModel;

    ICC_CamProf_DATA();
    // mInit (false) and mAllocate; error receives mAllocate's code.
    ICC_CamProf_DATA(PROF_STRUCTURE* profile, short* error);
    ICC_CamProf_DATA(PROF_STRUCTURE* profile, short* error, bool fullXyzGrid);
    // prepared: the record is used as it is and error is not touched.
    ICC_CamProf_DATA(PROF_STRUCTURE* profile, bool prepared, short* error);
    ~ICC_CamProf_DATA();
    ICC_CamProf_DATA(const ICC_CamProf_DATA&) = delete;
    ICC_CamProf_DATA& operator=(const ICC_CamProf_DATA&) = delete;

    void mInit(bool fullXyzGrid);
    short mAllocate(); // 0 or -108
    void mDispose();

    void mHasA2B0_Tbl(bool on);
    void mHasA2B1_Tbl(bool on);
    void mHasA2B2_Tbl(bool on);
    void mSetMakeAndModel(const CameraMakeAndModel& makeAndModel);
    // Reads a whole file into targetText: 0 (also when the file cannot be
    // opened or sized), -108, -1 short read.
    short mSetTarget(const char* path);
    // The quick profile's lutAtoB: halved matrix, identity grid, gamma A
    // curves. 0, or -1 for a colour space other than 'RGB '.
    short mSetCLUT_XYZ(CLUT_mAB* content, uint32_t colorSpace);

    // Writes the profile to path (a bare name goes to the camera-profile
    // folder; a temporary file is renamed over the target on success) or,
    // with a buffer, into it; *bufferLength holds the capacity on entry and
    // the size on success. 0, kICCWriteFailed, -108, kICCTooManyTags,
    // kICCDoesNotFit, kICCBadContent.
    short mWriteProfile(const char* path, uint32_t creator, const char* copyright,
        const char* imageInfoText, const char* jobDataText, bool matrixOnly, bool writeP1MX,
        bool version4, unsigned char* buffer, unsigned long* bufferLength);
};

// Deep copy of one CLUT into a destination without tables: 0 or -108.
short CopyCLUT(const CLUT* source, CLUT* destination);

// Tag builders: write one tag's data at destination and give its counted size
// (rounded up to 4). A null destination only measures.
void CreateMluc(const char* text, unsigned char* destination, uint32_t* size);
void CreateXYZ(const XYZCol& xyz, unsigned char* destination, uint32_t* size);
void CreateTRC(unsigned char* destination, uint32_t count, const uint16_t* table, uint32_t* size);
void CreateCLUT_mAB(const CLUT_mAB* content, unsigned char* destination, uint32_t* size);
void CreateCLUT(const CLUT* content, unsigned char* destination, uint32_t* size);

// Byte order.
uint16_t FlipShort(uint16_t value);
uint32_t FlipLong(uint32_t value);
float FlipFloat(float value);
void FlipBuffer(void* buffer, unsigned long byteCount, int elementSize);
void LittleEndian2BigEndian(unsigned char* bytes, int length); // at most 20 bytes

// Generic identity profiles into an open file (the caller closes it; a file
// from Create_ICC_File is marked discarded on failure): 0,
// kICCWriteFailed, -108. The name is cut to 31 and the copyright to 79
// characters.
short ICC_Write_NullProfile(
    FILE* file, const char* profileName, const XYZCol& white, const char* copyright);
short ICC_Write_NullXYZProfile(
    FILE* file, const char* profileName, const XYZCol& white, const char* copyright);

// Template-based version 2.0 lut profile of the polynomial method. Not
// reentrant (process-wide templates). The description is cut to 177
// characters. toFile: 0, kICCWriteFailed, -108, kICCBadContent; toBuf stops
// before the first piece that does not fit and returns 0 (-108 and
// kICCBadContent as toFile).
short ICC_Write_Scanner_CLUT_toFile(FILE* file, PROF_STRUCTURE* profile, const char* copyright,
    const char* imageInfoText, const char* jobDataText);
short ICC_Write_Scanner_CLUT_toBuf(unsigned char* buffer, unsigned long capacity,
    PROF_STRUCTURE* profile, const char* copyright, const char* imageInfoText,
    const char* jobDataText);
unsigned long ICC_GetSize_Scanner_CLUT(const PROF_STRUCTURE* profile, const char* copyright,
    const char* imageInfoText, const char* jobDataText);
unsigned long ICC_GetSize_dynamicalPart(const PROF_STRUCTURE* profile, const char* copyright,
    const char* imageInfoText, const char* jobDataText);
unsigned long ICC_GetSize_dynamicalText(const char* text); // 12 for no text
// As ICC_CamProf_DATA::mSetTarget.
short ICC_Set_Scanner_Target(PROF_STRUCTURE* profile, const char* path);
// Three s15Fixed16Number at offset of a byte block.
void set_XYZ(unsigned char* buffer, unsigned long offset, const XYZCol& xyz);

#endif // OSTREL_ENGINE_ICC_CAMERAPROFILE_H
