/*
 * Builds LittleCMS transforms from chains of ICC profiles, keeps recently used ones and runs
 * pixels through them. cached() looks for an equal request in a mutex-guarded list and falls back
 * to create(), which checks the formats against the chain's ends, opens the profiles and makes the
 * handle. apply() then converts packed pixels, either directly or, for the 16-bit Lab and XYZ
 * encodings, in small chunks through double buffers. Transforms are handed out as shared pointers,
 * so dropping one from the cache does not end it for a caller still using it.
 */
#include "CmsTransform.h"

#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <new>

#include <lcms2.h>

#include "CmsContext.h"
#include "CmsProfile.h"
#include "CmsStatus.h"

namespace {

// ICC intents 0-3 in LittleCMS terms.
const cmsUInt32Number kIntents[4] = {INTENT_PERCEPTUAL, INTENT_RELATIVE_COLORIMETRIC, INTENT_SATURATION,
                                     INTENT_ABSOLUTE_COLORIMETRIC};
// Quality 0 normal, 1 draft, 2 best (3 is unused and acts as normal).
const cmsUInt32Number kQualityFlags[4] = {0, cmsFLAGS_LOWRESPRECALC, cmsFLAGS_HIGHRESPRECALC, 0};

const uint32_t kSpaceLab = 0x4C616220;  // 'Lab '
const uint32_t kSpaceXyz = 0x58595A20;  // 'XYZ '

const uint32_t kClassLink = 0x6C696E6B; // 'link'

const size_t kCacheEntries = 32;
const size_t kStageChunk = 256;  // pixels converted through double buffers at once
// Sizes the stage buffers in apply(). It is enough because formatValid() accepts the staged
// encodings with exactly 3 channels.
const size_t kMaxPcsChannels = 3;

bool isPcsEncoding(CmsEncoding e)
{
    return e != CmsEncoding::Device8 && e != CmsEncoding::Device16;
}

// Lab16 and Xyz16 are not LittleCMS encodings: they pass through doubles.
bool isStaged(CmsEncoding e) { return e == CmsEncoding::Lab16 || e == CmsEncoding::Xyz16; }

// Ties encoding, colour space and channel count together, so that later code can rely on them. A
// Lab or XYZ space must use one of its own encodings and is refused with Device8 or Device16. An
// unknown device space has 0 channels by CmsChannelsOf(), which cannot equal the positive count
// required above.
bool formatValid(const CmsFormat& f)
{
    if (f.channels <= 0 || f.channels > cmsMAXCHANNELS)
        return false;
    if (isPcsEncoding(f.encoding)) {
        const bool lab = f.encoding == CmsEncoding::Lab8 || f.encoding == CmsEncoding::Lab16
            || f.encoding == CmsEncoding::LabDouble;
        return f.channels == 3 && f.colorSpace == (lab ? kSpaceLab : kSpaceXyz);
    }
    return f.colorSpace != kSpaceLab && f.colorSpace != kSpaceXyz
        && CmsChannelsOf(f.colorSpace) == f.channels;
}

// Gives the layout LittleCMS sees, which is not always the caller's: Lab16 and Xyz16 are announced
// as doubles because apply() converts them on the way. This must stay in step with isStaged(), or
// LittleCMS would read and write the wrong number of bytes per pixel.
cmsUInt32Number lcmsFormat(const CmsFormat& f)
{
    switch (f.encoding) {
    case CmsEncoding::Device8:
    case CmsEncoding::Device16: {
        const int pt = _cmsLCMScolorSpace(cmsColorSpaceSignature(f.colorSpace));
        return COLORSPACE_SH(pt) | CHANNELS_SH(f.channels)
            | BYTES_SH(f.encoding == CmsEncoding::Device8 ? 1 : 2);
    }
    case CmsEncoding::Lab8:
        return TYPE_Lab_8;
    case CmsEncoding::Lab16:
    case CmsEncoding::LabDouble:
        return TYPE_Lab_DBL;
    case CmsEncoding::Xyz16:
    case CmsEncoding::XyzDouble:
        return TYPE_XYZ_DBL;
    }
    return 0;
}

// Rounds to nearest and clamps to 0..65535. The clamping comes before the cast because converting
// an out-of-range double to uint16_t is undefined.
uint16_t toWord(double v)
{
    const double r = std::floor(v + 0.5);
    if (!(r > 0.0))
        return 0;  // also NaN
    return r >= 65535.0 ? 65535 : uint16_t(r);
}

// Words of the Lab16 / Xyz16 encodings to LittleCMS doubles and back.
void decodeWords(CmsEncoding e, const uint16_t* w, double* d, size_t n)
{
    for (size_t i = 0; i < n; ++i, w += 3, d += 3) {
        if (e == CmsEncoding::Lab16) {
            // Word 65535 is L = 100. For a and b, 32768 is zero, 0 is -128 and 65535 is about
            // 127.996.
            d[0] = w[0] * 100.0 / 65535.0;
            d[1] = (w[1] - 32768.0) / 256.0;
            d[2] = (w[2] - 32768.0) / 256.0;
        } else {
            // Word 65535 stands for 2.0, so 1.0 lies at 32767.5, between two words.
            for (int c = 0; c < 3; ++c)
                d[c] = w[c] * 2.0 / 65535.0;
        }
    }
}

void encodeWords(CmsEncoding e, const double* d, uint16_t* w, size_t n)
{
    for (size_t i = 0; i < n; ++i, w += 3, d += 3) {
        if (e == CmsEncoding::Lab16) {
            w[0] = toWord(d[0] / 100.0 * 65535.0);
            w[1] = toWord(d[1] * 256.0 + 32768.0);
            w[2] = toWord(d[2] * 256.0 + 32768.0);
        } else {
            for (int c = 0; c < 3; ++c)
                w[c] = toWord(d[c] * 100.0 / 200.0 * 65535.0);
        }
    }
}

// Everything that decides how a transform comes out. Holding the shared bytes keeps them alive for
// later comparisons, and since a write to a profile makes new bytes, an edited profile no longer
// matches its old entry.
struct CacheKey {
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> bytes;
    std::vector<uint64_t> hashes;
    std::vector<int> intents;
    CmsFormat input;
    CmsFormat output;
    unsigned flags = 0;

