// Lightness-by-hue table of the gamut-boundary chroma of a polynomial model.
#ifndef OSTREL_ENGINE_GAMUTMAP_H
#define OSTREL_ENGINE_GAMUTMAP_H

// One cell: the colour where the chroma walk left the device range.
struct GamutMapEntry {
    float L;
    float hue;          // degrees
    float chroma;       // -1 when no boundary was recorded
    float R, G, B;      // device values at the boundary chroma
    float endR, endG, endB; // device values at the end of the walk
};

// lightnessCount x hueCount entries, row by row; entries are allocated with
// malloc and released with free by the model that holds the map.
struct GamutMAP {
    int lightnessCount;
    int reserved;
    int hueCount;
    GamutMapEntry* entries;
};

#endif // OSTREL_ENGINE_GAMUTMAP_H
