/*
 * Fits a colour model with six device inputs, two triples per patch, to XYZ readings, and packs
 * the fitted parameters into a vector that a separate matcher can evaluate. The fit gathers the
 * patches that are not excluded, takes a starting matrix from a linear fit on the first triple,
 * then runs three fits on one model. The matcher rebuilds a model from the vector, its channel
 * count and its flags, which must be passed on together. The fit holds the engine lock throughout
 * because its callbacks sit in shared slots. A loader fills arrays of the same layout from two
 * files.
 */
#include "MultiChannelProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "CgatsReader.h"
#include "CollectData.h"
#include "ColorConversions.h"
#include "EngineLock.h"
#include "PolyData.h"
#include "WorkFiles.h"

namespace {

const int kChannels = 6;
const uint32_t kFlagsFirst = kFitMatrix | kFitRow1ThreeColumns;                                 // 0x20001
const uint32_t kFlagsLater = kFitMatrix | kFitInBiasCommon | kFitInGainCommon | kFitRow1ThreeColumns; // 0x200a1
// Neighbouring entries bound one fit's share of the progress: the second fit runs from 25 to 60.
const int kFitProgress[4] = {0, 25, 60, 100};
const int kLastFormula = 2;   // CIEDE2000
const int kLastObjective = 4; // mixed, control and black patches

// Start values of the matrix model.
const double kStartOffset = -0.05;
const double kStartBiasGain = 0.5;
const double kStartGamma = 1.0;
const double kStartExtraColumns = 0.1;

const char kTestDevicesFile[] = "test.pix";
const char kTestColoursFile[] = "test.cie";

// After clearing the record, marks what has no value with numbers outside the normal range: -1 for
// grid steps and for device channels past the sixth, and negative LCh. The index is the caller's
// patch number, not the position in the fit set.
void InitEntry(G_COLOR& e, int index)
{
    std::memset(&e, 0, sizeof e);
    std::snprintf(e.name, kPatchNameSize, "%d", index);
    e.sampleID = index;
    for (int k = 0; k < kGridStepsCount; ++k)
        e.gridSteps[k] = -1;
    for (int k = 0; k < kMaxDeviceChannels; ++k)
        e.device[k] = k < kChannels ? 0.0f : -1.0f;
    e.LCh = LCHCol{-1.0f, -999.0f, -999.0f};
    std::strcpy(e.control, "I");
}

// Parameter arrays of a six-input model.
struct Arrays {
    double matrix[3 * kChannels];
    double sumOffset[kChannels];
    double inOffset[kChannels];
    double outOffset[3];
    double inBias[kChannels];
    double inGain[kChannels];
    double inGamma[kChannels];
    double outBias[3];
    double outGain[3];
    double outGamma[3];
};

// p only points into a, so a must live as long as p is used. The poly model must have at least a 3
// x 3 transform.
void StartValues(const PolyData& poly, Arrays* a, OptimParams* p)
{
    // Columns 0 to 2 take the linear fit of the first triple. Columns 3 to 5 belong to the second
    // triple and start at 0.1 in rows 0 and 2, and at 0 in row 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < kChannels; ++c)
            a->matrix[r * kChannels + c] =
                c < 3 ? poly.mTransform->data[r][c] : (r == 1 ? 0.0 : kStartExtraColumns);
    std::fill(a->sumOffset, a->sumOffset + kChannels, kStartOffset);
    std::fill(a->inOffset, a->inOffset + kChannels, kStartOffset);
    std::fill(a->outOffset, a->outOffset + 3, kStartOffset);
    std::fill(a->inBias, a->inBias + kChannels, kStartBiasGain);
    std::fill(a->inGain, a->inGain + kChannels, kStartBiasGain);
    std::fill(a->inGamma, a->inGamma + kChannels, kStartGamma);
    std::fill(a->outBias, a->outBias + 3, kStartBiasGain);
    std::fill(a->outGain, a->outGain + 3, kStartBiasGain);
    std::fill(a->outGamma, a->outGamma + 3, kStartGamma);
    // Must come before the pointers are set, or it would wipe them.
    std::memset(p, 0, sizeof *p);
    p->numChannels = kChannels;
    p->matrix = a->matrix;
    p->sumOffset = a->sumOffset;
    p->inOffset = a->inOffset;
    p->outOffset = a->outOffset;
    p->inBias = a->inBias;
    p->inGain = a->inGain;
    p->inGamma = a->inGamma;
    p->outBias = a->outBias;
    p->outGain = a->outGain;
    p->outGamma = a->outGamma;
}

// Clears the quick profile's callback slots when the fit ends.
struct CallbackSlots {
    // Tying the slots to an object clears them on each return path, errors included, so the
    // caller's pointers do not outlast the call.
    CallbackSlots(void* userData, QuickProgressProcPtr progress, QuickAbortProcPtr abort)
    {
        SetQuickProfileCallbacks(userData, progress, abort);
    }
    ~CallbackSlots() { SetQuickProfileCallbacks(nullptr, nullptr, nullptr); }
};

// Lets the caller pass null for a result it does not want.
void Put(double* out, double value)
{
    if (out)
        *out = value;
}

} // namespace

