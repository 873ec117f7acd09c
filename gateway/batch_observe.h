// Batch runs that observe every operation without changing a bit: a monitored run notes each
// result's status per operation kind and the health of every step; a traced run writes down
// every operation of the chosen steps, the golden vectors of a hardware model. Host-free; the
// MEX entry reads the options 'monitor' and 'trace' (gateway/batch.h) and calls these.
#pragma once

#include <cstdint>

#include "gateway/batch.h"
#include "lns/monitoring_arithmetic.h"
#include "lns/tracing_arithmetic.h"

// Columns of the health history of a monitored run, T x BATCH_HEALTH_COLUMNS: 1 where, after
// step t, theta (entries 1 .. N-1) held an invalid value (in double: one not finite); 1 where
// the step's excitation test failed (estim_a; 0 for the estimators without one).
enum BatchHealth : int { BATCH_HEALTH_INVALID_THETA, BATCH_HEALTH_EXCITATION_LOW, BATCH_HEALTH_COLUMNS };

// batch_run with every step in MonitoringArithmetic over the run's arithmetic, converting every
// element on every step. The bits are those of batch_run. record
// is added to (start it empty); health (null: not kept) is T x BATCH_HEALTH_COLUMNS.
void batch_run_monitored(const BatchSpec& entry, double* const* data, const BatchSignals& s,
                         double* const* histories, const AnyArithmetic& arithmetic, MonitorRecord& record,
                         double* health) noexcept;

// The record as the batch entry returns it, OP_KIND_COUNT rows (OpKind order), each table null
// when not wanted: counts and first_step x LNS_STATUS_COUNT columns (statuses 0 .. 7; first
// step 0 when the status never came); logs x 2, the smallest and largest log2 |result| of the
// results that are numbers, NaN when there were none.
void batch_monitor_tables(const MonitorRecord& record, double* counts, double* first_step, double* logs) noexcept;

// The steps of a traced run: `count` increasing 1-based step numbers.
struct TraceSteps {
    const double* steps;
    std::int64_t count;
};

// batch_run in the run's arithmetic, the chosen steps in TracingArithmetic over it into trace (its tables, room and counts
// set by the caller, its data and array_count set here), the others as single steps; the bits are
// those of batch_run. sizes_only: no step after the last chosen one runs, so that a first call
// with no room counts the rows of the trace (op_count, word_count) quickly; the arrays are then
// those of that step and must be set afresh for the run that fills the tables.
void batch_run_traced(const BatchSpec& entry, double* const* data, const BatchSignals& s, double* const* histories,
                      TraceSteps steps, TraceBuffer& trace, bool sizes_only,
                      const AnyArithmetic& arithmetic = AnyArithmetic{}) noexcept;

// One traced step (1-based number step) on the arrays as they are, its call written down first
// (trace.data, array_count and counts set by the caller): what batch_run_traced does at a chosen
// step, and what a replay of a traced step runs.
void batch_trace_step(const EstimatorSteps& steps, const AnyArithmetic& arithmetic, double* const* data,
                      std::int64_t step, TraceBuffer& trace) noexcept;
