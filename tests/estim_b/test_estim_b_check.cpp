// What estim_b rejects before any output exists, and the whole call through mexFunction on our
// own MEX layer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "estim_b_fixture.h"
#include "mex_layer.h"

namespace {

// Runs one in-process call that must fail and looks for text anywhere in the message, so a row may
// give just its distinctive part. EXPECT rather than ASSERT lets a caller's loop go on to its
// remaining cases after a mismatch.
void expect_rejected(const ArraySet& inputs, const std::string& text, const char* why)
{
    const HarnessResult r = harness_call(estim_b_plugin, inputs);
    EXPECT_FALSE(r.ok) << why;
    EXPECT_NE(r.error.find(text), std::string::npos) << why << "\n  message: " << r.error;
}

TEST(EstimBCheck, AcceptsTheFixture)
{
    const HarnessResult r = harness_call(estim_b_plugin, estim_b_fixture(EstimBConfig{}));
    EXPECT_TRUE(r.ok) << r.error;
}

TEST(EstimBCheck, RejectsFewerThanTwoDataVectorEntries)
{
    EstimBConfig config;
    config.u_lags = 0;
    config.y_lags = 0;  // n = 1: the output sample alone, no parameter
    expect_rejected(estim_b_fixture(config),
                    "argument 23 (StateVector) element 21 (regressor_length) = 1 is less than 2", "n = 1");
    // Only the declared length drops to 0; the arrays keep the sizes they have for n = 1.
    ArraySet a = estim_b_fixture(config);
    arg(a, B_STATE_VECTOR)[B_REGRESSOR_LENGTH] = 0;
    expect_rejected(a, "argument 23 (StateVector) element 21 (regressor_length) = 0", "n = 0");
}

// Each row starts from a fresh fixture and shortens one array, so no other shortage can cause the
// rejection. The default config gives n = 1 + 2 + 1 = 4, hence 16 elements for the square arrays
// and 5 * 4 = 20 for RegressorWork.
TEST(EstimBCheck, RejectsEveryTooShortArray)
{
    struct Row {
        int position;
        const char* text;
    };
    // n = 4, y_channels = 1: one element short of each need.
    const Row rows[] = {
        {B_PRIOR_ERROR, "argument 4 (prior_error) has 0 elements, needs 1"},
        {B_POSTERIOR_ERROR, "argument 5 (posterior_error) has 0 elements"},
        {B_THETA, "argument 14 (theta) has 3 elements, needs N = regressor_length = 4"},
        {B_NOISE_VARIANCE, "argument 15 (noise_variance) has 0 elements, needs 1"},
        {B_SAMPLE_COUNT, "argument 16 (sample_count) has 0 elements"},
        {B_LAMBDA, "argument 17 (lambda) has 0 elements"},
        {B_SCALED_FACTOR, "argument 18 (scaled_factor) has 15 elements, needs N * N = 16"},
        {B_DIAG, "argument 19 (diag) has 3 elements"},
        {B_DATA_VECTOR, "argument 20 (data_vector) has 3 elements"},
        {B_PIVOT_ROW, "argument 21 (pivot_row) has 3 elements"},
        {B_INV_ROW_WEIGHT, "argument 22 (inv_row_weight) has 3 elements"},
        {B_STATE_VECTOR, "argument 23 (StateVector) has 23 elements, needs 24"},
        {B_REGRESSOR_WORK, "argument 24 (RegressorWork) has 19 elements"},
        {B_SPARE_SCALAR, "argument 25 (spare_scalar) has 0 elements"},
        {B_FACTOR, "argument 26 (factor) has 15 elements"},
        {B_SPARE_VECTOR, "argument 27 (spare_vector) has 3 elements"},
        {B_ROT_S, "argument 28 (rot_s) has 3 elements"},
        {B_ROT_C, "argument 29 (rot_c) has 3 elements"},
        {B_WORK_ROW, "argument 30 (work_row) has 3 elements"},
        {B_ROW_WEIGHT, "argument 31 (row_weight) has 3 elements"},
    };
    for (const Row& row : rows) {
        ArraySet a = estim_b_fixture(EstimBConfig{});
        ShapedArray& s = a.arrays[static_cast<std::size_t>(row.position - 1)];
        // The shape has to follow the shortened data: 15 values no longer fill a 4-by-4 array, so
        // the result is described as a single column.
        s.values.pop_back();
        s.rows = static_cast<std::uint32_t>(s.values.size());
        s.cols = 1;
        expect_rejected(a, row.text, row.text);
    }
}

TEST(EstimBCheck, RejectsACountdownOutsideTheIntegers)
{
    ArraySet a = estim_b_fixture(EstimBConfig{});
    // NaN stands in for a value that has no integer equivalent; the message must name the element
    // and not just the argument.
    arg(a, B_STATE_VECTOR)[B_EXTRACT_COUNTDOWN] = NAN;
    expect_rejected(a, "argument 23 (StateVector) element 23 (extract_countdown) is NaN", "NaN countdown");
}

TEST(EstimBCheck, RejectsTooFewArrays)
{
    ArraySet a = estim_b_fixture(EstimBConfig{});
    // Drops argument 31, row_weight, and leaves the other thirty as they were.
    a.arrays.pop_back();
    expect_rejected(a, "expected 31 input arrays, got 30", "30 arrays");
}

// The fixture as MEX inputs, each array a column of its values.
std::vector<MexArrayPtr> mex_inputs(const ArraySet& a)
{
    // The returned pointers own the arrays, so the vector must outlive the raw prhs pointers taken
    // from it. Square arrays lose their shape here, which is why the tests compare values and not
    // dimensions.
    std::vector<MexArrayPtr> in;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const auto m = static_cast<mwSize>(a[k].size());
        in.emplace_back(mex_layer_real(m, 1, a[k]));
    }
    return in;
}

