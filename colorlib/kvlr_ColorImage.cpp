/*
 * Addresses pixels through signed byte steps for row, column and channel, so that interleaved,
 * reversed, planar and borrowed layouts share the same code. The factories turn a layout into
 * steps, and the constructors either allocate a buffer spanning them or adopt the caller's memory.
 * Copying, white balance, Lab conversion and tone adjustment then work on 8-bit or 16-bit samples
 * found through those steps. Matching to another profile builds a second image and lets a colour
 * matcher fill it from this one. White balance yields gains that the tone adjustment can take as
 * input.
 */
#include "kvlr_ColorImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <QImage>

#include "kvlr_BezierLut.h"
#include "kvlr_ColorMatchIF.h"
#include "kvlr_Spline1.h"

namespace {

// 16-bit ICC Lab (v2) puts L* 100 at 0xFF00; TIFF CIELab at 0xFFFF.
const double kLabCieToIcc = 65280.0 / 65535.0;
const double kLabIccToCie = 65535.0 / 65280.0;

// Words are read in the machine's byte order.
unsigned int readSample(const uint8_t* p, bool byteEntry)
{
    return byteEntry ? *p : *reinterpret_cast<const uint16_t*>(p);
}

// Keeps just the low 8 or 16 bits of v, so callers clamp or mask beforehand.
void writeSample(uint8_t* p, bool byteEntry, unsigned int v)
{
    if (byteEntry)
        *p = static_cast<uint8_t>(v);
    else
        *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(v);
}

// 2.5 gives 3. The argument must not be negative, because converting a negative double to unsigned
// is undefined.
unsigned int roundHalfUp(double v)
{
    return static_cast<unsigned int>(std::floor(v + 0.5));
}

// Calls f(sample pointer, channel) for every sample of every pixel.
template <typename F>
void forEachSample(kvlr_ColorImage* image, F f)
{
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            for (int c = 0; c < image->channels(); ++c)
                f(image->data(y, x, c), c);
}

// Signed counterpart of roundHalfUp(): image fractions may be negative, and -0.6 gives -1.
int roundToInt(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

// Channels up to which applyNeutralizeAndGamma keeps one table per channel.
const int kMaxTableChannels = 16;

// One row's first sample and its steps.
struct RowWalk {
    // Channel 0 of column 0, which is not the lowest address when a step is negative.
    uint8_t* first;
    // Steps are in bytes and may be negative.
    int64_t column;
    int64_t channel;
    int channels;
};

// Copying the bytes lets p have any alignment, which odd strides can produce.
template <typename T>
T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void store(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Copies one row between layouts; channels the source lacks become 0.
template <typename S, typename D>
void copyRow(RowWalk const& from, RowWalk const& to, int width, double scale)
{
    // The limit is that of the storage type, not of the bit depth.
    const double top = static_cast<double>(std::numeric_limits<D>::max());
    const uint8_t* s = from.first;
    uint8_t* d = to.first;
    // Equal depths need no arithmetic, so codes pass through unchanged.
    if (scale == 1.0) {
        for (int x = 0; x < width; ++x, s += from.column, d += to.column)
            for (int c = 0; c < to.channels; ++c)
                store<D>(d + c * to.channel, c < from.channels ? static_cast<D>(load<S>(s + c * from.channel)) : D(0));
        return;
    }
    for (int x = 0; x < width; ++x, s += from.column, d += to.column) {
        for (int c = 0; c < to.channels; ++c) {
            // Going from 3 to 4 channels fills the fourth with 0; going from 4 to 3 drops the
            // fourth. From 8 to 16 bits the scale is 257, so 128 becomes 32896, and the way back
            // gives 128 again.
            double v = c < from.channels ? load<S>(s + c * from.channel) : 0;
            if (scale != 1.0)
                v = std::min(std::floor(v * scale + 0.5), top);
            store<D>(d + c * to.channel, static_cast<D>(v));
        }
    }
}

// Replaces every sample of a row by its channel's table entry.
template <typename T>
void mapRow(RowWalk const& row, int width, uint16_t const* tables, size_t codes)
{
    uint8_t* p = row.first;
    for (int x = 0; x < width; ++x, p += row.column) {
        for (int c = 0; c < row.channels; ++c) {
            uint8_t* sample = p + c * row.channel;
            // A 10-bit image has 1024 codes, so a stray word of 2000 uses entry 1023 instead of
            // reading past its channel's table.
            const size_t code = std::min<size_t>(load<T>(sample), codes - 1);
            // Tables lie one after another: with 256 codes, channel 2 starts at entry 512.
            store<T>(sample, static_cast<T>(tables[static_cast<size_t>(c) * codes + code]));
        }
    }
}

} // namespace

kvlr_ColorImageIF* kvlr_ColorImageIF::createColorImage(int width, int height, eColorSpace space, int bits,
                                                       int channels, int extraChannels, bool reversed)
{
    const int64_t bpc = kvlr_ColorImage::bytesForBits(bits);
    // With 3 channels, 1 extra and 16 bits, a column step is 8 bytes, and a row of 100 pixels is
    // 800.
    const int64_t column = (channels + extraChannels) * bpc;
    // The last pixel's extra channels are part of the buffer too.
    const int64_t trailing = extraChannels > 0 ? extraChannels * bpc : 0;
    // A reversed layout steps backwards from channel 0, so channel 0 is the highest colour sample
    // of its pixel. The constructor shifts its origin to make room for the negative step.
    return new kvlr_ColorImage(width, height, space, bits, channels, width * column, column,
                               reversed ? -bpc : bpc, trailing);
}

kvlr_ColorImageIF* kvlr_ColorImageIF::createColorImage(QImage const& image, eColorSpace space)
{
    // The strides assume four bytes per pixel; any other depth would reach past the pixels.
    if (image.depth() != 32)
        return nullptr;
    // constBits() does not detach, so the wrapper works on the QImage's own pixels, which must
    // outlive it.
    uint8_t* first = const_cast<uint8_t*>(image.constBits());
    // On a little-endian machine a 32-bit pixel lies in memory as blue, green, red, alpha.
    // Starting at byte 2 and stepping by -1 therefore gives red, green, blue, with alpha left out.
    // Four-byte pixels need no padding at the row end, hence the row step of 4 * width.
    return new kvlr_ColorImage(first ? first + 2 : nullptr, image.width(), image.height(), space, 8, 3,
                               4 * static_cast<int64_t>(image.width()), 4, -1);
}

kvlr_ColorImageIF* kvlr_ColorImageIF::createColorImage(void* data, int width, int height, eColorSpace space,
                                                       int bits, int channels, int extraChannels, bool reversed)
{
    const int64_t bpc = kvlr_ColorImage::bytesForBits(bits);
    const int64_t column = (channels + extraChannels) * bpc;
    // With reversed set, data must point at channel 0 of the first pixel, which is its last colour
    // sample in memory: byte 2 for 8-bit samples stored as blue, green, red.
    return new kvlr_ColorImage(data, width, height, space, bits, channels, width * column, column,
                               reversed ? -bpc : bpc);
}

kvlr_ColorImageIF* kvlr_ColorImageIF::createColorImage(int width, int height, eColorSpace space, int bits,
                                                       int channels, int64_t rowOffset, int64_t columnOffset,
                                                       int64_t channelOffset)
{
    // Steps are taken as given, so rows can run bottom up with a negative rowOffset, or planes can
    // follow one another with a channelOffset of a whole plane.
    return new kvlr_ColorImage(width, height, space, bits, channels, rowOffset, columnOffset, channelOffset);
}

kvlr_ColorImageIF* kvlr_ColorImageIF::createColorImage(void* data, int width, int height, eColorSpace space,
                                                       int bits, int channels, int64_t rowOffset,
                                                       int64_t columnOffset, int64_t channelOffset)
{
    return new kvlr_ColorImage(data, width, height, space, bits, channels, rowOffset, columnOffset, channelOffset);
}

kvlr_ColorImageIF* kvlr_ColorImageIF::createMatched(kvlr_ColorProfileIF const& target,
                                                    kvlr_ColorWorldIF::eRenderingIntent intent,
                                                    kvlr_ColorimetryIF::xyzColor const* white) const
{
    // Matching needs a source profile; without one there is no result.
    kvlr_ColorProfileIF const* source = colorProfile();
    if (!source)
        return nullptr;
    std::unique_ptr<kvlr_ColorMatchIF> match(kvlr_ColorMatchIF::createColorMatch(*source, target, intent));
    if (!match)
        return nullptr;
    // The white point has to be in place before matchImage() runs.
    if (white)
        match->setOutputXYZTag(kvlr_ColorProfileIF::eTag_wtpt, *white);
    // Space and channel count come from the target, while the depth stays that of this image. A
    // four-channel target at 8 bits and 100 pixels per row gives a row step of 400.
    const eColorSpace space = target.dataColorSpace();
    const int channels = kvlr_ColorProfileIF::colorChannelsFromSpace(space);
    const int bits = bitsPerChannel();
    const int64_t bpc = kvlr_ColorImage::bytesForBits(bits);
    std::unique_ptr<kvlr_ColorImageIF> image(createColorImage(width(), height(), space, bits, channels,
                                                              width() * channels * bpc, channels * bpc, bpc));
    // A failed allocation shows up as a 0 by 0 image, which the size comparison catches before any
    // pixel is written.
    if (!image || image->width() != width() || image->height() != height()
        || !match->matchImage(*this, *image, nullptr))
        return nullptr;
    image->setColorProfile(&target);
    // The caller owns the returned image.
    return image.release();
}

kvlr_ColorImage::kvlr_ColorImage(int width, int height, eColorSpace space, int bits, int channels,
                                 int64_t rowOffset, int64_t columnOffset, int64_t channelOffset,
                                 int64_t trailingBytes)
    : _width(width)
    , _height(height)
    , _colorSpace(space)
    , _bits(bits)
    , _channels(channels)
    , _rowOffset(rowOffset)
    , _columnOffset(columnOffset)
    , _channelOffset(channelOffset)
{
    const int64_t lo = minOffset(width, height, channels, rowOffset, columnOffset, channelOffset);
    const int64_t hi = maxOffset(width, height, channels, rowOffset, columnOffset, channelOffset);
    // Without pixels nothing is allocated and _data stays null.
    if (width < 1 || height < 1)
        return;
    // hi is where the last sample starts, so its own bytes are added. For 2 by 1 pixels with 3
    // channels and 1 extra at 8 bits, hi is 6 and lo is 0: 6 + 1 + 1 trailing makes 8 bytes.
    const int64_t size = hi - lo + bytesForBits(bits) + trailingBytes;
    if (size <= 0)
        return;
    if (static_cast<uint64_t>(size) > std::numeric_limits<size_t>::max()
        || !(_buffer = new (std::nothrow) uint8_t[static_cast<size_t>(size)])) {
        // Loops over the image then run zero times instead of touching a null buffer.
        _width = _height = 0;
        return;
    }
    // Puts the lowest reachable sample at _buffer[0]. Reversed 8-bit RGB has lo = -2, so sample
    // (0, 0, 0) lands on byte 2.
    _data = _buffer - lo;
}

kvlr_ColorImage::kvlr_ColorImage(void* data, int width, int height, eColorSpace space, int bits, int channels,
                                 int64_t rowOffset, int64_t columnOffset, int64_t channelOffset)
    : _data(static_cast<uint8_t*>(data))
    , _width(width)
    , _height(height)
    , _colorSpace(space)
    , _bits(bits)
    , _channels(channels)
    , _rowOffset(rowOffset)
    , _columnOffset(columnOffset)
    , _channelOffset(channelOffset)
{
}

kvlr_ColorImage::~kvlr_ColorImage()
{
    // Null for borrowed memory, where deleting does nothing; _data itself is not freed.
    delete[] _buffer;
    delete _profile;
}

int64_t kvlr_ColorImage::offset(int row, int column, int channel, int64_t rowOffset, int64_t columnOffset,
                                int64_t channelOffset)
{
    return row * rowOffset + column * columnOffset + channel * channelOffset;
}

int64_t kvlr_ColorImage::maxOffset(int width, int height, int channels, int64_t rowOffset, int64_t columnOffset,
                                   int64_t channelOffset)
{
    if (width < 1 || height < 1)
        return 0;
    const int64_t lastChannel = std::max(channels - 1, 0);
    // The axes are independent, so the farthest sample is the sum of each axis's larger end: 0 for
    // a negative step, the last index times the step otherwise.
    return std::max<int64_t>(0, (height - 1) * rowOffset) + std::max<int64_t>(0, (width - 1) * columnOffset)
           + std::max<int64_t>(0, lastChannel * channelOffset);
}

int64_t kvlr_ColorImage::minOffset(int width, int height, int channels, int64_t rowOffset, int64_t columnOffset,
                                   int64_t channelOffset)
{
    if (width < 1 || height < 1)
        return 0;
    const int64_t lastChannel = std::max(channels - 1, 0);
    // With 3 rows and a row step of -8, the row term is -16 here and 0 in maxOffset().
    return std::min<int64_t>(0, (height - 1) * rowOffset) + std::min<int64_t>(0, (width - 1) * columnOffset)
           + std::min<int64_t>(0, lastChannel * channelOffset);
}

void kvlr_ColorImage::setColorProfile(kvlr_ColorProfileIF const* profile)
{
    // The copy is made before the old profile is deleted, so passing this image's own profile
    // works. Null removes the profile.
    kvlr_ColorProfileIF* copy = profile ? kvlr_ColorProfileIF::createProfile(*profile) : nullptr;
    delete _profile;
    _profile = copy;
}

bool kvlr_ColorImage::autoWhiteBalance(double* gains) const
{
    // The decimal points matter: integer arguments would select the overload that takes a pixel
    // rectangle.
    return autoWhiteBalance(gains, 0.0, 1.0, 0.0, 1.0);
}

bool kvlr_ColorImage::autoWhiteBalance(double* gains, double left, double right, double top, double bottom) const
{
    // A fraction of 0.25 at width 101 gives 25.25, so column 25. Neighbouring regions that share a
    // fraction meet without gap or overlap, because the end is exclusive.
    return autoWhiteBalance(gains, roundToInt(left * _width), roundToInt(right * _width), roundToInt(top * _height),
                            roundToInt(bottom * _height));
}

bool kvlr_ColorImage::autoWhiteBalance(double* gains, int x0, int x1, int y0, int y1) const
{
    if (!gains || _colorSpace != kvlr_ColorProfileIF::eCS_RGB)
        return false;
    if (!isByteEntry() && !isWordEntry())
        return false;
    const bool byteEntry = isByteEntry();
    // The divisor is the same for the three channels and cancels out of the gains.
    const double full = byteEntry ? 255.0 : 65535.0;
    double sum[3] = { 0.0, 0.0, 0.0 };
    // The rectangle is clipped to the image; one lying outside leaves the sums at 0.
    const int xEnd = std::min(x1, _width);
    const int yEnd = std::min(y1, _height);
    for (int y = std::max(y0, 0); y < yEnd; ++y)
        for (int x = std::max(x0, 0); x < xEnd; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += readSample(data(y, x, c), byteEntry) / full;
    // Rejects an empty rectangle or a channel that is black throughout, which would divide by
    // zero. gains is left unwritten.
    if (!(sum[0] > 0.0 && sum[1] > 0.0 && sum[2] > 0.0))
        return false;
    // Gains bring the channels to a common average: sums of 2, 4 and 6 have the mean 4 and give 2,
    // 1 and about 0.67.
    const double mean = (sum[0] + sum[1] + sum[2]) / 3.0;
    for (int c = 0; c < 3; ++c)
        gains[c] = mean / sum[c];
    return true;
}

bool kvlr_ColorImage::convertLab_CIE2ICC()
{
    // The samples carry no mark of their encoding and _colorSpace is not changed, so the caller
    // must know which form it has. Converting twice shifts L* again at 16 bits and undoes the
    // shift of a* and b*.
    if (_channels < 3 || (!isByteEntry() && !isWordEntry()))
        return false;
    const bool byteEntry = isByteEntry();
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            uint8_t* l = data(y, x, 0);
            uint8_t* a = data(y, x, 1);
            uint8_t* b = data(y, x, 2);
            // Signed a* and b* become values offset by half the range. A stored byte of 255,
            // meaning -1, wraps to 127. L* needs no change at 8 bits, since both encodings put 100
            // at 255.
            if (byteEntry) {
                *a = static_cast<uint8_t>(*a + 128);
                *b = static_cast<uint8_t>(*b + 128);
            } else {
                writeSample(l, false, roundHalfUp(readSample(l, false) * kLabCieToIcc));
                // The mask does the wrapping: 0 becomes 0x8000 and 0xFFFF becomes 0x7FFF.
                writeSample(a, false, (readSample(a, false) + 32768u) & 0xFFFFu);
                writeSample(b, false, (readSample(b, false) + 32768u) & 0xFFFFu);
            }
        }
    }
    return true;
}

bool kvlr_ColorImage::convertLab_ICC2CIE()
{
    if (_channels < 3 || (!isByteEntry() && !isWordEntry()))
        return false;
    const bool byteEntry = isByteEntry();
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            uint8_t* l = data(y, x, 0);
            uint8_t* a = data(y, x, 1);
            uint8_t* b = data(y, x, 2);
            if (byteEntry) {
                *a = static_cast<uint8_t>(*a - 128);
                *b = static_cast<uint8_t>(*b - 128);
            } else {
                // Codes above 0xFF00 stand for L* over 100 and would overflow: 65535 scales to
                // 65791 and is held at 65535.
                writeSample(l, false, std::min(roundHalfUp(readSample(l, false) * kLabIccToCie), 65535u));
                // Adding half of 65536 equals subtracting it once masked, so this step matches the
                // one in the other direction.
                writeSample(a, false, (readSample(a, false) + 32768u) & 0xFFFFu);
                writeSample(b, false, (readSample(b, false) + 32768u) & 0xFFFFu);
            }
        }
    }
    return true;
}

