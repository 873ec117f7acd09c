// estim_c through mexFunction in our MEX layer, and the rejections of its own checks.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mex_layer.h"
#include "tests/estim_c/estim_c_fixture.h"

namespace {

// The comparison is on bit patterns, so a NaN matches an identical NaN and 0.0 does not match
// -0.0, both unlike == on doubles. Empty vectors are settled before memcmp, because data() may be
// null for them.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// A set that has run a few steps, so that every array holds something.
ArraySet running_set()
{
    ArraySet a = estim_c_fixture(EstimCConfig{});
    for (int step = 0; step < 5; ++step) {
        // The five inputs run -0.5, -0.2, 0.1, 0.4, 0.7 and the outputs 1.0, 0.8, 0.6, 0.4, 0.2,
        // so no sample is zero.
        arg(a, ARG_U_NEW)[0] = 0.3 * step - 0.5;
        arg(a, ARG_Y_NEW)[0] = 1.0 - 0.2 * step;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns an ArraySet.
        EXPECT_EQ(estim_c_run(a), "");
    }
    return a;
}

// Owns both sides of one call. The inputs free themselves through MexArrayPtr; the outputs are raw
// pointers that start null and are destroyed with the object. Use an object for one run only,
// since run passes the same output slots again without freeing what they hold.
struct MexCall {
    std::vector<MexArrayPtr> inputs;
    std::vector<mxArray*> outputs;

    explicit MexCall(const ArraySet& set) : outputs(set.size(), nullptr)
    {
        for (const ShapedArray& s : set.arrays) {
            inputs.emplace_back(mex_layer_real(static_cast<mwSize>(s.rows), static_cast<mwSize>(s.cols), s.values));
        }
    }
    ~MexCall()
    {
        for (mxArray* o : outputs) {
            // Slots that the call did not fill, as after a rejection, are still null from the
            // constructor.
            if (o != nullptr) mxDestroyArray(o);
        }
    }
    // A copy would hold the same raw output pointers, and both destructors would destroy them.
    MexCall(const MexCall&) = delete;
    MexCall& operator=(const MexCall&) = delete;

    // The error text, empty when the call returned.
    std::string run(int nlhs)
    {
        // Borrowed pointers; inputs keeps the ownership, so the arrays outlive the call and can be
        // compared afterwards.
        std::vector<const mxArray*> prhs;
        for (const MexArrayPtr& p : inputs) prhs.push_back(p.get());
        try {
            // nlhs is passed on as given, while the number of inputs follows the set. That lets a
            // test ask for fewer outputs than there are inputs. Exceptions other than MexError
            // pass through to the test.
            mexFunction(nlhs, outputs.data(), static_cast<int>(prhs.size()), prhs.data());
        } catch (const MexError& e) {
            return e.what();
        }
        return {};
    }
};

TEST(EstimCMex, MexFunctionGivesTheHarnessOutputsAndLeavesTheInputs)
{
    const ArraySet set = running_set();
    // Both routes start from the same const set, so it also serves below as the reference for
    // unchanged inputs.
    const HarnessResult expected = harness_call(estim_c_plugin, set);
    ASSERT_TRUE(expected.ok) << expected.error;
    MexCall call(set);
    ASSERT_EQ(call.run(ESTIM_C_ARRAY_COUNT), "");
    for (std::size_t k = 0; k < set.size(); ++k) {
        EXPECT_TRUE(same_bits(mex_layer_values(call.outputs[k]), expected.outputs[k])) << "output " << k + 1;
        EXPECT_TRUE(same_bits(mex_layer_values(call.inputs[k].get()), set[k])) << "input " << k + 1 << " was written";
        // same_bits sees only the flat values, so the row count needs its own check.
        EXPECT_EQ(mxGetM(call.outputs[k]), set.arrays[k].rows);
    }
}

TEST(EstimCMex, MexFunctionRaisesTheRejections)
{
    // Counted before the inner scopes, which end each MexCall and release its arrays before the
    // count is compared again.
    const std::int64_t live = mex_layer_live_arrays();
    {
        MexCall call(running_set());
        EXPECT_EQ(call.run(ESTIM_C_ARRAY_COUNT - 1), "Define same output arguments as input arg.");
    }
    {
        ArraySet set = running_set();
        arg(set, ESTIM_C_GAMMA_ROOT).pop_back();
        // The ARG_ and ESTIM_C_ positions are 1-based, hence the - 1 for the index. The row count
        // must shrink with the values so that the shape still describes them.
        set.arrays[ESTIM_C_GAMMA_ROOT - 1].rows -= 1;
        MexCall call(set);
        // rfind with start 0 can match only at the beginning, so this is a prefix test and the
        // rest of the message stays free.
        EXPECT_EQ(call.run(ESTIM_C_ARRAY_COUNT).rfind("argument 24 (gamma_root) has 4 elements", 0), 0U);
    }
    EXPECT_EQ(mex_layer_live_arrays(), live) << "a rejected call creates no outputs";
}

// y_channels = 2 with lines, samples and regressor consistent for two output channels, so that
// only the one-residual-sample rule rejects it.
TEST(EstimCChecks, TwoOutputChannelsAreRejected)
{
    EstimCConfig config;
    ArraySet a = estim_c_fixture(config);
    // Each of the two output channels brings its current sample and y_lags past ones, while the
    // input lags count once.
    const int n = 2 + config.u_lags + 2 * config.y_lags;
    const auto un = static_cast<std::size_t>(n);
    state_element(a, 1) = 2;
    // Must agree with the length given to ARG_Y_LINE below, as element 9 must with the two entries
    // of ARG_E_LINE.
    state_element(a, 5) = 2 * (1 + config.y_lags);
    state_element(a, 9) = 2;
    state_element(a, 21) = n;
    arg(a, ARG_Y_NEW) = {0.0, 0.0};
    arg(a, ARG_Y_LINE).assign(static_cast<std::size_t>(2 * (1 + config.y_lags)), 0.0);
    arg(a, ARG_E_LINE) = {0.0, 0.0};
    for (int p : {ESTIM_C_THETA, ESTIM_C_DATA_VECTOR, ESTIM_C_ENERGY, ESTIM_C_ENERGY_ROOT, ESTIM_C_GAMMA_ROOT}) {
        arg(a, p).assign(un, 0.001);
    }
    for (int p : {ESTIM_C_RHO, ESTIM_C_RHO_COMP, ESTIM_C_RESIDUAL_ROOT}) {
        arg(a, p).assign(un * un, 0.0);
    }
    // Five blocks of n entries each.
    arg(a, ESTIM_C_REGRESSOR_WORK).assign(5 * un, 1.0);
    // Comes after all resizing, and makes each row count the full number of values, as for a
    // single column.
    for (ShapedArray& s : a.arrays) s.rows = static_cast<std::uint32_t>(s.values.size());
    const HarnessResult r = harness_call(estim_c_plugin, a);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error,
              "argument 25 (StateVector) element 1 (y_channels) = 2 must be 1: estim_c produces one residual "
              "sample per step");
}

