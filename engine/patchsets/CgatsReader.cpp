/*
 * Reads a patch file in two passes over one text buffer held in memory. The first pass gathers
 * column names, keywords and the offsets of the data lines; a plan then settles once, for each
 * column, where its fields go, so the second pass only follows that plan line by line. State
 * carried over the lines gathers the device and colour codes, the scale and the numbering base,
 * and a completion step uses it to derive the missing colour values. Results stay in local storage
 * until the end, so a failed read leaves the caller's set as it was.
 */
#include "CgatsReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "CgatsTokenizer.h"
#include "CollectData.h"
#include "ColorConversions.h"
#include "Spectral.h"

namespace {

// Limits of one read; data beyond them is cut (names, fields) or left out
// (columns, channels, spectral values).
const size_t kMaxColumns = 120;
// readHeader admits one more than this, because the list starts with the built-in SAMPLE_NAME
// entry.
const size_t kMaxMatchedKeywords = 118;
const size_t kNameSize = 64;        // column and keyword names: 63 characters
const long kFieldWindow = 100;      // characters a number is read from
const int kMaxWavelength = 100000;  // nm; larger numbers are not wavelengths
const double kMaxDeclared = 1.0e6;  // BEGIN_SPECTRUM values taken as integers
const double kStartScale = 100.0;

// The kind selects the branch of storeColumn. kColNone means not yet classified during planning,
// and stays on columns that only feed the name or control text.
enum ColumnKind {
    kColNone,
    kColSampleNumber,   // SAMPLE_ID followed by SAMPLE_LOC
    kColName,           // SAMPLE_LOC after SAMPLE_ID, or SAMPLE_ID elsewhere
    kColSpectral,       // a named spectral column
    kColDevice,         // RGB, CMYK, CMY channels
    kColNColor,         // n-colour channel
    kColXYZ,
    kColxyY,
    kColLab,
    kColLCh,
    kColDeclared,       // a value of a BEGIN_SPECTRUM spectrum
    kColExtra           // any other column: an extra device channel
};

// Born in addColumn with a name and its origin, completed by planColumns and only read in the
// second pass. An index of -1 on a spectral or extra column means its fields are read and dropped,
// which keeps the later fields aligned.
struct Column {
    std::string name;
    bool fromFormat = false;
    bool setsName = false;      // rule 1 gave a name
    bool setsControl = false;   // rule 1 gave a control code
    ColumnKind kind = kColNone;
    int index = -1;             // device index, component, or spectral value index
    int wavelength = -1;
    uint32_t code = 0;          // device or colorimetric code the column sets
    // The column counts as a channel and writes its name into the column name table; planColumns
    // clears this once the channel limit is reached.
    bool raisesChannels = false;
    // Null makes storeColumn use the name from the file.
    const char* standardName = nullptr;
};

struct SpectralPrefix {
    const char* prefix;
    bool shortNameAgrees;   // a name shorter than the prefix agrees over its length
};

// Prefixes of named spectral columns, tried in this order.
const SpectralPrefix kSpectralPrefixes[] = {
    {"R_", true}, {"SPECTRAL_NM_", false}, {"NM_", false}, {"SPECTRAL_", false}, {"nm", true},
};

struct DeviceColumn {
    const char* name;
    int index;
    uint32_t code;   // 0: the column does not set the code
};

// Rules 6, 7 and 9: names agree over 6 (CMYK) or 5 characters.
const DeviceColumn kRGBColumns[] = {
    {"RGB_R", 0, kSpaceRGB}, {"RGB_G", 1, 0}, {"RGB_B", 2, 0}};
// The channel letter is the sixth character, so a comparison over five would take every one of
// these names for CMYK_C.
const DeviceColumn kCMYKColumns[] = {
    {"CMYK_C", 0, kSpaceCMYK}, {"CMYK_M", 1, 0}, {"CMYK_Y", 2, 0}, {"CMYK_K", 3, 0}};
const DeviceColumn kCMYColumns[] = {
    {"CMY_C", 0, kSpaceCMY}, {"CMY_M", 1, 0}, {"CMY_Y", 2, 0}};
// Compared with a column name stripped of its first character, so "6CLR_2" is matched as "CLR_2".
const char* const kNColorNames[] = {"CLR_1", "CLR_2", "CLR_3", "CLR_4",
                                    "CLR_5", "CLR_6", "CLR_7", "CLR_8"};
const char* const kMCHNames[] = {"MCH4", "MCH5", "MCH6", "MCH7", "MCH8"};
const char* const kNColorStandardNames[] = {"CLR1", "CLR2", "CLR3", "CLR4",
                                            "CLR5", "CLR6", "CLR7", "CLR8"};
// Indexed by channel number minus one. The leading 0 means that a first channel alone sets no
// code.
const uint32_t kNColorCodes[] = {0, kSpace2CLR, kSpace3CLR, kSpace4CLR,
                                 kSpace5CLR, kSpace6CLR, kSpace7CLR, kSpace8CLR};
const char* const kXYZNames[] = {"XYZ_X", "XYZ_Y", "XYZ_Z"};
const char* const kxyYNames[] = {"xyY_x", "xyY_y", "xyY_Y"};
const char* const kLabNames[] = {"LAB_L", "LAB_A", "LAB_B"};
const char* const kLChNames[] = {"LCH_L", "LCH_C", "LCH_H"};

// The first n characters of name equal those of word; n shrinks to the
// name's length when the name is shorter.
bool agrees(const std::string& name, const char* word, size_t n)
{
    // Short names thus match the first candidate tried: "RGB" agrees with "RGB_R" over three
    // characters, and an empty name agrees with any word.
    if (name.size() < n)
        n = name.size();
    return std::strncmp(name.c_str(), word, n) == 0;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isFieldEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The spectral prefix a column name carries, or -1.
int spectralPrefixOf(const std::string& name)
{
    // Order matters: were SPECTRAL_ tried before SPECTRAL_NM_, "SPECTRAL_NM_400" would leave
    // "NM_400" after the prefix and yield no wavelength.
    for (size_t k = 0; k < sizeof(kSpectralPrefixes) / sizeof(kSpectralPrefixes[0]); ++k) {
        const SpectralPrefix& sp = kSpectralPrefixes[k];
        const size_t len = std::strlen(sp.prefix);
        if (sp.shortNameAgrees ? agrees(name, sp.prefix, len)
                               : (name.size() >= len && name.compare(0, len, sp.prefix) == 0))
            return int(k);
    }
    return -1;
}

// The wavelength after the prefix ("%d"), or -1 when there is none.
int wavelengthOf(const std::string& name, int prefix)
{
    const size_t len = std::strlen(kSpectralPrefixes[prefix].prefix);
    if (name.size() <= len)
        return -1;
    const char* p = name.c_str() + len;
    const char* end = name.c_str() + name.size();
    // from_chars takes a minus but no plus, so a plus is stepped over here. Text after the digits
    // is ignored: "nm400x" gives 400.
    if (*p == '+')
        ++p;
    int value = -1;
    const auto res = std::from_chars(p, end, value);
    if (res.ec != std::errc() || value < 0 || value > kMaxWavelength)
        return -1;
    return value;
}

// A number at p as "%f" reads it: false when the field is not a finite number
// that fits a float.
bool parseNumber(const char* p, const char* end, float* out)
{
    // The sign is taken off by hand because from_chars refuses a plus; a second sign is then
    // refused, as from_chars would accept a minus there. On failure *out keeps its old value,
    // which readLine relies on.
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || *p == '+' || *p == '-')
        return false;
    double value = 0.0;
    const auto res = std::from_chars(p, end, value);
    // from_chars also accepts "inf" and "nan", hence the finite test. The bound lies just under
    // the largest float, so the narrowing below cannot overflow.
    if (res.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > 3.4e38)
        return false;
    *out = float(negative ? -value : value);
    return true;
}

int truncateToInt(float v)
{
    // Converting a float outside the range of int is undefined, so both ends are clamped first.
    // 2147483647 is not a float value and rounds up to 2147483648, which makes >= the right test.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int(v);
}

void copyCut(char* dst, size_t dstSize, const char* src, size_t len)
{
    // dstSize must be at least 1, or the subtraction wraps. src needs no NUL, since fields are
    // passed as pointers into the file text.
    if (len > dstSize - 1)
        len = dstSize - 1;
    std::memcpy(dst, src, len);
    dst[len] = '\0';
}

// The unset markers of a freshly read entry.
void resetEntry(G_COLOR* e)
{
    *e = G_COLOR();
    e->sampleID = -1;
    for (int k = 0; k < 8; ++k) {
        e->gridSteps[k] = -1;
        e->device[k] = -1.0f;
    }
    e->XYZ = {-1.0f, -1.0f, -1.0f};
    // a and b can be negative in real data, so -1 would not serve as their unset marker.
    e->Lab = {-1.0f, -999.0f, -999.0f};
    e->LCh = {-1.0f, -999.0f, -999.0f};
}

struct Header {
    std::vector<std::string> keywords;   // "SAMPLE_NAME" and the KEYWORD declarations
    std::vector<Column> columns;
    std::vector<long> lines;             // offsets of the patch lines
    int keywordCount = 0;
    bool spectrumMode = false;
    float declared[3] = {0.0f, 0.0f, 0.0f};   // BEGIN_SPECTRUM start, end, increment
};

void addColumn(Header* h, const char* word, size_t len, bool fromFormat)
{
    // readLine walks the columns, not the fields, so the fields of columns dropped here are never
    // looked at.
    if (h->columns.size() >= kMaxColumns)
        return;
    Column c;
    c.name.assign(word, len < kNameSize - 1 ? len : kNameSize - 1);
    c.fromFormat = fromFormat;
    h->columns.push_back(std::move(c));
}

// Pass 1: columns, keywords, spectrum declaration and the patch lines.
int readHeader(const char* text, long size, Header* h)
{
    static const char* const kSpectrumKeys[3] = {"SPECTRUM_START", "SPECTRUM_END",
                                                 "SPECTRUM_INC"};
    const char* p = text;
    long n = size;
    bool inData = false;
    char value[kCgatsValueSize];
    for (;;) {
        if (inData) {
            // END_DATA is also the beginning of END_DATA_FORMAT, so the longer word has to be
            // ruled out; the BEGIN_DATA test below does the same.
            if (CgatsStartsWith(p, n, "END_DATA") && !CgatsStartsWith(p, n, "END_DATA_FORMAT"))
                inData = false;
            else if (*p != '#')
                h->lines.push_back(long(p - text));
        } else if (CgatsStartsWith(p, n, "BEGIN_DATA") &&
                   !CgatsStartsWith(p, n, "BEGIN_DATA_FORMAT")) {
            // The line itself is not recorded: the step at the bottom of the loop moves to the
            // first data line before the next test.
            inData = true;
        } else if (CgatsStartsWith(p, n, "BEGIN_DATA_FORMAT")) {
            if (GetNextLine(&p, &n))
                return kResultFileError;
            // Names may spread over several lines here, so line ends merely separate words. Only
            // END_DATA_FORMAT as a whole word closes the block, and text that runs out first fails
            // the read.
            for (;;) {
                while (n > 0 && isFieldEnd(*p)) {
                    ++p;
                    --n;
                }
                if (n <= 0)
                    return kResultFileError;
                const char* word = p;
                while (n > 0 && !isFieldEnd(*p)) {
                    ++p;
                    --n;
                }
                const size_t len = size_t(p - word);
                if (len == 15 && std::memcmp(word, "END_DATA_FORMAT", 15) == 0)
                    break;
                addColumn(h, word, len, true);
            }
        } else if (CgatsStartsWith(p, n, "BEGIN_SPECTRUM")) {
            h->spectrumMode = true;
            // The three values are expected on the next three lines in this order. A line with
            // another key, or with no readable number, leaves its value at 0.
            for (int k = 0; k < 3; ++k) {
                if (GetNextLine(&p, &n))
                    break;
                float v = 0.0f;
                if (GetThisString(p, kSpectrumKeys[k], value, sizeof(value)))
                    parseNumber(value, value + std::strlen(value), &v);
                h->declared[k] = v;
            }
        } else if (CgatsStartsWith(p, n, "SAMPLE_ID")) {
            // Outside a format block, a line starting with SAMPLE_ID is itself the column list and
            // ends with that line. Its names are appended to those already gathered, marked as not
            // coming from a format block.
            for (;;) {
                while (n > 0 && isBlank(*p)) {
                    ++p;
                    --n;
                }
                if (n <= 0)
                    return kResultFileError;
                if (*p == '\r' || *p == '\n')
                    break;
                const char* word = p;
                while (n > 0 && !isFieldEnd(*p)) {
                    ++p;
                    --n;
                }
                addColumn(h, word, size_t(p - word), false);
            }
        } else if (GetThisString(p, "KEYWORD", value, sizeof(value))) {
            const std::string name(value, std::strlen(value) < kNameSize - 1
                                              ? std::strlen(value) : kNameSize - 1);
            if (!name.empty()) {
                if (h->keywords.size() < kMaxMatchedKeywords + 1)
                    h->keywords.push_back(name);
                // The count leaves out the location and control keywords, but goes on when the
                // match list is full. It stops at INT16_MAX because the set stores it in 16 bits.
                if (!agrees(name, "SAMPLE_LOC", 10) && !agrees(name, "CONTROL", 7) &&
                    h->keywordCount < INT16_MAX)
                    ++h->keywordCount;
            }
        }
        if (GetNextLine(&p, &n))
            break;
    }
    return kResultOK;
}

void classifyDevice(Column* c, const DeviceColumn* table, size_t count, size_t over)
{
    // The first agreeing entry wins. Without one the kind stays kColNone, which the caller tests
    // before trying the next table.
    for (size_t k = 0; k < count; ++k) {
        if (agrees(c->name, table[k].name, over)) {
            c->kind = kColDevice;
            c->index = table[k].index;
            c->code = table[k].code;
            c->raisesChannels = true;
            c->standardName = table[k].name;
            return;
        }
    }
}

bool classifyComponent(Column* c, const char* const names[3], ColumnKind kind, uint32_t code)
{
    for (int k = 0; k < 3; ++k) {
        if (agrees(c->name, names[k], 5)) {
            c->kind = kind;
            c->index = k;
            // Only the first component carries the colour code: XYZ_X sets it, while XYZ_Y gets
            // index 1 and code 0, which leaves the code alone.
            c->code = k == 0 ? code : 0;
            return true;
        }
    }
    return false;
}

// Rules 4 to 13 (rule 14 and 15 are left to the caller).
void classifyByName(Column* c)
{
    // planColumns has already dealt with a SAMPLE_ID followed by SAMPLE_LOC, so here the field is
    // taken as text and the entry gets its number from its position in collect.
    if (agrees(c->name, "SAMPLE_ID", 9)) {
        c->kind = kColName;
        return;
    }
    const int prefix = spectralPrefixOf(c->name);
    if (prefix >= 0) {
        c->kind = kColSpectral;
        c->wavelength = wavelengthOf(c->name, prefix);
        return;
    }
    classifyDevice(c, kRGBColumns, 3, 5);
    if (c->kind != kColNone)
        return;
    classifyDevice(c, kCMYKColumns, 4, 6);
    if (c->kind != kColNone)
        return;
    // Drops the leading character, usually the channel count: "6CLR_3" becomes "CLR_3" and gives
    // index 2. The MCH names are compared whole and start at channel 4.
    const std::string rest = c->name.size() > 1 ? c->name.substr(1) : std::string();
    for (int n = 1; n <= 8; ++n) {
        if (agrees(rest, kNColorNames[n - 1], 5) ||
            (n >= 4 && agrees(c->name, kMCHNames[n - 4], 4))) {
            c->kind = kColNColor;
            c->index = n - 1;
            c->code = kNColorCodes[n - 1];
            c->raisesChannels = true;
            c->standardName = kNColorStandardNames[n - 1];
            return;
        }
    }
    classifyDevice(c, kCMYColumns, 3, 5);
    if (c->kind != kColNone)
        return;
    if (classifyComponent(c, kXYZNames, kColXYZ, kSpaceXYZ) ||
        classifyComponent(c, kxyYNames, kColxyY, kSpaceXYZ) ||
        classifyComponent(c, kLabNames, kColLab, kSpaceLab))
        return;
    classifyComponent(c, kLChNames, kColLCh, kSpaceLch);
}

// The two geometries differ when no format block names wavelengths: initial then has start -1, and
// the working spectrum counts as unused until a line stores a spectral value.
struct Plan {
    SPECTRUM initial;        // geometry of the working spectrum before any line
    SPECTRUM geometry;       // start, end and step once a line stored spectral values
    int channels = 0;        // channel count of a complete line
};

// A geometry that is unused (start below 0) or fits a SPECTRUM, also after
// a 20 nm spectrum is doubled to 10 nm.
bool usableGeometry(const SPECTRUM& g)
{
    if (g.start < 0)
        return true;
    if (g.step <= 0 || g.end < g.start)
        return false;
    // 380 to 720 in steps of 20 makes 18 values, and doubling to 10 nm makes 2 * 18 - 1 = 35; both
    // counts must fit the array.
    const int count = (g.end - g.start) / g.step + 1;
    return count <= kMaxSpectralValues && (g.step != 20 || 2 * count - 1 <= kMaxSpectralValues);
}

int declaredValue(float v, int* out)
{
    // The range test comes before the conversion, which would be undefined for a huge float.
    // Fractions are cut, so 10.7 becomes 10.
    if (!std::isfinite(v) || std::fabs(v) > kMaxDeclared)
        return kResultFileError;
    *out = int(v);
    return kResultOK;
}

// Classifies every column once and checks the spectral layout; -1 for a
// spectral layout that cannot be stored.
int planColumns(Header* h, Plan* plan)
{
    std::vector<Column>& cols = h->columns;
    int namedCount = 0;
    int minWave = 0;
    int maxWave = 0;
    for (size_t i = 0; i < cols.size(); ++i) {
        Column& c = cols[i];
        for (const std::string& kw : h->keywords) {
            // Compares over the shorter of the two names, so either may be a beginning of the
            // other. One column can match several keywords and supply both name and control text.
            const size_t over = kw.size() < c.name.size() ? kw.size() : c.name.size();
            if (std::strncmp(c.name.c_str(), kw.c_str(), over) != 0)
                continue;
            if (agrees(kw, "SAMPLE", 6) || agrees(kw, "Sample", 6))
                c.setsName = true;
            else if (agrees(kw, "CONTROL", 7))
                c.setsControl = true;
        }
        const bool isID = agrees(c.name, "SAMPLE_ID", 9);
        // This pair is settled before the keyword result is used, so a SAMPLE_ID next to a
        // SAMPLE_LOC stays the number even if a keyword matched it.
        if (isID && i + 1 < cols.size() && agrees(cols[i + 1].name, "SAMPLE_LOC", 10)) {
            c.kind = kColSampleNumber;
            continue;
        }
        if (agrees(c.name, "SAMPLE_LOC", 10) && i > 0 && agrees(cols[i - 1].name, "SAMPLE_ID", 9)) {
            c.kind = kColName;
            continue;
        }
        // Leaves the kind at kColNone, so the field is copied as text and never stored as a
        // channel or colour value.
        if (c.setsName || c.setsControl)
            continue;
        classifyByName(&c);
        if (c.kind == kColSpectral) {
            if (c.wavelength < 0)
                return kResultFileError;
            // Only names from a format block set the range. Those from a SAMPLE_ID line take part
            // in it if such a range exists, and are otherwise laid out in sequence below.
            if (c.fromFormat) {
                if (namedCount == 0 || c.wavelength < minWave)
                    minWave = c.wavelength;
                if (namedCount == 0 || c.wavelength > maxWave)
                    maxWave = c.wavelength;
                ++namedCount;
            }
        } else if (c.kind == kColNone) {
            c.kind = h->spectrumMode ? kColDeclared : kColExtra;
        }
    }

    // Spectral geometry, applied column by column as every line applies it.
    SPECTRUM& g = plan->geometry;
    g.start = g.end = g.step = -1;
    const bool indexed = namedCount > 0;
    if (indexed) {
        if (namedCount < 2 || maxWave == minWave)
            return kResultFileError;   // no usable step
        g.start = minWave;
        g.end = maxWave;
        // Assumes evenly spaced names: 36 columns from 380 to 730 give 350 / 35 = 10.
        g.step = (maxWave - minWave) / (namedCount - 1);
    }
    plan->initial.start = g.start;
    plan->initial.end = g.end;
    plan->initial.step = g.step;
    int declared[3] = {0, 0, 0};
    // Bad declared values are only noted here, and fail the read below if a column depends on
    // them.
    bool declaredValid = true;
    for (int k = 0; k < 3; ++k)
        declaredValid = declaredValid && declaredValue(h->declared[k], &declared[k]) == kResultOK;
    int sequential = 0;
    int seqNamed = 0;
    for (Column& c : cols) {
        if (c.kind == kColSpectral && !indexed) {
            // Without a range the file order defines the spectrum: nm400, nm410, nm420 give start
            // 400, step 410 - 400 = 10 and end 420. A single name leaves end and step at -1, which
            // usableGeometry refuses.
            if (seqNamed == 0)
                g.start = c.wavelength;
            else
                g.end = c.wavelength;
            if (seqNamed == 1)
                g.step = c.wavelength - g.start;
            ++seqNamed;
            c.index = sequential < kMaxSpectralValues ? sequential : -1;
            ++sequential;
        } else if (c.kind == kColDeclared) {
            if (!declaredValid)
                return kResultFileError;
            g.start = declared[0];
            g.end = declared[1];
            g.step = declared[2];
            c.index = sequential < kMaxSpectralValues ? sequential : -1;
            ++sequential;
        }
    }
    // Has to precede the index computation below, which divides by the step. The integer division
    // above can give 0 when there are more names than nanometres in the range.
    if (!usableGeometry(plan->initial) || !usableGeometry(g))
        return kResultFileError;
    if (indexed) {
        const SPECTRUM& named = plan->initial;
        for (Column& c : cols) {
            if (c.kind != kColSpectral)
                continue;
            // The slot follows from the wavelength, so columns may come in any order: 400 in a
            // spectrum from 380 by 10 goes to slot 2. A wavelength below the start gets -1 and is
            // not stored.
            const int k = c.wavelength >= named.start ? (c.wavelength - named.start) / named.step : -1;
            c.index = k < kMaxSpectralValues ? k : -1;
        }
    }

    // Channels: device columns count in file order, extra columns take the next slot.
    int channels = 0;
    // An extra column takes the number of channels counted before it: after four CMYK columns it
    // gets slot 4. Device columns keep the index their name gave them.
    for (Column& c : cols) {
        if (c.kind == kColExtra) {
            if (channels < kMaxDeviceChannels) {
                c.index = channels;
                c.raisesChannels = true;
                c.standardName = nullptr;
                ++channels;
            } else {
                c.index = -1;
            }
        } else if (c.raisesChannels) {
            if (channels < kMaxDeviceChannels)
                ++channels;
            else
                c.raisesChannels = false;
        }
    }
    plan->channels = channels;
    return kResultOK;
}

// Lives through all data lines; only channels restarts with each. The codes hold what was written
// last, and zeroBased is never cleared once set.
struct ReadState {
    uint32_t deviceCode = 0;
    uint32_t colorCode = 0;
    int lastNColor = 0;
    int channels = 0;
    float x = 0.0f;
    float y = 0.0f;
    float value = 0.0f;
    // Falls to 1 at the first spectral value above 2, and then stays there for the whole file.
    double scale = kStartScale;
    bool zeroBased = false;
};

void storeColumn(const Column& c, float v, const char* field, size_t fieldLen, G_COLOR* e,
                 SPECTRUM* work, const Plan& plan, ReadState* st,
                 char (*names)[kColumnNameSize])
{
    // Text is copied in addition to whatever the kind does below, as a column may feed the name
    // and still hold a number.
    if (c.setsName)
        copyCut(e->name, sizeof(e->name), field, fieldLen);
    if (c.setsControl)
        copyCut(e->control, sizeof(e->control), field, fieldLen);
    if (c.raisesChannels) {
        // Counted afresh on each line, so the set receives the count of the last line read.
        ++st->channels;
        const int slot = c.index;
        const char* name = c.standardName ? c.standardName : c.name.c_str();
        if (slot >= 0 && slot < kMaxColumnNames)
            copyCut(names[slot], kColumnNameSize, name, std::strlen(name));
    }
    switch (c.kind) {
    case kColSampleNumber:
        e->sampleID = truncateToInt(v);
        if (e->sampleID == 0)
            st->zeroBased = true;
        break;
    case kColName:
        copyCut(e->name, sizeof(e->name), field, fieldLen);
        break;
    case kColSpectral:
    case kColDeclared:
        // Writing the geometry also marks the working spectrum as used: collect takes a start of 0
        // or more as the sign that there is a spectrum.
        work->start = plan.geometry.start;
        work->end = plan.geometry.end;
        work->step = plan.geometry.step;
        if (c.index >= 0) {
            work->values[c.index] = v;
            // Fractions stay near 1, so a larger value shows that the file already holds
            // percentages: 0.85 alone leaves the scale at 100, while 85 sets it to 1.
            if (v > 2.0f)
                st->scale = 1.0;
        }
        break;
    case kColDevice:
        e->device[c.index] = v;
        if (c.code)
            st->deviceCode = c.code;
        break;
    case kColNColor:
        e->device[c.index] = v;
        if (c.code)
            st->deviceCode = c.code;
        st->lastNColor = c.index + 1;
        break;
    // Indexing from the first member relies on the three components being adjacent floats in this
    // order; the Lab and LCh branches do the same.
    case kColXYZ:
        (&e->XYZ.X)[c.index] = v;
        if (c.code)
            st->colorCode = c.code;
        break;
    case kColxyY:
        // x and y wait in the state until Y arrives and the triple can be converted, so the
        // columns must come in the order x, y, Y. The entry keeps XYZ, which is why the code is
        // the XYZ one.
        if (c.index == 0) {
            st->x = v;
            st->colorCode = c.code;
        } else if (c.index == 1) {
            st->y = v;
        } else {
            xyY2XYZ(st->x, st->y, v, &e->XYZ.X, &e->XYZ.Y, &e->XYZ.Z);
        }
        break;
    case kColLab:
        (&e->Lab.L)[c.index] = v;
        if (c.code)
            st->colorCode = c.code;
        break;
    case kColLCh:
        (&e->LCh.L)[c.index] = v;
        if (c.code)
            st->colorCode = c.code;
        break;
    case kColExtra:
        if (c.index >= 0)
            e->device[c.index] = v;
        break;
    case kColNone:
        break;
    }
}

// Reads one patch line into e; false when the text ends inside it.
bool readLine(const char* p, long n, const std::vector<Column>& cols, G_COLOR* e,
              SPECTRUM* work, const Plan& plan, ReadState* st,
              char (*names)[kColumnNameSize])
{
    st->channels = 0;
    for (const Column& c : cols) {
        while (n > 0 && isBlank(*p)) {
            ++p;
            --n;
        }
        // Reached only while a column still lacks its field. A last line that has all its fields
        // but no line end still counts as complete.
        if (n <= 0)
            return false;
        if (*p == '\r' || *p == '\n')
            break;   // a short line: the missing fields stay unset
        const long window = n < kFieldWindow ? n : kFieldWindow;
        // A field that is not a number leaves st->value as it was, so storeColumn then gets the
        // previous number along with the field text.
        parseNumber(p, p + window, &st->value);
        size_t len = 0;
        while (long(len) < n && !isFieldEnd(p[len]))
            ++len;
        storeColumn(c, st->value, p, len, e, work, plan, st, names);
        p += len;
        n -= long(len);
        while (n > 0 && isBlank(*p)) {
            ++p;
            --n;
        }
    }
    return true;
}

bool isInvertedName(const char* path)
{
    // At least one character must stand before the suffix. Case is folded for ASCII letters only.
    const size_t len = std::strlen(path);
    if (len < 6)
        return false;
    static const char kSuffix[] = ".CIEX";
    for (size_t k = 0; k < 5; ++k) {
        char c = path[len - 5 + k];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != kSuffix[k])
            return false;
    }
    return true;
}

