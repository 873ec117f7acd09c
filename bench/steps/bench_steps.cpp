// One step of each plug-in at n = 4, 8, 16, 32, its plumbing alone, and the latency of every LNS
// operation kind as a dependent chain, all in one run, so that a step can be set against the
// sum of its operation counts (count_lns_ops) times these latencies; the steps of a batch run
// per sample and the cores of the same record alone on words, apart and timed in turns; the
// throughput of lns_mul and lns_div beside a double add. Benchmarks are named kind/plugin/n and
// latency/op.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/steps/core_replay.h"
#include "bench/steps/step_sets.h"
#include "gateway/batch.h"
#include "gateway/step.h"
#include "lns/fixed_arithmetic.h"
#include "lns/float_arithmetic.h"
#include "lns/ideal_lns.h"
#include "lns/lns_operations.h"
#include "lns/lns_convert.h"

namespace {

constexpr std::size_t chain_length = 256;  // dependent operations per pass
constexpr std::size_t pair_count = 4096;   // independent operations per throughput pass

LnsWord word_of(int sign, std::int64_t log_q10)
{
    const auto code = static_cast<std::int32_t>(log_q10 & 0x3FFFF);
    return sign == 0 ? code : static_cast<LnsWord>(static_cast<std::uint32_t>(code) | 0xFFFC0000U);
}

void set_time_per_op(benchmark::State& state, std::size_t ops_per_pass)
{
    state.counters["per_op"] = benchmark::Counter(
        static_cast<double>(ops_per_pass), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Second operands of a chain x <- op(x, b[i]) that stays near 1 and visits every segment of
// both paths: below 1 the sum path (b smaller, x grows by up to a doubling), from 1 up the
// difference path (b smaller, x shrinks), distances D uniform in [1/1024, 16).
std::vector<double> sum_chain_operands(bool subtract)
{
    std::mt19937 rng(777);
    std::uniform_int_distribution<std::int64_t> distance(1, 16383);
    std::vector<double> b;
    LnsWord x = word_of(0, 0);
    for (std::size_t i = 0; i < chain_length; ++i) {
        const std::int64_t lx = lns_log_field(x);
        const int sx = lns_sign_bit(x);
        const int added_sign = lx < 0 ? sx : 1 - sx;
        const LnsWord w = word_of(subtract ? 1 - added_sign : added_sign, lx - distance(rng));
        b.push_back(w);
        x = subtract ? lns_sub_with_status(x, w).word : lns_add_with_status(x, w).word;
    }
    return b;
}

// Factors with logs in +-1/2 that cancel in pairs, so that a product chain stays in range.
std::vector<double> product_chain_operands()
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<std::int64_t> log_q10(-512, 512);
    std::vector<double> b;
    for (std::size_t i = 0; i < chain_length; i += 2) {
        const std::int64_t l = log_q10(rng);
        const int sign = static_cast<int>(i / 2 % 2);
        b.push_back(word_of(sign, l));
        b.push_back(word_of(sign, -l));
    }
    return b;
}

// Doubles of every magnitude in range, both signs; and their words.
std::vector<double> conversion_values()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> log2_magnitude(-120, 120);
    std::vector<double> v;
    for (std::size_t i = 0; i < pair_count; ++i) {
        const double m = std::exp2(log2_magnitude(rng));
        v.push_back(i % 2 == 0 ? m : -m);
    }
    return v;
}

std::vector<double> conversion_words()
{
    std::vector<double> w = conversion_values();
    lns_from_double(w.data(), static_cast<int>(w.size()), w.data(), nullptr);
    return w;
}

template <class Op>
void chain(benchmark::State& state, const std::vector<double>& b, Op op)
{
    for (auto _ : state) {
        double x = 0.0;  // the word of 1.0
        for (std::size_t i = 0; i < chain_length; ++i) x = op(x, b[i]);
        benchmark::DoNotOptimize(x);
    }
    set_time_per_op(state, chain_length);
}

// The same chains on the words themselves (the *_with_status forms), without the conversion
// between double and integer that the calling form makes at every operation.
template <class Op>
void word_chain(benchmark::State& state, const std::vector<double>& carried, Op op)
{
    std::vector<LnsWord> b;
    for (const double x : carried) b.push_back(trunc_to_int32(x));
    for (auto _ : state) {
        LnsWord x = 0;
        for (std::size_t i = 0; i < chain_length; ++i) x = op(x, b[i]);
        benchmark::DoNotOptimize(x);
    }
    set_time_per_op(state, chain_length);
}

void latency_add_word(benchmark::State& s)
{
    word_chain(s, sum_chain_operands(false), [](LnsWord x, LnsWord b) { return lns_add_with_status(x, b).word; });
}
void latency_mul_word(benchmark::State& s)
{
    word_chain(s, product_chain_operands(), [](LnsWord x, LnsWord b) { return lns_mul_with_status(x, b).word; });
}

void latency_add(benchmark::State& s) { chain(s, sum_chain_operands(false), [](double x, double b) { return lns_add(x, b); }); }
void latency_sub(benchmark::State& s) { chain(s, sum_chain_operands(true), [](double x, double b) { return lns_sub(x, b); }); }
void latency_mul(benchmark::State& s) { chain(s, product_chain_operands(), [](double x, double b) { return lns_mul(x, b); }); }
void latency_div(benchmark::State& s) { chain(s, product_chain_operands(), [](double x, double b) { return lns_div(x, b); }); }

// x <- sqrt(x) from a large positive word: the log halves toward zero. Past the checks for the
// reserved words and the sign, the operation takes one path whatever the value.
void latency_sqrt(benchmark::State& s)
{
    for (auto _ : s) {
        double x = word_of(0, 100000);
        for (std::size_t i = 0; i < chain_length; ++i) x = lns_sqrt(x);
        benchmark::DoNotOptimize(x);
    }
    set_time_per_op(s, chain_length);
}

// The previous result enters the next operand as result * 0.0: one double multiply and add on
// the chain besides the conversion (BM latency/double_mul_add measures them alone).
void latency_from_double(benchmark::State& s)
{
    const std::vector<double> v = conversion_values();
    for (auto _ : s) {
        double w = 0.0;
        for (std::size_t i = 0; i < chain_length; ++i) {
            const double x = v[i] + w * 0.0;
            w = lns_word_from_double(x).word;
        }
        benchmark::DoNotOptimize(w);
    }
    set_time_per_op(s, chain_length);
}

void latency_to_double(benchmark::State& s)
{
    const std::vector<double> words = conversion_words();
    for (auto _ : s) {
        double x = 0.0;
        for (std::size_t i = 0; i < chain_length; ++i) {
            const double word = words[i] + x * 0.0;
            x = lns_word_to_double(trunc_to_int32(word));
        }
        benchmark::DoNotOptimize(x);
    }
    set_time_per_op(s, chain_length);
}

void latency_double_add(benchmark::State& s)
{
    const std::vector<double> v = conversion_values();
    for (auto _ : s) {
        double x = 0.0;
        for (std::size_t i = 0; i < chain_length; ++i) x = x + v[i];
        benchmark::DoNotOptimize(x);
    }
    set_time_per_op(s, chain_length);
}

void latency_double_mul_add(benchmark::State& s)
{
    const std::vector<double> v = conversion_values();
    for (auto _ : s) {
        double x = 0.0;
        for (std::size_t i = 0; i < chain_length; ++i) x = v[i] + x * 0.0;
        benchmark::DoNotOptimize(x);
    }
    set_time_per_op(s, chain_length);
}

// Independent operations over arrays: products of words of every log, and double adds.
template <class Op>
void throughput(benchmark::State& state, Op op)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::int64_t> log_q10(-60000, 60000);
    std::vector<double> a(pair_count), b(pair_count), out(pair_count);
    for (std::size_t i = 0; i < pair_count; ++i) {
        a[i] = word_of(static_cast<int>(i % 2), log_q10(rng));
        b[i] = word_of(static_cast<int>(i / 2 % 2), log_q10(rng) / 128);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < pair_count; ++i) out[i] = op(a[i], b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    set_time_per_op(state, pair_count);
}

void throughput_mul(benchmark::State& s) { throughput(s, [](double a, double b) { return lns_mul(a, b); }); }
void throughput_div(benchmark::State& s) { throughput(s, [](double a, double b) { return lns_div(a, b); }); }
void throughput_double_add(benchmark::State& s) { throughput(s, [](double a, double b) { return a + b; }); }

// One whole step as the harness runs it, on preallocated arrays, a new sample each time.
void step(benchmark::State& state, const StepPlugin& p, int n)
{
    StepSet s = p.make(n);
    std::int64_t t = 0;
    for (auto _ : state) {
        s.put_sample(t++);
        p.step(s.data.data());
        benchmark::ClobberMemory();
    }
}

// The plumbing of a step alone: unpack, the four delay pushes, regressor assembly, quantizer and
// pack, on the step's arrays (the estimator's part left out). The samples are made beforehand,
// as a batch run has them.
class PlumbingSteps {
public:
    PlumbingSteps(const StepPlugin& p, int n) : s_(p.make(n)), common_(common_arrays(s_.data.data(), p.layout))
    {
        for (std::size_t t = 0; t < SAMPLES; ++t) {
            s_.put_sample(static_cast<std::int64_t>(t));
            u_.push_back(s_.data[0][0]);
            y_.push_back(s_.data[1][0]);
        }
    }

