// The camera model of the matrix method: a per-channel input stage, a 3 x n
// matrix with offsets and a per-channel output stage from camera values to XYZ,
// fitted to a patch set by Powell minimisation of the colour difference.
#ifndef OSTREL_ENGINE_POWMAT_H
#define OSTREL_ENGINE_POWMAT_H

#include <cstdint>
#include <memory>

#include "ColorCorrStruct.h"
#include "ColorRecords.h"
#include "NRVec.h"
#include "RunRecords.h"

class CollectData;
class Curves;
struct CLUT;
struct CLUT_mAB;

static const int kPowMatMaxValues = 81;  // capacity of the packed parameter vector
static const int kPowMatMaxInputs = 9;   // model inputs held by the own storage
static const int kPowMatOutputs = 3;     // X, Y, Z

// Objective of the mixed criterion (half mean, half worst) plus the mean of
// the grey-balance ("GB") patches, which keeps the grey axis from tilting.
static const int kPowMatObjectiveGreyBalance = 6;

// Result codes of the model besides 0, -1 (aborted) and -108.
static const short kPowMatCountError = -50; // a vector or group that the storage cannot hold

// Parameter groups of OptimParams::flags, in packing order after the matrix rows.
enum : uint32_t {
    kFitMatrix = 0x1,            // no group of its own: the matrix alone
    kFitInOffset = 0x2,
    kFitSumOffset = 0x4,
    kFitOutOffset = 0x8,
    kFitOutOffsetCommon = 0x10,
    kFitInBiasCommon = 0x20,
    kFitInBias = 0x40,
    kFitInGainCommon = 0x80,
    kFitInGain = 0x100,
    kFitInGammaCommon = 0x200,
    kFitInGamma = 0x400,
    kFitOutBiasCommon = 0x800,
    kFitOutBias = 0x1000,
    kFitOutGainCommon = 0x2000,
    kFitOutGain = 0x4000,
    kFitOutGammaCommon = 0x8000,
    kFitOutGamma = 0x10000,
    kFitRow1ThreeColumns = 0x20000 // matrix row 1 uses only its first three columns
};

// Which parameters take part in a fit; the arrays belong to the caller.
struct OptimParams {
    short numValues;    // set by mInit: length of the packed vector
    short numChannels;  // model inputs n
    short numGroups;    // set by mInit: 3 plus one per group packed
    uint32_t flags;
    double* matrix;     // 3 rows of n, row stride n
    double* sumOffset;  // n
    double* inOffset;   // n
    double* outOffset;  // 3
    double* inBias;     // n
    double* inGain;     // n
    double* inGamma;    // n
    double* outBias;    // 3
    double* outGain;    // 3
    double* outGamma;   // 3
};

class PowMat {
public:
    double* mBestVector;        // kPowMatMaxValues doubles
    PROGRESS* mProgress;        // may be null
    int mProgressFrom;          // progress range of the current fit, out of 100
    int mProgressTo;
    int mLineSize;              // line minimisation state
    NRVec<double>* mLinePoint;
    NRVec<double>* mLineDir;
    CollectData* mData;         // the set being fitted
    float mBestMean;
    float mBestMax;
    float mBestMixed;
    float mBestWeighted;
    int mDeltaEFormula;         // 0 dE76, 1 dE94, 2 dE2000, 3 dE2000 with SL = 1
    int mObjective;             // 0 to 5, or kPowMatObjectiveGreyBalance
    double mOwnMatrix[kPowMatOutputs * kPowMatMaxInputs];
    double mOwnSumOffset[kPowMatOutputs * kPowMatMaxInputs];
    double mOwnInOffset[kPowMatMaxInputs];
    double mOwnOutOffset[kPowMatMaxInputs];
    double mOwnInBias[kPowMatMaxInputs];
    double mOwnInGain[kPowMatMaxInputs];
    double mOwnInGamma[kPowMatMaxInputs];
    double mOwnOutBias[kPowMatOutputs];
    double mOwnOutGain[kPowMatOutputs];
    double mOwnOutGamma[kPowMatOutputs];
    OptimParams mParams;        // the description in use
    FLOAT_LUT mGreyLutX;
    FLOAT_LUT mGreyLutY;
    FLOAT_LUT mGreyLutZ;
    Curves* mGreyCurve;
    ColorCorrStruct mHueCorr[kMaxColorCorrEntries];
    short mHueCorrCount;
    short mRegionCorrCount;
    transferFunction* mTransfer; // applied first in the input stage; not owned
    // The anchor patch: while set, every trial's matrix holds the model on
    // it (its inputs give exactly its XYZ).
    bool mAnchored;
    float mAnchorIn[kPowMatMaxInputs]; // device values / 255, as the fit reads them
    double mAnchorXYZ[kPowMatOutputs]; // 0..1

    // *err is 0, or -108 when the parameter buffer cannot be allocated.
    PowMat(PROGRESS* progress, short* err);
    ~PowMat();
    PowMat(const PowMat&) = delete;
    PowMat& operator=(const PowMat&) = delete;

    // Packs p's selected groups into mBestVector; 0, or kPowMatCountError
    // when the vector or a group exceeds the model's storage (nothing packed).
    short mInit(OptimParams* p);
    // Unpacks v into p's arrays; 0 or kPowMatCountError.
    short mResults(OptimParams* p, const double* v);
    short mSetVector(double* v, int ignored, int n, unsigned flags);
    int mGetVector(double* dst, int* numValues, int* n, unsigned* flags);
    void mSetIdentityMatrix();
    // Holds the model on one patch in every later fit and unpacked vector:
    // inputs in (n values, 0..1) give xyz (0..1). in null removes the anchor.
    void mSetAnchor(const float* in, int n, const double* xyz);
    // Stores t (not owned; null removes it). A record of 2 curves, or with a
    // curve count but no tables, is refused with kPowMatCountError.
    short mSetTransferFunction(transferFunction* t);

