// One estim_a step at N = 4, 8, 16, 32, with the computed forgetting factor (the mode with the most
// operations), on a simulated stable system so that every step takes the full update.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "estim_a/estim_a_step.h"

namespace {

// LNS operations of one step, from the loops of the update, with M = N(N-1)/2:
//   data transform  N-1 rows: M (mul, sub) for the prior errors of the rows, 2 mul and 1 add each;
//                   2 mul for the last row
//   full update     N-1 rows: 3 mul, 2 div, 1 add each; M (mul, add) for U;
//                   (N-1)(N-2)/2 (mul, sub) for G in rows 2 .. N-1; 2 sub, 1 div, 1 mul, 1 add, 1 div first
//   count, a1, a0   3 add; remainder and count forgetting 1 div, 1 mul
//   computed factor 5 div, 2 mul, 3 add, 1 sub, 2 conversions to double (the bound)
//   excitation test 2 conversions to double; one and two: 2 conversions from double
//   step            M + 6N + 7 conversions each way around the update
struct OpCounts {
    std::int64_t mul, div, add, sub, from_double, to_double;
    std::int64_t arithmetic() const { return mul + div + add + sub; }
};

OpCounts step_op_counts(std::int64_t n)
{
    const std::int64_t m = n * (n - 1) / 2;
    const std::int64_t g_rows = (n - 1) * (n - 2) / 2;
    OpCounts c{};
    c.mul = 2 * m + g_rows + 5 * n + 1;
    c.div = 2 * n + 6;
    c.add = m + 2 * n + 5;
    c.sub = m + g_rows + 3;
    c.from_double = 2 + (m + 6 * n + 7);
    c.to_double = 4 + (m + 6 * n + 7);
    return c;
}

// N entries: y(t); u(t-1) .. u(t-N/2); y(t-1) .. y(t-N/2+1).
struct Bench {
    std::vector<std::vector<double>> arrays;
    std::vector<double*> data;
    std::vector<double> u, y;

    explicit Bench(int n)
    {
        const int u_lags = n / 2, y_lags = n / 2 - 1;
        const int u_length = 1 + u_lags, y_length = 1 + y_lags;
        arrays.assign(ESTIM_A_ARRAY_COUNT, std::vector<double>(1, 0.0));
        arrays[9].assign(static_cast<std::size_t>(u_length), 0.0);
        arrays[10].assign(static_cast<std::size_t>(y_length), 0.0);
        arrays[13].assign(static_cast<std::size_t>(n), 0.0);         // theta
        arrays[14].assign(static_cast<std::size_t>(n), 1024.0);      // ud_diag
        arrays[14][0] = 1.0;
        arrays[15].assign(static_cast<std::size_t>(n * (n - 1) / 2), 0.0);
        arrays[18] = {0.99};   // lambda (not read with the computed factor)
        arrays[19] = {0.95};   // lambda_min
        arrays[20] = {100.0};  // forgetting_scale
        arrays[23] = {1, 1, 0, static_cast<double>(u_length), 0, static_cast<double>(y_length), 0, 0, 0, 0, 0,
                      static_cast<double>(u_lags), static_cast<double>(y_lags), 0, 0, 1, 0, 0, 0, 0, 0,
                      static_cast<double>(n), static_cast<double>(n * (n - 1) / 2), 1};
        std::vector<double>& work = arrays[24];
        work.assign(static_cast<std::size_t>(8 * n), 0.0);
        for (int i = 0; i < n; ++i) {
            work[static_cast<std::size_t>(3 * n + i)] = 8.0;   // scales
            work[static_cast<std::size_t>(4 * n + i)] = 13.0;  // widths
        }
        for (auto& a : arrays) data.push_back(a.data());

        std::mt19937 rng(1);
        std::uniform_real_distribution<double> input(-1.0, 1.0);
        double y1 = 0.0, u1 = 0.0;
        for (int t = 0; t < 4096; ++t) {
            const double ut = input(rng);
            const double yt = 0.8 * y1 + u1 + 0.01 * input(rng);
            u.push_back(ut);
            y.push_back(yt);
            y1 = yt;
            u1 = ut;
        }
    }
};

void BM_estim_a_step(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    Bench b(n);
    std::size_t t = 0;
    for (auto _ : state) {
        b.arrays[0][0] = b.u[t];
        b.arrays[1][0] = b.y[t];
        t = (t + 1) % b.u.size();
        estim_a_step(b.data.data());
        benchmark::ClobberMemory();
    }
    const OpCounts c = step_op_counts(n);
    state.counters["mul"] = static_cast<double>(c.mul);
    state.counters["div"] = static_cast<double>(c.div);
    state.counters["add"] = static_cast<double>(c.add);
    state.counters["sub"] = static_cast<double>(c.sub);
    state.counters["conv"] = static_cast<double>(c.from_double + c.to_double);
    state.counters["lns_ops/s"] =
        benchmark::Counter(static_cast<double>(c.arithmetic()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_estim_a_step)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
