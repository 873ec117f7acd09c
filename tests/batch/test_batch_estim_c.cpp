// estim_c_run against the per-sample loop: extraction periods and countdowns, the residual
// sample choice, auxiliary and residual lines with differencing, both layouts, invalid words and
// non-finite numbers, bit for bit.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "batch_reference.h"
#include "tests/estim_c/estim_c_fixture.h"

namespace {

// Checks that a whole-record run of estim_c gives the same bits as its plug-in called once per
// sample. Each row first adjusts a default EstimCConfig, which estim_c_fixture turns into arrays,
// and may then edit those arrays before expect_batch_case takes them with a record. The order
// matters, as lag counts shape the arrays while the edits need them to exist. The remaining tests
// reuse the fixture for monitored and traced runs and for NaNs in converted arguments.
constexpr RecordedArgs ESTIM_C_RECORDED{ESTIM_C_THETA, ESTIM_C_NOISE_VARIANCE, ESTIM_C_SAMPLE_COUNT, ESTIM_C_LAMBDA,
                                        ESTIM_C_STATE_VECTOR, ESTIM_C_REGRESSOR_WORK};

// Counted from 0, so this is sv(17) in a script's numbering.
constexpr int SV_INTERLEAVE = 16;  // StateVector element

// The setup function is called without a test for emptiness, so a row that wants the defaults must
// still give a lambda with an empty body; only the change function may be left out as {}.
struct BatchCase {
    const char* why;
    std::function<void(EstimCConfig&)> setup;
    std::function<void(ArraySet&)> change;  // may be empty
    bool invalid_words = false;             // some step leaves an invalid word in the state
};

TEST(BatchEstimC, AWholeRecordGivesTheBitsOfOneCallPerSample)
{
    const BatchCase cases[] = {
        {"extraction every step", [](EstimCConfig&) {}, {}},
        {"extraction every fourth step, first after three",
         [](EstimCConfig& c) { c.extract_period = 4; c.extract_countdown = 3; }, {}},
        {"extraction every other step, first at once",
         [](EstimCConfig& c) { c.extract_period = 2; c.extract_countdown = 1; }, {}},
        {"a period longer than the record", [](EstimCConfig& c) { c.extract_period = 400; c.extract_countdown = 3; }, {}},
        {"extraction off", [](EstimCConfig& c) { c.extract_period = 0; }, {}},
        {"extraction off by a negative period, residual line fed by rho(n, n)",
         [](EstimCConfig& c) { c.extract_period = -2; c.e_lags = 1; c.error_select = 1; }, {}},
        {"residual line fed by rho(n, n), differenced, with an auxiliary group",
         [](EstimCConfig& c) { c.w_lags = 1; c.e_lags = 2; c.e_difference = 1; c.error_select = 1; }, {}},
        {"residual line fed by the posterior error",
         [](EstimCConfig& c) { c.e_lags = 1; c.extract_period = 1; }, {}},
        {"coefficients above one: invalid words in the state, 0.0 between calls", [](EstimCConfig&) {},
         [](ArraySet& a) {
             std::vector<double>& rho = arg(a, ESTIM_C_RHO);
             // The loop variable is a reference, so the twos land in the argument array itself.
             // With a plain double only copies would change and the row would run on ordinary
             // coefficients.
             for (double& x : rho) x = 2.0;
         },
         true},
        {"non-finite numbers in the arrays", [](EstimCConfig&) {},
         [](ArraySet& a) {
             const double nan = std::numeric_limits<double>::quiet_NaN();
             const double inf = std::numeric_limits<double>::infinity();
             // An infinite factor and noise variance, a NaN energy and count and a negative
             // infinity among the compensation terms enter together, so the comparison covers
             // several paths of bad numbers in one record.
             arg(a, ESTIM_C_LAMBDA)[0] = inf;
             arg(a, ESTIM_C_ENERGY)[1] = nan;
             arg(a, ESTIM_C_RHO_COMP)[3] = -inf;
             arg(a, ESTIM_C_SAMPLE_COUNT)[0] = nan;
             arg(a, ESTIM_C_NOISE_VARIANCE)[0] = inf;
         }},
        {"interleaved layout", [](EstimCConfig& c) { c.u_delay = 0; },
         [](ArraySet& a) { state_element(a, SV_INTERLEAVE) = 1.0; }},
    };
    for (const BatchCase& c : cases) {
        EstimCConfig config;
        // The configuration is new for each row, so periods and lags set by an earlier row cannot
        // linger.
        c.setup(config);
        ArraySet set = estim_c_fixture(config);
        if (c.change) {
            c.change(set);
        }
        // The table varies lags, not channel counts, so one record shape serves all its rows.
        const Record clean = make_record(150, 1, 1, 1, 13);
        expect_batch_case(estim_c_plugin, ESTIM_C_RECORDED, estim_c_batch, set, clean, c.why, c.invalid_words);
    }
}

TEST(BatchEstimC, MonitoredAndTracedRunsGiveTheBitsOfTheOrdinaryRun)
{
    EstimCConfig c;
    // A period of 2 makes the observed runs pass through steps with extraction and steps without
    // it: 60 samples hold 30 periods, the 12 of the trace hold 6.
    c.extract_period = 2;
    expect_observed_runs_keep_the_bits(estim_c_batch, estim_c_fixture(c), make_record(60, 1, 1, 1, 4));
    expect_trace_accepted(estim_c_batch, estim_c_fixture(c), make_record(12, 1, 1, 1, 5));
}

// data_vector carries words but is filled from the regressor before it is converted: not one of them.
TEST(BatchEstimC, ANaNInAnyConvertedArgumentIsNotedByTheMonitorAtStepOne)
{
    // Five samples are enough, because the note is expected at the first step; the default
    // configuration keeps the arrays plain, so the NaN put in by the helper stands alone.
    expect_converted_nans_noted(estim_c_batch, estim_c_fixture(EstimCConfig{}), make_record(5, 1, 1, 1, 3));
}

}  // namespace
