// The update on LNS words: the edge cases of the excitation test, the fixed factor one, the bound
// of the computed factor, the order of the prior error, and writes only inside the extents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "estim_a/estim_a_update.h"
#include "lns/lns_operations.h"
#include "lns/lns_convert.h"

namespace {

double word(double x)
{
    double w = 0.0;
    lns_from_double(&x, 1, &w, nullptr);
    return w;
}

double value(double w)
{
    double x = 0.0;
    lns_to_double(&w, 1, &x);
    return x;
}

const double ONE = word(1.0);
// Not a word (words are integers): an element left as it was stays this.
constexpr double GUARD = 0.5;

// The arrays of one update, each with one guard element past its extent.
struct UpdateArrays {
    std::int32_t n, factor_length, mode = 0;
    std::vector<double> theta, upper, diag, z, row_errors, weighted_errors, partial_sums;
    double sample_count[2] = {0.0, GUARD}, zeta[2] = {0.0, GUARD}, zeta_threshold[2] = {0.0, GUARD};
    double prior_error[2] = {0.0, GUARD}, lambda[2] = {0.0, GUARD}, lambda_min[2] = {0.0, GUARD};
    double forgetting_scale[2] = {0.0, GUARD};

    explicit UpdateArrays(int size)
        : n(size), factor_length(size * (size - 1) / 2), theta(static_cast<std::size_t>(n + 1), GUARD),
          upper(static_cast<std::size_t>(factor_length + 1), GUARD), diag(theta), z(theta), row_errors(theta),
          weighted_errors(theta), partial_sums(theta)
    {
        lambda[0] = ONE;
        lambda_min[0] = word(0.5);
        forgetting_scale[0] = word(1000.0);
        zeta_threshold[0] = LNS_ZERO;
        sample_count[0] = word(10.0);
    }

    // Words of the doubles given, from element 0 on.
    static void set(std::vector<double>& a, std::initializer_list<double> values)
    {
        std::size_t i = 0;
        for (double v : values) a[i++] = word(v);
    }

    void run()
    {
        estim_a_update({.n = n, .forgetting_mode = mode, .theta = theta.data(), .ud_upper = upper.data(),
                        .ud_diag = diag.data(), .normalized = z.data(), .sample_count = sample_count, .zeta = zeta,
                        .zeta_threshold = zeta_threshold, .prior_error = prior_error, .lambda = lambda,
                        .lambda_min = lambda_min, .forgetting_scale = forgetting_scale, .row_errors = row_errors.data(),
                        .weighted_errors = weighted_errors.data(), .partial_sums = partial_sums.data()});
    }

