/*
 * Turns the directory entries of a TIFF structure into ExifInfo values, with the structure either
 * in an open file or in a memory buffer. Both routes hand their 12-byte entries to applyEntry and
 * differ in the readRational function they pass in, which fetches values stored elsewhere.
 * loadExifFromTiffBuffer starts from the header, picks make and model out of the first directory
 * and follows the Exif pointer into loadExifFromIfdBuffer; loadExifFromTiffFile must be given the
 * Exif directory's offset. Offsets come from the data itself, so the buffer readers compare them
 * with the length before use. A value that cannot be fetched leaves its member as it was.
 */
#include "Image.h"

#include <QFile>

namespace {

// EXIF tags read into ExifInfo, and the TIFF tags around them.
const unsigned int kTagExposureTime = 33434;
const unsigned int kTagFNumber = 33437;
const unsigned int kTagIsoSpeed = 34855;
const unsigned int kTagShutterSpeedValue = 37377;
const unsigned int kTagApertureValue = 37378;
const unsigned int kTagFocalLength = 37386;
const unsigned int kTagExifIfd = 34665;
const unsigned int kTagMake = 271;
const unsigned int kTagModel = 272;
const unsigned int kTypeAscii = 2;
const unsigned long kEntrySize = 12;

// The bytes 01 02 give 258 when bigEndian is set and 513 when it is not.
unsigned int get16(const unsigned char* p, bool bigEndian)
{
    return bigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
}

// Each byte is widened before its shift, because a first byte of 0x80 or more moved up by 24 bits
// does not fit a 32-bit int.
unsigned long get32(const unsigned char* p, bool bigEndian)
{
    if (bigEndian)
        return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16)
               | (static_cast<unsigned long>(p[2]) << 8) | p[3];
    return (static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[2]) << 16)
           | (static_cast<unsigned long>(p[1]) << 8) | p[0];
}

// Numerator first, denominator 4 bytes later. Going through uint32_t to int32_t keeps just the low
// 32 bits where unsigned long is wider, so FF FF FF FF becomes -1, as the signed shutter speed
// value needs.
ExifInfo::Rational rationalAt(const unsigned char* p, bool bigEndian)
{
    return ExifInfo::Rational(static_cast<int32_t>(static_cast<uint32_t>(get32(p, bigEndian))),
                              static_cast<int32_t>(static_cast<uint32_t>(get32(p + 4, bigEndian))));
}

// The member a rational tag goes to, or null.
ExifInfo::Rational* rationalMember(ExifInfo* exif, unsigned int tag)
{
    switch (tag) {
    case kTagExposureTime: return &exif->exposureTime;
    case kTagFNumber: return &exif->fNumber;
    case kTagShutterSpeedValue: return &exif->shutterSpeedValue;
    case kTagApertureValue: return &exif->apertureValue;
    case kTagFocalLength: return &exif->focalLength;
    default: return nullptr;
    }
}

// Applies one 12-byte directory entry; readRational(offset, out) fetches a rational at a file or buffer offset.
template <typename ReadRational>
void applyEntry(ExifInfo* exif, const unsigned char* entry, bool bigEndian, ReadRational readRational)
{
    const unsigned int tag = get16(entry, bigEndian);
    const unsigned long count = get32(entry + 4, bigEndian);
    // The tags handled here take one value each, so an entry with another count is skipped whole.
    if (count != 1)
        return;
    // A 16-bit value sits in the first two bytes of the 4-byte value field in either byte order.
    // Read as 32 bits, a big-endian ISO 400 would come out as 26214400.
    if (tag == kTagIsoSpeed) {
        exif->isoSpeed = static_cast<int>(get16(entry + 8, bigEndian));
        return;
    }
    // A rational needs 8 bytes and cannot fit the value field, so the field holds its offset
    // instead.
    if (ExifInfo::Rational* member = rationalMember(exif, tag))
        readRational(get32(entry + 8, bigEndian), member);
}

// Moves the file position. After a short read the result is false, but the pairs converted before
// it stay in values.
bool readWords(QFile* file, qint64 offset, bool bigEndian, int count, ExifInfo::Rational* values)
{
    if (!file || !values || count < 0 || offset < 0 || !file->seek(offset))
        return false;
    for (int i = 0; i < count; ++i) {
        unsigned char bytes[8];
        if (file->read(reinterpret_cast<char*>(bytes), 8) != 8)
            return false;
        values[i] = rationalAt(bytes, bigEndian);
    }
    return true;
}

// Has no length to check against: the caller must guarantee 8 * count readable bytes.
bool readBufferWords(const unsigned char* bytes, bool bigEndian, int count, ExifInfo::Rational* values)
{
    if (!bytes || !values || count < 0)
        return false;
    for (int i = 0; i < count; ++i)
        values[i] = rationalAt(bytes + 8 * i, bigEndian);
    return true;
}

} // namespace

