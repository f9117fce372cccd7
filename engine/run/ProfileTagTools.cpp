/*
 * Works on ICC profiles at the level of their tags: it reads and replaces single elements, keeps
 * whole profiles as malloc'd byte blocks, moves curves between lut tags and Curves objects, and
 * derives display and soft-proof tables. Lut code goes through ParseLut, which checks a tag's
 * geometry before its offsets are used, and through ReadEntry and WriteEntry, which put 8-bit and
 * 16-bit tables on one 16-bit scale. Holders close profiles and colour worlds on early returns.
 * Failures come back as status codes, and blocks passed out through pointers belong to the caller.
 */
#include "ProfileTagTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "CmsStatus.h"
#include "CmsTags.h"
#include "ColorConversions.h"
#include "ColorSync_Utils.h"
#include "ColorTemperature.h"
#include "Curves.h"
#include "MatrixToolkit.h"
#include "PlatformFiles.h"
#include "ProfileFolders.h"

namespace {

const short kOutOfMemory = -108;
const short kFileError = -1;

const uint32_t kTypeLut8 = CmsSig('m', 'f', 't', '1');
const uint32_t kTypeLut16 = CmsSig('m', 'f', 't', '2');
const uint32_t kTypeCurve = CmsSig('c', 'u', 'r', 'v');
const uint32_t kTypeDesc = CmsSig('d', 'e', 's', 'c');
const uint32_t kTagDesc = CmsSig('d', 'e', 's', 'c');
const uint32_t kTagTarg = CmsSig('t', 'a', 'r', 'g');
const uint32_t kTagWtpt = CmsSig('w', 't', 'p', 't');
const uint32_t kTagLumi = CmsSig('l', 'u', 'm', 'i');
const uint32_t kTagChad = CmsSig('c', 'h', 'a', 'd');
const uint32_t kTagB2A0 = CmsSig('B', '2', 'A', '0');
const uint32_t kColorantTags[3] = {CmsSig('r', 'X', 'Y', 'Z'), CmsSig('g', 'X', 'Y', 'Z'), CmsSig('b', 'X', 'Y', 'Z')};
const uint32_t kTRCTags[3] = {CmsSig('r', 'T', 'R', 'C'), CmsSig('g', 'T', 'R', 'C'), CmsSig('b', 'T', 'R', 'C')};
const uint32_t kAToBTags[3] = {CmsSig('A', '2', 'B', '0'), CmsSig('A', '2', 'B', '1'), CmsSig('A', '2', 'B', '2')};
const uint32_t kBToATags[3] = {CmsSig('B', '2', 'A', '0'), CmsSig('B', '2', 'A', '1'), CmsSig('B', '2', 'A', '2')};

const uint32_t kXYZElementSize = 20;
const uint32_t kChadElementSize = 44;
const size_t kHeaderSize = 128;
const size_t kMaxNameLength = 255;
// 8 bytes of type and reserved, 4 of ASCII count, 8 of Unicode language and count, 3 of ScriptCode
// code and length, 67 of Macintosh text: 90.
const size_t kDescFixedBytes = 90;  // a 'desc' element beyond its ASCII text
const size_t kMacFieldSize = 67;

// Lut tag layout.
const size_t kLut8Tables = 48;
// Four bytes further than in lut8, for the two 16-bit entry counts at offsets 48 and 50.
const size_t kLut16Tables = 52;
const int kLut8Entries = 256;
const int kMaxLutChannels = 15;
const int kMaxLutEntries = 4096;

// Light codes by the white's temperature (K, up to and including).
const struct {
    // Rows must stay in ascending order, because the first one that reaches the temperature wins:
    // 5000 K gives code 4, exactly 5250 K still 4, and 7500 K matches no row and gets
    // kLightCodeAbove.
    float upTo;
    int code;
} kLightCodes[] = {{3500.0f, 1}, {4500.0f, 8}, {5250.0f, 4}, {6000.0f, 5}, {7000.0f, 6}};
const int kLightCodeAbove = 7;
const float kDefaultTemperature = 5000.0f;

// Soft-proof table.
const char kProofCopyright[] = "copyRight";
const short kProofKindBlack = 4;
const short kIntentPerceptual = 0;
const short kIntentRelative = 1;
const short kIntentAbsolute = 3;
const double kBlackScale = 0.9979999999701977;
const double kMaxLabAB = 127.99609375;

// Deleter that closes a held profile on whichever return a function takes, so error paths need no
// cleanup of their own.
struct ProfileCloser {
    void operator()(CMProfile* p) const { CMCloseProfile(p); }
};
typedef std::unique_ptr<CMProfile, ProfileCloser> ProfileHolder;

struct WorldDisposer {
    void operator()(CMWorld* w) const { CWDisposeColorWorld(w); }
};
typedef std::unique_ptr<CMWorld, WorldDisposer> WorldHolder;

// A whole element; CmsErrTagMissing when absent.
int ReadElement(CMProfileRef profile, uint32_t tag, std::vector<uint8_t>* bytes)
{
    // The first call passes a null buffer to learn the size; the second one fetches the bytes.
    uint32_t size = 0;
    int st = CMGetProfileElement(profile, tag, &size, nullptr);
    if (st != CmsOk)
        return st;
    // The size comes from the profile, so one too large to allocate has to end as a status code
    // and not as an exception.
    try {
        bytes->assign(size, 0);
    } catch (const std::bad_alloc&) {
        return CmsErrNoMemory;
    }
    // An empty element succeeds with an empty vector, so callers must test the size before they
    // index into it.
    if (size == 0)
        return CmsOk;
    st = CMGetProfileElement(profile, tag, &size, bytes->data());
    if (st == CmsOk)
        bytes->resize(size);
    return st;
}

bool HasTag(CMProfileRef profile, uint32_t tag)
{
    // A failed lookup counts as absent.
    bool found = false;
    return CMProfileElementExists(profile, tag, &found) == CmsOk && found;
}

// A 20-byte 'XYZ ' element read through the tag tool.
short ReadXYZElement(CMProfileRef profile, uint32_t tag, double xyz[3])
{
    uint8_t element[kXYZElementSize];
    // Exactly 20 bytes are accepted, 8 of type and reserved plus three 4-byte numbers, so an
    // element with several triples is refused.
    const short st = CS_ProfReadTagIntoPtr(profile, tag, element, kXYZElementSize, sizeof element);
    if (st != 0)
        return st;
    return CmsReadXYZType(element, sizeof element, xyz) == CmsTagOk ? short(0) : short(CmsErrBadProfile);
}

// Geometry of a lut8 / lut16 tag, every part checked against the tag size.
struct LutLayout {
    uint32_t type;
    int in;
    int out;
    int grid;
    int inEntries;
    int outEntries;
    int bytesPerEntry;
    size_t inOffset;   // entry tables
    size_t clutOffset;
    size_t clutBytes;
    size_t outOffset;  // exit tables
};

// Works out where the three table blocks of a lut lie, or fails before the offsets are set. A
// lut16 with 3 inputs, 3 outputs, 33 grid points and 4096 entries per table has 24576 bytes of
// entry tables at offset 52, 215622 bytes of grid at 24628 and the exit tables at 240250, so the
// tag needs at least 264826 bytes.
short ParseLut(const std::vector<uint8_t>& tag, LutLayout* lut)
{
    if (tag.size() < kLut8Tables)
        return CmsErrBadProfile;
    lut->type = CmsGetU32(tag.data());
    // Another tag type gets a code of its own, apart from a damaged lut; CS_ReadA2BxFromProfile
    // tells the two apart.
    if (lut->type != kTypeLut8 && lut->type != kTypeLut16)
        return kCSUnsupportedCurve;
    lut->in = tag[8];
    lut->out = tag[9];
    lut->grid = tag[10];
    if (lut->in < 1 || lut->in > kMaxLutChannels || lut->out < 1 || lut->out > kMaxLutChannels || lut->grid < 1)
        return CmsErrBadProfile;
    if (lut->type == kTypeLut8) {
        lut->inEntries = lut->outEntries = kLut8Entries;
        lut->bytesPerEntry = 1;
        lut->inOffset = kLut8Tables;
    } else {
        if (tag.size() < kLut16Tables)
            return CmsErrBadProfile;
        lut->inEntries = CmsGetU16(&tag[48]);
        lut->outEntries = CmsGetU16(&tag[50]);
        lut->bytesPerEntry = 2;
        lut->inOffset = kLut16Tables;
        if (lut->inEntries < 2 || lut->inEntries > kMaxLutEntries || lut->outEntries < 2 ||
            lut->outEntries > kMaxLutEntries)
            return CmsErrBadProfile;
    }
    // The node count is grid to the power of in. It is compared with the tag size after each
    // factor, since 15 channels with a large grid would overflow even 64 bits. The bound rejects
    // no valid tag, as a node takes at least one byte.
    unsigned long long nodes = 1;
    for (int i = 0; i < lut->in; ++i) {
        nodes *= unsigned(lut->grid);
        if (nodes > tag.size())
            return CmsErrBadProfile;
    }
    const unsigned long long clut = nodes * unsigned(lut->out) * unsigned(lut->bytesPerEntry);
    const unsigned long long inBytes = (unsigned long long)lut->in * lut->inEntries * lut->bytesPerEntry;
    const unsigned long long outBytes = (unsigned long long)lut->out * lut->outEntries * lut->bytesPerEntry;
    // Extra bytes after the exit tables are accepted; missing ones are not.
    if (lut->inOffset + inBytes + clut + outBytes > tag.size())
        return CmsErrBadProfile;
    lut->clutOffset = lut->inOffset + size_t(inBytes);
    lut->clutBytes = size_t(clut);
    lut->outOffset = lut->clutOffset + size_t(clut);
    return 0;
}

// Tag of an intent index; 0 when there is none.
uint32_t LutTag(short intent, bool aToB, bool mapThree)
{
    // Intent 3, absolute, has no table of its own and shares the relative one, index 1. Without
    // mapThree it yields 0, which callers take as "no tag".
    if (mapThree && intent == 3)
        intent = 1;
    if (intent < 0 || intent > 2)
        return 0;
    return aToB ? kAToBTags[intent] : kBToATags[intent];
}

// 0 doubles as the answer for a type that is not a lut, and callers test for it.
int BytesPerEntry(uint32_t type)
{
    return type == kTypeLut8 ? 1 : (type == kTypeLut16 ? 2 : 0);
}

// A curve value on the 16-bit scale.
double ReadEntry(const unsigned char* table, int bytes, long index)
{
    // An 8-bit value becomes the high byte: 255 reads as 65280, and WriteEntry's shift turns that
    // back into 255. 16-bit entries are stored big-endian.
    if (bytes == 1)
        return table[index] * 256.0;
    return double((unsigned(table[2 * index]) << 8) | table[2 * index + 1]);
}

void WriteEntry(unsigned char* table, int bytes, long index, double value)
{
    // The value is clamped first, because converting a negative or too large double to unsigned is
    // undefined. The fraction is cut off, so callers who want rounding must do it beforehand.
    const unsigned v = unsigned(std::min(std::max(value, 0.0), 65535.0));
    if (bytes == 1) {
        table[index] = static_cast<unsigned char>(v >> 8);
    } else {
        table[2 * index] = static_cast<unsigned char>(v >> 8);
        table[2 * index + 1] = static_cast<unsigned char>(v & 0xFF);
    }
}

// Guards the loops that walk the tables behind the struct: the claimed geometry must fit in
// tableBytes. For 3 channels of 256 one-byte entries that means at least 768. The product is taken
// in 64 bits so that it cannot wrap.
bool CurveSetFits(const ProfCurves* c)
{
    const int bytes = BytesPerEntry(c->tagType);
    return bytes > 0 && c->channels > 0 && c->entries > 0 &&
           (unsigned long long)c->channels * c->entries * bytes <= c->tableBytes;
}

// Inverts a 3 x 3 matrix (row by row) through the toolkit.
short Invert3x3(const double in[9], double out[9])
{
    struct Disposer {
        void operator()(MATRIX* m) const { MatrixDispose(m); }
        void operator()(VECTOR* v) const { VectorDispose(v); }
    };
    short err = 0;
    // One err serves all the allocations, so the pointers are tested as well as the code.
    std::unique_ptr<MATRIX, Disposer> m(MatrixAllocate(3, 3, &err)), v(MatrixAllocate(3, 3, &err)),
        ut(MatrixAllocate(3, 3, &err)), diag(MatrixAllocate(3, 3, &err)), prod(MatrixAllocate(3, 3, &err));
    std::unique_ptr<VECTOR, Disposer> w(VectorAllocate(3, &err)), rv1(VectorAllocate(3, &err));
    if (err != 0 || !m || !v || !ut || !diag || !prod || !w || !rv1)
        return kOutOfMemory;
    for (int i = 0; i < 9; ++i)
        m->data[i / 3][i % 3] = in[i];
    err = InvertMatrixSVD(m.get(), w.get(), rv1.get(), v.get(), ut.get(), diag.get(), prod.get());
    if (err != 0)
        return err;
    // The toolkit leaves the inverse in m, in place of the input; the other matrices and vectors
    // are work space.
    for (int i = 0; i < 9; ++i)
        out[i] = m->data[i / 3][i % 3];
    return 0;
}

// Rewrites the intent in the header of this open profile. Callers building a colour world do it
// beforehand, so that the world sees the wanted intent.
int SetIntent(CMProfileRef profile, short intent)
{
    CmsHeader h;
    int st = CMGetProfileHeader(profile, &h);
    if (st != CmsOk)
        return st;
    h.renderingIntent = uint32_t(int32_t(intent));
    return CMSetProfileHeader(profile, &h);
}

int OpenPath(const char* path, ProfileHolder* holder)
{
    CMProfileRef ref = nullptr;
    int st = CS_OpenProfilePath(path, &ref);
    // The holder takes the reference before the status is looked at, so a reference returned along
    // with an error is closed too. Success with a null reference becomes an error, which lets
    // callers use the holder after CmsOk.
    holder->reset(ref);
    if (st == CmsOk && !ref)
        st = CmsErrFile;
    return st;
}

int NewWorld(CMProfileRef source, CMProfileRef destination, WorldHolder* world)
{
    CMWorldRef w = nullptr;
    const int st = NCWNewColorWorld(&w, source, destination);
    world->reset(w);
    return st;
}

// Encodes Lab as 16-bit words: L from 0 to 100 spans 0 to 65535, while a and b are centred on
// 32768 with 256 steps per unit. An a of 10 gives 35328, -128 gives 0 and 127.99609375 gives
// 65535. Values outside are clamped, so they do not wrap round.
CMColor LabColor(const LABCol& lab)
{
    auto ab = [](double v) {
        const double w = v < 0.0 ? v * 256.0 + 32768.0 : v * 32767.0 / kMaxLabAB + 32768.0;
        return uint16_t(std::min(std::max(w, 0.0), 65535.0));
    };
    CMColor c = {};
    c.c[0] = uint16_t(std::min(std::max(lab.L * 65535.0 / 100.0, 0.0), 65535.0));
    c.c[1] = ab(lab.a);
    c.c[2] = ab(lab.b);
    return c;
}

} // namespace

