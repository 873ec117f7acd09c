// The estim_a step on its 25 arrays: what comes back converted, the errors and their push into
// e_line, the noise variance, and a regressor without excitation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/estim_a/estim_a_fixture.h"

namespace {

constexpr int BLOCK_RAW = 0, BLOCK_CODES = 1, BLOCK_NORMALIZED = 2;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A step with data in every line: u(t) = 0.7, earlier inputs and outputs given.
ArraySet busy_arrays(const EstimASetup& s)
{
    ArraySet set = estim_a_arrays(s);
    set[IX_U_NEW][0] = 0.7;
    set[IX_Y_NEW][0] = 1.3;
    set[IX_U_LINE] = {0.0, -0.4, 0.9};  // written at position 0, then the older blocks
    set[IX_Y_LINE] = {0.0, 0.8, -1.1};
    return set;
}

TEST(EstimAStep, ConvertedArraysComeBackAsTheValuesOfTheirWords)
{
    EstimASetup s;
    s.lambda = 0.99;
    s.lambda_min = 0.9;
    s.forgetting_scale = 300.0;
    s.zeta_threshold = 0.001;
    s.noise_variance = 0.1234567;
    ArraySet set = busy_arrays(s);
    const int n = estim_a_n(s);
    set[IX_THETA][static_cast<std::size_t>(n - 1)] = 0.3;
    estim_a_step_in_place(set);

    EXPECT_EQ(set[IX_THETA][static_cast<std::size_t>(n - 1)], lns_value(0.3)) << "theta(N) is only converted";
    EXPECT_NE(lns_value(0.3), 0.3);
    EXPECT_EQ(set[IX_LAMBDA][0], lns_value(0.99)) << "a fixed lambda is read, not written";
    EXPECT_EQ(set[IX_LAMBDA_MIN][0], lns_value(0.9));
    EXPECT_EQ(set[IX_FORGETTING_SCALE][0], lns_value(300.0));
    EXPECT_EQ(set[IX_ZETA_THRESHOLD][0], lns_value(0.001));
    EXPECT_TRUE(same_bits(set[IX_NOISE_VARIANCE][0], 0.1234567)) << "noise_variance is never converted";
    // y(t) = 1.3 on a clip level of 4 and 13 bits: 5324.8 truncated to the code 5324, which the
    // grid of steps of 4 keeps; codes and raw are not converted, normalized is.
    EXPECT_EQ(estim_a_block(set, BLOCK_RAW)[0], 1.3);
    EXPECT_EQ(estim_a_block(set, BLOCK_CODES)[0], 5324.0);
    EXPECT_EQ(estim_a_block(set, BLOCK_NORMALIZED)[0], lns_value(5324.0 / 16384.0));
    // u(t-1) = -0.4 and y(t-1) = 0.8 on their levels 2 and 4: codes -3276 and 3276.
    EXPECT_EQ(estim_a_block(set, BLOCK_CODES)[1], -3276.0);
    EXPECT_EQ(estim_a_block(set, BLOCK_NORMALIZED)[3], lns_value(3276.0 / 16384.0));
    // posterior = prior / (zeta + 1), in doubles from the converted values.
    EXPECT_EQ(set[IX_POSTERIOR_ERROR][0], set[IX_PRIOR_ERROR][0] / (set[IX_ZETA][0] + 1.0));
}

TEST(EstimAStep, WithAComputedFactorTheIncomingLambdaHasNoEffect)
{
    EstimASetup s;
    s.forgetting_mode = 1;
    s.lambda = 0.3;
    ArraySet a = busy_arrays(s);
    s.lambda = 0.999;
    ArraySet b = busy_arrays(s);
    estim_a_step_in_place(a);
    estim_a_step_in_place(b);
    for (std::size_t k = 0; k < a.size(); ++k) {
        ASSERT_EQ(a[k].size(), b[k].size());
        for (std::size_t i = 0; i < a[k].size(); ++i) {
            EXPECT_TRUE(same_bits(a[k][i], b[k][i])) << "argument " << k + 1 << " element " << i;
        }
    }
}

TEST(EstimAStep, PosteriorErrorEntriesBeyondTheFirstArePushedAsPassed)
{
    EstimASetup s;
    s.y_channels = 2;
    s.u_lags = 1;
    s.y_lags = 1;
    s.e_lags = 1;
    ArraySet set = estim_a_arrays(s);
    set[IX_U_NEW][0] = 0.5;
    set[IX_Y_NEW] = {0.5, -0.25};
    set[IX_POSTERIOR_ERROR] = {9.0, -3.25};
    estim_a_step_in_place(set);

    const double first = set[IX_PRIOR_ERROR][0] / (set[IX_ZETA][0] + 1.0);
    EXPECT_EQ(set[IX_POSTERIOR_ERROR][0], first);
    EXPECT_EQ(set[IX_POSTERIOR_ERROR][1], -3.25);
    EXPECT_EQ(set[IX_E_LINE], (std::vector<double>{first, -3.25})) << "the new block of e_line";

    // The next step's regressor ends with that residual block: y(t), u(t-1), y(t-1), e(t-1).
    estim_a_step_in_place(set);
    const std::vector<double> raw = estim_a_block(set, BLOCK_RAW);
    EXPECT_EQ(raw[5], first);
    EXPECT_EQ(raw[6], -3.25);
}

struct NoiseCase {
    double sample_count, d_output;
    bool written;
    const char* why;
};

TEST(EstimAStep, NoiseVarianceIsWrittenOnlyWhenItsProductIsPositive)
{
    const NoiseCase cases[] = {
        {0.0, 1.0, false, "count 1 after the update: (1 - 2) D(1) < 0"},
        {1.0, 1.0, false, "count 2: the product is zero"},
        {9.0, 1.0, true, "count 10: 1 / (8 D(1))"},
        {9.0, -1.0, false, "a negative remainder"},
        {9.0, 0.0, false, "D(1) zero stays zero"},
    };
    for (const NoiseCase& c : cases) {
        SCOPED_TRACE(c.why);
        EstimASetup s;
        s.sample_count = c.sample_count;
        s.d_output = c.d_output;
        s.noise_variance = 0.1234567;  // not the value of any word: a conversion would show
        ArraySet set = busy_arrays(s);
        estim_a_step_in_place(set);
        const double v = (set[IX_SAMPLE_COUNT][0] - 2.0) * set[IX_UD_DIAG][0];
        if (c.written) {
            ASSERT_GT(v, 0.0);
            EXPECT_EQ(set[IX_NOISE_VARIANCE][0], 1.0 / v);
        } else {
            EXPECT_TRUE(same_bits(set[IX_NOISE_VARIANCE][0], 0.1234567));
        }
    }
}

TEST(EstimAStep, ARegressorOfZerosKeepsTheParametersAndPassesTheOutputSampleOn)
{
    for (int mode : {1, 0, -1}) {
        SCOPED_TRACE(mode);
        EstimASetup s;
        s.forgetting_mode = mode;
        s.lambda = 0.98;
        s.d_parameter = 100.0;
        ArraySet set = estim_a_arrays(s);  // lines of zeros
        set[IX_Y_NEW][0] = 1.3;
        set[IX_THETA] = {0.3, -0.2, 0.7, 0.1, 0.0};
        set[IX_UD_UPPER] = {0.3, -0.2, 0.7, 0.1, 0.25, 0.5, -0.75, 0.125, 0.375, 0.625};
        const ArraySet before = set;
        estim_a_step_in_place(set);

        EXPECT_EQ(set[IX_ZETA][0], 0.0);
        EXPECT_EQ(set[IX_PRIOR_ERROR][0], lns_value(5324.0 / 16384.0));
        EXPECT_EQ(set[IX_POSTERIOR_ERROR][0], set[IX_PRIOR_ERROR][0]);
        for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(set[IX_UD_UPPER][k], lns_value(before[IX_UD_UPPER][k]));
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(set[IX_THETA][k], lns_value(before[IX_THETA][k]));
        for (std::size_t r = 1; r < 5; ++r) {
            if (mode >= 0) {
                EXPECT_EQ(set[IX_UD_DIAG][r], lns_value(100.0)) << "D(" << r + 1 << ")";
            } else {
                EXPECT_NEAR(set[IX_UD_DIAG][r], 100.0 / 0.98, 100.0 / 0.98 * 7e-4) << "D(" << r + 1 << ")";
            }
        }
    }
}

}  // namespace