struct ShortCase {
    int position;
    const char* message;  // the start of the error text
};

TEST(EstimCChecks, TooShortArraysAreRejectedByName)
{
    // n = 5 in the default configuration.
    const ShortCase cases[] = {
        {ARG_PRIOR_ERROR, "argument 4 (prior_error) has 0 elements, needs 1"},
        {ARG_POSTERIOR_ERROR, "argument 5 (posterior_error) has 0 elements, needs 1"},
        {ESTIM_C_THETA, "argument 14 (theta) has 4 elements, needs N = regressor_length = 5"},
        {ESTIM_C_NOISE_VARIANCE, "argument 15 (noise_variance) has 0 elements, needs 1"},
        {ESTIM_C_SAMPLE_COUNT, "argument 16 (sample_count) has 0 elements, needs 1"},
        {ESTIM_C_LAMBDA, "argument 17 (lambda) has 0 elements, needs 1"},
        {ESTIM_C_RHO, "argument 18 (rho) has 24 elements, needs N * N = 25"},
        {ESTIM_C_DATA_VECTOR, "argument 19 (data_vector) has 4 elements, needs N = regressor_length = 5"},
        {ESTIM_C_ENERGY, "argument 20 (energy) has 4 elements"},
        {ESTIM_C_RHO_COMP, "argument 21 (rho_comp) has 24 elements"},
        {ESTIM_C_ENERGY_ROOT, "argument 22 (energy_root) has 4 elements"},
        {ESTIM_C_RESIDUAL_ROOT, "argument 23 (residual_root) has 24 elements"},
        {ESTIM_C_GAMMA_ROOT, "argument 24 (gamma_root) has 4 elements"},
        {ESTIM_C_STATE_VECTOR, "argument 25 (StateVector) has 24 elements, needs 25"},
        {ESTIM_C_REGRESSOR_WORK, "argument 26 (RegressorWork) has 24 elements"},
    };
    for (const ShortCase& c : cases) {
        // A fresh set for each case, so that exactly one array is short and no earlier check can
        // answer for it.
        ArraySet a = estim_c_fixture(EstimCConfig{});
        ShapedArray& s = a.arrays[static_cast<std::size_t>(c.position - 1)];
        // One element less than needed: 5 becomes 4, 25 becomes 24, and a scalar becomes empty.
        s.values.pop_back();
        s.rows -= 1;
        const HarnessResult r = harness_call(estim_c_plugin, a);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.error.rfind(c.message, 0), 0U) << r.error;
    }
}

TEST(EstimCChecks, TheEstimatorsOwnStateVectorElementsAreNamed)
{
    const char* const names[] = {"extract_period", "extract_countdown", "error_select"};
    // names is indexed from ESTIM_C_EXTRACT_PERIOD, so it needs one entry, in order, for each
    // element up to ESTIM_C_STATE_COUNT; a new element without a name would read past its end.
    for (int k = ESTIM_C_EXTRACT_PERIOD; k < ESTIM_C_STATE_COUNT; ++k) {
        ArraySet a = estim_c_fixture(EstimCConfig{});
        state_element(a, k) = std::nan("");
        const HarnessResult r = harness_call(estim_c_plugin, a);
        const std::string expected = "argument 25 (StateVector) element " + std::to_string(k) + " (" +
                                     names[k - ESTIM_C_EXTRACT_PERIOD] + ") is NaN";
        EXPECT_EQ(r.error.rfind(expected, 0), 0U) << r.error;
    }
}

TEST(EstimCChecks, DifferencedResidualNeedsItsMemory)
{
    EstimCConfig config;
    config.e_difference = 1;
    ArraySet a = estim_c_fixture(config);
    arg(a, ARG_E_PREV).clear();
    a.arrays[ARG_E_PREV - 1].rows = 0;
    const HarnessResult r = harness_call(estim_c_plugin, a);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("argument 9 (e_prev) has 0 elements", 0), 0U) << r.error;
    state_element(a, 20) = 0;  // e_difference off: e_prev is never read
    // The same set with e_prev still empty now runs, so the requirement depends on the flag alone.
    EXPECT_EQ(estim_c_run(a), "");
}

}  // namespace