    void step() noexcept
    {
        s_.data[0][0] = u_[t_ % SAMPLES];
        s_.data[1][0] = y_[t_ % SAMPLES];
        ++t_;
        StateFields f = unpack_state(common_.state_vector, common_.state_count);  // as a single step has them
        RegressorWork w;
        step_begin(common_, f, w);
        step_push_tail(common_, f, s_.data[4]);  // posterior_error, argument 5, as the residual
        pack_state(f, common_.state_vector, common_.state_count);
    }

private:
    static constexpr std::size_t SAMPLES = 1024;
    StepSet s_;
    CommonArrays common_;
    std::vector<double> u_, y_;
    std::size_t t_ = 0;
};

void plumbing(benchmark::State& state, const StepPlugin& p, int n)
{
    PlumbingSteps steps(p, n);
    for (auto _ : state) {
        steps.step();
        benchmark::ClobberMemory();
    }
}

constexpr std::int64_t RECORD_SAMPLES = 100;  // samples of the records that batch and core run

// Steps of a whole record as the batch entry runs them (the word arrays kept as words, in room
// from a memo), every history recorded or none. Each pass starts from the same set, as the core
// replay (bench/steps/core_replay.h) does.
class BatchRecord {
public:
    BatchRecord(const StepPlugin& p, int n, bool histories = true, const AnyArithmetic& arithmetic = AnyArithmetic{})
        : start_(p.make(n)), s_(start_), entry_(p.batch), arithmetic_(arithmetic)
    {
        s_.point();
        StepSet signals = start_;
        signals.point();
        w_.assign(RECORD_SAMPLES, 0.0);  // estim_b and estim_c have a w channel
        for (std::int64_t t = 0; t < RECORD_SAMPLES; ++t) {
            signals.put_sample(t);
            u_.push_back(signals.data[0][0]);
            y_.push_back(signals.data[1][0]);
        }
        histories_.resize(BATCH_HISTORY_COUNT);
        for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
            histories_[static_cast<std::size_t>(h)].resize(
                static_cast<std::size_t>(RECORD_SAMPLES * batch_history_width(h, n)));
            history_data_.push_back(histories ? histories_[static_cast<std::size_t>(h)].data() : nullptr);
        }
        std::vector<std::int64_t> counts;
        for (const std::vector<double>& a : s_.arrays) counts.push_back(static_cast<std::int64_t>(a.size()));
        capacity_ = batch_memo_capacity(counts.data(), static_cast<int>(counts.size()));
        room_.resize(static_cast<std::size_t>(2 * capacity_));
    }

