// Many records of one estimator in one call: R array sets of one configuration, differing in
// their samples, clip levels and initial state, each run as batch_run runs it alone. In lns
// without observers the records go through the cores in lanes, LNS_LANES side by side
// (gateway/lane_steps.h); the bits are those of the records run one after another.
// Host-free; the MEX form is in mex_gateway.cpp.
#pragma once

#include <cstdint>

#include "gateway/batch.h"
#include "gateway/plugin.h"

// One record of a many-record run: its K arrays (worked in place, as batch_run works them), its
// signals and its histories (BATCH_HISTORY_COUNT pointers, null where not recorded).
struct BatchRecord {
    double* const* data;
    BatchSignals signals;
    double* const* histories;
};

// Whether record r's arrays (which passed the plug-in's check) are of record 1's configuration:
// every StateVector field but the positions of the delay lines and the countdowns, which are
// the records' own state. On refusal the message names the field; the caller names the record.
bool batch_records_agree(const BatchSpec& entry, const double* const* first, const double* const* other,
                         CheckMessage& message) noexcept;

// Runs every record through the cores in lanes, records taking the next free lane as others
// end. The words of each record are those of batch_run on it alone in lns. Allocates the lanes'
// arrays once and each record's kept words as it starts; false when the heap refused them
// (the records not yet run are then as passed).
bool batch_records_run_lanes(const BatchSpec& entry, const BatchRecord* records, int count) noexcept;
