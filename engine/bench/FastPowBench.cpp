// Powers rounded to float: the libm formulas against the fast versions with
// the same results, on inputs as the CIELAB function and the fits give them.
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "FastPow.h"

namespace {

const int kInputs = 4096;
// The float nearest to one third, widened to double. An exact double third would be another
// exponent and could round to other results.
const double kLabThird = double(0.33333334f);

// Ratios to the white of CIELAB.
std::vector<double> labInputs()
{
    // A fixed seed gives each function the same inputs on each run, so their times can be
    // compared.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(0.01f, 1.2f);
    std::vector<double> v(kInputs);
    for (double& t : v)
        t = double(dist(rng));
    return v;
}

// Device values and gammas.
void fitInputs(std::vector<double>* bases, std::vector<double>* gammas)
{
    // Bases lie from 0 up to but not including 1, gammas from 0.3 up to 3.
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> base(0.0, 1.0);
    std::uniform_real_distribution<double> gamma(0.3, 3.0);
    bases->resize(kInputs);
    gammas->resize(kInputs);
    for (int i = 0; i < kInputs; ++i) {
        (*bases)[i] = base(rng);
        (*gammas)[i] = gamma(rng);
    }
}

// The function is a template argument, known at compile time, so an inline version can be built
// into the loop without a call through a pointer.
template <float (*Power)(double, double)>
void runLab(benchmark::State& state)
{
    const std::vector<double> t = labInputs();
    for (auto _ : state) {
        for (double v : t)
            benchmark::DoNotOptimize(Power(v, kLabThird));
    }
    // Counts single powers: 100 iterations are 409600 items.
    state.SetItemsProcessed(state.iterations() * kInputs);
}

template <float (*Power)(double, double)>
void runFit(benchmark::State& state)
{
    std::vector<double> b;
    std::vector<double> g;
    fitInputs(&b, &g);
    // The inputs are made before this loop and stay out of the time.
    for (auto _ : state) {
        for (int i = 0; i < kInputs; ++i)
            benchmark::DoNotOptimize(Power(b[i], g[i]));
    }
    state.SetItemsProcessed(state.iterations() * kInputs);
}

// Computes in double and rounds to float once, at the end.
float libmPow(double b, double g)
{
    return float(std::pow(b, g));
}

// The same power by way of the logarithm. A base of 0 gives minus infinity, which a positive gamma
// turns back into 0.
float libmExpLog(double b, double g)
{
    return float(std::exp(g * std::log(b)));
}

void BM_LabLibmPow(benchmark::State& state)
{
    runLab<libmPow>(state);
}

void BM_LabPowAsFloat(benchmark::State& state)
{
    runLab<PowAsFloat>(state);
}

void BM_FitLibmExpLog(benchmark::State& state)
{
    runFit<libmExpLog>(state);
}

void BM_FitExpLogAsFloat(benchmark::State& state)
{
    runFit<ExpLogAsFloat>(state);
}

void BM_FitLibmPow(benchmark::State& state)
{
    runFit<libmPow>(state);
}

void BM_FitPowAsFloat(benchmark::State& state)
{
    runFit<PowAsFloat>(state);
}

} // namespace

// Each libm formula is registered beside its fast counterpart on the same inputs, so neighbouring
// rows form a pair.
BENCHMARK(BM_LabLibmPow);
BENCHMARK(BM_LabPowAsFloat);
BENCHMARK(BM_FitLibmExpLog);
BENCHMARK(BM_FitExpLogAsFloat);
BENCHMARK(BM_FitLibmPow);
BENCHMARK(BM_FitPowAsFloat);