bool Image::loadExifFromTiffFile(ExifInfo* exif, QFile* file, unsigned long offset, bool bigEndian)
{
    if (!exif || !file || !file->seek(static_cast<qint64>(offset)))
        return false;
    unsigned char countBytes[2];
    if (file->read(reinterpret_cast<char*>(countBytes), 2) != 2)
        return false;
    const unsigned long count = get16(countBytes, bigEndian);
    // Two count bytes plus the entries: 10 entries make 122 bytes. The directory is read in one
    // piece because readRational seeks in the same file while the entries are being applied.
    const qint64 size = static_cast<qint64>(count * kEntrySize + 2);
    if (!file->seek(static_cast<qint64>(offset)))
        return false;
    const QByteArray directory = file->read(size);
    // A directory cut off by the end of the file is refused before anything is applied, whereas
    // the buffer reader applies the entries that fit.
    if (directory.size() != size)
        return false;
    const unsigned char* entries = reinterpret_cast<const unsigned char*>(directory.constData()) + 2;
    auto readRational = [file, bigEndian](unsigned long at, ExifInfo::Rational* out) {
        // Read into a temporary so that a failed read does not touch the member.
        ExifInfo::Rational value;
        if (readWords(file, static_cast<qint64>(at), bigEndian, 1, &value))
            *out = value;
    };
    for (unsigned long i = 0; i < count; ++i)
        applyEntry(exif, entries + i * kEntrySize, bigEndian, readRational);
    return true;
}

bool Image::loadExifFromIfdBuffer(ExifInfo* exif, const unsigned char* bytes, unsigned long offset,
                                  unsigned long length, bool bigEndian)
{
    // offset > length must be tested first, since the unsigned subtraction after it would
    // otherwise wrap to a huge number.
    if (!exif || !bytes || offset > length || length - offset < 2)
        return false;
    const unsigned long count = get16(bytes + offset, bigEndian);
    auto readRational = [bytes, length, bigEndian](unsigned long at, ExifInfo::Rational* out) {
        if (at <= length && length - at >= 8)
            *out = rationalAt(bytes + at, bigEndian);
    };
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned long at = offset + 2 + i * kEntrySize;
        // Later entries lie even further on, so the walk ends here; the entries already applied
        // stay and the result is still true.
        if (at > length || length - at < kEntrySize)
            break;
        applyEntry(exif, bytes + at, bigEndian, readRational);
    }
    return true;
}

bool Image::loadExifFromTiffBuffer(ExifInfo* exif, const unsigned char* bytes, unsigned long length,
                                   QString* make, QString* model)
{
    if (!exif || !bytes || length < 8)
        return false;
    bool bigEndian = false;
    if (bytes[0] == 'M' && bytes[1] == 'M')
        bigEndian = true;
    else if (!(bytes[0] == 'I' && bytes[1] == 'I'))
        return false;
    if (get16(bytes + 2, bigEndian) != 42)
        return false;
    const unsigned long ifd = get32(bytes + 4, bigEndian);
    // With a valid header but no directory inside the buffer, the call succeeds and fills in
    // nothing.
    if (ifd > length || length - ifd < 2)
        return true;
    const unsigned long count = get16(bytes + ifd, bigEndian);
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned long at = ifd + 2 + i * kEntrySize;
        if (at > length || length - at < kEntrySize)
            break;
        const unsigned char* entry = bytes + at;
        const unsigned int tag = get16(entry, bigEndian);
        const unsigned int type = get16(entry + 2, bigEndian);
        const unsigned long valueCount = get32(entry + 4, bigEndian);
        const unsigned long value = get32(entry + 8, bigEndian);
        if (tag == kTagExifIfd) {
            // The offset is passed on unchecked because the callee tests it against length. Its
            // result is ignored, so a bad Exif directory does not stop make and model from being
            // read.
            loadExifFromIfdBuffer(exif, bytes, value, length, bigEndian);
        } else if ((tag == kTagMake || tag == kTagModel) && type == kTypeAscii && valueCount != 0) {
            QString* target = tag == kTagMake ? make : model;
            if (!target)
                continue;
            // Up to 4 bytes of text, terminator included, are stored in the entry itself; longer
            // text is at the offset in value and must lie wholly inside the buffer.
            if (valueCount <= 4)
                getStringFromTiffBuf(entry + 8, valueCount, target);
            else if (value <= length && length - value >= valueCount)
                getStringFromTiffBuf(bytes + value, valueCount, target);
        }
    }
    return true;
}

bool Image::getStringFromTiffBuf(const unsigned char* bytes, unsigned long count, QString* text)
{
    if (!bytes || !text)
        return false;
    // Stops at the first zero byte or at count, so text without a terminator is accepted and
    // padding is dropped: "ABC" followed by three zeros with count 6 gives three characters.
    unsigned long n = 0;
    while (n < count && bytes[n] != 0)
        ++n;
    *text = QString::fromLatin1(reinterpret_cast<const char*>(bytes), static_cast<int>(n));
    return true;
}

bool Image::getRationalFromTiffBuf(const unsigned char* bytes, bool bigEndian, int count,
                                   ExifInfo::Rational* values)
{
    return readBufferWords(bytes, bigEndian, count, values);
}

// Shares its conversion with getRationalFromTiffBuf, since rationalAt stores both halves as signed
// numbers.
bool Image::getSRationalFromTiffBuf(const unsigned char* bytes, bool bigEndian, int count,
                                    ExifInfo::Rational* values)
{
    return readBufferWords(bytes, bigEndian, count, values);
}

bool Image::getRationalFromTiffFile(QFile* file, qint64 offset, bool bigEndian, int count,
                                    ExifInfo::Rational* values)
{
    return readWords(file, offset, bigEndian, count, values);
}

// Like getRationalFromTiffFile, leaves the file positioned after the last pair read.
bool Image::getSRationalFromTiffFile(QFile* file, qint64 offset, bool bigEndian, int count,
                                     ExifInfo::Rational* values)
{
    return readWords(file, offset, bigEndian, count, values);
}
