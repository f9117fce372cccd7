/*
 * Turns a set of measured patches, device RGB against XYZ, into an input profile and can hand its
 * bytes back in memory. CreateInputProfile builds a measurement set and a reference set, then
 * takes one of two routes: the polynomial one fits a matrix with per-channel exponents into a
 * PROF_STRUCTURE and has CreateICC_ScanProfile_Basic write it, the other leaves the work to
 * CreateScanPowProfile. Inside the fit the order is fixed: align and merge the sets, linearise,
 * fit a small auxiliary model, then the main one. The progress and abort callbacks are file-wide
 * state, so CreateInputProfile sets them only once it holds the engine lock.
 */
#include "QuickProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "AlignLabels.h"
#include "ColorSync_Utils.h"
#include "CollectData.h"
#include "ColorConversions.h"
#include "CreateScanProfile.h"
#include "DataPrep.h"
#include "EngineLock.h"
#include "ICC_CameraProfile.h"
#include "PlatformFolders.h"
#include "PolyData.h"
#include "RGBConversions.h"
#include "ScanPrefs.h"
#include "WhiteBlack.h"

namespace {

// The PROGRESS procs carry no user data, so the callbacks and their data pointer live here for the
// two relay functions. They keep their values after a run ends, until the next run or
// SetQuickProfileCallbacks replaces them.
QuickProgressProcPtr sProgressProc = nullptr;
void* sProgressDataPtr = nullptr;
QuickAbortProcPtr sAbortProc = nullptr;

const uint32_t kSpaceSpnm = FourCharCode('S', 'p', 'n', 'm');
const uint32_t kSpaceSpec = FourCharCode('S', 'p', 'e', 'c');
const uint32_t kClassScanner = FourCharCode('s', 'c', 'n', 'r');
const uint32_t kTypeLut16 = FourCharCode('m', 'f', 't', '2');
const uint32_t kQuickCreator = FourCharCode('?', '?', '?', '?');
const int kPolyGridPoints = 33;
// The one non-zero result of ExtractControlData that does not stop a build.
const int kControlSpread = -2;
const int kCamDataSaveFlags = 0x431;
const char kDescriptorFormat[] = "DESCRIPTOR\t\"UniqueCameraModel='%s'\"\n";
const int kPolyQualityBasic = 1;
const int kPolyQualityDefault = 5;
const int kQuickProgressTotal = 10000;
// Candidates for the exponent search, 0.4 apart. The second and third channels are tried at most
// two steps from the first: with 1.5 for the first, the others range from 0.7 to 2.3.
const float kExponents[] = {0.7f, 1.1f, 1.5f, 1.9f, 2.3f, 2.7f};
const int kExponentCount = 6;
// Divisor that turns the search's running number into a fraction; the highest number reached is
// 137, so the search itself never reports the end of its range.
const int kSearchSteps = 151;
const float kHueScale = 3.6f;  // ab2ch hue (0..100) to degrees

struct SetDeleter {
    void operator()(CollectData* s) const { delete s; }
};
typedef std::unique_ptr<CollectData, SetDeleter> SetHolder;

// Tolerates a missing PROGRESS or a missing proc, so callers need no check unless they read fields
// of p to work out done.
void Report(PROGRESS* p, int done)
{
    if (p && p->progressProc)
        p->progressProc(done, p->total);
}

// Exponents for a fit: the shaper values, 1.0 for the rest.
void FitExponents(const float* shaper, int count, float* ex)
{
    // At most four values are taken from shaper, whatever count says, and the remaining exponents
    // stay at 1.0, which leaves their terms linear.
    std::fill(ex, ex + kPolyExponents, 1.0f);
    std::copy(shaper, shaper + std::min(count, 4), ex);
}

// Puts an entry into a known state that already counts as ignored (control "I"); a caller must
// overwrite control to make the patch take part. The index becomes both name and sampleID, so
// entries made with the same i in two sets carry the same label.
void InitEntry(G_COLOR& e, int i)
{
    std::memset(&e, 0, sizeof e);
    std::snprintf(e.name, kPatchNameSize, "%d", i);
    e.sampleID = i;
    for (int k = 0; k < kGridStepsCount; ++k)
        e.gridSteps[k] = -1;
    // The first four channels start at 0 and the rest at -1, which keeps unused channels apart
    // from a real device value of 0.
    for (int k = 0; k < kMaxDeviceChannels; ++k)
        e.device[k] = k < 4 ? 0.0f : -1.0f;
    e.LCh = LCHCol{-1.0f, -999.0f, -999.0f};
    std::strcpy(e.control, "I");
}

// Returns a pointer into path, or a literal, so nothing is to be freed. "a/b.icc" gives "b.icc", a
// path without a slash comes back whole, and null gives an empty string.
const char* FileName(const char* path)
{
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : (path ? path : "");
}

// The chart file beside a run's work files, read back as the chart text.
void WriteChartText(CollectData* reference, PROF_STRUCTURE& record, const PROF_CREATION_FLAGS* cf)
{
    // Without a work folder no chart file is written (never a shared folder).
    if (!cf->tempFolder || !cf->tempFolder[0])
        return;
    const std::string path = std::string(cf->tempFolder) + "/" + kCamDataFileName;
    char name[kMaxCameraNameLength + 1];
    CleanCameraName(cf->cameraName, name, kMaxCameraNameLength);
    // sizeof the format already counts its NUL and the two characters of %s, so a name of the full
    // kMaxCameraNameLength fits uncut.
    char line[sizeof kDescriptorFormat + kMaxCameraNameLength + 1];
    std::snprintf(line, sizeof line, kDescriptorFormat, name);
    // The old text is dropped only after the save has succeeded; on failure the record keeps the
    // text it had.
    if (reference->mSave(path.c_str(), kCamDataSaveFlags, 0, line) == 0) {
        std::free(record.targetText);
        record.targetText = nullptr;
        ICC_Set_Scanner_Target(&record, path.c_str());
    }
}

// Hue corrections of the primaries from the auxiliary model.
void PrimaryCorrections(CollectData* measurement, CollectData* reference, PolyData* aux, const float* ex,
                        ColorCorrTable* table)
{
    // The table is cleared first so that each early return below leaves a valid table with a count
    // of 0, meaning no corrections.
    std::memset(table, 0, sizeof *table);
    SetHolder primaries(new (std::nothrow) CollectData());
    if (!primaries)
        return;
    CollectData* p = primaries.get();
    if (ExtractPrimaryData(measurement, reference, &p) != 0 || p->mDeviceSpace != kSpaceRGB)
        return;
    float exps[kPolyExponents];
    std::copy(ex, ex + kPolyExponents, exps);
    int count = 0;
    for (int i = 0; i < p->mCount && count < kMaxColorCorrEntries; ++i) {
        const G_COLOR& e = p->mEntries[i];
        // Device values are stored as 0..255 while the transform works on 0..1, for input and
        // output alike; hence the division here and the factor 100 below.
        RGBCol rgb = {e.device[0] / 255.0f, e.device[1] / 255.0f, e.device[2] / 255.0f};
        XYZCol xyz;
        ExecuteTransform(&rgb, &xyz, aux->mTransform->data, aux->mTerms->data, exps, short(3));
        // A fitted model can overshoot outside its data, so the result is held to 0..200 before
        // the Lab conversion.
        xyz.X = std::min(200.0f, std::max(0.0f, 100.0f * xyz.X));
        xyz.Y = std::min(200.0f, std::max(0.0f, 100.0f * xyz.Y));
        xyz.Z = std::min(200.0f, std::max(0.0f, 100.0f * xyz.Z));
        LABCol model;
        XYZ2Lab(&xyz, &model);
        float cm, hm, cr, hr;
        ab2ch(model.a, model.b, &cm, &hm);
        ab2ch(e.Lab.a, e.Lab.b, &cr, &hr);
        // Each entry leads from the colour the model predicts to the one the reference holds: hue
        // from and to in degrees (an ab2ch hue of 25 becomes 90), lightness as a difference,
        // chroma as a ratio. With a predicted chroma of 20 and a reference chroma of 25,
        // chromaScale is 1.25.
        ColorCorrStruct& c = table->entries[count++];
        c.fromL = -1.0f;
        c.fromC = -1.0f;
        c.fromHue = hm * kHueScale;
        c.dL = e.Lab.L - model.L;
        // A neutral prediction has no chroma to divide by, so its scale stays 1.
        c.chromaScale = cm > 0.0f ? cr / cm : 1.0f;
        c.toHue = hr * kHueScale;
        c.power = 1.0f;
        c.refChroma = cr;
    }
    table->countWord = uint32_t(count);
}

} // namespace

