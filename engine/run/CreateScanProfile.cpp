/*
 * Turns measured chart patches and their reference values into a camera profile, written as a DNG
 * profile or as an ICC file or buffer. CreateScanPowProfile drives the run: it pairs the two sets
 * by index, normalises white and black, takes a start matrix from a polynomial fit and refines it
 * with one or four fits of the matrix model. The order of stages matters, because they change the
 * same two sets and may replace them. The shaper travels in shaperValues from the search to the
 * start values, and the fits reach their parameters in ModelArrays through the pointers of
 * OptimParams.
 */
#include "CreateScanProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "AlignLabels.h"
#include "CollectData.h"
#include "DNG_CameraProfile.h"
#include "DataPrep.h"
#include "ICC_CameraProfile.h"
#include "PolyData.h"
#include "PowMat.h"
#include "ScanPrefs.h"
#include "WhiteBlack.h"

// --- Matrix camera-profile pipeline ---------------------------------------

namespace {

const short kOutOfMemory = -108;
const int kControlSpread = -2;             // ExtractControlData: L* spread, set complete

const uint32_t kClassScanner = FourCharCode('s', 'c', 'n', 'r');
const uint32_t kTypeLut16 = FourCharCode('m', 'f', 't', '2');
const uint32_t kSpaceGray = FourCharCode('G', 'R', 'A', 'Y');
const uint32_t kSpaceSpnm = FourCharCode('S', 'p', 'n', 'm');
const uint32_t kSpaceSpec = FourCharCode('S', 'p', 'e', 'c');

const int kGridPoints = 32;                // per input, both connection spaces
const int kLutInputs = 3;
const int kLutOutputs = 3;

// Shaper search: bias values 0.10 + 0.02 i of the bias-curve shaper.
const int kShaperCandidates = 41;
// With 41 candidates the values end at 0.10 + 0.02 * 40 = 0.90.
const float kShaperFirst = 0.10f;
const float kShaperStep = 0.02f;
const int kShaperNeighbours = 2;           // green and blue within two steps of red

// Device attribute bits of the header.
const uint32_t kAttrTransparency = 1;
const uint32_t kAttrNegative = 4;

// Fit flag sets.
const uint32_t kFlagsMatrixOnly = 0x1;
const uint32_t kFlagsCommonGamma = 0x201;
const uint32_t kFlagsCommonOutput = 0x811;
const uint32_t kFlagsFirst = 0x49;
const uint32_t kFlagsDCP = 0x15009;
const uint32_t kFlagsSingleGamma = 0xa811;
const uint32_t kFlagsFull = 0x549;

// Progress range of each fit, out of 100.
const int kFitProgress[5] = {0, 20, 50, 75, 90};
// Objective of the fourth fit when the reference holds exactly 140 patches and mNumLC gives at
// least four. Other charts get the mixed objective, or the grey-balance one for a raw converter's
// ICC profile.
const int kObjectiveControl = 3;
const int kObjectiveMixed = 2;
const int kConverterMethod = 7;            // the method of a raw converter's ICC profiles
const int kControlPatchesForObjective = 4;
const int kChartPatchesForObjective = 140;

const int kCamDataSaveFlags = kSaveSampleLoc | kSaveControl | kSaveRGB | kSaveLab; // 0x431
const char kDescriptorFormat[] = "DESCRIPTOR\t\"UniqueCameraModel='%s'\"\n";
const char kDefaultTempFolder[] = "/tmp";
const char kTransferMessage[] = "Transfer Function from Capture One present, running RGB data through the curves\n";

// Start columns of the matrix beyond the third device channel.
const double kExtraColumnStart[3][kPowMatMaxInputs - 3] = {
    {0.0, 0.1, 0.0, 0.0, 0.0, 0.0},
    {0.1, 0.0, 0.0, 0.0, 0.0, 0.0},
    {0.0, 0.0, 0.1, 0.0, 0.0, 0.0},
};

// Deletes two sets that stages may replace.
struct Owned {
    // The members are addresses of the caller's pointers, not the sets themselves. A stage that
    // swaps a set through its CollectData** argument therefore leaves the new set to be deleted
    // here, and a pointer that is still null is harmless to delete.
    CollectData** a;
    CollectData** b;
    ~Owned()
    {
        delete *a;
        delete *b;
    }
};

struct SetDeleter {
    void operator()(CollectData* d) const { delete d; }
};
using SetPtr = std::unique_ptr<CollectData, SetDeleter>;

// Accepts one curve shared by the three channels or one curve for each, and wants every listed
// curve pointer to be set, so ApplyTransfer can index the curves without testing them again.
bool TransferPresent(const transferFunction& t)
{
    if ((t.curveCount != 1 && t.curveCount != 3) || !t.curves)
        return false;
    for (unsigned i = 0; i < t.curveCount; ++i)
        if (!t.curves[i])
            return false;
    return true;
}

// Runs the device values of both sets through the transfer curves.
void ApplyTransfer(const transferFunction& t, CollectData* measurement, CollectData* reference)
{
    // Tables of another length leave the device values as they are, since the index arithmetic
    // below fits just these two sizes.
    if (t.entries != 256 && t.entries != 65536)
        return;
    // The reference receives the measurement's converted value at the same index, so both sets
    // must already be merged and in the same patch order.
    for (int e = 0; e < measurement->mCount; ++e) {
        for (int k = 0; k < 3; ++k) {
            const unsigned short* curve = t.curves[t.curveCount == 3 ? k : 0];
            // The clamp to 0..255 keeps the table index in range for readings that lie outside the
            // device scale.
            const float d = std::max(0.0f, std::min(measurement->mEntries[e].device[k], 255.0f));
            float v;
            if (t.entries == 256) {
                // Between entries as the profile's input tables read the curve.
                const unsigned i0 = std::min(unsigned(d), 254u);
                // The index stops at 254 so that i0 + 1 stays inside the table. For d = 100.25 the
                // result mixes 0.75 of entry 100 with 0.25 of entry 101; for d = 255 f becomes 1
                // and entry 255 is taken whole. Dividing by 257 brings 65535 back to 255.
                const float f = d - float(i0);
                v = ((1.0f - f) * curve[i0] + f * curve[i0 + 1]) / 257.0f;
            } else {
                // Multiplying by 257 spreads 0..255 over the whole table: 255 reaches entry 65535,
                // and 100.5 gives 25828.5, which is cut to entry 25828 without interpolation.
                v = curve[unsigned(uint16_t(d * 257.0f))] / 257.0f;
            }
            measurement->mEntries[e].device[k] = v;
            if (e < reference->mCount)
                reference->mEntries[e].device[k] = v;
        }
    }
}

// The profile path's file name without a ".icc" ending.
void SetDescription(PROF_STRUCTURE& record, const char* profilePath)
{
    // A null path gives an empty description, and a path without a slash is used from its start.
    std::string name = profilePath ? profilePath : "";
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.find(".icc") != std::string::npos && name.size() >= 4)
        name.resize(name.size() - 4);
    // One byte of the field is kept back for the terminator, so a longer name is cut instead of
    // running past the record's array.
    const size_t n = std::min(name.size(), size_t(kProfDescriptionSize - 1));
    std::memcpy(record.description, name.data(), n);
    record.description[n] = '\0';
}