    void expect_guards() const
    {
        for (const std::vector<double>* a : {&theta, &upper, &diag, &row_errors, &weighted_errors, &partial_sums}) {
            EXPECT_EQ(a->back(), GUARD) << "written past the end of an array";
        }
        EXPECT_EQ(theta[static_cast<std::size_t>(n - 1)], GUARD) << "theta(N) is not a parameter";
        EXPECT_EQ(row_errors[static_cast<std::size_t>(n - 1)], GUARD) << "E(N) is never written";
        for (const double* s : {sample_count, zeta, zeta_threshold, prior_error, lambda, lambda_min, forgetting_scale}) {
            EXPECT_EQ(s[1], GUARD) << "written past a scalar";
        }
    }
};

// A factor with parameters (0.25, -0.5, 0.125), covariance rows that are not the identity.
UpdateArrays four_entries()
{
    UpdateArrays a(4);
    UpdateArrays::set(a.theta, {0.25, -0.5, 0.125});
    // Row 1 holds something else on entry: it is reloaded from theta.
    UpdateArrays::set(a.upper, {3.0, 3.0, 3.0, 0.3, -0.2, 0.6});
    UpdateArrays::set(a.diag, {2.0, 40.0, 25.0, 10.0});
    return a;
}

struct ZeroRegressorCase {
    std::int32_t mode;
    double lambda;
    const char* why;
};

TEST(EstimAUpdate, ARegressorOfZerosOnlyUpdatesTheRemainderAndTheCount)
{
    const ZeroRegressorCase cases[] = {
        {1, 0.6, "computed factor: zeta zero gives lambda exactly one, the incoming lambda is not read"},
        {0, 0.98, "fixed directional factor: D(1) and the count forget, D(2..N) not"},
        {-1, 0.98, "exponential forgetting: every D(r) is divided by lambda"},
    };
    for (const ZeroRegressorCase& c : cases) {
        SCOPED_TRACE(c.why);
        UpdateArrays a = four_entries();
        a.mode = c.mode;
        a.lambda[0] = word(c.lambda);
        UpdateArrays::set(a.z, {0.75, 0.0, 0.0, 0.0});
        const UpdateArrays before = a;
        a.run();

        EXPECT_EQ(a.zeta[0], LNS_ZERO);
        EXPECT_EQ(a.prior_error[0], word(0.75));
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(a.theta[k], before.theta[k]) << "theta(" << k + 1 << ")";
            EXPECT_EQ(a.upper[k], before.theta[k]) << "row 1 of U is theta";
        }
        for (std::size_t k = 3; k < 6; ++k) EXPECT_EQ(a.upper[k], before.upper[k]) << "U element " << k;

        const double lam = c.mode > 0 ? ONE : a.lambda[0];
        EXPECT_EQ(a.lambda[0], c.mode > 0 ? ONE : before.lambda[0]);
        for (std::size_t r = 1; r < 4; ++r) {
            EXPECT_EQ(a.diag[r], c.mode < 0 ? lns_div(before.diag[r], lam) : before.diag[r]) << "D(" << r + 1 << ")";
        }
        // a1 = one and a0 = S(1) + one with S(1) = D(1) z(1)^2; then step 10, and step 11 in mode < 0.
        const double s1 = lns_mul(word(0.75), lns_mul(word(0.75), before.diag[0]));
        const double remainder = lns_mul(before.diag[0], lns_div(ONE, lns_add(s1, ONE)));
        const double count = lns_add(before.sample_count[0], ONE);
        if (c.mode < 0) {
            EXPECT_EQ(a.diag[0], lns_div(lns_div(remainder, ONE), lam));
            EXPECT_EQ(a.sample_count[0], lns_mul(lam, lns_mul(ONE, count)));
        } else {
            EXPECT_EQ(a.diag[0], lns_div(remainder, lam));
            EXPECT_EQ(a.sample_count[0], lns_mul(lam, count));
        }
        a.expect_guards();
    }
}

