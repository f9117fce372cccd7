/*
 * Turns one or two fitted matrix models into a little-endian DCP file and holds the steps that
 * prepare a two-shot run. In such a run the sets are first split by shot, the second model is
 * fitted from the first, and both go to the writer. The writer settles the destination, gets
 * matrices and curves from mComputeDNGextras, gathers the tags as Entry values and lets layout
 * turn them into bytes for one atomic write. DCP_Options links the steps: DCP_InitOptions fills
 * it, DCP_SplitTwoShots switches it to two illuminants, and the writer reads it and overwrites its
 * exposureScale.
 */
#include "DNG_CameraProfile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CollectData.h"
#include "DataPrep.h"
#include "ICC_CameraProfile.h"
#include "PlatformFiles.h"
#include "PlatformFolders.h"
#include "PowMat.h"
#include "RGBConversions.h"
#include "Spectral.h"
#include "WhiteBlack.h"

namespace {

// TIFF field types.
enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10, kFloat = 11 };

// DNG tags in the order they are written.
enum : uint16_t {
    kTagUniqueCameraModel = 50708,
    kTagColorMatrix1 = 50721,
    kTagColorMatrix2 = 50722,
    kTagDNGPrivateData = 50740,
    kTagCalibrationIlluminant1 = 50778,
    kTagCalibrationIlluminant2 = 50779,
    kTagProfileName = 50936,
    kTagProfileHueSatMapDims = 50937,
    kTagProfileHueSatMapData1 = 50938,
    kTagProfileToneCurve = 50940,
    kTagProfileCopyright = 50942,
    kTagForwardMatrix1 = 50964,
    kTagProfileHueSatMapEncoding = 51107,
    kTagBaselineExposureOffset = 51109,
    kTagDefaultBlackRender = 51110
};

// 'II' marks little-endian TIFF data, which is why the put functions below write the low byte
// first.
const char kMagic[4] = {'I', 'I', 'R', 'C'};
const char kPrivateOwner[] = "Korvelmark";
const double kRationalDenominator = 10000.0;
const size_t kMaxPathLength = 4096;

// A tag before it has a place in the file. count is in units of type, not bytes: nine signed
// rationals have count 9 and 72 bytes in value.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> value;
};

void put16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, v);
}

Entry ascii(uint16_t tag, const std::string& text)
{
    Entry e{tag, kAscii, uint32_t(text.size() + 1), {}};
    e.value.assign(text.begin(), text.end());
    e.value.push_back(0);
    return e;
}

Entry short1(uint16_t tag, int v)
{
    Entry e{tag, kShort, 1, {}};
    put16(e.value, uint16_t(v));
    return e;
}

Entry long1(uint16_t tag, uint32_t v)
{
    Entry e{tag, kLong, 1, {}};
    put32(e.value, v);
    return e;
}

// Truncates toward zero rather than rounding: 0.12345 becomes 1234/10000 and -0.12345 becomes
// -1234/10000. The cast through int32_t keeps the sign as two's complement bits.
Entry srational9(uint16_t tag, const float* m)
{
    Entry e{tag, kSRational, 9, {}};
    for (int i = 0; i < 9; ++i) {
        put32(e.value, uint32_t(int32_t(std::trunc(double(m[i]) * kRationalDenominator))));
        put32(e.value, uint32_t(int32_t(kRationalDenominator)));
    }
    return e;
}

// Builds 256 x, y pairs, so 512 floats. The end points are fixed at (0, 0) and (1, 1) whatever the
// model gives. Between them a scaled curve multiplies t, or x when linear, and stops at 1: with
// scale 1.5, a t of 0.8 gives 1.0 and a t of 0.4 gives 0.6.
Entry toneCurve(const float* t, float scale, bool scaled, bool linear)
{
    Entry e{kTagProfileToneCurve, kFloat, 2 * kDCPCurvePoints, {}};
    for (int i = 0; i < kDCPCurvePoints; ++i) {
        const float x = float(i) / float(kDCPCurvePoints - 1);
        float y;
        if (i == 0)
            y = 0.0f;
        else if (i == kDCPCurvePoints - 1)
            y = 1.0f;
        else if (!scaled)
            y = t[i];
        else
            y = std::min(1.0f, scale * (linear ? x : t[i]));
        putFloat(e.value, x);
        putFloat(e.value, y);
    }
    return e;
}

