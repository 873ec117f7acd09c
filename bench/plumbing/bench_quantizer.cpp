// The regressor quantizer per call at n = 4 .. 32, one entry at a time against four at a time
// (AVX2), on a step's layout (scales > 0, widths on the grid, raw within and beyond the scales).
// "assembled" stores one raw entry before each call, as the regressor's assembly does; the
// others take the arrays as they stand. Run on a CPU without AVX2, both forms are the scalar one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "gateway/quantizer.h"
#include "lns/lns_rows.h"

namespace {

void quantizer(benchmark::State& state, LnsRowPath path, bool assembled)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    std::vector<double> raw(static_cast<std::size_t>(n)), normalized(raw.size()), codes(raw.size());
    std::vector<double> scales(raw.size(), 8.0), widths(raw.size(), 13.0);
    for (double& r : raw) {
        r = value(rng);
    }
    const LnsRowPath before = lns_row_path();
    lns_set_row_path(path);
    double next = raw[0];
    for (auto _ : state) {
        if (assembled) {
            raw[0] = next;
        }
        quantize_signal(raw.data(), n, normalized.data(), codes.data(), widths.data(), scales.data());
        benchmark::DoNotOptimize(codes.data());
        benchmark::ClobberMemory();
        next = -next;
    }
    lns_set_row_path(before);
}

BENCHMARK_CAPTURE(quantizer, scalar, LnsRowPath::scalar, false)->RangeMultiplier(2)->Range(4, 32);
BENCHMARK_CAPTURE(quantizer, avx2, LnsRowPath::avx2, false)->RangeMultiplier(2)->Range(4, 32);
BENCHMARK_CAPTURE(quantizer, scalar_assembled, LnsRowPath::scalar, true)->RangeMultiplier(2)->Range(4, 32);
BENCHMARK_CAPTURE(quantizer, avx2_assembled, LnsRowPath::avx2, true)->RangeMultiplier(2)->Range(4, 32);

}  // namespace

BENCHMARK_MAIN();
