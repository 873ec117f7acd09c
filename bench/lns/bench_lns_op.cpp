// What lns_op's element checks cost beside the operation they guard: per element, the check of
// every operand (lns_op_check_values) and the loop that computes (lns_op_run), for the cheapest
// one-word operation, a two-word one and pack, whose log is read under a status that changes
// at random from one element to the next.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <vector>

#include "lns_op/lns_op.h"

namespace {

// Longer than a branch predictor learns by heart, short enough to stay in the cache.
constexpr std::size_t element_count = 1 << 16;

struct Operands {
    std::vector<double> a, b;
    LnsOpCall call{};
};

// Words of either form (not the one refused), or for pack logs in range and statuses 0 .. 7.
double random_word(std::mt19937& rng)
{
    const auto w = static_cast<double>(static_cast<int>(rng() % 786432) - 262144);
    return w == -131072 ? 0 : w;
}

Operands operands(const char* op, int operand_count)
{
    std::mt19937 rng(7);
    Operands x;
    const bool pack = op[0] == 'p';
    for (std::size_t i = 0; i < element_count; ++i) {
        x.a.push_back(pack ? static_cast<double>(static_cast<int>(rng() % 262143) - 131071) : random_word(rng));
        x.b.push_back(pack ? static_cast<double>(rng() % 8) : random_word(rng));
    }
    std::size_t dims[2] = {1, element_count};
    const LnsOpOperand described[2] = {{true, element_count, 2, dims}, {true, element_count, 2, dims}};
    char message[LNS_OP_MESSAGE_SIZE];
    if (!lns_op_check(2, operand_count + 1, LnsOpName{op, 0}, described, x.call, message) ||
        !lns_op_check_values(x.call, x.a.data(), x.b.data(), message)) {
        x.call.count = 0;
    }
    return x;
}

void bench_check(benchmark::State& state, const char* op, int operand_count)
{
    const Operands x = operands(op, operand_count);
    char message[LNS_OP_MESSAGE_SIZE];
    for (auto _ : state) {
        benchmark::DoNotOptimize(lns_op_check_values(x.call, x.a.data(), x.b.data(), message));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * x.call.count));
}

void bench_run(benchmark::State& state, const char* op, int operand_count)
{
    const Operands x = operands(op, operand_count);
    std::vector<double> w(element_count), s(element_count);
    for (auto _ : state) {
        lns_op_run(x.call, x.a.data(), x.b.data(), w.data(), s.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * x.call.count));
}

}  // namespace

BENCHMARK_CAPTURE(bench_check, to_double, "to_double", 1);
BENCHMARK_CAPTURE(bench_run, to_double, "to_double", 1);
BENCHMARK_CAPTURE(bench_check, add, "add", 2);
BENCHMARK_CAPTURE(bench_run, add, "add", 2);
BENCHMARK_CAPTURE(bench_check, pack, "pack", 2);
BENCHMARK_CAPTURE(bench_run, pack, "pack", 2);

BENCHMARK_MAIN();
