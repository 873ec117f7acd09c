// Time per LNS operation, as throughput (independent operations over an array) and as latency
// (each result is an operand of the next), beside a double add and a double-precision
// evaluation of the same sums, log2(1 +- 2^-D) rounded to 10 fraction bits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "lns/lns_operations.h"
#include "lns/lns_convert.h"
#include "lns/lns_int.h"
#include "lns/lns_rows.h"

namespace {

// The operands come at random, and over the repetitions of a pass a branch predictor learns a
// sequence of a few thousand operations by heart; branchy code then looks faster than any
// real use will see. So a pass runs through 2^16 operations.
constexpr std::size_t pair_count = 1 << 16;  // independent operations per throughput pass
constexpr std::size_t chain_length = 256;    // dependent operations before a chain restarts
constexpr std::size_t chain_count = 256;     // chains per latency pass

// Classes of the distance d of the two logs (units of 2^-10), one per table segment of each
// path and the two pole treatments of the difference path: [low, high).
struct DistanceClass {
    std::int64_t low, high;
};
constexpr DistanceClass sum_classes[] = {{0, 1024}, {1024, 2048}, {2048, 4096}, {4096, 8192}, {8192, 16384}};
constexpr DistanceClass diff_classes[] = {{1, 33},      {33, 512},     {512, 1024},   {1024, 2048},
                                          {2048, 4096}, {4096, 8192}, {8192, 16384}};

enum class Mix { same_sign, opposite_sign, all };

LnsWord word_of(int sign, std::int64_t log_q10)
{
    const auto code = static_cast<std::int32_t>(log_q10 & 0x3FFFF);
    return sign == 0 ? code : static_cast<LnsWord>(static_cast<std::uint32_t>(code) | 0xFFFC0000U);
}

std::int64_t log_of(LnsWord w) { return lns_log_field(w); }

// A distance of a class drawn uniformly from the classes of the path.
std::int64_t draw_distance(std::mt19937& rng, bool sum_path)
{
    const DistanceClass* classes = sum_path ? sum_classes : diff_classes;
    const std::size_t n = sum_path ? std::size(sum_classes) : std::size(diff_classes);
    const DistanceClass c = classes[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)];
    return std::uniform_int_distribution<std::int64_t>(c.low, c.high - 1)(rng);
}

bool draw_sum_path(std::mt19937& rng, Mix mix)
{
    if (mix == Mix::same_sign) return true;
    if (mix == Mix::opposite_sign) return false;
    return std::uniform_int_distribution<int>(0, 1)(rng) == 0;
}

struct Pairs {
    std::vector<double> a, b;
};

// Independent operand pairs for lns_add (for lns_sub the sign of b is inverted), words as doubles.
Pairs make_pairs(Mix mix, bool for_sub)
{
    std::mt19937 rng(12345);
    Pairs p;
    for (std::size_t i = 0; i < pair_count; ++i) {
        const bool sum_path = draw_sum_path(rng, mix);
        const std::int64_t d = draw_distance(rng, sum_path);
        const std::int64_t la = std::uniform_int_distribution<std::int64_t>(-60000, 60000)(rng);
        const bool a_larger = std::uniform_int_distribution<int>(0, 1)(rng) == 0;
        const std::int64_t lb = a_larger ? la - d : la + d;
        const int sa = std::uniform_int_distribution<int>(0, 1)(rng);
        const int sb_added = sum_path ? sa : 1 - sa;
        const int sb = for_sub ? 1 - sb_added : sb_added;
        p.a.push_back(word_of(sa, la));
        p.b.push_back(word_of(sb, lb));
    }
    return p;
}

// Second operands for chains x <- op(x, b[i]) from x0 that visit the distance classes: each
// b is chosen from the x the chain reaches, so the chain is replayed exactly by the benchmark.
// The larger magnitude is picked so that the log of x stays in range; every chain_length
// operations x starts again from x0.
struct Chain {
    double x0;
    std::vector<double> b;
    bool in_range = true;  // no result of the chain saturated, flushed or cancelled
};