    void run() noexcept
    {
        for (std::size_t k = 0; k < s_.arrays.size(); ++k) {
            std::memcpy(s_.arrays[k].data(), start_.arrays[k].data(), s_.arrays[k].size() * sizeof(double));
        }
        ConversionMemo memo;
        conversion_memo_start(memo, room_.data(), capacity_);
        batch_run(entry_, s_.data.data(), BatchSignals{RECORD_SAMPLES, u_.data(), y_.data(), w_.data()},
                  history_data_.data(), &memo, arithmetic_);
    }

private:
    const StepSet start_;
    StepSet s_;
    const BatchSpec& entry_;
    const AnyArithmetic arithmetic_;
    std::vector<double> u_, y_, w_;
    std::vector<std::vector<double>> histories_;
    std::vector<double*> history_data_;
    std::int64_t capacity_ = 0;
    std::vector<double> room_;
};

// The time per sample (per_op) of a batch run.
void batch_steps(benchmark::State& state, const StepPlugin& p, int n)
{
    BatchRecord record(p, n);
    for (auto _ : state) {
        record.run();
        benchmark::ClobberMemory();
    }
    set_time_per_op(state, RECORD_SAMPLES);
}

// The cores of the same record alone, on arrays of words (bench/steps/core_replay.h): the
// reference of a batch step together with the plumbing.
void core_steps(benchmark::State& state, const StepPlugin& p, int n)
{
    CoreReplay replay(p, p.make(n), n, RECORD_SAMPLES);
    for (auto _ : state) {
        replay.run();
        benchmark::ClobberMemory();
    }
    set_time_per_op(state, RECORD_SAMPLES);
}