// Does nothing without a progress record or callback, so callers need not test for either.
void Report(PROGRESS* progress, int done)
{
    if (progress && progress->progressProc)
        progress->progressProc(done, progress->total);
}

// Scores a shaper triple by the polynomial fit; false when the fit fails.
bool ScoreTriple(PolyData* poly, CollectData* measurement, CollectData* reference, const float* triple,
                 DeltaE_Report* report, int formula, float* score)
{
    // The polynomial takes kPolyExponents values, but the search varies three; the rest stay at
    // 0.5 in each trial, which keeps the scores comparable.
    float ex[kPolyExponents];
    std::fill(ex, ex + kPolyExponents, 0.5f);
    std::copy(triple, triple + 3, ex);
    if (poly->mComputePoly(measurement, reference, ex, report, formula, false) != 0)
        return false;
    // Mean and maximum error count equally, and the reciprocal makes the smaller error the higher
    // score: a mean of 1.5 with a maximum of 3.5 gives 1 / 5 = 0.2.
    const float sum = report->meanDE + report->maxDE;
    *score = sum > 0.0f ? 1.0f / sum : 0.0f;
    return true;
}

// The shaper search over the bias candidates; the best triple goes to shaper[0..2].
void SearchShaper(PolyData* poly, CollectData* measurement, CollectData* reference, bool single,
                  DeltaE_Report* report, int formula, float* shaper)
{
    poly->mSetGammaType(kPolyGammaBias);
    // The found flag lets the first triple that can be fitted win whatever its score. Later ones
    // must score strictly higher, so a tie keeps the earlier triple. If no triple can be fitted,
    // shaper keeps the values it came with.
    float best = 0.0f;
    bool found = false;
    auto tryTriple = [&](float r, float g, float b) {
        const float triple[3] = {r, g, b};
        float score = 0.0f;
        if (!ScoreTriple(poly, measurement, reference, triple, report, formula, &score))
            return;
        if (!found || score > best) {
            best = score;
            found = true;
            std::copy(triple, triple + 3, shaper);
        }
    };
    for (int i = 0; i < kShaperCandidates; ++i) {
        const float red = kShaperFirst + kShaperStep * i;
        // One value shared by the three channels needs 41 fits in place of the neighbourhood
        // search below.
        if (single) {
            tryTriple(red, red, red);
            continue;
        }
        // The window is cut at both ends of the candidate range. At i = 0 it covers 0..2 and gives
        // 9 pairs, at i = 1 it gives 16, and from i = 2 to 38 it gives 25, which makes 975 fits in
        // all. A wider neighbourhood raises that number with the square of the window.
        const int lo = std::max(0, i - kShaperNeighbours);
        const int hi = std::min(kShaperCandidates - 1, i + kShaperNeighbours);
        for (int g = lo; g <= hi; ++g)
            for (int b = lo; b <= hi; ++b)
                tryTriple(red, kShaperFirst + kShaperStep * g, kShaperFirst + kShaperStep * b);
    }
}