Chain make_chain(Mix mix, bool for_sub)
{
    std::mt19937 rng(777);
    Chain c;
    const std::int64_t start = mix == Mix::same_sign ? -110000 : 0;
    c.x0 = word_of(0, start);
    LnsWord x = word_of(0, start);
    for (std::size_t i = 0; i < chain_length * chain_count; ++i) {
        if (i % chain_length == 0) x = word_of(0, start);
        const std::int64_t lx = log_of(x);
        const int sx = lns_sign_bit(x);
        const bool sum_path = mix == Mix::all ? lx < 0 : draw_sum_path(rng, mix);
        const std::int64_t d = draw_distance(rng, sum_path);
        // Sums always grow: keep b the smaller. Differences shrink unless b is larger and far.
        const bool b_larger = !sum_path && lx < 0 && d >= 1024;
        const std::int64_t lb = b_larger ? lx + d : lx - d;
        const int sb_added = sum_path ? sx : 1 - sx;
        const LnsWord b = word_of(for_sub ? 1 - sb_added : sb_added, lb);
        c.b.push_back(b);
        const LnsResult r = for_sub ? lns_sub_with_status(x, b) : lns_add_with_status(x, b);
        c.in_range = c.in_range && (r.status == LnsStatus::pos || r.status == LnsStatus::neg);
        x = r.word;
    }
    return c;
}

// The double-precision evaluation of the same sum: the larger log plus log2(1 +- 2^-D),
// rounded to 10 fraction bits, packed as a word of the sign of the larger magnitude.
double double_gauss_sum(double a, double b, bool subtract) noexcept
{
    const LnsWord wa = trunc_to_int32(a);
    const LnsWord wb = trunc_to_int32(b);
    const std::int32_t la = lns_log_field(wa);
    const std::int32_t lb = lns_log_field(wb);
    const int sa = lns_sign_bit(wa);
    const int sb = lns_sign_bit(wb) ^ (subtract ? 1 : 0);
    const bool a_larger = la >= lb;
    const double dist = static_cast<double>(a_larger ? la - lb : lb - la) * (1.0 / 1024.0);
    const double e = std::exp2(-dist);
    const double g = std::log2(sa == sb ? 1.0 + e : 1.0 - e);
    const std::int32_t log_q10 = (a_larger ? la : lb) + trunc_to_int32(std::floor(g * 1024.0 + 0.5));
    return word_of(a_larger ? sa : sb, log_q10);
}

