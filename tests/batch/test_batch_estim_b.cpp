// estim_b_run against the per-sample loop: extraction periods and countdowns, both layouts,
// differencing, pivots that fill during the record, invalid words and non-finite numbers, bit for bit.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "batch_reference.h"
#include "tests/estim_b/estim_b_fixture.h"

namespace {

// Drives the batch entry of estim_b over whole records and compares it with the plug-in called
// sample by sample. A table row holds a finished configuration; estim_b_fixture turns it into
// arrays, an optional change edits them in place, and expect_batch_case receives the result with
// the record and the positions named here. A second test uses the same fixture to check that
// observing a run does not alter its bits. The positions come from the fixture's own constants, so
// the helper and the arrays agree on the numbering.
constexpr RecordedArgs ESTIM_B_RECORDED{B_THETA, B_NOISE_VARIANCE, B_SAMPLE_COUNT, B_LAMBDA, B_STATE_VECTOR,
                                        B_REGRESSOR_WORK};

constexpr int SV_INTERLEAVE = 16, SV_U_DIFFERENCE = 17, SV_Y_DIFFERENCE = 18;  // StateVector elements

// The configuration is stored by value and complete when the table is built, so only edits that it
// is not used for, such as a zero factor or a layout flag, need the change function.
struct BatchCase {
    const char* why;
    EstimBConfig config;
    std::function<void(ArraySet&)> change;  // may be empty
    bool invalid_words = false;             // some step leaves an invalid word in the state
};

// Sets five fields and leaves the others at the defaults of EstimBConfig. The default diag is
// 1/128 = 0.0078125, a nonzero start for the pivots; the rows that pass 0.0 start them empty
// instead.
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
        {"extraction every other step, first at once", config(2, 1, 2, 1), {}},
        {"extraction every step, first after four", config(1, 2, 1, 4), {}},
        {"a period longer than the record", config(2, 1, 400, 2), {}},
        {"extraction off", config(2, 1, 0, 5), {}},
        {"extraction off by a negative period", config(2, 1, -3, 1), {}},
        {"pivots filled during the record", config(3, 2, 2, 1, 0.0), {}},
        {"a factor of zero: invalid words in the state, 0.0 between calls", config(2, 1, 1, 1, 0.0),
         [](ArraySet& a) { arg(a, B_LAMBDA)[0] = 0.0; }, true},
        {"non-finite numbers in the arrays", config(2, 2, 2, 1),
         [](ArraySet& a) {
             const double nan = std::numeric_limits<double>::quiet_NaN();
             const double inf = std::numeric_limits<double>::infinity();
             // The diagonal, the factor, the noise variance, the sample count and the parameters
             // each get one bad element, so bad input reaches several of the step's computations
             // at once.
             arg(a, B_DIAG)[1] = inf;
             arg(a, B_FACTOR)[1] = nan;
             arg(a, B_NOISE_VARIANCE)[0] = nan;
             arg(a, B_SAMPLE_COUNT)[0] = -inf;
             arg(a, B_THETA)[0] = nan;
         }},
        {"interleaved layout", config(2, 2, 1, 1), [](ArraySet& a) { arg(a, B_STATE_VECTOR)[SV_INTERLEAVE] = 1.0; }},
        {"differenced input and output", config(2, 1, 4, 1),
         [](ArraySet& a) {
             arg(a, B_STATE_VECTOR)[SV_U_DIFFERENCE] = 1.0;
             arg(a, B_STATE_VECTOR)[SV_Y_DIFFERENCE] = 1.0;
         }},
    };
    for (const BatchCase& c : cases) {
        // The arrays are built anew for each row because the change function writes into them; a
        // shared set would carry one row's edits into the next.
        ArraySet set = estim_b_fixture(c.config);
        if (c.change) {
            c.change(set);
        }
        // 150 samples are many periods for the short settings, yet fewer than the 400 of the row
        // whose period must outlast the record.
        const Record clean = make_record(150, 1, 1, 1, 12);
        expect_batch_case(estim_b_plugin, ESTIM_B_RECORDED, estim_b_batch, set, clean, c.why, c.invalid_words);
    }
}

TEST(BatchEstimB, MonitoredAndTracedRunsGiveTheBitsOfTheOrdinaryRun)
{
    // With a period of 3, the 12-sample trace and the 60-sample observed run both span several
    // extraction periods, not just the countdown.
    EstimBConfig c = config(2, 2, 3, 2);
    expect_observed_runs_keep_the_bits(estim_b_batch, estim_b_fixture(c), make_record(60, 1, 1, 1, 4));
    expect_trace_accepted(estim_b_batch, estim_b_fixture(c), make_record(12, 1, 1, 1, 5));
}

}  // namespace
