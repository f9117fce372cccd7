// Loading a jobs folder of 200 job files, and a 24-megapixel raw shot through
// the job's load worker against the shot loader alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "DngWriter.h"
#include "Image.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_JobList.h"
#include "ox_targetInfo.h"

namespace {

const char kArgyllColorChecker[] = "/usr/share/color/argyll/ref/ColorChecker.cie";
const char kDefinition[] = OSTREL_TEST_DATA_DIR "/chart/ColorChecker24_definition.txt";

// Drops every Qt log message, so that logging adds neither output nor its cost to the timed loops.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// One temporary home with its XDG folders and a GUI application, for all benchmarks.
struct Setup
{
    Setup()
    {
        // The environment has to be complete before the QGuiApplication at the end is built,
        // because Qt picks its platform plugin from QT_QPA_PLATFORM in that constructor. With
        // "offscreen" no display is needed.
        qInstallMessageHandler(quiet);
        const QByteArray root = QFile::encodeName(dir.path());
        setenv("HOME", root.constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QDir().mkpath(dir.path() + QStringLiteral("/run"));
        // Owner-only rights (0700) are what the XDG rules ask of a runtime folder.
        QFile::setPermissions(dir.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        app.reset(new QGuiApplication(argc, argv));
    }
    // Declared before app and so destroyed after it: the folder is removed only once the
    // application is gone.
    QTemporaryDir dir;
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // members here and not locals of the constructor.
    int argc = 1;
    char name[8] = "jobs";
    char* argv[2] = { name, nullptr };
    std::unique_ptr<QGuiApplication> app;
};

Setup& setup()
{
    // Built on the first call and shared from then on, since a process may hold only one
    // application object.
    static Setup s;
    return s;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A jobs folder of `count` files, each with a ColorChecker target, its reference data and picture.
QString jobsFolder(int count)
{
    const QString templates = ox_Application::templatesDirPath();
    const QString folder = setup().dir.path() + QStringLiteral("/jobs%1").arg(count);
    // The library may call a benchmark function several times while it looks for an iteration
    // count. A folder that exists is reused, so the files are written once per count.
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(templates + QStringLiteral("/References"));
    QDir().mkpath(templates + QStringLiteral("/Targets"));
    QFile::copy(QLatin1String(kArgyllColorChecker), templates + QStringLiteral("/References/ColorChecker.cie"));
    QImage chart(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x) {
            // Squares of 200 pixels give 6 columns and 4 rows, numbered 0 to 23 row by row. The
            // last pixel (1199, 799) is in patch 3 * 6 + 5 = 23 and gets red 230, green 48 and
            // blue (851 + 2) % 256 = 85.
            const int patch = (y / 200) * 6 + x / 200;
            chart.setPixel(x, y, qRgb(patch * 10, 255 - patch * 9, (patch * 37 + x % 3) % 256));
        }
    chart.save(templates + QStringLiteral("/Targets/chart.png"), "PNG");

    ox_Job job{ QString(), QString() };
    // setTargetInfo takes the object over, so it is not deleted here.
    ox_targetInfo* info = new ox_targetInfo;
    info->name = QStringLiteral("ColorChecker 24");
    info->definitionName = info->name;
    info->fullResFilePath = QStringLiteral("Targets/chart.png");
    info->referencePath = QStringLiteral("References");
    info->referenceName = QStringLiteral("ColorChecker.cie");
    info->referenceFilePath = templates + QStringLiteral("/References/ColorChecker.cie");
    info->targetDefinition = QString::fromLatin1(fileBytes(QLatin1String(kDefinition)));
    info->rows = 4;
    info->columns = 6;
    info->patches = 24;
    job.m_targets.setTargetInfo(info);
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        // Name and file name are kept equal, as ox_Job::readFromXML takes a job's name from its
        // file name.
        job.setHumandReadableJobName(QStringLiteral("Job %1").arg(i));
        job.saveToFile(folder + QStringLiteral("/Job %1.xml").arg(i));
    }
    return folder;
}

void BM_LoadJobsFolder(benchmark::State& state)
{
    // Stands before the loop, so writing the folder is not timed.
    const QString folder = jobsFolder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Each pass builds a new list and destroys it again, so the clean-up counts in the time
        // too.
        std::unique_ptr<ox_JobListIF> list(ox_JobListIF::create(folder, QString(), QString()));
        if (list->count() != state.range(0))
            state.SkipWithError("jobs missing");
        benchmark::DoNotOptimize(list->getJob(0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadJobsFolder)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 24-megapixel Bayer DNG.
const QString& bigDng()
{
    // Kept for the whole process: the first caller pays for writing the shot, outside its timed
    // loop, and both 24-megapixel benchmarks read the same file.
    static QString path;
    if (path.isEmpty()) {
        DngFixture fixture;
        // 6000 * 4000 = 24000000 pixels, the figure both benchmarks multiply by their iterations,
        // so their items per second are pixels per second.
        fixture.width = 6000;
        fixture.height = 4000;
        path = setup().dir.path() + QStringLiteral("/big.dng");
        writeDng(path.toStdString(), fixture);
    }
    return path;
}

// What the worker does, on this thread: decode and display pictures.
void BM_ShotLoader24MP(benchmark::State& state)
{
    setup();
    const QString path = bigDng();
    for (auto _ : state) {
        // A new Image in each pass, so no decoded data carries over from the pass before.
        Image image;
        if (image.loadImage(path, false) != Image::LoadDone)
            state.SkipWithError("load failed");
        image.createPixmapFromRawImage();
        benchmark::DoNotOptimize(image.pixmap.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 24000000);
}
// Five fixed passes replace the library's own search for an iteration count.
BENCHMARK(BM_ShotLoader24MP)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The job's chart-image load: worker thread, signals and filing the result.
void BM_JobWorker24MP(benchmark::State& state)
{
    setup();
    const QString path = bigDng();
    ox_Job job{ QString(), QString() };
    // As the receiver of both connections and declared after the job, the loop is destroyed first,
    // which cuts the lambdas off before the job's destructor runs.
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&job, &ox_JobIF::chartImageLoaded, &loop, [&ok](bool success) { ok = success; });
    // The signal also reports the start of a load, with true; only false ends the wait.
    QObject::connect(&job, &ox_JobIF::chartImageLoading, &loop, [&loop](bool loading) {
        if (!loading)
            loop.quit();
    });
    for (auto _ : state) {
        job.setChartImageFilePath(path);
        loop.exec();
        if (!ok)
            state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * 24000000);
}
// Wall-clock time is needed here, because the decoding runs on a worker thread and the CPU time of
// this thread would leave it out.
BENCHMARK(BM_JobWorker24MP)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