// Compares bytes, so 0.0 and -0.0 differ and a NaN equals a NaN with the same bits. The empty case
// is settled before memcmp, because data() of an empty vector may be null.
bool same_bits(const std::vector<double>& x, const std::vector<double>& y)
{
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

TEST(EstimBMex, MexFunctionMatchesTheHarnessAndLeavesInputsAlone)
{
    ArraySet a = estim_b_fixture(EstimBConfig{});
    estim_b_sample(a, 0.7, -1.3);
    // Gives the output line a nonzero past sample, so the lagged output in the regressor is not
    // simply zero.
    arg(a, B_Y_LINE)[1] = 0.4;
    const HarnessResult expect = harness_call(estim_b_plugin, a);
    // Must stop the test on failure, since the loop below indexes expect.outputs.
    ASSERT_TRUE(expect.ok) << expect.error;

    std::vector<MexArrayPtr> in = mex_inputs(a);
    std::vector<const mxArray*> prhs;
    for (const MexArrayPtr& p : in) prhs.push_back(p.get());
    std::vector<mxArray*> plhs(prhs.size(), nullptr);
    mexFunction(static_cast<int>(plhs.size()), plhs.data(), static_cast<int>(prhs.size()), prhs.data());
    for (std::size_t k = 0; k < plhs.size(); ++k) {
        // Takes ownership, so each output is released at the end of its pass.
        MexArrayPtr out(plhs[k]);
        EXPECT_TRUE(same_bits(mex_layer_values(out.get()), expect.outputs[k])) << "output " << k + 1;
        EXPECT_TRUE(same_bits(mex_layer_values(in[k].get()), a[k])) << "input " << k + 1 << " was written";
    }
}

TEST(EstimBMex, CountMismatchRaisesTheErrorAndCreatesNothing)
{
    const ArraySet a = estim_b_fixture(EstimBConfig{});
    std::vector<MexArrayPtr> in = mex_inputs(a);
    std::vector<const mxArray*> prhs;
    for (const MexArrayPtr& p : in) prhs.push_back(p.get());
    std::vector<mxArray*> plhs(prhs.size(), nullptr);
    // Counted after the inputs exist, so an output created before the error and left behind would
    // show as a higher count afterwards.
    const std::int64_t live = mex_layer_live_arrays();
    try {
        // Asks for 30 outputs against 31 inputs; the previous test passes equal counts.
        mexFunction(30, plhs.data(), 31, prhs.data());
        FAIL() << "no error raised";
    } catch (const MexError& e) {
        EXPECT_STREQ(e.what(), "Define same output arguments as input arg.");
    }
    EXPECT_EQ(mex_layer_live_arrays(), live);
}

}  // namespace
