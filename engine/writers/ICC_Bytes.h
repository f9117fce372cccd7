// Big-endian number encodings of ICC profiles.
#ifndef OSTREL_ENGINE_ICC_BYTES_H
#define OSTREL_ENGINE_ICC_BYTES_H

#include <cstdint>

#include "ColorRecords.h"

void ICC_PutU16(unsigned char* d, uint16_t value);
void ICC_PutU32(unsigned char* d, uint32_t value);
uint16_t ICC_GetU16(const unsigned char* d);
uint32_t ICC_GetU32(const unsigned char* d);
// value x 65536 rounded half away from zero, saturated to 32 bits.
void ICC_PutS15Fixed16(unsigned char* d, double value);
// value x 256 rounded, saturated to 0..65535.
uint16_t ICC_U8Fixed8(double value);
// 16-bit CIELAB of lut16 tags (version 2): L* x 652.8, a* and b* x 256 + 32768,
// each rounded and saturated to 0..65535 (L* 0..100.39, a* and b* -128..127.996).
void ICC_EncodeLabV2(const LABCol& lab, uint16_t* dst);
void ICC_DecodeLabV2(const uint16_t* src, LABCol* lab);
// 16-bit CIELAB of lutAtoB tags (version 4): L* x 655.35, (a* + 128) x 257,
// rounded; L* 0..100, a* and b* -128..127.
void ICC_EncodeLabV4(const LABCol& lab, uint16_t* dst);
// The D50 illuminant of a header: 00 00 F6 D6, 00 01 00 00, 00 00 D3 2D.
void ICC_PutD50(unsigned char* d);

// Tag signatures that both profile writers use.
static const uint32_t kSigDesc = FourCharCode('d', 'e', 's', 'c');
static const uint32_t kSigTarg = FourCharCode('t', 'a', 'r', 'g');
static const uint32_t kSigCprt = FourCharCode('c', 'p', 'r', 't');
static const uint32_t kSigExif = FourCharCode('E', 'x', 'i', 'f');
static const uint32_t kSigWofl = FourCharCode('w', 'o', 'f', 'l');
static const uint32_t kSigWtpt = FourCharCode('w', 't', 'p', 't');
static const uint32_t kSigA2B0 = FourCharCode('A', '2', 'B', '0');
static const uint32_t kSigColorant[3] = {FourCharCode('r', 'X', 'Y', 'Z'), FourCharCode('g', 'X', 'Y', 'Z'),
    FourCharCode('b', 'X', 'Y', 'Z')};
static const uint32_t kSigTRC[3] = {FourCharCode('r', 'T', 'R', 'C'), FourCharCode('g', 'T', 'R', 'C'),
    FourCharCode('b', 'T', 'R', 'C')};

#endif // OSTREL_ENGINE_ICC_BYTES_H
