// One estim_b step on a whole array set: the countdown, the conversions at the edges, the
// scalar outputs computed in doubles, and what an unfilled pivot does to them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "estim_b_fixture.h"
#include "lns/lns_convert.h"

namespace {

// The double of the word of x: what an array converted both ways holds.
double lns_rounded(double x) { return lns_word_to_double(lns_word_from_double(x).word); }

// ASSERT_TRUE returns from this helper only, so after a rejected step the calling test goes on and
// its later checks run as well.
void run_ok(ArraySet& a)
{
    const std::string error = estim_b_run(a);
    ASSERT_TRUE(error.empty()) << error;
}

// Feeds a deterministic, persistently exciting pair of samples.
void feed(ArraySet& a, int t)
{
    // The values depend on t alone, so each case sees the same samples at the same step. Their
    // amplitudes are at most 1.3 and 0.9.
    estim_b_sample(a, std::sin(0.7 * t) + 0.3 * std::cos(2.3 * t), 0.8 * std::sin(0.7 * t - 0.4) + 0.1 * std::cos(1.1 * t));
}

// A positive period extracts when the countdown on entry is 1 or less and then reloads it with the
// period; otherwise the countdown drops by one. Period 2 from 3: steps 1 and 2 give 2 and 1, step
// 3 extracts and gives 2 again. A period of zero or less changes nothing.
TEST(EstimBStep, CountdownSchedulesExtraction)
{
    struct Case {
        int period, countdown;
        const char* extracts;  // step by step: 'x' extraction, '.' none
        std::vector<int> countdowns;
        const char* why;
    };
    const Case cases[] = {
        {1, 1, "xxxxxxx", {1, 1, 1, 1, 1, 1, 1}, "period 1 extracts on every step"},
        {3, 1, "x..x..x", {3, 2, 1, 3, 2, 1, 3}, "period 3 from a countdown of 1"},
        {3, 0, "x..x..x", {3, 2, 1, 3, 2, 1, 3}, "a first countdown of 0 extracts at once"},
        {3, -4, "x..x..x", {3, 2, 1, 3, 2, 1, 3}, "a negative first countdown extracts at once"},
        {2, 3, "..x.x.x", {2, 1, 2, 1, 2, 1, 2}, "a first countdown of 3 delays the first extraction to step 3"},
        {1, 4, "...xxxx", {3, 2, 1, 1, 1, 1, 1}, "period 1 after a delayed start"},
        {0, 4, ".......", {4, 4, 4, 4, 4, 4, 4}, "period 0: off, countdown returned as passed"},
        {-2, 1, ".......", {1, 1, 1, 1, 1, 1, 1}, "negative period: off"},
    };
    constexpr double SENTINEL = 1000.0;  // far from any estimate of these samples
    for (const Case& c : cases) {
        EstimBConfig config;
        config.extract_period = c.period;
        config.extract_countdown = c.countdown;
        ArraySet a = estim_b_fixture(config);
        const int n = estim_b_dimension(config);
        for (int step = 1; step <= 7; ++step) {
            feed(a, step);
            for (int j = 0; j < n - 1; ++j) {
                // Written again before each step, because an extraction overwrites theta and the
                // next step could not be told apart from it otherwise.
                arg(a, B_THETA)[static_cast<std::size_t>(j)] = SENTINEL;
            }
            // This has to be a copy: the step replaces the arrays, and a reference would compare
            // the new diagonal with itself.
            const std::vector<double> diag_before = arg(a, B_DIAG);
            run_ok(a);
            // A step without extraction still sends theta through its word and back, so the
            // untouched value is the rounded sentinel and not 1000.0 itself.
            const bool extracted = arg(a, B_THETA)[0] != lns_rounded(SENTINEL);
            EXPECT_EQ(extracted, c.extracts[step - 1] == 'x') << c.why << ", step " << step;
            EXPECT_EQ(arg(a, B_STATE_VECTOR)[B_EXTRACT_COUNTDOWN], c.countdowns[static_cast<std::size_t>(step - 1)])
                << c.why << ", step " << step;
            EXPECT_EQ(arg(a, B_STATE_VECTOR)[B_EXTRACT_PERIOD], c.period) << c.why;
            EXPECT_NE(arg(a, B_DIAG), diag_before) << "the factorisation advances on every step: " << c.why;
        }
    }
}

TEST(EstimBStep, DataVectorComesBackAsWordsWithTheOutputLast)
{
    // Regressor y(t), u(t), u(t-1), y(t-1) with clip level 4: normalized 1, 0, 0.5, -0.5.
    ArraySet a = estim_b_fixture(EstimBConfig{});
    // With the positions at their start, element 1 of each line is read as the sample one step
    // back: 2.0 / 4 = 0.5 and -2.0 / 4 = -0.5.
    arg(a, B_U_LINE)[1] = 2.0;
    arg(a, B_Y_LINE)[1] = -2.0;
    arg(a, B_DATA_VECTOR).assign(4, 777.0);  // never read
    estim_b_sample(a, 0.0, 4.0);
    run_ok(a);
    // These words hold 1024 * log2|x| modulo 262144, less 262144 for a negative x. So 0.5 gives
    // -1024 + 262144 = 261120, -0.5 gives 261120 - 262144 = -1024, and 1 gives 0. The output,
    // first in the regressor, has moved to the end.
    const std::vector<double> expect = {131072.0, 261120.0, -1024.0, 0.0};  // words of 0, 0.5, -0.5, 1
    EXPECT_EQ(arg(a, B_DATA_VECTOR), expect);
    const std::vector<double>& work = arg(a, B_REGRESSOR_WORK);
    // Elements 8 to 11 are the third group of n = 4 and keep the regressor order, output first,
    // unlike the data vector.
    EXPECT_EQ(std::vector<double>(work.begin() + 8, work.begin() + 12), (std::vector<double>{1.0, 0.0, 0.5, -0.5}))
        << "RegressorWork stays in doubles";
}

TEST(EstimBStep, SpareArraysAndThetaAreConvertedBothWays)
{
    EstimBConfig config;
    // Extraction has to be off here, or theta would be overwritten with estimates and its
    // conversion could not be seen.
    config.extract_period = 0;
    ArraySet a = estim_b_fixture(config);
    arg(a, B_SPARE_SCALAR) = {0.3};
    // 1e-50 is about 2^-166, while the exponent of a word reaches down to about 2^-128 only, so it
    // comes back as zero. The fifth element must keep the plain double 0.3, which shows that the
    // conversion stops at n.
    arg(a, B_SPARE_VECTOR) = {0.3, -7.0, 0.0, 1e-50, 0.3};  // one element beyond n = 4
    // 1e40 is about 2^133, above the largest exponent near 2^128, so the expected value is the
    // saturated word's double and not 1e40.
    arg(a, B_THETA) = {0.1, -0.2, 3.0, 1e40};
    feed(a, 1);
    run_ok(a);
    EXPECT_EQ(arg(a, B_SPARE_SCALAR), (std::vector<double>{lns_rounded(0.3)}));
    EXPECT_EQ(arg(a, B_SPARE_VECTOR),
              (std::vector<double>{lns_rounded(0.3), lns_rounded(-7.0), 0.0, 0.0, 0.3}))
        << "underflow flushes to zero; the element beyond n is untouched";
    EXPECT_EQ(arg(a, B_THETA), (std::vector<double>{lns_rounded(0.1), lns_rounded(-0.2), lns_rounded(3.0),
                                                    lns_rounded(1e40)}))
        << "without extraction theta only passes through its words; 1e40 saturates";
    EXPECT_EQ(arg(a, B_LAMBDA)[0], lns_rounded(0.99));
}

// The variance is the last diagonal entry over (count - 2), taken only when the new count is
// strictly above 2. At exactly 2.0 the divisor would be zero, so the old value just passes through
// its word.
TEST(EstimBStep, NoiseVarianceOnlyAboveTwoSamples)
{
    struct Case {
        double sample_count;
        bool computed;
        const char* why;
    };
    // lambda = 1: the count just advances by one.
    const Case cases[] = {
        {0.0, false, "count 1 after the step"},
        {1.0, false, "count exactly 2.0 after the step"},
        {2.0, true, "count 3 after the step"},
        {10.0, true, "count 11"},
    };
    for (const Case& c : cases) {
        EstimBConfig config;
        config.lambda = 1.0;
        config.sample_count = c.sample_count;
        ArraySet a = estim_b_fixture(config);
        arg(a, B_NOISE_VARIANCE) = {0.3};
        feed(a, 2);
        run_ok(a);
        const double count = arg(a, B_SAMPLE_COUNT)[0];
        const double nv = arg(a, B_NOISE_VARIANCE)[0];
        // The count has been through a word, whose step is about 6.8e-4 relative, so 3 or 11 need
        // not come back exactly; the 1e-3 covers that.
        EXPECT_NEAR(count, c.sample_count + 1.0, 1e-3 * (c.sample_count + 1.0)) << c.why;
        if (c.computed) {
            // An exact comparison works because the division is done in doubles on the same count
            // and diagonal that are returned. Starting from 2, the divisor is about 3 - 2 = 1.
            EXPECT_EQ(nv, arg(a, B_DIAG)[3] / (count - 2.0)) << c.why;
        } else {
            EXPECT_EQ(nv, lns_rounded(0.3)) << c.why;
        }
    }
}

// Without earlier pivots the data vector is used up by the first column, inv_row_weight(n)
// reads 0.0 and the a posteriori error is an infinity, or 0/0 = NaN for a zero a priori error.
TEST(EstimBStep, UnfilledPivotGivesNonFinitePosteriorErrorInELine)
{
    struct Case {
        double u, y;
        double posterior;  // NaN stands for any NaN
        const char* why;
    };
    // In the first case y normalizes to 2 / 4 = 0.5, and 0.5 over a weight of 0.0 is plus
    // infinity. Only the sign of y, or y being zero, changes the outcome; u decides merely whether
    // pivot 1 is filled.
    const Case cases[] = {
        {1.0, 2.0, INFINITY, "u fills pivot 1, y / 0"},
        {1.0, -2.0, -INFINITY, "negative a priori error"},
        {0.0, 2.0, INFINITY, "zero u: pivot 1 stays empty, the weight invalid"},
        {1.0, 0.0, NAN, "zero a priori error: 0 / 0"},
    };
    for (const Case& c : cases) {
        EstimBConfig config;
        config.u_lags = 1;
        config.y_lags = 0;  // n = 2: data vector (u(t), y(t))
        // A zero start leaves both pivots empty, which is what makes the last weight read 0.0
        // after a single step.
        config.diag = 0.0;
        ArraySet a = estim_b_fixture(config);
        estim_b_sample(a, c.u, c.y);
        run_ok(a);
        EXPECT_EQ(arg(a, B_INV_ROW_WEIGHT)[1], 0.0) << c.why;
        EXPECT_EQ(arg(a, B_PRIOR_ERROR)[0], lns_rounded(c.y / 4.0)) << c.why;
        const double posterior = arg(a, B_POSTERIOR_ERROR)[0];
        const double pushed = arg(a, B_E_LINE)[0];  // e_position 0: the first push writes element 0
        // NaN is unequal to itself, so EXPECT_EQ could not confirm this case.
        if (std::isnan(c.posterior)) {
            EXPECT_TRUE(std::isnan(posterior)) << c.why;
            EXPECT_TRUE(std::isnan(pushed)) << c.why;
        } else {
            EXPECT_EQ(posterior, c.posterior) << c.why;
            EXPECT_EQ(pushed, c.posterior) << c.why;
        }
        // The line position must advance for a non-finite error too, or later pushes would land on
        // the wrong element.
        EXPECT_EQ(arg(a, B_STATE_VECTOR)[10], 1.0) << "e_position moved: " << c.why;
    }
}

// Each step fills one more pivot, in index order. With n = 5 the four parameter pivots are
// complete after step 4, and from then on all estimates are nonzero; step 5 only adds the pivot of
// the output.
TEST(EstimBStep, ThetaReadsZeroUntilTheParameterPivotsAreFilled)
{
    EstimBConfig config;
    config.u_lags = 2;
    config.y_lags = 2;  // n = 5, four parameters
    config.diag = 0.0;
    ArraySet a = estim_b_fixture(config);
    const int n = estim_b_dimension(config);
    for (int step = 1; step <= n; ++step) {
        feed(a, step);
        run_ok(a);
        for (int j = 0; j < n; ++j) {
            // j counts from 0, so after step 2 the entries 0 and 1 are filled and 2 to 4 must
            // still be exactly zero.
            const bool filled = j < step;
            EXPECT_EQ(arg(a, B_DIAG)[static_cast<std::size_t>(j)] != 0.0, filled) << "diag(" << j + 1 << ") step " << step;
            EXPECT_EQ(arg(a, B_INV_ROW_WEIGHT)[static_cast<std::size_t>(j)] != 0.0, filled)
                << "inv_row_weight(" << j + 1 << ") step " << step;
        }
        for (int j = 0; j < n - 1; ++j) {
            // Estimates appear together or not at all: a partly filled factor must give zero for
            // every parameter, not just for those without a pivot.
            EXPECT_EQ(arg(a, B_THETA)[static_cast<std::size_t>(j)] != 0.0, step >= n - 1)
                << "theta(" << j + 1 << ") step " << step;
        }
    }
}

TEST(EstimBStep, ZeroRegressorPassesTheOutputThrough)
{
    // Entries 2 .. n of the regressor zero, diag filled: nothing to predict from.
    ArraySet a = estim_b_fixture(EstimBConfig{});
    estim_b_sample(a, 0.0, 1.5);
    run_ok(a);
    // With nothing to rotate in, the weight stays exactly one, so the a posteriori error, a
    // quotient by this weight, equals the a priori error: 0.375 / 1.
    EXPECT_EQ(arg(a, B_INV_ROW_WEIGHT)[3], 1.0);
    EXPECT_EQ(arg(a, B_PRIOR_ERROR)[0], lns_rounded(1.5 / 4.0));
    EXPECT_EQ(arg(a, B_POSTERIOR_ERROR)[0], lns_rounded(1.5 / 4.0));
}

}  // namespace
