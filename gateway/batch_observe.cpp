// The monitored and traced batch runs: the record loop of batch_run around observed steps.
#include "gateway/batch_observe.h"

#include <cmath>
#include <limits>

#include "gateway/arguments.h"

namespace {

// Context of a monitored run: batch_run_each passes it back as a void pointer, calling step after
// the samples are in and writing the histories when it returns. It owns nothing and lives for that
// one call.
struct MonitoredRun {
    const EstimatorSteps& steps;
    double* const* data;
    const AnyArithmetic& arithmetic;
    MonitorRecord& record;
    double* health;
    std::int64_t samples;
    const double* theta;
    std::int64_t theta_count;

    static void step(void* context, std::int64_t t) noexcept
    {
        auto& run = *static_cast<MonitoredRun*>(context);
        MonitorRecord& record = run.record;
        record.step = t + 1;
        record.watched = run.theta;
        record.watched_count = run.theta_count;
        // Cleared for each step, so that a flag raised in one step does not mark the next.
        record.watched_invalid = false;
        const StepHealth h = run.steps.step(run.arithmetic, &record, run.data, nullptr);
        // Two sources are joined: the flag the record holds after the step, and the doubles now in
        // theta, where isfinite rejects NaN and both infinities.
        bool invalid = record.watched_invalid;
        for (std::int64_t i = 0; i < run.theta_count; ++i) {
            invalid |= !std::isfinite(run.theta[i]);
        }
        if (run.health != nullptr) {
            // Column-major like the histories: with 100 samples, t = 4 writes its theta flag at 4
            // and its excitation flag at 104.
            run.health[t + BATCH_HEALTH_INVALID_THETA * run.samples] = invalid ? 1.0 : 0.0;
            run.health[t + BATCH_HEALTH_EXCITATION_LOW * run.samples] = h.excitation_low ? 1.0 : 0.0;
        }
    }
};

// Context of a traced run. next walks the chosen list once alongside t, which relies on increasing
// numbers: one lower than its predecessor would never match and would hold up those behind it.
struct TracedRun {
    const EstimatorSteps& steps;
    const AnyArithmetic& arithmetic;
    double* const* data;
    TraceSteps chosen;
    TraceBuffer& trace;
    bool sizes_only;
    std::int64_t next = 0;  // the first chosen step not yet run

    static void step(void* context, std::int64_t t) noexcept
    {
        auto& run = *static_cast<TracedRun*>(context);
        const auto step_number = static_cast<double>(t + 1);
        // With steps {2, 5} and sizes_only, steps 1, 3 and 4 run untraced to bring the arrays
        // forward, 2 and 5 are traced, and from step 6 on nothing runs because next equals count.
        if (run.next < run.chosen.count && run.chosen.steps[run.next] == step_number) {
            ++run.next;
            batch_trace_step(run.steps, run.arithmetic, run.data, t + 1, run.trace);
        } else if (!run.sizes_only || run.next < run.chosen.count) {
            run.steps.step(run.arithmetic, {}, run.data, nullptr);
        }
    }
};

}  // namespace

void batch_trace_step(const EstimatorSteps& steps, const AnyArithmetic& arithmetic, double* const* data,
                      std::int64_t step, TraceBuffer& trace) noexcept
{
    trace.step = step;
    // Must come before the step, which updates the arrays in place.
    trace.call_arrays();
    steps.step(arithmetic, &trace, data, nullptr);
}

void batch_run_monitored(const BatchSpec& entry, double* const* data, const BatchSignals& s,
                         double* const* histories, const AnyArithmetic& arithmetic, MonitorRecord& record,
                         double* health) noexcept
{
    const std::int32_t n = batch_state_fields(entry, data).regressor_length;
    MonitoredRun run{*entry.steps, data,      arithmetic, record, health,
                     s.samples,    arg(data, entry.theta_arg), batch_history_width(BATCH_THETA, n)};
    batch_run_each(entry, data, s, histories, &MonitoredRun::step, &run);
    // The record outlives the run, so it must not keep a pointer into the caller's arrays.
    record.watched = nullptr;
}

void batch_monitor_tables(const MonitorRecord& record, double* counts, double* first_step, double* logs) noexcept
{
    for (int k = 0; k < OP_KIND_COUNT; ++k) {
        const KindRecord& r = record.kinds[k];
        for (int s = 0; s < LNS_STATUS_COUNT; ++s) {
            if (counts != nullptr) {
                counts[k + s * OP_KIND_COUNT] = static_cast<double>(r.count[s]);
            }
            if (first_step != nullptr) {
                first_step[k + s * OP_KIND_COUNT] = static_cast<double>(r.first_step[s]);
            }
        }
        if (logs != nullptr) {
            // An empty range, smallest above largest, means that no result of this kind was a
            // number.
            const bool none = r.log_min > r.log_max;
            logs[k] = none ? std::numeric_limits<double>::quiet_NaN() : r.log_min;
            logs[k + OP_KIND_COUNT] = none ? std::numeric_limits<double>::quiet_NaN() : r.log_max;
        }
    }
}

void batch_run_traced(const BatchSpec& entry, double* const* data, const BatchSignals& s, double* const* histories,
                      TraceSteps steps, TraceBuffer& trace, bool sizes_only, const AnyArithmetic& arithmetic) noexcept
{
    trace.data = data;
    trace.array_count = entry.plugin->array_count;
    TracedRun run{*entry.steps, arithmetic, data, steps, trace, sizes_only};
    batch_run_each(entry, data, s, histories, &TracedRun::step, &run);
}
