/*
 * Loads, builds, edits and saves ICC profiles held as raw bytes next to a decoded header and tag
 * list. Each route to a new profile ends in fromBytes: files are read first, and built-in profiles
 * are made by LittleCMS and then serialised. From there adopt parses and hashes the bytes and only
 * then sets the members. Edits do not touch the stored bytes; they assemble a changed copy and
 * pass it through adopt too, so a refused edit leaves the profile as it was.
 */
#include "CmsProfile.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include <unistd.h>

#include <lcms2.h>

#include "CmsContext.h"
#include "CmsStatus.h"
#include "CmsTags.h"
#include "PlatformFiles.h"

namespace {

const size_t kHeaderBytes = 128;
const size_t kTagTableStart = 132;       // header and the 4-byte tag count
const size_t kTagRowBytes = 12;
const uint32_t kMaxTags = 100;           // LittleCMS refuses more
const uint32_t kTagHeaderBytes = 8;      // type signature and reserved
// This is 536,870,912 bytes, which fits in 32 bits, so sizes and offsets within the limit can be
// narrowed to uint32_t without loss.
const uint64_t kMaxProfileBytes = 512ull << 20;
const uint32_t kMagic = CmsSig('a', 'c', 's', 'p');
const size_t kProfileIdOffset = 84;
const size_t kProfileIdBytes = 16;

const uint32_t kTagDesc = CmsSig('d', 'e', 's', 'c');
const uint32_t kTagCprt = CmsSig('c', 'p', 'r', 't');

struct ProfileCloser {
    void operator()(void* p) const
    {
        if (p)
            cmsCloseProfile(p);
    }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

struct CurveFree {
    void operator()(cmsToneCurve* c) const
    {
        if (c)
            cmsFreeToneCurve(c);
    }
};
using CurvePtr = std::unique_ptr<cmsToneCurve, CurveFree>;

struct MluFree {
    void operator()(cmsMLU* m) const
    {
        if (m)
            cmsMLUfree(m);
    }
};
using MluPtr = std::unique_ptr<cmsMLU, MluFree>;

// Standard RGB spaces: white and primaries as xy, one parametric curve type
// with its parameters for all three channels.
struct StandardRgbRow {
    CmsStandardRgb id;
    const char* description;
    double white[2];
    double red[2], green[2], blue[2];
    int curveType;
    // Sized for curve type 4, which takes five values; type 1 reads only the first, the exponent.
    double params[5];
};

const StandardRgbRow kStandardRgb[] = {
    {CmsStandardRgb::SRGB, "sRGB Profile", {0.3127, 0.3290}, {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, 4,
     {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045}},
    {CmsStandardRgb::AdobeRGB1998, "AdobeRGB1998", {0.3127, 0.3290}, {0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, 1,
     {563.0 / 256.0, 0, 0, 0, 0}},
    {CmsStandardRgb::GenericRGB, "Generic RGB Profile", {0.3127, 0.3290}, {0.625, 0.34}, {0.28, 0.595},
     {0.155, 0.07}, 1, {1.8, 0, 0, 0, 0}},
};

uint64_t fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// The word at the lower address is the high half; putU64 mirrors this.
uint64_t getU64(const uint8_t* p) { return (uint64_t(CmsGetU32(p)) << 32) | CmsGetU32(p + 4); }

void putU64(uint8_t* p, uint64_t v)
{
    CmsPutU32(p, uint32_t(v >> 32));
    CmsPutU32(p + 4, uint32_t(v));
}

// Reads up to byte 99, so the caller must check the length first, as parse does. Bytes 100 to 127
// have no field here; setHeader still preserves them because it encodes onto a copy of the old
// bytes.
CmsHeader decodeHeader(const uint8_t* p)
{
    CmsHeader h;
    h.size = CmsGetU32(p + 0);
    h.cmmType = CmsGetU32(p + 4);
    h.version = CmsGetU32(p + 8);
    h.deviceClass = CmsGetU32(p + 12);
    h.dataColorSpace = CmsGetU32(p + 16);
    h.connectionSpace = CmsGetU32(p + 20);
    for (int i = 0; i < 6; ++i)
        h.dateTime[i] = CmsGetU16(p + 24 + 2 * i);
    h.magic = CmsGetU32(p + 36);
    h.platform = CmsGetU32(p + 40);
    h.flags = CmsGetU32(p + 44);
    h.manufacturer = CmsGetU32(p + 48);
    h.model = CmsGetU32(p + 52);
    h.attributes = getU64(p + 56);
    h.renderingIntent = CmsGetU32(p + 64);
    // Raw signed 16.16 fixed point, so 0x00010000 stands for 1.0.
    for (int i = 0; i < 3; ++i)
        h.illuminant[i] = int32_t(CmsGetU32(p + 68 + 4 * i));
    h.creator = CmsGetU32(p + 80);
    std::memcpy(h.profileId, p + kProfileIdOffset, kProfileIdBytes);
    return h;
}

// Writes every field but size and magic.
void encodeHeader(const CmsHeader& h, uint8_t* p)
{
    CmsPutU32(p + 4, h.cmmType);
    CmsPutU32(p + 8, h.version);
    CmsPutU32(p + 12, h.deviceClass);
    CmsPutU32(p + 16, h.dataColorSpace);
    CmsPutU32(p + 20, h.connectionSpace);
    for (int i = 0; i < 6; ++i)
        CmsPutU16(p + 24 + 2 * i, h.dateTime[i]);
    CmsPutU32(p + 40, h.platform);
    CmsPutU32(p + 44, h.flags);
    CmsPutU32(p + 48, h.manufacturer);
    CmsPutU32(p + 52, h.model);
    putU64(p + 56, h.attributes);
    CmsPutU32(p + 64, h.renderingIntent);
    for (int i = 0; i < 3; ++i)
        CmsPutU32(p + 68 + 4 * i, uint32_t(h.illuminant[i]));
    CmsPutU32(p + 80, h.creator);
    std::memcpy(p + kProfileIdOffset, h.profileId, kProfileIdBytes);
}

// Checks the header and tag table against the bytes; fills both on success.
int parse(const std::vector<uint8_t>& bytes, CmsHeader* header, std::vector<CmsTagEntry>* tags)
{
    // The fixed header and the tag count must both be present before anything is read.
    if (bytes.size() < kTagTableStart)
        return CmsErrBadProfile;
    const uint8_t* p = bytes.data();
    const CmsHeader h = decodeHeader(p);
    // The declared size may be smaller than the buffer. The trailing bytes are then kept, but the
    // table and all tag data must lie inside the declared size.
    if (h.magic != kMagic || h.size < kTagTableStart || h.size > bytes.size())
        return CmsErrBadProfile;
    // Capped before the table is measured and rows are reserved: at 100 tags the table ends at 132
    // + 100 * 12 = 1332.
    const uint32_t count = CmsGetU32(p + kHeaderBytes);
    if (count > kMaxTags)
        return CmsErrBadProfile;
    const uint64_t tableEnd = kTagTableStart + uint64_t(count) * kTagRowBytes;
    if (tableEnd > h.size)
        return CmsErrBadProfile;

    std::vector<CmsTagEntry> rows;
    rows.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* row = p + kTagTableStart + size_t(i) * kTagRowBytes;
        CmsTagEntry e;
        e.signature = CmsGetU32(row);
        e.offset = CmsGetU32(row + 4);
        e.size = CmsGetU32(row + 8);
        // The sum is taken in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
        // bits and pass the check. Overlap between tags is not refused, since several tags may
        // share one block of data.
        if (e.size < kTagHeaderBytes || e.offset < tableEnd || uint64_t(e.offset) + e.size > h.size)
            return CmsErrBadProfile;
        // A signature may appear only once. The lookups stop at the first match, and writeTag
        // picks the replaced row by signature alone.
        for (const CmsTagEntry& other : rows) {
            if (other.signature == e.signature)
                return CmsErrBadProfile;
        }
        rows.push_back(e);
    }

    // The transforms are built by LittleCMS: it must accept the bytes too.
    ProfilePtr handle(cmsOpenProfileFromMemTHR(CmsContextHandle(), p, cmsUInt32Number(bytes.size())));
    if (!handle)
        return CmsErrBadProfile;

    *header = h;
    *tags = std::move(rows);
    return CmsOk;
}

// Callers may pass a null status, so the factories report every result through this check.
void setStatus(int* status, int value)
{
    if (status)
        *status = value;
}

// Saves an open LittleCMS profile into a new CmsProfile.
std::unique_ptr<CmsProfile> fromHandle(void* handle, int* status)
{
    // The first save, without a buffer, only reports the length; the second fills the buffer. The
    // handle stays open and remains the caller's to close.
    cmsUInt32Number needed = 0;
    if (!handle || !cmsSaveProfileToMem(handle, nullptr, &needed) || needed == 0) {
        setStatus(status, CmsErrMakeProfile);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(needed);
    } catch (const std::bad_alloc&) {
        setStatus(status, CmsErrNoMemory);
        return nullptr;
    }
    if (!cmsSaveProfileToMem(handle, bytes.data(), &needed)) {
        setStatus(status, CmsErrMakeProfile);
        return nullptr;
    }
    bytes.resize(needed);
    return CmsProfile::fromBytes(bytes.data(), bytes.size(), status);
}

bool writeText(void* handle, uint32_t tag, const std::string& text)
{
    // Empty text counts as success and leaves the tag as the handle already has it.
    if (text.empty())
        return true;
    MluPtr mlu(cmsMLUalloc(CmsContextHandle(), 1));
    if (!mlu || !cmsMLUsetASCII(mlu.get(), "en", "US", text.c_str()))
        return false;
    // LittleCMS stores its own copy of the text, so the MLU can be freed on return.
    return cmsWriteTag(handle, cmsTagSignature(tag), mlu.get()) != 0;
}

} // namespace

std::unique_ptr<CmsProfile> CmsProfile::fromBytes(const void* data, size_t size, int* status)
{
    if (!data || size == 0 || size > kMaxProfileBytes) {
        // Null or empty input is a bad argument, while input over the size limit counts as a bad
        // profile.
        setStatus(status, data && size ? CmsErrBadProfile : CmsErrBadArgument);
        return nullptr;
    }
    std::unique_ptr<CmsProfile> profile(new (std::nothrow) CmsProfile);
    if (!profile) {
        setStatus(status, CmsErrNoMemory);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    try {
        // The profile works on its own copy, so the caller may release data once this returns.
        bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    } catch (const std::bad_alloc&) {
        setStatus(status, CmsErrNoMemory);
        return nullptr;
    }
    const int r = profile->adopt(std::move(bytes));
    setStatus(status, r);
    if (r != CmsOk)
        return nullptr;
    return profile;
}

std::unique_ptr<CmsProfile> CmsProfile::fromFile(const std::string& path, int* status)
{
    // Through the read gate: a FIFO or device at the path is refused, never waited on.
    int fd = -1;
    const int opened = platform::openRegularFile(path.c_str(), kMaxProfileBytes, &fd);
    if (opened != platform::ReadFileOk) {
        setStatus(status, opened == platform::ReadFileTooLarge ? CmsErrBadProfile : CmsErrFile);
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    // The limit is passed again because the file can grow after it was opened. The descriptor is
    // closed before the result is examined, so the returns below need no cleanup.
    const int read = platform::readOpenFile(fd, kMaxProfileBytes, &bytes);
    ::close(fd);
    // An empty file is caught here and reported as a bad profile; fromBytes would call it a bad
    // argument.
    if (read != platform::ReadFileOk || bytes.empty()) {
        setStatus(status, read == platform::ReadFileOk || read == platform::ReadFileTooLarge ? CmsErrBadProfile
                                                                                              : CmsErrFile);
        return nullptr;
    }
    return fromBytes(bytes.data(), bytes.size(), status);
}

std::unique_ptr<CmsProfile> CmsProfile::makeLab(int version, const std::string& description,
                                                const std::string& copyright, int* status)
{
    // Any version below 4 gives a version 2 Lab profile. With a null white point LittleCMS uses
    // D50.
    ProfilePtr h(version >= 4 ? cmsCreateLab4ProfileTHR(CmsContextHandle(), nullptr)
                              : cmsCreateLab2ProfileTHR(CmsContextHandle(), nullptr));
    if (!h || !writeText(h.get(), kTagDesc, description) || !writeText(h.get(), kTagCprt, copyright)) {
        setStatus(status, CmsErrMakeProfile);
        return nullptr;
    }
    return fromHandle(h.get(), status);
}

std::unique_ptr<CmsProfile> CmsProfile::makeXyz(const std::string& description, const std::string& copyright,
                                                int* status)
{
    ProfilePtr h(cmsCreateXYZProfileTHR(CmsContextHandle()));
    if (!h || !writeText(h.get(), kTagDesc, description) || !writeText(h.get(), kTagCprt, copyright)) {
        setStatus(status, CmsErrMakeProfile);
        return nullptr;
    }
    return fromHandle(h.get(), status);
}

std::unique_ptr<CmsProfile> CmsProfile::makeStandardRgb(CmsStandardRgb which, int* status)
{
    const StandardRgbRow* row = nullptr;
    for (const StandardRgbRow& r : kStandardRgb) {
        if (r.id == which)
            row = &r;
    }
    if (!row) {
        setStatus(status, CmsErrBadArgument);
        return nullptr;
    }
    cmsContext ctx = CmsContextHandle();
    // The table holds only x and y; the third member is the luminance Y, set to 1.
    const cmsCIExyY white = {row->white[0], row->white[1], 1.0};
    const cmsCIExyYTRIPLE primaries = {{row->red[0], row->red[1], 1.0},
                                       {row->green[0], row->green[1], 1.0},
                                       {row->blue[0], row->blue[1], 1.0}};
    CurvePtr curve(cmsBuildParametricToneCurve(ctx, row->curveType, row->params));
    if (!curve) {
        setStatus(status, CmsErrMakeProfile);
        return nullptr;
    }
    // All three channels point at one curve, which its single owner frees once. That owner is
    // declared before h, so the curve outlives the profile handle.
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    ProfilePtr h(cmsCreateRGBProfileTHR(ctx, &white, &primaries, curves));
    if (!h || !writeText(h.get(), kTagDesc, row->description)) {
        setStatus(status, CmsErrMakeProfile);
        return nullptr;
    }
    return fromHandle(h.get(), status);
}

// Everything that can fail works on locals, and the members change together at the end. Header,
// tags, hash and bytes therefore always describe the same data.
int CmsProfile::adopt(std::vector<uint8_t>&& bytes)
{
    CmsHeader header;
    std::vector<CmsTagEntry> tags;
    const int r = parse(bytes, &header, &tags);
    if (r != CmsOk)
        return r;
    // Must come before the move below, which takes the contents away. The hash covers the whole
    // buffer, including the header and any bytes past the declared size.
    const uint64_t hash = fnv1a(bytes);
    std::shared_ptr<const std::vector<uint8_t>> shared;
    try {
        shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return CmsErrNoMemory;
    }
    mBytes = std::move(shared);
    mHeader = header;
    mTags = std::move(tags);
    mHash = hash;
    return CmsOk;
}

// The size and magic in the argument are ignored: encodeHeader skips them, so the copy keeps its
// own. The profile ID is stored as given, not recomputed.
int CmsProfile::setHeader(const CmsHeader& header)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = *mBytes;
    } catch (const std::bad_alloc&) {
        return CmsErrNoMemory;
    }
    encodeHeader(header, bytes.data());
    return adopt(std::move(bytes));
}

bool CmsProfile::hasTag(uint32_t signature) const
{
    for (const CmsTagEntry& e : mTags) {
        if (e.signature == signature)
            return true;
    }
    return false;
}

int CmsProfile::tagSize(uint32_t signature, size_t* size) const
{
    for (const CmsTagEntry& e : mTags) {
        if (e.signature == signature) {
            if (size)
                *size = e.size;
            return CmsOk;
        }
    }
    return CmsErrTagMissing;
}

// On entry *size is the capacity of the buffer, on return the length of the tag. For a 20-byte
// tag, a null buffer or a capacity of 16 gives CmsErrSmallBuffer with *size set to 20, so the
// caller can allocate and call again. A missing tag leaves *size unchanged.
int CmsProfile::readTag(uint32_t signature, void* buffer, size_t* size) const
{
    if (!size)
        return CmsErrBadArgument;
    for (const CmsTagEntry& e : mTags) {
        if (e.signature != signature)
            continue;
        if (!buffer || *size < e.size) {
            *size = e.size;
            return CmsErrSmallBuffer;
        }
        std::memcpy(buffer, mBytes->data() + e.offset, e.size);
        *size = e.size;
        return CmsOk;
    }
    return CmsErrTagMissing;
}

// Sizes the vector itself, so one call is enough. What out held before is replaced on success and
// left alone when the tag is missing.
int CmsProfile::readTag(uint32_t signature, std::vector<uint8_t>* out) const
{
    if (!out)
        return CmsErrBadArgument;
    for (const CmsTagEntry& e : mTags) {
        if (e.signature != signature)
            continue;
        try {
            out->assign(mBytes->begin() + e.offset, mBytes->begin() + e.offset + e.size);
        } catch (const std::bad_alloc&) {
            return CmsErrNoMemory;
        }
        return CmsOk;
    }
    return CmsErrTagMissing;
}

// Replaces the tag or appends it as the last row. The data must include the 8-byte type header;
// here only the length is checked, and the finished profile is judged by adopt.
int CmsProfile::writeTag(uint32_t signature, const void* data, size_t size)
{
    if (!data || size < kTagHeaderBytes || size > kMaxProfileBytes)
        return CmsErrBadArgument;

    std::vector<CmsTagEntry> rows = mTags;
    bool found = false;
    for (const CmsTagEntry& e : rows)
        found = found || e.signature == signature;
    // A new row gets only its signature here; the layout loop fills in offset and size.
    if (!found) {
        if (rows.size() >= kMaxTags)
            return CmsErrBadArgument;
        CmsTagEntry added;
        added.signature = signature;
        rows.push_back(added);
    }

    // Rebuild: header, table, then each tag's data 4-byte aligned. Tags that
    // shared their data keep sharing it unless one of them is replaced.
    const std::vector<uint8_t>& old = *mBytes;
    // A newly added row is already counted, so the data area starts after the enlarged table.
    uint64_t total = kTagTableStart + rows.size() * kTagRowBytes;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> placed;
    // Same order as rows, which keeps the old offsets needed for copying while out receives the
    // new ones.
    std::vector<CmsTagEntry> out = rows;
    for (CmsTagEntry& e : out) {
        const bool replaced = e.signature == signature;
        const uint64_t len = replaced ? size : e.size;
        // Take three tags, so data starts at 168, with A and B both at old offset 200 and 30 bytes
        // long. If C is replaced, A moves to 168 and B finds (200, 30) in the map and takes 168
        // too. If A is replaced, it is neither looked up nor recorded, so B keeps the old data in
        // a place of its own.
        if (!replaced) {
            auto it = placed.find({e.offset, e.size});
            if (it != placed.end()) {
                e.offset = it->second;
                continue;
            }
        }
        // Rounds up to a multiple of 4: 198 becomes 200, and 200 stays.
        total = (total + 3) & ~uint64_t(3);
        if (total + len > kMaxProfileBytes)
            return CmsErrBadArgument;
        // The key is the old offset and size, so it has to be recorded before the next lines
        // overwrite them.
        if (!replaced)
            placed[{e.offset, e.size}] = uint32_t(total);
        e.offset = uint32_t(total);
        e.size = uint32_t(len);
        total += len;
    }

    total = (total + 3) & ~uint64_t(3);  // the profile ends on a 4-byte boundary
    if (total > kMaxProfileBytes)
        return CmsErrBadArgument;
    std::vector<uint8_t> bytes;
    try {
        // Filling with zeros also sets the padding between tags.
        bytes.assign(size_t(total), 0);
    } catch (const std::bad_alloc&) {
        return CmsErrNoMemory;
    }
    std::memcpy(bytes.data(), old.data(), kHeaderBytes);
    CmsPutU32(bytes.data(), uint32_t(total));
    // The ID is a digest of the old contents and no longer matches; in ICC profiles all zeros
    // means it was not calculated.
    std::memset(bytes.data() + kProfileIdOffset, 0, kProfileIdBytes);
    CmsPutU32(bytes.data() + kHeaderBytes, uint32_t(out.size()));
    for (size_t i = 0; i < out.size(); ++i) {
        uint8_t* row = bytes.data() + kTagTableStart + i * kTagRowBytes;
        CmsPutU32(row, out[i].signature);
        CmsPutU32(row + 4, out[i].offset);
        CmsPutU32(row + 8, out[i].size);
        // Kept tags are read from their old offset and written to the new one. Tags that share
        // data write the same bytes to the same place again.
        const uint8_t* src = out[i].signature == signature ? static_cast<const uint8_t*>(data)
                                                           : old.data() + rows[i].offset;
        std::memcpy(bytes.data() + out[i].offset, src, out[i].size);
    }
    return adopt(std::move(bytes));
}

int CmsProfile::save(const std::string& path) const
{
    // Writes the held bytes unchanged, including any that follow the size declared in the header.
    return platform::writeFileAtomic(path, mBytes->data(), mBytes->size()) ? CmsOk : CmsErrFile;
}
