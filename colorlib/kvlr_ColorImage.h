/*
 * Describes an image as a base address plus signed byte steps, and leaves open whether the memory
 * is its own or the caller's. The constructors settle that ownership along with the steps, and the
 * accessors compute addresses from them without checking indices. The static offset functions need
 * no image, which lets the allocating constructor measure a layout before it has a buffer.
 */
#ifndef KVLR_COLORIMAGE_H
#define KVLR_COLORIMAGE_H

#include "kvlr_ColorImageIF.h"

class kvlr_ColorImage : public kvlr_ColorImageIF
{
public:
    // Allocating: the buffer covers every sample the strides reach (uninitialised).
    // A buffer that cannot be allocated leaves an image of width and height 0.
    kvlr_ColorImage(int width, int height, eColorSpace space, int bits, int channels, int64_t rowOffset,
                    int64_t columnOffset, int64_t channelOffset, int64_t trailingBytes = 0);
    // Borrowing: data is the address of sample (0, 0, 0).
    kvlr_ColorImage(void* data, int width, int height, eColorSpace space, int bits, int channels,
                    int64_t rowOffset, int64_t columnOffset, int64_t channelOffset);
    ~kvlr_ColorImage() override;
    // A copy would share _buffer and _profile, and both destructors would delete them.
    kvlr_ColorImage(kvlr_ColorImage const&) = delete;
    kvlr_ColorImage& operator=(kvlr_ColorImage const&) = delete;

    static int64_t offset(int row, int column, int channel, int64_t rowOffset, int64_t columnOffset,
                          int64_t channelOffset);
    // Byte distance from sample (0, 0, 0) to the start of the farthest sample; the bytes of that
    // sample come on top.
    static int64_t maxOffset(int width, int height, int channels, int64_t rowOffset, int64_t columnOffset,
                             int64_t channelOffset);
    static int64_t minOffset(int width, int height, int channels, int64_t rowOffset, int64_t columnOffset,
                             int64_t channelOffset);
    // Rounds up to whole bytes: 10 bits take 2.
    static int bytesForBits(int bits) { return (bits + 7) / 8; }

    // Address of channel 0 in column 0. With a reversed channel order, samples of the same pixel
    // lie below it.
    const uint8_t* data(int row) const override { return _data + row * _rowOffset; }
    uint8_t* data(int row) override { return _data + row * _rowOffset; }
    const uint8_t* data(int row, int column, int channel) const override
    {
        return _data + offset(row, column, channel, _rowOffset, _columnOffset, _channelOffset);
    }
    uint8_t* data(int row, int column, int channel) override
    {
        return _data + offset(row, column, channel, _rowOffset, _columnOffset, _channelOffset);
    }
    int width() const override { return _width; }
    int height() const override { return _height; }
    eColorSpace colorSpace() const override { return _colorSpace; }
    int bitsPerChannel() const override { return _bits; }
    int bytesPerChannel() const override { return bytesForBits(_bits); }
    int bitsPerPixel() const override { return _channels * _bits; }
    // Extra channels are not counted: 3 channels and 1 extra at 8 bits give 3 here but a
    // columnOffset() of 4. Step between pixels with columnOffset().
    int bytesPerPixel() const override { return _channels * bytesPerChannel(); }
    // A depth of 0 or above 16 is neither byte nor word, and the pixel operations refuse it.
    bool isByteEntry() const override { return _bits >= 1 && _bits <= 8; }
    bool isWordEntry() const override { return _bits >= 9 && _bits <= 16; }
    int channels() const override { return _channels; }
    int64_t rowOffset() const override { return _rowOffset; }
    int64_t columnOffset() const override { return _columnOffset; }
    int64_t channelOffset() const override { return _channelOffset; }
    // Still owned by the image; the pointer ends with the next setColorProfile() or with the
    // image.
    kvlr_ColorProfileIF* colorProfile() const override { return _profile; }
    void setColorProfile(kvlr_ColorProfileIF const* profile) override;
    bool autoWhiteBalance(double* gains) const override;
    bool autoWhiteBalance(double* gains, double left, double right, double top, double bottom) const override;
    // Pixel bounds, with x1 and y1 exclusive.
    bool autoWhiteBalance(double* gains, int x0, int x1, int y0, int y1) const override;
    bool convertLab_CIE2ICC() override;
    bool convertLab_ICC2CIE() override;
    bool copyFrom(kvlr_ColorImageIF const* source) override;
    bool copyFrom(kvlr_ColorImageIF const* source, int rows, int sourceRow, int destinationRow) override;
    bool copyRowFrom(kvlr_ColorImageIF const* source, int sourceRow, int destinationRow) override;
    bool applyNeutralizeAndGamma(double const* gains, kvlr_BezierLut const* lut, kvlr_Spline1 const* spline,
                                 double gamma, double scale) override;

private:
    // Set just when this image allocated its memory, so it decides what the destructor frees.
    uint8_t* _buffer = nullptr;
    // Address of sample (0, 0, 0), which lies inside _buffer when a step is negative.
    uint8_t* _data = nullptr;
    int _width = 0;
    int _height = 0;
    eColorSpace _colorSpace = kvlr_ColorProfileIF::eCS_None;
    int _bits = 0;
    int _channels = 0;
    int64_t _rowOffset = 0;
    int64_t _columnOffset = 0;
    int64_t _channelOffset = 0;
    // An owned copy, so the profile passed in may be destroyed afterwards.
    kvlr_ColorProfileIF* _profile = nullptr;
};

#endif
