/*
 * Turns the stored big-endian bytes of ICC tags into numbers and text. The typed readers share one
 * gate, checkType, which settles length and type signature before further fields are read; counts
 * and offsets found in the tag are then tested against its size. CmsReadDescriptionUtf8 sits on
 * top of two of them, trying 'desc' and then 'mluc', and re-encodes the UTF-16 result. Nothing is
 * kept between calls.
 */
#include "CmsTags.h"

#include "CmsProfile.h"

namespace {

const uint32_t kTypeXYZ = CmsSig('X', 'Y', 'Z', ' ');
const uint32_t kTypeSf32 = CmsSig('s', 'f', '3', '2');
const uint32_t kTypeCurv = CmsSig('c', 'u', 'r', 'v');
const uint32_t kTypeText = CmsSig('t', 'e', 'x', 't');
const uint32_t kTypeDesc = CmsSig('d', 'e', 's', 'c');
const uint32_t kTypeMluc = CmsSig('m', 'l', 'u', 'c');

// Minimum sizes: 8 bytes of type and reserved, then the type's fields.
const size_t kMinXYZ = 20;
// Twelve header bytes plus one 16-bit entry, so a 12-byte curve with count 0 comes back as
// CmsTagShort, not CmsTagBadContent.
const size_t kMinCurv = 14;
const size_t kMinText = 10;
const size_t kMinDesc = 12;
const size_t kMinMluc = 16;
const size_t kMluc1stRecordEnd = 28;  // header 16 + one 12-byte record

// Size is tested before the signature, so the signature bytes are read only when present; minSize
// must be at least 4 for that.
int checkType(const uint8_t* tag, size_t size, size_t minSize, uint32_t type)
{
    if (!tag || size < minSize)
        return CmsTagShort;
    if (CmsGetU32(tag) != type)
        return CmsTagWrongType;
    return CmsTagOk;
}

// The cast to int32_t carries the sign: 0xFFFF8000 becomes -32768, which gives -0.5.
double s15Fixed16(const uint8_t* p) { return double(int32_t(CmsGetU32(p))) / 65536.0; }

// cp must not be a surrogate; the caller replaces those first. U+00E9 takes the two-byte branch
// and gives C3 A9.
void appendUtf8(std::string* out, uint32_t cp)
{
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (cp >> 18)));
        out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace

int CmsReadXYZType(const uint8_t* tag, size_t size, double xyz[3])
{
    const int r = checkType(tag, size, kMinXYZ, kTypeXYZ);
    if (r != CmsTagOk)
        return r;
    for (int i = 0; i < 3; ++i)
        xyz[i] = s15Fixed16(tag + 8 + 4 * i);
    return CmsTagOk;
}

int CmsReadS15Fixed16Array(const uint8_t* tag, size_t size, std::vector<double>* values)
{
    const int r = checkType(tag, size, 8, kTypeSf32);
    if (r != CmsTagOk)
        return r;
    values->clear();
    // An incomplete last number is dropped: a size of 18 yields the values at 8 and 12 and ignores
    // two bytes.
    for (size_t off = 8; off + 4 <= size; off += 4)
        values->push_back(s15Fixed16(tag + off));
    return CmsTagOk;
}

int CmsReadCurveType(const uint8_t* tag, size_t size, std::vector<uint16_t>* table, double* gamma)
{
    // Cleared before the checks, so the table is empty after a failure as well as for a pure
    // gamma.
    table->clear();
    const int r = checkType(tag, size, kMinCurv, kTypeCurv);
    if (r != CmsTagOk)
        return r;
    const uint64_t count = CmsGetU32(tag + 8);
    // The 64-bit count keeps 12 + 2 * count from wrapping when the stored count is near 2^32.
    if (count == 0 || 12 + 2 * count > size)
        return CmsTagBadContent;
    if (count == 1) {
        if (gamma)
            *gamma = CmsGetU16(tag + 12) / 256.0;
        return CmsTagOk;
    }
    table->resize(size_t(count));
    for (size_t i = 0; i < count; ++i)
        (*table)[i] = CmsGetU16(tag + 12 + 2 * i);
    return CmsTagOk;
}

int CmsReadTextType(const uint8_t* tag, size_t size, std::string* text)
{
    const int r = checkType(tag, size, kMinText, kTypeText);
    if (r != CmsTagOk)
        return r;
    size_t end = 8;
    while (end < size && tag[end] != 0)
        ++end;
    text->assign(reinterpret_cast<const char*>(tag + 8), end - 8);
    return CmsTagOk;
}

int CmsReadDescType(const uint8_t* tag, size_t size, std::string* text)
{
    const int r = checkType(tag, size, kMinDesc, kTypeDesc);
    if (r != CmsTagOk)
        return r;
    const uint64_t count = CmsGetU32(tag + 8);
    if (count == 0 || count + 12 > size)
        return CmsTagBadContent;
    size_t end = 12;
    // Stops at the first NUL or at the counted end: count 5 over "sRGB" and its NUL gives four
    // characters.
    while (end < 12 + count && tag[end] != 0)
        ++end;
    text->assign(reinterpret_cast<const char*>(tag + 12), end - 12);
    return CmsTagOk;
}

int CmsReadMlucFirst(const uint8_t* tag, size_t size, std::u16string* text)
{
    const int r = checkType(tag, size, kMinMluc, kTypeMluc);
    if (r != CmsTagOk)
        return r;
    if (CmsGetU32(tag + 8) == 0 || size < kMluc1stRecordEnd)
        return CmsTagBadContent;
    const uint64_t length = CmsGetU32(tag + 20);
    const uint64_t offset = CmsGetU32(tag + 24);
    if (offset + length > size)
        return CmsTagBadContent;
    text->clear();
    // The offset counts from the start of the tag. An odd last byte is left out, since i + 1 must
    // still lie inside length.
    for (uint64_t i = 0; i + 1 < length; i += 2)
        text->push_back(char16_t(CmsGetU16(tag + offset + i)));
    return CmsTagOk;
}

bool CmsReadDescriptionUtf8(const uint8_t* tag, size_t size, std::string* text)
{
    if (CmsReadDescType(tag, size, text) == CmsTagOk)
        return true;
    std::u16string units;
    if (CmsReadMlucFirst(tag, size, &units) != CmsTagOk)
        return false;
    text->clear();
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00
            && units[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; ++i then steps over the low
            // half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;  // unpaired surrogate
        }
        appendUtf8(text, cp);
    }
    return true;
}
