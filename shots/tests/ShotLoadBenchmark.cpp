/*
 * Measures how long a 24-megapixel DNG takes to load, next to LibRaw's dcraw_emu on the same file,
 * and how long the display pictures take to build. Both load benchmarks share one file made on
 * first use, and count source pixels, so their rates can be compared.
 */
#include <string>

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "DngWriter.h"
#include "Image.h"
#include "TestTools.h"

namespace {

// One 24-megapixel Bayer DNG shared by the load benchmarks.
const std::string& bigDng()
{
    // Static, so the file is written once and the folder is removed at program exit.
    static QTemporaryDir dir;
    static std::string path;
    if (path.empty()) {
        DngFixture fixture;
        fixture.width = 6000;
        fixture.height = 4000;
        path = dir.filePath(QStringLiteral("big.dng")).toStdString();
        writeDng(path, fixture);
    }
    return path;
}

// LibRaw's own dcraw_emu with the loader's options, writing its TIFF.
void BM_DcrawEmu24MP(benchmark::State& state)
{
    const std::string& path = bigDng();
    const QString out = QString::fromStdString(path + ".emu.tiff");
    // The time includes starting the process and writing the TIFF.
    for (auto _ : state) {
        const bool ok = runTool(QStringLiteral("dcraw_emu"),
                                { QStringLiteral("-T"), QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("0"),
                                  QStringLiteral("-r"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                                  QStringLiteral("1"), QStringLiteral("-Z"), out, QString::fromStdString(path) });
        if (!ok)
            state.SkipWithError("dcraw_emu failed");
    }
    state.SetItemsProcessed(state.iterations() * 24000000);
}
// The work runs in a child process, so wall time is the measure that covers it.
BENCHMARK(BM_DcrawEmu24MP)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadImage24MP(benchmark::State& state)
{
    const QString path = QString::fromStdString(bigDng());
    for (auto _ : state) {
        // A new Image per round keeps one load from reusing the state of the last.
        Image image;
        if (image.loadImage(path, false) != Image::LoadDone)
            state.SkipWithError("load failed");
        // Uses a pixel so that the compiler can't drop the load.
        benchmark::DoNotOptimize(image.rawImage.at(0, 0, 0));
    }
    state.SetItemsProcessed(state.iterations() * 24000000);
}
BENCHMARK(BM_LoadImage24MP)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Display and stretched pictures of a reduced 16-bit shot (long side 2000).
void BM_DisplayPictures(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    // A width of 2000 gives 1333 rows.
    const int height = width * 2 / 3;
    Image image;
    // Sets by hand what a load would have set, so no decoding is involved.
    image.isRaw = true;
    image.kind = Image::KindRGB;
    image.rawImage.setup(static_cast<unsigned>(width), static_cast<unsigned>(height), 3, 16, nullptr, nullptr,
                         nullptr, 0, 0);
    // The pattern wraps at 16 bits, which spreads the values over the range instead of leaving a
    // flat picture.
    for (int y = 0; y < height; ++y) {
        uint16_t* row = image.rawImage.scanLine(y);
        for (int i = 0; i < width * 3; ++i)
            row[i] = static_cast<uint16_t>((i * 37 + y * 101) & 0xFFFF);
    }
    for (auto _ : state) {
        image.createPixmapFromRawImage();
        benchmark::DoNotOptimize(image.prettyPixmap.constBits());
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_DisplayPictures)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
