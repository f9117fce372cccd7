// Profiles laid out from fixed templates: the generic Lab and XYZ identity
// profiles and the version 2.0 lut profile of the polynomial method.
#include "ICC_CameraProfile.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "ICC_Bytes.h"
#include "ProfileFolders.h"

namespace {

const uint32_t kTypeText = FourCharCode('t', 'e', 'x', 't');
const uint32_t kTypeXYZ = FourCharCode('X', 'Y', 'Z', ' ');
const uint32_t kTypeCurv = FourCharCode('c', 'u', 'r', 'v');
const uint32_t kTypeDesc = FourCharCode('d', 'e', 's', 'c');
const uint32_t kTypeLut16 = FourCharCode('m', 'f', 't', '2');
const uint32_t kUnicodeTag = FourCharCode('U', 'n', 'i', 'c');
const uint32_t kCMMApple = FourCharCode('a', 'p', 'p', 'l');
const uint32_t kPlatformApple = FourCharCode('A', 'P', 'P', 'L');
const uint32_t kClassSpace = FourCharCode('s', 'p', 'a', 'c');
const uint32_t kSigACSP = FourCharCode('a', 'c', 's', 'p');
const uint32_t kCreatorKvlr = FourCharCode('k', 'v', 'l', 'r');
const uint32_t kVersion2 = 0x02000000;

const uint32_t kSigB2A0 = FourCharCode('B', '2', 'A', '0');

const int kHeaderSize = 128;
// A lut16 tag has 48 bytes up to the end of its matrix, then two 16-bit entry counts; the input
// tables start right after them, at byte 52.
const int kLut16HeaderSize = 52;

// Generic profiles: tag data offsets and sizes of the template.
const uint32_t kGenericWtptAt = 384;
const uint32_t kGenericCprtAt = 404;
// Eight bytes of type and reserved words, up to 79 characters and the NUL.
const uint32_t kGenericCprtSize = 88;
const uint32_t kGenericDescAt = 492;
const uint32_t kGenericDescSize = 260;
// The description ends at 492 + 260 = 752; the 8 bytes up to 760 stay zero.
const uint32_t kGenericLutAt = 760; // header and tag block end here
const int kGenericNameRoom = 32;    // 31 characters and the NUL
const int kGenericCopyrightMax = 79;
const int kGenericLabEntries = 4096; // entry i = 16 x i
const int kGenericLabStep = 16;
const int kGenericXyzEntries = 2; // 0 and 65535
const int kGenericGridBytes = 48; // 2 x 2 x 2 points of three values

// Template-based lut profile.
const uint32_t kTplColorantAt[3] = {384, 404, 424};
// Each curve takes 12 bytes of head and 256 16-bit entries, 524 bytes, so the three follow each
// other without a gap and the last one ends where the white point starts.
const uint32_t kTplTrcAt[3] = {444, 968, 1492};
const uint32_t kTplWtptAt = 2016;
const uint32_t kTplDescAt = 2124;
const uint32_t kTplDescRoom = 268;
const uint32_t kTplLutAt = 2392;
const uint32_t kTplBlockSize = kTplLutAt + kLut16HeaderSize; // 2444
// The most characters that fit: 268 bytes of room less the 91 fixed bytes. A longer limit would
// let the description run into the lut header at 2392.
const int kTplDescMax = 177;
const int kTplFixedTags = 10;
const int kTplTrcEntries = 256;
const int kTplTableEntries = 4096;
// What a 'desc' tag needs beside its characters: 12 bytes of head, the NUL, 8 bytes of Unicode
// code and count, 2 of script code, 1 of script count and 67 of script text.
const int kDescFixedSize = 91;
const int kMaxScriptCode = 67;

// Lut shape of the template by data colour space.
struct TplShape {
    uint32_t space;
    int inputs;
    int gridPoints;
    // The whole A2B0 tag: header, 4096-entry 16-bit input tables, grid and three output tables.
    // For RGB that is 52 + 3 x 8192 + 33^3 x 6 + 3 x 8192 = 264826, for CMYK 52 + 4 x 8192 + 17^4
    // x 6 + 3 x 8192 = 558522. Changing inputs or gridPoints means recomputing it, because
    // writeTemplateLut derives the expected grid size from it.
    uint32_t tagSize;
};
const TplShape kTplShapes[] = {
    {kSpaceRGB, 3, 33, 264826},
    {kSpaceLab, 3, 33, 264826},
    {kSpaceCMYK, 4, 17, 558522},
};

// Rounds up to a multiple of 4: 9 gives 12 and 12 stays 12. The sum is formed in 64 bits, but the
// result is cut to 32.
uint32_t round4(uint64_t n) { return uint32_t((n + 3) & ~uint64_t(3)); }

// Fills the 12 date bytes of the header with six 16-bit numbers in local time. tm_year counts from
// 1900 and tm_mon from 0, hence the two corrections.
void putHeaderDate(unsigned char* d)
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

// The directory starts with a 4-byte tag count at 128, so entry 0 is at 132 and entry 9 at 240.
// The count is left to the caller, who must also keep the index below 21, since tag data begins at
// 384 in both templates.
void putEntry(unsigned char* profile, int index, uint32_t sig, uint32_t offset, uint32_t size)
{
    unsigned char* e = profile + kHeaderSize + 4 + 12 * index;
    ICC_PutU32(e, sig);
    ICC_PutU32(e + 4, offset);
    ICC_PutU32(e + 8, size);
}

// Fills 16 of the tag's 20 bytes. The reserved word at 4 is not written, so the block has to come
// zeroed.
void putXYZTag(unsigned char* d, const XYZCol& xyz)
{
    ICC_PutU32(d, kTypeXYZ);
    set_XYZ(d, 8, xyz);
}

// Writes the 52 bytes before the first input table, for three output channels. The reserved word
// and the pad byte at 11 are left alone and must already be zero. In the row-by-row matrix the
// diagonal is at 0, 4 and 8, which the remainder by 4 picks out.
void putLut16Header(unsigned char* d, int inputs, int gridPoints, int inEntries, int outEntries)
{
    ICC_PutU32(d, kTypeLut16);
    d[8] = (unsigned char)inputs;
    d[9] = 3;
    d[10] = (unsigned char)gridPoints;
    for (int i = 0; i < 9; ++i)
        ICC_PutS15Fixed16(d + 12 + 4 * i, (i % 4) == 0 ? 1.0 : 0.0);
    ICC_PutU16(d + 48, uint16_t(inEntries));
    ICC_PutU16(d + 50, uint16_t(outEntries));
}

// Length of a text cut to max bytes.
size_t cutLength(const char* text, size_t max) { return text ? strnlen(text, max) : 0; }

short writeAll(FILE* file, const unsigned char* data, size_t size)
{
    if (!file)
        return kICCWriteFailed;
    return std::fwrite(data, 1, size, file) == size ? 0 : kICCWriteFailed;
}

// Builds the whole profile in one zeroed block and hands it to the file in a single write.
// Reserved words, gaps and the NULs behind the texts are not written separately; they come from
// calloc.
short writeGeneric(
    FILE* file, const char* profileName, const XYZCol& white, const char* copyright, bool xyz)
{
    const int entries = xyz ? kGenericXyzEntries : kGenericLabEntries;
    // Six tables (three input, three output) of 16-bit entries and the grid: 52 + 49152 + 48 =
    // 49252 bytes for Lab, 52 + 24 + 48 = 124 for XYZ.
    const uint32_t lutSize = uint32_t(kLut16HeaderSize + 6 * entries * 2 + kGenericGridBytes);
    const uint32_t total = kGenericLutAt + 2 * lutSize;
    unsigned char* p = static_cast<unsigned char*>(std::calloc(total, 1));
    if (!p)
        return -108;

    // The same signature goes in as data colour space and as connection space, which is what an
    // identity profile needs.
    const uint32_t space = xyz ? kSpaceXYZ : kSpaceLab;
    ICC_PutU32(p, total);
    ICC_PutU32(p + 4, kCMMApple);
    ICC_PutU32(p + 8, kVersion2);
    ICC_PutU32(p + 12, kClassSpace);
    ICC_PutU32(p + 16, space);
    ICC_PutU32(p + 20, space);
    putHeaderDate(p + 24);
    ICC_PutU32(p + 36, kSigACSP);
    ICC_PutU32(p + 40, kPlatformApple);
    ICC_PutD50(p + 68);
    ICC_PutU32(p + 80, xyz ? kCreatorKvlr : 0);

    ICC_PutU32(p + kHeaderSize, 5);
    putEntry(p, 0, kSigDesc, kGenericDescAt, kGenericDescSize);
    putEntry(p, 1, kSigA2B0, kGenericLutAt, lutSize);
    putEntry(p, 2, kSigB2A0, kGenericLutAt + lutSize, lutSize);
    putEntry(p, 3, kSigWtpt, kGenericWtptAt, 20);
    putEntry(p, 4, kSigCprt, kGenericCprtAt, kGenericCprtSize);

    // The caller's white is on a 0..100 scale here and the tag takes 0..1, so a Y of 100 is stored
    // as 1.0. The template-based lut profile gets its white on the 0..1 scale already.
    putXYZTag(p + kGenericWtptAt, XYZCol {white.X / 100.0f, white.Y / 100.0f, white.Z / 100.0f});

    unsigned char* c = p + kGenericCprtAt;
    ICC_PutU32(c, kTypeText);
    std::memcpy(c + 8, copyright ? copyright : "", cutLength(copyright, kGenericCopyrightMax));

    std::string name = profileName ? std::string(profileName, cutLength(profileName, 4096)) : "";
    // The extension has to go before the cut to 31 characters: a 33-character name ending in .icc
    // would otherwise keep a stray ".i". The match is case-sensitive, and a name that is only
    // ".icc" stays as it is.
    if (xyz && name.size() >= 5 && name.compare(name.size() - 4, 4, ".icc") == 0)
        name.resize(name.size() - 4);
    if (name.size() > size_t(kGenericNameRoom - 1))
        name.resize(kGenericNameRoom - 1);
    unsigned char* d = p + kGenericDescAt;
    ICC_PutU32(d, kTypeDesc);
    ICC_PutU32(d + 8, kGenericNameRoom);
    std::memcpy(d + 12, name.data(), name.size());
    ICC_PutU32(d + 44, kUnicodeTag);
    ICC_PutU32(d + 48, kGenericNameRoom);
    std::memcpy(d + 52, name.data(), name.size());
    ICC_PutU32(d + 88, kGenericNameRoom);
    std::memcpy(d + 92, name.data(), name.size());

    // A2B0 and B2A0: the same identity lut16.
    for (int k = 0; k < 2; ++k) {
        unsigned char* l = p + kGenericLutAt + k * lutSize;
        putLut16Header(l, 3, 2, entries, entries);
        unsigned char* q = l + kLut16HeaderSize;
        // Sections 0 and 2 are the input and output tables, section 1 the grid between them, in
        // the order a lut16 stores them. q runs through all three without being reset.
        for (int section = 0; section < 3; ++section) {
            if (section == 1) {
                // Each of the eight corners maps to itself, the last input running fastest: r 1, g
                // 0, b 1 stores 65535, 0, 65535.
                for (int r = 0; r < 2; ++r)
                    for (int g = 0; g < 2; ++g)
                        for (int b = 0; b < 2; ++b, q += 6) {
                            ICC_PutU16(q, uint16_t(r * 65535));
                            ICC_PutU16(q + 2, uint16_t(g * 65535));
                            ICC_PutU16(q + 4, uint16_t(b * 65535));
                        }
                continue;
            }
            // Straight ramps: the two XYZ entries are 0 and 65535, while Lab entry i is 16 x i, so
            // the last one, 4095, holds 65520.
            for (int ch = 0; ch < 3; ++ch)
                for (int i = 0; i < entries; ++i, q += 2)
                    ICC_PutU16(q, uint16_t(xyz ? i * 65535 : i * kGenericLabStep));
        }
    }
    const short result = writeAll(file, p, total);
    std::free(p);
    return result;
}

// Null for a colour space without a template; the writer refuses such a record, while the size
// function falls back to the RGB size.
const TplShape* templateShape(uint32_t space)
{
    for (const TplShape& s : kTplShapes)
        if (s.space == space)
            return &s;
    return nullptr;
}

// The texts of the appended area in order, with their signatures.
struct AppendedText {
    uint32_t sig;
    const char* text;
    size_t length;
};

int appendedTexts(const PROF_STRUCTURE* profile, const char* copyright, const char* imageInfoText,
    const char* jobDataText, AppendedText out[4])
{
    int n = 0;
    out[n++] = AppendedText {
        kSigCprt, copyright ? copyright : "", cutLength(copyright, kICCMaxEmbeddedText)};
    const char* texts[3] = {imageInfoText, jobDataText, profile ? profile->targetText : nullptr};
    const uint32_t sigs[3] = {kSigExif, kSigWofl, kSigTarg};
    for (int i = 0; i < 3; ++i)
        if (texts[i])
            out[n++] = AppendedText {sigs[i], texts[i], cutLength(texts[i], kICCMaxEmbeddedText)};
    return n;
}

// Where the template-based profile goes: a file or a bounded buffer that
// takes only whole pieces.
struct Sink {
    FILE* file;
    unsigned char* buffer;
    unsigned long capacity;
    unsigned long used;
    bool stopped;

