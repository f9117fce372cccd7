// The polynomial colour model: device values to XYZ by a polynomial without a
// constant term in the linearised channels, fitted by least squares.
#ifndef OSTREL_ENGINE_POLYDATA_H
#define OSTREL_ENGINE_POLYDATA_H

#include <cstdint>

#include "ColorCorrStruct.h"
#include "ColorRecords.h"
#include "GamutMap.h"
#include "MatrixToolkit.h"
#include "RunRecords.h"

class CollectData;
class Curves;
struct CLUT;

static const int kPolyExponents = 8;
// A spectral fit with a reference set that carries no spectra.
static const short kPolyNotSpectral = -32756;
// Synthetic points without an alternative transform.
static const short kPolyNoAltTransform = -32762;

// Linearisation of the device values before the terms are formed.
enum PolyGammaType { kPolyGammaPower = 0, kPolyGammaBias = 1, kPolyGammaGain = 2 };

class PolyData {
public:
    short mDegree;
    int mReserved;
    short mChannels;
    int mNumTerms;
    int mAllocTerms;
    int mGammaType;
    VECTOR* mTerms;             // terms of the last colour; singular values in an inversion
    MATRIX* mWork1;
    MATRIX* mWork2;
    MATRIX* mWork3;
    MATRIX* mWork4;
    VECTOR* mWorkVector;
    MATRIX* mTransform;         // rows 0..2: X, Y, Z over the terms
    float mGamma[kPolyExponents];
    FLOAT_LUT mGrayCorrection[3];
    MATRIX* mAltTransform;      // rows 0 = not set
    float mAltGamma[kPolyExponents];
    ColorCorrTable mColorCorrection;
    FLOAT_LUT mAltGrayCorrection[3];
    GamutMAP mGamutMap;
    MATRIX* mInverseTransform;  // rows 0 = not set
    float mInverseGamma[kPolyExponents];
    uint8_t mNeutralAxis;

    // *err: 0 or -108 (the object must then be deleted unused).
    PolyData(short degree, short* err);
    PolyData(short degree, short channels, short* err);
    ~PolyData();
    PolyData(const PolyData&) = delete;
    PolyData& operator=(const PolyData&) = delete;

    short mInit();
    void mDispose();

    // Least-squares fit of device to reference (both with the reference's
    // count, in the same order). 0, -108, -32759, a patch lookup code,
    // -32767 when the device set holds fewer patches, or kMatrixSizeError
    // for a model of fewer than three terms or more patches than a matrix holds.
    short mComputePoly(CollectData* device, CollectData* reference, float* exponents,
                       DeltaE_Report* report, int deltaEType, bool withInverse);
    short mComputePoly(CollectData* device, CollectData* reference, Curves** curves,
                       DeltaE_Report* report, int deltaEType, bool withInverse);
    void mSetGammaType(int type);
    // Copies m (with its counts) into mTransform; kMatrixSizeError when it does not fit.
    short mSetTransform(MATRIX* m, float* exponents);
    void mExecuteTransform(RGBCol* device, XYZCol* xyz, float* exponents);
    void mSetGrayCorrection(FLOAT_LUT* tables);
    int mAddAlt(MATRIX* alt, float* exponents, ColorCorrTable* correction, FLOAT_LUT* tables,
                MATRIX* inverse);

    // Lab grid of a lut16 (R slowest, B fastest; gridPoints per axis in steps
    // of 256 / (gridPoints - 1)). 0; -32765 for a colour space the form does
    // not take; kResultBadIndex when the grid block cannot hold the grid.
    // Main form: grey correction, blend with the alternative transform, neutral axis.
    short mComputeCLUT(CollectData* device, CLUT* lut, float* exponents, uint32_t colorSpace);
    // Plain form: fixed layout only; 'RGB ' or a four-dimensional 'CMYK' grid.
    short mComputeCLUT(CLUT* lut, float* exponents, uint32_t colorSpace);
    // Gamut-warning form: nodes outside the alternative transform's range are marked.
    short mComputeCLUT(CollectData* device, CLUT* lut, float* exponents, uint32_t colorSpace, bool flag);
    // Nodes beyond the gamut map's boundary are moved onto it first; -1 without a map.
    short myComputeCLUT(CollectData* device, CLUT* lut, float* exponents, uint32_t colorSpace);

