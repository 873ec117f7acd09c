// Estimator C core: one update of the triangular array of normalized lattice sections.
#pragma once

#include <cstdint>

// sqrt(one - v*v) as the fixed LNS sequence square, subtract from one, square root.
// v and one are LNS words carried in doubles; one is the word of 1.0.
double root_complement(double v, double one) noexcept;

// n >= 1, the dimension of the data vector (parameters plus one). rho and rho_comp are n-by-n,
// column-major with leading dimension n; gamma_root holds n words. On entry row 1 of rho holds
// the normalized data vector and its strictly lower triangle the coefficients of the previous
// step. On return rho holds the new coefficients and this sample's residuals (upper triangle),
// rho_comp the complement of every rho element, gamma_root the products of the diagonal
// complements. All values are LNS words carried in doubles.
void estim_c_update(const std::int32_t& n, double* rho, double* rho_comp, double* gamma_root) noexcept;
