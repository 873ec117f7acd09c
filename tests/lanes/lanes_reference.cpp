// Records side by side against each record run alone.
#include "lanes_reference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "gateway/batch_records.h"
#include "lns/lns_rows.h"

namespace {

// Holds a row path for one scope. The end of the scope selects avx2 rather than the path in force
// before, so these guards do not nest.
struct RowPath {
    explicit RowPath(LnsRowPath p) { lns_set_row_path(p); }
    ~RowPath() { lns_set_row_path(LnsRowPath::avx2); }
};

// Bits, so that NaNs of the same bits compare equal and -0.0 differs from 0.0.
void expect_same_bits(const std::vector<double>& got, const std::vector<double>& want, const std::string& what)
{
    // A fatal failure leaves only this function: the size check keeps the loop within both
    // vectors, and the caller goes on to the next array.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(want[i]))
            << what << ", element " << i << ": " << got[i] << " in lanes, " << want[i] << " alone";
    }
}

}  // namespace

std::vector<RunResult> run_lanes(const BatchSpec& entry, const std::vector<LaneRecord>& records)
{
    // All three are sized before any pointer is taken and not resized later, since the runs keep
    // pointers into their elements.
    std::vector<RunResult> out(records.size());
    std::vector<std::vector<double*>> data(records.size()), histories(records.size());
    std::vector<BatchRecord> runs;
    for (std::size_t r = 0; r < records.size(); ++r) {
        out[r].last = records[r].set;
        ArraySet& set = out[r].last;
        for (std::size_t k = 0; k < set.size(); ++k) {
            // data() of an empty vector may or may not be null, so an empty array is passed as a
            // definite null pointer.
            data[r].push_back(set[k].empty() ? nullptr : set[k].data());
        }
        // The regressor length comes from the record's own state and sets the width of its
        // histories, so records of different sizes can share a call.
        const std::int32_t n = batch_state_fields(entry, data[r].data()).regressor_length;
        const Record& rec = records[r].record;
        out[r].histories.resize(BATCH_HISTORY_COUNT);
        for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
            auto& history = out[r].histories[static_cast<std::size_t>(h)];
            history.assign(static_cast<std::size_t>(rec.samples * batch_history_width(h, n)), 0.0);
            histories[r].push_back(history.data());
        }
        // The run borrows everything: it writes into the copies and histories in out, and reads
        // the signals straight from the caller's records.
        runs.push_back({data[r].data(), BatchSignals{rec.samples, rec.u.data(), rec.y.data(), rec.w.data()},
                        histories[r].data()});
    }
    // Not fatal, so a refused run still returns its untouched copies and zeroed histories to the
    // caller.
    EXPECT_TRUE(batch_records_run_lanes(entry, runs.data(), static_cast<int>(runs.size())));
    return out;
}

void expect_lanes_as_alone(const BatchSpec& entry, const std::vector<LaneRecord>& records)
{
    std::vector<RunResult> alone;
    for (const LaneRecord& r : records) {
        // The runs take sets that passed the plug-in's check, as the batch entries check them.
        std::vector<const double*> data;
        std::vector<std::int64_t> counts;
        for (const ShapedArray& a : r.set.arrays) {
            data.push_back(a.values.data());
            counts.push_back(static_cast<std::int64_t>(a.values.size()));
        }
        CheckMessage message{};
        ASSERT_TRUE(entry.plugin->check(data.data(), counts.data(), message)) << r.why << ": " << message.text;
        alone.push_back(run_batch(entry, r.set, r.record));
    }
    // The runs alone are finished by now, so both lane forms are held against one and the same
    // reference.
    std::vector<LnsRowPath> paths{LnsRowPath::scalar};
    if (lns_rows_avx2_available()) paths.push_back(LnsRowPath::avx2);
    for (const LnsRowPath path : paths) {
        // Scoped to one pass of the loop, so the path is reset before the next one is chosen.
        const RowPath set(path);
        const std::vector<RunResult> lanes = run_lanes(entry, records);
        const std::string in = path == LnsRowPath::avx2 ? " (avx2)" : " (scalar lanes)";
        for (std::size_t r = 0; r < records.size(); ++r) {
            // Records, arguments and histories are numbered from 1 in failure messages.
            const std::string what = "record " + std::to_string(r + 1) + ", " + records[r].why + in;
            for (std::size_t k = 0; k < alone[r].last.size(); ++k) {
                expect_same_bits(lanes[r].last[k], alone[r].last[k], what + ": argument " + std::to_string(k + 1));
            }
            for (std::size_t h = 0; h < alone[r].histories.size(); ++h) {
                expect_same_bits(lanes[r].histories[h], alone[r].histories[h],
                                 what + ": history " + std::to_string(h + 1));
            }
        }
    }
}
