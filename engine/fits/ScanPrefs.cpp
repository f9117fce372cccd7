/*
 * Loads overrides from a small text file into the global fLin_Prefs and hands out copies of it.
 * The reader takes the whole file into memory, cuts it into lines and passes those between
 * BEGIN_DATA and END_DATA to ApplySetting, which finds the field through the kPrefKeys table. Only
 * fields named in the file change, so the defaults must be set before the file is read; setting
 * them afterwards would wipe out its overrides.
 */
#include "ScanPrefs.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PlatformFiles.h"

DATA_FLAGS fLin_Prefs;

namespace {

const char kPrefsFileName[] = "ScanPrefs";
const long kMaxPrefsFileSize = 255999;
const size_t kMaxKeyLength = 49;
// Leaves room for the terminator, so the copy into addedPointFile is at most kAddedPointFileSize
// bytes.
const size_t kMaxWordLength = kAddedPointFileSize - 1;

enum class PrefKind { Flag, Quality, Text };

// flag is null for the Quality and Text kinds, whose fields ApplySetting names directly.
struct PrefKey {
    const char* key;
    PrefKind kind;
    uint8_t DATA_FLAGS::*flag;
};

// Tested in this order with "the key text contains"; the first match wins, so
// "iterate_on_gamma_basic" stands before "iterate_on_gamma".
const PrefKey kPrefKeys[] = {
    {"map_relative", PrefKind::Flag, &DATA_FLAGS::mapRelative},
    {"map_absolute", PrefKind::Flag, &DATA_FLAGS::mapAbsolute},
    {"map_white_maintain_hue", PrefKind::Flag, &DATA_FLAGS::mapWhiteMaintainHue},
    {"map_black_to_zero", PrefKind::Flag, &DATA_FLAGS::mapBlackToZero},
    {"map_black_maintain_hue", PrefKind::Flag, &DATA_FLAGS::mapBlackMaintainHue},
    {"map_in_XYZ", PrefKind::Flag, &DATA_FLAGS::mapInXYZ},
    {"map_in_LAB", PrefKind::Flag, &DATA_FLAGS::mapInLab},
    {"iterate_on_gamma_basic", PrefKind::Flag, &DATA_FLAGS::iterateOnGammaBasic},
    {"iterate_on_gamma", PrefKind::Flag, &DATA_FLAGS::iterateOnGamma},
    {"add_points_out_of_gamut", PrefKind::Flag, &DATA_FLAGS::addPointsOutOfGamut},
    {"merge_transform_with_alt", PrefKind::Flag, &DATA_FLAGS::mergeTransformWithAlt},
    {"poly_quality", PrefKind::Quality, nullptr},
    {"maintain_original_gray", PrefKind::Flag, &DATA_FLAGS::maintainOriginalGray},
    {"added_point_file", PrefKind::Text, nullptr},
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

bool IsSeparator(char c)
{
    return c == ',' || c == '\t' || c == ' ';
}

// The length test comes first because the file text has no terminator to stop a comparison.
bool StartsWith(const char* p, const char* end, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return size_t(end - p) >= n && std::memcmp(p, prefix, n) == 0;
}

// Copies the word at *p (up to a separator or the line end) into out, keeping
// at most max characters, and moves *p past the whole word.
void ReadWord(const char** p, const char* end, char* out, size_t max)
{
    size_t n = 0;
    while (*p < end && !IsSeparator(**p)) {
        if (n < max)
            out[n++] = **p;
        ++*p;
    }
    out[n] = '\0';
}

// Takes a key and one word and ignores the rest of the line. "poly_quality", a tab and "7" sets
// polyQuality to 7. A blank line yields an empty key, which matches no entry.
void ApplySetting(const char* line, const char* end)
{
    const char* p = line;
    while (p < end && IsSeparator(*p))
        ++p;
    char key[kMaxKeyLength + 1];
    ReadWord(&p, end, key, kMaxKeyLength);
    while (p < end && IsSeparator(*p))
        ++p;
    char word[kMaxWordLength + 1];
    ReadWord(&p, end, word, kMaxWordLength);

    double value = 0.0;
    // Locale-free; a value that is not a number sets nothing.
    const char* numStart = word[0] == '+' ? word + 1 : word;
    std::from_chars_result r = std::from_chars(numStart, word + std::strlen(word), value);
    bool isNumber = r.ec == std::errc() && r.ptr != numStart;

    for (const PrefKey& k : kPrefKeys) {
        if (!std::strstr(key, k.key))
            continue;
        switch (k.kind) {
        case PrefKind::Flag:
            // Any nonzero number turns the flag on, 0.5 and -1 included.
            if (isNumber)
                fLin_Prefs.*(k.flag) = value != 0.0 ? 1 : 0;
            break;
        case PrefKind::Quality:
            // The range test keeps the conversion to int defined and also rejects the infinities
            // and NaN that from_chars accepts. 4.5 becomes 5.
            if (isNumber && value > -1e9 && value < 1e9)
                fLin_Prefs.polyQuality = int(value + 0.5);
            break;
        case PrefKind::Text:
            // A key without a word stores an empty name.
            std::memcpy(fLin_Prefs.addedPointFile, word, std::strlen(word) + 1);
            break;
        }
        return;
    }
}

} // namespace

void CMB_ReadLin_Prefs()
{
    std::unique_ptr<FILE, FileCloser> file(platform::openRegularFileStream(kPrefsFileName, kMaxPrefsFileSize));
    if (!file)
        return;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return;
    long size = std::ftell(file.get());
    if (size <= 0 || size > kMaxPrefsFileSize || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size_t(size)]);
    if (!text || std::fread(text.get(), 1, size_t(size), file.get()) != size_t(size))
        return;

