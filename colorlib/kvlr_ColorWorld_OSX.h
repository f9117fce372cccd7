#ifndef KVLR_COLORWORLD_OSX_H
#define KVLR_COLORWORLD_OSX_H

#include "kvlr_ColorWorld.h"

class CmsProfile;
class kvlr_ColorProfile_OSX;
struct OpaqueCMWorldRef;

// Colour world over the platform colour management: the transforms between two ICC
// profiles at one intent. Values cross as 16-bit words; every platform call holds sMutex.
class kvlr_ColorWorld_OSX : public kvlr_ColorWorld
{
public:
    // Invalid when either profile is null or the platform refuses the pair. The world keeps
    // copies of the profiles' current bytes, never the objects.
    kvlr_ColorWorld_OSX(kvlr_ColorProfile_OSX const* input, kvlr_ColorProfile_OSX const* output,
                        eRenderingIntent intent);
    ~kvlr_ColorWorld_OSX() override;
    kvlr_ColorWorld_OSX(kvlr_ColorWorld_OSX const&) = delete;
    kvlr_ColorWorld_OSX& operator=(kvlr_ColorWorld_OSX const&) = delete;

    bool isValid() const override;
    bool matchColors(rgbColor* rgb, int count) const override;
    bool matchColors(rgbColor const* in, rgbColor* out, int count) const override;
    bool matchColors(rgbColor const* in, XYZColor* out, int count) const override;
    bool matchColors(XYZColor const* in, rgbColor* out, int count) const override;
    bool matchColors(rgbColor const* in, LabColor* out, int count) const override;
    bool matchColors(cmykColor const* in, LabColor* out, int count) const override;
    bool matchColors(LabColor const* in, rgbColor* out, int count) const override;
    bool matchColors(LabColor const* in, cmykColor* out, int count) const override;
    bool matchImage(kvlr_ColorImageIF const& src, kvlr_ColorImageIF& dst) const override;

    // Builds the platform world into handle (null on failure); true on success.
    static bool createWorldRef(OpaqueCMWorldRef*& handle, CmsProfile const* input, CmsProfile const* output,
                               unsigned long intent);
    // Disposes of the platform world under the mutex and nulls the handle.
    static void disposeWorldRef(OpaqueCMWorldRef*& handle);
    // The intent for 0..3, else 0.
    static unsigned long convertRenderingIntent(eRenderingIntent intent);
    // Bitmap layout code: packing * 256 + space, plus 0x4000 for 16-bit words; 0 names no layout.
    static unsigned int convertColorSpace(kvlr_ColorProfileIF::eColorSpace space, int bytesPerChannel);

private:
    OpaqueCMWorldRef* m_world = nullptr;
};

#endif // KVLR_COLORWORLD_OSX_H
