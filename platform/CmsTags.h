#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoders of ICC tag types over a tag's stored bytes. Each reads only
// within the tag: every count is checked against the tag size first.

enum CmsTagResult : int {
    CmsTagOk = 0,
    CmsTagShort = 1,      // fewer bytes than the type needs
    CmsTagWrongType = 3,  // another type signature
    CmsTagBadContent = 4  // a count or offset runs past the tag
};

inline uint32_t CmsGetU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t CmsGetU16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void CmsPutU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void CmsPutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// 'XYZ ': the first triple as doubles (s15Fixed16 / 65536); at least 20 bytes.
int CmsReadXYZType(const uint8_t* tag, size_t size, double xyz[3]);
// 'sf32': all s15Fixed16 numbers after the 8-byte type header.
int CmsReadS15Fixed16Array(const uint8_t* tag, size_t size, std::vector<double>* values);
// 'curv' (at least 14 bytes): count 1 gives *gamma (u8Fixed8 / 256) and an
// empty table; a larger count gives the table; count 0 is CmsTagBadContent.
int CmsReadCurveType(const uint8_t* tag, size_t size, std::vector<uint16_t>* table, double* gamma);
// 'text': the bytes from offset 8 up to the first NUL (at least 10 bytes).
int CmsReadTextType(const uint8_t* tag, size_t size, std::string* text);
// 'desc': the ASCII part up to the first NUL; the count must be non-zero and
// lie within the tag.
int CmsReadDescType(const uint8_t* tag, size_t size, std::string* text);
// 'mluc': the text of the first record, as UTF-16 code units.
int CmsReadMlucFirst(const uint8_t* tag, size_t size, std::u16string* text);
// The description of a 'desc' or 'mluc' tag as UTF-8; false otherwise.
bool CmsReadDescriptionUtf8(const uint8_t* tag, size_t size, std::string* text);
