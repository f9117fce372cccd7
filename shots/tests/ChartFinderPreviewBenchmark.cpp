// The chart finder on photograph-like previews (grey surround, vignetting, noise) beside ArgyllCMS scanin
// recognising the same pictures: finder_ms and scanin_ms are medians; ratio is finder over scanin, taken in
// rounds of one scanin run and a few searches so that a changing load on the machine cancels out.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "CalculateMask.h"
#include "ChartPreview.h"

extern char** environ;

namespace {

const int kScaninRuns = 7;
const int kSearchesPerRound = 3;
const double kAngles[] = { 0.0, 3.0, 90.0 };

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Runs a program without a shell, its output discarded; true when it exits with 0.
bool runQuietly(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Preview
{
    PreviewChart chart;
    ChartPreviewScene scene;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> turned;
    // Median time of scanin -o on the preview's TIFF and template; negative when scanin failed.
    double scaninMs = -1.0;
    // Median over rounds of the fastest search over that round's scanin time.
    double ratio = 0.0;
};

// A temporary folder for the TIFFs and templates, removed at exit (each preview's files go once timed).
struct WorkFolder
{
    WorkFolder()
    {
        char name[] = "/tmp/finderpreviewXXXXXX";
        if (mkdtemp(name))
            path = name;
    }
    ~WorkFolder()
    {
        if (!path.empty())
            rmdir(path.c_str());
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    std::string path;
};

const std::string& workFolder()
{
    static const WorkFolder folder;
    return folder.path;
}

const Preview& preview(size_t chartIndex, double angle)
{
    static std::map<std::pair<size_t, double>, Preview> previews;
    const auto key = std::make_pair(chartIndex, angle);
    auto it = previews.find(key);
    if (it != previews.end())
        return it->second;
    Preview& p = previews[key];
    p.chart = previewCharts()[chartIndex];
    p.scene.angle = angle;
    p.scene.seed = static_cast<unsigned>(11 + chartIndex * 7 + angle);
    p.pixels = renderPreview(p.chart, p.scene);
    p.turned = turnPreview(p.pixels, p.scene.width, p.scene.height);

    const std::string base = workFolder() + "/chart" + p.chart.name + "_" + std::to_string(static_cast<int>(angle));
    if (workFolder().empty() || !writePreviewTiff(base + ".tif", p.pixels, p.scene.width, p.scene.height) ||
        !writeRecognitionTemplate(base + ".cht", p.chart))
        return p;
    // Rounds of one scanin run beside a few searches, so that both see the same load on the machine.
    std::vector<double> scaninTimes;
    std::vector<double> ratios;
    std::vector<uint32_t> work;
    for (int round = 0; round < kScaninRuns; ++round) {
        const Clock::time_point start = Clock::now();
        if (!runQuietly({ "scanin", "-v0", "-o", base + ".tif", base + ".cht" }))
            break;
        scaninTimes.push_back(millisecondsSince(start));
        double fastest = 0.0;
        for (int search = 0; search < kSearchesPerRound; ++search) {
            work = p.pixels;
            double x[4] = { 0.0, 1.0, 0.0, 1.0 };
            double y[4] = { 0.0, 0.0, 1.0, 1.0 };
            const Clock::time_point searchStart = Clock::now();
            CalculateMask(work.data(), p.scene.width, p.scene.height, x, y, 4, p.chart.rows, p.chart.columns);
            const double ms = millisecondsSince(searchStart);
            fastest = search == 0 ? ms : std::min(fastest, ms);
        }
        ratios.push_back(fastest / scaninTimes.back());
    }
    if (scaninTimes.size() == static_cast<size_t>(kScaninRuns)) {
        p.scaninMs = median(scaninTimes);
        p.ratio = median(ratios);
    }
    for (const char* extension : { ".tif", ".cht", ".val" })
        unlink((base + extension).c_str());
    return p;
}

// One search per iteration, or with `turnedToo` the shot view's orientation search: the preview as it is and
// turned 90 degrees.
void findChart(benchmark::State& state, size_t chartIndex, double angle, bool turnedToo)
{
    const Preview& p = preview(chartIndex, angle);
    if (p.scaninMs < 0.0)
        state.SkipWithError("scanin did not recognise the chart (is argyll installed?)");
    std::vector<uint32_t> work;
    std::vector<uint32_t> workTurned;
    std::vector<double> times;
    int found = 0;
    for (auto _ : state) {
        work = p.pixels;  // the search white-balances its preview in place
        workTurned = p.turned;
        const Clock::time_point start = Clock::now();
        double x[4] = { 0.0, 1.0, 0.0, 1.0 };
        double y[4] = { 0.0, 0.0, 1.0, 1.0 };
        found = CalculateMask(work.data(), p.scene.width, p.scene.height, x, y, 4, p.chart.rows, p.chart.columns);
        if (turnedToo) {
            double tx[4] = { 0.0, 1.0, 0.0, 1.0 };
            double ty[4] = { 0.0, 0.0, 1.0, 1.0 };
            CalculateMask(workTurned.data(), p.scene.height, p.scene.width, tx, ty, 4, p.chart.rows,
                          p.chart.columns);
            benchmark::DoNotOptimize(tx);
        }
        benchmark::DoNotOptimize(x);
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
    }
    if (found != 0)
        state.SkipWithError("the finder found no chart");
    const double finderMs = median(times);
    state.counters["finder_ms"] = finderMs;
    if (!turnedToo) {
        state.counters["scanin_ms"] = p.scaninMs;
        state.counters["ratio"] = p.ratio;
    }
}

void registerBenchmarks()
{
    const std::vector<PreviewChart> charts = previewCharts();
    for (size_t c = 0; c < charts.size(); ++c)
        for (double angle : kAngles) {
            const std::string suffix = std::string(charts[c].name) + "patches/" + std::to_string(static_cast<int>(angle)) + "deg";
            benchmark::RegisterBenchmark(("BM_FindChart/" + suffix).c_str(),
                                         [c, angle](benchmark::State& s) { findChart(s, c, angle, false); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->MinTime(0.5);
            benchmark::RegisterBenchmark(("BM_OrientationSearch/" + suffix).c_str(),
                                         [c, angle](benchmark::State& s) { findChart(s, c, angle, true); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->MinTime(0.5);
        }
}

const bool kRegistered = (registerBenchmarks(), true);

} // namespace
