// U-D factorized recursive least squares in LNS arithmetic: one sample, three forgetting modes.
#include "estim_a/estim_a_update.h"

#include "lns/lns_arith.h"
#include "lns/lns_convert.h"

namespace {

// Element of ud_upper that holds U(r, c), 1 <= r < c <= n (1-based row and column): the rows of
// the strictly upper part one after another, row 1 first, so U(1, k + 1) is element k - 1.
std::int64_t upper_index(std::int64_t r, std::int64_t c, std::int64_t n) noexcept
{
    return (r - 1) * n - r * (r - 1) / 2 + (c - r) - 1;
}

double word_of(double x) noexcept
{
    double w = 0.0;
    lns_from_double(&x, 1, &w, nullptr);
    return w;
}

double value_of(double w) noexcept
{
    double x = 0.0;
    lns_to_double(&w, 1, &x);
    return x;
}

// Row errors E, weighted errors G = E * D and the partial sums S of D * E^2, from the last row up.
// Returns E(1) * G(1), the weighted squared prior error. E(n) is left as it is.
double transform_data_vector(const double* ud_upper, const double* ud_diag, const double* z, std::int64_t n,
                             double* row_errors, double* weighted_errors, double* partial_sums) noexcept
{
    weighted_errors[n - 1] = lns_mul(ud_diag[n - 1], z[n - 1]);
    partial_sums[n - 1] = lns_mul(weighted_errors[n - 1], z[n - 1]);
    double t = 0.0;
    for (std::int64_t r = n - 1; r >= 1; --r) {
        double e = z[r - 1];
        for (std::int64_t c = n; c >= r + 1; --c) {
            e = lns_sub(e, lns_mul(ud_upper[upper_index(r, c, n)], z[c - 1]));
        }
        row_errors[r - 1] = e;
        weighted_errors[r - 1] = lns_mul(e, ud_diag[r - 1]);
        t = lns_mul(e, weighted_errors[r - 1]);
        partial_sums[r - 1] = lns_add(partial_sums[r], t);
    }
    return t;  // the loop ends with row 1
}

// The forgetting factor from the normalized prior error and the regressor's weight, bounded below.
double computed_forgetting(double zeta, double a1, double a0, double nu, double t1, double two,
                           double forgetting_scale, double lambda_min) noexcept
{
    const double q = lns_div(zeta, a1);
    const double h = lns_div(lns_mul(nu, t1), a0);
    const double l = lns_mul(q, lns_add(lns_div(q, lns_sub(two, q)), h));
    const double lambda = lns_div(two, lns_add(l, lns_add(two, lns_div(l, forgetting_scale))));
    return value_of(lambda_min) > value_of(lambda) ? lambda_min : lambda;
}

// Rows n up to 1 of the factor. The covariance rows 2 .. n forget with weight g in the direction
// of the regressor; row 1, the parameters, takes the plain correction (weight one, alpha = a1).
void full_update(double* ud_upper, double* ud_diag, const double* row_errors, double* weighted_errors,
                 const double* partial_sums, std::int64_t n, double lambda, double zeta, double one,
                 double a1) noexcept
{
    double g = lns_sub(lambda, lns_div(lns_sub(one, lambda), zeta));
    double alpha = lns_add(lns_mul(g, partial_sums[n - 1]), one);
    ud_diag[n - 1] = lns_div(ud_diag[n - 1], alpha);
    for (std::int64_t r = n - 1; r >= 1; --r) {
        if (r == 1) {
            g = one;
            alpha = a1;
        }
        const double p = lns_mul(ud_diag[r - 1], alpha);
        const double kappa = lns_div(lns_mul(g, row_errors[r - 1]), alpha);
        alpha = lns_add(lns_mul(g, partial_sums[r - 1]), one);
        ud_diag[r - 1] = lns_div(p, alpha);
        for (std::int64_t c = n; c >= r + 1; --c) {
            const std::int64_t at = upper_index(r, c, n);
            const double uold = ud_upper[at];
            ud_upper[at] = lns_add(uold, lns_mul(kappa, weighted_errors[c - 1]));
            if (r > 1) {
                // G(r) is final here: only row r itself changed it, in the data transform.
                weighted_errors[c - 1] = lns_sub(weighted_errors[c - 1], lns_mul(uold, weighted_errors[r - 1]));
            }
        }
    }
}

}  // namespace

void estim_a_update(double* theta, double* ud_upper, double* ud_diag, const double* normalized,
                    [[maybe_unused]] const std::int32_t& factor_length, const std::int32_t& n,
                    double* sample_count, double* zeta, const double* zeta_threshold, double* prior_error,
                    double* lambda, const std::int32_t& forgetting_mode, const double* lambda_min,
                    const double* forgetting_scale, double* row_errors, double* weighted_errors,
                    double* partial_sums) noexcept
{
    // factor_length equals n(n-1)/2 (checked before a step runs); the packing is computed from n.
    const std::int64_t rows = n;
    const double one = word_of(1.0);
    const double two = word_of(2.0);

    for (std::int64_t k = 1; k <= rows - 1; ++k) {
        ud_upper[upper_index(1, k + 1, rows)] = theta[k - 1];
    }

    // Exponential forgetting runs the update with a factor of one and applies lambda at the end.
    double lam = lambda[0];
    const double lambda_saved = lambda[0];
    if (forgetting_mode < 0) {
        lam = one;
    }

    double nu = lns_add(sample_count[0], one);

    const double t1 = transform_data_vector(ud_upper, ud_diag, normalized, rows, row_errors, weighted_errors,
                                            partial_sums);
    prior_error[0] = row_errors[0];

    zeta[0] = partial_sums[1];
    const double a1 = lns_add(partial_sums[1], one);
    const double a0 = lns_add(partial_sums[0], one);

    if (forgetting_mode > 0) {
        lam = computed_forgetting(zeta[0], a1, a0, nu, t1, two, forgetting_scale[0], lambda_min[0]);
        lambda[0] = lam;
    }

    if (value_of(zeta_threshold[0]) < value_of(zeta[0])) {
        full_update(ud_upper, ud_diag, row_errors, weighted_errors, partial_sums, rows, lam, zeta[0], one, a1);
    } else {
        // Too little excitation: only the remainder learns from this sample.
        ud_diag[0] = lns_mul(ud_diag[0], lns_div(a1, a0));
    }

    ud_diag[0] = lns_div(ud_diag[0], lam);
    nu = lns_mul(lam, nu);

    if (forgetting_mode < 0) {
        for (std::int64_t r = 1; r <= rows; ++r) {
            ud_diag[r - 1] = lns_div(ud_diag[r - 1], lambda_saved);
        }
        nu = lns_mul(lambda_saved, nu);
    }
    sample_count[0] = nu;

    for (std::int64_t k = 1; k <= rows - 1; ++k) {
        theta[k - 1] = ud_upper[upper_index(1, k + 1, rows)];
    }
}