// Relay with the signature PROGRESS expects; it adds the stored user data and does nothing when no
// callback is set.
void CreateInputProfileProgressProc(int done, int total)
{
    if (sProgressProc)
        sProgressProc(sProgressDataPtr, done, total);
}

// Relay for the abort poll. Without a callback it answers 0, which lets the work go on.
int CreateInputProfileAbortProc()
{
    return sAbortProc ? sAbortProc() : 0;
}

// Replaces all three values together. Null callbacks are allowed, since the relays test for them.
void SetQuickProfileCallbacks(void* userData, QuickProgressProcPtr progress, QuickAbortProcPtr abort)
{
    sProgressProc = progress;
    sProgressDataPtr = userData;
    sAbortProc = abort;
}

// Searches the exponents of the first three channels by brute force: 100 combinations near the
// diagonal, one complete fit for each. The best three go into shaperValues, and a last fit with
// them sets the result. If every trial fails, shaperValues keeps its incoming values and the last
// fit uses those. An abort returns at once, leaving the best values so far in shaperValues and
// poly at an earlier trial.
short ComputePolyIterateGamma(CollectData* measurement, CollectData* reference, PolyData* poly,
                              float* shaperValues, DeltaE_Report* report, int formula, PROGRESS* progress)
{
    if (!measurement || !reference || !poly || !shaperValues || !report)
        return kResultEmptyOrNotSpectral;
    double best = -1.0;
    for (int i = 0; i < kExponentCount; ++i)
        for (int j = std::max(0, i - 2); j <= i + 2 && j < kExponentCount; ++j)
            for (int k = std::max(0, i - 2); k <= i + 2 && k < kExponentCount; ++k) {
                if (progress) {
                    // Numbers the trials as if each first exponent had 25 neighbours; combinations
                    // off the table are skipped, so the number jumps but never falls. The range
                    // ends are percentages of total: i, j and k of 2 give 62, and with a range of
                    // 0 to 100 and a total of 10000 the report is 4105.
                    const int c = 25 * i + 5 * (j - i + 2) + (k - i + 2);
                    const double at = double(c) / kSearchSteps * (progress->rangeEnd - progress->rangeStart) +
                                      progress->rangeStart;
                    Report(progress, int(progress->total * at / 100.0));
                    if (progress->abortProc && progress->abortProc())
                        return kPolyAborted;
                }
                float ex[kPolyExponents];
                std::fill(ex, ex + kPolyExponents, 1.0f);
                ex[0] = kExponents[i];
                ex[1] = kExponents[j];
                ex[2] = kExponents[k];
                // A combination that cannot be fitted is passed over and does not end the search.
                if (poly->mComputePoly(measurement, reference, ex, report, formula, false) != 0)
                    continue;
                // Higher is better, and the mean error weighs more than the maximum: a mean of 1
                // and a maximum of 4 give 1/13. The strict comparison below keeps the earlier
                // combination on a tie.
                const double score = 1.0 / (5.0 * report->meanDE + 2.0 * report->maxDE);
                if (score > best) {
                    best = score;
                    std::copy(ex, ex + 3, shaperValues);
                }
            }
    // poly and report still reflect the last trial, not the best one, so the winning exponents are
    // fitted once more.
    float ex[kPolyExponents];
    FitExponents(shaperValues, 3, ex);
    return poly->mComputePoly(measurement, reference, ex, report, formula, false);
}

