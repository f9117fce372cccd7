// The road of one ICC profile: prepare plus the full run on the profiling
// thread (events and clean-up included), the road with an engine that
// returns at once, and makeProfile alone on the same input files, for a
// 24-patch ColorChecker and a 140-patch chart.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "ColorSync_Utils.h"
#include "Config.h"
#include "PlatformPaths.h"
#include "ProfileTestSupport.h"
#include "RunRecords.h"
#include "ox_Application.h"
#include "ox_Job.h"
#include "ox_ProfilingThreadMgr.h"
#include "ox_targetInfo.h"
#include "targetif.h"

namespace {

// Swallows all Qt log output, which would otherwise be formatted and written during the timed
// runs.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// One temporary home with its XDG folders and a GUI application; the
// engine's report on stderr is dropped.
struct Setup
{
    Setup()
    {
        // Environment first, then the application, then Config: Qt reads QT_QPA_PLATFORM while the
        // application is constructed, and the home and XDG variables must point into the temporary
        // folder before templatesDirPath is asked for.
        qInstallMessageHandler(quiet);
        const QByteArray root = QFile::encodeName(dir.path());
        setenv("HOME", root.constData(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").constData(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QDir().mkpath(dir.path() + QStringLiteral("/run"));
        QFile::setPermissions(dir.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        app.reset(new QGuiApplication(argc, argv));
        Config::instance()->setPaths(QDir::tempPath(), ox_Application::templatesDirPath(), QStringLiteral("bench"));
        // Comes last, so messages from the steps above still reach the real stderr. Standard
        // output is left alone.
        if (!std::freopen("/dev/null", "w", stderr))
            std::perror("stderr");
    }
    // Outlives app, which is declared later and so destroyed earlier; the folder is then removed
    // with its contents.
    QTemporaryDir dir;
    int argc = 1;
    char name[8] = "bench";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
};

Setup& setup()
{
    static Setup s;
    return s;
}

// A job of one measured chart: the ColorChecker (4 x 6) or 140 generated patches (10 x 14).
std::unique_ptr<ox_Job> measuredJob(int patches)
{
    // Makes sure the temporary home is in place before the job and its target are built.
    setup();
    // Any count other than 24 gets the 10 x 14 layout, so 140 is the only other count that fits:
    // 10 * 14 = 140, as 4 * 6 = 24.
    const bool checker = patches == 24;
    const std::vector<enginerun::Patch> values =
        checker ? profiletest::colorCheckerShot() : enginerun::Synthetic(patches);
    std::unique_ptr<ox_Job> job(new ox_Job(QString(), QDir::tempPath()));
    job->m_targets.setTargetInfo(profiletest::chartTarget(QStringLiteral("Chart"), QStringLiteral("Bench"), values,
                                                          checker ? 4 : 10, checker ? 6 : 14));
    // A wrong number of patches or a target that does not load gives null, which the callers turn
    // into a skipped benchmark.
    if (values.size() != size_t(patches) || !job->updateTarget())
        return nullptr;
    profiletest::measureDirectly(*job, values);
    job->setProfileName(QStringLiteral("Bench %1").arg(patches));
    return job;
}

// prepare, then the event loop until the manager reports the end; true on success.
bool profileRoad(ox_Job& job, EXPERT_SETTINGS& expert)
{
    ox_ProfilingThreadMgr* manager = ox_ProfilingThreadMgr::instance();
    QString fileName;
    // Any result other than ePrepareStarted returns at once, without waiting for signals from a
    // run that was not started.
    if (job.prepare(fileName, false, 2, csContext::IllumCustom, QString(), &expert, false, nullptr, nullptr, 1.0,
                    0.0, 0) != ox_JobIF::ePrepareStarted)
        return false;
    bool done = false;
    QEventLoop loop;
    // The only place that sets done. The loop is the receiver of the three connections, so they
    // end with this call and do not pile up on the shared manager over the passes.
    QObject::connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationDone, &loop, [&] {
        done = true;
        loop.quit();
    });
    // Error and abort only leave the loop; done stays false and the caller sees a failure.
    QObject::connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationError, &loop, &QEventLoop::quit);
    QObject::connect(manager, &ox_ProfilingThreadMgrIF::signalProfileCreationAborted, &loop, &QEventLoop::quit);
    // Waits only while the manager reports a running thread; otherwise done is returned as it
    // stands.
    if (manager->threadIsRunning())
        loop.exec();
    return done;
}

void ProfileRoadIcc(benchmark::State& state)
{
    // One job serves all passes, so building and measuring the chart stays outside the timed loop.
    std::unique_ptr<ox_Job> job = measuredJob(int(state.range(0)));
    if (!job) {
        state.SkipWithError("chart not loaded (argyll-ref missing?)");
        return;
    }
    EXPERT_SETTINGS expert;
    // Sets every expert setting to zero, so none is left undefined.
    std::memset(&expert, 0, sizeof expert);
    for (auto _ : state) {
        if (!profileRoad(*job, expert)) {
            state.SkipWithError("profile road failed");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// Timed by the wall clock, as the engine works on the profiling thread and the CPU time of this
// thread would miss it.
BENCHMARK(ProfileRoadIcc)->Arg(24)->Arg(140)->Unit(benchmark::kMillisecond)->UseRealTime();

// A stand-in engine that returns at once: what is left is the road itself
// (input files, hand-over, thread start, events and clean-up).
int noEngine(const char*, const char*, const char*, bool, bool, bool, bool, bool, bool, bool, int, const char*,
             const csSpectrum*, MAKE_PROFILE_PREFS*, const transferFunction*, void (*)(int, int), int (*)(),
             TARGET_DEFINITIONS*, EXPERT_SETTINGS*, const char*, const char*, const char*, const char*)
{
    // Zero is the result EngineOnlyIcc accepts from makeProfile as success.
    return 0;
}

void ProfileRoadWithoutEngine(benchmark::State& state)
{
    std::unique_ptr<ox_Job> job = measuredJob(int(state.range(0)));
    if (!job) {
        state.SkipWithError("chart not loaded (argyll-ref missing?)");
        return;
    }
    EXPERT_SETTINGS expert;
    std::memset(&expert, 0, sizeof expert);
    // The manager is one shared object, so this exchange would also act on later benchmarks. It is
    // done after the early return above, and a failed pass leaves by break, so each way out
    // reaches the line that puts makeProfile back.
    ox_ProfilingThreadMgr::instance()->setMakeProfileFunction(noEngine);
    for (auto _ : state) {
        if (!profileRoad(*job, expert)) {
            state.SkipWithError("profile road failed");
            break;
        }
    }
    ox_ProfilingThreadMgr::instance()->setMakeProfileFunction(&makeProfile);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProfileRoadWithoutEngine)->Arg(24)->Arg(140)->Unit(benchmark::kMillisecond)->UseRealTime();

// makeProfile on this thread with the input files prepare writes.
void EngineOnlyIcc(benchmark::State& state)
{
    const int patches = int(state.range(0));
    std::unique_ptr<ox_Job> job = measuredJob(patches);
    QString ref, pix;
    // The job is tested first, so a null job skips the naming and ends in the same error.
    if (!job || !ox_Job::makeRefAndPixNames(QStringLiteral("Engine %1.icc").arg(patches), ref, pix)) {
        state.SkipWithError("chart not loaded (argyll-ref missing?)");
        return;
    }
    unsigned long count = 0, refPos = 0, pixPos = 0;
    bool bad = false;
    // Writes the reference and measurement files once, before timing. Both the result and the
    // separate bad flag have to be checked, as either one can report unusable input.
    if (!job->target()->saveForProfile(ref, pix, true, true, count, refPos, pixPos, csContext::Observer2Degree,
                                       csContext::IllumD50, QString(), bad, false, nullptr, nullptr, 1.0, 0.0, true) ||
        bad) {
        state.SkipWithError("input files not written");
        return;
    }
    TARGET_DEFINITIONS definitions;
    std::memset(&definitions, 0, sizeof definitions);
    // Zeroed first, then set for the single chart of this job.
    definitions.chartCount = 1;
    EXPERT_SETTINGS expert;
    std::memset(&expert, 0, sizeof expert);
    // Held in named variables because makeProfile gets bare pointers from constData, which must
    // stay valid through all passes.
    const QByteArray refPath = QFile::encodeName(ref), pixPath = QFile::encodeName(pix);
    const QByteArray profile = QFile::encodeName(setup().dir.path() + QStringLiteral("/Engine.icc"));
    const QByteArray work = QFile::encodeName(Config::instance()->vessikPath());
    for (auto _ : state) {
        // Called directly, with no manager, thread or event loop, so the difference from
        // ProfileRoadIcc is roughly the cost of the road around the engine.
        const int r = makeProfile(refPath.constData(), pixPath.constData(), profile.constData(), false, false, false,
                                  false, false, false, false, 2, "", nullptr, nullptr, nullptr, nullptr, nullptr,
                                  &definitions, &expert, work.constData(), "bench", "", "");
        if (r != 0) {
            state.SkipWithError("makeProfile failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EngineOnlyIcc)->Arg(24)->Arg(140)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
