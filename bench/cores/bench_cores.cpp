// One sample of each core on words at n = 4, 8, 16, 32, through the plug-ins' own calling forms:
// estim_a's update, estim_b's update and extraction, estim_c's update and extraction. The data
// vectors come from a pool of random words in +-1, and every state has been warmed up on them.
// And estim_a's and estim_b's updates with their row operations on the scalar and on the AVX2
// path, timed in turns; and each estimator's step in the fixed-point and float formats against
// the 19-bit LNS, timed in turns the same way.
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
#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"
#include "lns/lns_operations.h"
#include "lns/lns_convert.h"
#include "lns/lns_rows.h"
#include "lns/values_carried.h"

namespace {

constexpr std::size_t POOL = 256;

double word_of(double x) { return lns_word_from_double(x).word; }

// POOL data vectors of n entries in +-1, as A carries them.
template <class A>
std::vector<std::vector<CarriedOf<A>>> carried_pool(const A& ar, int n)
{
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<std::vector<CarriedOf<A>>> pool(POOL);
    for (auto& v : pool) {
        for (int k = 0; k < n; ++k) v.push_back(ar.store(ar.from_double(value(rng))));
    }
    return pool;
}

std::vector<std::vector<double>> data_pool(int n) { return carried_pool(LnsArithmetic{}, n); }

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
        estim_a_update({.n = n, .forgetting_mode = mode, .theta = theta.data(), .ud_upper = upper.data(),
                        .ud_diag = diag.data(), .normalized = z.data(), .sample_count = &count, .zeta = &zeta,
                        .zeta_threshold = &threshold, .prior_error = &prior, .lambda = &lambda,
                        .lambda_min = &lambda_min, .forgetting_scale = &scale, .row_errors = e.data(),
                        .weighted_errors = g.data(), .partial_sums = s.data()});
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
        const EstimBArrays<LnsArithmetic> arrays{
            .n = n, .lambda = &lambda, .factor = factor.data(), .diag = diag.data(), .sample_count = &count,
            .data_vector = x.data(), .pivot_row = pivot.data(), .work_row = work.data(), .row_weight = weight.data(),
            .inv_row_weight = inv.data(), .rot_c = rc.data(), .rot_s = rs.data(), .scaled_factor = scaled.data(),
            .theta = theta.data()};
        estim_b_update(arrays);
        estim_b_extract(arrays);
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
        const EstimCArrays<LnsArithmetic> arrays{.n = n, .rho = rho.data(), .rho_comp = comp.data(),
                                                 .gamma_root = gamma.data(), .energy_root = root.data(),
                                                 .residual_root = residual.data(), .theta = theta.data()};
        estim_c_update(arrays);
        estim_c_extract(arrays);
        benchmark::DoNotOptimize(theta.data());
    }
}

template <class A>
CarriedOf<A> zero_of(const A& ar)
{
    return ar.store(ar.from_double(0.0));
}

// estim_a's state on words (kept as words, as a batch run keeps them; or carried in doubles, as
// the plug-in's arrays carry them).
template <class A>
struct EstimAState {
    using C = CarriedOf<A>;
    std::vector<C> theta, upper, diag, e, g, s;
    C count, zeta, prior, lambda, lambda_min, scale, threshold;

    EstimAState(const A& ar, std::size_t n)
        : theta(n, zero_of(ar)), upper(n * (n - 1) / 2, zero_of(ar)), diag(n, ar.store(ar.from_double(100.0))), e(n),
          g(n), s(n), count(zero_of(ar)), zeta(zero_of(ar)), prior(zero_of(ar)), lambda(ar.store(ar.from_double(0.99))),
          lambda_min(ar.store(ar.from_double(0.9))), scale(ar.store(ar.from_double(1000.0))),
          threshold(ar.store(ar.from_double(1e-6)))
    {
        diag[0] = ar.store(ar.from_double(1.0));
    }

    void step(const A& ar, const C* z) noexcept
    {
        estim_a_update(ar, {.n = static_cast<std::int32_t>(theta.size()), .forgetting_mode = 1, .theta = theta.data(),
                            .ud_upper = upper.data(), .ud_diag = diag.data(), .normalized = z, .sample_count = &count,
                            .zeta = &zeta, .zeta_threshold = &threshold, .prior_error = &prior, .lambda = &lambda,
                            .lambda_min = &lambda_min, .forgetting_scale = &scale, .row_errors = e.data(),
                            .weighted_errors = g.data(), .partial_sums = s.data()});
    }
};

// estim_b's state on words, as estim_a's.
template <class A>
struct EstimBState {
    using C = CarriedOf<A>;
    std::vector<C> scaled, factor, diag, pivot, inv, rs, rc, work, weight;
    C count, lambda;

    EstimBState(const A& ar, std::size_t n)
        : scaled(n * n, zero_of(ar)), factor(n * n, zero_of(ar)), diag(n, ar.store(ar.from_double(1.0 / 128))),
          pivot(n), inv(n), rs(n), rc(n), work(n), weight(n), count(zero_of(ar)), lambda(ar.store(ar.from_double(0.99)))
    {
    }