    bool operator==(const CacheKey& o) const
    {
        // The cheap fields go first and reject most mismatches. The size test also keeps the loop
        // below inside both vectors.
        if (hashes != o.hashes || intents != o.intents || input != o.input || output != o.output
            || flags != o.flags || bytes.size() != o.bytes.size())
            return false;
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Equal hashes are not taken as proof, so the contents are compared as well. The same
            // pointer skips that work, while two profiles loaded separately from equal bytes still
            // match.
            if (bytes[i] != o.bytes[i] && *bytes[i] != *o.bytes[i])
                return false;
        }
        return true;
    }
};

struct CacheEntry {
    CacheKey key;
    std::shared_ptr<const CmsTransform> transform;
};

// Most recently used first.
struct TransformCache {
    std::mutex mutex;
    std::list<CacheEntry> entries;

    TransformCache() { CmsContextHandle(); }  // the context outlives the cache
};

// Constructed on the first call; the language lets one thread do this while others calling at the
// same time wait.
TransformCache& cache()
{
    static TransformCache instance;
    return instance;
}

// Lets a unique_ptr own a LittleCMS profile handle, so the early returns in create() close the
// profiles opened so far.
struct ProfileCloser {
    void operator()(void* p) const
    {
        if (p)
            cmsCloseProfile(p);
    }
};

void setStatus(int* status, int value)
{
    if (status)
        *status = value;
}

} // namespace