bool kvlr_ColorImage::copyFrom(kvlr_ColorImageIF const* source)
{
    // Just the heights are compared here; copyRowFrom() rejects differing widths.
    if (!source || source->height() != _height)
        return false;
    return copyFrom(source, _height, 0, 0);
}

bool kvlr_ColorImage::copyFrom(kvlr_ColorImageIF const* source, int rows, int sourceRow, int destinationRow)
{
    // Stops at the first row that fails; rows copied before it stay changed. A count of zero or
    // less succeeds without copying.
    for (int i = 0; i < rows; ++i)
        if (!copyRowFrom(source, sourceRow + i, destinationRow + i))
            return false;
    return true;
}

bool kvlr_ColorImage::copyRowFrom(kvlr_ColorImageIF const* source, int sourceRow, int destinationRow)
{
    if (!source || sourceRow < 0 || sourceRow >= source->height() || destinationRow < 0
        || destinationRow >= _height || source->width() != _width)
        return false;
    const bool srcByte = source->isByteEntry();
    const bool dstByte = isByteEntry();
    if ((!srcByte && !source->isWordEntry()) || (!dstByte && !isWordEntry()))
        return false;
    // An image without columns has no buffer, so this returns before an address is formed.
    if (_width < 1)
        return true;
    const int srcBits = source->bitsPerChannel();
    // Maps full scale to full scale: 10 to 8 bits uses 255 / 1023, so 1023 becomes 255.
    const double scale = (srcBits == 0 || _bits == 0)
                             ? 1.0
                             : (std::ldexp(1.0, _bits) - 1.0) / (std::ldexp(1.0, srcBits) - 1.0);
    // The cast serves RowWalk, which is shared with writers; copyRow() just reads from this side.
    RowWalk from{ const_cast<uint8_t*>(source->data(sourceRow, 0, 0)), source->columnOffset(), source->channelOffset(),
                  source->channels() };
    RowWalk to{ data(destinationRow, 0, 0), _columnOffset, _channelOffset, _channels };
    // The template follows the storage width, while scale follows the bit depth: 10 to 16 bits
    // copies word to word with a factor of about 64.06.
    if (srcByte && dstByte)
        copyRow<uint8_t, uint8_t>(from, to, _width, scale);
    else if (srcByte)
        copyRow<uint8_t, uint16_t>(from, to, _width, scale);
    else if (dstByte)
        copyRow<uint16_t, uint8_t>(from, to, _width, scale);
    else
        copyRow<uint16_t, uint16_t>(from, to, _width, scale);
    return true;
}