// Takes ownership of both sets and deletes them on every return, argument errors included, so a
// caller must release its own pointers. On success the record holds either the colorants (basic
// quality) or a filled 33-point Lab grid. shaperValues is both input and output: it gives the
// starting exponents and receives the searched ones.
short CreateScanPolyProfileInStruct(CollectData* measurementIn, CollectData* referenceIn, PROF_STRUCTURE& record,
                                    const char* profilePath, float* shaperValues, DATA_FLAGS* dataFlags,
                                    PROF_CREATION_FLAGS* cf, DeltaE_Report* report, PROGRESS* progress)
{
    CollectData* measurement = measurementIn;
    CollectData* reference = referenceIn;
    // Holds the addresses of the local pointers, not their values, because AlignLabels and LinData
    // get those addresses and may put other sets there; what is deleted is whatever the pointers
    // hold at the end.
    struct Owned {
        CollectData** a;
        CollectData** b;
        ~Owned()
        {
            delete *a;
            delete *b;
        }
    } owned{&measurement, &reference};
    bool ok = false;
    // Frees the grid on every return before ok is set, and nulls the pointer so that a later
    // release of the record does not free it twice.
    struct GridGuard {
        PROF_STRUCTURE& record;
        bool* ok;
        ~GridGuard()
        {
            if (!*ok) {
                std::free(record.a2b0.clutData);
                record.a2b0.clutData = nullptr;
            }
        }
    } grid{record, &ok};
    if (!measurement || !reference || !cf || !shaperValues || !report)
        return kResultEmptyOrNotSpectral;

    // 1. Flags.
    DATA_FLAGS* flags = dataFlags;
    // A caller without flags gets the global scan preferences, loaded afresh. Later steps then
    // work on that shared object, not on a copy.
    if (!flags) {
        CreateScanDefaults();
        CMB_ReadLin_Prefs();
        flags = &fLin_Prefs;
    }

    // 2, 3. Alignment and merge.
    int err = 0;
    // Surplus measurements may just be ignored patches, so these are removed first; labels are
    // aligned only if the measurement set is still the larger one.
    if (measurement->mCount > reference->mCount) {
        if ((err = measurement->mDeleteIgnoredEntries()) != 0)
            return short(err);
        if (measurement->mCount > reference->mCount && (err = AlignLabels(&measurement, &reference)) != 0)
            return short(err);
    }
    if ((err = MergeData(measurement, reference)) != 0)
        return short(err);

    // 4. Chart text.
    if (flags->polyQuality != kPolyQualityBasic)
        WriteChartText(reference, record, cf);

    // 5. Ignored patches and spectral references.
    if ((err = measurement->mDeleteIgnoredEntries()) != 0 || (err = reference->mDeleteIgnoredEntries()) != 0)
        return short(err);
    // Later steps need XYZ, so spectral data is converted here, recognised either by the set's
    // device space or by its flag. The flag is then cleared to mark the set as colorimetric.
    if (reference->mDeviceSpace == kSpaceSpnm || reference->mDeviceSpace == kSpaceSpec || reference->mSpectral) {
        if ((err = reference->mSpectralToXYZ()) != 0)
            return short(err);
        reference->mSpectral = false;
    }

    // 6. Control patches.
    SetHolder control(new (std::nothrow) CollectData());
    if (!control)
        return kResultOutOfMemory;
    CollectData* controlSet = control.get();
    err = ExtractControlData(measurement, reference, &controlSet);
    // A control spread result lets the build continue; any other error ends it.
    if (err != 0 && err != kControlSpread)
        return short(err);

    // 7, 8, 9.
    if (progress)
        Report(progress, int(progress->total * progress->rangeStart / 100));
    if ((err = LinData(&measurement, &reference, flags)) != 0)
        return short(err);
    if ((err = measurement->mComputeGamut()) != 0)
        return short(err);

    // 10, 11. Profile record.
    record.colorSpace = measurement->mDeviceSpace;
    // Bit 0 marks transparency and bit 2 a negative, as in the ICC device attributes; a negative
    // film gives 5.
    record.deviceAttributes[0] = (cf->transparency ? 1u : 0u) | (cf->negative ? 4u : 0u);
    record.deviceAttributes[1] = 0;
    record.profileClass = kClassScanner;
    // The flags hold the white on a scale of 100, the record on a scale of 1.
    record.mediaWhite = {flags->whiteXYZ[0] / 100.0f, flags->whiteXYZ[1] / 100.0f, flags->whiteXYZ[2] / 100.0f};
    record.mediaBlack = {0.0f, 0.0f, 0.0f};
    std::snprintf(record.description, kProfDescriptionSize, "%s", FileName(profilePath));
    const bool basic = flags->polyQuality == kPolyQualityBasic;
    if (basic) {
        record.pcs = kSpaceXYZ;
        record.a2b0.present = 0;
    } else {
        record.a2b0.type = kTypeLut16;
        record.a2b0.inputChannels = 3;
        record.a2b0.outputChannels = 3;
        record.a2b0.gridPoints = kPolyGridPoints;
        record.pcs = kSpaceLab;
        // 33 * 33 * 33 nodes with three 16-bit outputs come to 215622 bytes. A grid left from
        // before is freed ahead of the new allocation.
        record.a2b0.clutBytes = uint32_t(kPolyGridPoints * kPolyGridPoints * kPolyGridPoints * 3 * 2);
        std::free(record.a2b0.clutData);
        record.a2b0.clutData = std::calloc(1, record.a2b0.clutBytes);
        if (!record.a2b0.clutData)
            return kResultOutOfMemory;
    }

    // 12. Models.
    const short channels = measurement->mChannels;
    short perr = 0;
    // The constructor reports through perr, so both the pointer and the status are tested. main
    // has the quality asked for; aux is always of quality 1 and serves to find exponents and, if
    // wanted, to steer main.
    std::unique_ptr<PolyData> main(new (std::nothrow) PolyData(short(flags->polyQuality), channels, &perr));
    if (!main)
        return kResultOutOfMemory;
    if (perr != 0)
        return perr;
    std::unique_ptr<PolyData> aux(new (std::nothrow) PolyData(1, channels, &perr));
    if (!aux)
        return kResultOutOfMemory;
    if (perr != 0)
        return perr;

    // 13. Exponents of the auxiliary model.
    if (flags->iterateOnGammaBasic) {
        // Without a PROGRESS this search neither reports nor polls for an abort. Other errors are
        // not returned here, because the fit just below runs again with the resulting exponents
        // and gives its own status.
        perr = ComputePolyIterateGamma(measurement, reference, aux.get(), shaperValues, report, cf->deltaEFormula,
                                       nullptr);
        if (perr == kPolyAborted)
            return perr;
    }
    float ex[kPolyExponents];
    FitExponents(shaperValues, 4, ex);
    if ((perr = aux->mComputePoly(measurement, reference, ex, report, 0, false)) != 0)
        return perr;

    // 14, 15. Primary corrections and the merge with the auxiliary model.
    if (flags->mergeTransformWithAlt) {
        // The auxiliary model is handed to main together with its hue corrections and three empty
        // grey tables. This has to happen before aux.reset(), which destroys the transform passed
        // here.
        ColorCorrTable corrections;
        PrimaryCorrections(measurement, reference, aux.get(), ex, &corrections);
        FLOAT_LUT grey[3];
        for (FLOAT_LUT& t : grey)
            t.count = 0;
        main->mAddAlt(aux->mTransform, ex, &corrections, grey, nullptr);
    }
    aux.reset();

    // 16, 17. Main fits.
    if (flags->iterateOnGamma) {
        main->mComputePoly(measurement, reference, ex, report, 0, false);
        perr = ComputePolyIterateGamma(measurement, reference, main.get(), shaperValues, report, cf->deltaEFormula,
                                       progress);
        if (perr == kPolyAborted)
            return perr;
        FitExponents(shaperValues, 4, ex);
        if ((perr = main->mComputePoly(measurement, reference, ex, report, 0, false)) != 0)
            return perr;
    }
    // With the main search switched off, shaperValues still holds what the auxiliary search found,
    // so main is fitted with those exponents.
    FitExponents(shaperValues, 4, ex);
    if ((perr = main->mComputePoly(measurement, reference, ex, report, 0, false)) != 0)
        return perr;

    // 18. Colorants or the Lab grid.
    if (basic) {
        // Rows of the transform are X, Y and Z and its columns are the device channels, so a
        // colorant is read down a column: t[1][2] is the Y of the third one.
        double** t = main->mTransform->data;
        for (int j = 0; j < 3; ++j)
            record.colorant[j] = XYZCol{float(t[0][j]), float(t[1][j]), float(t[2][j])};
    } else {
        // The neutral setting has to be in the model before the grid is computed from it.
        main->mNeutralAxis = flags->neutralGreyAxis;
        if ((perr = main->mComputeCLUT(measurement, &record.a2b0, ex, record.colorSpace)) != 0)
            return perr;
        if (progress)
            Report(progress, 100 * progress->total / 100);
    }
    // From here on the grid belongs to the record and the guard leaves it alone.
    ok = true;
    return 0;
}

