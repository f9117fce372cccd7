#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The 128-byte ICC header, decoded from the profile's bytes.
struct CmsHeader {
    uint32_t size = 0;
    uint32_t cmmType = 0;
    uint32_t version = 0;          // e.g. 0x02100000, 0x04300000
    uint32_t deviceClass = 0;      // 'scnr', 'mntr', 'prtr', 'spac', ...
    uint32_t dataColorSpace = 0;   // 'RGB ', 'CMYK', ...
    uint32_t connectionSpace = 0;  // 'XYZ ' or 'Lab '
    uint16_t dateTime[6] = {};
    uint32_t magic = 0;            // 'acsp'
    uint32_t platform = 0;
    uint32_t flags = 0;            // bits 16-17: quality (0 normal, 1 draft, 2 best)
    uint32_t manufacturer = 0;
    uint32_t model = 0;
    uint64_t attributes = 0;
    uint32_t renderingIntent = 0;
    int32_t illuminant[3] = {};    // s15Fixed16
    uint32_t creator = 0;
    uint8_t profileId[16] = {};
};

// One row of the tag table; offset and size are checked against the profile.
struct CmsTagEntry {
    uint32_t signature = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The named standard RGB spaces made by LittleCMS from primaries and curves.
enum class CmsStandardRgb { SRGB, AdobeRGB1998, GenericRGB };

// An ICC profile held as its bytes. The header and tag table are read once
// from the bytes; tags are read from and written into the bytes, so a changed
// tag reaches the next transform. A profile being edited is not shared
// between threads; const use from several threads is safe.
class CmsProfile {
public:
    // A new profile or null; status (optional) receives the CmsStatus.
    static std::unique_ptr<CmsProfile> fromBytes(const void* data, size_t size, int* status = nullptr);
    static std::unique_ptr<CmsProfile> fromFile(const std::string& path, int* status = nullptr);

    // Generic profiles made in memory: Lab (D50, version 2 or 4) and XYZ.
    // Empty description or copyright leave that tag out.
    static std::unique_ptr<CmsProfile> makeLab(int version, const std::string& description,
                                               const std::string& copyright, int* status = nullptr);
    static std::unique_ptr<CmsProfile> makeXyz(const std::string& description,
                                               const std::string& copyright, int* status = nullptr);
    static std::unique_ptr<CmsProfile> makeStandardRgb(CmsStandardRgb which, int* status = nullptr);

    CmsProfile(const CmsProfile&) = default;
    CmsProfile& operator=(const CmsProfile&) = default;

    const std::vector<uint8_t>& bytes() const { return *mBytes; }
    // Shared, immutable bytes of the current state (a write makes new ones).
    std::shared_ptr<const std::vector<uint8_t>> sharedBytes() const { return mBytes; }
    uint64_t contentHash() const { return mHash; }

    const CmsHeader& header() const { return mHeader; }
    // Writes the fields into the bytes; size and magic stay as the bytes say.
    int setHeader(const CmsHeader& header);

    const std::vector<CmsTagEntry>& tagTable() const { return mTags; }
    bool hasTag(uint32_t signature) const;
    // The stored size of a tag; CmsErrTagMissing when absent.
    int tagSize(uint32_t signature, size_t* size) const;
    // Copies the tag's bytes as stored (big-endian, type signature first).
    // *size is the buffer size in and the bytes copied out; a too-small
    // buffer gives CmsErrSmallBuffer and *size = the needed size.
    int readTag(uint32_t signature, void* buffer, size_t* size) const;
    int readTag(uint32_t signature, std::vector<uint8_t>* out) const;
    // Replaces or adds a tag (at least 8 bytes: type and reserved). The
    // profile ID is cleared since the content changed.
    int writeTag(uint32_t signature, const void* data, size_t size);

    // Writes the bytes to a temporary file beside path and renames it.
    int save(const std::string& path) const;

private:
    CmsProfile() = default;
    int adopt(std::vector<uint8_t>&& bytes);

    std::shared_ptr<const std::vector<uint8_t>> mBytes;
    CmsHeader mHeader;
    std::vector<CmsTagEntry> mTags;
    uint64_t mHash = 0;
};

// ICC signatures as numbers (the four characters big-endian).
constexpr uint32_t CmsSig(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8)
        | uint32_t(uint8_t(d));
}