// first, second and xyz hold three values per patch. exclude, control and the difference outputs
// may be null; without exclude every patch is used. Once the arguments are accepted, *profile is
// null on any failure, and on success it receives a calloc'd record that the caller owns.
int CreateInputProfile(MultiChannelCameraProfile** profile, int n, bool* exclude, char* control, double* first,
                       double* second, double* xyz, double* perPatchDE, double* maxDE, double* meanDE,
                       double* controlMeanDE, double* blackMeanDE, void* userData, QuickProgressProcPtr progressProc,
                       QuickAbortProcPtr abortProc)
{
    if (n <= 0 || !first || !second || !xyz || !profile)
        return kResultEmptyOrNotSpectral;
    *profile = nullptr;
    // The callback slots are the quick profile's: never beside it or a full run.
    std::unique_lock<std::mutex> lock(EngineMutex(), std::try_to_lock);
    // A held lock gives an immediate result; the call does not wait for the other run.
    if (!lock.owns_lock())
        return kEngineBusy;
    // Declared after the lock, so it is destroyed first and the slots are cleared while the lock
    // is still held.
    CallbackSlots slots(userData, progressProc, abortProc);
    PROGRESS progress = {CreateInputProfileProgressProc, CreateInputProfileAbortProc, 0, 100, 100};

    // The patches taken into the fit, and where each came from.
    std::unique_ptr<int[]> source(new (std::nothrow) int[size_t(n)]);
    std::unique_ptr<CollectData> set(new (std::nothrow) CollectData());
    if (!source || !set)
        return kResultOutOfMemory;
    // source maps a position in the fit to the caller's patch: with n = 4 and patch 1 excluded it
    // holds 0, 2, 3.
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (!exclude || !exclude[i])
            source[count++] = i;
    int err = set->mAllocate(count);
    if (err != 0)
        return err;
    set->mDeviceSpace = kSpaceRGB;
    set->mChannels = kChannels;
    set->mColorSpace = kSpaceLab;
    set->mColorChannels = 3;
    for (int k = 0; k < count; ++k) {
        const int i = source[k];
        G_COLOR& e = set->mEntries[k];
        InitEntry(e, i);
        // control has three characters per patch and no terminator, so the fourth place of code
        // supplies it. Patch 2 is read from control[6] to control[8], ending early at a zero.
        // Without control each patch is coded N.
        char code[4] = "N";
        if (control) {
            std::memset(code, 0, sizeof code);
            for (int c = 0; c < 3 && control[3 * i + c]; ++c)
                code[c] = control[3 * i + c];
        }
        std::strcpy(e.control, code);
        // The first triple goes to channels 0 to 2 and the second to 3 to 5. DoMatch fills its
        // input in this order, so the two must change together.
        for (int c = 0; c < 3; ++c) {
            e.device[c] = float(first[3 * i + c]);
            e.device[3 + c] = float(second[3 * i + c]);
        }
        e.XYZ = XYZCol{float(xyz[3 * i]), float(xyz[3 * i + 1]), float(xyz[3 * i + 2])};
        XYZ2Lab(&e.XYZ, &e.Lab);
    }

    // Start values from a linear fit on the first triple.
    std::unique_ptr<CollectData> firstOnly(new (std::nothrow) CollectData());
    if (!firstOnly)
        return kResultOutOfMemory;
    if ((err = set->mCopy(firstOnly.get())) != 0)
        return err;
    // The copied entries still carry six values; the lower channel count declares only the first
    // triple, to match the three-channel PolyData.
    firstOnly->mChannels = 3;
    short perr = 0;
    std::unique_ptr<PolyData> poly(new (std::nothrow) PolyData(1, 3, &perr));
    if (!poly)
        return kResultOutOfMemory;
    if (perr != 0)
        return perr;
    float ex[kPolyExponents];
    std::fill(ex, ex + kPolyExponents, 1.0f);
    DeltaE_Report report = {};
    // With every patch excluded the linear fit is skipped, and StartValues reads the transform as
    // the PolyData constructor left it.
    if (count > 0 && (perr = poly->mComputePoly(firstOnly.get(), set.get(), ex, &report, 0, false)) != 0)
        return perr;
    Arrays arrays;
    OptimParams params;
    StartValues(*poly, &arrays, &params);

    std::unique_ptr<PowMat> model(new (std::nothrow) PowMat(&progress, &perr));
    if (!model)
        return kResultOutOfMemory;
    if (perr != 0)
        return perr;
    // At least one element, so the buffer has a place even when no patch was taken.
    std::unique_ptr<double[]> fitted(new (std::nothrow) double[size_t(std::max(count, 1))]);
    if (!fitted)
        return kResultOutOfMemory;
    const uint32_t flags[3] = {kFlagsFirst, kFlagsLater, kFlagsLater};
    // One model and one params record go through all three fits. Only the last switches the
    // formula and objective and asks for per-patch differences, so fitted is filled by that call
    // alone. The differences reported to the caller are read after it.
    for (int fit = 0; fit < 3; ++fit) {
        params.flags = flags[fit];
        model->mProgressFrom = kFitProgress[fit];
        model->mProgressTo = kFitProgress[fit + 1];
        model->mDeltaEFormula = fit == 2 ? kLastFormula : 0;
        if (fit == 2)
            model->mObjective = kLastObjective;
        err = model->mComputeMatrix(set.get(), &params, &report, fit == 2 ? fitted.get() : nullptr,
                                    fit == 2 ? count : 0);
        if (err != 0)
            return err;
    }

    // Nothing after the null test returns early, so the record needs no clean-up; a new failure
    // path below would have to free it.
    MultiChannelCameraProfile* record =
        static_cast<MultiChannelCameraProfile*>(std::calloc(1, sizeof(MultiChannelCameraProfile)));
    if (!record)
        return kResultOutOfMemory;
    int numValues = 0, channels = 0;
    unsigned vflags = 0;
    model->mGetVector(record->values, &numValues, &channels, &vflags);
    record->channels = channels;
    record->valueCount = numValues;
    record->flags = vflags;

    if (perPatchDE) {
        // Excluded patches keep -1. With source 0, 2, 3, fitted[1] goes to perPatchDE[2] and
        // perPatchDE[1] stays -1.
        std::fill(perPatchDE, perPatchDE + n, -1.0);
        for (int k = 0; k < count; ++k)
            perPatchDE[source[k]] = fitted[k];
    }
    Put(maxDE, report.maxDE);
    Put(meanDE, report.meanDE);
    // Groups without patches report 0.
    Put(controlMeanDE, report.controlMeanDE < 0.0f ? 0.0 : report.controlMeanDE);
    Put(blackMeanDE, report.blackMeanDE < 0.0f ? 0.0 : report.blackMeanDE);
    *profile = record;
    return 0;
}

