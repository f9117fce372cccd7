/*
 * Turns one scan measurement file and its reference file into an ICC profile on disk, then runs
 * the written profile back over the measurement and saves the result as a comparison file.
 * CreateScanProfile loads both sets into holders, hands copies to either the polynomial
 * computation or CreateScanPowProfile, and writes the profile when the computation has not done
 * so. Both computations share one PROF_STRUCTURE, zeroed at the start and released on return. The
 * comparison opens the finished profile from disk, so it must come after the writing; it is left
 * out for a DCP.
 */
#include "CreateScanProfileRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "CgatsReader.h"
#include "CheckICC_ScanProfile.h"
#include "CollectData.h"
#include "ColorConversions.h"
#include "ColorSync_Utils.h"
#include "CreateScanProfile.h"
#include "Curves.h"
#include "ICC_CameraProfile.h"
#include "PlatformFiles.h"
#include "ProfileFolders.h"
#include "QuickProfile.h"

namespace {

const int kPolyMethod = 3;
const int kPolyMinPatches = 140;
const int kMatrixMethodForFewPatches = 7;
const int kPolyQualityBasic = 1;
const int kCameraFolder = 3;
const short kAbsoluteIntent = 3;
const int kTemplateGridPoints = 33;
const int kTemplateTableEntries = 4096;
const int kTemplateRampStep = 16;
const uint16_t kUnitGammaThousandths = 1000;
const int kCurveGamma = 1;  // Curves type: gamma curve
const int kComparisonSaveFlags = 0x2013;
const size_t kMaxPath = 4095;
const uint32_t kTypeLut16 = FourCharCode('m', 'f', 't', '2');
const char kCountMismatch[] = "Target and Reference data have different amount of patches!\n";
const char kComparisonSuffix[] = "_out.cie";

struct SetDeleter {
    void operator()(CollectData* s) const { delete s; }
};
typedef std::unique_ptr<CollectData, SetDeleter> SetHolder;

// Loads a file into the holder. The reset drops a set it already held, which lets
// CreateScanProfile load twice into the same holders. After an error the holder may still be
// filled, so callers go by the code.
int ReadSet(const char* path, SetHolder* holder)
{
    holder->reset(new (std::nothrow) CollectData());
    if (!*holder)
        return kResultOutOfMemory;
    CollectData* set = holder->get();
    const int err = CollectTheData(path, &set);
    // CollectTheData gets the address of the pointer and may put another set there. The holder
    // then adopts that one and deletes the set allocated above, so the callee must not have
    // deleted it.
    if (set != holder->get())
        holder->reset(set);
    return err;
}

// Gives the caller a raw-pointer copy to own, or null together with an error code.
int CopySet(CollectData* source, CollectData** copy)
{
    *copy = new (std::nothrow) CollectData();
    if (!*copy)
        return kResultOutOfMemory;
    const int err = source->mCopy(*copy);
    if (err != 0) {
        delete *copy;
        *copy = nullptr;
    }
    return err;
}

// The template-based lut profile of the polynomial path.
short WriteTemplateProfile(PROF_STRUCTURE& record, const SCAN_PROFILE* sp)
{
    const PROF_CREATION_FLAGS* cf = sp->creationFlags;
    std::unique_ptr<Curves> curves[3];
    for (auto& c : curves) {
        short err = 0;
        c.reset(new (std::nothrow) Curves(kCurveGamma, 1.0f, kTemplateTableEntries, 65535, &err));
        if (!c)
            return kResultOutOfMemory;
        if (err != 0)
            return err;
    }
    for (int i = 0; i < 3; ++i) {
        // A curve left by the computation is freed before its pointer is replaced. The single
        // entry 1000 (gamma 1.0 in thousandths) and the unit colorants, such as 1, 0, 0 for
        // channel 0, make the matrix part an identity.
        std::free(record.trc[i]);
        record.trc[i] = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t)));
        if (!record.trc[i])
            return kResultOutOfMemory;
        record.trc[i][0] = kUnitGammaThousandths;
        record.trcCount[i] = 1;
        record.colorant[i] = XYZCol{i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f};
    }
    // Fills in the layout and the one-dimensional tables; the grid values are not touched here and
    // must already be in the record.
    CLUT& t = record.a2b0;
    t.type = kTypeLut16;
    t.inputChannels = 3;
    t.outputChannels = 3;
    t.gridPoints = kTemplateGridPoints;
    t.inputTableBytes = int16_t(kTemplateTableEntries * 2);
    t.outputTableBytes = int16_t(kTemplateTableEntries * 2);
    record.pcs = kSpaceLab;
    // Zeroed pointer arrays keep unfilled slots null if a later allocation fails and the
    // half-built record is released.
    t.inputTables = static_cast<void**>(std::calloc(3, sizeof(void*)));
    t.outputTables = static_cast<void**>(std::calloc(3, sizeof(void*)));
    if (!t.inputTables || !t.outputTables)
        return kResultOutOfMemory;
    for (int i = 0; i < 3; ++i) {
        uint16_t* in = static_cast<uint16_t*>(std::malloc(kTemplateTableEntries * sizeof(uint16_t)));
        uint16_t* out = static_cast<uint16_t*>(std::malloc(kTemplateTableEntries * sizeof(uint16_t)));
        // Both pointers go into the record before the test, so a table whose partner failed to
        // allocate is still released with the record.
        t.inputTables[i] = in;
        t.outputTables[i] = out;
        if (!in || !out)
            return kResultOutOfMemory;
        std::memcpy(in, curves[i]->mTable16, kTemplateTableEntries * sizeof(uint16_t));
        // The exit ramp climbs 16 per entry, from 0 to 4095 * 16 = 65520.
        for (int k = 0; k < kTemplateTableEntries; ++k)
            out[k] = uint16_t(kTemplateRampStep * k);
    }
    // 33 * 33 * 33 nodes with 3 channels of 2 bytes each: 215622 bytes.
    t.clutBytes = uint32_t(kTemplateGridPoints * kTemplateGridPoints * kTemplateGridPoints * 3 * 2);
    t.present = 1;
    record.a2b1.present = 0;

    FILE* file = nullptr;
    if (Create_ICC_File(&file, sp->profilePath, sp->creator, true, kCameraFolder) != 0 || !file)
        return kICCWriteFailed;
    short result = ICC_Write_Scanner_CLUT_toFile(file, &record, sp->copyright, cf->imageInfoText, cf->jobDataText);
    // Closed on failure too. A close error counts only when the write itself succeeded, so the
    // first error code survives.
    const int closed = Close_ICC_File(file, result == 0);
    if (result == 0 && closed != 0)
        result = kICCWriteFailed;
    return result;
}