// Both blocks are released with free, so code that builds a handle must allocate with malloc or
// calloc. A handle whose bytes are still null is fine, which CS_ReadProfileIntoHandle relies on.
void CS_DisposeHandle(CS_Handle* handle)
{
    if (!handle)
        return;
    std::free(handle->bytes);
    std::free(handle);
}

// Copies one element into a fixed buffer after checking its size, so nothing is written past
// bufferSize. An expectedSize of 0 accepts any length that fits; otherwise the length must match
// exactly. A null buffer is reported as kCSTagSize, and a failed size query as kCSTagAbsent.
short CS_ProfReadTagIntoPtr(CMProfileRef profile, uint32_t tag, void* buffer, uint32_t expectedSize,
                            uint32_t bufferSize)
{
    if (!profile)
        return kCSNullProfile;
    uint32_t size = 0;
    if (CMGetProfileElement(profile, tag, &size, nullptr) != CmsOk)
        return kCSTagAbsent;
    if ((expectedSize != 0 && size != expectedSize) || size > bufferSize || !buffer)
        return kCSTagSize;
    const int st = CMGetProfileElement(profile, tag, &size, buffer);
    return st == CmsOk ? short(0) : short(st);
}

short CS_ProfWriteTagPtr(CMProfileRef profile, uint32_t tag, const void* bytes, uint32_t size)
{
    if (!profile)
        return kCSNullProfile;
    // The profile is updated only after the element was accepted.
    int st = CMSetProfileElement(profile, tag, size, bytes);
    if (st == CmsOk)
        st = CMUpdateProfile(profile);
    return short(st);
}