    void step(const A& ar, const C* x) noexcept
    {
        estim_b_update(ar, {.n = static_cast<std::int32_t>(diag.size()), .lambda = &lambda, .factor = factor.data(),
                            .diag = diag.data(), .sample_count = &count, .data_vector = x, .pivot_row = pivot.data(),
                            .work_row = work.data(), .row_weight = weight.data(), .inv_row_weight = inv.data(),
                            .rot_c = rc.data(), .rot_s = rs.data(), .scaled_factor = scaled.data()});
    }
};

// estim_c's state and step (with its extraction), the row of data normalized by fixed roots as above.
template <class A>
struct EstimCState {
    using C = CarriedOf<A>;
    std::vector<C> rho, comp, gamma, root, residual, theta;

    EstimCState(const A& ar, std::size_t n)
        : rho(n * n, zero_of(ar)), comp(n * n, ar.store(ar.from_double(1.0))), gamma(n), root(n, ar.store(ar.from_double(4.0))),
          residual(n * n), theta(n, zero_of(ar))
    {
    }

    void step(const A& ar, const C* x) noexcept
    {
        const auto n = static_cast<std::int32_t>(theta.size());
        for (std::size_t j = 0; j < theta.size(); ++j) {
            rho[j * theta.size()] = ar.store(ar.div(ar.load(x[j]), ar.load(root[j])));
        }
        const EstimCArrays<A> arrays{.n = n, .rho = rho.data(), .rho_comp = comp.data(), .gamma_root = gamma.data(),
                                     .energy_root = root.data(), .residual_root = residual.data(), .theta = theta.data()};
        estim_c_update(ar, arrays);
        estim_c_extract(ar, arrays);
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

// One estimator's steps at n in a format and in the 19-bit LNS, each on arrays of its own values
// (as a batch run keeps its state), in turns as above; the counters give each time per step and
// the ratio of the format's to the LNS's.
template <template <class> class State, class A>
void against_lns(benchmark::State& state, const A& format)
{
    constexpr int TURN = 16;
    const auto n = static_cast<std::size_t>(state.range(0));
    const ValuesCarried<LnsArithmetic> lns;
    const auto lns_pool = carried_pool(lns, static_cast<int>(n));
    const auto format_pool = carried_pool(format, static_cast<int>(n));
    State<ValuesCarried<LnsArithmetic>> lns_state(lns, n);
    State<A> format_state(format, n);
    double seconds[2] = {0.0, 0.0};
    std::size_t t = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = turn ^ static_cast<int>(t / TURN % 2);  // each first every other time
            const auto start = std::chrono::steady_clock::now();
            for (int k = 0; k < TURN; ++k) {
                const std::size_t sample = (t + static_cast<std::size_t>(k)) % POOL;
                if (which == 0) {
                    lns_state.step(lns, lns_pool[sample].data());
                } else {
                    format_state.step(format, format_pool[sample].data());
                }
            }
            seconds[which] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        benchmark::DoNotOptimize(&lns_state);
        benchmark::DoNotOptimize(&format_state);
        t += TURN;
    }
    const double steps = static_cast<double>(state.iterations()) * TURN;
    state.counters["lns_ns"] = 1e9 * seconds[0] / steps;
    state.counters["format_ns"] = 1e9 * seconds[1] / steps;
    state.counters["ratio"] = seconds[1] / seconds[0];
}

// The formats set beside the 19-bit LNS: fixed<19,12>, the 19-bit float, half and single.
template <template <class> class State>
void formats_against_lns(benchmark::State& state)
{
    switch (state.range(1)) {
    case 0: against_lns<State>(state, ValuesCarried<FixedArithmetic>(FixedArithmetic(19, 12))); break;
    case 1: against_lns<State>(state, ValuesCarried<FloatArithmetic>(FloatArithmetic(6, 12))); break;
    case 2: against_lns<State>(state, ValuesCarried<FloatArithmetic>(FloatArithmetic::preset("half"))); break;
    default: against_lns<State>(state, ValuesCarried<FloatArithmetic>(FloatArithmetic::preset("single"))); break;
    }
}

BENCHMARK(bm_estim_a)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(bm_estim_b)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(bm_estim_c)->Arg(4)->Arg(8)->Arg(16)->Arg(32);
BENCHMARK(bm_estim_a_paths)->ArgsProduct({{4, 8, 16, 32}, {1, 0}});
BENCHMARK(bm_estim_b_paths)->ArgsProduct({{4, 8, 16, 32}, {1, 0}});
// range(1): 0 fixed<19,12>, 1 float<e6,m12>, 2 half, 3 single.
BENCHMARK(formats_against_lns<EstimAState>)->ArgsProduct({{8}, {0, 1, 2, 3}})->Name("estim_a_formats");
BENCHMARK(formats_against_lns<EstimBState>)->ArgsProduct({{8}, {0, 1, 2, 3}})->Name("estim_b_formats");
BENCHMARK(formats_against_lns<EstimCState>)->ArgsProduct({{8}, {0, 1, 2, 3}})->Name("estim_c_formats");

}  // namespace

BENCHMARK_MAIN();