// Runs the parts of each iteration in turns, each followed by a memory clobber; returns the time
// of each part in ns per sample of a record.
template <std::size_t K>
std::array<double, K> ns_in_turns(benchmark::State& state, const std::array<std::function<void()>, K>& parts)
{
    using clock = std::chrono::steady_clock;
    std::array<clock::duration, K> spent{};
    for (auto _ : state) {
        for (std::size_t k = 0; k < K; ++k) {
            const auto t0 = clock::now();
            parts[k]();
            benchmark::ClobberMemory();
            spent[k] += clock::now() - t0;
        }
    }
    const double samples = static_cast<double>(state.iterations()) * RECORD_SAMPLES;
    std::array<double, K> ns{};
    for (std::size_t k = 0; k < K; ++k) {
        ns[k] = std::chrono::duration<double, std::nano>(spent[k]).count() / samples;
    }
    return ns;
}

// The batch step against its core and plumbing timed in turns within each iteration: a batch
// record, the cores of the same record, as many plumbing steps. This machine's speed drifts by
// tens of percent within seconds, more than the ratio's margin, so the three are timed at the
// same moments rather than in benchmarks of their own. Counters in ns per sample, and ratio.
void batch_against_core(benchmark::State& state, const StepPlugin& p, int n, bool histories)
{
    BatchRecord record(p, n, histories);
    CoreReplay replay(p, p.make(n), n, RECORD_SAMPLES);
    PlumbingSteps plumbing(p, n);
    const auto [batch, core, plumb] = ns_in_turns<3>(state, {[&] { record.run(); }, [&] { replay.run(); }, [&] {
                                                                 for (std::int64_t t = 0; t < RECORD_SAMPLES; ++t) {
                                                                     plumbing.step();
                                                                     benchmark::ClobberMemory();
                                                                 }
                                                             }});
    state.counters["batch_ns"] = batch;
    state.counters["core_ns"] = core;
    state.counters["plumbing_ns"] = plumb;
    state.counters["ratio"] = batch / (core + plumb);
}

