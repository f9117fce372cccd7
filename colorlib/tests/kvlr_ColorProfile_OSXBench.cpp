/*
 * Times the listing of input profiles with a user folder that holds many small files. The folder
 * is filled on the first entry to the benchmark and outside the timed loop, so only the listing is
 * measured. HOME has to point at the temporary directory before the profile class is asked for a
 * folder.
 */
#include "kvlr_ColorProfile_OSX.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "CmsProfile.h"

namespace {

const int kProfiles = 100;

// A user profile folder holding kProfiles input profiles, made once.
void prepareFolder()
{
    static QTemporaryDir* home = nullptr;
    if (home)
        return;
    home = new QTemporaryDir;
    qputenv("HOME", QFile::encodeName(home->path()));
    qunsetenv("XDG_DATA_HOME");
    const QString folder = kvlr_ColorProfile_OSX::profileBasePath_User();
    std::unique_ptr<CmsProfile> base = CmsProfile::makeStandardRgb(CmsStandardRgb::SRGB);
    for (int i = 0; i < kProfiles && base; ++i) {
        CmsHeader h = base->header();
        h.deviceClass = CmsSig('s', 'c', 'n', 'r');
        // The model number makes the bytes of each file differ, while all of them share one
        // description.
        h.model = uint32_t(i);
        base->setHeader(h);
        QFile f(folder + QStringLiteral("camera %1.icc").arg(i, 3, 10, QLatin1Char('0')));
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char*>(base->bytes().data()), qint64(base->bytes().size()));
    }
}

void BM_InputProfileList(benchmark::State& state)
{
    prepareFolder();
    size_t listed = 0;
    for (auto _ : state) {
        const kvlr_ColorProfileIF::ProfileList list = kvlr_ColorProfile_OSX::getInputProfileList({});
        listed = list.size();
        benchmark::DoNotOptimize(listed);
    }
    // Taken from the list itself, so it shows how many profiles a timed pass really handled.
    state.counters["profiles"] = double(listed);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(listed));
}
BENCHMARK(BM_InputProfileList)->Unit(benchmark::kMillisecond);

} // namespace