// Exactly four bytes of name are copied. Both strings end in a zero byte, as there is no length
// field.
void putSection(std::vector<uint8_t>& b, const char* name, const char* text)
{
    b.insert(b.end(), name, name + 4);
    b.push_back(0);
    b.insert(b.end(), text, text + std::strlen(text));
    b.push_back(0);
}

// Sends each grid colour through XYZ, multiplies it by s there and records how hue, saturation and
// value moved. Value is the outer loop and saturation the innermost, the order DNG expects;
// changing it would scramble the table.
void hueSatMap(const DCP_Options& o, float s, Entry* dims, Entry* data)
{
    const int H = o.hueDivisions, S = o.saturationDivisions, V = o.valueDivisions;
    *dims = Entry{kTagProfileHueSatMapDims, kLong, 3, {}};
    put32(dims->value, uint32_t(H));
    put32(dims->value, uint32_t(S));
    put32(dims->value, uint32_t(V));
    *data = Entry{kTagProfileHueSatMapData1, kFloat, uint32_t(H * S * V * 3), {}};
    const bool encode = !o.hueSatMapLinear;
    for (int v = 0; v < V; ++v)
        for (int h = 0; h < H; ++h)
            for (int k = 0; k < S; ++k) {
                // Hue stops one step short of 360 because the circle closes: 90 divisions give 0,
                // 4 and so on up to 356. Saturation and value include both ends, so a single
                // division would divide by zero and gets a fixed number.
                HSVCol in = {float(h) * 360.0f / float(H), S > 1 ? float(k) / float(S - 1) : 0.0f,
                             V > 1 ? float(v) / float(V - 1) : 0.5f};
                XYZCol xyz;
                HSVtoXYZ(&in, &xyz, encode);
                xyz.X *= s;
                xyz.Y *= s;
                xyz.Z *= s;
                HSVCol out;
                XYZtoHSV(&xyz, &out, encode);
                // With one value division the table cannot vary by brightness; equal values in and
                // out make the factor 1.
                if (V == 1)
                    out.V = 0.5f;
                float hueShift = 0.0f, satScale = 1.0f, valScale = 1.0f;
                // Grey and black nodes have no usable hue and would divide by zero, so they keep
                // the neutral shift 0 and factor 1.
                if (in.S != 0.0f && in.V != 0.0f) {
                    hueShift = out.H - in.H;
                    // Takes the short way round the circle, from above -180 up to 180: going from
                    // 10 to 350 degrees, the difference 340 becomes -20.
                    while (hueShift > 180.0f)
                        hueShift -= 360.0f;
                    while (hueShift <= -180.0f)
                        hueShift += 360.0f;
                    satScale = out.S / in.S;
                }
                if (in.V != 0.0f)
                    valScale = out.V / in.V;
                putFloat(data->value, hueShift);
                putFloat(data->value, satScale);
                putFloat(data->value, valScale);
            }
}

bool endsWithDcp(const std::string& s)
{
    if (s.size() < 4)
        return false;
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dcp";
}

// Creates a folder and its parents (mode 0755 for new ones).
bool makeFolders(const std::string& folder)
{
    std::string part;
    // Each prefix that ends in a slash is created in turn, then the whole path: \"/a/\" and
    // \"/a/b/\" for \"/a/b/\". A folder that already exists is no error.
    for (size_t i = 0; i < folder.size(); ++i) {
        part += folder[i];
        if ((folder[i] == '/' && i > 0) || i + 1 == folder.size())
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
    }
    // EEXIST is also reported for a plain file of that name, so the result is checked to be a
    // folder.
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The bytes of a DCP from its entries, in their order.
void layout(const std::vector<Entry>& entries, std::vector<uint8_t>* file)
{
    std::vector<uint8_t>& b = *file;
    b.assign(kMagic, kMagic + 4);
    put32(b, 8);
    put16(b, uint16_t(entries.size()));
    // Values start after the 8-byte header, the 2-byte entry count, 12 bytes per entry and the
    // 4-byte link to a next directory: with 10 entries, at byte 134. Offsets count from the start
    // of the file.
    uint32_t offset = uint32_t(14 + 12 * entries.size());
    std::vector<uint8_t> values;
    for (const Entry& e : entries) {
        put16(b, e.tag);
        put16(b, e.type);
        put32(b, e.count);
        if (e.value.size() <= 4) {
            std::vector<uint8_t> inl = e.value;
            inl.resize(4, 0);
            b.insert(b.end(), inl.begin(), inl.end());
        } else {
            put32(b, offset + uint32_t(values.size()));
            values.insert(values.end(), e.value.begin(), e.value.end());
            values.resize((values.size() + 3) & ~size_t(3), 0);
        }
    }
    put32(b, 0);
    b.insert(b.end(), values.begin(), values.end());
}

} // namespace