    // Spectral model: rows 0..B-1 of mTransform predict the B band values / 100
    // of the reference set's spectra. 0; -32756 when the reference set is not
    // spectral; kMatrixSizeError for fewer terms than bands or an unusable
    // band count; -108; -32759; a patch lookup code.
    short mComputePolySpectral(CollectData* device, CollectData* reference, float* exponents,
                               DeltaE_Report* report, int deltaEType, bool withInverse);
    // Device colours (0..255) to spectra in percent (0..200) over the range
    // of spectra[0]. 0 or -108.
    short mRGB2Spectral(RGBCol* colours, SPECTRUM* spectra, long count, float* exponents);
    short mMulti2Spectral(MCCol* colours, SPECTRUM* spectra, long count, float* exponents);
    // Spectral grid (one 16-bit value per band and node) and Lab grid through
    // the predicted spectra; spectrum is the template whose range is used
    // (its values are overwritten). 0; -32765 for a space other than 'RGB ';
    // kResultBadIndex when the grid block cannot hold the grid.
    short mComputeSpectralCLUT(SPECTRUM* spectrum, CLUT* lut, float* exponents, uint32_t colorSpace, bool flag);
    short mComputeCLUTSpectral(SPECTRUM* spectrum, CLUT* lut, float* exponents, uint32_t colorSpace, bool flag);
    // Matrix files ("PolyMatrix" text). A bare file name goes to the private
    // work folder. 0, or -1 when the file cannot be written.
    short mWriteMatrix(MATRIX* m, const char* path);
    // One spectral patch per column (5 nm steps from the spectrum's start,
    // one sample per row), written by the patch-set writer: its codes.
    short mWriteMatrix(SPECTRUM* spectrum, MATRIX* m, const char* path);
    // Replaces *m (released) by the matrix read. 0; -1 for a file that cannot
    // be read, is larger than 255,999 bytes, has no or a short data part;
    // -108.
    short mReadMatrix(MATRIX** m, const char* path);

    // Gamut exploration in CIELAB through the XYZ-to-device direction.
    // Lab of (L*, chroma, hue in degrees) and its device colour through
    // mInverseTransform; *outside = 1 when a channel left 0..1.
    void LCH2RGB(float L, float chroma, float hue, LABCol* lab, RGBCol* rgb, float* outside);
    // Hull of 101 lightness rows by 360 hues (boundary chroma in steps of
    // 0.2 up to 128) into mGamutMap, written to path (a bare name or null:
    // "ScannerHull.txt" in the private work folder). The writer's result; -1
    // without an inverse transform; -2 when the map cannot be allocated.
    short mCreateHull(bool flag, const char* path = nullptr);
    // Direction (+1 or -1) and end lightness of a search along lightness
    // towards growing chroma from the hull cell at L*, hue; false when the
    // hull gives no such direction.
    bool mGetHullSearchDir(float* direction, float hue, float L, float* endL);
    // Boundary chroma (0..128 in steps of 1) of every cell of a caller's map
    // through mTransform. 0; -32765 for a space other than 'RGB '; -32761
    // without entries or with fewer than two rows or columns.
    short mComputeGamutMap(GamutMAP* map, uint32_t colorSpace);
    // Lab-to-device grids (L* slowest) through the hue-wise compression of
    // the gamut boundary; 16-bit, or 8-bit for an 'mft1' table. 0; -32765;
    // -108; kResultBadIndex when the grid block cannot hold the grid.
    short mComputeGamutMap(CLUT* lut, uint32_t colorSpace);
    short mComputeGamutMap(CLUT* lut, XYZCol* white, uint32_t colorSpace);
    // The six-entry compression table of the boundary at 30, 90, 140, 200,
    // 290 and 340 degrees. 0; -32765; -108.
    short mComputeGamutMapping(uint32_t colorSpace, ColorCorrTable* table);
    // One hue entry per primary patch (at most kMaxColorCorrEntries) moving
    // the model's colour to the patch's reference. 0; -32765.
    short mComputeGamutMapping(uint32_t colorSpace, CollectData* primaries, ColorCorrTable* table);
    // Synthetic patches from the alternative transform: grid nodes outside
    // the device set's gamut, or the devices of a points set. 0; -32765 for a
    // space other than 'RGB '; -32762 without an alternative transform; a
    // patch-set append code (the sets then partly extended).
    short mAddPoints(CollectData* device, CollectData* reference, float* exponents, uint32_t colorSpace);
    short mAddSpecificPoints(CollectData* device, CollectData* points, CollectData* reference, float* exponents,
                             uint32_t colorSpace);

