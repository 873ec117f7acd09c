// The rotation update and the back substitution on LNS words: the cases where words, not
// values, are the point (zero and invalid words, exact identities, operand order).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "estim_b/estim_b_extract.h"
#include "estim_b/estim_b_update.h"
#include "lns/lns_operations.h"
#include "lns/lns_convert.h"

namespace {

// The word 0.0 stands for the number one, because words are logarithms; the number zero has a word
// of its own. An array cleared with 0.0 would therefore hold ones, so the tests fill with ZERO.
// INVALID is an ordinary double, unlike NaN, so == and EXPECT_EQ can find it.
constexpr double ONE = 0.0;  // words carried in doubles
constexpr double ZERO = 131072.0;
constexpr double INVALID = 393216.0;

// Rounds the logarithm, so value(word(x)) is in general only close to x. Powers of two convert
// exactly, and the tests that expect exact words rely on them.
double word(double x) { return lns_word_from_double(x).word; }
double value(double w) { return lns_word_to_double(static_cast<LnsWord>(w)); }

// The arrays of one update, all words; square arrays n-by-n with leading dimension n.
struct Core {
    // Must stay ahead of the vectors: members initialize in declaration order, and vec() and sq()
    // read n to size them.
    std::int32_t n;
    std::vector<double> scaled_factor, data_vector, pivot_row, sample_count, inv_row_weight, lambda, diag,
        factor, rot_s, rot_c, work_row, row_weight;

    // Starts with every pivot filled, since diag holds ones, and with an empty factor. Tests of
    // pivot filling overwrite diag with ZERO.
    explicit Core(std::int32_t size, double lambda_value = 0.99)
        : n(size), scaled_factor(sq(), ZERO), data_vector(vec(), ZERO), pivot_row(vec(), ZERO),
          sample_count{ZERO}, inv_row_weight(vec(), ZERO), lambda{word(lambda_value)}, diag(vec(), word(1.0)),
          factor(sq(), ZERO), rot_s(vec(), ZERO), rot_c(vec(), ZERO), work_row(vec(), ZERO), row_weight(vec(), ZERO)
    {
    }
    std::size_t vec() const { return static_cast<std::size_t>(n); }
    std::size_t sq() const { return vec() * vec(); }
    // Column-major: with n = 4, L(2, 1) is element 2 + 1 * 4 = 6. The tests use entries with j >
    // k, where k is the pivot and j the column it is applied to.
    double& L(int j, int k) { return factor[static_cast<std::size_t>(j + k * n)]; }  // 0-based
    double& S(int j, int k) { return scaled_factor[static_cast<std::size_t>(j + k * n)]; }

