/*
 * Answers single questions about a CGATS text: whether a string or a spectrum is present, and what
 * a header field, comment, channel name, size or linearization curve holds. Each public function
 * loads the text afresh and keeps no state between calls. The line-based ones walk it with a
 * pointer and a remaining length that GetNextLine moves together, taking a nonzero return to mean
 * that there is no further line.
 */
#include "CgatsProbes.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "CgatsTokenizer.h"
#include "ColorRecords.h"
#include "Curves.h"

namespace {

const long kChannelProbeBytes = 5000;

// Cuts to fit and terminates what it writes: 10 characters into a capacity of 8 leave 7 and the
// closing zero. A null or zero-sized destination is left alone.
void copyCut(char* destination, size_t capacity, const char* begin, size_t len)
{
    if (!destination || capacity == 0)
        return;
    if (len > capacity - 1)
        len = capacity - 1;
    std::memcpy(destination, begin, len);
    destination[len] = '\0';
}

const char* find(const char* hay, long hayLen, const char* needle, size_t needleLen)
{
    if (hayLen < 0)
        return nullptr;
    return static_cast<const char*>(memmem(hay, size_t(hayLen), needle, needleLen));
}

bool beginsDataBlock(const char* p, long n)
{
    // BEGIN_DATA is also the start of BEGIN_DATA_FORMAT, so the longer keyword has to be ruled
    // out.
    return CgatsStartsWith(p, n, "BEGIN_DATA") && !CgatsStartsWith(p, n, "BEGIN_DATA_FORMAT");
}

// Numbers of one line ("%f" separated by blanks, tabs or commas), at most max.
int readNumbers(const char* p, long n, float* out, int max)
{
    int count = 0;
    while (n > 0 && *p != '\r' && *p != '\n') {
        if (*p == ' ' || *p == '\t' || *p == ',') {
            ++p;
            --n;
            continue;
        }
        const char* start = p;
        while (n > 0 && *p != ' ' && *p != '\t' && *p != ',' && *p != '\r' && *p != '\n') {
            ++p;
            --n;
        }
        const char* b = start;
        if (b < p && *b == '+')
            ++b;
        double v = 0.0;
        const auto res = std::from_chars(b, p, v);
        // The first word that does not begin with a finite number ends the line: "0, 50 +100 x 7"
        // yields 0, 50 and 100. The plus is stepped over above because from_chars does not accept
        // it.
        if (res.ec != std::errc() || !std::isfinite(v))
            break;
        if (count < max)
            out[count++] = float(v);
    }
    return count;
}

} // namespace

bool StringExists(const char* path, const char* text)
{
    if (!text)
        return false;
    CgatsText t;
    if (LoadCgatsText(path, &t, true) != 0)
        return false;
    return find(t.data, t.size, text, std::strlen(text)) != nullptr;
}

// Takes the first occurrence of key anywhere, not just at a line start. The value begins right
// behind it, so a separator belongs in key: with key "ID " the text "ID 'A 7'" gives A 7. Without
// quotes the value ends at a tab or line feed.
int CollectTheString(const char* path, const char* key, char* destination,
                     size_t destinationSize)
{
    if (!key)
        return -1;
    CgatsText t;
    const int err = LoadCgatsText(path, &t, true);
    if (err != 0)
        return err;
    const size_t keyLen = std::strlen(key);
    const char* at = find(t.data, t.size, key, keyLen);
    if (!at)
        return -1;
    const char* end = t.data + t.size;
    const char* p = at + keyLen;
    const bool quoted = p < end && *p == '\'';
    if (quoted)
        ++p;
    const char* v = p;
    while (p < end && *p != '\t' && *p != '\n' && !(quoted && *p == '\''))
        ++p;
    if (p >= end)
        return -1;   // the value runs to the end of the text
    copyCut(destination, destinationSize, v, size_t(p - v));
    return 0;
}

