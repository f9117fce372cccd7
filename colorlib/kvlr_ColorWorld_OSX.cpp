/*
 * Runs colour values and images through platform transforms between two ICC profiles. Building a
 * world copies both profiles and asks for a transform between their own spaces; without one the
 * world is invalid. Value conversions encode records into 16-bit words, find a transform for the
 * two word formats, apply it and decode the result, while image conversion passes packed rows
 * through scratch buffers. Finding, applying and releasing a transform each lock the shared
 * non-recursive mutex for a short span, so none of these helpers may be called with it already
 * held.
 */
#include "kvlr_ColorWorld_OSX.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include <QMutexLocker>

#include "CmsProfile.h"
#include "CmsStatus.h"
#include "CmsTransform.h"
#include "kvlr_ColorImage.h"
#include "kvlr_ColorProfile_OSX.h"

// The platform world: both profiles as they were when the world was built, the intent and
// quality, and the transform between their own word formats (proof that the pair works).
// Transforms for other formats come from the platform's transform cache.
struct OpaqueCMWorldRef {
    // createWorldRef fills these fields by position, so their order must match its initializer
    // list.
    CmsProfile input;
    CmsProfile output;
    int intent;
    unsigned flags;
    // Set once while the world is being built and not changed afterwards, which lets transformFor
    // read it without the lock.
    std::shared_ptr<const CmsTransform> primary;
};

