// The many-record form as the host calls it, through our MEX layer: each record's outputs those
// of its own batch run, and every refusal naming the record (or the argument of the call) before
// anything is created.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "batch_entry_call.h"
#include "batch_reference.h"
#include "lns/lns_lanes.h"
#include "mex_layer.h"
#include "tests/estim_a/estim_a_fixture.h"

namespace {

constexpr int K = ESTIM_A_ARRAY_COUNT;

// The arguments of a many-record call, owned here: T, S, U, Y, W and options.
struct RecordsCall {
    // In call order; options are appended after the first five. Owning them here keeps the inputs
    // alive for the whole call.
    std::vector<MexArrayPtr> in;

    // Needs as many records as sets: the cells are counted by the sets, while T takes one sample
    // count from each record.
    RecordsCall(const std::vector<ArraySet>& sets, const std::vector<Record>& records)
    {
        const auto count = static_cast<mwSize>(sets.size());
        std::vector<double> t;
        for (const Record& r : records) t.push_back(static_cast<double>(r.samples));
        in.emplace_back(mex_layer_real(1, count, t));
        in.emplace_back(mxCreateCellMatrix(1, count));
        for (int s = 0; s < 3; ++s) in.emplace_back(mxCreateCellMatrix(1, count));
        for (std::size_t r = 0; r < sets.size(); ++r) {
            mxArray* set = mxCreateCellMatrix(1, K);
            for (std::size_t k = 0; k < sets[r].size(); ++k) {
                const ShapedArray& a = sets[r].arrays[k];
                mxSetCell(set, k, mex_layer_real(static_cast<mwSize>(a.rows), static_cast<mwSize>(a.cols), a.values));
            }
            // The filled cell array now belongs to S, and so do the arrays placed in it, so only
            // the outermost arrays are held in `in`.
            mxSetCell(in[1].get(), r, set);
            const Record& rec = records[r];
            // Signals go in with one row per sample and one column per channel, so a record
            // without samples gives matrices of no rows.
            const auto rows = static_cast<mwSize>(rec.samples);
            mxSetCell(in[2].get(), r, mex_layer_real(rows, rec.nu, rec.u));
            mxSetCell(in[3].get(), r, mex_layer_real(rows, rec.ny, rec.y));
            mxSetCell(in[4].get(), r, mex_layer_real(rows, rec.nw, rec.w));
        }
    }