// Both outputs are set only on success. "shots/cam.icc" yields the DCP folder plus "cam.dcp" and
// the name "cam", while "shots/cam.DCP" stays where it is. Cutting the profile name at 255 bytes
// does not change the destination.
bool DCP_Destination(const char* path, std::string* destination, std::string* profileName)
{
    if (!path || !*path || std::strlen(path) > kMaxPathLength)
        return false;
    const std::string p = path;
    const size_t slash = p.rfind('/');
    std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    if (endsWithDcp(p)) {
        if (base.size() <= 4)
            return false;
        *destination = p;
        *profileName = base.substr(0, base.size() - 4);
    } else {
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos && dot > 0)
            base.erase(dot);
        if (base.empty() || base == "." || base == "..")
            return false;
        // The folder is joined to the name without a separator, so it has to end in a slash.
        const std::string folder = platform::dcpFolder();
        if (folder.empty())
            return false;
        *destination = folder + base + ".dcp";
        *profileName = base;
    }
    if (profileName->size() > size_t(kDCPMaxNameLength))
        profileName->resize(kDCPMaxNameLength);
    return true;
}

// Adds in 64 bits so that large counts do not wrap. Without texts, 15369 patches need exactly
// 65536 + 3934464 = 4000000 bytes and still fit; one more does not.
bool DCP_TextsFit(size_t imageInfoBytes, size_t jobDataBytes, size_t copyrightBytes, unsigned long patchCount)
{
    const uint64_t need = uint64_t(kDCPFixedBytes) + imageInfoBytes + jobDataBytes + copyrightBytes +
                          uint64_t(kDCPChartDataBytesPerPatch) * patchCount;
    return need <= kDCPWorkAreaSize;
}