    // Takes a piece whole or not at all. After the first refusal all later pieces are refused too,
    // even ones that would fit, so the output is always an unbroken beginning of the profile. In
    // buffer mode used never exceeds capacity, so the subtraction cannot wrap, whereas used + size
    // could.
    bool put(const void* data, size_t size)
    {
        if (stopped)
            return false;
        if (file) {
            if (std::fwrite(data, 1, size, file) != size)
                stopped = true;
            return !stopped;
        }
        if (size > capacity - used) {
            stopped = true;
            return false;
        }
        std::memcpy(buffer + used, data, size);
        used += (unsigned long)size;
        return true;
    }
};

// A table of 256 bytes is a lut8 one and goes out unchanged; other tables hold 16-bit values in
// host order and are converted through scratch, which the caller lends so that its memory is
// reused.
bool putTable(Sink& sink, const void* table, int bytes, std::string& scratch)
{
    if (bytes == 256)
        return sink.put(table, 256);
    const uint16_t* t = static_cast<const uint16_t*>(table);
    scratch.resize(size_t(bytes / 2) * 2);
    for (int k = 0; k < bytes / 2; ++k)
        ICC_PutU16(reinterpret_cast<unsigned char*>(&scratch[size_t(2 * k)]), t[k]);
    return sink.put(scratch.data(), scratch.size());
}

// Checks the record, prepares the fixed block and the appended texts in memory, then streams them
// with the tables between. The sink cannot go back, so total size, offsets and tag count must all
// be final before the first put.
short writeTemplateLut(Sink& sink, PROF_STRUCTURE* profile, const char* copyright,
    const char* imageInfoText, const char* jobDataText)
{
    if (!profile)
        return kICCBadContent;
    const PROF_STRUCTURE& p = *profile;
    const TplShape* shape = templateShape(p.colorSpace);
    // The grid must fill exactly what the tag size leaves: for RGB 264826 - 52 - 6 x 8192 = 215622
    // bytes, which is 33^3 points of three 16-bit values. The shape is tested first because the
    // later conditions read through it.
    const CLUT& a = p.a2b0;
    // The tables must have the template's shape.
    if (!shape || a.type != kTypeLut16 || a.inputChannels != shape->inputs || a.outputChannels != 3
        || a.gridPoints != shape->gridPoints || a.inputTableBytes != 2 * kTplTableEntries
        || a.outputTableBytes != 2 * kTplTableEntries || !a.clutData || !a.inputTables
        || !a.outputTables
        || uint64_t(a.clutBytes)
            != uint64_t(shape->tagSize) - kLut16HeaderSize
                - uint64_t(shape->inputs + 3) * 2 * kTplTableEntries)
        return kICCBadContent;
    for (int i = 0; i < a.inputChannels; ++i)
        if (!a.inputTables[i])
            return kICCBadContent;
    for (int i = 0; i < 3; ++i)
        if (!a.outputTables[i] || !p.trc[i] || p.trcCount[i] == 0)
            return kICCBadContent;

    AppendedText texts[4];
    const int textCount = appendedTexts(profile, copyright, imageInfoText, jobDataText, texts);
    // Summed with the same rounding as the directory loop below, so that loop fills the appended
    // block exactly to its end.
    uint64_t appendedSize = 0;
    for (int i = 0; i < textCount; ++i)
        appendedSize += round4(8 + uint64_t(texts[i].length) + 1);
    const uint64_t total = kTplLutAt + uint64_t(shape->tagSize) + appendedSize;
    if (total > UINT32_MAX)
        return kICCDoesNotFit;

    unsigned char* block = static_cast<unsigned char*>(std::calloc(kTplBlockSize, 1));
    unsigned char* appended = static_cast<unsigned char*>(std::calloc(size_t(appendedSize), 1));
    if (!block || !appended) {
        std::free(block);
        std::free(appended);
        return -108;
    }

    ICC_PutU32(block, uint32_t(total));
    ICC_PutU32(block + 4, kCMMApple);
    ICC_PutU32(block + 8, kVersion2);
    ICC_PutU32(block + 12, p.profileClass);
    ICC_PutU32(block + 16, p.colorSpace);
    ICC_PutU32(block + 20, p.pcs);
    putHeaderDate(block + 24);
    ICC_PutU32(block + 36, kSigACSP);
    ICC_PutU32(block + 40, kPlatformApple);
    ICC_PutU32(block + 56, p.deviceAttributes[0]);
    ICC_PutU32(block + 60, p.deviceAttributes[1]);
    ICC_PutD50(block + 68);
    ICC_PutU32(block + 80, kCreatorKvlr);

    // 'desc', cut to the template's room.
    const size_t descLength = cutLength(p.description, kTplDescMax);
    unsigned char* d = block + kTplDescAt;
    ICC_PutU32(d, kTypeDesc);
    ICC_PutU32(d + 8, uint32_t(descLength + 1));
    std::memcpy(d + 12, p.description, descLength);
    // Skips the ASCII text with its NUL, then 10 zero bytes: Unicode code, Unicode count and
    // script code. The script field holds at most 66 characters and a NUL. A 100-character
    // description gets an ASCII count of 101, a script count of 67 and a tag size of 191.
    unsigned char* sc = d + 12 + descLength + 1 + 10;
    const size_t scriptCount
        = descLength + 1 < size_t(kMaxScriptCode) ? descLength + 1 : kMaxScriptCode;
    *sc++ = (unsigned char)scriptCount;
    std::memcpy(sc, p.description, scriptCount - 1);
    putEntry(block, 0, kSigDesc, kTplDescAt, uint32_t(descLength + kDescFixedSize));

    for (int i = 0; i < 3; ++i) {
        putXYZTag(block + kTplColorantAt[i], p.colorant[i]);
        putEntry(block, 1 + i, kSigColorant[i], kTplColorantAt[i], 20);
    }
    // The red curve decides for all three channels. Gamma is kept as gamma x 1000, so an entry of
    // 2200 is written as 2.2; the tag is then 14 bytes long, although its place in the block stays
    // 524.
    const bool gammaCurves = p.trcCount[0] == 1;
    for (int i = 0; i < 3; ++i) {
        unsigned char* t = block + kTplTrcAt[i];
        ICC_PutU32(t, kTypeCurv);
        if (gammaCurves) {
            ICC_PutU32(t + 8, 1);
            ICC_PutU16(t + 12, ICC_U8Fixed8(p.trc[i][0] / 1000.0));
            putEntry(block, 4 + i, kSigTRC[i], kTplTrcAt[i], 14);
        } else {
            ICC_PutU32(t + 8, kTplTrcEntries);
            for (int k = 0; k < kTplTrcEntries; ++k) {
                // A curve with fewer than 256 entries repeats its last one: with 200 entries, k
                // from 200 to 255 reads entry 199. Counts of 0 were refused above, so the
                // subtraction cannot wrap.
                const uint32_t from = uint32_t(k) < p.trcCount[i] ? uint32_t(k) : p.trcCount[i] - 1;
                ICC_PutU16(t + 12 + 2 * k, uint16_t((p.trc[i][from] & 0xFF) << 8));
            }
            putEntry(block, 4 + i, kSigTRC[i], kTplTrcAt[i], 12 + 2 * kTplTrcEntries);
        }
    }
    putXYZTag(block + kTplWtptAt, p.mediaWhite);
    putEntry(block, 7, kSigWtpt, kTplWtptAt, 20);
    putEntry(block, 9, kSigA2B0, kTplLutAt, shape->tagSize);
    putLut16Header(
        block + kTplLutAt, shape->inputs, shape->gridPoints, kTplTableEntries, kTplTableEntries);

    // offset is the position in the profile, at the position in the appended block; both advance
    // by the same rounded size. For RGB the first text lands at 2392 + 264826 = 267218.
    uint32_t offset = kTplLutAt + shape->tagSize;
    uint32_t at = 0;
    int slot = kTplFixedTags;
    for (int i = 0; i < textCount; ++i) {
        const uint32_t size = round4(8 + uint64_t(texts[i].length) + 1);
        ICC_PutU32(appended + at, kTypeText);
        std::memcpy(appended + at + 8, texts[i].text, texts[i].length);
        // The copyright has its fixed slot; the others follow A2B0.
        putEntry(block, i == 0 ? 8 : slot++, texts[i].sig, offset, size);
        offset += size;
        at += size;
    }
    ICC_PutU32(block + kHeaderSize, uint32_t(slot));

    std::string scratch;
    // The header is a piece of its own, so a small buffer can still receive it. The second piece
    // ends with the lut header, so the input tables must come next, then grid, output tables and
    // texts, to match the offsets in the directory.
    bool ok = sink.put(block, kHeaderSize)
        && sink.put(block + kHeaderSize, kTplBlockSize - kHeaderSize);
    for (int i = 0; ok && i < a.inputChannels; ++i)
        ok = putTable(sink, a.inputTables[i], a.inputTableBytes, scratch);
    if (ok) {
        const uint16_t* grid = static_cast<const uint16_t*>(a.clutData);
        // The grid goes out as one piece, so a buffer that cannot hold all of it gets none of it.
        scratch.resize(a.clutBytes);
        for (uint32_t k = 0; k < a.clutBytes / 2; ++k)
            ICC_PutU16(reinterpret_cast<unsigned char*>(&scratch[2 * k]), grid[k]);
        ok = sink.put(scratch.data(), scratch.size());
    }
    for (int i = 0; ok && i < 3; ++i)
        ok = putTable(sink, a.outputTables[i], a.outputTableBytes, scratch);
    if (ok)
        ok = sink.put(appended, size_t(appendedSize));
    std::free(block);
    std::free(appended);
    // A full buffer and a failed file write look the same here; the two public writers tell them
    // apart.
    return ok ? 0 : kICCWriteFailed;
}

} // namespace

