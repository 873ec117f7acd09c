// U-D factorized recursive least squares in LNS arithmetic: one sample, three forgetting modes.
#include "estim_a/estim_a_update.h"

#include "lns/lns_convert.h"
#include "lns/lns_words.h"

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
LnsWord transform_data_vector(const double* ud_upper, const double* ud_diag, const double* z, std::int64_t n,
                              double* row_errors, double* weighted_errors, double* partial_sums) noexcept
{
    const LnsWord last_weighted = word_mul(word(ud_diag[n - 1]), word(z[n - 1]));
    weighted_errors[n - 1] = last_weighted;
    partial_sums[n - 1] = word_mul(last_weighted, word(z[n - 1]));
    LnsWord t = 0;
    for (std::int64_t r = n - 1; r >= 1; --r) {
        LnsWord e = word(z[r - 1]);
        for (std::int64_t c = n; c >= r + 1; --c) {
            e = word_sub(e, word_mul(word(ud_upper[upper_index(r, c, n)]), word(z[c - 1])));
        }
        row_errors[r - 1] = e;
        const LnsWord weighted = word_mul(e, word(ud_diag[r - 1]));
        weighted_errors[r - 1] = weighted;
        t = word_mul(e, weighted);
        partial_sums[r - 1] = word_add(word(partial_sums[r]), t);
    }
    return t;  // the loop ends with row 1
}

// The forgetting factor from the normalized prior error and the regressor's weight, bounded below.
LnsWord computed_forgetting(LnsWord zeta, LnsWord a1, LnsWord a0, LnsWord nu, LnsWord t1, LnsWord two,
                            LnsWord forgetting_scale, LnsWord lambda_min) noexcept
{
    const LnsWord q = word_div(zeta, a1);
    const LnsWord h = word_div(word_mul(nu, t1), a0);
    const LnsWord l = word_mul(q, word_add(word_div(q, word_sub(two, q)), h));
    const LnsWord lambda = word_div(two, word_add(l, word_add(two, word_div(l, forgetting_scale))));
    return value_of(lambda_min) > value_of(lambda) ? lambda_min : lambda;
}

// Rows n up to 1 of the factor. The covariance rows 2 .. n forget with weight g in the direction
// of the regressor; row 1, the parameters, takes the plain correction (weight one, alpha = a1).
void full_update(double* ud_upper, double* ud_diag, const double* row_errors, double* weighted_errors,
                 const double* partial_sums, std::int64_t n, LnsWord lambda, LnsWord zeta, LnsWord one,
                 LnsWord a1) noexcept
{
    LnsWord g = word_sub(lambda, word_div(word_sub(one, lambda), zeta));
    LnsWord alpha = word_add(word_mul(g, word(partial_sums[n - 1])), one);
    ud_diag[n - 1] = word_div(word(ud_diag[n - 1]), alpha);
    for (std::int64_t r = n - 1; r >= 1; --r) {
        if (r == 1) {
            g = one;
            alpha = a1;
        }
        const LnsWord p = word_mul(word(ud_diag[r - 1]), alpha);
        const LnsWord kappa = word_div(word_mul(g, word(row_errors[r - 1])), alpha);
        alpha = word_add(word_mul(g, word(partial_sums[r - 1])), one);
        ud_diag[r - 1] = word_div(p, alpha);
        // G(r) is final here: only row r itself changed it, in the data transform.
        const LnsWord weighted_r = word(weighted_errors[r - 1]);
        for (std::int64_t c = n; c >= r + 1; --c) {
            const std::int64_t at = upper_index(r, c, n);
            const LnsWord uold = word(ud_upper[at]);
            const LnsWord weighted_c = word(weighted_errors[c - 1]);
            ud_upper[at] = word_add(uold, word_mul(kappa, weighted_c));
            if (r > 1) {
                weighted_errors[c - 1] = word_sub(weighted_c, word_mul(uold, weighted_r));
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
    const LnsWord one = word(word_of(1.0));
    const LnsWord two = word(word_of(2.0));

    for (std::int64_t k = 1; k <= rows - 1; ++k) {
        ud_upper[upper_index(1, k + 1, rows)] = theta[k - 1];
    }

    // Exponential forgetting runs the update with a factor of one and applies lambda at the end.
    LnsWord lam = word(lambda[0]);
    const LnsWord lambda_saved = word(lambda[0]);
    if (forgetting_mode < 0) {
        lam = one;
    }

    LnsWord nu = word_add(word(sample_count[0]), one);

    const LnsWord t1 = transform_data_vector(ud_upper, ud_diag, normalized, rows, row_errors, weighted_errors,
                                             partial_sums);
    prior_error[0] = row_errors[0];

    zeta[0] = partial_sums[1];
    const LnsWord a1 = word_add(word(partial_sums[1]), one);
    const LnsWord a0 = word_add(word(partial_sums[0]), one);

    if (forgetting_mode > 0) {
        lam = computed_forgetting(word(zeta[0]), a1, a0, nu, t1, two, word(forgetting_scale[0]), word(lambda_min[0]));
        lambda[0] = lam;
    }

    if (value_of(zeta_threshold[0]) < value_of(zeta[0])) {
        full_update(ud_upper, ud_diag, row_errors, weighted_errors, partial_sums, rows, lam, word(zeta[0]), one, a1);
    } else {
        // Too little excitation: only the remainder learns from this sample.
        ud_diag[0] = word_mul(word(ud_diag[0]), word_div(a1, a0));
    }

    ud_diag[0] = word_div(word(ud_diag[0]), lam);
    nu = word_mul(lam, nu);

    if (forgetting_mode < 0) {
        for (std::int64_t r = 1; r <= rows; ++r) {
            ud_diag[r - 1] = word_div(word(ud_diag[r - 1]), lambda_saved);
        }
        nu = word_mul(lambda_saved, nu);
    }
    sample_count[0] = nu;

    for (std::int64_t k = 1; k <= rows - 1; ++k) {
        theta[k - 1] = ud_upper[upper_index(1, k + 1, rows)];
    }
}
