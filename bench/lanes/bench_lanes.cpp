// Records side by side against one record at a time, per record-sample: the lane batch step in
// lns (LNS_LANES records in the cores' lanes) beside the scalar batch step in lns and in double,
// for each estimator at n = 4, 8, 16, 32. The three are timed in turns within each iteration, since
// this machine's speed drifts within seconds (bench/steps/bench_steps.cpp does the same).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/steps/step_sets.h"
#include "gateway/batch_records.h"
#include "lns/lns_lanes.h"

namespace {

constexpr std::int64_t RECORD_SAMPLES = 100;
constexpr int RECORDS = LNS_LANES;

// R records of one plug-in at n, each from the same set with its own signals, rerun from their
// start on every pass: in lanes, or one after another in an arithmetic.
class Records {
public:
    Records(const StepPlugin& p, int n, int records) : entry_(p.batch)
    {
        for (int r = 0; r < records; ++r) {
            start_.push_back(p.make(n));
            sets_.push_back(p.make(n));
            StepSet signals = p.make(n);
            signals.point();
            std::vector<double> u, y;
            for (std::int64_t t = 0; t < RECORD_SAMPLES; ++t) {
                signals.put_sample(t + 13 * r);
                u.push_back(signals.data[0][0]);
                y.push_back(signals.data[1][0]);
            }
            u_.push_back(u);
            y_.push_back(y);
        }
        w_.assign(RECORD_SAMPLES, 0.0);  // estim_b and estim_c have a w channel
        histories_.resize(static_cast<std::size_t>(records));
        history_data_.resize(static_cast<std::size_t>(records));
        for (int r = 0; r < records; ++r) {
            sets_[static_cast<std::size_t>(r)].point();
            for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
                auto& history = histories_[static_cast<std::size_t>(r)].emplace_back(
                    static_cast<std::size_t>(RECORD_SAMPLES * batch_history_width(h, n)));
                history_data_[static_cast<std::size_t>(r)].push_back(history.data());
            }
            runs_.push_back(BatchRecord{sets_[static_cast<std::size_t>(r)].data.data(), signals(r),
                                        history_data_[static_cast<std::size_t>(r)].data()});
        }
        std::vector<std::int64_t> counts;
        for (const std::vector<double>& a : sets_[0].arrays) counts.push_back(static_cast<std::int64_t>(a.size()));
        capacity_ = batch_memo_capacity(counts.data(), static_cast<int>(counts.size()));
        room_.resize(static_cast<std::size_t>(2 * capacity_));
    }

    void in_lanes() noexcept
    {
        restart();
        (void)batch_records_run_lanes(entry_, runs_.data(), static_cast<int>(runs_.size()));
    }

    // One after another, each as the batch entry runs a single record.
    void one_by_one(const AnyArithmetic& arithmetic) noexcept
    {
        restart();
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            ConversionMemo memo;
            conversion_memo_start(memo, room_.data(), capacity_);
            batch_run(entry_, runs_[r].data, runs_[r].signals, runs_[r].histories, &memo, arithmetic);
        }
    }

    std::int64_t record_samples() const noexcept { return RECORD_SAMPLES * static_cast<std::int64_t>(runs_.size()); }

private:
    BatchSignals signals(int r) const noexcept
    {
        return BatchSignals{RECORD_SAMPLES, u_[static_cast<std::size_t>(r)].data(), y_[static_cast<std::size_t>(r)].data(),
                            w_.data()};
    }
    void restart() noexcept
    {
        for (std::size_t r = 0; r < sets_.size(); ++r) {
            for (std::size_t k = 0; k < sets_[r].arrays.size(); ++k) {
                std::memcpy(sets_[r].arrays[k].data(), start_[r].arrays[k].data(),
                            sets_[r].arrays[k].size() * sizeof(double));
            }
        }
    }

    const BatchSpec& entry_;
    std::vector<StepSet> start_, sets_;
    std::vector<std::vector<double>> u_, y_;
    std::vector<double> w_;
    std::vector<std::vector<std::vector<double>>> histories_;
    std::vector<std::vector<double*>> history_data_;
    std::vector<BatchRecord> runs_;
    std::int64_t capacity_ = 0;
    std::vector<double> room_;
};

// Counters in ns per record-sample: lanes, lns and double one record at a time; and the ratios
// the lanes are judged by: lns_over_lanes (the gain over scalar lns), lanes_over_double.
void lanes_against_scalar(benchmark::State& state, const StepPlugin& p, int n)
{
    Records records(p, n, RECORDS);
    const AnyArithmetic lns{};
    const AnyArithmetic in_double{DoubleArithmetic{}};
    using clock = std::chrono::steady_clock;
    const std::array<std::function<void()>, 3> parts = {[&] { records.in_lanes(); }, [&] { records.one_by_one(lns); },
                                                        [&] { records.one_by_one(in_double); }};
    std::array<clock::duration, 3> spent{};
    for (auto _ : state) {
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const auto t0 = clock::now();
            parts[k]();
            benchmark::ClobberMemory();
            spent[k] += clock::now() - t0;
        }
    }
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(records.record_samples());
    std::array<double, 3> ns{};
    for (std::size_t k = 0; k < ns.size(); ++k) {
        ns[k] = std::chrono::duration<double, std::nano>(spent[k]).count() / samples;
    }
    state.counters["lanes_ns"] = ns[0];
    state.counters["lns_ns"] = ns[1];
    state.counters["double_ns"] = ns[2];
    state.counters["lns_over_lanes"] = ns[1] / ns[0];
    state.counters["lanes_over_double"] = ns[0] / ns[2];
}

}  // namespace

int main(int argc, char** argv)
{
    for (const StepPlugin& p : STEP_PLUGINS) {
        for (const int n : {4, 8, 16, 32}) {
            benchmark::RegisterBenchmark(("lanes/" + std::string(p.name) + "/" + std::to_string(n)).c_str(),
                                         [&p, n](benchmark::State& s) { lanes_against_scalar(s, p, n); });
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
