// Estimator C core update and extraction on LNS words, against closed forms in doubles.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "estim_c/estim_c_extract.h"
#include "estim_c/estim_c_update.h"
#include "lns/lns_operations.h"
#include "lns/lns_convert.h"

namespace {

// Words are logarithms, so a literal 0.0 in a word array means one. An actual zero has to be
// written as ZERO_WORD.
constexpr double ONE = 0.0;  // the word of 1.0
constexpr double ZERO_WORD = LNS_ZERO;
constexpr double INVALID_WORD = LNS_INVALID;
constexpr double GUARD = 12345.0;  // a word beyond the arrays' last element, never to be written
// One word step is a factor 2^(1/1024): 6.8e-4 relative.
const double WORD_STEP = std::exp2(1.0 / 1024.0) - 1.0;

// Rounds to the nearest representable word, so even an input such as 0.6 carries an error before
// any arithmetic starts.
double word(double x) { return lns_word_from_double(x).word; }
double value(double w) { return lns_word_to_double(static_cast<LnsWord>(w)); }

// n-by-n array of words, column-major, with a guard element after the last.
struct Square {
    // The guard sits at index n * n, just past the last column, where an index running over the
    // end would hit it first. Tests fill output elements with 777.0, so an element that was never
    // written can be recognised.
    int n;
    std::vector<double> v;
    explicit Square(int size, double fill) : n(size), v(static_cast<std::size_t>(size * size) + 1, fill) { v.back() = GUARD; }
    // Indices start at 1. For n = 2, (2, 1) is element 1 and (1, 2) is element 2; swapping them
    // would exchange coefficients and residuals.
    double& operator()(int i, int j) { return v[static_cast<std::size_t>((i - 1) + (j - 1) * n)]; }
    double* data() { return v.data(); }
};

// The vector counterpart of Square: n usable elements and the guard at index n, which back() reads
// after the call.
std::vector<double> guarded(int n, double fill)
{
    std::vector<double> v(static_cast<std::size_t>(n) + 1, fill);
    v.back() = GUARD;
    return v;
}

// The tolerance is relative, counted in word steps: 2 steps at 0.8 allow about 1.1e-3. The 1e-12
// keeps a small margin when the expected value is zero.
void expect_value_near(double w, double expected, double steps, const char* what)
{
    EXPECT_NEAR(value(w), expected, steps * WORD_STEP * std::fabs(expected) + 1e-12) << what;
}

// With a single entry there is no lattice section to run, so the first gamma root is simply one
// and only the complement of rho(1, 1) is computed.
TEST(EstimCUpdate, OneEntryWritesOnlyGammaAndTheComplement)
{
    const std::int32_t n = 1;
    Square rho(1, word(0.6)), comp(1, 777.0);
    std::vector<double> gamma = guarded(1, 777.0);
    estim_c_update({.n = n, .rho = rho.data(), .rho_comp = comp.data(), .gamma_root = gamma.data()});
    EXPECT_EQ(gamma[0], ONE);
    EXPECT_EQ(rho(1, 1), word(0.6)) << "rho is left unchanged";
    expect_value_near(comp(1, 1), 0.8, 2, "sqrt(1 - 0.36)");
    EXPECT_EQ(rho.v.back(), GUARD);
    EXPECT_EQ(comp.v.back(), GUARD);
    EXPECT_EQ(gamma.back(), GUARD);
}

// One section in exact arithmetic: rho' = rho*sqrt(1-b^2)*sqrt(1-e^2) + e*b and
// e' = (e - rho'*b) / (sqrt(1-b^2)*sqrt(1-rho'^2)).
TEST(EstimCUpdate, TwoEntriesRunOneLatticeSection)
{
    const std::int32_t n = 2;
    const double beta = 0.6, eps = 0.5, old = 0.3;
    Square rho(2, 777.0), comp(2, 777.0);
    // Row 1 carries the new normalized entries in, and the element below the diagonal carries the
    // old coefficient. rho(2, 2) is output only, so it keeps the 777.0 fill until the update
    // writes the residual there.
    rho(1, 1) = word(beta);
    rho(1, 2) = word(eps);
    rho(2, 1) = word(old);
    std::vector<double> gamma = guarded(2, 777.0);
    estim_c_update({.n = n, .rho = rho.data(), .rho_comp = comp.data(), .gamma_root = gamma.data()});

    // With these numbers the coefficient is 0.3 * 0.8 * 0.8660 + 0.3 = 0.5079. The residual is
    // (0.5 - 0.3047) / (0.8 * 0.8614) = 0.2834. It uses the new coefficient, so the two lines
    // cannot change places.
    const double coefficient = old * std::sqrt(1 - beta * beta) * std::sqrt(1 - eps * eps) + eps * beta;
    const double residual = (eps - coefficient * beta) / (std::sqrt(1 - beta * beta) * std::sqrt(1 - coefficient * coefficient));
    EXPECT_EQ(gamma[0], ONE);
    // gamma_root(2) is gamma_root(1) times the first complement. Multiplying by the word of one
    // adds zero, so not even a rounding step may differ.
    EXPECT_EQ(gamma[1], comp(1, 1)) << "the product with one is exact";
    EXPECT_EQ(rho(1, 1), word(beta));
    EXPECT_EQ(rho(1, 2), word(eps));
    // Inputs rounded to half a step each, a few sums: 4 steps; the residual loses about a
    // factor 2.5 more to the cancellation in eps - rho'*beta.
    expect_value_near(rho(2, 1), coefficient, 4, "new coefficient rho(2, 1)");
    expect_value_near(rho(2, 2), residual, 12, "residual rho(2, 2)");
    for (int i = 1; i <= 2; ++i) {
        for (int j = 1; j <= 2; ++j) {
            const double v = value(rho(i, j));
            expect_value_near(comp(i, j), std::sqrt(1 - v * v), 3, "complement of the rho element left there");
        }
    }
    EXPECT_EQ(rho.v.back(), GUARD);
    EXPECT_EQ(comp.v.back(), GUARD);
    EXPECT_EQ(gamma.back(), GUARD);
}

// A zero row 1 leaves every coefficient bit for bit, all residuals zero, their complements one.
TEST(EstimCUpdate, ZeroRowOneKeepsEveryCoefficient)
{
    const std::int32_t n = 4;
    Square rho(4, 777.0), comp(4, 777.0);
    const double coefficients[] = {0.3, -0.7, 0.05, 0.9, -0.25, 0.6};
    int next = 0;
    // Fills the strict lower triangle column by column: (2, 1) = 0.3, (3, 1) = -0.7, (4, 1) =
    // 0.05, (3, 2) = 0.9, (4, 2) = -0.25, (4, 3) = 0.6.
    for (int k = 1; k <= n; ++k) {
        for (int i = k + 1; i <= n; ++i) {
            rho(i, k) = word(coefficients[next++]);
        }
    }
    for (int j = 1; j <= n; ++j) {
        // Both complements in a section become exactly one and the product e*b exactly zero, so
        // each old coefficient is multiplied by one and nothing is added to it.
        rho(1, j) = ZERO_WORD;
    }
    // The update works in place, so the coefficients have to be copied before the call.
    const Square before = rho;
    std::vector<double> gamma = guarded(n, 777.0);
    estim_c_update({.n = n, .rho = rho.data(), .rho_comp = comp.data(), .gamma_root = gamma.data()});
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(gamma[static_cast<std::size_t>(i - 1)], ONE) << "gamma_root(" << i << ")";
        for (int j = 1; j <= n; ++j) {
            if (i > j) {
                const double c = before.v[static_cast<std::size_t>((i - 1) + (j - 1) * n)];
                EXPECT_EQ(rho(i, j), c) << "coefficient (" << i << ", " << j << ")";
                // Built from the same word operations, so it can be compared exactly where a value
                // computed in doubles could not.
                EXPECT_EQ(comp(i, j), lns_sqrt(lns_sub(ONE, lns_mul(c, c)))) << "its complement";
            } else {
                EXPECT_EQ(rho(i, j), ZERO_WORD) << "residual (" << i << ", " << j << ")";
                EXPECT_EQ(comp(i, j), ONE) << "complement of residual (" << i << ", " << j << ")";
            }
        }
    }
    EXPECT_EQ(rho.v.back(), GUARD);
    EXPECT_EQ(comp.v.back(), GUARD);
    EXPECT_EQ(gamma.back(), GUARD);
}

