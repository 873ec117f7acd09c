// Estimator C core update: normalized recursive Gram-Schmidt orthogonalization in LNS words.
#include "estim_c/estim_c_update.h"

#include "estim_c/estim_c_index.h"
#include "lns/lns_arith.h"
#include "lns/lns_convert.h"

double root_complement(double v, double one) noexcept
{
    // The three operations on the words themselves, which spares the carried doubles between them.
    const LnsWord w = trunc_to_int32(v);
    const LnsWord square = lns_mul_with_status(w, w).word;
    return lns_sqrt_with_status(lns_sub_with_status(trunc_to_int32(one), square).word).word;
}

void estim_c_update(const std::int32_t& n, double* rho, double* rho_comp, double* gamma_root) noexcept
{
    const double one_value = 1.0;
    double one = 0.0;
    lns_from_double(&one_value, 1, &one, nullptr);

    gamma_root[0] = one;
    rho_comp[0] = root_complement(rho[0], one);
    if (n < 2) {
        return;
    }
    for (std::int32_t i = 2; i <= n; ++i) {
        gamma_root[i - 1] = lns_mul(gamma_root[i - 2], rho_comp[estim_c_at(n, i - 1, i - 1)]);
        // m: residual of entry i, orthogonalized against one more entry at every stage.
        double m = rho[estim_c_at(n, 1, i)];
        rho_comp[estim_c_at(n, 1, i)] = root_complement(m, one);
        for (std::int32_t k = 1; k < i; ++k) {
            const double beta = rho[estim_c_at(n, k, k)];
            const double beta_comp = rho_comp[estim_c_at(n, k, k)];
            // The coefficient read here is still the previous step's.
            const double a = lns_mul(m, beta);
            const double b = lns_mul(rho[estim_c_at(n, i, k)], beta_comp);
            // rho_comp(k, i) is the complement of m, taken before this stage.
            const double c = lns_add(lns_mul(rho_comp[estim_c_at(n, k, i)], b), a);
            rho[estim_c_at(n, i, k)] = c;
            const double r = root_complement(c, one);
            rho_comp[estim_c_at(n, i, k)] = r;
            // The divisor is the product of both complements, formed before the division.
            const double e = lns_mul(beta_comp, r);
            const double f = lns_mul(c, beta);
            m = lns_div(lns_sub(m, f), e);
            rho[estim_c_at(n, k + 1, i)] = m;
            rho_comp[estim_c_at(n, k + 1, i)] = root_complement(m, one);
        }
    }
}