    const char* p = text.get();
    const char* const end = p + size;
    bool inData = false;
    while (p < end) {
        // A line ends at CR; a following LF and further CRs belong to that end.
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        // END_DATA is tested before the line is applied and BEGIN_DATA after it, so neither marker
        // line is taken as a setting.
        if (StartsWith(p, lineEnd, "END_DATA"))
            inData = false;
        if (inData && !StartsWith(p, lineEnd, "#"))
            ApplySetting(p, lineEnd);
        if (StartsWith(p, lineEnd, "BEGIN_DATA"))
            inData = true;
        p = lineEnd;
        if (p < end)
            ++p;
        if (p < end && *p == '\n')
            ++p;
        while (p < end && *p == '\r')
            ++p;
    }
}

// Fields not assigned here, such as mapRelative and mapAbsolute, keep their current values.
int CreateScanDefaults()
{
    fLin_Prefs.addedPointFile[0] = '\0';
    fLin_Prefs.useTargetWhiteRGB = 0;
    // Both LinData forms test mapInXYZ before mapInLab, so after these defaults a file that wants
    // the Lab mapping must also set map_in_XYZ to 0.
    fLin_Prefs.mapInXYZ = 1;
    fLin_Prefs.mapInLab = 0;
    fLin_Prefs.mapBlackMaintainHue = 0;
    fLin_Prefs.mapWhiteMaintainHue = 1;
    fLin_Prefs.iterateOnGamma = 1;
    fLin_Prefs.iterateOnGammaBasic = 1;
    fLin_Prefs.mergeTransformWithAlt = 1;
    fLin_Prefs.addPointsOutOfGamut = 0;
    fLin_Prefs.targetWhiteL = 98.0f;
    for (float& v : fLin_Prefs.targetWhiteRGB)
        v = 255.0f;
    fLin_Prefs.polyQuality = 5;
    fLin_Prefs.maintainOriginalGray = 0;
    return 0;
}

// A null pointer is ignored.
void GetScanDefaults(DATA_FLAGS* flags)
{
    if (flags)
        *flags = fLin_Prefs;
}