void spectralXYZ(SPECTRUM* s, XYZCol* xyz)
{
    Spectral2XYZ(s, xyz, Illuminants, kIlluminantD50, Observers, kObserver2);
}

int collect(const char* path, CollectData* set)
{
    CgatsText text;
    int err = LoadCgatsText(path, &text, false);
    if (err != kResultOK)
        return err;
    // Must run before the header is parsed. Each byte is its complement, so 190 becomes 65, 'A'.
    // The NUL after the text lies outside the loop and stays, as GetThisString needs it.
    if (isInvertedName(path)) {
        for (long k = 0; k < text.size; ++k)
            text.data[k] = char(255 - static_cast<unsigned char>(text.data[k]));
    }

    Header h;
    // Lets a SAMPLE_NAME column supply the name without being declared; it is not part of the
    // keyword count.
    h.keywords.emplace_back("SAMPLE_NAME");
    err = readHeader(text.data, text.size, &h);
    if (err != kResultOK)
        return err;
    Plan plan;
    err = planColumns(&h, &plan);
    if (err != kResultOK)
        return err;

    const size_t count = h.lines.size();
    if (count > size_t(INT32_MAX))
        return kResultOutOfMemory;
    // Owned by this function until it is handed to the set at the end. A return or a throw added
    // in between would have to free it.
    G_COLOR* entries = nullptr;
    if (count > 0) {
        entries = new (std::nothrow) G_COLOR[count]();
        if (!entries)
            return kResultOutOfMemory;
    }

    // Pass 2: the data lines.
    char names[kMaxColumnNames][kColumnNameSize];
    // Starts from the names already in the set, so slots that no column writes keep theirs.
    std::memcpy(names, set->mColumnNames, sizeof(names));
    // One working spectrum serves all lines, and each entry takes a copy of it.
    SPECTRUM work = SPECTRUM();
    work.start = plan.initial.start;
    work.end = plan.initial.end;
    work.step = plan.initial.step;
    ReadState st;
    bool spectral = false;
    size_t finished = 0;
    for (; finished < count; ++finished) {
        G_COLOR* e = &entries[finished];
        resetEntry(e);
        const long off = h.lines[finished];
        if (!readLine(text.data + off, text.size - off, h.columns, e, &work, plan, &st, names))
            break;
        if (work.start >= 0) {
            e->spectrum = work;
            spectral = true;
            // A 20 nm spectrum gets its XYZ once it is at 10 nm, below.
            if (work.step != 20)
                spectralXYZ(&e->spectrum, &e->XYZ);
        }
        // Entries without a number are numbered from 0 by position, so the shift to zero-based
        // numbers below must not touch them.
        if (e->sampleID < 0) {
            e->sampleID = int(finished);
            st.zeroBased = true;
        }
    }

    // Completion.
    const uint32_t colorCode = spectral ? kSpaceLab : st.colorCode;
    uint32_t deviceSpace = kSpaceNone;
    uint32_t colorSpace = kSpaceNone;
    if (st.deviceCode) {
        deviceSpace = st.deviceCode;
        if (colorCode)
            colorSpace = colorCode;
    } else if (colorCode) {
        deviceSpace = colorCode;
    }
    if (spectral) {
        for (size_t i = 0; i < finished; ++i) {
            G_COLOR& e = entries[i];
            if (e.spectrum.step <= 0)
                continue;   // a short line that ended before its spectral fields
            // Known only after all lines are read, since a single late value above 2 decides that
            // no scaling is needed. XYZ grows in proportion to the spectrum, so both are
            // multiplied alike.
            if (st.scale == kStartScale) {
                e.XYZ.X *= 100.0f;
                e.XYZ.Y *= 100.0f;
                e.XYZ.Z *= 100.0f;
                const int used = (e.spectrum.end - e.spectrum.start) / e.spectrum.step + 1;
                for (int k = 0; k < used; ++k)
                    e.spectrum.values[k] *= 100.0;
            }
            XYZ2Lab(&e.XYZ, &e.Lab);
            // Comes after the scaling, so the XYZ computed from the doubled spectrum is already in
            // percent and replaces the earlier one.
            if (e.spectrum.step == 20) {
                Spectral20toSpectral10(&e.spectrum);
                spectralXYZ(&e.spectrum, &e.XYZ);
                XYZ2Lab(&e.XYZ, &e.Lab);
            }
        }
    } else if (!st.deviceCode) {
        if (colorCode == kSpaceLab) {
            for (size_t i = 0; i < finished; ++i)
                Lab2XYZ(&entries[i].Lab, &entries[i].XYZ);
        } else if (colorCode == kSpaceXYZ && finished > 0) {
            // The entry with the highest Y, the first among equals, serves as white only if it
            // exceeds 100. With a maximum of 104 Lab is relative to that entry; with 92 the
            // conversion without a white argument is used.
            size_t brightest = 0;
            for (size_t i = 1; i < finished; ++i) {
                if (entries[i].XYZ.Y > entries[brightest].XYZ.Y)
                    brightest = i;
            }
            XYZCol white = entries[brightest].XYZ;
            for (size_t i = 0; i < finished; ++i) {
                if (white.Y > 100.0f)
                    XYZ2Lab(&entries[i].XYZ, &entries[i].Lab, &white);
                else
                    XYZ2Lab(&entries[i].XYZ, &entries[i].Lab);
            }
        }
    }
    // Numbers that never include 0 are taken to start at 1 and move down by one: 1, 2, 3 become 0,
    // 1, 2. A single 0 anywhere leaves the whole file alone. The guard avoids overflow at
    // INT32_MIN.
    if (!st.zeroBased) {
        for (size_t i = 0; i < finished; ++i) {
            if (entries[i].sampleID > INT32_MIN)
                --entries[i].sampleID;
        }
    }
    // The last n-colour column read decides the space, over any other device code: ending on the
    // sixth channel gives kSpace6CLR. A lone first channel has no such code and changes nothing.
    if (st.lastNColor >= 2)
        deviceSpace = kNColorCodes[st.lastNColor - 1];

    // Nothing from here on can fail, so the set is either untouched or completely replaced.
    delete[] set->mEntries;
    set->mEntries = entries;
    set->mCount = int(count);
    set->mDeviceSpace = deviceSpace;
    set->mColorSpace = colorSpace;
    set->mChannels = int16_t(st.channels);
    set->mColorChannels = colorSpace != kSpaceNone ? 3 : 0;
    set->mSpectral = spectral;
    set->mKeywordCount = int16_t(h.keywordCount);
    std::memcpy(set->mColumnNames, names, sizeof(names));
    return kResultOK;
}

} // namespace

int CollectTheData(const char* path, CollectData** set)
{
    if (!path || !set || !*set)
        return kResultFileError;
    // The strings and vectors of the header report lack of memory by throwing; this turns it into
    // the same code that the nothrow allocation returns.
    try {
        return collect(path, *set);
    } catch (const std::bad_alloc&) {
        return kResultOutOfMemory;
    }
}