// A failed write marks a file from Create_ICC_File, so closing it leaves no
// partial profile.
short ICC_Write_NullProfile(
    FILE* file, const char* profileName, const XYZCol& white, const char* copyright)
{
    const short result = writeGeneric(file, profileName, white, copyright, false);
    if (result)
        Discard_ICC_File(file);
    return result;
}

short ICC_Write_NullXYZProfile(
    FILE* file, const char* profileName, const XYZCol& white, const char* copyright)
{
    const short result = writeGeneric(file, profileName, white, copyright, true);
    if (result)
        Discard_ICC_File(file);
    return result;
}

short ICC_Write_Scanner_CLUT_toFile(FILE* file, PROF_STRUCTURE* profile, const char* copyright,
    const char* imageInfoText, const char* jobDataText)
{
    // Returns before the discard, which is for files that were really handed in. Any later
    // failure, bad content and lack of memory included, discards the file.
    if (!file)
        return kICCWriteFailed;
    Sink sink {file, nullptr, 0, 0, false};
    const short result = writeTemplateLut(sink, profile, copyright, imageInfoText, jobDataText);
    if (result)
        Discard_ICC_File(file);
    return result;
}

short ICC_Write_Scanner_CLUT_toBuf(unsigned char* buffer, unsigned long capacity,
    PROF_STRUCTURE* profile, const char* copyright, const char* imageInfoText,
    const char* jobDataText)
{
    // Without a buffer the capacity counts as 0, so the first piece is refused before anything is
    // copied. With a capacity of 200 only the 128-byte header is stored, as the next piece has
    // 2316 bytes. The result does not tell how much was stored; ICC_GetSize_Scanner_CLUT gives the
    // capacity for a complete profile.
    Sink sink {nullptr, buffer, buffer ? capacity : 0, 0, false};
    const short result = writeTemplateLut(sink, profile, copyright, imageInfoText, jobDataText);
    // Running out of room is not an error here: the buffer holds whole pieces.
    return result == kICCWriteFailed ? 0 : result;
}