// Fills a length-prefixed name: byte 0 is the count, followed by up to 255 bytes without a
// terminator, so the buffer needs 256 bytes. It is set to empty first, and stays so on a failure.
short CS_GetRealProfileName(CMProfileRef profile, unsigned char* name)
{
    if (!name)
        return kCSTagAbsent;
    name[0] = 0;
    std::vector<uint8_t> element;
    const int st = ReadElement(profile, kTagDesc, &element);
    if (st == CmsErrNoMemory)
        return kOutOfMemory;
    if (st != CmsOk)
        return kCSTagAbsent;
    std::string text;
    if (element.size() >= 12 && CmsGetU32(element.data()) == kTypeDesc) {
        // The count read from the element includes the closing NUL. It is checked against the
        // bytes that follow offset 12; the size test before it keeps that subtraction from
        // wrapping.
        const uint32_t count = CmsGetU32(&element[8]);
        if (count > element.size() - 12)
            return kCSTagAbsent;
        text.assign(reinterpret_cast<const char*>(&element[12]), std::min<size_t>(count, kMaxNameLength));
        // Drops the terminator and any NUL padding, which would otherwise count towards the name's
        // length.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
    } else if (!CmsReadDescriptionUtf8(element.data(), element.size(), &text)) {
        return kCSTagAbsent;
    }
    const size_t n = std::min(text.size(), kMaxNameLength);
    std::memcpy(name + 1, text.data(), n);
    name[0] = static_cast<unsigned char>(n);
    return 0;
}