// The packed pixel stride in the caller's buffers, by which apply() steps: 3-channel Device8 takes
// 3 bytes, Lab16 takes 6 and LabDouble takes 24.
size_t CmsFormat::bytesPerPixel() const
{
    switch (encoding) {
    case CmsEncoding::Device8:
    case CmsEncoding::Lab8:
        return size_t(channels);
    case CmsEncoding::Device16:
    case CmsEncoding::Lab16:
    case CmsEncoding::Xyz16:
        return size_t(channels) * 2;
    case CmsEncoding::LabDouble:
    case CmsEncoding::XyzDouble:
        return size_t(channels) * sizeof(double);
    }
    return 0;
}

int CmsChannelsOf(uint32_t colorSpace)
{
    // cmsChannelsOf answers 3 for unknown spaces; check the space first.
    if (_cmsLCMScolorSpace(cmsColorSpaceSignature(colorSpace)) == 0)
        return 0;
    return int(cmsChannelsOfColorSpace(cmsColorSpaceSignature(colorSpace)));
}

// Any bytesPerChannel other than 1 selects 16 bits. An unknown space is not reported here: it
// leaves channels at 0, which create() refuses later.
CmsFormat CmsDeviceFormat(uint32_t colorSpace, int bytesPerChannel)
{
    CmsFormat f;
    f.colorSpace = colorSpace;
    f.channels = CmsChannelsOf(colorSpace);
    f.encoding = bytesPerChannel == 1 ? CmsEncoding::Device8 : CmsEncoding::Device16;
    return f;
}

// The encoding is taken as given; one that does not belong to Lab, such as Xyz16, is refused by
// formatValid() when a transform is created.
CmsFormat CmsLabFormat(CmsEncoding encoding)
{
    CmsFormat f;
    f.colorSpace = kSpaceLab;
    f.channels = 3;
    f.encoding = encoding;
    return f;
}

CmsFormat CmsXyzFormat(CmsEncoding encoding)
{
    CmsFormat f;
    f.colorSpace = kSpaceXyz;
    f.channels = 3;
    f.encoding = encoding;
    return f;
}

// Moves bits 16-17 down to the place where create() expects the quality: 0x00020000 gives 2, best.
unsigned CmsQualityFromHeaderFlags(uint32_t headerFlags)
{
    return (headerFlags >> 16) & CmsQualityMask;
}

// The unsigned cast turns negative values into large ones, so one comparison catches both sides;
// -1 and 4 both become 0, perceptual.
int CmsTransform::intentIndex(int intent)
{
    return unsigned(intent) < 4 ? intent : 0;
}

// The handle is null when create() allocated the object but LittleCMS could not build the
// transform.
CmsTransform::~CmsTransform()
{
    if (mHandle)
        cmsDeleteTransform(mHandle);
}