// Writes a fitted record as a profile with a matrix and one-entry curves. With both buffer and
// size given, the profile goes to a malloc'd block that the caller frees; otherwise the writer is
// called without a block. Expects the colorants that CreateScanPolyProfileInStruct stores.
short CreateICC_ScanProfile_Basic(PROF_STRUCTURE& record, const char* profilePath, uint32_t creator,
                                  PROF_CREATION_FLAGS* cf, float* shaperValues, unsigned char** buffer,
                                  unsigned long* size)
{
    if (!cf || !shaperValues)
        return kResultEmptyOrNotSpectral;
    // 1. One-entry TRCs, no chart text, a lutAtoB A2B0.
    for (int i = 0; i < 3; ++i) {
        if (!record.trc[i]) {
            record.trc[i] = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t)));
            if (!record.trc[i])
                return kResultOutOfMemory;
        }
        record.trcCount[i] = 1;
    }
    std::free(record.targetText);
    record.targetText = nullptr;
    record.a2b0Mab.present = 1;
    record.a2b1Mab.present = 0;
    // The colorants are kept outside the record while the writer is constructed over it, and put
    // back afterwards.
    XYZCol colorants[3];
    std::copy(record.colorant, record.colorant + 3, colorants);

    // 2. The writer over the record (it releases the record's tables).
    short err = 0;
    ICC_CamProf_DATA writer(&record, &err);
    if (err != 0)
        return err;

    // 3, 4.
    for (int k = 0; k < 3; ++k)
        record.trc[k][0] = uint16_t(int(shaperValues[k] * 1000.0f));
    std::copy(colorants, colorants + 3, record.colorant);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const XYZCol& col = colorants[c];
            // Row by row, with the colorants as columns: the Y of the second colorant lands in
            // matrix[4].
            record.matrix[r * 3 + c] = r == 0 ? col.X : (r == 1 ? col.Y : col.Z);
        }
    if ((err = writer.mSetCLUT_XYZ(&record.a2b0Mab, kSpaceRGB)) != 0)
        return err;

    // 5.
    if (buffer && size) {
        *buffer = nullptr;
        // length goes in as the capacity of the block; its value after the write is what the
        // caller receives as the size.
        unsigned long length = kQuickProfileBufferSize;
        unsigned char* bytes = static_cast<unsigned char*>(std::malloc(length));
        if (!bytes) {
            *size = 0;
            return 0;
        }
        err = writer.mWriteProfile(profilePath, creator, cf->copyright, cf->imageInfoText, cf->jobDataText, false,
                                   false, true, bytes, &length);
        if (err != 0) {
            std::free(bytes);
            *size = 0;
            return err;
        }
        *buffer = bytes;
        *size = length;
        return 0;
    }
    return writer.mWriteProfile(profilePath, creator, cf->copyright, cf->imageInfoText, cf->jobDataText, true,
                                false, false, nullptr, nullptr);
}