    // Model on n inputs (0..1; at most numChannels are read) into 3 outputs (0..1).
    void mExecuteTransform(short n, float* in, float* out, unsigned flags, bool cube);
    // Input stage alone, input i into output i.
    void mApplyCurves(short n, float* in, float* out, unsigned flags, bool cube);

    // Grey correction from a grey wedge (lightest patch first); 0, or a
    // patch lookup code. With makeCurve a new mGreyCurve replaces the old one.
    short mComputeGrayCorr(CollectData* wedge, bool makeCurve);
    // One hue entry per patch (at most kMaxColorCorrEntries), stored in
    // ascending fromHue; 0, or a patch lookup code.
    short mComputeColorCorr(CollectData* set);
    // Moves the worst-fitting patch's reference in target; the largest difference.
    float mCorrect(CollectData* measured, CollectData* target);

    // Lookup-table content of the model in tables the caller allocated:
    // 0, or -1 for an unsupported colour space.
    short mComputeCLUT_XYZ(CLUT_mAB* lut, uint32_t colorSpace, unsigned flags);
    short mComputeCLUT_Lab(CLUT* lut, uint32_t colorSpace, unsigned flags);
    short mComputeCLUT_Lab(CLUT_mAB* lut, uint32_t colorSpace, unsigned flags);
    short mComputeCLUT(CLUT* lut, uint32_t colorSpace, unsigned flags);

    // Fits the model to set from p's start values; 0, -1 when aborted, -32761
    // for an empty set, a lookup code when a patch has no colorimetry,
    // kPowMatCountError or -108.
    int mComputeMatrix(CollectData* set, OptimParams* p, DeltaE_Report* report, double* perPatch,
                       int perPatchCount);
    void mComputeDeltaE(DeltaE_Report* report, double* perPatch, int perPatchCount);
    double mFunc(const NRVec<double>& v);

    // Powell's direction-set method: 0, -1 when aborted, -108.
    int mPowell(NRVec<double>& p, NRMat<double>& xi, double ftol, int& iter, double& fret);
    int mLinmin(NRVec<double>& p, NRVec<double>& xi, double& fret);
    void mMnbrak(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc);
    double mBrent(double ax, double bx, double cx, double tol, double& xmin);
    double mF1dim(double x);

private:
    // Values of the objective at the latest points of one minimisation: a
    // point met again (the start of a line, the middle of its bracket, steps
    // below the precision of the vector) keeps the value it had, since the
    // objective depends on the vector alone while a minimisation runs.
    struct TrialMemo {
        static const int kPoints = 16;
        int used = 0;
        int next = 0;
        int size[kPoints];
        double value[kPoints];
        double point[kPoints][kPowMatMaxValues];
    };
    std::unique_ptr<TrialMemo> mMemo;
    // mFunc, or its value when v was met before in this minimisation.
    double mMemoFunc(const NRVec<double>& v);
    void mRemember(const NRVec<double>& v, double value);

    struct FitCache;
    // What the trials of a fit share: the fixed data of mData's patches and
    // what the last trial computed. Made again when a fit starts, and when
    // mData, the formula or the objective changes.
    std::unique_ptr<FitCache> mCache;

    // Sets matrix coefficient (i, i) of mParams so that the anchor's inputs
    // give its XYZ in output i; a row whose input i is about 0 at the anchor
    // stays.
    void mHoldAnchor();

    // The parameters of one channel's input stage before its exponent.
    struct StageTerms {
        const unsigned short* curve; // transfer curve, or null
        unsigned entries;
        bool offset, bias, gain;
        double inOffset;
        double biasFactor;
        float gainFactor;
    };
    // The parameters of the matrix, offsets and output stage.
    struct CombineTerms {
        const double* matrix;
        int stride, n;
        double sumOffsets;
        bool offset[kPowMatOutputs], bias[kPowMatOutputs], gain[kPowMatOutputs], gamma[kPowMatOutputs];
        double outOffset[kPowMatOutputs];
        double biasFactor[kPowMatOutputs];
        float gainFactor[kPowMatOutputs];
        double outGamma[kPowMatOutputs];
    };

    float mInputStage(int j, float value, unsigned flags, bool cube) const;
    StageTerms mStageTerms(int j, unsigned flags) const;
    static double StageBaseWith(const StageTerms& s, double t);
    // The input stage before its exponent, unclamped.
    double mStageBase(int j, float value, unsigned flags, bool cube) const;
    CombineTerms mCombineTerms(int n, unsigned flags) const;
    static void CombineWith(const CombineTerms& c, const float* stage, float* out);
    // Offsets and output stage of output i on its matrix sum o.
    static float OutputWith(const CombineTerms& c, int i, double o);
    // The output stage alone of output i at w, clamped to 0..1 first.
    static double OutputCurveWith(const CombineTerms& c, int i, double w);
    // Matrix, offsets and output stage on the input stages of n inputs.
    void mCombine(int n, const float* stage, float* out, unsigned flags) const;
    // false when the cache cannot be allocated.
    bool mPrepareCache(bool rebuild);
    // Input stages of the channels whose parameters the trial moved.
    void mUpdateStages();
};

#endif // OSTREL_ENGINE_POWMAT_H
