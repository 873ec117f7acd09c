// estim_a's records side by side, its two choices by value taken differently in different lanes:
// every output of each record that of the record run alone.
#include <gtest/gtest.h>

#include <vector>

#include "lanes_reference.h"
#include "tests/estim_a/estim_a_fixture.h"

namespace {

// Records of one forgetting mode that differ in the excitation threshold (never passed, always,
// and passed on some steps only), in the lambda floor (binding in some records, on some steps),
// in clip levels, priors and lengths.
std::vector<LaneRecord> estim_a_records(int mode)
{
    struct Variant {
        double zeta_threshold, lambda_min, y_scale, u_scale, d_parameter;
        int samples;
        bool non_finite;
        const char* why;
    };
    const Variant variants[] = {
        {0.0, 0.9, 4.0, 2.0, 1024.0, 150, false, "threshold 0, a low floor"},
        {1e30, 0.9, 4.0, 2.0, 1024.0, 120, false, "threshold never passed"},
        {0.02, 0.999, 4.0, 2.0, 1024.0, 150, false, "threshold passed on some steps, the floor binding"},
        {0.0, 0.99, 0.25, 0.5, 64.0, 90, false, "clipped hard, the floor binding on some steps"},
        {0.5, 0.95, 4.0, 2.0, 1024.0, 0, false, "no samples"},
        {0.001, 0.97, 8.0, 1.0, 16.0, 150, true, "NaN and infinite samples"},
        {0.0, 0.9, 4.0, 2.0, 1024.0, 1, false, "one sample"},
        {0.1, 0.98, 2.0, 4.0, 4096.0, 75, false, "another threshold and prior"},
        {0.0, 0.995, 4.0, 2.0, 1024.0, 140, false, "a high floor"},
        {1e-4, 0.9, 1.0, 1.0, 256.0, 61, true, "short, non-finite"},
    };
    return lane_records(variants, 0, 21, [&](const Variant& v) {
        EstimASetup s;
        s.forgetting_mode = mode;
        s.lambda = mode == 1 ? 1.0 : 0.98;
        s.forgetting_scale = 200.0;
        s.zeta_threshold = v.zeta_threshold;
        s.lambda_min = v.lambda_min;
        s.y_scale = v.y_scale;
        s.u_scale = v.u_scale;
        s.d_parameter = v.d_parameter;
        return estim_a_arrays(s);
    });
}

TEST(LanesEstimA, EveryRecordAsAloneWhateverEachLaneChooses)
{
    for (const int mode : {1, 0, -1}) {
        SCOPED_TRACE("forgetting mode " + std::to_string(mode));
        expect_lanes_as_alone(estim_a_batch, estim_a_records(mode));
    }
}

// The records above do take the choices differently: the excitation test fails in some records
// and passes in others at one and the same step.
TEST(LanesEstimA, TheRecordsChooseDifferently)
{
    const std::vector<LaneRecord> records = estim_a_records(1);
    const std::vector<RunResult> runs = run_lanes(estim_a_batch, records);
    // lambda's history: the computed factor, or the floor where it binds.
    int at_floor = 0, above_floor = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const double floor = lns_value(records[r].set[IX_LAMBDA_MIN][0]);
        for (const double lambda : runs[r].histories[BATCH_LAMBDA]) {
            (lambda == floor ? at_floor : above_floor) += 1;
        }
    }
    EXPECT_GT(at_floor, 0);
    EXPECT_GT(above_floor, 0);
}

}  // namespace
