// Chart load (repair, parse, patches) of a 1600-patch chart and the writing of
// the engine input files for two such charts.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "ChartTestSupport.h"
#include "patchif.h"
#include "target.h"

namespace {

const int kSide = 40; // 40 x 40 patches

// The three RGB columns run at different speeds through 0 to 255. Row i = 300 has ID 301, location
// P300 and the values 44, 42 and 23 (300 % 256, 300 / 7, 300 / 13).
QString definition()
{
    QList<QStringList> rows;
    for (int i = 0; i < kSide * kSide; ++i)
        rows.append({QString::number(i + 1), QStringLiteral("P%1").arg(i), QStringLiteral("N"),
                     QString::number(i % 256), QString::number((i / 7) % 256), QString::number((i / 13) % 256)});
    return charttest::cgats({QStringLiteral("SAMPLE_ID"), QStringLiteral("SAMPLE_LOC"), QStringLiteral("CONTROL"),
                             QStringLiteral("RGB_R"), QStringLiteral("RGB_G"), QStringLiteral("RGB_B")},
                            rows, QStringLiteral("KEYWORD \"CONTROL\"\n"));
}

// Lab, or reflectance spectra from 380 to 730 nm by 10 nm in percent.
QString reference(bool spectral)
{
    QStringList format{QStringLiteral("SAMPLE_ID"), QStringLiteral("LAB_L"), QStringLiteral("LAB_A"),
                       QStringLiteral("LAB_B")};
    // Adds 36 columns, as both ends of the range count. The loop over the row values below must
    // keep the same bounds, or rows and format would differ in length.
    if (spectral) {
        for (int nm = 380; nm <= 730; nm += 10)
            format.append(QStringLiteral("R_%1").arg(nm));
    }
    QList<QStringList> rows;
    for (int i = 0; i < kSide * kSide; ++i) {
        QStringList row{QString::number(i + 1), QString::number(20.0 + (i % 70), 'f', 2),
                        QString::number(-40.0 + (i % 81), 'f', 2), QString::number(30.0 - (i % 61), 'f', 2)};
        // Values stay between 5 and 67 percent: at most 5 + 89 * 0.5 + 350 * 0.05.
        if (spectral) {
            for (int nm = 380; nm <= 730; nm += 10)
                row.append(QString::number(5.0 + (i % 90) * 0.5 + (nm - 380) * 0.05, 'f', 2));
        }
        rows.append(row);
    }
    return charttest::cgats(format, rows);
}

// Both texts are built before the timed loop, so an iteration covers a fresh Target, its load and
// its destruction.
void loadChart(benchmark::State& state)
{
    const bool spectral = state.range(0) != 0;
    const QString def = definition();
    const QString ref = reference(spectral);
    for (auto _ : state) {
        Target t;
        const int result = charttest::loadChart(t, def, ref, kSide, kSide);
        if (result != 0)
            state.SkipWithError("chart load failed");
        benchmark::DoNotOptimize(t.patch(0u));
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
// Argument 0 runs with a Lab reference, 1 with added spectra.
BENCHMARK(loadChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The charts are loaded and measured once; only the writing is timed.
void saveTwoCharts(benchmark::State& state)
{
    const bool spectral = state.range(0) != 0;
    Target charts[2];
    for (Target& t : charts) {
        if (charttest::loadChart(t, definition(), reference(spectral), kSide, kSide) != 0) {
            state.SkipWithError("chart load failed");
            return;
        }
        // patch() returns null past the last patch, which ends the loop. Sampled values are 257
        // times 1 to 250, so none is zero and the bad-data flag stays clear; patch 0 gets 257, 514
        // and 771.
        for (unsigned i = 0; PatchIF* p = t.patch(i); ++i) {
            p->setNumInputChannels(3);
            for (int k = 0; k < 3; ++k)
                p->setSampledColor(k, 257.0 * (1 + (i * 7 + unsigned(k)) % 250));
        }
    }
    QTemporaryDir dir;
    const QString cie = dir.filePath(QStringLiteral("bench.cie"));
    const QString pix = dir.filePath(QStringLiteral("bench.pix"));
    for (auto _ : state) {
        // Both calls of a run share these counters, so they start afresh in each iteration,
        // outside the loop over the charts.
        unsigned long count = 0, refPos = 0, measPos = 0;
        bool bad = false;
        // Once a call has failed, the && skips the next one, which would continue a file that was
        // not written.
        bool ok = true;
        for (int c = 0; c < 2; ++c)
            ok = ok && charts[c].saveForProfile(cie, pix, c == 0, c == 1, count, refPos, measPos,
                                                csContext::Observer2Degree, csContext::IllumD50, QString(), bad,
                                                false, nullptr, nullptr, 1.0, 0.0, !spectral);
        if (!ok || bad)
            state.SkipWithError("write failed");
    }
    // Items are patches, two charts per iteration.
    state.SetItemsProcessed(state.iterations() * 2 * kSide * kSide);
}
BENCHMARK(saveTwoCharts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
