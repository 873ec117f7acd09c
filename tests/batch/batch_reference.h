// The per-sample loop that a batch call must reproduce, written as a script runs it: samples into
// u_new, y_new and w_new, one checked harness call, the histories read from the outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "array_set.h"
#include "gateway/batch.h"
#include "gateway/batch_observe.h"

// Samples by channels, column-major (sample t of channel c at t + c * samples).
struct Record {
    std::int64_t samples = 0;
    int nu = 0, ny = 0, nw = 0;
    std::vector<double> u, y, w;
};

// Inputs uniform in [-1, 1], outputs of a stable second-order system driven by input channel 0
// with noise, auxiliary samples uniform in [-2, 2]; the same seed gives the same record.
Record make_record(std::int64_t samples, int nu, int ny, int nw, unsigned seed);

// The same record with NaN and infinite samples in every signal that has channels: the
// quantizer takes a NaN as 0 and clips an infinity, and the estimator sees those entries.
Record with_non_finite_samples(Record r);

// Where the recorded arrays are, stated by each test from its own argument table (1-based).
struct RecordedArgs {
    int theta, noise_variance, sample_count, lambda, state_vector, regressor_work;
};

// The array set after the last step and the histories, T x width each in BatchHistory order.
struct RunResult {
    ArraySet last;
    std::vector<std::vector<double>> histories;
    std::string error;  // the first rejected call of a per-sample run, or empty
    std::int64_t memo_doubles = 0;  // the room a batch run's memo took
};

// T checked calls through the harness (each call's check must pass, so a step that left the
// StateVector invalid for the next call shows here).
RunResult run_per_sample(const PluginSpec& entry, const RecordedArgs& args, ArraySet set, const Record& r);

// One batch_run on a copy of the set, every history recorded; with_memo: the run takes room from
// a ConversionMemo as the batch entry does, up to memo_budget doubles: with enough room its word
// arrays stay words from step to step, with less the steps convert through the memo.
RunResult run_batch(const BatchSpec& entry, ArraySet set, const Record& r, bool with_memo = true,
                    std::int64_t memo_budget = INT64_MAX, const AnyArithmetic& arithmetic = AnyArithmetic{});

// The batch run in each of its forms against the per-sample loop (words kept from step to step,
// a memo with too little room for that, steps that convert as single steps), on the record and
// on it with NaN and Inf samples. invalid_words: the case is meant to show the round trip
// between two calls, which makes an invalid word the word of 0.0, so some step of the record
// must leave an invalid word in the arrays a batch run keeps.
void expect_batch_case(const PluginSpec& plugin, const RecordedArgs& args, const BatchSpec& entry,
                       const ArraySet& set, const Record& clean, const std::string& why, bool invalid_words);

// batch_run in an arithmetic of the list, without a memo.
RunResult run_batch_in(const BatchSpec& entry, ArraySet set, const Record& r, const AnyArithmetic& arithmetic);

// A monitored run (batch_run_monitored) and what it noted: the record and the T x 2 health.
struct MonitoredResult {
    RunResult run;
    MonitorRecord record;
    std::vector<double> health;
};
MonitoredResult run_batch_monitored(const BatchSpec& entry, ArraySet set, const Record& r,
                                    const AnyArithmetic& arithmetic);

// A traced run as the batch entry makes it: a first pass that sizes the tables, then the run
// from the same set that fills them (column-major, TRACE_OP_COLUMNS, TRACE_WORD_COLUMNS and
// TRACE_CALL_COLUMNS).
struct TracedResult {
    RunResult run;
    std::int64_t op_count = 0, word_count = 0, call_count = 0;
    std::vector<double> operations, words, calls;
    double op(std::int64_t row, int column) const
    {
        return operations[static_cast<std::size_t>(row + column * op_count)];
    }
    double word(std::int64_t row, int column) const
    {
        return words[static_cast<std::size_t>(row + column * word_count)];
    }
};
TracedResult run_batch_traced(const BatchSpec& entry, ArraySet set, const Record& r, std::vector<double> steps,
                              const AnyArithmetic& arithmetic = AnyArithmetic{});

// The golden-vector file of a traced run of the steps: trace_text of run_batch_traced's tables.
std::string traced_text(const BatchSpec& entry, const ArraySet& set, const Record& r, std::vector<double> steps,
                        const AnyArithmetic& arithmetic = AnyArithmetic{});

// In every arithmetic, the check accepts the file of a traced run (the first, second and last
// steps) as it is, and
// its replay writes that file byte for byte.
void expect_trace_accepted(const BatchSpec& entry, const ArraySet& set, const Record& r);

// The observed runs of a record give the bits of the ordinary ones: monitored in lns, double and
// ideal_lns, traced at a few steps.
void expect_observed_runs_keep_the_bits(const BatchSpec& entry, const ArraySet& set, const Record& r);

// A NaN in the first element of each argument the estimator converts (batch_layout.h), one at a
// time: the monitored run in lns notes an invalid from_double at step 1.
void expect_converted_nans_noted(const BatchSpec& entry, const ArraySet& set, const Record& r);

// Every array and every history bit for bit; reports the first element that differs.
void expect_same_bits(const RunResult& per_sample, const RunResult& batch, const std::string& why);
