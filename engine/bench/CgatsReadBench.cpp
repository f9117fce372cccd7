// Reading a spectral CGATS patch file (SAMPLE_ID, SAMPLE_LOC, RGB and spectral
// values from 380 nm, 36 at 10 nm or 18 at 20 nm) into a patch set.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "CgatsReader.h"
#include "CollectData.h"

namespace {

// Returns the path of the file in a new folder of its own, or an empty string on failure; the
// caller removes both.
std::string writeSpectralFile(int patches, int step)
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/ostrel-bench-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    // mkdtemp writes the final name into the buffer, which must be writable and end in a null
    // byte.
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return std::string();
    const std::string path = std::string(buf.data()) + "/spectral.cie";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    // Step 10 gives 36 values from 380 to 730 nm, step 20 gives 18 from 380 to 720 nm. With the
    // five leading fields that makes 41 or 23 per patch.
    const int values = 360 / step;
    std::fprintf(f, "CGATS.17\nORIGINATOR \"bench\"\nKEYWORD \"SAMPLE_LOC\"\nNUMBER_OF_FIELDS %d\n"
                    "BEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_LOC RGB_R RGB_G RGB_B", 5 + values);
    for (int k = 0; k < values; ++k)
        std::fprintf(f, " R_%d", 380 + k * step);
    std::fprintf(f, "\nEND_DATA_FORMAT\nNUMBER_OF_SETS %d\nBEGIN_DATA\n", patches);
    for (int i = 0; i < patches; ++i) {
        std::fprintf(f, "%d P%d %d %d %d", i + 1, i, i % 256, (i * 7) % 256, (i * 13) % 256);
        // Spreads repeatable values over 5.0 to 94.9: patch 1 at k 2 gives 31 + 34 = 65, written
        // as 11.5000.
        for (int k = 0; k < values; ++k)
            std::fprintf(f, " %.4f", 5.0 + (i * 31 + k * 17) % 900 / 10.0);
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "END_DATA\n");
    std::fclose(f);
    return path;
}

void BM_ReadSpectralCgats(benchmark::State& state)
{
    const int patches = int(state.range(0));
    const std::string path = writeSpectralFile(patches, int(state.range(1)));
    if (path.empty()) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    for (auto _ : state) {
        // A fresh set for each pass, so the count below covers one reading only; its construction
        // and destruction are part of the time.
        CollectData set;
        CollectData* p = &set;
        const int err = CollectTheData(path.c_str(), &p);
        if (err != 0 || set.mCount != patches) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(set.mEntries);
    }
    state.SetItemsProcessed(state.iterations() * patches);
    std::remove(path.c_str());
    // rmdir removes only an empty folder, so the file goes first.
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

} // namespace

// Patches, nm step.
BENCHMARK(BM_ReadSpectralCgats)->Args({1000, 10})->Args({1000, 20})->Unit(benchmark::kMillisecond);