void set_time_per_op(benchmark::State& state, std::size_t ops_per_pass)
{
    state.counters["per_op"] = benchmark::Counter(static_cast<double>(ops_per_pass),
                                                     benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Op>
void throughput(benchmark::State& state, const Pairs& p, Op op)
{
    std::vector<double> out(pair_count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < pair_count; ++i) out[i] = op(p.a[i], p.b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_time_per_op(state, pair_count);
}

template <typename Op>
void latency(benchmark::State& state, const Chain& c, Op op)
{
    if (!c.in_range) state.SkipWithError("the chain left the range of the words");
    for (auto _ : state) {
        for (std::size_t k = 0; k < c.b.size(); k += chain_length) {
            double x = c.x0;
            for (std::size_t i = k; i < k + chain_length; ++i) x = op(x, c.b[i]);
            benchmark::DoNotOptimize(x);
        }
    }
    set_time_per_op(state, c.b.size());
}

const Pairs& pairs(Mix mix, bool for_sub)
{
    static const Pairs sets[3][2] = {
        {make_pairs(Mix::same_sign, false), make_pairs(Mix::same_sign, true)},
        {make_pairs(Mix::opposite_sign, false), make_pairs(Mix::opposite_sign, true)},
        {make_pairs(Mix::all, false), make_pairs(Mix::all, true)},
    };
    return sets[static_cast<int>(mix)][for_sub ? 1 : 0];
}

const Chain& chain(Mix mix, bool for_sub)
{
    static const Chain sets[3][2] = {
        {make_chain(Mix::same_sign, false), make_chain(Mix::same_sign, true)},
        {make_chain(Mix::opposite_sign, false), make_chain(Mix::opposite_sign, true)},
        {make_chain(Mix::all, false), make_chain(Mix::all, true)},
    };
    return sets[static_cast<int>(mix)][for_sub ? 1 : 0];
}

double add_op(double a, double b) noexcept { return lns_add(a, b); }
double sub_op(double a, double b) noexcept { return lns_sub(a, b); }
double double_add_op(double a, double b) noexcept { return double_gauss_sum(a, b, false); }
double double_sub_op(double a, double b) noexcept { return double_gauss_sum(a, b, true); }

void BM_lns_add_same_sign_throughput(benchmark::State& s) { throughput(s, pairs(Mix::same_sign, false), add_op); }
void BM_lns_add_same_sign_latency(benchmark::State& s) { latency(s, chain(Mix::same_sign, false), add_op); }
void BM_lns_add_opposite_sign_throughput(benchmark::State& s) { throughput(s, pairs(Mix::opposite_sign, false), add_op); }
void BM_lns_add_opposite_sign_latency(benchmark::State& s) { latency(s, chain(Mix::opposite_sign, false), add_op); }
void BM_lns_add_all_segments_throughput(benchmark::State& s) { throughput(s, pairs(Mix::all, false), add_op); }
void BM_lns_add_all_segments_latency(benchmark::State& s) { latency(s, chain(Mix::all, false), add_op); }
void BM_lns_sub_all_segments_throughput(benchmark::State& s) { throughput(s, pairs(Mix::all, true), sub_op); }
void BM_lns_sub_all_segments_latency(benchmark::State& s) { latency(s, chain(Mix::all, true), sub_op); }
void BM_double_gauss_add_all_segments_throughput(benchmark::State& s) { throughput(s, pairs(Mix::all, false), double_add_op); }
void BM_double_gauss_add_all_segments_latency(benchmark::State& s) { latency(s, chain(Mix::all, false), double_add_op); }
void BM_double_gauss_sub_all_segments_throughput(benchmark::State& s) { throughput(s, pairs(Mix::all, true), double_sub_op); }
void BM_double_gauss_sub_all_segments_latency(benchmark::State& s) { latency(s, chain(Mix::all, true), double_sub_op); }

BENCHMARK(BM_lns_add_same_sign_throughput);
BENCHMARK(BM_lns_add_same_sign_latency);
BENCHMARK(BM_lns_add_opposite_sign_throughput);
BENCHMARK(BM_lns_add_opposite_sign_latency);
BENCHMARK(BM_lns_add_all_segments_throughput);
BENCHMARK(BM_lns_add_all_segments_latency);
BENCHMARK(BM_lns_sub_all_segments_throughput);
BENCHMARK(BM_lns_sub_all_segments_latency);
BENCHMARK(BM_double_gauss_add_all_segments_throughput);
BENCHMARK(BM_double_gauss_add_all_segments_latency);
BENCHMARK(BM_double_gauss_sub_all_segments_throughput);
BENCHMARK(BM_double_gauss_sub_all_segments_latency);

// Products: logs within +-512 so that a chain stays in range.
Pairs make_product_pairs()
{
    std::mt19937 rng(99);
    Pairs p;
    for (std::size_t i = 0; i < pair_count; ++i) {
        p.a.push_back(word_of(std::uniform_int_distribution<int>(0, 1)(rng), std::uniform_int_distribution<std::int64_t>(-60000, 60000)(rng)));
        p.b.push_back(word_of(std::uniform_int_distribution<int>(0, 1)(rng), std::uniform_int_distribution<std::int64_t>(-512, 512)(rng)));
    }
    return p;
}

void BM_lns_mul_throughput(benchmark::State& s)
{
    static const Pairs p = make_product_pairs();
    throughput(s, p, [](double a, double b) noexcept { return lns_mul(a, b); });
}

void BM_lns_mul_latency(benchmark::State& s)
{
    static const Chain c = [] {
        const Pairs p = make_product_pairs();
        return Chain{0.0, p.b};
    }();
    latency(s, c, [](double a, double b) noexcept { return lns_mul(a, b); });
}

BENCHMARK(BM_lns_mul_throughput);
BENCHMARK(BM_lns_mul_latency);

// The inner forms on words, which the calling form wraps: the same operands, without the
// truncation of two doubles and the conversion of the result that the calling form adds.
std::vector<LnsWord> words(const std::vector<double>& v)
{
    std::vector<LnsWord> w;
    for (const double x : v) w.push_back(trunc_to_int32(x));
    return w;
}

template <typename Op>
void word_throughput(benchmark::State& state, const Pairs& p, Op op)
{
    const std::vector<LnsWord> a = words(p.a);
    const std::vector<LnsWord> b = words(p.b);
    std::vector<LnsWord> out(a.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < a.size(); ++i) out[i] = op(a[i], b[i]).word;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_time_per_op(state, a.size());
}

template <typename Op>
void word_latency(benchmark::State& state, const Chain& c, Op op)
{
    const std::vector<LnsWord> b = words(c.b);
    for (auto _ : state) {
        for (std::size_t k = 0; k < b.size(); k += chain_length) {
            LnsWord x = trunc_to_int32(c.x0);
            for (std::size_t i = k; i < k + chain_length; ++i) x = op(x, b[i]).word;
            benchmark::DoNotOptimize(x);
        }
    }
    set_time_per_op(state, b.size());
}

void BM_lns_add_words_all_segments_throughput(benchmark::State& s) { word_throughput(s, pairs(Mix::all, false), lns_add_with_status); }
void BM_lns_add_words_all_segments_latency(benchmark::State& s) { word_latency(s, chain(Mix::all, false), lns_add_with_status); }
void BM_lns_sub_words_all_segments_throughput(benchmark::State& s) { word_throughput(s, pairs(Mix::all, true), lns_sub_with_status); }
void BM_lns_sub_words_all_segments_latency(benchmark::State& s) { word_latency(s, chain(Mix::all, true), lns_sub_with_status); }
void BM_lns_mul_words_throughput(benchmark::State& s) { word_throughput(s, make_product_pairs(), lns_mul_with_status); }
void BM_lns_mul_words_latency(benchmark::State& s)
{
    const Pairs p = make_product_pairs();
    word_latency(s, Chain{0.0, p.b}, lns_mul_with_status);
}

// The row operations over the same operands as the word forms above, on the scalar path
// (argument 0) and the AVX2 path (argument 1).
using RowOp = void (*)(const LnsWord*, const LnsWord*, LnsWord*, std::int64_t) noexcept;
void row_throughput(benchmark::State& state, const Pairs& p, RowOp op)
{
    const LnsRowPath path = state.range(0) == 1 ? LnsRowPath::avx2 : LnsRowPath::scalar;
    if (path == LnsRowPath::avx2 && !lns_rows_avx2_available()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const std::vector<LnsWord> a = words(p.a);
    const std::vector<LnsWord> b = words(p.b);
    std::vector<LnsWord> out(a.size());
    lns_set_row_path(path);
    for (auto _ : state) {
        op(a.data(), b.data(), out.data(), static_cast<std::int64_t>(a.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    lns_set_row_path(LnsRowPath::avx2);
    set_time_per_op(state, a.size());
}

void BM_lns_rows_add_all_segments_throughput(benchmark::State& s) { row_throughput(s, pairs(Mix::all, false), lns_rows_add); }
void BM_lns_rows_sub_all_segments_throughput(benchmark::State& s) { row_throughput(s, pairs(Mix::all, true), lns_rows_sub); }
void BM_lns_rows_mul_throughput(benchmark::State& s)
{
    static const Pairs p = make_product_pairs();
    row_throughput(s, p, lns_rows_mul);
}

// The floor of a sum on words: the larger operand plus a correction read from a full table of
// 2^18 entries per path (the same signs, the opposite signs), indexed by the distance of the
// logs, with no rounding, no reserved words and no range limits. The corrections are
// log2(1 +- 2^-D) rounded, the difference path's pole clamped; beside it the word forms show
// what the interpolation, the special cases and the word handling cost.
struct FullTables {
    static constexpr std::int32_t DISTANCES = 1 << 18;
    std::vector<std::int32_t> correction;  // path * DISTANCES + distance

    FullTables() : correction(2 * static_cast<std::size_t>(DISTANCES))
    {
        for (std::int32_t d = 0; d < DISTANCES; ++d) {
            const double e = std::exp2(-static_cast<double>(d) / 1024.0);
            const double difference = d == 0 ? -262144.0 : std::floor(1024.0 * std::log2(1.0 - e) + 0.5);
            correction[static_cast<std::size_t>(d)] = static_cast<std::int32_t>(std::floor(1024.0 * std::log2(1.0 + e) + 0.5));
            correction[static_cast<std::size_t>(DISTANCES + d)] = static_cast<std::int32_t>(difference);
        }
    }
};

// a + b (subtract: a - b) on the floor: sign and log of the larger, plus its correction.
template <bool subtract>
LnsResult floor_sum(const std::int32_t* table, LnsWord a, LnsWord b) noexcept
{
    const std::int32_t la = lns_log_field(a);
    const std::int32_t lb = lns_log_field(b);
    const std::int32_t path = (lns_sign_bit(a) ^ lns_sign_bit(b)) ^ (subtract ? 1 : 0);
    // Which operand is larger comes at random: chosen by a mask, as the word forms choose it.
    const std::int32_t diff = la - lb;
    const std::int32_t b_larger = diff >> 31;  // all ones when b is the larger
    const std::int32_t d = std::min((diff ^ b_larger) - b_larger, FullTables::DISTANCES - 1);
    const LnsWord larger = (a & ~b_larger) | (b & b_larger);
    return {larger + table[path * FullTables::DISTANCES + d], LnsStatus::pos};
}

template <bool subtract>
auto floor_op()
{
    static const FullTables tables;
    const std::int32_t* t = tables.correction.data();
    return [t](LnsWord a, LnsWord b) noexcept { return floor_sum<subtract>(t, a, b); };
}

void BM_floor_add_all_segments_throughput(benchmark::State& s) { word_throughput(s, pairs(Mix::all, false), floor_op<false>()); }
void BM_floor_add_all_segments_latency(benchmark::State& s) { word_latency(s, chain(Mix::all, false), floor_op<false>()); }
void BM_floor_sub_all_segments_throughput(benchmark::State& s) { word_throughput(s, pairs(Mix::all, true), floor_op<true>()); }
void BM_floor_sub_all_segments_latency(benchmark::State& s) { word_latency(s, chain(Mix::all, true), floor_op<true>()); }

BENCHMARK(BM_floor_add_all_segments_throughput);
BENCHMARK(BM_floor_add_all_segments_latency);
BENCHMARK(BM_floor_sub_all_segments_throughput);
BENCHMARK(BM_floor_sub_all_segments_latency);
BENCHMARK(BM_lns_add_words_all_segments_throughput);
BENCHMARK(BM_lns_add_words_all_segments_latency);
BENCHMARK(BM_lns_sub_words_all_segments_throughput);
BENCHMARK(BM_lns_sub_words_all_segments_latency);
BENCHMARK(BM_lns_mul_words_throughput);
BENCHMARK(BM_lns_mul_words_latency);
BENCHMARK(BM_lns_rows_add_all_segments_throughput)->Arg(0)->Arg(1);
BENCHMARK(BM_lns_rows_sub_all_segments_throughput)->Arg(0)->Arg(1);
BENCHMARK(BM_lns_rows_mul_throughput)->Arg(0)->Arg(1);

// Conversions over doubles of every magnitude in range and both signs, as the step drivers
// convert whole arrays. In the latency form the previous result enters the next input as
// result * 0.0, which keeps the value and costs one multiply and one add on the chain, the
// same as the double add chain below.
std::vector<double> make_values()
{
    std::mt19937 rng(5);
    std::vector<double> v;
    for (std::size_t i = 0; i < pair_count; ++i) {
        const double mag = std::exp2(std::uniform_real_distribution<double>(-120, 120)(rng));
        v.push_back(std::uniform_int_distribution<int>(0, 1)(rng) == 0 ? mag : -mag);
    }
    return v;
}

std::vector<double> make_words()
{
    std::vector<double> w = make_values();
    lns_from_double(w.data(), static_cast<int>(w.size()), w.data(), nullptr);
    return w;
}

void BM_lns_from_double_throughput(benchmark::State& s)
{
    static const std::vector<double> v = make_values();
    std::vector<double> out(pair_count);
    for (auto _ : s) {
        lns_from_double(v.data(), static_cast<int>(pair_count), out.data(), nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_time_per_op(s, pair_count);
}

void BM_lns_from_double_latency(benchmark::State& s)
{
    static const std::vector<double> v = make_values();
    for (auto _ : s) {
        double w = 0.0;
        for (std::size_t i = 0; i < chain_length; ++i) {
            const double x = v[i] + w * 0.0;
            lns_from_double(&x, 1, &w, nullptr);
        }
        benchmark::DoNotOptimize(w);
    }
    set_time_per_op(s, chain_length);
}

void BM_lns_to_double_throughput(benchmark::State& s)
{
    static const std::vector<double> w = make_words();
    std::vector<double> out(pair_count);
    for (auto _ : s) {
        lns_to_double(w.data(), static_cast<int>(pair_count), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_time_per_op(s, pair_count);
}

void BM_lns_to_double_latency(benchmark::State& s)
{
    static const std::vector<double> w = make_words();
    for (auto _ : s) {
        double x = 0.0;
        for (std::size_t i = 0; i < chain_length; ++i) {
            const double word = w[i] + x * 0.0;
            lns_to_double(&word, 1, &x);
        }
        benchmark::DoNotOptimize(x);
    }
    set_time_per_op(s, chain_length);
}

BENCHMARK(BM_lns_from_double_throughput);
BENCHMARK(BM_lns_from_double_latency);
BENCHMARK(BM_lns_to_double_throughput);
BENCHMARK(BM_lns_to_double_latency);

// The plain double add, and the same with the extra multiply of the conversion chains.
void BM_double_add_throughput(benchmark::State& s)
{
    static const std::vector<double> v = make_values();
    std::vector<double> out(pair_count);
    for (auto _ : s) {
        for (std::size_t i = 0; i + 1 < pair_count; ++i) out[i] = v[i] + v[i + 1];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_time_per_op(s, pair_count - 1);
}

void BM_double_add_latency(benchmark::State& s)
{
    static const std::vector<double> v = make_values();
    for (auto _ : s) {
        double x = 0.0;
        for (std::size_t i = 0; i < chain_length; ++i) x = x + v[i];
        benchmark::DoNotOptimize(x);
    }
    set_time_per_op(s, chain_length);
}

void BM_double_mul_zero_add_latency(benchmark::State& s)
{
    static const std::vector<double> v = make_values();
    for (auto _ : s) {
        double x = 0.0;
        for (std::size_t i = 0; i < chain_length; ++i) x = v[i] + x * 0.0;
        benchmark::DoNotOptimize(x);
    }
    set_time_per_op(s, chain_length);
}

BENCHMARK(BM_double_add_throughput);
BENCHMARK(BM_double_add_latency);
BENCHMARK(BM_double_mul_zero_add_latency);

}  // namespace

BENCHMARK_MAIN();
