/*
 * Holds one interleaved picture in a heap buffer and scales its exposure in place. setup() empties
 * the object, checks that the sizes fit, and records type and dimensions only once the buffer
 * exists, so type 0 means no pixels throughout. The factories hand out objects built that way or
 * by copying. autoExposure() chains the rest: it takes the peaks from extremeValues(), turns them
 * into factors and passes these to adjustExposure(), which picks the sample width by type.
 */
#include "RawImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace {

const unsigned int kNameSize = 64;

// Takes at most 63 characters, so the last byte keeps its zero from the clear and a longer name is
// cut. A null src leaves an empty name.
void copyName(char* dst, const char* src)
{
    std::memset(dst, 0, kNameSize);
    if (src)
        std::strncpy(dst, src, kNameSize - 1);
}

// Sample count and byte count of a buffer; false when either overflows size_t.
bool bufferBytes(unsigned int width, unsigned int height, unsigned int channels, unsigned int sampleBytes,
                 size_t* bytes)
{
    const size_t maxSize = std::numeric_limits<size_t>::max();
    size_t n = width;
    // Each product is tested by division before it is made, as an unsigned multiplication would
    // wrap unnoticed. With a 32-bit size_t, 65536 x 65536 fails here because 65536 > 4294967295 /
    // 65536 = 65535.
    if (height != 0 && n > maxSize / height)
        return false;
    n *= height;
    if (channels != 0 && n > maxSize / channels)
        return false;
    n *= channels;
    if (n > maxSize / sampleBytes)
        return false;
    *bytes = n * sampleBytes;
    return true;
}

// Multiplies the first count channels of each pixel and steps over the others. Adding 0.5 before
// the truncating cast rounds to nearest; the clamp precedes the cast because a double outside T's
// range has no defined conversion. For 8 bits and factor 1.5, 101 gives 152, while 200 gives
// 300.5, cut to 255.
template <typename T>
void scaleSamples(T* samples, size_t pixels, int channels, const double* factors, int count, double fullScale)
{
    for (size_t p = 0; p < pixels; ++p) {
        T* px = samples + p * static_cast<size_t>(channels);
        for (int c = 0; c < count; ++c) {
            double v = px[c] * factors[c] + 0.5;
            v = std::min(std::max(v, 0.0), fullScale);
            px[c] = static_cast<T>(v);
        }
    }
}

// Widens lo and hi in place, so the caller seeds them. Both need one entry for each channel of the
// image.
template <typename T>
void scanExtremes(const T* samples, size_t pixels, int channels, int* lo, int* hi)
{
    for (size_t p = 0; p < pixels; ++p) {
        const T* px = samples + p * static_cast<size_t>(channels);
        for (int c = 0; c < channels; ++c) {
            const int v = px[c];
            if (v < lo[c])
                lo[c] = v;
            if (v > hi[c])
                hi[c] = v;
        }
    }
}

} // namespace

RawImageIF* RawImageIF::create()
{
    return new RawImage();
}

RawImageIF* RawImageIF::create(unsigned int width, unsigned int height, uint16_t channels, uint16_t bits,
                               const char* make, const char* model, const char* uniqueModel,
                               unsigned int orgWidth, unsigned int orgHeight)
{
    RawImage* image = new RawImage();
    if (!image->setup(width, height, channels, bits, make, model, uniqueModel, orgWidth, orgHeight)) {
        delete image;
        return nullptr;
    }
    return image;
}

RawImageIF* RawImageIF::create(const RawImageIF& other)
{
    const RawImage* source = dynamic_cast<const RawImage*>(&other);
    if (!source)
        return nullptr;
    return new RawImage(*source);
}

RawImage::RawImage() = default;

RawImage::RawImage(const RawImage& other)
{
    // Names are copied ahead of the type test, so they reach the copy even when no pixels do.
    std::memcpy(_make, other._make, kNameSize);
    std::memcpy(_model, other._model, kNameSize);
    std::memcpy(_uniqueCameraModel, other._uniqueCameraModel, kNameSize);
    if (other._type == 0)
        return;
    const size_t size = other.bufferSize();
    _buffer = new (std::nothrow) uint8_t[size ? size : 1];
    if (!_buffer)
        return;
    if (size)
        std::memcpy(_buffer, other._buffer, size);
    // Set only after the buffer is filled: the early returns above leave the defaults, which
    // describe an empty image.
    _type = other._type;
    _orgWidth = other._orgWidth;
    _orgHeight = other._orgHeight;
    _width = other._width;
    _height = other._height;
    _channels = other._channels;
}

// The copy is made before this object changes, and the old buffer is freed with the parameter.
// Self-assignment works for the same reason.
RawImage& RawImage::operator=(RawImage other)
{
    swap(other);
    return *this;
}

RawImage::~RawImage()
{
    delete[] _buffer;
}

void RawImage::swap(RawImage& other) noexcept
{
    // A field added to the class needs a line here and in the copy constructor, or assignment
    // would lose it.
    std::swap(_buffer, other._buffer);
    std::swap(_type, other._type);
    std::swap(_orgWidth, other._orgWidth);
    std::swap(_orgHeight, other._orgHeight);
    std::swap(_width, other._width);
    std::swap(_height, other._height);
    std::swap(_channels, other._channels);
    std::swap(_make, other._make);
    std::swap(_model, other._model);
    std::swap(_uniqueCameraModel, other._uniqueCameraModel);
}

size_t RawImage::bufferSize() const
{
    if (_type == 0)
        return 0;
    size_t size = 0;
    bufferBytes(_width, _height, _channels, static_cast<unsigned int>(bytes()), &size);
    return size;
}