    MATRIX* mMatrixAllocate(short rows, short cols, short* err);
    void mMatrixDispose(MATRIX* m);
    VECTOR* mVectorAllocate(short count, short* err);
    void mVectorDispose(VECTOR* v);
    // Inverts a square matrix in place through the object's work storage;
    // 0, -32759, or kMatrixSizeError when it exceeds the term count.
    short mGetInverseMatrix(MATRIX* m);

private:
    short mFit(CollectData* device, CollectData* reference, float* exponents, Curves** curves,
               DeltaE_Report* report, int deltaEType, bool withInverse);
};

// Number of monomials of degree 1..d in n variables.
int PolyTermCount(short channels, short degree);

// Rows n..T-1 of every column from rows 0..n-1, generic layout.
void GenerateDMatrix(MATRIX* m, short channels, short degree);
// Fixed layout: rows 4..32 for 'CMYK', rows 3..54 for any other code (as far
// as the matrix has rows).
void GenerateDMatrix(MATRIX* m, uint32_t colorSpace);
void ApplyGamma(MATRIX* src, MATRIX* dst, float* exponents, short channels, short degree);
void ApplyGamma(MATRIX* src, MATRIX* dst, float* exponents, uint32_t colorSpace);
void ApplyBiasGain(MATRIX* src, MATRIX* dst, float* params, short channels, short degree, int type);
void ApplyLUTs(MATRIX* src, MATRIX* dst, Curves** curves, short channels, short degree);

// Three-channel evaluations: device 0..1 in, XYZ 0..1 out (negatives become
// 0). rows are the coefficient rows, terms a work array of the term count.
void ExecuteTransform(short degree, RGBCol* device, XYZCol* xyz, double** rows, double* terms,
                      float* exponents);
void ExecuteTransform(RGBCol* device, XYZCol* xyz, double** rows, double* terms, float* exponents,
                      short termCount);
// As above; *outOfRange = 1 when X, Y or Z left 0..1, else 0.
void ExecuteTransform(RGBCol* device, XYZCol* xyz, double** rows, double* terms, float* exponents,
                      short termCount, float* outOfRange);

// XYZ (0..1) to device: the fixed-layout terms of X, Y, Z over the
// coefficient rows; *outOfRange = 1 when R, G or B left 0..1. Output curve:
// exponents[0] <= 0 clamps to 0..1 and applies the CIE lightness function
// (scaled to 0..1), else sign(v) |v|^exponent per channel.
void ExecuteTransform(XYZCol* xyz, RGBCol* device, double** rows, double* terms, float* exponents,
                      short termCount, float* outOfRange);

// Gamut map text file; a bare name goes to the private work folder. 0, or
// -1 without entries or when the file cannot be written.
short WriteGamutMap(const char* path, GamutMAP* map);
// Cell of the nearest whole lightness and hue.
int getHullIndex(float L, int hueCount, float hue);
// Clears *found; at or past the limit in the direction sets it and returns
// false, otherwise returns keep.
bool myKeepLooking(bool keep, long direction, float value, float limit, bool* found);

// Colour difference of kind 0 (1976), 1 (1994), 2 (2000) or 3 (2000, SL = 1).
float deltaE_T(LABCol first, LABCol second, int type);

#endif // OSTREL_ENGINE_POLYDATA_H
