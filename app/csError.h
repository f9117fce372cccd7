#ifndef CSERROR_H
#define CSERROR_H

#include <cstdarg>
#include <ostream>

// A small in-memory log of diagnostic entries in fixed static storage:
// logging never allocates. Each entry has a level, a short text (where it
// comes from) and a printf-style long text. At most 4999 entries and 99,999
// bytes of text are held; when either runs out the log is emptied. No lock:
// callers on several threads must serialise their calls.
class csError
{
public:
    enum errorLevel { eDebug = 0, eInfo = 1, eWarning = 2, eError = 3, eFatal = 4 };

    static constexpr unsigned kMaxEntries = 5000;
    static constexpr unsigned kBufferBytes = 100000;

    // Adds an entry; a level outside 0-4 is taken as the nearest one.
    static void log(int level, const char* shortText, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static void logap(int level, const char* shortText, const char* format, va_list ap)
        __attribute__((format(printf, 3, 0)));

    // Both empty the log and print nothing.
    static void reset();
    static void emergencyDump();

    // The index of the last entry, 0 when empty.
    static unsigned lastEntry();
    // An entry's level (0 for a bad index) and texts ("internal error: bad
    // entry requested!" for a bad index).
    static int level(unsigned index);
    static const char* shortText(unsigned index);
    static const char* longText(unsigned index);

    // Print entries whose level is at least dumpLevel, as
    // "<letter> '<short text>' <long text>\n".
    static void printEntry(std::ostream& out, unsigned index);
    static void printLastEntry(std::ostream& out);
    static void dump(std::ostream& out);

    // The lowest level printed (0: all).
    static int dumpLevel;
    // Echo every new entry to standard error.
    static bool directOutput;

private:
    csError() = delete;
    static bool store(const char* shortText, const char* format, va_list ap, char** shortPos, char** longPos);

    static const char levelChar[5];
    static const char badEntry[];
    static char logBuffer[kBufferBytes];
    static char* nextBufPosition;
    static int level_[kMaxEntries];
    static const char* shortText_[kMaxEntries];
    static const char* longText_[kMaxEntries];
    static unsigned nextEntry;
};

void logDebug(const char* shortText, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logInfo(const char* shortText, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logWarn(const char* shortText, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logError(const char* shortText, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logFatal(const char* shortText, const char* format, ...) __attribute__((format(printf, 2, 3)));

#endif // CSERROR_H
