// One estim_c_step on its 26 arrays, at n = 4, 8, 16, 32, with the extraction on every step or off.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/steps/step_sets.h"
#include "estim_c/estim_c_step.h"

namespace {

// LNS operations of one step, counted from the loops. With S = n(n-1)/2 lattice sections and
// T = (n-1)(n-2)/2 inner back-substitution terms:
//   normalization   2n mul, n add, n sqrt, n div
//   update          2n-1+7S mul, S add, n+3S sub, S div, n+2S sqrt (a root complement is mul, sub, sqrt)
//   extraction      S+(n-1)+2T mul, T sub, n-1 div
//   conversions     3n^2+5n+1 words each way, and the word of one in the update
struct LnsOperationCount {
    double mul, add, sub, div, sqrt, from_double, to_double;
};

LnsOperationCount lns_operations(std::int64_t n, bool extraction)
{
    const double s = static_cast<double>(n * (n - 1) / 2);
    const double t = static_cast<double>((n - 1) * (n - 2) / 2);
    const auto dn = static_cast<double>(n);
    LnsOperationCount c{};
    c.mul = 2 * dn + (2 * dn - 1 + 7 * s);
    c.add = dn + s;
    c.sub = dn + 3 * s;
    c.div = dn + s;
    c.sqrt = dn + (dn + 2 * s);
    c.from_double = 3 * dn * dn + 5 * dn + 1 + 1;
    c.to_double = 3 * dn * dn + 5 * dn + 1;
    if (extraction) {
        c.mul += s + (dn - 1) + 2 * t;
        c.sub += t;
        c.div += dn - 1;
    }
    return c;
}

void bench_step(benchmark::State& state, bool extraction)
{
    const auto n = static_cast<int>(state.range(0));
    StepSet set = estim_c_step_set(n, extraction ? 1 : 0);
    std::int64_t t = 0;
    for (auto _ : state) {
        set.put_sample(t++);
        estim_c_step(set.data.data());
        benchmark::DoNotOptimize(set.data[ESTIM_C_THETA - 1][0]);
    }
    const LnsOperationCount c = lns_operations(n, extraction);
    state.counters["mul"] = c.mul;
    state.counters["add"] = c.add;
    state.counters["sub"] = c.sub;
    state.counters["div"] = c.div;
    state.counters["sqrt"] = c.sqrt;
    state.counters["from_double"] = c.from_double;
    state.counters["to_double"] = c.to_double;
}

void BM_estim_c_step_extracting(benchmark::State& state) { bench_step(state, true); }
void BM_estim_c_step_no_extraction(benchmark::State& state) { bench_step(state, false); }

}  // namespace

BENCHMARK(BM_estim_c_step_extracting)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_estim_c_step_no_extraction)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

BENCHMARK_MAIN();