// Replaces the description of an in-memory profile. On success handle->bytes points to a new
// block, so pointers into the old one are no longer valid; on failure the handle keeps its old
// bytes.
short CS_SetProfileName(CS_Handle* handle, const unsigned char* name)
{
    if (!handle || !handle->bytes || !name)
        return kCSNullProfile;
    CMProfileRef ref = nullptr;
    const CMProfileLocation location = {cmHandleBasedProfile, nullptr, handle->bytes, handle->size};
    int st = CMOpenProfile(&ref, &location);
    ProfileHolder profile(ref);
    if (st != CmsOk)
        return short(st);
    // An existing description is replaced, but none is added to a profile that lacks one.
    if (!HasTag(ref, kTagDesc))
        return kCSTagAbsent;

    // textDescriptionType: ASCII, empty Unicode, ScriptCode in the 67-byte field.
    const size_t length = name[0];
    // The ASCII count includes the NUL. A 10-character name gives n = 11 and an element of 101
    // bytes, with the ScriptCode part at 12 + 11 + 8 = 31 and its 67-byte text field at 34, ending
    // exactly at 101.
    const size_t n = length + 1;
    std::vector<uint8_t> element;
    try {
        element.assign(n + kDescFixedBytes, 0);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    uint8_t* p = element.data();
    CmsPutU32(p, kTypeDesc);
    CmsPutU32(p + 8, uint32_t(n));
    std::memcpy(p + 12, name + 1, length);
    uint8_t* script = p + 12 + n + 8; // after the Unicode language code and count
    // At most 66 characters go into the field, leaving room for a NUL; the zero fill of the
    // element supplies it.
    const size_t macLength = std::min(length, kMacFieldSize - 1);
    script[2] = static_cast<uint8_t>(macLength + 1);
    std::memcpy(script + 3, name + 1, macLength);
    st = CMSetProfileElement(ref, kTagDesc, uint32_t(element.size()), element.data());
    if (st != CmsOk)
        return short(st);

    // These bytes belong to the open profile, which its holder closes on return, so the handle
    // needs a copy. It is allocated before the old block is freed, so that running out of memory
    // leaves the handle usable.
    const std::vector<uint8_t>& bytes = CMProfileData(ref)->bytes();
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(bytes.size()));
    if (!copy)
        return kOutOfMemory;
    std::memcpy(copy, bytes.data(), bytes.size());
    std::free(handle->bytes);
    handle->bytes = copy;
    handle->size = bytes.size();
    return 0;
}

short CS_SaveTargTagToTextFile(const char* profilePath, const char* textPath)
{
    if (!profilePath || !textPath)
        return kFileError;
    ProfileHolder profile;
    if (OpenPath(profilePath, &profile) != CmsOk)
        return kFileError;
    std::vector<uint8_t> element;
    if (ReadElement(profile.get(), kTagTarg, &element) != CmsOk || element.size() < 8)
        return kFileError;
    // The text starts after 8 bytes of type and reserved. Trailing zeros are trimmed but never
    // past that point, so an element of zeros alone gives an empty file.
    size_t end = element.size();
    while (end > 8 && element[end - 1] == 0)
        --end;
    return platform::writeFileAtomic(textPath, element.data() + 8, end - 8) ? short(0) : kFileError;
}

short CS_OpenProfileHandle(CS_Handle* handle, CMProfileRef* profile)
{
    if (!handle || !handle->bytes || !profile)
        return kCSNullProfile;
    // The opened reference goes to the caller; no holder closes it here.
    const CMProfileLocation location = {cmHandleBasedProfile, nullptr, handle->bytes, handle->size};
    return short(CMOpenProfile(profile, &location));
}

// Reads a whole profile file into a new handle, to be released with CS_DisposeHandle. The output
// is null until the last byte has been read, so a caller does not see a partly filled handle.
short CS_ReadProfileIntoHandle(const char* path, CS_Handle** handle)
{
    if (!handle)
        return kFileError;
    *handle = nullptr;
    if (!path)
        return kFileError;
    FILE* f = platform::openRegularFileStream(path, kCSMaxProfileBytes);
    if (!f)
        return kFileError;
    std::unique_ptr<FILE, int (*)(FILE*)> file(f, std::fclose);
    if (std::fseek(f, 0, SEEK_END) != 0)
        return kFileError;
    const long size = std::ftell(f);
    // The lower bound of 128 bytes, the size of an ICC header, also catches the -1 that ftell
    // returns on failure. The comparison is made as long for that reason, before the cast to
    // size_t.
    if (size < long(kHeaderSize) || size_t(size) > kCSMaxProfileBytes || std::fseek(f, 0, SEEK_SET) != 0)
        return kFileError;
    // Zeroed, so that bytes is null if the next allocation fails and the handle is disposed of.
    CS_Handle* h = static_cast<CS_Handle*>(std::calloc(1, sizeof(CS_Handle)));
    if (!h)
        return kOutOfMemory;
    h->bytes = static_cast<unsigned char*>(std::malloc(size_t(size)));
    if (!h->bytes) {
        CS_DisposeHandle(h);
        return kOutOfMemory;
    }
    h->size = size_t(size);
    if (std::fread(h->bytes, 1, h->size, f) != h->size) {
        CS_DisposeHandle(h);
        return kFileError;
    }
    *handle = h;
    return 0;
}

short CS_SaveProfileToDisk(const char* path, CS_Handle* handle)
{
    if (!path || !*path || !handle || !handle->bytes)
        return kFileError;
    return platform::writeFileAtomic(path, handle->bytes, handle->size) ? short(0) : kFileError;
}

// The caller's buffer must hold kCSSystemPathSize bytes. A folder path that does not fit with its
// terminator gives an error and leaves the buffer untouched.
short CS_GetSystemProfilePath(char* path)
{
    if (!path)
        return kFileError;
    char* folder = getProfilePath(kProfileFolderUser);
    if (!folder)
        return kFileError;
    const size_t n = std::strlen(folder);
    const bool fits = n + 1 <= kCSSystemPathSize;
    if (fits)
        std::memcpy(path, folder, n + 1);
    std::free(folder);
    return fits ? short(0) : kFileError;
}

