// The U-D update instantiated in IEEE double against the update modelled in doubles
// (ud_model.h): the same operations in the same order, so they agree to double rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "estim_a/estim_a_update.h"
#include "tests/cores/double_rounding.h"
#include "tests/estim_a/ud_model.h"

namespace {

// The model tracks each value with its history; the comparison is of the value.
::testing::AssertionResult same_to_double_rounding(const char* what, std::size_t k, double core, Tracked model)
{
    // The leading :: reaches the global helper, which this overload of the same name hides inside
    // the namespace.
    return ::same_to_double_rounding(what, k, core, model.v);
}

// The core and the model each keep their own state over all 300 steps and are never brought back
// together, so a difference in one step would feed into the next. In mode 1 the factor is
// computed, in mode 0 it is fixed, and mode -1 forgets exponentially.
TEST(EstimADouble, UpdateInDoublesFollowsTheModelInEveryMode)
{
    constexpr int n = 5;
    constexpr auto un = static_cast<std::size_t>(n);
    constexpr double lambda_min = 0.9, forgetting_scale = 1000.0, zeta_threshold = 1e-4;
    for (const int mode : {1, 0, -1}) {
        std::vector<double> theta(un, 0.0), upper(un * (un - 1) / 2, 0.0), diag(un, 100.0), z(un, 0.0);
        std::vector<double> row_errors(un), weighted(un), partial(un);
        diag[0] = 1.0;
        double sample_count = 0.0, zeta = 0.0, prior_error = 0.0, lambda = 0.98;
        // Only the diagonal, the sample count and the factor are copied into the model. Its theta
        // and U stay as ud_model sets them and have to agree with the zero arrays of the core.
        UdModel<Tracked> m = ud_model<Tracked>(n);
        for (std::size_t k = 0; k < un; ++k) m.d[k] = tracked_exact(diag[k]);
        m.nu = tracked_exact(sample_count);
        m.lambda = tracked_exact(lambda);

        // Seeded inside the mode loop, so every mode sees the same data.
        std::mt19937 rng(77);
        std::normal_distribution<double> noise(0.0, 1.0);
        for (int step = 1; step <= 300; ++step) {
            // y(t), then u(t), u(t-1), y(t-1), y(t-2)
            const double u = noise(rng);
            // z still holds the previous sample here: z[0] is y(t-1), z[1] is u(t-1) and z[3] is
            // y(t-2). The system is therefore y(t) = 0.5 u(t) + 0.25 u(t-1) + 0.6 y(t-1) - 0.3
            // y(t-2) plus noise, and y must be computed before z is replaced.
            const double y = 0.5 * u + 0.25 * z[1] + 0.6 * z[0] - 0.3 * z[3] + 0.01 * noise(rng);
            // The list on the right is built completely from the old values before z is assigned.
            z = {y, u, z[1], z[0], z[3]};
            estim_a_update(DoubleArithmetic{}, {.n = n, .forgetting_mode = mode, .theta = theta.data(),
                                                .ud_upper = upper.data(), .ud_diag = diag.data(),
                                                .normalized = z.data(), .sample_count = &sample_count, .zeta = &zeta,
                                                .zeta_threshold = &zeta_threshold, .prior_error = &prior_error,
                                                .lambda = &lambda, .lambda_min = &lambda_min,
                                                .forgetting_scale = &forgetting_scale, .row_errors = row_errors.data(),
                                                .weighted_errors = weighted.data(), .partial_sums = partial.data()});
            std::vector<Tracked> zt;
            for (double x : z) zt.push_back(tracked_exact(x));
            ud_model_update(m, zt, mode, tracked_exact(lambda_min), tracked_exact(forgetting_scale),
                            tracked_exact(zeta_threshold));

            ASSERT_TRUE(same_to_double_rounding("sample_count", 0, sample_count, m.nu)) << "mode " << mode << " step " << step;
            ASSERT_TRUE(same_to_double_rounding("lambda", 0, lambda, m.lambda)) << "mode " << mode << " step " << step;
            ASSERT_TRUE(same_to_double_rounding("zeta", 0, zeta, m.zeta)) << "mode " << mode << " step " << step;
            ASSERT_TRUE(same_to_double_rounding("prior_error", 0, prior_error, m.prior_error))
                << "mode " << mode << " step " << step;
            // Walks the packed triangle row by row, in step with the model's 1-based (r, c): for n
            // = 5, U(1,2) is element 0, U(1,5) is 3, U(2,3) is 4 and U(4,5) is 9.
            std::size_t at = 0;
            for (int r = 1; r <= n; ++r) {
                const auto k = static_cast<std::size_t>(r - 1);
                ASSERT_TRUE(same_to_double_rounding("ud_diag", k, diag[k], m.D(r))) << "mode " << mode << " step " << step;
                // There are n - 1 parameters, one for each entry of z after y, so the last element
                // of theta is not compared.
                if (r < n) {
                    ASSERT_TRUE(same_to_double_rounding("theta", k, theta[k], m.theta[k])) << "mode " << mode << " step " << step;
                }
                for (int c = r + 1; c <= n; ++c, ++at) {
                    ASSERT_TRUE(same_to_double_rounding("ud_upper", at, upper[at], m.U(r, c)))
                        << "mode " << mode << " step " << step;
                }
            }
        }
        // Agreement with the model would also hold if both made the same mistake; this checks
        // against the system. theta[0] belongs to u(t) and theta[2] to y(t-1), hence 0.5 and 0.6.
        EXPECT_NEAR(theta[0], 0.5, 0.02) << "mode " << mode;  // and the estimates are the system's
        EXPECT_NEAR(theta[2], 0.6, 0.02) << "mode " << mode;
    }
}

}  // namespace