// Tests the destination first, so an unusable folder ends the call before any matrix work. The
// tags are gathered in memory and their size is checked before the file is written, so an earlier
// failure leaves an existing profile alone.
short mWriteDNGProfile(const PROF_STRUCTURE* profile, const char* path, const char* cameraModel,
                       uint32_t /*creator*/, const char* copyright, const char* imageInfoText,
                       const char* jobDataText, const PowMat* first, const PowMat* second,
                       DCP_Options* options)
{
    if (!first || !options)
        return kResultEmptyOrNotSpectral;
    std::string destination, name;
    if (!DCP_Destination(path, &destination, &name))
        return kDCPCannotCreate;
    const size_t slash = destination.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : destination.substr(0, slash + 1);
    // A folder that cannot take the file is said by its cause, as a failed write is.
    if ((slash != std::string::npos && !makeFolders(folder)) || access(folder.c_str(), W_OK) != 0) {
        platform::recordAtomicWriteError(destination, errno);
        return kDCPCannotCreate;
    }

    const bool two = second && options->twoIlluminants;
    float forward[9], cm1[9], cm2[9], tone[kDCPCurvePoints], inverse[kDCPCurvePoints];
    // The second model, from the illuminant A shot, fills colour matrix 1 and the first, from the
    // D65 shot, fills matrix 2, matching the calibration illuminants. The first model must come
    // last: both calls write forward, tone, inverse and exposureScale, and its values are the ones
    // to keep.
    if (two) {
        const short err = mComputeDNGextras(second, forward, cm1, tone, inverse, kDCPCurvePoints,
                                            &options->exposureScale);
        if (err != 0)
            return err;
    }
    const short err = mComputeDNGextras(first, forward, two ? cm2 : cm1, tone, inverse, kDCPCurvePoints,
                                        &options->exposureScale);
    if (err != 0)
        return err;
    float mapScale = 1.0f;
    // With a map the exposure factor moves into the map's scale, and the curve's is set to 1 so
    // that it is not applied twice.
    if (!two && options->writeHueSatMap) {
        mapScale = options->exposureScale;
        options->exposureScale = 1.0f;
    }

    const char* target = profile ? profile->targetText : nullptr;
    std::vector<Entry> entries;
    if (cameraModel && *cameraModel)
        entries.push_back(ascii(kTagUniqueCameraModel, cameraModel));
    entries.push_back(srational9(kTagColorMatrix1, cm1));
    if (two)
        entries.push_back(srational9(kTagColorMatrix2, cm2));
    entries.push_back(short1(kTagCalibrationIlluminant1, options->calibrationIlluminant1));
    if (two)
        entries.push_back(short1(kTagCalibrationIlluminant2, options->calibrationIlluminant2));
    entries.push_back(ascii(kTagProfileName, name));
    if (copyright)
        entries.push_back(ascii(kTagProfileCopyright, copyright));
    if (imageInfoText || jobDataText || target) {
        Entry e{kTagDNGPrivateData, kByte, 0, {}};
        e.value.assign(kPrivateOwner, kPrivateOwner + sizeof kPrivateOwner);
        if (imageInfoText)
            putSection(e.value, "Exif", imageInfoText);
        if (jobDataText)
            putSection(e.value, "wofl", jobDataText);
        if (target)
            putSection(e.value, "targ", target);
        e.count = uint32_t(e.value.size());
        if (e.value.size() > kDCPWorkAreaSize)
            return kDCPTooLarge;
        entries.push_back(std::move(e));
    }
    // Each node takes 12 bytes, so 36 x 16 x 16 divisions need 110592. The product is formed in
    // double since three large int counts could overflow. A single saturation division would hold
    // only grey nodes.
    const bool map = !two && options->writeHueSatMap && options->hueDivisions > 0 &&
                     options->saturationDivisions > 1 && options->valueDivisions > 0 &&
                     double(options->hueDivisions) * options->saturationDivisions * options->valueDivisions * 12 <
                         double(kDCPWorkAreaSize);
    if (map) {
        Entry dims, data;
        hueSatMap(*options, mapScale, &dims, &data);
        entries.push_back(std::move(dims));
        entries.push_back(std::move(data));
    }
    if (options->writeToneCurve)
        entries.push_back(toneCurve(tone, options->exposureScale, !two, options->linearToneCurve != 0));
    if (!two && options->writeForwardMatrix)
        entries.push_back(srational9(kTagForwardMatrix1, forward));
    if (map)
        entries.push_back(long1(kTagProfileHueSatMapEncoding, options->hueSatMapLinear ? 0 : 1));
    if (options->baselineExposureOffset > 0.0f) {
        Entry e{kTagBaselineExposureOffset, kRational, 1, {}};
        put32(e.value, uint32_t(std::trunc(double(options->baselineExposureOffset) * kRationalDenominator)));
        put32(e.value, uint32_t(kRationalDenominator));
        entries.push_back(std::move(e));
    }
    if (options->writeDefaultBlackRender)
        entries.push_back(long1(kTagDefaultBlackRender, 1));

    // An upper bound of what layout produces: values of up to four bytes are counted here although
    // they sit inside their entries. That makes the reserve below sufficient.
    size_t total = 14 + 12 * entries.size();
    for (const Entry& e : entries)
        total += (e.value.size() + 3) & ~size_t(3);
    if (total > kDCPWorkAreaSize)
        return kDCPTooLarge;
    std::vector<uint8_t> file;
    file.reserve(total);
    layout(entries, &file);
    if (!platform::writeFileAtomic(destination, file.data(), file.size()))
        return kDCPWriteFailed;
    return 0;
}

// ---- the DCP branch ----