namespace {

typedef kvlr_ColorProfileIF::eColorSpace eColorSpace;

// Quality field of the concatenation: best.
const unsigned kWorldFlags = CmsQualityBest;

const int kIntentCount = 4;

// Bitmap layout codes: packing * 256 + space; 0x4000 marks 16-bit little-endian words.
const unsigned kLayout16 = 0x4000;
// One row serves two names of a space, space and alias, so eCS_5CLR and eCS_MCH5 give the same
// codes. A code of 0 means the depth has no layout, which makes rowFormat refuse 16-bit rows of 5
// to 8 channels.
struct LayoutRow {
    eColorSpace space;
    eColorSpace alias;
    unsigned code8;
    unsigned code16;
};
const LayoutRow kLayouts[] = {
    {kvlr_ColorProfileIF::eCS_RGB, kvlr_ColorProfileIF::eCS_RGB, 0x2101, 0x6901},
    {kvlr_ColorProfileIF::eCS_XYZ, kvlr_ColorProfileIF::eCS_XYZ, 0x2106, 0x6906},
    {kvlr_ColorProfileIF::eCS_Lab, kvlr_ColorProfileIF::eCS_Lab, 0x2108, 0x6908},
    {kvlr_ColorProfileIF::eCS_CMYK, kvlr_ColorProfileIF::eCS_CMYK, 0x0802, 0x6A02},
    {kvlr_ColorProfileIF::eCS_5CLR, kvlr_ColorProfileIF::eCS_MCH5, 0x2211, 0},
    {kvlr_ColorProfileIF::eCS_6CLR, kvlr_ColorProfileIF::eCS_MCH6, 0x2312, 0},
    {kvlr_ColorProfileIF::eCS_7CLR, kvlr_ColorProfileIF::eCS_MCH7, 0x2413, 0},
    {kvlr_ColorProfileIF::eCS_8CLR, kvlr_ColorProfileIF::eCS_MCH8, 0x2514, 0},
};

// The word format of a profile's own space: PCS encodings for Lab and XYZ.
CmsFormat wordFormat(uint32_t space)
{
    if (space == kvlr_ColorProfileIF::eCS_Lab)
        return CmsLabFormat(CmsEncoding::Lab16);
    if (space == kvlr_ColorProfileIF::eCS_XYZ)
        return CmsXyzFormat(CmsEncoding::Xyz16);
    return CmsDeviceFormat(space, 2);
}

// The platform format of a packed row of the given space and depth; false when the layout
// code names none or the platform has no such encoding (8-bit XYZ).
bool rowFormat(eColorSpace space, int bytesPerChannel, CmsFormat* format)
{
    if (kvlr_ColorWorld_OSX::convertColorSpace(space, bytesPerChannel) == 0)
        return false;
    if (space == kvlr_ColorProfileIF::eCS_Lab)
        *format = CmsLabFormat(bytesPerChannel == 1 ? CmsEncoding::Lab8 : CmsEncoding::Lab16);
    else if (space == kvlr_ColorProfileIF::eCS_XYZ) {
        // The layout table does hold an 8-bit code for XYZ, so the check above lets it through and
        // it has to be refused here.
        if (bytesPerChannel != 2)
            return false;
        *format = CmsXyzFormat(CmsEncoding::Xyz16);
    } else
        *format = CmsDeviceFormat(space, bytesPerChannel);
    // A format without channels counts as unsupported; it would also give the row buffers no size.
    return format->channels > 0;
}

// Values outside the encodable range are clamped into the word.
uint16_t toWord(double v)
{
    const double r = std::floor(v + 0.5);
    // Written as a negated comparison so that NaN also ends up as 0; casting NaN to an integer is
    // undefined. For example 32767.5 rounds to 32768, -3 gives 0 and 70000 gives 65535.
    if (!(r > 0.0))
        return 0;
    return r >= 65535.0 ? 65535 : static_cast<uint16_t>(r);
}

// Word encodings of the value records, one pixel per record.
template <typename T>
struct Encoding;

template <>
struct Encoding<kvlr_ColorimetryIF::rgbColor> {
    // Must equal the channel count of format(): convert sizes and steps its buffers by this
    // number, while the platform reads and writes them by the format.
    static const int channels = 3;
    static CmsFormat format() { return CmsDeviceFormat(kvlr_ColorProfileIF::eCS_RGB, 2); }
    static void encode(kvlr_ColorimetryIF::rgbColor const& v, uint16_t* w)
    {
        w[0] = toWord(v.r * 65535.0);
        w[1] = toWord(v.g * 65535.0);
        w[2] = toWord(v.b * 65535.0);
    }
    static void decode(uint16_t const* w, kvlr_ColorimetryIF::rgbColor& v)
    {
        v.r = w[0] / 65535.0;
        v.g = w[1] / 65535.0;
        v.b = w[2] / 65535.0;
    }
};

template <>
struct Encoding<kvlr_ColorimetryIF::cmykColor> {
    static const int channels = 4;
    static CmsFormat format() { return CmsDeviceFormat(kvlr_ColorProfileIF::eCS_CMYK, 2); }
    static void encode(kvlr_ColorimetryIF::cmykColor const& v, uint16_t* w)
    {
        w[0] = toWord(v.c * 65535.0);
        w[1] = toWord(v.m * 65535.0);
        w[2] = toWord(v.y * 65535.0);
        w[3] = toWord(v.k * 65535.0);
    }
    static void decode(uint16_t const* w, kvlr_ColorimetryIF::cmykColor& v)
    {
        v.c = w[0] / 65535.0;
        v.m = w[1] / 65535.0;
        v.y = w[2] / 65535.0;
        v.k = w[3] / 65535.0;
    }
};

template <>
struct Encoding<kvlr_ColorimetryIF::XYZColor> {
    static const int channels = 3;
    static CmsFormat format() { return CmsXyzFormat(CmsEncoding::Xyz16); }
    // 0..200 over the word range.
    static void encode(kvlr_ColorimetryIF::XYZColor const& v, uint16_t* w)
    {
        // Y = 100 gives 0.5 * 65535 = 32767.5, stored as 32768, which decodes to about 100.0015.
        // Values above 200 are clamped and do not survive the round trip.
        w[0] = toWord((v.X / 200.0) * 65535.0);
        w[1] = toWord((v.Y / 200.0) * 65535.0);
        w[2] = toWord((v.Z / 200.0) * 65535.0);
    }
    static void decode(uint16_t const* w, kvlr_ColorimetryIF::XYZColor& v)
    {
        v.X = (w[0] * 200.0) / 65535.0;
        v.Y = (w[1] * 200.0) / 65535.0;
        v.Z = (w[2] * 200.0) / 65535.0;
    }
};

template <>
struct Encoding<kvlr_ColorimetryIF::LabColor> {
    static const int channels = 3;
    static CmsFormat format() { return CmsLabFormat(CmsEncoding::Lab16); }
    // L 0..100 over the word range; a and b at 256 counts per unit around 32768.
    static void encode(kvlr_ColorimetryIF::LabColor const& v, uint16_t* w)
    {
        // L = 50 becomes 32768. For a and b, -128 becomes 0, 0 becomes 32768 and 127 becomes
        // 1.9921875 * 32768 = 65280, which decodes to exactly 127; 128 would be 65536 and is
        // clamped to 65535.
        w[0] = toWord((v.L / 100.0) * 65535.0);
        w[1] = toWord((v.a * 0.0078125 + 1.0) * 32768.0);
        w[2] = toWord((v.b * 0.0078125 + 1.0) * 32768.0);
    }
    static void decode(uint16_t const* w, kvlr_ColorimetryIF::LabColor& v)
    {
        v.L = (w[0] * 100.0) / 65535.0;
        v.a = ((w[1] - 32768.0) * 128.0) * (1.0 / 32768.0);
        v.b = ((w[2] - 32768.0) * 128.0) * (1.0 / 32768.0);
    }
};

// The transform between two formats of the world, built or found under the mutex.
std::shared_ptr<const CmsTransform> transformFor(OpaqueCMWorldRef const* world, CmsFormat const& in,
                                                 CmsFormat const& out)
{
    // When the wanted formats are those of the profiles' own spaces, the transform from
    // construction is shared without a lock or a cache lookup.
    if (world->primary && world->primary->inputFormat() == in && world->primary->outputFormat() == out)
        return world->primary;
    QMutexLocker lock(&kvlr_ColorWorld::sMutex);
    return CmsTransform::cached(world->input, world->output, in, out, world->intent, world->flags);
}

// Releases a transform reference under the mutex (the last one disposes of it).
void releaseTransform(std::shared_ptr<const CmsTransform>& t)
{
    // Left to its destructor, the caller's reference would be dropped outside the lock, and if it
    // were the last one the transform would be disposed of there.
    QMutexLocker lock(&kvlr_ColorWorld::sMutex);
    t.reset();
}

// Encodes all inputs, converts them with one platform call and decodes the outputs.
template <typename In, typename Out>
bool convert(OpaqueCMWorldRef const* world, In const* in, Out* out, int count)
{
    // An empty request counts as a failure here, whereas matchImage accepts an empty image.
    if (!world || count <= 0 || !in || !out)
        return false;
    const size_t n = static_cast<size_t>(count);
    std::unique_ptr<uint16_t[]> src(new (std::nothrow) uint16_t[n * Encoding<In>::channels]);
    std::unique_ptr<uint16_t[]> dst(new (std::nothrow) uint16_t[n * Encoding<Out>::channels]);
    if (!src || !dst)
        return false;
    // The whole input is encoded before any output is written, which is what allows in and out to
    // be the same array. Decoding waits for the platform's success, so a failure leaves out
    // untouched.
    for (size_t i = 0; i < n; ++i)
        Encoding<In>::encode(in[i], src.get() + i * Encoding<In>::channels);
    std::shared_ptr<const CmsTransform> t = transformFor(world, Encoding<In>::format(), Encoding<Out>::format());
    if (!t)
        return false;
    int status;
    {
        // transformFor has already given up the lock when it returns; taking it here while it was
        // still held would deadlock. The inner block ends before releaseTransform locks again for
        // the same reason.
        QMutexLocker lock(&kvlr_ColorWorld::sMutex);
        status = t->apply(src.get(), dst.get(), n);
    }
    releaseTransform(t);
    if (status != CmsOk)
        return false;
    for (size_t i = 0; i < n; ++i)
        Encoding<Out>::decode(dst.get() + i * Encoding<Out>::channels, out[i]);
    return true;
}

} // namespace

