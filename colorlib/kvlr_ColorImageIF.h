#ifndef KVLR_COLORIMAGEIF_H
#define KVLR_COLORIMAGEIF_H

#include <cstdint>

#include "kvlr_ColorProfileIF.h"
#include "kvlr_ColorWorldIF.h"

class QImage;
class kvlr_BezierLut;
class kvlr_Spline1;

// Image buffer with a colour space: 8- or 16-bit samples addressed through signed byte strides
// for rows, columns and channels. Factories return new objects the caller deletes; an image made
// over caller memory never frees that memory.
class kvlr_ColorImageIF
{
public:
    typedef kvlr_ColorProfileIF::eColorSpace eColorSpace;

    // Owns a fresh, uninitialised buffer of interleaved pixels; channel order backwards when reversed.
    static kvlr_ColorImageIF* createColorImage(int width, int height, eColorSpace space, int bits, int channels,
                                               int extraChannels, bool reversed);
    // Reads the pixels of a 32-bit QImage in place (R, G, B of each pixel word); no detach.
    static kvlr_ColorImageIF* createColorImage(QImage const& image, eColorSpace space);
    // Describes caller memory as interleaved pixels.
    static kvlr_ColorImageIF* createColorImage(void* data, int width, int height, eColorSpace space, int bits,
                                               int channels, int extraChannels, bool reversed);
    static kvlr_ColorImageIF* createColorImage(int width, int height, eColorSpace space, int bits, int channels,
                                               int64_t rowOffset, int64_t columnOffset, int64_t channelOffset);
    static kvlr_ColorImageIF* createColorImage(void* data, int width, int height, eColorSpace space, int bits,
                                               int channels, int64_t rowOffset, int64_t columnOffset,
                                               int64_t channelOffset);

    virtual ~kvlr_ColorImageIF() = default;

    // A new packed image matched from the attached profile into target (a copy of target
    // attached), owned by the caller; null without an attached profile or when matching fails.
    // A given white becomes the target's media white point for the match.
    kvlr_ColorImageIF* createMatched(kvlr_ColorProfileIF const& target, kvlr_ColorWorldIF::eRenderingIntent intent,
                                     kvlr_ColorimetryIF::xyzColor const* white) const;

    virtual const uint8_t* data(int row) const = 0;
    virtual uint8_t* data(int row) = 0;
    virtual const uint8_t* data(int row, int column, int channel) const = 0;
    virtual uint8_t* data(int row, int column, int channel) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual eColorSpace colorSpace() const = 0;
    virtual int bitsPerChannel() const = 0;
    virtual int bytesPerChannel() const = 0;
    virtual int bitsPerPixel() const = 0;
    virtual int bytesPerPixel() const = 0;
    virtual bool isByteEntry() const = 0;
    virtual bool isWordEntry() const = 0;
    virtual int channels() const = 0;
    virtual int64_t rowOffset() const = 0;
    virtual int64_t columnOffset() const = 0;
    virtual int64_t channelOffset() const = 0;
    virtual kvlr_ColorProfileIF* colorProfile() const = 0;
    // Attaches a copy of the profile (null detaches).
    virtual void setColorProfile(kvlr_ColorProfileIF const* profile) = 0;
    // Gains (three doubles) that balance the mean of channels 0 to 2 over the image or a part of it.
    virtual bool autoWhiteBalance(double* gains) const = 0;
    virtual bool autoWhiteBalance(double* gains, double left, double right, double top, double bottom) const = 0;
    virtual bool autoWhiteBalance(double* gains, int x0, int x1, int y0, int y1) const = 0;
    // TIFF CIELab to ICC Lab encoding and back, in place.
    virtual bool convertLab_CIE2ICC() = 0;
    virtual bool convertLab_ICC2CIE() = 0;
    virtual bool copyFrom(kvlr_ColorImageIF const* source) = 0;
    virtual bool copyFrom(kvlr_ColorImageIF const* source, int rows, int sourceRow, int destinationRow) = 0;
    virtual bool copyRowFrom(kvlr_ColorImageIF const* source, int sourceRow, int destinationRow) = 0;
    virtual bool applyNeutralizeAndGamma(double const* gains, kvlr_BezierLut const* lut, kvlr_Spline1 const* spline,
                                         double gamma, double scale) = 0;
};

#endif