int CollectTheComment(const char* path, char* destination, size_t destinationSize)
{
    CgatsText t;
    const int err = LoadCgatsText(path, &t, true);
    if (err != 0)
        return err;
    const char* p = t.data;
    long n = t.size;
    while (n > 0 && !CgatsStartsWith(p, n, "BEGIN_COMMENT")) {
        if (GetNextLine(&p, &n))
            return -1;
    }
    if (n <= 0 || GetNextLine(&p, &n))
        return -1;
    // The comment is the one line after BEGIN_COMMENT. Its length runs to the start of the next
    // line, so the line ending is included and a following line has to exist.
    const char* line = p;
    if (GetNextLine(&p, &n))
        return -1;
    copyCut(destination, destinationSize, line, size_t(p - line));
    return 0;
}

int CollectTheHeader(const char* path, CD_refHdr* header)
{
    if (!header)
        return -1;
    CgatsText t;
    const int err = LoadCgatsText(path, &t, true);
    if (err != 0)
        return err;
    // Cleared only after a successful load, so a failed one leaves header as it was, and fields
    // that do not occur stay empty.
    std::memset(header, 0, sizeof(*header));
    copyCut(header->format, sizeof(header->format), t.data, size_t(t.size < 7 ? t.size : 7));
    struct Field {
        const char* key;
        char* value;
    } fields[] = {
        {"ORIGINATOR", header->originator}, {"DESCRIPTOR", header->descriptor},
        {"CREATED", header->created},       {"MANUFACTURER", header->manufacturer},
        {"PROD_DATE", header->prodDate},    {"SERIAL", header->serial},
        {"MATERIAL", header->material},
    };
    const char* p = t.data;
    long n = t.size;
    while (n > 0 && !beginsDataBlock(p, n)) {
        for (const Field& f : fields) {
            if (GetThisString(p, f.key, f.value, kRefHdrFieldSize))
                break;
        }
        if (GetNextLine(&p, &n))
            break;
    }
    return 0;
}

bool hasSpectrum(const char* path)
{
    // The blank or tab in front ties R_ and nm to the start of a word, so STDR_1 is no match.
    static const char* const kMarks[] = {"SPECTRAL_", " R_", " nm", "\tR_", "\tnm"};
    CgatsText t;
    if (LoadCgatsText(path, &t, true) != 0)
        return false;
    const char* p = t.data;
    long n = t.size;
    while (n > 0 && !beginsDataBlock(p, n)) {
        if (CgatsStartsWith(p, n, "BEGIN_DATA_FORMAT")) {
            if (GetNextLine(&p, &n))
                return false;
            // n counts to the end of the text, so the marks are sought in everything from here on,
            // not in one line.
            for (const char* mark : kMarks) {
                if (find(p, n, mark, std::strlen(mark)))
                    return true;
            }
            return false;
        }
        if (GetNextLine(&p, &n))
            break;
    }
    return false;
}

int CollectTheChannel(const char* path, int channel, char* destination, size_t destinationSize)
{
    CgatsText t;
    bool unopened = false;
    const int err = LoadCgatsText(path, &t, true, kChannelProbeBytes, &unopened);
    // An unopened file counts as success with destination untouched, while other load errors are
    // passed on.
    if (unopened)
        return 0;
    if (err != 0)
        return err;
    // channel counts from 0 while the keys count from 1: channel 0 looks for COLOR_CHANNEL_1.
    const std::string key = "COLOR_CHANNEL_" + std::to_string(static_cast<long long>(channel) + 1);
    const char* p = t.data;
    long n = t.size;
    while (n > 0) {
        char value[kCgatsValueSize];
        if (CgatsStartsWith(p, n, key.c_str()) &&
            GetThisString(p, key.c_str(), value, sizeof(value))) {
            copyCut(destination, destinationSize, value, std::strcspn(value, " \t"));
            return 0;
        }
        if (GetNextLine(&p, &n))
            break;
    }
    return -1;
}