// rho(1, 1) = +-1: its complement is the zero word, the section's divisor is zero.
TEST(EstimCUpdate, UnitEntryHasZeroComplementAndInvalidResidual)
{
    struct Case {
        double unit;
        const char* why;
    };
    // -262144 is the word of -1: a logarithm of zero with the sign offset taken off.
    const Case cases[] = {{ONE, "+1"}, {-262144.0, "-1"}};
    for (const Case& c : cases) {
        const std::int32_t n = 2;
        Square rho(2, 777.0), comp(2, 777.0);
        rho(1, 1) = c.unit;
        rho(1, 2) = word(0.5);
        rho(2, 1) = word(0.3);
        std::vector<double> gamma = guarded(2, 777.0);
        estim_c_update({.n = n, .rho = rho.data(), .rho_comp = comp.data(), .gamma_root = gamma.data()});
        EXPECT_EQ(comp(1, 1), ZERO_WORD) << c.why;
        EXPECT_EQ(gamma[1], ZERO_WORD) << c.why;
        // The first term vanishes with the zero complement, leaving e*b: 0.5 for +1 and -0.5 for
        // -1.
        EXPECT_EQ(rho(2, 1), lns_mul(word(0.5), c.unit)) << c.why << ": the old coefficient is multiplied by zero";
        // The numerator e - rho'*b is 0.5 - 0.5 = 0 for both signs, since b multiplies twice, and
        // the divisor holds the zero complement. The invalid word then carries over into the
        // complement of this residual.
        EXPECT_EQ(rho(2, 2), INVALID_WORD) << c.why << ": zero over zero";
        EXPECT_EQ(comp(2, 2), INVALID_WORD) << c.why;
    }
}