// Profiles run from source to destination, with one intent for each. The opened profiles are
// closed on return, also on success, because a finished LittleCMS transform no longer needs them.
std::shared_ptr<const CmsTransform> CmsTransform::create(const std::vector<const CmsProfile*>& profiles,
                                                         const std::vector<int>& intents, const CmsFormat& input,
                                                         const CmsFormat& output, unsigned flags, int* status)
{
    const size_t n = profiles.size();
    // At least two profiles are needed, so a device link cannot be used alone.
    if (n < 2 || n > 255 || intents.size() != n || !formatValid(input) || !formatValid(output)) {
        setStatus(status, CmsErrBadArgument);
        return nullptr;
    }
    // The formats must be those of the chain's two ends.
    const CmsProfile* last = profiles.back();
    // A device link at the end delivers its connectionSpace; any other last profile is used
    // towards its dataColorSpace. For an RGB to CMYK pair the input must be 'RGB ' and the output
    // 'CMYK'. The null tests come first because the headers are read right after; profiles in the
    // middle are tested in the loop.
    if (!profiles.front() || !last || input.colorSpace != profiles.front()->header().dataColorSpace
        || output.colorSpace
            != (last->header().deviceClass == kClassLink ? last->header().connectionSpace
                                                         : last->header().dataColorSpace)) {
        setStatus(status, CmsErrBadArgument);
        return nullptr;
    }
    cmsContext ctx = CmsContextHandle();
    // This vector owns the profiles, while handles borrows the same pointers as the plain array
    // LittleCMS takes. handles, bpc, lcmsIntents and adaptation must each get one element per
    // profile, in chain order.
    std::vector<std::unique_ptr<void, ProfileCloser>> open;
    std::vector<cmsHPROFILE> handles;
    std::vector<cmsBool> bpc;
    std::vector<cmsUInt32Number> lcmsIntents;
    std::vector<cmsFloat64Number> adaptation;
    for (size_t i = 0; i < n; ++i) {
        if (!profiles[i]) {
            setStatus(status, CmsErrBadArgument);
            return nullptr;
        }
        const std::vector<uint8_t>& bytes = profiles[i]->bytes();
        open.emplace_back(cmsOpenProfileFromMemTHR(ctx, bytes.data(), cmsUInt32Number(bytes.size())));
        if (!open.back()) {
            setStatus(status, CmsErrBadProfile);
            return nullptr;
        }
        handles.push_back(open.back().get());
        bpc.push_back((flags & CmsBlackPointCompensation) != 0);
        lcmsIntents.push_back(kIntents[intentIndex(intents[i])]);
        // 1.0 means full adaptation to the white point; LittleCMS uses it for the absolute
        // colorimetric intent.
        adaptation.push_back(1.0);
    }
    cmsUInt32Number lcmsFlags = kQualityFlags[flags & CmsQualityMask];
    if (flags & CmsBlackPointCompensation)
        lcmsFlags |= cmsFLAGS_BLACKPOINTCOMPENSATION;

    std::shared_ptr<CmsTransform> t(new (std::nothrow) CmsTransform);
    if (!t) {
        setStatus(status, CmsErrNoMemory);
        return nullptr;
    }
    t->mHandle = cmsCreateExtendedTransform(ctx, cmsUInt32Number(n), handles.data(), bpc.data(),
                                            lcmsIntents.data(), adaptation.data(), nullptr, 0,
                                            lcmsFormat(input), lcmsFormat(output), lcmsFlags);
    if (!t->mHandle) {
        setStatus(status, CmsErrTransform);
        return nullptr;
    }
    // The caller's formats are kept, not the LittleCMS ones, since apply() takes its strides and
    // the choice of staging from them.
    t->mInput = input;
    t->mOutput = output;
    setStatus(status, CmsOk);
    return t;
}

std::shared_ptr<const CmsTransform> CmsTransform::create(const CmsProfile& source, const CmsProfile& destination,
                                                         const CmsFormat& input, const CmsFormat& output,
                                                         int intent, unsigned flags, int* status)
{
    return create({&source, &destination}, {intent, intent}, input, output, flags, status);
}

// Takes the same arguments as create() and leaves most checking to it: a bad request finds no
// entry and fails there. Failures are not stored, so a repeated bad request is tried again each
// time.
std::shared_ptr<const CmsTransform> CmsTransform::cached(const std::vector<const CmsProfile*>& profiles,
                                                         const std::vector<int>& intents, const CmsFormat& input,
                                                         const CmsFormat& output, unsigned flags, int* status)
{
    CacheKey key;
    for (const CmsProfile* p : profiles) {
        if (!p) {
            setStatus(status, CmsErrBadArgument);
            return nullptr;
        }
        key.bytes.push_back(p->sharedBytes());
        key.hashes.push_back(p->contentHash());
    }
    // Intents are normalised as create() does it, so that 0 and an out-of-range 7 share one entry.
    for (int intent : intents)
        key.intents.push_back(intentIndex(intent));
    key.input = input;
    key.output = output;
    key.flags = flags;

    TransformCache& c = cache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
            if (it->key == key) {
                // splice relinks the node at the front without copying it, which keeps the list in
                // order of use for the eviction below.
                c.entries.splice(c.entries.begin(), c.entries, it);
                setStatus(status, CmsOk);
                return c.entries.front().transform;
            }
        }
    }
    // Built outside the lock; a second thread building the same one only
    // costs time, and the first entry stored wins.
    std::shared_ptr<const CmsTransform> t = create(profiles, intents, input, output, flags, status);
    // create() has already written the failure to status.
    if (!t)
        return nullptr;
    std::lock_guard<std::mutex> lock(c.mutex);
    // The lock was released during the build, so another thread may have stored an equal entry
    // meanwhile. Returning that one gives both callers the same object, and the one built here is
    // released.
    for (const CacheEntry& e : c.entries) {
        if (e.key == key)
            return e.transform;
    }
    c.entries.push_front(CacheEntry{std::move(key), t});
    // The list grows by one at a time, so removing the last, least recently used entry is enough
    // to stay at 32.
    if (c.entries.size() > kCacheEntries)
        c.entries.pop_back();
    return t;
}

