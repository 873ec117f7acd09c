// Estimator C core update: normalized recursive Gram-Schmidt orthogonalization in LNS words.
#include "estim_c/estim_c_update.h"

#include "estim_c/estim_c_index.h"
#include "lns/lns_convert.h"
#include "lns/lns_words.h"

namespace {

// sqrt(one - v*v): square, subtract from one, square root.
LnsWord root_complement_word(LnsWord v, LnsWord one) noexcept
{
    return word_sqrt(word_sub(one, word_mul(v, v)));
}

}  // namespace

double root_complement(double v, double one) noexcept
{
    return root_complement_word(word(v), word(one));
}

void estim_c_update(const std::int32_t& n, double* rho, double* rho_comp, double* gamma_root) noexcept
{
    const double one_value = 1.0;
    double one_carried = 0.0;
    lns_from_double(&one_value, 1, &one_carried, nullptr);
    const LnsWord one = word(one_carried);

    gamma_root[0] = one;
    rho_comp[0] = root_complement_word(word(rho[0]), one);
    if (n < 2) {
        return;
    }
    for (std::int32_t i = 2; i <= n; ++i) {
        gamma_root[i - 1] = word_mul(word(gamma_root[i - 2]), word(rho_comp[estim_c_at(n, i - 1, i - 1)]));
        // m: residual of entry i, orthogonalized against one more entry at every stage.
        LnsWord m = word(rho[estim_c_at(n, 1, i)]);
        rho_comp[estim_c_at(n, 1, i)] = root_complement_word(m, one);
        for (std::int32_t k = 1; k < i; ++k) {
            const LnsWord beta = word(rho[estim_c_at(n, k, k)]);
            const LnsWord beta_comp = word(rho_comp[estim_c_at(n, k, k)]);
            // The coefficient read here is still the previous step's.
            const LnsWord a = word_mul(m, beta);
            const LnsWord b = word_mul(word(rho[estim_c_at(n, i, k)]), beta_comp);
            // rho_comp(k, i) is the complement of m, taken before this stage.
            const LnsWord c = word_add(word_mul(word(rho_comp[estim_c_at(n, k, i)]), b), a);
            rho[estim_c_at(n, i, k)] = c;
            const LnsWord r = root_complement_word(c, one);
            rho_comp[estim_c_at(n, i, k)] = r;
            // The divisor is the product of both complements, formed before the division.
            const LnsWord e = word_mul(beta_comp, r);
            const LnsWord f = word_mul(c, beta);
            m = word_div(word_sub(m, f), e);
            rho[estim_c_at(n, k + 1, i)] = m;
            rho_comp[estim_c_at(n, k + 1, i)] = root_complement_word(m, one);
        }
    }
}
