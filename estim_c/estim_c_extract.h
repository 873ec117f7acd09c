// Estimator C parameter extraction: stage scales rebuilt from the energies, then back substitution.
#pragma once

#include <cstdint>

// n >= 1. rho and rho_comp (n-by-n, read only): coefficients and their complements in the
// strictly lower triangle, as estim_c_update left them. energy_root: n words, the root energy of
// each data entry. Writes the lower triangle with the diagonal of residual_root (n-by-n) and
// theta entries 1 .. n-1; theta entry n and the upper triangle of residual_root are not touched.
// All values are LNS words carried in doubles.
void estim_c_extract(const std::int32_t& n, const double* rho, double* theta, const double* rho_comp,
                     const double* energy_root, double* residual_root) noexcept;
