/*
 * Measures two costs of the colour library's DCP handling: listing a folder of profiles, and
 * building one profile from bytes already in memory. The listing benchmark first points the user's
 * data folder at a temporary one and fills it with copies of installed profiles. The parse
 * benchmark reads its file before the timed loop starts.
 */
#include "kvlr_ColorProfileDCP.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const char* const kRealDcpFolder = "/usr/share/rawtherapee/dcpprofiles";

// A DCP folder holding state.range(0) copies of real profiles, made once per size.
void prepareFolder(int count)
{
    // Static, so the folder outlives the call and the timed loop can read it; a new size replaces
    // it and removes the earlier copies.
    static std::unique_ptr<QTemporaryDir> home;
    static int prepared = -1;
    if (prepared == count)
        return;
    home.reset(new QTemporaryDir);
    // Has to come before the base path is asked for, or the copies would land in the real user's
    // folder.
    qputenv("HOME", QFile::encodeName(home->path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home->path() + QStringLiteral("/data")));
    const QString folder = kvlr_ColorProfileDCPIF::dcpProfileBasePath();
    QDir().mkpath(folder);
    const QStringList real = QDir(QString::fromLatin1(kRealDcpFolder)).entryList({ "*.dcp" }, QDir::Files, QDir::Name);
    // Repeats the real files in turn and numbers the copies downwards: for 100, "camera 100.dcp"
    // is made first and "camera 001.dcp" last.
    for (int i = 0; i < count && !real.isEmpty(); ++i)
        QFile::copy(QString::fromLatin1(kRealDcpFolder) + "/" + real[i % real.size()],
                    folder + QStringLiteral("camera %1.dcp").arg(count - i, 3, 10, QLatin1Char('0')));
    prepared = count;
}

void BM_DcpProfileList(benchmark::State& state)
{
    prepareFolder(static_cast<int>(state.range(0)));
    size_t listed = 0;
    for (auto _ : state) {
        const kvlr_ColorProfileIF::ProfileList list = kvlr_ColorProfileDCPIF::getDcpProfileList();
        listed = list.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["profiles"] = double(listed);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(listed));
}
BENCHMARK(BM_DcpProfileList)->Arg(100)->Unit(benchmark::kMillisecond);

// Opening one real profile from its bytes (no disk in the loop).
void BM_DcpParse(benchmark::State& state)
{
    const QStringList real = QDir(QString::fromLatin1(kRealDcpFolder)).entryList({ "*.dcp" }, QDir::Files, QDir::Name);
    QByteArray bytes;
    if (!real.isEmpty()) {
        QFile f(QString::fromLatin1(kRealDcpFolder) + "/" + real.first());
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    for (auto _ : state) {
        // The pointer dies within the iteration, so the time includes destroying the profile.
        std::unique_ptr<kvlr_ColorProfileDCP> p(kvlr_ColorProfileDCP::createProfile(bytes));
        benchmark::DoNotOptimize(p.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_DcpParse)->Unit(benchmark::kMillisecond);

} // namespace
