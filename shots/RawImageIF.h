#ifndef RAWIMAGEIF_H
#define RAWIMAGEIF_H

#include <cstddef>
#include <cstdint>

// Pixel store of a loaded shot: interleaved 8-bit, 16-bit or 32-bit float samples.
// Accessors do no range checks; the factories return objects the caller deletes.
class RawImageIF
{
public:
    static RawImageIF* create();
    // Null when the buffer cannot be allocated.
    static RawImageIF* create(unsigned int width, unsigned int height, uint16_t channels, uint16_t bits,
                              const char* make, const char* model, const char* uniqueModel,
                              unsigned int orgWidth, unsigned int orgHeight);
    // A deep copy of a RawImage, else null.
    static RawImageIF* create(const RawImageIF& other);

    virtual ~RawImageIF() = default;

    // False when the size does not fit or the buffer cannot be allocated; the image is then empty.
    virtual bool setup(unsigned int width, unsigned int height, uint16_t channels, uint16_t bits,
                       const char* make, const char* model, const char* uniqueModel,
                       unsigned int orgWidth, unsigned int orgHeight) = 0;
    virtual bool destroy() = 0;
    virtual void insert(const uint8_t* data) = 0;
    virtual void insert(const uint16_t* data) = 0;
    virtual void insert(const float* data) = 0;

    virtual int at8(size_t index) const = 0;
    virtual int at(size_t index) const = 0;
    virtual float atFP(size_t index) const = 0;

    virtual const uint8_t* scanLine8(int row) const = 0;
    virtual uint8_t* scanLine8(int row) = 0;
    virtual const uint16_t* scanLine(int row) const = 0;
    virtual uint16_t* scanLine(int row) = 0;
    virtual const float* scanLineFP(int row) const = 0;
    virtual float* scanLineFP(int row) = 0;

    virtual int at8(int x, int y, int channel) const = 0;
    virtual int at(int x, int y, int channel) const = 0;
    virtual float atFP(int x, int y, int channel) const = 0;
    virtual int atto8(int x, int y, int channel) const = 0;

    virtual const uint8_t* at8(int x, int y) const = 0;
    virtual uint8_t* at8(int x, int y) = 0;
    virtual const uint16_t* at(int x, int y) const = 0;
    virtual uint16_t* at(int x, int y) = 0;
    virtual const float* atFP(int x, int y) const = 0;
    virtual float* atFP(int x, int y) = 0;

    virtual void set(int x, int y, int channel, uint8_t value) = 0;
    virtual void set(int x, int y, int channel, uint16_t value) = 0;
    virtual void set(int x, int y, int channel, float value) = 0;

    // Text in a process-wide buffer that the next call overwrites.
    virtual const char* getInfo() const = 0;
    virtual int type() const = 0;
    virtual int orgWidth() const = 0;
    virtual int orgHeight() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int channels() const = 0;
    virtual int bits() const = 0;
    virtual int bytes() const = 0;
    virtual int scanLineSize() const = 0;
    virtual const char* make() const = 0;
    virtual const char* model() const = 0;
    virtual const char* uniqueCameraModel() const = 0;

    virtual bool autoExposure(bool perChannel) = 0;
    virtual bool adjustExposure(const double* factors, int count) = 0;
    virtual bool extremeValues(int* minima, int* maxima, int count) const = 0;
};

#endif