// Type and reserved words, the text and its NUL, rounded up: three characters give 12, four give
// 16.
unsigned long ICC_GetSize_dynamicalText(const char* text)
{
    return round4(8 + uint64_t(cutLength(text, kICCMaxEmbeddedText)) + 1);
}

unsigned long ICC_GetSize_dynamicalPart(const PROF_STRUCTURE* profile, const char* copyright,
    const char* imageInfoText, const char* jobDataText)
{
    AppendedText texts[4];
    const int n = appendedTexts(profile, copyright, imageInfoText, jobDataText, texts);
    unsigned long size = 0;
    for (int i = 0; i < n; ++i)
        size += round4(8 + uint64_t(texts[i].length) + 1);
    return size;
}

// A null profile or a colour space without a template is sized as RGB, so a result here does not
// mean the writer will accept the record. RGB without any texts gives 2392 + 264826 + 12 = 267230.
unsigned long ICC_GetSize_Scanner_CLUT(const PROF_STRUCTURE* profile, const char* copyright,
    const char* imageInfoText, const char* jobDataText)
{
    const TplShape* shape = profile ? templateShape(profile->colorSpace) : nullptr;
    const unsigned long lut = shape ? shape->tagSize : kTplShapes[0].tagSize;
    return kTplLutAt + lut
        + ICC_GetSize_dynamicalPart(profile, copyright, imageInfoText, jobDataText);
}
