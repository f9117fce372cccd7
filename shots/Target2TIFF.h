// A chart text file of camera RGB values turned into a synthetic 16-bit chart
// shot, and the small TIFF helpers around it.
#ifndef TARGET2TIFF_H
#define TARGET2TIFF_H

#include <cstdint>

class Curves;
typedef struct tiff TIFF;

// Result codes besides 0 and the chart reader's own (-1 unreadable text, -108
// out of memory).
static const int kTarget2TIFFCannotCreate = -99;   // the TIFF cannot be created or written
static const int kTarget2TIFFNotRGB = -32765;      // the patch set is not RGB (or, older form, no known space)
static const int kTarget2TIFFBadLayout = -50;      // columns, rows or patch size unusable, nothing to draw
static const int kTarget2TIFFBadRange = -51;       // the data range is not a positive number
static const int kTarget2TIFFOutOfMemory = -108;

// Writes a 16-bit RGB LZW TIFF with one square of patchSize pixels per patch,
// columns wide, inside a 20-pixel black border. The TIFF appears at tiffPath
// only when it was written whole. 0, or one of the codes above.
int Target2TIFF(const char* textPath, const char* tiffPath, int columns, int rows, int patchSize);

// Older form: one 8-bit pixel per patch (RGB, CMY, CMYK or Lab), 39 columns
// unless the comment gives a count. 0, or one of the codes above.
int Target2TIFF(const char* textPath, const char* tiffPath);

// Null when the file cannot be opened. The caller closes with TIFF_DeInit.
TIFF* TIFF_Init_Read(const char* path);
TIFF* TIFF_Init_Write(const char* path);
void TIFF_DeInit(TIFF* tif);

// 0 with 'RGB ' or 'CMYK' in *space; -32765 with '????' for other photometrics.
int TIFF_Check(TIFF* tif, uint32_t* space);

// Copies an 8-bit RGB or CMYK TIFF through one 16-bit curve table per channel
// (the low byte of entry v replaces sample v). 0; -32765 other photometric;
// -32763 not 8 bits; -108 no memory; -1 a read or write failed or a curve is
// missing or shorter than 256 entries.
int TIFF_CopyWithCurves(TIFF* source, TIFF* target, Curves** curves);

#endif // TARGET2TIFF_H