// Returns a malloc'd curve set for one lut tag. A missing tag is no error: the result is 0 with a
// null pointer, so callers must test the pointer as well. Intent 3 is not mapped here and ends the
// same way.
short CS_ReadCurvesFromProfile(CMProfileRef profile, short intent, bool aToB, ProfCurves** curves, uint32_t* size)
{
    if (!curves)
        return kCSNullProfile;
    *curves = nullptr;
    if (size)
        *size = 0;
    if (!profile)
        return kCSNullProfile;
    const uint32_t tag = LutTag(intent, aToB, false);
    if (tag == 0 || !HasTag(profile, tag))
        return 0;
    std::vector<uint8_t> element;
    int st = ReadElement(profile, tag, &element);
    if (st != CmsOk)
        return short(st);
    LutLayout lut;
    const short parsed = ParseLut(element, &lut);
    if (parsed != 0)
        return parsed;
    // Either direction yields the device-side curves: those are the entry tables of an AToB tag
    // but the exit tables of a BToA tag.
    const int channels = aToB ? lut.in : lut.out;
    const int entries = aToB ? lut.inEntries : lut.outEntries;
    const size_t tableBytes = size_t(channels) * entries * lut.bytesPerEntry;
    // Struct and tables share one block, so a single free releases both. Three channels of 4096
    // two-byte entries take 24576 bytes of tables.
    const size_t total = sizeof(ProfCurves) + tableBytes + 4;
    ProfCurves* c = static_cast<ProfCurves*>(std::calloc(1, total));
    if (!c)
        return kOutOfMemory;
    CmsHeader header;
    if (CMGetProfileHeader(profile, &header) == CmsOk)
        c->colorSpace = header.dataColorSpace;
    c->tagType = lut.type;
    c->channels = int16_t(channels);
    c->entries = int16_t(entries);
    c->tableBytes = uint32_t(tableBytes);
    std::memcpy(ProfCurvesTables(c), &element[aToB ? lut.inOffset : lut.outOffset], tableBytes);
    *curves = c;
    if (size)
        *size = uint32_t(total);
    return 0;
}

// Copies curve tables between lut layouts, channel by channel. Channel counts must agree, else 1
// is returned; types and entry counts may differ. The caller guarantees that both buffers are as
// large as the given numbers say.
short CS_CopyLuts(short sourceChannels, uint32_t sourceType, long sourceEntries, const void* source,
                  short destinationChannels, uint32_t destinationType, long destinationEntries, void* destination)
{
    if (sourceChannels != destinationChannels)
        return 1;
    const int sb = BytesPerEntry(sourceType), db = BytesPerEntry(destinationType);
    if (sb == 0 || db == 0 || sourceEntries <= 0 || destinationEntries <= 0 || !source || !destination)
        return kCSUnsupportedCurve;
    const unsigned char* src = static_cast<const unsigned char*>(source);
    unsigned char* dst = static_cast<unsigned char*>(destination);
    for (int ch = 0; ch < sourceChannels; ++ch) {
        const unsigned char* s = src + size_t(ch) * sourceEntries * sb;
        unsigned char* d = dst + size_t(ch) * destinationEntries * db;
        // Equal layouts are copied byte for byte, which avoids any change through rounding.
        if (sb == db && sourceEntries == destinationEntries) {
            std::memcpy(d, s, size_t(sourceEntries) * sb);
            continue;
        }
        // Resampled end to end: the first and last entries meet, so a short
        // curve spans the whole table instead of stopping at its last step.
        const double scale =
            destinationEntries > 1 ? double(sourceEntries - 1) / double(destinationEntries - 1) : 0.0;
        // Going from 3 entries to 5 the scale is 2 / 4 = 0.5, so k = 3 falls at 1.5 and becomes
        // the mean of source entries 1 and 2.
        for (long k = 0; k < destinationEntries; ++k) {
            const double pos = double(k) * scale;
            const long i = std::min(long(pos), sourceEntries - 1);
            const double f = pos - double(i);
            // At the last position i + 1 would lie past the table, so the neighbour is held at the
            // last entry.
            const double a = ReadEntry(s, sb, i);
            const double b = ReadEntry(s, sb, std::min(i + 1, sourceEntries - 1));
            // Rounded here because WriteEntry cuts off fractions.
            WriteEntry(d, db, k, std::round(a + f * (b - a)));
        }
    }
    return 0;
}

// Puts one set of device curves into a profile and sets the header intent. The BToA exit tables
// are replaced in either case, the AToB entry tables just when aToB is true, and missing tags are
// passed over. A failure returns before CMUpdateProfile, though the header or the first tag may
// already have changed in the open profile.
short CS_WriteCurvesToProfile(CMProfileRef profile, short intent, bool aToB, ProfCurves* curves)
{
    if (!profile)
        return kCSNullProfile;
    if (!curves || !CurveSetFits(curves))
        return kCSUnsupportedCurve;
    int st = SetIntent(profile, intent);
    if (st != CmsOk)
        return short(st);
    auto replace = [&](uint32_t tag, bool entryTables) -> short {
        if (tag == 0 || !HasTag(profile, tag))
            return 0;
        std::vector<uint8_t> element;
        int rst = ReadElement(profile, tag, &element);
        if (rst != CmsOk)
            return short(rst);
        LutLayout lut;
        const short parsed = ParseLut(element, &lut);
        if (parsed != 0)
            return parsed;
        // The curves are resampled into the tag's own layout inside the element copy, so its size,
        // type and grid stay as they were. A channel count that differs from the tag's comes back
        // as 1.
        const short copied = CS_CopyLuts(curves->channels, curves->tagType, curves->entries, ProfCurvesTables(curves),
                                         short(entryTables ? lut.in : lut.out), lut.type,
                                         entryTables ? lut.inEntries : lut.outEntries,
                                         &element[entryTables ? lut.inOffset : lut.outOffset]);
        if (copied != 0)
            return copied;
        return short(CMSetProfileElement(profile, tag, uint32_t(element.size()), element.data()));
    };
    short result = 0;
    if (aToB)
        result = replace(LutTag(intent, true, true), true);
    if (result == 0)
        result = replace(LutTag(intent, false, true), false);
    if (result != 0)
        return result;
    return short(CMUpdateProfile(profile));
}

