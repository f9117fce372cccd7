/*
 * Times building and destroying a csContext, once with defaults and once by illuminant number with
 * the 10 degree observer. Passing whiteX_ to DoNotOptimize keeps the compiler from discarding the
 * unused object.
 */
#include "csContext.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DefaultContext(benchmark::State& state)
{
    for (auto _ : state) {
        csContext c;
        benchmark::DoNotOptimize(c.whiteX_);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DefaultContext);

void BM_ContextByIlluminant(benchmark::State& state)
{
    const auto ill = csContext::Illuminant(state.range(0));
    for (auto _ : state) {
        csContext c(ill, csContext::Observer10Degree);
        benchmark::DoNotOptimize(c.whiteX_);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ContextByIlluminant)->Arg(2)->Arg(3)->Arg(18);

} // namespace
