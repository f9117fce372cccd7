// Repair and parse of a chart reference text, as chart loading does it.
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <benchmark/benchmark.h>

#include "CgatsFilter.h"
#include "ISO12642_QFile_Scanner.h"
#include "KorvelmarkFile_Parser.h"

namespace {

// A loosely written reference text: bare sample names, decimal commas, no set count,
// Lab and 36 spectral values (380-730 nm) per set.
std::string referenceText(int sets)
{
    // The 41 declared fields are the five named here plus the 36 that the loop below appends, so
    // the field count is right and repair has to insert just the missing set count.
    std::string text = "CGATS.17\r\nORIGINATOR Bench\r\nDESCRIPTOR Reference chart\r\nDate: 1.1.2024\r\n"
                       "NUMBER_OF_FIELDS 41\r\nBEGIN_DATA_FORMAT\r\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B";
    // Both ends are included: (730 - 380) / 10 + 1 = 36 names, the same number the row loop
    // writes.
    for (int nm = 380; nm <= 730; nm += 10)
        text += " nm" + std::to_string(nm);
    text += "\r\nEND_DATA_FORMAT\r\nBEGIN_DATA\r\n";
    for (int s = 0; s < sets; ++s) {
        // For s = 0 the row begins "1 P0 50,25 -1,5 3,125".
        text += std::to_string(s + 1) + " P" + std::to_string(s) + " 5" + std::to_string(s % 10) + ",25 -1,5 3,125";
        // The sum stays between 1000 and 9999, so each value has four decimals; s = 1 and i = 2
        // give 1000 + 59, written "0,1059".
        for (int i = 0; i < 36; ++i)
            text += " 0," + std::to_string(1000 + (s * 37 + i * 11) % 9000);
        text += "\r\n";
    }
    return text + "END_DATA\r\n";
}

int parse(const QByteArray& text)
{
    // The scanner works on a pointer to this buffer, so the buffer is declared first and outlives
    // scanner and parser.
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    ISO12642_QFile_Scanner scanner(&buffer);
    KorvelmarkFile_Parser parser(scanner);
    const int result = parser.parse();
    // A failed parse gives -1, which can't be mistaken for a set count.
    return result == 0 ? parser.numberOfSets : -1;
}

void BM_RepairAndParse(benchmark::State& state)
{
    const std::string text = referenceText(int(state.range(0)));
    for (auto _ : state) {
        // Repair and the conversion to QByteArray are inside the timed loop, as both belong to
        // loading a chart.
        const std::string repaired = cgats_max_korrigieren(text.c_str(), text.size());
        const int sets = parse(QByteArray::fromStdString(repaired));
        if (sets != state.range(0))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(sets);
    }
    // One item is one data set, so the reported rate is sets per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepairAndParse)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_Repair(benchmark::State& state)
{
    const std::string text = referenceText(int(state.range(0)));
    for (auto _ : state) {
        const std::string repaired = cgats_max_korrigieren(text.c_str(), text.size());
        benchmark::DoNotOptimize(repaired.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Repair)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state)
{
    const std::string text = referenceText(int(state.range(0)));
    // Repaired once before the loop, so that the measured time holds parsing alone.
    const QByteArray repaired = QByteArray::fromStdString(cgats_max_korrigieren(text.c_str(), text.size()));
    for (auto _ : state) {
        const int sets = parse(repaired);
        benchmark::DoNotOptimize(sets);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Parse)->Arg(1600)->Unit(benchmark::kMillisecond);

// A measurement file of 1617 sets (FOGRA39, from icc-profiles-free), read once in set-up.
void BM_RepairAndParseFogra39(benchmark::State& state)
{
    QFile file(QStringLiteral("/usr/share/color/icc/FOGRA39L.ti3"));
    if (!file.open(QIODevice::ReadOnly)) {
        // Without the installed file the benchmark is reported as skipped with this message and
        // returns before its loop.
        state.SkipWithError("FOGRA39L.ti3 not installed");
        return;
    }
    const QByteArray text = file.readAll();
    for (auto _ : state) {
        const std::string repaired = cgats_max_korrigieren(text.constData(), text.size());
        const int sets = parse(QByteArray::fromStdString(repaired));
        if (sets != 1617)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(sets);
    }
    state.SetItemsProcessed(state.iterations() * 1617);
}
BENCHMARK(BM_RepairAndParseFogra39)->Unit(benchmark::kMillisecond);

} // namespace
