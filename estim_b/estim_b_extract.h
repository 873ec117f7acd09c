// Estimator B parameter extraction: back substitution through the scaled factorisation.
#pragma once

#include <cstdint>

// theta(0 .. n-2) <- solution of R-bar(1..n-1, 1..n-1) * theta = R-bar(1..n-1, n), from
// scaled_factor (strictly lower triangle, n-by-n, leading dimension n) and diag(0 .. n-2),
// all LNS words in doubles. theta(n-1) and beyond are not touched; n < 2 writes nothing.
void estim_b_extract(const std::int32_t& n, const double* scaled_factor, const double* diag, double* theta) noexcept;
