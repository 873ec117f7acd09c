// Records side by side against each record run alone: batch_records_run_lanes on copies of the
// sets, beside batch_run on each (tests/batch/batch_reference.h), compared bit for bit.
#pragma once

#include <cstddef>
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

// The records of a table of variants: each v's array set from set_of(v), its samples v.samples
// long (with non-finite samples where v.non_finite), seeds counting up from seed. The table runs
// again with other samples past the number of lanes, so that lanes take the next record when
// theirs ends and the last group is partial.
template <class Variant, std::size_t N, class SetOf>
std::vector<LaneRecord> lane_records(const Variant (&variants)[N], int w_channels, unsigned seed, SetOf set_of)
{
    std::vector<LaneRecord> records;
    for (std::size_t i = 0; i < N + LNS_LANES; ++i) {
        const Variant& v = variants[i % N];
        const Record r = make_record(v.samples, 1, 1, w_channels, seed++);
        records.push_back({set_of(v), v.non_finite ? with_non_finite_samples(r) : r, v.why});
    }
    return records;
}