// Extraction gives n - 1 estimates, so n = 1 yields none, and the only output is residual_root(1,
// 1), a plain copy of the first root energy.
TEST(EstimCExtract, OneEntryWritesOnlyTheFirstRootEnergy)
{
    const std::int32_t n = 1;
    Square rho(1, word(0.5)), comp(1, word(0.8)), residual(1, 777.0);
    std::vector<double> theta = guarded(1, 777.0), energy_root = guarded(1, word(3.0));
    estim_c_extract({.n = n, .rho = rho.data(), .rho_comp = comp.data(), .energy_root = energy_root.data(),
                     .residual_root = residual.data(), .theta = theta.data()});
    EXPECT_EQ(residual(1, 1), word(3.0));
    EXPECT_EQ(theta[0], 777.0) << "no parameters: theta is left unchanged";
    EXPECT_EQ(residual.v.back(), GUARD);
    EXPECT_EQ(theta.back(), GUARD);
}

// Entry n is the output and entry 1 the only regressor, so no back substitution is needed:
// theta(1) = 5 * 0.4 / 2 = 1.
TEST(EstimCExtract, TwoEntriesGiveOneEstimate)
{
    const std::int32_t n = 2;
    Square rho(2, 777.0), comp(2, 777.0), residual(2, 777.0);
    rho(2, 1) = word(0.4);
    comp(2, 1) = word(std::sqrt(1 - 0.16));
    std::vector<double> theta = guarded(2, 777.0), energy_root = guarded(2, 0.0);
    energy_root[0] = word(2.0);
    energy_root[1] = word(5.0);
    estim_c_extract({.n = n, .rho = rho.data(), .rho_comp = comp.data(), .energy_root = energy_root.data(),
                     .residual_root = residual.data(), .theta = theta.data()});
    // Repeats the products in words, so equality is exact; the check in doubles further down
    // allows for the rounding of the inputs.
    EXPECT_EQ(residual(2, 2), lns_mul(energy_root[1], comp(2, 1)));
    EXPECT_EQ(theta[0], lns_div(lns_mul(energy_root[1], rho(2, 1)), energy_root[0]));
    expect_value_near(theta[0], 5.0 * 0.4 / 2.0, 2, "theta(1)");
    EXPECT_EQ(theta[1], 777.0) << "theta(n) is not touched";
    EXPECT_EQ(residual(1, 2), 777.0) << "above the diagonal is not touched";
    EXPECT_EQ(residual.v.back(), GUARD);
    EXPECT_EQ(theta.back(), GUARD);
}

