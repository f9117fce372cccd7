// The engine's two entry points: the quick profile by patch count, a whole
// 24-patch run into an ICC profile and into a DCP, and whole ICC runs of two
// cameras on the 24-, 96- and 570-patch charts beside ArgyllCMS's colprof.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../tests/EngineRunTestSupport.h"
#include "../tests/SyntheticCamera.h"
#include "ColorSync_Utils.h"
#include "PlatformFolders.h"
#include "QuickProfile.h"

using namespace enginerun;

namespace {

void QuickProfile(benchmark::State& state)
{
    // 24 selects the ColorChecker; any other count is a synthetic patch set of that size.
    const std::vector<Patch> patches = state.range(0) == 24 ? ColorChecker() : Synthetic(int(state.range(0)));
    std::vector<double> device, xyz;
    // Flattens the patches into two arrays with three numbers per patch in the same order, as the
    // profile call takes them. The XYZ values are scaled to a white of 100: L 100 with a and b 0
    // gives Y 100. This happens once, outside the timed loop.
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
        // Each call hands back a newly allocated profile, which is released within the iteration
        // so memory does not grow with the count.
        std::free(buffer);
    }
    // Items are profiles made, not patches, so the rates of different patch counts can be compared
    // directly.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(QuickProfile)->Arg(24)->Arg(140)->Arg(570)->Unit(benchmark::kMillisecond);

// Times a whole run from reference and measurement files to a written profile. The argument
// selects the kind: 0 an ICC profile, 1 a DCP, which changes the file's ending and the dcp flag of
// the call.
void MakeProfileRun(benchmark::State& state)
{
    const bool dcp = state.range(0) != 0;
    char tmpl[] = "/tmp/enginerun-bench-XXXXXX";
    const std::string root = mkdtemp(tmpl);
    // The variables are set before the work folder is prepared, so folders derived from them fall
    // inside the temporary one.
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
    // Cleared as a whole, so the engine is not handed leftover stack bytes.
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
    // Comes after the loop because the iterations share the input files and overwrite the same
    // profile.
    std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(MakeProfileRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double Seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// makeProfile into a version 2 Lab profile (CIEDE2000 fits) and colprof
// -qm -ua -as on the same synthetic camera data, one after the other in each
// iteration; the second argument picks the camera (1: with per-channel
// exponents). The time is the engine's; "ratio" is engine / colprof, and the
// dE00 counters score both profiles through LittleCMS against the chart.
void MakeProfileBesideColprof(benchmark::State& state)
{
    const synthcam::Chart& chart = synthcam::kCharts[state.range(0)];
    const bool gammaCamera = state.range(1) != 0;
    state.SetLabel(std::string(chart.name) + (gammaCamera ? " gamma camera" : " camera"));
    std::vector<Patch> patches = synthcam::ReadChart(chart);
    // An empty chart ends the test before SeeChart runs, which works on the patches in place. A
    // null pointer stands for the camera without per-channel exponents.
    if (patches.empty()
        || !synthcam::SeeChart(&patches, gammaCamera ? synthcam::kGammaCameraExponents : nullptr)) {
        state.SkipWithError("argyll-ref's chart is missing");
        return;
    }
    // Asked before the temporary folder is made, so this early return leaves nothing to clean up.
    if (std::system("command -v colprof >/dev/null 2>&1") != 0) {
        state.SkipWithError("colprof (Debian package argyll) is missing");
        return;
    }
    char tmpl[] = "/tmp/enginerun-bench-XXXXXX";
    const std::string root = mkdtemp(tmpl);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    std::string work;
    platform::preparePrivateWorkFolder(&work);
    const std::string ref = work + "/c.cie", meas = work + "/c.pix", profile = root + "/Bench.icc";
    WriteReference(ref, patches);
    WriteMeasurement(meas, patches);
    synthcam::WriteColprofTi3(root + "/argyll.ti3", patches);
    // colprof is given the base name without ending and finds argyll.ti3 itself, so the name must
    // match the file written above.
    const std::string colprof = "colprof -qm -ua -as -O '" + root + "/argyll.icc' '" + root + "/argyll' >/dev/null 2>&1";
    TARGET_DEFINITIONS targets;
    std::memset(&targets, 0, sizeof targets);
    // The engine's report goes to stderr and is discarded, as colprof's output is.
    FILE* saved = std::freopen("/dev/null", "w", stderr);
    double engine = 0.0, argyll = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int r = makeProfile(ref.c_str(), meas.c_str(), profile.c_str(), false, false, false, false, false,
                                  false, false, 2, "Bench Cam", nullptr, nullptr, nullptr, nullptr, nullptr, &targets,
                                  nullptr, work.c_str(), "bench", nullptr, nullptr);
        // This one reading ends the engine's span and starts that of colprof, so nothing may be
        // put between the two runs. The second span includes starting the shell and the process.
        const auto t1 = std::chrono::steady_clock::now();
        const int a = std::system(colprof.c_str());
        const auto t2 = std::chrono::steady_clock::now();
        if (r != 0 || a != 0)
            state.SkipWithError("makeProfile or colprof failed");
        // Only the engine's span is reported as the benchmark's time; it counts because the
        // registration below asks for manual time.
        state.SetIterationTime(Seconds(t0, t1));
        engine += Seconds(t0, t1);
        argyll += Seconds(t1, t2);
    }
    (void)saved;
    const double runs = double(state.iterations());
    // Both profiles are those of the last iteration and are scored before the folder is removed.
    const synthcam::Score ours = synthcam::ScoreProfile(profile, patches);
    const synthcam::Score theirs = synthcam::ScoreProfile(root + "/argyll.icc", patches);
    // Averages per iteration, while the ratio is taken from the sums. Over three iterations, 6 s
    // for the engine and 4 s for colprof give 2 s, 1.33 s and a ratio of 1.5; below 1 the engine
    // is faster.
    state.counters["engine_s"] = engine / runs;
    state.counters["colprof_s"] = argyll / runs;
    state.counters["ratio"] = argyll > 0.0 ? engine / argyll : 0.0;
    state.counters["dE00_mean"] = ours.mean;
    state.counters["dE00_max"] = ours.max;
    state.counters["dE00_white"] = ours.white;
    state.counters["colprof_dE00_mean"] = theirs.mean;
    state.counters["colprof_dE00_max"] = theirs.max;
    state.SetItemsProcessed(state.iterations());
    std::system(("rm -rf '" + root + "'").c_str());
}
// Runs each chart with both cameras. The dense range includes its upper end, hence the minus one.
// Three fixed iterations replace the library's own search for a count, which would repeat both
// slow programs many times.
BENCHMARK(MakeProfileBesideColprof)
    ->ArgsProduct({benchmark::CreateDenseRange(0, synthcam::kChartCount - 1, 1), {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