// With a fixed factor of one, the update is the plain least-squares update of the full inverse
// information matrix M = V' diag(D) V, V = I - U (strict part): M' = M - M z z' M / (1 + z' M z).
TEST(EstimAUpdate, FixedFactorOneIsThePlainLeastSquaresUpdate)
{
    for (int n : {2, 4}) {
        SCOPED_TRACE(n == 2 ? "N = 2: one parameter, row 1 only" : "N = 4");
        UpdateArrays a = n == 2 ? UpdateArrays(2) : four_entries();
        if (n == 2) {
            UpdateArrays::set(a.theta, {0.25});
            UpdateArrays::set(a.upper, {0.25});
            UpdateArrays::set(a.diag, {2.0, 40.0});
            UpdateArrays::set(a.z, {0.6, 0.35});
        } else {
            UpdateArrays::set(a.z, {0.6, 0.35, -0.45, 0.8});
        }
        a.mode = 0;
        const UpdateArrays before = a;
        a.run();
        const auto un = static_cast<std::size_t>(n);

        auto full_matrix = [un](const UpdateArrays& x, bool absolute) {
            // V(r, c) = -U(r, c) above the diagonal; rows packed after each other.
            std::vector<std::vector<double>> v(un, std::vector<double>(un, 0.0));
            // Row 1 is read from theta, the others from the packed factor in order.
            std::size_t at = 0;
            for (std::size_t r = 0; r < un; ++r) {
                v[r][r] = 1.0;
                for (std::size_t c = r + 1; c < un; ++c, ++at) v[r][c] = -value(r == 0 ? x.theta[c - 1] : x.upper[at]);
            }
            std::vector<std::vector<double>> m(un, std::vector<double>(un, 0.0));
            for (std::size_t i = 0; i < un; ++i)
                for (std::size_t j = 0; j < un; ++j)
                    for (std::size_t k = 0; k < un; ++k) {
                        const double t = v[k][i] * value(x.diag[k]) * v[k][j];
                        m[i][j] += absolute ? std::fabs(t) : t;
                    }
            return m;
        };
        const auto m = full_matrix(before, false);
        std::vector<double> mz(un, 0.0);
        double zmz = 0.0;
        for (std::size_t i = 0; i < un; ++i) {
            for (std::size_t j = 0; j < un; ++j) mz[i] += m[i][j] * value(a.z[j]);
            zmz += value(a.z[i]) * mz[i];
        }
        const auto updated = full_matrix(a, false);
        const auto magnitude = full_matrix(a, true);
        for (std::size_t i = 0; i < un; ++i)
            for (std::size_t j = 0; j < un; ++j) {
                const double exact = m[i][j] - mz[i] * mz[j] / (1.0 + zmz);
                // Each factor element lies a few sums' rounding (2^(0.75/1024) - 1 each) from its
                // exact value; 4N of them bound an element of M'.
                const double bound = 4.0 * n * (std::exp2(0.75 / 1024.0) - 1.0) * magnitude[i][j];
                EXPECT_NEAR(updated[i][j], exact, bound) << "M'(" << i + 1 << ", " << j + 1 << ")";
            }
        EXPECT_EQ(a.prior_error[0], a.row_errors[0]);
        EXPECT_EQ(a.lambda[0], ONE);
        EXPECT_EQ(a.sample_count[0], lns_add(before.sample_count[0], ONE)) << "a factor of one forgets nothing";
        a.expect_guards();
    }
}

TEST(EstimAUpdate, TheComputedFactorIsBoundedBelowByLambdaMin)
{
    // A large prior error on a strong regressor: the computed factor falls far below one.
    auto run = [](double lambda_min) {
        UpdateArrays a = four_entries();
        a.mode = 1;
        a.lambda[0] = word(0.999);  // not read
        a.lambda_min[0] = word(lambda_min);
        UpdateArrays::set(a.z, {0.9, 0.3, 0.2, -0.3});
        a.run();
        a.expect_guards();
        return a.lambda[0];
    };
    const double computed = run(0.1);
    ASSERT_LT(value(computed), 0.97);
    EXPECT_GT(value(computed), 0.1);
    EXPECT_EQ(run(0.97), word(0.97));
}

TEST(EstimAUpdate, ThePriorErrorSubtractsTheProductsFromTheLastParameterDown)
{
    UpdateArrays a(5);
    UpdateArrays::set(a.theta, {1.3, -0.45, 0.8, -0.2});
    UpdateArrays::set(a.diag, {1.0, 1.0, 1.0, 1.0, 1.0});
    UpdateArrays::set(a.upper, {0.0, 0.0, 0.0, 0.0, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
    UpdateArrays::set(a.z, {0.9, 0.37, -0.61, 0.23, 0.77});
    const UpdateArrays before = a;
    a.run();
    double down = before.z[0], up = before.z[0];
    for (std::size_t k = 4; k >= 1; --k) down = lns_sub(down, lns_mul(before.theta[k - 1], before.z[k]));
    for (std::size_t k = 1; k <= 4; ++k) up = lns_sub(up, lns_mul(before.theta[k - 1], before.z[k]));
    ASSERT_NE(down, up) << "the data must tell the two orders apart";
    EXPECT_EQ(a.prior_error[0], down);
    a.expect_guards();
}

}  // namespace
