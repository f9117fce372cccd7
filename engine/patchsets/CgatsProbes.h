// Single-purpose probes of CGATS-like text files: each reads the file and
// fetches one thing without building a patch set. Destinations take their
// capacity and are never written past it (values are cut, always NUL-ended).
#ifndef OSTREL_ENGINE_CGATSPROBES_H
#define OSTREL_ENGINE_CGATSPROBES_H

#include <cstddef>

class Curves;

static const int kRefHdrFieldSize = 64;   // 63 characters and the NUL

// Header fields of a reference file.
struct CD_refHdr {
    char format[kRefHdrFieldSize];
    char originator[kRefHdrFieldSize];
    char descriptor[kRefHdrFieldSize];
    char created[kRefHdrFieldSize];
    char manufacturer[kRefHdrFieldSize];
    char prodDate[kRefHdrFieldSize];
    char serial[kRefHdrFieldSize];
    char material[kRefHdrFieldSize];
};

// True when text occurs in the file; false also when it cannot be read.
bool StringExists(const char* path, const char* text);

// The value after the first occurrence of key: a single-quoted value up to the
// next quote, tab or LF, else the text up to the next tab or LF. 0 found;
// -1 unreadable, not found, or the value runs to the end; -108 out of memory.
int CollectTheString(const char* path, const char* key, char* destination,
                     size_t destinationSize);

// The line after the first line that begins with "BEGIN_COMMENT", with its line
// end. 0 found; -1 unreadable, no such line, or no line follows it; -108.
int CollectTheComment(const char* path, char* destination, size_t destinationSize);

// The header keywords of a reference file. 0 read; -1 unreadable; -108.
int CollectTheHeader(const char* path, CD_refHdr* header);

// True when the data format names spectral columns.
bool hasSpectrum(const char* path);

// The first word of COLOR_CHANNEL_<channel + 1> within the first 5000 bytes.
// 0 found or the file cannot be opened; -1 not found or too short; -108.
int CollectTheChannel(const char* path, int channel, char* destination,
                      size_t destinationSize);

// NUMBER_ROWS and, after it, NUMBER_COLUMNS. 0 when the columns were read or the
// file cannot be opened; -1 otherwise; -108.
int CollectTargetDims(const char* path, int* rows, int* columns);

// Cyan, magenta, yellow (and with wantBlack black) curves of a LINEARIZATION
// block. 0 done, no block, or the file cannot be opened; -1 the text ends
// inside the block or a line there names no known curve; -108.
int CollectTheLin(const char* path, Curves* cyan, Curves* magenta, Curves* yellow,
                  Curves* black, bool wantBlack);

#endif // OSTREL_ENGINE_CGATSPROBES_H
