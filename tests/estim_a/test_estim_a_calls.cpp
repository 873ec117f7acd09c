// Calls of estim_a as the host makes them: the rejections of the checks through the harness, and
// mexFunction in-process through our MEX layer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mex_layer.h"
#include "tests/estim_a/estim_a_fixture.h"

namespace {

// Argument ix (0-based) cut to `count` elements, as a column.
void shorten(ArraySet& set, int ix, std::size_t count)
{
    // The shape is changed together with the values, so that rows times cols still equals the
    // number of values.
    ShapedArray& a = set.arrays[static_cast<std::size_t>(ix)];
    a.values.resize(count);
    a.rows = static_cast<std::uint32_t>(count);
    a.cols = 1;
}

// One way to spoil a valid set, and the start of the error text it must give.
struct Rejection {
    std::function<void(ArraySet&)> change;
    const char* message;
};

TEST(EstimACalls, TheChecksRejectWhatTheStepCannotServe)
{
    EstimASetup one_entry;  // only the output sample: N = 1
    one_entry.u_lags = 0;
    one_entry.y_lags = 0;
    EstimASetup two_outputs;
    two_outputs.y_channels = 2;
    // Each case starts from the default set, where N = 5, so the expected numbers follow from it:
    // 5 * 4 / 2 = 10 factor elements and 8 * 5 = 40 work elements. The two cases that need another
    // setup replace the whole set instead; they capture the setups by reference, which is fine as
    // those outlive the table.
    const Rejection cases[] = {
        {[&](ArraySet& s) { s = estim_a_arrays(one_entry); },
         "argument 24 (StateVector) element 21 (regressor_length) = 1 is less than 2: estim_a needs the output sample"},
        {[](ArraySet& s) { s[IX_STATE_VECTOR][SV_FACTOR_LENGTH] = 9.0; },
         "argument 24 (StateVector) element 22 (factor_length) is 9: it must be N(N-1)/2 = 10 for N = 5"},
        {[](ArraySet& s) { shorten(s, IX_THETA, 4); },
         "argument 14 (theta) has 4 elements, needs N = regressor_length = 5"},
        {[](ArraySet& s) { shorten(s, IX_UD_DIAG, 4); },
         "argument 15 (ud_diag) has 4 elements, needs N = regressor_length = 5"},
        {[](ArraySet& s) { shorten(s, IX_UD_UPPER, 9); },
         "argument 16 (ud_upper) has 9 elements, needs N(N-1)/2 = 10"},
        {[](ArraySet& s) { shorten(s, IX_LAMBDA, 0); }, "argument 19 (lambda) has 0 elements, needs 1"},
        {[](ArraySet& s) { shorten(s, IX_PRIOR_ERROR, 0); }, "argument 4 (prior_error) has 0 elements"},
        {[](ArraySet& s) { shorten(s, IX_REGRESSOR_WORK, 39); },
         "argument 25 (RegressorWork) has 39 elements, needs 8 * regressor_length = 40"},
        {[](ArraySet& s) { shorten(s, IX_STATE_VECTOR, 23); }, "argument 24 (StateVector) has 23 elements, needs 24"},
        {[](ArraySet& s) { s.arrays.pop_back(); }, "expected 25 input arrays, got 24"},
        {[&](ArraySet& s) {
             // Two output channels but no residual line: only the check of estim_a sees argument 5.
             s = estim_a_arrays(two_outputs);
             shorten(s, IX_POSTERIOR_ERROR, 1);
         },
         "argument 5 (posterior_error) has 1 elements, needs y_channels = 2"},
    };
    for (const Rejection& c : cases) {
        // A fresh set for each case keeps one case's damage out of the next.
        ArraySet set = estim_a_arrays(EstimASetup{});
        c.change(set);
        const HarnessResult r = harness_call(estim_a_plugin, set);
        EXPECT_FALSE(r.ok) << c.message;
        // rfind with position 0 can match only at the very start, so the error may go on after the
        // expected text but not begin differently.
        EXPECT_EQ(r.error.rfind(c.message, 0), 0U) << "got: " << r.error;
    }
}

TEST(EstimACalls, TheHarnessRunsTheSameStepOnCopies)
{
    ArraySet set = estim_a_arrays(EstimASetup{});
    set[IX_U_NEW][0] = 0.7;
    set[IX_Y_NEW][0] = 1.3;
    const ArraySet inputs = set;
    const HarnessResult r = harness_call(estim_a_plugin, set);
    ASSERT_TRUE(r.ok) << r.error;
    // The in-place step overwrites set, so it has to come after the harness call; the other way
    // round the harness would compute the second step, not the first.
    estim_a_step_in_place(set);
    for (std::size_t k = 0; k < set.size(); ++k) {
        EXPECT_EQ(std::memcmp(r.outputs[k].data(), set[k].data(), set[k].size() * sizeof(double)), 0)
            << "argument " << k + 1;
    }
}

// The returned pointers own the arrays, so the vector must outlive every raw pointer taken from
// it.
std::vector<MexArrayPtr> mex_inputs(const ArraySet& set)
{
    std::vector<MexArrayPtr> in;
    for (const ShapedArray& a : set.arrays) {
        in.emplace_back(mex_layer_real(static_cast<mwSize>(a.rows), static_cast<mwSize>(a.cols), a.values));
    }
    return in;
}

TEST(EstimACalls, MexFunctionCopiesChecksAndStepsInProcess)
{
    ArraySet set = estim_a_arrays(EstimASetup{});
    set[IX_U_NEW][0] = 0.7;
    set[IX_Y_NEW][0] = 1.3;
    // The line needs (1 + 2) * 1 = 3 elements for the default setup. Nonzero values let its
    // contents take part in the comparison.
    set[IX_U_LINE] = {0.0, -0.4, 0.9};
    const HarnessResult expected = harness_call(estim_a_plugin, set);
    ASSERT_TRUE(expected.ok) << expected.error;

    const std::vector<MexArrayPtr> in = mex_inputs(set);
    std::vector<const mxArray*> prhs;
    for (const MexArrayPtr& a : in) prhs.push_back(a.get());
    // mexFunction fills one slot for each output, so plhs needs all 25 before the call.
    std::vector<mxArray*> plhs(prhs.size(), nullptr);
    mexFunction(25, plhs.data(), 25, prhs.data());
    for (std::size_t k = 0; k < plhs.size(); ++k) {
        // Takes ownership, so each output is freed at the end of its turn. Afterwards plhs holds
        // stale pointers and serves the calls below only as slots.
        const MexArrayPtr out(plhs[k]);
        const std::vector<double> got = mex_layer_values(out.get());
        // The sizes must agree first, because memcmp reads got.size() doubles from both sides.
        ASSERT_EQ(got.size(), expected.outputs[k].size());
        EXPECT_EQ(std::memcmp(got.data(), expected.outputs[k].data(), got.size() * sizeof(double)), 0)
            << "argument " << k + 1;
        EXPECT_EQ(mex_layer_values(in[k].get()), set[k]) << "input " << k + 1 << " was written";
    }

    // Counted once the outputs are freed, with only the inputs of this test still held in it, so
    // an array left behind by a rejected call would raise the number.
    const std::int64_t live = mex_layer_live_arrays();
    try {
        // 24 outputs against 25 inputs fails the comparison of the two counts. The next call
        // passes 24 of both, gets past that comparison and is stopped by the number of arrays
        // instead.
        mexFunction(24, plhs.data(), 25, prhs.data());
        ADD_FAILURE() << "a call with one output too few ran";
    } catch (const MexError& e) {
        EXPECT_STREQ(e.what(), "Define same output arguments as input arg.");
    }
    try {
        mexFunction(24, plhs.data(), 24, prhs.data());
        ADD_FAILURE() << "a call with 24 arrays ran";
    } catch (const MexError& e) {
        EXPECT_STREQ(e.what(), "expected 25 input arrays, got 24");
    }
    EXPECT_EQ(mex_layer_live_arrays(), live) << "a rejected call created outputs";
}

}  // namespace