bool RawImage::setup(unsigned int width, unsigned int height, uint16_t channels, uint16_t bits,
                     const char* make, const char* model, const char* uniqueModel,
                     unsigned int orgWidth, unsigned int orgHeight)
{
    // Emptying first means that each failing return below leaves type 0. The names are set before
    // the checks and stay after a failure.
    destroy();
    copyName(_make, make);
    copyName(_model, model);
    copyName(_uniqueCameraModel, uniqueModel);

    unsigned int type = 0;
    unsigned int sampleBytes = 0;
    switch (bits) {
    case 8: type = 1; sampleBytes = 1; break;
    case 16: type = 2; sampleBytes = 2; break;
    case 32: type = 3; sampleBytes = 4; break;
    default: return false;
    }
    size_t size = 0;
    // Row arithmetic in scanLineSize() is int: keep a row within that range too.
    if (!bufferBytes(width, height, channels, sampleBytes, &size)
        || static_cast<size_t>(width) * channels * sampleBytes > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    // A size of 0 still allocates one byte, so an image that is set up has a non-null buffer even
    // without pixels.
    uint8_t* buffer = new (std::nothrow) uint8_t[size ? size : 1];
    if (!buffer)
        return false;

    _buffer = buffer;
    _type = type;
    _width = width;
    _height = height;
    _channels = channels;
    _orgWidth = orgWidth ? orgWidth : width;
    _orgHeight = orgHeight ? orgHeight : height;
    return true;
}

// Tells whether there was a buffer to free; the names are kept.
bool RawImage::destroy()
{
    if (_type == 0)
        return false;
    delete[] _buffer;
    _buffer = nullptr;
    _type = 0;
    _orgWidth = _orgHeight = _width = _height = 0;
    _channels = 0;
    return true;
}

// Copies a whole picture with no padding between rows: 10 x 5 pixels of three 16-bit channels take
// 60 * 5 = 300 bytes from data. The product is in size_t because only a single row is known to fit
// an int.
void RawImage::insert(const uint8_t* data)
{
    std::memcpy(_buffer, data, static_cast<size_t>(_height) * static_cast<size_t>(scanLineSize()));
}

void RawImage::insert(const uint16_t* data)
{
    insert(reinterpret_cast<const uint8_t*>(data));
}

void RawImage::insert(const float* data)
{
    insert(reinterpret_cast<const uint8_t*>(data));
}

const char* RawImage::getInfo() const
{
    static char info[256];
    std::snprintf(info, sizeof info, "image width=%d, height=%d, channels=%d, bits=%d\n", width(), height(),
                  channels(), bits());
    return info;
}

bool RawImage::extremeValues(int* minima, int* maxima, int count) const
{
    if (count < 0 || _channels < count)
        return false;
    const int nChannels = _channels;
    // All channels get a slot because the scan writes them all, even when count is smaller.
    // Without pixels the seeds come back as they are: minimum 65535, maximum 0.
    std::vector<int> lo(nChannels, 65535);
    std::vector<int> hi(nChannels, 0);
    const size_t pixels = static_cast<size_t>(_width) * _height;
    if (_type == 1)
        scanExtremes(_buffer, pixels, nChannels, lo.data(), hi.data());
    else if (_type == 2)
        scanExtremes(reinterpret_cast<const uint16_t*>(_buffer), pixels, nChannels, lo.data(), hi.data());
    for (int c = 0; c < count; ++c) {
        if (minima)
            minima[c] = lo[c];
        if (maxima)
            maxima[c] = hi[c];
    }
    return true;
}

bool RawImage::adjustExposure(const double* factors, int count)
{
    if (_type == 0 || count < 0 || _channels < count || (count > 0 && !factors))
        return false;
    const size_t pixels = static_cast<size_t>(_width) * _height;
    switch (_type) {
    case 1:
        scaleSamples(_buffer, pixels, _channels, factors, count, 255.0);
        break;
    case 2:
        scaleSamples(reinterpret_cast<uint16_t*>(_buffer), pixels, _channels, factors, count, 65535.0);
        break;
    // Floats are neither rounded nor clamped, so they may pass 1.0.
    default: {
        float* samples = reinterpret_cast<float*>(_buffer);
        for (size_t p = 0; p < pixels; ++p)
            for (int c = 0; c < count; ++c)
                samples[p * _channels + static_cast<size_t>(c)] *= static_cast<float>(factors[c]);
        break;
    }
    }
    return true;
}

bool RawImage::autoExposure(bool perChannel)
{
    if (_type == 0)
        return false;
    const int count = _channels;
    std::vector<int> maxima(count, 0);
    if (!extremeValues(nullptr, maxima.data(), count))
        return false;
    const double fullScale = _type == 1 ? 255.0 : _type == 2 ? 65535.0 : 1.0;
    std::vector<double> factors(count, 1.0);
    int largest = 0;
    for (int c = 0; c < count; ++c)
        largest = std::max(largest, maxima[c]);
    // A channel without any light cannot be scaled: it keeps factor 1.
    if (largest == 0)
        return false;
    for (int c = 0; c < count; ++c) {
        // One shared factor keeps the ratio between channels; separate ones bring each peak to
        // full scale. With 16-bit peaks of 13107 and 6553 the shared factor is 65535 / 13107 = 5,
        // giving 65535 and 32765.
        const int m = perChannel ? maxima[c] : largest;
        factors[c] = m > 0 ? fullScale / m : 1.0;
    }
    return adjustExposure(factors.data(), count);
}
