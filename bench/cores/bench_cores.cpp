// One sample of each core on words at n = 4, 8, 16, 32, through the plug-ins' own calling forms:
// estim_a's update, estim_b's update and extraction, estim_c's update and extraction. The data
// vectors come from a pool of random words in +-1, and every state has been warmed up on them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "estim_a/estim_a_update.h"
#include "estim_b/estim_b_extract.h"
#include "estim_b/estim_b_update.h"
#include "estim_c/estim_c_extract.h"
#include "estim_c/estim_c_update.h"
#include "lns/lns_arith.h"
#include "lns/lns_convert.h"

namespace {

constexpr std::size_t POOL = 256;

double word_of(double x) { return lns_word_from_double(x).word; }

std::vector<std::vector<double>> data_pool(int n)
{
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<std::vector<double>> pool(POOL);
    for (auto& v : pool) {
        for (int k = 0; k < n; ++k) v.push_back(word_of(value(rng)));
    }
    return pool;
}

void bm_estim_a(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto un = static_cast<std::size_t>(n);
    const auto pool = data_pool(n);
    std::vector<double> theta(un, LNS_ZERO), upper(un * (un - 1) / 2, LNS_ZERO), diag(un, word_of(100.0));
    std::vector<double> e(un), g(un), s(un);
    diag[0] = word_of(1.0);
    double count = LNS_ZERO, zeta = LNS_ZERO, prior = LNS_ZERO, lambda = word_of(0.99);
    const double lambda_min = word_of(0.9), scale = word_of(1000.0), threshold = word_of(1e-6);
    const std::int32_t mode = 1;
    std::size_t t = 0;
    for (auto _ : state) {
        const std::vector<double>& z = pool[t++ % POOL];
        estim_a_update(theta.data(), upper.data(), diag.data(), z.data(), n, &count, &zeta, &threshold, &prior,
                       &lambda, mode, &lambda_min, &scale, e.data(), g.data(), s.data());
        benchmark::DoNotOptimize(theta.data());
    }
}

void bm_estim_b(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto un = static_cast<std::size_t>(n);
    const auto pool = data_pool(n);
    std::vector<double> scaled(un * un, LNS_ZERO), factor = scaled, diag(un, word_of(1.0 / 128)), theta(un, LNS_ZERO);
    std::vector<double> pivot(un), inv(un), rs(un), rc(un), work(un), weight(un);
    double count = LNS_ZERO;
    const double lambda = word_of(0.99);
    std::size_t t = 0;
    for (auto _ : state) {
        const std::vector<double>& x = pool[t++ % POOL];
        estim_b_update(n, scaled.data(), x.data(), pivot.data(), &count, inv.data(), &lambda, diag.data(),
                       factor.data(), rs.data(), rc.data(), work.data(), weight.data());
        estim_b_extract(n, scaled.data(), diag.data(), theta.data());
        benchmark::DoNotOptimize(theta.data());
    }
}

void bm_estim_c(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto un = static_cast<std::size_t>(n);
    const auto pool = data_pool(n);
    std::vector<double> rho(un * un, LNS_ZERO), comp(un * un, word_of(1.0)), gamma(un), root(un, word_of(4.0));
    std::vector<double> residual(un * un), theta(un, LNS_ZERO);
    std::size_t t = 0;
    for (auto _ : state) {
        const std::vector<double>& x = pool[t++ % POOL];
        for (std::size_t j = 0; j < un; ++j) {
            rho[j * un] = lns_div(x[j], root[j]);  // row 1: entries within +-1/4
        }
        estim_c_update(n, rho.data(), comp.data(), gamma.data());
        estim_c_extract(n, rho.data(), theta.data(), comp.data(), root.data(), residual.data());
        benchmark::DoNotOptimize(theta.data());
    }
}

BENCHMARK(bm_estim_a)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(bm_estim_b)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(bm_estim_c)->Arg(4)->Arg(8)->Arg(16)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
