// Reading a CGATS patch file (".cie", ".pix") into a patch set.
#ifndef OSTREL_ENGINE_CGATSREADER_H
#define OSTREL_ENGINE_CGATSREADER_H

class CollectData;

// Fills *set (constructed, empty) with one entry per data line. Returns 0;
// -1 when the file cannot be read, is empty, ends inside a column declaration
// or declares spectral columns without a usable wavelength range; -108 out of
// memory. The set is changed only on success. A path ending in ".CIEX" (any
// case) holds bit-inverted text.
int CollectTheData(const char* path, CollectData** set);

#endif // OSTREL_ENGINE_CGATSREADER_H
