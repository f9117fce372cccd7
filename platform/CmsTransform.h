#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CmsProfile;

// How one pixel's channels are stored. 16-bit words are native-endian.
enum class CmsEncoding : uint8_t {
    Device8,    // 0..255 per channel
    Device16,   // 0..65535 per channel
    Lab8,       // L 0..255 for 0..100; a, b stored as value + 128
    Lab16,      // L = w * 100 / 65535; a, b = (w - 32768) / 256
    Xyz16,      // X, Y, Z = w * 200 / 65535 (white Y = 100)
    LabDouble,  // L*, a*, b* as doubles
    XyzDouble   // X, Y, Z as doubles (white Y = 1)
};

struct CmsFormat {
    uint32_t colorSpace = 0;  // ICC signature: 'RGB ', 'CMYK', 'GRAY', 'Lab ', 'XYZ ', 'nCLR', ...
    int channels = 0;
    CmsEncoding encoding = CmsEncoding::Device16;

    bool operator==(const CmsFormat& o) const
    {
        return colorSpace == o.colorSpace && channels == o.channels && encoding == o.encoding;
    }
    bool operator!=(const CmsFormat& o) const { return !(*this == o); }
    size_t bytesPerPixel() const;
};

// Formats of a device space (channels from the space) and of the PCS spaces.
CmsFormat CmsDeviceFormat(uint32_t colorSpace, int bytesPerChannel);
CmsFormat CmsLabFormat(CmsEncoding encoding);
CmsFormat CmsXyzFormat(CmsEncoding encoding);
// Channels of an ICC colour space signature; 0 when unknown.
int CmsChannelsOf(uint32_t colorSpace);

// Transform flags: quality in bits 0-1 (as in a profile header's flag bits
// 16-17), black-point compensation in bit 2.
enum CmsTransformFlags : unsigned {
    CmsQualityNormal = 0,
    CmsQualityDraft = 1,
    CmsQualityBest = 2,
    CmsQualityMask = 3,
    CmsBlackPointCompensation = 4
};
// The quality field of a profile header's flags as transform flags.
unsigned CmsQualityFromHeaderFlags(uint32_t headerFlags);

// A transform between profiles built from their current bytes. Intents are
// ICC numbers 0 perceptual, 1 relative, 2 saturation, 3 absolute colorimetric;
// any other value acts as 0. apply may run on several threads at once.
class CmsTransform {
public:
    ~CmsTransform();
    CmsTransform(const CmsTransform&) = delete;
    CmsTransform& operator=(const CmsTransform&) = delete;

    // A new transform, or null with status (optional) set. profiles holds two
    // or more profiles, intents one per profile.
    static std::shared_ptr<const CmsTransform> create(const std::vector<const CmsProfile*>& profiles,
                                                      const std::vector<int>& intents, const CmsFormat& input,
                                                      const CmsFormat& output, unsigned flags,
                                                      int* status = nullptr);
    static std::shared_ptr<const CmsTransform> create(const CmsProfile& source, const CmsProfile& destination,
                                                      const CmsFormat& input, const CmsFormat& output,
                                                      int intent, unsigned flags, int* status = nullptr);
    // The same through the process-wide cache keyed on (profile bytes,
    // formats, intents, flags); safe from several threads.
    static std::shared_ptr<const CmsTransform> cached(const std::vector<const CmsProfile*>& profiles,
                                                      const std::vector<int>& intents, const CmsFormat& input,
                                                      const CmsFormat& output, unsigned flags,
                                                      int* status = nullptr);
    static std::shared_ptr<const CmsTransform> cached(const CmsProfile& source, const CmsProfile& destination,
                                                      const CmsFormat& input, const CmsFormat& output,
                                                      int intent, unsigned flags, int* status = nullptr);
    static void clearCache();
    static size_t cacheSize();

    // Converts count pixels; in and out may be the same buffer when both
    // formats have the same pixel size. Returns a CmsStatus.
    int apply(const void* in, void* out, size_t count) const;

    const CmsFormat& inputFormat() const { return mInput; }
    const CmsFormat& outputFormat() const { return mOutput; }

    // Maps an intent to the ICC intent applied (0..3).
    static int intentIndex(int intent);

private:
    CmsTransform() = default;

    void* mHandle = nullptr;
    CmsFormat mInput;
    CmsFormat mOutput;
};