// Parameter arrays of the matrix model, owned by the call.
struct ModelArrays {
    // Sized for the largest channel count but packed with n columns, so element (i, j) lies at i *
    // n + j and not at a fixed stride.
    double matrix[kPowMatOutputs * kPowMatMaxInputs];
    double sumOffset[kPowMatMaxInputs];
    double inOffset[kPowMatMaxInputs];
    double outOffset[kPowMatOutputs];
    double inBias[kPowMatMaxInputs];
    double inGain[kPowMatMaxInputs];
    double inGamma[kPowMatMaxInputs];
    double outBias[kPowMatOutputs];
    double outGain[kPowMatOutputs];
    double outGamma[kPowMatOutputs];
};

// Reads the transform held by poly, so a polynomial fit with the chosen shaper has to come first.
// The first three columns come from that transform and further channels from the fixed table.
void StartValues(ModelArrays& a, OptimParams& p, const PolyData& poly, int n, const float* shaper)
{
    // With four channels, row 1 and column 3 go to matrix[7], which takes kExtraColumnStart[1][0]
    // = 0.1.
    for (int i = 0; i < kPowMatOutputs; ++i)
        for (int j = 0; j < n; ++j)
            a.matrix[i * n + j] = j < 3 ? poly.mTransform->data[i][j] : kExtraColumnStart[i][j - 3];
    for (int j = 0; j < n; ++j) {
        a.sumOffset[j] = -0.05;
        a.inOffset[j] = 0.0;
        // The shaper search covers three channels; a fourth or later one starts from the neutral
        // 0.5 used for the other biases.
        a.inBias[j] = j < 3 ? shaper[j] : 0.5;
        a.inGain[j] = 0.5;
        a.inGamma[j] = 1.0;
    }
    for (int k = 0; k < kPowMatOutputs; ++k) {
        a.outOffset[k] = 0.0;
        a.outBias[k] = 0.5;
        a.outGain[k] = 0.5;
        a.outGamma[k] = 1.0;
    }
    p.numValues = 0;
    p.numChannels = short(n);
    p.numGroups = 0;
    // A first value only: the fit loop sets the flags anew before each fit.
    p.flags = kFlagsMatrixOnly;
    // These are pointers into the caller's arrays, not copies. The arrays must outlive every fit
    // that uses p, and results written through p are read back from them.
    p.matrix = a.matrix;
    p.sumOffset = a.sumOffset;
    p.inOffset = a.inOffset;
    p.outOffset = a.outOffset;
    p.inBias = a.inBias;
    p.inGain = a.inGain;
    p.inGamma = a.inGamma;
    p.outBias = a.outBias;
    p.outGain = a.outGain;
    p.outGamma = a.outGamma;
}