MultiChannelColorMatch::~MultiChannelColorMatch() = default;

// Null means only that the object could not be allocated. A vector that is refused still gives an
// object, one without a model.
MultiChannelColorMatch* MultiChannelColorMatch::Create(double* vector, int valueCount, int channels, unsigned flags)
{
    return new (std::nothrow) MultiChannelColorMatchImpl(vector, valueCount, channels, flags);
}

// mModel stays null unless each check passes. The local pointer owns the model until the end, so
// an early return releases it.
MultiChannelColorMatchImpl::MultiChannelColorMatchImpl(double* vector, int valueCount, int channels,
                                                       unsigned flags)
    : mFlags(flags), mModel(nullptr)
{
    if (channels != kChannels || !vector || valueCount <= 0)
        return;
    short err = 0;
    std::unique_ptr<PowMat> model(new (std::nothrow) PowMat(nullptr, &err));
    if (!model || err != 0)
        return;
    // The vector must hold every value the flags pack (at most kPowMatMaxValues).
    model->mParams.flags = flags;
    model->mParams.numChannels = kChannels;
    // mInit runs on the flags and channel count first; numValues is then compared with the
    // vector's length before mSetVector gets the vector.
    if (model->mInit(&model->mParams) != 0 || model->mParams.numValues > valueCount)
        return;
    if (model->mSetVector(vector, 0, kChannels, flags) != 0)
        return;
    mModel = model.release();
}

