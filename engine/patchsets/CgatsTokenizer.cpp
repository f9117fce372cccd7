/*
 * Loads a whole text file into one NUL-ended buffer and steps through it. The stepping functions
 * advance a pointer and a remaining count together and return true once nothing is left.
 * GetThisString takes no count and stops at the NUL, so it depends on the terminator that the
 * loader adds.
 */
#include "CgatsTokenizer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "PlatformFiles.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Chart, reference and measurement texts are far smaller.
const uint64_t kMaxCgatsFileBytes = uint64_t(256) << 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool GetNextLine(const char** text, long* remaining)
{
    const char* p = *text;
    long n = *remaining;
    while (n > 0 && *p != '\r' && *p != '\n') {
        ++p;
        --n;
    }
    if (n > 0) {
        const char end = *p;
        ++p;
        --n;
        if (end == '\r') {
            // Each follower is optional but taken in this order, so "\r\n\r\n" and "\r\r\n" both
            // pass as one line end. A line ending in a lone LF takes just that character.
            static const char kFollowers[] = {'\n', '\r', '\n'};
            for (char c : kFollowers) {
                if (n > 0 && *p == c) {
                    ++p;
                    --n;
                }
            }
        }
        // Skipping the indentation lets callers compare keywords right at the returned position.
        while (n > 0 && isBlank(*p)) {
            ++p;
            --n;
        }
    }
    *text = p;
    *remaining = n;
    return n < 1;
}

bool GetThisString(const char* line, const char* keyword, char* destination,
                   size_t destinationSize)
{
    const size_t len = std::strlen(keyword);
    // Only the beginning is compared, and the one character after it is skipped whatever it is.
    // KEYWORD "SAMPLE_LOC" thus yields SAMPLE_LOC. Unquoted values end at a space or line end,
    // quoted ones may contain spaces.
    if (len == 0 || std::strncmp(line, keyword, len) != 0)
        return false;
    const char* p = line + len;
    if (*p != '\0')
        ++p;   // the separator after the keyword
    while (isBlank(*p))
        ++p;
    const char* begin = p;
    const char* end;
    if (*p == '"') {
        begin = ++p;
        while (*p != '\0' && *p != '"')
            ++p;
        end = p;
    } else {
        while (*p != '\0' && *p != ' ' && *p != '\r' && *p != '\n')
            ++p;
        end = p;
    }
    while (end > begin && isBlank(end[-1]))
        --end;
    if (destination && destinationSize > 0) {
        size_t count = size_t(end - begin);
        if (count > destinationSize - 1)
            count = destinationSize - 1;
        std::memcpy(destination, begin, count);
        destination[count] = '\0';
    }
    return true;
}

bool GetNextToken(const char** text, long* remaining)
{
    const char* p = *text;
    long n = *remaining;
    while (n > 0 && *p != '\t' && *p != '\n' && *p != '\r' && *p != ' ') {
        ++p;
        --n;
    }
    // Stops at a line end without crossing it, so callers can tell when a line has no more tokens.
    while (n > 0 && isBlank(*p)) {
        ++p;
        --n;
    }
    *text = p;
    *remaining = n;
    return n < 1;
}

bool SkipWhiteSpace(const char** text, long* remaining)
{
    const char* p = *text;
    long n = *remaining;
    while (n > 0 && isBlank(*p)) {
        ++p;
        --n;
    }
    *text = p;
    *remaining = n;
    return n < 1;
}

CgatsText::~CgatsText()
{
    std::free(data);
}

int LoadCgatsText(const char* path, CgatsText* text, bool allowEmpty, long maxBytes,
                  bool* unopened)
{
    bool dummy = false;
    bool& failedOpen = unopened ? *unopened : dummy;
    // Stays true until the size is known, so a caller can tell a file that could not be opened or
    // measured from one that was too short or failed while being read.
    failedOpen = true;
    if (!path || !text)
        return -1;
    std::unique_ptr<FILE, FileCloser> file(platform::openRegularFileStream(path, kMaxCgatsFileBytes));
    if (!file)
        return -1;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return -1;
    long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return -1;
    failedOpen = false;
    if (maxBytes > 0) {
        // With a limit, the file must hold at least that many bytes, and exactly that many are
        // read.
        if (size < maxBytes)
            return -1;
        size = maxBytes;
    }
    if (size == 0 && !allowEmpty)
        return -1;
    char* data = static_cast<char*>(std::malloc(size_t(size) + 1));
    if (!data)
        return -108;
    if (size > 0 && std::fread(data, 1, size_t(size), file.get()) != size_t(size)) {
        std::free(data);
        return -1;
    }
    data[size] = '\0';
    // The old buffer is released only after a full read, so a failure leaves the previous text
    // intact.
    std::free(text->data);
    text->data = data;
    text->size = size;
    return 0;
}

bool CgatsStartsWith(const char* p, long n, const char* word)
{
    const size_t len = std::strlen(word);
    // The length test comes first, so memcmp never reads past the remaining text.
    return n >= long(len) && std::memcmp(p, word, len) == 0;
}