bool kvlr_ColorImage::applyNeutralizeAndGamma(double const* gains, kvlr_BezierLut const* lut,
                                              kvlr_Spline1 const* spline, double gamma, double scale)
{
    if (!isByteEntry() && !isWordEntry())
        return false;
    if (_width < 1 || _height < 1 || _channels < 1)
        return true;
    const bool byteEntry = isByteEntry();
    const double max = std::ldexp(1.0, _bits) - 1.0;
    // A gamma of 2.2 gives the exponent 0.4545; zero or a negative gamma means no power step.
    const double p = gamma > 0.0 ? 1.0 / gamma : 1.0;
    // Runs in a fixed order: gain, one curve, scale. The table takes precedence over the spline,
    // and the spline over gamma. At 8 bits, code 64 with gain 2 and gamma 2 goes 0.251, 0.502,
    // 0.708 and is stored as 181.
    auto neutralize = [&](unsigned int code, int c) {
        double v = code / max;
        // gains needs an entry for each channel of the image, beyond the three that
        // autoWhiteBalance() fills if there are more.
        if (gains)
            v = std::min(v * gains[c], 1.0);
        if (lut)
            v = lut->apply(v);
        else if (spline)
            v = spline->apply(v, 1.0);
        else if (p != 1.0)
            v = std::pow(v, p);
        // A scale of 0 means no scaling, not black.
        if (scale != 0.0 && scale != 1.0)
            v = std::min(v * scale, 1.0);
        // A curve may leave 0..1: keep the stored value within the sample width.
        v = std::min(std::max(v, 0.0), 1.0);
        return roundHalfUp(v * max);
    };
    // Every sample's result depends only on its code and channel: with more pixels than
    // codes, one table per channel (a code above the sample width's maximum reads as the maximum).
    const size_t codes = static_cast<size_t>(max) + 1;
    const uint64_t pixels = static_cast<uint64_t>(_width) * static_cast<uint64_t>(_height);
    // At 8 bits tables pay off from 257 pixels; at 16 bits a 256 by 256 image has 65536 pixels, no
    // more than the codes, and takes the direct loop.
    if (pixels > codes && _channels <= kMaxTableChannels) {
        // At most 2 MiB for 16 channels of 16 bits. If the allocation fails, the direct loop below
        // does the work.
        std::unique_ptr<uint16_t[]> tables(new (std::nothrow) uint16_t[codes * static_cast<size_t>(_channels)]);
        if (tables) {
            for (int c = 0; c < _channels; ++c)
                for (size_t code = 0; code < codes; ++code)
                    tables[static_cast<size_t>(c) * codes + code] =
                        static_cast<uint16_t>(neutralize(static_cast<unsigned int>(code), c));
            for (int y = 0; y < _height; ++y) {
                RowWalk row{ data(y, 0, 0), _columnOffset, _channelOffset, _channels };
                if (byteEntry)
                    mapRow<uint8_t>(row, _width, tables.get(), codes);
                else
                    mapRow<uint16_t>(row, _width, tables.get(), codes);
            }
            return true;
        }
    }
    forEachSample(this, [&](uint8_t* sample, int c) {
        writeSample(sample, byteEntry, neutralize(readSample(sample, byteEntry), c));
    });
    return true;
}
