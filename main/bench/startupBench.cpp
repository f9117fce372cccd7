// Start-up time of the program from exec to its first drawn frame, with 100
// jobs in the jobs folder (offscreen, software drawing).
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

const int kJobs = 100;

// The folder is made first because QFile creates no folders, so the path needs a slash; a failed
// open or a short write gives false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// HOME with the jobs and a settings file with the intro turned off.
QProcessEnvironment makeHome(const QString& home)
{
    const QString jobs = home + QStringLiteral("/data/Korvelmark Jobs/Jobs OstrelRAW/Jobs");
    for (int i = 0; i < kJobs; ++i) {
        // The number is padded to three digits, so 7 gives "Job 007" and names sort in number
        // order.
        const QString name = QStringLiteral("Job %1").arg(i, 3, 10, QLatin1Char('0'));
        // One arg() call fills both %1 places, so a job's readable name and its ID are the same.
        const QString text =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>\n"
                           "\t<Job_HumanReadable>%1</Job_HumanReadable>\n\t<Job_ID>%1</Job_ID>\n\t<Targets>\n"
                           "\t\t<targetdescription>\n\t\t\t<TargetInfo><TargetVendor>X-Rite</TargetVendor></TargetInfo>\n"
                           "\t\t\t<name>ColorChecker</name><patches>24</patches><rows>4</rows><columns>6</columns>\n"
                           "\t\t</targetdescription>\n\t</Targets>\n</Job>\n")
                .arg(name);
        writeFile(jobs + QLatin1Char('/') + name + QStringLiteral(".xml"), text.toUtf8());
    }
    writeFile(home + QStringLiteral("/config/Korvelmark/OstrelRAW.conf"), "[General]\nshowIntro=false\n");
    QDir().mkpath(home + QStringLiteral("/run"));
    // The XDG rules want the runtime folder open to its owner only.
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("OSTREL_STARTUP_PROBE"), QStringLiteral("1"));
    return env;
}

void BM_StartupToFirstFrame(benchmark::State& state)
{
    // All iterations share this home, so whatever one run leaves there is found by the next; it is
    // deleted when the function returns.
    QTemporaryDir home;
    const QProcessEnvironment env = makeHome(home.path());
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        // With both streams merged, the probe's line is found whichever one it is written to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(OSTREL_PROGRAM), QStringList());
        QByteArray output;
        double seconds = -1.0;
        // The 30 seconds limit each wait, not the whole start; a timeout or an early exit leaves
        // seconds at -1.
        while (seconds < 0.0 && process.waitForReadyRead(30000)) {
            // Output is gathered because the line may arrive in pieces.
            output += process.readAll();
            // The time is this process's own clock when the text arrives, not a figure read from
            // it: 250000000 ns become 0.25 s.
            if (output.contains("first frame after"))
                seconds = timer.nsecsElapsed() * 1e-9;
        }
        // The program has to end by itself with code 0; this wait is not part of the measured
        // time.
        process.waitForFinished(30000);
        if (seconds < 0.0 || process.exitCode() != 0) {
            state.SkipWithError("the program did not report its first frame");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        state.SetIterationTime(seconds);
    }
    // Ten iterations count as 1000 jobs, which gives a rate in jobs per second.
    state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
