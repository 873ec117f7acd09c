// estim_a_run against the per-sample loop: every forgetting mode, both layouts, several channels,
// differencing and the residual line, invalid words and non-finite numbers, bit for bit.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "batch_reference.h"
#include "tests/estim_a/estim_a_fixture.h"

namespace {

// Argument positions of estim_a, stated here from its argument list.
constexpr RecordedArgs ESTIM_A_RECORDED{14, 17, 18, 19, 24, 25};

// Zero-based positions, since the arrays are C++ vectors: element 16 here is sv(17) in a script.
constexpr int SV_INTERLEAVE = 16, SV_U_DIFFERENCE = 17;  // StateVector elements

// One row of the table below. The setup function shapes the fixture before any array exists, so
// sizes follow from it; the change function edits values in the finished arrays, for states the
// setup fields are not used to reach.
struct BatchCase {
    const char* why;
    std::function<void(EstimASetup&)> setup;
    std::function<void(ArraySet&)> change;  // after the set is built; may be empty
    bool invalid_words = false;             // some step leaves an invalid word in the state
};

TEST(BatchEstimA, AWholeRecordGivesTheBitsOfOneCallPerSample)
{
    const BatchCase cases[] = {
        {"fixed factor, directional forgetting", [](EstimASetup& s) { s.lambda = 0.98; }, {}},
        {"computed forgetting factor", [](EstimASetup& s) { s.forgetting_mode = 1; s.lambda_min = 0.95; s.forgetting_scale = 200.0; }, {}},
        {"exponential forgetting", [](EstimASetup& s) { s.forgetting_mode = -1; s.lambda = 0.97; }, {}},
        {"interleaved layout", [](EstimASetup& s) { s.interleave = 1; s.u_lags = 3; s.y_lags = 3; }, {}},
        {"excitation threshold never passed", [](EstimASetup& s) { s.zeta_threshold = 1e30; }, {}},
        {"a factor of zero: invalid words in the state, 0.0 between calls", [](EstimASetup& s) { s.lambda = 0.0; }, {},
         true},
        {"exponential forgetting by zero", [](EstimASetup& s) { s.forgetting_mode = -1; s.lambda = 0.0; }, {}, true},
        {"computed forgetting from non-finite numbers in the arrays",
         [](EstimASetup& s) { s.forgetting_mode = 1; s.lambda_min = 0.95; },
         [](ArraySet& set) {
             const double nan = std::numeric_limits<double>::quiet_NaN();
             const double inf = std::numeric_limits<double>::infinity();
             // The bad values go to single elements of six different arrays, leaving their
             // neighbours finite, so one record mixes NaN and both infinities with ordinary
             // numbers from its first step.
             set[IX_THETA][1] = nan;
             set[IX_UD_UPPER][0] = inf;
             set[IX_UD_DIAG][2] = -inf;
             set[IX_NOISE_VARIANCE][0] = nan;
             set[IX_POSTERIOR_ERROR][0] = inf;
             set[IX_ZETA][0] = nan;
         }},
        {"two inputs and outputs, auxiliary and residual lines, lines longer than needed",
         [](EstimASetup& s) {
             // Lag and channel counts must be set here and not in the change function, because
             // they decide the lengths of the arrays that estim_a_arrays builds.
             s.u_channels = 2; s.y_channels = 2; s.w_channels = 1; s.w_lags = 2; s.e_lags = 1;
             s.extra_blocks = 1; s.position_block = 1; s.width = 9.0;
         },
         {}},
        {"differencing of every line, an entry beyond the regressor",
         [](EstimASetup& s) { s.e_lags = 1; s.w_channels = 1; s.w_lags = 1; s.extra_entries = 1; },
         [](ArraySet& set) {
             // Sets four consecutive flags, elements 17 + 0 to 17 + 3, that is 17, 18, 19 and 20.
             for (int k = 0; k < 4; ++k) set[IX_STATE_VECTOR][static_cast<std::size_t>(SV_U_DIFFERENCE + k)] = 1.0;
         }},
        {"grouped layout chosen by any nonzero interleave with one group", [](EstimASetup& s) { s.y_lags = 0; },
         [](ArraySet& set) { set[IX_STATE_VECTOR][SV_INTERLEAVE] = 7.0; }},
    };
    for (const BatchCase& c : cases) {
        EstimASetup s;
        // Setup comes before estim_a_arrays and the change after it; in the other order the sizes
        // would miss the setup and the edits would have no array to go to.
        c.setup(s);
        ArraySet set = estim_a_arrays(s);
        // Calling an empty std::function throws std::bad_function_call, so rows given {} must skip
        // the call.
        if (c.change) {
            c.change(set);
        }
        // The channel counts come from the same setup as the arrays, so the two-channel row gets a
        // record of matching width.
        const Record clean = make_record(150, s.u_channels, s.y_channels, s.w_channels, 11);
        expect_batch_case(estim_a_plugin, ESTIM_A_RECORDED, estim_a_batch, set, clean, c.why, c.invalid_words);
    }
}

TEST(BatchEstimA, TheMemoTakesRoomForTheConvertedArraysOnly)
{
    // Arrays far longer than the step uses: the room of the run must not grow with them.
    EstimASetup s;
    const ArraySet set = estim_a_arrays(s);
    ArraySet padded = set;
    for (const int k : {IX_REGRESSOR_WORK, IX_U_LINE, IX_Y_LINE}) {
        // The zeros are appended, so the leading elements that the step uses keep their values and
        // only the lengths differ between the two sets.
        padded[static_cast<std::size_t>(k)].resize(padded[static_cast<std::size_t>(k)].size() + 1000000, 0.0);
    }
    const Record r = make_record(20, s.u_channels, s.y_channels, s.w_channels, 5);
    const RunResult plain = run_batch(estim_a_batch, set, r);
    const RunResult long_arrays = run_batch(estim_a_batch, padded, r);
    // Without this check the equality below would also hold for two runs that both report no room
    // at all.
    EXPECT_GT(plain.memo_doubles, 0);
    EXPECT_EQ(long_arrays.memo_doubles, plain.memo_doubles);
    // Equal room is not enough: the longer arrays must also leave the numerical results as they
    // were, history by history.
    for (std::size_t h = 0; h < plain.histories.size(); ++h) {
        EXPECT_EQ(long_arrays.histories[h], plain.histories[h]) << "history " << h;
    }
}

}  // namespace