// The batch step in another arithmetic against the same record in lns, timed in turns as above
// (each keeps its values from step to step: the ideal LNS and fixed point as words, a float format
// in the arrays themselves). Counters in ns per sample, and ratio.
void arithmetic_against_lns(benchmark::State& state, const StepPlugin& p, int n, const AnyArithmetic& arithmetic)
{
    BatchRecord lns(p, n), other(p, n, true, arithmetic);
    const auto [in_lns, in_other] = ns_in_turns<2>(state, {[&] { lns.run(); }, [&] { other.run(); }});
    state.counters["lns_ns"] = in_lns;
    state.counters["other_ns"] = in_other;
    state.counters["ratio"] = in_other / in_lns;
}

// The arithmetics set against lns, named as the benchmarks are: the 19-bit widths of each family
// and single.
const struct {
    const char* name;
    AnyArithmetic arithmetic;
} AGAINST_LNS[] = {
    {"ideal_lns_10", IdealLnsArithmetic(10)},
    {"fixed_19_12", FixedArithmetic(19, 12)},
    {"float_e6_m12", FloatArithmetic(6, 12)},
    {"float_single", FloatArithmetic(8, 23)},
};

}  // namespace

int main(int argc, char** argv)
{
    const struct {
        const char* name;
        void (*run)(benchmark::State&);
    } ops[] = {
        {"latency/lns_add", latency_add},
        {"latency/lns_sub", latency_sub},
        {"latency/lns_mul", latency_mul},
        {"latency/lns_div", latency_div},
        {"latency/lns_sqrt", latency_sqrt},
        {"latency/lns_from_double", latency_from_double},
        {"latency/lns_to_double", latency_to_double},
        {"latency/lns_add_word", latency_add_word},
        {"latency/lns_mul_word", latency_mul_word},
        {"latency/double_add", latency_double_add},
        {"latency/double_mul_add", latency_double_mul_add},
        {"throughput/lns_mul", throughput_mul},
        {"throughput/lns_div", throughput_div},
        {"throughput/double_add", throughput_double_add},
    };
    for (const auto& op : ops) {
        benchmark::RegisterBenchmark(op.name, op.run);
    }
    for (const StepPlugin& p : STEP_PLUGINS) {
        for (const int n : STEP_SIZES) {
            const std::string suffix = std::string(p.name) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("step/" + suffix).c_str(), [&p, n](benchmark::State& s) { step(s, p, n); })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("plumbing/" + suffix).c_str(),
                                         [&p, n](benchmark::State& s) { plumbing(s, p, n); })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("batch/" + suffix).c_str(),
                                         [&p, n](benchmark::State& s) { batch_steps(s, p, n); })
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("core/" + suffix).c_str(),
                                         [&p, n](benchmark::State& s) { core_steps(s, p, n); })
                ->Unit(benchmark::kMicrosecond);
            for (const auto& a : AGAINST_LNS) {
                benchmark::RegisterBenchmark(("batch_" + std::string(a.name) + "_against_lns/" + suffix).c_str(),
                                             [&p, n, &a](benchmark::State& s) { arithmetic_against_lns(s, p, n, a.arithmetic); })
                    ->Unit(benchmark::kMicrosecond);
            }
            benchmark::RegisterBenchmark(("batch_against_core/" + suffix).c_str(),
                                         [&p, n](benchmark::State& s) { batch_against_core(s, p, n, true); })
                ->Unit(benchmark::kMicrosecond);
            // The same record keeping no history: what the histories' doubles add to a step.
            benchmark::RegisterBenchmark(("batch_against_core/" + suffix + "/no_histories").c_str(),
                                         [&p, n](benchmark::State& s) { batch_against_core(s, p, n, false); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
