// The engine's two entry points: the quick profile by patch count, and a
// whole 24-patch run into an ICC profile and into a DCP.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../tests/EngineRunTestSupport.h"
#include "ColorSync_Utils.h"
#include "PlatformFolders.h"
#include "QuickProfile.h"

using namespace enginerun;

namespace {

void QuickProfile(benchmark::State& state)
{
    const std::vector<Patch> patches = state.range(0) == 24 ? ColorChecker() : Synthetic(int(state.range(0)));
    std::vector<double> device, xyz;
    for (const Patch& p : patches) {
        cmsCIELab lab = {p.lab[0], p.lab[1], p.lab[2]};
        cmsCIEXYZ x;
        cmsLab2XYZ(cmsD50_XYZ(), &x, &lab);
        device.insert(device.end(), p.rgb, p.rgb + 3);
        xyz.push_back(100.0 * x.X);
        xyz.push_back(100.0 * x.Y);
        xyz.push_back(100.0 * x.Z);
    }
    char copyright[] = "bench";
    for (auto _ : state) {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        float mean = 0, max = -1;
        const int r = CreateInputProfile(&buffer, &size, "QuickProfile", copyright, int(patches.size()), nullptr,
                                         nullptr, device.data(), xyz.data(), nullptr, true, &mean, &max, nullptr,
                                         nullptr, nullptr);
        if (r != 0)
            state.SkipWithError("CreateInputProfile failed");
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(QuickProfile)->Arg(24)->Arg(140)->Arg(570)->Unit(benchmark::kMillisecond);

void MakeProfileRun(benchmark::State& state)
{
    const bool dcp = state.range(0) != 0;
    char tmpl[] = "/tmp/enginerun-bench-XXXXXX";
    const std::string root = mkdtemp(tmpl);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    std::string work;
    platform::preparePrivateWorkFolder(&work);
    const std::vector<Patch> patches = ColorChecker();
    const std::string ref = work + "/b.cie", meas = work + "/b.pix";
    WriteReference(ref, patches);
    WriteMeasurement(meas, patches);
    const std::string profile = root + (dcp ? "/Bench.dcp" : "/Bench.icc");
    TARGET_DEFINITIONS targets;
    std::memset(&targets, 0, sizeof targets);
    // The run's report goes to stderr; keep it out of the figures' output.
    FILE* saved = std::freopen("/dev/null", "w", stderr);
    for (auto _ : state) {
        const int r = makeProfile(ref.c_str(), meas.c_str(), profile.c_str(), false, false, false, false, false, dcp,
                                  false, 0, "Bench Cam", nullptr, nullptr, nullptr, nullptr, nullptr, &targets,
                                  nullptr, work.c_str(), "bench", nullptr, nullptr);
        if (r != 0)
            state.SkipWithError("makeProfile failed");
    }
    (void)saved;
    state.SetItemsProcessed(state.iterations());
    std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(MakeProfileRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
