// Estimator C parameter extraction in LNS words.
#include "estim_c/estim_c_extract.h"

#include "estim_c/estim_c_index.h"
#include "lns/lns_words.h"

void estim_c_extract(const std::int32_t& n, const double* rho, double* theta, const double* rho_comp,
                     const double* energy_root, double* residual_root) noexcept
{
    residual_root[0] = energy_root[0];
    if (n < 2) {
        return;
    }
    // residual_root(i, k): root energy of entry i left after orthogonalization against 1 .. k-1.
    for (std::int32_t i = 2; i <= n; ++i) {
        residual_root[estim_c_at(n, i, 1)] = energy_root[i - 1];
        LnsWord root = word(energy_root[i - 1]);
        for (std::int32_t k = 1; k < i; ++k) {
            root = word_mul(root, word(rho_comp[estim_c_at(n, i, k)]));
            residual_root[estim_c_at(n, i, k + 1)] = root;
        }
    }
    // Back substitution on the triangular factor; column n is the right-hand side.
    for (std::int32_t k = n - 1; k >= 1; --k) {
        LnsWord t = word_mul(word(residual_root[estim_c_at(n, n, k)]), word(rho[estim_c_at(n, n, k)]));
        for (std::int32_t i = k + 1; i <= n - 1; ++i) {
            const LnsWord scaled = word_mul(word(residual_root[estim_c_at(n, i, k)]), word(rho[estim_c_at(n, i, k)]));
            t = word_sub(t, word_mul(word(theta[i - 1]), scaled));
        }
        theta[k - 1] = word_div(t, word(residual_root[estim_c_at(n, k, k)]));
    }
}