kvlr_ColorWorld_OSX::kvlr_ColorWorld_OSX(kvlr_ColorProfile_OSX const* input, kvlr_ColorProfile_OSX const* output,
                                         eRenderingIntent intent)
{
    if (!input || !output)
        return;
    if (!createWorldRef(m_world, input->profileRef(), output->profileRef(), convertRenderingIntent(intent)))
        m_world = nullptr;
}

kvlr_ColorWorld_OSX::~kvlr_ColorWorld_OSX()
{
    disposeWorldRef(m_world);
}

bool kvlr_ColorWorld_OSX::createWorldRef(OpaqueCMWorldRef*& handle, CmsProfile const* input,
                                         CmsProfile const* output, unsigned long intent)
{
    handle = nullptr;
    if (!input || !output)
        return false;
    // The profiles are copied by value, so the world does not depend on the caller's objects
    // afterwards. The intent is range-checked again because this function is public and can be
    // called without convertRenderingIntent.
    std::unique_ptr<OpaqueCMWorldRef> world(new (std::nothrow) OpaqueCMWorldRef{
        *input, *output, static_cast<int>(intent < kIntentCount ? intent : 0), kWorldFlags, nullptr});
    if (!world)
        return false;
    {
        QMutexLocker lock(&sMutex);
        world->primary = CmsTransform::cached(world->input, world->output, wordFormat(input->header().dataColorSpace),
                                              wordFormat(output->header().dataColorSpace), world->intent,
                                              world->flags);
    }
    if (!world->primary) {
        // The failed world is destroyed here under the lock; leaving it to the unique_ptr would
        // destroy it after the lock is gone.
        QMutexLocker lock(&sMutex);
        world.reset();
        return false;
    }
    handle = world.release();
    return true;
}

void kvlr_ColorWorld_OSX::disposeWorldRef(OpaqueCMWorldRef*& handle)
{
    QMutexLocker lock(&sMutex);
    // An invalid world arrives here with a null handle, which delete accepts.
    delete handle;
    handle = nullptr;
}

unsigned long kvlr_ColorWorld_OSX::convertRenderingIntent(eRenderingIntent intent)
{
    // Going through unsigned int turns a negative value into a large one, so a single comparison
    // covers both ends: -1 becomes 4294967295 and falls back to 0.
    const unsigned long v = static_cast<unsigned long>(static_cast<unsigned int>(intent));
    return v < kIntentCount ? v : 0;
}

