// Records side by side against each record run alone: batch_records_run_lanes on copies of the
// sets, beside batch_run on each (tests/batch/batch_reference.h), compared bit for bit.
#pragma once

#include <string>
#include <vector>

#include "lns/lns_lanes.h"

#include "batch_reference.h"

struct LaneRecord {
    ArraySet set;
    Record record;
    std::string why;
};

// Every array and every history of every record, in the scalar lane form and (where the CPU has
// it) in AVX2, against the record's own batch run.
void expect_lanes_as_alone(const BatchSpec& entry, const std::vector<LaneRecord>& records);

// The lane run of the sets: each record's arrays after it and its histories.
std::vector<RunResult> run_lanes(const BatchSpec& entry, const std::vector<LaneRecord>& records);
