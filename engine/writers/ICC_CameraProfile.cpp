// The ICC camera-profile writer: version 2.0 (colorants, tone curves, lut8 /
// lut16) and version 4.3 (lutAtoB, 'mluc' texts, MD5 profile ID).
#include "ICC_CameraProfile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ICC_Bytes.h"
#include "MD5.h"
#include "ProfileFolders.h"

namespace {

const uint32_t kSigMmod = FourCharCode('m', 'm', 'o', 'd');
const uint32_t kSigBkpt = FourCharCode('b', 'k', 'p', 't');
const uint32_t kSigA2B1 = FourCharCode('A', '2', 'B', '1');
const uint32_t kSigP1MX = FourCharCode('P', '1', 'M', 'X');

const uint32_t kTypeText = FourCharCode('t', 'e', 'x', 't');
const uint32_t kTypeMluc = FourCharCode('m', 'l', 'u', 'c');
const uint32_t kTypeXYZ = FourCharCode('X', 'Y', 'Z', ' ');
const uint32_t kTypeCurv = FourCharCode('c', 'u', 'r', 'v');
const uint32_t kTypeMAB = FourCharCode('m', 'A', 'B', ' ');
const uint32_t kTypeLut8 = FourCharCode('m', 'f', 't', '1');
const uint32_t kTypeLut16 = FourCharCode('m', 'f', 't', '2');
const uint32_t kTypeData = FourCharCode('d', 'a', 't', 'a');
const uint32_t kLangEnUS = FourCharCode('e', 'n', 'U', 'S');

const uint32_t kCMMApple = FourCharCode('a', 'p', 'p', 'l');
const uint32_t kPlatformApple = FourCharCode('A', 'P', 'P', 'L');
const uint32_t kClassScanner = FourCharCode('s', 'c', 'n', 'r');
const uint32_t kSigACSP = FourCharCode('a', 'c', 's', 'p');
const uint32_t kVersion2 = 0x02000000;
const uint32_t kVersion4 = 0x04300000;

const int kHeaderSize = 128;
const int kTagEntrySize = 12;
const int kBaseTagSlots = 19;
const int kMaxScriptCode = 67; // ScriptCode field bytes
const int kMlucHeaderSize = 28;
const int kTextHeaderSize = 8;
// 12 bytes up to the text, 1 for its terminating zero, 8 for the Unicode language and count, and 3
// + 67 for the ScriptCode part.
const int kDescFixedSize = 91; // textDescriptionType bytes besides the text
const int kLutHeaderSize = 48; // lut8 / lut16 up to the tables (lut16: + 4)
const int kMabHeaderSize = 32;
const int kMabMatrixSize = 48;
const int kMabClutHeader = 20;
const int kMaxLutChannels = 15;
const int kMaxGridPoints = 255;
const int kMaxLut16Entries = 4096;

uint64_t round4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// A 12-byte head and two bytes per entry: 0 entries take 12 bytes, 1 takes 16 and 256 take 524.
uint64_t curvSize(uint64_t entries) { return round4(12 + 2 * entries); }

// A text cut to at most max bytes, not inside a UTF-8 sequence.
std::string boundedText(const char* text, size_t max)
{
    if (!text)
        return std::string();
    // Looks one byte past the limit, enough to tell whether the text is too long without measuring
    // all of it.
    size_t n = strnlen(text, max + 1);
    if (n > max) {
        n = max;
        // text[n] is the first byte to be dropped. While it is a continuation byte the cut would
        // fall inside a character, so it moves back: with a limit of 5, "abcd" followed by a
        // two-byte character is cut to "abcd".
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    return std::string(text, n);
}

// The + 1 is the terminating zero, which writeTextTag leaves to the zeroed buffer.
uint64_t textTagSize(size_t length) { return round4(kTextHeaderSize + uint64_t(length) + 1); }

void writeTextTag(const std::string& text, unsigned char* d)
{
    ICC_PutU32(d, kTypeText);
    std::memcpy(d + kTextHeaderSize, text.data(), text.size());
}

uint64_t descTagSize(size_t length) { return round4(uint64_t(length) + kDescFixedSize); }

// Relies on a zeroed buffer for the terminators, the empty Unicode part and the unused ScriptCode
// bytes. The counts include the terminating zero. A text over 66 bytes is stored whole in the
// first part and cut to 66 in the ScriptCode copy.
void writeDescTag(const char* text, size_t length, unsigned char* d)
{
    ICC_PutU32(d, kSigDesc);
    ICC_PutU32(d + 8, uint32_t(length + 1));
    std::memcpy(d + 12, text, length);
    unsigned char* p = d + 12 + length + 1;
    // Unicode language and count 0, ScriptCode code 0.
    p += 10;
    const size_t scriptCount = length + 1 < size_t(kMaxScriptCode) ? length + 1 : kMaxScriptCode;
    *p++ = (unsigned char)scriptCount;
    std::memcpy(p, text, scriptCount - 1);
}

// Must add up the same parts as CreateCLUT_mAB writes, as the buffer is sized from it. M curves
// have the length of B curves, hence the term used twice. Three channels in and out, no curve
// entries and 2 grid points give 32 + 36 + 48 + 36 + 20 + 48 + 36 = 256 bytes.
uint64_t mabSize(const CLUT_mAB* t)
{
    const uint64_t b = curvSize(uint64_t(t->bCurveBytes > 0 ? t->bCurveBytes / 2 : 0));
    const uint64_t a = curvSize(uint64_t(t->aCurveBytes > 0 ? t->aCurveBytes / 2 : 0));
    const uint64_t outs = uint64_t(t->outputChannels > 0 ? t->outputChannels : 0);
    const uint64_t ins = uint64_t(t->inputChannels > 0 ? t->inputChannels : 0);
    return round4(kMabHeaderSize + outs * b + kMabMatrixSize + outs * b + kMabClutHeader
        + round4(t->clutBytes) + ins * a);
}

// An odd byte count loses its last byte for 16-bit tables, since half an entry cannot be written;
// fewer than two bytes count as no table.
uint64_t tableBytes(int16_t bytes, bool lut16)
{
    if (bytes < 2)
        return 0;
    return lut16 ? uint64_t(bytes / 2) * 2 : uint64_t(bytes);
}

// The counterpart of CreateCLUT: lut16 adds two 2-byte table lengths. A lut8 with 3 inputs, 3
// outputs and 2 grid points takes 48 + 768 + 24 + 768 = 1608 bytes.
uint64_t lutSize(const CLUT* t)
{
    const bool lut16 = t->type == kTypeLut16;
    const uint64_t ins = uint64_t(t->inputChannels > 0 ? t->inputChannels : 0);
    const uint64_t outs = uint64_t(t->outputChannels > 0 ? t->outputChannels : 0);
    return round4(kLutHeaderSize + (lut16 ? 4 : 0) + ins * tableBytes(t->inputTableBytes, lut16)
        + (lut16 ? uint64_t(t->clutBytes / 2) * 2 : t->clutBytes)
        + outs * tableBytes(t->outputTableBytes, lut16));
}

// points^inputs x perPoint, or 0 when it exceeds 32 bits.
uint64_t expectedGridBytes(int points, int inputs, int perPoint)
{
    // The limit is tested after each factor, so the 64-bit product cannot wrap before it is
    // caught. 33 points, 3 inputs and 6 bytes per point give 215622.
    uint64_t n = uint64_t(perPoint);
    for (int i = 0; i < inputs; ++i) {
        n *= uint64_t(points);
        if (n > UINT32_MAX)
            return 0;
    }
    return n;
}

// With fewer than 2 bytes the curves have no entries and count as identity, so a missing list is
// accepted. Otherwise each pointer has to be set, since putCurv would leave a missing table as
// zeros.
bool curvesPresent(uint16_t* const* list, int count, int bytes)
{
    if (bytes < 2)
        return true;
    if (!list)
        return false;
    for (int i = 0; i < count; ++i)
        if (!list[i])
            return false;
    return true;
}

// clutBytes has to equal the size that grid and channels imply, because CreateCLUT_mAB writes as
// many values as clutBytes says while a reader of the profile goes by the grid. An overflowing
// size comes back as 0 and is refused.
bool validMab(const CLUT_mAB* t)
{
    if (t->inputChannels < 1 || t->inputChannels > kMaxCLUTChannels || t->outputChannels < 1
        || t->outputChannels > kMaxCLUTChannels || t->gridPoints < 2
        || t->gridPoints > kMaxGridPoints || t->aCurveBytes < 0 || t->bCurveBytes < 0)
        return false;
    const uint64_t grid = expectedGridBytes(t->gridPoints, t->inputChannels, t->outputChannels * 2);
    return grid != 0 && t->clutBytes == grid && t->clutData
        && curvesPresent(t->bCurves, t->outputChannels, t->bCurveBytes)
        && curvesPresent(t->mCurves, t->outputChannels, t->bCurveBytes)
        && curvesPresent(t->aCurves, t->inputChannels, t->aCurveBytes);
}

bool tablesPresent(void* const* list, int count)
{
    if (!list)
        return false;
    for (int i = 0; i < count; ++i)
        if (!list[i])
            return false;
    return true;
}

// lut8 tables have a fixed 256 one-byte entries; lut16 tables may hold 2 to 4096 entries, tested
// here in bytes as 4 to 8192. Unlike the curves in validMab, the tables cannot be left out, as
// CreateCLUT copies them without a null test.
bool validLut(const CLUT* t)
{
    const bool lut16 = t->type == kTypeLut16;
    if ((!lut16 && t->type != kTypeLut8) || t->inputChannels < 1
        || t->inputChannels > kMaxCLUTChannels || t->outputChannels < 1
        || t->outputChannels > kMaxLutChannels || t->gridPoints < 2
        || t->gridPoints > kMaxGridPoints)
        return false;
    if (lut16) {
        if (t->inputTableBytes < 4 || t->inputTableBytes > 2 * kMaxLut16Entries
            || t->outputTableBytes < 4 || t->outputTableBytes > 2 * kMaxLut16Entries)
            return false;
    } else if (t->inputTableBytes != 256 || t->outputTableBytes != 256) {
        return false;
    }
    const uint64_t grid
        = expectedGridBytes(t->gridPoints, t->inputChannels, t->outputChannels * (lut16 ? 2 : 1));
    return grid != 0 && t->clutBytes == grid && t->clutData
        && tablesPresent(t->inputTables, t->inputChannels)
        && tablesPresent(t->outputTables, t->outputChannels);
}

// The caller zeroes the space beforehand. A count of 0 means the identity in this tag type, so no
// table is needed for it.
void putCurv(unsigned char* d, uint32_t count, const uint16_t* table)
{
    ICC_PutU32(d, kTypeCurv);
    ICC_PutU32(d + 8, count);
    if (!table)
        return;
    for (uint32_t i = 0; i < count; ++i)
        ICC_PutU16(d + 12 + 2 * i, table[i]);
}

// p is a reference and ends up just behind the tables, where the next part of the tag begins.
void putTables16(unsigned char*& p, void* const* list, int count, int bytes)
{
    const int entries = bytes / 2;
    for (int i = 0; i < count; ++i) {
        const uint16_t* t = static_cast<const uint16_t*>(list[i]);
        for (int k = 0; k < entries; ++k, p += 2)
            ICC_PutU16(p, t[k]);
    }
}

void putTables8(unsigned char*& p, void* const* list, int count, int bytes)
{
    for (int i = 0; i < count; ++i, p += bytes)
        std::memcpy(p, list[i], size_t(bytes));
}

void putDateTime(unsigned char* d)
{
    const std::time_t now = std::time(nullptr);
    struct tm local;
    std::memset(&local, 0, sizeof local);
    localtime_r(&now, &local);
    const int fields[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
        local.tm_min, local.tm_sec};
    for (int i = 0; i < 6; ++i)
        ICC_PutU16(d + 2 * i, uint16_t(fields[i]));
}

// One tag to be written: its signature, counted size and how to fill it.
enum TagKind {
    kTagText,
    kTagDesc2,
    kTagMluc,
    kTagMmod,
    kTagXYZ,
    kTagTRC,
    kTagLut,
    kTagMab,
    kTagShared,
    kTagP1MX
};

// The plan makes the total size known before anything is allocated. Beyond sig, kind and size, a
// tag uses only the field that its kind needs. The pointers are borrowed from mWriteProfile's
// local strings and from the profile, so both must outlive the plan.
struct PlannedTag {
    uint32_t sig;
    TagKind kind;
    uint64_t size;
    const std::string* text;
    XYZCol xyz;
    int channel;
    const CLUT* lut;
    const CLUT_mAB* mab;
};

// The fullest plan, version 2 with tables, device, chart text, both private texts and P1MX, has 17
// tags.
const int kMaxPlannedTags = 20;

} // namespace

// Called twice per text: without a destination to learn the size, then to write. Three UTF-16
// units make 6 bytes; the record says 6, while size gets the padded 36. A conversion that yields
// no units gives a tag with an empty string.
void CreateMluc(const char* text, unsigned char* destination, uint32_t* size)
{
    uint16_t* units = nullptr;
    const long count = newUTF16FromMultiByte(&units, text);
    const uint32_t bytes = uint32_t(count > 0 ? count : 0) * 2;
    const uint32_t total = uint32_t(round4(kMlucHeaderSize + uint64_t(bytes)));
    if (destination) {
        std::memset(destination, 0, total);
        ICC_PutU32(destination, kTypeMluc);
        ICC_PutU32(destination + 8, 1);
        ICC_PutU32(destination + 12, 12);
        ICC_PutU32(destination + 16, kLangEnUS);
        ICC_PutU32(destination + 20, bytes);
        ICC_PutU32(destination + 24, kMlucHeaderSize);
        for (long i = 0; i < count; ++i)
            ICC_PutU16(destination + kMlucHeaderSize + 2 * i, units[i]);
    }
    std::free(units);
    if (size)
        *size = total;
}

void CreateXYZ(const XYZCol& xyz, unsigned char* destination, uint32_t* size)
{
    if (destination) {
        std::memset(destination, 0, 20);
        ICC_PutU32(destination, kTypeXYZ);
        set_XYZ(destination, 8, xyz);
    }
    if (size)
        *size = 20;
}

void CreateTRC(unsigned char* destination, uint32_t count, const uint16_t* table, uint32_t* size)
{
    const uint32_t total = uint32_t(curvSize(count));
    if (destination) {
        std::memset(destination, 0, total);
        // A single entry is a gamma, given in thousandths and stored as u8Fixed8: 2200 becomes 2.2
        // and then 563. More entries are a sampled curve and none is the identity.
        if (count == 1) {
            ICC_PutU32(destination, kTypeCurv);
            ICC_PutU32(destination + 8, 1);
            const double gamma = table ? table[0] / 1000.0 : 1.0;
            ICC_PutU16(destination + 12, ICC_U8Fixed8(gamma));
        } else {
            putCurv(destination, count, table);
        }
    }
    if (size)
        *size = total;
}

// Lays out B curves, matrix, M curves, grid and A curves in that order and notes where each
// starts. The offsets count from the start of the tag and go into the header last. With 3 channels
// each way, no curve entries and 2 grid points they are 32, 68, 116, 152 and 220.
void CreateCLUT_mAB(const CLUT_mAB* t, unsigned char* destination, uint32_t* size)
{
    const uint32_t total = uint32_t(mabSize(t));
    if (size)
        *size = total;
    if (!destination)
        return;
    std::memset(destination, 0, total);
    unsigned char* d = destination;
    ICC_PutU32(d, kTypeMAB);
    d[8] = (unsigned char)t->inputChannels;
    d[9] = (unsigned char)t->outputChannels;
    const uint32_t bEntries = uint32_t(t->bCurveBytes > 0 ? t->bCurveBytes / 2 : 0);
    const uint32_t aEntries = uint32_t(t->aCurveBytes > 0 ? t->aCurveBytes / 2 : 0);
    const uint32_t bSize = uint32_t(curvSize(bEntries));
    const uint32_t aSize = uint32_t(curvSize(aEntries));

    uint32_t pos = kMabHeaderSize;
    const uint32_t bOffset = pos;
    for (int k = 0; k < t->outputChannels; ++k, pos += bSize)
        putCurv(d + pos, bEntries, t->bCurves ? t->bCurves[k] : nullptr);
    const uint32_t matrixOffset = pos;
    for (int i = 0; i < 9; ++i)
        ICC_PutS15Fixed16(d + pos + 4 * i, t->matrix[i]);
    for (int i = 0; i < 3; ++i)
        ICC_PutS15Fixed16(d + pos + 36 + 4 * i, t->offset[i]);
    pos += kMabMatrixSize;
    const uint32_t mOffset = pos;
    for (int k = 0; k < t->outputChannels; ++k, pos += bSize)
        putCurv(d + pos, bEntries, t->mCurves ? t->mCurves[k] : nullptr);
    const uint32_t clutOffset = pos;
    for (int i = 0; i < t->inputChannels && i < 16; ++i)
        d[pos + i] = (unsigned char)t->gridPoints;
    // Precision of the grid values in bytes, which is why validMab counts two per output.
    d[pos + 16] = 2;
    pos += kMabClutHeader;
    const uint32_t values = t->clutBytes / 2;
    for (uint32_t i = 0; i < values; ++i)
        ICC_PutU16(d + pos + 2 * i, t->clutData[i]);
    // Elements start on 4-byte boundaries.
    pos += uint32_t(round4(t->clutBytes));
    const uint32_t aOffset = pos;
    for (int i = 0; i < t->inputChannels; ++i, pos += aSize)
        putCurv(d + pos, aEntries, t->aCurves ? t->aCurves[i] : nullptr);

    ICC_PutU32(d + 12, bOffset);
    ICC_PutU32(d + 16, matrixOffset);
    ICC_PutU32(d + 20, mOffset);
    ICC_PutU32(d + 24, clutOffset);
    ICC_PutU32(d + 28, aOffset);
}

// After the head come input tables, grid and output tables, each written where p stands. 16-bit
// values are stored high byte first one at a time; lut8 data is single bytes and can be copied
// whole.
void CreateCLUT(const CLUT* t, unsigned char* destination, uint32_t* size)
{
    const uint32_t total = uint32_t(lutSize(t));
    if (size)
        *size = total;
    if (!destination)
        return;
    std::memset(destination, 0, total);
    const bool lut16 = t->type == kTypeLut16;
    unsigned char* d = destination;
    ICC_PutU32(d, t->type);
    d[8] = (unsigned char)t->inputChannels;
    d[9] = (unsigned char)t->outputChannels;
    d[10] = (unsigned char)t->gridPoints;
    // The identity matrix, whatever the table's own.
    for (int i = 0; i < 9; ++i)
        ICC_PutS15Fixed16(d + 12 + 4 * i, (i % 4) == 0 ? 1.0 : 0.0);
    unsigned char* p = d + kLutHeaderSize;
    const int inBytes = int(tableBytes(t->inputTableBytes, lut16));
    const int outBytes = int(tableBytes(t->outputTableBytes, lut16));
    if (lut16) {
        ICC_PutU16(p, uint16_t(inBytes / 2));
        ICC_PutU16(p + 2, uint16_t(outBytes / 2));
        p += 4;
        if (inBytes > 0)
            putTables16(p, t->inputTables, t->inputChannels, inBytes);
        const uint16_t* grid = static_cast<const uint16_t*>(t->clutData);
        for (uint32_t i = 0; i < t->clutBytes / 2; ++i, p += 2)
            ICC_PutU16(p, grid[i]);
        if (outBytes > 0)
            putTables16(p, t->outputTables, t->outputChannels, outBytes);
    } else {
        if (inBytes > 0)
            putTables8(p, t->inputTables, t->inputChannels, inBytes);
        std::memcpy(p, t->clutData, t->clutBytes);
        p += t->clutBytes;
        if (outBytes > 0)
            putTables8(p, t->outputTables, t->outputChannels, outBytes);
    }
}

// Works in passes: cut the texts, plan the tags and their sizes, check the total, build the
// profile in one zeroed block, then copy it to buffer or write it to path. buffer wins when both
// are given, and bufferLength is its capacity on entry and the profile's length on success. With
// matrixOnly the caller's profile keeps the changed pcs.
short ICC_CamProf_DATA::mWriteProfile(const char* path, uint32_t creator, const char* copyright,
    const char* imageInfoText, const char* jobDataText, bool matrixOnly, bool writeP1MX,
    bool version4, unsigned char* buffer, unsigned long* bufferLength)
{
    if (!profile || (buffer && !bufferLength) || (!buffer && (!path || !*path)))
        return kICCBadContent;
    PROF_STRUCTURE& p = *profile;
    if (matrixOnly)
        p.pcs = kSpaceXYZ;

    const size_t descLength = strnlen(p.description, kProfDescriptionSize - 1);
    const std::string description(p.description, descLength);
    const std::string copyrightText = boundedText(copyright, kICCMaxEmbeddedText);
    const std::string targetText = boundedText(p.targetText, kICCMaxEmbeddedText);
    const std::string exifText = boundedText(imageInfoText, kICCMaxEmbeddedText);
    const std::string jobText = boundedText(jobDataText, kICCMaxEmbeddedText);

    // Plan the tags in the order they are written.
    PlannedTag tags[kMaxPlannedTags];
    int count = 0;
    auto add = [&](uint32_t sig, TagKind kind) -> PlannedTag& {
        PlannedTag& t = tags[count++];
        t = PlannedTag {sig, kind, 0, nullptr, XYZCol {0, 0, 0}, 0, nullptr, nullptr};
        return t;
    };
    auto addText = [&](uint32_t sig, const std::string& text) {
        PlannedTag& t = add(sig, kTagText);
        t.text = &text;
        t.size = textTagSize(text.size());
    };
    auto addMluc = [&](uint32_t sig, const std::string& text) {
        PlannedTag& t = add(sig, kTagMluc);
        t.text = &text;
        uint32_t size = 0;
        CreateMluc(text.c_str(), nullptr, &size);
        t.size = size;
    };
    auto addXYZ = [&](uint32_t sig, const XYZCol& xyz) {
        PlannedTag& t = add(sig, kTagXYZ);
        t.xyz = xyz;
        t.size = 20;
    };

    if (version4) {
        addMluc(kSigDesc, description);
    } else {
        PlannedTag& t = add(kSigDesc, kTagDesc2);
        t.text = &description;
        t.size = descTagSize(descLength);
    }
    // Of the 40 bytes, the first 24 are filled below and the rest stays zero.
    if (makeAndModel.manufacturer != 0)
        add(kSigMmod, kTagMmod).size = 40;
    // A null text leaves the tag out, while an empty one still produces it.
    if (p.targetText)
        addText(kSigTarg, targetText);
    if (version4)
        addMluc(kSigCprt, copyrightText);
    else
        addText(kSigCprt, copyrightText);
    if (imageInfoText)
        addText(kSigExif, exifText);
    if (jobDataText)
        addText(kSigWofl, jobText);
    addXYZ(kSigWtpt, p.mediaWhite);
    addXYZ(kSigBkpt, p.mediaBlack);
    if (!version4) {
        for (int i = 0; i < 3; ++i)
            addXYZ(kSigColorant[i], p.colorant[i]);
        for (int i = 0; i < 3; ++i) {
            if (p.trcCount[i] > 0 && !p.trc[i])
                return kICCBadContent;
            PlannedTag& t = add(kSigTRC[i], kTagTRC);
            t.channel = i;
            t.size = curvSize(p.trcCount[i]);
        }
    }
    if (!matrixOnly) {
        const uint32_t sigs[2] = {kSigA2B0, kSigA2B1};
        const CLUT_mAB* mabs[2]
            = {p.a2b0Mab.present ? &p.a2b0Mab : nullptr, p.a2b1Mab.present ? &p.a2b1Mab : nullptr};
        // a2b0 is taken without a test of present, so a profile with tables needs a valid first
        // one. A second without any table of its own becomes a shared tag, which can then rely on
        // A2B0 having been written before it.
        const CLUT* luts[2] = {&p.a2b0, p.a2b1.present ? &p.a2b1 : nullptr};
        for (int k = 0; k < 2; ++k) {
            if (mabs[k]) {
                if (!validMab(mabs[k]))
                    return kICCBadContent;
                PlannedTag& t = add(sigs[k], kTagMab);
                t.mab = mabs[k];
                t.size = mabSize(mabs[k]);
            } else if (luts[k]) {
                if (!validLut(luts[k]))
                    return kICCBadContent;
                PlannedTag& t = add(sigs[k], kTagLut);
                t.lut = luts[k];
                t.size = lutSize(luts[k]);
            } else {
                add(sigs[k], kTagShared);
            }
        }
        if (writeP1MX)
            add(kSigP1MX, kTagP1MX).size = 48;
    }

    // The table's size depends on the options, not on the tags in use, and spare slots stay zero.
    // 19 slots put the first tag's data at 128 + 4 + 228 = 360.
    const int slots = kBaseTagSlots + (version4 ? 1 : 0) + (writeP1MX ? 1 : 0)
        + (p.targetText ? 1 : 0) + (makeAndModel.manufacturer != 0 ? 1 : 0);
    if (count > slots)
        return kICCTooManyTags;
    const uint64_t dataStart = kHeaderSize + 4 + uint64_t(kTagEntrySize) * slots;
    uint64_t total = dataStart;
    for (int i = 0; i < count; ++i)
        total += tags[i].size;
    // Nothing has been opened or written yet, so a profile that does not fit leaves file, buffer
    // and bufferLength alone.
    if (total > kICCWorkAreaSize || (buffer && total > *bufferLength))
        return kICCDoesNotFit;

    // From here on each way out has to close the file; false tells Close_ICC_File that the content
    // is not complete.
    FILE* file = nullptr;
    if (!buffer && Create_ICC_File(&file, path, creator, true, 3) != 0)
        return kICCWriteFailed;

    // The tag writers skip terminators, padding and reserved bytes and count on this zeroed
    // memory.
    unsigned char* work = static_cast<unsigned char*>(std::calloc(size_t(total), 1));
    if (!work) {
        if (file)
            Close_ICC_File(file, false);
        return -108;
    }

    // Header.
    ICC_PutU32(work, uint32_t(total));
    ICC_PutU32(work + 4, kCMMApple);
    ICC_PutU32(work + 8, version4 ? kVersion4 : kVersion2);
    ICC_PutU32(work + 12, kClassScanner);
    ICC_PutU32(work + 16, p.colorSpace);
    ICC_PutU32(work + 20, p.pcs);
    putDateTime(work + 24);
    ICC_PutU32(work + 36, kSigACSP);
    ICC_PutU32(work + 40, kPlatformApple);
    ICC_PutD50(work + 68);
    ICC_PutU32(work + 80, creator);

    // Tags.
    uint32_t pos = uint32_t(dataStart);
    uint32_t a2b0Offset = 0;
    uint32_t a2b0Size = 0;
    for (int i = 0; i < count; ++i) {
        const PlannedTag& t = tags[i];
        unsigned char* d = work + pos;
        uint32_t offset = pos;
        // The size that a creating function reports replaces the planned one. The two have to
        // agree, or later tags would run past the allocated total.
        uint32_t size = uint32_t(t.size);
        switch (t.kind) {
        case kTagText:
            writeTextTag(*t.text, d);
            break;
        case kTagDesc2:
            writeDescTag(t.text->data(), t.text->size(), d);
            break;
        case kTagMluc:
            CreateMluc(t.text->c_str(), d, &size);
            break;
        case kTagMmod:
            ICC_PutU32(d, kSigMmod);
            ICC_PutU32(d + 8, makeAndModel.manufacturer);
            ICC_PutU32(d + 12, makeAndModel.model);
            ICC_PutU32(d + 16, makeAndModel.serialNumber);
            ICC_PutU32(d + 20, makeAndModel.manufactureDate);
            break;
        case kTagXYZ:
            CreateXYZ(t.xyz, d, &size);
            break;
        case kTagTRC:
            CreateTRC(d, p.trcCount[t.channel], p.trc[t.channel], &size);
            break;
        case kTagLut:
            CreateCLUT(t.lut, d, &size);
            break;
        case kTagMab:
            CreateCLUT_mAB(t.mab, d, &size);
            break;
        case kTagShared:
            // Both entries point at the same data, so pos does not move for this tag.
            offset = a2b0Offset;
            size = a2b0Size;
            break;
        case kTagP1MX:
            ICC_PutU32(d, kTypeData);
            ICC_PutU32(d + 8, 0x00010000);
            // The matrix is stored as the raw bits of its floats, high byte first, not as
            // s15Fixed16.
            for (int k = 0; k < 9; ++k) {
                uint32_t bits;
                std::memcpy(&bits, &p.matrix[k], sizeof bits);
                ICC_PutU32(d + 12 + 4 * k, bits);
            }
            break;
        }
        if (t.sig == kSigA2B0) {
            a2b0Offset = offset;
            a2b0Size = size;
        }
        unsigned char* entry = work + kHeaderSize + 4 + kTagEntrySize * i;
        ICC_PutU32(entry, t.sig);
        ICC_PutU32(entry + 4, offset);
        ICC_PutU32(entry + 8, size);
        if (t.kind != kTagShared)
            pos += size;
    }
    ICC_PutU32(work + kHeaderSize, uint32_t(count));

    if (version4) {
        // The ID, flags and rendering intent are zero at this point.
        MD5_CTX md5;
        // Has to come after the tag count and all entries, because the digest covers the whole
        // profile; a later change to work would make the ID wrong.
        MD5Init(&md5);
        MD5Update(&md5, work, size_t(total));
        MD5Final(work + 84, &md5);
    }

    short result = 0;
    if (buffer) {
        std::memcpy(buffer, work, size_t(total));
        *bufferLength = (unsigned long)total;
    } else {
        // A short write is still passed on to Close_ICC_File, so that the file is closed either
        // way and the failure reported.
        const bool written = std::fwrite(work, 1, size_t(total), file) == size_t(total);
        if (Close_ICC_File(file, written) != 0 || !written)
            result = kICCWriteFailed;
    }
    std::free(work);
    return result;
}
