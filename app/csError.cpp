/*
 * Formats diagnostic messages into one static buffer and keeps each entry's level and two pointers
 * into that buffer in arrays sharing an index. The logging calls pass their arguments to logap,
 * which fixes up the input, echoes it if wanted, has store place the texts and then records the
 * entry. nextEntry and nextBufPosition say how much of the log is in use, so setting both back
 * empties it. Reading and printing accept only indexes below nextEntry.
 */
#include "csError.h"

#include <clocale>
#include <cstdio>
#include <cstring>

#include <locale.h>

// Indexed by level without a check, which holds because logap clamps a level before it echoes or
// stores it. There is no zero byte at the end, so this is not a string.
const char csError::levelChar[5] = { 'D', 'I', 'W', 'E', 'F' };
const char csError::badEntry[] = "internal error: bad entry requested!";
char csError::logBuffer[csError::kBufferBytes];
char* csError::nextBufPosition = csError::logBuffer;
int csError::level_[csError::kMaxEntries];
const char* csError::shortText_[csError::kMaxEntries];
const char* csError::longText_[csError::kMaxEntries];
unsigned csError::nextEntry = 0;
int csError::dumpLevel = 0;
bool csError::directOutput = false;

namespace {

// The last byte of the buffer is never written.
const unsigned kUsableBytes = csError::kBufferBytes - 1;

int clampLevel(int level)
{
    if (level < csError::eDebug)
        return csError::eDebug;
    return level > csError::eFatal ? csError::eFatal : level;
}

// Numbers in entries are written with a decimal point whatever the locale;
// made once, so that logging itself allocates nothing.
const locale_t kCNumbers = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));

// C numbers for the calling thread while it lives.
class CNumbers
{
public:
    // uselocale changes the calling thread only, so other threads keep their number format. If
    // newlocale failed, previous stays null and neither end of the scope changes anything.
    CNumbers() : previous(kCNumbers ? uselocale(kCNumbers) : static_cast<locale_t>(nullptr)) {}
    ~CNumbers()
    {
        if (previous)
            uselocale(previous);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t previous;
};

} // namespace

void csError::log(int level, const char* shortText, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    logap(level, shortText, format, ap);
    va_end(ap);
}

// Writes both texts from nextBufPosition, each cut to the space left and
// ended by a zero byte; false when either did not fit whole.
bool csError::store(const char* shortText, const char* format, va_list ap, char** shortPos, char** longPos)
{
    char* const end = logBuffer + kUsableBytes;
    char* pos = nextBufPosition;
    size_t space = static_cast<size_t>(end - pos);
    if (space == 0)
        return false;

    const size_t shortLength = std::strlen(shortText);
    // One byte is kept for the zero: with 10 bytes left, a text of 12 characters is cut to 9,
    // while one of 9 fits whole but leaves nothing for the long text.
    const size_t copied = shortLength < space ? shortLength : space - 1;
    std::memcpy(pos, shortText, copied);
    pos[copied] = '\0';
    *shortPos = pos;
    bool whole = copied == shortLength;
    pos += copied + 1;
    space -= copied + 1;

    // With no space left the long text is the never-written last byte: empty.
    *longPos = pos;
    if (space == 0) {
        nextBufPosition = pos;
        return false;
    }
    int needed;
    {
        const CNumbers numbers;
        needed = std::vsnprintf(pos, space, format, ap);
    }
    if (needed < 0) {
        pos[0] = '\0';
        nextBufPosition = pos + 1;
        return false;
    }
    // vsnprintf returns the full length without the zero byte: with 10 bytes of space and 10
    // characters needed, 9 are written and the result is false.
    const size_t written = static_cast<size_t>(needed) < space ? static_cast<size_t>(needed) : space - 1;
    nextBufPosition = pos + written + 1;
    return whole && static_cast<size_t>(needed) < space;
}

void csError::logap(int level, const char* shortText, const char* format, va_list ap)
{
    level = clampLevel(level);
    if (!shortText)
        shortText = "";
    if (!format)
        format = "";

    if (directOutput) {
        va_list echo;
        // Printing uses up a va_list, and ap may serve the echo, the first try and the second, so
        // each works on its own copy.
        va_copy(echo, ap);
        std::fprintf(stderr, "%c: '%s'\n", levelChar[level], shortText);
        {
            const CNumbers numbers;
            std::vfprintf(stderr, format, echo);
        }
        std::fputs("\n", stderr);
        va_end(echo);
    }

    char* shortPos = nullptr;
    char* longPos = nullptr;
    va_list first;
    va_copy(first, ap);
    const bool fitted = store(shortText, format, first, &shortPos, &longPos);
    va_end(first);
    if (!fitted) {
        // Start again from an empty log; a text too long even then stays cut.
        reset();
        va_list again;
        va_copy(again, ap);
        // The result can be ignored: an empty log has 99,999 bytes free, so both positions are set
        // even when a text is cut.
        store(shortText, format, again, &shortPos, &longPos);
        va_end(again);
    }

    level_[nextEntry] = level;
    shortText_[nextEntry] = shortPos;
    longText_[nextEntry] = longPos;
    ++nextEntry;
    // The entry that takes index 4999 empties the log and goes with it, so the next index is again
    // inside the arrays.
    if (nextEntry >= kMaxEntries)
        reset();
}

void csError::reset()
{
    // The bytes stay in place until later entries overwrite them, so a pointer got from shortText
    // or longText must not be used after a reset.
    nextEntry = 0;
    nextBufPosition = logBuffer;
}

void csError::emergencyDump() { reset(); }

unsigned csError::lastEntry() { return nextEntry == 0 ? 0 : nextEntry - 1; }

int csError::level(unsigned index) { return index < nextEntry ? level_[index] : 0; }

const char* csError::shortText(unsigned index) { return index < nextEntry ? shortText_[index] : badEntry; }

const char* csError::longText(unsigned index) { return index < nextEntry ? longText_[index] : badEntry; }

void csError::printEntry(std::ostream& out, unsigned index)
{
    if (index >= nextEntry || level_[index] < dumpLevel)
        return;
    out << levelChar[level_[index]] << " '" << shortText_[index] << "' " << longText_[index] << '\n';
}

void csError::printLastEntry(std::ostream& out)
{
    if (nextEntry > 0)
        printEntry(out, lastEntry());
}

void csError::dump(std::ostream& out)
{
    for (unsigned i = 0; i < nextEntry; ++i)
        printEntry(out, i);
}

// Variable arguments cannot be handed on to log, so this function and those below open their own
// list and call logap.
void logDebug(const char* shortText, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    csError::logap(csError::eDebug, shortText, format, ap);
    va_end(ap);
}

void logInfo(const char* shortText, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    csError::logap(csError::eInfo, shortText, format, ap);
    va_end(ap);
}

void logWarn(const char* shortText, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    csError::logap(csError::eWarning, shortText, format, ap);
    va_end(ap);
}

void logError(const char* shortText, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    csError::logap(csError::eError, shortText, format, ap);
    va_end(ap);
}

void logFatal(const char* shortText, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    csError::logap(csError::eFatal, shortText, format, ap);
    va_end(ap);
}
