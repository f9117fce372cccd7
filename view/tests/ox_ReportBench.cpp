// Writing the PDF report of a 140-patch chart, and building its HTML alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "ReportTestSupport.h"
#include "ox_Report.h"

namespace {

// The members are initialised before the constructor body runs, so the folder exists when the
// variables are set. Destruction runs in reverse: the application goes first, then its folder.
struct Environment
{
    Environment()
    {
        const QByteArray base = QFile::encodeName(root.path());
        setenv("HOME", base.constData(), 1);
        setenv("XDG_RUNTIME_DIR", (base + "/run").constData(), 1);
        // The last argument 0 keeps a platform already chosen outside; HOME and the runtime folder
        // above are overwritten.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        QDir().mkpath(root.path() + QStringLiteral("/run"));
        QFile::setPermissions(root.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // QApplication keeps references to argc and argv, so they are members that outlive it.
        app.reset(new QApplication(argc, argv));
    }
    QTemporaryDir root;
    int argc = 1;
    char name[24] = "view_report_benchmark";
    char* argv[2] = { name, nullptr };
    std::unique_ptr<QApplication> app;
};

Environment& environment()
{
    // Built on the first call and shared, as a process may have just one application object.
    static Environment e;
    return e;
}

void BM_ReportSave(benchmark::State& state)
{
    Environment& env = environment();
    const int patches = int(state.range(0));
    ox_Report report;
    report.setRecord(reporttest::record(patches, QStringLiteral("Zeta 5")));
    const QString path = env.root.path() + QStringLiteral("/report.pdf");
    for (auto _ : state) {
        QString error;
        const bool saved = report.save(path, &error);
        benchmark::DoNotOptimize(saved);
        if (!saved) {
            // The loop must be left after SkipWithError.
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
    // Counts patches, so the 24 and 140 charts compare per patch.
    state.SetItemsProcessed(state.iterations() * patches);
}
BENCHMARK(BM_ReportSave)->Arg(24)->Arg(140)->Unit(benchmark::kMillisecond);

void BM_ReportDocument(benchmark::State& state)
{
    // Called for its effect: the application must exist before the document is built.
    environment();
    const int patches = int(state.range(0));
    ox_Report report;
    report.setRecord(reporttest::record(patches, QStringLiteral("Zeta 5")));
    for (auto _ : state)
        benchmark::DoNotOptimize(report.document());
    state.SetItemsProcessed(state.iterations() * patches);
}
BENCHMARK(BM_ReportDocument)->Arg(140)->Unit(benchmark::kMillisecond);

} // namespace