int CollectTargetDims(const char* path, int* rows, int* columns)
{
    CgatsText t;
    bool unopened = false;
    const int err = LoadCgatsText(path, &t, true, 0, &unopened);
    if (unopened)
        return 0;
    if (err != 0)
        return err;
    // Skips the keyword by its length, 11 or 14, and then blanks. A value that does not parse
    // leaves *out unchanged without failing the call.
    auto readInt = [](const char* p, long n, size_t keyLen, int* out) {
        p += keyLen;
        n -= long(keyLen);
        while (n > 0 && (*p == ' ' || *p == '\t')) {
            ++p;
            --n;
        }
        const char* b = p;
        if (n > 0 && *b == '+') {
            ++b;
            --n;
        }
        int v = 0;
        if (n > 0 && std::from_chars(b, b + n, v).ec == std::errc() && out)
            *out = v;
    };
    const char* p = t.data;
    long n = t.size;
    bool haveRows = false;
    while (n > 0) {
        // NUMBER_COLUMNS counts only after NUMBER_ROWS. If none follows, the result is -1 although
        // *rows may already be written.
        if (!haveRows && CgatsStartsWith(p, n, "NUMBER_ROWS")) {
            readInt(p, n, 11, rows);
            haveRows = true;
        } else if (haveRows && CgatsStartsWith(p, n, "NUMBER_COLUMNS")) {
            readInt(p, n, 14, columns);
            return 0;
        }
        if (GetNextLine(&p, &n))
            break;
    }
    return -1;
}

// Reads three-line groups behind LINEARIZATION: a colour name, the x values, the y values. Curves
// are filled as they are met, so a later -1 leaves the earlier ones changed.
int CollectTheLin(const char* path, Curves* cyan, Curves* magenta, Curves* yellow,
                  Curves* black, bool wantBlack)
{
    CgatsText t;
    bool unopened = false;
    const int err = LoadCgatsText(path, &t, true, 0, &unopened);
    if (unopened)
        return 0;
    if (err != 0)
        return err;
    const char* p = t.data;
    long n = t.size;
    while (n > 0 && !CgatsStartsWith(p, n, "LINEARIZATION")) {
        if (GetNextLine(&p, &n))
            return 0;
    }
    if (n <= 0)
        return 0;
    struct Target {
        const char* name;
        Curves* curve;
        bool done;
    } targets[] = {{"CYAN", cyan, false}, {"MAGENTA", magenta, false},
                   {"YELLOW", yellow, false}, {"BLACK", black, false}};
    for (;;) {
        if (targets[0].done && targets[1].done && targets[2].done && (!wantBlack || targets[3].done))
            return 0;
        if (GetNextLine(&p, &n))
            return -1;
        // The data block ends the section and counts as success even if some curves were not
        // found.
        if (beginsDataBlock(p, n))
            return 0;
        Target* target = nullptr;
        for (Target& c : targets) {
            if (CgatsStartsWith(p, n, c.name))
                target = &c;
        }
        if (!target)
            return -1;
        float x[kMaxCurvePoints];
        float y[kMaxCurvePoints];
        if (GetNextLine(&p, &n))
            return -1;
        const int nx = readNumbers(p, n, x, kMaxCurvePoints);
        if (GetNextLine(&p, &n))
            return -1;
        const int ny = readNumbers(p, n, y, kMaxCurvePoints);
        // Points are pairs, so the shorter line decides: 5 x values and 4 y values give 4 points.
        const int count = nx < ny ? nx : ny;
        // A null curve still has its lines read and is marked done, which keeps the groups in
        // step.
        if (Curves* c = target->curve) {
            for (int k = 0; k < count; ++k) {
                c->mX[k] = x[k];
                c->mY[k] = y[k];
            }
            c->mNumPoints = short(count);
            c->mCompute();
        }
        target->done = true;
    }
}