void DCP_InitOptions(DCP_Options* o, int receivedMethod, const PROF_CREATION_FLAGS* cf)
{
    // Zeroing also leaves the three map divisions at 0, so a caller that turns the map on must set
    // them or mWriteDNGProfile writes none.
    std::memset(o, 0, sizeof *o);
    o->writeToneCurve = !(receivedMethod == 1 || receivedMethod == 4);
    o->linearToneCurve = 0;
    o->exposureScale = 1.0f;
    o->twoIlluminants = 0;
    o->calibrationIlluminant1 = kDCPLightA;
    o->calibrationIlluminant2 = kDCPLightD65;
    o->writeDefaultBlackRender = receivedMethod == 0;
    o->writeForwardMatrix = 0;
    o->baselineExposureOffset = cf ? cf->exposureOffset : 0.0f;
    o->writeHueSatMap = 0;
}

bool DCP_IsTwoShot(const PROF_CREATION_FLAGS* cf)
{
    return cf && cf->makeDCP && cf->targets && cf->targets->chartCount == 2 && cf->cameraIlluminant == 1;
}

namespace {

// XYZ of a reference from its spectra under a built-in illuminant.
int spectraUnder(CollectData* reference, int illuminant, int observer)
{
    SPECTRUM spd;
    std::memset(&spd, 0, sizeof spd);
    Illu2Spectral(Illuminants[illuminant], &spd);
    const int err = reference->mSpectralToXYZ(&spd, short(observer));
    if (err != 0)
        return err;
    reference->mSpectral = false;
    return 0;
}

struct SetDeleter {
    void operator()(CollectData* s) const { delete s; }
};
typedef std::unique_ptr<CollectData, SetDeleter> SetHolder;

} // namespace

// firstPatch[1] is where the second chart starts and so the number of patches per shot: with 24,
// both sets must hold 48. A failure after the argument check leaves the outputs null, but options
// and the input sets may already be changed.
int DCP_SplitTwoShots(CollectData* measurement, CollectData* reference, const PROF_CREATION_FLAGS* cf,
                      DCP_Options* options, CollectData** secondMeasurement, CollectData** secondReference)
{
    if (!measurement || !reference || !cf || !cf->targets || !options || !secondMeasurement ||
        !secondReference)
        return kResultEmptyOrNotSpectral;
    *secondMeasurement = nullptr;
    *secondReference = nullptr;
    const int m = cf->targets->firstPatch[1];
    // Both files must hold the two shots of one chart, m patches each.
    if (m <= 0 || measurement->mCount != 2 * m || reference->mCount != 2 * m)
        return kResultCountMismatch;
    options->twoIlluminants = 1;
    options->calibrationIlluminant1 = kDCPLightA;

    SetHolder m2(new (std::nothrow) CollectData()), r2(new (std::nothrow) CollectData());
    if (!m2 || !r2)
        return kResultOutOfMemory;
    int err = measurement->mCopy(m2.get());
    if (err == 0)
        err = reference->mCopy(r2.get());
    if (err == 0)
        err = m2->mAppend(m);
    if (err == 0)
        err = r2->mAppend(m);
    if (err != 0)
        return err;
    // Entry 0 of the new sets takes the device values of entry m, and so on. The rest stays as
    // copied from the first shot, since both show the same chart. This has to run before mAppend
    // is called on the source sets, as it reads their upper half.
    for (int i = 0; i < m; ++i)
        for (int k = 0; k < 3; ++k) {
            m2->mEntries[i].device[k] = measurement->mEntries[m + i].device[k];
            r2->mEntries[i].device[k] = reference->mEntries[m + i].device[k];
        }
    if ((err = measurement->mAppend(m)) != 0 || (err = reference->mAppend(m)) != 0)
        return err;
    if ((err = spectraUnder(reference, kIlluminantD65, cf->observer)) != 0 ||
        (err = spectraUnder(r2.get(), kIlluminantA, cf->observer)) != 0)
        return err;
    *secondMeasurement = m2.release();
    *secondReference = r2.release();
    return 0;
}