// The profile's path: as given with a "/", else in the camera-profile folder;
// the name beside it where the written profile went there.
bool ProfileFilePath(const char* profilePath, std::string* path)
{
    if (std::strchr(profilePath, '/')) {
        *path = platform::guardedWrittenPath(profilePath);
        return true;
    }
    char* folder = getProfilePath(kCameraFolder);
    if (!folder)
        return false;
    *path = platform::guardedWrittenPath(std::string(folder) + profilePath);
    std::free(folder);
    return true;
}

// Takes a value on the 0 to 255 scale to 16 bits: 255 * 257 = 65535, and 0.5 gives 128.5, cut to
// 128. The negated test sends NaN to 0 along with zero and negative values.
uint16_t DeviceWord(float v)
{
    const double w = double(v) * 257.0;
    if (!(w > 0.0))
        return 0;
    return w >= 65535.0 ? uint16_t(65535) : uint16_t(w);
}

// Converts the measured device values through the written profile into the
// reference set and writes the comparison file.
int WriteComparison(const SCAN_PROFILE* sp, const std::string& profileFile, const std::string& comparison)
{
    CMProfileRef ref = nullptr;
    int st = CS_OpenProfilePath(profileFile.c_str(), &ref);
    CmsHeader header;
    if (st == 0)
        st = CMGetProfileHeader(ref, &header);
    // Closed before the status is tested, so a failed header read does not leave the profile open.
    CMCloseProfile(ref);
    if (st != 0)
        return st;
    const bool xyz = header.connectionSpace == kSpaceXYZ;

    SetHolder measurement, reference;
    if ((st = ReadSet(sp->measurementPath, &measurement)) != 0 || (st = ReadSet(sp->referencePath, &reference)) != 0)
        return st;
    // Different counts are reported but do not stop the run; results past the end of the reference
    // are dropped in the loop.
    if (measurement->mCount != reference->mCount)
        std::fputs(kCountMismatch, stderr);
    reference->mDeviceSpace = kSpaceXYZ;
    reference->mChannels = 3;

    uint32_t space = 0;
    st = xyz ? CS_InitDevice2XYZ(profileFile.c_str(), &space, sp->copyright, kAbsoluteIntent)
             : CS_InitDevice2Lab(profileFile.c_str(), &space, sp->copyright, kAbsoluteIntent);
    for (int i = 0; st == 0 && i < measurement->mCount; ++i) {
        const G_COLOR& m = measurement->mEntries[i];
        // The reference entry at a skipped index keeps the values read from its file.
        if (m.control[0] == 'I')
            continue;
        CMColor c = {{DeviceWord(m.device[0]), DeviceWord(m.device[1]), DeviceWord(m.device[2]), 0}};
        st = xyz ? CS_Device2XYZ(&c, &c, 1) : CS_Device2Lab(&c, &c, 1);
        // After a conversion error the loop ends through its own condition on st.
        if (st != 0 || i >= reference->mCount)
            continue;
        G_COLOR& r = reference->mEntries[i];
        if (xyz) {
            CS_DecodeXYZ(c, &r.XYZ);
            XYZ2Lab(&r.XYZ, &r.Lab);
        } else {
            CS_DecodeLab(c, &r.Lab);
            Lab2XYZ(&r.Lab, &r.XYZ);
        }
    }
    if (st == 0)
        st = reference->mSave(comparison.c_str(), kComparisonSaveFlags, 0, nullptr);
    // Runs whatever the status is, and must pair with the Init call picked by the same flag.
    xyz ? CS_DeInitDevice2XYZ() : CS_DeInitDevice2Lab();
    return st;
}

} // namespace

