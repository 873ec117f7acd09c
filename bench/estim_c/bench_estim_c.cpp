// One estim_c_step on its 26 arrays, at n = 4, 8, 16, 32, with the extraction on every step or off.
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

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

// A valid array set: one input, output and auxiliary channel, u_lags = n/2 and y_lags = n/2 - 1,
// so that the regressor has exactly n entries.
std::vector<std::vector<double>> bench_arrays(int n, int period)
{
    const int u_lags = n / 2, y_lags = n / 2 - 1;
    const auto un = static_cast<std::size_t>(n);
    std::vector<std::vector<double>> a(ESTIM_C_ARRAYS, std::vector<double>{0.0});
    a[ESTIM_C_U_LINE - 1].assign(static_cast<std::size_t>(u_lags), 0.0);
    a[ESTIM_C_Y_LINE - 1].assign(static_cast<std::size_t>(1 + y_lags), 0.0);
    a[ESTIM_C_LAMBDA - 1] = {0.99};
    for (int p : {ESTIM_C_THETA, ESTIM_C_DATA_VECTOR, ESTIM_C_ENERGY_ROOT, ESTIM_C_GAMMA_ROOT}) {
        a[static_cast<std::size_t>(p - 1)].assign(un, 0.0);
    }
    a[ESTIM_C_ENERGY - 1].assign(un, 1e-3);
    for (int p : {ESTIM_C_RHO, ESTIM_C_RHO_COMP, ESTIM_C_RESIDUAL_ROOT}) {
        a[static_cast<std::size_t>(p - 1)].assign(un * un, 0.0);
    }
    a[ESTIM_C_STATE_VECTOR - 1] = {1, 1, 1, double(u_lags), 0, double(1 + y_lags), 0, 1, 0, 1, 0,
                                   double(u_lags), double(y_lags), 0, 0, 0, 0, 0, 0, 0, 0, double(n),
                                   double(period), 1, 0};
    std::vector<double>& work = a[ESTIM_C_REGRESSOR_WORK - 1];
    work.assign(5 * un, 0.0);
    for (std::size_t i = 0; i < un; ++i) {
        work[3 * un + i] = 4.0;
        work[4 * un + i] = 13.0;
    }
    return a;
}

void bench_step(benchmark::State& state, bool extraction)
{
    const auto n = static_cast<int>(state.range(0));
    std::vector<std::vector<double>> a = bench_arrays(n, extraction ? 1 : 0);
    std::vector<double*> data;
    for (std::vector<double>& v : a) {
        data.push_back(v.data());
    }
    // A stable second-order system driven by a square wave with a slow sine on top.
    double y1 = 0.0, y2 = 0.0;
    std::int64_t t = 0;
    for (auto _ : state) {
        const double u = ((t / 7) % 2 == 0 ? 1.0 : -1.0) + 0.3 * std::sin(0.05 * static_cast<double>(t));
        const double y = 0.5 * y1 - 0.25 * y2 + u;
        y2 = y1;
        y1 = y;
        data[ESTIM_C_U_NEW - 1][0] = u;
        data[ESTIM_C_Y_NEW - 1][0] = y;
        ++t;
        estim_c_step(data.data());
        benchmark::DoNotOptimize(data[ESTIM_C_THETA - 1][0]);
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