// Copies the grid of an AToB table, without its entry and exit tables, into a new struct. The
// caller frees both the clut and the struct.
short CS_ReadA2BxFromProfile(CMProfileRef profile, short index, CS_A2BxTable** table)
{
    if (!table)
        return kFileError;
    *table = nullptr;
    if (!profile || index < 0 || index > 3)
        return kFileError;
    // Index 3 uses table 1. A missing table falls back step by step, 2 to 1 to 0, so index 2 on a
    // profile with AToB0 alone returns AToB0. Without AToB0 at the end of that chain the call
    // fails.
    int which = index == 3 ? 1 : index;
    if (which == 2 && !HasTag(profile, kAToBTags[2]))
        which = 1;
    if (which == 1 && !HasTag(profile, kAToBTags[1]))
        which = 0;
    if (!HasTag(profile, kAToBTags[which]))
        return kFileError;
    std::vector<uint8_t> element;
    const int st = ReadElement(profile, kAToBTags[which], &element);
    if (st == CmsErrNoMemory)
        return kOutOfMemory;
    if (st != CmsOk)
        return kFileError;
    LutLayout lut;
    const short parsed = ParseLut(element, &lut);
    // A tag of another type is treated as if the table were unavailable; a damaged lut keeps its
    // own code.
    if (parsed != 0)
        return parsed == kCSUnsupportedCurve ? kFileError : parsed;
    CS_A2BxTable* t = static_cast<CS_A2BxTable*>(std::calloc(1, sizeof(CS_A2BxTable)));
    if (!t)
        return kOutOfMemory;
    t->clut = static_cast<unsigned char*>(std::malloc(std::max<size_t>(lut.clutBytes, 1)));
    if (!t->clut) {
        std::free(t);
        return kOutOfMemory;
    }
    std::memcpy(t->clut, &element[lut.clutOffset], lut.clutBytes);
    t->tagType = lut.type;
    t->inputChannels = int16_t(lut.in);
    t->outputChannels = int16_t(lut.out);
    t->inputEntries = int16_t(lut.inEntries);
    t->outputEntries = int16_t(lut.outEntries);
    t->gridPoints = int16_t(lut.grid);
    t->clutBytes = uint32_t(lut.clutBytes);
    *table = t;
    return 0;
}

// Builds a curve with the same control points but a table of another length. The caller owns the
// result and releases it with delete.
short CS_ScaleCurves(Curves* source, Curves** scaled, long entries)
{
    if (!source || !scaled || entries <= 0)
        return kCSUnsupportedCurve;
    *scaled = nullptr;
    short err = 0;
    Curves* c = new (std::nothrow) Curves(entries, &err);
    if (!c)
        return kOutOfMemory;
    if (err != 0) {
        delete c;
        return err;
    }
    // mX has one element more than mY, hence the different copy lengths. The points must be in
    // place before mCompute, which derives the table from them.
    std::copy(source->mX, source->mX + kMaxCurvePoints + 1, c->mX);
    std::copy(source->mY, source->mY + kMaxCurvePoints, c->mY);
    c->mNumPoints = source->mNumPoints;
    c->mCompute();
    *scaled = c;
    return 0;
}

// Writes one curve per channel into the set. With remap the curve is applied on top of the present
// table, new = curve(old); without it the curve replaces the table. Curves beyond the set's
// channels are ignored. An error at a later channel leaves the earlier ones already changed.
short CS_PutCurvesIntoProfCurves(Curves** curves, short count, ProfCurves* set, bool remap)
{
    if (!set)
        return kCSTagAbsent;
    if (!curves || count < set->channels)
        return kCSTooFewCurves;
    if (!CurveSetFits(set))
        return kCSUnsupportedCurve;
    const int bytes = BytesPerEntry(set->tagType);
    const long entries = set->entries;
    unsigned char* tables = ProfCurvesTables(set);
    for (int ch = 0; ch < set->channels; ++ch) {
        if (!curves[ch])
            return kCSTooFewCurves;
        Curves* scaled = nullptr;
        const short err = CS_ScaleCurves(curves[ch], &scaled, entries);
        if (err != 0)
            return err;
        std::unique_ptr<Curves> owned(scaled);
        unsigned char* t = tables + size_t(ch) * entries * bytes;
        if (bytes == 1) {
            for (long k = 0; k < entries; ++k) {
                // The old value is used as an index, so it is held inside the table. Working in
                // place is fine because an entry depends on its own old value alone.
                const long at = remap ? std::min<long>(t[k], entries - 1) : k;
                t[k] = static_cast<unsigned char>(std::min<unsigned>(scaled->mTable16[at], 255u));
            }
        } else {
            // The curve runs in entry units on both axes, and this factor converts to 16 bits.
            // With 4096 entries it is about 16.0037, so a stored 32767 is looked up at about
            // 2047.47.
            const double scale = entries > 1 ? 65535.0 / double(entries - 1) : 65535.0;
            for (long k = 0; k < entries; ++k) {
                float at = float(k);
                if (remap)
                    at = std::min(float(ReadEntry(t, 2, k) / scale), float(entries - 1));
                WriteEntry(t, 2, k, double(scaled->mInterpolate(at)) * scale);
            }
        }
    }
    return 0;
}