MultiChannelColorMatchImpl::~MultiChannelColorMatchImpl()
{
    delete mModel;
}

// Without a model, or with a null argument, out is left as it was, so a caller that must notice
// this has to preset it. Inputs are narrowed to float, as they are for the fit.
void MultiChannelColorMatchImpl::DoMatch(double* first, double* second, double* out)
{
    if (!mModel || !first || !second || !out)
        return;
    float in[kChannels];
    for (int k = 0; k < 3; ++k) {
        in[k] = float(first[k]);
        in[3 + k] = float(second[k]);
    }
    float result[3];
    mModel->mExecuteTransform(kChannels, in, result, mFlags, false);
    for (int k = 0; k < 3; ++k)
        out[k] = result[k];
}

// n is the room in the caller's arrays, counted in patches: n flags in exclude and three values
// per patch in the others. The result is -2 when the files share no patch and -3 when n is too
// small.
int FillTestData(int n, bool* exclude, char* control, double* device, double* xyz, const char* folder)
{
    if (n <= 0 || !exclude || !control || !device || !xyz)
        return kResultFileError;
    std::string devicesPath, coloursPath;
    // A given folder is used directly; with a null or empty one, both files must be found by
    // ResolveWorkFile.
    if (folder && *folder) {
        devicesPath = std::string(folder) + "/" + kTestDevicesFile;
        coloursPath = std::string(folder) + "/" + kTestColoursFile;
    } else if (!ResolveWorkFile(kTestDevicesFile, &devicesPath) || !ResolveWorkFile(kTestColoursFile, &coloursPath)) {
        return kResultFileError;
    }
    std::unique_ptr<CollectData> devices(new (std::nothrow) CollectData());
    std::unique_ptr<CollectData> colours(new (std::nothrow) CollectData());
    if (!devices || !colours)
        return kResultOutOfMemory;
    CollectData* d = devices.get();
    CollectData* c = colours.get();
    int err = CollectTheData(devicesPath.c_str(), &d);
    if (err != 0)
        return err;
    if ((err = CollectTheData(coloursPath.c_str(), &c)) != 0)
        return err;
    // The files are paired row by row, and surplus rows of the longer one are ignored: 10 device
    // rows and 8 colour rows give 8 patches.
    const int m = std::min(devices->mCount, colours->mCount);
    if (m <= 0)
        return -2;
    // Tested before the arrays are touched, because the loop below writes m patches.
    if (n < m)
        return -3;
    // Patches from m to n - 1 stay excluded, which matters because their device and xyz values are
    // not written.
    std::fill(exclude, exclude + n, true);
    std::memset(control, 0, size_t(3) * size_t(n));
    for (int i = 0; i < m; ++i) {
        const G_COLOR& e = devices->mEntries[i];
        for (int k = 0; k < 3; ++k)
            device[3 * i + k] = e.device[k];
        XYZCol v = {0.0f, 0.0f, 0.0f};
        if ((err = colours->mXYZ_Entry(i, &v)) != 0)
            return err;
        xyz[3 * i] = v.X;
        xyz[3 * i + 1] = v.Y;
        xyz[3 * i + 2] = v.Z;
        // A reading of exactly 0, 0, 0 is excluded; one non-zero component is enough to keep the
        // patch.
        exclude[i] = v.X == 0.0f && v.Y == 0.0f && v.Z == 0.0f;
        // A code shorter than three characters keeps the zeros set above, and CreateInputProfile
        // stops reading at the first of them.
        for (int k = 0; k < 3 && e.control[k]; ++k)
            control[3 * i + k] = e.control[k];
    }
    return 0;
}
