/*
 * Measures how fast CmsTransform::apply converts about a million pixels in one call, once from
 * 16-bit RGB to 16-bit Lab and once between two 8-bit RGB spaces. Profiles, transform and buffers
 * are prepared before the timed loop, so the figures leave out the cost of building or looking up
 * a transform.
 */
#include "CmsTransform.h"

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "CmsProfile.h"

namespace {

// 16-bit RGB to the Lab words of the layer, per megapixel, through the cache.
void BM_RgbToLab16(benchmark::State& state)
{
    const size_t pixels = size_t(state.range(0));
    std::unique_ptr<CmsProfile> srgb = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    std::unique_ptr<CmsProfile> lab = CmsProfile::makeLab(4, "Lab", std::string());
    std::shared_ptr<const CmsTransform> t = CmsTransform::cached(
        *srgb, *lab, CmsDeviceFormat(CmsSig('R', 'G', 'B', ' '), 2), CmsLabFormat(CmsEncoding::Lab16), 0,
        CmsQualityBest);
    std::vector<uint16_t> in(pixels * 3), out(pixels * 3);
    // Multiplying by a large odd constant scatters the samples over the 16-bit range, the same way
    // on each run: index 1 gives 0x9E37.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint16_t(i * 2654435761u >> 16);
    for (auto _ : state) {
        t->apply(in.data(), out.data(), pixels);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts pixels, not samples, so the reported rate is pixels per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
}
BENCHMARK(BM_RgbToLab16)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// 8-bit RGB to 8-bit RGB, the display path.
void BM_Rgb8ToRgb8(benchmark::State& state)
{
    const size_t pixels = size_t(state.range(0));
    std::unique_ptr<CmsProfile> adobe = CmsProfile::makeStandardRgb(CmsStandardRgb::AdobeRGB1998);
    std::unique_ptr<CmsProfile> srgb = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    const CmsFormat rgb8 = CmsDeviceFormat(CmsSig('R', 'G', 'B', ' '), 1);
    std::shared_ptr<const CmsTransform> t = CmsTransform::cached(*adobe, *srgb, rgb8, rgb8, 0, CmsQualityNormal);
    std::vector<uint8_t> in(pixels * 3), out(pixels * 3);
    // The same scatter, keeping bits 24 to 31: index 1 gives 0x9E.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8_t(i * 2654435761u >> 24);
    for (auto _ : state) {
        t->apply(in.data(), out.data(), pixels);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
}
BENCHMARK(BM_Rgb8ToRgb8)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace
