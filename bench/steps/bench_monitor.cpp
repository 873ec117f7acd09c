// What the monitor costs, and that it costs nothing when it is off: in one run, the record as
// the batch entry runs it without options (batch_run through the conversion memo, the path
// and the code of an ordinary run), the same record without the memo (every element converted
// on every step, as an observed run must), and the monitored run (batch_run_monitored in lns),
// at n = 8 and 16. Named kind/plugin/n; per_op is the time per sample.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/steps/step_sets.h"
#include "gateway/batch.h"
#include "gateway/batch_observe.h"

namespace {

constexpr std::int64_t SAMPLES = 200;

enum class Run { ordinary, unmemoized, monitored };

// One record of SAMPLES samples on a step set, every history recorded.
struct RecordRun {
    StepSet s;
    std::vector<double> u, y, w;
    std::vector<std::vector<double>> histories;
    std::vector<double*> history_data;
    std::vector<double> room, health;
    std::int64_t capacity = 0;
    const BatchSpec* entry;

    RecordRun(const StepPlugin& p, int n)
        : s(p.make(n)), u(SAMPLES), y(SAMPLES), w(SAMPLES, 0.0), histories(BATCH_HISTORY_COUNT),
          health(SAMPLES * BATCH_HEALTH_COLUMNS)
    {
        for (std::int64_t t = 0; t < SAMPLES; ++t) {
            s.put_sample(t);
            u[static_cast<std::size_t>(t)] = s.data[0][0];
            y[static_cast<std::size_t>(t)] = s.data[1][0];
        }
        for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
            histories[static_cast<std::size_t>(h)].resize(static_cast<std::size_t>(SAMPLES * batch_history_width(h, n)));
            history_data.push_back(histories[static_cast<std::size_t>(h)].data());
        }
        std::vector<std::int64_t> counts;
        for (const std::vector<double>& a : s.arrays) counts.push_back(static_cast<std::int64_t>(a.size()));
        capacity = batch_memo_capacity(counts.data(), static_cast<int>(counts.size()));
        room.resize(static_cast<std::size_t>(2 * capacity));
        entry = &p.batch;
    }

    void run(Run kind)
    {
        const BatchSignals signals{SAMPLES, u.data(), y.data(), w.data()};
        if (kind == Run::monitored) {
            MonitorRecord record;
            batch_run_monitored(*entry, s.data.data(), signals, history_data.data(), LnsArithmetic{},
                                record, health.data());
            benchmark::DoNotOptimize(record);
            return;
        }
        ConversionMemo memo;
        conversion_memo_start(memo, room.data(), capacity);
        batch_run(*entry, s.data.data(), signals, history_data.data(), kind == Run::ordinary ? &memo : nullptr);
    }
};

void record(benchmark::State& state, const StepPlugin& p, int n, Run kind)
{
    RecordRun r(p, n);
    for (auto _ : state) {
        r.run(kind);
        benchmark::ClobberMemory();
    }
    state.counters["per_op"] = benchmark::Counter(static_cast<double>(SAMPLES),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv)
{
    const struct {
        const char* name;
        Run kind;
    } kinds[] = {{"ordinary", Run::ordinary}, {"unmemoized", Run::unmemoized}, {"monitored", Run::monitored}};
    for (const StepPlugin& p : STEP_PLUGINS) {
        for (const int n : {8, 16}) {
            for (const auto& k : kinds) {
                const std::string name = std::string(k.name) + "/" + p.name + "/" + std::to_string(n);
                benchmark::RegisterBenchmark(name.c_str(), [&p, n, kind = k.kind](benchmark::State& s) {
                    record(s, p, n, kind);
                })->Unit(benchmark::kMicrosecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
