// The per-sample loop that a batch call must reproduce, written as a script runs it: samples into
// u_new, y_new and w_new, one checked harness call, the histories read from the outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "array_set.h"
#include "gateway/batch.h"

// Samples by channels, column-major (sample t of channel c at t + c * samples).
struct Record {
    std::int64_t samples = 0;
    int nu = 0, ny = 0, nw = 0;
    std::vector<double> u, y, w;
};

// Inputs uniform in [-1, 1], outputs of a stable second-order system driven by input channel 0
// with noise, auxiliary samples uniform in [-2, 2]; the same seed gives the same record.
Record make_record(std::int64_t samples, int nu, int ny, int nw, unsigned seed);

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

// One batch_run on a copy of the set, every history recorded; with_memo: the steps convert
// through a ConversionMemo that takes room as the batch entry does, as much as it asks for.
RunResult run_batch(const BatchSpec& entry, ArraySet set, const Record& r, bool with_memo = true);

// Every array and every history bit for bit; reports the first element that differs.
void expect_same_bits(const RunResult& per_sample, const RunResult& batch, const std::string& why);
