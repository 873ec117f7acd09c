// estim_b_run against the per-sample loop: extraction periods and countdowns, both layouts,
// differencing, pivots that fill during the record, bit for bit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "batch_reference.h"
#include "tests/estim_b/estim_b_fixture.h"

namespace {

constexpr RecordedArgs ESTIM_B_RECORDED{B_THETA, B_NOISE_VARIANCE, B_SAMPLE_COUNT, B_LAMBDA, B_STATE_VECTOR,
                                        B_REGRESSOR_WORK};

constexpr int SV_INTERLEAVE = 16, SV_U_DIFFERENCE = 17, SV_Y_DIFFERENCE = 18;  // StateVector elements

struct BatchCase {
    const char* why;
    EstimBConfig config;
    std::function<void(ArraySet&)> change;  // may be empty
};

EstimBConfig config(int u_lags, int y_lags, int period, int countdown, double diag = 1.0 / 128)
{
    EstimBConfig c;
    c.u_lags = u_lags;
    c.y_lags = y_lags;
    c.extract_period = period;
    c.extract_countdown = countdown;
    c.diag = diag;
    return c;
}

TEST(BatchEstimB, AWholeRecordGivesTheBitsOfOneCallPerSample)
{
    const BatchCase cases[] = {
        {"extraction every step", config(2, 1, 1, 1), {}},
        {"extraction every third step, first after two", config(2, 2, 3, 2), {}},
        {"extraction off", config(2, 1, 0, 5), {}},
        {"pivots filled during the record", config(3, 2, 2, 1, 0.0), {}},
        {"interleaved layout", config(2, 2, 1, 1), [](ArraySet& a) { arg(a, B_STATE_VECTOR)[SV_INTERLEAVE] = 1.0; }},
        {"differenced input and output", config(2, 1, 4, 1),
         [](ArraySet& a) {
             arg(a, B_STATE_VECTOR)[SV_U_DIFFERENCE] = 1.0;
             arg(a, B_STATE_VECTOR)[SV_Y_DIFFERENCE] = 1.0;
         }},
    };
    for (const BatchCase& c : cases) {
        ArraySet set = estim_b_fixture(c.config);
        if (c.change) {
            c.change(set);
        }
        const Record r = make_record(150, 1, 1, 1, 12);
        const RunResult per_sample = run_per_sample(estim_b_plugin, ESTIM_B_RECORDED, set, r);
        expect_same_bits(per_sample, run_batch(estim_b_batch, set, r, true), std::string(c.why) + ", conversion memo");
        expect_same_bits(per_sample, run_batch(estim_b_batch, set, r, false), c.why);
    }
}

TEST(BatchEstimB, MonitoredAndTracedRunsGiveTheBitsOfTheOrdinaryRun)
{
    EstimBConfig c = config(2, 2, 3, 2);
    expect_observed_runs_keep_the_bits(estim_b_batch, estim_b_fixture(c), make_record(60, 1, 1, 1, 4));
}

}  // namespace
