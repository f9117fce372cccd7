// One entry of a hue or region colour-correction table (14 floats, hues in degrees).
#ifndef OSTREL_ENGINE_COLORCORRSTRUCT_H
#define OSTREL_ENGINE_COLORCORRSTRUCT_H

#include <cstdint>

static const int kMaxColorCorrEntries = 20;

struct ColorCorrStruct {
    float fromL;        // -1 in a hue entry
    float fromC;        // -1 in a hue entry
    float fromHue;
    float dL;
    float chromaScale;
    float toHue;
    float minL;
    float minC;
    float minHue;
    float maxL;
    float maxC;
    float maxHue;
    float power;
    float refChroma;
};

// A correction table: the entries and the count word that follows them (low
// 16 bits: hue entries from entry 0; high 16 bits: region entries from entry 6).
struct ColorCorrTable {
    ColorCorrStruct entries[kMaxColorCorrEntries];
    uint32_t countWord;
};

#endif // OSTREL_ENGINE_COLORCORRSTRUCT_H
