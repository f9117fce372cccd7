// The road of one 24-megapixel raw shot: dropped on a job until its patch
// grid is placed, and the orientation search alone on an upright chart and on
// one turned by a quarter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "ChartShot.h"
#include "Config.h"
#include "CppImageWidget.h"
#include "OstrelQt.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_targetInfo.h"

namespace {

// Read twice: copied into the templates as the chart's reference, and used for the patch colours
// of the generated shots. The shots thus show what the controller expects to find.
const char kArgyllColorChecker[] = "/usr/share/color/argyll/ref/ColorChecker.cie";
const char kDefinition[] = OSTREL_TEST_DATA_DIR "/chart/ColorChecker24_definition.txt";
// 6000 x 4000 gives 24 million pixels, the number that the item rate of the first benchmark is
// based on.
const int kWidth = 6000;
const int kHeight = 4000;

// Swallows all Qt messages; otherwise the trace output of the controller would be part of the
// measured time.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads like an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    // Opening a file for writing does not create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The search of this benchmark, callable from outside.
class BenchWorkbench : public CppImageWidget
{
public:
    using CppImageWidget::findOrientation;
};

// One temporary home with a ColorChecker template, a job "Bench" and the
// started controller with its workbench item, for all benchmarks.
struct Setup
{
    // The order matters: the environment comes before the application, templates and job are on
    // disk before the controller starts, and the workbench item exists before the job is opened.
    Setup()
    {
        qInstallMessageHandler(quiet);
        const QByteArray root = QFile::encodeName(dir.path());
        // Home and data folders are redirected into the temporary folder, so that the run neither
        // reads nor changes the user's own files.
        setenv("HOME", root.constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
        // Lets the benchmark run without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QDir().mkpath(dir.path() + QStringLiteral("/run"));
        // The runtime folder has to belong to the user alone, with no access for others.
        QFile::setPermissions(dir.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        app.reset(new ox_Application(argc, argv));

        const QString templates = ox_Application::templatesDirPath();
        writeBytes(templates + QStringLiteral("/References/ColorChecker.cie"),
                   fileBytes(QLatin1String(kArgyllColorChecker)));
        // The 24 patches are the 4 rows times the 6 columns. The definition is escaped because a
        // "<" or "&" in it would break the XML.
        const QString xml = QStringLiteral("<target>\n<name>ColorChecker</name>\n<TargetVendor>X-Rite</TargetVendor>\n"
                                           "<ReferencePath>References</ReferencePath>\n"
                                           "<ReferenceName>ColorChecker.cie</ReferenceName>\n"
                                           "<patches>24</patches>\n<rows>4</rows>\n<columns>6</columns>\n"
                                           "<targetdefinition>%1</targetdefinition>\n</target>\n")
                                .arg(QString::fromUtf8(fileBytes(QLatin1String(kDefinition))).toHtmlEscaped());
        writeBytes(templates + QStringLiteral("/Targets/ColorChecker.xml"), xml.toUtf8());
        {
            // This job serves only to write Bench.xml and ends with the block; the controller
            // later opens the job by its name.
            ox_Job job(ox_Application::filmCurvesDirPath(), ox_Application::tempDirPath());
            job.setJobID(QStringLiteral("Bench"));
            job.setHumandReadableJobName(QStringLiteral("Bench"));
            ox_targetInfo* info = new ox_targetInfo;
            info->readFromXML(templates + QStringLiteral("/Targets/ColorChecker.xml"));
            job.m_targets.setTargetInfo(info);
            QDir().mkpath(ox_Application::jobsDirPath());
            job.saveToFile(ox_Application::jobsDirPath() + QStringLiteral("/Bench.xml"));
        }
        // The charts stand at 1 and 91 degrees: each is one degree off the straight position.
        // shots[0] is the upright one, shots[1] the one turned by a quarter.
        for (int turn : { 0, 90 }) {
            ChartShotScene scene;
            scene.width = kWidth;
            scene.height = kHeight;
            scene.chartWidth = 0.55;
            scene.angle = turn + 1.0;
            scene.xyz = readReferenceXyz(kArgyllColorChecker);
            const QString path = dir.path() + QStringLiteral("/shots/chart%1.dng").arg(turn);
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Without all 24 reference colours or without a written shot no benchmark can run, so
            // the program ends at once.
            if (scene.xyz.size() != 24 || !writeChartShotDng(QFile::encodeName(path).toStdString(), scene))
                std::abort();
            shots[turn == 0 ? 0 : 1] = path;
        }

        OstrelSingleton.init(QStringLiteral("/usr/bin/OstrelRAW"));
        item.reset(new BenchWorkbench);
        item->setWidth(1000);
        item->setHeight(700);
        if (OstrelSingleton.setCurrentJob(QStringLiteral("Bench"), QStringLiteral("tileView"), false))
            OstrelSingleton.refreshCurrentJob4UI();
    }
    ~Setup()
    {
        // The item goes before the controller shuts down. The members follow in reverse order of
        // declaration, so the application goes next and the temporary folder last.
        item.reset();
        OstrelSingleton.shutdown();
    }

    // Forgets the run and the stored grid of the shot, so that the chart is looked for again.
    void forget(const QString& shot)
    {
        OstrelSingleton.resetRuntime(false, true);
        QString grid;
        // makeRestoreName fills in grid with the file name that belongs to the shot. On a first
        // run that file may not exist; the failed removal is ignored.
        Config::makeRestoreName(shot, grid);
        QFile::remove(grid);
    }

    // Drops the shot and runs the event loop until its grid is placed; false after a minute.
    bool drop(const QString& shot)
    {
        // The signal ends the loop with 0, the timer with 1, which is how the result is told
        // apart. Both are tied to the loop, so a late signal or timer finds nothing once it is
        // gone.
        QEventLoop loop;
        QObject::connect(item.get(), &CppImageWidget::signalIsLastShotChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, [&loop] { loop.exit(1); });
        OstrelSingleton.dropShot(shot);
        return loop.exec() == 0;
    }

    QTemporaryDir dir;
    // Qt keeps referring to argc and argv, so they are members, declared before app to outlive it.
    int argc = 1;
    char name[16] = "workbench";
    char* argv[2] = { name, nullptr };
    std::unique_ptr<ox_Application> app;
    std::unique_ptr<BenchWorkbench> item;
    QString shots[2];
};

Setup& setup()
{
    // Built at the first call and shared by the benchmarks. They call it before their loops, so
    // its cost is not measured.
    static Setup s;
    return s;
}

void BM_DropRawShotToGridPlaced(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state) {
        // Forgetting the grid is not timed, but it is needed in each round: a stored grid would
        // spare the search that is to be measured.
        state.PauseTiming();
        s.forget(s.shots[0]);
        state.ResumeTiming();
        if (!s.drop(s.shots[0])) {
            state.SkipWithError("the shot did not load");
            // SkipWithError does not leave the loop by itself.
            break;
        }
    }
    const QString line = s.item->shotRotations().contains(s.shots[0]) ? QStringLiteral("placed") : QStringLiteral("none");
    state.SetLabel(line.toStdString());
    // Items are pixels: 3 rounds make 72 million. The cast keeps the product in 64 bits.
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}
// Wall-clock time is used because the drop waits in an event loop, and waiting would not show as
// processor time.
BENCHMARK(BM_DropRawShotToGridPlaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Arg: turn of the chart in the shot (0 found at the first angle, 90 at the fourth).
void BM_OrientationSearch(benchmark::State& state)
{
    Setup& s = setup();
    // Any argument other than 0 picks the turned shot.
    const QString shot = s.shots[state.range(0) == 0 ? 0 : 1];
    s.forget(shot);
    // One untimed drop loads the shot; the loop below then repeats only the search on it.
    if (!s.drop(shot)) {
        state.SkipWithError("the shot did not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        QString grid;
        Config::makeRestoreName(shot, grid);
        // A grid stored by the drop or by an earlier round is removed outside the timing, so that
        // each round starts without one.
        QFile::remove(grid);
        state.ResumeTiming();
        s.item->findOrientation();
    }
    // The label shows the rotation found, so a fast but wrong search is noticed. -1 stands for an
    // item without a view, and a shot without an entry reads as 0.
    state.SetLabel(("rotation " + QString::number(s.item->view() ? s.item->shotRotations().value(shot) : -1))
                       .toStdString());
}
BENCHMARK(BM_OrientationSearch)->Arg(0)->Arg(90)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