// "/a/ref.txt" becomes "/a/ref_out.cie"; "/a.b/ref" becomes "/a.b/ref_out.cie", as its dot lies
// before the name. The output is set on success alone, and the 4095-character limit includes the
// suffix.
bool ComparisonPath(const char* referencePath, std::string* path)
{
    if (!referencePath || !*referencePath)
        return false;
    std::string p = referencePath;
    if (p.back() == '/')
        return false;
    const size_t slash = p.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = p.rfind('.');
    // Only a "." inside the file name (not leading it) starts its extension.
    if (dot != std::string::npos && dot > name)
        p.erase(dot);
    p += kComparisonSuffix;
    if (p.size() > kMaxPath)
        return false;
    *path = p;
    return true;
}

short CreateScanProfile(SCAN_PROFILE* sp)
{
    if (!sp || !sp->measurementPath || !sp->referencePath || !sp->profilePath || !*sp->profilePath ||
        !sp->dataFlags || !sp->creationFlags || !sp->report)
        return kResultFileError;
    PROF_CREATION_FLAGS* cf = sp->creationFlags;
    DATA_FLAGS* flags = sp->dataFlags;

    // 1, 2. Both files.
    SetHolder measurement, reference;
    int err = ReadSet(sp->measurementPath, &measurement);
    if (err != 0)
        return short(err);
    // A set labelled otherwise is relabelled as three-channel RGB; its values are not converted.
    if (measurement->mDeviceSpace != kSpaceRGB) {
        measurement->mDeviceSpace = kSpaceRGB;
        measurement->mChannels = 3;
    }
    if ((err = ReadSet(sp->referencePath, &reference)) != 0)
        return short(err);

    // 3, 4.
    float shaper[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // These raw copies have no holder, so the first is deleted by hand if the second fails.
    CollectData *m2 = nullptr, *r2 = nullptr;
    if ((err = CopySet(measurement.get(), &m2)) != 0)
        return short(err);
    if ((err = CopySet(reference.get(), &r2)) != 0) {
        delete m2;
        return short(err);
    }
    PROF_STRUCTURE record;
    // Zeroed before the guard below exists, so an early return releases null pointers and not
    // stack garbage.
    std::memset(&record, 0, sizeof record);
    // Releases whatever hangs from the record when the run ends.
    struct RecordRelease {
        PROF_STRUCTURE* record;
        ~RecordRelease()
        {
            short ignored = 0;
            ICC_CamProf_DATA release(record, true, &ignored);
        }
    } recordRelease{&record};
    cf->creator = sp->creator;
    cf->copyright = sp->copyright;

    // 5, 6. The path.
    short result;
    // With 140 patches method 3 takes the polynomial path; with 139 the method in the caller's
    // flags is changed to 7 and the other computation runs.
    if (cf->method == kPolyMethod && measurement->mCount >= kPolyMinPatches) {
        cf->profileWritten = 0;
        cf->connectionSpace = kSpaceLab;
        flags->mapWhiteMaintainHue = 0;
        result = CreateScanPolyProfileInStruct(m2, r2, record, sp->profilePath, shaper, flags, cf, sp->report,
                                               sp->progress);
    } else {
        if (cf->method == kPolyMethod)
            cf->method = kMatrixMethodForFewPatches;
        result = CreateScanPowProfile(m2, r2, record, sp->profilePath, shaper, flags, cf, sp->report, sp->progress,
                                      nullptr, nullptr);
    }
    if (result != 0)
        return result;
    // The polynomial branch cleared this flag beforehand, so there it is set only if the
    // computation wrote the file.
    if (!cf->profileWritten) {
        if (flags->polyQuality == kPolyQualityBasic)
            result = CreateICC_ScanProfile_Basic(record, sp->profilePath, sp->creator, cf, shaper, nullptr, nullptr);
        else
            result = WriteTemplateProfile(record, sp);
        if (result != 0)
            return result;
    }

    // 8. A DCP has no check and no comparison.
    if (cf->makeDCP)
        return 0;

    // 9. Check and comparison.
    if ((err = ReadSet(sp->measurementPath, &measurement)) != 0 || (err = ReadSet(sp->referencePath, &reference)) != 0)
        return short(err);
    // Works on freshly read sets, without the RGB relabelling done above. Nothing it returns is
    // used, so its verdict does not stop the comparison.
    CheckICC_ScanProfile(sp->profilePath, measurement.get(), reference.get(), 0, sp->report, sp->copyright);
    std::string comparison, profileFile;
    if (!ComparisonPath(sp->referencePath, &comparison) || !ProfileFilePath(sp->profilePath, &profileFile))
        return kResultFileError;
    return short(WriteComparison(sp, profileFile, comparison));
}
