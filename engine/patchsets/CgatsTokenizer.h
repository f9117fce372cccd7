// Line tokenizer of the CGATS readers and the whole-file loader they share.
// A cursor walks a NUL-ended text together with the count of characters left.
#ifndef OSTREL_ENGINE_CGATSTOKENIZER_H
#define OSTREL_ENGINE_CGATSTOKENIZER_H

#include <cstddef>

// Capacity of a keyword value (255 characters and the NUL).
static const int kCgatsValueSize = 256;

// Moves to the first non-blank character of the next line. A CR line end also
// swallows one LF, CR and LF after it. True when the text is exhausted.
bool GetNextLine(const char** text, long* remaining);

// True when the line begins with the keyword (an empty keyword never matches).
// The value after it (quoted, or up to a blank or line end) goes to destination,
// cut to destinationSize - 1 characters and NUL-ended.
bool GetThisString(const char* line, const char* keyword, char* destination,
                   size_t destinationSize);

// Past the current token and the blanks and tabs after it. True when exhausted.
bool GetNextToken(const char** text, long* remaining);

// Past blanks and tabs. True when exhausted.
bool SkipWhiteSpace(const char** text, long* remaining);

// A whole file read into memory with one NUL byte appended. The loader returns
// 0, -1 when the file cannot be opened, sized or read (also when it is empty and
// allowEmpty is false) and -108 when there is no memory. maxBytes > 0 reads only
// that many bytes and fails with -1 on a shorter file. *unopened (when given)
// tells that the file could not be opened or positioned.
struct CgatsText {
    char* data = nullptr;
    long size = 0;
    CgatsText() = default;
    ~CgatsText();
    CgatsText(const CgatsText&) = delete;
    CgatsText& operator=(const CgatsText&) = delete;
};
int LoadCgatsText(const char* path, CgatsText* text, bool allowEmpty, long maxBytes = 0,
                  bool* unopened = nullptr);

// True when the text at p (n characters left) begins with word.
bool CgatsStartsWith(const char* p, long n, const char* word);

#endif // OSTREL_ENGINE_CGATSTOKENIZER_H