// Expects n patches with three device values (0..255) and three XYZ values each; exclude and
// control are optional. Returns kEngineBusy at once when the engine is in use. *buffer is first
// cleared after the sets are built, so an earlier error leaves it as the caller passed it. The
// error figures are written only on success.
int CreateInputProfile(unsigned char** buffer, unsigned long* size, const char* name, char* copyright, int n,
                       bool* exclude, char* control, double* device, double* xyz, double* /*ignored*/,
                       bool polynomial, float* meanDE, float* maxDE, void* userData,
                       QuickProgressProcPtr progressProc, QuickAbortProcPtr abortProc)
{
    if (n <= 0 || !device || !xyz)
        return kResultFileError;
    // Never beside a full run: the caller stays dirty and tries again.
    std::unique_lock<std::mutex> lock(EngineMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return kEngineBusy;
    sProgressProc = progressProc;
    sProgressDataPtr = userData;
    sAbortProc = abortProc;

    PROF_CREATION_FLAGS cf;
    std::memset(&cf, 0, sizeof cf);
    DATA_FLAGS flags;
    std::memset(&flags, 0, sizeof flags);
    DeltaE_Report report = {};
    PROF_STRUCTURE record;
    std::memset(&record, 0, sizeof record);
    float shaper[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    PROGRESS progress = {CreateInputProfileProgressProc, CreateInputProfileAbortProc, 0, kQuickProgressTotal,
                         kQuickProgressTotal};
    cf.copyright = copyright;
    // The matrix pipeline writes its chart file into this process's folder in
    // the private work folder, apart from another copy of the program.
    std::string workFolder;
    // cf keeps a bare pointer into workFolder, so the string must live as long as cf. The
    // polynomial route goes without a folder because basic quality writes no chart text.
    if (!polynomial) {
        if (!platform::prepareProcessWorkFolder(&workFolder))
            return kEngineBadWorkFolder;
        cf.tempFolder = workFolder.c_str();
    }
    cf.connectionSpace = kSpaceXYZ;
    cf.deltaEFormula = 2;
    cf.profileWritten = 1;
    for (float& v : flags.targetWhiteRGB)
        v = 1.0f;
    flags.mapWhiteMaintainHue = 1;
    // The polynomial route is a plain matrix fit without merging. iterateOnGamma stays 0 from the
    // memset, so there the exponents are searched on the auxiliary model alone.
    flags.mergeTransformWithAlt = polynomial ? 0 : 1;
    flags.polyQuality = polynomial ? kPolyQualityBasic : kPolyQualityDefault;
    flags.neutralGreyAxis = 1;
    flags.iterateOnGammaBasic = 1;

    // The two sets.
    SetHolder measurement(new (std::nothrow) CollectData()), reference(new (std::nothrow) CollectData());
    if (!measurement || !reference)
        return kResultOutOfMemory;
    int err = measurement->mAllocate(n);
    if (err == 0)
        err = reference->mAllocate(n);
    if (err != 0)
        return err;
    measurement->mDeviceSpace = kSpaceRGB;
    measurement->mChannels = 3;
    reference->mDeviceSpace = kSpaceLab;
    reference->mChannels = 3;
    for (int i = 0; i < n; ++i) {
        G_COLOR& m = measurement->mEntries[i];
        G_COLOR& r = reference->mEntries[i];
        InitEntry(m, i);
        InitEntry(r, i);
        // An excluded patch keeps its place in both sets with the "I" mark from InitEntry, so
        // index i still means the same patch in each; mDeleteIgnoredEntries removes such entries
        // later.
        if (exclude && exclude[i])
            continue;
        // control holds three characters per patch without separators, and a shorter code ends at
        // its NUL. The fourth byte of code stays 0, so strcpy always finds an end. Without
        // control, each patch that takes part gets "N".
        char code[4] = "N";
        if (control) {
            std::memset(code, 0, sizeof code);
            for (int k = 0; k < 3 && control[3 * i + k]; ++k)
                code[k] = control[3 * i + k];
        }
        std::strcpy(m.control, code);
        std::strcpy(r.control, code);
        for (int k = 0; k < 3; ++k) {
            m.device[k] = float(device[3 * i + k]);
            r.device[k] = float(device[3 * i + k]);
        }
        r.XYZ = XYZCol{float(xyz[3 * i]), float(xyz[3 * i + 1]), float(xyz[3 * i + 2])};
        XYZ2Lab(&r.XYZ, &r.Lab);
    }
    // A caller that passes no buffer has its input loaded into the sets, but no profile is made.
    if (!buffer)
        return 0;

    *buffer = nullptr;
    // The routes below consume the sets they are given, so they get copies, passed with release()
    // so that they are not deleted twice.
    SetHolder m2(new (std::nothrow) CollectData()), r2(new (std::nothrow) CollectData());
    if (!m2 || !r2)
        return kResultOutOfMemory;
    if ((err = measurement->mCopy(m2.get())) != 0 || (err = reference->mCopy(r2.get())) != 0)
        return err;
    // CreateICC_ScanProfile_Basic writes to memory only when it has both pointers, so a caller
    // without size still needs a place for the length.
    unsigned long dummySize = 0;
    unsigned long* outSize = size ? size : &dummySize;
    short result;
    if (polynomial) {
        result = CreateScanPolyProfileInStruct(m2.release(), r2.release(), record, name, shaper, &flags, &cf,
                                               &report, &progress);
        if (result == 0)
            result = CreateICC_ScanProfile_Basic(record, name, kQuickCreator, &cf, shaper, buffer, outSize);
    } else {
        result = CreateScanPowProfile(m2.release(), r2.release(), record, name, shaper, &flags, &cf, &report,
                                      &progress, buffer, outSize);
    }
    // Whatever the paths left hanging from the record.
    {
        // Runs after success and failure alike, since both routes can leave allocations in the
        // record; its status does not affect the result.
        short ignored = 0;
        ICC_CamProf_DATA release(&record, true, &ignored);
    }
    if (result == 0) {
        if (meanDE)
            *meanDE = report.meanDE;
        if (maxDE)
            *maxDE = report.maxDE;
    } else if (*buffer) {
        // A failed run hands out no partial profile: the block is freed and the caller sees null.
        std::free(*buffer);
        *buffer = nullptr;
    }
    return result;
}
