// DNG camera profiles: the reader, then a few pixels converted through the profile.
#include <cstdint>
#include <cstring>
#include <memory>

#include <QByteArray>

#include "FuzzSupport.h"
#include "kvlr_ColorImageIF.h"
#include "kvlr_ColorProfileDCP.h"

namespace {

// Scene temperatures (kelvin) the conversion is tried at; 0 is none.
const double kTemperatures[] = { 0.0, 2856.0, 5003.0, 6504.0 };
// Camera values of the test pixels (16-bit), channel by channel.
const uint16_t kPixels[][3] = {
    { 0, 0, 0 }, { 65535, 65535, 65535 }, { 32768, 16384, 8192 }, { 1000, 40000, 65535 },
    { 65535, 0, 0 }, { 0, 65535, 0 }, { 0, 0, 65535 }, { 20000, 21000, 19000 },
};
// Must match the number of rows in kPixels, because the fill loop indexes the table up to it. A
// larger value would read past the table, a smaller one would leave rows out. It is also the width
// of the three images.
const int kPixelCount = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    std::unique_ptr<kvlr_ColorProfileDCP> profile(kvlr_ColorProfileDCP::createProfile(bytes));
    if (!profile)
        return 0;
    profile->description();
    profile->toneCurve().apply(0.5);

    typedef kvlr_ColorProfileIF P;
    // All three images are 8 by 1 with three channels, so one destination serves both the 16-bit
    // and the 8-bit source.
    std::unique_ptr<kvlr_ColorImageIF> src(kvlr_ColorImageIF::createColorImage(kPixelCount, 1, P::eCS_RGB, 16, 3, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> src8(kvlr_ColorImageIF::createColorImage(kPixelCount, 1, P::eCS_RGB, 8, 3, 0, false));
    std::unique_ptr<kvlr_ColorImageIF> dst(kvlr_ColorImageIF::createColorImage(kPixelCount, 1, P::eCS_XYZ, 16, 3, 0, false));
    if (!src || !src8 || !dst)
        return 0;
    for (int x = 0; x < kPixelCount; ++x) {
        for (int c = 0; c < 3; ++c) {
            const uint16_t v = kPixels[x][c];
            // The 16-bit value is copied as bytes, so the image memory is not accessed through a
            // uint16_t pointer. The 8-bit image takes the high byte: 40000 becomes 156.
            std::memcpy(src->data(0, x, c), &v, sizeof v);
            *src8->data(0, x, c) = static_cast<uint8_t>(v >> 8);
        }
    }
    const double neutral[3] = { 0.5, 1.0, 0.7 };
    for (double t : kTemperatures) {
        // The temperature is set before the weight, the matrices and the conversions are asked
        // for, so each pass asks for them under its own value. Both conversions write to the same
        // destination.
        profile->setTemperature(t);
        profile->getWeightFromTemperature();
        kvlr_ColorProfileDCP::Matrix3x3 m;
        profile->getCam2xyzOLD(m);
        profile->getColorMatrix(m);
        profile->getForwardMatrix(m);
        profile->getCam2xyz(neutral, m);
        profile->matchImage(*src, *dst, nullptr);
        profile->matchImage(*src8, *dst, nullptr);
    }
    return 0;
}
