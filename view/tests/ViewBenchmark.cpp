// Speed of the shot view: a paint while a grid point is dragged, one quick
// profile, matching the shown image at fit zoom, and one zoom step at 4.0 with
// its peak memory.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "PatchGridIF.h"
#include "RawImageIF.h"
#include "ViewTestSupport.h"
#include "kvlr_ColorProfileIF.h"
#include "ox_ImagePatchGridWidget.h"
#include "ox_Job.h"

namespace {

// Offscreen Qt and private user folders, made before the first benchmark.
struct Environment
{
    Environment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QByteArray base = QFile::encodeName(root.path());
        for (const char* name : { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
            const QByteArray folder = base + "/" + name;
            QDir().mkpath(QString::fromLocal8Bit(folder));
            qputenv(name, folder);
        }
        QFile::setPermissions(QString::fromLocal8Bit(base + "/XDG_RUNTIME_DIR"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        app.reset(new QGuiApplication(argc, argv));
    }
    QTemporaryDir root;
    int argc = 1;
    char name[16] = "view_benchmark";
    char* argv[2] = { name, nullptr };
    std::unique_ptr<QGuiApplication> app;
};

Environment& environment()
{
    static Environment e;
    return e;
}

typedef ox_ImagePatchGridWidget BenchView;

// A generated chart of rows x columns patches, shot, loaded into a job and measured once.
struct LoadedChart
{
    LoadedChart(int rows, int columns, int patch, int gap, QSize viewSize)
    {
        shot.rows = rows;
        shot.columns = columns;
        shot.patch = patch;
        shot.gap = gap;
        shot.margin = 2 * gap;
        const int count = rows * columns;
        const int greys = std::max(count / 10, 2);
        shot.lab = viewtest::generatedLab(count, greys);
        const QString folder = environment().root.path() + QStringLiteral("/chart%1").arg(count);
        QDir().mkpath(folder);
        ok = viewtest::writeChartTiff(folder + QStringLiteral("/chart.tif"), shot);
        job = viewtest::makeJob(viewtest::generatedTarget(QStringLiteral("Chart %1").arg(count), rows, columns,
                                                          shot.lab, greys),
                                folder);
        ok = ok && viewtest::loadShot(*job, folder + QStringLiteral("/chart.tif"));
        if (!ok)
            return;
        viewtest::placeGrid(*job, shot);
        view.setWidth(viewSize.width());
        view.setHeight(viewSize.height());
        view.setDefaultRGBProfilePath(kvlr_ColorProfileIF::profileSRGBPath());
        view.setGridMovable(true);
        view.setMeasurementEnabled(true);
        view.setDeltaColorsEnabled(true);
        view.setJob(job.get());
        pixmap = job->chartPixmap();
        pretty = job->chartPixmapPretty();
        view.setPixmap(&pixmap, job->rawChartImage(), &pretty);
        view.doMeasurement();
        std::unique_ptr<kvlr_ColorProfileIF> srgb(kvlr_ColorProfileIF::createProfile(viewtest::srgbProfileBytes()));
        if (srgb)
            view.setImageProfile(*srgb);
        canvas = QImage(viewSize, QImage::Format_ARGB32_Premultiplied);
        paint();
    }
    void paint()
    {
        QPainter painter(&canvas);
        view.paint(&painter);
    }

    // Qt before the view's own members.
    Environment& env = environment();
    bool ok = false;
    viewtest::ChartShot shot;
    std::unique_ptr<ox_Job> job;
    BenchView view;
    QPixmap pixmap;
    QPixmap pretty;
    QImage canvas;
};

// Paint of a 140-patch chart on a 2260 x 1660 shot while a corner is dragged to and fro.
void BM_PaintWhileDragging(benchmark::State& state)
{
    static LoadedChart chart(10, 14, 120, 40, QSize(1200, 800));
    if (!chart.ok) {
        state.SkipWithError("chart shot not loaded");
        return;
    }
    BenchView& view = chart.view;
    const QPointF handle = view.visiblePos(chart.job->patchGrid()->pos(4));
    QMouseEvent press(QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    view.mousePressEvent(&press);
    // Stderr quiet: the report is due only after a measurement.
    int step = 0;
    for (auto _ : state) {
        const QPointF at = handle + QPointF((step & 1) ? 3 : 0, (step & 1) ? 2 : 0);
        QMouseEvent move(QEvent::MouseMove, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        view.mouseMoveEvent(&move);
        chart.paint();
        benchmark::DoNotOptimize(chart.canvas.constBits());
        ++step;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, handle, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    view.mouseReleaseEvent(&release);
    state.SetItemsProcessed(state.iterations() * 140);
}
BENCHMARK(BM_PaintWhileDragging)->Unit(benchmark::kMillisecond);

// One quick profile of the measured chart with its preparation; it is not better than the
// one shown, so nothing is installed (no grid file is written in the loop).
void BM_QuickProfile(benchmark::State& state)
{
    static LoadedChart chart24(4, 6, 60, 15, QSize(800, 600));
    static LoadedChart chart140(10, 14, 60, 15, QSize(1000, 800));
    LoadedChart& chart = state.range(0) == 24 ? chart24 : chart140;
    if (!chart.ok) {
        state.SkipWithError("chart shot not loaded");
        return;
    }
    float mean = -1.0f;
    for (auto _ : state) {
        mean = chart.view.measurePatchGrid(true);
        benchmark::DoNotOptimize(mean);
    }
    state.counters["meanDeltaE"] = mean;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QuickProfile)->Arg(24)->Arg(140)->Unit(benchmark::kMillisecond);

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x / 7) % 256, (y / 5) % 256, (x + y) % 256);
    }
    return image;
}

std::unique_ptr<RawImageIF> rawOf(int width, int height)
{
    std::unique_ptr<RawImageIF> raw(
        RawImageIF::create(unsigned(width), unsigned(height), 3, 16, nullptr, nullptr, nullptr, 0, 0));
    for (int y = 0; raw && y < height; ++y) {
        uint16_t* out = raw->scanLine(y);
        for (int x = 0; x < width; ++x) {
            out[3 * x] = uint16_t(((x / 7) % 256) * 257);
            out[3 * x + 1] = uint16_t(((y / 5) % 256) * 257);
            out[3 * x + 2] = uint16_t(((x + y) % 256) * 257);
        }
    }
    return raw;
}

// A view of a synthetic shot with 16-bit camera data and an sRGB image profile.
struct SyntheticShot
{
    SyntheticShot(int width, int height, QSize viewSize)
    {
        pixmap = QPixmap::fromImage(gradient(width, height));
        raw = rawOf(width, height);
        view.setWidth(viewSize.width());
        view.setHeight(viewSize.height());
        view.setDefaultRGBProfilePath(kvlr_ColorProfileIF::profileSRGBPath());
        view.setPixmap(&pixmap, raw.get());
        std::unique_ptr<kvlr_ColorProfileIF> srgb(kvlr_ColorProfileIF::createProfile(viewtest::srgbProfileBytes()));
        if (srgb)
            view.setImageProfile(*srgb);
        canvas = QImage(viewSize, QImage::Format_ARGB32_Premultiplied);
        paint();
    }
    void paint()
    {
        QPainter painter(&canvas);
        view.paint(&painter);
    }
    Environment& env = environment();
    QPixmap pixmap;
    std::unique_ptr<RawImageIF> raw;
    BenchView view;
    QImage canvas;
};

// Matching the shown image of a 24 MP shot at fit zoom in a 1200 x 800 view.
void BM_MatchPixmapFitZoom(benchmark::State& state)
{
    SyntheticShot shot(6000, 4000, QSize(1200, 800));
    const kvlr_ColorMatchIF* match = shot.view.colorMatchToMonitor();
    if (!match) {
        state.SkipWithError("no display match");
        return;
    }
    for (auto _ : state) {
        QImage matched = shot.view.matchPixmap(match, nullptr, nullptr, nullptr, 0.0, 1.0);
        benchmark::DoNotOptimize(matched.constBits());
    }
    const QSize shown = shot.view.scaledImageSize();
    state.counters["zoom"] = shot.view.scaleFactor();
    state.counters["pixels"] = double(shown.width()) * shown.height();
    state.SetItemsProcessed(state.iterations() * shown.width() * shown.height());
}
BENCHMARK(BM_MatchPixmapFitZoom)->Unit(benchmark::kMillisecond);

// Resident-set figures of this process in kB ("VmRSS", "VmHWM").
long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

// Resets the peak resident size to the current one.
bool resetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return bool(out);
}

// One zoom step from 3.2 to 4.0 on a 4000 x 2667 shot, with the paint that shows it.
// Arg 0: the cache holds the visible part; arg 1: the whole image is cached (as before).
void BM_ZoomStepAt4(benchmark::State& state)
{
    const qint64 limit = ox_ImageWidget::maxWholeCachePixels();
    if (state.range(0) == 1)
        ox_ImageWidget::setMaxWholeCachePixels(qint64(1) << 40);
    {
        SyntheticShot shot(4000, 2667, QSize(1200, 800));
        long peakKb = 0;
        long baseKb = 0;
        for (auto _ : state) {
            state.PauseTiming();
            shot.view.setScaleFactor(3.2);
            shot.paint();
            baseKb = statusKb("VmRSS");
            resetPeak();
            state.ResumeTiming();
            shot.view.setIncZoom();
            shot.paint();
            state.PauseTiming();
            peakKb = std::max(peakKb, statusKb("VmHWM"));
            state.ResumeTiming();
        }
        state.counters["zoom"] = shot.view.scaleFactor();
        // Resident size before the step (shot, camera data, caches at 3.2) and its peak during the step.
        state.counters["baseMB"] = baseKb / 1024.0;
        state.counters["peakMB"] = peakKb / 1024.0;
        const QRect cached = shot.view.cachedRect();
        state.counters["cachedMpx"] = double(cached.width()) * cached.height() / 1e6;
    }
    ox_ImageWidget::setMaxWholeCachePixels(limit);
}
BENCHMARK(BM_ZoomStepAt4)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomStepAt4)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