// n = 4 against the triangular solve in doubles; a zero coefficient contributes nothing.
TEST(EstimCExtract, BackSubstitutionSolvesTheTriangularFactor)
{
    const std::int32_t n = 4;
    // Row i, column k holds the coefficient of entry i at stage k, and row 4 belongs to the
    // output. The zero at (3, 2) exercises a zero word inside the substitution.
    const double coefficient[4][4] = {{0, 0, 0, 0}, {0.3, 0, 0, 0}, {-0.5, 0.0, 0, 0}, {0.2, 0.6, -0.4, 0}};
    const double energy[4] = {1.5, 2.0, 0.7, 3.0};
    Square rho(4, 777.0), comp(4, 777.0), residual(4, 777.0);
    std::vector<double> theta = guarded(n, 777.0), energy_root = guarded(n, 0.0);
    double rr[4][4] = {};  // residual roots in doubles from the words' values
    for (int i = 1; i <= n; ++i) {
        energy_root[static_cast<std::size_t>(i - 1)] = word(energy[i - 1]);
        rr[i - 1][0] = value(word(energy[i - 1]));
        for (int k = 1; k < i; ++k) {
            const double c = coefficient[i - 1][k - 1];
            rho(i, k) = c == 0.0 ? ZERO_WORD : word(c);
            comp(i, k) = word(std::sqrt(1 - c * c));
            // Each stage scales the remaining root energy by its complement. Row 4 runs 3.0,
            // 2.939, 2.352, 2.155. Using the values of the rounded words keeps input rounding out
            // of the comparison.
            rr[i - 1][k] = rr[i - 1][k - 1] * value(comp(i, k));
        }
    }
    // R(k, k) = rr(k, k), R(k, i) = rr(i, k) * rho(i, k), right-hand side r(k) = rr(n, k) * rho(n, k).
    double expected[3];
    // Has to run downwards, because each estimate needs those of higher index. The first, k = 3,
    // has nothing to subtract: 2.352 * -0.4 / 0.606 = -1.55.
    for (int k = n - 1; k >= 1; --k) {
        double t = rr[n - 1][k - 1] * value(rho(n, k));
        for (int i = k + 1; i <= n - 1; ++i) {
            t -= expected[i - 1] * rr[i - 1][k - 1] * value(rho(i, k));
        }
        expected[k - 1] = t / rr[k - 1][k - 1];
    }
    estim_c_extract({.n = n, .rho = rho.data(), .rho_comp = comp.data(), .energy_root = energy_root.data(),
                     .residual_root = residual.data(), .theta = theta.data()});
    for (int i = 1; i <= n; ++i) {
        for (int k = 1; k <= i; ++k) {
            expect_value_near(residual(i, k), rr[i - 1][k - 1], 2, "residual_root lower triangle");
        }
        for (int k = i + 1; k <= n; ++k) {
            EXPECT_EQ(residual(i, k), 777.0) << "above the diagonal";
        }
    }
    for (int k = 1; k <= n - 1; ++k) {
        // The bound is wider than for the residual roots, since every estimate also takes over the
        // rounding of the ones solved before it.
        expect_value_near(theta[static_cast<std::size_t>(k - 1)], expected[k - 1], 12, "theta");
    }
    EXPECT_EQ(theta[3], 777.0);
    EXPECT_EQ(residual.v.back(), GUARD);
    EXPECT_EQ(theta.back(), GUARD);
}

// A zero root energy makes its diagonal zero: that estimate and all of lower index are invalid.
TEST(EstimCExtract, ZeroDiagonalSpreadsInvalidToLowerIndices)
{
    const std::int32_t n = 4;
    Square rho(4, word(0.3)), comp(4, word(std::sqrt(1 - 0.09))), residual(4, 777.0);
    std::vector<double> theta = guarded(n, 777.0), energy_root = guarded(n, word(1.0));
    // Index 2 is entry 3, so its whole residual row becomes zero, including the diagonal that
    // theta(3) is divided by.
    energy_root[2] = ZERO_WORD;
    estim_c_extract({.n = n, .rho = rho.data(), .rho_comp = comp.data(), .energy_root = energy_root.data(),
                     .residual_root = residual.data(), .theta = theta.data()});
    EXPECT_EQ(theta[2], INVALID_WORD);
    // theta(2) and theta(1) have nonzero diagonals of their own and turn invalid only through the
    // substitution. The factor element next to theta(3) is zero here, yet zero times invalid has
    // to stay invalid.
    EXPECT_EQ(theta[1], INVALID_WORD);
    EXPECT_EQ(theta[0], INVALID_WORD);
    EXPECT_EQ(theta[3], 777.0);
}

}  // namespace
