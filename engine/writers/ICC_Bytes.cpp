#include "ICC_Bytes.h"

#include <cmath>
#include <cstring>

#include "ICC_CameraProfile.h"

namespace {

// D50 of the header as s15Fixed16Number words.
const uint32_t kD50Words[3] = {0x0000F6D6, 0x00010000, 0x0000D32D};
const int kMaxFlipBytes = 20;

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
    return (uint32_t(d[0]) << 24) | (uint32_t(d[1]) << 16) | (uint32_t(d[2]) << 8) | d[3];
}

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

float FlipFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = FlipLong(bits);
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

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
