#ifndef KVLR_COLORMATCHIF_H
#define KVLR_COLORMATCHIF_H

#include <QString>

#include "kvlr_ColorProfileIF.h"
#include "kvlr_ColorWorldIF.h"
#include "kvlr_ColorimetryIF.h"

class QImage;
class kvlr_ColorImageIF;

// Converts colours and images from an input profile (ICC or DCP) to an output ICC profile at
// a rendering intent. Conversions return false and write nothing on bad arguments, spaces that
// do not fit the operation, or when no colour world can be built.
class kvlr_ColorMatchIF
{
public:
    typedef kvlr_ColorWorldIF::eRenderingIntent eRenderingIntent;
    typedef kvlr_ColorimetryIF::rgbColor rgbColor;
    typedef kvlr_ColorimetryIF::XYZColor XYZColor;
    typedef kvlr_ColorimetryIF::xyzColor xyzColor;
    typedef kvlr_ColorimetryIF::LabColor LabColor;
    typedef kvlr_ColorimetryIF::cmykColor cmykColor;

    virtual ~kvlr_ColorMatchIF() = default;

    virtual bool matchColors(rgbColor* rgb, int count) const = 0;
    virtual bool matchColors(rgbColor const* in, rgbColor* out, int count) const = 0;
    // chad: XYZ relative to the RGB profile's own white; lumi: absolute luminance units.
    virtual bool matchColors(rgbColor const* in, XYZColor* out, int count, bool chad, bool lumi) const = 0;
    virtual bool matchColors(XYZColor const* in, rgbColor* out, int count, bool chad, bool lumi) const = 0;
    virtual bool matchColors(rgbColor const* in, LabColor* out, int count) const = 0;
    virtual bool matchColors(cmykColor const* in, LabColor* out, int count) const = 0;
    virtual bool matchColors(LabColor const* in, rgbColor* out, int count) const = 0;
    virtual bool matchColors(LabColor const* in, cmykColor* out, int count) const = 0;
    // 32-bit images of equal size, both 'RGB '; the destination is detached before it is
    // written and its fourth byte is kept. The same image may be passed twice.
    virtual bool matchImage(QImage const& src, QImage& dst) const = 0;
    // gains (three doubles or null) go to a DCP input only.
    virtual bool matchImage(kvlr_ColorImageIF const& src, kvlr_ColorImageIF& dst, double const* gains) const = 0;
    // A profile that cannot be made changes nothing.
    virtual void setInputProfile(QString const& path) = 0;
    virtual void setInputProfile(kvlr_ColorProfileIF const& profile) = 0;
    virtual void setOutputProfile(QString const& path) = 0;
    virtual void setOutputProfile(kvlr_ColorProfileIF const& profile) = 0;
    virtual void setRenderingIntent(eRenderingIntent intent) = 0;
    // Scene temperature of a DCP input (0.0 for ICC or no input profile).
    virtual double temperature() const = 0;
    virtual void setTemperature(double kelvin) = 0;
    // On the colour match's own profile copies.
    virtual bool getInputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor& xyz) const = 0;
    virtual bool setInputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor const& xyz) = 0;
    virtual bool getOutputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor& xyz) const = 0;
    virtual bool setOutputXYZTag(kvlr_ColorProfileIF::eTagID tag, xyzColor const& xyz) = 0;

    // New colour matches owned by the caller; never null. A profile that cannot be made
    // leaves that side empty.
    static kvlr_ColorMatchIF* createColorMatch();
    static kvlr_ColorMatchIF* createColorMatch(QString const& input, QString const& output, eRenderingIntent intent);
    static kvlr_ColorMatchIF* createColorMatch(QString const& input, kvlr_ColorProfileIF const& output,
                                               eRenderingIntent intent);
    static kvlr_ColorMatchIF* createColorMatch(kvlr_ColorProfileIF const& input, QString const& output,
                                               eRenderingIntent intent);
    static kvlr_ColorMatchIF* createColorMatch(kvlr_ColorProfileIF const& input, kvlr_ColorProfileIF const& output,
                                               eRenderingIntent intent);

    // Diagnostics printed to the debug output.
    static void test();
    static void testCMYK();
};

#endif // KVLR_COLORMATCHIF_H