unsigned int kvlr_ColorWorld_OSX::convertColorSpace(kvlr_ColorProfileIF::eColorSpace space, int bytesPerChannel)
{
    for (LayoutRow const& row : kLayouts) {
        if (row.space == space || row.alias == space) {
            if (bytesPerChannel == 1)
                return row.code8;
            if (bytesPerChannel == 2)
                return row.code16;
            return 0;
        }
    }
    return 0;
}

bool kvlr_ColorWorld_OSX::isValid() const
{
    return m_world != nullptr;
}

bool kvlr_ColorWorld_OSX::matchColors(rgbColor* rgb, int count) const
{
    return matchColors(rgb, rgb, count);
}

bool kvlr_ColorWorld_OSX::matchColors(rgbColor const* in, rgbColor* out, int count) const
{
    return convert(m_world, in, out, count);
}

bool kvlr_ColorWorld_OSX::matchColors(rgbColor const* in, XYZColor* out, int count) const
{
    return convert(m_world, in, out, count);
}

bool kvlr_ColorWorld_OSX::matchColors(XYZColor const* in, rgbColor* out, int count) const
{
    return convert(m_world, in, out, count);
}

bool kvlr_ColorWorld_OSX::matchColors(rgbColor const* in, LabColor* out, int count) const
{
    return convert(m_world, in, out, count);
}

bool kvlr_ColorWorld_OSX::matchColors(cmykColor const* in, LabColor* out, int count) const
{
    return convert(m_world, in, out, count);
}

bool kvlr_ColorWorld_OSX::matchColors(LabColor const* in, rgbColor* out, int count) const
{
    return convert(m_world, in, out, count);
}

bool kvlr_ColorWorld_OSX::matchColors(LabColor const* in, cmykColor* out, int count) const
{
    return convert(m_world, in, out, count);
}

bool kvlr_ColorWorld_OSX::matchImage(kvlr_ColorImageIF const& src, kvlr_ColorImageIF& dst) const
{
    if (!m_world || src.width() != dst.width() || src.height() != dst.height())
        return false;
    const int width = src.width();
    const int height = src.height();
    // Two images of equal but empty size count as converted, before their formats are looked at.
    if (height <= 0 || width <= 0)
        return true;
    const int srcBytes = src.bytesPerChannel();
    const int dstBytes = dst.bytesPerChannel();
    CmsFormat inFormat;
    CmsFormat outFormat;
    // No layout for the space or depth, or a channel count that is not the space's: the
    // platform cannot take the rows.
    if (!rowFormat(src.colorSpace(), srcBytes, &inFormat) || !rowFormat(dst.colorSpace(), dstBytes, &outFormat)
        || inFormat.channels != src.channels() || outFormat.channels != dst.channels())
        return false;

    const size_t w = static_cast<size_t>(width);
    // The buffers are declared before the images that wrap them, so the images are destroyed first
    // and never outlive their memory.
    std::unique_ptr<uint8_t[]> srcRow(new (std::nothrow) uint8_t[w * inFormat.bytesPerPixel()]);
    std::unique_ptr<uint8_t[]> dstRow(new (std::nothrow) uint8_t[w * outFormat.bytesPerPixel()]);
    if (!srcRow || !dstRow)
        return false;
    // Single-row images over the scratch buffers let copyRowFrom do the moving to and from the
    // caller's images. This relies on them using the buffers in place, since the transform reads
    // srcRow and writes dstRow directly.
    std::unique_ptr<kvlr_ColorImageIF> srcImage(kvlr_ColorImageIF::createColorImage(
        srcRow.get(), width, 1, src.colorSpace(), srcBytes * 8, src.channels(), 0, false));
    std::unique_ptr<kvlr_ColorImageIF> dstImage(kvlr_ColorImageIF::createColorImage(
        dstRow.get(), width, 1, dst.colorSpace(), dstBytes * 8, dst.channels(), 0, false));
    if (!srcImage || !dstImage)
        return false;

    std::shared_ptr<const CmsTransform> t = transformFor(m_world, inFormat, outFormat);
    if (!t)
        return false;
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        // Row y of the source goes to row 0 of the scratch image; after the transform, row 0 goes
        // back to row y of dst. The lock covers only the transform, so other threads can convert
        // between rows.
        ok = srcImage->copyRowFrom(&src, y, 0);
        if (!ok)
            break;
        {
            QMutexLocker lock(&sMutex);
            ok = t->apply(srcRow.get(), dstRow.get(), w) == CmsOk;
        }
        if (ok)
            ok = dst.copyRowFrom(dstImage.get(), 0, y);
    }
    // A failing row ends the loop through ok instead of returning, so the transform is released
    // under the lock in that case too.
    releaseTransform(t);
    return ok;
}
