// One sample of each core on words at n = 4, 8, 16, 32, through the plug-ins' own calling forms:
// estim_a's update, estim_b's update and extraction, estim_c's update and extraction. The data
// vectors come from a pool of random words in +-1, and every state has been warmed up on them.
// And estim_a's and estim_b's updates with their row operations on the scalar and on the AVX2
// path, timed in turns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "estim_a/estim_a_update.h"
#include "estim_b/estim_b_extract.h"
#include "estim_b/estim_b_update.h"
#include "estim_c/estim_c_extract.h"
#include "estim_c/estim_c_update.h"
#include "lns/lns_operations.h"
#include "lns/lns_convert.h"
#include "lns/lns_rows.h"
#include "lns/values_carried.h"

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

// estim_a's state on words (kept as words, as a batch run keeps them; or carried in doubles, as
// the plug-in's arrays carry them).
template <class A>
struct EstimAState {
    using C = CarriedOf<A>;
    std::vector<C> theta, upper, diag, e, g, s;
    C count, zeta, prior, lambda, lambda_min, scale, threshold;

    EstimAState(const A& ar, std::size_t n)
        : theta(n, LNS_ZERO), upper(n * (n - 1) / 2, LNS_ZERO), diag(n, ar.store(ar.from_double(100.0))), e(n), g(n),
          s(n), count(LNS_ZERO), zeta(LNS_ZERO), prior(LNS_ZERO), lambda(ar.store(ar.from_double(0.99))),
          lambda_min(ar.store(ar.from_double(0.9))), scale(ar.store(ar.from_double(1000.0))),
          threshold(ar.store(ar.from_double(1e-6)))
    {
        diag[0] = ar.store(ar.from_double(1.0));
    }

    void step(const A& ar, const C* z) noexcept
    {
        estim_a_update(ar, theta.data(), upper.data(), diag.data(), z, static_cast<std::int32_t>(theta.size()), &count,
                       &zeta, &threshold, &prior, &lambda, 1, &lambda_min, &scale, e.data(), g.data(), s.data());
    }
};

// estim_b's state on words, as estim_a's.
template <class A>
struct EstimBState {
    using C = CarriedOf<A>;
    std::vector<C> scaled, factor, diag, pivot, inv, rs, rc, work, weight;
    C count, lambda;

    EstimBState(const A& ar, std::size_t n)
        : scaled(n * n, LNS_ZERO), factor(n * n, LNS_ZERO), diag(n, ar.store(ar.from_double(1.0 / 128))), pivot(n),
          inv(n), rs(n), rc(n), work(n), weight(n), count(LNS_ZERO), lambda(ar.store(ar.from_double(0.99)))
    {
    }

    void step(const A& ar, const C* x) noexcept
    {
        estim_b_update(ar, static_cast<std::int32_t>(diag.size()), scaled.data(), x, pivot.data(), &count, inv.data(),
                       &lambda, diag.data(), factor.data(), rs.data(), rc.data(), work.data(), weight.data());
    }
};

// Each iteration runs TURN steps on the scalar path and the same TURN samples on the AVX2 path
// on a state of its own, in turns that alternate which goes first, so that both see the machine at the same speed; the counters
// give each path's time per step and their ratio. range(1): 0 words in doubles, 1 words.
template <template <class> class State, class A>
void paths(benchmark::State& state, const A& ar)
{
    constexpr int TURN = 16;
    if (!lns_rows_avx2_available()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<std::vector<CarriedOf<A>>> pool;
    for (const std::vector<double>& v : data_pool(static_cast<int>(n))) pool.emplace_back(v.begin(), v.end());
    State<A> states[2] = {State<A>(ar, n), State<A>(ar, n)};
    double seconds[2] = {0.0, 0.0};
    std::size_t t = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int path = turn ^ static_cast<int>(t / TURN % 2);  // each path first every other time
            lns_set_row_path(path == 0 ? LnsRowPath::scalar : LnsRowPath::avx2);
            const auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < TURN; ++k) states[path].step(ar, pool[(t + static_cast<std::size_t>(k)) % POOL].data());
            seconds[path] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            benchmark::DoNotOptimize(&states[path]);
        }
        t += TURN;
    }
    lns_set_row_path(LnsRowPath::avx2);
    const double steps = static_cast<double>(state.iterations()) * TURN;
    state.counters["scalar_ns"] = 1e9 * seconds[0] / steps;
    state.counters["avx2_ns"] = 1e9 * seconds[1] / steps;
    state.counters["speedup"] = seconds[0] / seconds[1];
}

void bm_estim_a_paths(benchmark::State& state)
{
    if (state.range(1) == 1) {
        paths<EstimAState>(state, ValuesCarried<LnsArithmetic>{});
    } else {
        paths<EstimAState>(state, LnsArithmetic{});
    }
}

void bm_estim_b_paths(benchmark::State& state)
{
    if (state.range(1) == 1) {
        paths<EstimBState>(state, ValuesCarried<LnsArithmetic>{});
    } else {
        paths<EstimBState>(state, LnsArithmetic{});
    }
}

BENCHMARK(bm_estim_a)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(bm_estim_b)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(bm_estim_c)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(bm_estim_a_paths)->ArgsProduct({{4, 8, 16, 32}, {1, 0}});
BENCHMARK(bm_estim_b_paths)->ArgsProduct({{4, 8, 16, 32}, {1, 0}});

}  // namespace

BENCHMARK_MAIN();
