/*
 * Packs numbers into the big-endian fields of an ICC profile and unpacks them again. The
 * fixed-point and XYZ writers build on the byte functions at the start, while the Lab encoders
 * scale through SaturatedWord and return host-order words that the caller still has to store
 * big-endian. The Flip functions reverse byte order by value or in place, whatever order the
 * machine uses.
 */
#include "ICC_Bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ICC_CameraProfile.h"

namespace {

// D50 of the header as s15Fixed16Number words.
const uint32_t kD50Words[3] = {0x0000F6D6, 0x00010000, 0x0000D32D};
const int kMaxFlipBytes = 20;

// Version 2 Lab: 0xFF00 is L* 100, 0xFFFF the largest L*.
const double kLabV2LScale = 652.8;
const double kLabV2AbScale = 256.0;
const double kLabV4LScale = 655.35;
const double kLabV4AbScale = 257.0;
const double kLabAbOffset = 128.0;

// Rounds to nearest before the range test, so 65534.6 gives 65535 and anything below 0.5 gives 0.
uint16_t SaturatedWord(double v)
{
    v = std::floor(v + 0.5);
    if (!(v > 0.0))
        return 0; // also NaN
    return v >= 65535.0 ? 65535 : uint16_t(v);
}

} // namespace

void ICC_PutU16(unsigned char* d, uint16_t value)
{
    d[0] = (unsigned char)(value >> 8);
    d[1] = (unsigned char)value;
}

void ICC_PutU32(unsigned char* d, uint32_t value)
{
    d[0] = (unsigned char)(value >> 24);
    d[1] = (unsigned char)(value >> 16);
    d[2] = (unsigned char)(value >> 8);
    d[3] = (unsigned char)value;
}

uint16_t ICC_GetU16(const unsigned char* d) { return uint16_t((d[0] << 8) | d[1]); }

uint32_t ICC_GetU32(const unsigned char* d)
{
    // The casts matter: a top byte of 0x80 or more shifted as int would overflow.
    return (uint32_t(d[0]) << 24) | (uint32_t(d[1]) << 16) | (uint32_t(d[2]) << 8) | d[3];
}

// NaN becomes 0, and the range is cut before the conversion to int32_t, which would be undefined
// outside it. 0.9642 x 65536 = 63189.8 is stored as 63190, or 0xF6D6; -1.0 is stored as
// 0xFFFF0000.
void ICC_PutS15Fixed16(unsigned char* d, double value)
{
    double scaled = value * 65536.0;
    if (!(scaled == scaled))
        scaled = 0.0;
    if (scaled > 2147483647.0)
        scaled = 2147483647.0;
    if (scaled < -2147483648.0)
        scaled = -2147483648.0;
    const int32_t fixed = int32_t(std::lround(scaled));
    ICC_PutU32(d, uint32_t(fixed));
}

uint16_t ICC_U8Fixed8(double value)
{
    const double scaled = std::round(value * 256.0);
    if (!(scaled > 0.0))
        return 0;
    return scaled > 65535.0 ? 65535 : uint16_t(scaled);
}

void ICC_EncodeLabV2(const LABCol& lab, uint16_t* dst)
{
    dst[0] = SaturatedWord(double(lab.L) * kLabV2LScale);
    dst[1] = SaturatedWord((double(lab.a) + kLabAbOffset) * kLabV2AbScale);
    dst[2] = SaturatedWord((double(lab.b) + kLabAbOffset) * kLabV2AbScale);
}

void ICC_DecodeLabV2(const uint16_t* src, LABCol* lab)
{
    lab->L = float(src[0] / kLabV2LScale);
    lab->a = float(src[1] / kLabV2AbScale - kLabAbOffset);
    lab->b = float(src[2] / kLabV2AbScale - kLabAbOffset);
}

// Inputs are clamped before scaling: L* 100 and a* 127 both reach 65535. a* 0 gives 128 x 257 =
// 32896, where version 2 gives 32768, so the two encodings cannot be mixed.
void ICC_EncodeLabV4(const LABCol& lab, uint16_t* dst)
{
    const double L = std::min(100.0, std::max(0.0, double(lab.L)));
    dst[0] = SaturatedWord(L * kLabV4LScale);
    for (int k = 0; k < 2; ++k) {
        const double v = std::min(127.0, std::max(-128.0, double(k == 0 ? lab.a : lab.b)));
        dst[1 + k] = SaturatedWord((v + kLabAbOffset) * kLabV4AbScale);
    }
}

void ICC_PutD50(unsigned char* d)
{
    for (int i = 0; i < 3; ++i)
        ICC_PutU32(d + 4 * i, kD50Words[i]);
}

void set_XYZ(unsigned char* buffer, unsigned long offset, const XYZCol& xyz)
{
    ICC_PutS15Fixed16(buffer + offset, xyz.X);
    ICC_PutS15Fixed16(buffer + offset + 4, xyz.Y);
    ICC_PutS15Fixed16(buffer + offset + 8, xyz.Z);
}

uint16_t FlipShort(uint16_t value) { return uint16_t((value >> 8) | (value << 8)); }

uint32_t FlipLong(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u)
        | (value << 24);
}

// The result is a bit pattern to be stored, not a number to calculate with.
float FlipFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = FlipLong(bits);
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// Swaps whole elements only: of 10 bytes with size 4, the last two stay as they are.
void FlipBuffer(void* buffer, unsigned long byteCount, int elementSize)
{
    unsigned char* b = static_cast<unsigned char*>(buffer);
    if (!b || (elementSize != 2 && elementSize != 4))
        return;
    for (unsigned long i = 0; i + unsigned(elementSize) <= byteCount; i += unsigned(elementSize)) {
        for (int k = 0; k < elementSize / 2; ++k) {
            const unsigned char t = b[i + k];
            b[i + k] = b[i + elementSize - 1 - k];
            b[i + elementSize - 1 - k] = t;
        }
    }
}

// Reverses the whole run as one number, unlike FlipBuffer, and does nothing outside 2 to 20 bytes.
void LittleEndian2BigEndian(unsigned char* bytes, int length)
{
    if (!bytes || length < 2 || length > kMaxFlipBytes)
        return;
    for (int i = 0, k = length - 1; i < k; ++i, --k) {
        const unsigned char t = bytes[i];
        bytes[i] = bytes[k];
        bytes[k] = t;
    }
}
