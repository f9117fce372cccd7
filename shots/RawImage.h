/*
 * Opens one heap buffer as bytes, 16-bit words or floats, through inline accessors that compute
 * addresses from the stored dimensions. The at8 and scanLine8 forms read bytes, the FP forms read
 * floats, and at, atto8 and scanLine read words. None of them compares itself with _type or
 * converts the buffer, so callers choose the family by type() or bits(). index() and rowBytes()
 * hold the layout the accessors share.
 */
#ifndef RAWIMAGE_H
#define RAWIMAGE_H

#include "RawImageIF.h"

class RawImage : public RawImageIF
{
public:
    RawImage();
    // A source that cannot be copied for lack of memory gives an empty copy.
    RawImage(const RawImage& other);
    RawImage& operator=(RawImage other);
    ~RawImage() override;

    void swap(RawImage& other) noexcept;

    bool setup(unsigned int width, unsigned int height, uint16_t channels, uint16_t bits,
               const char* make, const char* model, const char* uniqueModel,
               unsigned int orgWidth, unsigned int orgHeight) override;
    bool destroy() override;
    void insert(const uint8_t* data) override;
    void insert(const uint16_t* data) override;
    void insert(const float* data) override;

    // Here index counts samples from the start of the buffer, channels included, not pixels.
    int at8(size_t index) const override { return _buffer[index]; }
    int at(size_t index) const override { return reinterpret_cast<const uint16_t*>(_buffer)[index]; }
    float atFP(size_t index) const override { return reinterpret_cast<const float*>(_buffer)[index]; }

    const uint8_t* scanLine8(int row) const override { return _buffer + rowBytes(row); }
    uint8_t* scanLine8(int row) override { return _buffer + rowBytes(row); }
    const uint16_t* scanLine(int row) const override { return reinterpret_cast<const uint16_t*>(_buffer + rowBytes(row)); }
    uint16_t* scanLine(int row) override { return reinterpret_cast<uint16_t*>(_buffer + rowBytes(row)); }
    const float* scanLineFP(int row) const override { return reinterpret_cast<const float*>(_buffer + rowBytes(row)); }
    float* scanLineFP(int row) override { return reinterpret_cast<float*>(_buffer + rowBytes(row)); }

    int at8(int x, int y, int channel) const override { return _buffer[index(x, y) + channel]; }
    int at(int x, int y, int channel) const override { return at(x, y)[channel]; }
    float atFP(int x, int y, int channel) const override { return atFP(x, y)[channel]; }
    // Keeps the high byte of a 16-bit sample, which truncates: 0x80FF gives 128.
    int atto8(int x, int y, int channel) const override { return at(x, y)[channel] >> 8; }

    const uint8_t* at8(int x, int y) const override { return _buffer + index(x, y); }
    uint8_t* at8(int x, int y) override { return _buffer + index(x, y); }
    const uint16_t* at(int x, int y) const override { return reinterpret_cast<const uint16_t*>(_buffer) + index(x, y); }
    uint16_t* at(int x, int y) override { return reinterpret_cast<uint16_t*>(_buffer) + index(x, y); }
    const float* atFP(int x, int y) const override { return reinterpret_cast<const float*>(_buffer) + index(x, y); }
    float* atFP(int x, int y) override { return reinterpret_cast<float*>(_buffer) + index(x, y); }

    void set(int x, int y, int channel, uint8_t value) override { at8(x, y)[channel] = value; }
    void set(int x, int y, int channel, uint16_t value) override { at(x, y)[channel] = value; }
    void set(int x, int y, int channel, float value) override { atFP(x, y)[channel] = value; }

    const char* getInfo() const override;
    int type() const override { return static_cast<int>(_type); }
    int orgWidth() const override { return static_cast<int>(_orgWidth); }
    int orgHeight() const override { return static_cast<int>(_orgHeight); }
    int width() const override { return static_cast<int>(_width); }
    int height() const override { return static_cast<int>(_height); }
    int channels() const override { return _channels; }
    // An empty image also answers 8 bits and 1 byte; a type() of 0 is what tells it apart.
    int bits() const override { return _type == 3 ? 32 : _type == 2 ? 16 : 8; }
    int bytes() const override { return _type == 3 ? 4 : _type == 2 ? 2 : 1; }
    // The result fits an int because setup() refuses longer rows.
    int scanLineSize() const override { return static_cast<int>(_width * _channels * static_cast<unsigned int>(bytes())); }
    const char* make() const override { return _make; }
    const char* model() const override { return _model; }
    const char* uniqueCameraModel() const override { return _uniqueCameraModel; }

    bool autoExposure(bool perChannel) override;
    bool adjustExposure(const double* factors, int count) override;
    bool extremeValues(int* minima, int* maxima, int count) const override;

    // Byte count of the sample buffer (0 when empty).
    size_t bufferSize() const;

private:
    // Offset in samples, so it is added after the buffer is cast to the sample type. In an image
    // 10 wide with 3 channels, pixel (2, 1) starts at 3 * (2 + 10) = 36.
    size_t index(int x, int y) const
    {
        return static_cast<size_t>(_channels) * (static_cast<size_t>(x) + static_cast<size_t>(y) * _width);
    }
    // Offset in bytes, so it is added before the cast. With 16-bit samples, row 1 of that same
    // image starts at 1 * 10 * 3 * 2 = 60.
    size_t rowBytes(int row) const
    {
        return static_cast<size_t>(row) * _width * _channels * static_cast<size_t>(bytes());
    }

    // Owned by this object, and null exactly while _type is 0.
    uint8_t* _buffer = nullptr;
    // 0 is empty, 1 is 8-bit, 2 is 16-bit and 3 is float.
    unsigned int _type = 0;
    // The original size is only recorded; the buffer layout follows _width and _height.
    unsigned int _orgWidth = 0;
    unsigned int _orgHeight = 0;
    unsigned int _width = 0;
    unsigned int _height = 0;
    uint16_t _channels = 0;
    // The three name lengths must equal kNameSize in RawImage.cpp, which clears and copies that
    // many bytes.
    char _make[64] = {};
    char _model[64] = {};
    char _uniqueCameraModel[64] = {};
};

#endif