// The white patch as the white and black normalisation finds it: the first
// reference entry of the greatest L* (ignored entries are removed by then);
// -1 when none.
int WhiteEntry(CollectData* reference)
{
    int white = -1;
    // Starting at 0 with a strict comparison means that an entry with an L* of 0 or less is not
    // taken as white.
    float whiteL = 0.0f;
    for (int e = 0; e < reference->mCount; ++e) {
        LABCol lab;
        if (reference->mLAB_Entry(e, &lab) != 0)
            continue;
        if (lab.L > whiteL) {
            whiteL = lab.L;
            white = e;
        }
    }
    return white;
}

// Anchors the model on the white patch of the prepared reference: its device
// values give exactly its normalised XYZ, so a white-balanced white keeps the
// neutral that the reference white was scaled to. n is at most kPowMatMaxInputs.
void AnchorWhite(PowMat* model, CollectData* reference, int white, int n)
{
    // When the XYZ of the entry cannot be read, no anchor is set here and the fits go on without
    // it.
    XYZCol xyz;
    if (reference->mXYZ_Entry(white, &xyz) != 0)
        return;
    float in[kPowMatMaxInputs];
    for (int j = 0; j < n; ++j)
        in[j] = reference->mEntries[white].device[j] / 255.0f;
    // Both sides are brought to a scale of 0..1: a device value of 255 becomes 1.0 above, and a Y
    // of 100 becomes 1.0 here.
    const double target[kPowMatOutputs] = {xyz.X / 100.0, xyz.Y / 100.0, xyz.Z / 100.0};
    model->mSetAnchor(in, n, target);
}

// Writes the "all patches" set as the chart file and gives its path.
std::string WriteCamData(CollectData* all, const PROF_CREATION_FLAGS* cf)
{
    // A null or empty temp folder falls back to the default, so the path has a directory in either
    // case.
    std::string path = (cf->tempFolder && cf->tempFolder[0]) ? cf->tempFolder : kDefaultTempFolder;
    path += "/";
    path += kCamDataFileName;
    char name[kMaxCameraNameLength + 1];
    CleanCameraName(cf->cameraName, name, kMaxCameraNameLength);
    // sizeof of the format already counts the terminator and the two characters of %s, so the
    // longest cleaned name fits and snprintf does not cut the closing quote.
    char line[sizeof(kDescriptorFormat) + kMaxCameraNameLength + 1];
    std::snprintf(line, sizeof(line), kDescriptorFormat, name);
    all->mSave(path.c_str(), kCamDataSaveFlags, 0, line);
    return path;
}

} // namespace

void CleanCameraName(const char* name, char* dst, int maxLength)
{
    // Dropped characters do not advance n, so maxLength counts kept characters. A null name gives
    // an empty string.
    int n = 0;
    for (const char* s = name; s && *s && n < maxLength; ++s) {
        // As a signed char, a byte from 0x80 up could be negative and would then be dropped as a
        // control character; the cast keeps such bytes.
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\'')
            continue;
        dst[n++] = char(c);
    }
    dst[n] = '\0';
}

