/*
 * Measures the throughput of three colour paths on images of about ten megapixels: matching a
 * QImage between ICC profiles, running a DCP camera profile, and applying gains with gamma.
 * Profiles, matches and buffers are set up before the timed loop, and a benchmark whose profiles
 * cannot be loaded is skipped with an error. Each one reports pixels as its items, so the rates
 * can be compared across image sizes.
 */
#include "kvlr_ColorMatch.h"

#include <cstring>
#include <memory>

#include <QImage>

#include <benchmark/benchmark.h>

#include "kvlr_ColorImage.h"
#include "kvlr_ColorProfileDCP.h"

namespace {

const char* const kAdobePath = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const char* const kSrgbPath = "/usr/share/color/icc/sRGB.icc";
const char* const kDcpPath = "/usr/share/rawtherapee/dcpprofiles/Canon EOS 40D.dcp";

void fill16(kvlr_ColorImageIF* img)
{
    for (int y = 0; y < img->height(); ++y)
        for (int x = 0; x < img->width(); ++x)
            for (int c = 0; c < img->channels(); ++c) {
                // The factors spread the values over the 16-bit range, and the mask wraps them.
                // The large step for c keeps the channels of one pixel apart.
                const uint16_t v = uint16_t((x * 37 + y * 101 + c * 7919) & 0xFFFF);
                std::memcpy(img->data(y, x, c), &v, 2);
            }
}

// A shot-sized QImage matched in place to the display profile (sRGB without a display).
void BM_MatchImageToDisplay(benchmark::State& state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    std::unique_ptr<kvlr_ColorProfileIF> in(kvlr_ColorProfileIF::createProfile(QString::fromLatin1(kAdobePath)));
    std::unique_ptr<kvlr_ColorProfileIF> display(kvlr_ColorProfileIF::createSysProfile());
    // A machine without a usable display profile still gets a result, with sRGB as the target.
    if (!display || !display->isValid())
        display.reset(kvlr_ColorProfileIF::createProfile(QString::fromLatin1(kSrgbPath)));
    if (!in || !display) {
        // SkipWithError does not leave the function, so the return is needed before the profiles
        // are used.
        state.SkipWithError("profiles missing");
        return;
    }
    std::unique_ptr<kvlr_ColorMatchIF> m(
        kvlr_ColorMatchIF::createColorMatch(*in, *display, kvlr_ColorWorldIF::eRI_RelativeColorimetric));
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF);
    }
    for (auto _ : state) {
        // Source and target are the same image, so each pass converts the result of the one
        // before.
        bool ok = m->matchImage(image, image);
        // Keeps the result in use, so that the compiler cannot drop it.
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
// Wall-clock time is reported, since CPU time of the calling thread would miss work done on other
// threads.
BENCHMARK(BM_MatchImageToDisplay)->Args({ 4000, 2667 })->Unit(benchmark::kMillisecond)->UseRealTime();

// Camera RGB to XYZ through a real DCP at 5000 K (rows over threads).
void BM_DcpPipeline(benchmark::State& state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    std::unique_ptr<kvlr_ColorProfileDCP> dcp(kvlr_ColorProfileDCP::createProfile(QString::fromLatin1(kDcpPath)));
    if (!dcp) {
        state.SkipWithError("DCP missing");
        return;
    }
    // Set once outside the loop, so choosing the temperature is not part of the measured time.
    dcp->setTemperature(5000);
    std::unique_ptr<kvlr_ColorImageIF> src(
        kvlr_ColorImageIF::createColorImage(w, h, kvlr_ColorProfileIF::eCS_RGB, 16, 3, 0, false));
    // A separate target keeps the source unchanged, and all passes see the same input.
    std::unique_ptr<kvlr_ColorImageIF> dst(
        kvlr_ColorImageIF::createColorImage(w, h, kvlr_ColorProfileIF::eCS_XYZ, 16, 3, 0, false));
    fill16(src.get());
    for (auto _ : state) {
        bool ok = dcp->matchImage(*src, *dst, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_DcpPipeline)->Args({ 3873, 2582 })->Unit(benchmark::kMillisecond)->UseRealTime();

// Gains and gamma over a 16-bit RGB image of 10 megapixels.
void BM_NeutralizeAndGamma(benchmark::State& state)
{
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    std::unique_ptr<kvlr_ColorImageIF> img(
        kvlr_ColorImageIF::createColorImage(w, h, kvlr_ColorProfileIF::eCS_RGB, int(state.range(2)), 3, 0, false));
    const double gains[3] = { 1.8, 1.0, 1.4 };
    for (auto _ : state) {
        // The operation overwrites its input, and repeated gains and gamma would drive the samples
        // towards full scale. The pattern is therefore restored for each pass with the clock
        // stopped.
        state.PauseTiming();
        fill16(img.get());
        state.ResumeTiming();
        bool ok = img->applyNeutralizeAndGamma(gains, nullptr, nullptr, 2.2, 1.0);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
// The third argument is the bit depth; both runs cover 3873 * 2582 = 10000086 pixels.
BENCHMARK(BM_NeutralizeAndGamma)->Args({ 3873, 2582, 16 })->Args({ 3873, 2582, 8 })->Unit(benchmark::kMillisecond);

} // namespace