std::shared_ptr<const CmsTransform> CmsTransform::cached(const CmsProfile& source, const CmsProfile& destination,
                                                         const CmsFormat& input, const CmsFormat& output,
                                                         int intent, unsigned flags, int* status)
{
    return cached({&source, &destination}, {intent, intent}, input, output, flags, status);
}

// Empties the list only; transforms still held by callers live on until their last pointer goes.
void CmsTransform::clearCache()
{
    TransformCache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries.clear();
}

size_t CmsTransform::cacheSize()
{
    TransformCache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.entries.size();
}

// Both buffers hold count pixels packed without row padding. The zero count is tested first, so
// null pointers are accepted when there is nothing to convert.
int CmsTransform::apply(const void* in, void* out, size_t count) const
{
    if (count == 0)
        return CmsOk;
    if (!in || !out)
        return CmsErrBadArgument;
    const bool stageIn = isStaged(mInput.encoding);
    const bool stageOut = isStaged(mOutput.encoding);
    const size_t inBpp = mInput.bytesPerPixel();
    const size_t outBpp = mOutput.bytesPerPixel();
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);

    if (!stageIn && !stageOut) {
        // cmsDoTransform counts pixels in 32 bits, so a larger size_t count is split: 2^30 + 5
        // pixels take two calls, of 2^30 and 5.
        const size_t maxChunk = 1u << 30;
        for (size_t done = 0; done < count;) {
            const size_t n = count - done < maxChunk ? count - done : maxChunk;
            cmsDoTransform(mHandle, src + done * inBpp, dst + done * outBpp, cmsUInt32Number(n));
            done += n;
        }
        return CmsOk;
    }

    // A buffer is used only when its own side is staged. With 256 pixels a round, a count of 600
    // runs as 256, 256 and 88.
    double inStage[kStageChunk * kMaxPcsChannels];
    double outStage[kStageChunk * kMaxPcsChannels];
    for (size_t done = 0; done < count;) {
        const size_t n = count - done < kStageChunk ? count - done : kStageChunk;
        const void* from = src + done * inBpp;
        if (stageIn) {
            uint16_t words[kStageChunk * kMaxPcsChannels];
            // Copied rather than cast, because the caller's pointer need not be aligned for
            // uint16_t. A full chunk is 256 * 6 = 1536 bytes, exactly the size of words.
            std::memcpy(words, from, n * inBpp);
            decodeWords(mInput.encoding, words, inStage, n);
            from = inStage;
        }
        // A side that is not staged works directly on the caller's memory, which is why the
        // offsets use each side's own stride.
        void* to = stageOut ? static_cast<void*>(outStage) : static_cast<void*>(dst + done * outBpp);
        cmsDoTransform(mHandle, from, to, cmsUInt32Number(n));
        if (stageOut) {
            uint16_t words[kStageChunk * kMaxPcsChannels];
            encodeWords(mOutput.encoding, outStage, words, n);
            std::memcpy(dst + done * outBpp, words, n * outBpp);
        }
        done += n;
    }
    return CmsOk;
}
