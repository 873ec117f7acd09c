// estim_c_step through the harness: countdown, error outputs, sample count, normalization edges.
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/estim_c/estim_c_fixture.h"

namespace {

const double WORD_STEP = std::exp2(1.0 / 1024.0) - 1.0;  // relative spacing of LNS words
constexpr double SENTINEL = 4.0;  // a power of two: survives the conversions both ways exactly

// A residual_root(1, 1) other than the sentinel after a step shows that the extraction ran.
bool step_extracted(ArraySet& a)
{
    arg(a, ESTIM_C_RESIDUAL_ROOT)[0] = SENTINEL;
    EXPECT_EQ(estim_c_run(a), "");
    return arg(a, ESTIM_C_RESIDUAL_ROOT)[0] != SENTINEL;
}

// The sample that the last push left in e_line: position after a push points one block before it.
double newest_residual(ArraySet& a)
{
    const auto length = static_cast<int>(state_element(a, 9));
    int newest = static_cast<int>(state_element(a, 10)) + 1;
    if (newest == length) {
        newest = 0;
    }
    return arg(a, ARG_E_LINE)[static_cast<std::size_t>(newest)];
}

void feed(ArraySet& a, int step)
{
    arg(a, ARG_U_NEW)[0] = std::sin(0.7 * step + 0.4) * 2.0;
    arg(a, ARG_Y_NEW)[0] = std::cos(0.3 * step) * 1.5;
}

struct CountdownCase {
    int period, countdown;
    const char* extracts;  // per step: 'x' extraction, '.' none
    const int after[5];    // countdown written back after each step
    const char* why;
};

TEST(EstimCStep, CountdownSchedulesTheExtraction)
{
    const CountdownCase cases[] = {
        {0, 3, ".....", {3, 3, 3, 3, 3}, "period 0: off, countdown as passed"},
        {-2, 1, ".....", {1, 1, 1, 1, 1}, "negative period: off"},
        {1, 1, "xxxxx", {1, 1, 1, 1, 1}, "period 1: every step"},
        {1, 4, "...xx", {3, 2, 1, 1, 1}, "first countdown 4 delays the first extraction to step 4"},
        {3, 1, "x..x.", {3, 2, 1, 3, 2}, "period 3 from an expired countdown"},
        {3, 0, "x..x.", {3, 2, 1, 3, 2}, "countdown 0: the first step extracts"},
        {3, -4, "x..x.", {3, 2, 1, 3, 2}, "negative countdown: the first step extracts"},
        {2, INT_MIN, "x.x.x", {2, 1, 2, 1, 2}, "the lowest countdown counts down without wrapping"},
    };
    for (const CountdownCase& c : cases) {
        EstimCConfig config;
        config.extract_period = c.period;
        config.extract_countdown = c.countdown;
        ArraySet a = estim_c_fixture(config);
        arg(a, ARG_PRIOR_ERROR)[0] = SENTINEL;
        arg(a, ARG_POSTERIOR_ERROR)[0] = SENTINEL;
        for (int step = 0; step < 5; ++step) {
            feed(a, step);
            const bool due = c.extracts[step] == 'x';
            const std::vector<double> theta_before = arg(a, ESTIM_C_THETA);
            EXPECT_EQ(step_extracted(a), due) << c.why << ", step " << step + 1;
            EXPECT_EQ(state_element(a, ESTIM_C_EXTRACT_COUNTDOWN), c.after[step]) << c.why << ", step " << step + 1;
            if (!due && step > 0) {
                EXPECT_EQ(arg(a, ESTIM_C_THETA), theta_before) << c.why << ": theta keeps the last extraction";
            }
            // The errors come only with a period of 1; otherwise e_line receives 0.0.
            const double posterior = arg(a, ARG_POSTERIOR_ERROR)[0];
            if (c.period == 1 && due) {
                EXPECT_NE(posterior, SENTINEL) << c.why;
                EXPECT_NE(arg(a, ARG_PRIOR_ERROR)[0], SENTINEL) << c.why;
                EXPECT_EQ(newest_residual(a), posterior) << c.why << ": e_line receives the a posteriori error";
            } else {
                EXPECT_EQ(newest_residual(a), 0.0) << c.why << ", step " << step + 1;
            }
        }
        if (c.period != 1) {
            EXPECT_EQ(arg(a, ARG_POSTERIOR_ERROR)[0], SENTINEL) << c.why << ": never written";
            EXPECT_EQ(arg(a, ARG_PRIOR_ERROR)[0], SENTINEL) << c.why << ": never written";
        }
        EXPECT_EQ(state_element(a, ESTIM_C_EXTRACT_PERIOD), c.period) << c.why;
    }
}

// The a posteriori and a priori errors: t = residual_root(n, n) * rho(n, n), times and over gamma_root(n).
TEST(EstimCStep, ErrorsFollowFromTheConvertedValues)
{
    ArraySet a = estim_c_fixture(EstimCConfig{});
    const int n = estim_c_dimension(EstimCConfig{});
    for (int step = 0; step < 20; ++step) {
        feed(a, step);
        ASSERT_EQ(estim_c_run(a), "");
    }
    const double t = at(a, ESTIM_C_RESIDUAL_ROOT, n, n, n) * at(a, ESTIM_C_RHO, n, n, n);
    const double gamma = arg(a, ESTIM_C_GAMMA_ROOT)[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(arg(a, ARG_POSTERIOR_ERROR)[0], t * gamma);
    EXPECT_EQ(arg(a, ARG_PRIOR_ERROR)[0], t / gamma);
    EXPECT_GT(std::fabs(arg(a, ARG_PRIOR_ERROR)[0]), std::fabs(arg(a, ARG_POSTERIOR_ERROR)[0]))
        << "gamma_root(n) < 1 after the first steps";
}

// error_select = 1 pushes rho(n, n) on every step; any other value pushes the error sample,
// the a posteriori error with a period of 1 and 0.0 otherwise.
TEST(EstimCStep, ErrorSelectChoosesTheResidualSample)
{
    struct Case {
        int select, period;
    };
    const Case cases[] = {{1, 0}, {1, 1}, {1, 3}, {0, 1}, {2, 1}, {-1, 3}};
    for (const Case& c : cases) {
        EstimCConfig config;
        config.extract_period = c.period;
        config.error_select = c.select;
        const int n = estim_c_dimension(config);
        ArraySet a = estim_c_fixture(config);
        arg(a, ARG_POSTERIOR_ERROR)[0] = SENTINEL;
        for (int step = 0; step < 4; ++step) {
            feed(a, step);
            ASSERT_EQ(estim_c_run(a), "");
            const double residual = at(a, ESTIM_C_RHO, n, n, n);
            const double error = c.period == 1 ? arg(a, ARG_POSTERIOR_ERROR)[0] : 0.0;
            ASSERT_NE(residual, error);
            EXPECT_EQ(newest_residual(a), c.select == 1 ? residual : error)
                << "error_select " << c.select << ", period " << c.period << ", step " << step + 1;
        }
        EXPECT_EQ(arg(a, ARG_POSTERIOR_ERROR)[0] != SENTINEL, c.period == 1)
            << "period " << c.period << ": the a posteriori error is written with a period of 1 only";
    }
}

// With differencing on, e_line receives the change of the pushed sample and e_prev the sample.
TEST(EstimCStep, DifferencedResidualLine)
{
    EstimCConfig config;
    config.e_difference = 1;
    config.error_select = 1;
    const int n = estim_c_dimension(config);
    ArraySet a = estim_c_fixture(config);
    arg(a, ARG_E_PREV)[0] = 0.25;
    feed(a, 0);
    ASSERT_EQ(estim_c_run(a), "");
    const double residual = at(a, ESTIM_C_RHO, n, n, n);
    EXPECT_EQ(arg(a, ARG_E_PREV)[0], residual);
    EXPECT_EQ(newest_residual(a), residual - 0.25);
}

struct CountCase {
    double sample_count, lambda;
    bool written;
    const char* why;
};

TEST(EstimCStep, NoiseVarianceWaitsForMoreThanTwoSamples)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CountCase cases[] = {
        {0.5, 0.99, false, "1.485 after the update"},
        {1.0, 1.0, false, "exactly 2.0 after the update"},
        {1.5, 0.9, true, "2.25 after the update"},
        {nan, 0.99, true, "a NaN count computes"},
        {40.0, 0.99, true, "a settled count"},
    };
    for (const CountCase& c : cases) {
        EstimCConfig config;
        config.sample_count = c.sample_count;
        config.lambda = c.lambda;
        const int n = estim_c_dimension(config);
        ArraySet a = estim_c_fixture(config);
        arg(a, ESTIM_C_NOISE_VARIANCE)[0] = SENTINEL;
        feed(a, 0);
        ASSERT_EQ(estim_c_run(a), "") << c.why;
        const double count = arg(a, ESTIM_C_SAMPLE_COUNT)[0];
        const double noise = arg(a, ESTIM_C_NOISE_VARIANCE)[0];
        if (!c.written) {
            EXPECT_EQ(noise, SENTINEL) << c.why;
            continue;
        }
        const double root = at(a, ESTIM_C_RESIDUAL_ROOT, n, n, n);
        const double expected = ((root * root) * arg(a, ESTIM_C_LAMBDA)[0]) / (count - 2.0);
        if (std::isnan(c.sample_count)) {
            EXPECT_TRUE(std::isnan(noise)) << c.why;
        } else {
            EXPECT_EQ(noise, expected) << c.why << ": with lambda as converted back";
        }
    }
}

// sample_count uses lambda as the caller passed it; lambda comes back as the value of its word.
TEST(EstimCStep, FirstSampleCountUsesLambdaAsPassed)
{
    EstimCConfig config;
    config.sample_count = 3.0;
    config.lambda = 0.99;
    ArraySet a = estim_c_fixture(config);
    feed(a, 0);
    ASSERT_EQ(estim_c_run(a), "");
    const double lambda_word_value = arg(a, ESTIM_C_LAMBDA)[0];
    ASSERT_NE(lambda_word_value, 0.99);
    EXPECT_NEAR(lambda_word_value, 0.99, 0.5 * WORD_STEP);
    EXPECT_EQ(arg(a, ESTIM_C_SAMPLE_COUNT)[0], (3.0 + 1.0) * 0.99);
    feed(a, 1);
    ASSERT_EQ(estim_c_run(a), "");
    EXPECT_EQ(arg(a, ESTIM_C_LAMBDA)[0], lambda_word_value) << "the conversions both ways leave it";
    EXPECT_EQ(arg(a, ESTIM_C_SAMPLE_COUNT)[0], ((3.0 + 1.0) * 0.99 + 1.0) * lambda_word_value);
}

// n = 1: no parameters; the error is the quantized output sample within LNS precision.
TEST(EstimCStep, OneEntryGivesTheOutputSampleAsError)
{
    EstimCConfig config;
    config.u_lags = 0;
    config.u_delay = 0;
    config.y_lags = 0;
    ASSERT_EQ(estim_c_dimension(config), 1);
    ArraySet a = estim_c_fixture(config);
    arg(a, ESTIM_C_THETA)[0] = SENTINEL;
    arg(a, ARG_Y_NEW)[0] = 1.3;
    ASSERT_EQ(estim_c_run(a), "");
    const double quantized = arg(a, ESTIM_C_REGRESSOR_WORK)[2];  // block normalized, entry 0
    EXPECT_NEAR(quantized, 1.3 / 4.0, 1.0 / 4096);
    EXPECT_EQ(arg(a, ESTIM_C_RESIDUAL_ROOT)[0], arg(a, ESTIM_C_ENERGY_ROOT)[0]);
    EXPECT_EQ(arg(a, ESTIM_C_GAMMA_ROOT)[0], 1.0);
    EXPECT_EQ(arg(a, ESTIM_C_THETA)[0], SENTINEL);
    const double prior = arg(a, ARG_PRIOR_ERROR)[0];
    EXPECT_EQ(prior, arg(a, ARG_POSTERIOR_ERROR)[0]);
    EXPECT_NEAR(prior, quantized, 3 * WORD_STEP * quantized);
    EXPECT_EQ(newest_residual(a), prior);
}

// data_vector: the quantized regressor with its head, the output sample, moved to the end.
TEST(EstimCStep, DataVectorMovesTheOutputSampleToTheEnd)
{
    const EstimCConfig config;
    const int n = estim_c_dimension(config);
    ArraySet a = estim_c_fixture(config);
    for (int step = 0; step < 3; ++step) {
        feed(a, step);
        ASSERT_EQ(estim_c_run(a), "");
    }
    const double* normalized = arg(a, ESTIM_C_REGRESSOR_WORK).data() + 2 * n;
    const std::vector<double>& x = arg(a, ESTIM_C_DATA_VECTOR);
    for (int k = 0; k < n; ++k) {
        const double expected = normalized[(k + 1) % n];
        EXPECT_NE(expected, 0.0);
        EXPECT_NEAR(x[static_cast<std::size_t>(k)], expected, 0.5 * WORD_STEP * std::fabs(expected)) << "entry " << k;
    }
}

// An entry with zero energy: nonzero data normalize to +-1 with a zero complement, and the
// sections that divide by it come back as 0.0; zero data give the invalid word (0 / 0).
TEST(EstimCStep, ZeroEnergyEntry)
{
    struct Case {
        double u;
        double rho11, comp11;
        const char* why;
    };
    const Case cases[] = {
        {1.0, 1.0, 0.0, "nonzero data: +1, complement zero"},
        {-1.0, -1.0, 0.0, "negative data: -1, complement zero"},
        {0.0, 0.0, 0.0, "zero data: invalid, so the complement is invalid too (a zero word would give 1)"},
    };
    for (const Case& c : cases) {
        EstimCConfig config;
        config.u_lags = 1;
        config.u_delay = 0;
        config.y_lags = 1;
        const int n = estim_c_dimension(config);  // data vector u(t), y(t-1), y(t)
        ArraySet a = estim_c_fixture(config);
        arg(a, ESTIM_C_ENERGY)[0] = 0.0;
        arg(a, ARG_Y_LINE) = {0.0, 0.8};
        arg(a, ARG_U_NEW)[0] = c.u;
        arg(a, ARG_Y_NEW)[0] = 1.1;
        ASSERT_EQ(estim_c_run(a), "") << c.why;
        EXPECT_EQ(at(a, ESTIM_C_RHO, n, 1, 1), c.rho11) << c.why;
        EXPECT_EQ(at(a, ESTIM_C_RHO_COMP, n, 1, 1), c.comp11) << c.why;
        EXPECT_EQ(arg(a, ESTIM_C_GAMMA_ROOT)[1], 0.0) << c.why;
        for (int j = 2; j <= n; ++j) {
            EXPECT_EQ(at(a, ESTIM_C_RHO, n, j, j), 0.0) << c.why << ": residual " << j << " divided by zero";
        }
        // With a unit entry the first section copies the normalized entry (times +-1) into the coefficient.
        const double row1 = at(a, ESTIM_C_RHO, n, 1, 2);
        EXPECT_NE(row1, 0.0);
        EXPECT_EQ(at(a, ESTIM_C_RHO, n, 2, 1), c.u == 0.0 ? 0.0 : row1 * c.rho11) << c.why;
        EXPECT_EQ(arg(a, ESTIM_C_THETA)[0], 0.0) << c.why << ": invalid estimates come back as 0.0";
    }
}

}  // namespace