    std::vector<MexArrayPtr> run(int nlhs, std::string& error) { return call_batch_entry(estim_a_batch, in, nlhs, error); }
};

// The sets differ in values but share the forgetting mode, because a call whose records disagree
// on it is refused.
std::vector<ArraySet> sets_of(int count)
{
    std::vector<ArraySet> sets;
    for (int r = 0; r < count; ++r) {
        EstimASetup s;
        s.forgetting_mode = 1;
        s.y_scale = 1.0 + r;  // each record its own clip level
        // Thresholds run 0, 0.01, 0.02, 0, 0.04, 0.05, so records with and without one sit side by
        // side.
        s.zeta_threshold = r % 3 == 0 ? 0.0 : 0.01 * r;
        sets.push_back(estim_a_arrays(s));
    }
    return sets;
}

std::vector<Record> records_of(int count)
{
    std::vector<Record> records;
    // Lengths run 0, 7, 14, 21, 28, 35, 2, 9 and so on: the first record is empty, and neighbours
    // end at different steps.
    for (int r = 0; r < count; ++r) records.push_back(make_record(7 * r % 40, 1, 1, 0, 60 + static_cast<unsigned>(r)));
    return records;
}

TEST(LanesCalls, EachRecordGetsTheOutputsOfItsOwnRun)
{
    const int count = LNS_LANES + 2;  // a lane takes a second record
    const std::vector<ArraySet> sets = sets_of(count);
    const std::vector<Record> records = records_of(count);
    RecordsCall call(sets, records);
    std::string error;
    const std::vector<MexArrayPtr> out = call.run(1 + BATCH_HISTORY_COUNT, error);
    // Fatal, because the loops below index into the outputs, which a refused call need not supply.
    ASSERT_TRUE(error.empty()) << error;
    for (int r = 0; r < count; ++r) {
        const RunResult alone = run_batch(estim_a_batch, sets[static_cast<std::size_t>(r)], records[static_cast<std::size_t>(r)]);
        // The first output holds one cell per record, each with that record's K arrays; the
        // outputs after it hold one history each, again with a cell per record.
        const mxArray* set = mex_layer_cell(out[0].get(), static_cast<std::size_t>(r));
        for (int k = 0; k < K; ++k) {
            EXPECT_EQ(mex_layer_values(mex_layer_cell(set, static_cast<std::size_t>(k))), alone.last[static_cast<std::size_t>(k)])
                << "record " << r + 1 << ", argument " << k + 1;
        }
        for (int h = 0; h < BATCH_HISTORY_COUNT; ++h) {
            EXPECT_EQ(mex_layer_values(mex_layer_cell(out[static_cast<std::size_t>(1 + h)].get(), static_cast<std::size_t>(r))),
                      alone.histories[static_cast<std::size_t>(h)])
                << "record " << r + 1 << ", history " << h + 1;
        }
    }
}

TEST(LanesCalls, RefusalsNameTheRecordAndCreateNothing)
{
    // `why` labels a failure, `change` spoils one thing in an otherwise valid call, and `says` is
    // a part of the message that must appear.
    struct Refusal {
        const char* why;
        std::function<void(RecordsCall&)> change;
        const char* says;
    };
    // Gives a writable view into the state of record r, counted from 0, so a change made at index
    // 1 is reported as record 2. The cast is needed because the cell accessor returns a const
    // array.
    const auto state_of = [](RecordsCall& c, std::size_t r) {
        return mxGetPr(const_cast<mxArray*>(mex_layer_cell(mex_layer_cell(c.in[1].get(), r), IX_STATE_VECTOR)));
    };
    const Refusal refusals[] = {
        {"another forgetting mode", [&](RecordsCall& c) { state_of(c, 1)[SV_FORGETTING_MODE] = 0; },
         "record 2: StateVector element 23 (forgetting_mode) is 0, record 1's is 1"},
        {"a signal of the wrong length",
         [](RecordsCall& c) { mxSetCell(c.in[3].get(), 2, mex_layer_real(3, 1, {0, 0, 0})); }, "record 3: argument"},
        {"an array set that is no cell of K",
         [](RecordsCall& c) { mxSetCell(c.in[1].get(), 3, mex_layer_real(1, 1, {0})); }, "record 4: S{4} must be a cell"},
        {"the plug-in's own check", [&](RecordsCall& c) { state_of(c, 4)[SV_FACTOR_LENGTH] = 2; }, "record 5: argument"},
        {"U of another length than S", [](RecordsCall& c) { c.in[2].reset(mxCreateCellMatrix(1, 3)); }, "argument 3 (U)"},
        {"a T per record of the wrong count", [](RecordsCall& c) { c.in[0].reset(mex_layer_real(1, 2, {1, 1})); },
         "argument 1 (T)"},
        {"a trace", [](RecordsCall& c) {
             // An option is a name followed by its value, so two arguments are appended after W.
             c.in.emplace_back(mex_layer_string("trace"));
             c.in.emplace_back(mex_layer_real(1, 1, {1}));
         },
         "record by record"},
    };
    for (const Refusal& refusal : refusals) {
        // Built anew for each case, so that one change cannot cause the refusal expected of the
        // next. The six records have 0, 7, 14, 21, 28 and 35 samples, which makes three rows wrong
        // for record 3.
        RecordsCall call(sets_of(6), records_of(6));
        refusal.change(call);
        // Counted after the change, so that the arrays it adds or replaces belong to the baseline
        // and only the call itself can move the count.
        const std::int64_t live_before = mex_layer_live_arrays();
        std::string error;
        const std::vector<MexArrayPtr> out = call.run(2, error);
        EXPECT_NE(error.find(refusal.says), std::string::npos) << refusal.why << ": " << error;
        // `out` is still in scope, so an array handed back by a refused call would count here as
        // well as one left behind inside it.
        EXPECT_EQ(mex_layer_live_arrays(), live_before) << refusal.why << ": a refused call left arrays behind";
    }
}

}  // namespace