short CreateScanPowProfile(CollectData* measurementIn, CollectData* referenceIn, PROF_STRUCTURE& record,
                           const char* profilePath, float* shaperValues, DATA_FLAGS* dataFlags,
                           PROF_CREATION_FLAGS* cf, DeltaE_Report* report, PROGRESS* progress,
                           unsigned char** buffer, unsigned long* bufferSize)
{
    // The sets are ours from here on; stages may replace them.
    CollectData* measurement = measurementIn;
    CollectData* reference = referenceIn;
    // Set up before the argument test, so that even a call rejected there deletes the sets it took
    // over.
    Owned owned{&measurement, &reference};

    if (!measurement || !reference || !cf || !shaperValues)
        return kResultEmptyOrNotSpectral;

    // 1. Method and connection space.
    const int receivedMethod = cf->method;
    const bool dcp = cf->makeDCP != 0;
    const bool transfer = TransferPresent(cf->transfer);
    int method = receivedMethod;
    uint32_t pcs = cf->connectionSpace;
    if (dcp) {
        if (dataFlags) {
            dataFlags->mapInXYZ = 0;
            dataFlags->mapInLab = 0;
        }
    } else if (method == 2 || method == 7 || method == 8 || transfer) {
        // The branches run in order of precedence: transfer curves force method 1 and Lab even
        // when the caller asked for 5, 6 or 10.
        method = 1;
        pcs = kSpaceLab;
    } else if (method == 5 || method == 6) {
        method = 0;
    } else if (method == 10) {
        // Method 10 keeps its number, since step 19 uses it to ask for a grey table.
        pcs = kSpaceLab;
    }
    const bool basicDCP = dcp && (receivedMethod == 1 || receivedMethod == 4);
    DCP_Options dcpOptions;
    std::memset(&dcpOptions, 0, sizeof(dcpOptions));
    if (dcp)
        DCP_InitOptions(&dcpOptions, receivedMethod, cf);

    // 2. Flags.
    DATA_FLAGS* flags = dataFlags;
    // Without the caller's flags the shared preferences are loaded and used directly, so the
    // changes made to flags in step 10 land in them.
    if (!flags) {
        CreateScanDefaults();
        CMB_ReadLin_Prefs();
        flags = &fLin_Prefs;
    }

    // 3. Spectral reference under the run's illuminant.
    int err = 0;
    // An illuminant counts as given when its start is above 0.
    if (reference->mSpectral && cf->illuminant.start > 0) {
        err = reference->mSpectralToXYZ(&cf->illuminant, short(cf->observer));
        if (err != 0)
            return short(err);
        if (dcp)
            dcpOptions.calibrationIlluminant1 = kDCPLightD50;
    }

    // 4. Two shots of one chart for a two-illuminant DCP.
    CollectData* secondMeasurement = nullptr;
    CollectData* secondReference = nullptr;
    Owned second{&secondMeasurement, &secondReference};
    // The split comes before alignment and merging, so those steps see the first shot's sets
    // alone. The second pair waits in its own guard until the DNG step and is deleted on any
    // return.
    if (dcp && DCP_IsTwoShot(cf)) {
        err = DCP_SplitTwoShots(measurement, reference, cf, &dcpOptions, &secondMeasurement, &secondReference);
        if (err != 0)
            return short(err);
    }

    // 5. Alignment.
    if (measurement->mCount > reference->mCount) {
        // Ignored patches go first because that alone may settle the counts: 142 measured patches
        // with 2 ignored match a reference of 140, and no alignment by label is needed.
        err = measurement->mDeleteIgnoredEntries();
        if (err != 0)
            return short(err);
        if (measurement->mCount > reference->mCount) {
            err = AlignLabels(&measurement, &reference);
            if (err != 0)
                return short(err);
        }
    }

    // 6. Merge, the "all patches" copy, ignored entries.
    err = MergeData(measurement, reference);
    if (err != 0)
        return short(err);
    SetPtr allPatches(new (std::nothrow) CollectData());
    if (!allPatches)
        return kOutOfMemory;
    // Copied after the merge but before ignored entries are removed, so the chart file written in
    // step 18 still lists them.
    err = reference->mCopy(allPatches.get());
    if (err != 0)
        return short(err);
    if ((err = measurement->mDeleteIgnoredEntries()) != 0 || (err = reference->mDeleteIgnoredEntries()) != 0)
        return short(err);
    if (reference->mDeviceSpace == kSpaceSpnm || reference->mDeviceSpace == kSpaceSpec) {
        err = reference->mSpectralToXYZ();
        if (err != 0)
            return short(err);
    }

    // 7. Control patches.
    SetPtr control(new (std::nothrow) CollectData());
    if (!control)
        return kOutOfMemory;
    CollectData* controlSet = control.get();
    err = ExtractControlData(measurement, reference, &controlSet);
    if (err != 0 && err != kControlSpread)
        return short(err);

    // 8. Progress.
    if (progress)
        Report(progress, int(progress->total * progress->rangeStart / 100));

    // 9. Transfer curves.
    if (transfer) {
        std::fputs(kTransferMessage, stderr);
        // The curves come before the white and black normalisation, so that step and the fits work
        // on converted values. Step 19 gives the same curves to the model before the table is
        // computed.
        ApplyTransfer(cf->transfer, measurement, reference);
    }

    // 10. White and black.
    if (!dcp) {
        // Methods other than 0 and 1 keep the flag as the caller set it, as do DNG runs.
        if (method == 1)
            flags->mapWhiteMaintainHue = 0;
        else if (method == 0)
            flags->mapWhiteMaintainHue = 1;
    }
    // A raw converter's ICC profile has no step that renormalises the fitted
    // matrix to the white-balanced white, as the DNG forward matrix does:
    // the fits keep it on the white, found before the normalisation.
    const bool converterICC = !dcp && receivedMethod == kConverterMethod;
    // An index is kept instead of a pointer because LinData may replace the reference set. It is
    // used again afterwards, so the order of the entries must survive the normalisation.
    const int white = converterICC ? WhiteEntry(reference) : -1;
    err = cf->neutralWhite ? LinData_neutral(&measurement, &reference, flags)
                           : LinData(&measurement, &reference, flags);
    if (err != 0)
        return short(err);

    const int n = measurement->mChannels;
    // The start matrix and the shaper need three channels, and the upper limit protects the fixed
    // arrays of ModelArrays and AnchorWhite.
    if (n < 3 || n > kPowMatMaxInputs)
        return kPowMatCountError;

    // 11. Profile record.
    struct GridGuard {
        // Frees the grid on the early returns before the writer exists. Clearing the pointer
        // matters because the record belongs to the caller and would otherwise keep a dangling
        // address.
        PROF_STRUCTURE& record;
        bool keep = false;
        ~GridGuard()
        {
            if (!keep) {
                std::free(record.a2b0.clutData);
                record.a2b0.clutData = nullptr;
            }
        }
    } grid{record};
    record.colorSpace = measurement->mDeviceSpace;
    // The bits add up: a negative on transparent material gives 1 | 4 = 5.
    record.deviceAttributes[0] = (cf->transparency ? kAttrTransparency : 0) | (cf->negative ? kAttrNegative : 0);
    record.deviceAttributes[1] = 0;
    record.profileClass = kClassScanner;
    record.mediaWhite = {flags->whiteXYZ[0] / 100.0f, flags->whiteXYZ[1] / 100.0f, flags->whiteXYZ[2] / 100.0f};
    SetDescription(record, profilePath);
    record.a2b1Mab.present = 0;
    if (pcs == kSpaceLab) {
        record.a2b0.type = kTypeLut16;
        record.a2b0.inputChannels = kLutInputs;
        record.pcs = kSpaceLab;
        // 32 * 32 * 32 nodes with 3 outputs of 2 bytes each come to 196608 bytes.
        const size_t bytes = size_t(kGridPoints) * kGridPoints * kGridPoints * kLutOutputs * sizeof(uint16_t);
        // Releases a table left in the record by an earlier use. On entry clutData must therefore
        // be null or come from malloc or calloc.
        std::free(record.a2b0.clutData);
        record.a2b0.clutData = std::calloc(1, bytes);
        if (!record.a2b0.clutData)
            return kOutOfMemory;
    } else {
        record.a2b0Mab.present = 1;
        record.pcs = kSpaceXYZ;
    }

    // 12. Polynomial model.
    short perr = 0;
    std::unique_ptr<PolyData> poly(new (std::nothrow) PolyData(1, short(n), &perr));
    if (!poly)
        return kOutOfMemory;
    // A constructor cannot return a code, so it reports its failure through perr, which is tested
    // apart from the null pointer.
    if (perr != 0)
        return perr;

    // Stands in when the caller passes no report, so later steps can write through callerReport
    // without a test.
    DeltaE_Report ownReport = {};
    DeltaE_Report* callerReport = report ? report : &ownReport;

    // 13. Shaper search.
    if (flags->iterateOnGammaBasic) {
        SearchShaper(poly.get(), measurement, reference, dcp || cf->singleGammaFit, callerReport,
                     cf->deltaEFormula, shaperValues);
        // The search leaves poly and the report at the last triple it tried, which need not be the
        // best, so the winner is fitted once more.
        float ex[kPolyExponents];
        std::fill(ex, ex + kPolyExponents, 0.5f);
        std::copy(shaperValues, shaperValues + 3, ex);
        perr = poly->mComputePoly(measurement, reference, ex, callerReport, cf->deltaEFormula, false);
        if (perr != 0)
            return perr;
    }

    // 14. Polynomial start fit.
    {
        float ex[kPolyExponents];
        std::fill(ex, ex + kPolyExponents, 0.5f);
        // shaperValues holds four floats, which sets the limit of 4. With three channels the
        // fourth exponent stays at 0.5; with four or more the caller's fourth value is used, which
        // the search does not change.
        std::copy(shaperValues, shaperValues + std::min(n, 4), ex);
        perr = poly->mComputePoly(measurement, reference, ex, callerReport, 0, false);
        if (perr != 0)
            return perr;
    }

    // 15. Start values.
    ModelArrays arrays;
    OptimParams params;
    StartValues(arrays, params, *poly, n, shaperValues);

    // 16. Matrix model and the prepared reference copy.
    std::unique_ptr<PowMat> model(new (std::nothrow) PowMat(progress, &perr));
    if (!model || perr != 0)
        return kOutOfMemory;
    SetPtr referenceCopy(new (std::nothrow) CollectData());
    if (!referenceCopy)
        return kOutOfMemory;
    err = reference->mCopy(referenceCopy.get());
    if (err != 0)
        return short(err);
    if (converterICC)
        AnchorWhite(model.get(), reference, white, n);

    // 17. Fits.
    uint32_t firstFlags, laterFlags;
    // The first match wins, so a basic DNG request stays with the plain matrix even when
    // polyQuality is 1. A run with a single gamma at another quality starts with 0x811 and goes on
    // with 0xa811; an ordinary ICC run goes from 0x49 to 0x549.
    if (basicDCP)
        firstFlags = kFlagsMatrixOnly;
    else if (flags->polyQuality == 1)
        firstFlags = kFlagsCommonGamma;
    else if (dcp || cf->singleGammaFit)
        firstFlags = kFlagsCommonOutput;
    else
        firstFlags = kFlagsFirst;
    if (basicDCP)
        laterFlags = kFlagsMatrixOnly;
    else if (dcp)
        laterFlags = kFlagsDCP;
    else if (cf->singleGammaFit)
        laterFlags = kFlagsSingleGamma;
    else
        laterFlags = kFlagsFull;

    DeltaE_Report fitsReport = {};
    // A polyQuality of 1 stops after the first fit, so laterFlags and the choice of objective do
    // not come into play.
    const int fits = flags->polyQuality == 1 ? 1 : 4;
    uint32_t lastFlags = firstFlags;
    for (int fit = 0; fit < fits; ++fit) {
        // The arrays behind params live across the loop, so what one fit writes there is where the
        // next one begins.
        params.flags = fit == 0 ? firstFlags : laterFlags;
        lastFlags = params.flags;
        model->mProgressFrom = kFitProgress[fit];
        model->mProgressTo = kFitProgress[fit + 1];
        if (fit == 0)
            model->mDeltaEFormula = 0;
        // The first two fits use formula 0. From the third on the caller's formula applies if it
        // lies in 0..3; otherwise 0 stays in force.
        if (fit == 2 && cf->deltaEFormula >= 0 && cf->deltaEFormula <= 3)
            model->mDeltaEFormula = cf->deltaEFormula;
        // The worst patch of the mixed objective alone tilts the grey axis
        // of a raw converter's ICC profile: its last fit adds the
        // grey-balance patches.
        if (fit == 3)
            model->mObjective = (referenceCopy->mNumLC() >= kControlPatchesForObjective &&
                                 referenceCopy->mCount == kChartPatchesForObjective)
                                    ? kObjectiveControl
                                    : converterICC ? kPowMatObjectiveGreyBalance : kObjectiveMixed;
        err = model->mComputeMatrix(reference, &params, &fitsReport, nullptr, 0);
        if (err != 0)
            return short(err); // -1 when aborted
    }

    short result = 0;

    // 18. Common output.
    std::unique_ptr<ICC_CamProf_DATA> writer(new (std::nothrow) ICC_CamProf_DATA(&record, &perr, true));
    if (!writer)
        return kOutOfMemory;
    // Set before perr is tested, because the writer exists even when its constructor reports an
    // error, and two owners would free the grid twice.
    grid.keep = true; // the writer releases the record's tables from here on
    if (perr != 0)
        return perr;
    // The chart file is written first because the writer is given its path as the target.
    const std::string camData = WriteCamData(allPatches.get(), cf);
    writer->mSetTarget(camData.c_str());
    // The indices 0, 4 and 8 are the diagonal of a 3 x 3 matrix, so this stores the identity.
    if (cf->writeP1MX)
        for (int k = 0; k < 9; ++k)
            record.matrix[k] = (k % 4 == 0) ? 1.0f : 0.0f;
    {
        double vector[kPowMatMaxValues];
        int numValues = 0, channels = 0;
        unsigned vflags = 0;
        model->mGetVector(vector, &numValues, &channels, &vflags);
        model->mSetVector(vector, 0, channels, vflags);
    }
    // Replaces the errors of the polynomial fits with those of the matrix fits, so the caller sees
    // figures for the model that is written.
    callerReport->meanDE = fitsReport.meanDE;
    callerReport->maxDE = fitsReport.maxDE;
    callerReport->controlMeanDE = fitsReport.controlMeanDE;
    callerReport->blackMeanDE = fitsReport.blackMeanDE;
    // The gammas go back only when the last fit had them among its flags; otherwise the caller
    // keeps the start shaper. The limit of 4 matches the size of the caller's array.
    if (lastFlags & kFitInGamma)
        for (int j = 0; j < n && j < 4; ++j)
            shaperValues[j] = float(arrays.inGamma[j]);

    // 20. DNG camera profile.
    if (dcp) {
        // Stays null for a single shot and is then passed to the writer as null.
        PowMat* secondModel = nullptr;
        std::unique_ptr<PowMat> secondOwned;
        if (secondMeasurement && secondReference) {
            err = DCP_FitSecondIlluminant(&secondMeasurement, &secondReference, flags, progress, model.get(),
                                          &secondModel);
            // Ownership is taken before err is tested, so a model made by a failing call is
            // deleted too.
            secondOwned.reset(secondModel);
            if (err != 0)
                return short(err);
        }
        std::string cameraName;
        err = DCP_CameraName(cf->cameraName, &cameraName);
        if (err != 0)
            return short(err);
        // This branch writes to profilePath and leaves buffer and bufferSize untouched.
        result = mWriteDNGProfile(&record, profilePath, cameraName.c_str(), cf->creator, cf->copyright,
                                  cf->imageInfoText, cf->jobDataText, model.get(), secondModel, &dcpOptions);
        if (result != 0)
            return result;
        Report(progress, 100);
        return 0;
    }

    // 19. ICC output.
    if (transfer)
        model->mSetTransferFunction(&cf->transfer);
    // The table must be filled before mWriteProfile is called. The XYZ case fills a2b0Mab, and the
    // Lab case fills the grid allocated in step 11.
    if (record.pcs == kSpaceXYZ)
        err = model->mComputeCLUT_XYZ(&record.a2b0Mab, record.colorSpace, lastFlags);
    else
        err = model->mComputeCLUT_Lab(&record.a2b0, method == 10 ? kSpaceGray : record.colorSpace, lastFlags);
    if (err != 0)
        return short(err);

    const bool version4 = record.pcs == kSpaceXYZ;
    // Both pointers are needed for output to memory; with just one of them the profile goes to the
    // file.
    if (buffer && bufferSize) {
        // Passed in as the capacity and handed to the caller after the call. The caller's pointers
        // are set only on success, so after a failure there is nothing for the caller to free.
        unsigned long size = kScanProfileBufferSize;
        unsigned char* bytes = static_cast<unsigned char*>(std::malloc(size));
        if (!bytes)
            return kOutOfMemory;
        result = writer->mWriteProfile(profilePath, cf->creator, cf->copyright, cf->imageInfoText, cf->jobDataText,
                                       false, cf->writeP1MX != 0, version4, bytes, &size);
        if (result != 0) {
            std::free(bytes);
            return result;
        }
        *buffer = bytes;
        *bufferSize = size;
    } else {
        result = writer->mWriteProfile(profilePath, cf->creator, cf->copyright, cf->imageInfoText, cf->jobDataText,
                                       false, cf->writeP1MX != 0, version4, nullptr, nullptr);
        if (result != 0)
            return result;
    }

    // 21. End.
    Report(progress, 100);
    return 0;
}