// A failure after the argument check leaves *second null and frees the half-built model, but the
// two sets may already have been merged and altered.
int DCP_FitSecondIlluminant(CollectData** secondMeasurement, CollectData** secondReference, DATA_FLAGS* flags,
                            PROGRESS* progress, const PowMat* first, PowMat** second)
{
    if (!secondMeasurement || !*secondMeasurement || !secondReference || !*secondReference || !flags || !first ||
        !second)
        return kResultEmptyOrNotSpectral;
    *second = nullptr;
    int err = MergeData(*secondMeasurement, *secondReference);
    if (err != 0)
        return err;
    err = flags->mapRelative ? LinData_neutral(secondMeasurement, secondReference, flags)
                             : LinData(secondMeasurement, secondReference, flags);
    if (err != 0)
        return err;

    short perr = 0;
    std::unique_ptr<PowMat> model(new (std::nothrow) PowMat(progress, &perr));
    if (!model || perr != 0)
        return kResultOutOfMemory;
    model->mProgressFrom = 100;
    model->mProgressTo = 100;
    const OptimParams& f = first->mParams;
    const int n = f.numChannels;
    // Bounds n before the copies below, which move 3 x n matrix values and n values per input
    // array.
    if (n < 3 || n > kPowMatMaxInputs)
        return kPowMatCountError;
    // Takes over the first model's curves and offsets and fits only the matrix, so both models
    // share one tone response and differ in the matrix alone.
    OptimParams p = model->mParams;
    p.numChannels = short(n);
    p.flags = kFitMatrix;
    std::copy(f.matrix, f.matrix + 3 * n, p.matrix);
    std::copy(f.sumOffset, f.sumOffset + n, p.sumOffset);
    std::copy(f.inOffset, f.inOffset + n, p.inOffset);
    std::copy(f.inBias, f.inBias + n, p.inBias);
    std::copy(f.inGain, f.inGain + n, p.inGain);
    std::copy(f.inGamma, f.inGamma + n, p.inGamma);
    std::copy(f.outOffset, f.outOffset + 3, p.outOffset);
    std::copy(f.outBias, f.outBias + 3, p.outBias);
    std::copy(f.outGain, f.outGain + 3, p.outGain);
    std::copy(f.outGamma, f.outGamma + 3, p.outGamma);

    // Three runs share p: with DeltaE formula 0, then with the first model's formula, then with
    // objective 2. A failed run skips the rest.
    DeltaE_Report report = {};
    model->mDeltaEFormula = 0;
    err = model->mComputeMatrix(*secondReference, &p, &report, nullptr, 0);
    if (err == 0) {
        model->mDeltaEFormula = first->mDeltaEFormula;
        err = model->mComputeMatrix(*secondReference, &p, &report, nullptr, 0);
    }
    if (err == 0) {
        model->mObjective = 2;
        err = model->mComputeMatrix(*secondReference, &p, &report, nullptr, 0);
    }
    if (err != 0)
        return err;
    *second = model.release();
    return 0;
}

// A match replaces the whole name, not just the part found. The search goes on with the new name,
// and no fixed replacement contains a later key. The null row drops a maker's prefix of 18
// characters, its space included, and keeps what follows.
int DCP_CameraName(const char* cameraName, std::string* name)
{
    static const struct {
        const char* contains;
        const char* becomes;  // null: drop the first 18 characters
    } kNames[] = {
        {"Hasselblad H5D-60", "Hasselblad 60-14-Coated5"},
        {"Hasselblad H5D-50", "Hasselblad 50-15-Coated5"},
        {"Hasselblad H4D-60", "Hasselblad 60-Coated"},
        {"Hasselblad H4D-50", "Hasselblad 50-Coated"},
        {"Sinar eShutter_ Sinarback eXact", "Sinarback eXact"},
        {"Canon EOS REBEL", "Canon EOS 700D"},
        {"NIKON CORPORATION NIKON", nullptr},
        {"Leaf Aptus-II 7", "Leaf AFi-II 7"},
    };
    static const size_t kNikonPrefix = 18;
    if (!name)
        return kResultEmptyOrNotSpectral;
    name->clear();
    if (!cameraName || !*cameraName)
        return kDCPNoCameraName;
    std::string n = cameraName;
    if (n.size() > size_t(kDCPMaxNameLength))
        n.resize(kDCPMaxNameLength);
    for (const auto& row : kNames) {
        if (n.find(row.contains) == std::string::npos)
            continue;
        if (row.becomes)
            n = row.becomes;
        else
            n.erase(0, std::min(kNikonPrefix, n.size()));
    }
    *name = n;
    return 0;
}
