#ifndef KVLR_COLORWORLDIF_H
#define KVLR_COLORWORLDIF_H

#include "kvlr_ColorProfileIF.h"
#include "kvlr_ColorimetryIF.h"

class QMutex;
class kvlr_ColorImageIF;

// A ready-built transform from one ICC profile to another at one rendering intent.
// Conversions write nothing and return false when they fail; input and output may be the same array.
class kvlr_ColorWorldIF
{
public:
    // ICC numbering; any other value acts as perceptual when a world is built.
    enum eRenderingIntent {
        eRI_Perceptual = 0,
        eRI_RelativeColorimetric = 1,
        eRI_Saturation = 2,
        eRI_AbsoluteColorimetric = 3
    };

    typedef kvlr_ColorimetryIF::rgbColor rgbColor;
    typedef kvlr_ColorimetryIF::XYZColor XYZColor;
    typedef kvlr_ColorimetryIF::LabColor LabColor;
    typedef kvlr_ColorimetryIF::cmykColor cmykColor;

    virtual ~kvlr_ColorWorldIF() = default;

    virtual bool isValid() const = 0;
    virtual bool matchColors(rgbColor* rgb, int count) const = 0;
    virtual bool matchColors(rgbColor const* in, rgbColor* out, int count) const = 0;
    virtual bool matchColors(rgbColor const* in, XYZColor* out, int count) const = 0;
    virtual bool matchColors(XYZColor const* in, rgbColor* out, int count) const = 0;
    virtual bool matchColors(rgbColor const* in, LabColor* out, int count) const = 0;
    virtual bool matchColors(cmykColor const* in, LabColor* out, int count) const = 0;
    virtual bool matchColors(LabColor const* in, rgbColor* out, int count) const = 0;
    virtual bool matchColors(LabColor const* in, cmykColor* out, int count) const = 0;
    // Row by row; rows converted before a failing row stay written.
    virtual bool matchImage(kvlr_ColorImageIF const& src, kvlr_ColorImageIF& dst) const = 0;

    // A new world owned by the caller, or null when either side is no ICC profile or the pair fails.
    static kvlr_ColorWorldIF* createMatchWorld(kvlr_ColorProfileIF const* input, kvlr_ColorProfileIF const* output,
                                               eRenderingIntent intent);
    // The process-wide lock around every colour-world call into the platform; never null.
    static QMutex* mutex();
};

#endif // KVLR_COLORWORLDIF_H