// Reads primaries, white and adaptation from a display's profile. Output pointers may be null, but
// the three colorant tags and the media white must be readable even then. Outputs are filled on
// the way, so some can be set although an error is returned.
short CS_GetProfStats(unsigned long displayID, XYZCol* white, xyYCol* whiteXY, XYZCol* red, XYZCol* green,
                      XYZCol* blue, float* adaptation, bool* hasB2A0)
{
    CMProfileRef ref = nullptr;
    int st = CS_OpenDisplayProfile(displayID, &ref);
    ProfileHolder display(ref);
    if (st != CmsOk)
        return short(st);
    XYZCol* colorants[3] = {red, green, blue};
    for (int k = 0; k < 3; ++k) {
        double xyz[3];
        const short err = ReadXYZElement(ref, kColorantTags[k], xyz);
        if (err != 0)
            return err;
        if (colorants[k])
            *colorants[k] = {float(xyz[0]), float(xyz[1]), float(xyz[2])};
    }
    // The identity stays in force when the adaptation tag is absent or malformed; that is not an
    // error.
    double chad[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (adaptation) {
        uint8_t element[kChadElementSize];
        std::vector<double> values;
        if (CS_ProfReadTagIntoPtr(ref, kTagChad, element, kChadElementSize, sizeof element) == 0 &&
            CmsReadS15Fixed16Array(element, sizeof element, &values) == CmsTagOk && values.size() == 9)
            std::copy(values.begin(), values.end(), chad);
        for (int i = 0; i < 9; ++i)
            adaptation[i] = float(chad[i]);
    }
    if (hasB2A0)
        *hasB2A0 = HasTag(ref, kTagB2A0);
    double media[3];
    const short err = ReadXYZElement(ref, kTagWtpt, media);
    if (err != 0)
        return err;
    // The media white is the fallback; a luminance tag, where present, replaces it.
    double w[3] = {media[0], media[1], media[2]};
    double lumi[3];
    if (ReadXYZElement(ref, kTagLumi, lumi) == 0) {
        std::copy(lumi, lumi + 3, w);
        // A luminance tag may carry Y alone. X and Z are then rebuilt by undoing the adaptation on
        // the media white and scaling by Y: with an identity matrix, white 0.9642, 1, 0.8249 and Y
        // = 120, they become about 115.7 and 99.0. This needs adaptation to be non-null, as the
        // matrix is loaded only then.
        if (adaptation && (lumi[0] == 0.0 || lumi[2] == 0.0)) {
            double inverse[9];
            const short inv = Invert3x3(chad, inverse);
            if (inv != 0)
                return inv;
            // Steps over row 1, because Y was given.
            for (int r = 0; r < 3; r += 2)
                w[r] = (inverse[3 * r] * media[0] + inverse[3 * r + 1] * media[1] + inverse[3 * r + 2] * media[2]) *
                       lumi[1];
        }
    }
    if (white)
        *white = {float(w[0]), float(w[1]), float(w[2])};
    const double sum = w[0] + w[1] + w[2];
    // A zero sum gives 0, 0 and avoids a division by zero. The third value is the white's Y, not a
    // chromaticity.
    if (whiteXY)
        *whiteXY = {sum > 0.0 ? float(w[0] / sum) : 0.0f, sum > 0.0 ? float(w[1] / sum) : 0.0f, float(w[1])};
    return 0;
}

// Derives display correction data from a matrix profile: white temperature and light code, inverse
// tone curves and the inverse colorant matrix. Null outputs are skipped. Column 3 of table is not
// written, and temperature and light code are already set if a later step fails.
short CS_ComputeLUTs(CMProfileRef profile, float gamma[3], int* lightCode, float matrix[9],
                     unsigned char table[256][4], float* temperature)
{
    if (!profile)
        return kCSNullProfile;
    float g[3] = {1.0f, 1.0f, 1.0f};
    float K = kDefaultTemperature;
    double lumi[3];
    // Without a usable luminance tag the temperature stays at 5000 K, which selects code 4.
    if (ReadXYZElement(profile, kTagLumi, lumi) == 0) {
        const double s = lumi[0] + lumi[1] + lumi[2];
        if (s > 0.0)
            xy2Kbb(float(lumi[0] / s), float(lumi[1] / s), &K);
    }
    int code = kLightCodeAbove;
    for (const auto& row : kLightCodes)
        if (K <= row.upTo) {
            code = row.code;
            break;
        }
    if (temperature)
        *temperature = K;
    if (lightCode)
        *lightCode = code;

    for (int ch = 0; ch < 3; ++ch) {
        uint32_t size = 0;
        if (CMGetProfileElement(profile, kTRCTags[ch], &size, nullptr) != CmsOk)
            return kCSTagAbsent;
        std::vector<uint8_t> curve;
        const int st = ReadElement(profile, kTRCTags[ch], &curve);
        if (st != CmsOk)
            return short(st);
        if (curve.size() < 12 || CmsGetU32(curve.data()) != kTypeCurve)
            return kCSUnsupportedCurve;
        // One entry means a gamma value and 256 a sampled curve; other counts, 0 among them, are
        // refused. A sampled curve leaves its reported gamma at 1.0.
        const uint32_t count = CmsGetU32(&curve[8]);
        if (count == 1) {
            if (curve.size() < 14)
                return CmsErrBadProfile;
            // u8Fixed8 read as whole byte plus fraction byte / 255.
            g[ch] = float(curve[12]) + float(curve[13]) / 255.0f;
            if (table) {
                for (int i = 0; i < 256; ++i) {
                    // The table holds the inverse curve: for gamma 2.0, i = 64 gives 255 * 0.5 +
                    // 0.5 = 128.
                    const double v = 255.0 * std::pow(i / 256.0, 1.0 / g[ch]) + 0.5;
                    table[i][ch] = static_cast<unsigned char>(std::min(v, 255.0));
                }
            }
        } else if (count == 256) {
            if (curve.size() < 12 + 2 * size_t(count))
                return CmsErrBadProfile;
            if (table) {
                for (int i = 0; i < 256; ++i)
                    table[i][ch] = 0;
                // Inverts the sampled curve by filling, for each input, the output levels from the
                // highest reached so far up to its own. If inputs 10 and 11 reach levels 5 and 8,
                // input 11 fills 5 to 8, overwriting 5. An input that falls below the highest
                // level writes nothing, and levels the curve does not reach keep the 0 set above.
                int previous = 0;
                for (int i = 0; i < 256; ++i) {
                    const int level = std::min(int(CmsGetU16(&curve[12 + 2 * i]) / 65535.0 * 255.0 + 0.5), 255);
                    for (int l = previous; l <= level; ++l)
                        table[l][ch] = static_cast<unsigned char>(i);
                    if (level > previous)
                        previous = level;
                }
            }
        } else {
            return kCSUnsupportedCurve;
        }
    }
    // Handed out only after all three channels were read, so a failed call leaves gamma unchanged.
    if (gamma)
        std::copy(g, g + 3, gamma);

    // Row k holds the XYZ of colorant k. The inverse therefore takes an XYZ row vector, multiplied
    // from the left, to RGB.
    double colorants[9];
    for (int k = 0; k < 3; ++k) {
        const short err = ReadXYZElement(profile, kColorantTags[k], colorants + 3 * k);
        if (err != 0)
            return err;
    }
    double inverse[9];
    const short inv = Invert3x3(colorants, inverse);
    if (inv == 0 && matrix)
        for (int i = 0; i < 9; ++i)
            matrix[i] = float(inverse[i]);
    return inv;
}

// Samples a soft proof of one profile on a display as a cube of RGB values from 0 to 1. Kinds 0 to
// 3 are used as the rendering intent; kind 4 is relative with the profile's black simulated. The
// caller's array must hold 3 * gridPoints cubed floats, 14739 for 17 points. After an error in the
// loop it is partly filled.
short CS_Create3DLut(unsigned long displayID, const char* profilePath, short kind, short gridPoints, float* out)
{
    if (!profilePath || !out || gridPoints < 2 || gridPoints > 256)
        return CmsErrBadArgument;
    const short intent = kind == kProofKindBlack ? kIntentRelative : kind;
    if (intent < kIntentPerceptual || intent > kIntentAbsolute)
        return CmsErrBadArgument;

    ProfileHolder lab(CS_NullProfile(kProofCopyright));
    if (!lab)
        return CmsErrMakeProfile;
    // A second Lab profile and a second opening of the target are needed because the intent is
    // stored in a profile's header, and the worlds below want different ones.
    ProfileHolder proofLab(CS_NullProfile(kProofCopyright));
    ProfileHolder target, targetOut, display;
    int st = OpenPath(profilePath, &target);
    if (st == CmsOk)
        st = OpenPath(profilePath, &targetOut);
    CMProfileRef displayRef = nullptr;
    if (st == CmsOk) {
        st = CS_OpenDisplayProfile(displayID, &displayRef);
        display.reset(displayRef);
    }
    if (st == CmsOk && !proofLab)
        st = CmsErrMakeProfile;
    if (st != CmsOk)
        return short(st);

    // Lab to the profile at the intent; display to Lab relative; the profile
    // to the display absolute.
    WorldHolder labToProfile, displayToLab, profileToDisplay, profileToLab;
    // In each pair the source's intent is set before the world is created.
    if ((st = SetIntent(lab.get(), intent)) == CmsOk)
        st = NewWorld(lab.get(), target.get(), &labToProfile);
    if (st == CmsOk && (st = SetIntent(display.get(), kIntentRelative)) == CmsOk)
        st = NewWorld(display.get(), proofLab.get(), &displayToLab);
    if (st == CmsOk && (st = SetIntent(targetOut.get(), kIntentAbsolute)) == CmsOk)
        st = NewWorld(targetOut.get(), display.get(), &profileToDisplay);
    if (st != CmsOk)
        return short(st);

    double e = 1.0;
    if (kind == kProofKindBlack) {
        ProfileHolder back;
        if ((st = OpenPath(profilePath, &back)) == CmsOk && (st = SetIntent(back.get(), kIntentRelative)) == CmsOk)
            st = NewWorld(back.get(), proofLab.get(), &profileToLab);
        // Lab black is sent to the profile's device space and back, which gives the darkest tone
        // the profile returns for it.
        CMColor black = LabColor({0.0f, 0.0f, 0.0f});
        if (st == CmsOk)
            st = CWMatchColors(labToProfile.get(), &black, 1);
        if (st == CmsOk)
            st = CWMatchColors(profileToLab.get(), &black, 1);
        if (st != CmsOk)
            return short(st);
        LABCol blackLab;
        CS_DecodeLab(black, &blackLab);
        XYZCol blackXYZ;
        Lab2XYZ(&blackLab, &blackXYZ);
        // With a black of Y = 2 this is 0.98 / 0.998, about 0.982. The loop then mixes in 0.018 of
        // the D50 white, lifting black while leaving that white itself unchanged.
        e = (1.0 - blackXYZ.Y / 100.0) / kBlackScale;
    }

    // For 17 points the step is 16, and the last node, 256, is held to 255. At least 2 points are
    // required above, so the divisor is not zero.
    const int step = 256 / (gridPoints - 1);
    float* dst = out;
    // Blue varies fastest and red slowest; readers of the array must index it in that order.
    for (int r = 0; r < gridPoints; ++r)
        for (int g = 0; g < gridPoints; ++g)
            for (int b = 0; b < gridPoints; ++b) {
                const int node[3] = {std::min(r * step, 255), std::min(g * step, 255), std::min(b * step, 255)};
                CMColor c = {};
                // 257 spreads 8 bits over 16, so 255 becomes 65535.
                for (int k = 0; k < 3; ++k)
                    c.c[k] = uint16_t(node[k] * 257);
                if ((st = CWMatchColors(displayToLab.get(), &c, 1)) != CmsOk)
                    return short(st);
                LABCol l;
                CS_DecodeLab(c, &l);
                XYZCol xyz;
                Lab2XYZ(&l, &xyz);
                if (kind == kProofKindBlack) {
                    xyz.X = float(e * xyz.X + (1.0 - e) * kD50White.X);
                    xyz.Y = float(e * xyz.Y + (1.0 - e) * kD50White.Y);
                    xyz.Z = float(e * xyz.Z + (1.0 - e) * kD50White.Z);
                }
                // Only kind 4 changes the XYZ in between; for the others this leads back to the
                // same Lab apart from rounding.
                XYZ2Lab(&xyz, &l);
                c = LabColor(l);
                // The colour passes through the proofed profile's device space before it reaches
                // the display, which is what limits it to that profile's gamut.
                if ((st = CWMatchColors(labToProfile.get(), &c, 1)) != CmsOk ||
                    (st = CWMatchColors(profileToDisplay.get(), &c, 1)) != CmsOk)
                    return short(st);
                for (int k = 0; k < 3; ++k)
                    *dst++ = c.c[k] / 65535.0f;
            }
    return 0;
}
