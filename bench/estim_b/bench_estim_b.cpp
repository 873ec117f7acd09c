// Time of one estim_b step, the whole 31-array step as the gateway runs it, at n = 4 .. 32,
// with the extraction on every step and with it switched off. The counters give the LNS
// operations of the step, counted from the loops of the update and the back substitution:
//   update   mul 2n^2 + 3n   add n(n-1)/2 + n + 1   sub n(n-1)/2   div 3n - 1
//   extract  mul (n-1)(n-2)/2   sub (n-1)(n-2)/2   div n - 1
//   conversions to words 2n^2 + 10n + 5 (data_vector and the word of one included), back 2n^2 + 9n + 4
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "estim_b/estim_b_step.h"

namespace {

struct Arrays {
    std::vector<std::vector<double>> a;
    std::vector<double*> data;
};

// One input, one output channel; n - 1 regressor entries split between input and output lags.
Arrays estim_b_arrays(int n, int extract_period)
{
    const int u_lags = (n - 1) / 2, y_lags = n - 1 - u_lags;
    const auto un = static_cast<std::size_t>(n);
    Arrays s;
    s.a.resize(31);
    for (int k = 0; k < 9; ++k) s.a[static_cast<std::size_t>(k)] = {0.0};
    s.a[9].assign(static_cast<std::size_t>(u_lags), 0.0);
    s.a[10].assign(static_cast<std::size_t>(y_lags + 1), 0.0);
    s.a[11] = {0.0};
    s.a[12] = {0.0, 0.0};
    for (int k : {13, 19, 20, 21, 26, 27, 28, 29, 30}) s.a[static_cast<std::size_t>(k)].assign(un, 0.0);
    s.a[18].assign(un, 1.0 / 128);  // diag: every pivot filled
    for (int k : {14, 15, 24}) s.a[static_cast<std::size_t>(k)] = {0.0};
    s.a[16] = {0.99};
    s.a[17].assign(un * un, 0.0);
    s.a[25].assign(un * un, 0.0);
    s.a[22] = {1, 1, 1, double(u_lags), 0, double(y_lags + 1), 0, 1, 0, 2, 0, double(u_lags), double(y_lags), 0, 0,
               0, 0, 0, 0, 0, 0, double(n), double(extract_period), 1};
    s.a[23].assign(5 * un, 0.0);
    for (std::size_t i = 0; i < un; ++i) {
        s.a[23][3 * un + i] = 4.0;
        s.a[23][4 * un + i] = 13.0;
    }
    for (auto& v : s.a) s.data.push_back(v.data());
    return s;
}

void set_lns_counters(benchmark::State& state, std::int64_t n, bool extract)
{
    const std::int64_t pairs = n * (n - 1) / 2, back = (n - 1) * (n - 2) / 2;
    const std::int64_t mul = 2 * n * n + 3 * n + (extract ? back : 0);
    const std::int64_t add = pairs + n + 1;
    const std::int64_t sub = pairs + (extract ? back : 0);
    const std::int64_t div = 3 * n - 1 + (extract ? n - 1 : 0);
    state.counters["lns_mul"] = static_cast<double>(mul);
    state.counters["lns_add"] = static_cast<double>(add);
    state.counters["lns_sub"] = static_cast<double>(sub);
    state.counters["lns_div"] = static_cast<double>(div);
    state.counters["conversions"] = static_cast<double>(4 * n * n + 19 * n + 9);
    // Steps per second times operations per step: LNS operations per second.
    state.counters["lns_ops_rate"] =
        benchmark::Counter(static_cast<double>(mul + add + sub + div), benchmark::Counter::kIsIterationInvariantRate);
}

void step(benchmark::State& state, bool extract)
{
    const int n = static_cast<int>(state.range(0));
    Arrays s = estim_b_arrays(n, extract ? 1 : 0);
    std::uint32_t seed = 12345;
    for (auto _ : state) {
        seed = seed * 1664525U + 1013904223U;
        s.a[0][0] = static_cast<double>(seed >> 8) / 16777216.0 * 2.0 - 1.0;
        s.a[1][0] = 0.5 * s.a[0][0] + 0.3 * s.a[10][0];
        estim_b_step(s.data.data());
        benchmark::DoNotOptimize(s.a[13].data());
    }
    set_lns_counters(state, n, extract);
}

void BM_estim_b_step_with_extraction(benchmark::State& state) { step(state, true); }
void BM_estim_b_step_without_extraction(benchmark::State& state) { step(state, false); }

BENCHMARK(BM_estim_b_step_with_extraction)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(BM_estim_b_step_without_extraction)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