    void update()
    {
        estim_b_update({.n = n, .lambda = lambda.data(), .factor = factor.data(), .diag = diag.data(),
                        .sample_count = sample_count.data(), .data_vector = data_vector.data(),
                        .pivot_row = pivot_row.data(), .work_row = work_row.data(), .row_weight = row_weight.data(),
                        .inv_row_weight = inv_row_weight.data(), .rot_c = rot_c.data(), .rot_s = rot_s.data(),
                        .scaled_factor = scaled_factor.data()});
    }
    // The extraction reads the scaled factor and the diagonal only.
    void extract(std::vector<double>& theta)
    {
        estim_b_extract({.n = n, .diag = diag.data(), .scaled_factor = scaled_factor.data(), .theta = theta.data()});
    }
    // What a step does between two updates: words to doubles and back, so invalid words become zero.
    void round_trip_state()
    {
        // These three are the state one update hands to the next; the tests refill the data
        // vector, and lambda stays constant. Both conversions work in place.
        for (std::vector<double>* a : {&factor, &diag, &sample_count}) {
            lns_to_double(a->data(), static_cast<int>(a->size()), a->data());
            lns_from_double(a->data(), static_cast<int>(a->size()), a->data(), nullptr);
        }
    }
};

// low must be above zero, so that the draw stays away from the zero word; the sign is drawn
// separately.
double random_word(std::mt19937& rng, double low, double high)
{
    std::uniform_real_distribution<double> magnitude(low, high);
    std::bernoulli_distribution negative(0.5);
    const double x = magnitude(rng);
    return word(negative(rng) ? -x : x);
}

void fill_random_state(Core& c, std::mt19937& rng)
{
    for (int j = 1; j < c.n; ++j) {
        for (int k = 0; k < j; ++k) {
            c.L(j, k) = random_word(rng, 0.1, 2.0);
        }
    }
    // No random sign here: the pivots are weights. With positive ones, d + delta * w * w adds
    // terms that cannot cancel, so no pivot vanishes by chance.
    for (double& d : c.diag) {
        d = word(std::uniform_real_distribution<double>(0.1, 4.0)(rng));
    }
    for (double& x : c.data_vector) {
        x = random_word(rng, 0.01, 1.0);
    }
}

TEST(EstimBUpdate, ZeroDataVectorOnlyForgets)
{
    // With lambda = 1/2 and powers of two on the diagonal every expected word is exact.
    Core c(4, 0.5);
    std::mt19937 rng(7);
    fill_random_state(c, rng);
    // Replaces the random pivots by 0.5, 1, 2 and 4; halving gives 0.25, 0.5, 1 and 2. Only the
    // random factor entries survive from the fill.
    for (int j = 0; j < c.n; ++j) {
        c.diag[static_cast<std::size_t>(j)] = word(std::ldexp(1.0, j - 1));
    }
    c.data_vector.assign(c.vec(), ZERO);
    c.sample_count = {ONE};
    const std::vector<double> factor_before = c.factor;
    c.update();

    EXPECT_EQ(c.factor, factor_before) << "a zero data vector rotates nothing into the factor";
    for (int j = 0; j < c.n; ++j) {
        const auto i = static_cast<std::size_t>(j);
        EXPECT_EQ(c.diag[i], word(std::ldexp(1.0, j - 2))) << "diag(" << j + 1 << ") times lambda";
        EXPECT_EQ(c.rot_c[i], ONE) << j;
        EXPECT_EQ(c.rot_s[i], ZERO) << j;
        EXPECT_EQ(c.row_weight[i], ONE) << j;
        EXPECT_EQ(c.inv_row_weight[i], ONE) << j;
        EXPECT_EQ(c.pivot_row[i], ZERO) << j;
        for (int k = 0; k < j; ++k) {
            // diag already holds the discounted pivots here, so the scaled factor must be built
            // after lambda is applied: S(1, 0) is L(1, 0) times 0.25, not times 0.5.
            EXPECT_EQ(c.S(j, k), lns_mul(c.L(j, k), c.diag[static_cast<std::size_t>(k)])) << j << "," << k;
        }
    }
    EXPECT_EQ(c.sample_count[0], ONE) << "N = lambda (N + 1) = (1 + 1) / 2";
}

// Each column's entry, once reduced by all earlier pivots, is also what its own rotation uses, so
// both rows must end with the same words. The first weight is one because no rotation precedes it.
TEST(EstimBUpdate, WorkRowEndsEqualToPivotRowAndFirstWeightsAreOne)
{
    std::mt19937 rng(11);
    for (int n = 2; n <= 6; ++n) {
        Core c(n);
        fill_random_state(c, rng);
        c.row_weight.assign(c.vec(), word(3.0));      // stale contents must not matter
        c.inv_row_weight.assign(c.vec(), word(3.0));
        c.update();
        EXPECT_EQ(c.work_row, c.pivot_row) << "n = " << n;
        EXPECT_EQ(c.row_weight[0], ONE) << "n = " << n;
        EXPECT_EQ(c.inv_row_weight[0], ONE) << "n = " << n;
    }
}

// From an all-zero diag each step fills one more pivot. After step k (k < n): pivots 1 .. k are
// filled, d(k + 1) is the zero word (nothing left of the data vector to fill it), and every
// later pivot received the invalid word through the weight, which the round trip between
// steps turns back into zero. The back substitution is invalid until pivots 1 .. n-1 are filled.
TEST(EstimBUpdate, PivotFillingFromAllZeroDiag)
{
    constexpr int n = 4;
    Core c(n);
    c.diag.assign(c.vec(), ZERO);
    std::mt19937 rng(3);
    // Starts from a valid word, so an invalid one found later must come from the extraction.
    std::vector<double> theta(c.vec(), word(5.0));
    for (int step = 1; step <= n; ++step) {
        for (double& x : c.data_vector) {
            x = random_word(rng, 0.1, 1.0);
        }
        c.update();
        for (int j = 1; j <= n; ++j) {
            const double d = c.diag[static_cast<std::size_t>(j - 1)];
            const double g = c.inv_row_weight[static_cast<std::size_t>(j - 1)];
            const double rc = c.rot_c[static_cast<std::size_t>(j - 1)];
            if (j <= step) {
                EXPECT_NE(d, ZERO) << "step " << step << " pivot " << j;
                EXPECT_NE(d, INVALID) << "step " << step << " pivot " << j;
                EXPECT_NE(g, INVALID) << "step " << step << " pivot " << j;
            } else if (j == step + 1) {
                EXPECT_EQ(d, ZERO) << "step " << step << " pivot " << j;
                EXPECT_EQ(rc, INVALID) << "0 / 0 at step " << step << " pivot " << j;
                EXPECT_EQ(g, INVALID) << "one / zero weight at step " << step << " pivot " << j;
            } else {
                EXPECT_EQ(d, INVALID) << "step " << step << " pivot " << j;
                EXPECT_EQ(g, INVALID) << "step " << step << " pivot " << j;
            }
            for (int k = 1; k < j; ++k) {
                // Every entry of an unfilled pivot is computed with that pivot's invalid rot_c. S
                // is invalid too, even where the pivot itself is the zero word, because invalid
                // wins over zero in a product.
                const bool invalid = k > step;
                EXPECT_EQ(c.L(j - 1, k - 1) == INVALID, invalid) << "L(" << j << "," << k << ") step " << step;
                EXPECT_EQ(c.S(j - 1, k - 1) == INVALID, invalid) << "S(" << j << "," << k << ") step " << step;
            }
        }
        if (step == 1) {
            EXPECT_EQ(c.rot_c[0], ZERO) << "the first rotation replaces the empty pivot";
            // With d = 0 and weight 1, rot_s is w / (w * w) = 1 / w. The tolerance is relative:
            // for w = 0.5 the result is 2 and may be off by 0.002.
            EXPECT_NEAR(value(c.rot_s[0]), 1.0 / value(c.data_vector[0]), 1e-3 / std::fabs(value(c.data_vector[0])));
            EXPECT_EQ(c.row_weight[1], ZERO) << "the data vector is used up by pivot 1";
        }
        c.extract(theta);
        for (int j = 0; j < n - 1; ++j) {
            // The substitution starts at theta(n-1), so one unfilled pivot there spoils all
            // parameters, even those whose own pivots are filled. For n = 4, steps 1 and 2 give
            // invalid words and step 3 gives valid ones.
            EXPECT_EQ(theta[static_cast<std::size_t>(j)] == INVALID, step < n - 1)
                << "theta(" << j + 1 << ") after step " << step;
        }
        c.round_trip_state();
        // Index step is pivot step + 1, which was already zero; the loop covers the pivots after
        // it, which were invalid. After step 1 these are pivots 3 and 4. Left invalid, they could
        // not fill in later steps.
        for (int j = step + 1; j < n; ++j) {
            EXPECT_EQ(c.diag[static_cast<std::size_t>(j)], ZERO) << "invalid reads as zero in the next step";
        }
    }
}

// The back substitution, with the nesting written out for n = 2, 3 and 4 as explicit formulas.
TEST(EstimBExtract, NestingForSmallN)
{
    std::mt19937 rng(5);
    for (int trial = 0; trial < 300; ++trial) {
        for (int n = 2; n <= 4; ++n) {
            Core c(n);
            for (int j = 1; j < n; ++j) {
                for (int k = 0; k < j; ++k) {
                    c.S(j, k) = random_word(rng, 0.05, 3.0);
                }
            }
            for (double& d : c.diag) {
                // Signs are random here because the extraction only divides by the pivots.
                d = random_word(rng, 0.2, 3.0);
            }
            // A marker value that the last element must still hold after the call.
            std::vector<double> theta(c.vec(), 12345.0);
            c.extract(theta);
            const double* d = c.diag.data();
            double expect[3] = {};
            if (n == 2) {
                expect[0] = lns_div(c.S(1, 0), d[0]);
            } else if (n == 3) {
                expect[1] = lns_div(c.S(2, 1), d[1]);
                expect[0] = lns_div(lns_sub(c.S(2, 0), lns_mul(expect[1], c.S(1, 0))), d[0]);
            } else {
                expect[2] = lns_div(c.S(3, 2), d[2]);
                expect[1] = lns_div(lns_sub(c.S(3, 1), lns_mul(expect[2], c.S(2, 1))), d[1]);
                // Sums in LNS round, so the order of the subtractions shows in the words: the
                // theta(2) term goes first, then theta(3). The comparison below is exact and would
                // catch a reordering.
                expect[0] = lns_div(lns_sub(lns_sub(c.S(3, 0), lns_mul(expect[1], c.S(1, 0))),
                                            lns_mul(expect[2], c.S(2, 0))),
                                    d[0]);
            }
            for (int j = 0; j < n - 1; ++j) {
                ASSERT_EQ(theta[static_cast<std::size_t>(j)], expect[j]) << "n = " << n << " theta(" << j + 1
                                                                        << ") trial " << trial;
            }
            ASSERT_EQ(theta[static_cast<std::size_t>(n - 1)], 12345.0) << "theta(n) is not written";
        }
    }
}

TEST(EstimBExtract, ZeroAndInvalidWords)
{
    struct Case {
        double s21, d2, d3;
        bool theta2_invalid, theta1_invalid;
        const char* why;
    };
    // n = 3: theta(2) = S(3,2) / d(2); theta(1) = (S(3,1) - theta(2) S(2,1)) / d(1). d(3) is never read.
    const Case cases[] = {
        {ZERO, word(2.0), INVALID, false, false, "zero S(2,1) subtracts nothing; d(3) is not read"},
        {ZERO, ZERO, word(1.0), true, true, "an invalid theta(2) spreads even through a zero S(2,1)"},
        {word(0.5), INVALID, word(1.0), true, true, "an invalid d(2) spreads to theta(1)"},
    };
    for (const Case& k : cases) {
        Core c(3);
        c.S(1, 0) = k.s21;
        c.S(2, 0) = word(3.0);
        c.S(2, 1) = word(4.0);
        c.diag = {word(0.5), k.d2, k.d3};
        std::vector<double> theta(3, ONE);
        c.extract(theta);
        EXPECT_EQ(theta[1] == INVALID, k.theta2_invalid) << k.why;
        EXPECT_EQ(theta[0] == INVALID, k.theta1_invalid) << k.why;
        // Only the first case gets here: theta(2) = 4 / 2 = 2, and its product with the zero
        // S(2,1) leaves 3 unchanged. Dividing by 0.5 moves the logarithm by a whole unit, so the
        // word equals word(6.0) although 3 itself is rounded.
        if (!k.theta1_invalid && k.s21 == ZERO) {
            EXPECT_EQ(theta[0], word(6.0)) << k.why;  // 3 / 0.5, exact in LNS
        }
    }
}

}  // namespace
